#include "dserver/http_service.h"

#include "core/log.h"
#include "dserver/guarded_server.h"
#include "dserver/request_handler.h"
#include "dserver/websrv_update.h"
#include "language/language.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <httplib.h>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace dserver {

namespace {

constexpr size_t kMaxBody = 1024 * 1024;

// The library listens with a backlog of 5: a burst of new connections beyond it has its SYNs
// dropped and retried by the client a second later. The servers listen again on the bound socket
// with the system's usual length (Linux accepts a second listen() to change it).
constexpr int kListenBacklog = 1024;

// Files the service needs besides its connections: database connections, log, pages, listening.
constexpr int kReservedFiles = 128;

// The connections the service can hold within the process's limit of open files, which is first
// raised to what the system allows (the usual soft limit of 1,024 is far below the connection
// limit: beyond it new connections could not even be accepted, nor a file or database opened).
int ConnectionsWithinFileLimit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 1024 - kReservedFiles;
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    if (files.rlim_cur == RLIM_INFINITY || files.rlim_cur > rlim_t(1) << 20)
        return 1 << 20;
    return std::max(16, int(files.rlim_cur) - kReservedFiles);
}

using PlainServer = GuardedServer<httplib::Server>;
using TlsServer = GuardedServer<httplib::SSLServer>;

void addFixedHeaders(httplib::Response& res)
{
    // Credentials are not announced: browsers refuse them together with the wildcard origin.
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Access-Control-Allow-Methods", "POST,GET");
    res.set_header("Access-Control-Expose-Headers", "P-Result,Server,P-Truncated");
    res.set_header("Server", "Songda HTTP-Server");
}

void sendJson(httplib::Response& res, const QByteArray& result, const QByteArray& body)
{
    res.status = 200;
    res.set_header("P-Result", result.toStdString());
    addFixedHeaders(res);
    res.set_content(body.constData(), size_t(body.size()), "application/json; charset=UTF-8");
}

// Whether a Content-Type names a form body: the media type without regard to letter case (HTTP
// does not care), with or without parameters such as the character set.
bool isFormBody(const std::string& contentType)
{
    const QByteArray type = QByteArray::fromStdString(contentType).trimmed().toLower();
    const QByteArray form = "application/x-www-form-urlencoded";
    if (!type.startsWith(form))
        return false;
    const QByteArray rest = type.mid(form.size()).trimmed();
    return rest.isEmpty() || rest.startsWith(';');
}

// The files of the mobile page, by the name after /m/.
struct PageFile {
    const char* name;
    const char* type;
};
constexpr PageFile kPageFiles[] = {
    {"index.html", "text/html; charset=UTF-8"},
    {"app.js", "application/javascript; charset=UTF-8"},
    {"style.css", "text/css; charset=UTF-8"},
};

// A connection's bytes held in memory, for answerRaw().
class MemoryStream : public httplib::Stream {
public:
    explicit MemoryStream(const QByteArray& in) : m_in(in) {}
    bool is_readable() const override { return m_at < m_in.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override
    {
        const size_t n = std::min(size, size_t(m_in.size() - m_at));
        memcpy(ptr, m_in.constData() + m_at, n);
        m_at += qsizetype(n);
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        m_out.append(ptr, qsizetype(size));
        return ssize_t(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = kDefaultPort;
    }
    socket_t socket() const override { return INVALID_SOCKET; }
    const QByteArray& written() const { return m_out; }

private:
    const QByteArray& m_in;
    qsizetype m_at = 0;
    QByteArray m_out;
};

}  // namespace

struct HttpService::Impl {
    ServiceSettings settings;
    QString folder;
    std::atomic<bool> logEnabled{false};
    std::atomic<bool> requestLogEnabled{true};
    std::mutex sinkMutex;
    std::function<void(const QString&)> sink;

    std::unique_ptr<ConnectionPool> pool;
    std::unique_ptr<NamedQueries> queries;
    std::unique_ptr<RequestHandler> handler;
    std::unique_ptr<httplib::Server> server;
    std::unique_ptr<PlainServer> rawServer;  // answerRaw()'s: the routes without a listening socket
    std::thread listener;
    std::atomic<bool> listenerDone{false};
    std::atomic<bool> active{false};
    int boundPort = 0;
    bool tls = false;
    QString lastError;  // of the last start

    std::thread janitor;  // deletes expired tokens once a minute
    std::mutex janitorMutex;
    std::condition_variable janitorWake;
    bool janitorStop = false;

    std::atomic<bool> refreshing{false};
    std::thread refresher;

    HttpService* owner = nullptr;

    void serve(const httplib::Request& req, httplib::Response& res, const httplib::Params* bodyParams);
    void serveWithBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    void servePage(const httplib::Request& req, httplib::Response& res);
    // The answer to a request with more parameters than kMaxParameters.
    void serveTooMany(const httplib::Request& req, httplib::Response& res, size_t count);
    // The handlers of every request: the same for the listening server and for answerRaw().
    void installRoutes(httplib::Server& server);
    void startRefresh();
    // A start that failed: its reason is kept for the caller and always reaches the program's log,
    // also with logging off (the window would otherwise show nothing at all).
    void startFailed(const QString& line, const QString& reason);
};

HttpService::HttpService(ServiceSettings settings, QString programFolder) : d(std::make_unique<Impl>())
{
    d->settings = std::move(settings);
    d->folder = programFolder.endsWith(u'/') ? programFolder : programFolder + u'/';
    d->owner = this;
    d->queries = std::make_unique<NamedQueries>(d->folder + QStringLiteral("websrv.ini"));
}

HttpService::~HttpService()
{
    stop();
    if (d->refresher.joinable())
        d->refresher.join();
}

void HttpService::setLogEnabled(bool on)
{
    d->logEnabled = on;
}

void HttpService::setRequestLogEnabled(bool on)
{
    d->requestLogEnabled = on;
}

void HttpService::setLogSink(std::function<void(const QString&)> sink)
{
    std::lock_guard lock(d->sinkMutex);
    d->sink = std::move(sink);
}

void HttpService::log(const QString& text)
{
    if (!d->logEnabled)
        return;
    WriteLog(text);
    std::lock_guard lock(d->sinkMutex);
    if (d->sink)
        d->sink(text);
}

QString HttpService::lastError() const
{
    return d->lastError;
}

void HttpService::Impl::startFailed(const QString& line, const QString& reason)
{
    lastError = reason;
    if (!logEnabled)
        WriteLog(line);
    owner->log(line);
}

bool HttpService::isActive() const
{
    return d->active;
}

int HttpService::port() const
{
    return d->boundPort;
}

bool HttpService::encrypted() const
{
    return d->tls;
}

bool HttpService::start()
{
    if (d->active)
        return true;
    d->lastError.clear();
    const ServiceSettings& s = d->settings;
    // The workers, the periodic token cleanup and the refresh of websrv.ini.
    d->pool = std::make_unique<ConnectionPool>(ServiceConnectParams(s.database, s.statementSeconds), s.workers, s.workers + 2);
    try {
        ConnectionPool::Lease lease = d->pool->acquire();
        lease->connection().query(QStringLiteral("select token from login limit 0"));
    } catch (const std::exception& e) {
        log(QStringLiteral("Connect database failed."));
        d->lastError = QString::fromUtf8(e.what());
        WriteLog(QStringLiteral("HTTP service: %1").arg(d->lastError));
        d->pool.reset();
        return false;
    }
    // A named query the database refuses to prepare (a placeholder where no value may stand, two
    // statements in one) is reported now, not first to a client.
    try {
        ConnectionPool::Lease lease = d->pool->acquire();
        for (const auto& q : d->queries->all()) {
            try {
                lease->statement(q->prepared);
            } catch (const db::DbError& e) {
                const QString line = QStringLiteral("websrv.ini [%1] cannot be used: %2").arg(q->action, e.message());
                WriteLog(line);
                log(line);
            }
        }
    } catch (const std::exception&) {
    }
    d->handler = std::make_unique<RequestHandler>(*d->pool, *d->queries);
    d->handler->onLogin = [impl = d.get()] { impl->startRefresh(); };

    d->tls = !s.certFile.isEmpty() && !s.keyFile.isEmpty();
    if (d->tls)
        d->server = std::make_unique<TlsServer>(s.certFile.toLocal8Bit().constData(), s.keyFile.toLocal8Bit().constData());
    else
        d->server = std::make_unique<PlainServer>();
    httplib::Server& server = *d->server;
    if (!server.is_valid()) {
        const QString reason = QStringLiteral("the certificate or key cannot be read");
        d->startFailed(QStringLiteral("Exception %1 in Activate. Error is:\"%2\".").arg(QStringLiteral("ESSLError"), reason), reason);
        d->server.reset();
        d->pool.reset();
        return false;
    }
    // The answer a connection gets when no worker can take it, written by the dispatcher at once.
    std::string busy;
    {
        httplib::Response r;
        sendJson(r, "32", FailureBody(LangFormValue(QStringLiteral("DServer"), QStringLiteral("ServiceBusy"))));
        busy = "HTTP/1.1 200 OK\r\n";
        for (const auto& [name, value] : r.headers)
            busy += name + ": " + value + "\r\n";
        busy += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n" + r.body;
    }
    ConnectionLimits limits;
    limits.maxConnections = std::min(s.maxConnections, ConnectionsWithinFileLimit());
    const int workers = s.workers;
    const int queueLength = s.queueLength;
    auto install = [&](auto& guarded) {
        guarded.limits = limits;
        guarded.new_task_queue = [&guarded, workers, queueLength, busy] {
            BoundedPool::Options o;
            guarded.describe(o);
            o.workers = workers;
            o.queueLength = queueLength;
            o.busyResponse = busy;
            o.workerStart = [] { ConnectionPool::KeepConnectionOnThisThread(); };
            return new BoundedPool(std::move(o));
        };
    };
    if (d->tls)
        install(static_cast<TlsServer&>(server));
    else
        install(static_cast<PlainServer&>(server));
    // Address reuse for a quick restart, but not SO_REUSEPORT (the library's default): with it a
    // second service on the same port would start without error and take half the connections.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    // Announced in every answer's Keep-Alive header: what the connection loop keeps to.
    server.set_keep_alive_timeout((limits.idleMs + 999) / 1000);
    server.set_keep_alive_max_count(size_t(limits.requestsPerConnection));
    server.set_tcp_nodelay(true);
    d->installRoutes(server);

    const std::string host = s.bindAddress.isEmpty() ? std::string("0.0.0.0") : s.bindAddress.toStdString();
    bool bound = false;
    if (s.port == 0) {
        d->boundPort = server.bind_to_any_port(host);
        bound = d->boundPort > 0;
    } else {
        bound = server.bind_to_port(host, s.port);
        d->boundPort = s.port;
    }
    if (!bound) {
        const QString reason = QStringLiteral("Could not bind socket %1:%2").arg(QString::fromStdString(host)).arg(s.port);
        d->startFailed(QStringLiteral("Exception %1 in Activate. Error is:\"%2\".").arg(QStringLiteral("EIdCouldNotBindSocket"), reason), reason);
        d->server.reset();
        d->pool.reset();
        return false;
    }
    if (d->tls)
        static_cast<TlsServer&>(server).widenBacklog(kListenBacklog);
    else
        static_cast<PlainServer&>(server).widenBacklog(kListenBacklog);
    d->active = true;
    d->listenerDone = false;
    d->listener = std::thread([impl = d.get()] {
        impl->server->listen_after_bind();
        impl->listenerDone = true;
    });
    // The library's stop() does nothing before its loop runs, and the loop would then never end:
    // start returns only once the server is running, so that a stop right after always stops it.
    while (!server.is_running() && !d->listenerDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    log(QStringLiteral("Listening for HTTP connections on %1:%2.").arg(QString::fromStdString(host)).arg(d->boundPort));
    if (!d->tls)
        log(QStringLiteral("The service is not encrypted: set [httpsrv] CertFile and KeyFile for HTTPS."));

    {
        std::lock_guard lock(d->janitorMutex);
        d->janitorStop = false;
    }
    d->janitor = std::thread([this] {
        std::unique_lock lock(d->janitorMutex);
        while (!d->janitorWake.wait_for(lock, std::chrono::minutes(1), [this] { return d->janitorStop; })) {
            lock.unlock();
            deleteExpiredTokens();
            lock.lock();
        }
    });
    return true;
}

void HttpService::stop()
{
    if (!d->active)
        return;
    d->server->stop();
    if (d->listener.joinable())
        d->listener.join();
    {
        std::lock_guard lock(d->janitorMutex);
        d->janitorStop = true;
    }
    d->janitorWake.notify_all();
    if (d->janitor.joinable())
        d->janitor.join();
    d->server.reset();
    d->handler.reset();
    d->pool.reset();
    d->active = false;
    log(QStringLiteral("Stop listening."));
}

QByteArray HttpService::answerRaw(const QByteArray& request)
{
    if (!d->handler) {
        const ServiceSettings& s = d->settings;
        d->pool = std::make_unique<ConnectionPool>(ServiceConnectParams(s.database, s.statementSeconds), 1, 2);
        d->handler = std::make_unique<RequestHandler>(*d->pool, *d->queries);
    }
    if (!d->rawServer) {
        d->rawServer = std::make_unique<PlainServer>();
        d->installRoutes(*d->rawServer);
    }
    MemoryStream stream(request);
    d->rawServer->answer(stream);
    return stream.written();
}

void HttpService::deleteExpiredTokens()
{
    if (!d->pool)
        return;
    try {
        ConnectionPool::Lease lease = d->pool->acquire();
        // Idle for more than 30 whole minutes (TIMESTAMPDIFF(MINUTE, LoginTime, now()) > 30).
        lease->connection().exec(QStringLiteral("delete from login where LoginTime<=now()-interval 31 minute"));
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("HTTP service: expired tokens not deleted: %1").arg(QString::fromUtf8(e.what())));
    }
}

void HttpService::forgetFailedAttempts()
{
    if (d->handler)
        d->handler->resetThrottle();
}

void HttpService::refreshNamedQueries()
{
    const ServiceSettings& s = d->settings;
    if (s.updateUrl.isEmpty())
        return;
    const UpdateOutcome outcome = UpdateSignedFile(s.updateUrl, s.updatePublicKey, s.updateCaFile, d->folder + QStringLiteral("websrv.ini"));
    d->queries->invalidate();
    if (!d->logEnabled)
        WriteLog(outcome.message);  // the update is always worth a line, logging on or off
    log(outcome.message);
}

void HttpService::Impl::startRefresh()
{
    if (settings.updateUrl.isEmpty() || refreshing.exchange(true))
        return;
    if (refresher.joinable())
        refresher.join();
    refresher = std::thread([this] {
        owner->refreshNamedQueries();
        refreshing = false;
    });
}

void HttpService::Impl::installRoutes(httplib::Server& server)
{
    server.set_payload_max_length(kMaxBody);
    // Requests without a body are answered before the library's routing (no pattern matching);
    // those with one come to the content-reader handlers, which read the body themselves: the
    // library would refuse a form body over 8 KB before the 1 MB limit is ever looked at.
    server.set_pre_routing_handler([impl = this](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Transfer-Encoding") || (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0"))
            return httplib::Server::HandlerResponse::Unhandled;
        impl->serve(req, res, nullptr);
        return httplib::Server::HandlerResponse::Handled;
    });
    const httplib::Server::HandlerWithContentReader withBody =
        [impl = this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
            impl->serveWithBody(req, res, reader);
        };
    const std::string anyPath = ".*";
    server.Post(anyPath, withBody).Put(anyPath, withBody).Patch(anyPath, withBody).Delete(anyPath, withBody);
    // A GET or OPTIONS that carries a body anyway (the library has read it).
    const httplib::Server::Handler withoutReader = [impl = this](const httplib::Request& req, httplib::Response& res) {
        impl->serve(req, res, nullptr);
    };
    server.Get(anyPath, withoutReader).Options(anyPath, withoutReader);
    // What the server answers itself (a malformed request) still carries the service's headers
    // and a failure body.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;  // the handler's own answer (a page not found)
        const int status = res.status;
        sendJson(res, "32", FailureBody(status == 413 ? LangFormValue(QStringLiteral("DServer"), QStringLiteral("RequestTooLarge"))
                                                      : QStringLiteral("HTTP %1").arg(status)));
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        QString what = QStringLiteral("unknown");
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = QString::fromUtf8(e.what());
        } catch (...) {
        }
        WriteLog(QStringLiteral("HTTP service: a request failed: %1").arg(what));
        res.headers.clear();
        sendJson(res, "32", FailureBody(what));
    });
}

void HttpService::Impl::servePage(const httplib::Request& req, httplib::Response& res)
{
    std::string name = req.path.substr(2);  // after "/m"
    if (name.empty() || name == "/") {
        if (name.empty()) {  // "/m": the page's relative links need the folder form
            res.status = 301;
            res.set_header("Location", "/m/");
            return;
        }
        name = "/index.html";
    }
    name = name.substr(1);
    for (const PageFile& f : kPageFiles) {
        if (name != f.name)
            continue;
        QFile file(folder + QStringLiteral("m/") + QLatin1String(f.name));
        if (!file.open(QIODevice::ReadOnly))
            break;
        const QByteArray content = file.readAll();
        res.status = 200;
        addFixedHeaders(res);
        res.set_header("Cache-Control", "no-cache");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_content(content.constData(), size_t(content.size()), f.type);
        return;
    }
    res.status = 404;
    addFixedHeaders(res);
    res.set_content("Not found", "text/plain; charset=UTF-8");
}

void HttpService::Impl::serveWithBody(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader)
{
    std::string body;
    const bool read = reader([&body](const char* data, size_t length) {
        if (body.size() + length > kMaxBody)
            return false;
        body.append(data, length);
        return true;
    });
    if (!read) {
        // Too large, or the client stopped sending: what is left of the body is never read, so the
        // connection cannot carry another request.
        CloseAfterResponse();
        const bool tooLarge = res.status == 413 || body.size() >= kMaxBody;
        res.headers.clear();
        sendJson(res, "32", FailureBody(tooLarge ? LangFormValue(QStringLiteral("DServer"), QStringLiteral("RequestTooLarge"))
                                                 : QStringLiteral("HTTP 400")));
        res.set_header("Connection", "close");
        return;
    }
    httplib::Params params;
    if (isFormBody(req.get_header_value("Content-Type"))) {
        // Far more parameters than a request may have are not parsed at all (a megabyte of them
        // would cost many times that in memory before being refused).
        const size_t separators = size_t(std::count(body.begin(), body.end(), '&'));
        if (separators >= size_t(kMaxParameters)) {
            serveTooMany(req, res, separators + 1);
            return;
        }
        httplib::detail::parse_query_text(body, params);
    }
    serve(req, res, &params);
}

void HttpService::Impl::serveTooMany(const httplib::Request& req, httplib::Response& res, size_t count)
{
    const QByteArray body = FailureBody(LangFormValue(QStringLiteral("DServer"), QStringLiteral("TooManyParameters")));
    if (logEnabled && requestLogEnabled) {
        owner->log(QStringLiteral("Command %1 %2 received from %3:%4")
                       .arg(LoggedText(QString::fromStdString(req.method)), LoggedText(QString::fromStdString(req.path)),
                            QString::fromStdString(req.remote_addr))
                       .arg(req.remote_port));
        owner->log(QStringLiteral("Query String Parameters: %1, not read").arg(count));
        owner->log(QStringLiteral("Response:") + LoggedResponse(body));
    }
    sendJson(res, "32", body);
}

void HttpService::Impl::serve(const httplib::Request& req, httplib::Response& res, const httplib::Params* bodyParams)
{
    // Beyond the limit the parameters are neither logged (a line each) nor made into a request.
    const size_t count = req.params.size() + (bodyParams ? bodyParams->size() : 0);
    if (count > size_t(kMaxParameters)) {
        serveTooMany(req, res, count);
        return;
    }
    Request request;
    request.method = QString::fromStdString(req.method);
    request.path = QString::fromStdString(req.path);
    request.peerAddress = QString::fromStdString(req.remote_addr);
    request.peerPort = req.remote_port;
    bool hasAction = false;
    for (const httplib::Params* params : {&req.params, bodyParams}) {
        if (!params)
            continue;
        for (const auto& [key, value] : *params) {
            const QString name = QString::fromStdString(key);
            hasAction = hasAction || name.compare(QLatin1String("P-action"), Qt::CaseInsensitive) == 0;
            request.parameters.append({name, QString::fromStdString(value)});
        }
    }
    const bool logging = logEnabled && requestLogEnabled;
    if (logging) {
        owner->log(QStringLiteral("Command %1 %2 received from %3:%4")
                       .arg(LoggedText(request.method), LoggedText(request.path), request.peerAddress)
                       .arg(request.peerPort));
        owner->log(QStringLiteral("Query String Parameters:"));
        for (const auto& [name, value] : request.parameters)
            owner->log(LoggedText(name) + u':' + LoggedText(LoggedParameterValue(name, value)));
    }
    if (req.method == "OPTIONS" && !hasAction) {  // a browser's preflight
        res.status = 200;
        addFixedHeaders(res);
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        return;
    }
    const bool pagePath = req.path == "/m" || req.path.rfind("/m/", 0) == 0;
    const bool pageData = req.path == "/m/queries.json" || req.path == "/m/items.json";
    if (!hasAction && pagePath && !pageData && (req.method == "GET" || req.method == "HEAD")) {
        servePage(req, res);
        return;
    }
    Reply reply;
    // The page itself posts its token (GET stays for other clients).
    if (!hasAction && pageData && (req.method == "GET" || req.method == "HEAD" || req.method == "POST"))
        reply = req.path == "/m/queries.json" ? handler->listQueries(request) : handler->findItems(request);
    else
        reply = handler->handle(request);
    sendJson(res, reply.result, reply.body);
    if (reply.truncated)
        res.set_header("P-Truncated", std::to_string(kMaxRows));
    if (logging)
        owner->log(QStringLiteral("Response:") + LoggedResponse(reply.loggedBody()));
}

}  // namespace dserver
