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

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldInfo& field(int i) const { return fields_[static_cast<size_t>(i)]; }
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
    bool isStreaming() const { return streaming_; }

    bool isNull(int i) const { return row_[i] == nullptr; }
    // The value as the server sent it (text protocol); empty for NULL.
    QByteArrayView raw(int i) const { return row_[i] ? QByteArrayView(row_[i], qsizetype(lengths_[i])) : QByteArrayView(); }
    const char* const* rawRow() const { return row_; }
    const unsigned long* rawLengths() const { return lengths_; }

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

    Connection* connection_ = nullptr;
    st_mysql_res* result_ = nullptr;
    bool streaming_ = false;
    std::vector<FieldInfo> fields_;
    char** row_ = nullptr;
    unsigned long* lengths_ = nullptr;
};

}  // namespace db
