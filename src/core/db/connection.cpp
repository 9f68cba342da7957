#include "core/db/connection.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <mutex>

#include <poll.h>

#include <mysql.h>

namespace db {

namespace {

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

// The names by which ICU knows the server's character sets.
QByteArray converterName(const QString& charset)
{
    const QString cs = charset.toLower();
    if (cs == QLatin1String("latin1"))
        return "windows-1252";
    if (cs.startsWith(QLatin1String("cp125")))
        return "windows-" + cs.mid(2).toLatin1();
    if (cs == QLatin1String("sjis") || cs == QLatin1String("cp932"))
        return "Shift_JIS";
    if (cs == QLatin1String("ujis") || cs == QLatin1String("eucjpms"))
        return "EUC-JP";
    if (cs == QLatin1String("euckr"))
        return "EUC-KR";
    if (cs == QLatin1String("koi8r"))
        return "KOI8-R";
    if (cs == QLatin1String("ascii") || cs == QLatin1String("binary"))
        return "ISO-8859-1";
    return cs.toLatin1();
}

// Whether the server has closed the connection (a restart, a kill, its idle timeout) while no
// statement was running: it then has sent the end of the stream or a last error packet, which
// the socket shows at once. Asked of the local socket, so it costs no round trip to the server.
bool closedByServer(MYSQL* mysql)
{
    if (mysql->status != MYSQL_STATUS_READY)
        return false;  // a result is still being read: the data waiting there is its rows
    const my_socket fd = mysql_get_socket(mysql);
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Errors that tell the statement never ran on the server: the client could not send it (2006),
// or the server answered that it had closed the idle connection after its timeout (4031).
bool statementNotRun(unsigned int code)
{
    return code == 2006 || code == 4031;
}

// The connection broke after the statement may have reached the server: the answer never came
// (2013, 2055), or the connection was killed, possibly while the statement ran (1927), when on a
// MyISAM table part of it stays applied.
bool mayHaveRun(unsigned int code)
{
    return code == 2013 || code == 2055 || code == 1927;
}

bool lostConnection(unsigned int code)
{
    return statementNotRun(code) || mayHaveRun(code);
}

bool isCommit(const QByteArray& sql)
{
    const QByteArray head = sql.trimmed().left(7).toLower();
    return head.startsWith("commit") && (head.size() == 6 || !isalnum(uchar(head.at(6))));
}

// A statement that changes no data may be sent again even when it is unknown whether the server
// received or ran it before the connection broke (2013, 1927): reads, and the start of a transaction (its
// connection is gone, and with it anything it started).
bool safeToResend(const QByteArray& sql)
{
    const QByteArray head = sql.trimmed().left(9).toLower();
    for (const char* verb : {"select", "show", "describe", "desc", "explain", "start"})
        if (head.startsWith(verb) && (head.size() == qsizetype(qstrlen(verb)) || !isalnum(uchar(head.at(qstrlen(verb))))))
            return true;
    return false;
}

}  // namespace

// Conversion between QString and the bytes of a non-UTF-8 connection character set.
struct Connection::Codec {
    QByteArray name;
};

Connection::Connection()
{
    initLibrary();
}

Connection::~Connection()
{
    close();
}

void AppendEscapedUtf8(QByteArray& out, const char* data, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i) {
        const char ch = data[i];
        switch (ch) {
        case '\0':
            out += "\\0";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\x1a':
            out += "\\Z";
            break;
        default:
            out += ch;
        }
    }
}

bool IsLocalServer(const ConnectParams& params)
{
    const QString host = params.host.trimmed().toLower();
    if (host.isEmpty() || host == QLatin1String("localhost") || host == QLatin1String("::1"))
        return true;
    // 127.0.0.0/8, written as a dotted address (not a name that happens to start with "127.").
    const QStringList parts = host.split(u'.');
    bool numeric = parts.size() == 4;
    for (const QString& part : parts) {
        bool ok = false;
        numeric = numeric && part.toUInt(&ok) <= 255 && ok;
    }
    return numeric && parts.first() == QLatin1String("127");
}

void Connection::open(const ConnectParams& params)
{
    close();
    m_params = params;
    m_mysql = mysql_init(nullptr);
    if (!m_mysql)
        throw DbError(2008, QStringLiteral("Out of memory while creating a database connection"));

    const unsigned int connectTimeout = static_cast<unsigned int>(params.connectTimeoutSeconds);
    const unsigned int readTimeout = static_cast<unsigned int>(params.readTimeoutSeconds);
    const unsigned int writeTimeout = static_cast<unsigned int>(params.writeTimeoutSeconds);
    const my_bool off = 0;
    const unsigned int noLocalInfile = 0;
    mysql_optionsv(m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_optionsv(m_mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_optionsv(m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    mysql_optionsv(m_mysql, MYSQL_OPT_RECONNECT, &off);  // a dropped connection is reported, not hidden
    mysql_optionsv(m_mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalInfile);
    if (params.compress && !IsLocalServer(params))
        mysql_optionsv(m_mysql, MYSQL_OPT_COMPRESS, nullptr);
    const QByteArray charset = (params.charset.isEmpty() ? QStringLiteral("utf8mb4") : params.charset).toLatin1();
    mysql_optionsv(m_mysql, MYSQL_SET_CHARSET_NAME, charset.constData());

    const QByteArray host = params.host.toUtf8();
    const QByteArray user = params.user.toUtf8();
    const QByteArray password = params.password.toUtf8();
    const QByteArray database = params.database.toUtf8();
    const QByteArray socket = params.unixSocket.toUtf8();
    if (!mysql_real_connect(m_mysql, host.isEmpty() ? nullptr : host.constData(), user.constData(),
                            password.constData(), database.isEmpty() ? nullptr : database.constData(),
                            params.port, socket.isEmpty() ? nullptr : socket.constData(), 0)) {
        const DbError error(mysql_errno(m_mysql), QString::fromUtf8(mysql_error(m_mysql)),
                            QString::fromLatin1(mysql_sqlstate(m_mysql)));
        mysql_close(m_mysql);
        m_mysql = nullptr;
        throw error;
    }
    m_reconnectable = true;
    configureCodec();

    // The program writes string literals in double quotes and relies on backslash escapes.
    const QString mode = scalar(QStringLiteral("SELECT @@SESSION.sql_mode"));
    QStringList kept;
    for (const QString& m : mode.split(u',', Qt::SkipEmptyParts))
        if (m != QLatin1String("ANSI_QUOTES") && m != QLatin1String("NO_BACKSLASH_ESCAPES") && m != QLatin1String("ANSI"))
            kept.append(m);
    if (kept.join(u',') != mode)
        exec(QStringLiteral("SET SESSION sql_mode = '%1'").arg(kept.join(u',')));
    if (!params.sessionSetup.isEmpty())
        exec(params.sessionSetup);
}

void Connection::configureCodec()
{
    const QString cs = characterSet().toLower();
    m_utf8 = cs.startsWith(QLatin1String("utf8"));
    m_codec.reset();
    if (!m_utf8) {
        auto codec = std::make_shared<Codec>();
        codec->name = converterName(cs);
        if (QStringEncoder(codec->name.constData()).isValid())
            m_codec = codec;
        else
            m_utf8 = true;  // unknown to the converter: text statements fall back to UTF-8
    }
}

void Connection::close()
{
    m_reconnectable = false;  // closed on purpose: nothing is reopened behind the owner's back
    m_lostInTransaction = false;
    drop();
}

void Connection::drop()
{
    if (m_mysql)
        mysql_close(m_mysql);
    m_mysql = nullptr;
    m_inTransaction = false;
}

bool Connection::mayReconnect() const
{
    return m_autoReconnect && m_reconnectable && !m_reopening && !m_inTransaction && !m_lostInTransaction;
}

void Connection::reopen()
{
    const ConnectParams params = m_params;
    m_reopening = true;
    try {
        open(params);
    } catch (const DbError&) {
        m_reopening = false;
        m_reconnectable = true;  // the server may be back for the next statement
        throw;
    }
    m_reopening = false;
}

bool Connection::isOpen() const
{
    return m_mysql != nullptr || (m_autoReconnect && m_reconnectable && !m_lostInTransaction);
}

bool Connection::ping()
{
    if (!m_mysql)
        return false;
    if (mysql_ping(m_mysql) != 0) {
        if (m_inTransaction)
            m_lostInTransaction = true;
        drop();
        return false;
    }
    return true;
}

void Connection::ensureOpen() const
{
    if (m_lostInTransaction)
        throw DbError(2013, QStringLiteral("The connection to the database server was lost during the transaction; "
                                           "the server has rolled it back"));
    if (!m_mysql)
        throw DbError(2006, QStringLiteral("Not connected to the database server"));
}

void Connection::raiseError(const QString& context, bool outcomeUnknown)
{
    const unsigned int code = m_mysql ? mysql_errno(m_mysql) : 2006;
    QString message = m_mysql ? QString::fromUtf8(mysql_error(m_mysql)) : QStringLiteral("Not connected");
    const QString state = m_mysql ? QString::fromLatin1(mysql_sqlstate(m_mysql)) : QString();
    if (!context.isEmpty())
        message += QStringLiteral(" (") + context + u')';
    DbError error(code, message, state);
    error.setOutcomeUnknown(outcomeUnknown);
    if (error.isConnectionLost()) {
        if (m_inTransaction)
            m_lostInTransaction = true;
        drop();
    }
    throw error;
}

void Connection::sendQuery(const QByteArray& sql)
{
    if (mayReconnect() && (!m_mysql || (m_checkBeforeStatement && closedByServer(m_mysql))))
        reopen();
    ensureOpen();
    if (mysql_real_query(m_mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
        const unsigned int code = mysql_errno(m_mysql);
        const bool changesNothing = safeToResend(sql);
        if (!(mayReconnect() && lostConnection(code) && (statementNotRun(code) || changesNothing))) {
            // Inside a transaction the server rolls back what a lost connection had done, except
            // when the statement lost was the COMMIT itself.
            raiseError(QString(), mayHaveRun(code) && !changesNothing && (!m_inTransaction || isCommit(sql)));
        }
        drop();
        reopen();
        if (mysql_real_query(m_mysql, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
            raiseError();
    }
}

void Connection::drainResults()
{
    // CALL returns a status result after its own result sets; all must be read before the next
    // statement can be sent.
    while (mysql_more_results(m_mysql)) {
        if (mysql_next_result(m_mysql) > 0)
            raiseError();
        if (MYSQL_RES* extra = mysql_store_result(m_mysql))
            mysql_free_result(extra);
    }
}

quint64 Connection::execRaw(const QByteArray& sql)
{
    sendQuery(sql);
    // A statement that unexpectedly returns rows: drop them so the connection stays usable.
    if (MYSQL_RES* res = mysql_store_result(m_mysql))
        mysql_free_result(res);
    else if (mysql_errno(m_mysql) != 0)
        raiseError();
    const my_ulonglong affected = mysql_affected_rows(m_mysql);
    drainResults();
    return affected == static_cast<my_ulonglong>(-1) ? 0 : affected;
}

quint64 Connection::exec(const QString& sql)
{
    return execRaw(encode(sql));
}

ResultSet Connection::queryRaw(const QByteArray& sql)
{
    sendQuery(sql);
    MYSQL_RES* res = mysql_store_result(m_mysql);
    if (!res && mysql_errno(m_mysql) != 0)
        raiseError();
    ResultSet rows(this, res, false);
    drainResults();
    return rows;
}

ResultSet Connection::query(const QString& sql)
{
    return queryRaw(encode(sql));
}

ResultSet Connection::queryStreamingRaw(const QByteArray& sql)
{
    sendQuery(sql);
    MYSQL_RES* res = mysql_use_result(m_mysql);
    if (!res && mysql_errno(m_mysql) != 0)
        raiseError();
    return ResultSet(this, res, true);
}

ResultSet Connection::queryStreaming(const QString& sql)
{
    return queryStreamingRaw(encode(sql));
}

QString Connection::scalar(const QString& sql, const QString& def)
{
    ResultSet rs = query(sql);
    if (rs.fieldCount() > 0 && rs.next() && !rs.isNull(0))
        return rs.text(0);
    return def;
}

quint64 Connection::lastInsertId() const
{
    return m_mysql ? mysql_insert_id(m_mysql) : 0;
}

void Connection::appendEscaped(QByteArray& out, const char* data, unsigned long length) const
{
    // A lost UTF-8 connection that the next statement reopens still escapes the statement
    // being written; for UTF-8 the result is the client library's.
    // In other character sets a multi-byte character can end in a backslash byte, so escaping
    // needs the client library's tables for the set, which come with a handle: the connection is
    // reopened now instead of by the statement (as that would do, with the same parameters).
    // A live connection escapes as before, with no test added on that path.
    if (!m_mysql && m_reconnectable && m_autoReconnect) {
        if (m_utf8) {
            AppendEscapedUtf8(out, data, qsizetype(length));
            return;
        }
        if (mayReconnect())
            const_cast<Connection*>(this)->reopen();
    }
    ensureOpen();
    const qsizetype start = out.size();
    out.resize(start + qsizetype(length) * 2 + 1);
    const unsigned long written = mysql_real_escape_string(m_mysql, out.data() + start, data, length);
    out.resize(start + qsizetype(written));
}

QByteArray Connection::escapeRaw(const QByteArray& bytes) const
{
    QByteArray out;
    appendEscaped(out, bytes.constData(), static_cast<unsigned long>(bytes.size()));
    return out;
}

QString Connection::escape(const QString& text) const
{
    const QByteArray escaped = escapeRaw(encode(text));
    return decode(escaped.constData(), escaped.size());
}

QByteArray Connection::encode(const QString& text) const
{
    if (m_utf8 || !m_codec)
        return text.toUtf8();
    QStringEncoder encoder(m_codec->name.constData());
    return encoder(text);
}

QString Connection::decode(const char* data, qsizetype length) const
{
    if (m_utf8 || !m_codec)
        return QString::fromUtf8(data, length);
    QStringDecoder decoder(m_codec->name.constData());
    return decoder(QByteArrayView(data, length));
}

QString Connection::characterSet() const
{
    return m_mysql ? QString::fromLatin1(mysql_character_set_name(m_mysql)) : QString();
}

QString Connection::serverVersion() const
{
    return m_mysql ? QString::fromLatin1(mysql_get_server_info(m_mysql)) : QString();
}

unsigned long Connection::serverVersionNumber() const
{
    return m_mysql ? mysql_get_server_version(m_mysql) : 0;
}

void Connection::begin(bool consistentSnapshot)
{
    if (inTransaction())
        throw DbError(0, QStringLiteral("A transaction is already in progress on this connection"));
    exec(consistentSnapshot ? QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT") : QStringLiteral("START TRANSACTION"));
    m_inTransaction = true;
}

void Connection::commit()
{
    // A connection the server closed before COMMIT was sent took its transaction with it: that
    // outcome is known, unlike a COMMIT cut off on its way.
    if (m_mysql && m_inTransaction && closedByServer(m_mysql)) {
        m_lostInTransaction = true;
        drop();
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        // A failed COMMIT leaves nothing applied: end the transaction before reporting it.
        try {
            rollback();
        } catch (const DbError&) {
        }
        m_inTransaction = false;
        throw;
    }
    m_inTransaction = false;
}

void Connection::rollback()
{
    m_inTransaction = false;
    if (m_lostInTransaction) {
        m_lostInTransaction = false;  // the server rolled back when the connection went
        return;
    }
    if (m_mysql)
        exec(QStringLiteral("ROLLBACK"));
}

Transaction::Transaction(Connection& connection, int options)
    : m_connection(connection), m_own(!(options & Join) || !connection.inTransaction()),
      m_snapshot(options & ConsistentSnapshot)
{
    if (!m_own && (options & Savepoint)) {
        // Each its own name: an operation joining another one's transaction may use one too.
        static std::atomic<quint64> serial{0};
        m_savepoint = "songda_joined_" + QByteArray::number(++serial);
    }
    if (!(options & Deferred))
        begin();
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::begin()
{
    if (m_active)
        return;
    if (m_own)
        m_connection.begin(m_snapshot);
    else if (!m_savepoint.isEmpty())
        m_connection.execRaw("SAVEPOINT " + m_savepoint);
    else
        return;
    m_active = true;
}

void Transaction::commit()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_own)
        m_connection.commit();
    else
        m_connection.execRaw("RELEASE SAVEPOINT " + m_savepoint);
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    try {
        if (m_own)
            m_connection.rollback();
        else
            m_connection.execRaw("ROLLBACK TO SAVEPOINT " + m_savepoint);
    } catch (const DbError&) {
        // The connection is gone, or a deadlock ended the caller's transaction with the savepoint:
        // the server has rolled back on its own.
    }
}

}  // namespace db
