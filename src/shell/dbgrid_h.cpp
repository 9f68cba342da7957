/*
 * A table view over a PagedQueryModel with a per-column style layer between them: the view always
 * shows the ColumnStyles proxy, and setQueryModel only changes the proxy's source. Titles,
 * alignments and fonts set through the grid are kept in the proxy by lower-cased field name and
 * answered from its data and headerData; anything not set falls through to the query model.
 * Widths, hiding and column order live in the horizontal header. The wheel and moveCurrentRow move
 * the current row and fetch further pages when needed, and the delegate gives the window a paint
 * hook after each cell.
 */
#include "shell/dbgrid_h.h"

#include "shell/column_width.h"
#include "shell/paged_query_model.h"

#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QItemSelection>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <optional>

namespace {

// Row height in pixels set by the constructor; the vertical header is hidden and fixed, so the
// user cannot resize rows.
constexpr int kDefaultRowHeight = 24;
constexpr int kWheelStep = 120;  // one notch of a mouse wheel, in eighths of a degree

// Paints a cell the standard way, then lets the window draw over it.
class AfterDrawDelegate : public QStyledItemDelegate {
public:
    explicit AfterDrawDelegate(TDBGridH* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The painter is saved and restored around the signal, so whatever a handler changes (pen,
        // brush, clip) does not carry into the next cell.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        Q_EMIT m_grid->AfterDrawColumnCell(painter, option.rect, index.column(), index.row());
        painter->restore();
    }

private:
    TDBGridH* m_grid;
};

// Adds vertical centring only when no vertical flag is set: AlignRight becomes
// AlignRight|AlignVCenter, AlignRight|AlignTop is kept.
Qt::Alignment withVertical(Qt::Alignment a)
{
    return (a & Qt::AlignVertical_Mask) ? a : (a | Qt::AlignVCenter);
}

}  // namespace

// What a layout changes about a column — title, alignments, fonts — kept here, between the query
// model and the view, so the model stays a plain picture of the query. Kept by field name
// (ignoring case): a list that runs its query again with other conditions keeps its look.
class TDBGridH::ColumnStyles : public QIdentityProxyModel {
public:
    struct Style {
        std::optional<QString> title;
        std::optional<Qt::Alignment> alignment;
        std::optional<Qt::Alignment> titleAlignment;
        std::optional<QFont> font;
        std::optional<QFont> titleFont;
    };

    explicit ColumnStyles(QObject* parent) : QIdentityProxyModel(parent) {}

    void setQueryModel(PagedQueryModel* model)
    {
        m_query = model;
        setSourceModel(model);
    }

    // Read-only lookup: null without a model, for a column out of range, or when no style was ever
    // set for its field.
    const Style* find(int col) const
    {
        if (!m_query || col < 0 || col >= m_query->columnCount())
            return nullptr;
        const auto it = m_styles.constFind(m_query->fieldName(col).toLower());
        return it == m_styles.constEnd() ? nullptr : &it.value();
    }

    // The style of a column for changing; null for a column that does not exist.
    Style* edit(int col)
    {
        // Unlike find, creates an empty style for the field through operator[], so a set call
        // always has an entry to write into.
        if (!m_query || col < 0 || col >= m_query->columnCount())
            return nullptr;
        return &m_styles[m_query->fieldName(col).toLower()];
    }

    void titleChanged(int col) { Q_EMIT headerDataChanged(Qt::Horizontal, col, col); }
    void cellsChanged(int col)
    {
        // Only the font and alignment roles are announced, across every row; with no rows nothing
        // is emitted.
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::FontRole, Qt::TextAlignmentRole});
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::FontRole || role == Qt::TextAlignmentRole) {
            if (const Style* s = find(index.column())) {
                if (role == Qt::FontRole && s->font)
                    return *s->font;
                // Alignment is returned as an int, the form views read from TextAlignmentRole.
                if (role == Qt::TextAlignmentRole && s->alignment)
                    return int(*s->alignment);
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal) {
            if (const Style* s = find(section)) {
                if (role == Qt::DisplayRole && s->title)
                    return *s->title;
                if (role == Qt::FontRole && s->titleFont)
                    return *s->titleFont;
                if (role == Qt::TextAlignmentRole && s->titleAlignment)
                    return int(*s->titleAlignment);
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    QPointer<PagedQueryModel> m_query;  // cleared when the model goes before the grid
    QHash<QString, Style> m_styles;
};

TDBGridH::TDBGridH(QWidget* parent) : QTableView(parent), m_styles(new ColumnStyles(this))
{
    QTableView::setModel(m_styles);
    setItemDelegate(new AfterDrawDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    // Left-aligned, vertically centred titles are what titleAlignment reports for a column without
    // its own; movable sections let the user reorder columns by dragging.
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    setWordWrap(false);
}

TDBGridH::~TDBGridH() = default;

void TDBGridH::setQueryModel(PagedQueryModel* model)
{
    // The previous model's destroyed connection is dropped first, so its later destruction cannot
    // clear m_model while it points at the new one.
    if (m_model)
        disconnect(m_model, &QObject::destroyed, this, nullptr);
    m_model = model;
    m_styles->setQueryModel(model);
    // A wheel remainder left over from the old model would otherwise add to the first turn on the
    // new one.
    m_wheelRemainder = 0;
    // The window owns the model; when it goes first, the grid is left empty, not dangling.
    if (model)
        connect(model, &QObject::destroyed, this, [this] { m_model = nullptr; });
}

int TDBGridH::GetRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Compares field names ignoring case and returns columnCount when none matches (0 without a
// model); callers test the result against columnCount.
int TDBGridH::ToColIdx(const QString& fieldName) const
{
    const int n = columnCount();
    for (int col = 0; col < n; ++col)
        if (m_model->fieldName(col).compare(fieldName, Qt::CaseInsensitive) == 0)
            return col;
    return n;
}

int TDBGridH::columnCount() const
{
    return m_model ? m_model->columnCount() : 0;
}

QString TDBGridH::fieldName(int col) const
{
    return m_model ? m_model->fieldName(col) : QString();
}

QString TDBGridH::columnTitle(int col) const
{
    if (col < 0 || col >= columnCount())
        return QString();
    // Read through the proxy, so a title set here wins over the query model's own.
    return m_styles->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TDBGridH::setColumnTitle(int col, const QString& title)
{
    if (ColumnStyles::Style* s = m_styles->edit(col)) {
        s->title = title;
        m_styles->titleChanged(col);
    }
}

Qt::Alignment TDBGridH::columnAlignment(int col) const
{
    if (const ColumnStyles::Style* s = m_styles->find(col); s && s->alignment)
        return *s->alignment;
    // Without a style of its own, the model's default alignment applies, or left and vertically
    // centred without a model.
    return m_model ? m_model->defaultAlignment(col) : (Qt::AlignLeft | Qt::AlignVCenter);
}

void TDBGridH::setColumnAlignment(int col, Qt::Alignment alignment)
{
    if (ColumnStyles::Style* s = m_styles->edit(col)) {
        s->alignment = withVertical(alignment);
        m_styles->cellsChanged(col);
    }
}

Qt::Alignment TDBGridH::titleAlignment(int col) const
{
    if (const ColumnStyles::Style* s = m_styles->find(col); s && s->titleAlignment)
        return *s->titleAlignment;
    return horizontalHeader()->defaultAlignment();
}

void TDBGridH::setTitleAlignment(int col, Qt::Alignment alignment)
{
    if (ColumnStyles::Style* s = m_styles->edit(col)) {
        s->titleAlignment = withVertical(alignment);
        m_styles->titleChanged(col);
    }
}

QFont TDBGridH::columnFont(int col) const
{
    if (const ColumnStyles::Style* s = m_styles->find(col); s && s->font)
        return *s->font;
    return font();
}

void TDBGridH::setColumnFont(int col, const QFont& font)
{
    if (ColumnStyles::Style* s = m_styles->edit(col)) {
        s->font = font;
        m_styles->cellsChanged(col);
    }
}

QFont TDBGridH::titleFont(int col) const
{
    if (const ColumnStyles::Style* s = m_styles->find(col); s && s->titleFont)
        return *s->titleFont;
    return horizontalHeader()->font();
}

void TDBGridH::setTitleFont(int col, const QFont& font)
{
    if (ColumnStyles::Style* s = m_styles->edit(col)) {
        s->titleFont = font;
        m_styles->titleChanged(col);
    }
}

int TDBGridH::columnWidthOrHidden(int col) const
{
    // -1 for a hidden column, otherwise its current width.
    return ColumnWidthOrHidden(*this, col);
}

void TDBGridH::setColumnWidthOrHidden(int col, int width)
{
    // A column out of range is ignored; a negative width hides the column.
    if (col < 0 || col >= columnCount())
        return;
    SetColumnWidthOrHidden(*this, col, width);
}

int TDBGridH::visualPosition(int col) const
{
    return horizontalHeader()->visualIndex(col);
}

void TDBGridH::moveToPosition(int col, int position)
{
    QHeaderView* header = horizontalHeader();
    const int from = header->visualIndex(col);
    // Nothing happens for an unknown column, a position outside the header, or a column already
    // there; otherwise the section moves from its visual index to the position, shifting those in
    // between.
    if (from < 0 || position < 0 || position >= header->count() || from == position)
        return;
    header->moveSection(from, position);
}

int TDBGridH::defaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TDBGridH::setDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}

void TDBGridH::moveCurrentRow(int steps)
{
    QAbstractItemModel* m = model();
    const QModelIndex current = currentIndex();
    // Without a current row, a positive step lands on row steps-1 (one step gives row 0) and any
    // other step on -1, which ends the call below.
    int target = current.isValid() ? current.row() + steps : (steps > 0 ? steps - 1 : -1);
    // Moving past the rows fetched so far brings the next pages, as scrolling there would.
    while (target >= m->rowCount() && m->canFetchMore(QModelIndex()))
        m->fetchMore(QModelIndex());
    // Clamped to the last row; an empty model gives -1 and the call returns.
    target = std::min(target, m->rowCount() - 1);
    if (target < 0)
        return;
    // Keeps the current column; otherwise the leftmost on screen, and when that one is hidden the
    // visual positions are scanned for the first shown. With no columns col stays -1 and column 0
    // is used.
    int col = current.isValid() ? current.column() : horizontalHeader()->logicalIndex(0);
    for (int pos = 0; col >= 0 && isColumnHidden(col) && pos < horizontalHeader()->count(); ++pos)
        col = horizontalHeader()->logicalIndex(pos);  // start on a visible column
    const QModelIndex next = m->index(target, std::max(col, 0));
    // Same cell as now: the selection is left alone.
    if (next == current)
        return;
    // Selects the whole row and makes it current, then scrolls it into view.
    selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(next);
}

void TDBGridH::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    // Without a vertical turn or without a model the standard scrolling runs.
    if (dy == 0 || !m_model) {
        QTableView::wheelEvent(event);  // a sideways turn still scrolls the columns
        return;
    }
    // Each notch moves the current row by one: turning down goes towards the end.
    m_wheelRemainder += dy;
    // Turns are summed, since high-resolution wheels send less than a notch at a time: deltas of
    // 40, 40, 40 move one row on the third. Division truncates toward zero, so -200 gives one
    // notch down and keeps -80.
    const int notches = m_wheelRemainder / kWheelStep;
    m_wheelRemainder -= notches * kWheelStep;
    if (notches != 0)
        moveCurrentRow(-notches);
    event->accept();
}

void TDBGridH::mousePressEvent(QMouseEvent* event)
{
    // Left and right clicks take the focus, so the keyboard then acts on this grid.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        setFocus(Qt::MouseFocusReason);

    // Shift+click in a multiple selection selects from the current row to the clicked one. The
    // view's own anchor is where the last click was, which is not the current row once the wheel
    // or the program moved it, so the range is set here after the standard handling.
    const bool rangeClick = event->button() == Qt::LeftButton && selectionMode() == QAbstractItemView::ExtendedSelection
                            && (event->modifiers() & Qt::ShiftModifier) && !(event->modifiers() & Qt::ControlModifier);
    // The current row and the selection are taken before the standard handling changes them.
    const QModelIndex from = currentIndex();
    const QItemSelection before = selectionModel()->selection();
    QTableView::mousePressEvent(event);
    if (!rangeClick || !from.isValid())
        return;
    const QModelIndex clicked = indexAt(event->position().toPoint());
    if (!clicked.isValid())
        return;
    QAbstractItemModel* m = model();
    // Rows from the earlier current row to the clicked one, across all columns, are added to the
    // earlier selection: current row 3 and Shift+click on row 7 add rows 3 to 7.
    QItemSelection selection = before;
    selection.merge(QItemSelection(m->index(std::min(from.row(), clicked.row()), 0),
                                   m->index(std::max(from.row(), clicked.row()), m->columnCount() - 1)),
                    QItemSelectionModel::Select);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The clicked cell becomes current without touching the selection just set, so the next
    // Shift+click extends from it.
    selectionModel()->setCurrentIndex(clicked, QItemSelectionModel::NoUpdate);
}
