#include "sheets_ui/worker_task.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace sheets_ui {

void RunWithEventLoop(const std::function<void()>& work, const std::function<void()>& tick)
{
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    QEventLoop loop;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (tick)
            tick();
        if (done.load())
            loop.quit();
    });
    std::thread thread([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true);
    });
    timer.start();
    // The work may end before the loop starts: the first tick then ends the loop.
    loop.exec(QEventLoop::AllEvents);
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
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done.store(true);
        },
        Qt::QueuedConnection);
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
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace sheets_ui
