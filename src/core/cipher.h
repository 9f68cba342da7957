#pragma once
// The reversible cipher of passwords in stock.ini: a random first byte, then each UTF-16 code
// unit shifted by the previous output byte (mod 255) and XOR-ed with the low byte of the key's
// code unit, written as upper-case hexadecimal pairs. Existing stock.ini files depend on this exact format.
// A password with a character above U+00FF, which one byte cannot hold, is enciphered as U+0001
// followed by its UTF-8 bytes.
#include <QString>

// The key used for every password in stock.ini: [Database] CipherKey, default "40173526".
QString PasswordCipherKey();

// Encrypts (encrypt = true) or decrypts `source`. An empty source gives an empty result; an empty
// key uses `fallbackKey`. A malformed enciphered text (odd length, fewer than two characters
// after the offset, a non-hexadecimal digit) sets *ok to false and gives an empty text.
QString CryptString(const QString& source, const QString& key, bool encrypt, bool* ok = nullptr);

// Encryption with a given first offset (0..255), so results can be checked against vectors.
QString EncryptWithOffset(const QString& source, const QString& key, int offset);

// Convenience for stock.ini passwords.
QString EncryptPassword(const QString& plain);
bool DecryptPassword(const QString& stored, QString* plain);
