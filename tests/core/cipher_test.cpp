#include "core/cipher.h"

#include <gtest/gtest.h>

namespace {
const QString kKey = QStringLiteral("40173526");
}

// Vectors worked by hand from the algorithm with the stock.ini key "40173526":
//   "a" at offset 0x10: (0x61+0x10) mod 255 = 0x71, ^ '4'(0x34) = 0x45                  -> "1045"
//   "ab" continues with offset 0x45: (0x62+0x45) = 0xA7, ^ '0'(0x30) = 0x97              -> "104597"
//   "z" at offset 0xF0: (0x7A+0xF0) mod 255 = 0x6B, ^ 0x34 = 0x5F (wraps the modulus)     -> "F05F"
//   "A" at offset 0xFF: (0x41+0xFF) mod 255 = 0x41, ^ 0x34 = 0x75                         -> "FF75"
//   "123456789" at offset 0: 31^34=05, 37^30=07, 3A^31=0B, 3F^37=08, 3D^33=0E, 44^35=71, A8^32=9A,
//   D2^36=E4, then the key starts again: (39+E4) mod 255 = 1E, ^ 34 = 2A                  -> "0005070B080E719AE42A"
TEST(CryptString, MatchesHandWorkedVectors)
{
    struct Case { const char* plain; int offset; const char* cipher; } cases[] = {
        {"a", 0x10, "1045"},
        {"ab", 0x10, "104597"},
        {"z", 0xF0, "F05F"},
        {"A", 0xFF, "FF75"},
        {"123456789", 0x00, "0005070B080E719AE42A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncryptWithOffset(QString::fromLatin1(c.plain), kKey, c.offset), QString::fromLatin1(c.cipher)) << c.plain;
        bool ok = false;
        EXPECT_EQ(CryptString(QString::fromLatin1(c.cipher), kKey, false, &ok), QString::fromLatin1(c.plain)) << c.cipher;
        EXPECT_TRUE(ok);
    }
}

TEST(CryptString, RandomOffsetStillDecrypts)
{
    const QString password = QStringLiteral("S3cret!pw with blanks ~");
    bool differs = false;
    const QString first = CryptString(password, kKey, true);
    for (int i = 0; i < 20; ++i) {
        const QString enc = CryptString(password, kKey, true);
        differs = differs || enc != first;
        EXPECT_EQ(enc.size(), 2 + 2 * password.size());
        EXPECT_EQ(enc, enc.toUpper());
        EXPECT_EQ(CryptString(enc, kKey, false), password);
    }
    EXPECT_TRUE(differs) << "the first byte is drawn at random";
}

TEST(CryptString, EmptyAndMalformedTexts)
{
    bool ok = false;
    EXPECT_EQ(CryptString(QString(), kKey, true), QString());
    EXPECT_EQ(CryptString(QString(), kKey, false, &ok), QString());
    EXPECT_TRUE(ok);
    for (const char* bad : {"104", "1G45", "ZZ45", "10", "10 5", "10+5", "1045-"}) {
        ok = true;
        EXPECT_EQ(CryptString(QString::fromLatin1(bad), kKey, false, &ok), QString()) << bad;
        EXPECT_FALSE(ok) << bad;
    }
    // Lower-case hexadecimal is read as well.
    EXPECT_EQ(CryptString(QStringLiteral("104597").toLower(), kKey, false, &ok), QStringLiteral("ab"));
    EXPECT_TRUE(ok);
}

// A CipherKey setting may hold any text. Its characters above U+00FF used to widen an enciphered
// character to three or four hexadecimal digits, so the password no longer decrypted; only the low
// byte of each key code unit takes part, which leaves every key up to U+00FF as it was.
TEST(CryptString, KeysBeyondLatin1KeepTwoDigitsAndRoundTrip)
{
    const QString password = QStringLiteral("Pa55word~!");
    struct Case { QString key; QString sameAs; } cases[] = {
        {QStringLiteral("密钥"), QString()},
        {QStringLiteral("鍵key€"), QString()},
        {QStringLiteral("ÿ40173526"), QString()},  // U+00FF: worked before and must stay as it was
    };
    cases[0].sameAs = QString(QChar(0x5BC6 & 0xFF)) + QChar(0x94A5 & 0xFF);
    cases[1].sameAs = QString(QChar(0x9375 & 0xFF)) + u"key" + QChar(0x20AC & 0xFF);
    cases[2].sameAs = cases[2].key;
    for (const Case& c : cases) {
        for (int offset : {0x00, 0x7F, 0xFF}) {
            const QString enc = EncryptWithOffset(password, c.key, offset);
            EXPECT_EQ(enc.size(), 2 + 2 * password.size()) << enc.toStdString();
            EXPECT_EQ(enc, EncryptWithOffset(password, c.sameAs, offset));
            bool ok = false;
            EXPECT_EQ(CryptString(enc, c.key, false, &ok), password) << enc.toStdString();
            EXPECT_TRUE(ok);
        }
        const QString random = CryptString(password, c.key, true);
        EXPECT_EQ(CryptString(random, c.key, false), password);
    }
}

// The stored form has two hexadecimal digits per character, so a password character above U+00FF
// (a Chinese password, "€") used to come out as three or four digits and never deciphered to what
// was typed (found by fuzzing the decipher). Such passwords are enciphered as their UTF-8 bytes
// after a U+0001 mark, which no typed password starts with; every other password keeps its form.
TEST(CryptString, PasswordsBeyondLatin1RoundTrip)
{
    const QString kFuzzInput = QStringLiteral("0F5F") + QChar(0xFFFD);  // the fuzzer's password
    for (const QString& password : {kFuzzInput, QStringLiteral("密码"), QStringLiteral("pässwörd€"), QStringLiteral("😀x"),
                                    QStringLiteral("\x01" "abc"), QStringLiteral("ÿþ\x01")}) {
        for (const QString& key : {kKey, QString(), QStringLiteral("密钥")}) {
            const QString enc = CryptString(password, key, true);
            EXPECT_EQ(enc.size() % 2, 0) << enc.toStdString();
            EXPECT_TRUE(std::all_of(enc.begin(), enc.end(), [](QChar c) { return isxdigit(c.toLatin1()); })) << enc.toStdString();
            bool ok = false;
            EXPECT_EQ(CryptString(enc, key, false, &ok), password) << password.toStdString();
            EXPECT_TRUE(ok);
        }
    }
    // Latin-1 passwords keep the stored form of the vectors above.
    EXPECT_EQ(EncryptWithOffset(QStringLiteral("ab"), kKey, 0x10), QStringLiteral("104597"));
}

// Every character of a Latin-1 password after every offset (the random first one, or an
// enciphered byte) deciphers to itself: "ÿ" after an offset of 255 came back as U+0000, so about
// one in 256 stored passwords with a "ÿ" could not be used again.
TEST(CryptString, EveryLatin1CharacterAfterEveryOffsetRoundTrips)
{
    int wrong = 0;
    for (const QString& key : {kKey, QStringLiteral("\xff\xfe")})
        for (int offset = 0; offset < 256; ++offset)
            for (char16_t ch = 1; ch <= 0xFF; ++ch) {
                const QString password = QString(QChar(ch)) + QChar(ch);
                bool ok = false;
                if (CryptString(EncryptWithOffset(password, key, offset), key, false, &ok) != password || !ok)
                    ++wrong;
            }
    EXPECT_EQ(wrong, 0);
}
