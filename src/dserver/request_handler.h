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

#include <functional>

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

private:
    struct Rights {
        bool hidePrice = false;
        bool hideSellingPrice = false;
        bool hideEncryptGoods = false;
    };
    Reply login(PooledConnection& c, const Request& request);
    Rights checkToken(PooledConnection& c, const QString& token);
    Reply anitem(PooledConnection& c, const Rights& rights, const QString& partNumber);
    // The rows of an item statement with the masks of the operator's rights; with
    // lastColumnIsEncrypt the statement's last column is the item's `encrypt` flag, used for the
    // masks and not answered.
    Reply itemRows(PooledConnection& c, const Rights& rights, const QString& sql, bool lastColumnIsEncrypt);
    Reply namedQuery(PooledConnection& c, const QString& action, const Request& request);

    ConnectionPool& m_pool;
    NamedQueries& m_queries;
    LoginThrottle m_throttle;
};

}  // namespace dserver
