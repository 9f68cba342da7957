#include "users/operator_window.h"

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

QString boxName(const QString& column)
{
    return QStringLiteral("chk") + column;
}

}  // namespace

TFrmUser::TFrmUser(TDM& dm, QWidget* parent) : TBaseMDIChildForm(parent), dm_(dm)
{
    setWindowTitle(QStringLiteral("操作员及权限管理"));
    buildWidgets();

    reload(CurrentUser().ID);
    // Anybody but the administrator sees his own row only.
    m_operatorList->setEnabled(CurrentUserIsAdministrator());
    locate(CurrentUser().UserName);
    setEditing(false);
    setEscapeCloses(EscapeCloses::WithAnyModifiers);
    FormCreate();
}

void TFrmUser::buildWidgets()
{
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
        connect(check, &QCheckBox::toggled, this, [this, column](bool on) {
            if (!showing_ && state_ != State::Browse)
                edit_.setFlag(column, on);
        });
        if (HiddenRightBoxColumns().contains(column)) {
            check->hide();  // stored only
        } else if (index < kMasterDataBoxes) {
            grid->addWidget(check, index / 2, index % 2);
            row = index / 2 + 1;
        } else if (index < kMasterDataBoxes + kFunctionBoxes) {
            const int i = index - kMasterDataBoxes;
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
    connect(m_hideProhibitedCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_ && state_ != State::Browse)
            edit_.setFlag(QStringLiteral("HideProhibited"), on);
    });
    m_selectAllCheck = new QCheckBox(QStringLiteral("全选"), this);
    m_selectAllCheck->setObjectName(QStringLiteral("cbSelectAll"));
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

    connect(m_operatorList, &QListWidget::currentRowChanged, this, [this](int i) {
        if (state_ != State::Browse)
            return;
        current_ = i;
        showRow();
        updateActions();
    });
    connect(m_changePasswordButton, &QPushButton::clicked, this, &TFrmUser::btnChangePasswdClick);
    connect(m_exitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_userNameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (state_ != State::Browse)
            edit_.UserName = text;
    });
}

const OperatorRow* TFrmUser::shownRow() const
{
    if (state_ != State::Browse)
        return &edit_;
    return current_ >= 0 && current_ < rows_.size() ? &rows_.at(current_) : nullptr;
}

bool TFrmUser::locate(const QString& userName)
{
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i).UserName.compare(userName, Qt::CaseInsensitive) == 0) {
            m_operatorList->setCurrentRow(i);
            current_ = i;
            showRow();
            updateActions();
            return true;
        }
    }
    return false;
}

void TFrmUser::reload(int keepId)
{
    QString error;
    QList<OperatorRow> rows;
    if (!LoadOperators(dm_, &rows, &error))
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
    rows_ = rows;
    int position = rows_.isEmpty() ? -1 : 0;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).ID == keepId)
            position = i;
    const State state = state_;
    state_ = State::Edit;  // the list's signals must not move the shown row meanwhile
    m_operatorList->clear();
    for (const OperatorRow& row : rows_)
        m_operatorList->addItem(row.UserName);
    m_operatorList->setCurrentRow(position);
    state_ = state;
    current_ = position;
    showRow();
    updateActions();
}

void TFrmUser::showRow()
{
    const QScopedValueRollback showingGuard(showing_, true);
    const OperatorRow* row = shownRow();
    const OperatorRow empty;
    if (!row)
        row = &empty;
    m_userNameEdit->setText(row->UserName);
    for (auto it = rightBoxes.constBegin(); it != rightBoxes.constEnd(); ++it)
        it.value()->setChecked(row->flag(it.key()));
    m_hideProhibitedCheck->setChecked(row->flag(QStringLiteral("HideProhibited")));
}

void TFrmUser::setEditing(bool on)
{
    for (QCheckBox* box : std::as_const(rightBoxes))
        box->setEnabled(on);
    m_hideProhibitedCheck->setEnabled(on);
    m_selectAllCheck->setEnabled(on);
    // The administrator row keeps its name.
    m_userNameEdit->setEnabled(on && !(state_ == State::Edit && IsAdministratorRow(edit_.UserName)));
    m_operatorList->setEnabled(!on && CurrentUserIsAdministrator());
    if (!on)
        m_selectAllCheck->setChecked(false);
}

void TFrmUser::updateActions()
{
    const bool admin = CurrentUserIsAdministrator();
    const bool browsing = state_ == State::Browse;
    const bool hasRow = shownRow() != nullptr;
    m_newAction->setEnabled(admin && browsing);
    m_editAction->setEnabled(admin && browsing && hasRow);
    m_deleteAction->setEnabled(admin && browsing && hasRow);
    m_saveAction->setEnabled(admin && !browsing);
    m_undoAction->setEnabled(admin && !browsing);
    m_copyRightsAction->setEnabled(admin && hasRow);
    m_pasteRightsAction->setEnabled(admin && !browsing && hasCopy_);
    m_changePasswordButton->setEnabled(hasRow);
}

bool TFrmUser::adminRight() const
{
    return CheckRight(CurrentUserIsAdministrator());
}

void TFrmUser::FormShow()
{
    if (state_ == State::Browse)
        reload(shownRow() ? shownRow()->ID : CurrentUser().ID);
}

void TFrmUser::Action_NewExecute()
{
    if (state_ != State::Browse || !adminRight())
        return;
    edit_ = OperatorRow{};
    for (const QString& column : RightColumns())
        edit_.setFlag(column, false);
    state_ = State::Insert;
    showRow();
    setEditing(true);
    updateActions();
    m_userNameEdit->setFocus();
}

void TFrmUser::Action_EditExecute()
{
    if (state_ != State::Browse || !shownRow() || !adminRight())
        return;
    edit_ = *shownRow();
    state_ = State::Edit;
    showRow();
    setEditing(true);
    updateActions();
    m_userNameEdit->setFocus();
}

bool TFrmUser::Save()
{
    if (state_ == State::Browse || !adminRight())
        return false;
    const QString information = InformationTitle();
    edit_.UserName = m_userNameEdit->text();
    if (edit_.UserName.trimmed().isEmpty()) {
        ShowBalloonTip(m_userNameEdit, information, TextByKey(QStringLiteral("NameEmpty")), MessageKind::Information);
        return false;
    }
    // The password itself is never shown; the hint points at the button that sets it.
    if (!edit_.willHavePassword()) {
        ShowBalloonTip(m_changePasswordButton, information, TextByKey(QStringLiteral("shouldsetpasswd")), MessageKind::Information);
        return false;
    }
    QString error;
    if (!SaveOperator(dm_, edit_, &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return false;
    }
    state_ = State::Browse;
    setEditing(false);
    reload(edit_.ID);
    return true;
}

void TFrmUser::Action_UndoExecute()
{
    if (state_ == State::Browse)
        return;
    const int id = state_ == State::Edit ? edit_.ID : (current_ >= 0 && current_ < rows_.size() ? rows_.at(current_).ID : 0);
    state_ = State::Browse;
    edit_ = OperatorRow{};
    setEditing(false);
    reload(id);
}

void TFrmUser::Action_DeleteExecute()
{
    const OperatorRow* row = shownRow();
    if (state_ != State::Browse || !row || !adminRight())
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
    const int nextId = current_ + 1 < rows_.size() ? rows_.at(current_ + 1).ID
                       : current_ > 0             ? rows_.at(current_ - 1).ID
                                                  : 0;
    if (!DeleteOperator(dm_, id, &error))
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
    reload(nextId);
}

void TFrmUser::Action_CopyRightExecute()
{
    if (!shownRow() || !adminRight())
        return;
    copiedRights_ = CopyRights(*shownRow());
    hasCopy_ = true;
    updateActions();
}

void TFrmUser::Action_PasteRightExecute()
{
    if (state_ == State::Browse || !hasCopy_ || !adminRight())
        return;
    PasteRights(edit_, copiedRights_);
    showRow();
}

void TFrmUser::cbSelectAllClick(bool checked)
{
    if (state_ == State::Browse || !adminRight())
        return;
    SelectAllRights(edit_, checked);
    showRow();
}

void TFrmUser::btnChangePasswdClick()
{
    const OperatorRow* row = shownRow();
    if (!row)
        return;
    const int id = row->ID;
    if (state_ == State::Browse) {
        // A stored row: the change goes to the database at once (checked there again).
        TFrmChangePasswd dialog(row->HasPassword, this);
        dialog.checkOld = [this, id](const QString& old) { return VerifyOperatorPassword(dm_, id, old) == PasswordCheck::Match; };
        dialog.apply = [this, id](const QString& old, const QString& password, QString* error) {
            return SetOperatorPassword(dm_, id, old, password, error);
        };
        if (dialog.exec() == QDialog::Accepted)
            reload(id);
        return;
    }
    // While editing the new password is kept with the row and stored by Save.
    if (!adminRight())
        return;
    auto checkOld = [this, id](const QString& old, QString* error) {
        if (edit_.PasswordChanged)
            return CheckPassword(old, edit_.NewStoredPassword) ? PasswordCheck::Match : PasswordCheck::Wrong;
        if (id <= 0 || !edit_.HasPassword)
            return PasswordCheck::Match;
        return VerifyOperatorPassword(dm_, id, old, error);
    };
    TFrmChangePasswd dialog(edit_.willHavePassword(), this);
    dialog.checkOld = [checkOld](const QString& old) { return checkOld(old, nullptr) == PasswordCheck::Match; };
    dialog.apply = [this, checkOld](const QString& old, const QString& password, QString* error) {
        const PasswordCheck check = checkOld(old, error);
        if (check == PasswordCheck::Match) {
            edit_.PasswordChanged = true;
            edit_.NewStoredPassword = MakeStoredPassword(password);
        }
        return check;
    };
    dialog.exec();
}

bool TFrmUser::FormCloseQuery()
{
    if (!m_saveAction->isEnabled())
        return true;
    return askSaveOnClose([this] { return Save(); });
}

