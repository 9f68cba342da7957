#pragma once
// The answer to one request of a mobile client: login, the token check, "anitem" and the named
// queries of websrv.ini. Free of HTTP: the service hands in the parameters and sends the reply.
#include "dserver/connection_pool.h"
#include "dserver/login_throttle.h"
#include "dserver/named_queries.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QHash>

#include <functional>
#include <mutex>
#include <shared_mutex>

namespace dserver {

// Rows in one answer at most; a longer result is cut and the reply says so.
inline constexpr int kMaxRows = 10000;
// Request parameters at most.
inline constexpr int kMaxParameters = 1000;

struct Request {
    QString method;
    QString path;
    QString peerAddress;
    int peerPort = 0;
    QList<QPair<QString, QString>> parameters;  // in request order, names as sent
};

struct Reply {
    QByteArray result = "0";  // the P-Result header: "0", "48" or "32"
    QByteArray body;
    bool truncated = false;  // more than kMaxRows rows
    // The body as the log may show it (the token of a login replaced by "***").
    QByteArray loggedBody() const { return m_loggedBody.isNull() ? body : m_loggedBody; }
    QByteArray m_loggedBody;
};

// "***" for the values of secret parameters (passwords, tokens), the value itself otherwise.
QString LoggedParameterValue(const QString& name, const QString& value);

// A text from outside as one log line: control characters written as \n, \r, \t or \xNN (a
// client cannot forge log lines), at most 200 characters ("…" marks the cut).
QString LoggedText(const QString& text);
// The first kilobyte of an answer body, as LoggedText writes it (without the 200-character cut).
QString LoggedResponse(const QByteArray& body);

// A new token: 128 bits from the system's random source written as a version-4 UUID (36
// characters), so that no token can be derived from another one.
QString NewToken();
// What the login table keeps of a token: the base64url text of its SHA-256, cut to 36 characters.
// Whoever can read the table cannot use what is there as a token.
QString TokenDigest(const QString& token);

// anitem's select list: every column of wz, binary ones (the pictures) as empty texts, so that
// the answer keeps its columns without megabytes of binary data. Throws db::DbError.
QString ItemColumnList(db::Connection& connection);

// The failure body: {"msg":…,"stack":…}.
QByteArray FailureBody(const QString& message, const QString& kind = QStringLiteral("Exception"));

class RequestHandler {
public:
    RequestHandler(ConnectionPool& pool, NamedQueries& queries);
    // Called after every successful login (the refresh of websrv.ini).
    std::function<void()> onLogin;

    Reply handle(const Request& request);
    // The named queries and their variables as JSON for the mobile page ({"queries":[…]}); needs
    // a valid token like any action.
    Reply listQueries(const Request& request);
    // Items whose code starts with, or whose name holds, the parameter "q" (at most 50), masked as
    // anitem masks, for the mobile page's search by name.
    Reply findItems(const Request& request);
    // Forgets the failed logins and unknown tokens counted so far.
    void resetThrottle() { m_throttle.reset(); }

private:
    struct Rights {
        bool hidePrice = false;
        bool hideSellingPrice = false;
        bool hideEncryptGoods = false;
    };
    Reply login(PooledConnection& c, const Request& request);
    // The operator behind the request's V-token: "32" plslogin without one, "48" for an unknown
    // or expired token.
    Rights checkToken(PooledConnection& c, const Request& request);
    // The item statement's select list: every column of wz, pictures as empty texts (the answer
    // keeps its columns without megabytes of binary data); read again once a minute.
    QString itemColumns(db::Connection& c);
    Reply anitem(PooledConnection& c, const Rights& rights, const QString& partNumber);
    // The rows of an item statement with the masks of the operator's rights; with
    // lastColumnIsEncrypt the statement's last column is the item's `encrypt` flag, used for the
    // masks and not answered.
    Reply itemRows(PooledConnection& c, const Rights& rights, const QString& sql, bool lastColumnIsEncrypt);
    // The rows of a named query, with anitem's masks on the item columns it reads.
    Reply namedQuery(PooledConnection& c, const Rights& rights, const QString& action, const Request& request);

    ConnectionPool& m_pool;
    NamedQueries& m_queries;
    LoginThrottle m_throttle;

    // Tokens checked in the database within the last second, with their rights: a client sending
    // request after request needs one check a second, not one per request. The expiry stays 30
    // minutes to within that second.
    struct CheckedToken {
        Rights rights;
        qint64 checkedMs = 0;
    };
    std::shared_mutex m_tokensMutex;  // many readers at once; a writer once a second
    QHash<QString, CheckedToken> m_checkedTokens;

    std::mutex m_columnsMutex;
    QString m_itemColumns;
    qint64 m_itemColumnsMs = 0;
};

}  // namespace dserver
