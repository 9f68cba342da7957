// `songda -dserver --headless` as a service manager runs it: the real program, copied into a
// scratch program folder, serves HTTP, logs to standard error and stops cleanly on SIGTERM.
#include "service_fixture.h"

#include <QElapsedTimer>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace {

// A loopback port nobody listens on: bound to port 0, read back, closed.
int freePort()
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Binding to port 0 lets the kernel pick an unused loopback port, which getsockname reads
    // back; if either call fails the port stays 0. The socket is closed before returning so the
    // service can bind the same port.
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(sock);
    return port;
}

}  // namespace

TEST_F(ServiceTest, HeadlessModeServesAndStopsOnSigterm)
{
    const QString program = folder.path() + QStringLiteral("songda");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONGDA_BINARY_DIR "/bin/songda"), program));
    const int port = freePort();
    // The port and bind address go into stock.ini's [httpsrv] section before the program starts,
    // and the startup line checked below must name exactly this address and port.
    IniWriteStringIfChanged(StockIniPath(), QStringLiteral("httpsrv"), QStringLiteral("Port"), QString::number(port));
    IniWriteStringIfChanged(StockIniPath(), QStringLiteral("httpsrv"), QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));

    // The request lines only with [httpsrv] Log; start and stop always.
    for (const auto& [signal, requestLog] : {std::pair{SIGTERM, false}, std::pair{SIGINT, true}}) {
        SCOPED_TRACE(signal);
        IniWriteStringIfChanged(StockIniPath(), QStringLiteral("httpsrv"), QStringLiteral("Log"), requestLog ? QStringLiteral("1") : QStringLiteral("0"));
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child gets the test's environment minus QT_QPA_PLATFORM, so the headless mode runs
        // without a platform chosen from outside.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        server.setProcessEnvironment(env);
        server.start(program, {QStringLiteral("-dserver"), QStringLiteral("--headless")});
        ASSERT_TRUE(server.waitForStarted(10000));
        QString errors;
        QElapsedTimer timer;
        timer.start();
        // Reads standard error in half-second waits for up to 20 seconds; the text accumulates in
        // errors so the later checks see the whole log.
        while (!errors.contains(QStringLiteral("Listening for HTTP connections")) && timer.elapsed() < 20000) {
            server.waitForReadyRead(500);
            errors += QString::fromUtf8(server.readAllStandardError());
        }
        ASSERT_TRUE(errors.contains(QStringLiteral("Listening for HTTP connections on 127.0.0.1:%1.").arg(port))) << errors.toStdString();

        httplib::Client client("127.0.0.1", port);
        httplib::Params login{{"P-action", "login"}, {"V-username", "sales"}, {"V-password", "s3cret"}};
        const auto reply = client.Post("/", login);
        // On a failed login the server is killed before the assertion ends the test, so no process
        // outlives it.
        if (!reply) {
            server.kill();
            server.waitForFinished(5000);
        }
        ASSERT_TRUE(reply) << httplib::to_string(reply.error()) << QString(errors + QString::fromUtf8(server.readAllStandardError())).toStdString();
        EXPECT_EQ(reply->get_header_value("P-Result"), "0") << reply->body;

        ::kill(pid_t(server.processId()), signal);
        ASSERT_TRUE(server.waitForFinished(15000)) << "the service stops on the signal";
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0);
        errors += QString::fromUtf8(server.readAllStandardError());
        EXPECT_TRUE(errors.contains(QStringLiteral("Stop listening."))) << errors.toStdString();
        // The login password must never reach the log, even in the pass with request logging on.
        EXPECT_FALSE(errors.contains(QStringLiteral("s3cret")));
        EXPECT_EQ(errors.contains(QStringLiteral("Command POST / received from")), requestLog) << errors.toStdString();
        EXPECT_FALSE(client.Post("/", login)) << "nothing listens after the stop";
    }
}
