// The form the .xls reader process is asked in (its arguments) and answers in (its standard
// output), both directions: every cell kind comes back as it went, and nothing but one whole
// answer of this version is taken.
#include "sheets/xls_answer.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <cmath>

using namespace sheets;

namespace {

// Writes the answer into an in-memory buffer and returns its bytes; a failed write is recorded as
// a non-fatal test failure, and the buffer's contents are still returned.
QByteArray Written(const XlsAnswer& answer)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(WriteXlsAnswer(&buffer, answer));
    return buffer.data();
}

// Builds a two-sheet answer for the round trip. It holds text with a newline and quotes, an empty
// cell, negative, zero, huge and just-above-one numbers, an empty row, a leap day, a time and a
// date-time.
XlsAnswer Workbook()
{
    XlsAnswer answer;
    Sheet items;
    items.name = QStringLiteral("物品 1");
    // std::nextafter(1.0, 2.0) is the smallest double above 1, so it comes back equal only if
    // numbers keep their full precision.
    items.rows = {
        {Cell::fromText(QStringLiteral("编号")), Cell(), Cell::fromText(QStringLiteral("line\none \"q\""))},
        {Cell::fromNumber(-12.3456), Cell::fromNumber(0), Cell::fromNumber(1e300), Cell::fromNumber(std::nextafter(1.0, 2.0))},
        {},
        {Cell::fromDate(QDate(2024, 2, 29)), Cell::fromTime(QTime(23, 59, 58)),
         Cell::fromDateTime(QDateTime(QDate(1900, 3, 1), QTime(0, 0, 1)))},
    };
    // The second sheet has an empty name and no rows, so an empty sheet must survive the trip as
    // well.
    answer.sheets = {items, Sheet{QString(), {}}};
    return answer;
}

}  // namespace

TEST(XlsAnswer, SheetsAndFailuresComeBackAsTheyWent)
{
    const XlsAnswer sent = Workbook();
    XlsAnswer back;
    ASSERT_TRUE(ReadXlsAnswer(Written(sent), {}, &back));
    EXPECT_EQ(back.failure, XlsFailure());
    ASSERT_EQ(back.sheets.size(), 2);
    for (qsizetype s = 0; s < 2; ++s) {
        EXPECT_EQ(back.sheets[s].name, sent.sheets[s].name);
        EXPECT_TRUE(back.sheets[s].rows == sent.sheets[s].rows) << "sheet " << s;
    }
    // The time cell must come back as a time, not as a date-time or a number.
    EXPECT_EQ(back.sheets[0].rows[3][1].kind, CellKind::Time);
    // The date-time's text form shows the hour without a leading zero.
    EXPECT_EQ(back.sheets[0].rows[3][2].toText(), QStringLiteral("1900-03-01 0:00:01"));

    // Each failure must come back with no sheets; LibraryError also carries its code, -20, which
    // must survive.
    for (const XlsFailure failure : {XlsFailure{XlsFailure::LibraryError, -20}, XlsFailure{XlsFailure::TooManyCells, 0},
                                     XlsFailure{XlsFailure::CannotOpen, 0}}) {
        XlsAnswer answer;
        answer.failure = failure;
        ASSERT_TRUE(ReadXlsAnswer(Written(answer), {}, &back));
        EXPECT_EQ(back.failure, failure);
        EXPECT_TRUE(back.sheets.isEmpty());
    }
}

TEST(XlsAnswer, OnlyOneWholeAnswerWithinTheLimitsIsTaken)
{
    const QByteArray good = Written(Workbook());
    XlsAnswer back;
    // Every answer cut short, as a reader that died while writing leaves it.
    for (qsizetype size = 0; size < good.size(); ++size)
        ASSERT_FALSE(ReadXlsAnswer(good.left(size), {}, &back)) << "cut at " << size;

    // Returns a copy of the good answer with the byte at `at` replaced.
    auto changed = [&](qsizetype at, char byte) {
        QByteArray bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    // The first sheet has 4 rows, at most 4 columns and 3+4+0+3 = 10 cells, so each limit of 3, 3
    // or 9 is one short.
    ReadLimits fewRows;
    fewRows.maxRows = 3;
    ReadLimits fewColumns;
    fewColumns.maxColumns = 3;
    ReadLimits fewCells;
    fewCells.maxCells = 9;
    const struct {
        const char* what;
        QByteArray bytes;
        ReadLimits limits;
    } refused[] = {
        {"trailing byte", good + '\0', {}},
        {"other magic", changed(0, 'X'), {}},
        {"other version", changed(5, '\2'), {}},
        {"unknown failure kind", changed(6, '\x7F'), {}},
        {"unknown cell kind", changed(good.indexOf(QByteArray::fromHex("00000003")) + 4, '\x09'), {}},
        {"more rows than the limit", good, fewRows},
        {"more columns than the limit", good, fewColumns},
        {"more cells than the limit", good, fewCells},
        {"another program's output", "Segmentation fault\n", {}},
    };
    // Each case must be refused; the streamed label names the case that was accepted.
    for (const auto& r : refused)
        EXPECT_FALSE(ReadXlsAnswer(r.bytes, r.limits, &back)) << r.what;
    // A cell limit equal to the count, 10, is accepted, so the limit is inclusive.
    fewCells.maxCells = 10;
    EXPECT_TRUE(ReadXlsAnswer(good, fewCells, &back));
}

TEST(XlsAnswer, ArgumentsCarryThePathAndTheLimits)
{
    // Every limit gets a different value, so a limit read back into the wrong field shows up.
    ReadLimits limits;
    limits.maxFileBytes = 123;
    limits.maxRows = 4;
    limits.maxColumns = 5;
    limits.maxCells = 6;
    limits.maxSeconds = 7;
    // The path looks like an option and contains a space and non-ASCII text. It must come back
    // whole as the path and must not set maxRows.
    const QString path = QStringLiteral("--max-rows=1 物品.xls");
    const QStringList arguments = XlsReaderArguments(path, limits);
    QString pathBack;
    ReadLimits limitsBack;
    ASSERT_TRUE(ParseXlsReaderArguments(arguments, &pathBack, &limitsBack));
    EXPECT_EQ(pathBack, path);
    EXPECT_EQ(limitsBack.maxFileBytes, 123);
    EXPECT_EQ(limitsBack.maxRows, 4);
    EXPECT_EQ(limitsBack.maxColumns, 5);
    EXPECT_EQ(limitsBack.maxCells, 6);
    EXPECT_EQ(limitsBack.maxSeconds, 7);

    // Returns a copy of the arguments with the one at `at` replaced.
    auto with = [&](qsizetype at, const QString& value) {
        QStringList changed = arguments;
        changed[at] = value;
        return changed;
    };
    // Refused cases: an empty list, the first argument dropped, a second path added, and single
    // arguments replaced by "-", a non-number, zero, another option, an oversized seconds value or
    // an empty string.
    const QStringList refused[] = {
        {},
        arguments.mid(1),
        arguments + QStringList{QStringLiteral("b.xls")},
        with(5, QStringLiteral("-")),
        with(1, QStringLiteral("--max-rows=x")),
        with(1, QStringLiteral("--max-rows=0")),
        with(1, QStringLiteral("--max-columns=5")),
        with(4, QStringLiteral("--max-seconds=99999999999")),
        with(6, QString()),
    };
    for (const QStringList& r : refused)
        EXPECT_FALSE(ParseXlsReaderArguments(r, &pathBack, &limitsBack)) << r.join(u' ').toStdString();
}
