// Searching and sorting the lines of a voucher grid, on in-memory grids.
#include "vouchers/line_grid_tools.h"

#include <gtest/gtest.h>

namespace {

// A grid of three columns (a, b, c) and the given rows, each "a|b|c".
PlainGrid grid(const QStringList& rows)
{
    // Data rows go to rows 1 to n, where n is the count given here; rowsOf reads rows 1 up to
    // rowCount() - 1, and the sort test gets all five of its rows back, so row 0 sits above the
    // data.
    PlainGrid g({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}, int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = rows.at(r).split(u'|');
        // A row with fewer cells leaves the rest as the constructor made them; "||" splits into
        // three empty cells, which makes a blank row.
        for (int c = 0; c < cells.size(); ++c)
            g.setCell(c, r + 1, cells.at(c));
    }
    return g;
}

// Joins the first three cells of every data row with '|', the reverse of grid for rows of three
// cells.
QStringList rowsOf(const CellGrid& g)
{
    QStringList rows;
    for (int r = 1; r < g.rowCount(); ++r)
        rows << QStringList{g.cell(0, r), g.cell(1, r), g.cell(2, r)}.join(u'|');
    return rows;
}

}  // namespace

TEST(LineGridSearch, ScansEveryCellOnceFromTheCurrentOneAndWraps)
{
    const PlainGrid g = grid({QStringLiteral("Screw|M4|box"), QStringLiteral("bolt|M8|Screw"), QStringLiteral("nut|m8|bag")});
    // Each case starts at (col, row) and expects the first match in row order, cell by cell along
    // a row and then the next row: from (1,1) looking for "screw" it passes box, bolt and M8
    // before matching "Screw" at (2,2).
    const struct {
        const char* name;
        int col, row;
        QString text;
        bool forward, caseSensitive;
        QList<int> skip;
        bool found;
        int foundCol, foundRow;
        bool wrapped;
    } cases[] = {
        {"next on the same row", 0, 1, QStringLiteral("m"), true, false, {}, true, 1, 1, false},
        {"next on a later row", 1, 1, QStringLiteral("screw"), true, false, {}, true, 2, 2, false},
        {"case counts", 0, 1, QStringLiteral("m8"), true, true, {}, true, 1, 3, false},
        {"past the last cell to the first", 2, 3, QStringLiteral("Screw"), true, false, {}, true, 0, 1, true},
        {"the current cell itself comes last", 0, 1, QStringLiteral("Screw"), true, true, {2}, true, 0, 1, true},
        {"backward", 2, 2, QStringLiteral("m8"), false, false, {}, true, 1, 2, false},
        {"backward past the first cell", 0, 1, QStringLiteral("bag"), false, false, {}, true, 2, 3, true},
        {"skipped column", 0, 1, QStringLiteral("box"), true, false, {2}, false, -1, -1, true},
        {"nowhere", 0, 1, QStringLiteral("washer"), true, false, {}, false, -1, -1, true},
        {"empty text", 0, 1, QString(), true, false, {}, false, -1, -1, false},
        {"current cell outside the data", -1, 0, QStringLiteral("m4"), true, false, {}, true, 1, 1, false},
    };
    // One grid serves every case, since FindInGrid gets it as const.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // skip lists columns never matched; when nothing matches, found is false with col and row
        // -1, and wrapped tells whether the scan ran past the end or start; an empty text scans
        // nothing and leaves wrapped false.
        const GridSearchResult r = FindInGrid(g, c.col, c.row, c.text, c.forward, c.caseSensitive, c.skip);
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(r.col, c.foundCol);
        EXPECT_EQ(r.row, c.foundRow);
        EXPECT_EQ(r.wrapped, c.wrapped);
    }
}

TEST(LineGridSort, OrdersWholeRowsByTextKeysAndKeepsBlankRowsLast)
{
    // "||" is the blank row every case expects last; "9", "10" and "100" tell text order from
    // numeric order.
    const QStringList rows = {QStringLiteral("1|9|x"), QStringLiteral("2|10|y"), QStringLiteral("3|9|A"),
                              QStringLiteral("||"), QStringLiteral("4|100|b")};
    const struct {
        const char* name;
        QList<SortKey> keys;
        QStringList expected;
    } cases[] = {
        // Text order: "10" and "100" come before "9". Each position takes the first row that no
        // later one precedes, and swaps it in: rows with equal keys may change their order.
        {"one key ascending", {{1, false}},
         {"2|10|y", "4|100|b", "3|9|A", "1|9|x", "||"}},
        {"ties go to the second key, case ignored", {{1, false}, {2, true}},
         {"2|10|y", "4|100|b", "1|9|x", "3|9|A", "||"}},
        {"descending with a descending second key", {{1, true}, {2, true}},
         {"1|9|x", "3|9|A", "4|100|b", "2|10|y", "||"}},
        {"a key outside the grid is ignored", {{7, false}, {2, false}},
         {"3|9|A", "4|100|b", "1|9|x", "2|10|y", "||"}},
        {"no key leaves the order", {}, rows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh grid per case, since SortRows reorders it in place.
        PlainGrid g = grid(rows);
        SortRows(g, c.keys);
        EXPECT_EQ(rowsOf(g), c.expected);
    }
}
