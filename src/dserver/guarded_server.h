#pragma once
// The HTTP server's connections, served by the service's own loop on top of cpp-httplib's request
// parser. The library bounds each single read by its timeout but not a whole request, so a client
// that sends one byte now and then would keep a worker forever; its pool gives every connection a
// thread even before the client has said anything, and runs a connection on the accepting thread
// when it cannot queue it. Here:
// - new connections wait without a thread: one dispatcher polls them and hands a connection to the
//   workers' bounded queue only once its request begins to arrive (at most `requestMs` after
//   connecting, else it is closed);
// - when the queue is full the dispatcher answers "busy" itself at once (plain HTTP; a TLS
//   connection is closed) and closes the connection; the accepting thread only registers sockets;
// - a whole request must arrive within the request deadline, a kept-alive connection may stay idle
//   for about a second, and while connections wait in the queue a worker's connection that has not
//   sent its whole request within a second is closed for them.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dserver {

// Asks the connection loop to close the current connection after this response (the rest of a
// refused body is still unread).
void CloseAfterResponse();

struct ConnectionLimits {
    int requestMs = 10000;    // the whole request, from the start of the wait for it
    int idleMs = 1000;        // a kept-alive connection between two requests
    int underPressureMs = 1000;  // a request while other connections wait for a worker
    int idleUnderPressureMs = 200;  // an idle kept-alive connection while others wait
    int writeMs = 10000;      // each write of the answer
    int requestsPerConnection = 100;
};

class BoundedPool : public httplib::TaskQueue {
public:
    // `serve` runs one connection on a worker; `busyResponse` is written to a connection that no
    // worker can take.
    BoundedPool(int workers, int queueLength, ConnectionLimits limits, std::function<void(int)> serve, std::string busyResponse,
                bool tls);
    ~BoundedPool() override;
    // Called by the library on its accepting thread for every new connection.
    void enqueue(std::function<void()> fn) override;
    void shutdown() override;
    // Connections waiting for a worker.
    const std::atomic<int>& waiting() const { return m_waiting; }
    // The socket the library is handing over through enqueue(); see GuardedServer.
    static void adopt(int sock);

private:
    struct Pending {
        int sock;
        std::chrono::steady_clock::time_point since;
    };
    void dispatch();
    void work();
    bool tryQueue(int sock);
    void answerBusy(int sock);

    ConnectionLimits m_limits;
    std::function<void(int)> m_serve;
    std::string m_busy;
    bool m_tls;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<int> m_jobs;
    size_t m_capacity;
    int m_idle = 0;
    std::atomic<int> m_waiting{0};
    bool m_shutdown = false;

    std::mutex m_newMutex;
    std::vector<int> m_new;  // accepted, not yet polled by the dispatcher
    int m_wakePipe[2] = {-1, -1};
    std::atomic<bool> m_stopDispatch{false};
    std::thread m_dispatcher;
    std::vector<std::thread> m_threads;
};

// Serves one accepted connection (plain or, with `ssl`, TLS) until it is closed; closes it.
// `process` parses one request from the stream and answers it (the library's process_request).
using ProcessRequest = std::function<bool(httplib::Stream&, bool closeConnection, bool& connectionClosed)>;
void ServeConnection(int sock, SSL_CTX* ssl, const ConnectionLimits& limits, const std::atomic<int>* waiting,
                     const std::function<bool()>& running, const ProcessRequest& process);

// The library's servers with the connection loop above.
template <class Base>
class GuardedServer : public Base {
public:
    using Base::Base;
    ConnectionLimits limits;
    // Set by the task queue factory.
    const std::atomic<int>* waiting = nullptr;
    void widenBacklog(int backlog) { ::listen(this->svr_sock_, backlog); }

private:
    // The library calls this inside BoundedPool::enqueue: the socket goes to the dispatcher.
    bool process_and_close_socket(socket_t sock) override
    {
        BoundedPool::adopt(sock);
        return true;
    }

public:
    // Answers the one request read from `strm` and closes: a connection without a socket.
    bool answer(httplib::Stream& strm)
    {
        bool closed = false;
        return this->process_request(strm, true, closed, nullptr);
    }

    void serveSocket(int sock)
    {
        SSL_CTX* ctx = nullptr;
        if constexpr (std::is_base_of_v<httplib::SSLServer, Base>)
            ctx = this->ssl_context();
        ServeConnection(
            sock, ctx, limits, waiting, [this] { return this->svr_sock_ != INVALID_SOCKET; },
            [this](httplib::Stream& strm, bool closeConnection, bool& closed) {
                return this->process_request(strm, closeConnection, closed, nullptr);
            });
    }
};

}  // namespace dserver
