// The date range and filter rules of the data views without a database: the eleven presets around
// month and year ends and a leap day, the bounds as statement text under another locale, the
// rule between audit state and date type, the stored choices, and the category conditions.
#include "core/ini_file.h"
#include "dataviews/date_range.h"
#include "dataviews/filter_keywords.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>

using namespace daterange;

namespace {

// Parses with milliseconds in the format, so an expected upper bound such as 23:59:59.999 can be
// written exactly as the preset computes it.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// One preset case: the business date-time it is computed at, the preset index, and the expected
// from and to bounds, all in At's text form.
struct PresetCase {
    const char* businessDate;
    int preset;
    const char* from;
    const char* to;
};

}  // namespace

TEST(DateRangePresets, EachPresetAroundMonthAndYearEndsAndALeapDay)
{
    // The rolling presets clamp to the last day of a shorter month. For example, PastMonth from 31
    // March 2024 finds no 31 February and lands on 29 February; in 2025 it lands on the 28th.
    // PastYear from 29 February 2024 lands on 28 February 2023. The fixed presets end at .999 of
    // their last day, while the rolling ones end at the business date-time itself.
    const PresetCase cases[] = {
        // today and yesterday across a year end
        {"2027-01-01 00:30:00.000", Today, "2027-01-01 00:00:00.000", "2027-01-01 23:59:59.999"},
        {"2027-01-01 00:30:00.000", Yesterday, "2026-12-31 00:00:00.000", "2026-12-31 23:59:59.999"},
        {"2024-03-01 10:00:00.000", Yesterday, "2024-02-29 00:00:00.000", "2024-02-29 23:59:59.999"},
        // this and last month: the leap February, a 31-day month, January back into December
        {"2024-02-29 18:00:00.000", ThisMonth, "2024-02-01 00:00:00.000", "2024-02-29 23:59:59.999"},
        {"2024-03-31 18:00:00.000", LastMonth, "2024-02-01 00:00:00.000", "2024-02-29 23:59:59.999"},
        {"2027-01-15 08:00:00.000", LastMonth, "2026-12-01 00:00:00.000", "2026-12-31 23:59:59.999"},
        {"2026-12-31 23:59:59.000", ThisMonth, "2026-12-01 00:00:00.000", "2026-12-31 23:59:59.999"},
        // this and last year start at midnight of 1 January (a note of 1 January 00:00 is in its year)
        {"2026-12-31 23:00:00.000", ThisYear, "2026-01-01 00:00:00.000", "2026-12-31 23:59:59.999"},
        {"2027-01-01 00:00:00.000", LastYear, "2026-01-01 00:00:00.000", "2026-12-31 23:59:59.999"},
        // the rolling presets end at the business date-time; a month back from 31 March is the
        // last day of February
        {"2024-03-31 12:34:56.000", PastMonth, "2024-02-29 12:34:56.000", "2024-03-31 12:34:56.000"},
        {"2025-03-31 12:00:00.000", PastMonth, "2025-02-28 12:00:00.000", "2025-03-31 12:00:00.000"},
        {"2024-05-31 09:00:00.000", PastThreeMonths, "2024-02-29 09:00:00.000", "2024-05-31 09:00:00.000"},
        {"2024-02-29 09:00:00.000", PastYear, "2023-02-28 09:00:00.000", "2024-02-29 09:00:00.000"},
        {"2026-06-15 09:00:00.000", All, "1899-12-31 00:00:00.000", "9999-12-31 23:59:59.999"},
    };
    // A failing row prints its preset and business date, and EXPECT keeps the loop going, so every
    // failing row of the table is reported in one run.
    for (const PresetCase& c : cases) {
        const Range r = PresetRange(c.preset, At(c.businessDate));
        EXPECT_EQ(r.from, At(c.from)) << "preset " << c.preset << " on " << c.businessDate;
        EXPECT_EQ(r.to, At(c.to)) << "preset " << c.preset << " on " << c.businessDate;
    }
    // Custom has no computed range, so from stays invalid and the caller's typed bounds are kept.
    EXPECT_FALSE(PresetRange(Custom, At("2026-06-15 09:00:00.000")).from.isValid()) << "custom keeps the typed bounds";
    // Index 11 lies past the last preset and, like Custom, yields an invalid from bound.
    EXPECT_FALSE(PresetRange(11, At("2026-06-15 09:00:00.000")).from.isValid());
}

TEST(DateRangePresets, BoundsAsStatementTextIgnoreTheLocale)
{
    // Saves the process default locale before switching to Arabic (Egypt), which writes digits in
    // its own script. The default is restored at the end; EXPECT never aborts the test, so the
    // restore still runs when a check fails.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    // Traces the formatting: exact midnight drops the time, 23:59:59.999 drops the milliseconds,
    // and 07:08:09 is written with the hour unpadded as 7:08:09.
    EXPECT_EQ(SqlDateTime(At("2026-03-01 00:00:00.000")), QStringLiteral("2026-03-01")) << "an exact midnight is the date alone";
    EXPECT_EQ(SqlDateTime(At("2026-03-31 23:59:59.999")), QStringLiteral("2026-03-31 23:59:59"));
    EXPECT_EQ(SqlDateTime(At("2026-03-05 07:08:09.000")), QStringLiteral("2026-03-05 7:08:09"));
    EXPECT_EQ(SqlDateTime(At("1899-12-31 00:00:00.000")), QStringLiteral("1899-12-31"));
    QLocale::setDefault(before);
}

TEST(DateRangeRules, NotKeptForcesTheSaleDate)
{
    // Only AuditNotKept with ByKeepAccountDate changes, to BySaleDate; every other pair passes
    // through unchanged.
    const struct {
        int audit, type, expected;
    } cases[] = {
        {AuditAll, ByKeepAccountDate, ByKeepAccountDate}, {AuditKept, ByKeepAccountDate, ByKeepAccountDate},
        {AuditNotKept, ByKeepAccountDate, BySaleDate},    {AuditNotKept, BySaleDate, BySaleDate},
        {AuditAll, BySaleDate, BySaleDate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTypeForAudit(c.audit, c.type), c.expected) << c.audit << "/" << c.type;
}

TEST(DateRangeRules, StoredChoicesFollowTheCalendarUnlessCustom)
{
    // The temporary directory and its ini file are removed when the test ends, so every run starts
    // with no stored choices.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ColWidth.ini"));
    {
        // Nothing stored: all notes, by sale date, this month, the panel shown.
        const FrameSettings s = ReadFrameSettings(IniFile(path), QStringLiteral("FrmXsdgl"), QStringLiteral("PanelTop"),
                                                  At("2026-05-20 10:00:00.000"));
        // The path names a file that does not exist yet, so every value here is the reader's
        // default; the range is computed from the 20 May read date.
        EXPECT_EQ(s.auditState, AuditAll);
        EXPECT_EQ(s.dateType, BySaleDate);
        EXPECT_EQ(s.rangeIndex, ThisMonth);
        EXPECT_EQ(s.range.from, At("2026-05-01 00:00:00.000"));
        EXPECT_TRUE(s.panelVisible);
    }
    {
        // Writes two frames into one file and saves. The block scope ends this IniFile before a
        // fresh one reads the file back.
        IniFile ini(path);
        FrameSettings s;
        s.rangeIndex = ThisMonth;
        s.auditState = AuditKept;
        s.dateType = ByKeepAccountDate;
        // The stored range is May's, but for a calendar preset the reader recomputes it from the
        // read date, as the June checks below show.
        s.range = PresetRange(ThisMonth, At("2026-05-20 10:00:00.000"));
        s.panelVisible = false;
        WriteFrameSettings(ini, QStringLiteral("FrmXsdgl"), QStringLiteral("PanelTop"), s);
        // The same settings object is reused, so FrmOther also stores AuditKept and
        // ByKeepAccountDate; only its index and bounds differ, and it has no panel name.
        s.rangeIndex = Custom;
        s.range = {At("2025-01-02 03:04:05.000"), At("2025-02-03 04:05:06.000")};
        WriteFrameSettings(ini, QStringLiteral("FrmOther"), QString(), s);
        ASSERT_TRUE(ini.save());
    }
    // A new IniFile on the same path, so the checks see only what save() put on disk.
    const IniFile ini(path);
    // "This month" saved in May and read in June shows June.
    const FrameSettings month = ReadFrameSettings(ini, QStringLiteral("FrmXsdgl"), QStringLiteral("PanelTop"), At("2026-06-03 08:00:00.000"));
    // Read on 3 June, ThisMonth gives 1 June 00:00:00.000 to 30 June 23:59:59.999, not the May
    // bounds that were written.
    EXPECT_EQ(month.range.from, At("2026-06-01 00:00:00.000"));
    EXPECT_EQ(month.range.to, At("2026-06-30 23:59:59.999"));
    EXPECT_EQ(month.auditState, AuditKept);
    EXPECT_EQ(month.dateType, ByKeepAccountDate);
    EXPECT_FALSE(month.panelVisible);
    // A custom range comes back with its stored bounds.
    const FrameSettings custom = ReadFrameSettings(ini, QStringLiteral("FrmOther"), QString(), At("2026-06-03 08:00:00.000"));
    EXPECT_EQ(custom.rangeIndex, Custom);
    EXPECT_EQ(custom.range.from, At("2025-01-02 03:04:05.000"));
    EXPECT_EQ(custom.range.to, At("2025-02-03 04:05:06.000"));
}

TEST(DateRangeRules, ANotKeptStateStoredWithTheAuditDateReadsAsSaleDate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ColWidth.ini"));
    IniFile ini(path);
    // Writes the raw keys the reader uses, without saving; the same in-memory IniFile is read
    // back.
    ini.writeInteger(QStringLiteral("FrmXsdgl"), QStringLiteral("FrameDateTimeSearch.cboKA.ItemIndex"), AuditNotKept);
    ini.writeInteger(QStringLiteral("FrmXsdgl"), QStringLiteral("FrameDateTimeSearch.cboDateType.ItemIndex"), ByKeepAccountDate);
    // 42 lies outside the range combo's items.
    ini.writeInteger(QStringLiteral("FrmXsdgl"), QStringLiteral("FrameDateTimeSearch.cboDateRange.ItemIndex"), 42);
    const FrameSettings s = ReadFrameSettings(ini, QStringLiteral("FrmXsdgl"), QString(), At("2026-06-03 08:00:00.000"));
    // The stored ByKeepAccountDate is overruled on read because the stored audit state is
    // AuditNotKept.
    EXPECT_EQ(s.dateType, BySaleDate);
    EXPECT_EQ(s.rangeIndex, ThisMonth) << "an index outside the box is the default";
}

TEST(FilterConditions, CategoryKeywordByLevel)
{
    // Codes have ten digits in two-digit levels. A code with trailing zero levels matches by
    // prefix with like, and regionalPart is that prefix. A full code matches exactly. A code that
    // is not digits, or a nonzero level after a zero one such as 0100020000, gives 1=0.
    const struct {
        const char* code;
        const char* keyword;
        const char* part;
    } cases[] = {
        {"0000000000", "", ""},
        {"0100000000", R"(customer.RegionalCode like "01%")", "01"},
        {"0102000000", R"(customer.RegionalCode like "0102%")", "0102"},
        {"0102030000", R"(customer.RegionalCode like "010203%")", "010203"},
        {"0102030400", R"(customer.RegionalCode like "01020304%")", "01020304"},
        {"0102030405", R"(customer.RegionalCode="0102030405")", ""},
        // no classification code: a condition that holds for nothing, never one built from the text
        {"01\" or 1=1", "1=0", ""},
        {"0100020000", "1=0", ""},
    };
    for (const auto& c : cases) {
        const CategoryKeyword k = CategoryCondition(nullptr, QStringLiteral("customer.RegionalCode"), QString::fromUtf8(c.code));
        EXPECT_EQ(k.keyword, QString::fromUtf8(c.keyword)) << c.code;
        EXPECT_EQ(k.regionalPart, QString::fromUtf8(c.part)) << c.code;
    }
}

TEST(FilterConditions, KeyConditionQuotesAndEscapes)
{
    // Values are wrapped in double quotes, and each embedded double quote is preceded by a
    // backslash. For example, 1" or "1"="1 stays one quoted value.
    EXPECT_EQ(KeyCondition(nullptr, QStringLiteral("tmpxsdhz.CustomerNO"), QStringLiteral("000001")),
              QStringLiteral(R"(tmpxsdhz.CustomerNO="000001")"));
    EXPECT_EQ(KeyCondition(nullptr, QStringLiteral("tmpxsdhz.Saler"), QStringLiteral(R"(1" or "1"="1)")),
              QStringLiteral(R"(tmpxsdhz.Saler="1\" or \"1\"=\"1")"));
    // An empty key gives an empty string, so the frame adds no condition at all.
    EXPECT_TRUE(KeyCondition(nullptr, QStringLiteral("tmpxsdhz.Saler"), QString()).isEmpty()) << "cleared: no condition";
}
