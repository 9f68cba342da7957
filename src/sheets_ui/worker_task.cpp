#include "sheets_ui/worker_task.h"

#include <QEventLoop>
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

}  // namespace sheets_ui
