/*
 * The departments and staff window has the company and its departments as a tree beside the
 * employee grid, plus the company, department and employee editors and the employee picker.
 * Selecting a tree node posts pending grid edits and sets the list's tree condition, so the grid
 * shows that department's employees. Dragging a grid row onto a node moves the current employee
 * there. Each editor runs through runEditor so tests can work it. Each write sets bUpdate, and the
 * data module's department and employee caches are reloaded when the window or picker closes. The
 * maintenance right governs writing, and the detail right governs masking and opening the editors.
 */
#include "masterdata/staff_forms.h"

#include "attachments_ui/frame_attachs.h"
#include "core/help_topics.h"
#include "core/code_numbering.h"
#include "core/data_module.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "masterdata/photo_frame.h"
#include "media/pictures.h"
#include "sheets_ui/import_wizard.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"
#include "users/balloon_tip.h"
#include "vouchers/frame_selector.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Tree item data: kCodeRole holds the department number (kNoDepartment on the company root), and
// kRootRole marks the root.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kRootRole = Qt::UserRole + 1;
// The drag format that carries a working number from the grid to the tree; both the drag start and
// each drop handler check it.
const char* const kEmployeeMime = "application/x-songda-employee";

std::function<int(QDialog&)>& editorHook()
{
    static std::function<int(QDialog&)> hook;
    return hook;
}

// With a hook set, the dialog is never shown and the hook's return value stands for exec's result.
int runEditor(QDialog& dialog)
{
    return editorHook() ? editorHook()(dialog) : dialog.exec();
}

// The sex column of the grid offers the two words of the interface language (another stored
// word can still be typed).
class SexPickListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // An editable combo whose first entry is empty, so the sex can be cleared as well as chosen.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("SexPickList"));
        combo->setEditable(true);
        combo->addItems({QString(), TextByKey(QStringLiteral("Male")), TextByKey(QStringLiteral("Female"))});
        return combo;
    }
    // Reads and writes the edit-role text as it is, so a stored word missing from the list still
    // shows and is written back unchanged.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

// The operator's maintenance right; it decides grid editing, the editors' OK buttons, the tree
// actions and every write in this window.
bool mayMaintain()
{
    return CurrentUser().DepAndStaffMaintenance;
}

QLineEdit* edit(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumWidth(200);
    return e;
}

// The buddy makes the label's mnemonic move focus to its editor.
QLabel* caption(QWidget* parent, const QString& name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

void SetStaffEditorHook(std::function<int(QDialog&)> hook)
{
    editorHook() = std::move(hook);
}

// ---------------------------------------------------------------- the tree

StaffTreeView::StaffTreeView(TFrmBmYg* form, QWidget* parent) : QTreeWidget(parent), m_form(form)
{
    setAcceptDrops(true);
    setDropIndicatorShown(true);
}

void StaffTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(kEmployeeMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void StaffTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // Accepting only over an item keeps moves off the empty space below the tree.
    if (event->mimeData()->hasFormat(QLatin1String(kEmployeeMime)) && itemAt(event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void StaffTreeView::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (!target || !event->mimeData()->hasFormat(QLatin1String(kEmployeeMime))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The form moves the grid's current employee, not a number read from the drag data; the drag
    // starts from that same current row.
    m_form->moveCurrentEmployeeTo(target);
}

// ---------------------------------------------------------------- the window

TFrmBmYg::TFrmBmYg(QWidget* parent, bool picker) : TBasicDataInputForm(parent), m_picker(picker)
{
    setWindowTitle(picker ? QStringLiteral("请选择员工") : QStringLiteral("部门及员工信息"));
    setProperty("helpContext", help_context::DepartmentsAndStaff);
    // The grid edits rows with these statements. Working number and department are read-only
    // there, so the grid itself never changes them.
    setRowStatements(EmployeeRowStatements());
    Query1->addReadOnlyFields({QStringLiteral("WorkingNO"), QStringLiteral("DepartmentNO")});
    // Hangs the sex pick list on the column named Sex in the employee list's column order.
    DBGrid1->setItemDelegateForColumn(int(EmployeeListColumns().indexOf(QStringLiteral("Sex"))),
                                      new SexPickListDelegate(DBGrid1));
    applyOperatorRights();

    TreeView1 = new StaffTreeView(this, centerSplitter());
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree goes left of the grid. Only the grid takes extra width, and the split starts at 200
    // and 800 pixels.
    centerSplitter()->insertWidget(0, TreeView1);
    centerSplitter()->setStretchFactor(1, 1);
    centerSplitter()->setSizes({200, 800});

    PopupMenuTree = new QMenu(this);
    PopupMenuTree->setObjectName(QStringLiteral("PopupMenuTree"));
    auto item = [this](const char* name, const QString& text) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        PopupMenuTree->addAction(a);
        return a;
    };
    N_AddDep = item("N_AddDep", QStringLiteral("增加部门"));
    N_EditDep = item("N_EditDep", QStringLiteral("修改部门/公司"));
    N_DelDep = item("N_DelDep", QStringLiteral("删除部门"));
    connect(N_AddDep, &QAction::triggered, this, &TFrmBmYg::addDepartment);
    connect(N_EditDep, &QAction::triggered, this, &TFrmBmYg::editNode);
    connect(N_DelDep, &QAction::triggered, this, &TFrmBmYg::deleteDepartment);
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The company root cannot be deleted, so its delete entry is disabled each time before the
        // menu opens.
        N_DelDep->setEnabled(!rootSelected());
        PopupMenuTree->popup(TreeView1->viewport()->mapToGlobal(at));
    });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // A null current item, as while the tree is cleared, runs no search.
        if (current)
            TreeClick();
    });
    // A double click edits the company on the root and the department on any other node.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { editNode(); });
    // Expanding or collapsing a node selects it.
    for (auto signal : {&QTreeWidget::itemExpanded, &QTreeWidget::itemCollapsed})
        connect(TreeView1, signal, this, [this](QTreeWidgetItem* node) { TreeView1->setCurrentItem(node); });

    // A row dragged out of the grid is filed in the department it is dropped on.
    DBGrid1->viewport()->installEventFilter(this);

    if (picker)
        makePicker([this] { return !currentNumber().isEmpty(); });
}

void TFrmBmYg::applyOperatorRights()
{
    setGridEditAllowed(mayMaintain());
    // The picker opens from every note's salesman box: personal details only for the staff rights.
    maskFields(MaySeeEmployeeDetails(CurrentUser()) ? QStringList() : EmployeePersonalColumns(), QStringLiteral("***"));
}

bool TFrmBmYg::FormCloseQuery()
{
    if (!TBasicDataInputForm::FormCloseQuery())
        return false;
    // The caches are reloaded only when something was written and the data module exists.
    if (bUpdate && DM()) {
        DM()->LoadDept(true);
        DM()->LoadEE(true);
    }
    return true;
}

void TFrmBmYg::BuildBaseSQL()
{
    // The list statement itself depends on the detail right, not only the masking.
    setListStatement(EmployeeListStatement(MaySeeEmployeeDetails(CurrentUser())));
}

void TFrmBmYg::FormShow()
{
    TBasicDataInputForm::FormShow();
    // RefreshTree selects a node, and its TreeClick runs the search. When that opened the query,
    // the base FormShow runs a second time.
    RefreshTree();
    if (isQueryOpen())
        TBasicDataInputForm::FormShow();  // the stored layout over the columns opened now
}

void TFrmBmYg::RefreshTree(const QString& department)
{
    CompanyRecord company;
    QList<Department> departments;
    QString error;
    // If either read fails, the error is shown and the tree stays as it was.
    if (!ReadCompany(connection(), &company, &error) || !ReadDepartments(connection(), &departments, &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    // Signals are blocked while the tree is rebuilt, so clearing and adding nodes run no search;
    // TreeClick runs once at the end.
    const QSignalBlocker block(TreeView1);
    TreeView1->clear();
    auto* root = new QTreeWidgetItem(TreeView1, {company.value(QStringLiteral("CropName")).toString().trimmed()});
    root->setData(0, kCodeRole, kNoDepartment);
    root->setData(0, kRootRole, true);
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirHomeIcon));
    for (const Department& d : departments) {
        // Node text is "[number]name", which editNode cuts after the first ']': "[01]Sales" gives
        // "Sales".
        auto* node = new QTreeWidgetItem(root, {u'[' + d.number + u']' + d.name});
        node->setData(0, kCodeRole, d.number);
        node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    }
    root->setExpanded(true);
    // An empty or unknown department selects the root.
    QTreeWidgetItem* select = department.isEmpty() ? nullptr : nodeOf(department);
    TreeView1->setCurrentItem(select ? select : root);
    TreeClick();
}

QTreeWidgetItem* TFrmBmYg::nodeOf(const QString& department) const
{
    QTreeWidgetItem* root = TreeView1->topLevelItem(0);
    if (!root)
        return nullptr;
    // kNoDepartment stands for the root. Only direct children are searched, because the tree has a
    // single level of departments.
    if (department == kNoDepartment)
        return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, kCodeRole).toString() == department)
            return root->child(i);
    return nullptr;
}

bool TFrmBmYg::rootSelected() const
{
    const QTreeWidgetItem* node = TreeView1->currentItem();
    // No current item counts as the root, so the department actions refuse and selectedDepartment
    // gives kNoDepartment.
    return !node || node->data(0, kRootRole).toBool();
}

QString TFrmBmYg::selectedDepartment() const
{
    return rootSelected() ? kNoDepartment : TreeView1->currentItem()->data(0, kCodeRole).toString();
}

void TFrmBmYg::TreeClick()
{
    // If a grid edit cannot be posted, the list stays on its previous department.
    if (!PostEdits())
        return;
    query().clearSearch();
    // The typed search is dropped before the tree condition is set, so each department switch
    // starts from the whole department.
    query().setCondition(ListQuery::kTreeSlot, EmployeeDepartmentCondition(connection(), selectedDepartment(), rootSelected()));
    RefreshSearch();
}

QString TFrmBmYg::currentNumber() const
{
    const int row = DBGrid1->GetRow();
    // A closed query or no current row (-1) gives an empty number.
    if (!isQueryOpen() || row < 0)
        return QString();
    return Query1->rowValues(row).value(QStringLiteral("WorkingNO")).toString();
}

bool TFrmBmYg::locateNumber(const QString& number)
{
    // Searches only the loaded rows; false when the number is filtered out.
    for (int row = 0; row < Query1->rowCount(); ++row)
        if (Query1->rowValues(row).value(QStringLiteral("WorkingNO")).toString() == number) {
            DBGrid1->setCurrentIndex(Query1->index(row, 0));
            return true;
        }
    return false;
}

bool TFrmBmYg::refuseWithoutRight()
{
    // False when allowed; otherwise true after the message, so callers simply return.
    if (mayMaintain())
        return false;
    ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
    return true;
}

void TFrmBmYg::addDepartment()
{
    if (refuseWithoutRight())
        return;
    // After each saved department the editor opens again with a newly proposed number, until it is
    // cancelled. The tree is rebuilt with the saved department selected.
    for (;;) {
        TFrmBmwfInput editor(QString(), QString(), codes::ProposeDepartmentNo(*DM()), this);
        if (runEditor(editor) != QDialog::Accepted)
            return;
        bUpdate = true;
        RefreshTree(editor.savedNumber());
    }
}

void TFrmBmYg::editNode()
{
    // With the read right the editors open to be looked at (their OK needs the right to change).
    if (!MaySeeEmployeeDetails(CurrentUser())) {
        refuseWithoutRight();
        return;
    }
    if (rootSelected()) {
        TFrmOurCompany editor(this);
        if (runEditor(editor) == QDialog::Accepted)
            RefreshTree();
        return;
    }
    const QString number = selectedDepartment();
    QString name = TreeView1->currentItem()->text(0);
    // The name is the text after the first ']'. With no ']' the index is -1, so the whole text is
    // kept.
    name = name.mid(name.indexOf(u']') + 1);
    // No proposed number, since an existing department is edited.
    TFrmBmwfInput editor(number, name, QString(), this);
    if (runEditor(editor) == QDialog::Accepted) {
        bUpdate = true;
        RefreshTree(editor.savedNumber());
    }
}

void TFrmBmYg::deleteDepartment()
{
    if (refuseWithoutRight() || rootSelected())
        return;
    // Refuses while the list shows any row for the selected department; the employees must be
    // moved or deleted first.
    if (Query1->rowCount() > 0) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("delygfirst")), this);
        return;
    }
    if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    QString error;
    if (!DeleteDepartment(connection(), selectedDepartment(), &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    bUpdate = true;
    RefreshTree();
}

bool TFrmBmYg::moveCurrentEmployeeTo(QTreeWidgetItem* node)
{
    const QString number = currentNumber();
    // The target node's code is used, so a drop on the root passes kNoDepartment.
    if (!node || number.isEmpty() || refuseWithoutRight())
        return false;
    QString error;
    if (!MoveEmployee(connection(), number, node->data(0, kCodeRole).toString(), &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return false;
    }
    bUpdate = true;
    // The search runs again, so the moved employee leaves the list of the department shown.
    TreeClick();
    return true;
}

bool TFrmBmYg::runEmployeeEditor(const QString& number, const QString& proposed)
{
    // For a new record, the selected department is the editor's default.
    TFrmPersonInput editor(number, proposed, selectedDepartment(), this);
    // The record was not found, for example when it was deleted since the list was read.
    if (!editor.loaded()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("ListRowGone")), this);
        return false;
    }
    if (runEditor(editor) != QDialog::Accepted)
        return false;
    bUpdate = true;
    RefreshSearch();
    // After a save the list is searched again and the saved number made current, when the list
    // shows it.
    locateNumber(editor.savedNumber());
    return true;
}

void TFrmBmYg::NewRecord()
{
    if (refuseWithoutRight())
        return;
    if (rootSelected()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("plsseldep")), this);
        return;
    }
    // The empty body reopens the editor with a new proposed number after each save, until it is
    // cancelled.
    while (runEmployeeEditor(QString(), codes::ProposeWorkingNo(*DM()))) {
    }
}

void TFrmBmYg::EditRecord()
{
    // The editor shows every detail the list hides without the rights.
    if (!MaySeeEmployeeDetails(CurrentUser())) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    const QString number = currentNumber();
    if (!number.isEmpty())
        runEmployeeEditor(number, QString());
}

void TFrmBmYg::DeleteRecord()
{
    if (refuseWithoutRight())
        return;
    const QString number = currentNumber();
    if (number.isEmpty()
        || !ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    QString error;
    // A refused delete shows the returned text as information, not as an error.
    if (!DeleteEmployee(connection(), number, &error)) {
        ui::Message(MessageKind::Information, InformationTitle(), error, this);
        return;
    }
    bUpdate = true;
    RefreshSearch();
}

void TFrmBmYg::ImportRecords()
{
    if (refuseWithoutRight())
        return;
    if (rootSelected()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("plsseldep")), this);
        return;
    }
    // Each imported row is filed under the selected department's number.
    if (ImportFromSpreadsheet(QStringLiteral("person"), DBGrid1, {{QStringLiteral("DepartmentNO"), selectedDepartment()}},
                              {QStringLiteral("WorkingNO")}, {}, this)) {
        bUpdate = true;
        RefreshSearch();
    }
}

bool TFrmBmYg::eventFilter(QObject* watched, QEvent* event)
{
    const bool mouseEvent = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                            || event->type() == QEvent::MouseMove;
    // Drags start only while the grid is not editing in place; a left press records where it
    // started.
    if (mouseEvent && watched == DBGrid1->viewport() && !Query1->editable()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_pressAt = mouse->position().toPoint();
            m_pressed = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressed = false;
        } else if (event->type() == QEvent::MouseMove && m_pressed && (mouse->buttons() & Qt::LeftButton)
                   && (mouse->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_pressed = false;
            if (!currentNumber().isEmpty()) {
                auto* drag = new QDrag(DBGrid1);
                auto* data = new QMimeData;
                data->setData(QLatin1String(kEmployeeMime), currentNumber().toUtf8());
                drag->setMimeData(data);
                drag->exec(Qt::MoveAction);
                // The move is consumed after the drag, so the grid does not also extend a
                // selection.
                return true;
            }
        }
    }
    // In the picker, Enter on a grid that is not editing chooses the current row instead of the
    // grid's own key handling.
    if (m_picker && watched == DBGrid1 && event->type() == QEvent::KeyPress && !Query1->editable()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Action_Select->trigger();
            return true;
        }
    }
    return TBasicDataInputForm::eventFilter(watched, event);
}

TFrmGetEmployee::TFrmGetEmployee(QWidget* parent) : TFrmBmYg(parent, true) {}

// ---------------------------------------------------------------- the company editor

TFrmOurCompany::TFrmOurCompany(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("我的公司"));
    setProperty("helpContext", help_context::DepartmentsAndStaff);
    // Captions are matched to CompanyColumns by position; a column past the end of the list gets
    // an empty caption.
    auto* grid = new QGridLayout(m_clientPanel);
    const QStringList captions = {QStringLiteral("*单位名"), QStringLiteral("电话"),   QStringLiteral("电子邮件"),
                                  QStringLiteral("邮编"),    QStringLiteral("地址"),   QStringLiteral("开户行"),
                                  QStringLiteral("帐号"),    QStringLiteral("税号"),   QStringLiteral("备注"),
                                  QStringLiteral("联系人"),  QStringLiteral("手机"),   QStringLiteral("传真"),
                                  QStringLiteral("QQ/Skype")};
    // Without the data module the fields start empty.
    CompanyRecord company;
    if (DM())
        ReadCompany(DM()->dmglobal, &company);
    const QStringList columns = CompanyColumns();
    for (int i = 0; i < columns.size(); ++i) {
        QLineEdit* e = edit(m_clientPanel, QStringLiteral("Edt") + columns[i]);
        e->setText(company.value(columns[i]).toString());
        edits.insert(columns[i], e);
        // Two fields a row: index 5 lands in row 2, with the caption in column 2 and the box in
        // column 3.
        grid->addWidget(caption(m_clientPanel, QStringLiteral("Label") + columns[i], captions.value(i), e), i / 2, (i % 2) * 2);
        grid->addWidget(e, i / 2, (i % 2) * 2 + 1);
    }
    // OK is disabled without the right, and accept checks the right again.
    m_okButton->setEnabled(mayMaintain());
}

void TFrmOurCompany::FormShow()
{
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + TextByKey(QStringLiteral("xg")));
}

void TFrmOurCompany::accept()
{
    CompanyRecord company;
    for (auto it = edits.cbegin(); it != edits.cend(); ++it)
        company.insert(it.key(), it.value()->text());
    // Without the right or the data module, OK does nothing and the dialog stays open.
    if (!mayMaintain() || !DM())
        return;
    QString error;
    if (!SaveCompany(DM()->dmglobal, company, &error)) {
        // A missing name points at its box; a database failure is a message of its own.
        if (company.value(QStringLiteral("CropName")).toString().trimmed().isEmpty())
            ShowBalloonTip(edits.value(QStringLiteral("CropName")), InformationTitle(), error, MessageKind::Information);
        else
            ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    TBaseModalInputForm::accept();
}

// ---------------------------------------------------------------- the department editor

TFrmBmwfInput::TFrmBmwfInput(const QString& number, const QString& name, const QString& proposed, QWidget* parent)
    : TBaseModalInputForm(parent), m_original(number)
{
    setWindowTitle(QStringLiteral("部门信息"));
    setProperty("helpContext", help_context::DepartmentsAndStaff);
    auto* grid = new QGridLayout(m_clientPanel);
    EdtDepartmentNO = edit(m_clientPanel, QStringLiteral("EdtDepartmentNO"));
    EdtDepartmentName = edit(m_clientPanel, QStringLiteral("EdtDepartmentName"));
    grid->addWidget(caption(m_clientPanel, QStringLiteral("LabelDepartmentNO"), QStringLiteral("*部门号"), EdtDepartmentNO), 0, 0);
    grid->addWidget(EdtDepartmentNO, 0, 1);
    grid->addWidget(caption(m_clientPanel, QStringLiteral("LabelDepartmentName"), QStringLiteral("*部门名"), EdtDepartmentName), 1, 0);
    grid->addWidget(EdtDepartmentName, 1, 1);
    // The maximum length comes from the department number field; a length of 0 or less leaves the
    // box unlimited.
    if (DM())
        if (const int width = DM()->GetFieldLength(QStringLiteral("bm"), QStringLiteral("DepartmentNO")); width > 0)
            EdtDepartmentNO->setMaxLength(width);
    EdtDepartmentNO->setText(number.isEmpty() ? proposed : number);
    EdtDepartmentName->setText(name);
    connect(EdtDepartmentNO, &QLineEdit::editingFinished, this, [this] { EdtDepartmentNO->setText(EdtDepartmentNO->text().trimmed()); });
    m_okButton->setEnabled(mayMaintain());
}

QString TFrmBmwfInput::savedNumber() const
{
    return EdtDepartmentNO->text().trimmed();
}

void TFrmBmwfInput::FormShow()
{
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + TextByKey(m_original.isEmpty() ? QStringLiteral("zj") : QStringLiteral("xg")));
}

void TFrmBmwfInput::accept()
{
    if (!mayMaintain())
        return;
    // Passes the number the editor opened with (empty for a new department) and the trimmed number
    // typed now.
    const StaffSaveResult r = SaveDepartment(DM()->dmglobal, m_original, {EdtDepartmentNO->text().trimmed(), EdtDepartmentName->text()});
    if (r.ok()) {
        TBaseModalInputForm::accept();
        return;
    }
    // Only a missing name points at the name box; each other refused check points at the number
    // box.
    QLineEdit* at = r.check == StaffCheck::NameEmpty ? EdtDepartmentName : EdtDepartmentNO;
    at->setFocus();
    ShowBalloonTip(at, InformationTitle(), r.message, MessageKind::Information);
}

// ---------------------------------------------------------------- the employee editor

TFrmPersonInput::TFrmPersonInput(const QString& number, const QString& proposed, const QString& department, QWidget* parent)
    : TBaseModalInputForm(parent), m_original(number), m_saved(number)
{
    setWindowTitle(QStringLiteral("员工信息"));
    setProperty("helpContext", help_context::DepartmentsAndStaff);
    auto* layout = new QVBoxLayout(m_clientPanel);
    PageControl1 = new QTabWidget(m_clientPanel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
    auto* page = new QWidget(PageControl1);
    page->setObjectName(QStringLiteral("TabBasic"));
    auto* grid = new QGridLayout(page);
    EdtWorkingNO = edit(page, QStringLiteral("EdtWorkingNO"));
    EdtName = edit(page, QStringLiteral("EdtName"));
    EdtPosition = edit(page, QStringLiteral("EdtPosition"));
    EdtAddess = edit(page, QStringLiteral("EdtAddess"));
    EdtPhone = edit(page, QStringLiteral("EdtPhone"));
    EdtIdcard = edit(page, QStringLiteral("EdtIdcard"));
    EdtEmail = edit(page, QStringLiteral("EdtEmail"));
    EdtMemo = edit(page, QStringLiteral("EdtMemo"));
    EdtAddess->setMinimumWidth(320);  // addresses run long
    cboSex = new QComboBox(page);
    cboSex->setObjectName(QStringLiteral("cboSex"));
    cboSex->addItems({QString(), TextByKey(QStringLiteral("Male")), TextByKey(QStringLiteral("Female"))});
    cboDepartment = new QComboBox(page);
    cboDepartment->setObjectName(QStringLiteral("cboDepartment"));
    // Caption and editor pairs, in the order of the grid rows; their count also sets how many rows
    // the photo spans.
    const struct {
        const char* name;
        const char* text;
        QWidget* editor;
    } fields[] = {
        {"LabelWorkingNO", "*工号", EdtWorkingNO}, {"LabelName", "*姓名", EdtName},       {"LabelSex", "性别", cboSex},
        {"LabelPosition", "岗位", EdtPosition},     {"LabelDepartment", "*部门", cboDepartment}, {"LabelPhone", "电话", EdtPhone},
        {"LabelAddess", "住址", EdtAddess},         {"LabelIdcard", "身份证号", EdtIdcard},   {"LabelEmail", "电子邮件", EdtEmail},
        {"LabelMemo", "备注", EdtMemo},
    };
    int row = 0;
    for (const auto& f : fields) {
        grid->addWidget(caption(page, QString::fromLatin1(f.name), QString::fromUtf8(f.text), f.editor), row, 0);
        grid->addWidget(f.editor, row, 1);
        ++row;
    }
    FramePhoto1 = new TFramePhoto(page, QSize(160, 200));
    FramePhoto1->setKeyProvider([this] { return EdtWorkingNO->text(); });
    // The photo fills column 2 across all field rows; the row after the last field takes the extra
    // height.
    grid->addWidget(FramePhoto1, 0, 2, row, 1, Qt::AlignTop);
    grid->setRowStretch(row, 1);
    PageControl1->addTab(page, QStringLiteral("基本信息"));
    auto* attachments = new QWidget(PageControl1);
    attachments->setObjectName(QStringLiteral("TabAttachment"));
    FrameAttachs1 = new TFrameAttachs(attachments);
    FrameAttachs1->setReadOnly(!mayMaintain());
    (new QVBoxLayout(attachments))->addWidget(FrameAttachs1);
    PageControl1->addTab(attachments, QStringLiteral("附件"));
    chkBlock = new QCheckBox(QStringLiteral("冻结"), m_clientPanel);
    chkBlock->setObjectName(QStringLiteral("chkBlock"));
    layout->addWidget(chkBlock);

    connect(EdtWorkingNO, &QLineEdit::editingFinished, this, [this] { EdtWorkingNO->setText(EdtWorkingNO->text().trimmed()); });
    FramePhoto1->setReadOnly(!mayMaintain());
    m_okButton->setEnabled(mayMaintain());

    QString departmentNo = department;
    if (DM()) {
        if (const int width = DM()->GetFieldLength(QStringLiteral("person"), QStringLiteral("WorkingNO")); width > 0)
            EdtWorkingNO->setMaxLength(width);
        for (const QString& entry : DM()->GetDepartmentList()) {
            // Each entry is "number - name". The text before the first " - " is kept as the code
            // at the same index: "01 - Sales" gives "01".
            m_departmentCodes.append(entry.section(QStringLiteral(" - "), 0, 0));
            cboDepartment->addItem(entry);
        }
        if (number.isEmpty()) {
            // A new record only gets the proposed number; nothing is loaded.
            EdtWorkingNO->setText(proposed);
        } else {
            ListRowValues r;
            // m_loaded is false when the record is not found, and the fields are then filled from
            // empty values. The loaded version lets the save refuse a record changed since.
            m_loaded = LoadEmployee(DM()->dmglobal, number, &r, nullptr, &m_loadedVersion);
            auto t = [&r](const char* c) { return r.value(QLatin1String(c)).toString(); };
            EdtWorkingNO->setText(number);
            EdtName->setText(t("Name"));
            // A sex written in another interface language is kept as it is stored.
            if (cboSex->findText(t("Sex")) < 0)
                cboSex->addItem(t("Sex"));
            cboSex->setCurrentText(t("Sex"));
            EdtPosition->setText(t("Position"));
            EdtAddess->setText(t("addess"));
            EdtPhone->setText(t("phone"));
            EdtIdcard->setText(t("idcard"));
            EdtEmail->setText(t("email"));
            EdtMemo->setText(t("Memo"));
            // The block flag is stored as "1" or "0".
            chkBlock->setChecked(t("block") == QLatin1String("1"));
            departmentNo = t("DepartmentNO");
            QImage picture;
            LoadPicture(QStringLiteral("person"), QStringLiteral("WorkingNO"), number, &picture, QStringLiteral("photograph"));
            // The writer captures the number by value, so the viewer still finds the stored
            // picture after the number box is edited.
            FramePhoto1->showStored(picture, [number](const QString& base) {
                QString file;
                SaveBlobToFile(QStringLiteral("person"), QStringLiteral("WorkingNO"), number, &file, QStringLiteral("photograph"), base);
                return file;
            });
            // Attachments are listed only for a record that was found.
            if (m_loaded)
                FrameAttachs1->GetAttachmentList(EmployeeAttachments(number));
        }
    }
    // A department missing from the list gives -1, so no department is selected.
    cboDepartment->setCurrentIndex(int(m_departmentCodes.indexOf(departmentNo)));
}

void TFrmPersonInput::FormShow()
{
    setWindowTitle(windowTitle() + QStringLiteral(" - ") + TextByKey(m_original.isEmpty() ? QStringLiteral("zj") : QStringLiteral("xg")));
}

void TFrmPersonInput::setPicture(const QImage& picture)
{
    FramePhoto1->setPicture(picture);
}

void TFrmPersonInput::accept()
{
    if (!mayMaintain() || !DM())
        return;
    ListRowValues r;
    const int department = cboDepartment->currentIndex();
    r.insert(QStringLiteral("WorkingNO"), EdtWorkingNO->text().trimmed());
    r.insert(QStringLiteral("Name"), EdtName->text());
    r.insert(QStringLiteral("Sex"), cboSex->currentText());
    r.insert(QStringLiteral("Position"), EdtPosition->text());
    // With no department chosen, an empty number is saved and the save reports the missing
    // department.
    r.insert(QStringLiteral("DepartmentNO"), department >= 0 ? m_departmentCodes.value(department) : QString());
    r.insert(QStringLiteral("addess"), EdtAddess->text());
    r.insert(QStringLiteral("phone"), EdtPhone->text());
    r.insert(QStringLiteral("idcard"), EdtIdcard->text());
    r.insert(QStringLiteral("email"), EdtEmail->text());
    r.insert(QStringLiteral("Memo"), EdtMemo->text());
    r.insert(QStringLiteral("block"), chkBlock->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The added files are stored under the saved number in the record's own transaction.
    const StaffSaveResult result = SaveEmployee(
        DM()->dmglobal, m_original, r,
        [this](const QString& number, QString* error) { return FrameAttachs1->SaveAttachmentList(EmployeeAttachments(number), error); },
        m_loadedVersion);
    // The attachment frame learns the outcome either way.
    FrameAttachs1->FinishSave(result.ok());
    if (!result.ok()) {
        const bool department = result.check == StaffCheck::DepartmentEmpty || result.check == StaffCheck::DepartmentGone;
        QWidget* at = result.check == StaffCheck::NameEmpty ? static_cast<QWidget*>(EdtName)
                      : department                          ? static_cast<QWidget*>(cboDepartment)
                                                            : static_cast<QWidget*>(EdtWorkingNO);
        // A failed or outdated save is an error message. Each other check opens the basic page and
        // points a balloon at its box.
        if (result.check == StaffCheck::Failed || result.check == StaffCheck::ChangedMeanwhile) {
            ui::Message(MessageKind::Error, ErrorTitle(), result.message, this);
            return;
        }
        PageControl1->setCurrentIndex(0);
        at->setFocus();
        ShowBalloonTip(at, InformationTitle(), result.message, MessageKind::Information);
        return;
    }
    m_saved = EdtWorkingNO->text().trimmed();
    m_original = m_saved;  // a failing picture save below leaves a saved record to edit
    // The new version lets a second OK, after a failed photo save, go through without being
    // refused as changed meanwhile.
    m_loadedVersion = result.savedVersion;
    if (FramePhoto1->changed()) {
        QString error;
        if (!SaveEmployeePhoto(DM()->dmglobal, m_saved, FramePhoto1->photoBytes(), FramePhoto1->thumbnailBytes(), &error)) {
            ui::Message(MessageKind::Error, ErrorTitle(), error, this);
            return;
        }
        // Marks the picture as stored, so a repeated OK does not save it again.
        FramePhoto1->showStored(FramePhoto1->picture(), {});
    }
    TBaseModalInputForm::accept();
}

// ---------------------------------------------------------------- the picker

bool PickEmployee(QWidget* parent, QString* number, bool* changed)
{
    TFrmGetEmployee picker(parent);
    // The picker lives on the stack and is read after it closes, so delete-on-close is off.
    picker.setAttribute(Qt::WA_DeleteOnClose, false);
    const bool chosen = picker.execAsWindow() == QDialog::Accepted;
    if (chosen && number)
        *number = picker.currentNumber();
    // The caches are reloaded here, as in the window's close, when the picker wrote anything.
    if (picker.bUpdate && DM()) {
        DM()->LoadEE(true);
        DM()->LoadDept(true);
    }
    if (changed)
        *changed = picker.bUpdate;
    return chosen;
}

void RegisterEmployeePicker()
{
    // The chosen box shows "number - name - department" when the data module knows the employee,
    // and the bare number otherwise. The returned flag tells the selector whether records were
    // written.
    TFrameSelector::SetPicker(Dictionary::Employee, [](QLineEdit* box) {
        QString number;
        bool changed = false;
        if (PickEmployee(box ? box->window() : nullptr, &number, &changed) && box) {
            QString name, department;
            if (DM() && DM()->IsValidEE(number, &name, &department))
                box->setText(number + QStringLiteral(" - ") + name + QStringLiteral(" - ") + department);
            else
                box->setText(number);
        }
        return changed;
    });
}
