/*
 * Turns passwords into salted PBKDF2-HMAC-SHA256 texts of four '$'-separated fields and checks
 * typed passwords against stored texts. KindOfStoredPassword sorts a stored text by its prefix and
 * by parseHash, and CheckPassword switches on that kind, so a text that reaches the hash path has
 * already parsed. New hashes get a fresh random salt from OpenSSL and are derived by derive.
 * CheckPassword reuses derive with the stored salt, rounds and length. Failures of OpenSSL's
 * random source or derivation are thrown as std::runtime_error rather than returned.
 */
#include "users/password_hash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace {

const QLatin1String kScheme("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Fills `length` bytes from OpenSSL's PBKDF2. Because the caller picks the output length, a check
// can reproduce a stored hash of any accepted size.
QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    QByteArray out(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), length, reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // Lengths are not secret (a hash has a fixed one); contents are compared in constant time.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// ok is false on a decoding error and also on an empty field, even though an empty field decodes
// without error.
QByteArray fromBase64(const QString& text, bool* ok)
{
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    *ok = bool(result) && !text.isEmpty();
    return result.decoded;
}

struct ParsedHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Accepts exactly four fields: the scheme, rounds from 1 to kPasswordMaxIterations, a salt of at
// least 8 bytes and a hash of 16 to 64 bytes. A new hash, with a 16-byte salt and a 32-byte hash,
// passes.
bool parseHash(const QString& stored, ParsedHash* parsed)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return false;
    bool ok = false;
    parsed->iterations = parts.at(1).toInt(&ok);
    if (!ok || parsed->iterations < 1 || parsed->iterations > kPasswordMaxIterations)
        return false;
    parsed->salt = fromBase64(parts.at(2), &ok);
    if (!ok || parsed->salt.size() < 8)
        return false;
    parsed->hash = fromBase64(parts.at(3), &ok);
    return ok && parsed->hash.size() >= 16 && parsed->hash.size() <= 64;
}

}  // namespace

StoredPasswordKind KindOfStoredPassword(const QString& stored)
{
    if (stored.isEmpty())
        return StoredPasswordKind::Empty;
    // Only the prefix decides between plain text and a hash, so a stored text beginning
    // "pbkdf2-sha256$" that fails to parse is Malformed, never PlainText.
    if (!stored.startsWith(kScheme + u'$'))
        return StoredPasswordKind::PlainText;
    ParsedHash parsed;
    return parseHash(stored, &parsed) ? StoredPasswordKind::Hash : StoredPasswordKind::Malformed;
}

QString HashPassword(const QString& password, int iterations)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    const QByteArray hash = derive(password.toUtf8(), salt, iterations, kHashBytes);
    const auto b64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;
    return kScheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64(b64)) + u'$'
           + QString::fromLatin1(hash.toBase64(b64));
}

QString MakeStoredPassword(const QString& password)
{
    return password.isEmpty() ? QString() : HashPassword(password);
}

bool CheckPassword(const QString& password, const QString& stored, bool* needsRehash)
{
    if (needsRehash)
        *needsRehash = false;
    switch (KindOfStoredPassword(stored)) {
    case StoredPasswordKind::Empty:
        return password.isEmpty();
    case StoredPasswordKind::Malformed:
        return false;
    case StoredPasswordKind::PlainText: {
        const bool match = sameBytes(password.toUtf8(), stored.toUtf8());
        if (needsRehash)
            *needsRehash = match && !password.isEmpty();
        return match;
    }
    case StoredPasswordKind::Hash:
        break;
    }
    ParsedHash parsed;
    // The result can be ignored: the switch only reaches this point for the Hash kind, and that
    // kind was decided by this same parse.
    parseHash(stored, &parsed);
    const bool match = sameBytes(derive(password.toUtf8(), parsed.salt, parsed.iterations, int(parsed.hash.size())), parsed.hash);
    if (needsRehash)
        *needsRehash = match && parsed.iterations < kPasswordIterations;
    return match;
}
