#pragma once
// Runs a piece of work that takes long (reading a big file, an import, writing a workbook) on a
// thread of its own while the window's event loop keeps running, so the window repaints and its
// buttons answer. `tick` runs on the window's thread every 50 ms while the work runs (progress
// bars read the work's atomic counters there).
#include <functional>

class QObject;
class QThread;

namespace sheets_ui {

void RunWithEventLoop(const std::function<void()>& work, const std::function<void()>& tick);

// A thread that keeps running between pieces of work, for objects that belong to the thread they
// were made on (an ODBC source: Qt's database connections may only be used by their thread).
class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    // Runs `work` on the thread while the caller's event loop keeps running; rethrows what the
    // work threw.
    void run(const std::function<void()>& work, const std::function<void()>& tick = {});
    // Runs short work on the thread and waits without an event loop (from a destructor).
    void runBlocking(const std::function<void()>& work);

private:
    QThread* m_thread;
    QObject* m_context;
};

}  // namespace sheets_ui
