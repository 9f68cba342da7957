#pragma once
// A read-only table model over one SQL query, fetched page by page ("LIMIT offset,count") as the
// view asks for more rows. Opening a list runs only its first page: each page asks for one row
// more than it keeps, so the model knows whether more rows follow without counting them. The
// total (a COUNT(*) over the query) is counted once, when first asked for, or known for free once
// the last page has arrived. Errors become a message, never a crash.
#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

namespace db {
class Connection;
}

class PagedQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PagedQueryModel(db::Connection& connection, QObject* parent = nullptr);

    // Sets the query (a SELECT without LIMIT) and loads its first page. False with *error when
    // the query fails (queryFailed is emitted too). An empty statement empties the model.
    bool setQuery(const QString& sql, QString* error = nullptr);
    const QString& query() const { return m_sql; }
    // Runs the query again, reloading as many rows as are loaded now (at least one page). Rows
    // still there keep their place, so the view keeps its current row and scroll position.
    void refresh();
    // Columns a second statement fills for each page's rows only, the list's statement holding a
    // place for them (NULL of their type): an expression evaluated per row in the list's statement
    // is evaluated for every row the server sorts when the plan sorts through a temporary table,
    // however few rows a page shows. `statement` holds "%1" where the page's keys go (quoted,
    // comma-separated); its first column is the key, every other column fills the list's column
    // of its name in the rows of that key. Keys are matched exactly as the list shows them, so
    // the statement must return them as the list's statement does (the server's comparison may
    // ignore case or trailing blanks). Takes effect at the next fetch; empty: none.
    struct RowSupplement {
        QString keyField;
        QString statement;
    };
    void setRowSupplement(const RowSupplement& supplement) { m_supplement = supplement; }
    // Rows per page; 0 fetches all rows at once. Takes effect at the next fetch; refresh() reloads.
    void setPageSize(int rows);
    int pageSize() const { return m_pageSize; }

    QString fieldName(int col) const;
    int fieldIndex(const QString& name) const;  // -1 when none
    // The kind of a column's values (Text for a column that does not exist).
    int fieldKind(int col) const;  // a db::FieldKind
    // A text column of the TEXT types (a memo), as opposed to a character column.
    bool isMemo(int col) const;
    // Rows of the whole query, fetched or not: counted at the first call (one COUNT(*) over the
    // query), known without counting once every row is fetched. 0 when there is no query.
    qint64 totalRows() const;
    bool totalKnown() const { return m_total >= 0; }
    // Raw value of a cell (QVariant typed by the field kind).
    QVariant value(int row, int col) const;
    // Replaces the value of a fetched cell after the program stored it (an edit in place that need
    // not read the list again); nothing for a cell not fetched.
    void setCachedValue(int row, int col, const QVariant& value);
    // Alignment of a column's data: right for numbers, left otherwise.
    Qt::Alignment defaultAlignment(int col) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    void queryFailed(const QString& message);

private:
    struct Page;
    Page loadRows(qint64 offset, qint64 count) const;  // throws db::DbError
    bool tryLoad(qint64 offset, qint64 count, Page& page, QString& error) const;
    void supplement(Page& page) const;  // throws db::DbError
    bool fetchPage();
    void fail(const QString& message, const QString& sql);

    db::Connection& m_connection;
    QString m_sql;
    RowSupplement m_supplement;
    int m_pageSize = 100;
    mutable qint64 m_total = 0;  // -1: not counted yet
    bool m_hasMore = false;
    QStringList m_fields;
    QList<int> m_kinds;  // db::FieldKind per column
    QList<bool> m_memos;
    QList<QVariantList> m_rows;
};
