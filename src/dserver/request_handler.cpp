/*
 * Turns one mobile request into a JSON answer and a P-Result code. handle() leases a pooled
 * connection and dispatches on P-action: login hands out a token, every other action first passes
 * checkToken() and then runs either anitem or a named query from websrv.ini; findItems() and
 * listQueries() are separate entry points with their own lease. Failures of any kind are caught at
 * these entry points and become a FailureBody. Tokens are stored only as digests, checked rights
 * are cached per token for a second, and item answers pass through ItemMasks so hidden prices and
 * confidential texts come back masked.
 */
#include "dserver/request_handler.h"

#include "core/db/sql.h"
#include "core/log.h"
#include "core/sql_text.h"
#include "core/json_text.h"
#include "core/texts.h"
#include "language/language.h"
#include "users/login.h"
#include "users/password_hash.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <optional>

namespace dserver {

namespace {

// A failure of the program's own making: its text and the P-Result it answers with.
struct ServiceFailure {
    QString message;
    // "32" is the general failure answered by every catch below; checkToken answers an unknown or
    // expired token with "48" instead.
    QByteArray result = "32";
};

// Every caller runs inside the try of handle(), findItems() or listQueries(), which turns the
// exception into the reply.
[[noreturn]] void fail(const QString& message, const QByteArray& result = "32")
{
    throw ServiceFailure{message, result};
}

// The value of a parameter, its name compared without regard to case; null when absent.
QString parameter(const Request& request, QLatin1String name)
{
    for (const auto& [key, value] : request.parameters)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.isNull() ? QStringLiteral("") : value;
    return QString();
}

void appendJsonString(QByteArray& out, QByteArrayView utf8)
{
    out += '"';
    AppendEscapedJSON(out, utf8);
    out += '"';
}

bool isNumeric(db::FieldKind kind)
{
    return kind == db::FieldKind::Integer || kind == db::FieldKind::Decimal || kind == db::FieldKind::Float;
}

// How one cell of the answer is written instead of its value.
enum class Mask { None, Price, Text };

// {"meta":[{"name":…}],"data":[[…]]} from any row source with next(), isNull(i) and raw(i).
template <class Rows, class MaskOf>
QByteArray dataBody(Rows& rows, const std::vector<db::FieldInfo>& fields, MaskOf maskOf, bool* truncated)
{
    QByteArray out;
    out.reserve(256);
    out += "{\"meta\":[";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += "{\"name\":";
        appendJsonString(out, fields[i].name.toLower().toUtf8());
        out += '}';
    }
    out += "],\"data\":[";
    int count = 0;
    while (rows.next()) {
        // The check runs after next() succeeds, so truncated is set only when a row beyond
        // kMaxRows exists; a result of exactly kMaxRows rows is complete.
        if (count == kMaxRows) {
            *truncated = true;
            break;
        }
        if (count++ > 0)
            out += ',';
        out += '[';
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += ',';
            const int column = int(i);
            // The continue inside the switch goes to the next column of the for loop, so a masked
            // cell gets its stars and nothing else.
            switch (maskOf(rows, column)) {
            case Mask::Price: out += "\"*****\""; continue;
            case Mask::Text: out += "\"***\""; continue;
            case Mask::None: break;
            }
            if (fields[i].kind == db::FieldKind::Blob)
                out += "\"\"";  // binary data is not text: it would make the answer invalid UTF-8
            else if (isNumeric(fields[i].kind))
                AppendJsonNumber(out, rows.isNull(column) ? QByteArrayView() : rows.raw(column));
            else
                appendJsonString(out, rows.raw(column));
        }
        out += ']';
    }
    out += "]}";
    return out;
}

// A statement's result as rows for dataBody.
struct ResultRows {
    // Holds a reference: valid only while the ResultSet it wraps lives.
    db::ResultSet& rs;
    bool next() { return rs.next(); }
    bool isNull(int i) const { return rs.isNull(i); }
    QByteArrayView raw(int i) const { return rs.raw(i); }
};

QString lower(const QString& text)
{
    return text.toLower();
}

// The workstation's masks of item columns, by column name: purchase and selling prices and the
// profit rate (beside one price it tells the other) for operators who may not see them, the texts
// of confidential items for those who may not see such items (when the row carries `encrypt`).
class ItemMasks {
public:
    // Masks are fixed once per column from the lower-case column names; the profit rate is masked
    // when either price is hidden.
    ItemMasks(const std::vector<db::FieldInfo>& fields, bool hidePrice, bool hideSellingPrice, bool hideEncryptGoods,
              int encryptColumn)
        : m_masks(fields.size(), Mask::None), m_confidential(fields.size(), false), m_encryptColumn(encryptColumn),
          m_hideEncryptGoods(hideEncryptGoods)
    {
        static const QStringList confidentialTexts = {
            QStringLiteral("name"), QStringLiteral("specification"), QStringLiteral("description1"),
            QStringLiteral("description2"), QStringLiteral("description3"), QStringLiteral("producingarea"),
            QStringLiteral("supplierno"), QStringLiteral("memo"), QStringLiteral("pycode")};
        for (size_t i = 0; i < fields.size(); ++i) {
            const QString name = fields[i].name.toLower();
            if (name == QLatin1String("unitprice") && hidePrice)
                m_masks[i] = Mask::Price;
            else if (name == QLatin1String("sellingprice") && hideSellingPrice)
                m_masks[i] = Mask::Price;
            else if (name == QLatin1String("profitrate") && (hidePrice || hideSellingPrice))
                m_masks[i] = Mask::Price;
            else if (name == QLatin1String("encrypt") && m_encryptColumn < 0)
                m_encryptColumn = int(i);
            m_confidential[i] = confidentialTexts.contains(name);
        }
    }

    template <class Rows>
    Mask operator()(const Rows& row, int column) const
    {
        if (m_masks[size_t(column)] != Mask::None)
            return m_masks[size_t(column)];
        // A price mask wins over the row test. Example: with hideEncryptGoods on, a row whose
        // encrypt reads "1" shows "***" for name and the other listed texts, while "0" or NULL
        // shows them.
        if (m_hideEncryptGoods && m_confidential[size_t(column)] && m_encryptColumn >= 0 && !row.isNull(m_encryptColumn)
            && row.raw(m_encryptColumn) != "0")
            return Mask::Text;
        return Mask::None;
    }

private:
    std::vector<Mask> m_masks;
    std::vector<bool> m_confidential;
    int m_encryptColumn;
    bool m_hideEncryptGoods;
};


qint64 monotonicMs()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

const QRegularExpression& wholeNumber()
{
    // At most 18 digits, so any match fits a qint64 and toLongLong cannot overflow.
    static const QRegularExpression re(QStringLiteral("^-?[0-9]{1,18}$"));
    return re;
}

}  // namespace

QString LoggedParameterValue(const QString& name, const QString& value)
{
    static const QStringList secrets = {QStringLiteral("v-password"), QStringLiteral("v-token")};
    // Parameter names are compared in lower case, so V-Password is masked as well.
    return secrets.contains(lower(name)) ? QStringLiteral("***") : value;
}

namespace {

QString escapeControls(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // Printable characters pass; C0 controls, DEL and the Unicode line and paragraph
        // separators are escaped so a logged value cannot start a new log line. Example: ESC
        // (0x1b) becomes \x1b, and U+2028 becomes \x2028, since 2 is only the minimum width.
        if (u >= 0x20 && u != 0x7f && u != 0x2028 && u != 0x2029) {
            out += ch;
            continue;
        }
        switch (u) {
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

}  // namespace

QString LoggedText(const QString& text)
{
    constexpr qsizetype kMax = 200;
    if (text.size() <= kMax)
        return escapeControls(text);
    // The count after the cut is the full length in UTF-16 units, not what was dropped.
    return escapeControls(QStringView(text).first(kMax)) + QStringLiteral("…(%1)").arg(text.size());
}

QString LoggedResponse(const QByteArray& body)
{
    constexpr qsizetype kMax = 1024;
    if (body.size() <= kMax)
        return escapeControls(QString::fromUtf8(body));
    // Only the first 1024 bytes are decoded; the count is the whole body's size.
    return escapeControls(QString::fromUtf8(body.first(kMax))) + QStringLiteral("…(%1 bytes)").arg(body.size());
}

QString NewToken()
{
    quint32 words[4];
    // 128 bits from the system generator; the two lines below set the version and variant bits,
    // and the 32 hex digits are grouped 8-4-4-4-12.
    QRandomGenerator::system()->fillRange(words);
    QByteArray bytes(reinterpret_cast<const char*>(words), sizeof words);
    bytes[6] = char((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = char((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    const QByteArray hex = bytes.toHex();
    return QString::fromLatin1(hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-' + hex.mid(16, 4) + '-' + hex.mid(20, 12));
}

QString TokenDigest(const QString& token)
{
    const QByteArray digest = QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
    // The 32-byte SHA-256 is 43 characters in unpadded base64url; the first 36 are kept. Only this
    // digest goes to the login table, and each check hashes the presented token the same way.
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).left(36));
}

QString ItemColumnList(db::Connection& connection)
{
    // limit 0 returns no rows, only the column descriptions. Blob columns become an empty literal
    // under their own name, so the column set stays the same but no binary data is read.
    db::ResultSet rs = connection.query(QStringLiteral("select * from wz limit 0"));
    QStringList columns;
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const db::FieldInfo f = rs.field(i);
        const QString name = db::sql::identifier(f.name);
        columns.append(f.kind == db::FieldKind::Blob ? QStringLiteral("'' as ") + name : name);
    }
    return columns.join(u',');
}

QByteArray FailureBody(const QString& message, const QString& kind)
{
    QByteArray out = "{\"msg\":";
    appendJsonString(out, message.toUtf8());
    out += ",\"stack\":";
    appendJsonString(out, kind.toUtf8());
    out += '}';
    return out;
}

RequestHandler::RequestHandler(ConnectionPool& pool, NamedQueries& queries) : m_pool(pool), m_queries(queries) {}

Reply RequestHandler::handle(const Request& request)
{
    Reply reply;
    std::optional<ConnectionPool::Lease> lease;
    // Declared outside the try so the DbError handler can still reach the connection that failed.
    try {
        // Checked before a connection is leased, so an oversized request does not wait for one.
        if (request.parameters.size() > kMaxParameters)
            fail(LangFormValue(QStringLiteral("DServer"), QStringLiteral("TooManyParameters")));
        lease.emplace(m_pool.acquire());
        PooledConnection& c = **lease;
        const QString action = parameter(request, QLatin1String("P-action"));
        // login is the only action that needs no token; the action name is compared without regard
        // to case.
        if (action.compare(QLatin1String("login"), Qt::CaseInsensitive) == 0) {
            // A login answers with its token in the body, which HEAD drops: the token would live
            // for half an hour without anybody holding it.
            if (request.method.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0)
                fail(QStringLiteral("HEAD"));
            return login(c, request);
        }
        const Rights rights = checkToken(c, request);
        if (action.compare(QLatin1String("anitem"), Qt::CaseInsensitive) == 0)
            return anitem(c, rights, parameter(request, QLatin1String("V-partnumber")));
        // Any other action name, a missing P-action included, is looked up as a named query.
        return namedQuery(c, rights, action, request);
    } catch (const ServiceFailure& f) {
        reply.result = f.result;
        reply.body = FailureBody(f.message);
    } catch (const db::DbError& e) {
        // Only a lost connection is dropped; other database errors leave it in the pool.
        if (lease && e.isConnectionLost())
            (*lease)->drop();  // the next request opens it again
        reply.result = "32";
        reply.body = FailureBody(e.message(), QStringLiteral("EDatabaseError"));
    } catch (const std::exception& e) {
        reply.result = "32";
        reply.body = FailureBody(QString::fromUtf8(e.what()));
    }
    return reply;
}

Reply RequestHandler::login(PooledConnection& c, const Request& request)
{
    const QString name = parameter(request, QLatin1String("V-username"));
    const QString password = parameter(request, QLatin1String("V-password"));
    // The attempt is reserved before the database is asked; if the query throws, the destructor
    // frees the reservation without counting a failure.
    LoginThrottle::Attempt attempt(m_throttle, name, request.peerAddress);
    if (attempt.refused())
        fail(LangFormValue(QStringLiteral("DServer"), QStringLiteral("LoginTooSoon")));
    db::Connection& db = c.connection();
    db::ResultSet rs = db.query(QStringLiteral("select ID,UserName,PassWord from user where username=") + db::sql::text(db, name));
    if (!rs.next()) {
        // An unknown name is counted as a failed attempt, just as a wrong password is.
        attempt.failure();
        fail(TextByKey(QStringLiteral("InvalidUserName")));
    }
    const int id = int(rs.toInt64(0));
    const QString stored = rs.text(2);
    // Ends the result before further statements run on this connection.
    rs = db::ResultSet();
    bool needsRehash = false;
    if (!CheckPassword(password, stored, &needsRehash)) {
        attempt.failure();
        fail(TextByKey(QStringLiteral("InvalidPassWord")));
    }
    attempt.success();
    // The upgrade runs only after a successful check, with the password just verified.
    if (needsRehash)
        UpgradeStoredPassword(db, id, stored, password);
    const QString token = NewToken();
    db.exec(QStringLiteral("insert into login (userid,token) values (%1,%2)").arg(id).arg(db::sql::text(db, TokenDigest(token))));
    Reply reply;
    reply.body = "{\"token\":";
    appendJsonString(reply.body, token.toUtf8());
    reply.body += '}';
    // A second body with the token replaced by stars, kept beside the real one.
    reply.m_loggedBody = "{\"token\":\"***\"}";
    // onLogin runs after the token row is written, and only when one is set.
    if (onLogin)
        onLogin();
    return reply;
}

RequestHandler::Rights RequestHandler::checkToken(PooledConnection& c, const Request& request)
{
    const QString token = parameter(request, QLatin1String("V-token"));
    if (token.isNull())
        fail(LangFormValue(QStringLiteral("DServer"), QStringLiteral("plslogin")));
    const QString& peerAddress = request.peerAddress;
    const qint64 now = monotonicMs();
    {
        std::shared_lock lock(m_tokensMutex);
        const auto it = m_checkedTokens.constFind(token);
        // A token checked less than a second ago returns its cached rights without the throttle or
        // the database; the cache is keyed by the token itself, not its digest.
        if (it != m_checkedTokens.constEnd() && now - it->checkedMs < 1000)
            return it->rights;
    }
    const QString digest = TokenDigest(token);
    // The throttle is asked before the lookup, so an address past its free unknown tokens is
    // answered at once.
    if (!m_throttle.tokenCheckAllowed(peerAddress))
        fail(LangFormValue(QStringLiteral("DServer"), QStringLiteral("TokenTooSoon")));
    // A token expires when unused for more than 30 whole minutes (TIMESTAMPDIFF(MINUTE) > 30, that
    // is 31 minutes or more); the periodic cleanup deletes such rows, this check never accepts them.
    db::Connection& db = c.connection();
    const QString quoted = db::sql::text(db, digest);
    db::ResultSet rs = db.query(QStringLiteral("select u.HidePrice,u.HideSellingPrice,u.HideEncryptGoods,l.LoginTime<now() "
                                               "from login l join user u on u.ID=l.userid "
                                               "where l.token=%1 and l.LoginTime>now()-interval 31 minute")
                                    .arg(quoted));
    if (!rs.next()) {
        m_throttle.noteUnknownToken(peerAddress);
        fail(LangFormValue(QStringLiteral("DServer"), QStringLiteral("plslogin")), "48");
    }
    Rights rights;
    rights.hidePrice = rs.toInt64(0) != 0;
    rights.hideSellingPrice = rs.toInt64(1) != 0;
    rights.hideEncryptGoods = rs.toInt64(2) != 0;
    // The fourth column is true when the stored time is older than the current second.
    const bool renew = rs.toInt64(3) != 0;
    rs = db::ResultSet();
    // Each use extends the token's life to 30 minutes from now; within the same second the row
    // already says so and is not written again.
    if (renew)
        db.exec(QStringLiteral("update login set LoginTime=now() where token=%1").arg(quoted));
    std::lock_guard lock(m_tokensMutex);
    // Trimming starts only past 10000 entries and removes those a second old or more, which a
    // lookup no longer uses.
    if (m_checkedTokens.size() > 10000) {
        for (auto it = m_checkedTokens.begin(); it != m_checkedTokens.end();)
            it = now - it->checkedMs >= 1000 ? m_checkedTokens.erase(it) : std::next(it);
    }
    m_checkedTokens.insert(token, CheckedToken{rights, now});
    return rights;
}

QString RequestHandler::itemColumns(db::Connection& db)
{
    const qint64 now = monotonicMs();
    {
        std::lock_guard lock(m_columnsMutex);
        // The column list is reused for a minute; the query runs without the lock, so two threads
        // may both rebuild it and the later one's list is kept.
        if (!m_itemColumns.isEmpty() && now - m_itemColumnsMs < 60000)
            return m_itemColumns;
    }
    const QString list = ItemColumnList(db);
    std::lock_guard lock(m_columnsMutex);
    m_itemColumns = list;
    m_itemColumnsMs = now;
    return list;
}

Reply RequestHandler::anitem(PooledConnection& c, const Rights& rights, const QString& partNumber)
{
    db::Connection& db = c.connection();
    // limit 0,1 returns at most one item; false leaves ItemMasks to find an encrypt column by name
    // among the selected columns.
    return itemRows(c, rights,
                    QStringLiteral("select %1 from wz where partnumber=%2 limit 0,1").arg(itemColumns(db), db::sql::text(db, partNumber)),
                    false);
}

Reply RequestHandler::itemRows(PooledConnection& c, const Rights& rights, const QString& sql, bool lastColumnIsEncrypt)
{
    db::ResultSet rs = c.connection().query(sql);
    std::vector<db::FieldInfo> fields;
    // With lastColumnIsEncrypt the last column is not sent but still read for the mask: findItems
    // selects five columns, so four are shown and column 4 decides confidentiality.
    const int shown = rs.fieldCount() - (lastColumnIsEncrypt ? 1 : 0);
    for (int i = 0; i < shown; ++i)
        fields.push_back(rs.field(i));
    const ItemMasks masks(fields, rights.hidePrice, rights.hideSellingPrice, rights.hideEncryptGoods,
                          lastColumnIsEncrypt ? shown : -1);
    ResultRows rows{rs};
    bool truncated = false;
    Reply reply;
    reply.body = dataBody(rows, fields, masks, &truncated);
    reply.truncated = truncated;
    return reply;
}

Reply RequestHandler::findItems(const Request& request)
{
    Reply reply;
    try {
        ConnectionPool::Lease lease = m_pool.acquire();
        const Rights rights = checkToken(*lease, request);
        db::Connection& db = lease->connection();
        // The search text is trimmed; in the query below it is quoted with literal wildcards, so %
        // and _ match themselves, part numbers match from the start and names anywhere, at most 50
        // rows.
        const QString text = parameter(request, QLatin1String("q")).trimmed();
        // The names of confidential items are not searched for an operator who may not see them:
        // whether such an item came back would tell its name letter by letter.
        const QString sql = QStringLiteral("select PartNumber,Name,Unit,SellingPrice,encrypt from wz "
                                           "where PartNumber like %1 or (Name like %2%3) order by PartNumber limit 50")
                                .arg(db::sql::like(&db, text, db::sql::LikeShape::StartsWith, db::sql::Wildcards::Literal),
                                     db::sql::like(&db, text, db::sql::LikeShape::Contains, db::sql::Wildcards::Literal),
                                     rights.hideEncryptGoods ? QStringLiteral(" and ifnull(encrypt,0)=0") : QString());
        // true: the trailing encrypt column is hidden from the answer but drives the text masks.
        return itemRows(*lease, rights, sql, true);
    } catch (const ServiceFailure& f) {
        reply.result = f.result;
        reply.body = FailureBody(f.message);
    } catch (const db::DbError& e) {
        reply.result = "32";
        reply.body = FailureBody(e.message(), QStringLiteral("EDatabaseError"));
    } catch (const std::exception& e) {
        reply.result = "32";
        reply.body = FailureBody(QString::fromUtf8(e.what()));
    }
    return reply;
}

Reply RequestHandler::namedQuery(PooledConnection& c, const Rights& rights, const QString& action, const Request& request)
{
    const NamedQueries::Lookup lookup = m_queries.find(action);
    // A missing file and an unknown action fail with different messages; both answer "32".
    if (!lookup.fileExists)
        fail(QStringLiteral("WebSrv.ini %1 not found").arg(action));
    if (!lookup.query)
        fail(QStringLiteral("Action %1 not found").arg(action));
    const NamedQuery& q = *lookup.query;
    QList<db::BoundValue> values;
    values.reserve(q.markers.size());
    // Each marker takes the first parameter whose name equals its variable without regard to case,
    // so a variable used twice binds the same value twice. Example: for "limit [n]" a value "20"
    // binds the integer 20, "20x" binds text, and a quoted '[n]' always binds text.
    for (const NamedQuery::Marker& m : q.markers) {
        QString value;
        for (const auto& [key, v] : request.parameters)
            if (key.compare(m.name, Qt::CaseInsensitive) == 0) {
                value = v;
                break;
            }
        // A bare placeholder took the value as it stands ("limit [n]"): a whole number stays one.
        if (m.bare && wholeNumber().match(value).hasMatch())
            values.append(db::BoundValue::Integer(value.toLongLong()));
        else
            values.append(db::BoundValue::Text(value.toUtf8()));
    }
    // The statement comes from the leased connection by its prepared text; the rows are read from
    // it directly and finish() follows once the body is built.
    db::PreparedStatement& statement = c.statement(q.prepared);
    statement.execute(values);
    Reply reply;
    bool truncated = false;
    // A query that reads item columns shows them as anitem does.
    const ItemMasks masks(statement.fields(), rights.hidePrice, rights.hideSellingPrice, rights.hideEncryptGoods, -1);
    reply.body = dataBody(statement, statement.fields(), masks, &truncated);
    statement.finish();
    reply.truncated = truncated;
    return reply;
}

Reply RequestHandler::listQueries(const Request& request)
{
    Reply reply;
    try {
        ConnectionPool::Lease lease = m_pool.acquire();
        // Only a valid token is required; the rights themselves are not used here.
        checkToken(*lease, request);
        QByteArray out = "{\"queries\":[";
        bool first = true;
        // Queries come in the file's order, one entry per distinct action name.
        for (const auto& q : m_queries.all()) {
            if (!first)
                out += ',';
            first = false;
            out += "{\"name\":";
            appendJsonString(out, q->action.toUtf8());
            out += ",\"vars\":[";
            for (qsizetype i = 0; i < q->vars.size(); ++i) {
                if (i > 0)
                    out += ',';
                appendJsonString(out, q->vars[i].toUtf8());
            }
            out += "]}";
        }
        out += "]}";
        reply.body = out;
    } catch (const ServiceFailure& f) {
        reply.result = f.result;
        reply.body = FailureBody(f.message);
    } catch (const db::DbError& e) {
        reply.result = "32";
        reply.body = FailureBody(e.message(), QStringLiteral("EDatabaseError"));
    } catch (const std::exception& e) {
        reply.result = "32";
        reply.body = FailureBody(QString::fromUtf8(e.what()));
    }
    return reply;
}

}  // namespace dserver
