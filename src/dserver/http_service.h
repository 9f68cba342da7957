#pragma once
// The HTTP middle layer for mobile clients: a cpp-httplib server (HTTPS when a certificate and
// key are configured) with a bounded pool of workers, each request on a database connection of
// its own, the mobile page under /m/, the periodic deletion of expired tokens and the service's
// log. Every request that carries P-action, and every request outside /m/, is answered by the
// request handler, whatever its method and path.
#include "dserver/service_settings.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace dserver {

class HttpService {
public:
    // `programFolder` holds websrv.ini and the mobile page (m/).
    HttpService(ServiceSettings settings, QString programFolder);
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Log lines go to the program's log and to the sink (the window's memo, standard error) while
    // logging is on. The sink may be called from any thread.
    void setLogEnabled(bool on);
    // The lines of each request and answer (on by default); with it off the log still has start,
    // stop and failures.
    void setRequestLogEnabled(bool on);
    void setLogSink(std::function<void(const QString&)> sink);
    void log(const QString& text);

    // Connects to the database and starts listening; false when either fails, with a line in the
    // program's log (logging on or off) and the reason in lastError().
    bool start();
    // Why the last start failed; empty after a successful one.
    QString lastError() const;
    void stop();
    bool isActive() const;
    // The port listened on (the configured one, or the one chosen for port 0).
    int port() const;
    bool encrypted() const;

    // Answers one request given as the bytes a client sends, as a connection of the service would,
    // and returns the bytes sent back; no socket, no port. A service that is not started answers
    // what needs the database with the database's failure. For the fuzzing of the request handling.
    QByteArray answerRaw(const QByteArray& request);

    // Deletes expired tokens now (the periodic task does it once a minute).
    void deleteExpiredTokens();
    // Forgets failed logins and unknown tokens counted so far (as a restart would).
    void forgetFailedAttempts();
    // The refresh of websrv.ini after a login, run now and waited for.
    void refreshNamedQueries();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace dserver
