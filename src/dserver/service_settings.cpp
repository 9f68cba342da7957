/*
 * Reads the HTTP service's settings from the stock ini file, replacing out-of-range or unreadable
 * values with defaults or clamped limits. It builds the service's connection parameters with
 * timeouts tied to the statement limit, and writes the window's three switches back. Each read
 * opens the ini file once per call, and each switch is saved on its own.
 */
#include "dserver/service_settings.h"

#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/settings.h"

namespace dserver {

namespace {

const QString kHttp = QStringLiteral("httpsrv");
const QString kDServer = QStringLiteral("dserver");

bool writeSwitch(const QString& section, const QString& key, bool on, QString* error)
{
    // A fresh writer is used per switch and saved at once, so each call writes exactly one key.
    SettingsWriter writer;
    writer.setBool(section, key, on);
    return writer.save(error);
}

}  // namespace

QString ReadPortText()
{
    return IniReadString(StockIniPath(), kHttp, QStringLiteral("Port"), QString::number(kDefaultPort));
}

int PortFromText(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    // Examples: " 8080 " gives 8080; "0", "70000", "abc" or an empty text give kDefaultPort
    // (7003).
    return ok && port > 0 && port < 65536 ? port : kDefaultPort;
}

db::ConnectParams ServiceConnectParams(db::ConnectParams params, int statementSeconds)
{
    // The read and write timeouts sit five seconds above the statement limit, so the server aborts
    // a long statement before the client gives up. With 15 seconds, the socket timeouts are 20.
    params.connectTimeoutSeconds = 5;
    params.readTimeoutSeconds = statementSeconds + 5;
    params.writeTimeoutSeconds = statementSeconds + 5;
    // One number limits statement time and both kinds of lock wait, so a blocked lock cannot
    // outlast a statement.
    params.sessionSetup = QStringLiteral("SET SESSION max_statement_time=%1,lock_wait_timeout=%1,innodb_lock_wait_timeout=%1").arg(statementSeconds);
    return params;
}

ServiceSettings ReadServiceSettings()
{
    const IniFile ini(StockIniPath());
    ServiceSettings s;
    s.port = PortFromText(ini.readString(kHttp, QStringLiteral("Port"), QString::number(kDefaultPort)));
    s.bindAddress = ini.readString(kHttp, QStringLiteral("BindAddress"), QString()).trimmed();
    s.certFile = ini.readString(kHttp, QStringLiteral("CertFile"), QString()).trimmed();
    s.keyFile = ini.readString(kHttp, QStringLiteral("KeyFile"), QString()).trimmed();
    // Ranges keep a bad ini value usable: Workers=0 becomes 1, Workers=1000 becomes 256,
    // MaxConnections=5 becomes 16.
    s.workers = std::clamp(ini.readInteger(kHttp, QStringLiteral("Workers"), 16), 1, 256);
    s.queueLength = std::clamp(ini.readInteger(kHttp, QStringLiteral("QueueLength"), 64), 1, 4096);
    s.maxConnections = std::clamp(ini.readInteger(kHttp, QStringLiteral("MaxConnections"), 4096), 16, 65536);
    s.updateUrl = ini.readString(kHttp, QStringLiteral("UpdateURL"), QString()).trimmed();
    s.updatePublicKey = ini.readString(kHttp, QStringLiteral("UpdatePublicKey"), QString()).trimmed();
    s.updateCaFile = ini.readString(kHttp, QStringLiteral("UpdateCAFile"), QString()).trimmed();
    s.statementSeconds = std::clamp(ini.readInteger(kHttp, QStringLiteral("StatementTimeout"), 15), 1, 3600);
    s.database = ToConnectParams(ReadDatabaseSettings(ini::Database, QStringLiteral("root")));
    return s;
}

WindowSwitches ReadWindowSwitches()
{
    const IniFile ini(StockIniPath());
    WindowSwitches w;
    w.hideWhenStart = ini.readBool(kDServer, QStringLiteral("HideWhenStart"), false);
    // HideWhenStart lives in [dserver], while Log and AutoStartSrv live in [httpsrv]; the writers
    // below use the same sections.
    w.log = ini.readBool(kHttp, QStringLiteral("Log"), false);
    w.autoStartService = ini.readBool(kHttp, QStringLiteral("AutoStartSrv"), false);
    return w;
}

bool WriteHideWhenStart(bool on, QString* error)
{
    return writeSwitch(kDServer, QStringLiteral("HideWhenStart"), on, error);
}

bool WriteLogSwitch(bool on, QString* error)
{
    return writeSwitch(kHttp, QStringLiteral("Log"), on, error);
}

bool WriteAutoStartService(bool on, QString* error)
{
    return writeSwitch(kHttp, QStringLiteral("AutoStartSrv"), on, error);
}

}  // namespace dserver
