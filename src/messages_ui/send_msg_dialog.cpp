/*
 * Builds the compose dialog, fills the receiver list once from LoadOperators, and on OK checks the
 * input, gathers an OutgoingMessage and hands it to SendMessage. The broadcast check and
 * prepareReply both reshape the receiver controls. Broadcasting empties and disables the receiver
 * and the outbox copy; a reply fixes the receiver and locks broadcasting off. m_operators feeds
 * both the combo's items and a broadcast's receivers. The attachment list keeps the file name in
 * column 0 and the full path in column 1: sending reads column 1, opening reads both.
 */
#include "messages_ui/send_msg_dialog.h"

#include "attachments_ui/attachment_opening.h"
#include "core/help_topics.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "messages_ui/message_icons.h"
#include "shell/key_combo_box.h"
#include "shell/ui_dialogs.h"
#include "users/balloon_tip.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>

TFrmSendMsg::TFrmSendMsg(TDM& dm, QWidget* parent) : TBaseModalForm(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("发送信息"));
    setProperty("helpContext", help_context::SendMessage);
    QWidget* client = clientArea();

    auto* receiverLabel = new QLabel(QStringLiteral("接收人"), client);
    receiverLabel->setObjectName(QStringLiteral("lbReceiver"));
    cboReceiver = new TKeyComboBox(client);
    cboReceiver->setObjectName(QStringLiteral("cboReceiver"));
    // Not editable, so a receiver can only be one of the loaded operators, whose id rides as item
    // data that accept reads.
    cboReceiver->setEditable(false);
    receiverLabel->setBuddy(cboReceiver);
    chkSendToEveryBody = new QCheckBox(QStringLiteral("群发给所有人"), client);
    chkSendToEveryBody->setObjectName(QStringLiteral("chkSendToEveryBody"));
    chkSaveToOutBox = new QCheckBox(QStringLiteral("保留一封到发件箱"), client);
    chkSaveToOutBox->setObjectName(QStringLiteral("chkSaveToOutBox"));
    // On by default; broadcastToggled unchecks and disables it while broadcasting.
    chkSaveToOutBox->setChecked(true);

    auto* titleLabel = new QLabel(QStringLiteral("标题"), client);
    titleLabel->setObjectName(QStringLiteral("lbTitle"));
    lbedtanswertitle = new QLineEdit(client);
    lbedtanswertitle->setObjectName(QStringLiteral("lbedtanswertitle"));
    lbedtanswertitle->setMaxLength(255);  // the column's width
    titleLabel->setBuddy(lbedtanswertitle);

    auto* bodyLabel = new QLabel(QStringLiteral("内容"), client);
    bodyLabel->setObjectName(QStringLiteral("lbBody"));
    Memo2 = new QPlainTextEdit(client);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    bodyLabel->setBuddy(Memo2);

    btnAttachment = new QToolButton(client);
    btnAttachment->setObjectName(QStringLiteral("btnAttachment"));
    btnAttachment->setText(QStringLiteral("附件"));
    btnAttachment->setIcon(AttachmentButtonIcon());
    btnAttachment->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    lvAttachments = new QTreeWidget(client);
    lvAttachments->setObjectName(QStringLiteral("lvAttachments"));
    lvAttachments->setColumnCount(2);
    lvAttachments->setHeaderLabels({QStringLiteral("文件名"), QStringLiteral("完整路径")});
    lvAttachments->setRootIsDecorated(false);
    lvAttachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The three actions added below become the list's right-click menu.
    lvAttachments->setContextMenuPolicy(Qt::ActionsContextMenu);
    lvAttachments->header()->resizeSection(0, 200);

    atAdd = new QAction(QStringLiteral("增加(&A)..."), this);
    atAdd->setObjectName(QStringLiteral("atAdd"));
    atDelete = new QAction(QStringLiteral("删除(&D)"), this);
    atDelete->setObjectName(QStringLiteral("atDelete"));
    atDelete->setShortcut(QKeySequence::Delete);
    // With a widget shortcut, Delete removes files only while the attachment list has focus, so
    // Delete typed in the title or body still edits text.
    atDelete->setShortcutContext(Qt::WidgetShortcut);
    atOpen = new QAction(QStringLiteral("打开(&O)..."), this);
    atOpen->setObjectName(QStringLiteral("atOpen"));
    lvAttachments->addActions({atAdd, atDelete, atOpen});

    auto* grid = new QGridLayout(client);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(receiverLabel, 0, 0);
    grid->addWidget(cboReceiver, 0, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkSendToEveryBody);
    checks->addWidget(chkSaveToOutBox);
    checks->addStretch(1);
    grid->addLayout(checks, 1, 1);
    grid->addWidget(titleLabel, 2, 0);
    grid->addWidget(lbedtanswertitle, 2, 1);
    grid->addWidget(bodyLabel, 3, 0, Qt::AlignTop);
    grid->addWidget(Memo2, 3, 1);
    grid->addWidget(btnAttachment, 4, 0, Qt::AlignTop);
    grid->addWidget(lvAttachments, 4, 1);
    // Rows 3 and 4 share extra height 3:1, so the body gets three quarters of it and the
    // attachment list one quarter.
    grid->setRowStretch(3, 3);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);

    connect(chkSendToEveryBody, &QCheckBox::toggled, this, &TFrmSendMsg::broadcastToggled);
    connect(btnAttachment, &QToolButton::clicked, this, &TFrmSendMsg::addFromDialog);
    connect(atAdd, &QAction::triggered, this, &TFrmSendMsg::addFromDialog);
    connect(atDelete, &QAction::triggered, this, &TFrmSendMsg::deleteSelected);
    connect(atOpen, &QAction::triggered, this, &TFrmSendMsg::openSelected);
    connect(lvAttachments, &QTreeWidget::itemDoubleClicked, this, &TFrmSendMsg::openSelected);

    resize(620, 480);
    // Loading the receivers here means they are in place before a caller's prepareReply looks up a
    // sender among them.
    fillReceivers();
    FormCreate();
}

void TFrmSendMsg::fillReceivers()
{
    QString error;
    // Cleared first so a refill does not duplicate entries; on failure the error is shown and the
    // combo is filled from whatever the list holds.
    m_operators.clear();
    if (!LoadOperators(m_dm, &m_operators, &error))
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
    cboReceiver->clear();
    for (const OperatorEntry& o : m_operators)
        cboReceiver->addItem(PartyText(o.id, o.name), o.id);
    // No receiver is preselected, so the operator must choose one or accept asks for it.
    cboReceiver->setCurrentIndex(-1);
}

void TFrmSendMsg::broadcastToggled(bool on)
{
    // Turning broadcast on clears the receiver and the outbox copy; turning it off only re-enables
    // them, leaving the operator to choose again.
    if (on) {
        cboReceiver->setCurrentIndex(-1);
        chkSaveToOutBox->setChecked(false);
    }
    cboReceiver->setEnabled(!on);
    chkSaveToOutBox->setEnabled(!on);
}

void TFrmSendMsg::prepareReply(int senderId, const QString& title)
{
    // "Re:" is prefixed without checking, so answering "Hello" gives "Re:Hello" and answering that
    // gives "Re:Re:Hello".
    lbedtanswertitle->setText(QStringLiteral("Re:") + title);
    // A sender deleted since is not in the list: the receiver stays empty and OK says he is gone.
    const int index = cboReceiver->findData(senderId);
    cboReceiver->setCurrentIndex(index);
    // For example, a sender 17 no longer listed gives index -1, an empty receiver and
    // m_goneReceiver 17, which accept then names; a found sender resets it to 0.
    m_goneReceiver = index < 0 ? senderId : 0;
    chkSendToEveryBody->setChecked(false);
    // Disabled so a reply cannot be turned into a broadcast.
    chkSendToEveryBody->setEnabled(false);
}

void TFrmSendMsg::addFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // Giving the tree as parent appends the item at the top level; column 1 holds the absolute
        // path that accept sends.
        auto* item = new QTreeWidgetItem(lvAttachments, {info.fileName(), info.absoluteFilePath()});
        item->setIcon(0, AttachmentIcon(info.fileName()));
    }
}

void TFrmSendMsg::addFromDialog()
{
    // A cancelled file dialog returns an empty list, which adds nothing.
    addFiles(ui::OpenFileNames(QString(), QString(), QString(), this));
}

void TFrmSendMsg::deleteSelected()
{
    // Deleting a QTreeWidgetItem removes it from the tree; with nothing selected nothing happens.
    qDeleteAll(lvAttachments->selectedItems());
}

void TFrmSendMsg::openSelected()
{
    // Each selected file is opened by its full path, with its file name as the second argument.
    for (QTreeWidgetItem* item : lvAttachments->selectedItems())
        OpenLocalAttachment(this, item->text(1), item->text(0));
}

void TFrmSendMsg::accept()
{
    const bool broadcast = chkSendToEveryBody->isChecked();
    bool ok = false;
    // With no item chosen the index is -1, ok stays false and receiver is 0; toInt also leaves ok
    // false for data that is not a number.
    const int receiver = cboReceiver->currentIndex() >= 0 ? cboReceiver->currentData().toInt(&ok) : 0;
    // A broadcast skips the receiver check entirely.
    if (!broadcast && (!ok || receiver <= 0)) {
        // m_goneReceiver is above 0 only after a reply whose sender was missing; then the text
        // names that id instead of simply asking for a receiver.
        const QString text = m_goneReceiver > 0
                                 ? FormatText(TextByKey(QStringLiteral("msgreceivergone")), {QString::number(m_goneReceiver)})
                                 : TextByKey(QStringLiteral("plsinputreceiver"));
        ui::Message(MessageKind::Information, InformationTitle(), text, this);
        cboReceiver->setFocus();
        return;
    }
    // A title of only spaces is refused, though the title is later stored untrimmed.
    if (lbedtanswertitle->text().trimmed().isEmpty()) {
        ShowBalloonTip(lbedtanswertitle, InformationTitle(), TextByKey(QStringLiteral("plsinputtitle")),
                       MessageKind::Information);
        lbedtanswertitle->setFocus();
        return;
    }
    OutgoingMessage message;
    message.senderId = CurrentUser().ID;
    message.broadcast = broadcast;
    if (broadcast) {
        // A broadcast goes to every entry loaded into m_operators.
        for (const OperatorEntry& o : m_operators)
            message.receivers.append(o.id);
    } else {
        message.receivers = {receiver};
        // keepCopy is set only for a single receiver; a broadcast keeps OutgoingMessage's own
        // value.
        message.keepCopy = chkSaveToOutBox->isChecked();
    }
    message.title = lbedtanswertitle->text();
    message.body = Memo2->toPlainText();
    // Full paths in list order.
    for (int i = 0; i < lvAttachments->topLevelItemCount(); ++i)
        message.files.append(lvAttachments->topLevelItem(i)->text(1));
    QString error;
    // On failure the dialog stays open with all its input, so the operator can try again.
    if (!SendMessage(m_dm, message, &m_outcome, &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    // Only a successful send closes the dialog as accepted; the caller can read outcome() then.
    TBaseModalForm::accept();
}
