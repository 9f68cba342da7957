#pragma once
// The HTTP server's connections, served by the service's own loop on top of cpp-httplib's request
// parser. The library bounds each single read by its timeout but not a whole request, so a client
// that sends one byte now and then would keep a worker forever; its pool gives every connection a
// thread for as long as the connection lives, idle or not, and runs a connection on the accepting
// thread when it cannot queue it. Here a worker serves requests, not connections:
// - connections wait without a thread between their requests: one dispatcher watches them (epoll)
//   and hands a connection to the workers' bounded queue only once a request begins to arrive; the
//   worker answers what has arrived and gives the connection back to the dispatcher, so a few
//   workers keep many kept-alive connections going and none waits for a client to speak;
// - when the queue is full the dispatcher answers "busy" itself at once (over TLS once it has
//   completed the handshake without waiting) and closes the connection; the accepting thread only
//   registers sockets;
// - a whole request must arrive within the request deadline (a second while others wait in the
//   queue); a new connection must begin its request within the request time, a kept-alive one its
//   next request within the idle time, else it is closed; a request sent behind another is served
//   at once only while nobody waits, else the connection takes its turn in the queue;
// - a refused request's connection (busy, too large) is closed gently: the answer is sent, and
//   what the client still sends is read away for a moment, so that no reset destroys the answer;
// - at the connection limit a new connection closes the one silent the longest.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace dserver {

// Asks the connection loop to close the current connection after this response (the rest of a
// refused body is still unread).
void CloseAfterResponse();

struct ConnectionLimits {
    int requestMs = 10000;    // the whole request, from the start of the wait for it
    int idleMs = 1000;        // a kept-alive connection between two requests
    int underPressureMs = 1000;  // a request while other connections wait for a worker
    int writeMs = 10000;      // each write of the answer
    int requestsPerConnection = 1000;
    int lingerMs = 2000;      // reading away a refused request's rest before closing
    int maxConnections = 4096;  // open at once; a new one beyond closes the longest silent one
};

// `process` parses one request from the stream and answers it (the library's process_request).
using ProcessRequest = std::function<bool(httplib::Stream&, bool closeConnection, bool& connectionClosed)>;

class BoundedPool : public httplib::TaskQueue {
public:
    struct Options {
        int workers = 16;
        int queueLength = 64;
        ConnectionLimits limits;
        SSL_CTX* tls = nullptr;             // TLS connections when set
        ProcessRequest process;
        std::function<bool()> running;      // false once the server stops
        std::function<void()> workerStart;  // run once on each worker thread
        std::string busyResponse;           // written to a connection that no worker can take
    };
    explicit BoundedPool(Options options);
    ~BoundedPool() override;
    // Called by the library on its accepting thread for every new connection.
    void enqueue(std::function<void()> fn) override;
    void shutdown() override;
    // The socket the library is handing over through enqueue(); see GuardedServer.
    static void adopt(int sock);

private:
    // A connection waits for its client with the dispatcher (armed in epoll), is held by the queue
    // or a worker, is being refused (a TLS handshake the dispatcher completes to answer "busy"),
    // or is closing (the dispatcher reads away what the client still sends, so that the answer
    // written before is not lost to a reset).
    enum class Phase { Waiting, Held, Refusing, Closing };
    struct Connection;
    void add(int sock);
    void dispatch();
    void work();
    void serve(Connection* c);
    // Queues a connection whose request has begun; `always` also beyond the queue's length (a
    // connection a worker gives back to take its turn).
    bool tryQueue(Connection* c, bool always);
    void countWaiting();  // with m_mutex held
    void rearm(Connection* c);
    // With m_connMutex held:
    void enter(Connection* c, Phase phase);
    // Answers "busy" to a connection that no worker can take, and closes it.
    void refuse(Connection* c);
    void refuseTls(Connection* c);
    void linger(Connection* c);
    void drain(Connection* c);
    void drop(Connection* c);
    void destroy(Connection* c);  // frees one no longer watched nor listed
    bool evictOne();
    void reapExpired();

    Options m_options;

    std::mutex m_mutex;  // the queue
    std::condition_variable m_wake;
    std::deque<Connection*> m_jobs;
    size_t m_capacity;
    int m_idle = 0;
    std::atomic<int> m_waiting{0};  // connections waiting for a worker
    bool m_shutdown = false;

    std::mutex m_connMutex;  // the connections and whether each is watched by the dispatcher
    std::unordered_map<uint64_t, Connection*> m_connections;
    uint64_t m_lastId = 0;
    int m_epoll = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stopDispatch{false};
    std::thread m_dispatcher;
    std::vector<std::thread> m_threads;
};

// The library's servers with the connection loop above.
template <class Base>
class GuardedServer : public Base {
public:
    using Base::Base;
    ConnectionLimits limits;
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

    // What the pool needs of this server: its TLS context, its request parser, whether it runs.
    void describe(BoundedPool::Options& o)
    {
        if constexpr (std::is_base_of_v<httplib::SSLServer, Base>)
            o.tls = this->ssl_context();
        o.limits = limits;
        o.process = [this](httplib::Stream& strm, bool closeConnection, bool& closed) {
            return this->process_request(strm, closeConnection, closed, nullptr);
        };
        o.running = [this] { return this->svr_sock_ != INVALID_SOCKET; };
    }
};

}  // namespace dserver
