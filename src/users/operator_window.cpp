/*
 * An MDI child window that lists the operators and edits one at a time: the name, the password
 * through a change-password dialog, and a grid of right check boxes. Its state is Browse, Edit or
 * Insert. In Browse the widgets show m_rows[m_current]; otherwise they show and write into m_edit,
 * which shownRow then returns. The actions call the operator store, and after a save, undo or
 * delete the list is reloaded from the database and the row is selected again by ID. m_showing
 * stops the toggled handlers while showRow fills the widgets, so showing a row never writes back
 * into m_edit.
 */
#include "users/operator_window.h"

#include "core/help_topics.h"
#include "core/data_module.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "shell/ui_dialogs.h"
#include "users/balloon_tip.h"
#include "users/change_password_dialog.h"
#include "users/password_hash.h"
#include "users/right_check.h"
#include "users/rights.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>

namespace {

// The right boxes: column and design caption, in the order of the group.
struct RightBox {
    const char* column;
    const char* caption;
};
// The order here decides placement: the first kMasterDataBoxes go in two columns, the next
// kFunctionBoxes in three, and the rest below them as restrictions. Boxes named in
// HiddenRightBoxColumns are created but hidden.
const RightBox kRightBoxes[] = {
    {"GoodsInfo", "写 物品信息"},
    {"GoodsInfoRead", "读"},
    {"SupplierInfo", "写 供应商信息"},
    {"SupplierInfoRead", "读"},
    {"CustomerInfo", "写 客户信息"},
    {"CustomerInfoRead", "读"},
    {"DepAndStaffMaintenance", "部门及员工信息"},
    {"DepAndStaffMaintenanceRead", "读"},
    {"SystemSetup", "参数设置"},
    {"DraftSellingBill", "送货单编制"},
    {"SellingBillManagement", "送货单列表"},
    {"KeepingAccountsOfSBill", "送货单审核/反审核"},
    {"SellingDetail", "送货明细"},
    {"SellingSummary", "送货汇总"},
    {"CusSaleTotal", "客户送货汇总"},
    {"xsckflhz", "送货分类汇总"},
    {"Invoice", "开票"},
    {"HideSellingPrice", "隐藏售价"},
    {"HidePrice", "隐藏进价"},
    {"CannotPrint", "禁止打印"},
    {"NoImporting", "禁止导入"},
    {"NoExporting", "禁止导出"},
    {"NoReportDesign", "禁止报表设计"},
    {"NoDuplicatePrint", "禁止重复打印单据"},
    {"PrintAfterKA", "记帐后才能打印"},
    {"NoEditSalePrice", "禁止修改销售价"},
    {"NoEditDR", "禁止修改折扣"},
    {"viewself", "只能查看/编辑自己录入的单据"},
    {"ViewSelfSupplier", "只能查看/编辑自己录入的供应商"},
    {"ViewSelfCustomer", "只能查看/编辑自己录入的客户"},
    {"HideEncryptGoods", "隐藏加密物品"},
    {"OperatingLog", "自动记录操作日志"},
    {"LogManage", "管理操作日志"},
};
constexpr int kMasterDataBoxes = 8;  // four write/read pairs, one pair per line
constexpr int kFunctionBoxes = 9;    // SystemSetup … Invoice
constexpr int kColumns = 3;

// Object names are chk followed by the column, for example chkGoodsInfo.
QString boxName(const QString& column)
{
    return QStringLiteral("chk") + column;
}

}  // namespace

// reload with the current operator's ID shows his row, and locate then selects it by name,
// ignoring letter case.
TFrmUser::TFrmUser(TDM& dm, QWidget* parent) : TBaseMDIChildForm(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("操作员及权限管理"));
    setProperty("helpContext", help_context::Operators);
    buildWidgets();

    reload(CurrentUser().ID);
    // Anybody but the administrator sees his own row only.
    m_operatorList->setEnabled(CurrentUserIsAdministrator());
    locate(CurrentUser().UserName);
    // Starts in Browse with the boxes disabled; setEditing also sets the list's enabled state
    // again.
    setEditing(false);
    setEscapeCloses(EscapeCloses::WithAnyModifiers);
    FormCreate();
}

void TFrmUser::buildWidgets()
{
    // The action pointer is assigned through the reference, so each member is set once this lambda
    // returns.
    auto makeAction = [this](QAction*& action, const char* name, const QString& caption, auto handler) {
        action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        // The underlined letter of the caption works within this window.
        action->setShortcut(QKeySequence::mnemonic(caption));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    makeAction(m_newAction, "Action_New", QStringLiteral("增加(&N)"), &TFrmUser::Action_NewExecute);
    makeAction(m_editAction, "Action_Edit", QStringLiteral("修改(&E)"), &TFrmUser::Action_EditExecute);
    makeAction(m_deleteAction, "Action_Delete", QStringLiteral("删除(&D)"), &TFrmUser::Action_DeleteExecute);
    makeAction(m_saveAction, "Action_Save", QStringLiteral("保存(&S)"), [this] { Save(); });
    makeAction(m_undoAction, "Action_Undo", QStringLiteral("撤销(&Z)"), &TFrmUser::Action_UndoExecute);
    makeAction(m_copyRightsAction, "Action_CopyRight", QStringLiteral("复制权限"), &TFrmUser::Action_CopyRightExecute);
    makeAction(m_pasteRightsAction, "Action_PasteRight", QStringLiteral("粘贴权限"), &TFrmUser::Action_PasteRightExecute);

    auto* outer = new QVBoxLayout(this);
    auto* toolbar = new QHBoxLayout;
    // Each toolbar button takes its action's text and enabled state.
    for (QAction* action : {m_newAction, m_editAction, m_deleteAction, m_saveAction, m_undoAction, m_copyRightsAction, m_pasteRightsAction}) {
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        toolbar->addWidget(button);
    }
    toolbar->addStretch(1);
    outer->addLayout(toolbar);

    auto* body = new QHBoxLayout;
    m_operatorList = new QListWidget(this);
    m_operatorList->setObjectName(QStringLiteral("DBLookupListBox1"));
    m_operatorList->setMaximumWidth(220);
    body->addWidget(m_operatorList);

    auto* right = new QVBoxLayout;
    auto* nameLine = new QHBoxLayout;
    m_userNameLabel = new QLabel(QStringLiteral("用户名"), this);
    m_userNameLabel->setObjectName(QStringLiteral("Label1"));
    m_userNameEdit = new QLineEdit(this);
    m_userNameEdit->setObjectName(QStringLiteral("DBEdit1"));
    m_userNameEdit->setMaxLength(50);
    m_userNameLabel->setBuddy(m_userNameEdit);
    m_changePasswordButton = new QPushButton(QStringLiteral("修改口令"), this);
    m_changePasswordButton->setObjectName(QStringLiteral("btnChangePasswd"));
    nameLine->addWidget(m_userNameLabel);
    nameLine->addWidget(m_userNameEdit, 1);
    nameLine->addWidget(m_changePasswordButton);
    nameLine->addStretch(1);
    right->addLayout(nameLine);

    m_rightsGroup = new QGroupBox(QStringLiteral("权限(每一个复选框代表一个权限，打勾代表拥有权限，反之亦然。只有系统管理员能授权)"), this);
    m_rightsGroup->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(m_rightsGroup);
    int index = 0;
    int row = 0;
    for (const RightBox& box : kRightBoxes) {
        const QString column = QString::fromLatin1(box.column);
        auto* check = new QCheckBox(QString::fromUtf8(box.caption), m_rightsGroup);
        check->setObjectName(boxName(column));
        rightBoxes.insert(column, check);
        // A toggle is written into m_edit only while editing and not while showRow fills the
        // boxes.
        connect(check, &QCheckBox::toggled, this, [this, column](bool on) {
            if (!m_showing && m_state != State::Browse)
                m_edit.setFlag(column, on);
        });
        // Hidden boxes still advance index; the two hidden ones come last in kRightBoxes, so no
        // visible position shifts.
        if (HiddenRightBoxColumns().contains(column)) {
            check->hide();  // stored only
        } else if (index < kMasterDataBoxes) {
            // Master-data pairs: indexes 0 to 7 fill rows 0 to 3, with the write box on the left
            // and the read box on the right. row ends as 4, the first row below them.
            grid->addWidget(check, index / 2, index % 2);
            row = index / 2 + 1;
        } else if (index < kMasterDataBoxes + kFunctionBoxes) {
            const int i = index - kMasterDataBoxes;
            // Functions: indexes 8 to 16 become i 0 to 8, three per row, in rows 4 to 6.
            grid->addWidget(check, row + i / kColumns, i % kColumns);
        } else {
            // The restrictions below the functions, after a little space.
            const int functionRows = (kFunctionBoxes + kColumns - 1) / kColumns;
            const int i = index - kMasterDataBoxes - kFunctionBoxes;
            if (i == 0)
                grid->setRowMinimumHeight(row + functionRows, 8);
            grid->addWidget(check, row + functionRows + 1 + i / kColumns, i % kColumns);
        }
        ++index;
    }
    right->addWidget(m_rightsGroup);

    m_hideProhibitedCheck = new QCheckBox(QStringLiteral("菜单及导航中隐藏未授权的功能模块"), this);
    m_hideProhibitedCheck->setObjectName(QStringLiteral("cbHideProhibited"));
    // HideProhibited is a flag with no box in the group, but it uses the same guard as the right
    // boxes.
    connect(m_hideProhibitedCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing && m_state != State::Browse)
            m_edit.setFlag(QStringLiteral("HideProhibited"), on);
    });
    m_selectAllCheck = new QCheckBox(QStringLiteral("全选"), this);
    m_selectAllCheck->setObjectName(QStringLiteral("cbSelectAll"));
    // clicked, not toggled, so only a real click runs select-all; the setChecked(false) call in
    // setEditing does not.
    connect(m_selectAllCheck, &QCheckBox::clicked, this, &TFrmUser::cbSelectAllClick);
    auto* options = new QHBoxLayout;
    options->addWidget(m_hideProhibitedCheck);
    options->addStretch(1);
    options->addWidget(m_selectAllCheck);
    right->addLayout(options);
    right->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_exitButton = new QPushButton(QStringLiteral("退出(ESC)"), this);
    m_exitButton->setObjectName(QStringLiteral("btnExit"));
    bottom->addWidget(m_exitButton);
    right->addLayout(bottom);

    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    // List moves are ignored outside Browse, and reload switches m_state to Edit while it refills
    // the list for the same reason.
    connect(m_operatorList, &QListWidget::currentRowChanged, this, [this](int i) {
        if (m_state != State::Browse)
            return;
        m_current = i;
        showRow();
        updateActions();
    });
    connect(m_changePasswordButton, &QPushButton::clicked, this, &TFrmUser::btnChangePasswdClick);
    connect(m_exitButton, &QPushButton::clicked, this, &QWidget::close);
    // textEdited ignores the setText calls made by showRow, so only typing reaches
    // m_edit.UserName; Save reads the field again anyway.
    connect(m_userNameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_state != State::Browse)
            m_edit.UserName = text;
    });
}

// Returns the edited copy in Edit or Insert. In Browse it returns the list row, or null when the
// list is empty or m_current is out of range.
const OperatorRow* TFrmUser::shownRow() const
{
    if (m_state != State::Browse)
        return &m_edit;
    return m_current >= 0 && m_current < m_rows.size() ? &m_rows.at(m_current) : nullptr;
}

// Selects the first row whose name matches, ignoring letter case. When none matches it returns
// false and leaves the selection unchanged.
bool TFrmUser::locate(const QString& userName)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).UserName.compare(userName, Qt::CaseInsensitive) == 0) {
            m_operatorList->setCurrentRow(i);
            m_current = i;
            showRow();
            updateActions();
            return true;
        }
    }
    return false;
}

// Reloads the rows even after a load error, in which case the list ends up empty. keepId picks the
// row to show; otherwise the first row is shown, or none (-1) when there are no rows.
void TFrmUser::reload(int keepId)
{
    QString error;
    QList<OperatorRow> rows;
    if (!LoadOperators(m_dm, &rows, &error))
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
    m_rows = rows;
    int position = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).ID == keepId)
            position = i;
    const State state = m_state;
    m_state = State::Edit;  // the list's signals must not move the shown row meanwhile
    m_operatorList->clear();
    for (const OperatorRow& row : m_rows)
        m_operatorList->addItem(row.UserName);
    m_operatorList->setCurrentRow(position);
    // Restored before showRow, so it shows from m_rows in Browse and from m_edit otherwise.
    m_state = state;
    m_current = position;
    showRow();
    updateActions();
}

void TFrmUser::showRow()
{
    // m_showing stays true until the function returns, so the setText and setChecked calls here do
    // not write back into m_edit.
    const QScopedValueRollback showingGuard(m_showing, true);
    const OperatorRow* row = shownRow();
    // When no row is shown, a default row clears the fields.
    const OperatorRow empty;
    if (!row)
        row = &empty;
    m_userNameEdit->setText(row->UserName);
    for (auto it = rightBoxes.constBegin(); it != rightBoxes.constEnd(); ++it)
        it.value()->setChecked(row->flag(it.key()));
    m_hideProhibitedCheck->setChecked(row->flag(QStringLiteral("HideProhibited")));
}

// The boxes, options and name are enabled only while editing; the list is enabled only in Browse
// and only for the administrator.
void TFrmUser::setEditing(bool on)
{
    for (QCheckBox* box : std::as_const(rightBoxes))
        box->setEnabled(on);
    m_hideProhibitedCheck->setEnabled(on);
    m_selectAllCheck->setEnabled(on);
    // The administrator row keeps its name.
    m_userNameEdit->setEnabled(on && !(m_state == State::Edit && IsAdministratorRow(m_edit.UserName)));
    m_operatorList->setEnabled(!on && CurrentUserIsAdministrator());
    // Leaving edit mode unticks select-all, which is not a stored flag.
    if (!on)
        m_selectAllCheck->setChecked(false);
}

// Every changing action needs the administrator. New works only in Browse; Edit and Delete also
// need a shown row; Save and Undo work only while editing; Paste also needs an earlier copy.
// Changing the password needs only a row, so any operator can change his own.
void TFrmUser::updateActions()
{
    const bool admin = CurrentUserIsAdministrator();
    const bool browsing = m_state == State::Browse;
    const bool hasRow = shownRow() != nullptr;
    m_newAction->setEnabled(admin && browsing);
    m_editAction->setEnabled(admin && browsing && hasRow);
    m_deleteAction->setEnabled(admin && browsing && hasRow);
    m_saveAction->setEnabled(admin && !browsing);
    m_undoAction->setEnabled(admin && !browsing);
    m_copyRightsAction->setEnabled(admin && hasRow);
    m_pasteRightsAction->setEnabled(admin && !browsing && m_hasCopy);
    m_changePasswordButton->setEnabled(hasRow);
}

// CheckRight receives the test result, and its return value decides. The handlers test this last
// in their guards, so it is reached only when everything else allows the action.
bool TFrmUser::adminRight() const
{
    return CheckRight(CurrentUserIsAdministrator());
}

// When the window is shown again in Browse, the list is refreshed and keeps the shown row, or else
// the current operator's row. An edit in progress is left as it is.
void TFrmUser::FormShow()
{
    if (m_state == State::Browse)
        reload(shownRow() ? shownRow()->ID : CurrentUser().ID);
}

void TFrmUser::Action_NewExecute()
{
    if (m_state != State::Browse || !adminRight())
        return;
    // A new row starts with ID 0, which SaveOperator treats as an insert, and with every right
    // column set to false.
    m_edit = OperatorRow{};
    for (const QString& column : RightColumns())
        m_edit.setFlag(column, false);
    m_state = State::Insert;
    showRow();
    setEditing(true);
    updateActions();
    m_userNameEdit->setFocus();
}

void TFrmUser::Action_EditExecute()
{
    if (m_state != State::Browse || !shownRow() || !adminRight())
        return;
    // Works on a copy; m_rows stays unchanged until Save reloads it.
    m_edit = *shownRow();
    m_state = State::Edit;
    showRow();
    setEditing(true);
    updateActions();
    m_userNameEdit->setFocus();
}

// The name and password are checked here with balloon tips before SaveOperator checks them again.
// On success the window returns to Browse and reloads on m_edit.ID, which SaveOperator has set for
// a new row.
bool TFrmUser::Save()
{
    if (m_state == State::Browse || !adminRight())
        return false;
    const QString information = InformationTitle();
    m_edit.UserName = m_userNameEdit->text();
    if (m_edit.UserName.trimmed().isEmpty()) {
        ShowBalloonTip(m_userNameEdit, information, TextByKey(QStringLiteral("NameEmpty")), MessageKind::Information);
        return false;
    }
    // The password itself is never shown; the hint points at the button that sets it.
    if (!m_edit.willHavePassword()) {
        ShowBalloonTip(m_changePasswordButton, information, TextByKey(QStringLiteral("shouldsetpasswd")), MessageKind::Information);
        return false;
    }
    QString error;
    if (!SaveOperator(m_dm, m_edit, &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return false;
    }
    m_state = State::Browse;
    setEditing(false);
    reload(m_edit.ID);
    return true;
}

void TFrmUser::Action_UndoExecute()
{
    if (m_state == State::Browse)
        return;
    // The row to show after undo: the edited one, or for an insert the row that was current
    // before. An ID of 0 makes reload fall back to the first row.
    const int id = m_state == State::Edit ? m_edit.ID : (m_current >= 0 && m_current < m_rows.size() ? m_rows.at(m_current).ID : 0);
    m_state = State::Browse;
    m_edit = OperatorRow{};
    setEditing(false);
    reload(id);
}

void TFrmUser::Action_DeleteExecute()
{
    const OperatorRow* row = shownRow();
    if (m_state != State::Browse || !row || !adminRight())
        return;
    const QString information = InformationTitle();
    if (IsAdministratorRow(row->UserName)) {
        ui::Message(MessageKind::Error, information, TextByKey(QStringLiteral("AdminCannotBeDeleted")), this);
        return;
    }
    if (!ui::Message(MessageKind::Question, information, TextByKey(QStringLiteral("SureDelete")), this))
        return;
    QString error;
    const int id = row->ID;
    // The neighbour to show afterwards: the next row, else the previous one, else 0, which gives
    // the first row. Example: deleting the last of three rows (m_current 2) selects row 1. The
    // list is reloaded even when the delete fails.
    const int nextId = m_current + 1 < m_rows.size() ? m_rows.at(m_current + 1).ID
                       : m_current > 0             ? m_rows.at(m_current - 1).ID
                                                  : 0;
    if (!DeleteOperator(m_dm, id, &error))
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
    reload(nextId);
}

void TFrmUser::Action_CopyRightExecute()
{
    if (!shownRow() || !adminRight())
        return;
    // Copies by position of the visible boxes. It works in Browse too, so a stored row can be
    // copied before another row is edited.
    m_copiedRights = CopyRights(*shownRow());
    m_hasCopy = true;
    updateActions();
}

void TFrmUser::Action_PasteRightExecute()
{
    if (m_state == State::Browse || !m_hasCopy || !adminRight())
        return;
    // Pastes into m_edit only; nothing is stored until Save.
    PasteRights(m_edit, m_copiedRights);
    showRow();
}

void TFrmUser::cbSelectAllClick(bool checked)
{
    if (m_state == State::Browse || !adminRight())
        return;
    // checked true ticks every box, but in both directions the restrictions end up cleared.
    SelectAllRights(m_edit, checked);
    showRow();
}

void TFrmUser::btnChangePasswdClick()
{
    const OperatorRow* row = shownRow();
    if (!row)
        return;
    const int id = row->ID;
    if (m_state == State::Browse) {
        // A stored row: the change goes to the database at once (checked there again).
        TFrmChangePasswd dialog(row->HasPassword, this);
        // Both callbacks go straight to the store, keyed by the ID of the stored row.
        dialog.checkOld = [this, id](const QString& old) { return VerifyOperatorPassword(m_dm, id, old) == PasswordCheck::Match; };
        dialog.apply = [this, id](const QString& old, const QString& password, QString* error) {
            return SetOperatorPassword(m_dm, id, old, password, error);
        };
        if (dialog.exec() == QDialog::Accepted)
            reload(id);
        return;
    }
    // While editing the new password is kept with the row and stored by Save.
    if (!adminRight())
        return;
    // How the old password is checked while editing: against a password chosen earlier in this
    // edit; no check at all for a new row or a row without a password; otherwise against the
    // stored password.
    auto checkOld = [this, id](const QString& old, QString* error) {
        if (m_edit.PasswordChanged)
            return CheckPassword(old, m_edit.NewStoredPassword) ? PasswordCheck::Match : PasswordCheck::Wrong;
        if (id <= 0 || !m_edit.HasPassword)
            return PasswordCheck::Match;
        return VerifyOperatorPassword(m_dm, id, old, error);
    };
    TFrmChangePasswd dialog(m_edit.willHavePassword(), this);
    dialog.checkOld = [checkOld](const QString& old) { return checkOld(old, nullptr) == PasswordCheck::Match; };
    // When the old password matches, only m_edit is changed, to the stored form of the new
    // password; Save writes it later.
    dialog.apply = [this, checkOld](const QString& old, const QString& password, QString* error) {
        const PasswordCheck check = checkOld(old, error);
        if (check == PasswordCheck::Match) {
            m_edit.PasswordChanged = true;
            m_edit.NewStoredPassword = MakeStoredPassword(password);
        }
        return check;
    };
    dialog.exec();
}

// Save is enabled only while editing, so a window in Browse closes at once; otherwise
// askSaveOnClose receives Save to call.
bool TFrmUser::FormCloseQuery()
{
    if (!m_saveAction->isEnabled())
        return true;
    return askSaveOnClose([this] { return Save(); });
}

