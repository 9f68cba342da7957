/*
 * Implements the profile manager dialog, tagged with the company-accounts help topic: a
 * single-selection list of stored connection profiles, a check box for always using the current
 * one, and New, Edit, Delete and Test actions shared by side buttons and the list's pop-up menu.
 * On each show LoadList rebuilds the rows from LoadProfileList and selects the current profile.
 * New, Edit and Delete each finish with SaveList, which hands SaveProfileList every row, the
 * selected index and the check-box state. New and Edit open the MySQL connect dialog and copy back
 * what it saved. OK or double-click succeeds only for a selected row that passes TestProfile and
 * is then saved.
 */
#include "dbadmin/profile_manager_dialog.h"

#include "core/help_topics.h"
#include "core/texts.h"
#include "dbadmin/connection_profiles.h"
#include "dbadmin/connect_dialog.h"
#include "shell/ui_dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Row column order. setItem, profileOf and the header labels all rely on it, and ColumnCount sizes
// the tree, so any new column goes before ColumnCount.
enum Column { ColIcon, ColDatabase, ColHost, ColPort, ColUser, ColPassword, ColumnCount };

// What the password column shows: never the password, not even enciphered.
const QString kPasswordMask = QStringLiteral("******");

}  // namespace

TFrmConnections::TFrmConnections(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("帐套（连接）管理"));
    // A dynamic property tags the form with the company-accounts help topic.
    setProperty("helpContext", help_context::CompanyAccounts);

    m_connectionList = new QTreeWidget(m_clientPanel);
    // Object names differ from the member names; lookups of children by name must use ConnLV,
    // chkAsDefault and the Action_ names.
    m_connectionList->setObjectName(QStringLiteral("ConnLV"));
    m_connectionList->setColumnCount(ColumnCount);
    m_connectionList->setHeaderLabels({QString(), QStringLiteral("数据库名"), QStringLiteral("主机"), QStringLiteral("端口"),
                             QStringLiteral("用户名"), QStringLiteral("口令")});
    m_connectionList->setRootIsDecorated(false);
    m_connectionList->setItemsExpandable(false);
    m_connectionList->setUniformRowHeights(true);
    m_connectionList->setAllColumnsShowFocus(true);
    // With single selection, selectedItem has at most one item to return.
    m_connectionList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_connectionList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_connectionList->header()->setStretchLastSection(true);
    m_connectionList->setColumnWidth(ColIcon, 28);
    m_connectionList->setColumnWidth(ColDatabase, 160);
    m_connectionList->setColumnWidth(ColHost, 160);
    m_connectionList->setColumnWidth(ColPort, 60);
    m_connectionList->setColumnWidth(ColUser, 90);
    m_connectionList->setColumnWidth(ColPassword, 70);

    // Checked stands for MoreConnectionsAtStart being false: LoadList sets it from the negation,
    // and SaveList passes it on.
    m_asDefaultCheck = new QCheckBox(QStringLiteral("固定使用当前连接"), m_clientPanel);
    m_asDefaultCheck->setObjectName(QStringLiteral("chkAsDefault"));

    // Each action is owned by the form and carries a standard style icon and a findable object
    // name.
    auto makeAction = [this](const char* name, const QString& caption, QStyle::StandardPixmap glyph) {
        auto* action = new QAction(style()->standardIcon(glyph), caption, this);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    m_newAction = makeAction("Action_New", QStringLiteral("增加..."), QStyle::SP_FileDialogNewFolder);
    m_editAction = makeAction("Action_Edit", QStringLiteral("修改..."), QStyle::SP_FileDialogDetailedView);
    m_deleteAction = makeAction("Action_Delete", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    m_testAction = makeAction("Action_Test", QStringLiteral("测试连接"), QStyle::SP_BrowserReload);
    connect(m_newAction, &QAction::triggered, this, [this] { Action_NewExecute(); });
    connect(m_editAction, &QAction::triggered, this, [this] { Action_EditExecute(); });
    connect(m_deleteAction, &QAction::triggered, this, [this] { Action_DeleteExecute(); });
    connect(m_testAction, &QAction::triggered, this, [this] { Action_TestExecute(); });
    // The list's pop-up menu offers the same actions.
    m_connectionList->addActions({m_newAction, m_editAction, m_deleteAction, m_testAction});

    auto* body = new QHBoxLayout(m_clientPanel);
    body->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->addWidget(m_connectionList, 1);
    left->addWidget(m_asDefaultCheck);
    body->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    // Buttons take their action as the default action, so updateActions enabling or disabling an
    // action carries over to its button.
    for (QAction* action : {m_newAction, m_editAction, m_deleteAction, m_testAction}) {
        auto* button = new QToolButton(m_clientPanel);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    body->addLayout(buttons);

    connect(m_connectionList, &QTreeWidget::itemSelectionChanged, this, [this] { updateActions(); });
    // Double-click runs the same checks as OK.
    connect(m_connectionList, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    // Edit, Delete and Test start disabled because no row exists yet.
    updateActions();

    resize(640, 340);
    FormCreate();
}

void TFrmConnections::FormShow()
{
    // User and password stay out of sight; the layout stored for the list may not bring them back.
    m_connectionList->setColumnHidden(ColUser, true);
    m_connectionList->setColumnHidden(ColPassword, true);
    // The columns are hidden before the rows are loaded, and the reload happens on every show.
    LoadList();
}

void TFrmConnections::setItem(QTreeWidgetItem* item, const DatabaseSettings& profile)
{
    item->setText(ColDatabase, profile.databaseName);
    item->setText(ColHost, profile.host);
    item->setText(ColPort, QString::number(profile.port));
    item->setText(ColUser, profile.userName);
    // The cell shows the mask for any non-empty password and stays blank otherwise. The actual
    // value sits in UserRole data, which profileOf reads.
    item->setText(ColPassword, profile.password.isEmpty() ? QString() : kPasswordMask);
    item->setData(ColPassword, Qt::UserRole, profile.password);
}

QTreeWidgetItem* TFrmConnections::addItem(const DatabaseSettings& profile, int at)
{
    auto* item = new QTreeWidgetItem;
    item->setIcon(ColIcon, style()->standardIcon(QStyle::SP_DriveNetIcon));  // the database server
    setItem(item, profile);
    // Out-of-range positions append. With 3 rows, for example, at = -1 or 4 appends, at = 3
    // inserts at the end, and at = 0 inserts at the top.
    if (at < 0 || at > m_connectionList->topLevelItemCount())
        m_connectionList->addTopLevelItem(item);
    else
        m_connectionList->insertTopLevelItem(at, item);
    return item;
}

DatabaseSettings TFrmConnections::profileOf(const QTreeWidgetItem* item) const
{
    DatabaseSettings p;
    p.databaseName = item->text(ColDatabase);
    p.host = item->text(ColHost);
    // The port is parsed from the cell text; non-numeric text yields 0.
    p.port = item->text(ColPort).toInt();
    p.userName = item->text(ColUser);
    // UserRole data supplies the password, not the masked cell text.
    p.password = item->data(ColPassword, Qt::UserRole).toString();
    return p;
}

QList<DatabaseSettings> TFrmConnections::profiles() const
{
    QList<DatabaseSettings> list;
    for (int i = 0; i < m_connectionList->topLevelItemCount(); ++i)
        list.append(profileOf(m_connectionList->topLevelItem(i)));
    return list;
}

QTreeWidgetItem* TFrmConnections::selectedItem() const
{
    const QList<QTreeWidgetItem*> selected = m_connectionList->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

int TFrmConnections::selectedIndex() const
{
    QTreeWidgetItem* item = selectedItem();
    // Returns -1 with no selection; SaveList stores this value as the profile in use.
    return item ? m_connectionList->indexOfTopLevelItem(item) : -1;
}

void TFrmConnections::updateActions()
{
    // New is never disabled here; the other three depend on a selected row.
    const bool selected = selectedItem() != nullptr;
    m_editAction->setEnabled(selected);
    m_deleteAction->setEnabled(selected);
    m_testAction->setEnabled(selected);
}

void TFrmConnections::LoadList()
{
    // Clearing first keeps repeated loads from duplicating rows.
    m_connectionList->clear();
    m_asDefaultCheck->setChecked(!MoreConnectionsAtStart());
    const ProfileList list = LoadProfileList();
    for (const DatabaseSettings& p : list.profiles)
        addItem(p);
    // A negative current index leaves nothing selected, and updateActions then disables the
    // actions that need a row.
    if (list.current >= 0) {
        QTreeWidgetItem* item = m_connectionList->topLevelItem(list.current);
        m_connectionList->setCurrentItem(item);
        item->setSelected(true);
    }
    updateActions();
}

bool TFrmConnections::SaveList()
{
    QString error;
    // The rows, the selected index (possibly -1) and the check box go to the store together. A
    // failed write is reported and returns false.
    if (SaveProfileList(profiles(), selectedIndex(), m_asDefaultCheck->isChecked(), &error))
        return true;
    ui::Message(MessageKind::Error, ErrorTitle(), error, this);
    return false;
}

bool TFrmConnections::runConnectDialog(DatabaseSettings* result)
{
    // A stack dialog run modally; its profile is copied out only when it is accepted.
    TFrmConnectMySQLDB dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *result = dialog.profile();
    return true;
}

void TFrmConnections::Action_NewExecute()
{
    // The current profile is reset before the dialog, whose FormShow then loads the stored
    // settings.
    ResetCurrentProfile();
    DatabaseSettings entered;
    if (runConnectDialog(&entered)) {
        QTreeWidgetItem* item = addItem(entered);
        m_connectionList->setCurrentItem(item);
        item->setSelected(true);
    }
    // The list is saved even when the dialog was cancelled.
    SaveList();
}

void TFrmConnections::Action_EditExecute()
{
    QTreeWidgetItem* item = selectedItem();
    if (!item)
        return;
    // The selected row becomes the current profile before the dialog opens and its frame loads
    // settings.
    WriteCurrentProfile(profileOf(item));
    DatabaseSettings entered;
    // On Cancel the row keeps its old values.
    if (runConnectDialog(&entered))
        setItem(item, entered);
    SaveList();
}

void TFrmConnections::Action_DeleteExecute()
{
    QTreeWidgetItem* item = selectedItem();
    if (!item)
        return;
    // Deleting a QTreeWidgetItem takes it out of the tree. The cleared selection makes SaveList
    // store -1 and disables the actions that need a row.
    delete item;
    m_connectionList->clearSelection();
    updateActions();
    SaveList();
}

void TFrmConnections::Action_TestExecute()
{
    QTreeWidgetItem* item = selectedItem();
    if (!item)
        return;
    QString error;
    // Only a report: neither the rows nor the stored profiles change.
    const bool ok = TestProfile(profileOf(item), &error);
    ui::Message(MessageKind::Information, InformationTitle(), ok ? TextByKey(QStringLiteral("testsucc")) : error, this);
}

void TFrmConnections::accept()
{
    QTreeWidgetItem* item = selectedItem();
    // No selection: the PlsSelDB text is shown and the dialog stays open.
    if (!item) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("PlsSelDB")), this);
        return;
    }
    QString error;
    // A profile that fails the test keeps the dialog open with the error shown.
    if (!TestProfile(profileOf(item), &error)) {
        ui::Message(MessageKind::Information, InformationTitle(), error, this);
        return;
    }
    // Acceptance waits for a successful save.
    if (SaveList())
        TBaseModalInputForm::accept();
}

bool ChooseConnectionProfile(QWidget* parent)
{
    // When no choice is asked for at start, true is returned without showing anything.
    if (!MoreConnectionsAtStart())
        return true;
    TFrmConnections manager(parent);
    return manager.exec() == QDialog::Accepted;
}
