#include "core/db/prepared_statement.h"

#include "core/db/connection.h"
#include "core/db/field_info.h"

#include <mysql.h>

#include <cstring>

namespace db {

struct PreparedStatement::Column {
    std::vector<char> buffer;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool error = 0;
};

namespace {

constexpr unsigned long kInitialColumnBuffer = 256;

MYSQL_BIND* binds(const std::unique_ptr<char[]>& storage)
{
    return reinterpret_cast<MYSQL_BIND*>(storage.get());
}

}  // namespace

PreparedStatement::PreparedStatement(Connection& connection, const QByteArray& sql) : m_connection(connection)
{
    if (!connection.handle())
        throw DbError(2006, QStringLiteral("Not connected to the database server"));
    m_stmt = mysql_stmt_init(connection.handle());
    if (!m_stmt)
        throw DbError(2008, QStringLiteral("Out of memory while preparing a statement"));
    if (mysql_stmt_prepare(m_stmt, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
        // A constructor that throws gets no destructor: the handle is closed here, or every
        // statement the server refuses would leave one behind.
        const DbError error(mysql_stmt_errno(m_stmt), QString::fromUtf8(mysql_stmt_error(m_stmt)),
                            QString::fromLatin1(mysql_stmt_sqlstate(m_stmt)));
        mysql_stmt_close(m_stmt);
        m_stmt = nullptr;
        throw error;
    }
}

PreparedStatement::~PreparedStatement()
{
    if (m_stmt)
        mysql_stmt_close(m_stmt);
}

void PreparedStatement::raise(const char* context)
{
    DbError error(mysql_stmt_errno(m_stmt), QString::fromUtf8(mysql_stmt_error(m_stmt)),
                  QString::fromLatin1(mysql_stmt_sqlstate(m_stmt)));
    (void)context;
    throw error;
}

int PreparedStatement::parameterCount() const
{
    return static_cast<int>(mysql_stmt_param_count(m_stmt));
}

void PreparedStatement::execute(const QList<BoundValue>& values)
{
    finish();
    if (values.size() != parameterCount())
        throw DbError(2034, QStringLiteral("The statement has %1 parameters, %2 values were given")
                                .arg(parameterCount())
                                .arg(values.size()));
    const size_t n = static_cast<size_t>(values.size());
    // The parameter binds live as long as the statement: a statement run again and again (a
    // service's query) allocates nothing for them.
    m_params.resize(n * sizeof(MYSQL_BIND));
    m_paramLengths.resize(n);
    m_paramNulls.resize(n);
    MYSQL_BIND* params = reinterpret_cast<MYSQL_BIND*>(m_params.data());
    for (size_t i = 0; i < n; ++i) {
        MYSQL_BIND& b = params[i];
        std::memset(&b, 0, sizeof b);
        const BoundValue& v = values[qsizetype(i)];
        m_paramNulls[i] = v.kind == BoundValue::Kind::Null ? 1 : 0;
        b.is_null = reinterpret_cast<my_bool*>(&m_paramNulls[i]);
        if (v.kind == BoundValue::Kind::Integer) {
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = const_cast<qint64*>(&v.integer);
            continue;
        }
        m_paramLengths[i] = static_cast<unsigned long>(v.text.size());
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = const_cast<char*>(v.text.constData());
        b.buffer_length = m_paramLengths[i];
        b.length = &m_paramLengths[i];
    }
    if (n > 0 && mysql_stmt_bind_param(m_stmt, params) != 0)
        raise("bind");
    if (mysql_stmt_execute(m_stmt) != 0)
        raise("execute");

    const unsigned int count = mysql_stmt_field_count(m_stmt);
    if (count == 0) {  // no rows: an update, insert or delete
        m_fields.clear();
        m_signature.clear();
        m_columns.clear();
        m_bindStorage.reset();
        return;
    }
    // A statement run again usually gives the same columns: their descriptions and buffers are
    // kept from the last run (bound again, which only copies the binds). The columns the server
    // sent with this run are compared first, without copying them, since a value bound with
    // another type can change a column's type ("select ?").
    const MYSQL_FIELD* fields = mariadb_stmt_fetch_fields(m_stmt);
    if (!fields)
        return;
    bool same = m_fields.size() == count && m_signature.size() == count;
    for (unsigned int i = 0; same && i < count; ++i) {
        const FieldSignature& f = m_signature[i];
        same = f.type == int(fields[i].type) && f.flags == fields[i].flags && f.charset == fields[i].charsetnr
               && f.length == fields[i].length && f.name == QByteArrayView(fields[i].name, qsizetype(fields[i].name_length));
    }
    if (!same) {
        m_fields.clear();
        m_columns.clear();
        m_signature.clear();
        m_bindStorage.reset();
        for (unsigned int i = 0; i < count; ++i) {
            m_fields.push_back(DescribeField(fields[i]));
            m_signature.push_back({int(fields[i].type), fields[i].flags, fields[i].charsetnr, fields[i].length,
                                   QByteArray(fields[i].name, qsizetype(fields[i].name_length))});
        }
    }
    m_hasResult = true;
    bindColumns();
}

void PreparedStatement::bindColumns()
{
    m_columns.resize(m_fields.size());
    if (!m_bindStorage)
        m_bindStorage.reset(new char[sizeof(MYSQL_BIND) * std::max<size_t>(1, m_fields.size())]);
    MYSQL_BIND* b = binds(m_bindStorage);
    std::memset(b, 0, sizeof(MYSQL_BIND) * m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        Column& c = m_columns[i];
        if (c.buffer.empty())
            c.buffer.resize(kInitialColumnBuffer);
        b[i].buffer_type = MYSQL_TYPE_STRING;  // every column as the server's text of it
        b[i].buffer = c.buffer.data();
        b[i].buffer_length = static_cast<unsigned long>(c.buffer.size());
        b[i].length = &c.length;
        b[i].is_null = &c.isNull;
        b[i].error = &c.error;
    }
    if (mysql_stmt_bind_result(m_stmt, b) != 0)
        raise("bind result");
}

bool PreparedStatement::next()
{
    if (!m_hasResult)
        return false;
    const int rc = mysql_stmt_fetch(m_stmt);
    if (rc == MYSQL_NO_DATA) {
        m_hasResult = false;
        return false;
    }
    if (rc == 1) {
        m_hasResult = false;
        raise("fetch");
    }
    if (rc == MYSQL_DATA_TRUNCATED) {
        // A value longer than its buffer: grow the buffer, read the value again into it, and keep
        // the bigger buffer for the following rows.
        bool rebind = false;
        MYSQL_BIND* b = binds(m_bindStorage);
        for (size_t i = 0; i < m_columns.size(); ++i) {
            Column& c = m_columns[i];
            if (c.isNull || c.length <= c.buffer.size())
                continue;
            c.buffer.resize(c.length);
            b[i].buffer = c.buffer.data();
            b[i].buffer_length = static_cast<unsigned long>(c.buffer.size());
            if (mysql_stmt_fetch_column(m_stmt, &b[i], static_cast<unsigned int>(i), 0) != 0)
                raise("fetch column");
            rebind = true;
        }
        if (rebind && mysql_stmt_bind_result(m_stmt, b) != 0)
            raise("bind result");
    }
    return true;
}

bool PreparedStatement::isNull(int column) const
{
    return m_columns[static_cast<size_t>(column)].isNull != 0;
}

QByteArrayView PreparedStatement::raw(int column) const
{
    const Column& c = m_columns[static_cast<size_t>(column)];
    if (c.isNull)
        return {};
    return QByteArrayView(c.buffer.data(), qsizetype(std::min<size_t>(c.length, c.buffer.size())));
}

void PreparedStatement::finish()
{
    if (m_stmt && m_hasResult)
        mysql_stmt_free_result(m_stmt);
    m_hasResult = false;
    // A procedure called through the statement sends further results after its rows (at least
    // the status of the call): they are read and dropped too, or the connection would refuse
    // every later statement as out of sync.
    while (m_stmt && mysql_stmt_more_results(m_stmt)) {
        if (mysql_stmt_next_result(m_stmt) != 0)
            break;
        mysql_stmt_free_result(m_stmt);
    }
}

}  // namespace db
