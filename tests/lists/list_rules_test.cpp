// The rules of a list that need no database: sorting by title clicks and the stored sort keys,
// display texts of number cells and of the totals row, the persisted state, and how the advanced
// search maps its field lists, describes itself and refuses what it cannot compare.
#include "core/ini_file.h"
#include "core/texts.h"
#include "lists/advanced_search.h"
#include "lists/list_display.h"
#include "lists/list_query.h"
#include "lists/list_state.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Comparing std::string values lets a failing EXPECT_EQ print both texts readably.
std::string S(const QString& text)
{
    return text.toStdString();
}

}  // namespace

// --- Sorting

TEST(ListSorting, TitleClicksCycleAscendingDescendingUnsorted)
{
    SortChoice choice;
    // Four clicks on column 2 go ascending, descending, unsorted (index -1), then ascending again.
    const SortChoice expected[] = {{2, false}, {2, true}, {-1, false}, {2, false}};
    for (const SortChoice& next : expected) {
        // Each click starts from the previous result, so the loop checks transitions, not single
        // calls.
        choice = NextSortOnTitleClick(choice, 2);
        EXPECT_EQ(choice, next);
    }
    // Another column starts ascending, whatever the current direction.
    EXPECT_EQ(NextSortOnTitleClick({2, true}, 0), (SortChoice{0, false}));
    // The extra parentheses keep the comma inside SortChoice{...} from splitting the macro
    // arguments.
    EXPECT_EQ(NextSortOnTitleClick({2, false}, 3), (SortChoice{3, false}));
}

TEST(ListSorting, StoredKeysOutsideTheColumnsAreIgnored)
{
    // Three fields, so only stored indices 0 to 2 are valid.
    const QStringList fields = {QStringLiteral("PartNumber"), QStringLiteral("Name"), QStringLiteral("UnitPrice")};
    // A stored key is {index, type}, where type 0 is ascending and 1 descending; an index outside
    // the fields or a type other than 0 or 1 gives the default choice and an empty sort key text.
    struct Case { StoredSortKey stored; SortChoice choice; const char* key; } cases[] = {
        {{0, 0}, {0, false}, "`PartNumber` asc"},
        {{2, 1}, {2, true}, "`UnitPrice` desc"},
        {{3, 0}, {}, ""},   // beyond the columns
        {{-1, -1}, {}, ""}, // none
        {{1, 2}, {}, ""},   // unknown direction
        {{1, -1}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.index) + "/" + std::to_string(c.stored.type));
        // The field count is the only bound the stored index is checked against.
        const SortChoice choice = FromStoredSortKey(c.stored, fields.size());
        EXPECT_EQ(choice, c.choice);
        // A valid choice gives the backticked field name followed by asc or desc.
        EXPECT_EQ(S(SortKeyOf(choice, fields).text()), c.key);
    }
    // Any choice with index -1 stores as {-1,-1}, whatever its direction.
    EXPECT_EQ(ToStoredSortKey({1, true}), (StoredSortKey{1, 1}));
    EXPECT_EQ(ToStoredSortKey({1, false}), (StoredSortKey{1, 0}));
    EXPECT_EQ(ToStoredSortKey({-1, true}), (StoredSortKey{-1, -1}));
}

TEST(ListQueryState, SlotsOutsideTheirRangeAreIgnored)
{
    ListQuery query;
    query.setBaseStatement(QStringLiteral("select * from wz"));
    // kConditionSlots, kHavingSlots and kSortKeys are one past the last slot, so this call, -1 and
    // the two below are ignored, and the statement stays exactly the base text.
    query.setCondition(ListQuery::kConditionSlots, QStringLiteral("a=1"));
    query.setCondition(-1, QStringLiteral("b=1"));
    query.setHavingCondition(ListQuery::kHavingSlots, QStringLiteral("c=1"));
    query.setSortKey(ListQuery::kSortKeys, {QStringLiteral("Name"), false});
    EXPECT_EQ(S(query.statement()), "select * from wz");
    // A search sets and clears slot 9 of both parts.
    query.setSearch(TConditions{QStringLiteral("FULLTEXT"), QStringLiteral("x=1"), QStringLiteral("y=2"), {}},
                    SearchParts::EitherHolds);
    EXPECT_TRUE(query.hasSearch());
    // TConditions is {SearchDo, WCondition, HCondition, Desc}, so x=1 is the where-part and y=2
    // the having-part.
    EXPECT_EQ(S(query.condition(9)), "x=1");
    EXPECT_EQ(S(query.havingCondition(9)), "y=2");
    query.clearSearch();
    EXPECT_FALSE(query.hasSearch());
    // After clearSearch the parts go back to BothHold.
    EXPECT_EQ(query.searchParts(), SearchParts::BothHold);
}

// --- Display texts

ProcessOptions DistinctDecimals(bool bdrat)
{
    // Each number kind gets its own decimal count (quantity 3, price 4, size 1, weight 5, discount
    // rate 0, amount 2), so the expected text shows which rule was applied.
    ProcessOptions options;
    options.FormatQtyFloat = 3;
    options.FormatPriceFloat = 4;
    options.FormatSizeFloat = 1;
    options.FormatWeightFloat = 5;
    options.FormatDRFloat = 0;
    options.FormatAmountFloat = 2;
    // With bdrat a DR cell shows 100 minus its value: 95 shows 5 and 100 shows 0.
    options.bdrat = bdrat;
    return options;
}

TEST(ListDisplay, NumberCellsByFieldName)
{
    // Zero shows as an empty cell, and thousands are grouped; field names match in any case, as in
    // lowerlimit and dr. TotalQty counts as a quantity and BOMTotalPrice as a price, while TotalDR
    // takes the amount's 2 decimals.
    struct Case { const char* field; double value; bool bdrat; const char* text; } cases[] = {
        {"Amount", 0, false, ""},
        {"UnitPrice", 0, false, ""},
        {"Amount", -1234567.891, false, "-1,234,567.89"},
        {"UnitPrice", 1234.5, false, "1,234.5000"},
        {"Quantity", 2, false, "2.000"},
        {"TotalQty", 2, false, "2.000"},
        {"lowerlimit", 1, false, "1.000"},
        {"UpperLimit", 1, false, "1.000"},
        {"BOMTotalPrice", 3, false, "3.0000"},
        {"CSize", 2, false, "2.0"},
        {"NetWeight", 1.5, false, "1.50000"},
        {"dr", 95, false, "95"},
        {"DR", 95, true, "5"},
        {"DR", 100, true, "0"},
        {"TotalDR", 95, true, "95.00"},  // only the field named DR is a discount rate
        {"ActualAmount", 1e6, false, "1,000,000.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.bdrat ? " bdrat" : ""));
        // Options are built per case because bdrat differs between cases.
        EXPECT_EQ(S(FloatFieldText(QString::fromLatin1(c.field), c.value, DistinctDecimals(c.bdrat))), c.text);
    }
}

TEST(ListDisplay, TotalsRowShowsCountAndNonZeroSums)
{
    // Only the key Total gets a text; the other two services stay empty.
    SetLanguageServices({[](const QString& key) { return key == QLatin1String("Total") ? QStringLiteral("合计") : QString(); },
                         {}, {}});
    const QStringList columns = {QStringLiteral("PartNumber"), QStringLiteral("Name"), QStringLiteral("Quantity"),
                                 QStringLiteral("Amount"), QStringLiteral("DR")};
    // Seven rows, with sums for Quantity, Amount and DR in that order.
    ListTotals totals{7, {12.5, 0, 80}};
    // The lower-case partnumber still selects the PartNumber column for the count cell. Amount's
    // zero sum gives an empty cell, and the DR sum 80 shows as 80, not inverted as a DR cell would
    // be with bdrat.
    const QStringList cells = TotalsRowTexts(columns, {QStringLiteral("partnumber")},
                                             {QStringLiteral("Quantity"), QStringLiteral("Amount"), QStringLiteral("DR")},
                                             totals, DistinctDecimals(true));
    EXPECT_EQ(cells, (QStringList{QStringLiteral("合计(7)"), {}, QStringLiteral("12.500"), {}, QStringLiteral("80")}));
    // The translated format carries %s for the keyword and %d for the row count.
    SetLanguageServices({[](const QString& key) {
                             return key == QLatin1String("searchresultof") ? QStringLiteral("查询[%s]的结果：共%d条")
                                                                           : QString();
                         },
                         {}, {}});
    // The expected text begins with a run of spaces before the translated phrase.
    EXPECT_EQ(S(SearchResultText(QStringLiteral("螺丝"), 12)), S(QStringLiteral("         查询[螺丝]的结果：共12条")));
    // The language hooks are global, so they are reset so that later tests do not see these texts.
    SetLanguageServices({});

    ProcessOptions options;
    // Only with this option set does the function return any visibility map; when it is off the
    // result is empty.
    options.bAutoShowHideByItem = true;
    const QStringList sums = {QStringLiteral("CSize"), QStringLiteral("GrossWeight"), QStringLiteral("Amount"),
                              QStringLiteral("bsize")};
    // The sums line up with the names: CSize 0, GrossWeight 2.5, Amount 9, bsize 1. Only the size
    // and weight columns get an entry, and the one with a zero sum is hidden.
    const QHash<QString, bool> shown = SizeColumnsShownByTotals(sums, {3, {0, 2.5, 9, 1}}, options);
    EXPECT_EQ(shown, (QHash<QString, bool>{{QStringLiteral("CSize"), false}, {QStringLiteral("GrossWeight"), true},
                                          {QStringLiteral("bsize"), true}}));
    options.bAutoShowHideByItem = false;
    EXPECT_TRUE(SizeColumnsShownByTotals(sums, {3, {0, 2.5, 9, 1}}, options).isEmpty());
}

// --- Persisted state

TEST(ListStateFile, KeysRoundTripUnderTheirNames)
{
    // The file does not exist yet, and the directory and its contents go away when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ColWidth.ini"));
    const QString section = QStringLiteral("FrmWzInput");
    {
        // A missing file reads as empty, which gives the defaults: 100 rows to fetch, totals on
        // and every sort key {-1,-1}.
        const IniFile empty(path);
        const ListState defaults = ReadListState(empty, section);
        EXPECT_TRUE(defaults.keywordHistory.isEmpty());
        EXPECT_FALSE(defaults.fetchAll);
        EXPECT_EQ(defaults.fetchRows, 100);
        EXPECT_TRUE(defaults.autoTotal);
        for (const StoredSortKey& key : defaults.sortKeys)
            EXPECT_EQ(key, (StoredSortKey{-1, -1}));
        // The arguments are the search row, then the field position, as the key names checked at
        // the end show.
        const SearchFieldHistory none = ReadSearchFieldHistory(empty, section, 1, 4);
        EXPECT_EQ(none.operatorIndex, 0);
        EXPECT_TRUE(none.values.isEmpty());
    }
    ListState state;
    // A comma and double quotes in the history check that separators and quotes survive the file
    // unchanged.
    state.keywordHistory = {QStringLiteral("螺丝"), QStringLiteral("a, b"), QStringLiteral("say \"hi\"")};
    state.fetchAll = true;
    state.fetchRows = 250;
    state.sortKeys = {StoredSortKey{3, 1}, StoredSortKey{0, 0}, StoredSortKey{-1, -1}};
    state.autoTotal = false;
    {
        // Writing happens in its own scope, and nothing reaches disk until save(); the ASSERT
        // stops the test because everything after it reads the file.
        IniFile ini(path);
        WriteListClosingState(ini, section, state);
        // Slots 0 to 2 go to OrderIndex/OrderType, then OrderIndex2/OrderType2 and
        // OrderIndex3/OrderType3.
        for (int i = 0; i < 3; ++i)
            WriteSortKey(ini, section, i, state.sortKeys[size_t(i)]);
        WriteAutoTotal(ini, section, false);
        // {pageIndex, field1, field2}, read back below as 1, 4 and 2.
        WriteSearchDialogState(ini, section, {1, 4, 2});
        // Row 2 at field 3 stores operator 6 and two values, and "x,y" must come back as one value
        // despite its comma.
        WriteSearchFieldHistory(ini, section, 2, 3, {6, {QStringLiteral("x,y"), QStringLiteral("z")}});
        ASSERT_TRUE(ini.save());
    }
    // A fresh IniFile reads only what was saved to disk.
    const IniFile ini(path);
    const ListState read = ReadListState(ini, section);
    EXPECT_EQ(read.keywordHistory, state.keywordHistory);
    EXPECT_TRUE(read.fetchAll);
    EXPECT_EQ(read.fetchRows, 250);
    EXPECT_EQ(read.sortKeys, state.sortKeys);
    EXPECT_FALSE(read.autoTotal);
    const SearchDialogState dialog = ReadSearchDialogState(ini, section);
    EXPECT_EQ(dialog.pageIndex, 1);
    EXPECT_EQ(dialog.field1, 4);
    EXPECT_EQ(dialog.field2, 2);
    const SearchFieldHistory history = ReadSearchFieldHistory(ini, section, 2, 3);
    EXPECT_EQ(history.operatorIndex, 6);
    EXPECT_EQ(history.values, (QStringList{QStringLiteral("x,y"), QStringLiteral("z")}));
    // Each row reads by its own field: row 1 at field 3 has nothing stored.
    EXPECT_EQ(ReadSearchFieldHistory(ini, section, 1, 3).operatorIndex, 0);

    // The names other versions of the program read.
    const QStringList keys = ini.keys(section);
    // These exact key names must be present; the last two carry the row number (2) and the field
    // position (3).
    for (const char* key : {"FullTextSearch", "FetchAll", "FetchRows", "OrderIndex", "OrderType", "OrderIndex2",
                            "OrderType2", "OrderIndex3", "OrderType3", "AutoTotal", "PageIndex", "F1Index", "F2Index",
                            "O2IndexOfField3", "Words2IndexOfField3"})
        EXPECT_TRUE(keys.contains(QLatin1String(key))) << key;
}

TEST(ListStateFile, SearchedTextsMoveToTheFrontOfTheHistory)
{
    // A new text goes to the front. A text already in the list moves to the front instead of being
    // added again, and a text already first leaves the list unchanged.
    struct Case { QStringList before; const char* text; QStringList after; } cases[] = {
        {{}, "a", {"a"}},
        {{"a", "b"}, "c", {"c", "a", "b"}},
        {{"a", "b", "c"}, "c", {"c", "a", "b"}},
        {{"a", "b"}, "a", {"a", "b"}},
    };
    for (Case& c : cases) {
        // The history is changed in place, so the cases are not const.
        PromoteKeyword(c.before, QString::fromLatin1(c.text));
        EXPECT_EQ(c.before, c.after) << c.text;
    }
}

// --- The advanced search without a database

QList<SearchColumn> SomeHiddenColumns()
{
    using db::FieldKind;
    // B and D are hidden, and the kinds cover text, integer, date, blob and decimal, with QtyDesc
    // and bomTotalPrice as names the search treats specially.
    return {{"A", FieldKind::Text, true, {}},     {"B", FieldKind::Text, false, {}},
            {"C", FieldKind::Integer, true, {}},  {"D", FieldKind::Text, false, {}},
            {"E", FieldKind::Date, true, {}},     {"QtyDesc", FieldKind::Text, true, {}},
            {"Photo", FieldKind::Blob, true, {}}, {"bomTotalPrice", FieldKind::Decimal, true, {}}};
}

SearchOutcome OneRow(int field, SearchOperator op, const QString& value, bool hidden = false)
{
    SearchRequest request;
    // Row is {field position, operator, value, field text, operator text}; the last two are
    // display texts used only in the description.
    request.rows[0] = SearchRequest::Row{field, int(op), value, QStringLiteral("F"), QStringLiteral("op")};
    // The flag decides whether the field positions count hidden columns.
    request.searchHidden = hidden;
    return MakeConditions(request, SomeHiddenColumns(), {}, nullptr);
}

TEST(AdvancedSearchRules, FieldListPositionsFollowTheVisibleOrAllColumns)
{
    // The visible list skips B and D, at grid positions 1 and 3.
    EXPECT_EQ(SearchFieldColumns(SomeHiddenColumns(), false), (QList<int>{0, 2, 4, 5, 6, 7}));
    EXPECT_EQ(SearchFieldColumns(SomeHiddenColumns(), true), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The third entry is the third visible column, or grid column 2 when hidden ones are listed.
    EXPECT_EQ(S(OneRow(2, SearchOperator::Equal, QStringLiteral("2026-01-02")).conditions.WCondition),
              "`E`=\"2026-01-02\"");
    // With hidden columns listed, position 2 is C, an integer, so 7 stays bare; position 1 is B,
    // text, so 7 is quoted. Without them, position 2 is the date column E.
    EXPECT_EQ(S(OneRow(2, SearchOperator::Equal, QStringLiteral("7"), true).conditions.WCondition), "`C`=7");
    EXPECT_EQ(S(OneRow(1, SearchOperator::Equal, QStringLiteral("7"), true).conditions.WCondition), "`B`=\"7\"");
}

TEST(AdvancedSearchRules, RowsThatMakeNoCondition)
{
    // With six visible entries, position 8 is past the end. Positions 3, 4 and 5 are QtyDesc,
    // Photo and bomTotalPrice; only a null test on the blob makes a condition.
    struct Case { const char* name; int field; SearchOperator op; const char* value; const char* where; } cases[] = {
        {"no field", -1, SearchOperator::Equal, "x", ""},
        {"field beyond the list", 8, SearchOperator::Equal, "x", ""},
        {"empty value", 0, SearchOperator::Equal, "  ", ""},
        {"quantity description", 3, SearchOperator::Equal, "x", ""},
        {"bill of material price", 5, SearchOperator::IsNull, "", ""},
        {"blob compared", 4, SearchOperator::Equal, "x", ""},
        {"blob contains", 4, SearchOperator::Contains, "x", ""},
        {"blob one of", 4, SearchOperator::OneOf, "x,y", ""},
        {"blob is null", 4, SearchOperator::IsNull, "", "`Photo` is null"},
        {"unknown operator", 0, SearchOperator(9), "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchOutcome outcome = OneRow(c.field, c.op, QString::fromLatin1(c.value));
        // A row that makes no condition is not an error: the outcome stays ok, and the description
        // is empty exactly when the where-part is.
        EXPECT_TRUE(outcome.ok());
        EXPECT_EQ(S(outcome.conditions.SearchDo), "CONDITION");
        EXPECT_EQ(S(outcome.conditions.WCondition), c.where);
        EXPECT_TRUE(outcome.conditions.HCondition.isEmpty());
        EXPECT_EQ(outcome.conditions.Desc.isEmpty(), std::string(c.where).empty());
    }
}

// A column the operator's rights mask makes no condition with any operator: "is null" or "is
// empty" on it would tell which hidden values are there (and the detail's masked profit is no
// column of the table at all).
TEST(AdvancedSearchRules, MaskedColumnsMakeNoCondition)
{
    // A masked price made a blob, so nothing about its kind lets a condition through once masked
    // is set.
    SearchColumn price(QStringLiteral("UnitPrice"), db::FieldKind::Blob, true);
    price.masked = true;
    for (const SearchOperator op : {SearchOperator::IsNull, SearchOperator::IsEmpty, SearchOperator::Equal, SearchOperator::Contains}) {
        SCOPED_TRACE(int(op));
        SearchRequest request;
        request.rows[0] = SearchRequest::Row{0, int(op), QStringLiteral("1"), QStringLiteral("F"), QStringLiteral("op")};
        // It is the only column, so field position 0 names it.
        const SearchOutcome outcome = MakeConditions(request, {price}, {}, nullptr);
        EXPECT_TRUE(outcome.ok());
        EXPECT_TRUE(outcome.conditions.WCondition.isEmpty());
        EXPECT_TRUE(outcome.conditions.HCondition.isEmpty());
    }
}

TEST(AdvancedSearchRules, NumberColumnWithTextGivesAMessageNotAnError)
{
    // A value that does not parse as a number, in any list item, fails the whole outcome; row 0's
    // valid text condition on A is dropped as well.
    for (const char* value : {"abc", "12,x,3", "--"}) {
        SCOPED_TRACE(value);
        SearchRequest request;
        request.rows[0] = SearchRequest::Row{0, int(SearchOperator::Equal), QStringLiteral("ok"), {}, {}};
        // Position 1 of the visible list is C, the integer column.
        request.rows[1] = SearchRequest::Row{1, int(SearchOperator::OneOf), QString::fromLatin1(value), {}, {}};
        const SearchOutcome outcome = MakeConditions(request, SomeHiddenColumns(), {}, nullptr);
        EXPECT_FALSE(outcome.ok());
        EXPECT_EQ(S(outcome.errorKey), S(kSearchValueNotNumberKey));
        // The injection test shows this value is the trimmed text as typed.
        EXPECT_FALSE(outcome.errorValue.isEmpty());
        EXPECT_TRUE(outcome.conditions.WCondition.isEmpty() && outcome.conditions.HCondition.isEmpty());
    }
}

TEST(AdvancedSearchRules, DescriptionNamesTheRowsAsShown)
{
    SearchRequest request;
    // The description keeps the value's own spaces (two around the value, counting the separator),
    // while the locate call uses the trimmed text.
    request.rows[0] = SearchRequest::Row{0, int(SearchOperator::Contains), QStringLiteral(" 螺丝 "),
                                         QStringLiteral("名称"), QStringLiteral("包含")};
    request.rows[1] = SearchRequest::Row{1, int(SearchOperator::Greater), QStringLiteral("5"), QStringLiteral("数量"),
                                         QStringLiteral("大于")};
    // connectorText is only shown; orConnector alone puts "or" into the SQL, inside one pair of
    // parentheses.
    request.connectorText = QStringLiteral("或");
    request.orConnector = true;
    const SearchOutcome outcome = MakeConditions(request, SomeHiddenColumns(), {}, nullptr);
    EXPECT_EQ(S(outcome.conditions.Desc), S(QStringLiteral("名称 包含  螺丝  或 数量 大于 5")));
    EXPECT_EQ(S(outcome.conditions.WCondition), S(QStringLiteral("(locate(\"螺丝\",`A`)>0 or `C`>5)")));
    // Neither column is aggregated, so both rows go into the where-part.
    EXPECT_EQ(outcome.parts, SearchParts::BothHold);  // both plain: one where-part

    // A row without a field drops out of the description along with its connector.
    request.rows[0].field = -1;
    EXPECT_EQ(S(MakeConditions(request, SomeHiddenColumns(), {}, nullptr).conditions.Desc),
              S(QStringLiteral("数量 大于 5")));
}

TEST(KeywordSearchQualified, QualifiedNamesStandForTheirColumnsOnly)
{
    QList<SearchColumn> columns = {{"Memo", db::FieldKind::Text, true, {}},
                                   {"InvoiceMemo", db::FieldKind::Text, true, {}},
                                   {"Total", db::FieldKind::Decimal, true, {}}};
    // Names match regardless of case but only as whole names: memo qualifies Memo and leaves
    // InvoiceMemo alone.
    QualifyColumns(columns, {{QStringLiteral("memo"), QStringLiteral("tmpxsdhz.memo")},
                             {QStringLiteral("Total"), QStringLiteral("t.Total")}});
    EXPECT_EQ(S(columns[1].qualifiedName), "");
    // An aggregated column keeps its expression, in the having-part.
    const SearchOutcome outcome =
        MakeKeywordSearch(columns, QStringLiteral("memo"), {{QStringLiteral("total"), QStringLiteral("sum(x.Total)")}});
    EXPECT_EQ(S(outcome.conditions.WCondition),
              "((tmpxsdhz.memo like \"%memo%\") or (InvoiceMemo like \"%memo%\"))");
    EXPECT_EQ(S(outcome.conditions.HCondition), "((sum(x.Total) like \"%memo%\"))");
    EXPECT_EQ(outcome.parts, SearchParts::EitherHolds);
}

TEST(ListQueryState, KeyColumnsEndEveryOrder)
{
    // A list's key ends whatever order it has, and is its order when it has none; a key column a
    // sort key already names is not repeated (the order is unique from there on).
    const struct {
        const char* name;
        // key is the key columns given with the base statement, and fixed is a whole order clause
        // passed to setOrderBy.
        QString key, fixed;
        QList<ListSortKey> keys;
        // When this is set, the table qualifier is dropped from the key, as PartNumber shows.
        bool unite;  // a search whose two parts are alternatives: the order names result columns
        const char* order;
    } cases[] = {
        {"nothing set: the key", "wz.PartNumber", {}, {}, false, " order by wz.PartNumber"},
        {"a sort key, then the key", "wz.PartNumber", {}, {{QStringLiteral("SellingPrice"), false}}, false,
         " order by `SellingPrice` asc,wz.PartNumber"},
        {"three sort keys, then the key", "wz.PartNumber", {},
         {{QStringLiteral("Unit"), false}, {QStringLiteral("Name"), true}, {QStringLiteral("UnitPrice"), false}}, false,
         " order by `Unit` asc,`Name` desc,`UnitPrice` asc,wz.PartNumber"},
        {"a fixed order, then the key", "wz.PartNumber", QStringLiteral("order by Unit"), {}, false,
         " order by Unit,wz.PartNumber"},
        {"sorted by the key itself", "wz.PartNumber", {}, {{QStringLiteral("partnumber"), true}}, false,
         " order by `partnumber` desc"},
        {"a quoted key named by a sort key", "`dw`.`Unit`", {}, {{QStringLiteral("Unit"), false}}, false,
         " order by `Unit` asc"},
        {"a key of two columns, one named", "t.A,t.B", {}, {{QStringLiteral("B"), true}}, false, " order by `B` desc,t.A"},
        {"after a union without table names", "wz.PartNumber", {}, {{QStringLiteral("Name"), false}}, true,
         " order by `Name` asc,PartNumber"},
        {"no key: as before", "", {}, {{QStringLiteral("Name"), false}}, false, " order by `Name` asc"},
        {"no key and nothing set: no order", "", {}, {}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListQuery query;
        // The second member of ListStatement is the key, read back unchanged by keyColumns.
        query.setBaseStatement(ListStatement{QStringLiteral("select * from wz"), c.key});
        EXPECT_EQ(query.keyColumns(), c.key);
        // An empty text sets no fixed order.
        query.setOrderBy(c.fixed);
        for (int i = 0; i < c.keys.size(); ++i)
            query.setSortKey(i, c.keys[i]);
        if (c.unite)
            query.setSearch(TConditions{{}, QStringLiteral("Unit=\"pcs\""), QStringLiteral("count(*)>1"), {}},
                            SearchParts::EitherHolds);
        // Only the end is compared, since the base statement comes first.
        EXPECT_TRUE(query.statement().endsWith(QString::fromUtf8(c.order))) << S(query.statement());
        // Every statement ends with "", so an empty order needs this separate check that no order
        // clause appears.
        if (QLatin1String(c.order).isEmpty())
            EXPECT_FALSE(query.statement().contains(QLatin1String("order by"))) << S(query.statement());
    }
}

TEST(ListQueryState, StableOrderMakesPagesRepeatable)
{
    // Without an order the server may return a LIMIT page in any order, so pages could repeat or
    // skip rows; the stable order stands in alone, or follows the user's keys as a tie-breaker.
    const struct {
        const char* name;
        QString fixed;
        QList<ListSortKey> keys;
        const char* order;
    } cases[] = {
        {"nothing set: the stable order", {}, {}, "order by t.SaleDate,t.VoucherNO"},
        {"a user's key, then the tie-breaker", {}, {{QStringLiteral("CustomerNO"), true}}, "order by `CustomerNO` desc,t.VoucherNO"},
        {"a fixed order, then the tie-breaker", QStringLiteral("order by t.Memo"), {}, "order by t.Memo,t.VoucherNO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListQuery query;
        query.setBaseStatement(QStringLiteral("select * from t where 1=1"));
        // The first text is the whole order used when nothing is set; the second is the
        // tie-breaker appended after the user's keys or a fixed order.
        query.setStableOrder(QStringLiteral("t.SaleDate,t.VoucherNO"), QStringLiteral("t.VoucherNO"));
        query.setOrderBy(c.fixed);
        for (int i = 0; i < c.keys.size(); ++i)
            query.setSortKey(i, c.keys[i]);
        // An exact match: the base statement, one space, then the order.
        EXPECT_EQ(S(query.statement()), std::string("select * from t where 1=1 ") + c.order);
    }
}
