#include "lean_service.h"

#include "dserver_bench_io.h"

#include "core/json_text.h"

#include <mysql.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kStackSize = 256 * 1024;

struct Client {
    int fd;
    std::string input;
};

// A database connection and the fiber that uses it. Epoll reports a fiber's database socket with
// the fiber's address (odd-tagged), a client socket with the client's.
struct Fiber {
    ucontext_t context{};
    std::vector<char> stack = std::vector<char>(kStackSize);
    MYSQL* mysql = nullptr;
    MYSQL_STMT* statement = nullptr;
    Client* job = nullptr;
    bool idle = true;
};

struct Loop {
    int epoll = -1;
    ucontext_t context{};
    Fiber* current = nullptr;
    std::deque<Client*> jobs;
    const QByteArray* statement = nullptr;
    const QByteArray* value = nullptr;
};

thread_local Loop* t_loop = nullptr;

uint64_t Tag(Fiber* f)
{
    return reinterpret_cast<uintptr_t>(f) | 1;
}

// MariaDB Connector/C calls this where it would wait for its socket: the fiber gives the thread
// up until epoll reports the socket ready.
int WaitForDatabase(my_socket socket, my_bool forReading, int)
{
    Loop* loop = t_loop;
    Fiber* f = loop->current;
    epoll_event ev{};
    ev.events = (forReading ? EPOLLIN : EPOLLOUT) | EPOLLONESHOT;
    ev.data.u64 = Tag(f);
    // Watched already after its first wait (the connection keeps its socket).
    if (::epoll_ctl(loop->epoll, EPOLL_CTL_MOD, socket, &ev) != 0)
        ::epoll_ctl(loop->epoll, EPOLL_CTL_ADD, socket, &ev);
    ::swapcontext(&f->context, &loop->context);
    return 1;
}

void Watch(Loop* loop, Client* c)
{
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLONESHOT;
    ev.data.u64 = reinterpret_cast<uintptr_t>(c);
    ::epoll_ctl(loop->epoll, EPOLL_CTL_MOD, c->fd, &ev);
}

// Runs the statement and answers one request with its rows.
void Answer(Loop* loop, Fiber* f, Client* c)
{
    QByteArray json = "{\"data\":[";
    bool first = true;
    const bool ran = RunAndRead(f->mysql, f->statement, *loop->statement, *loop->value,
                                [&](const char* const* cells, const unsigned long* lengths, unsigned int columns) {
        json += first ? "[" : ",[";
        first = false;
        for (unsigned int i = 0; i < columns; ++i) {
            if (i)
                json += ',';
            json += '"';
            if (cells[i])
                AppendEscapedJSON(json, QByteArrayView(cells[i], qsizetype(lengths[i])));
            json += '"';
        }
        json += ']';
    });
    json += "]}";
    // A failed statement is answered 500, so that wrk counts it instead of a fast empty answer.
    const QByteArray answer = QByteArray(ran ? "HTTP/1.1 200 OK" : "HTTP/1.1 500 Internal Server Error")
                              + "\r\nContent-Type: application/json; charset=utf-8\r\nP-Result: 0\r\nContent-Length: "
                              + QByteArray::number(json.size()) + "\r\nKeep-Alive: timeout=1, max=1000\r\n\r\n" + json;
    // wrk reads each answer before it asks again: the answer fits the socket at once.
    [[maybe_unused]] const ssize_t sent = ::send(c->fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (c->input.find("\r\n\r\n") != std::string::npos)
        loop->jobs.push_back(c);
    else
        Watch(loop, c);
}

// Started by the first Resume(), which has made the fiber the loop's current one.
void FiberMain()
{
    Loop* loop = t_loop;
    Fiber* f = loop->current;
    for (;;) {
        if (Client* c = f->job) {
            f->job = nullptr;
            c->input.erase(0, c->input.find("\r\n\r\n") + 4);
            Answer(loop, f, c);
        }
        f->idle = true;
        ::swapcontext(&f->context, &loop->context);
    }
}

void Resume(Loop* loop, Fiber* f)
{
    loop->current = f;
    ::swapcontext(&loop->context, &f->context);
    loop->current = nullptr;
}

}  // namespace

LeanService::LeanService(const db::ConnectParams& params, QByteArray statement, bool prepared, QByteArray value, int connections)
    : m_params(params), m_statement(std::move(statement)), m_prepared(prepared), m_value(std::move(value)), m_connections(connections)
{
}

LeanService::~LeanService()
{
    stop();
}

int LeanService::start()
{
    int port = -1;
    const int listener = ListenOnLoopback(&port);
    if (listener < 0)
        return -1;
    std::promise<bool> ready;
    std::future<bool> connected = ready.get_future();
    m_thread = std::thread([this, listener, ready = std::move(ready)]() mutable { run(listener, ready); });
    return connected.get() ? port : -1;
}

void LeanService::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void LeanService::run(int listener, std::promise<bool>& ready)
{
    mysql_thread_init();
    Loop loop;
    loop.epoll = ::epoll_create1(0);
    loop.statement = &m_statement;
    loop.value = &m_value;
    t_loop = &loop;
    std::vector<std::unique_ptr<Fiber>> fibers;
    bool ok = true;
    for (int i = 0; i < m_connections && ok; ++i) {
        auto f = std::make_unique<Fiber>();
        f->mysql = ConnectBare(m_params, 10);  // the wait hook is asked only where a timeout is set
        ok = f->mysql != nullptr;
        if (ok && m_prepared) {
            f->statement = mysql_stmt_init(f->mysql);
            ok = mysql_stmt_prepare(f->statement, m_statement.constData(), m_statement.size()) == 0;
            if (!ok)
                std::fprintf(stderr, "lean service: %s\n", mysql_stmt_error(f->statement));
        }
        if (!ok) {
            fibers.push_back(std::move(f));
            break;
        }
        // From here on the connection waits through the loop.
        int (*wait)(my_socket, my_bool, int) = WaitForDatabase;
        mysql_optionsv(f->mysql, MARIADB_OPT_IO_WAIT, wait);
        ::getcontext(&f->context);
        f->context.uc_stack.ss_sp = f->stack.data();
        f->context.uc_stack.ss_size = f->stack.size();
        ::makecontext(&f->context, FiberMain, 0);
        fibers.push_back(std::move(f));
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;
    ::epoll_ctl(loop.epoll, EPOLL_CTL_ADD, listener, &ev);
    ready.set_value(ok);
    std::vector<Client*> clients;
    epoll_event events[128];
    char buffer[16384];
    const auto busy = [&fibers] { return std::any_of(fibers.begin(), fibers.end(), [](const auto& f) { return !f->idle; }); };
    // At the stop the statements under way are finished, so that every connection closes idle.
    while (ok && (!m_stop || busy())) {
        const int n = ::epoll_wait(loop.epoll, events, 128, loop.jobs.empty() ? 100 : 0);
        for (int i = 0; i < n; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == 0) {
                int fd;
                while ((fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0) {
                    int yes = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                    auto* c = new Client{fd, {}};
                    clients.push_back(c);
                    epoll_event cev{};
                    cev.events = EPOLLIN | EPOLLONESHOT;
                    cev.data.u64 = reinterpret_cast<uintptr_t>(c);
                    ::epoll_ctl(loop.epoll, EPOLL_CTL_ADD, fd, &cev);
                }
            } else if (tag & 1) {
                Resume(&loop, reinterpret_cast<Fiber*>(tag & ~uint64_t(1)));
            } else {
                auto* c = reinterpret_cast<Client*>(tag);
                const ssize_t got = ::recv(c->fd, buffer, sizeof buffer, 0);
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                    Watch(&loop, c);  // woken for nothing: watched again
                    continue;
                }
                if (got <= 0)
                    continue;  // closed by wrk at the end: left for the cleanup below
                c->input.append(buffer, size_t(got));
                if (c->input.find("\r\n\r\n") != std::string::npos)
                    loop.jobs.push_back(c);
                else
                    Watch(&loop, c);
            }
        }
        for (auto& f : fibers) {
            if (loop.jobs.empty())
                break;
            if (f->idle) {
                f->idle = false;
                f->job = loop.jobs.front();
                loop.jobs.pop_front();
                Resume(&loop, f.get());
            }
        }
    }
    for (Client* c : clients) {
        ::close(c->fd);
        delete c;
    }
    for (auto& f : fibers) {
        if (!f->mysql)
            continue;  // its connection failed
        mysql_optionsv(f->mysql, MARIADB_OPT_IO_WAIT, nullptr);
        if (f->statement)
            mysql_stmt_close(f->statement);
        mysql_close(f->mysql);
    }
    ::close(loop.epoll);
    ::close(listener);
    mysql_thread_end();
}
