/*
 * Keeps grid edits beside a paged query: setData stores each changed cell in m_edits by row and
 * column, data shows a stored value in place of the query's value, and pendingChanges turns the
 * stored rows into modify changes for the writer. Any model reset drops every edit, and
 * clearPendingEdits drops them after a write and repaints the rows they covered.
 */
#include "lists_ui/list_model.h"

ListModel::ListModel(db::Connection& connection, QObject* parent) : PagedQueryModel(connection, parent)
{
    // A new statement or a refresh shows the rows as they are now; edits not written are gone.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { m_edits.clear(); });
}

QList<ListRowChange> ListModel::pendingChanges() const
{
    QList<ListRowChange> changes;
    for (auto row = m_edits.cbegin(); row != m_edits.cend(); ++row) {
        ListRowChange change;
        change.kind = ListRowChange::Modify;
        // oldValues come from the query, never from m_edits, so they are the row as read.
        change.oldValues = rowValues(row.key());
        // Only the cells typed in: the other columns may have been changed on another
        // workstation since the rows were read, and writing them back would undo that.
        for (auto cell = row->cbegin(); cell != row->cend(); ++cell)
            change.newValues.insert(fieldName(cell.key()), cell.value());
        changes.append(change);
    }
    return changes;
}

void ListModel::clearPendingEdits()
{
    if (m_edits.isEmpty())
        return;
    // m_edits is ordered by row, so its first and last keys bound every edited row; the repaint
    // spans that range clipped to the rows still present, e.g. edits on rows 3 and 40 with 20 rows
    // repaint rows 3 to 19, and a first edit at row 20 or later sends no signal.
    const int first = m_edits.firstKey(), last = m_edits.lastKey();
    m_edits.clear();
    if (first < rowCount())
        Q_EMIT dataChanged(index(first, 0), index(std::min(last, rowCount() - 1), columnCount() - 1));
}

ListRowValues ListModel::rowValues(int row) const
{
    ListRowValues values;
    for (int col = 0; col < columnCount(); ++col)
        values.insert(fieldName(col), value(row, col));
    return values;
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = PagedQueryModel::flags(index);
    if (m_editable && index.isValid() && !m_readOnlyFields.contains(fieldName(index.column()), Qt::CaseInsensitive))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const auto row = m_edits.constFind(index.row());
    const bool edited = row != m_edits.cend() && row->contains(index.column());
    if (role == Qt::EditRole)
        return edited ? row->value(index.column()) : value(index.row(), index.column());
    if (role == Qt::DisplayRole) {
        const QVariant v = edited ? row->value(index.column()) : value(index.row(), index.column());
        // displayText gets the edited value when there is one, so a typed value is formatted like
        // the read ones; an invalid result falls back to the lines below.
        if (displayText)
            if (const QVariant text = displayText(index.row(), index.column(), v); text.isValid())
                return text;
        // An edited cell with no display text shows its value's plain string, since the query's
        // own text belongs to the value as read.
        return edited ? v.toString() : PagedQueryModel::data(index, role);
    }
    return PagedQueryModel::data(index, role);
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Returns false only when editing is off, for another role, or for an invalid index; read-only
    // columns are kept out by flags(), not here.
    if (!m_editable || role != Qt::EditRole || !index.isValid())
        return false;
    // A value equal to what the cell shows now is accepted without storing, so confirming
    // unchanged text adds no change; a value typed back to the one read after an earlier edit is
    // stored as an edit.
    if (value == data(index, Qt::EditRole))
        return true;
    m_edits[index.row()].insert(index.column(), value);
    Q_EMIT dataChanged(index, index);
    return true;
}
