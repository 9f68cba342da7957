#pragma once
// The settings of the HTTP service, read from stock.ini: [httpsrv] and [dserver] for the service,
// [Database] for its connections.
#include "core/db/connection.h"

#include <QString>

namespace dserver {

inline constexpr int kDefaultPort = 7003;

struct ServiceSettings {
    int port = kDefaultPort;
    QString bindAddress;  // empty: every local address
    QString certFile;     // both set: HTTPS
    QString keyFile;
    int workers = 16;      // requests served at once, each on a database connection of its own
    int queueLength = 64;  // connections waiting for a worker; beyond that "busy" answers
    int maxConnections = 4096;  // open at once, waiting ones included (within the open-file limit)
    // The longest a statement of the service may run (the server aborts it); the connections'
    // read and write timeouts are a little longer, so a stuck or unreachable database frees the
    // worker after this time instead of the workstation's half hour.
    int statementSeconds = 15;
    // Refresh of websrv.ini after a login: only from an https address, only with a valid signature.
    QString updateUrl;
    QString updatePublicKey;  // Ed25519, base64 of the 32 raw bytes or a PEM public key
    QString updateCaFile;     // optional certificates to trust for the update address
    db::ConnectParams database;
};

// [httpsrv] Port as the window keeps it: text, default "7003"; digits only.
QString ReadPortText();
// Port text → number; anything that is not a port becomes 7003.
int PortFromText(const QString& text);

// The service's database connections: short timeouts and the statement limit.
db::ConnectParams ServiceConnectParams(db::ConnectParams params, int statementSeconds);

// Everything the service needs, from stock.ini. Throws db::DbError when the stored password
// cannot be deciphered.
ServiceSettings ReadServiceSettings();

// The switches of the window: [dserver] HideWhenStart, [httpsrv] Log and AutoStartSrv.
struct WindowSwitches {
    bool hideWhenStart = false;
    bool log = false;
    bool autoStartService = false;
};
WindowSwitches ReadWindowSwitches();
// Writes one switch when it changed; false with the user's text in *error when it cannot.
bool WriteHideWhenStart(bool on, QString* error = nullptr);
bool WriteLogSwitch(bool on, QString* error = nullptr);
bool WriteAutoStartService(bool on, QString* error = nullptr);

}  // namespace dserver
