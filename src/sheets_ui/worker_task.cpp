#include "sheets_ui/worker_task.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace sheets_ui {

namespace {

// Runs `work`, keeping what it throws for the caller's thread, and says when it is done.
void runCatching(const std::function<void()>& work, std::exception_ptr& failure, std::atomic<bool>& done)
{
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    done.store(true);
}

// Keeps the window's events running, with `tick` every 50 ms, until `done`. The work may end
// before the loop starts: the first tick then ends the loop.
void waitRepainting(const std::atomic<bool>& done, const std::function<void()>& tick)
{
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (tick)
            tick();
        if (done.load())
            loop.quit();
    });
    timer.start();
    loop.exec(QEventLoop::AllEvents);
}

}  // namespace

void RunWithEventLoop(const std::function<void()>& work, const std::function<void()>& tick)
{
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread thread([&] { runCatching(work, failure, done); });
    waitRepainting(done, tick);
    thread.join();
    if (tick)
        tick();
    if (failure)
        std::rethrow_exception(failure);
}

WorkerThread::WorkerThread() : m_thread(new QThread), m_context(new QObject)
{
    m_context->moveToThread(m_thread);
    m_thread->start();
}

WorkerThread::~WorkerThread()
{
    m_thread->quit();
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

void WorkerThread::runBlocking(const std::function<void()>& work)
{
    QMetaObject::invokeMethod(m_context, [&] { work(); }, Qt::BlockingQueuedConnection);
}

void WorkerThread::run(const std::function<void()>& work, const std::function<void()>& tick)
{
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QMetaObject::invokeMethod(m_context, [&] { runCatching(work, failure, done); }, Qt::QueuedConnection);
    waitRepainting(done, tick);
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace sheets_ui
