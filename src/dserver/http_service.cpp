#include "dserver/http_service.h"

#include "core/log.h"
#include "dserver/request_handler.h"
#include "dserver/websrv_update.h"
#include "language/language.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace dserver {

namespace {

// Set on the thread that answers connections the workers cannot take: its requests get a quick
// "busy" answer instead of waiting.
thread_local bool t_overloaded = false;

// A fixed number of workers with a bounded queue of waiting connections. Connections beyond the
// queue go to one small answering thread with a bounded queue of its own, which tells the client
// that the service is busy; only past that (a flood) is a connection answered on the accepting
// thread itself, still without touching the database.
class BoundedPool : public httplib::TaskQueue {
public:
    BoundedPool(int workers, int queueLength) : m_capacity(size_t(queueLength))
    {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { run(m_jobs, m_capacity, false); });
        m_threads.emplace_back([this] { run(m_overflow, kOverflowCapacity, true); });
    }
    ~BoundedPool() override = default;

    void enqueue(std::function<void()> fn) override
    {
        {
            std::unique_lock lock(m_mutex);
            // A job a waiting worker is about to take does not count against the queue.
            if (m_jobs.size() < m_capacity + m_idleWorkers) {
                m_jobs.push_back(std::move(fn));
                m_wake.notify_all();
                return;
            }
            if (m_overflow.size() < kOverflowCapacity) {
                m_overflow.push_back(std::move(fn));
                m_wake.notify_all();
                return;
            }
        }
        t_overloaded = true;
        fn();
        t_overloaded = false;
    }

    void shutdown() override
    {
        {
            std::unique_lock lock(m_mutex);
            m_shutdown = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    static constexpr size_t kOverflowCapacity = 256;

    void run(std::deque<std::function<void()>>& queue, size_t, bool overloaded)
    {
        t_overloaded = overloaded;
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(m_mutex);
                if (!overloaded)
                    ++m_idleWorkers;
                m_wake.wait(lock, [&] { return !queue.empty() || m_shutdown; });
                if (!overloaded)
                    --m_idleWorkers;
                if (queue.empty())
                    return;
                fn = std::move(queue.front());
                queue.pop_front();
            }
            fn();
        }
    }

    size_t m_capacity;
    size_t m_idleWorkers = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::deque<std::function<void()>> m_overflow;
    std::vector<std::thread> m_threads;
    bool m_shutdown = false;
};

constexpr size_t kMaxBody = 1024 * 1024;

// The library listens with a backlog of 5: a burst of new connections beyond it has its SYNs
// dropped and retried by the client a second later. The servers below listen again on the bound
// socket with the system's usual length (Linux accepts a second listen() to change it).
constexpr int kListenBacklog = 1024;

class PlainServer : public httplib::Server {
public:
    void widenBacklog() { ::listen(svr_sock_, kListenBacklog); }
};

class TlsServer : public httplib::SSLServer {
public:
    using httplib::SSLServer::SSLServer;
    void widenBacklog() { ::listen(svr_sock_, kListenBacklog); }
};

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

}  // namespace

struct HttpService::Impl {
    ServiceSettings settings;
    QString folder;
    std::atomic<bool> logEnabled{false};
    std::mutex sinkMutex;
    std::function<void(const QString&)> sink;

    std::unique_ptr<ConnectionPool> pool;
    std::unique_ptr<NamedQueries> queries;
    std::unique_ptr<RequestHandler> handler;
    std::unique_ptr<httplib::Server> server;
    std::thread listener;
    std::atomic<bool> listenerDone{false};
    std::atomic<bool> active{false};
    int boundPort = 0;
    bool tls = false;

    std::thread janitor;  // deletes expired tokens once a minute
    std::mutex janitorMutex;
    std::condition_variable janitorWake;
    bool janitorStop = false;

    std::atomic<bool> refreshing{false};
    std::thread refresher;

    HttpService* owner = nullptr;

    void serve(const httplib::Request& req, httplib::Response& res);
    void servePage(const httplib::Request& req, httplib::Response& res);
    void startRefresh();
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
    const ServiceSettings& s = d->settings;
    d->pool = std::make_unique<ConnectionPool>(s.database, s.workers);
    try {
        ConnectionPool::Lease lease = d->pool->acquire();
        lease->connection().query(QStringLiteral("select token from login limit 0"));
    } catch (const std::exception& e) {
        log(QStringLiteral("Connect database failed."));
        WriteLog(QStringLiteral("HTTP service: %1").arg(QString::fromUtf8(e.what())));
        d->pool.reset();
        return false;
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
        log(QStringLiteral("Exception %1 in Activate. Error is:\"%2\".")
                .arg(QStringLiteral("ESSLError"), QStringLiteral("the certificate or key cannot be read")));
        d->server.reset();
        d->pool.reset();
        return false;
    }
    const int workers = s.workers;
    const int queueLength = s.queueLength;
    server.new_task_queue = [workers, queueLength] { return new BoundedPool(workers, queueLength); };
    // Address reuse for a quick restart, but not SO_REUSEPORT (the library's default): with it a
    // second service on the same port would start without error and take half the connections.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_payload_max_length(kMaxBody);
    server.set_read_timeout(10, 0);
    server.set_write_timeout(10, 0);
    server.set_keep_alive_timeout(5);
    server.set_keep_alive_max_count(100);
    server.set_tcp_nodelay(true);
    // Every method and path reaches the one handler (after the server has read a form body).
    const httplib::Server::Handler serve = [impl = d.get()](const httplib::Request& req, httplib::Response& res) {
        impl->serve(req, res);
    };
    const std::string anyPath = ".*";
    server.Get(anyPath, serve).Post(anyPath, serve).Put(anyPath, serve).Patch(anyPath, serve).Delete(anyPath, serve).Options(anyPath, serve);
    // What the server answers itself (a body over the limit, a malformed request) still carries
    // the service's headers and a failure body.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;  // the handler's own answer (a page not found)
        const int status = res.status;
        sendJson(res, "32", FailureBody(status == 413 ? LangFormValue(QStringLiteral("DServer"), QStringLiteral("RequestTooLarge"))
                                                      : QStringLiteral("HTTP %1").arg(status)));
        return httplib::Server::HandlerResponse::Handled;
    }));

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
        log(QStringLiteral("Exception %1 in Activate. Error is:\"%2\".")
                .arg(QStringLiteral("EIdCouldNotBindSocket"), QStringLiteral("Could not bind socket %1:%2").arg(QString::fromStdString(host)).arg(s.port)));
        d->server.reset();
        d->pool.reset();
        return false;
    }
    if (d->tls)
        static_cast<TlsServer&>(server).widenBacklog();
    else
        static_cast<PlainServer&>(server).widenBacklog();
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

void HttpService::refreshNamedQueries()
{
    const ServiceSettings& s = d->settings;
    if (s.updateUrl.isEmpty())
        return;
    const UpdateOutcome outcome = UpdateSignedFile(s.updateUrl, s.updatePublicKey, s.updateCaFile, d->folder + QStringLiteral("websrv.ini"));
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

void HttpService::Impl::serve(const httplib::Request& req, httplib::Response& res)
{
    Request request;
    request.method = QString::fromStdString(req.method);
    request.path = QString::fromStdString(req.path);
    request.peerAddress = QString::fromStdString(req.remote_addr);
    request.peerPort = req.remote_port;
    bool hasAction = false;
    for (const auto& [key, value] : req.params) {
        const QString name = QString::fromStdString(key);
        hasAction = hasAction || name.compare(QLatin1String("P-action"), Qt::CaseInsensitive) == 0;
        request.parameters.append({name, QString::fromStdString(value)});
    }
    const bool logging = logEnabled;
    if (logging) {
        owner->log(QStringLiteral("Command %1 %2 received from %3:%4")
                       .arg(request.method, request.path, request.peerAddress)
                       .arg(request.peerPort));
        owner->log(QStringLiteral("Query String Parameters:"));
        for (const auto& [name, value] : request.parameters)
            owner->log(name + u':' + LoggedParameterValue(name, value));
    }
    const bool pagePath = req.path == "/m" || req.path.rfind("/m/", 0) == 0;
    if (!hasAction && pagePath && (req.method == "GET" || req.method == "HEAD")) {
        if (req.path == "/m/queries.json" || req.path == "/m/items.json") {
            const Reply reply = req.path == "/m/queries.json" ? handler->listQueries(request) : handler->findItems(request);
            sendJson(res, reply.result, reply.body);
        } else {
            servePage(req, res);
        }
        return;
    }
    if (req.method == "OPTIONS") {  // a browser's preflight
        res.status = 200;
        addFixedHeaders(res);
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        return;
    }
    Reply reply;
    if (t_overloaded) {
        reply.result = "32";
        reply.body = FailureBody(LangFormValue(QStringLiteral("DServer"), QStringLiteral("ServiceBusy")));
        res.set_header("Connection", "close");
    } else {
        reply = handler->handle(request);
    }
    sendJson(res, reply.result, reply.body);
    if (reply.truncated)
        res.set_header("P-Truncated", std::to_string(kMaxRows));
    if (logging)
        owner->log(QStringLiteral("Response:") + QString::fromUtf8(reply.loggedBody()));
}

}  // namespace dserver
