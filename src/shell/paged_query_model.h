#pragma once
// A read-only table model over one SQL query, fetched page by page ("LIMIT offset,count") as the
// view asks for more rows. The total is counted once (a COUNT(*) over the query) so the scroll
// bar is right from the start. Errors become a message, never a crash.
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
    // the query fails.
    bool setQuery(const QString& sql, QString* error = nullptr);
    void refresh();
    // Rows per page; 0 fetches all rows at once.
    void setPageSize(int rows);
    int pageSize() const { return pageSize_; }

    QString fieldName(int col) const;
    int fieldIndex(const QString& name) const;  // -1 when none
    qint64 totalRows() const { return total_; }
    // Raw value of a cell (QVariant typed by the field kind).
    QVariant value(int row, int col) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    void queryFailed(const QString& message);

private:
    bool fetchPage();

    db::Connection& connection_;
    QString sql_;
    int pageSize_ = 100;
    qint64 total_ = 0;
    QStringList fields_;
    QList<int> kinds_;  // db::FieldKind per column
    QList<QVariantList> rows_;
};
