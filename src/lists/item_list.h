#pragma once
// The simple item list: the items of `wz` with their code, name, specification, unit, prices
// and gross weight, and the statements through which the list writes a changed row. The item
// windows with the class tree, the editor and the price lists build on the same table.
#include "lists/list_writer.h"

#include <QString>
#include <QStringList>

#include <memory>

QString ItemListStatement();
// The columns the list counts and sums in its totals row.
QStringList ItemListCountColumns();
QStringList ItemListSumColumns();
std::unique_ptr<ListRowStatements> ItemListRowStatements();
