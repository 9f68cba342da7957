#pragma once
// The query model of a list window: the paged rows of the list's statement, shown with the
// list's display texts (numbers by the field-name rules, masked texts), and the edits typed into
// the grid while its lock is open, kept beside the rows until the list writes them (PostEdits).
#include "lists/list_writer.h"
#include "shell/paged_query_model.h"

#include <QHash>
#include <QMap>

#include <functional>

class ListModel : public PagedQueryModel {
    Q_OBJECT
public:
    explicit ListModel(db::Connection& connection, QObject* parent = nullptr);

    // The text a cell shows: (row, column, value) → text; an invalid result (or none set) leaves
    // the query's own text.
    std::function<QVariant(int row, int col, const QVariant& value)> displayText;

    // Cells may be edited (the grid's lock is open); columns in `readOnlyColumns` never.
    void setEditable(bool editable) { m_editable = editable; }
    void addReadOnlyFields(const QStringList& fields) { m_readOnlyFields += fields; }
    bool editable() const { return m_editable; }

    bool hasPendingEdits() const { return !m_edits.isEmpty(); }
    // The rows changed in the grid as modify changes: the row as read, and as edited.
    QList<ListRowChange> pendingChanges() const;
    void clearPendingEdits();
    // The row as read (field name → value), for deletes and editors.
    ListRowValues rowValues(int row) const;

    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool m_editable = false;
    QStringList m_readOnlyFields;  // never editable, whatever the lock
    QMap<int, QHash<int, QVariant>> m_edits;  // row → column → edited value
};
