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

#include <algorithm>
#include <chrono>
#include <cstring>

namespace dserver {

namespace {

using Clock = std::chrono::steady_clock;

thread_local bool t_closeAfter = false;
thread_local BoundedPool* t_accepting = nullptr;  // the pool whose enqueue() runs on this thread

// Open connections at most; more are closed at once.
constexpr size_t kMaxConnections = 4096;
// A wait is cut into slices so that a deadline moved closer (others waiting) is noticed; the
// dispatcher looks for expired connections as often.
constexpr int kSliceMs = 100;
// Readiness events the dispatcher takes from the kernel at once.
constexpr int kEventBatch = 64;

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
    bool hasBuffered() const { return m_off < m_len || (m_ssl && SSL_pending(m_ssl) > 0); }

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

    bool waitWritable()
    {
        pollfd p{m_sock, POLLOUT, 0};
        int r;
        do
            r = ::poll(&p, 1, m_limits.writeMs);
        while (r < 0 && errno == EINTR);
        return r > 0 && !(p.revents & (POLLERR | POLLNVAL));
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

// A client connection. Either watched by the dispatcher (armed: it waits for the client) or held
// by the queue or a worker; only the dispatcher closes an armed one, only its holder a held one.
struct BoundedPool::Connection {
    Connection(int sock, SSL* ssl, const Options& o, const std::atomic<int>& waiting)
        : sock(sock), ssl(ssl), stream(sock, ssl, o.limits, waiting, o.running), left(o.limits.requestsPerConnection)
    {
    }
    int sock;
    SSL* ssl;
    GuardedStream stream;
    bool armed = true;
    bool greeted = false;    // the TLS handshake is done
    bool answered = false;   // a request has been answered
    int left;                // requests it may still make
    Clock::time_point since = Clock::now();  // connected, or answered last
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
    ev.data.ptr = nullptr;  // the wake-up, not a connection
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wakeFd, &ev);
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
    SSL* ssl = nullptr;
    if (m_options.tls) {
        ssl = SSL_new(m_options.tls);
        if (!ssl || SSL_set_fd(ssl, sock) != 1) {
            SSL_free(ssl);
            ::close(sock);
            return;
        }
    }
    std::lock_guard lock(m_connMutex);
    if (m_connections.size() >= kMaxConnections || m_stopDispatch) {
        SSL_free(ssl);
        ::close(sock);
        return;
    }
    auto* c = new Connection(sock, ssl, m_options, m_waiting);
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.ptr = c;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, sock, &ev) != 0) {
        delete c;
        SSL_free(ssl);
        ::close(sock);
        return;
    }
    m_connections.insert(c);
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
    for (Connection* c : m_connections) {
        SSL_free(c->ssl);
        ::close(c->sock);
        delete c;
    }
    m_connections.clear();
}

bool BoundedPool::tryQueue(Connection* c)
{
    std::unique_lock lock(m_mutex);
    // A job an idle worker is about to take does not count against the queue.
    if (m_jobs.size() >= m_capacity + size_t(m_idle))
        return false;
    m_jobs.push_back(c);
    m_waiting.store(std::max(0, int(m_jobs.size()) - m_idle), std::memory_order_relaxed);
    m_wake.notify_one();
    return true;
}

void BoundedPool::answerBusy(Connection* c)
{
    // The request has begun to arrive: read what is there, so that closing does not reset the
    // connection before the client has read the answer, answer and close. Nothing here waits.
    if (!c->ssl) {
        char buffer[4096];
        while (::recv(c->sock, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
        [[maybe_unused]] const ssize_t n = ::send(c->sock, m_options.busyResponse.data(), m_options.busyResponse.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(c->sock, SHUT_WR);
    }
}

void BoundedPool::drop(Connection* c)
{
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, c->sock, nullptr);
    m_connections.erase(c);
    SSL_free(c->ssl);
    ::close(c->sock);
    delete c;
}

void BoundedPool::reapExpired()
{
    const auto now = Clock::now();
    std::lock_guard lock(m_connMutex);
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        Connection* c = *it++;
        if (!c->armed)
            continue;
        // A new connection must begin its request within the request time, a kept-alive one its
        // next within the idle time.
        const int limit = c->answered ? m_options.limits.idleMs : m_options.limits.requestMs;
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
        if (n < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            auto* c = static_cast<Connection*>(events[i].data.ptr);
            if (!c) {
                uint64_t drained;
                [[maybe_unused]] const ssize_t r = ::read(m_wakeFd, &drained, sizeof drained);
                continue;
            }
            std::lock_guard lock(m_connMutex);
            const uint32_t ev = events[i].events;
            if ((ev & (EPOLLHUP | EPOLLERR)) && !(ev & EPOLLIN)) {
                drop(c);  // gone without a word
                continue;
            }
            c->armed = false;
            if (!tryQueue(c)) {
                answerBusy(c);
                drop(c);
            }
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
            m_waiting.store(std::max(0, int(m_jobs.size()) - m_idle), std::memory_order_relaxed);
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
    // Answer what has arrived, and what the client sent behind it without waiting for the answer.
    while (keep) {
        stream.beginRequest();
        t_closeAfter = false;
        bool closed = false;
        --c->left;
        keep = m_options.process(stream, c->left <= 0, closed) && !closed && !t_closeAfter && c->left > 0 && m_options.running();
        c->answered = true;
        keep = stream.flush() && keep;
        if (!stream.hasBuffered())
            break;
    }
    if (keep) {
        rearm(c);
        return;
    }
    if (c->ssl) {
        SSL_shutdown(c->ssl);
        ERR_clear_error();
    }
    ::shutdown(c->sock, SHUT_RDWR);
    std::lock_guard lock(m_connMutex);
    drop(c);
}

void BoundedPool::rearm(Connection* c)
{
    std::lock_guard lock(m_connMutex);
    c->armed = true;
    c->since = Clock::now();
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
    ev.data.ptr = c;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, c->sock, &ev) != 0)
        drop(c);
}

}  // namespace dserver
