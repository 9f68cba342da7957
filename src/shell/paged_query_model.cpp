#include "shell/paged_query_model.h"

#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/log.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <limits>

using db::FieldKind;

namespace {

// The server's error number for a derived table whose columns repeat a name (a join over two
// tables that both have a column "VoucherNO", for example).
constexpr unsigned int kDuplicateColumnName = 1060;
// Keys of a page's supplement asked for in one statement at most (a list fetched whole asks in
// several).
constexpr qsizetype kSupplementKeys = 500;

bool isNumeric(FieldKind kind)
{
    return kind == FieldKind::Integer || kind == FieldKind::Decimal || kind == FieldKind::Float;
}

// A cell as kept in memory: the server's text (numbers show exactly the server's digits, and a
// page is stored without parsing a single value), binary data as bytes, NULL as an invalid
// variant. Typed values are made when asked for (value(), the edit role).
QVariant cellOf(const db::ResultSet& rs, int i, FieldKind kind)
{
    if (rs.isNull(i))
        return QVariant();
    switch (kind) {
    case FieldKind::Text:
        return rs.text(i);
    case FieldKind::Blob:
        return rs.bytes(i);
    default:
        return QString::fromLatin1(rs.raw(i));  // digits, dates and times are ASCII
    }
}

// "2026-12-13 08:05:09[.ffffff]" as the lists show it: "2026-12-13 8:05:09".
QString dateTimeText(const QString& server)
{
    if (server.size() < 19 || server.at(10) != u' ')
        return server;
    const qsizetype hour = server.at(11) == u'0' ? 12 : 11;
    return QString(QStringView(server).first(11) + QStringView(server).sliced(hour, 19 - hour));
}

QDateTime dateTimeOf(const QString& server)
{
    QString t = server;
    if (t.size() > 10 && t.at(10) == u' ')
        t[10] = u'T';
    return QDateTime::fromString(t, t.contains(u'.') ? Qt::ISODateWithMs : Qt::ISODate);
}

// The statement as given, without the trailing blanks and semicolons that would break the LIMIT
// and the derived table the model wraps it in.
QString normalized(const QString& sql)
{
    qsizetype end = sql.size();
    while (end > 0 && (sql.at(end - 1).isSpace() || sql.at(end - 1) == u';'))
        --end;
    return sql.left(end).trimmed();
}

int IndexOfField(const QStringList& fields, const QString& name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString errorText(const std::exception& e)
{
    if (const auto* dbError = dynamic_cast<const db::DbError*>(&e))
        return dbError->message();
    return QString::fromLocal8Bit(e.what());
}

}  // namespace

struct PagedQueryModel::Page {
    QStringList fields;
    QList<int> kinds;
    QList<bool> memos;
    QList<QVariantList> rows;
    bool more = false;  // rows follow the last one of the page
};

PagedQueryModel::PagedQueryModel(db::Connection& connection, QObject* parent)
    : QAbstractTableModel(parent), m_connection(connection)
{
}

bool PagedQueryModel::tryLoad(qint64 offset, qint64 count, Page& page, QString& error) const
{
    try {
        page = loadRows(offset, count);
        return true;
    } catch (const std::exception& e) {
        error = errorText(e);
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    if (error.isEmpty())
        error = QStringLiteral("unknown error");
    return false;
}

PagedQueryModel::Page PagedQueryModel::loadRows(qint64 offset, qint64 count) const
{
    // One row more than asked tells whether another page exists; it is not kept.
    QString sql = m_sql;
    if (count > 0)
        sql += QStringLiteral(" LIMIT %1,%2").arg(offset).arg(count + 1);
    else if (offset > 0)
        sql += QStringLiteral(" LIMIT %1,%2").arg(offset).arg(std::numeric_limits<qint64>::max());
    db::ResultSet rs = m_connection.query(sql);
    Page page;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        page.fields.append(rs.fieldName(i));
        page.kinds.append(static_cast<int>(rs.kind(i)));
        page.memos.append(rs.field(i).memo);
    }
    const qint64 available = rs.rowCount();
    const qint64 keep = count > 0 ? std::min(available, count) : available;
    page.rows.reserve(keep);
    for (qint64 r = 0; r < keep && rs.next(); ++r) {
        QVariantList row;
        row.reserve(rs.fieldCount());
        for (int i = 0; i < rs.fieldCount(); ++i)
            row.append(cellOf(rs, i, static_cast<FieldKind>(page.kinds.at(i))));
        page.rows.append(std::move(row));
    }
    page.more = count > 0 && available > count;
    supplement(page);
    return page;
}

void PagedQueryModel::supplement(Page& page) const
{
    if (m_supplement.statement.isEmpty() || page.rows.isEmpty())
        return;
    const int key = IndexOfField(page.fields, m_supplement.keyField);
    if (key < 0)
        return;
    QHash<QString, QList<int>> rowsOfKey;
    for (int r = 0; r < page.rows.size(); ++r)
        if (const QVariant& value = page.rows.at(r).at(key); !value.isNull())
            rowsOfKey[value.toString()].append(r);
    const QStringList keys = rowsOfKey.keys();
    for (qsizetype first = 0; first < keys.size(); first += kSupplementKeys) {
        QStringList quoted;
        for (const QString& k : keys.mid(first, kSupplementKeys))
            quoted.append(db::sql::text(&m_connection, k));
        const QString sql = QString(m_supplement.statement).replace(QLatin1String("%1"), quoted.join(u','));
        db::ResultSet rs = [&] {
            try {
                return m_connection.query(sql);
            } catch (const db::DbError& e) {
                // The page's own statement is logged with the failure; this is the one that failed.
                WriteLog(QStringLiteral("List supplement failed: %1\n%2").arg(e.message(), sql));
                throw;
            }
        }();
        QList<int> targets;
        for (int i = 0; i < rs.fieldCount(); ++i)
            targets.append(i == 0 ? -1 : IndexOfField(page.fields, rs.fieldName(i)));
        while (rs.next()) {
            for (int r : rowsOfKey.value(rs.text(0)))
                for (int i = 1; i < targets.size(); ++i)
                    if (targets.at(i) >= 0)
                        page.rows[r][targets.at(i)] = cellOf(rs, i, static_cast<FieldKind>(page.kinds.at(targets.at(i))));
        }
    }
}

void PagedQueryModel::fail(const QString& message, const QString& sql)
{
    WriteLog(QStringLiteral("List query failed: %1\n%2").arg(message, sql));
    Q_EMIT queryFailed(message);
}

bool PagedQueryModel::setQuery(const QString& sql, QString* error)
{
    beginResetModel();
    m_sql = normalized(sql);
    m_fields.clear();
    m_kinds.clear();
    m_memos.clear();
    m_rows.clear();
    m_hasMore = false;
    m_total = 0;
    QString message;
    Page page;
    // An empty statement closes the list.
    const bool ok = m_sql.isEmpty() || tryLoad(0, m_pageSize, page, message);
    if (ok) {
        m_fields = std::move(page.fields);
        m_kinds = std::move(page.kinds);
        m_memos = std::move(page.memos);
        m_rows = std::move(page.rows);
        m_hasMore = page.more;
        m_total = m_hasMore ? -1 : m_rows.size();
    }
    endResetModel();
    if (!ok) {
        if (error)
            *error = message;
        fail(message, m_sql);
        return false;
    }
    return true;
}

bool PagedQueryModel::fetchPage()
{
    if (!m_hasMore)
        return false;
    const qint64 offset = m_rows.size();
    Page page;
    QString message;
    if (!tryLoad(offset, m_pageSize, page, message)) {
        m_hasMore = false;  // no endless retries from the view; refresh() tries again
        if (m_total < 0)
            m_total = m_rows.size();
        fail(message, m_sql);
        return false;
    }
    if (!page.rows.isEmpty()) {
        beginInsertRows(QModelIndex(), int(offset), int(offset + page.rows.size() - 1));
        m_rows.append(std::move(page.rows));
        endInsertRows();
    }
    m_hasMore = page.more;
    if (!m_hasMore)
        m_total = m_rows.size();
    return true;
}

void PagedQueryModel::refresh()
{
    if (m_sql.isEmpty())
        return;
    const qint64 wanted = m_pageSize > 0 ? std::max<qint64>(m_rows.size(), m_pageSize) : 0;
    Page page;
    QString message;
    if (!tryLoad(0, wanted, page, message)) {
        beginResetModel();
        m_fields.clear();
        m_kinds.clear();
        m_memos.clear();
        m_rows.clear();
        m_hasMore = false;
        m_total = 0;
        endResetModel();
        fail(message, m_sql);
        return;
    }
    if (page.fields != m_fields || page.kinds != m_kinds || page.memos != m_memos) {
        beginResetModel();
        m_fields = std::move(page.fields);
        m_kinds = std::move(page.kinds);
        m_memos = std::move(page.memos);
        m_rows = std::move(page.rows);
        m_hasMore = page.more;
        m_total = m_hasMore ? -1 : m_rows.size();
        endResetModel();
        return;
    }
    // Same columns: rows that went away are removed, the rest are replaced in place and new ones
    // appended, so the view's current index, selection and scroll position survive.
    const int before = int(m_rows.size());
    const int after = int(page.rows.size());
    if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_rows.resize(after);
        endRemoveRows();
    }
    const int common = std::min(before, after);
    for (int r = 0; r < common; ++r)
        m_rows[r] = std::move(page.rows[r]);
    if (common > 0 && !m_fields.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(common - 1, int(m_fields.size()) - 1));
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        for (int r = before; r < after; ++r)
            m_rows.append(std::move(page.rows[r]));
        endInsertRows();
    }
    m_hasMore = page.more;
    m_total = m_hasMore ? -1 : m_rows.size();
}

void PagedQueryModel::setPageSize(int rows)
{
    m_pageSize = std::max(0, rows);
}

QString PagedQueryModel::fieldName(int col) const
{
    return col >= 0 && col < m_fields.size() ? m_fields.at(col) : QString();
}

int PagedQueryModel::fieldIndex(const QString& name) const
{
    return IndexOfField(m_fields, name);
}

bool PagedQueryModel::isMemo(int col) const
{
    return col >= 0 && col < m_memos.size() && m_memos.at(col);
}

int PagedQueryModel::fieldKind(int col) const
{
    return col >= 0 && col < m_kinds.size() ? m_kinds.at(col) : int(FieldKind::Text);
}

qint64 PagedQueryModel::totalRows() const
{
    if (m_total >= 0)
        return m_total;
    // Counted once per query. The derived table refuses a statement whose columns repeat a name;
    // such a statement is counted by reading its rows through (slower, but right).
    const QString countSql = QString(QStringLiteral("SELECT COUNT(*) FROM (") + m_sql + QStringLiteral(") AS counted"));
    try {
        try {
            m_total = m_connection.scalar(countSql, QStringLiteral("0")).toLongLong();
        } catch (const db::DbError& e) {
            if (e.code() != kDuplicateColumnName)
                throw;
            db::ResultSet rs = m_connection.queryStreaming(m_sql);
            qint64 n = 0;
            while (rs.next())
                ++n;
            m_total = n;
        }
    } catch (const std::exception& e) {
        m_total = m_rows.size();  // the best this model knows; not asked again for this query
        const_cast<PagedQueryModel*>(this)->fail(errorText(e), countSql);
    } catch (...) {
        m_total = m_rows.size();
        const_cast<PagedQueryModel*>(this)->fail(QStringLiteral("unknown error"), countSql);
    }
    return m_total;
}

QVariant PagedQueryModel::value(int row, int col) const
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_kinds.size())
        return QVariant();
    const QVariant& cell = m_rows.at(row).at(col);
    if (!cell.isValid())
        return cell;
    switch (static_cast<FieldKind>(m_kinds.at(col))) {
    case FieldKind::Integer: {
        bool ok = false;
        const qlonglong n = cell.toString().toLongLong(&ok);
        if (ok)
            return QVariant::fromValue<qlonglong>(n);
        return cell.toString().toDouble();  // beyond the range of qlonglong (BIGINT UNSIGNED)
    }
    case FieldKind::Decimal:
    case FieldKind::Float:
        return cell.toString().toDouble();
    case FieldKind::Date: {
        // A zero date ("0000-00-00") has no QDate and stays text.
        const QDate d = QDate::fromString(cell.toString().left(10), Qt::ISODate);
        return d.isValid() ? QVariant(d) : cell;
    }
    case FieldKind::DateTime: {
        const QDateTime dt = dateTimeOf(cell.toString());
        return dt.isValid() ? QVariant(dt) : cell;
    }
    default:
        return cell;
    }
}

Qt::Alignment PagedQueryModel::defaultAlignment(int col) const
{
    const bool number = col >= 0 && col < m_kinds.size() && isNumeric(static_cast<FieldKind>(m_kinds.at(col)));
    return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

int PagedQueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PagedQueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant PagedQueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_fields.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant& cell = m_rows.at(index.row()).at(index.column());
        switch (static_cast<FieldKind>(m_kinds.at(index.column()))) {
        case FieldKind::DateTime:
            return dateTimeText(cell.toString());
        case FieldKind::Blob:
            return QString();  // pictures and other binary data have no text
        default:
            return cell.toString();  // dates come as "yyyy-MM-dd" already
        }
    }
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(defaultAlignment(index.column()));
    default:
        return QVariant();
    }
}

QVariant PagedQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return fieldName(section);
    return section + 1;
}

bool PagedQueryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_hasMore;
}

void PagedQueryModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetchPage();
}

void PagedQueryModel::setCachedValue(int row, int col, const QVariant& value)
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_rows.at(row).size())
        return;
    m_rows[row][col] = value;
    Q_EMIT dataChanged(index(row, col), index(row, col));
}
