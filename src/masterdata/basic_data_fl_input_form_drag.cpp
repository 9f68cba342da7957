// Dragging in the class tree window: the tree view that drags a class out and takes classes and
// records dropped onto a node, what such a drag carries, and the moves a drop makes.
#include "masterdata/basic_data_fl_input_form.h"

#include "core/class_codes.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>

namespace {

// What a drag carries: the window it started in (classes and records move only within one tree)
// and the class code or the record keys.
const QString kClassMime = QStringLiteral("application/x-songda-class");
const QString kRecordsMime = QStringLiteral("application/x-songda-records");
const QString kOriginMime = QStringLiteral("application/x-songda-tree-window");

QString originOf(const QObject* form)
{
    return QString::number(quintptr(form), 16);
}

}  // namespace

// ---------------------------------------------------------------- the tree view

ClassTreeView::ClassTreeView(TBasicDataFLInputForm* form, QWidget* parent) : QTreeWidget(parent), m_form(form)
{
    // Drags start from the tree and drops land on it; a plain drop counts as a move.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// A ShortcutOverride accepted here keeps the window's own Del shortcut, which deletes the list's
// record, from taking the key, so keyPressEvent gets Del and F2. While a node is being edited the
// override is not taken, so the editor gets the keys.
bool ClassTreeView::event(QEvent* event)
{
    // Del and F2 in the tree work on the class, not on the list's record (the window's Del).
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Delete || key == Qt::Key_F2) && state() != EditingState) {
            event->accept();
            return true;
        }
    }
    return QTreeWidget::event(event);
}

void ClassTreeView::keyPressEvent(QKeyEvent* event)
{
    // Only the bare keys act on the class; Shift+Del or Ctrl+F2 go on to the tree's default
    // handling.
    if (state() != EditingState && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Delete) {
            m_form->deleteClass();
            return;
        }
        if (event->key() == Qt::Key_F2) {
            m_form->renameClass();
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

QStringList ClassTreeView::mimeTypes() const
{
    // Both formats must be listed so that the view accepts class drags and record drags.
    return {kClassMime, kRecordsMime};
}

void ClassTreeView::startDrag(Qt::DropActions actions)
{
    QTreeWidgetItem* node = currentItem();
    // Replaces the tree's own drag data with the form's class payload; a node whose code is empty
    // cannot be dragged.
    if (!node || TBasicDataFLInputForm::codeOf(node).isEmpty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(m_form->classDragData(node));
    // A move is asked for when the offered actions allow one; otherwise the offered actions are
    // passed on unchanged.
    drag->exec(actions & Qt::MoveAction ? Qt::MoveAction : actions);
}

void ClassTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the format is checked on entry; the origin and the node under the cursor are checked on
    // each move.
    if (event->mimeData()->hasFormat(kClassMime) || event->mimeData()->hasFormat(kRecordsMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ClassTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // canDrop is asked again on every move, so the indicator refuses nodes that cannot take the
    // payload.
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (m_form->canDrop(event->mimeData(), target))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ClassTreeView::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    if (!m_form->canDrop(event->mimeData(), target)) {
        event->ignore();
        return;
    }
    // The move is done here, not by the view: the tree is read anew afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_form->dropOn(event->mimeData(), target);
}

// ---------------------------------------------------------------- dragging

QMimeData* TBasicDataFLInputForm::classDragData(QTreeWidgetItem* node) const
{
    // The origin entry ties the drag to this window; QDrag takes ownership of the returned data.
    auto* data = new QMimeData;
    data->setData(kOriginMime, originOf(this).toLatin1());
    data->setData(kClassMime, codeOf(node).toUtf8());
    return data;
}

QMimeData* TBasicDataFLInputForm::recordDragData() const
{
    auto* data = new QMimeData;
    data->setData(kOriginMime, originOf(this).toLatin1());
    const int row = DBGrid1->GetRow();
    const int col = Query1->fieldIndex(classParams().memberKey);
    // The key comes from the column named by classParams().memberKey. It stays empty when there is
    // no current row or no such column, and canDrop then refuses the drop.
    const QString key = row >= 0 && col >= 0 ? Query1->value(row, col).toString() : QString();
    data->setData(kRecordsMime, key.toUtf8());
    return data;
}

bool TBasicDataFLInputForm::canDrop(const QMimeData* data, QTreeWidgetItem* target) const
{
    const QString targetCode = codeOf(target);
    // A drop is refused when there is no payload, when the target has no code, or when the drag
    // began in another window (its origin differs). Class payloads are checked before record
    // payloads.
    if (!data || targetCode.isEmpty() || QString::fromLatin1(data->data(kOriginMime)) != originOf(this))
        return false;
    if (data->hasFormat(kClassMime))
        return CanDropClass(QString::fromUtf8(data->data(kClassMime)), targetCode);
    return data->hasFormat(kRecordsMime) && !data->data(kRecordsMime).isEmpty();
}

void TBasicDataFLInputForm::dropOn(const QMimeData* data, QTreeWidgetItem* target)
{
    // The drop is checked again here, and checkRight is asked, before anything is written.
    if (!canDrop(data, target) || !checkRight())
        return;
    const QString targetCode = codeOf(target);
    if (data->hasFormat(kClassMime)) {
        const ClassResult r = m_tree.moveClass(QString::fromUtf8(data->data(kClassMime)), targetCode);
        // A failed class move only shows the result; the tree stays as it was.
        if (!r.ok()) {
            showResult(r);
            return;
        }
        // The moved class and its subclasses have new codes: the tree is read anew.
        rebuildTree(r.code);
        return;
    }
    // Keys are split at line breaks and empty pieces are dropped, so "a\n\nb" gives two keys.
    const QStringList keys = QString::fromUtf8(data->data(kRecordsMime)).split(u'\n', Qt::SkipEmptyParts);
    const ClassResult r = m_tree.moveRecords(keys, targetCode);
    if (!r.ok()) {
        showResult(r, MessageKind::Error);
        return;
    }
    // After a successful record move, the tree's click handling runs again.
    TreeClick();
}

void TBasicDataFLInputForm::startRecordDrag(QWidget* source)
{
    // Without a current row no drag starts; the drag offers both a move and a copy.
    if (DBGrid1->GetRow() < 0)
        return;
    auto* drag = new QDrag(source);
    drag->setMimeData(recordDragData());
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

// Lays PanelDrag over the current row's vertical header section, inset by 1 px on each side. For
// example, with a section at header y 40, height 22 and header width 30, and the header placed at
// (1,25) in the grid, the handle is set to (2,66,28,20).
void TBasicDataFLInputForm::placeDragHandle()
{
    const int row = DBGrid1->GetRow();
    QHeaderView* rows = DBGrid1->verticalHeader();
    if (row < 0 || !rows->isVisible()) {
        PanelDrag->hide();
        return;
    }
    const int y = rows->sectionViewportPosition(row);
    const int height = rows->sectionSize(row);
    // A row scrolled out of view hides the handle. With a viewport height of 300, y=-22 and height
    // 22 end at 0, which counts as hidden; y=300 also hides it.
    if (y + height <= 0 || y >= DBGrid1->viewport()->height()) {
        PanelDrag->hide();
        return;
    }
    const QPoint topLeft = rows->mapTo(DBGrid1, QPoint(0, y));
    PanelDrag->setGeometry(topLeft.x() + 1, topLeft.y() + 1, rows->width() - 2, height - 2);
    PanelDrag->show();
    PanelDrag->raise();
}

void TBasicDataFLInputForm::resizeEvent(QResizeEvent* event)
{
    TBasicDataInputForm::resizeEvent(event);
    // The header moves with a resize, so the handle is placed again.
    placeDragHandle();
}
