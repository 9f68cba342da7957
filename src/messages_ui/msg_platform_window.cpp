/*
 * Builds the message platform window: a tool bar, then the inbox and outbox lists on a stacked
 * widget, each with its own MessageListModel, and below them the body text and a panel of attached
 * files. showBox loads the shown box in the sort order set by the shared m_sortColumn and
 * m_sortFlag. Selecting a row calls showMessage, which reads the message (marking an inbox message
 * read) and fills in the body and the attachment list. Buttons and context actions reach the same
 * slots for sending, replying, checking all, deleting and exporting, all for the current user.
 */
#include "messages_ui/msg_platform_window.h"

#include "attachments_ui/attachment_opening.h"
#include "core/help_topics.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "language/language.h"
#include "messages_ui/message_list_model.h"
#include "messages_ui/send_msg_dialog.h"
#include "sheets_ui/grid_export.h"
#include "shell/main_window.h"
#include "shell/ui_dialogs.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <limits>

namespace {

// There is one hook for the whole program, empty until SetDialogHook is called; runSendDialog
// hands it each send dialog before the dialog is shown.
std::function<void(TFrmSendMsg*)>& dialogHook()
{
    static std::function<void(TFrmSendMsg*)> hook;
    return hook;
}

// The two box switches are checkable and stay raised, while the other buttons are flat;
// autoDefault is off so none of them becomes a default button.
QPushButton* toolButton(QWidget* parent, const char* name, const QString& caption, bool checkable = false)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setCheckable(checkable);
    b->setFlat(!checkable);
    b->setAutoDefault(false);
    return b;
}

QAction* makeAction(QObject* parent, const char* name, const QString& caption)
{
    auto* a = new QAction(caption, parent);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// The open and save slots read an attachment's key from this role of column 0, not from the hidden
// ID column.
constexpr int kAttachmentKeyRole = Qt::UserRole;

}  // namespace

// Replaces any earlier hook; from then on, the dialogs of every platform window get the new one.
void TfrmMsgPlatform::SetDialogHook(std::function<void(TFrmSendMsg*)> hook)
{
    dialogHook() = std::move(hook);
}

TfrmMsgPlatform::TfrmMsgPlatform(TDM& dm, QWidget* parent) : TBaseMDIChildForm(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("广播信息平台"));
    setProperty("helpContext", help_context::MessagePlatform);
    m_inModel = new MessageListModel(dm, MessageBox::Inbox, this);
    m_outModel = new MessageListModel(dm, MessageBox::Outbox, this);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelTop"));
    btnMsg_In = toolButton(bar, "btnMsg_In", QStringLiteral("收件箱"), true);
    btnMsg_Out = toolButton(bar, "btnMsg_Out", QStringLiteral("发件箱"), true);
    btnSend = toolButton(bar, "btnSend", QStringLiteral("发送"));
    btnReply = toolButton(bar, "btnReply", QStringLiteral("回复"));
    btnSelectAll = toolButton(bar, "btnSelectAll", QStringLiteral("全选(&A)"));
    btnDelete = toolButton(bar, "btnDelete", QStringLiteral("删除(&D)"));
    btnExport = toolButton(bar, "btnExport", QStringLiteral("导出"));
    // Both buttons are children of bar, so auto-exclusivity keeps only one of them checked.
    btnMsg_In->setAutoExclusive(true);
    btnMsg_Out->setAutoExclusive(true);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 2, 4, 2);
    for (QPushButton* b : {btnMsg_In, btnMsg_Out})
        barRow->addWidget(b);
    barRow->addSpacing(16);
    for (QPushButton* b : {btnSend, btnReply, btnSelectAll, btnDelete, btnExport})
        barRow->addWidget(b);
    barRow->addStretch(1);

    m_lists = new QStackedWidget(this);
    lstInBox = makeList(m_inModel, "lstInBox");
    lstOutBox = makeList(m_outModel, "lstOutBox");
    m_lists->addWidget(lstInBox);
    m_lists->addWidget(lstOutBox);

    MemoMsgView = new QPlainTextEdit(this);
    MemoMsgView->setObjectName(QStringLiteral("MemoMsgView"));
    MemoMsgView->setReadOnly(true);
    PanelAttach = new QWidget(this);
    PanelAttach->setObjectName(QStringLiteral("PanelAttach"));
    PanelAttachHeader = new QLabel(PanelAttach);
    PanelAttachHeader->setObjectName(QStringLiteral("PanelAttachHeader"));
    lvAttachments = new QTreeWidget(PanelAttach);
    lvAttachments->setObjectName(QStringLiteral("lvAttachments"));
    lvAttachments->setColumnCount(2);
    lvAttachments->setHeaderLabels({QStringLiteral("文件名"), QStringLiteral("ID")});
    lvAttachments->setRootIsDecorated(false);
    lvAttachments->setColumnHidden(1, true);  // the row's key, kept for the statements
    lvAttachments->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* attachColumn = new QVBoxLayout(PanelAttach);
    attachColumn->setContentsMargins(0, 0, 0, 0);
    attachColumn->addWidget(PanelAttachHeader);
    attachColumn->addWidget(lvAttachments, 1);
    m_bodySplitter = new QSplitter(Qt::Horizontal, this);
    m_bodySplitter->setObjectName(QStringLiteral("SplitterAttach"));
    m_bodySplitter->addWidget(MemoMsgView);
    m_bodySplitter->addWidget(PanelAttach);
    m_bodySplitter->setStretchFactor(0, 3);
    m_bodySplitter->setStretchFactor(1, 1);
    // The panel stays hidden until a message with attachments is shown.
    PanelAttach->hide();

    auto* vertical = new QSplitter(Qt::Vertical, this);
    vertical->setObjectName(QStringLiteral("SplitterBody"));
    vertical->addWidget(m_lists);
    vertical->addWidget(m_bodySplitter);
    vertical->setStretchFactor(0, 3);
    vertical->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(vertical, 1);

    m_replyAction = makeAction(this, "actReply", QStringLiteral("回复发件人..."));
    m_exportInAction = makeAction(this, "actExportIn", QStringLiteral("导出Excel"));
    m_exportOutAction = makeAction(this, "actExportOut", QStringLiteral("导出"));
    m_selectAllAction = makeAction(this, "actSelectAll", QStringLiteral("全选(&A)"));
    m_deleteAction = makeAction(this, "actDelete", QStringLiteral("删除(&D)"));
    m_openAttachmentAction = makeAction(this, "actOpenAttachment", QStringLiteral("打开附件"));
    m_saveAttachmentAction = makeAction(this, "actSaveAttachment", QStringLiteral("另存为"));
    // One separator, and the select-all and delete actions, are shared by both lists; their slots
    // act on whichever box is in front.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    lstInBox->addActions({m_replyAction, m_exportInAction, separator, m_selectAllAction, m_deleteAction});
    lstOutBox->addActions({m_exportOutAction, separator, m_selectAllAction, m_deleteAction});
    lvAttachments->addActions({m_openAttachmentAction, m_saveAttachmentAction});

    connect(btnMsg_In, &QPushButton::clicked, this, [this] { showBox(MessageBox::Inbox); });
    connect(btnMsg_Out, &QPushButton::clicked, this, [this] { showBox(MessageBox::Outbox); });
    connect(btnSend, &QPushButton::clicked, this, &TfrmMsgPlatform::compose);
    connect(btnReply, &QPushButton::clicked, this, &TfrmMsgPlatform::reply);
    connect(m_replyAction, &QAction::triggered, this, &TfrmMsgPlatform::reply);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmMsgPlatform::selectAll);
    connect(m_selectAllAction, &QAction::triggered, this, &TfrmMsgPlatform::selectAll);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmMsgPlatform::deleteChecked);
    connect(m_deleteAction, &QAction::triggered, this, &TfrmMsgPlatform::deleteChecked);
    connect(btnExport, &QPushButton::clicked, this, &TfrmMsgPlatform::exportShown);
    connect(m_exportInAction, &QAction::triggered, this, &TfrmMsgPlatform::exportShown);
    connect(m_exportOutAction, &QAction::triggered, this, &TfrmMsgPlatform::exportShown);
    // Only the inbox list replies on a double-click.
    connect(lstInBox, &QTreeView::doubleClicked, this, &TfrmMsgPlatform::reply);
    // A single click on a file opens it at once.
    connect(lvAttachments, &QTreeWidget::itemClicked, this, &TfrmMsgPlatform::openAttachment);
    connect(m_openAttachmentAction, &QAction::triggered, this, [this] { openAttachment(lvAttachments->currentItem()); });
    connect(m_saveAttachmentAction, &QAction::triggered, this, [this] { saveAttachmentAs(lvAttachments->currentItem()); });
    // loadFailed comes from fetchMore, which has no caller to return an error to, so it is shown
    // here.
    for (MessageListModel* model : {m_inModel, m_outModel})
        connect(model, &MessageListModel::loadFailed, this,
                [this](const QString& message) { ui::Message(MessageKind::Error, ErrorTitle(), message, this); });

    resize(900, 600);
    FormCreate();
    applyHeaders();
    // The inbox is in front from the start.
    btnMsg_In->setChecked(true);
    showBox(MessageBox::Inbox);
}

QTreeView* TfrmMsgPlatform::makeList(MessageListModel* model, const char* name)
{
    auto* list = new QTreeView(this);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    // Single selection lets currentRowChanged drive the message view, while the check boxes carry
    // the multiple choice for deleting.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    list->setModel(model);
    list->header()->setSectionsClickable(true);
    list->header()->setStretchLastSection(false);
    // The title column takes the spare width; the fixed sizes fit the icon and check box, the
    // other operator, and the date.
    list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    list->header()->resizeSection(0, 56);
    list->header()->resizeSection(1, 160);
    list->header()->resizeSection(2, 420);
    list->header()->resizeSection(3, 160);
    // A click on either list's header goes to sortByColumn, which changes the sort of both boxes.
    connect(list->header(), &QHeaderView::sectionClicked, this, &TfrmMsgPlatform::sortByColumn);
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, list](const QModelIndex& current) {
                // When rows change in the list that is not shown, for instance when its model
                // resets, no message is read.
                if (list == shownList())
                    showMessage(current);
            });
    return list;
}

void TfrmMsgPlatform::FormShow()
{
    applyHeaders();
}

void TfrmMsgPlatform::LanguageChanged()
{
    applyHeaders();
}

void TfrmMsgPlatform::applyHeaders()
{
    const QString section = Section();
    // Captions come from the language texts under this form's section, with the given Chinese text
    // as default; column 0 has no caption.
    auto title = [&section](const char* key, const char* def) {
        return LangFormValue(section, QString::fromLatin1(key), QString::fromUtf8(def));
    };
    m_inModel->setHeaders({QString(), title("lstInBox.Columns[1].Caption", "发件人"),
                           title("lstInBox.Columns[2].Caption", "标题"), title("lstInBox.Columns[3].Caption", "日期")});
    m_outModel->setHeaders({QString(), title("lstOutBox.Columns[1].Caption", "收件人"),
                            title("lstOutBox.Columns[2].Caption", "标题"), title("lstOutBox.Columns[3].Caption", "日期")});
}

MessageBox TfrmMsgPlatform::shownBox() const
{
    // The shown box is whichever page the stacked widget has in front; anything other than the
    // outbox list counts as the inbox.
    return m_lists->currentWidget() == lstOutBox ? MessageBox::Outbox : MessageBox::Inbox;
}

QTreeView* TfrmMsgPlatform::shownList() const
{
    return shownBox() == MessageBox::Inbox ? lstInBox : lstOutBox;
}

MessageListModel* TfrmMsgPlatform::shownModel() const
{
    return shownBox() == MessageBox::Inbox ? m_inModel : m_outModel;
}

void TfrmMsgPlatform::clearMessageView()
{
    MemoMsgView->clear();
    lvAttachments->clear();
    PanelAttach->hide();
}

void TfrmMsgPlatform::showBox(MessageBox box)
{
    QTreeView* list = box == MessageBox::Inbox ? lstInBox : lstOutBox;
    MessageListModel* model = box == MessageBox::Inbox ? m_inModel : m_outModel;
    (box == MessageBox::Inbox ? btnMsg_In : btnMsg_Out)->setChecked(true);
    m_lists->setCurrentWidget(list);
    btnReply->setEnabled(box == MessageBox::Inbox);
    // The body of a message from the other box must not stay on screen.
    clearMessageView();
    // The shared sort state: the column's kind decides which way the flag turns it.
    MessageSort sort = MessageSort::Arrival;
    // With m_sortFlag false, sender or title sorts ascending, date sorts descending (newest
    // first), and column 0 sorts by arrival ascending. With no column chosen (a negative one), the
    // order is arrival ascending whatever the flag.
    bool descending = m_sortFlag;
    switch (m_sortColumn) {
    case 1: sort = MessageSort::Party; break;
    case 2: sort = MessageSort::Title; break;
    case 3:
        sort = MessageSort::Date;
        descending = !m_sortFlag;
        break;
    default:
        descending = m_sortColumn == 0 && m_sortFlag;
        break;
    }
    // No sort indicator is shown until a header has been clicked.
    if (m_sortColumn >= 0)
        list->header()->setSortIndicator(m_sortColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    list->header()->setSortIndicatorShown(m_sortColumn >= 0);
    QString error;
    // A failed load leaves the model empty, so nothing is selected.
    if (!model->load(CurrentUser().ID, sort, descending, &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    // Making row 0 current fires currentRowChanged, which shows the message and, in the inbox,
    // marks it read.
    if (model->rowCount() > 0)
        list->setCurrentIndex(model->index(0, 1));
}

void TfrmMsgPlatform::sortByColumn(int column)
{
    m_sortColumn = column;
    // The flag flips on every click, even on another column, and serves both boxes. For example,
    // clicking the title so that the flag becomes true sorts descending; a click on date next
    // turns the flag false, which for dates is also descending.
    m_sortFlag = !m_sortFlag;
    // Reloads from the first page in the new order; the checks stay.
    showBox(shownBox());
}

void TfrmMsgPlatform::showMessage(const QModelIndex& index)
{
    clearMessageView();
    if (!index.isValid())
        return;
    MessageListModel* model = shownModel();
    // A copy, not a reference: markSeen sets read in the model, and row.read below must still tell
    // whether the message was unread before.
    const MessageRow row = model->message(index.row());
    MessageContent content;
    QString error;
    // Also fails when the message was deleted at another workstation after it was listed.
    if (!ReadMessage(m_dm, shownBox(), CurrentUser().ID, row.id, &content, &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    MemoMsgView->setPlainText(content.body);
    model->markSeen(index.row(), !content.attachments.isEmpty());
    // The main window's count changes only when an unread inbox message has just been read.
    if (shownBox() == MessageBox::Inbox && !row.read)
        refreshCounter();
    for (const MessageAttachment& a : content.attachments) {
        // The key goes both into the hidden column and into kAttachmentKeyRole, which the open and
        // save slots read.
        auto* item = new QTreeWidgetItem(lvAttachments, {a.fileName, a.key});
        item->setData(0, kAttachmentKeyRole, a.key);
        item->setIcon(0, AttachmentIcon(a.fileName));
    }
    // The header carries the file count, and the panel shows only when there is at least one file.
    PanelAttachHeader->setText(FormatText(TextByKey(QStringLiteral("attach")), {QString::number(content.attachments.size())}));
    PanelAttach->setVisible(!content.attachments.isEmpty());
}

void TfrmMsgPlatform::refreshCounter()
{
    // The main window's button shows the new count at once rather than at its next minute.
    if (TFrmMain* main = MainWindow())
        main->RefreshMessagePlatform();
}

void TfrmMsgPlatform::selectAll()
{
    QList<qint64> ids;
    QString error;
    // Checks every message of the box as of the list's load, plus any listed since, including
    // those not scrolled to yet; the new set replaces earlier checks.
    if (!shownModel()->loadAllIds(&ids, &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    shownModel()->setChecked(ids);
}

void TfrmMsgPlatform::deleteChecked()
{
    MessageListModel* model = shownModel();
    // After select all, the checked ids can include messages never scrolled to.
    const QList<qint64> ids = model->checkedIds();
    if (ids.isEmpty()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("msgnonechecked")), this);
        return;
    }
    // Nothing is deleted unless the operator confirms, and the question carries the count.
    if (!ui::Message(MessageKind::Question, InformationTitle(),
                     FormatText(TextByKey(QStringLiteral("msgdeleteask")), {QString::number(ids.size())}), this))
        return;
    QString error;
    if (!DeleteMessages(m_dm, shownBox(), CurrentUser().ID, ids, &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    QTreeView* list = shownList();
    // The store has already removed these messages from the box; the model now drops the rows and
    // shifts its next-page position.
    model->removeIds(ids);
    clearMessageView();
    // The body panel was just emptied, so the row still current is read again directly. When no
    // row is current, the first row is made current, which shows it through currentRowChanged.
    if (list->currentIndex().isValid())
        showMessage(list->currentIndex());
    else if (model->rowCount() > 0)
        list->setCurrentIndex(model->index(0, 1));
    // Deleted inbox messages may have been unread, so the main window's count is refreshed after a
    // deletion.
    refreshCounter();
}

void TfrmMsgPlatform::exportShown()
{
    // The whole box in the list's order, not only the rows scrolled to so far, read at once
    // rather than page by page, and only once the right is checked and the file chosen.
    MessageListModel* model = shownModel();
    const MessageBox box = shownBox();
    ExportToSpreadsheet(
        [this, model, box](GridSnapshot* snapshot) {
            QList<MessageRow> rows;
            QString error;
            // The largest int as the count, starting at position 0, reads the whole box in one
            // query.
            if (!LoadMessagePage(m_dm, box, model->ownerId(), model->sort(), model->descending(), 0,
                                 std::numeric_limits<int>::max(), &rows, &error)) {
                ui::Message(MessageKind::Error, ErrorTitle(), error, this);
                return false;
            }
            // Only columns 1 to 3 are exported, since column 0 holds just the icon and check box;
            // the date column gets a date-time format.
            for (int c = 1; c < model->columnCount(); ++c) {
                sheets::ExportColumn column;
                column.title = model->headerData(c, Qt::Horizontal).toString();
                column.format = c == 3 ? sheets::ColumnFormat::DateTime : sheets::ColumnFormat::Text;
                snapshot->columns.append(column);
            }
            for (const MessageRow& m : rows) {
                sheets::ExportRow row;
                const QString party = PartyText(m.partyId, m.partyName);
                row.append({sheets::Cell::fromText(party), party});
                row.append({sheets::Cell::fromText(m.title), m.title});
                const QDateTime sent = m.sent();
                // A date that does not parse gives an empty cell value, with the server's text as
                // the shown text.
                row.append({sent.isValid() ? sheets::Cell::fromDateTime(sent) : sheets::Cell{}, m.sentText});
                snapshot->rows.append(row);
            }
            return true;
        },
        this);
}

void TfrmMsgPlatform::runSendDialog(TFrmSendMsg& dialog)
{
    // When a hook is set, it gets the dialog before the dialog runs.
    if (dialogHook())
        dialogHook()(&dialog);
    // After a send, the shown box is reloaded, so a copy kept in the outbox appears when that box
    // is in front.
    if (dialog.exec() == QDialog::Accepted)
        showBox(shownBox());
}

void TfrmMsgPlatform::compose()
{
    TFrmSendMsg dialog(m_dm, this);
    runSendDialog(dialog);
}

void TfrmMsgPlatform::reply()
{
    // Replies come only from the inbox, where partyId is the sender.
    if (shownBox() != MessageBox::Inbox)
        return;
    const QModelIndex current = lstInBox->currentIndex();
    if (!current.isValid())
        return;
    const MessageRow row = m_inModel->message(current.row());
    TFrmSendMsg dialog(m_dm, this);
    // The sender and the title are handed to the dialog before it opens.
    dialog.prepareReply(row.partyId, row.title);
    runSendDialog(dialog);
}

void TfrmMsgPlatform::openAttachment(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString name = item->text(0);
    QString path, error;
    // The key comes from the item's role, and the file name goes along for the safe local name and
    // the refusal of programs.
    switch (ExtractMessageAttachment(m_dm, shownBox(), CurrentUser().ID, item->data(0, kAttachmentKeyRole).toString(),
                                     name, &path, &error)) {
    case OpenCheck::Ready:
        OpenLocalAttachment(this, path, name);
        return;
    // The store's text explains the refusal and is shown as a warning, not as an error.
    case OpenCheck::RefusedProgram:
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return;
    // The failure message names the file and gives the store's reason.
    case OpenCheck::Failed:
        ui::Message(MessageKind::Error, ErrorTitle(), FormatText(TextByKey(QStringLiteral("attachopenfailed")), {name, error}),
                    this);
        return;
    }
}

void TfrmMsgPlatform::saveAttachmentAs(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The suggested name passes through SafeAttachmentFileName; an empty target ends without
    // saving.
    const QString target = ui::SaveFileName(QString(), SafeAttachmentFileName(item->text(0)), QString(), this);
    if (target.isEmpty())
        return;
    QString error;
    // Only a failure is reported; a successful save stays silent.
    if (!SaveMessageAttachment(m_dm, shownBox(), CurrentUser().ID, item->data(0, kAttachmentKeyRole).toString(), target,
                               &error))
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
}
