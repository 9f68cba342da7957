#pragma once
// Display texts of a list's number cells and of its totals row, by the rules every list shares:
// the decimals follow the field name, zero shows as an empty cell.
#include "core/settings.h"
#include "lists/list_query.h"

#include <QHash>
#include <QString>
#include <QStringList>

// The decimals of a number field by its name (upper-cased): QUANTITY, QTY, LOWERLIMIT or
// UPPERLIMIT → quantity; PRICE → price; SIZE → size; WEIGHT → weight; exactly DR → discount
// rate; anything else → amount.
int DecimalsOfField(const QString& fieldName, const ProcessOptions& options = Options());

// The text of a floating-point or money cell: 0 shows empty; otherwise the value with thousands
// separators and the field's decimals. A discount rate ("DR") shows 100 − value when discount
// rates are entered as the percentage taken off (bdrat).
QString FloatFieldText(const QString& fieldName, double value, const ProcessOptions& options = Options());

// The cells of the totals row, one per grid column (field names in grid order): a count column
// shows the text of key Total with the row count in parentheses, a sum column its total with the
// column's decimals unless it is 0, every other cell is empty.
QStringList TotalsRowTexts(const QStringList& columnFields, const QStringList& countColumns,
                           const QStringList& sumColumns, const ListTotals& totals,
                           const ProcessOptions& options = Options());

// With bAutoShowHideByItem on: the sum columns of carton and box sizes and weights (names holding
// CSIZE, BSIZE, GROSSWEIGHT or NETWEIGHT) mapped to whether they are shown (total not 0). Empty
// when the switch is off: the columns keep the layout's visibility.
QHash<QString, bool> SizeColumnsShownByTotals(const QStringList& sumColumns, const ListTotals& totals,
                                              const ProcessOptions& options = Options());

// The line of the search result strip: nine blanks, then the text of key searchresultof filled
// with the search's description and the number of rows found.
QString SearchResultText(const QString& description, qint64 rows);
