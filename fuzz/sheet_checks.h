#pragma once
// What holds for every spreadsheet reader: a workbook or a refusal with a reason, never a fault,
// and nothing beyond the limits it was given.
#include "fuzz_support.h"
#include "sheets/sheet_data.h"

#include <optional>

namespace fuzz {

// Small limits: a run that reads a hundred thousand cells teaches the fuzzer nothing new.
inline sheets::ReadLimits SmallLimits()
{
    sheets::ReadLimits limits;
    limits.maxFileBytes = 4 << 20;
    limits.maxPartBytes = 16 << 20;
    limits.maxRows = 2000;
    limits.maxColumns = 300;
    limits.maxCells = 100000;
    return limits;
}

inline void CheckSheets(const std::optional<QList<sheets::Sheet>>& sheets, const sheets::ReadError& error,
                        const sheets::ReadLimits& limits)
{
    if (!sheets) {
        if (error.reason.isEmpty())
            Fail("a refused file without a reason");
        return;
    }
    qint64 cells = 0;
    for (const sheets::Sheet& sheet : *sheets) {
        if (sheet.rows.size() > limits.maxRows)
            Fail("more rows than the limit");
        for (const sheets::Row& row : sheet.rows) {
            if (row.size() > limits.maxColumns)
                Fail("more columns than the limit");
            cells += row.size();
            for (const sheets::Cell& cell : row)
                cell.toText();
        }
        sheets::FieldNames(sheet);
        sheets::RecordCount(sheet);
    }
    if (cells > limits.maxCells)
        Fail("more cells than the limit");
}

}  // namespace fuzz
