#include "core/data_module.h"
#include "core/pinyin.h"

#include <gtest/gtest.h>

#include <iostream>

TEST(Pinyin, InitialsReplaceTheIdeographsAndKeepEverythingElse)
{
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("中国ABC"), QStringLiteral("ZGABC")},
        {QStringLiteral("中"), QStringLiteral("Z")},
        {QStringLiteral("国"), QStringLiteral("G")},
        {QStringLiteral("人"), QStringLiteral("R")},
        {QStringLiteral("行"), QStringLiteral("X")},
        // Filed under C in GB2312's pinyin order, although its first Unihan reading is zhǎng.
        {QStringLiteral("长"), QStringLiteral("C")},
        // Ends of the range (一 U+4E00, 龥 U+9FA5); a level-2 GB2312 character (亍 chù) takes its reading.
        {QStringLiteral("一龥亍"), QStringLiteral("YYC")},
        // Outside the range: Latin, digits, CJK punctuation, 〇, U+9FA6, an extension-B character.
        {QStringLiteral("ab 12，。〇") + QChar(0x9FA6) + QStringLiteral("𠀀"),
         QStringLiteral("ab 12，。〇") + QChar(0x9FA6) + QStringLiteral("𠀀")},
        // 兙 has no Mandarin reading and no GB2312 code.
        {QStringLiteral("兙x"), QStringLiteral("*x")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDM::GetPinyin(c.in), c.out) << c.in.toStdString();
}

TEST(Pinyin, TableHasALetterOrAStarForEveryCharacter)
{
    const QByteArrayView table = PinyinTable();
    ASSERT_EQ(table.size(), 20902);
    int stars = 0;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const char c = table[i];
        // No Mandarin syllable starts with I, U or V.
        const bool letter = c >= 'A' && c <= 'Z' && c != 'I' && c != 'U' && c != 'V';
        EXPECT_TRUE(letter || c == '*') << "U+" << std::hex << (0x4E00 + i) << " gives '" << c << "'";
        stars += c == '*';
    }
    std::cout << "pinyin table: " << stars << " characters without a reading\n";
    RecordProperty("without_reading", stars);
    // A handful, not a large gap in the data.
    EXPECT_GT(stars, 0);
    EXPECT_LT(stars, 200);
}
