// The dynamic server under load: wrk with 64 connections against a named query returning 20 rows
// and against anitem, each compared with a bare MariaDB Connector/C loop running the same
// statements over 16 connections in the same run.
// The same statements: the service asks the database about a token at most once a second (its
// token cache) and renews the token's time at most once a second; the bare loop does exactly that
// too (one check a second shared by its threads, with the renewal when the row says so), and then
// runs the request's own statement: the named query prepared once per connection, anitem's text
// statement with the service's select list (pictures as empty texts).
// The timed wrk run has no Lua script: a response() callback makes wrk copy every answer into Lua
// and costs CPU on the same two cores the service and the database share. The P-Result of the
// answers is counted in a separate short run with the script.
// First two "HTTP floors" are printed: a trivial cpp-httplib server with a fixed answer under the
// same wrk, and a raw epoll loop that only counts request ends and writes a fixed answer, about the
// least HTTP can cost. Then, for each case, ours and bare, and a "lean" service: one thread, the
// bare side's statement on 16 connections driven by fibers, no parsing, no checks (see
// lean_service.h), a reference point for any service over this database on this machine, with its
// own ratio; ours is shown as a share of it. Prints requests/s, p50 and p99 for each side and "NAME: ratio=R" with
// R = bare/ours (lower is better). SONGDA_BENCH_SECONDS shortens the 20 s of each side;
// SONGDA_BENCH_WORKERS sets the service's worker count (default 16).
#include "bench_support.h"
#include "dserver_bench_io.h"
#include "lean_service.h"

#include "core/app_paths.h"
#include "core/db/sql.h"
#include "core/settings.h"
#include "dserver/http_service.h"
#include "dserver/request_handler.h"
#include "dserver/service_settings.h"
#include "users/password_hash.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <mysql.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace {

constexpr int kBareConnections = 16;
constexpr int kWrkConnections = 64;

struct Figures {
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
    long long failures = 0;
};

// wrk's latency text ("1.23ms", "850.00us", "1.02s") in milliseconds.
double wrkMs(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^([0-9.]+)(us|ms|s|m)$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return -1;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    return unit == QLatin1String("us") ? v / 1000 : unit == QLatin1String("ms") ? v : unit == QLatin1String("s") ? v * 1000 : v * 60000;
}

std::optional<Figures> runWrk(const QString& url, int seconds, bool checkResults)
{
    QProcess wrk;
    wrk.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = {QStringLiteral("-t2"), QStringLiteral("-c%1").arg(kWrkConnections), QStringLiteral("-d%1s").arg(seconds),
                        QStringLiteral("--latency")};
    if (checkResults)
        args << QStringLiteral("-s") << QCoreApplication::applicationDirPath() + QStringLiteral("/dserver_wrk.lua");
    wrk.start(QStringLiteral("wrk"), args << url);
    if (!wrk.waitForStarted(5000) || !wrk.waitForFinished((seconds + 60) * 1000)) {
        std::fprintf(stderr, "dserver: wrk did not run (is the package installed?)\n");
        return std::nullopt;
    }
    const QString out = QString::fromUtf8(wrk.readAll());
    std::printf("%s", out.toUtf8().constData());
    Figures f;
    const auto rps = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(out);
    const auto p50 = QRegularExpression(QStringLiteral("\\n\\s+50%\\s+(\\S+)")).match(out);
    const auto p99 = QRegularExpression(QStringLiteral("\\n\\s+99%\\s+(\\S+)")).match(out);
    const auto failed = QRegularExpression(QStringLiteral("P-Result failures: (\\d+)")).match(out);
    if (checkResults && !failed.hasMatch())
        return std::nullopt;
    const auto socketErrors = QRegularExpression(QStringLiteral("Socket errors: connect (\\d+), read (\\d+), write (\\d+), timeout (\\d+)")).match(out);
    const auto non2xx = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses: (\\d+)")).match(out);
    if (!rps.hasMatch() || !p50.hasMatch() || !p99.hasMatch())
        return std::nullopt;
    f.perSecond = rps.captured(1).toDouble();
    f.p50Ms = wrkMs(p50.captured(1));
    f.p99Ms = wrkMs(p99.captured(1));
    f.failures = failed.captured(1).toLongLong() + (non2xx.hasMatch() ? non2xx.captured(1).toLongLong() : 0);
    if (socketErrors.hasMatch())
        for (int i = 1; i <= 4; ++i)
            f.failures += socketErrors.captured(i).toLongLong();
    return f;
}

double percentile(std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const size_t i = std::min(sorted.size() - 1, size_t(p * double(sorted.size())));
    return sorted[i];
}

// The bare side: kBareConnections threads, each with its own connection, running the token check
// once a second between them (and the renewal when due, as the service does) and the statement
// for every request, for `seconds`.
Figures runBare(const db::ConnectParams& params, const QByteArray& token, const QByteArray& statement, bool prepared,
                const QByteArray& value, int seconds)
{
    std::atomic<bool> stop{false};
    std::atomic<long long> failures{0};
    std::vector<std::vector<double>> latencies(kBareConnections);
    std::vector<std::thread> threads;
    std::atomic<long long> lastCheckMs{-1000000};
    const auto begin = std::chrono::steady_clock::now();
    const QByteArray check = "select u.HidePrice,u.HideSellingPrice,u.HideEncryptGoods,l.LoginTime<now() from login l join user u on "
                             "u.ID=l.userid where l.token=\"" + token + "\" and l.LoginTime>now()-interval 31 minute";
    const QByteArray renew = "update login set LoginTime=now() where token=\"" + token + "\"";
    for (int t = 0; t < kBareConnections; ++t) {
        threads.emplace_back([&, t] {
            mysql_thread_init();
            MYSQL* m = ConnectBare(params);
            if (!m) {
                ++failures;
                mysql_thread_end();
                return;
            }
            MYSQL_STMT* stmt = nullptr;
            if (prepared) {
                stmt = mysql_stmt_init(m);
                mysql_stmt_prepare(stmt, statement.constData(), statement.size());
            }
            auto& mine = latencies[size_t(t)];
            while (!stop) {
                const auto start = std::chrono::steady_clock::now();
                const long long nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(start - begin).count();
                long long last = lastCheckMs.load();
                bool ok = true;
                if (nowMs - last >= 1000 && lastCheckMs.compare_exchange_strong(last, nowMs)) {
                    ok = mysql_real_query(m, check.constData(), check.size()) == 0;
                    MYSQL_RES* r = ok ? mysql_store_result(m) : nullptr;
                    MYSQL_ROW row = r ? mysql_fetch_row(r) : nullptr;
                    const bool renewNow = row && row[3] && row[3][0] == '1';
                    ok = ok && row;
                    if (r)
                        mysql_free_result(r);
                    if (ok && renewNow)
                        ok = mysql_real_query(m, renew.constData(), renew.size()) == 0;
                }
                if (ok)
                    ok = RunAndRead(m, stmt, statement, value, [](const char* const*, const unsigned long*, unsigned int) {});
                if (!ok)
                    ++failures;
                mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            if (stmt)
                mysql_stmt_close(stmt);
            mysql_close(m);
            mysql_thread_end();
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    std::vector<double> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Figures f;
    f.perSecond = double(all.size()) / seconds;
    f.p50Ms = percentile(all, 0.50);
    f.p99Ms = percentile(all, 0.99);
    f.failures = failures;
    return f;
}

// The cheapest HTTP answer: one thread, epoll, a fixed answer for every request end ("\r\n\r\n")
// read, no parsing. Returns its port; runs until `stop`.
int StartRawResponder(std::atomic<bool>& stop, std::thread& thread)
{
    int port = -1;
    const int listener = ListenOnLoopback(&port);
    if (listener < 0)
        return -1;
    thread = std::thread([listener, &stop] {
        const std::string body(200, 'x');
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size())
                                   + "\r\n\r\n" + body;
        const int ep = ::epoll_create1(0);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = listener;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, listener, &ev);
        std::map<int, std::string> pending;  // each connection's unanswered input
        epoll_event events[64];
        char buffer[16384];
        while (!stop) {
            const int n = ::epoll_wait(ep, events, 64, 100);
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == listener) {
                    int c;
                    while ((c = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0) {
                        int yes = 1;
                        ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                        epoll_event cev{};
                        cev.events = EPOLLIN;
                        cev.data.fd = c;
                        ::epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
                        pending[c];
                    }
                    continue;
                }
                const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    ::close(fd);
                    pending.erase(fd);
                    continue;
                }
                std::string& in = pending[fd];
                in.append(buffer, size_t(got));
                std::string out;
                size_t at;
                while ((at = in.find("\r\n\r\n")) != std::string::npos) {
                    in.erase(0, at + 4);
                    out += answer;
                }
                // wrk sends one request at a time and reads each answer: the few hundred bytes fit
                // the socket at once, but a short write is finished all the same.
                for (size_t done = 0; done < out.size();) {
                    const ssize_t sent = ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
                    if (sent > 0) {
                        done += size_t(sent);
                    } else if (sent < 0 && errno == EAGAIN) {
                        pollfd writable{fd, POLLOUT, 0};
                        ::poll(&writable, 1, 1000);
                    } else {
                        break;
                    }
                }
            }
        }
        for (const auto& [fd, in] : pending)
            ::close(fd);
        ::close(ep);
        ::close(listener);
    });
    return port;
}

void print(const char* side, const Figures& f)
{
    std::printf("  %-13s %9.0f requests/s   p50 %7.2f ms   p99 %7.2f ms   failures %lld\n", side, f.perSecond, f.p50Ms, f.p99Ms, f.failures);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIsEmpty("SONGDA_BENCH_SECONDS") ? 20 : qEnvironmentVariableIntValue("SONGDA_BENCH_SECONDS");
    const auto company = CreateBenchCompany("dserver", QStringLiteral("bench_dserver"), [](db::Connection& c) {
        c.exec(QStringLiteral("insert into wz (PartNumber,Name,Specification,Unit,UnitPrice,SellingPrice) "
                              "select concat('P',lpad(seq,5,'0')),concat('Item ',seq),'M8 zinc','pc',seq,seq*1.5 from seq_1_to_10000"));
        c.exec(QStringLiteral("insert into user set UserName='bench',PassWord=%1").arg(db::sql::text(c, MakeStoredPassword(QStringLiteral("bench")))));
    });
    if (!company)
        return 1;
    QTemporaryDir folder;
    SetAppPath(folder.path());
    if (!WriteDatabaseSettings(*company)) {
        std::fprintf(stderr, "dserver: cannot write stock.ini\n");
        return 1;
    }
    const QByteArray websrv = "[list20]\nsql=select PartNumber,Name,Specification,Unit,SellingPrice from wz where PartNumber>=\"[from]\" "
                              "order by PartNumber limit 20\nvars=from\n";
    QFile ini(folder.path() + QStringLiteral("/websrv.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(websrv);
    ini.close();

    dserver::ServiceSettings settings = dserver::ReadServiceSettings();
    settings.port = 0;
    settings.bindAddress = QStringLiteral("127.0.0.1");
    // SONGDA_BENCH_WORKERS tries another worker count than the default of [httpsrv] Workers.
    if (qEnvironmentVariableIntValue("SONGDA_BENCH_WORKERS") > 0)
        settings.workers = qEnvironmentVariableIntValue("SONGDA_BENCH_WORKERS");
    std::printf("service workers: %d\n", settings.workers);
    dserver::HttpService service(settings, folder.path());
    if (!service.start()) {
        std::fprintf(stderr, "dserver: the service did not start\n");
        return 1;
    }
    httplib::Client client("127.0.0.1", service.port());
    const auto login = client.Post("/", httplib::Params{{"P-action", "login"}, {"V-username", "bench"}, {"V-password", "bench"}});
    if (!login || login->get_header_value("P-Result") != "0") {
        std::fprintf(stderr, "dserver: login failed\n");
        return 1;
    }
    const QByteArray token = QByteArray::fromStdString(login->body).mid(10, 36);
    // The login table holds the token's digest; the bare side looks it up the same way.
    const QByteArray storedToken = dserver::TokenDigest(QString::fromLatin1(token)).toLatin1();
    QString itemColumns;
    {
        db::Connection c;
        c.open(*company);
        itemColumns = dserver::ItemColumnList(c);
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/?V-token=%2").arg(service.port()).arg(QString::fromLatin1(token));

    struct Case {
        const char* name;
        QString url;
        QByteArray statement;
        bool prepared;
        QByteArray value;
    } cases[] = {
        {"dserver_query", base + QStringLiteral("&P-action=list20&from=P05000"),
         "select PartNumber,Name,Specification,Unit,SellingPrice from wz where PartNumber>=? order by PartNumber limit 20", true, "P05000"},
        {"dserver_anitem", base + QStringLiteral("&P-action=anitem&V-partnumber=P05000"),
         QStringLiteral("select %1 from wz where partnumber=\"P05000\" limit 0,1").arg(itemColumns).toUtf8(), false, {}},
    };
    // The HTTP floor: a bare cpp-httplib server answering a fixed 200-byte body, driven by the same
    // wrk for a few seconds. It tells the cost of HTTP on this machine apart from the service's own.
    {
        httplib::Server floor;
        // A thread per connection: the library's pool keeps a connection on its thread while it is alive.
        floor.new_task_queue = [] { return new httplib::ThreadPool(kWrkConnections); };
        floor.set_tcp_nodelay(true);  // as the service: otherwise Nagle's delay rules the figure
        const std::string body(200, 'x');
        floor.set_pre_routing_handler([&body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
            return httplib::Server::HandlerResponse::Handled;
        });
        const int floorPort = floor.bind_to_any_port("127.0.0.1");
        std::thread floorThread([&floor] { floor.listen_after_bind(); });
        while (!floor.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (const auto f = runWrk(QStringLiteral("http://127.0.0.1:%1/").arg(floorPort), std::min(seconds, 5), false))
            print("floor library", *f);
        floor.stop();
        floorThread.join();
    }
    {
        std::atomic<bool> stop{false};
        std::thread responder;
        const int port = StartRawResponder(stop, responder);
        if (port > 0) {
            if (const auto f = runWrk(QStringLiteral("http://127.0.0.1:%1/").arg(port), std::min(seconds, 5), false))
                print("floor raw", *f);
            stop = true;
            responder.join();
        }
    }
    int status = 0;
    double worst = 0;
    for (const Case& c : cases) {
        const auto check = client.Get(c.url.mid(c.url.indexOf(u'/', 8)).toStdString());
        if (!check || check->get_header_value("P-Result") != "0") {
            std::fprintf(stderr, "%s: the request fails: %s\n", c.name, check ? check->body.c_str() : "no answer");
            return 1;
        }
        std::printf("== %s: wrk -c%d -d%ds against %s\n", c.name, kWrkConnections, seconds, c.url.toUtf8().constData());
        const auto checked = runWrk(c.url, 2, true);
        if (!checked)
            return 1;
        std::printf("%s: %lld answers of the checking run were not P-Result 0\n", c.name, checked->failures);
        auto ours = runWrk(c.url, seconds, false);
        if (!ours)
            return 1;
        ours->failures += checked->failures;
        const Figures bare = runBare(*company, storedToken, c.statement, c.prepared, c.value, seconds);
        print("ours", *ours);
        print("bare", bare);
        if (ours->failures > 0 || bare.failures > 0)
            status = 1;
        const double ratio = ours->perSecond > 0 ? bare.perSecond / ours->perSecond : 0;
        worst = std::max(worst, ratio);
        LeanService lean(*company, c.statement, c.prepared, c.value, kBareConnections);
        const int leanPort = lean.start();
        if (const auto f = leanPort > 0 ? runWrk(QStringLiteral("http://127.0.0.1:%1/").arg(leanPort), seconds, false) : std::nullopt) {
            print("lean", *f);
            if (f->perSecond > 0 && ours->perSecond > 0)
                std::printf("  lean: ratio %.2f (one thread with nothing but the database and the HTTP write); ours is %.0f%% of it\n",
                            bare.perSecond / f->perSecond, 100 * ours->perSecond / f->perSecond);
        }
        lean.stop();
        std::printf("%s: ratio=%.2f\n", c.name, ratio);
    }
    service.stop();
    std::printf("dserver: ratio=%.2f\n", worst);
    return status;
}
