#include "dserver/guarded_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "core/log.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace dserver {

namespace {

using Clock = std::chrono::steady_clock;

thread_local bool t_closeAfter = false;
thread_local BoundedPool* t_accepting = nullptr;  // the pool whose enqueue() runs on this thread

// A wait is cut into slices so that a deadline moved closer (others waiting) is noticed; the
// dispatcher looks for expired connections as often.
constexpr int kSliceMs = 100;
// Readiness events the dispatcher takes from the kernel at once.
constexpr int kEventBatch = 64;
// What a closing connection's unread input is drained by per readiness event.
constexpr size_t kDrainPerEvent = 64 * 1024;
// The longest a closing connection is read from in all, however slowly its client goes on sending.
constexpr int kMaxLingerMs = 30000;
// TLS connections answered "busy" at once by the dispatcher at most (each costs it a handshake);
// beyond, a refused TLS connection is only closed.
constexpr int kMaxRefusing = 32;

// A socket stream with the deadlines above. Non-blocking underneath: every wait is a poll() with
// what is left of the deadline, so no single read or TLS record can outlast it.
class GuardedStream : public httplib::Stream {
public:
    GuardedStream(int sock, SSL* ssl, const ConnectionLimits& limits, const std::atomic<int>& waiting, const std::function<bool()>& running)
        : m_sock(sock), m_ssl(ssl), m_limits(limits), m_waiting(waiting), m_running(running)
    {
    }

    // A request has begun to arrive: from now on it has the request time to arrive whole.
    void beginRequest() { m_start = Clock::now(); }
    // Bytes of a further request are read already (the client sent it without waiting).
    bool hasBuffered() const { return m_off < m_len || (m_ssl && SSL_has_pending(m_ssl)); }

    bool handshake()
    {
        for (;;) {
            const int r = SSL_accept(m_ssl);
            if (r == 1)
                return true;
            const int e = SSL_get_error(m_ssl, r);
            if (e == SSL_ERROR_WANT_READ) {
                if (!waitReadable())
                    return false;
            } else if (e == SSL_ERROR_WANT_WRITE) {
                if (!waitWritable())
                    return false;
            } else {
                return false;
            }
        }
    }

    bool is_readable() const override { return m_off < m_len || const_cast<GuardedStream*>(this)->waitReadable(); }
    bool is_writable() const override { return const_cast<GuardedStream*>(this)->waitWritable(); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_off == m_len) {
            if (!flush())
                return -1;
            const ssize_t n = receive(m_buffer, sizeof m_buffer);
            if (n <= 0)
                return n;
            m_off = 0;
            m_len = size_t(n);
        }
        const size_t n = std::min(size, m_len - m_off);
        std::memcpy(ptr, m_buffer + m_off, n);
        m_off += n;
        return ssize_t(n);
    }

    // The library writes an answer's head and body separately: they are collected and sent
    // together before the next wait for the client (one segment, one wake-up of the client).
    ssize_t write(const char* ptr, size_t size) override
    {
        if (m_out.size() + size <= kCollect) {
            m_out.append(ptr, size);
            return ssize_t(size);
        }
        if (!flush())
            return -1;
        if (size <= kCollect) {
            m_out.append(ptr, size);
            return ssize_t(size);
        }
        return send(ptr, size);
    }

    // Asked for every request by the library: looked up once per connection.
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        if (m_remotePort < 0)
            address(true, m_remoteIp, m_remotePort);
        ip = m_remoteIp;
        port = m_remotePort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        if (m_localPort < 0)
            address(false, m_localIp, m_localPort);
        ip = m_localIp;
        port = m_localPort;
    }
    socket_t socket() const override { return m_sock; }

    bool flush()
    {
        if (m_out.empty())
            return true;
        const bool ok = send(m_out.data(), m_out.size()) == ssize_t(m_out.size());
        m_out.clear();
        return ok;
    }

private:
    static constexpr size_t kCollect = 64 * 1024;

    ssize_t send(const char* ptr, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            ssize_t n;
            if (m_ssl) {
                const int r = SSL_write(m_ssl, ptr + done, int(std::min<size_t>(size - done, 1 << 30)));
                if (r <= 0) {
                    const int e = SSL_get_error(m_ssl, r);
                    if ((e == SSL_ERROR_WANT_WRITE && waitWritable()) || (e == SSL_ERROR_WANT_READ && waitReadable()))
                        continue;
                    return -1;
                }
                n = r;
            } else {
                n = ::send(m_sock, ptr + done, size - done, MSG_NOSIGNAL);
                if (n < 0) {
                    if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && waitWritable())
                        continue;
                    return -1;
                }
            }
            done += size_t(n);
        }
        return ssize_t(done);
    }

    // What is left of the time to wait for the request now; negative when it is up.
    int remainingMs() const
    {
        int limit = m_limits.requestMs;
        // Others wait for a worker: a slow request gives its worker up soon.
        if (m_waiting.load(std::memory_order_relaxed) > 0)
            limit = std::min(limit, m_limits.underPressureMs);
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start).count();
        return int(limit - spent);
    }

    bool waitReadable()
    {
        if (m_ssl && SSL_pending(m_ssl) > 0)
            return true;
        for (;;) {
            const int left = remainingMs();
            if (left <= 0 || !m_running())
                return false;
            pollfd p{m_sock, POLLIN, 0};
            const int r = ::poll(&p, 1, std::min(left, kSliceMs));
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
        }
    }

    // Each stall of the answer may last the write time; the wait is cut into slices so that a
    // stopping service does not wait it out for a client that does not read.
    bool waitWritable()
    {
        const auto start = Clock::now();
        for (;;) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            const int left = int(m_limits.writeMs - spent);
            if (left <= 0 || !m_running())
                return false;
            pollfd p{m_sock, POLLOUT, 0};
            const int r = ::poll(&p, 1, std::min(left, kSliceMs));
            if (r > 0)
                return !(p.revents & (POLLERR | POLLNVAL));
            if (r < 0 && errno != EINTR)
                return false;
        }
    }

    ssize_t receive(char* ptr, size_t size)
    {
        for (;;) {
            if (m_ssl) {
                const int r = SSL_read(m_ssl, ptr, int(size));
                if (r > 0)
                    return r;
                const int e = SSL_get_error(m_ssl, r);
                if ((e == SSL_ERROR_WANT_READ && waitReadable()) || (e == SSL_ERROR_WANT_WRITE && waitWritable()))
                    continue;
                return e == SSL_ERROR_ZERO_RETURN ? 0 : -1;
            }
            const ssize_t n = ::recv(m_sock, ptr, size, 0);
            if (n >= 0)
                return n;
            if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && waitReadable())
                continue;
            return -1;
        }
    }

    void address(bool remote, std::string& ip, int& port) const
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        const int r = remote ? ::getpeername(m_sock, reinterpret_cast<sockaddr*>(&addr), &len)
                             : ::getsockname(m_sock, reinterpret_cast<sockaddr*>(&addr), &len);
        ip.clear();
        port = 0;
        if (r != 0)
            return;
        char text[INET6_ADDRSTRLEN] = {};
        if (addr.ss_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
            ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
            port = ntohs(a->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
            ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
            port = ntohs(a->sin6_port);
        }
        ip = text;
    }

    int m_sock;
    SSL* m_ssl;
    const ConnectionLimits& m_limits;
    const std::atomic<int>& m_waiting;
    const std::function<bool()>& m_running;
    Clock::time_point m_start = Clock::now();
    char m_buffer[4096];
    size_t m_off = 0;
    size_t m_len = 0;
    std::string m_out;  // written, not yet sent
    mutable std::string m_remoteIp;
    mutable int m_remotePort = -1;
    mutable std::string m_localIp;
    mutable int m_localPort = -1;
};

bool Readable(int sock)
{
    pollfd p{sock, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

}  // namespace

// A client connection in one of the phases (see Phase). A held one is closed only by its holder;
// the others by the dispatcher, or by add() to make room (epoll names connections by id, so an
// event for one closed meanwhile finds nothing). The phase changes under m_connMutex.
struct BoundedPool::Connection {
    Connection(int sock, SSL* ssl, const Options& o, const std::atomic<int>& waiting)
        : sock(sock), ssl(ssl), stream(sock, ssl, o.limits, waiting, o.running), left(o.limits.requestsPerConnection)
    {
    }
    uint64_t id = 0;  // what epoll reports it by: an event for one closed meanwhile finds nothing
    int sock;
    SSL* ssl;
    GuardedStream stream;
    Phase phase = Phase::Waiting;
    bool greeted = false;    // the TLS handshake is done
    bool answered = false;   // a request has been answered
    int left;                // requests it may still make
    Clock::time_point since = Clock::now();  // connected, answered last, refused, or closing and last heard
    Clock::time_point closingSince;
};

void CloseAfterResponse()
{
    t_closeAfter = true;
}

BoundedPool::BoundedPool(Options options) : m_options(std::move(options)), m_capacity(size_t(m_options.queueLength))
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;  // the wake-up, not a connection
    if (m_epoll < 0 || m_wakeFd < 0 || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &ev) != 0) {
        // Without them no connection can be watched: every one is refused (add() checks).
        WriteLog(QStringLiteral("HTTP service: cannot watch connections: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        m_stopDispatch = true;
    }
    for (int i = 0; i < m_options.workers; ++i)
        m_threads.emplace_back([this] {
            if (m_options.workerStart)
                m_options.workerStart();
            work();
        });
    m_dispatcher = std::thread([this] { dispatch(); });
}

BoundedPool::~BoundedPool()
{
    for (int fd : {m_epoll, m_wakeFd})
        if (fd >= 0)
            ::close(fd);
}

void BoundedPool::adopt(int sock)
{
    if (BoundedPool* pool = t_accepting)
        pool->add(sock);
    else
        ::close(sock);
}

void BoundedPool::add(int sock)
{
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    std::lock_guard lock(m_connMutex);
    if (m_stopDispatch || (m_connections.size() >= size_t(m_options.limits.maxConnections) && !evictOne())) {
        ::close(sock);
        return;
    }
    SSL* ssl = m_options.tls ? SSL_new(m_options.tls) : nullptr;
    auto* c = new Connection(sock, ssl, m_options, m_waiting);
    c->id = ++m_lastId;
    m_connections.emplace(c->id, c);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.u64 = c->id;
    if ((m_options.tls && (!ssl || SSL_set_fd(ssl, sock) != 1)) || ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, sock, &ev) != 0)
        drop(c);
}

bool BoundedPool::evictOne()
{
    // The connection silent the longest (waiting for its client, or closing) makes room; held ones
    // are being served.
    Connection* oldest = nullptr;
    for (const auto& [id, c] : m_connections)
        if (c->phase != Phase::Held && (!oldest || c->since < oldest->since))
            oldest = c;
    if (!oldest)
        return false;
    drop(oldest);
    return true;
}

void BoundedPool::enqueue(std::function<void()> fn)
{
    // fn() is the library's process_and_close_socket(sock), which GuardedServer turns into adopt().
    t_accepting = this;
    fn();
    t_accepting = nullptr;
}

void BoundedPool::shutdown()
{
    m_stopDispatch = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    if (m_dispatcher.joinable())
        m_dispatcher.join();
    {
        std::unique_lock lock(m_mutex);
        m_shutdown = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    // Nobody holds a connection any more: the queued ones and those left with the dispatcher go.
    std::lock_guard lock(m_connMutex);
    m_jobs.clear();
    for (const auto& [id, c] : m_connections)
        destroy(c);
    m_connections.clear();
}

void BoundedPool::countWaiting()
{
    // Queued connections beyond those an idle worker is about to take.
    m_waiting.store(std::max(0, int(m_jobs.size()) - m_idle), std::memory_order_relaxed);
}

bool BoundedPool::tryQueue(Connection* c, bool always)
{
    std::unique_lock lock(m_mutex);
    // A job an idle worker is about to take does not count against the queue.
    if (!always && m_jobs.size() >= m_capacity + size_t(m_idle))
        return false;
    m_jobs.push_back(c);
    countWaiting();
    m_wake.notify_one();
    return true;
}

void BoundedPool::refuse(Connection* c)
{
    // Written at once and without waiting (it fits any socket buffer); what the client still sends
    // is read away while the connection closes (linger).
    if (!c->ssl) {
        [[maybe_unused]] const ssize_t n = ::send(c->sock, m_options.busyResponse.data(), m_options.busyResponse.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        linger(c);
        return;
    }
    const auto refusing = std::count_if(m_connections.begin(), m_connections.end(),
                                        [](const auto& entry) { return entry.second->phase == Phase::Refusing; });
    if (refusing >= kMaxRefusing) {
        drop(c);
        return;
    }
    enter(c, Phase::Refusing);
    refuseTls(c);
}

void BoundedPool::refuseTls(Connection* c)
{
    // The handshake goes on as the client's messages arrive: each step does what it can now and
    // the connection waits with the dispatcher for the next message (at most the linger time).
    ERR_clear_error();
    if (!c->greeted) {
        const int r = SSL_accept(c->ssl);
        if (r != 1) {
            if (SSL_get_error(c->ssl, r) != SSL_ERROR_WANT_READ) {
                drop(c);  // failed, or a client that does not read what it is sent
                return;
            }
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
            ev.data.u64 = c->id;
            if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c->sock, &ev) != 0)
                drop(c);
            return;
        }
        c->greeted = true;
    }
    const int written = SSL_write(c->ssl, m_options.busyResponse.data(), int(m_options.busyResponse.size()));
    if (written > 0)
        SSL_shutdown(c->ssl);
    ERR_clear_error();
    if (written <= 0) {
        drop(c);
        return;
    }
    linger(c);
}

void BoundedPool::linger(Connection* c)
{
    // Closing at once with input unread would reset the connection, and the client could lose the
    // answer it has not read yet: the end of the answer is announced, and the dispatcher reads
    // what still comes until the client closes or the linger time is up.
    ::shutdown(c->sock, SHUT_WR);
    enter(c, Phase::Closing);
    c->closingSince = c->since;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.u64 = c->id;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c->sock, &ev) != 0)
        drop(c);
}

void BoundedPool::drain(Connection* c)
{
    // A share at a time, so that one connection does not keep the dispatcher from the others.
    char buffer[16384];
    for (size_t total = 0; total < kDrainPerEvent;) {
        const ssize_t n = ::recv(c->sock, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            total += size_t(n);
            c->since = Clock::now();  // still sending: a slow link gets its time
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        drop(c);  // the client has closed, or the connection is gone
        return;
    }
}

void BoundedPool::enter(Connection* c, Phase phase)
{
    c->phase = phase;
    c->since = Clock::now();
}

void BoundedPool::drop(Connection* c)
{
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, c->sock, nullptr);
    m_connections.erase(c->id);
    destroy(c);
}

void BoundedPool::destroy(Connection* c)
{
    SSL_free(c->ssl);
    ::close(c->sock);
    delete c;
}

void BoundedPool::reapExpired()
{
    const auto now = Clock::now();
    std::lock_guard lock(m_connMutex);
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        Connection* c = (it++)->second;
        // A new connection must begin its request within the request time, a kept-alive one its
        // next within the idle time; a closing one is read from for the linger time.
        int limit = 0;
        switch (c->phase) {
        case Phase::Held:
            continue;
        case Phase::Refusing:
            limit = m_options.limits.lingerMs;
            break;
        case Phase::Closing:
            // Quiet for the linger time, or reading away for too long in all.
            limit = m_options.limits.lingerMs;
            if (now - c->closingSince > std::chrono::milliseconds(kMaxLingerMs)) {
                drop(c);
                continue;
            }
            break;
        case Phase::Waiting:
            limit = c->answered ? m_options.limits.idleMs : m_options.limits.requestMs;
            break;
        }
        if (std::chrono::duration_cast<std::chrono::milliseconds>(now - c->since).count() > limit)
            drop(c);
    }
}

void BoundedPool::dispatch()
{
    epoll_event events[kEventBatch];
    auto lastReap = Clock::now();
    while (!m_stopDispatch) {
        const int n = ::epoll_wait(m_epoll, events, kEventBatch, kSliceMs);
        if (n < 0 && errno != EINTR) {
            WriteLog(QStringLiteral("HTTP service: connections no longer watched: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            m_stopDispatch = true;  // new connections are refused, not left unserved
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u64 == 0) {
                uint64_t drained;
                [[maybe_unused]] const ssize_t r = ::read(m_wakeFd, &drained, sizeof drained);
                continue;
            }
            std::lock_guard lock(m_connMutex);
            // Closed meanwhile to make room for a new one (add() runs on the accepting thread).
            const auto found = m_connections.find(events[i].data.u64);
            if (found == m_connections.end())
                continue;
            Connection* c = found->second;
            if (c->phase == Phase::Closing) {
                drain(c);
                continue;
            }
            if (c->phase == Phase::Refusing) {
                refuseTls(c);
                continue;
            }
            const uint32_t ev = events[i].events;
            if ((ev & (EPOLLHUP | EPOLLERR)) && !(ev & EPOLLIN)) {
                drop(c);  // gone without a word
                continue;
            }
            enter(c, Phase::Held);
            if (!tryQueue(c, false))
                refuse(c);
        }
        const auto now = Clock::now();
        if (now - lastReap >= std::chrono::milliseconds(kSliceMs)) {
            lastReap = now;
            reapExpired();
        }
    }
}

void BoundedPool::work()
{
    for (;;) {
        Connection* c;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_wake.wait(lock, [&] { return !m_jobs.empty() || m_shutdown; });
            --m_idle;
            if (m_shutdown)
                return;
            c = m_jobs.front();
            m_jobs.pop_front();
            countWaiting();
        }
        serve(c);
    }
}

void BoundedPool::serve(Connection* c)
{
    GuardedStream& stream = c->stream;
    bool keep = m_options.running();
    if (keep && c->ssl && !c->greeted) {
        stream.beginRequest();
        keep = c->greeted = stream.handshake();
        // The request follows the handshake: unless it is here already, the connection waits for
        // it with the dispatcher, not on this worker.
        if (keep && !stream.hasBuffered() && !Readable(c->sock)) {
            rearm(c);
            return;
        }
    }
    bool refused = false;  // input of a refused request is left unread
    while (keep) {
        stream.beginRequest();
        t_closeAfter = false;
        bool closed = false;
        --c->left;
        keep = m_options.process(stream, c->left <= 0, closed) && !closed && !t_closeAfter && c->left > 0 && m_options.running();
        refused = t_closeAfter;
        c->answered = true;
        keep = stream.flush() && keep;
        if (!keep)
            break;
        // Nothing more sent: the connection waits for its client with the dispatcher. A request
        // sent behind the answered one is served now, unless others wait: then the connection
        // takes its turn behind them (a client always a byte ahead would keep the worker).
        if (!stream.hasBuffered()) {
            rearm(c);
            return;
        }
        if (m_waiting.load(std::memory_order_relaxed) > 0 && tryQueue(c, true))
            return;
    }
    if (c->ssl) {
        SSL_shutdown(c->ssl);
        ERR_clear_error();
    }
    std::lock_guard lock(m_connMutex);
    if (refused || stream.hasBuffered() || Readable(c->sock)) {
        linger(c);
        return;
    }
    ::shutdown(c->sock, SHUT_RDWR);
    drop(c);
}

void BoundedPool::rearm(Connection* c)
{
    std::lock_guard lock(m_connMutex);
    enter(c, Phase::Waiting);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.u64 = c->id;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c->sock, &ev) != 0)
        drop(c);
}

}  // namespace dserver
