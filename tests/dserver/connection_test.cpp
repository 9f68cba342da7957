// How the service treats connections: many kept-alive clients on few workers, clients that are
// slow, silent, pipelining or not reading, refused requests whose body is still arriving, and
// stopping while clients hold connections.
#include "service_fixture.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

// A raw TCP connection to the service, for clients that misbehave.
int RawConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

bool SendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// One answer's head read from a raw connection (its body is read and dropped); empty when the
// connection ends or nothing comes within `timeoutMs`. `buffered` keeps what follows.
std::string ReadAnswerHead(int fd, std::string& buffered, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    const auto more = [&] {
        pollfd p{fd, POLLIN, 0};
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || ::poll(&p, 1, left) <= 0)
            return false;
        char chunk[65536];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffered.append(chunk, size_t(n));
        return true;
    };
    size_t end;
    while ((end = buffered.find("\r\n\r\n")) == std::string::npos)
        if (!more())
            return {};
    std::string head = buffered.substr(0, end + 2);
    size_t length = 0;
    for (size_t at = 0; (at = head.find("\r\n", at)) != std::string::npos;) {
        at += 2;
        if (head.compare(at, 15, "Content-Length:") == 0)
            length = std::stoul(head.substr(at + 15));
    }
    while (buffered.size() < end + 4 + length)
        if (!more())
            return {};
    buffered.erase(0, end + 4 + length);
    return head;
}

// True when the service has closed the connection (within `timeoutMs`).
bool ClosedByService(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char c;
    return ::recv(fd, &c, 1, MSG_PEEK) == 0;
}

}  // namespace

// Clients that open connections and send their request a byte at a time, or nothing at all, must
// not keep the workers from others: a normal request is still answered quickly, by a worker or
// with "busy", and the accepting thread never waits on such a connection.
TEST_F(ServiceTest, SlowAndIdleClientsDoNotHoldTheService)
{
    startService([](dserver::ServiceSettings& s) {
        s.workers = 4;
        s.queueLength = 4;
    });
    const std::string token = login();
    struct Case {
        const char* what;
        int sockets;
        bool drip;
    } cases[] = {
        {"dripping: one header byte every 300 ms on as many sockets as workers", 4, true},
        {"dripping on as many sockets as workers and queue", 8, true},
        {"a flood of idle sockets far beyond workers, queue and overflow", 400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> sockets;
        for (int i = 0; i < c.sockets; ++i) {
            const int fd = RawConnect(m_service->port());
            ASSERT_GE(fd, 0);
            sockets.push_back(fd);
        }
        std::atomic<bool> stop{false};
        std::thread dripper([&] {
            const std::string request = "GET /?P-action=items HTTP/1.1\r\nHost: x\r\nX-Slow: ";
            for (size_t i = 0; !stop && c.drip; ++i) {
                for (int fd : sockets)
                    ::send(fd, &request[std::min(i, request.size() - 1)], 1, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        qint64 ms = 0;
        const Answer a = postOnNewConnection({{"P-action", "firstn"}, {"V-token", token}, {"n", "2"}}, &ms);
        stop = true;
        dripper.join();
        for (int fd : sockets)
            ::close(fd);
        ASSERT_TRUE(a.valid) << "no answer after " << ms << " ms";
        EXPECT_TRUE(a.result == "0" || a.result == "32") << a.body;
        EXPECT_LT(ms, 2000);
    }
    // Afterwards the service works as before (once the workers have seen the closed sockets left
    // in the queue).
    Answer after;
    for (int i = 0; i < 20 && after.result != "0"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = post({{"P-action", "firstn"}, {"V-token", token}, {"n", "3"}});
    }
    EXPECT_EQ(after.json["data"].size(), 3u) << after.body;
}

// Phones keep their connection open between requests. A connection waiting for its client's next
// request holds no worker: more such clients than workers are all answered, none waits for
// another's pause (a worker that kept its client's connection left the others waiting or "busy").
TEST_F(ServiceTest, KeptAliveConnectionsBeyondTheWorkersAreAllAnswered)
{
    // Room in the queue for every client: however a loaded machine bunches their requests, none is
    // refused, and the connections a worker kept still made the others wait (a loop that held its
    // client's connection answered 7 of 8, the slowest after over a second, with this queue too).
    startService([](dserver::ServiceSettings& s) {
        s.workers = 2;
        s.queueLength = 6;
    });
    const std::string token = login();
    constexpr int kClients = 6;
    constexpr int kRequests = 8;
    struct Run {
        int answered = 0;  // with P-Result "0"
        qint64 slowestMs = 0;
    };
    std::vector<std::future<Run>> runs;
    // The clients start one after the other, as phones do.
    for (int i = 0; i < kClients; ++i)
        runs.push_back(std::async(std::launch::async, [&, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(33 * i));
            httplib::Client client("127.0.0.1", m_service->port());
            client.set_keep_alive(true);
            client.set_read_timeout(10, 0);
            Run run;
            for (int r = 0; r < kRequests; ++r) {
                QElapsedTimer timer;
                timer.start();
                if (post({{"P-action", "firstn"}, {"V-token", token}, {"n", "2"}}, &client).result == "0")
                    ++run.answered;
                run.slowestMs = std::max(run.slowestMs, timer.elapsed());
                std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the user reads
            }
            return run;
        }));
    for (auto& f : runs) {
        const Run run = f.get();
        EXPECT_EQ(run.answered, kRequests);
        EXPECT_LT(run.slowestMs, 1000);
    }
}


// A client that sends its next request together with its answer's read, one byte ahead each time,
// always has bytes waiting: it takes its turn like every other connection instead of keeping the
// worker (its requests went on on the same worker, and others waited as long as it liked).
TEST_F(ServiceTest, PipeliningClientsTakeTheirTurn)
{
    startService([](dserver::ServiceSettings& s) {
        s.workers = 1;
        s.queueLength = 4;
    });
    const int fd = RawConnect(m_service->port());
    ASSERT_GE(fd, 0);
    const std::string request = "GET /m/style.css HTTP/1.1\r\nHost: x\r\n\r\n";
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread dripper([&] {
        std::string buffered;
        SendAll(fd, request + request.substr(0, 1));
        while (!stop && !ReadAnswerHead(fd, buffered).empty()) {
            ++answered;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            SendAll(fd, request.substr(1) + request.substr(0, 1));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    QElapsedTimer timer;
    timer.start();
    const Answer other = get({{"P-action", "firstn"}, {"V-token", login()}, {"n", "1"}});
    const qint64 ms = timer.elapsed();
    stop = true;
    ::shutdown(fd, SHUT_RDWR);
    dripper.join();
    ::close(fd);
    EXPECT_GE(answered, 1);
    EXPECT_TRUE(other.valid);
    EXPECT_LT(ms, 2000) << "the other client waited for the pipelining one";
}

// The answers announce how long a kept-alive connection may rest and how many requests it may
// make, and the service keeps to it: a connection resting shorter is served, one resting longer
// is closed.
TEST_F(ServiceTest, KeptAliveConnectionsLastAsAnnounced)
{
    startService();
    const int fd = RawConnect(m_service->port());
    ASSERT_GE(fd, 0);
    const std::string request = "GET /m/style.css HTTP/1.1\r\nHost: x\r\n\r\n";
    std::string buffered;
    ASSERT_TRUE(SendAll(fd, request));
    const std::string head = ReadAnswerHead(fd, buffered);
    EXPECT_NE(head.find("\r\nKeep-Alive: timeout=1, max=1000\r\n"), std::string::npos) << head;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(SendAll(fd, request));
    EXPECT_FALSE(ReadAnswerHead(fd, buffered).empty()) << "half a second's rest";
    EXPECT_TRUE(ClosedByService(fd, 3000)) << "closed after a second's rest";
    ::close(fd);
}

// A refused request whose body is still arriving (too large, or no worker free) is answered, and
// the client hears the answer: the service reads the rest of the body away for a moment before
// it closes, instead of resetting the connection under the client's writing.
TEST_F(ServiceTest, RefusedRequestsAreHeardWhileTheirBodyArrives)
{
    struct Case {
        const char* what;
        bool busy;
        const char* message;
    } cases[] = {
        {"a body far over the limit", false, "RequestTooLarge"},
        {"no worker and no room in the queue", true, "ServiceBusy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startService([&](dserver::ServiceSettings& s) {
            s.workers = 1;
            s.queueLength = 1;
        });
        const std::string token = login();
        std::vector<std::future<Answer>> slow;
        if (c.busy) {
            for (int i = 0; i < 2; ++i) {
                slow.push_back(std::async(std::launch::async, [&] {
                    httplib::Client client("127.0.0.1", m_service->port());
                    client.set_read_timeout(30, 0);
                    return post({{"P-action", "slow"}, {"V-token", token}, {"s", "2"}}, &client);
                }));
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        }
        httplib::Client client("127.0.0.1", m_service->port());
        client.set_read_timeout(10, 0);
        client.set_write_timeout(10, 0);
        const httplib::Result result = client.Post("/?P-action=echo&V-token=" + token, std::string(30 * 1024 * 1024, 'x'), "text/plain");
        const Answer refused = answer(result);
        ASSERT_TRUE(refused.valid) << "no answer heard: " << httplib::to_string(result.error());
        EXPECT_EQ(refused.result, "32");
        EXPECT_EQ(refused.json["msg"].get<std::string>(), LangFormValue(QStringLiteral("DServer"), QLatin1String(c.message)).toStdString());
        for (auto& f : slow)
            EXPECT_EQ(f.get().result, "0");
        m_client.reset();
        m_service->stop();
        m_service.reset();
    }
}

// Clients that send many requests and never read the answers hold workers blocked in writing;
// stopping the service does not wait out the write time for them.
TEST_F(ServiceTest, StoppingDoesNotWaitForClientsThatDoNotRead)
{
    startService([](dserver::ServiceSettings& s) { s.workers = 2; });
    const std::string token = login();
    std::string requests;
    for (int i = 0; i < 40; ++i)
        requests += "GET /?P-action=many&V-token=" + token + " HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<int> sockets;
    for (int i = 0; i < 2; ++i) {
        const int fd = RawConnect(m_service->port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, requests));
        sockets.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the answers fill the buffers
    QElapsedTimer timer;
    timer.start();
    m_client.reset();
    m_service->stop();
    EXPECT_LT(timer.elapsed(), 3000);
    for (int fd : sockets)
        ::close(fd);
}

// Silent connections, as many as the process may open files or more, neither keep others out nor
// starve the service of file handles: the service raises its own limit of open files to what the
// system allows, and at its connection limit it closes the connection that has been silent
// longest for a new one.
TEST_F(ServiceTest, SilentConnectionsLeaveRoomForOthers)
{
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    std::vector<int> sockets;
    // Whatever fails below, the limit and the sockets are given back.
    const std::unique_ptr<void, std::function<void(void*)>> restore(this, [&](void*) {
        for (int fd : sockets)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &before);
    });
    rlimit low = before;
    low.rlim_cur = std::min<rlim_t>(before.rlim_max, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    startService([](dserver::ServiceSettings& s) { s.maxConnections = 60; });
    rlimit raised{};
    ::getrlimit(RLIMIT_NOFILE, &raised);
    EXPECT_EQ(raised.rlim_cur, before.rlim_max) << "the soft limit raised to the hard one";
    const std::string token = login();
    for (int i = 0; i < 100; ++i) {
        const int fd = RawConnect(m_service->port());
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
    }
    qint64 ms = 0;
    const Answer a = postOnNewConnection({{"P-action", "firstn"}, {"V-token", token}, {"n", "2"}}, &ms);
    EXPECT_EQ(a.result, "0") << a.body;
    EXPECT_LT(ms, 2000);
    EXPECT_TRUE(ClosedByService(sockets.front(), 2000)) << "the longest silent one made room";
}
