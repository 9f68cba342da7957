#include "core/cipher.h"

#include "core/app_paths.h"
#include "core/ini_file.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

constexpr char kDefaultKey[] = "40173526";

// Used when no key is given; stock.ini passwords always have one.
QString effectiveKey(const QString& key)
{
    return key.isEmpty() ? QString::fromLatin1(kDefaultKey) : key;
}

// A key character takes part with the low byte of its UTF-16 code unit, in both directions: a
// CipherKey setting with characters above U+00FF would otherwise give wider numbers than the two
// hexadecimal digits per character the stored form has, and the password could not be read back.
// For every key up to U+00FF this is the code itself, so stored passwords keep their form.
int keyByte(const QString& key, qsizetype pos)
{
    return key.at(pos).unicode() & 0xFF;
}

// Marks a password enciphered as its UTF-8 bytes. The stored form has room for one byte per
// character, so a password with a character above U+00FF is enciphered as the bytes of its UTF-8
// form after this mark (and so is one that starts with the mark itself, to stay unambiguous).
// Every other password keeps the form older stock.ini files have.
constexpr char16_t kUtf8Mark = 0x01;

QString cipherInput(const QString& password)
{
    const bool wide = std::any_of(password.begin(), password.end(), [](QChar c) { return c.unicode() > 0xFF; });
    if (!wide && !password.startsWith(QChar(kUtf8Mark)))
        return password;
    return QChar(kUtf8Mark) + QString::fromLatin1(password.toUtf8());
}

QString passwordOf(const QString& deciphered)
{
    if (!deciphered.startsWith(QChar(kUtf8Mark)))
        return deciphered;
    return QString::fromUtf8(deciphered.mid(1).toLatin1());
}

QString hexByte(int value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

}  // namespace

QString PasswordCipherKey()
{
    return IniReadString(StockIniPath(), QStringLiteral("Database"), QStringLiteral("CipherKey"),
                         QString::fromLatin1(kDefaultKey));
}

QString EncryptWithOffset(const QString& source, const QString& key, int offset)
{
    if (source.isEmpty())
        return QString();
    const QString k = effectiveKey(key);
    QString out = hexByte(offset & 0xFF);
    qsizetype keyPos = 0;
    for (QChar ch : cipherInput(source)) {
        int v = (ch.unicode() + offset) % 255;
        v ^= keyByte(k, keyPos);
        keyPos = (keyPos + 1) % k.size();
        out += hexByte(v);
        offset = v;
    }
    return out;
}

QString CryptString(const QString& source, const QString& key, bool encrypt, bool* ok)
{
    if (ok)
        *ok = true;
    if (source.isEmpty())
        return QString();
    if (encrypt)
        return EncryptWithOffset(source, key, static_cast<int>(QRandomGenerator::global()->bounded(256)));

    auto fail = [ok]() {
        if (ok)
            *ok = false;
        return QString();
    };
    if (source.size() < 4 || source.size() % 2 != 0)
        return fail();
    const QString k = effectiveKey(key);
    bool hexOk = false;
    int offset = source.mid(0, 2).toInt(&hexOk, 16);
    if (!hexOk)
        return fail();
    QString out;
    qsizetype keyPos = 0;
    for (qsizetype p = 2; p < source.size(); p += 2) {
        const QStringView pair = QStringView(source).mid(p, 2);
        // toInt would accept a sign or blank; only two hexadecimal digits are a byte here.
        if (!std::all_of(pair.begin(), pair.end(), [](QChar c) { return isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x'); }))
            return fail();
        const int v = pair.toInt(&hexOk, 16);
        int t = v ^ keyByte(k, keyPos);
        keyPos = (keyPos + 1) % k.size();
        t = t <= offset ? t + 255 - offset : t - offset;
        // Enciphering adds modulo 255, so "ÿ" (255) after an offset of 255 is stored like a
        // character 0 would be. No password holds U+0000: it was a "ÿ".
        if (t == 0)
            t = 0xFF;
        out += QChar(static_cast<char16_t>(t));
        offset = v;
    }
    return passwordOf(out);
}

QString EncryptPassword(const QString& plain)
{
    return CryptString(plain, PasswordCipherKey(), true);
}

bool DecryptPassword(const QString& stored, QString* plain)
{
    bool ok = true;
    const QString result = CryptString(stored, PasswordCipherKey(), false, &ok);
    if (plain)
        *plain = result;
    return ok;
}
