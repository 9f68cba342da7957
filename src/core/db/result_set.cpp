/*
 * Turns the client library's results into rows the program reads by index or name. DescribeField
 * maps each column's type number, flags and character set to a FieldInfo, for both text results
 * and prepared statements. A ResultSet owns the library's result handle and moves a current row
 * forward with next(). The typed getters read that row's values from their text form, and NULL
 * gives an empty or default value. Fully fetched results allow rowCount and seek; streamed ones
 * report -1 and raise read errors when next() reaches the end.
 */
#include "core/db/result_set.h"

#include "core/db/field_info.h"

#include "core/db/connection.h"

#include <mysql.h>

namespace db {

// The kind follows the type number, and binary comes from the character set number alone, except
// that bit and geometry columns are always binary. Example: a blob type with a non-binary
// character set becomes Text, and with the binary set it becomes Blob.
FieldInfo DescribeField(const MYSQL_FIELD& f)
{
    FieldInfo info;
    info.name = QString::fromUtf8(f.name, f.name_length);
    info.type = f.type;
    info.declaredLength = f.length;
    info.binary = f.charsetnr == 63;
    info.unsignedNumber = (f.flags & UNSIGNED_FLAG) != 0;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        info.kind = FieldKind::Integer;
        break;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        info.kind = FieldKind::Decimal;
        break;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        info.kind = FieldKind::Float;
        break;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        info.kind = FieldKind::Date;
        break;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        info.kind = FieldKind::DateTime;
        break;
    case MYSQL_TYPE_TIME:
        info.kind = FieldKind::Time;
        break;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        info.kind = FieldKind::Blob;
        info.binary = true;
        break;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
        info.kind = info.binary ? FieldKind::Blob : FieldKind::Text;
        info.memo = !info.binary;
        break;
    default:
        info.kind = info.binary ? FieldKind::Blob : FieldKind::Text;
        break;
    }
    return info;
}

ResultSet::ResultSet(Connection* connection, MYSQL_RES* result, bool streaming)
    : m_connection(connection), m_result(result), m_streaming(streaming)
{
    // A null handle (a statement without rows) leaves no fields, and next() then returns false at
    // once.
    if (!m_result)
        return;
    const unsigned int count = mysql_num_fields(m_result);
    const MYSQL_FIELD* fields = mysql_fetch_fields(m_result);
    m_fields.reserve(count);
    for (unsigned int i = 0; i < count; ++i)
        m_fields.push_back(DescribeField(fields[i]));
}

ResultSet::~ResultSet()
{
    release();
}

void ResultSet::release()
{
    if (m_result)
        mysql_free_result(m_result);  // reads and drops what a streamed result still holds
    m_result = nullptr;
    m_row = nullptr;
    m_lengths = nullptr;
}

// Move construction goes through the assignment. The members start at their defaults, so the
// release() inside it frees nothing.
ResultSet::ResultSet(ResultSet&& other) noexcept
{
    *this = std::move(other);
}

ResultSet& ResultSet::operator=(ResultSet&& other) noexcept
{
    // Self-assignment is skipped, since release() would free the handle both sides share.
    // Afterwards the source holds no handle or row, so its destructor frees nothing.
    if (this != &other) {
        release();
        m_connection = other.m_connection;
        m_result = other.m_result;
        m_streaming = other.m_streaming;
        m_fields = std::move(other.m_fields);
        m_row = other.m_row;
        m_lengths = other.m_lengths;
        other.m_result = nullptr;
        other.m_row = nullptr;
        other.m_lengths = nullptr;
    }
    return *this;
}

int ResultSet::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// The by-name getters go through here, so a misspelled name throws instead of reading column -1.
int ResultSet::checkedIndex(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DbError(0, QStringLiteral("Unknown field %1 in result").arg(name));
    return i;
}

QStringList ResultSet::fieldNames() const
{
    QStringList names;
    for (const FieldInfo& f : m_fields)
        names.append(f.name);
    return names;
}

bool ResultSet::next()
{
    if (!m_result)
        return false;
    m_row = mysql_fetch_row(m_result);
    if (!m_row) {
        m_lengths = nullptr;
        // A streamed read ends with NULL on both success and failure; the error number tells.
        if (m_streaming && m_connection && mysql_errno(m_connection->handle()) != 0)
            m_connection->raiseError();
        return false;
    }
    m_lengths = mysql_fetch_lengths(m_result);
    return true;
}

qint64 ResultSet::rowCount() const
{
    // -1 for streamed results, whose rows are not all on the client yet.
    if (!m_result || m_streaming)
        return -1;
    return static_cast<qint64>(mysql_num_rows(m_result));
}

void ResultSet::seek(qint64 row)
{
    if (m_result && !m_streaming)
        mysql_data_seek(m_result, static_cast<my_ulonglong>(row));
    // The current row is cleared even for a streamed result, so values may be read only after a
    // following next().
    m_row = nullptr;
    m_lengths = nullptr;
}

QString ResultSet::text(int i) const
{
    if (!m_row[i])
        return QString();
    // Binary columns, and a result without a connection, are read as UTF-8; otherwise the
    // connection decodes the bytes in its character set.
    if (field(i).binary || !m_connection)
        return QString::fromUtf8(m_row[i], qsizetype(m_lengths[i]));
    return m_connection->decode(m_row[i], qsizetype(m_lengths[i]));
}

qint64 ResultSet::toInt64(int i, qint64 def) const
{
    if (!m_row[i])
        return def;
    bool ok = false;
    const QByteArrayView v = raw(i);
    qint64 n = v.toLongLong(&ok);
    // Text that is not a whole number is tried as a floating value and cut toward zero: "12.7"
    // gives 12, "abc" gives def.
    if (!ok) {
        const double d = v.toDouble(&ok);
        n = ok ? static_cast<qint64>(d) : def;
    }
    return n;
}

double ResultSet::toDouble(int i, double def) const
{
    if (!m_row[i])
        return def;
    bool ok = false;
    const double d = raw(i).toDouble(&ok);
    return ok ? d : def;
}

QDate ResultSet::toDate(int i) const
{
    if (!m_row[i])
        return QDate();
    // Only the first ten characters are parsed, so a datetime value read as a date keeps its
    // YYYY-MM-DD part.
    return QDate::fromString(QString::fromLatin1(raw(i).first(std::min<qsizetype>(10, raw(i).size()))), Qt::ISODate);
}

QDateTime ResultSet::toDateTime(int i) const
{
    if (!m_row[i])
        return QDateTime();
    QString t = QString::fromLatin1(raw(i));
    // The server's space between date and time becomes the ISO 'T'. Text of ten characters or
    // fewer is a date at midnight, and a '.' selects the format with milliseconds.
    if (t.size() > 10 && t.at(10) == u' ')
        t[10] = u'T';
    if (t.size() <= 10)
        return QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
    return QDateTime::fromString(t, t.contains(u'.') ? Qt::ISODateWithMs : Qt::ISODate);
}

QByteArray ResultSet::bytes(int i) const
{
    return m_row[i] ? QByteArray(m_row[i], qsizetype(m_lengths[i])) : QByteArray();
}

QVariant ResultSet::value(int i) const
{
    if (!m_row[i])
        return QVariant();
    // Time and text columns fall through to text(), so a time value stays a string.
    switch (field(i).kind) {
    case FieldKind::Integer:
        return QVariant::fromValue<qlonglong>(toInt64(i));
    case FieldKind::Decimal:
    case FieldKind::Float:
        return toDouble(i);
    case FieldKind::Date:
        return toDate(i);
    case FieldKind::DateTime:
        return toDateTime(i);
    case FieldKind::Blob:
        return bytes(i);
    case FieldKind::Time:
    case FieldKind::Text:
        break;
    }
    return text(i);
}

}  // namespace db
