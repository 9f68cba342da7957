#pragma once
// The item lists: the plain one with code, name, specification, unit, prices and gross weight,
// the one on the class tree with every column of `wz` and the supplier's name from `gfdw`, and
// the statements through which both write a row changed in their grid.
#include "lists/list_query.h"
#include "lists/list_writer.h"

#include <QString>
#include <QStringList>

#include <memory>

// Prices the operator may not see are read as NULL, so that no display, total, report or export
// of the list can hold them. Both item lists are keyed by the item's code (wz.PartNumber).
ListStatement ItemListStatement(bool hidePurchasePrice = false, bool hideSellingPrice = false);
// The list on the class tree: every column of the item with its supplier's name (`cropname`);
// the profit rate is hidden with either price, as it tells one from the other.
ListStatement ItemTreeListStatement(bool hidePurchasePrice = false, bool hideSellingPrice = false);
QStringList ItemListMaskedFields(bool hidePurchasePrice, bool hideSellingPrice);
// The columns a search must name with their table (both tables of the join have them).
QList<std::pair<QString, QString>> ItemListQualifiedColumns();
// The code, which notes and price lists refer to, is not changed in the grid; neither are the
// class (moved on the tree), the supplier's name and the values derived from others.
QStringList ItemListReadOnlyFields();
// The columns the list counts and sums in its totals row.
QStringList ItemListCountColumns();
QStringList ItemListSumColumns();
// Deleting refuses an item that customer price lists or delivery notes use.
std::unique_ptr<ListRowStatements> ItemListRowStatements();
