#pragma once
// The mapping of the wizard's second step: one row per target column (a list grid's column for a
// table import, an editor grid's column for a grid import) naming the source field that feeds it.
#include "sheets/sheet_data.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace sheets {

struct TargetColumn {
    QString field;          // the table's column (table import) or an identifier of the grid column
    QString title;          // the column's title as the grid shows it
    bool excluded = false;  // never imported ("*" before its number)
};

struct MappingRow {
    TargetColumn target;
    QString source;  // the source field feeding it; empty: none
    // "n", or "*n" for a column that is never imported (1-based position).
    QString number(int index) const;
};

QList<MappingRow> BuildMappingRows(const QList<TargetColumn>& columns);

// Every row whose title equals a source field name exactly gets that field; every other row is
// emptied. Rows whose field is in `refused` (types the import has no value rule for) stay empty.
void AutoMap(QList<MappingRow>& rows, const QStringList& sourceFields, const QSet<QString>& refused = {});

// True when at least one row names a source field.
bool HasAnyMapping(const QList<MappingRow>& rows);

// A .map file: one line per row, in row order, the source field (an empty line for none).
bool SaveMapFile(const QString& path, const QList<MappingRow>& rows, QString* error);
// Line n goes to row n; lines beyond the rows are ignored, rows beyond the lines keep theirs.
bool LoadMapFile(const QString& path, QList<MappingRow>& rows, QString* error);

// The values of one source record for a grid import: for every mapping row that is not excluded
// and whose source field exists, (row index, the source cell as text), in row order.
QList<std::pair<int, QString>> GridImportValues(const QList<MappingRow>& rows, const QStringList& sourceFields,
                                                 const Row& record);

}  // namespace sheets
