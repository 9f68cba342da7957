/*
 * Builds a list form the operator maintains. New, Edit, Delete and Import are actions, each
 * mirrored by a button and a pop-up item. Every handler checks that the query is open. Edit and
 * Delete also need a current row, and every handler except Import writes pending grid edits first
 * before calling a virtual the subclass supplies. A lock button, set up on FormShow and again
 * whenever the edit right changes on a visible window, switches the grid between read-only and
 * editable and always leaves it locked. makePicker redirects the double-click and the default menu
 * item to a Select action that accepts the window.
 */
#include "lists_ui/basic_data_input_form.h"

#include "core/texts.h"
#include "lists/list_writer.h"
#include "lists_ui/list_model.h"
#include "shell/dbgrid_h.h"
#include "shell/icons.h"
#include "shell/ui_dialogs.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

// The padlock of the lock button: closed while the grid is read-only.
QIcon padlock(bool closed)
{
    // Closed, the shackle sits right and reaches down into the body at y 15, with an orange body.
    // Open, it sits left and ends above the body at y 12, with a green body.
    return DrawnIcon([closed](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(iconcolor::Grey, 3));
        p.setBrush(Qt::NoBrush);
        QPainterPath shackle;
        const double left = closed ? 9 : 3;
        shackle.moveTo(left, 15);
        shackle.lineTo(left, 10);
        shackle.arcTo(left, 3, 14, 14, 180, -180);
        shackle.lineTo(left + 14, closed ? 15 : 12);
        p.drawPath(shackle);
        p.setPen(Qt::NoPen);
        p.setBrush(closed ? iconcolor::Orange : iconcolor::Green);
        p.drawRoundedRect(QRectF(6, 15, 20, 14), 2, 2);
    });
}

// Clicking the button triggers the action, and later changes to the action's text and tooltip are
// copied to the button. autoDefault is off so Enter does not press it.
QPushButton* actionButton(QWidget* parent, const char* name, QAction* action)
{
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setToolTip(action->toolTip());
    });
    return button;
}

}  // namespace

TBasicDataInputForm::TBasicDataInputForm(QWidget* parent) : TBaseDataForm(parent)
{
    // Shortcuts are scoped to this form and its children, so keys such as Delete act only while
    // focus is inside the form. addAction makes them work without any menu.
    auto make = [this](const char* name, const QString& caption, const QString& hint, const QKeySequence& key) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    Action_New = make("Action_New", QStringLiteral("增加"), QStringLiteral("增加"), QKeySequence(Qt::CTRL | Qt::Key_N));
    Action_Edit = make("Action_Edit", QStringLiteral("修改"), QStringLiteral("修改"), QKeySequence(Qt::CTRL | Qt::Key_E));
    Action_Delete = make("Action_Delete", QStringLiteral("删除"), QStringLiteral("删除"), QKeySequence(Qt::Key_Delete));
    Action_Import = make("Action_Import", QStringLiteral("导入"), QStringLiteral("从外部文件导入"), QKeySequence());
    BtnAdd = actionButton(EditBtnsPanel, "BtnAdd", Action_New);
    BtnEdit = actionButton(EditBtnsPanel, "BtnEdit", Action_Edit);
    BtnDelete = actionButton(EditBtnsPanel, "BtnDelete", Action_Delete);
    btnImport = actionButton(EditBtnsPanel, "btnImport", Action_Import);
    // The four buttons take bar positions 0 to 3 in this order.
    int at = 0;
    for (QPushButton* b : {BtnAdd, BtnEdit, BtnDelete, btnImport})
        addEditButton(b, at++);

    btnLock = new QToolButton(bandLeft());
    btnLock->setObjectName(QStringLiteral("btnLock"));
    btnLock->setToolTip(QStringLiteral("表格编辑"));
    btnLock->setAutoRaise(true);
    btnLock->setIcon(padlock(true));
    bandLeft()->layout()->addWidget(btnLock);

    // The pop-up menu: Edit (the default item), Delete, Import after the framework's items.
    QAction* first = PopupMenuEdit->actions().value(0);
    PopupMenuEdit->insertAction(first, Action_Edit);
    PopupMenuEdit->insertAction(first, Action_Delete);
    PopupMenuEdit->insertSeparator(first);
    PopupMenuEdit->insertAction(first, Action_Import);
    PopupMenuEdit->insertSeparator(first);
    PopupMenuEdit->setDefaultAction(Action_Edit);

    DBGrid1->verticalHeader()->show();  // the indicator column
    DBGrid1->installEventFilter(this);
    // A double-click edits the record; with the lock open it edits the cell instead.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (!Query1->editable())
            Action_Edit->trigger();
    });

    connect(Action_New, &QAction::triggered, this, [this] {
        // A failed PostEdits has already shown its message and cancels the command.
        if (!isQueryOpen() || !PostEdits())
            return;
        NewRecord();
    });
    connect(Action_Edit, &QAction::triggered, this, [this] {
        if (!isQueryOpen() || DBGrid1->GetRow() < 0 || !PostEdits())
            return;
        EditRecord();
    });
    connect(Action_Delete, &QAction::triggered, this, [this] {
        if (!isQueryOpen() || DBGrid1->GetRow() < 0 || !PostEdits())
            return;
        DeleteRecord();
    });
    connect(Action_Import, &QAction::triggered, this, [this] {
        if (!isQueryOpen())
            return;
        ImportRecords();
    });
}

TBasicDataInputForm::~TBasicDataInputForm() = default;

void TBasicDataInputForm::setRowStatements(std::unique_ptr<ListRowStatements> statements)
{
    m_statements = std::move(statements);
}

// On a shown window the lock is rebuilt at once; otherwise FormShow builds it.
void TBasicDataInputForm::setGridEditAllowed(bool allowed)
{
    m_gridEditAllowed = allowed;
    if (isVisible())
        setUpLock();
}

void TBasicDataInputForm::FormShow()
{
    TBaseDataForm::FormShow();
    setUpLock();
}

// Drops every earlier btnLock connection to this form, so repeated calls do not stack handlers.
// setChecked then runs with no toggled handler attached.
void TBasicDataInputForm::setUpLock()
{
    // Without the edit right (or statements to write with) the lock only says so.
    disconnect(btnLock, nullptr, this, nullptr);
    btnLock->setChecked(false);
    if (!m_gridEditAllowed || !m_statements) {
        btnLock->setCheckable(false);
        connect(btnLock, &QToolButton::clicked, this, [this] {
            ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        });
        setLocked(true);
        return;
    }
    // A checked button means open, so the grid is unlocked only while the button is down.
    btnLock->setCheckable(true);
    connect(btnLock, &QToolButton::toggled, this, [this](bool open) { setLocked(!open); });
    setLocked(true);
}

// The model's editability and the view's edit triggers change together, and the icon follows.
void TBasicDataInputForm::setLocked(bool locked)
{
    Query1->setEditable(!locked);
    DBGrid1->setEditTriggers(locked ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                          | QAbstractItemView::AnyKeyPressed);
    btnLock->setIcon(padlock(locked));
}

// An open cell editor is recognised as a focus widget inside the grid's viewport. It is committed
// and closed first, so its text joins the pending changes.
bool TBasicDataInputForm::PostEdits()
{
    // A cell still being typed in is taken first.
    if (QWidget* editor = QApplication::focusWidget(); editor && editor->parentWidget() == DBGrid1->viewport()) {
        Q_EMIT DBGrid1->itemDelegate()->commitData(editor);
        Q_EMIT DBGrid1->itemDelegate()->closeEditor(editor);
    }
    // Nothing is written when there are no pending edits or no statements, and the call still
    // succeeds.
    if (!Query1->hasPendingEdits() || !m_statements)
        return true;
    QString error;
    // On failure the pending edits stay in Query1 so the operator can correct them.
    if (!ApplyListChanges(connection(), *m_statements, Query1->pendingChanges(), &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return false;
    }
    // Pending edits are cleared before the list is read again.
    Query1->clearPendingEdits();
    Query1->refresh();
    afterQueryOpened();
    return true;
}

// Returns false without a message when there are no statements. Unlike PostEdits, it leaves the
// grid's pending edits as they are.
bool TBasicDataInputForm::writeRows(const QList<ListRowChange>& changes)
{
    if (!m_statements)
        return false;
    QString error;
    if (!ApplyListChanges(connection(), *m_statements, changes, &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return false;
    }
    Query1->refresh();
    afterQueryOpened();
    return true;
}

// Select becomes the first button, the default button and the default pop-up item, and it accepts
// only when hasChoice() and PostEdits both succeed.
void TBasicDataInputForm::makePicker(std::function<bool()> hasChoice)
{
    Action_Select = new QAction(QStringLiteral("选择(&S)"), this);
    Action_Select->setObjectName(QStringLiteral("Action_Select"));
    addAction(Action_Select);
    btnSelect = new QPushButton(Action_Select->text(), EditBtnsPanel);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setDefault(true);
    connect(btnSelect, &QPushButton::clicked, Action_Select, &QAction::trigger);
    connect(Action_Select, &QAction::changed, btnSelect, [this] { btnSelect->setText(Action_Select->text()); });
    addEditButton(btnSelect, 0);
    PopupMenuEdit->insertAction(PopupMenuEdit->actions().value(0), Action_Select);
    PopupMenuEdit->setDefaultAction(Action_Select);
    connect(Action_Select, &QAction::triggered, this, [this, hasChoice = std::move(hasChoice)] {
        if (hasChoice() && PostEdits())
            accept();
    });
    // Removes every connection to the grid's doubleClicked signal, the constructor's Edit one
    // included, before a double-click is connected to Select.
    disconnect(DBGrid1, &QAbstractItemView::doubleClicked, nullptr, nullptr);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (!Query1->editable())
            Action_Select->trigger();
    });
    DBGrid1->installEventFilter(this);
}

// Without statements the call does nothing and shows no message. Without the edit right the
// operator is told, and the question must be confirmed before anything is written.
void TBasicDataInputForm::DeleteRecord()
{
    if (!m_statements)
        return;
    // Deleting is a change like editing in the grid: without the list's edit right it is refused.
    if (!m_gridEditAllowed) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    ListRowChange change;
    change.kind = ListRowChange::Delete;
    // The delete is built from the current row's values, and writeRows shows any error and reads
    // the list again.
    change.oldValues = Query1->rowValues(DBGrid1->GetRow());
    writeRows({change});
}

// Entering the grid saves its editability and forces an empty list read-only. Leaving restores the
// saved state only if the list is still empty. Events are always passed on to the base form.
bool TBasicDataInputForm::eventFilter(QObject* watched, QEvent* event)
{
    // An empty list cannot be edited while the grid has the focus (no row may be made there).
    if (watched == DBGrid1) {
        if (event->type() == QEvent::FocusIn) {
            m_oldGridReadOnly = !Query1->editable();
            if (Query1->rowCount() == 0)
                Query1->setEditable(false);
        } else if (event->type() == QEvent::FocusOut && Query1->rowCount() == 0) {
            Query1->setEditable(!m_oldGridReadOnly);
        }
    }
    return TBaseDataForm::eventFilter(watched, event);
}
