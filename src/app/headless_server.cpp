#include "app/headless_server.h"

#include "core/app_paths.h"
#include "core/log.h"
#include "core/resolve_host.h"
#include "dserver/http_service.h"
#include "dserver/registration.h"
#include "dserver/service_settings.h"
#include "language/language.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

std::mutex stderrMutex;

void toStandardError(const QString& text)
{
    const QByteArray line = (QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + text + u'\n').toUtf8();
    std::lock_guard lock(stderrMutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

bool DynamicServerIsHeadless(const QStringList& arguments)
{
    if (arguments.contains(QLatin1String("--headless")))
        return true;
    // An explicit platform (offscreen, vnc …) can show the window; otherwise a display is needed.
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
           && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int RunHeadlessServer()
{
    // SIGTERM and SIGINT are taken by one thread that waits for them; every other thread,
    // including those the service starts, has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    InitLanguage();
    dserver::ServiceSettings settings;
    try {
        settings = dserver::ReadServiceSettings();
    } catch (const std::exception& e) {
        toStandardError(QStringLiteral("Connect database failed."));
        WriteLog(QStringLiteral("HTTP service settings: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    dserver::HttpService service(settings, AppPath());
    // Start, stop and failures always; each request only when [httpsrv] Log asks for it.
    service.setLogEnabled(true);
    service.setRequestLogEnabled(dserver::ReadWindowSwitches().log);
    service.setLogSink(toStandardError);
    if (!service.start()) {
        toStandardError(LangFormValue(QStringLiteral("DServer"), QStringLiteral("HeadlessStartFailed")));
        return 1;
    }
    toStandardError(LangFormValue(QStringLiteral("DServer"), QStringLiteral("HeadlessStarted")));

    dserver::RegistrationThread registration;
    const QString serverId = dserver::ServerId();
    registration.start(DirectoryServiceUrl(), serverId, AppPath(), [&service, serverId](const dserver::RegistrationReply& reply) {
        service.log(QStringLiteral("Registration of server ID %1: %2 (%3)")
                        .arg(serverId, reply.text, reply.success ? QStringLiteral("success") : QStringLiteral("failed")));
    });

    std::thread waiter([stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    service.stop();
    registration.stop();
    // The waiter has returned when a signal ended the loop; otherwise wake it the same way.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
}
