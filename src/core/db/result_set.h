#pragma once
// Rows of a query: field names and kinds, typed access with NULLs, raw bytes for fast paths.
// Either fully fetched (rowCount(), seek()) or streamed from the server one row at a time.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

struct st_mysql_res;

namespace db {

class Connection;

enum class FieldKind { Integer, Decimal, Float, Text, Date, DateTime, Time, Blob };

struct FieldInfo {
    QString name;
    FieldKind kind = FieldKind::Text;
    int type = 0;                    // the client library's type number
    unsigned long declaredLength = 0;  // in bytes, as the server reports it
    bool binary = false;
    bool unsignedNumber = false;
};

class ResultSet {
public:
    ResultSet() = default;
    ResultSet(Connection* connection, st_mysql_res* result, bool streaming);
    ~ResultSet();
    ResultSet(ResultSet&& other) noexcept;
    ResultSet& operator=(ResultSet&& other) noexcept;
    ResultSet(const ResultSet&) = delete;
    ResultSet& operator=(const ResultSet&) = delete;

    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const FieldInfo& field(int i) const { return m_fields[static_cast<size_t>(i)]; }
    QString fieldName(int i) const { return field(i).name; }
    FieldKind kind(int i) const { return field(i).kind; }
    // Index of a field by name, compared without regard to case; -1 when absent.
    int fieldIndex(const QString& name) const;
    QStringList fieldNames() const;

    // Moves to the next row; false after the last one. Throws DbError when a streamed read fails.
    bool next();
    // Fully fetched results only: number of rows and positioning (next() then reads row `row`).
    qint64 rowCount() const;
    void seek(qint64 row);
    bool isStreaming() const { return m_streaming; }

    bool isNull(int i) const { return m_row[i] == nullptr; }
    // The value as the server sent it (text protocol); empty for NULL.
    QByteArrayView raw(int i) const { return m_row[i] ? QByteArrayView(m_row[i], qsizetype(m_lengths[i])) : QByteArrayView(); }
    const char* const* rawRow() const { return m_row; }
    const unsigned long* rawLengths() const { return m_lengths; }

    QString text(int i) const;
    qint64 toInt64(int i, qint64 def = 0) const;
    double toDouble(int i, double def = 0) const;
    QDate toDate(int i) const;
    QDateTime toDateTime(int i) const;
    QByteArray bytes(int i) const;
    // Integer → qlonglong, decimal and float → double, dates, blob → QByteArray, text → QString.
    QVariant value(int i) const;

    QString text(const QString& name) const { return text(checkedIndex(name)); }
    qint64 toInt64(const QString& name, qint64 def = 0) const { return toInt64(checkedIndex(name), def); }
    double toDouble(const QString& name, double def = 0) const { return toDouble(checkedIndex(name), def); }
    bool isNull(const QString& name) const { return isNull(checkedIndex(name)); }
    QVariant value(const QString& name) const { return value(checkedIndex(name)); }

private:
    int checkedIndex(const QString& name) const;
    void release();

    Connection* m_connection = nullptr;
    st_mysql_res* m_result = nullptr;
    bool m_streaming = false;
    std::vector<FieldInfo> m_fields;
    char** m_row = nullptr;
    unsigned long* m_lengths = nullptr;
};

}  // namespace db
