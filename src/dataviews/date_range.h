#pragma once
// The date range of the data views and the note list: the eleven range presets relative to the
// business date, the rules between the audit state and the date type, the bounds as statement
// text, and the choices a date frame keeps per window in ColWidth.ini. No widgets.
#include <QDateTime>
#include <QString>

class IniFile;

namespace daterange {

// Indexes of the range box.
enum Preset {
    Today = 0,
    Yesterday = 1,
    ThisMonth = 2,
    LastMonth = 3,
    ThisYear = 4,
    LastYear = 5,
    PastMonth = 6,
    PastThreeMonths = 7,
    PastYear = 8,
    All = 9,
    Custom = 10,
};
inline constexpr int kPresets = 11;

// Indexes of the audit box and the date-type box.
enum AuditState { AuditAll = 0, AuditKept = 1, AuditNotKept = 2 };
enum DateType { BySaleDate = 0, ByKeepAccountDate = 1 };

struct Range {
    QDateTime from, to;
    bool operator==(const Range&) const = default;
};

// The bounds of preset `index` (0 to 9) for business date-time `d`; an invalid range for 10
// (custom) and out-of-range indexes. Day, month and year ends are 23:59:59.999; the year presets
// start at midnight of 1 January, so a note dated 1 January 00:00 belongs to its year.
Range PresetRange(int index, const QDateTime& d);

// A bound as statement text, the same under every locale: "yyyy-MM-dd H:mm:ss", an exact midnight
// as the date alone. Milliseconds are dropped (the date columns hold whole seconds).
QString SqlDateTime(const QDateTime& value);

// The date type after the audit box changed to `auditState`: "not kept" has no keep-account date
// to filter by, so it forces the sale date.
int DateTypeForAudit(int auditState, int dateType);

// What a date frame keeps in the window's section of ColWidth.ini.
struct FrameSettings {
    int auditState = AuditAll;
    int dateType = BySaleDate;
    int rangeIndex = ThisMonth;
    Range range;               // the bounds shown (a preset's, or the stored custom bounds)
    bool panelVisible = true;  // the more-filter panel
};
// Reads the settings; a preset index is applied anew for `d`, so "this month" follows the calendar.
// The audit and type indexes are brought back into their boxes and the type rule is applied.
FrameSettings ReadFrameSettings(const IniFile& ini, const QString& section, const QString& panelName, const QDateTime& d);
// Writes them (the panel key only with a panel name); the caller saves the file.
void WriteFrameSettings(IniFile& ini, const QString& section, const QString& panelName, const FrameSettings& settings);

}  // namespace daterange
