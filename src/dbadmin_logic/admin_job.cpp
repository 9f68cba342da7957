#include "dbadmin_logic/admin_job.h"

#include "core/data_module.h"
#include "core/db/db_error.h"
#include "core/log.h"

#include <QThread>

namespace dbadmin {

AdminJob::AdminJob(const db::ConnectParams& params, Work work, QObject* parent)
    : QObject(parent), m_params(params), m_work(std::move(work))
{
}

AdminJob::~AdminJob()
{
    if (m_thread) {
        m_cancelled = true;
        m_thread->wait();
        delete m_thread;
    }
}

void AdminJob::start()
{
    m_thread = QThread::create([this] {
        bool ok = false;
        QString error;
        try {
            db::Connection connection;
            connection.open(m_params);
            m_work(connection, *this);
            ok = !m_stopped;
        } catch (const db::DbError& e) {
            error = TDM::ShowDbError(e);
            if (error.isEmpty())
                error = QString::fromUtf8(e.what());
            WriteLog(QStringLiteral("Administration job failed: ") + error);
        } catch (const std::exception& e) {
            // Work that stops on a cancel by throwing (the dumper does) was cancelled, not failed.
            if (!m_stopped) {
                error = TDM::ShowDbError(e);
                if (error.isEmpty())
                    error = QString::fromUtf8(e.what());
                WriteLog(QStringLiteral("Administration job failed: ") + error);
            }
        }
        const bool cancelled = m_stopped && error.isEmpty();
        QMetaObject::invokeMethod(this, [this, ok, cancelled, error] { Q_EMIT finished(ok, cancelled, error); }, Qt::QueuedConnection);
    });
    m_thread->start();
}

bool AdminJob::running() const
{
    return m_thread && m_thread->isRunning();
}

bool AdminJob::wait(int milliseconds)
{
    if (!m_thread)
        return true;
    return milliseconds < 0 ? m_thread->wait() : m_thread->wait(QDeadlineTimer(milliseconds));
}

bool AdminJob::report(qint64 done, qint64 total)
{
    // Called from the work's thread only. A script of a million one-row statements would queue a
    // million events; a bar and a percentage need no more than a few a second, plus the last.
    constexpr qint64 kInterval = 50;  // milliseconds
    if (!m_sinceReport.isValid() || m_sinceReport.elapsed() >= kInterval || done >= total) {
        m_sinceReport.start();
        QMetaObject::invokeMethod(this, [this, done, total] { Q_EMIT progress(done, total); }, Qt::QueuedConnection);
    }
    if (m_cancelled)
        m_stopped = true;
    return !m_stopped;
}

}  // namespace dbadmin
