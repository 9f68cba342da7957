#pragma once
// The simple item list: the items of `wz` with their code, name, specification, unit, prices
// and gross weight, and the statements through which the list writes a changed row. The item
// windows with the class tree, the editor and the price lists build on the same table.
#include "lists/list_writer.h"

#include <QString>
#include <QStringList>

#include <memory>

// Prices the operator may not see are read as NULL, so that no display, total, report or export
// of the list can hold them.
QString ItemListStatement(bool hidePurchasePrice = false, bool hideSellingPrice = false);
QStringList ItemListMaskedFields(bool hidePurchasePrice, bool hideSellingPrice);
// The code, which notes and price lists refer to, is not changed in the grid.
QStringList ItemListReadOnlyFields();
// The columns the list counts and sums in its totals row.
QStringList ItemListCountColumns();
QStringList ItemListSumColumns();
// Deleting refuses an item that customer price lists or delivery notes use.
std::unique_ptr<ListRowStatements> ItemListRowStatements();
