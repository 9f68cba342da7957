#pragma once
// The custom category summary without windows: the 27 grouping items and 10 sum items by
// position, the combination text of the ticked items and how a text ticks them again, the
// history and the favourites kept in ColWidth.ini, and the statement of the result view with the
// columns each choice shows. The statement selects only what is grouped or summed (the one value
// of the group for the texts that belong to a grouped code); the other columns read NULL, so it
// runs under ONLY_FULL_GROUP_BY. Amounts and tax are NULL with HideSellingPrice, cost and profit
// with HidePrice, as in the statistics windows.
#include "core/rec_user.h"
#include "statistics/chart_data.h"
#include "statistics/sale_statistics.h"

#include <QList>
#include <QString>
#include <QStringList>

class IniFile;
namespace db {
class Connection;
}

namespace customsummary {

inline constexpr int kGroupItems = 27;
inline constexpr int kSumItems = 10;
inline constexpr int kHistoryLimit = 50;

// The columns of the result view in grid order.
QStringList Columns();
// The columns shown when grouping item `index` is ticked.
QStringList GroupColumns(int index);
// The column of sum item `index`.
QString SumColumn(int index);
// Sum items ticked when the dialog opens.
QList<int> DefaultSums();

// The ticked items of both lists, by index in list order.
struct Choice {
    QList<int> groups;
    QList<int> sums;
    bool operator==(const Choice&) const = default;
};

// The texts of the ticked items (grouping items first), joined by "+".
QString CombinationText(const QStringList& groupTexts, const QStringList& sumTexts, const Choice& choice);
// The items a combination text ticks: every item of either list whose text equals a part ignoring
// case; parts that match none are ignored.
Choice ApplyCombination(const QString& text, const QStringList& groupTexts, const QStringList& sumTexts);
// The caption suffix: the texts of the ticked grouping items joined by " + ".
QString CaptionSuffix(const QStringList& groupTexts, const Choice& choice);

// A favourite: a name (may be empty) and its combination text.
struct Favourite {
    QString name;
    QString combination;
    bool operator==(const Favourite&) const = default;
};
// "name - combination", or the combination alone without a name; and back.
QString FavouriteValue(const Favourite& favourite);
Favourite ParseFavourite(const QString& value);
QList<Favourite> ReadFavourites(const IniFile& ini, const QString& section);
// Writes the whole list: "Favs" = count (0 for an empty list, so deleted ones stay deleted) and
// "Fav0".. ; keys of entries beyond the count are removed. The caller saves the file.
void WriteFavourites(IniFile& ini, const QString& section, const QList<Favourite>& favourites);
// Adds a favourite without a name unless one has the text as its name or combination (ignoring
// case). True when added.
bool AddFavourite(IniFile& ini, const QString& section, const QString& combination);

QStringList ReadHistory(const IniFile& ini, const QString& section);
// Adds the text unless the history holds it (ignoring case); keeps the latest kHistoryLimit
// entries, the oldest dropped. True when the history changed.
bool AddToHistory(IniFile& ini, const QString& section, const QString& combination);

// Writes the result view's column widths: every column hidden (-1), then 100 for the columns
// of the ticked items.
void WriteColumnWidths(IniFile& ini, const QString& viewSection, const Choice& choice);

// The statement of the result view for the period and the choice, ending in "where 1=1"; and its
// "group by …".
QString Statement(const db::Connection* connection, const salestats::Period& period, const RecUSER& user, const Choice& choice);
QString GroupBy(const Choice& choice);
// The grouped columns: they tell the result's rows apart, and every order of the view ends with
// them so that its pages neither repeat nor skip a row.
QString KeyColumns(const Choice& choice);
// Columns hidden from `user` by a price right ("*****").
QStringList MaskedNumberFields(const RecUSER& user);
// The totals row's summed columns.
QStringList TotalsColumns();

// The chart of a result view: by the first grouping (its code, with the name beside it), a line
// when that is a date; the amount with tax when ticked and visible, else the quantity when ticked,
// else nothing to draw.
salestats::ChartPlan ChartPlanOf(const Choice& choice, const RecUSER& user);

}  // namespace customsummary
