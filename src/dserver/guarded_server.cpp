#include "dserver/guarded_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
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

// New connections that have not yet said anything, at most; more are closed at once.
constexpr size_t kMaxPending = 4096;
// A wait is cut into slices so that a deadline moved closer (others waiting) is noticed.
constexpr int kSliceMs = 100;

// A socket stream with the deadlines above. Non-blocking underneath: every wait is a poll() with
// what is left of the deadline, so no single read or TLS record can outlast it.
class GuardedStream : public httplib::Stream {
public:
    GuardedStream(int sock, SSL* ssl, const ConnectionLimits& limits, const std::atomic<int>* waiting, const std::function<bool()>& running)
        : m_sock(sock), m_ssl(ssl), m_limits(limits), m_waiting(waiting), m_running(running)
    {
    }

    // Starts the wait for the next request: the first may take the whole request time, a later
    // one must begin within the idle time.
    void beginRequest(bool first)
    {
        m_start = Clock::now();
        m_idle = !first;
    }
    // The first byte of a request is here (or buffered).
    bool waitForRequest() { return flush() && (m_off < m_len || waitReadable()); }
    void requestArrived() { m_idle = false; }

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
        int limit = m_idle ? m_limits.idleMs : m_limits.requestMs;
        // Others wait for a worker: an idle connection gives its worker up at once, a slow one soon.
        if (m_waiting && m_waiting->load(std::memory_order_relaxed) > 0)
            limit = std::min(limit, m_idle ? m_limits.idleUnderPressureMs : m_limits.underPressureMs);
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
    const std::atomic<int>* m_waiting;
    const std::function<bool()>& m_running;
    Clock::time_point m_start = Clock::now();
    bool m_idle = false;
    char m_buffer[4096];
    size_t m_off = 0;
    size_t m_len = 0;
    std::string m_out;  // written, not yet sent
    mutable std::string m_remoteIp;
    mutable int m_remotePort = -1;
    mutable std::string m_localIp;
    mutable int m_localPort = -1;
};

}  // namespace

void CloseAfterResponse()
{
    t_closeAfter = true;
}

BoundedPool::BoundedPool(int workers, int queueLength, ConnectionLimits limits, std::function<void(int)> serve,
                         std::string busyResponse, bool tls)
    : m_limits(limits), m_serve(std::move(serve)), m_busy(std::move(busyResponse)), m_tls(tls), m_capacity(size_t(queueLength))
{
    if (::pipe2(m_wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
        m_wakePipe[0] = m_wakePipe[1] = -1;
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { work(); });
    m_dispatcher = std::thread([this] { dispatch(); });
}

BoundedPool::~BoundedPool()
{
    for (int fd : m_wakePipe)
        if (fd >= 0)
            ::close(fd);
}

void BoundedPool::adopt(int sock)
{
    BoundedPool* pool = t_accepting;
    if (!pool) {
        ::close(sock);
        return;
    }
    {
        std::lock_guard lock(pool->m_newMutex);
        pool->m_new.push_back(sock);
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(pool->m_wakePipe[1], &byte, 1);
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
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(m_wakePipe[1], &byte, 1);
    if (m_dispatcher.joinable())
        m_dispatcher.join();
    {
        std::unique_lock lock(m_mutex);
        m_shutdown = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    std::lock_guard lock(m_mutex);
    for (int sock : m_jobs)
        ::close(sock);
    m_jobs.clear();
}

bool BoundedPool::tryQueue(int sock)
{
    std::unique_lock lock(m_mutex);
    // A job an idle worker is about to take does not count against the queue.
    if (m_jobs.size() >= m_capacity + size_t(m_idle))
        return false;
    m_jobs.push_back(sock);
    m_waiting.store(std::max(0, int(m_jobs.size()) - m_idle), std::memory_order_relaxed);
    m_wake.notify_one();
    return true;
}

void BoundedPool::answerBusy(int sock)
{
    // The request has begun to arrive: read what is there, so that closing does not reset the
    // connection before the client has read the answer, answer and close. Nothing here waits.
    if (!m_tls) {
        char buffer[4096];
        while (::recv(sock, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
        [[maybe_unused]] const ssize_t n = ::send(sock, m_busy.data(), m_busy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        ::shutdown(sock, SHUT_WR);
    }
    ::close(sock);
}

void BoundedPool::dispatch()
{
    std::vector<Pending> pending;
    std::vector<pollfd> polled;
    while (!m_stopDispatch) {
        polled.clear();
        polled.push_back({m_wakePipe[0], POLLIN, 0});
        for (const Pending& p : pending)
            polled.push_back({p.sock, POLLIN, 0});
        const int r = ::poll(polled.data(), nfds_t(polled.size()), kSliceMs);
        if (r < 0 && errno != EINTR)
            break;
        const auto now = Clock::now();
        std::vector<Pending> still;
        still.reserve(pending.size());
        for (size_t i = 0; i < pending.size(); ++i) {
            const Pending& p = pending[i];
            const short ev = polled[i + 1].revents;
            if (ev & (POLLIN | POLLHUP | POLLERR)) {
                if (ev & (POLLHUP | POLLERR) && !(ev & POLLIN))
                    ::close(p.sock);
                else if (!tryQueue(p.sock))
                    answerBusy(p.sock);
            } else if (std::chrono::duration_cast<std::chrono::milliseconds>(now - p.since).count() > m_limits.requestMs) {
                ::close(p.sock);  // connected and never said anything
            } else {
                still.push_back(p);
            }
        }
        pending.swap(still);
        if (polled[0].revents & POLLIN) {
            char drain[256];
            while (::read(m_wakePipe[0], drain, sizeof drain) > 0) {
            }
        }
        std::vector<int> fresh;
        {
            std::lock_guard lock(m_newMutex);
            fresh.swap(m_new);
        }
        for (int sock : fresh) {
            if (pending.size() >= kMaxPending) {
                ::close(sock);
                continue;
            }
            ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
            pending.push_back({sock, now});
        }
    }
    for (const Pending& p : pending)
        ::close(p.sock);
    std::lock_guard lock(m_newMutex);
    for (int sock : m_new)
        ::close(sock);
    m_new.clear();
}

void BoundedPool::work()
{
    for (;;) {
        int sock;
        {
            std::unique_lock lock(m_mutex);
            ++m_idle;
            m_wake.wait(lock, [&] { return !m_jobs.empty() || m_shutdown; });
            --m_idle;
            if (m_shutdown)
                return;
            sock = m_jobs.front();
            m_jobs.pop_front();
            m_waiting.store(std::max(0, int(m_jobs.size()) - m_idle), std::memory_order_relaxed);
        }
        m_serve(sock);
    }
}

void ServeConnection(int sock, SSL_CTX* ctx, const ConnectionLimits& limits, const std::atomic<int>* waiting,
                     const std::function<bool()>& running, const ProcessRequest& process)
{
    {
        SSL* ssl = nullptr;
        bool ok = true;
        if (ctx) {
            ssl = SSL_new(ctx);
            ok = ssl && SSL_set_fd(ssl, sock) == 1;
        }
        GuardedStream stream(sock, ssl, limits, waiting, running);
        stream.beginRequest(true);
        if (ok && ssl)
            ok = stream.handshake();
        int left = limits.requestsPerConnection;
        for (bool first = true; ok && left > 0 && running(); first = false) {
            if (!first)
                stream.beginRequest(false);
            if (!stream.waitForRequest())
                break;
            stream.requestArrived();
            t_closeAfter = false;
            bool closed = false;
            if (!process(stream, left == 1, closed) || closed || t_closeAfter)
                break;
            --left;
        }
        stream.flush();
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
            ERR_clear_error();
        }
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
}

}  // namespace dserver
