/*
 * Computes the preset date ranges from a business date-time and writes bounds as
 * locale-independent statement text. It also loads and stores a date frame's audit, date-type and
 * range choices in an ini section. ReadFrameSettings checks each stored index against its box,
 * applies DateTypeForAudit, and recomputes preset bounds, so only custom bounds come from the
 * file.
 */
#include "dataviews/date_range.h"

#include "core/ini_file.h"

namespace daterange {

namespace {

const QTime kEndOfDay(23, 59, 59, 999);

QDateTime StartOfDay(const QDate& date)
{
    return QDateTime(date, QTime(0, 0));
}

QDateTime EndOfDay(const QDate& date)
{
    return QDateTime(date, kEndOfDay);
}

Range WholeMonth(const QDate& date)
{
    const QDate first(date.year(), date.month(), 1);
    // February 2024 gives 2024-02-01 00:00 to 2024-02-29 23:59:59.999.
    return {StartOfDay(first), EndOfDay(first.addDays(first.daysInMonth() - 1))};
}

Range WholeYear(int year)
{
    return {StartOfDay(QDate(year, 1, 1)), EndOfDay(QDate(year, 12, 31))};
}

// Stored date-times are written as "yyyy-MM-dd HH:mm:ss"; anything else reads as `def`.
QDateTime ReadDateTime(const IniFile& ini, const QString& section, const QString& key, const QDateTime& def)
{
    const QDateTime value = QDateTime::fromString(ini.readString(section, key, QString()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // An absent key reads as empty text, which fails the format and gives def, as does text in any
    // other format.
    return value.isValid() ? value : def;
}

QString DateTimeText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

const QString kAuditKey = QStringLiteral("FrameDateTimeSearch.cboKA.ItemIndex");
const QString kTypeKey = QStringLiteral("FrameDateTimeSearch.cboDateType.ItemIndex");
const QString kRangeKey = QStringLiteral("FrameDateTimeSearch.cboDateRange.ItemIndex");
const QString kFromKey = QStringLiteral("FrameDateTimeSearch.DateTimeFrom");
const QString kToKey = QStringLiteral("FrameDateTimeSearch.DateTimeTo");

}  // namespace

Range PresetRange(int index, const QDateTime& d)
{
    const QDate day = d.date();
    switch (index) {
    case Today:
        return {StartOfDay(day), EndOfDay(day)};
    case Yesterday:
        return {StartOfDay(day.addDays(-1)), EndOfDay(day.addDays(-1))};
    case ThisMonth:
        return WholeMonth(day);
    case LastMonth:
        return WholeMonth(day.addMonths(-1));
    case ThisYear:
        return WholeYear(day.year());
    case LastYear:
        return WholeYear(day.year() - 1);
    case PastMonth:
        // The past-period presets end at d itself, not at the end of the day, and start at the
        // same clock time. Qt moves 31 March back to the last day of February.
        return {d.addMonths(-1), d};
    case PastThreeMonths:
        return {d.addMonths(-3), d};
    case PastYear:
        return {d.addYears(-1), d};
    case All:
        return {StartOfDay(QDate(1899, 12, 31)), EndOfDay(QDate(9999, 12, 31))};
    default:
        return {};
    }
}

QString SqlDateTime(const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    // Digits by hand: the text must not depend on the desktop's locale or calendar.
    QString text = QStringLiteral("%1-%2-%3")
                       .arg(date.year(), 4, 10, QLatin1Char('0'))
                       .arg(date.month(), 2, 10, QLatin1Char('0'))
                       .arg(date.day(), 2, 10, QLatin1Char('0'));
    // Only an exact midnight, milliseconds included, drops the time: 2024-03-05 00:00:00.000 gives
    // "2024-03-05".
    if (time.hour() == 0 && time.minute() == 0 && time.second() == 0 && time.msec() == 0)
        return text;
    // The hour has no padding, so 09:07:00 gives "2024-03-05 9:07:00"; milliseconds are not
    // written.
    return text + QStringLiteral(" %1:%2:%3")
                      .arg(time.hour())
                      .arg(time.minute(), 2, 10, QLatin1Char('0'))
                      .arg(time.second(), 2, 10, QLatin1Char('0'));
}

int DateTypeForAudit(int auditState, int dateType)
{
    return auditState == AuditNotKept ? BySaleDate : dateType;
}

FrameSettings ReadFrameSettings(const IniFile& ini, const QString& section, const QString& panelName, const QDateTime& d)
{
    FrameSettings s;
    // A stored value outside 0 to count−1 falls back to the box's default; for example, an audit
    // index of 5 reads as AuditAll.
    const auto inRange = [](int value, int count, int def) { return value >= 0 && value < count ? value : def; };
    s.auditState = inRange(ini.readInteger(section, kAuditKey, AuditAll), 3, AuditAll);
    s.dateType = DateTypeForAudit(s.auditState, inRange(ini.readInteger(section, kTypeKey, BySaleDate), 2, BySaleDate));
    s.rangeIndex = inRange(ini.readInteger(section, kRangeKey, ThisMonth), kPresets, ThisMonth);
    // Custom bounds come from the file, and each one falls back to the bounds of the month of d.
    if (s.rangeIndex == Custom) {
        const Range month = WholeMonth(d.date());
        s.range = {ReadDateTime(ini, section, kFromKey, month.from), ReadDateTime(ini, section, kToKey, month.to)};
    } else {
        s.range = PresetRange(s.rangeIndex, d);
    }
    if (!panelName.isEmpty())
        s.panelVisible = ini.readBool(section, panelName + QStringLiteral(".Visible"), true);
    return s;
}

void WriteFrameSettings(IniFile& ini, const QString& section, const QString& panelName, const FrameSettings& settings)
{
    ini.writeInteger(section, kAuditKey, settings.auditState);
    ini.writeInteger(section, kTypeKey, settings.dateType);
    ini.writeInteger(section, kRangeKey, settings.rangeIndex);
    // The bounds are written for every preset, but ReadFrameSettings uses them only for Custom.
    ini.writeString(section, kFromKey, DateTimeText(settings.range.from));
    ini.writeString(section, kToKey, DateTimeText(settings.range.to));
    if (!panelName.isEmpty())
        ini.writeBool(section, panelName + QStringLiteral(".Visible"), settings.panelVisible);
}

}  // namespace daterange
