/*
 * Implements the connection-profile manager: a single-selection list of stored profiles, a check
 * box for always using the current one, and New, Edit, Delete and Test actions offered both as
 * side buttons and in the list's pop-up menu. FormShow hides the user and password columns and has
 * LoadList fill the list from LoadProfileList. New, Edit and Delete each end with SaveList, which
 * writes every row, the selected row's index and the check box through SaveProfileList. New and
 * Edit run the MySQL connect dialog and take back its saved settings. OK or double-click needs a
 * selected row whose profile passes TestProfile, plus a successful save.
 */
#include "dbadmin/frm_connections.h"

#include "core/texts.h"
#include "dbadmin/connection_profiles.h"
#include "dbadmin/frm_connect_mysqldb.h"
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

// Column order of each row. setItem and profileOf both index by these values and ColumnCount sizes
// the tree, so a new column must go before ColumnCount.
enum Column { ColIcon, ColDatabase, ColHost, ColPort, ColUser, ColPassword, ColumnCount };

// What the password column shows: never the password, not even enciphered.
const QString kPasswordMask = QStringLiteral("******");

}  // namespace

TFrmConnections::TFrmConnections(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("帐套（连接）管理"));

    ConnLV = new QTreeWidget(PanelClient);
    ConnLV->setObjectName(QStringLiteral("ConnLV"));
    ConnLV->setColumnCount(ColumnCount);
    // Header labels follow the Column order; the icon column has no title.
    ConnLV->setHeaderLabels({QString(), QStringLiteral("数据库名"), QStringLiteral("主机"), QStringLiteral("端口"),
                             QStringLiteral("用户名"), QStringLiteral("口令")});
    ConnLV->setRootIsDecorated(false);
    ConnLV->setItemsExpandable(false);
    ConnLV->setUniformRowHeights(true);
    ConnLV->setAllColumnsShowFocus(true);
    // Single selection leaves selectedItem at most one item to choose from.
    ConnLV->setSelectionMode(QAbstractItemView::SingleSelection);
    ConnLV->setSelectionBehavior(QAbstractItemView::SelectRows);
    ConnLV->header()->setStretchLastSection(true);
    ConnLV->setColumnWidth(ColIcon, 28);
    ConnLV->setColumnWidth(ColDatabase, 160);
    ConnLV->setColumnWidth(ColHost, 160);
    ConnLV->setColumnWidth(ColPort, 60);
    ConnLV->setColumnWidth(ColUser, 90);
    ConnLV->setColumnWidth(ColPassword, 70);

    // Checked means MoreConnectionsAtStart is false: LoadList sets it from the negation, and
    // SaveList passes its state to SaveProfileList.
    chkAsDefault = new QCheckBox(QStringLiteral("固定使用当前连接"), PanelClient);
    chkAsDefault->setObjectName(QStringLiteral("chkAsDefault"));

    // Creates a form-owned action with a standard style icon and an object name by which it can be
    // found.
    auto makeAction = [this](const char* name, const QString& caption, QStyle::StandardPixmap glyph) {
        auto* action = new QAction(style()->standardIcon(glyph), caption, this);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    Action_New = makeAction("Action_New", QStringLiteral("增加..."), QStyle::SP_FileDialogNewFolder);
    Action_Edit = makeAction("Action_Edit", QStringLiteral("修改..."), QStyle::SP_FileDialogDetailedView);
    Action_Delete = makeAction("Action_Delete", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    Action_Test = makeAction("Action_Test", QStringLiteral("测试连接"), QStyle::SP_BrowserReload);
    connect(Action_New, &QAction::triggered, this, [this] { Action_NewExecute(); });
    connect(Action_Edit, &QAction::triggered, this, [this] { Action_EditExecute(); });
    connect(Action_Delete, &QAction::triggered, this, [this] { Action_DeleteExecute(); });
    connect(Action_Test, &QAction::triggered, this, [this] { Action_TestExecute(); });
    // The list's pop-up menu offers the same actions.
    ConnLV->addActions({Action_New, Action_Edit, Action_Delete, Action_Test});

    auto* body = new QHBoxLayout(PanelClient);
    body->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->addWidget(ConnLV, 1);
    left->addWidget(chkAsDefault);
    body->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    // Each tool button takes its action as the default action, so enabling or disabling the action
    // in updateActions does the same to its button.
    for (QAction* action : {Action_New, Action_Edit, Action_Delete, Action_Test}) {
        auto* button = new QToolButton(PanelClient);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    body->addLayout(buttons);

    connect(ConnLV, &QTreeWidget::itemSelectionChanged, this, [this] { updateActions(); });
    // Double-click goes through the same checks as OK.
    connect(ConnLV, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    // Starts with Edit, Delete and Test disabled, because the list is still empty.
    updateActions();

    resize(640, 340);
    FormCreate();
}

void TFrmConnections::FormShow()
{
    // User and password stay out of sight; the layout stored for the list may not bring them back.
    ConnLV->setColumnHidden(ColUser, true);
    ConnLV->setColumnHidden(ColPassword, true);
    // The list is reloaded on every show, so it reflects the stored profiles at that moment.
    LoadList();
}

void TFrmConnections::setItem(QTreeWidgetItem* item, const DatabaseSettings& profile)
{
    item->setText(ColDatabase, profile.databaseName);
    item->setText(ColHost, profile.host);
    item->setText(ColPort, QString::number(profile.port));
    item->setText(ColUser, profile.userName);
    // An empty password leaves the column blank and any other shows the mask. The real value is
    // kept only in the item's UserRole data, which profileOf reads back.
    item->setText(ColPassword, profile.password.isEmpty() ? QString() : kPasswordMask);
    item->setData(ColPassword, Qt::UserRole, profile.password);
}

QTreeWidgetItem* TFrmConnections::addItem(const DatabaseSettings& profile, int at)
{
    auto* item = new QTreeWidgetItem;
    item->setIcon(ColIcon, style()->standardIcon(QStyle::SP_DriveNetIcon));  // the database server
    setItem(item, profile);
    // A negative or too-large position appends. With 3 rows, for example, at = -1 or 5 appends, at
    // = 3 inserts at the end, and at = 1 inserts before the second row.
    if (at < 0 || at > ConnLV->topLevelItemCount())
        ConnLV->addTopLevelItem(item);
    else
        ConnLV->insertTopLevelItem(at, item);
    return item;
}

DatabaseSettings TFrmConnections::profileOf(const QTreeWidgetItem* item) const
{
    DatabaseSettings p;
    p.databaseName = item->text(ColDatabase);
    p.host = item->text(ColHost);
    // The port comes back from the cell text; text that is not a number gives 0.
    p.port = item->text(ColPort).toInt();
    p.userName = item->text(ColUser);
    // The password is taken from the UserRole data, not from the masked text.
    p.password = item->data(ColPassword, Qt::UserRole).toString();
    return p;
}

QList<DatabaseSettings> TFrmConnections::profiles() const
{
    QList<DatabaseSettings> list;
    for (int i = 0; i < ConnLV->topLevelItemCount(); ++i)
        list.append(profileOf(ConnLV->topLevelItem(i)));
    return list;
}

QTreeWidgetItem* TFrmConnections::selectedItem() const
{
    const QList<QTreeWidgetItem*> selected = ConnLV->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

int TFrmConnections::selectedIndex() const
{
    QTreeWidgetItem* item = selectedItem();
    // -1 when nothing is selected; this is the index SaveList stores as the profile in use.
    return item ? ConnLV->indexOfTopLevelItem(item) : -1;
}

void TFrmConnections::updateActions()
{
    // New stays enabled at all times; the other three actions need a selected row.
    const bool selected = selectedItem() != nullptr;
    Action_Edit->setEnabled(selected);
    Action_Delete->setEnabled(selected);
    Action_Test->setEnabled(selected);
}

void TFrmConnections::LoadList()
{
    // Clearing first means repeated calls do not duplicate rows.
    ConnLV->clear();
    chkAsDefault->setChecked(!MoreConnectionsAtStart());
    const ProfileList list = LoadProfileList();
    for (const DatabaseSettings& p : list.profiles)
        addItem(p);
    // A negative index selects nothing, so the actions that need a row stay disabled.
    if (list.current >= 0) {
        QTreeWidgetItem* item = ConnLV->topLevelItem(list.current);
        ConnLV->setCurrentItem(item);
        item->setSelected(true);
    }
    updateActions();
}

bool TFrmConnections::SaveList()
{
    QString error;
    // The selected index, possibly -1, is saved with the rows. On failure the error is shown and
    // the caller gets false.
    if (SaveProfileList(profiles(), selectedIndex(), chkAsDefault->isChecked(), &error))
        return true;
    ui::Message(MessageKind::Error, ErrorTitle(), error, this);
    return false;
}

bool TFrmConnections::runConnectDialog(DatabaseSettings* result)
{
    // The dialog lives on the stack for the modal run, and its profile is copied out only on OK.
    TFrmConnectMySQLDB dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *result = dialog.profile();
    return true;
}

void TFrmConnections::Action_NewExecute()
{
    // The current profile is reset before the dialog opens; the dialog's FormShow loads the stored
    // settings into its frame.
    ResetCurrentProfile();
    DatabaseSettings entered;
    if (runConnectDialog(&entered)) {
        QTreeWidgetItem* item = addItem(entered);
        ConnLV->setCurrentItem(item);
        item->setSelected(true);
    }
    // SaveList runs after Cancel too, writing the unchanged list again.
    SaveList();
}

void TFrmConnections::Action_EditExecute()
{
    QTreeWidgetItem* item = selectedItem();
    if (!item)
        return;
    // The row is written as the current profile before the dialog runs, ahead of the dialog's
    // LoadSetting.
    WriteCurrentProfile(profileOf(item));
    DatabaseSettings entered;
    // Cancel leaves the row untouched.
    if (runConnectDialog(&entered))
        setItem(item, entered);
    SaveList();
}

void TFrmConnections::Action_DeleteExecute()
{
    QTreeWidgetItem* item = selectedItem();
    if (!item)
        return;
    // Deleting a QTreeWidgetItem removes it from the tree. The selection is cleared so that
    // SaveList records index -1 and the actions that need a row are disabled.
    delete item;
    ConnLV->clearSelection();
    updateActions();
    SaveList();
}

void TFrmConnections::Action_TestExecute()
{
    QTreeWidgetItem* item = selectedItem();
    if (!item)
        return;
    QString error;
    // Testing only reports the result; the list and the stored profiles stay as they are.
    const bool ok = TestProfile(profileOf(item), &error);
    ui::Message(MessageKind::Information, InformationTitle(), ok ? TextByKey(QStringLiteral("testsucc")) : error, this);
}

void TFrmConnections::accept()
{
    QTreeWidgetItem* item = selectedItem();
    // Without a selection, OK shows the PlsSelDB text and the form stays open.
    if (!item) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("PlsSelDB")), this);
        return;
    }
    QString error;
    // A failed test also keeps the form open, showing the error.
    if (!TestProfile(profileOf(item), &error)) {
        ui::Message(MessageKind::Information, InformationTitle(), error, this);
        return;
    }
    // The form closes as accepted only after the save succeeds.
    if (SaveList())
        TBaseModalInputForm::accept();
}

bool ChooseConnectionProfile(QWidget* parent)
{
    // When the start needs no choice the manager is skipped, and true lets startup go on.
    if (!MoreConnectionsAtStart())
        return true;
    TFrmConnections manager(parent);
    return manager.exec() == QDialog::Accepted;
}
