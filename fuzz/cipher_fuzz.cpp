// The decipher of stored passwords: any stored text (with any key) is either refused or gives a
// text, never a fault; and whatever is enciphered deciphers to itself.
#include "core/cipher.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    if (size < 1)
        return 0;
    // First byte: length of the key; then the key, then the stored text.
    const size_t keyLength = std::min<size_t>(data[0], size - 1);
    const QString key = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(keyLength));
    const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(data + 1 + keyLength), qsizetype(size - 1 - keyLength));
    bool ok = false;
    const QString plain = CryptString(stored, key, false, &ok);
    if (!ok && !plain.isEmpty())
        fuzz::Fail("a refused text gives a result");
    QString viaStock;
    DecryptPassword(stored, &viaStock);
    // The same bytes as a password: the cipher must give it back. A NUL character enciphers as
    // U+00FF does (the cipher works modulo 255); no typed password holds one.
    if (stored.contains(QChar(0)))
        return 0;
    const QString enciphered = CryptString(stored, key, true, &ok);
    if (!ok)
        fuzz::Fail("enciphering failed");
    const QString back = CryptString(enciphered, key, false, &ok);
    if (!ok || back != stored)
        fuzz::Fail("a password does not decipher to itself");
    return 0;
}
