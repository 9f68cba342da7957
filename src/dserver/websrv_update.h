#pragma once
// The refresh of websrv.ini from the network. Whoever can answer that request controls every
// statement the service runs, so a fetched file replaces the old one only when it came over HTTPS
// and its detached Ed25519 signature (the address + ".sig", 64 bytes raw or base64) verifies
// against the configured public key. Otherwise it is discarded and the old file stays.
#include <QByteArray>
#include <QString>

namespace dserver {

// True when `signature` is a valid Ed25519 signature of `data` under `publicKey` (base64 of the
// 32 raw key bytes, or a PEM public key).
bool VerifyEd25519(const QByteArray& data, const QByteArray& signature, const QString& publicKey);

struct UpdateOutcome {
    bool replaced = false;
    QString message;  // for the log
};

// Fetches `url` and its signature, verifies, and replaces `target` (websrv.ini) atomically.
// `caFile`: certificates to trust besides the system's (empty: the system's only).
UpdateOutcome UpdateSignedFile(const QString& url, const QString& publicKey, const QString& caFile, const QString& target);

// The version a websrv.ini states in a comment line "; version: N" (or "# version = N"), -1 when
// it states none. Publishers give each signed file a larger number (a date and a counter).
qint64 FileVersion(const QByteArray& text);

// Replaces `target` with `data` when `signature` verifies and, when the current file states a
// version, `data` states the same or a later one (an older signed file served again is refused);
// the check and the atomic replace without the download.
UpdateOutcome ReplaceIfSigned(const QByteArray& data, const QByteArray& signature, const QString& publicKey,
                              const QString& target);

}  // namespace dserver
