#pragma once
// Quantities in an item's chain of units: the description of a line's quantity ("2箱6个") and of
// the totals row, and a quantity entered as a mix of units (2 cartons and 6 pieces) converted back
// into the item's main unit, the unit in which lines store their quantity.
#include "core/cell_grid.h"

#include <QList>
#include <QString>

class TDM;

// One unit of an item's chain (table uomtrans), from the largest unit (lowest ID) down.
struct UnitChainRow {
    qint64 id = 0;
    bool mainUnit = false;         // quantities are counted in this unit
    bool descriptionUnit = false;  // the unit of a single-unit description
    QString name;
    double rate = 0;  // units of the next row in one unit of this row (unused on the last row)
};

// The chain of an item in ID order; empty when it has none. Database errors reach the caller.
QList<UnitChainRow> ReadUnitChain(TDM& dm, const QString& partNumber);

// The description of a line's quantity in the item's own unit and description mode; empty for a
// zero quantity or an empty part number. A database error gives an empty text and its user text
// in *error.
QString LineQtyDesc(TDM& dm, const QString& partNumber, double quantity, QString* error = nullptr);

// The number the totals row shows under the description column: the sum of the leading numbers
// of the descriptions ("2.00箱6.00个" counts 2 boxes), as text with the description decimals;
// empty when the descriptions start with different units (boxes and pieces do not add up).
// Empty descriptions are left out.
QString TotalQtyDesc(const QStringList& descriptions);
QString TotalQtyDesc(const CellGrid& lines, int descriptionCol);

// Entry of one quantity in several units. The grid has one row per unit of the chain, in chain
// order: column 0 the ID, 1 the quantity typed for that unit, 2 the unit's name, 3 its rate (which
// the user may change), 4 "*" on the main unit's row.
namespace qtylist {
constexpr int ColID = 0;
constexpr int ColQuantity = 1;
constexpr int ColUnit = 2;
constexpr int ColRate = 3;
constexpr int ColMain = 4;
constexpr int ColumnCount = 5;

// The outcome of loading an item's chain into the entry grid.
enum class LoadStatus { Loaded, UnknownItem, NoChain, Error };

// Fills `grid` with the item's chain. UnknownItem: nothing happens. NoChain: the item has no chain;
// Error: the chain could not be read. For both, *message is the text to show (title MTInformation).
LoadStatus Load(TDM& dm, const QString& partNumber, CellGrid& grid, QString* message = nullptr);
// The rows of a chain as the grid shows them (rates in shortest form).
void Fill(CellGrid& grid, const QList<UnitChainRow>& chain);

struct Result {
    bool ok = false;
    double total = 0;     // in the main unit
    QString description;  // each typed quantity followed by its unit, in row order: "2箱6个"
    QString message;      // when not ok: the text to show (title MTInformation)
    int focusCol = -1;    // when not ok: the cell to select
    int focusRow = -1;
};
// OK of the entry: the sum of every typed quantity times the factor of its unit (the product of
// the rates down to the main unit for larger units, 1 for the main unit, 1 / the product of the
// rates from the main unit down for smaller units), with the rates as the grid shows them.
// Refused when no quantity is typed, or when a rate on the way of a typed quantity is not above 0.
// Without a row marked as the main unit the last (smallest) unit is the main unit.
Result Accept(const CellGrid& grid);
}  // namespace qtylist
