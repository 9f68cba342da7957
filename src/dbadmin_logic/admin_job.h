#pragma once
// One piece of the console's long work (backup, restore, a script, the decimal upgrade) on a
// thread of its own with a connection of its own, so the window keeps painting and its Cancel
// button is heard. The work reports progress through report() and asks cancelled() between its
// steps; the result arrives as the finished signal on the thread that started the job.
#include "core/db/connection.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace dbadmin {

class AdminJob : public QObject {
    Q_OBJECT
public:
    // The work runs with the connection opened from `params`; it throws on failure.
    using Work = std::function<void(db::Connection& connection, AdminJob& job)>;
    AdminJob(const db::ConnectParams& params, Work work, QObject* parent = nullptr);
    ~AdminJob() override;

    void start();
    // Asks the work to stop at its next step.
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }
    bool running() const;
    // Waits for the thread (tests, closing the window).
    bool wait(int milliseconds = -1);

    // From the work: progress to show (passed on a few times a second and at the end); returns
    // false once cancelled, and the work stops then.
    bool report(qint64 done, qint64 total);

Q_SIGNALS:
    void progress(qint64 done, qint64 total);
    // ok: the work ran to its end; error: the user's text when it failed (empty when cancelled).
    // cancelled: the work stopped on a cancel, which report() told it. A Cancel that came after
    // the work's last report stopped nothing: the work ran to its end and ok is true (a backup
    // then has replaced the file).
    void finished(bool ok, bool cancelled, const QString& error);

private:
    db::ConnectParams m_params;
    Work m_work;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_stopped{false};  // report() answered false: the work stopped early
    QThread* m_thread = nullptr;
    QElapsedTimer m_sinceReport;  // the work's thread only
};

}  // namespace dbadmin
