/*
 * Tests the program's database-free utilities: number formatting and parsing, SQL and JSON
 * escaping, amounts in Chinese capital words, keyword-search conditions, picture detection and
 * decoding, password masking in logs, and where program files are read and written. Most tests
 * walk a table of cases and print the input on failure. Several tests change process-wide state:
 * the default QLocale, the installed data module via SetDM, the language services, environment
 * variables and the application path. The locale, language services and environment are put back
 * at the end. SetDM(nullptr) selects the escaping used when no connection is installed.
 */
#include "core/amount_in_words.h"
#include "core/app_paths.h"
#include "core/version.h"
#include "core/data_module.h"
#include "core/db/db_error.h"
#include "core/db/sql.h"
#include "core/ini_file.h"
#include "core/keyword_search.h"
#include "core/log.h"
#include "core/number_text.h"
#include "media/pictures.h"
#include "core/sql_text.h"
#include "core/texts.h"
#include "language/language.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace {

// Converts to std::string so gtest prints the readable text of a failing value.
std::string S(const QString& text)
{
    return text.toStdString();
}

// --- Numbers in the program's format

TEST(NumberFormats, SqlFormRoundsHalfAwayFromZeroOnTheDecimalText)
{
    // The rounding works on the decimal the double stands for, not on its binary value. 2.675 is
    // stored as 2.67499999..., but it is rounded as 2.675 and becomes "2.68". -0.001 rounds to
    // zero and keeps no minus sign.
    struct Case { double value; int decimals; const char* expected; } cases[] = {
        {1234.5, 2, "1234.50"},
        {2.675, 2, "2.68"},   // binary 2.67499999... : rounded as the 2.675 the user typed
        {1.005, 2, "1.01"},
        {0.125, 2, "0.13"},
        {-2.675, 2, "-2.68"},
        {0.5, 0, "1"},
        {2.5, 0, "3"},
        {-0.5, 0, "-1"},
        {999.995, 2, "1000.00"},
        {0.1 + 0.2, 2, "0.30"},
        {-0.001, 2, "0.00"},  // no "-0.00"
        {0, 3, "0.000"},
        {123, 0, "123"},
        {12345678.9, 4, "12345678.9000"},
        {1.23456789e-7, 10, "0.0000001235"},
        {1e20, 2, "100000000000000000000.00"},
        {-7, -1, "-7"},  // a negative count of decimals means none
        // Halves computed in binary fall a little short of the half; they are rounded as the
        // half they stand for: a tax of 6 % on 9.25 is 0.555, 15 pieces at 0.009 are 0.135.
        {9.25 * 0.06, 2, "0.56"},
        {0.009 * 15, 2, "0.14"},
        {(1 - 0.25) * 0.15 * 2, 2, "0.23"},
        {-(9.25 * 0.06), 2, "-0.56"},
        {0.0049999, 2, "0.00"},  // not a half: as typed
        {12345678901234.57, 2, "12345678901234.57"},  // every digit shown counts
        {9.9999999999999995, 2, "10.00"},
        // A decimal that has sixteen digits of its own is no computed half: its digits count.
        {12345678.12499999, 2, "12345678.12"},
        {-12345678.12499999, 2, "-12345678.12"},
        {99999999.99499999, 2, "99999999.99"},
        {12345678901234.45, 0, "12345678901234"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(FormatSQLFloat(c.value, c.decimals)), c.expected) << c.value << " with " << c.decimals;
    // Infinity is not rounded or turned into digits: the expected text is "inf".
    EXPECT_EQ(S(FormatSQLFloat(std::numeric_limits<double>::infinity(), 2)), "inf");
}

TEST(NumberFormats, DisplayFormGroupsThousandsWhateverTheLocale)
{
    struct Case { double value; int decimals; const char* expected; } cases[] = {
        {1234.5, 2, "1,234.50"},
        {-1234567.891, 2, "-1,234,567.89"},
        {999.999, 2, "1,000.00"},
        {123456, 0, "123,456"},
        {100, 0, "100"},
        {0.5, 2, "0.50"},
    };
    // Default-constructed QLocale copies the current default, so the last line of the test can
    // restore it.
    const QLocale saved;
    for (QLocale::Language language : {QLocale::C, QLocale::German, QLocale::French}) {
        // French is paired with France to get that territory's separators; the other languages
        // take any territory.
        QLocale::setDefault(QLocale(language, language == QLocale::French ? QLocale::France : QLocale::AnyTerritory));
        for (const Case& c : cases) {
            EXPECT_EQ(S(FormatFloat(c.value, c.decimals)), c.expected) << c.value << " in " << language;
            bool ok = false;
            // The display text must parse back to the value the SQL text holds, so display, SQL
            // form and lenient parsing agree on the rounded number.
            EXPECT_DOUBLE_EQ(ParseNumberLenient(FormatFloat(c.value, c.decimals), &ok),
                             FormatSQLFloat(c.value, c.decimals).toDouble());
            EXPECT_TRUE(ok) << c.expected;
        }
        // Changing the default locale leaves the SQL form unchanged.
        EXPECT_EQ(S(FormatSQLFloat(1234.5, 2)), "1234.50");
    }
    QLocale::setDefault(saved);
}

TEST(NumberFormats, LenientParseAcceptsBothFormsAndRefusesGarbage)
{
    // Grouping may be commas, plain spaces, no-break spaces (U+00A0) or narrow no-break spaces
    // (U+202F), and whitespace around the number is ignored.
    struct Good { const char16_t* text; double value; } good[] = {
        {u"1,234.50", 1234.5}, {u"1234.5", 1234.5}, {u" -3 ", -3}, {u"1e3", 1000}, {u"+2.5", 2.5},
        {u"1 234.5", 1234.5}, {u"\u00a01,234\u202f", 1234}, {u".5", 0.5}, {u"-1,234,567.25", -1234567.25},
        {u"0", 0},
    };
    for (const Good& g : good) {
        bool ok = false;
        EXPECT_DOUBLE_EQ(ParseNumberLenient(QString::fromUtf16(g.text), &ok), g.value) << S(QString::fromUtf16(g.text));
        EXPECT_TRUE(ok) << S(QString::fromUtf16(g.text));
    }
    // A comma is accepted only as a thousands separator followed by exactly three digits, so
    // "1,5", "12,34" and ",123" fail. So do the continental form "1.234,5", inf, nan and hex.
    for (const char* bad : {"", "   ", "abc", "1,5", "12,34", ",123", "1.2.3", "1.234,5", "--1", "1e", "inf", "nan",
                            "0x10", "1-2", "12abc", "-", "."}) {
        // ok starts true here (and false for the good cases) so the test proves the function
        // itself sets it either way.
        bool ok = true;
        EXPECT_EQ(ParseNumberLenient(QString::fromLatin1(bad), &ok), 0) << bad;
        EXPECT_FALSE(ok) << bad;
    }
    // The ok pointer can be left out.
    EXPECT_EQ(ParseNumberLenient(QStringLiteral("7")), 7);  // ok is optional
}

TEST(NumberFormats, ShortestTextReadsBackAsTheSameNumber)
{
    // Plain digits, never an exponent: an item code 100000 or an amount of 13,800,000,000 is
    // shown, exported and imported as the operator typed it.
    struct Case { double value; const char* expected; } cases[] = {
        {12, "12"}, {12.5, "12.5"}, {0.1, "0.1"}, {-3, "-3"}, {0, "0"}, {-0.0, "0"}, {1e20, "100000000000000000000"},
        {0.1 + 0.2, "0.30000000000000004"}, {100000, "100000"}, {13800000000, "13800000000"}, {-2.5e6, "-2500000"},
        {1e-7, "0.0000001"}, {1.2345678901234568e20, "123456789012345680000"}, {1e23, "100000000000000000000000"},
    };
    // Trailing digits past the shortest round-trip form are padded with zeros. The nearest double
    // to 1e23 needs only the digit 1, and the rest of its places are written as zeros.
    for (const Case& c : cases)
        EXPECT_EQ(S(ShortestNumberText(c.value)), c.expected) << c.value;
    // The longest texts a double has still read back as the same number.
    for (const double extreme : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::denorm_min(), 2.2250738585072014e-308}) {
        const QString text = ShortestNumberText(extreme);
        EXPECT_FALSE(text.contains(u'e')) << S(text);
        bool ok = false;
        // Exact equality, not EXPECT_DOUBLE_EQ: the round trip must give back the very same
        // double, even for max (over 300 digits) and denorm_min (hundreds of decimal places).
        EXPECT_EQ(ParseNumberLenient(text, &ok), extreme) << S(text);
        EXPECT_TRUE(ok) << S(text);
    }
}

TEST(NumberText, KeepsOnlyNumberCharactersAndConverts)
{
    // Only ASCII digits, signs, dot and e/E are kept. Commas, currency signs, units and spaces are
    // dropped, so "+ 12" gives "+12" and full-width digits give nothing.
    struct Case { const char16_t* text; const char* kept; } cases[] = {
        {u"1,234.50元", "1234.50"}, {u"abc", ""}, {u"-1.5e3kg", "-1.5e3"}, {u"+ 12", "+12"},
        {u"１２", ""},  // full-width digits are not the program's digits
        {u"E", "E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(NumberText(QString::fromUtf16(c.text))), c.kept) << S(QString::fromUtf16(c.text));

    struct Value { const char16_t* text; double value; } values[] = {
        {u"1,234.5", 1234.5}, {u"¥12.50", 12.5}, {u"-3", -3}, {u"1e3", 1000}, {u"+4", 4}, {u"5.", 5},
    };
    for (const Value& v : values) {
        EXPECT_DOUBLE_EQ(TextToNumber(QString::fromUtf16(v.text)), v.value);
        EXPECT_DOUBLE_EQ(TextToNumberDef(QString::fromUtf16(v.text), -99), v.value);
    }
    // TextToNumber throws std::invalid_argument when the kept text is no number or out of range
    // ("1e999"). TextToNumberDef returns its default (-99 here) in the same cases.
    for (const char* bad : {"", "abc", "1-2", "--", "1.2.3", "e5", "1e999"}) {
        EXPECT_THROW(TextToNumber(QString::fromLatin1(bad)), std::invalid_argument) << bad;
        EXPECT_EQ(TextToNumberDef(QString::fromLatin1(bad), -99), -99) << bad;
    }
}

TEST(NumberText, Predicates)
{
    // IsNumberText allows a sign, digits, commas and one dot, but no whitespace or exponent.
    // IsDigitsOnly allows only 0-9, leading zeros included.
    struct Case { const char* text; bool number; bool digits; } cases[] = {
        {"12", true, true},         {"0123", true, true},     {"1,234.5", true, false}, {"-3", true, false},
        {"+4", true, false},        {"", false, false},       {"   ", false, false},    {" 12", false, false},
        {"12a", false, false},      {"1e3", false, false},    {"1 2", false, false},    {"-", false, false},
        {"1.2.3", false, false},    {",,,", false, false},    {"1.5", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNumberText(QString::fromLatin1(c.text)), c.number) << '"' << c.text << '"';
        EXPECT_EQ(IsDigitsOnly(QString::fromLatin1(c.text)), c.digits) << '"' << c.text << '"';
    }

    // LeadingNumber skips leading spaces and reads the run of number characters up to a unit or
    // space. When that run is not one number, as in "1.2.3" or "7-8", the expected value is 0
    // rather than a prefix.
    struct Leading { const char16_t* text; double value; } leading[] = {
        {u"12.5kg", 12.5}, {u"  -3个", -3}, {u"abc", 0}, {u"1.2.3", 0}, {u".5", 0.5}, {u"", 0}, {u"7-8", 0},
        {u"20 箱", 20},
    };
    for (const Leading& l : leading)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromUtf16(l.text)), l.value) << S(QString::fromUtf16(l.text));
}

TEST(NumberText, SplitStringAndArrayItems)
{
    // Exactly one trailing empty piece is dropped: "a,b," gives two pieces, and "a,," keeps one
    // empty piece. An empty separator returns the whole text as one piece.
    struct Case { const char* text; const char* separator; QStringList parts; } cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,b,", ",", {"a", "b"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,,", ",", {"a", ""}},
        {"", ",", {}},
        {",", ",", {""}},
        {"a::b", "::", {"a", "b"}},
        {"abc", ",", {"abc"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitString(QString::fromLatin1(c.text), QString::fromLatin1(c.separator)), c.parts)
                << '"' << c.text << "\" by \"" << c.separator << '"';

    const QStringList items{"x", "y"};
    // GetArrayItem returns the default for an index past either end, negative included.
    EXPECT_EQ(GetArrayItem(items, 1, "keep"), "y");
    EXPECT_EQ(GetArrayItem(items, 2, "keep"), "keep");
    EXPECT_EQ(GetArrayItem(items, -1, "keep"), "keep");
}

TEST(NumberText, DatesVersionAndCombination)
{
    EXPECT_EQ(FormatSQLDate(QDate(2026, 12, 3)), "2026-12-03");
    // The hour is not zero-padded in the SQL form: 8:05:09.
    EXPECT_EQ(FormatSQLDateTime(QDateTime(QDate(2026, 12, 13), QTime(8, 5, 9))), "2026-12-13 8:05:09");
    // Parsing trims surrounding spaces and accepts hours with or without a leading zero. A date
    // alone means midnight. Any invalid part gives a null QDateTime.
    struct Parse { const char* text; QDateTime expected; } parses[] = {
        {"2026-12-13", QDateTime(QDate(2026, 12, 13), QTime(0, 0))},
        {"2026-12-13 8:05:09", QDateTime(QDate(2026, 12, 13), QTime(8, 5, 9))},
        {" 2026-12-13 18:05:09 ", QDateTime(QDate(2026, 12, 13), QTime(18, 5, 9))},
        {"2026-12-13 08:05:09", QDateTime(QDate(2026, 12, 13), QTime(8, 5, 9))},
        {"2026-13-01", QDateTime()},
        {"13.12.2026", QDateTime()},
        {"2026-12-13 25:00:00", QDateTime()},
        {"", QDateTime()},
    };
    for (const Parse& p : parses)
        EXPECT_EQ(ParseSQLDateTime(QString::fromLatin1(p.text)), p.expected) << p.text;

    EXPECT_EQ(CombineDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    // A null time is treated as midnight.
    EXPECT_EQ(CombineDateTime(QDate(2026, 1, 2), QTime()), QDateTime(QDate(2026, 1, 2), QTime(0, 0)));

    const QString version = FileVersionText();
    // The file version has four dot-separated parts and begins with the version macro followed by
    // a dot.
    EXPECT_EQ(version.split(u'.').size(), 4) << S(version);
    EXPECT_TRUE(version.startsWith(QStringLiteral(SONGDA_VERSION) + u'.')) << S(version);
}

// --- SQL and JSON text

TEST(SqlText, EscapeWithoutConnection)
{
    // With no data module installed, EscapeSQL puts a backslash before backslashes and both kinds
    // of quote and writes NUL as \0. It leaves % and _ and non-ASCII text alone, since those
    // matter only inside like patterns.
    SetDM(nullptr);
    struct Case { QString text; QString expected; } cases[] = {
        {"abc", "abc"},
        {"a\\b", "a\\\\b"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"O'Brien", "O\\'Brien"},
        {"\\'", "\\\\\\'"},
        {QString("a") + QChar(0) + "b", "a\\0b"},
        {"中文 %_", "中文 %_"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(EscapeSQL(c.text)), S(c.expected)) << S(c.text);
}

// The statement API: the connection-less escaping is EscapeSQL's, numbers ignore the locale,
// names are checked before they reach the server, lists are never empty "()".
TEST(SqlText, StatementApiWritesLiteralsNumbersNamesAndLists)
{
    SetDM(nullptr);
    // A null connection must give exactly EscapeSQL's text, the empty string included.
    for (const QString& text : {QStringLiteral("a\\b\"c'd"), QString(QString("x") + QChar(0)), QStringLiteral("中文 %_"), QString()})
        EXPECT_EQ(S(db::sql::escape(nullptr, text)), S(EscapeSQL(text))) << S(text);

    const QLocale saved;
    // Under the German locale a locale-aware writer would use a decimal comma, so each expected
    // number with a dot shows that the locale is ignored.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // -9007199254740993 is one past -2^53 (9007199254740992) and has no exact double. Writing it
    // digit for digit shows the integer overload never passes through double.
    struct NumberCase { const char* name; QString written; const char* expected; } numbers[] = {
        {"integer", db::sql::number(qint64(-9007199254740993)), "-9007199254740993"},
        {"int", db::sql::number(1234567), "1234567"},
        {"shortest", db::sql::number(1234.5), "1234.5"},
        {"shortest tiny", db::sql::number(0.1 + 0.2), "0.30000000000000004"},
        // The server reads a decimal literal of more than 65 digits or 38 places as another
        // number (1e-300 written out compares as 0): statements keep the exponent.
        {"huge", db::sql::number(1e300), "1e+300"},
        {"tiny", db::sql::number(-1e-300), "-1e-300"},
        {"negative zero", db::sql::number(-0.0), "0"},
        {"fixed places", db::sql::number(2.675, 2), "2.68"},
        {"fixed grouping", db::sql::number(1234567.5, 1), "1234567.5"},
        {"not a number", db::sql::number(std::numeric_limits<double>::quiet_NaN()), "NULL"},
        {"infinite", db::sql::number(std::numeric_limits<double>::infinity(), 2), "NULL"},
    };
    for (const NumberCase& c : numbers)
        EXPECT_EQ(S(c.written), c.expected) << c.name;
    QLocale::setDefault(saved);

    EXPECT_EQ(S(db::sql::identifier(QStringLiteral("xsdhz"))), "`xsdhz`");
    EXPECT_EQ(S(db::sql::identifier(QStringLiteral("送货单"))), "`送货单`");
    // identifier rejects an empty name, a back quote, NUL and a 65-character name by throwing
    // db::DbError, rather than quoting them.
    for (const QString& bad : {QString(), QStringLiteral("a`b"), QString(QString("a") + QChar(0)), QString(65, u'x')})
        EXPECT_THROW(db::sql::identifier(bad), db::DbError) << S(bad);

    EXPECT_EQ(S(db::sql::list(QList<qint64>{3, -1, 7})), "(3,-1,7)");
    // An empty list becomes "(NULL)", and "x in (NULL)" matches no row in SQL, where "()" would be
    // a syntax error.
    EXPECT_EQ(S(db::sql::list(QList<qint64>{})), "(NULL)");

    // A name the operator chose keeps its back quotes, doubled; it is never empty or endless.
    EXPECT_EQ(S(db::sql::chosenName(QStringLiteral("a`b"))), "`a``b`");
    // chosenName doubles back quotes instead of refusing them, but still throws for empty,
    // 65-character and NUL-holding names.
    for (const QString& bad : {QString(), QString(65, u'x'), QString(QString("a") + QChar(0))})
        EXPECT_THROW(db::sql::chosenName(bad), db::DbError) << S(bad);
    // blob writes the bytes as a 0x hex literal.
    EXPECT_EQ(S(db::sql::blob(QByteArray::fromHex("00ff"))), "0x00ff");

    // Like patterns: a backslash is always a character; "%" and "_" only when asked.
    EXPECT_EQ(S(db::sql::like(nullptr, QStringLiteral("a\\b%_"), db::sql::LikeShape::Contains, db::sql::Wildcards::Kept)),
              "\"%a\\\\\\\\b%_%\"");
    // Escaping happens twice: once for the like pattern, then once more for the string literal. In
    // the Contains case, the single backslash becomes four characters. Here, "_" and "%" become \_
    // and \% for the like pattern and then \\_ and \\% in the literal, and StartsWith appends only
    // the trailing %.
    EXPECT_EQ(S(db::sql::like(nullptr, QStringLiteral("01_%"), db::sql::LikeShape::StartsWith, db::sql::Wildcards::Literal)),
              "\"01\\\\_\\\\%%\"");
}

TEST(SqlText, NumberBytesAreTheNumbersTextWithoutAllocating)
{
    // The byte form must write exactly what number(value, decimals) writes, rounding included.
    const struct {
        double value;
        int decimals;
    } cases[] = {{0, 2},       {-0.0, 2},   {1, 0},          {2.675, 2},   {-2.675, 2}, {1234567.5, 1},
                 {0.1 + 0.2, 8}, {1e15, 2}, {123.456789, 4}, {-1e-9, 8},   {99.995, 2}, {std::numeric_limits<double>::quiet_NaN(), 2}};
    for (const auto& c : cases) {
        const db::sql::NumberBytes bytes = db::sql::numberBytes(c.value, c.decimals);
        // NaN is included, so the byte form must also write NULL where number() does.
        EXPECT_EQ(QByteArray(bytes.view().data(), bytes.view().size()), db::sql::number(c.value, c.decimals).toLatin1())
            << c.value << " " << c.decimals;
    }
}

TEST(SqlText, EscapeJsonGivesValidJsonForEveryText)
{
    struct Case { QString text; const char* expected; } cases[] = {
        {"a/b", "a\\/b"},
        {"C:\\x", "C:\\\\x"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"a\r\nb", "a\\r\\nb"},
        {"\t", "\\u0009"},
        {QString(QChar(0)), "\\u0000"},
        {QString(QChar(0x1f)), "\\u001f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(EscapeJSON(c.text)), c.expected) << S(c.text);

    const QString corpus[] = {
        "plain",
        "quote \" backslash \\ slash / end\\",
        "line1\r\nline2\nline3\r",
        "tab\there\x0b\x0c\x1b",
        QString("nul") + QChar(0) + "inside",
        "送达单 \"中文\" / 金额",
        "😀 emoji",
        "",
    };
    for (const QString& text : corpus) {
        // Each escaped text is wrapped in quotes and parsed as a JSON string; the parsed value
        // must equal the original UTF-8, emoji and NUL included.
        const std::string document = "\"" + S(EscapeJSON(text)) + "\"";
        std::string parsed;
        ASSERT_NO_THROW(parsed = nlohmann::json::parse(document).get<std::string>()) << document;
        EXPECT_EQ(parsed, S(text)) << document;
    }
}

TEST(SqlText, HexLiteral)
{
    // Empty bytes give an empty quoted string instead of a bare 0x.
    EXPECT_EQ(HexLiteral(QByteArray()), "''");
    EXPECT_EQ(HexLiteral(QByteArray::fromHex("00ff10")), "0x00ff10");
}

// --- Amount in words, with the shipped Chinese texts

class AmountInWordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Writes the language choice into the scratch program folder's Lang/Lang.ini; InitLanguage
        // then reads it, which is why the write comes first.
        IniWriteStringIfChanged(m_folder.path() + QStringLiteral("Lang/Lang.ini"), QStringLiteral("Default"),
                                QStringLiteral("Language"), QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
    }
    // Resets the language services to an empty set, so later tests do not inherit the Chinese
    // texts or the overrides installed below.
    void TearDown() override { SetLanguageServices({}); }

    testenv::ScratchProgramFolder m_folder;
};

TEST_F(AmountInWordsTest, ChineseCapitalWords)
{
    // The amount is rounded to cents before anything is written, which is why 0.995 becomes 壹元整. 整
    // appears only when there are no cents, and a zero jiao before cents is written 零, as in 元零伍分.
    // A zero whole part writes no digit before 元.
    struct Case { double amount; const char16_t* words; } cases[] = {
        {1234.5, u"壹仟贰佰叁拾肆元伍角整"},
        {10, u"壹拾元整"},
        {0.5, u"元伍角整"},
        {0.05, u"元零伍分"},
        {0, u"元整"},
        {100000, u"壹拾万元整"},
        {10005, u"壹万零伍元整"},     // a run of zeros is read as one zero word
        {1001, u"壹仟零壹元整"},
        {1010, u"壹仟零壹拾元整"},
        {100000000, u"壹亿元整"},
        {100000001, u"壹亿零壹元整"},
        {1000000000, u"壹拾亿元整"},  // not 壹拾万: the amount is a thousand million
        {1000010000, u"壹拾亿零壹万元整"},
        {1000000000000.0, u"壹万亿元整"},
        {2147483648.0, u"贰拾壹亿肆仟柒佰肆拾捌万叁仟陆佰肆拾捌元整"},
        {12345678901234.56, u"壹拾贰万叁仟肆佰伍拾陆亿柒仟捌佰玖拾万壹仟贰佰叁拾肆元伍角陆分"},
        // 20 whole digits: 亿 repeats for every eight digits.
        {12345678901234567890.0, u"壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰亿叁仟肆佰伍拾陆万柒仟元整"},
        {-1234.5, u"负壹仟贰佰叁拾肆元伍角整"},
        {-0.001, u"元整"},       // rounds to zero: no negative word
        {0.995, u"壹元整"},      // whole part and cents from the same rounded text
        {1.005, u"壹元零壹分"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(AmountInWords(c.amount)), S(QString::fromUtf16(c.words))) << c.amount;
    // NaN gives an empty text.
    EXPECT_EQ(AmountInWords(std::numeric_limits<double>::quiet_NaN()), QString());
}

TEST_F(AmountInWordsTest, PlaceWordsComeFromTheLanguageFile)
{
    // Replaces the three language services, for text lookup, form values and the current language
    // name. Only the two keys are overridden, and every other key still goes to LangText.
    SetLanguageServices({[](const QString& key) {
                             if (key == QLatin1String("szdx"))
                                 return QStringLiteral("123456789");
                             return key == QLatin1String("rmbdx") ? QStringLiteral("Yshbwshbq") : LangText(key);
                         },
                         &LangFormValue, &CurrentLanguageName});
    // The expected text shows each digit taken from the first overridden text and each place word
    // from the second.
    EXPECT_EQ(S(AmountInWords(123456789)), S(QStringLiteral("1q2b3h4s5w6b7h8s9元整")));
}

// --- Keyword search

TEST(KeywordSearch, NumbersCompareNumericColumnsAndTextIsMatchedByPattern)
{
    using db::FieldKind;
    // Each column has a kind and a searchable flag. The expected conditions leave out the Blob
    // column, the unsearchable Secret, QtyDesc and bomTotalPrice.
    const QList<SearchColumn> columns = {
        {"PartNumber", FieldKind::Text, true},  {"Name", FieldKind::Text, true},
        {"UnitPrice", FieldKind::Decimal, true}, {"Weight", FieldKind::Float, true},
        {"ID", FieldKind::Integer, true},       {"Photograph", FieldKind::Blob, true},
        {"QtyDesc", FieldKind::Text, true},     {"bomTotalPrice", FieldKind::Decimal, true},
        {"Secret", FieldKind::Text, false},     {"SaleDate", FieldKind::Date, true},
        {"Total", FieldKind::Decimal, true},    {"CusName", FieldKind::Text, true},
    };
    // These names are matched regardless of case (TOTAL for Total, cusname for CusName). Their
    // columns move into the having part, written as the mapped expression.
    const TFieldsEx fieldsEx = {{"TOTAL", "sum(xsd.Amount)"}, {"cusname", "max(customer.cropname)"}};

    // A number compares numeric columns with = using its parsed value, so "1,234.50" becomes
    // 1234.5 even for the Integer column. Text and date columns match the typed text with like.
    // Text that is no number uses like on every column, with its quote escaped.
    struct Case { QString text; QString where; QString having; } cases[] = {
        {"12",
         "((PartNumber like \"%12%\") or (Name like \"%12%\") or (UnitPrice=12) or (Weight=12) or (ID=12) or "
         "(SaleDate like \"%12%\"))",
         "((sum(xsd.Amount)=12) or (max(customer.cropname) like \"%12%\"))"},
        {"1,234.50",
         "((PartNumber like \"%1,234.50%\") or (Name like \"%1,234.50%\") or (UnitPrice=1234.5) or (Weight=1234.5) or "
         "(ID=1234.5) or (SaleDate like \"%1,234.50%\"))",
         "((sum(xsd.Amount)=1234.5) or (max(customer.cropname) like \"%1,234.50%\"))"},
        {"O\"Neil",
         "((PartNumber like \"%O\\\"Neil%\") or (Name like \"%O\\\"Neil%\") or (UnitPrice like \"%O\\\"Neil%\") or "
         "(Weight like \"%O\\\"Neil%\") or (ID like \"%O\\\"Neil%\") or (SaleDate like \"%O\\\"Neil%\"))",
         "((sum(xsd.Amount) like \"%O\\\"Neil%\") or (max(customer.cropname) like \"%O\\\"Neil%\"))"},
    };
    // Without a data module the escaping is the connection-less one, so the expected backslashes
    // are predictable.
    SetDM(nullptr);
    for (const Case& c : cases) {
        const TConditions r = BuildKeywordSearch(columns, c.text, fieldsEx);
        EXPECT_EQ(S(r.SearchDo), "FULLTEXT");
        EXPECT_EQ(S(r.Desc), S(c.text));
        EXPECT_EQ(S(r.WCondition), S(c.where));
        EXPECT_EQ(S(r.HCondition), S(c.having));
    }
}

TEST(KeywordSearch, EmptyTextAndNothingSearchable)
{
    const QList<SearchColumn> columns = {{"Name", db::FieldKind::Text, true}};
    for (const char* blank : {"", "   "}) {
        // Blank text, spaces included, gives no conditions and no description but still the
        // FULLTEXT mode.
        const TConditions r = BuildKeywordSearch(columns, QString::fromLatin1(blank));
        EXPECT_EQ(S(r.SearchDo), "FULLTEXT");
        EXPECT_TRUE(r.WCondition.isEmpty() && r.HCondition.isEmpty() && r.Desc.isEmpty()) << '"' << blank << '"';
    }
    const TConditions onlyWhere = BuildKeywordSearch(columns, QStringLiteral("ab"));
    EXPECT_EQ(S(onlyWhere.WCondition), "((Name like \"%ab%\"))");
    EXPECT_TRUE(onlyWhere.HCondition.isEmpty());

    // With nothing searchable the description is kept but both conditions stay empty.
    const TConditions none = BuildKeywordSearch({{"Memo", db::FieldKind::Blob, true}}, QStringLiteral("ab"));
    EXPECT_EQ(S(none.Desc), "ab");
    EXPECT_TRUE(none.WCondition.isEmpty() && none.HCondition.isEmpty());
}

// --- Picture types

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Checked here so a format the Qt build cannot write is reported by name.
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

QImage TestImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // White with a red top-left quarter and a blue bottom-right quarter, so decoding can be
    // checked by pixel color as well as size.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    painter.fillRect(width / 2, height / 2, width / 2, height / 2, Qt::blue);
    return image;
}

// An embedded-object header: 16-bit 1, 16-bit 256, 32-bit length of what follows.
QByteArray WithObjectHeader(const QByteArray& picture, int lengthAdjust = 0)
{
    QByteArray header(8, '\0');
    qToLittleEndian<quint16>(1, header.data());
    qToLittleEndian<quint16>(256, header.data() + 2);
    // The length counts only the picture bytes that follow the 8-byte header; lengthAdjust makes
    // it disagree with them.
    qToLittleEndian<quint32>(quint32(picture.size() + lengthAdjust), header.data() + 4);
    return header + picture;
}

TEST(Pictures, DetectsTypesFromTheirBytes)
{
    const QImage image = TestImage(48, 32);
    const QByteArray png = Encoded(image, "PNG");
    // A four-byte signature padded with zeros is enough for detection; the EMF sample is 60 bytes
    // with a first byte of 1 and " EMF" at offset 40.
    QByteArray wmf = QByteArray::fromHex("d7cdc69a") + QByteArray(18, '\0');
    QByteArray emf(60, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");

    // The header is honored only when its length matches the rest exactly. A cursor header is not
    // taken for an icon, and a single "B" is not taken for a bitmap.
    struct Case { const char* name; QByteArray bytes; const char* type; } cases[] = {
        {"png", png, "png"},
        {"jpeg", Encoded(image, "JPEG"), "jpg"},
        {"bmp", Encoded(image, "BMP"), "bmp"},
        {"ico", Encoded(image, "ICO"), "ico"},
        {"wmf", wmf, "wmf"},
        {"emf", emf, "emf"},
        {"png behind an object header", WithObjectHeader(png), "png"},
        {"object header with a wrong length", WithObjectHeader(png, 1), ""},
        {"empty", QByteArray(), ""},
        {"garbage", QByteArray("hello world, no picture"), ""},
        {"cursor header", QByteArray::fromHex("000002000100"), ""},
        {"one byte", QByteArray("B"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(DetectPictureType(c.bytes)), c.type) << c.name;

    QImage decoded;
    ASSERT_TRUE(ImageFromBytes(WithObjectHeader(png), &decoded));
    // The header is skipped before decoding, and the red pixel at (2,2) shows the pixels, not just
    // the size, came through.
    EXPECT_EQ(decoded.size(), QSize(48, 32));
    EXPECT_EQ(decoded.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_FALSE(ImageFromBytes(wmf, &decoded));  // no metafile decoder
    EXPECT_FALSE(ImageFromBytes(QByteArray("garbage!"), &decoded));
}

TEST(Pictures, FilesFromMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage image = TestImage(64, 40);
    const QByteArray png = Encoded(image, "PNG");

    // The object header is not part of the file: the file is a plain picture of its type.
    const QString name = SavePictureToFile(WithObjectHeader(png), dir.filePath("a"));
    // The extension comes from the detected type and is appended to the given base name. The
    // header is dropped from the file.
    EXPECT_EQ(name, dir.filePath("a.png"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);
    // Undetectable bytes give an empty name and no file, not even one without an extension.
    EXPECT_EQ(SavePictureToFile(QByteArray("garbage!"), dir.filePath("b")), QString());
    EXPECT_FALSE(QFile::exists(dir.filePath("b")));

    EXPECT_EQ(SavePictureToFile(image, dir.filePath("c")), dir.filePath("c.png"));
    EXPECT_EQ(QImage(dir.filePath("c.png")).size(), QSize(64, 40));

    // SaveJpeg writes exactly the size asked for, 32 by 32 from 64 by 40, rather than keeping the
    // proportion; a null image returns false.
    ASSERT_TRUE(SaveJpeg(image, dir.filePath("d.jpg"), 32, 32));
    QFile jpeg(dir.filePath("d.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    const QByteArray jpegBytes = jpeg.readAll();
    EXPECT_EQ(S(DetectPictureType(jpegBytes)), "jpg");
    EXPECT_EQ(QImage::fromData(jpegBytes).size(), QSize(32, 32));
    EXPECT_FALSE(SaveJpeg(QImage(), dir.filePath("e.jpg"), 32, 32));
}

// A JPEG as cameras and phones write it: the pixels as the sensor saw them and an Exif
// orientation tag that says how to turn them (6: a quarter turn clockwise).
QByteArray WithOrientation(const QByteArray& jpeg, quint16 orientation)
{
    QByteArray tiff("MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01", 18);
    tiff.append(char(orientation >> 8)).append(char(orientation & 0xff)).append(QByteArray(6, '\0'));
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    // An APP1 segment inserted right after the JPEG's two-byte start marker. Its length field
    // counts its own two bytes, hence the +2.
    QByteArray segment("\xff\xe1");
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

TEST(Pictures, PhotosStandAsTheirOrientationTagSays)
{
    // Taken upright on a phone: stored 40 wide and 20 high, the red half where the top will be
    // once turned; shown (and its thumbnail made) 20 wide and 40 high, red on top.
    QImage sensor(40, 20, QImage::Format_RGB32);
    sensor.fill(Qt::blue);
    // The left half is red, so a quarter turn clockwise brings it to the top.
    QPainter(&sensor).fillRect(0, 0, 20, 20, Qt::red);
    const struct {
        const char* name;
        quint16 orientation;
        QSize shown;
    } cases[] = {{"no turn", 1, QSize(40, 20)}, {"quarter turn clockwise", 6, QSize(20, 40)},
                 {"quarter turn counter-clockwise", 8, QSize(20, 40)}, {"half turn", 3, QSize(40, 20)}};
    for (const auto& c : cases) {
        const QByteArray photo = WithOrientation(Encoded(sensor, "JPEG"), c.orientation);
        ASSERT_EQ(S(DetectPictureType(photo)), "jpg") << c.name;
        QImage decoded;
        ASSERT_TRUE(ImageFromBytes(photo, &decoded)) << c.name;
        EXPECT_EQ(decoded.size(), c.shown) << c.name;
        // The thumbnail is 320 wide and keeps the shown proportion. Shown 20 by 40 it is 320 by
        // 640; shown 40 by 20 it is 320 by 160.
        EXPECT_EQ(QImage::fromData(ThumbnailJpeg(decoded)).size(), QSize(320, 320 * c.shown.height() / c.shown.width())) << c.name;
        if (c.orientation == 6) {
            // After the turn, (10, 5) lies in the top half and (10, 35) in the bottom half of the
            // 20 by 40 image.
            EXPECT_GT(decoded.pixelColor(10, 5).red(), 200) << "the red half on top";
            EXPECT_GT(decoded.pixelColor(10, 35).blue(), 200);
        }
    }
}

TEST(Pictures, AFileOfAnotherTypeIsReadForStoring)
{
    // A picture file the operator picks may be of a type the stored pictures do not know (GIF,
    // PPM): it is read all the same (and stored as PNG by its editor); what is no picture is not.
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b");
    const QByteArray ppm = QByteArray("P6\n2 1\n255\n") + QByteArray::fromHex("ff00000000ff");
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
    } cases[] = {{"gif", gif, QSize(1, 1)}, {"ppm", ppm, QSize(2, 1)}, {"png", Encoded(TestImage(8, 6), "PNG"), QSize(8, 6)}};
    for (const auto& c : cases) {
        QImage decoded;
        ASSERT_TRUE(ImageFromPictureFile(c.bytes, &decoded)) << c.name;
        EXPECT_EQ(decoded.size(), c.size) << c.name;
    }
    QImage decoded;
    // The ternary reads a pixel only when decoding succeeded, so a failure shows as a failed
    // comparison rather than a read from a null image.
    EXPECT_GT(ImageFromPictureFile(gif, &decoded) ? decoded.pixelColor(0, 0).red() : 0, 200);
    EXPECT_FALSE(ImageFromPictureFile(QByteArray("hello, no picture here"), &decoded));
    // Empty bytes are refused like text that is no picture.
    EXPECT_FALSE(ImageFromPictureFile(QByteArray(), &decoded));
    // A photo of another type stands as its tag says too.
    QImage sensor(40, 20, QImage::Format_RGB32);
    sensor.fill(Qt::blue);
    // ImageFromPictureFile applies the orientation tag too: 40 by 20 stored, 20 by 40 read.
    ASSERT_TRUE(ImageFromPictureFile(WithOrientation(Encoded(sensor, "JPEG"), 6), &decoded));
    EXPECT_EQ(decoded.size(), QSize(20, 40));
}

}  // namespace

TEST(Pictures, ViewFilesGetNamesOfTheirOwnInAPrivateFolder)
{
    // Characters a file name cannot hold become "_"; a key cannot climb out of the folder.
    const QString name = PictureViewBaseName(QStringLiteral("../a/b:c*?\"<>|d\x01"));
    // Dots are kept, but slashes, colon, the six characters *?"<>| and the control character each
    // become "_". The name then continues after a "-", so the key cannot name a parent folder.
    EXPECT_TRUE(QFileInfo(name).fileName().startsWith(QStringLiteral(".._a_b_c______d_-")));
    // The folder is the process's own below the temporary folder, closed to other users.
    const QString folder = qEnvironmentVariable("temp").isEmpty() ? QDir::tempPath() : qEnvironmentVariable("temp");
    const QFileInfo own(QFileInfo(name).absolutePath());
    // The folder lies directly inside the temporary folder but is not that folder itself, and
    // others can neither read nor write it.
    EXPECT_EQ(own.absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_NE(own.absoluteFilePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_FALSE(own.permission(QFileDevice::ReadOther) || own.permission(QFileDevice::WriteOther));
    // The same key twice: two files.
    EXPECT_NE(PictureViewBaseName(QStringLiteral("A100")), PictureViewBaseName(QStringLiteral("A100")));
    // A thumbnail is 320 wide in the picture's proportion.
    QImage wide(640, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // 640 by 100 scales to 320 wide and 100 × 320 / 640 = 50 high.
    EXPECT_EQ(QImage::fromData(ThumbnailJpeg(wide)).size(), QSize(320, 50));
    EXPECT_TRUE(ThumbnailJpeg(QImage()).isEmpty());
}

TEST(LogText, PasswordsOfAccountStatementsAreMasked)
{
    const struct {
        const char* text;
        const char* logged;
    } cases[] = {
        {"CREATE USER 'a'@'%' IDENTIFIED BY 'Geheim1';", "CREATE USER 'a'@'%' IDENTIFIED BY '***';"},
        {"grant all on x.* to b identified by \"it''s \\\" ok\" with grant option", "grant all on x.* to b identified by '***' with grant option"},
        {"ALTER USER c IDENTIFIED VIA mysql_native_password USING PASSWORD('pw') ;", "ALTER USER c IDENTIFIED VIA mysql_native_password USING PASSWORD('***') ;"},
        {"SET PASSWORD FOR d = PASSWORD('x1'), PASSWORD = 'y2'", "SET PASSWORD FOR d = PASSWORD('***'), PASSWORD = '***'"},
        {"You have an error near 'IDENTIFIED BY 'cut short", "You have an error near 'IDENTIFIED BY '***'"},
        {"Access denied for user 'e'@'localhost' (using password: YES)", "Access denied for user 'e'@'localhost' (using password: YES)"},
        {"INSERT INTO notes VALUES ('the password is in the drawer')", "INSERT INTO notes VALUES ('the password is in the drawer')"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(MaskSecrets(QString::fromUtf8(k.text)), QString::fromUtf8(k.logged)) << k.text;
}

// The program folder of an installation belongs to the package manager: whoever runs the program
// (root too, who may write anywhere), what it writes goes to the user's folders, the same for
// every run mode; shipped files are still read from the program folder.
TEST(ProgramFolder, AnInstalledFolderIsNeverWrittenTo)
{
    QTemporaryDir program;
    QTemporaryDir home;
    ASSERT_TRUE(program.isValid() && home.isValid());
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // The user folders are pointed inside the scratch home, so the expected written paths can be
    // checked and nothing real is touched.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    SetProgramIdentity();

    SetAppPath(program.path());
    // Without the marker the program folder counts as the user's own, and stock.ini is written
    // there.
    EXPECT_EQ(StockIniPath(), program.path() + QStringLiteral("/stock.ini")) << "a folder of one's own is written to";
    QFile marker(program.path() + QStringLiteral("/installed-system-wide"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // SetAppPath is called again after the marker exists; the expectations below show the folder
    // is only judged installed after that second call.
    SetAppPath(program.path());
    EXPECT_EQ(StockIniPath(), home.path() + QStringLiteral("/config/songda/stock.ini"));
    // Written files go below XDG_DATA_HOME, configuration below XDG_CONFIG_HOME, and shipped files
    // are still read from the program folder.
    EXPECT_EQ(ProgramFile(QStringLiteral("log/x.txt"), FileRole::Written), home.path() + QStringLiteral("/data/songda/log/x.txt"));
    EXPECT_EQ(ProgramFile(QStringLiteral("Lang/ENGLISH.ini"), FileRole::Shipped), program.path() + QStringLiteral("/Lang/ENGLISH.ini"));

    // Clears the application path so later tests do not resolve files against the scratch folder.
    SetAppPath(QString());
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_DATA_HOME", oldData);
    // qgetenv gives an empty value both for an unset and an empty variable, so a variable that had
    // no value is unset again rather than left set to empty.
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    if (oldData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
}
