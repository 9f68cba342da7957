// The list statement and the advanced search on a company database: each case is checked by its
// text and by the rows the statement returns.
#include "lists/advanced_search.h"
#include "lists/dictionary_list.h"
#include "lists/item_list.h"
#include "lists/list_query.h"
#include "lists/party_list.h"
#include "lists/staff_list.h"
#include "list_fixture.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

std::string S(const QString& text)
{
    return text.toStdString();
}

QStringList Sorted(QStringList values)
{
    values.sort();
    return values;
}

}  // namespace

// --- The statement of a list's state

struct StatementCase {
    // Label shown by SCOPED_TRACE when a check of this case fails.
    const char* name;
    // Statement set with setBaseStatement. The other parts are appended to it.
    QString base;
    // Each pair goes to setCondition. The slot decides the position of the condition in the
    // where-part.
    QList<std::pair<int, QString>> where;   // slot, condition
    // Each pair goes to setHavingCondition, in the same way as `where`.
    QList<std::pair<int, QString>> having;  // slot, condition
    // Fixed parts passed unchanged to setGroupBy, setHaving and setOrderBy. An empty QString
    // leaves that part out.
    QString group, havingStr, orderStr;
    // Key i goes to setSortKey(i, ...). A default key holds its position without adding to the
    // ordering.
    QList<ListSortKey> keys;
    // Decides how the search's where- and having-parts combine. The union cases use EitherHolds.
    SearchParts parts;
    // The exact statement text expected from statement().
    QString sql;
    QStringList rows;  // first column; compared in order when the case sorts
};

TEST_F(ListDatabaseTest, StatementOfTheListStateReturnsItsRows)
{
    // The fixture's constants are copied into QStrings so that the case table below can build its
    // expected statements with `+`.
    const QString items = kItems, filtered = kFilteredItems, summary = kSummary, group = kSummaryGroup;
    // `BothHold` keeps the where- and having-parts of the search in one statement. `EitherHolds`
    // is the value the union cases use.
    const auto both = SearchParts::BothHold, either = SearchParts::EitherHolds;
    // The order of conditions follows the slot number, not the order the case sets them in. In
    // "slots joined by and", slot 9 is set before slot 3, yet `UnitPrice>2` (slot 3) comes first.
    // When the base already filters, a new condition continues with " and " instead of opening a "
    // where ". Fixed ordering text and sort keys are joined by " ,". A sort key left empty at
    // position 0 is skipped, so position 1 then opens the ordering.
    const StatementCase cases[] = {
        {"nothing set", items, {}, {}, {}, {}, {}, {}, both, items, {"A1", "A2", "B1", "B2", "C1", "C2"}},
        {"slots joined by and after a new where", items, {{9, "Unit=\"box\""}, {3, "UnitPrice>2"}}, {}, {}, {}, {}, {},
         both, items + " where UnitPrice>2 and Unit=\"box\"", {"B1"}},
        {"a base that filters continues with and", filtered, {{9, "UnitPrice>=100"}}, {}, {}, {}, {}, {}, both,
         filtered + " and UnitPrice>=100", {"C1", "C2"}},
        {"tree slot and search slot on a filtered base", filtered, {{0, "Unit=\"pcs\""}, {9, "UnitPrice>2"}}, {}, {}, {},
         {}, {}, both, filtered + " and Unit=\"pcs\" and UnitPrice>2", {"A2"}},
        {"having slots without a fixed having", summary, {}, {{9, "sum(xsd.Quantity)>5"}}, group, {}, {}, {}, both,
         summary + " group by xsd.PartNumber having sum(xsd.Quantity)>5", {"A1", "B1"}},
        {"having slots continue the fixed having", summary, {}, {{2, "sum(xsd.Quantity)<10"}}, group,
         "having sum(xsd.Quantity)>1", {}, {}, both,
         summary + " group by xsd.PartNumber having sum(xsd.Quantity)>1 and sum(xsd.Quantity)<10", {"A2", "B1"}},
        {"fixed having alone", summary, {}, {}, group, "having sum(xsd.Quantity)>1", {}, {}, both,
         summary + " group by xsd.PartNumber having sum(xsd.Quantity)>1", {"A1", "A2", "B1"}},
        {"three keys continue the fixed ordering", items, {}, {}, {}, {}, "order by Unit",
         {{"UnitPrice", true}, {"Name", false}, {"PartNumber", false}}, both,
         items + " order by Unit ,`UnitPrice` desc,`Name` asc,`PartNumber` asc", {"B1", "B2", "A2", "A1", "C2", "C1"}},
        {"keys alone make the ordering", items, {}, {}, {}, {}, {}, {{"SellingPrice", true}}, both,
         items + " order by `SellingPrice` desc", {"C2", "C1", "B1", "A2", "A1", "B2"}},
        {"second and third key without the first", items, {{9, "Unit=\"set\""}}, {}, {}, {}, {},
         {{}, {"Name", true}, {"PartNumber", false}}, both,
         items + " where Unit=\"set\" order by `Name` desc,`PartNumber` asc", {"C1", "C2"}},
        {"where and having that both hold: one statement", summary, {{9, "xsd.PartNumber like \"A%\""}},
         {{9, "sum(xsd.Quantity)>5"}}, group, {}, {}, {}, both,
         summary + " where xsd.PartNumber like \"A%\" group by xsd.PartNumber having sum(xsd.Quantity)>5", {"A1"}},
        {"where or having: rows of the one, then groups of the other", summary, {{9, "xsd.PartNumber like \"A%\""}},
         {{9, "sum(xsd.Quantity)>5"}}, group, {}, {}, {}, either,
         summary + " where xsd.PartNumber like \"A%\" group by xsd.PartNumber union all " + summary
             + " group by xsd.PartNumber having sum(xsd.Quantity)>5",
         {"A1", "A1", "A2", "B1"}},
        {"the union keeps the list's own slots on both sides", summary,
         {{3, "xsd.VoucherNO<>\"N3\""}, {9, "xsd.PartNumber like \"A%\""}}, {{9, "sum(xsd.Quantity)>5"}}, group, {}, {},
         {}, either,
         summary + " where xsd.VoucherNO<>\"N3\" and xsd.PartNumber like \"A%\" group by xsd.PartNumber union all "
             + summary + " where xsd.VoucherNO<>\"N3\" group by xsd.PartNumber having sum(xsd.Quantity)>5",
         {"A1", "A1"}},
        {"an ordering after the union names the columns without their tables", summary,
         {{9, "xsd.PartNumber like \"A%\""}}, {{9, "sum(xsd.Quantity)>5"}}, group, {}, "order by xsd.PartNumber desc",
         {{"TotalQty", true}}, either,
         summary + " where xsd.PartNumber like \"A%\" group by xsd.PartNumber union all " + summary
             + " group by xsd.PartNumber having sum(xsd.Quantity)>5 order by PartNumber desc ,`TotalQty` desc",
         {"B1", "A2", "A1", "A1"}},
        {"alternatives with only a having-part are one statement", summary, {{3, "xsd.VoucherNO<>\"N3\""}},
         {{9, "sum(xsd.Quantity)>5"}}, group, {}, {}, {}, either,
         summary + " where xsd.VoucherNO<>\"N3\" group by xsd.PartNumber having sum(xsd.Quantity)>5", {"A1"}},
    };
    // Each case builds its own ListQuery, so no slot, key or search set by one case reaches the
    // next.
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListQuery query;
        query.setBaseStatement(c.base);
        for (const auto& [slot, condition] : c.where)
            query.setCondition(slot, condition);
        for (const auto& [slot, condition] : c.having)
            query.setHavingCondition(slot, condition);
        // The conditions just stored in the search slot are read back and handed to setSearch as
        // its where- and having-part. This lets `c.parts` decide whether they form one statement
        // or two joined by "union all".
        query.setSearch(TConditions{{}, query.condition(ListQuery::kSearchSlot),
                                    query.havingCondition(ListQuery::kSearchSlot), {}},
                        c.parts);
        query.setGroupBy(c.group);
        query.setHaving(c.havingStr);
        query.setOrderBy(c.orderStr);
        // Keys are set by position, so a case can leave an earlier position empty and fill a later
        // one.
        for (int i = 0; i < c.keys.size(); ++i)
            query.setSortKey(i, c.keys[i]);
        // A sort expression does not reach the order after a union (only result columns may).
        query.setSortExpressions({{QStringLiteral("TotalQty"), QStringLiteral("sum(xsd.Quantity)")}});

        EXPECT_EQ(S(query.statement()), S(c.sql));
        // Without a fixed ordering or a sort key, the server returns rows in no defined order.
        // Only then are the rows sorted before the comparison.
        const bool sorted = !c.orderStr.isEmpty() || !c.keys.isEmpty();
        // firstColumn runs the statement on the fixture's database and keeps the first value of
        // each row.
        const QStringList rows = firstColumn(query.statement());
        EXPECT_EQ(sorted ? rows : Sorted(rows), c.rows);

        // The totals are taken over the same rows, whatever their order.
        ListTotals totals;
        QString error;
        // ASSERT_TRUE returns from the whole test function, so a failing totals query ends the
        // remaining cases too, not just this one.
        ASSERT_TRUE(QueryListTotals(dm.dmglobal, query, {}, &totals, &error)) << S(error);
        // The count includes rows that "union all" returns twice. In "where or having", A1 appears
        // once from each side and counts as 2 of the 4.
        EXPECT_EQ(totals.count, c.rows.size());
    }
}

TEST_F(ListDatabaseTest, TotalsAreCountedAndSummedOnTheServer)
{
    ListQuery query;
    query.setBaseStatement(kSummary);
    query.setGroupBy(kSummaryGroup);
    // The sort key is set, but the expected totals statement below carries no ordering, so the
    // totals statement leaves it out.
    query.setSortKey(0, {QStringLiteral("TotalQty"), true});
    // The grouped statement becomes the derived table `t`. Each named column is summed by its
    // backquoted name, next to one count(*) over all groups.
    EXPECT_EQ(S(query.totalsStatement({QStringLiteral("TotalQty")})),
              S("select count(*),sum(`TotalQty`) from (" + kSummary + " group by xsd.PartNumber) as t"));
    ListTotals totals;
    ASSERT_TRUE(QueryListTotals(dm.dmglobal, query, {QStringLiteral("TotalQty")}, &totals));
    // Four groups of the summary, whose TotalQty values add up to 28.
    EXPECT_EQ(totals.count, 4);
    ASSERT_EQ(totals.sums.size(), 1);
    EXPECT_DOUBLE_EQ(totals.sums[0], 28);

    // A statement the server refuses: false and a text for the user, not an exception.
    query.setCondition(3, QStringLiteral("NoSuchColumn=1"));
    QString error;
    // The same `totals` object is passed again. The check only concerns the return value and the
    // error text.
    EXPECT_FALSE(QueryListTotals(dm.dmglobal, query, {QStringLiteral("TotalQty")}, &totals, &error));
    EXPECT_TRUE(error.contains(QLatin1String("NoSuchColumn"))) << S(error);
}

// --- Paging through the master-data lists

// Rows of `table`, numbered from `first`, inserted in one statement: `values(i)` gives a row's
// literals after its key.
void InsertRows(db::Connection& c, const QString& table, const QString& columns, int first, int count,
                const std::function<QString(int)>& values)
{
    QStringList rows;
    // i runs from first to first+count-1, giving exactly `count` rows.
    for (int i = first; i < first + count; ++i)
        rows.append(u'(' + values(i) + u')');
    // The row texts are joined by commas into a single statement, so all rows go to the server in
    // one exec call.
    c.exec(QStringLiteral("insert into %1 (%2) values %3").arg(table, columns, rows.join(u',')));
}

// Thousands of rows share the few values a list is sorted by (and differ in the others, as real
// rows do): read in pages of 100 as the list window reads them (LIMIT offset,101), every row
// must come exactly once, in either direction.
TEST_F(ListDatabaseTest, MasterDataListsPageThroughEqualValuesShowingEveryRowOnce)
{
    // Far more rows than one page of 100, so paging has to cross many pages of equal sort values.
    constexpr int kRows = 2500;
    db::Connection& c = dm.dmglobal;
    // The key is zero-padded to four digits, so text order matches number order. The `%1` fills
    // both the key and the name. SellingPrice takes only four values. For example, i=6 gives
    // 'Q0006','Item 0006','box',3, because 6 is divisible by 3 and (6%4)*1.5 is 3.
    InsertRows(c, QStringLiteral("wz"), QStringLiteral("PartNumber,Name,Unit,SellingPrice"), 1, kRows, [](int i) {
        return QStringLiteral("'Q%1','Item %1','%2',%3").arg(i, 4, 10, QChar(u'0')).arg(i % 3 ? QLatin1String("pcs") : QLatin1String("box")).arg((i % 4) * 1.5);
    });
    // Keys K0001 to K2500. Only four names (Customer 0 to 3) and three addresses (street 0 to 2)
    // are shared among all rows.
    InsertRows(c, QStringLiteral("customer"), QStringLiteral("CustomerNO,CropName,Address"), 1, kRows, [](int i) {
        return QStringLiteral("'K%1','Customer %2','street %3'").arg(i, 4, 10, QChar(u'0')).arg(i % 4).arg(i % 3);
    });
    // Contact alternates between two values by odd and even i, so sorting by contact leaves about
    // 1250 rows tied on each value.
    InsertRows(c, QStringLiteral("gfdw"), QStringLiteral("SupplierNo,CropName,Contact"), 1, kRows, [](int i) {
        return QStringLiteral("'G%1','Supplier %2','%3'").arg(i, 4, 10, QChar(u'0')).arg(i % 4).arg(i % 2 ? QLatin1String("Wang") : QLatin1String("Li"));
    });
    // Working numbers run from 3000 to 5499. Every row has the same department, and Sex takes two
    // values.
    InsertRows(c, QStringLiteral("person"), QStringLiteral("WorkingNO,Name,Sex,DepartmentNO"), 3000, kRows, [](int i) {
        return QStringLiteral("'%1','Employee %1','%2','01'").arg(i).arg(i % 2 ? QLatin1String("M") : QLatin1String("F"));
    });
    // Units u0001 to u2500 are all distinct, so this list's sort column has no ties.
    InsertRows(c, QStringLiteral("dw"), QStringLiteral("Unit"), 1, kRows,
               [](int i) { return QStringLiteral("'u%1'").arg(i, 4, 10, QChar(u'0')); });
    // The statistics a database in use has: the server knows the tables are big.
    c.query(QStringLiteral("analyze table wz, customer, gfdw, person, dw"));
    // `rights` allows read and edit. `nameOnly` keeps whatever PartyRights is constructed with,
    // and is used by the cases named "shown number and name only".
    PartyRights rights, nameOnly;
    rights.edit = rights.read = true;

    // Each case pairs a list's statement with a column whose values repeat among the inserted
    // rows, except the unit dictionary.
    const struct {
        const char* name;
        ListStatement statement;
        QString sortField;
    } cases[] = {
        {"items by selling price", ItemListStatement(), QStringLiteral("SellingPrice")},
        {"items on the class tree by unit", ItemTreeListStatement(), QStringLiteral("Unit")},
        {"customers by address", PartyListStatement(c, PartyKind::Customer, rights), QStringLiteral("Address")},
        {"customers by name, shown number and name only", PartyListStatement(c, PartyKind::Customer, nameOnly),
         QStringLiteral("CropName")},
        {"suppliers by contact", PartyListStatement(c, PartyKind::Supplier, rights), QStringLiteral("Contact")},
        {"suppliers by name, shown number and name only", PartyListStatement(c, PartyKind::Supplier, nameOnly),
         QStringLiteral("CropName")},
        {"employees by sex", EmployeeListStatement(), QStringLiteral("Sex")},
        {"employees by sex, personal columns hidden", EmployeeListStatement(false), QStringLiteral("Sex")},
        {"units by themselves", DictionaryListStatement(DictionaryKind::Unit), QStringLiteral("Unit")},
    };
    for (const auto& t : cases) {
        // Counts every row the list's statement returns, with no ordering or limit, as the
        // reference for the paging below.
        const QString everyRow = QStringLiteral("select count(*) from (%1) as t").arg(t.statement.sql);
        const qint64 total = c.scalar(everyRow).toLongLong();
        // Greater-or-equal, because the tables already hold the fixture's rows next to the
        // inserted ones.
        ASSERT_GE(total, kRows) << t.name;
        for (bool descending : {false, true}) {
            SCOPED_TRACE(std::string(t.name) + (descending ? ", descending" : ", ascending"));
            ListQuery query;
            query.setBaseStatement(t.statement);
            // Only the first sort key is set. A page boundary that falls inside a run of equal
            // values shows each row once only if ties come back in the same order on every read,
            // and the counts below check exactly that.
            query.setSortKey(0, {t.sortField, descending});
            // Counts how often each first-column value was shown. The first column must therefore
            // tell the list's rows apart.
            QHash<QString, int> seen;
            // Each read asks for 101 rows and shows 100. With 2506 rows, the read at offset 2400
            // gets 101 rows and goes on. The read at offset 2500 gets 6 rows and stops.
            for (qint64 offset = 0;; offset += 100) {
                const QStringList page = firstColumn(query.statement() + QStringLiteral(" LIMIT %1,101").arg(offset));
                // The 101st row is the first row of the next page, so counting it here would count
                // it twice.
                for (const QString& key : page.mid(0, 100))
                    ++seen[key];
                if (page.size() <= 100)
                    break;  // the 101st row tells that another page follows
            }
            // Rows never shown are those of the total whose keys are not in `seen`.
            const qint64 missing = total - seen.size();
            qint64 twice = 0;
            // Counts keys shown more than once, not the extra showings.
            for (int n : std::as_const(seen))
                twice += n > 1;
            EXPECT_EQ(missing, 0) << S(query.statement());
            EXPECT_EQ(twice, 0) << S(query.statement());
        }
    }
}

// The key is the order of an unsorted list, and the server reads its first page along the
// table's primary key instead of sorting the whole table.
TEST_F(ListDatabaseTest, UnsortedMasterDataListsReadTheirFirstPageAlongTheKey)
{
    db::Connection& c = dm.dmglobal;
    PartyRights rights;
    rights.edit = rights.read = true;
    // `key` is written exactly as the statement is expected to spell it, with or without
    // backquotes and table name.
    const struct {
        const char* name;
        ListStatement statement;
        QString key;
    } cases[] = {
        {"items", ItemListStatement(true, true), QStringLiteral("wz.PartNumber")},
        {"items on the class tree", ItemTreeListStatement(), QStringLiteral("wz.PartNumber")},
        {"customers", PartyListStatement(c, PartyKind::Customer, rights), QStringLiteral("`customer`.`CustomerNO`")},
        {"suppliers", PartyListStatement(c, PartyKind::Supplier, rights), QStringLiteral("`gfdw`.`SupplierNo`")},
        {"employees", EmployeeListStatement(false), QStringLiteral("person.WorkingNO")},
        {"ways of sale", DictionaryListStatement(DictionaryKind::WayOfSale), QStringLiteral("`xsfs`.`WayOfSale`")},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        ListQuery query;
        query.setBaseStatement(t.statement);
        // With no sort key set, the statement is the base statement ordered by the key alone.
        EXPECT_EQ(S(query.statement()), S(t.statement.sql + QStringLiteral(" order by ") + t.key));
        // The plan is asked for the statement as the list window reads its first page, with the
        // same "LIMIT 0,101".
        db::ResultSet plan = c.query(QStringLiteral("explain ") + query.statement() + QStringLiteral(" LIMIT 0,101"));
        while (plan.next()) {
            // Every row of the plan is checked, so no joined table may need a filesort either.
            EXPECT_FALSE(plan.text(QStringLiteral("Extra")).contains(QLatin1String("filesort"))) << S(query.statement());
            // Only the items table is checked for the index it uses, which must be its primary
            // key.
            if (plan.text(QStringLiteral("table")) == QLatin1String("wz"))
                EXPECT_EQ(S(plan.text(QStringLiteral("key"))), "PRIMARY");
        }
        // Sorted by the key column itself, the key is not repeated.
        const QString bare = t.key.section(u'.', 1).remove(u'`');
        query.setSortKey(0, {bare, true});
        // The statement must end with this single key. A trailing ", key" after it would fail
        // endsWith.
        EXPECT_TRUE(query.statement().endsWith(QStringLiteral(" order by `%1` desc").arg(bare))) << S(query.statement());
    }
}

// --- The advanced search

enum class List { Items, Notes, Summary, ItemsWithSupplier };

struct SearchCase {
    const char* name;
    // Chooses the base statement and, for Summary, the grouping and the field extras in the loop
    // below.
    List list;
    // Rows of the advanced search page. A default Row counts as empty and adds no condition.
    SearchRequest::Row row1;
    SearchRequest::Row row2;
    // True joins the two rows with "or" instead of "and".
    bool orConnector;
    // Case-sensitive search adds "binary" before text literals only, never before numbers or
    // dates.
    bool caseSensitive;
    // Expected WCondition and HCondition. An aggregated field's condition goes to `having`.
    QString where, having;
    QStringList rows;  // sorted
};

// `field` is the index into the list's columns, as listed in the test below. The operator is
// stored as its int value. The two trailing members are left default.
SearchRequest::Row R(int field, SearchOperator op, const char* value)
{
    return SearchRequest::Row{field, int(op), QString::fromUtf8(value), {}, {}};
}

TEST_F(ListDatabaseTest, AdvancedSearchConditionsReturnTheirRows)
{
    using enum SearchOperator;
    // Items: 0 PartNumber, 1 Name, 2 Unit, 3 UnitPrice, 4 SellingPrice, 5 Memo.
    // Notes: 0 VoucherNO, 1 SaleDate, 2 CustomerNO, 3 Memo. Summary: 0 PartNumber, 1 TotalQty.
    const SearchRequest::Row none;
    // Number columns drop the grouping separator, so "1,000" becomes 1000. "One of" and "between"
    // split the value at commas, and between uses the first two parts: "1,2,1000" gives "between 1
    // and 2", while a single "12" gives "between 12 and 12". Inside a quoted literal, backslashes
    // and double quotes get a backslash before them. A whitespace-only value leaves its row out.
    // When a plain and an aggregated row are joined by "or", "union all" returns A1 from both
    // sides.
    const SearchCase cases[] = {
        // Text column: every operator.
        {"text equal", List::Items, R(1, Equal, "Washer"), none, false, false, "`Name`=\"Washer\"", {}, {"C2"}},
        {"text not equal", List::Items, R(1, NotEqual, "Washer"), none, false, false, "`Name`<>\"Washer\"", {},
         {"A1", "A2", "B1", "B2", "C1"}},
        {"text greater", List::Items, R(1, Greater, "Washer"), none, false, false, "`Name`>\"Washer\"", {},
         {"A1", "A2", "C1"}},
        {"text less", List::Items, R(1, Less, "C"), none, false, false, "`Name`<\"C\"", {}, {"B1", "B2"}},
        {"text is empty ignores the value", List::Items, R(5, IsEmpty, "zzz"), none, false, false, "trim(`Memo`)=\"\"",
         {}, {"B2"}},
        {"text is null", List::Items, R(5, IsNull, ""), none, false, false, "`Memo` is null", {}, {"A2"}},
        {"text contains", List::Items, R(1, Contains, "bolt"), none, false, false, "locate(\"bolt\",`Name`)>0", {},
         {"B1", "B2"}},
        {"text one of", List::Items, R(1, OneOf, "Washer,Bolt big,none"), none, false, false,
         "`Name` in (\"Washer\",\"Bolt big\",\"none\")", {}, {"B1", "C2"}},
        {"text between", List::Items, R(1, Between, "B,C"), none, false, false, "`Name` between \"B\" and \"C\"", {},
         {"B1", "B2"}},
        {"a value with quotes and backslash is a literal", List::Items, R(5, Equal, "back\\slash"), none, false, false,
         "`Memo`=\"back\\\\slash\"", {}, {"C1"}},
        {"a quoted name", List::Items, R(1, Contains, "\"quoted\""), none, false, false,
         "locate(\"\\\"quoted\\\"\",`Name`)>0", {}, {"C1"}},
        // Case-sensitive text literals.
        {"binary equal", List::Items, R(1, Equal, "washer"), none, false, true, "`Name`=binary \"washer\"", {}, {}},
        {"binary contains", List::Items, R(1, Contains, "bolt"), none, false, true, "locate(binary \"bolt\",`Name`)>0",
         {}, {"B2"}},
        {"binary one of", List::Items, R(1, OneOf, "washer,Bolt big"), none, false, true,
         "`Name` in (binary \"washer\",binary \"Bolt big\")", {}, {"B1"}},
        // Number column: every operator.
        {"number equal", List::Items, R(3, Equal, "2.5"), none, false, false, "`UnitPrice`=2.5", {}, {"A2"}},
        {"number not equal", List::Items, R(3, NotEqual, "0"), none, false, false, "`UnitPrice`<>0", {},
         {"A1", "A2", "B1", "C1", "C2"}},
        {"number greater with separators", List::Items, R(3, Greater, "1,000"), none, false, false, "`UnitPrice`>1000",
         {}, {}},
        {"number greater", List::Items, R(3, Greater, "12"), none, false, false, "`UnitPrice`>12", {}, {"C1", "C2"}},
        {"number less", List::Items, R(3, Less, "2"), none, false, false, "`UnitPrice`<2", {}, {"A1", "B2"}},
        {"number is empty", List::Items, R(3, IsEmpty, ""), none, false, false, "trim(`UnitPrice`)=\"\"", {}, {}},
        {"number is null", List::Items, R(4, IsNull, "5"), none, false, false, "`SellingPrice` is null", {}, {"B2"}},
        {"number contains", List::Items, R(3, Contains, "5"), none, false, false, "locate(5,`UnitPrice`)>0", {},
         {"A1", "A2"}},
        {"number one of", List::Items, R(3, OneOf, "1.5,12,99"), none, false, false, "`UnitPrice` in (1.5,12,99)", {},
         {"A1", "B1"}},
        {"number between", List::Items, R(3, Between, "2,100"), none, false, false, "`UnitPrice` between 2 and 100", {},
         {"A2", "B1", "C1"}},
        {"between one value is that value", List::Items, R(3, Between, "12"), none, false, false,
         "`UnitPrice` between 12 and 12", {}, {"B1"}},
        {"between ignores a third value", List::Items, R(3, Between, "1,2,1000"), none, false, false,
         "`UnitPrice` between 1 and 2", {}, {"A1"}},
        {"case sensitivity leaves numbers alone", List::Items, R(3, Equal, "12"), none, false, true, "`UnitPrice`=12",
         {}, {"B1"}},
        // Date column: every operator.
        {"date equal", List::Notes, R(1, Equal, "2026-05-01"), none, false, false, "`SaleDate`=\"2026-05-01\"", {},
         {"N1"}},
        {"date not equal", List::Notes, R(1, NotEqual, "2026-05-01"), none, false, false, "`SaleDate`<>\"2026-05-01\"",
         {}, {"N2", "N3"}},
        {"date greater", List::Notes, R(1, Greater, "2026-05-02"), none, false, false, "`SaleDate`>\"2026-05-02\"", {},
         {"N2", "N3"}},
        {"date less", List::Notes, R(1, Less, "2026-06-01"), none, false, false, "`SaleDate`<\"2026-06-01\"", {},
         {"N1", "N2"}},
        {"date is empty", List::Notes, R(1, IsEmpty, ""), none, false, false, "trim(`SaleDate`)=\"\"", {}, {}},
        {"date is null", List::Notes, R(1, IsNull, ""), none, false, false, "`SaleDate` is null", {}, {"N4"}},
        {"date contains", List::Notes, R(1, Contains, "-06-"), none, false, false, "locate(\"-06-\",`SaleDate`)>0", {},
         {"N3"}},
        {"date one of", List::Notes, R(1, OneOf, "2026-05-01,2026-05-03"), none, false, false,
         "`SaleDate` in (\"2026-05-01\",\"2026-05-03\")", {}, {"N1", "N2"}},
        {"date between", List::Notes, R(1, Between, "2026-05-01,2026-05-31"), none, false, false,
         "`SaleDate` between \"2026-05-01\" and \"2026-05-31\"", {}, {"N1", "N2"}},
        {"case sensitivity leaves dates alone", List::Notes, R(1, Equal, "2026-05-03"), none, false, true,
         "`SaleDate`=\"2026-05-03\"", {}, {"N2"}},
        // Two rows.
        {"second row alone", List::Items, none, R(2, Equal, "set"), false, false, "`Unit`=\"set\"", {}, {"C1", "C2"}},
        {"two plain rows with and", List::Items, R(2, Equal, "pcs"), R(3, Greater, "2"), false, false,
         "(`Unit`=\"pcs\" and `UnitPrice`>2)", {}, {"A2"}},
        {"two plain rows with or", List::Items, R(2, Equal, "set"), R(3, Less, "2"), true, false,
         "(`Unit`=\"set\" or `UnitPrice`<2)", {}, {"A1", "B2", "C1", "C2"}},
        {"a row without value is left out", List::Items, R(2, Equal, "  "), R(3, Less, "2"), false, false,
         "`UnitPrice`<2", {}, {"A1", "B2"}},
        // Aggregated fields: their expression, in the having-part.
        {"aggregated field", List::Summary, R(1, Greater, "5"), none, false, false, {}, "sum(xsd.Quantity)>5",
         {"A1", "B1"}},
        {"plain and aggregated: both hold", List::Summary, R(0, Contains, "A"), R(1, Greater, "5"), false, false,
         "locate(\"A\",`PartNumber`)>0", "sum(xsd.Quantity)>5", {"A1"}},
        {"plain or aggregated: either holds", List::Summary, R(0, Contains, "A"), R(1, Greater, "5"), true, false,
         "locate(\"A\",`PartNumber`)>0", "sum(xsd.Quantity)>5", {"A1", "A1", "A2", "B1"}},
        {"aggregated and plain", List::Summary, R(1, Greater, "5"), R(0, Contains, "B"), false, false,
         "locate(\"B\",`PartNumber`)>0", "sum(xsd.Quantity)>5", {"B1"}},
        {"two aggregated with or", List::Summary, R(1, Greater, "10"), R(1, Less, "2"), true, false, {},
         "(sum(xsd.Quantity)>10 or sum(xsd.Quantity)<2)", {"A1", "C2"}},
        {"two plain on the summary", List::Summary, R(0, Equal, "A1"), R(0, Equal, "C2"), true, false,
         "(`PartNumber`=\"A1\" or `PartNumber`=\"C2\")", {}, {"A1", "C2"}},
        // A joined list names its ambiguous column by its table.
        {"qualified column", List::ItemsWithSupplier, R(2, Equal, "Memo"), none, false, false, "wz.Memo=\"Memo\"", {},
         {"B1"}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListQuery query;
        // Stays empty except for the summary. There, summaryFieldsEx tells MakeConditions that
        // TotalQty stands for sum(xsd.Quantity), which sends its condition to the having-part.
        TFieldsEx fieldsEx;
        switch (c.list) {
        case List::Items: query.setBaseStatement(kItems); break;
        case List::Notes: query.setBaseStatement(kNotes); break;
        case List::ItemsWithSupplier: query.setBaseStatement(kItemsWithSupplier); break;
        case List::Summary:
            query.setBaseStatement(kSummary);
            query.setGroupBy(kSummaryGroup);
            fieldsEx = summaryFieldsEx();
            break;
        }
        // The column order of the base statement gives the field indexes the cases use.
        QList<SearchColumn> columns = columnsOf(query.baseStatement());
        // The name is given in lower case here and as "MEMO" in the last test, and both qualify
        // the Memo column, so matching does not depend on letter case.
        if (c.list == List::ItemsWithSupplier)
            QualifyColumns(columns, {{QStringLiteral("memo"), QStringLiteral("wz.Memo")}});

        SearchRequest request;
        request.rows[0] = c.row1;
        request.rows[1] = c.row2;
        request.orConnector = c.orConnector;
        request.caseSensitive = c.caseSensitive;
        // The connection is passed along with the request, the columns and the field extras.
        const SearchOutcome outcome = MakeConditions(request, columns, fieldsEx, &dm.dmglobal);
        // On failure, `errorKey` is printed with the message.
        ASSERT_TRUE(outcome.ok()) << S(outcome.errorKey);
        // The advanced page marks its conditions with "CONDITION". The fuzzy page below uses
        // "FULLTEXT".
        EXPECT_EQ(S(outcome.conditions.SearchDo), "CONDITION");
        EXPECT_EQ(S(outcome.conditions.WCondition), S(c.where));
        EXPECT_EQ(S(outcome.conditions.HCondition), S(c.having));

        // `outcome.parts` decides whether the where- and having-parts share one statement or
        // become a union.
        query.setSearch(outcome.conditions, outcome.parts);
        EXPECT_EQ(Sorted(firstColumn(query.statement())), c.rows) << S(query.statement());
    }
}

TEST_F(ListDatabaseTest, FuzzyPageSearchesVisibleOrAllColumns)
{
    QList<SearchColumn> columns = columnsOf(kItems);
    // Memo is hidden, so only a search of hidden columns can find the text "Memo", which is kept
    // in that column.
    columns[5].visible = false;  // Memo
    SearchRequest request;
    request.page = SearchRequest::FuzzyPage;
    request.fuzzyText = QStringLiteral("Memo");
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden columns searched" : "visible columns only");
        request.searchHidden = hidden;
        const SearchOutcome outcome = MakeConditions(request, columns, {}, &dm.dmglobal);
        EXPECT_EQ(S(outcome.conditions.SearchDo), "FULLTEXT");
        EXPECT_EQ(S(outcome.conditions.Desc), "Memo");
        // The Memo column joins the fuzzy condition only when hidden columns are searched. Without
        // it, no row matches.
        EXPECT_EQ(outcome.conditions.WCondition.contains(QLatin1String("(Memo like")), hidden);
        ListQuery query;
        query.setBaseStatement(kItems);
        query.setSearch(outcome.conditions, outcome.parts);
        const QStringList expected = hidden ? QStringList{"B1", "C2"} : QStringList{};
        EXPECT_EQ(Sorted(firstColumn(query.statement())), expected);
    }
    // A number typed on the fuzzy page compares number columns by value.
    request.fuzzyText = QStringLiteral("1,000");
    // `request.searchHidden` is still true from the loop's last pass, so every column is searched
    // here.
    const SearchOutcome outcome = MakeConditions(request, columns, {}, &dm.dmglobal);
    ListQuery query;
    query.setBaseStatement(kItems);
    query.setSearch(outcome.conditions, outcome.parts);
    // "1,000" read as a number matches only the item whose number column holds 1000.
    EXPECT_EQ(Sorted(firstColumn(query.statement())), QStringList{"C2"});
}

// Qualified names are used as the conditions are built: a value the operator typed and a longer
// column name that holds the short one stay as they are.
TEST_F(ListDatabaseTest, QualifiedColumnNamesNeverRewriteValuesOrLongerNames)
{
    // Only the Memo column gets a table name. InvoiceMemo, which contains "Memo" in its name, must
    // stay as it is.
    const QList<std::pair<QString, QString>> qualified = {{QStringLiteral("Memo"), QStringLiteral("xsdhz.Memo")}};
    QList<SearchColumn> columns = columnsOf(kNotesWithCustomer);
    QualifyColumns(columns, qualified);

    // The keyword "Memo" stays inside the like patterns. Only the bare column name Memo is
    // replaced by xsdhz.Memo.
    const SearchOutcome keyword = MakeKeywordSearch(columns, QStringLiteral("Memo"), {});
    EXPECT_EQ(S(keyword.conditions.WCondition),
              "((VoucherNO like \"%Memo%\") or (xsdhz.Memo like \"%Memo%\") or (InvoiceMemo like \"%Memo%\") or "
              "(CropName like \"%Memo%\"))");
    ListQuery query;
    query.setBaseStatement(kNotesWithCustomer);
    query.setSearch(keyword.conditions, keyword.parts);
    EXPECT_EQ(Sorted(firstColumn(query.statement())), (QStringList{"N1", "N2"}));

    // Without the qualified name the joined statement cannot tell the two Memo columns apart.
    const SearchOutcome bare = MakeKeywordSearch(columnsOf(kNotesWithCustomer), QStringLiteral("Memo"), {});
    query.setSearch(bare.conditions, bare.parts);
    // Both joined tables have a Memo column, so the server rejects the bare name with an error and
    // the query throws db::DbError.
    EXPECT_THROW(dm.dmglobal.query(query.statement()), db::DbError);

    // The items joined with their suppliers: both rows of the advanced search use the item's memo.
    QList<SearchColumn> itemColumns = columnsOf(kItemsWithSupplier);
    // Given in capitals, the qualified name still replaces the item list's Memo column.
    QualifyColumns(itemColumns, {{QStringLiteral("MEMO"), QStringLiteral("wz.Memo")}});
    SearchRequest request;
    request.rows[0] = R(2, SearchOperator::Contains, "memo");
    // The operator typed a text that looks like a qualified name. It stays a quoted value and is
    // never rewritten or read as a column.
    request.rows[1] = R(2, SearchOperator::Equal, "wz.Memo");
    request.orConnector = true;
    const SearchOutcome advanced = MakeConditions(request, itemColumns, {}, &dm.dmglobal);
    // The "or" connector puts both rows in one parenthesised where-part. Each row names wz.Memo as
    // its column.
    EXPECT_EQ(S(advanced.conditions.WCondition), "(locate(\"memo\",wz.Memo)>0 or wz.Memo=\"wz.Memo\")");
    ListQuery items;
    items.setBaseStatement(kItemsWithSupplier);
    items.setSearch(advanced.conditions, advanced.parts);
    EXPECT_EQ(Sorted(firstColumn(items.statement())), (QStringList{"B1", "C2"}));
}
