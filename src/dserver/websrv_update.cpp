/*
 * Fetches a websrv.ini and its detached Ed25519 signature over HTTPS, checks the signature against
 * a configured public key, and replaces the local file only with a file that verifies and is not
 * older by its version comment. UpdateSignedFile checks the address and key first. It then fetches
 * the file and then the signature on one client, and hands both to ReplaceIfSigned, which
 * verifies, compares versions and saves through QSaveFile. Every failure returns an outcome with
 * replaced false and a message for the log.
 */
#include "dserver/websrv_update.h"

#include "core/save_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace dserver {

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Accepts a PEM public key (text starting "-----BEGIN") or base64 of exactly 32 raw Ed25519 bytes;
// anything else gives a null key, which VerifyEd25519 turns into false.
PKey readPublicKey(const QString& text)
{
    const QByteArray trimmed = text.trimmed().toLatin1();
    if (trimmed.startsWith("-----BEGIN")) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(trimmed.constData(), int(trimmed.size())), &BIO_free);
        return PKey(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    }
    const QByteArray raw = QByteArray::fromBase64(trimmed);
    if (raw.size() != 32)
        return PKey(nullptr, &EVP_PKEY_free);
    return PKey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.constData()),
                                            size_t(raw.size())),
                &EVP_PKEY_free);
}

// Exactly 64 bytes are taken as a raw signature; anything else is decoded as base64 after
// trimming, so a .sig holding base64 with a trailing newline also works.
QByteArray rawSignature(const QByteArray& signature)
{
    if (signature.size() == 64)
        return signature;
    return QByteArray::fromBase64(signature.trimmed());
}

struct Fetched {
    bool ok = false;
    QByteArray body;
    QString error;
};

// A websrv.ini is a few kilobytes: whoever answers the address cannot make the service hold more.
constexpr size_t kMaxFetched = 256 * 1024;

// Once the body would pass kMaxFetched, the receiver returns false and the transfer stops.
// tooLarge is checked before the reply so the size, not the cancellation, is reported.
Fetched fetch(httplib::Client& client, const std::string& path)
{
    Fetched f;
    std::string body;
    bool tooLarge = false;
    const auto reply = client.Get(path, [&](const char* data, size_t length) {
        if (body.size() + length > kMaxFetched) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (tooLarge) {
        f.error = QStringLiteral("larger than %1 bytes").arg(kMaxFetched);
        return f;
    }
    if (!reply) {
        f.error = QString::fromStdString(httplib::to_string(reply.error()));
        return f;
    }
    if (reply->status != 200) {
        f.error = QStringLiteral("HTTP %1").arg(reply->status);
        return f;
    }
    f.ok = true;
    f.body = QByteArray::fromStdString(body);
    return f;
}

}  // namespace

// The first line such as "; version = 12" or "#Version:7" gives the number, case-insensitive and
// at most 18 digits so it fits qint64; -1 when no line matches.
qint64 FileVersion(const QByteArray& text)
{
    static const QRegularExpression version(QStringLiteral("^[;#]\\s*version\\s*[:=]\\s*(\\d{1,18})\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const auto match = version.match(QString::fromUtf8(text));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

bool VerifyEd25519(const QByteArray& data, const QByteArray& signature, const QString& publicKey)
{
    const PKey key = readPublicKey(publicKey);
    const QByteArray sig = rawSignature(signature);
    // The type check also rejects a PEM key of another algorithm.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519 || sig.size() != 64)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named: Ed25519 signs the whole message in one EVP_DigestVerify call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.constData()), size_t(sig.size()),
                            reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()))
           == 1;
}

UpdateOutcome ReplaceIfSigned(const QByteArray& data, const QByteArray& signature, const QString& publicKey,
                              const QString& target)
{
    UpdateOutcome outcome;
    if (!VerifyEd25519(data, signature, publicKey)) {
        outcome.message = QStringLiteral("websrv.ini update discarded: the signature does not verify");
        return outcome;
    }
    // A signed file may be an old one served again; one that says its version replaces only a
    // file of the same or an earlier version.
    QFile current(target);
    // Only the first 64 KiB are searched; a missing or unreadable file counts as -1.
    const qint64 currentVersion = current.open(QIODevice::ReadOnly) ? FileVersion(current.read(64 * 1024)) : -1;
    const qint64 fetchedVersion = FileVersion(data);
    // Examples against current version 5: fetched 4 or a fetched file without a version (-1) is
    // discarded, and fetched 5 or 6 replaces it. When the current file has no version, any
    // verified file replaces it.
    if (currentVersion >= 0 && fetchedVersion < currentVersion) {
        outcome.message = QStringLiteral("websrv.ini update discarded: version %1 is older than the current file's %2")
                              .arg(fetchedVersion < 0 ? QStringLiteral("(none)") : QString::number(fetchedVersion))
                              .arg(currentVersion);
        return outcome;
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !SaveWhole(file, data)) {
        outcome.message = QStringLiteral("websrv.ini update discarded: %1 cannot be written (%2)").arg(target, file.errorString());
        return outcome;
    }
    outcome.replaced = true;
    outcome.message = QStringLiteral("websrv.ini updated (%1 bytes, signature verified)").arg(data.size());
    return outcome;
}

UpdateOutcome UpdateSignedFile(const QString& url, const QString& publicKey, const QString& caFile, const QString& target)
{
    UpdateOutcome outcome;
    const QUrl address(url);
    // Only an https address with a host passes, and a key must be configured, before any network
    // use.
    if (!address.isValid() || address.scheme() != QLatin1String("https") || address.host().isEmpty()) {
        outcome.message = QStringLiteral("websrv.ini update refused: the address is not https");
        return outcome;
    }
    if (publicKey.trimmed().isEmpty()) {
        outcome.message = QStringLiteral("websrv.ini update refused: no UpdatePublicKey is configured");
        return outcome;
    }
    // The client gets only scheme and authority; path and query are sent per request, with the
    // server certificate verified and caFile added when set.
    httplib::Client client(QString(QStringLiteral("https://") + address.authority()).toStdString());
    client.enable_server_certificate_verification(true);
    if (!caFile.isEmpty())
        client.set_ca_cert_path(caFile.toStdString());
    client.set_connection_timeout(10, 0);
    client.set_read_timeout(10, 0);
    client.set_write_timeout(10, 0);
    const std::string path = address.path(QUrl::FullyEncoded).toStdString()
                             + (address.hasQuery() ? "?" + address.query(QUrl::FullyEncoded).toStdString() : std::string());
    const std::string signaturePath = address.path(QUrl::FullyEncoded).toStdString() + ".sig";
    const Fetched file = fetch(client, path.empty() ? "/" : path);
    if (!file.ok) {
        outcome.message = QStringLiteral("websrv.ini update: fetching %1 failed (%2)").arg(url, file.error);
        return outcome;
    }
    // The signature is requested only after the file arrived with status 200.
    const Fetched signature = fetch(client, signaturePath);
    if (!signature.ok) {
        outcome.message = QStringLiteral("websrv.ini update discarded: no signature (%1)").arg(signature.error);
        return outcome;
    }
    return ReplaceIfSigned(file.body, signature.body, publicKey, target);
}

}  // namespace dserver
