// The delivery statistics and the custom summary on a real database, run with ONLY_FULL_GROUP_BY:
// notes across two months, two customers of different owners, a confidential item, a promotion
// line, an unaudited note, a line of an item that is gone and a line without amount. Every sum is
// checked against sums computed here from the fixture's lines.
#include "core/db/connection.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "dataviews/date_range.h"
#include "lists/advanced_search.h"
#include "lists/list_query.h"
#include "statistics/chart_data.h"
#include "statistics/custom_summary.h"
#include "statistics/sale_statistics.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>

using salestats::Report;

namespace {

// Parses only the "yyyy-MM-dd HH:mm:ss" form; any other text gives an invalid date-time.
QDateTime At(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Every operator gets ID 1 and the given name. All rights flags keep `RecUSER`'s defaults until a
// test sets them.
RecUSER Operator(const QString& name)
{
    RecUSER u;
    u.ID = 1;
    u.UserName = name;
    return u;
}

// One `xsd` line. `promotion` is written as "*" when set and as NULL otherwise.
struct Line {
    const char* note;
    const char* part;
    double quantity, noTax, tax, actual, cost;
    bool promotion = false;
};
// One `xsdhz` note. A null `keptOn` means the note was never audited and is inserted as SQL NULL.
struct Note {
    const char* number;
    const char* saleDate;
    const char* customer;
    const char* op;
    const char* keptOn;
    const char* address;
    const char* tel;
};

// With the business date of 2026-03-15, N01 and N02 fall in February and N03 and N04 in March. N02
// and N04 have no keeping date. bob operates only N02.
const Note kNotes[] = {
    {"N01", "2026-02-05 09:00:00", "C1", "alice", "2026-02-06 10:00:00", "南京路1号", "021-111"},
    {"N02", "2026-02-20 15:30:00", "C2", "bob", nullptr, "中山路2号", "025-222"},
    {"N03", "2026-03-02 08:00:00", "C1", "alice", "2026-03-03 10:00:00", "南京路1号", "021-111"},
    {"N04", "2026-03-10 11:00:00", "C2", "alice", nullptr, "中山路2号", "025-333"},
};
// For example, P1's quantity totals 2+3+1 = 6 and P2's totals 1+4+2 = 7. All actual amounts add up
// to 666.7.
const Line kLines[] = {
    {"N01", "P1", 2, 100, 13, 113, 60},
    {"N01", "P2", 1, 50, 6.5, 56.5, 20},
    {"N02", "P1", 3, 150, 19.5, 169.5, 90, true},
    {"N02", "PX", 1, 10, 1.3, 11.3, 4},  // the item is gone
    {"N03", "P1", 1, 0, 0, 0, 30},        // given away: no amount
    {"N03", "P2", 4, 200, 26, 226, 120},
    {"N04", "P2", 2, 80, 10.4, 90.4, 48},
};

// Returns null for an unknown number. Every note named in `kLines` is in `kNotes`, so callers
// dereference the result unchecked.
const Note* NoteOf(const char* number)
{
    for (const Note& n : kNotes)
        if (qstrcmp(n.number, number) == 0)
            return &n;
    return nullptr;
}

// Each `add` accumulates all five amounts of a line; a fresh `Sums` starts at zero.
struct Sums {
    double quantity = 0, noTax = 0, tax = 0, actual = 0, cost = 0;
    void add(const Line& l)
    {
        quantity += l.quantity;
        noTax += l.noTax;
        tax += l.tax;
        actual += l.actual;
        cost += l.cost;
    }
};

class StatisticsTest : public testenv::CompanyDatabaseTest {
protected:
    // The interface language is set first, then the company database is connected. The business
    // date fixes where the preset ranges fall, because `PeriodOf` computes them from it.
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ASSERT_TRUE(connectCompany());
        BusinessDate() = At("2026-03-15 10:00:00");
        // Every statement must run where the server refuses columns that are neither grouped nor
        // aggregated.
        exec("set session sql_mode=concat(@@sql_mode,',ONLY_FULL_GROUP_BY')");
        exec("insert into customer (CustomerNO, CropName, Owner, Block) values (\"C1\", \"一号客户\", \"alice\", 0),"
             " (\"C2\", \"二号客户\", \"bob\", 0)");
        // S1's owner is spelled in upper case, so the owner check in `MasksByRight` must match
        // "alice" regardless of case.
        exec("insert into gfdw (SupplierNo, CropName, Owner, Block) values (\"S1\", \"甲供方\", \"ALICE\", 0),"
             " (\"S2\", \"乙供方\", \"bob\", 0)");
        // P2 is marked as encrypted. PX has no item row, so its line joins to nothing in `wz`.
        exec("insert into wz (PartNumber, Name, Specification, Unit, CSize, GrossWeight, SupplierNo, encrypt) values"
             " (\"P1\", \"螺丝\", \"M3\", \"个\", 0.5, 2, \"S1\", 0), (\"P2\", \"机密件\", \"K9\", \"套\", 1, 3, \"S2\", 1)");
        // The sale date also fills `OperatDate`. The keeping date is quoted when present and
        // written as NULL otherwise.
        for (const Note& n : kNotes) {
            auto& c = company.connection();
            c.exec(QStringLiteral("insert into xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, Operator, KeepingAccountDate,"
                                  " Address, Contact_Tel) values (\"%1\", \"%2\", \"%2\", \"%3\", \"%4\", %5, \"%6\", \"%7\")")
                       .arg(QLatin1String(n.number), QLatin1String(n.saleDate), QLatin1String(n.customer), QLatin1String(n.op),
                            n.keptOn ? u'"' + QLatin1String(n.keptOn) + u'"' : QStringLiteral("NULL"), QString::fromUtf8(n.address),
                            QLatin1String(n.tel)));
        }
        // Lines are numbered 1 to 7 in fixture order; later tests insert their own lines from 20
        // upwards so the numbers never clash.
        int no = 0;
        for (const Line& l : kLines)
            company.connection().exec(
                QStringLiteral("insert into xsd (VoucherNO, No, PartNumber, Quantity, NoTaxAmount, Tax, ActualAmount, CostAmount,"
                               " Promotioned) values (\"%1\", %2, \"%3\", %4, %5, %6, %7, %8, %9)")
                    .arg(QLatin1String(l.note))
                    .arg(++no)
                    .arg(QLatin1String(l.part))
                    .arg(l.quantity)
                    .arg(l.noTax)
                    .arg(l.tax)
                    .arg(l.actual)
                    .arg(l.cost)
                    .arg(l.promotion ? QStringLiteral("\"*\"") : QStringLiteral("NULL")));
    }

    // The SQL is read as UTF-8 because several statements carry Chinese texts.
    void exec(const char* sql) { company.connection().exec(QString::fromUtf8(sql)); }

    // The period's range comes from the preset applied to the business date. The audit state
    // defaults to all notes, and `dateType` keeps `Period`'s default.
    static salestats::Period PeriodOf(int preset, int audit = daterange::AuditAll)
    {
        const daterange::Range r = daterange::PresetRange(preset, BusinessDate());
        salestats::Period p;
        p.from = r.from;
        p.to = r.to;
        p.auditState = audit;
        return p;
    }
    // The statement depends on both the period and the user's rights. Supplying the stable order
    // and the key columns makes the order of rows complete, which the paging test relies on.
    ListQuery QueryOf(Report report, const salestats::Period& period, const RecUSER& user)
    {
        ListQuery q;
        q.setBaseStatement(salestats::BaseStatement(report, &company.connection(), period, user));
        q.setGroupBy(salestats::GroupBy(report));
        q.setStableOrder(salestats::StableOrder(report, period.dateType), salestats::KeyColumns(report));
        return q;
    }
    // Rows as maps field → text ("<null>" for NULL).
    QList<QMap<QString, QString>> rows(const QString& sql)
    {
        // Field names are lowercased so lookups do not depend on how the server spells them. Note
        // that reading a missing field from a const map gives an empty string, not "<null>".
        QList<QMap<QString, QString>> out;
        db::ResultSet rs = company.connection().query(sql);
        while (rs.next()) {
            QMap<QString, QString> row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row.insert(rs.fieldName(i).toLower(), rs.isNull(i) ? QStringLiteral("<null>") : rs.text(i));
            out.append(row);
        }
        return out;
    }
    // Lines of the period by the fixture (sale date within the range, audit state, operator).
    QList<Line> linesOf(const salestats::Period& p, const QString& onlyOperator = QString())
    {
        // Mirrors the report's filters by hand: the sale date must lie within the period (both
        // ends included), then the audit state, then the operator if one is given.
        QList<Line> out;
        for (const Line& l : kLines) {
            const Note* n = NoteOf(l.note);
            const QDateTime d = At(n->saleDate);
            if (d < p.from || d > p.to)
                continue;
            // "Kept" drops notes without a keeping date, and "not kept" drops notes that have one.
            if ((p.auditState == daterange::AuditKept && !n->keptOn) || (p.auditState == daterange::AuditNotKept && n->keptOn))
                continue;
            if (!onlyOperator.isEmpty() && QLatin1String(n->op) != onlyOperator)
                continue;
            out.append(l);
        }
        return out;
    }
};

double Num(const QString& text)
{
    return text.toDouble();
}

// The `ASSERT` returns from this helper only. Labels and their order must match exactly, and
// values must agree within 1e-9.
void ExpectPoints(const QList<salestats::ChartPoint>& drawn, const QList<salestats::ChartPoint>& expected)
{
    ASSERT_EQ(drawn.size(), expected.size());
    for (int i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].label, expected[i].label) << i;
        EXPECT_NEAR(drawn[i].value, expected[i].value, 1e-9) << i;
    }
}

}  // namespace

// Nine periods in all, three presets times three audit states. For each, the detail, item and
// customer-item reports and the totals row are checked against the fixture.
TEST_F(StatisticsTest, EverySumOfTheThreeReportsEqualsTheFixturesLines)
{
    const RecUSER user = Operator(QStringLiteral("alice"));
    for (int preset : {daterange::LastMonth, daterange::ThisMonth, daterange::ThisYear})
        for (int audit : {daterange::AuditAll, daterange::AuditKept, daterange::AuditNotKept}) {
            // For example, last month with only audited notes leaves N01's two lines, whose actual
            // amounts total 169.5.
            const salestats::Period p = PeriodOf(preset, audit);
            const QList<Line> lines = linesOf(p);
            SCOPED_TRACE(testing::Message() << "preset " << preset << " audit " << audit);
            // Detail: one row per line, the item gone or not.
            const auto detail = rows(QueryOf(Report::Detail, p, user).statement());
            ASSERT_EQ(detail.size(), lines.size());
            Sums all;
            for (const Line& l : lines)
                all.add(l);
            Sums seen;
            for (const auto& r : detail) {
                seen.quantity += Num(r["quantity"]);
                seen.noTax += Num(r["notaxamount"]);
                seen.actual += Num(r["actualamount"]);
                seen.cost += Num(r["costamount"]);
                // Profit on each detail row must equal its amount without tax minus its cost.
                EXPECT_NEAR(Num(r["profit"]), Num(r["notaxamount"]) - Num(r["costamount"]), 1e-9);
            }
            EXPECT_NEAR(seen.quantity, all.quantity, 1e-9);
            EXPECT_NEAR(seen.noTax, all.noTax, 1e-9);
            EXPECT_NEAR(seen.actual, all.actual, 1e-9);
            EXPECT_NEAR(seen.cost, all.cost, 1e-9);
            // Item summary and customer-and-item summary against sums by key computed here.
            QMap<QString, Sums> byItem, byCustomerItem;
            for (const Line& l : lines) {
                byItem[QLatin1String(l.part)].add(l);
                // The key joins customer and item, e.g. "C1/P1", matching how rows are keyed
                // below.
                byCustomerItem[QLatin1String(NoteOf(l.note)->customer) + u'/' + QLatin1String(l.part)].add(l);
            }
            const auto items = rows(QueryOf(Report::ItemSummary, p, user).statement());
            // When a period has no lines, the map is empty and the report must return no rows
            // either.
            ASSERT_EQ(items.size(), byItem.size());
            for (const auto& r : items) {
                const Sums& s = byItem.value(r["partnumber"]);
                EXPECT_NEAR(Num(r["quantity"]), s.quantity, 1e-9) << r["partnumber"].toStdString();
                EXPECT_NEAR(Num(r["notaxamount"]), s.noTax, 1e-9);
                EXPECT_NEAR(Num(r["tax"]), s.tax, 1e-9);
                EXPECT_NEAR(Num(r["actualamount"]), s.actual, 1e-9);
                EXPECT_NEAR(Num(r["costamount"]), s.cost, 1e-9);
                EXPECT_NEAR(Num(r["profit"]), s.noTax - s.cost, 1e-9);
                // For example, this month P1 has only N03's given-away line: its amount without
                // tax is 0, so the rate must read NULL.
                if (s.noTax == 0)
                    EXPECT_EQ(r["profitrate"], "<null>");
                else
                    EXPECT_NEAR(Num(r["profitrate"]), (s.noTax - s.cost) / s.noTax * 100, 1e-6);
            }
            const auto pairs = rows(QueryOf(Report::CustomerItemSummary, p, user).statement());
            ASSERT_EQ(pairs.size(), byCustomerItem.size());
            for (const auto& r : pairs) {
                const QString key = r["customerno"] + u'/' + r["partnumber"];
                ASSERT_TRUE(byCustomerItem.contains(key)) << key.toStdString();
                const Sums& s = byCustomerItem.value(key);
                EXPECT_NEAR(Num(r["quantity"]), s.quantity, 1e-9);
                EXPECT_NEAR(Num(r["actualamount"]), s.actual, 1e-9);
                EXPECT_NEAR(Num(r["profit"]), s.noTax - s.cost, 1e-9);
            }
            // The totals row over the grouped statement equals the lines' total.
            ListTotals totals;
            // The totals are computed over the grouped customer-item statement. The actual amount
            // is found by its position in `TotalsColumns`.
            ASSERT_TRUE(QueryListTotals(company.connection(), QueryOf(Report::CustomerItemSummary, p, user),
                                        salestats::TotalsColumns(Report::CustomerItemSummary), &totals));
            EXPECT_NEAR(totals.sums.at(salestats::TotalsColumns(Report::CustomerItemSummary).indexOf("ActualAmount")), all.actual, 1e-9);
        }
    // The line of the vanished item stays, with empty item texts.
    const auto items = rows(QueryOf(Report::ItemSummary, PeriodOf(daterange::LastMonth), user).statement());
    // Last month, PX has only N02's line, 11.3. Its name is NULL because no item row joins to it.
    const auto gone = std::find_if(items.begin(), items.end(), [](const auto& r) { return r["partnumber"] == "PX"; });
    ASSERT_NE(gone, items.end());
    EXPECT_EQ((*gone)["name"], "<null>");
    EXPECT_DOUBLE_EQ(Num((*gone)["actualamount"]), 11.3);
}

// The summaries with each filter their windows offer (the supplier and its category, the customer
// and its category, a search over a sum, a search that tells spellings of a code apart) against the
// lines grouped by hand, one joined row per line, with lines that lack a cost or a quantity and
// codes spelled in another case or with a trailing space: every sum of a group, and the size and
// weight totals (an item's size times each line's quantity), as the lines give them.
TEST_F(StatisticsTest, SummariesEqualTheirLinesGroupedByHandUnderEveryFilter)
{
    // S1 and C2 get category codes for the category filters. P2 gets a second size and a net
    // weight, while P1's stay NULL, so P1's sums of them read NULL.
    exec("update gfdw set RegionalCode=\"0101\" where SupplierNo=\"S1\"");
    exec("update customer set RegionalCode=\"0202\" where CustomerNO=\"C2\"");
    exec("update wz set BSize=0.25, NetWeight=1.5 where PartNumber=\"P2\"");
    // These lines lack a cost, a quantity, and the amounts respectively. Their numbers, 20 to 22,
    // stay clear of the fixture's 1 to 7.
    exec("insert into xsd (VoucherNO, No, PartNumber, Quantity, NoTaxAmount, Tax, ActualAmount, CostAmount) values"
         " (\"N03\", 20, \"P1\", 5, 70, 9.1, 79.1, NULL), (\"N04\", 21, \"P2\", NULL, 12, 1.56, 13.56, 5),"
         " (\"N04\", 22, \"P1\", 1, NULL, NULL, NULL, 8)");
    // Codes spelled otherwise on some lines and notes: the server groups them together, a search
    // by exact spelling or by pattern keeps the lines spelled that way only.
    exec("insert into xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, Operator) values"
         " (\"N05\", \"2026-03-11 09:00:00\", \"2026-03-11 09:00:00\", \"c1\", \"alice\")");
    // "p1" and "P1 " differ from "P1" only by case and a trailing space.
    exec("insert into xsd (VoucherNO, No, PartNumber, Quantity, NoTaxAmount, Tax, ActualAmount, CostAmount) values"
         " (\"N01\", 23, \"p1\", 2, 20, 2.6, 22.6, 10), (\"N03\", 24, \"P1 \", 1, 9, 1.17, 10.17, 4),"
         " (\"N05\", 25, \"P2\", 3, 60, 7.8, 67.8, 30)");
    const RecUSER user = Operator(QStringLiteral("alice"));
    const salestats::Period p = PeriodOf(daterange::ThisYear);
    // `slot` is the condition slot to fill. `having` sends the condition to the having part
    // instead of the where part.
    struct Case {
        const char* name;
        int slot;  // -1: none
        const char* condition;
        bool having = false;
    };
    const Case cases[] = {
        {"all", -1, ""},
        {"supplier", salestats::slots::Supplier, "wz.SupplierNo=\"S2\""},
        {"supplier category", salestats::slots::SupplierCategory, "gfdw.RegionalCode like \"01%\""},
        {"customer", salestats::slots::Customer, "tmpxsd.CustomerNO=\"C1\""},
        {"customer category", salestats::slots::CustomerCategory, "customer.RegionalCode like \"02%\""},
        {"sum searched", 9, "sum(tmpxsd.Quantity)>=3", true},
        // A search the server cannot hand down to the lines (it names an item column too).
        {"code spelled exactly", 9, "(tmpxsd.PartNumber=binary \"P1\" or wz.Name=\"-\")"},
        {"code by pattern", 9, "(tmpxsd.PartNumber like \"P1\" or wz.Name=\"-\")"},
        {"customer spelled exactly", 9, "(tmpxsd.CustomerNO=binary \"C1\" or customer.CropName=\"-\")"},
    };
    for (Report report : {Report::ItemSummary, Report::CustomerItemSummary})
        for (const Case& c : cases) {
            const bool byCustomer = report == Report::CustomerItemSummary;
            // The item summary has no customer, so the customer cases are skipped for it.
            if (!byCustomer && QByteArray(c.name).startsWith("customer"))
                continue;  // the item summary has no customer filter
            SCOPED_TRACE(testing::Message() << c.name << " report " << int(report));
            ListQuery q = QueryOf(report, p, user);
            if (c.slot >= 0)
                c.having ? q.setHavingCondition(c.slot, QLatin1String(c.condition)) : q.setCondition(c.slot, QLatin1String(c.condition));
            const QString key = byCustomer ? QStringLiteral("tmpxsd.CustomerNO,tmpxsd.PartNumber") : QStringLiteral("tmpxsd.PartNumber");
            // An independent statement: lines joined to their notes within 2026, then left-joined
            // to item, supplier and customer. The where part gets the condition, or 1=1 when there
            // is none. A having condition is appended after the group by.
            const QString byHand =
                QStringLiteral(
                    "select concat_ws('/',%1) as k,sum(tmpxsd.Quantity) as q,sum(tmpxsd.NoTaxAmount) as n,sum(tmpxsd.CostAmount) as c,"
                    "sum(tmpxsd.NoTaxAmount-tmpxsd.CostAmount) as p,sum(wz.CSize*tmpxsd.Quantity) as cs,sum(wz.BSize*tmpxsd.Quantity) as bs,"
                    "sum(wz.GrossWeight*tmpxsd.Quantity) as gw,sum(wz.NetWeight*tmpxsd.Quantity) as nw,"
                    "sum(tmpxsd.NoTaxAmount-tmpxsd.CostAmount)/nullif(sum(tmpxsd.NoTaxAmount),0)*100 as r "
                    "from (select xsd.*,xsdhz.CustomerNO from xsd join xsdhz on xsd.VoucherNO=xsdhz.VoucherNO "
                    "where xsdhz.SaleDate between \"2026-01-01\" and \"2026-12-31 23:59:59\") as tmpxsd "
                    "left join wz on tmpxsd.PartNumber=wz.PartNumber left join gfdw on wz.SupplierNo=gfdw.SupplierNo "
                    "left join customer on tmpxsd.CustomerNO=customer.CustomerNO where %2 group by %1 %3")
                    .arg(key, c.slot >= 0 && !c.having ? QLatin1String(c.condition) : QStringLiteral("1=1"),
                         c.having ? QStringLiteral("having ") + QLatin1String(c.condition) : QString());
            QMap<QString, QMap<QString, QString>> expected;
            // Keys as the server compares them: one group may show any of its spellings.
            const auto keyOf = [](const QString& text) { return text.toUpper().trimmed(); };
            for (const auto& r : rows(byHand))
                expected.insert(keyOf(r["k"]), r);
            const auto got = rows(q.statement());
            // Without this check, a filter that matched nothing on both sides would pass without
            // comparing anything.
            ASSERT_FALSE(expected.isEmpty());
            ASSERT_EQ(got.size(), expected.size());
            // Each report column is paired with its column in the hand-made statement.
            const std::pair<const char*, const char*> pairs[] = {{"quantity", "q"},   {"notaxamount", "n"}, {"costamount", "c"},
                                                                 {"profit", "p"},     {"profitrate", "r"},  {"tcsize", "cs"},
                                                                 {"tbsize", "bs"},    {"tgrossweight", "gw"}, {"tnetweight", "nw"}};
            for (const auto& r : got) {
                const QString k = keyOf(byCustomer ? r["customerno"] + u'/' + r["partnumber"] : r["partnumber"]);
                ASSERT_TRUE(expected.contains(k)) << k.toStdString();
                for (const auto& [column, handColumn] : pairs) {
                    const QString want = expected[k][QLatin1String(handColumn)];
                    // An expected NULL must come back as NULL exactly; every other value is
                    // compared as a number.
                    if (want == QLatin1String("<null>"))
                        EXPECT_EQ(r[QLatin1String(column)], want) << k.toStdString() << " " << column;
                    else
                        EXPECT_NEAR(Num(r[QLatin1String(column)]), Num(want), 1e-9) << k.toStdString() << " " << column;
                }
            }
        }
}

TEST_F(StatisticsTest, DetailCasesProfitRatePromotionAndKeywordSearch)
{
    const RecUSER user = Operator(QStringLiteral("alice"));
    // This month, P1 appears only on N03's line with no amount and a cost of 30, so the profit is
    // 0 − 30 = −30.
    ListQuery q = QueryOf(Report::Detail, PeriodOf(daterange::ThisMonth), user);
    // The line without amount has no profit rate (no division error).
    q.setCondition(salestats::slots::DrillDownItem, salestats::ItemCondition(&company.connection(), QStringLiteral("P1")));
    auto r = rows(q.statement());
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["profitrate"], "<null>");
    EXPECT_DOUBLE_EQ(Num(r[0]["profit"]), -30);
    // The promotion box keeps the promotion line only.
    ListQuery year = QueryOf(Report::Detail, PeriodOf(daterange::ThisYear), user);
    // Only N02's P1 line was inserted with the promotion flag.
    year.setCondition(salestats::slots::Promotion, salestats::PromotionCondition());
    r = rows(year.statement());
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]["voucherno"], "N02");
    // A keyword search over the visible Address and Contact_Tel columns: singly qualified names
    // that the server accepts, finding the notes by either.
    year.setCondition(salestats::slots::Promotion, QString());
    // "中山路" is in the address of N02 and N04, which carry 2 + 1 = 3 lines this year. "025-333" is
    // only N04's telephone number, which has one line.
    for (const auto& [keyword, expected] : {std::pair{QStringLiteral("中山路"), 3}, {QStringLiteral("025-333"), 1}}) {
        QList<SearchColumn> columns{SearchColumn(QStringLiteral("Address")), SearchColumn(QStringLiteral("Contact_Tel")),
                                    SearchColumn(QStringLiteral("customerName"))};
        // Qualifying maps each visible name to its column for this report and user. The checks
        // below want `tmpxsd.Address`, prefixed once and not twice.
        QualifyColumns(columns, salestats::QualifiedColumns(Report::Detail, user));
        const SearchOutcome outcome = MakeKeywordSearch(columns, keyword, salestats::AggregateExpressions(Report::Detail));
        EXPECT_TRUE(outcome.conditions.WCondition.contains(QLatin1String("tmpxsd.Address like")));
        EXPECT_FALSE(outcome.conditions.WCondition.contains(QLatin1String("tmpxsd.tmpxsd")));
        year.setSearch(outcome.conditions, outcome.parts);
        EXPECT_EQ(rows(year.statement()).size(), expected) << keyword.toStdString();
    }
}

TEST_F(StatisticsTest, ProfitRateSearchFiltersByTheDisplayedExpression)
{
    const RecUSER user = Operator(QStringLiteral("alice"));
    ListQuery q = QueryOf(Report::CustomerItemSummary, PeriodOf(daterange::ThisYear), user);
    // The keyword "40" is searched in a text column, in the rate and in the quantity.
    QList<SearchColumn> columns{SearchColumn(QStringLiteral("CustomerName")), SearchColumn(QStringLiteral("ProfitRate"), db::FieldKind::Decimal),
                                SearchColumn(QStringLiteral("Quantity"), db::FieldKind::Decimal)};
    QualifyColumns(columns, salestats::QualifiedColumns(Report::CustomerItemSummary, user));
    const SearchOutcome outcome = MakeKeywordSearch(columns, QStringLiteral("40"), salestats::AggregateExpressions(Report::CustomerItemSummary));
    q.setSearch(outcome.conditions, outcome.parts);
    // The other groups miss both ways. C1/P1 has a rate of (100−90)/100 = 10 %, C1/P2 has
    // (250−140)/250 = 44 %, C2/PX has 60 %, and no group has a quantity of 40.
    const auto found = rows(q.statement());
    // C2 has 40 % on both items (150-90 and 80-48); nothing else has 40 % or 40 pieces.
    QStringList keys;
    for (const auto& r : found) {
        keys.append(r["customerno"] + u'/' + r["partnumber"]);
        EXPECT_NEAR(Num(r["profitrate"]), 40, 1e-9);
    }
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"C2/P1", "C2/P2"}));
    // Every summed column has its expression for the having part: none reaches the where part.
    const TFieldsEx ex = salestats::AggregateExpressions(Report::CustomerItemSummary);
    // Each of these columns must have an entry in the aggregate expressions.
    for (const QString& f : {"Quantity", "NoTaxAmount", "Tax", "ActualAmount", "CostAmount", "Profit", "ProfitRate", "DA", "TCSize"})
        EXPECT_TRUE(std::any_of(ex.begin(), ex.end(), [&](const TFieldEx& e) { return e.FieldNameEx == f; })) << f.toStdString();
}

// bob's only note is N02, so each of the three reports must total 169.5 + 11.3 = 180.8 for him.
TEST_F(StatisticsTest, OwnNotesOnlyWithViewself)
{
    RecUSER own = Operator(QStringLiteral("bob"));
    own.viewself = true;
    const salestats::Period p = PeriodOf(daterange::ThisYear);
    const QList<Line> bobs = linesOf(p, QStringLiteral("bob"));
    double expected = 0;
    for (const Line& l : bobs)
        expected += l.actual;
    for (Report report : {Report::Detail, Report::ItemSummary, Report::CustomerItemSummary}) {
        double sum = 0;
        for (const auto& r : rows(QueryOf(report, p, own).statement()))
            sum += Num(r["actualamount"]);
        EXPECT_NEAR(sum, expected, 1e-9) << int(report);
    }
    // The operator's name is quoted: a hostile one selects nothing.
    own.UserName = QStringLiteral(R"(x" or "1"="1)");
    EXPECT_TRUE(rows(QueryOf(Report::Detail, p, own).statement()).isEmpty());
}

TEST_F(StatisticsTest, MasksByRight)
{
    const salestats::Period p = PeriodOf(daterange::ThisYear);
    struct Case {
        const char* name;
        // Captureless lambdas in the cases convert to this function pointer.
        void (*grant)(RecUSER&);
        QStringList nullFields;     // read as NULL in every row
        QStringList visibleFields;  // read with values
    };
    const Case cases[] = {
        // Profit and its rate go with either right: cost + profit is the amount without tax.
        {"HideSellingPrice", [](RecUSER& u) { u.HideSellingPrice = true; }, {"notaxamount", "tax", "actualamount", "profit", "profitrate"},
         {"costamount", "quantity"}},
        {"HidePrice", [](RecUSER& u) { u.HidePrice = true; }, {"costamount", "profit", "profitrate"},
         {"notaxamount", "tax", "actualamount"}},
    };
    for (const Case& c : cases)
        for (Report report : {Report::Detail, Report::ItemSummary, Report::CustomerItemSummary}) {
            RecUSER user = Operator(QStringLiteral("alice"));
            c.grant(user);
            const auto all = rows(QueryOf(report, p, user).statement());
            ASSERT_FALSE(all.isEmpty());
            for (const auto& r : all) {
                // Some reports lack some of these columns. A missing one would read as empty
                // rather than "<null>", so it is skipped.
                for (const QString& f : c.nullFields)
                    if (r.contains(f))
                        EXPECT_EQ(r[f], "<null>") << c.name << " " << f.toStdString() << " report " << int(report);
                for (const QString& f : c.visibleFields)
                    EXPECT_NE(r[f], "<null>") << c.name << " " << f.toStdString() << " report " << int(report);
            }
            // Each nulled column that the report has must also be named among its masked number
            // fields.
            const QStringList masked = salestats::MaskedNumberFields(report, user);
            for (const QString& f : c.nullFields)
                if (all.first().contains(f))
                    EXPECT_TRUE(masked.contains(f, Qt::CaseInsensitive)) << f.toStdString();
        }
    // Encrypted item texts and other owners' customers and suppliers read "***".
    RecUSER u = Operator(QStringLiteral("alice"));
    // The chained assignment sets all three rights to true.
    u.HideEncryptGoods = u.ViewSelfCustomer = u.ViewSelfSupplier = true;
    for (const auto& r : rows(QueryOf(Report::CustomerItemSummary, p, u).statement())) {
        // P2 is encrypted and reads "***". P1 shows its name, and PX has no item row, so it reads
        // NULL.
        EXPECT_EQ(r["goodsname"], r["partnumber"] == "P2" ? "***" : (r["partnumber"] == "P1" ? "螺丝" : "<null>"));
        // C2 belongs to bob, not alice, so its name is masked.
        EXPECT_EQ(r["customername"], r["customerno"] == "C2" ? "***" : "一号客户");
        if (r["partnumber"] == "P1")
            EXPECT_EQ(r["suppliername"], "甲供方");  // ALICE is alice
        if (r["partnumber"] == "P2")
            EXPECT_EQ(r["suppliername"], "***");
    }
    // The search over the item name finds what the operator sees, not the hidden name.
    ListQuery q = QueryOf(Report::Detail, p, u);
    QList<SearchColumn> columns{SearchColumn(QStringLiteral("GoodsName"))};
    QualifyColumns(columns, salestats::QualifiedColumns(Report::Detail, u));
    // The keyword is part of P2's real name, which this operator sees only as "***".
    const SearchOutcome outcome = MakeKeywordSearch(columns, QStringLiteral("机密"), {});
    q.setSearch(outcome.conditions, outcome.parts);
    EXPECT_TRUE(rows(q.statement()).isEmpty());
}

TEST_F(StatisticsTest, OldDatabasesGetTheCustomerInTheSaleDateIndexOnce)
{
    // Reads the index's columns in their index order, joined by commas.
    const auto columns = [&] {
        return company.connection().scalar(QStringLiteral(
            "select group_concat(COLUMN_NAME order by SEQ_IN_INDEX) from information_schema.STATISTICS"
            " where TABLE_SCHEMA=database() and TABLE_NAME='xsdhz' and INDEX_NAME='idx_xsdhz_saledate'"));
    };
    EXPECT_EQ(columns(), QStringLiteral("SaleDate,CustomerNO"));  // the creation script's
    // Rebuilds the index as it would be in an older database, on the sale date alone.
    exec("alter table xsdhz drop index idx_xsdhz_saledate, add index idx_xsdhz_saledate (SaleDate)");
    // The first run must restore the customer column, and the second must succeed and leave the
    // index as it is.
    for (int i = 0; i < 2; ++i) {
        QString error;
        EXPECT_TRUE(salestats::EnsureStatisticsIndexes(company.connection(), &error)) << error.toStdString();
        EXPECT_EQ(columns(), QStringLiteral("SaleDate,CustomerNO"));
    }
}

// The charts sum every row of the view's statement on the server, whatever the grid has loaded:
// bars by the code (the name beside it), the largest first with the number of groups in all, or
// a line by day.
TEST_F(StatisticsTest, ChartsSumEveryRowOfTheStatementByCode)
{
    RecUSER user = Operator(QStringLiteral("alice"));
    // Item names and other owners' customers are masked for this operator.
    user.HideEncryptGoods = user.ViewSelfCustomer = true;
    const salestats::Period p = PeriodOf(daterange::ThisYear);
    QMap<QString, double> byItem, byCustomer, byDay;
    // Worked sums: P2 = 56.5+226+90.4 = 372.9, P1 = 113+169.5+0 = 282.5 and PX = 11.3, which gives
    // the order of the bars. C1 = 395.5 and C2 = 271.2.
    for (const Line& l : linesOf(p)) {
        byItem[QLatin1String(l.part)] += l.actual;
        byCustomer[QLatin1String(NoteOf(l.note)->customer)] += l.actual;
        // The first ten characters are the day, e.g. "2026-02-05".
        byDay[QString::fromLatin1(NoteOf(l.note)->saleDate).left(10)] += l.actual;
    }
    const auto chart = [&](Report report, const RecUSER& u, int maxBars) {
        salestats::ChartData data;
        QString error;
        // The chart runs over the unordered statement. `maxBars` limits how many points are drawn.
        EXPECT_TRUE(salestats::QueryChart(company.connection(), QueryOf(report, p, u).unorderedStatement(),
                                          salestats::ChartPlanOf(report, u), maxBars, &data, &error))
            << error.toStdString();
        return data;
    };
    using salestats::ChartPoint;
    // Items: the masked name beside its own code; the vanished item by its code alone.
    salestats::ChartData items = chart(Report::ItemSummary, user, 30);
    EXPECT_EQ(items.groups, 3);
    ExpectPoints(items.points, {{"*** (P2)", byItem["P2"]}, {"螺丝 (P1)", byItem["P1"]}, {"PX", byItem["PX"]}});
    // Only the largest drawn, the count of all groups kept.
    items = chart(Report::ItemSummary, user, 1);
    EXPECT_EQ(items.groups, 3);
    ExpectPoints(items.points, {{"*** (P2)", byItem["P2"]}});
    // Customers by code: the other owner's masked customer is a bar of its own.
    const salestats::ChartData customers = chart(Report::CustomerItemSummary, user, 30);
    EXPECT_EQ(customers.groups, 2);
    ExpectPoints(customers.points, {{"一号客户 (C1)", byCustomer["C1"]}, {"*** (C2)", byCustomer["C2"]}});
    // The detail: a line over every day in date order.
    const salestats::ChartData days = chart(Report::Detail, user, 1);
    QList<ChartPoint> expectedDays;
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it)
        expectedDays.append({it.key(), it.value()});
    ExpectPoints(days.points, expectedDays);
    // Without the selling price the quantity is summed.
    RecUSER noPrice = Operator(QStringLiteral("alice"));
    noPrice.HideSellingPrice = true;
    EXPECT_EQ(salestats::ChartPlanOf(Report::ItemSummary, noPrice).valueColumn, "Quantity");
    // P2's quantity is 1+4+2 = 7. Its real name shows because this operator lacks
    // `HideEncryptGoods`.
    ExpectPoints(chart(Report::ItemSummary, noPrice, 1).points, {{"机密件 (P2)", 7}});
}

TEST_F(StatisticsTest, CustomSummaryChartByTheGroupedCodeAndTheTickedSum)
{
    using namespace customsummary;
    RecUSER user = Operator(QStringLiteral("alice"));
    user.HideEncryptGoods = true;
    // Which sum is drawn: the amount when ticked and visible, else the quantity when ticked, else none.
    struct Case {
        Choice choice;
        bool hideSelling;
        const char* value;
    };
    // Each choice lists its grouping indexes, then its sum indexes. Sum 3 is the amount in
    // `kSumTexts`, and sum 0 is drawn as Quantity in the second case. With the selling price
    // hidden, the amount is never drawn.
    for (const Case& c : {Case{{{3}, {0, 3}}, false, "ActualAmount"}, Case{{{3}, {0}}, false, "Quantity"},
                          Case{{{3}, {1, 2}}, false, ""}, Case{{{3}, {0, 3}}, true, "Quantity"}, Case{{{3}, {3}}, true, ""}}) {
        RecUSER u = user;
        u.HideSellingPrice = c.hideSelling;
        EXPECT_EQ(ChartPlanOf(c.choice, u).valueColumn, QLatin1String(c.value)) << c.choice.sums.size() << c.hideSelling;
    }
    // Keyed by the grouped code with its name; a line when the first grouping is a date.
    EXPECT_EQ(ChartPlanOf({{3, 11}, {3}}, user).keyColumn, "PartNumber");
    EXPECT_EQ(ChartPlanOf({{3, 11}, {3}}, user).nameColumn, "GoodsName");
    EXPECT_EQ(ChartPlanOf({{11}, {3}}, user).nameColumn, "customerName");
    EXPECT_FALSE(ChartPlanOf({{11}, {3}}, user).byDate);
    EXPECT_TRUE(ChartPlanOf({{2}, {3}}, user).byDate);
    EXPECT_TRUE(ChartPlanOf({{24}, {3}}, user).byDate);
    // Bars by item: the confidential item and the vanished one each a bar of its own.
    const salestats::Period p = PeriodOf(daterange::ThisYear);
    const Choice byItem{{3}, {0, 3}};
    ListQuery q;
    // The custom summary's statement and group by are set without a stable order; the chart needs
    // only the unordered statement.
    q.setBaseStatement(Statement(&company.connection(), p, user, byItem));
    q.setGroupBy(GroupBy(byItem));
    salestats::ChartData data;
    ASSERT_TRUE(salestats::QueryChart(company.connection(), q.unorderedStatement(), ChartPlanOf(byItem, user), 30, &data));
    QMap<QString, double> sums;
    for (const Line& l : linesOf(p))
        sums[QLatin1String(l.part)] += l.actual;
    // Item sums are the same as in the previous test: P2, then P1, then PX.
    ExpectPoints(data.points, {{"*** (P2)", sums["P2"]}, {"螺丝 (P1)", sums["P1"]}, {"PX", sums["PX"]}});
}

// The grid reads a report a page at a time. Sorted by a column many rows share (six hundred lines
// of one quantity, one unit), by nothing, or by a column of the key, the pages read one after
// another hold every row exactly once, in each report and in the custom summary.
TEST_F(StatisticsTest, PagesNeitherRepeatNorSkipRowsWhateverTheSort)
{
    // Adds 150 notes, M000 to M149, with four lines each: 600 lines of quantity 1, all spread over
    // March 1 to 28. Each part number is unique and has no item row, so the unit is NULL on all of
    // them. This leaves many rows tied under the sorts below.
    QStringList notes, lines;
    for (int n = 0; n < 150; ++n) {
        // For example, n = 7 gives "M007", and its first line gets part 7·4+1 = 29, written as
        // "Q0029".
        const QString number = QStringLiteral("M%1").arg(n, 3, 10, QLatin1Char('0'));
        // The notes alternate between C1 and C2 by odd and even n.
        notes.append(QStringLiteral("(\"%1\", \"2026-03-%2 10:00:00\", \"2026-03-%2 10:00:00\", \"%3\", \"alice\")")
                         .arg(number)
                         .arg(1 + n % 28, 2, 10, QLatin1Char('0'))
                         .arg(n % 2 ? QStringLiteral("C2") : QStringLiteral("C1")));
        for (int l = 1; l <= 4; ++l)
            lines.append(QStringLiteral("(\"%1\", %2, \"Q%3\", 1, 10, 1.3, 11.3, 6)").arg(number).arg(l).arg(n * 4 + l, 4, 10, QLatin1Char('0')));
    }
    // The second date fills `KeepingAccountDate`, so these notes count under both date types.
    company.connection().exec(QStringLiteral("insert into xsdhz (VoucherNO, SaleDate, KeepingAccountDate, CustomerNO, Operator) values ") + notes.join(u','));
    company.connection().exec(QStringLiteral("insert into xsd (VoucherNO, No, PartNumber, Quantity, NoTaxAmount, Tax, ActualAmount,"
                                             " CostAmount) values ")
                              + lines.join(u','));
    const RecUSER user = Operator(QStringLiteral("alice"));
    // Every row of `q` read in pages of 50: each row's key, as many as the statement has rows.
    const auto readInPages = [&](const ListQuery& q, const QStringList& keyFields) {
        // The count comes from the unordered statement. The pages of 50 are read from the ordered
        // one with a limit appended.
        const qint64 count = company.connection().scalar(QStringLiteral("select count(*) from (") + q.unorderedStatement()
                                                         + QStringLiteral(") as t")).toLongLong();
        QStringList keys;
        for (qint64 offset = 0; offset < count; offset += 50)
            for (const auto& r : rows(q.statement() + QStringLiteral(" limit %1,50").arg(offset))) {
                QStringList parts;
                for (const QString& f : keyFields)
                    parts.append(r[f]);
                keys.append(parts.join(u'/'));
            }
        // Matching both the number of keys and the number of distinct keys to the count means no
        // row was repeated and none skipped.
        EXPECT_EQ(keys.size(), count);
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), count);
        return count;
    };
    struct Sort {
        const char* field;  // "" = none
        bool descending;
    };
    // The sorts are: none, quantity in both directions, the unit (NULL on every new line), and the
    // part number descending.
    const Sort sorts[] = {{"", false}, {"Quantity", false}, {"Quantity", true}, {"Unit", false}, {"PartNumber", true}};
    for (int dateType : {daterange::BySaleDate, daterange::ByKeepAccountDate})
        for (Report report : {Report::Detail, Report::ItemSummary, Report::CustomerItemSummary})
            for (const Sort& sort : sorts) {
                SCOPED_TRACE(testing::Message() << "report " << int(report) << " sort " << sort.field << " date type " << dateType);
                salestats::Period p = PeriodOf(daterange::ThisYear);
                p.dateType = dateType;
                ListQuery q = QueryOf(report, p, user);
                q.setSortKey(0, {QLatin1String(sort.field), sort.descending});
                const QStringList key = report == Report::Detail           ? QStringList{"voucherno", "no"}
                                        : report == Report::ItemSummary ? QStringList{"partnumber"}
                                                                        : QStringList{"customerno", "partnumber"};
                // This year also includes the fixture's lines. For example, the item summary has
                // the 600 new parts plus P1, P2 and PX, which makes 603.
                EXPECT_GE(readInPages(q, key), 600);
            }
    // The custom summary by item, and by customer and item, sorted by the summed quantity.
    using customsummary::Choice;
    // The custom summary by item, then by customer and item; key columns come from the choice.
    for (const auto& [choice, key] : {std::pair{Choice{{3}, {0}}, QStringList{"partnumber"}},
                                      std::pair{Choice{{11, 3}, {0, 3}}, QStringList{"customerno", "partnumber"}}})
        for (const Sort& sort : sorts) {
            SCOPED_TRACE(testing::Message() << "custom summary " << key.join(u'+').toStdString() << " sort " << sort.field);
            ListQuery q;
            q.setBaseStatement(customsummary::Statement(&company.connection(), PeriodOf(daterange::ThisYear), user, choice));
            q.setGroupBy(customsummary::GroupBy(choice));
            q.setKeyColumns(customsummary::KeyColumns(choice));
            q.setSortKey(0, {QLatin1String(sort.field), sort.descending});
            EXPECT_GE(readInPages(q, key), 600);
        }
}

TEST_F(StatisticsTest, ChartPointsAddUpRowsOfOneLabelInOrder)
{
    using salestats::ChartPoint;
    // Rows with the same label are added together and kept in order of first appearance: "b" =
    // 1+3.5 = 4.5, then "a".
    EXPECT_EQ(salestats::ChartPoints({{"b", 1}, {"a", 2}, {"b", 3.5}}), (QList<ChartPoint>{{"b", 4.5}, {"a", 2}}));
    EXPECT_TRUE(salestats::ChartPoints({}).isEmpty());
}

// ---------------------------------------------------------------- custom summary

namespace {
// Placeholder texts "G0", "G1" and so on, with real texts at indexes 2, 3 and 11, the indexes the
// choices below use.
const QStringList kGroupTexts = [] {
    QStringList t;
    for (int i = 0; i < customsummary::kGroupItems; ++i)
        t.append(QStringLiteral("G%1").arg(i));
    t[2] = QStringLiteral("送货日期");
    t[3] = QStringLiteral("Item");
    t[11] = QStringLiteral("Customer");
    return t;
}();
const QStringList kSumTexts = [] {
    QStringList t;
    for (int i = 0; i < customsummary::kSumItems; ++i)
        t.append(QStringLiteral("S%1").arg(i));
    t[3] = QStringLiteral("Amount");
    return t;
}();
}  // namespace

TEST_F(StatisticsTest, CustomSummaryEqualsAnIndependentGroupBy)
{
    using namespace customsummary;
    const RecUSER user = Operator(QStringLiteral("alice"));
    const salestats::Period p = PeriodOf(daterange::ThisYear);
    // By customer and sale date with every sum.
    Choice choice{{2, 11}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
    ListQuery q;
    q.setBaseStatement(Statement(&company.connection(), p, user, choice));
    q.setGroupBy(GroupBy(choice));
    // The order is appended so that the rows line up with the hand query's "order by 1, 2".
    const auto got = rows(q.statement() + QStringLiteral(" order by CustomerNO, SaleDate"));
    // The hand query has no date filter. This matches because every fixture sale date lies within
    // this year.
    const auto expected = rows(QStringLiteral(
        "select h.CustomerNO, date(h.SaleDate) as d, sum(l.Quantity) as q, sum(l.ActualAmount) as a, sum(l.CostAmount) as c,"
        " sum(l.NoTaxAmount-l.CostAmount) as p, sum(w.CSize*l.Quantity) as s from xsd l join xsdhz h on l.VoucherNO=h.VoucherNO"
        " left join wz w on w.PartNumber=l.PartNumber group by h.CustomerNO, date(h.SaleDate) order by 1, 2"));
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i]["customerno"], expected[i]["customerno"]);
        EXPECT_EQ(got[i]["saledate"], expected[i]["d"]);
        EXPECT_EQ(got[i]["customername"], got[i]["customerno"] == "C1" ? "一号客户" : "二号客户");
        EXPECT_NEAR(Num(got[i]["quantity"]), Num(expected[i]["q"]), 1e-9);
        EXPECT_NEAR(Num(got[i]["actualamount"]), Num(expected[i]["a"]), 1e-9);
        EXPECT_NEAR(Num(got[i]["costamount"]), Num(expected[i]["c"]), 1e-9);
        EXPECT_NEAR(Num(got[i]["profit"]), Num(expected[i]["p"]), 1e-9);
        EXPECT_NEAR(Num(got[i]["tcsize"]), Num(expected[i]["s"]), 1e-9);
        // Neither grouped nor summed: no value.
        EXPECT_EQ(got[i]["voucherno"], "<null>");
        EXPECT_EQ(got[i]["goodsname"], "<null>");
    }
    // By date only: the dates and sums, every text column empty; unticked sums read 0.
    choice = {{2}, {3}};
    q.setBaseStatement(Statement(&company.connection(), p, user, choice));
    q.setGroupBy(GroupBy(choice));
    const auto byDate = rows(q.statement());
    // Four rows, one per distinct sale day of N01 to N04.
    EXPECT_EQ(byDate.size(), 4);
    for (const auto& r : byDate) {
        EXPECT_EQ(r["customername"], "<null>");
        EXPECT_EQ(Num(r["quantity"]), 0);
        EXPECT_NE(r["actualamount"], "<null>");
    }
    // By item: the item's texts beside the code; the vanished item's line stays.
    choice = {{3}, {0}};
    q.setBaseStatement(Statement(&company.connection(), p, user, choice));
    q.setGroupBy(GroupBy(choice));
    // Ordered by part number: P1 first (quantity 2+3+1 = 6), then P2, then PX.
    const auto byItem = rows(q.statement() + QStringLiteral(" order by PartNumber"));
    ASSERT_EQ(byItem.size(), 3);
    EXPECT_EQ(byItem[0]["goodsname"], "螺丝");
    EXPECT_EQ(byItem[0]["specification"], "M3");
    EXPECT_EQ(byItem[0]["unit"], "个");
    EXPECT_DOUBLE_EQ(Num(byItem[0]["quantity"]), 6);
    EXPECT_EQ(byItem[2]["partnumber"], "PX");
    // The columns shown for the choice.
    EXPECT_EQ(GroupColumns(3).size(), 8);
    EXPECT_EQ(GroupColumns(16), QStringList{"Employee"});
}

TEST_F(StatisticsTest, CustomSummaryMasksAmountsByPriceRights)
{
    using namespace customsummary;
    const salestats::Period p = PeriodOf(daterange::ThisYear);
    // Grouped by customer, with sums 0 to 5.
    const Choice choice{{11}, {0, 1, 2, 3, 4, 5}};
    for (bool selling : {true, false}) {
        RecUSER user = Operator(QStringLiteral("alice"));
        (selling ? user.HideSellingPrice : user.HidePrice) = true;
        ListQuery q;
        q.setBaseStatement(Statement(&company.connection(), p, user, choice));
        q.setGroupBy(GroupBy(choice));
        const QStringList hidden = selling ? QStringList{"notaxamount", "tax", "actualamount", "profit"} : QStringList{"costamount", "profit"};
        const QStringList shown = selling ? QStringList{"costamount", "quantity"} : QStringList{"notaxamount", "actualamount"};
        for (const auto& r : rows(q.statement())) {
            for (const QString& f : hidden)
                EXPECT_EQ(r[f], "<null>") << f.toStdString();
            for (const QString& f : shown)
                EXPECT_NE(r[f], "<null>") << f.toStdString();
        }
        for (const QString& f : hidden)
            EXPECT_TRUE(MaskedNumberFields(user).contains(f, Qt::CaseInsensitive));
    }
}

TEST(CustomSummaryChoices, CombinationHistoryAndFavourites)
{
    using namespace customsummary;
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("ColWidth.ini")));
    const QString section = QStringLiteral("frmsaleflhz");
    const Choice choice{{3, 11}, {3}};
    // Group texts come first and then sum texts, joined by "+". The caption uses groups only,
    // joined by " + ".
    const QString text = CombinationText(kGroupTexts, kSumTexts, choice);
    EXPECT_EQ(text, "Item+Customer+Amount");
    EXPECT_EQ(CaptionSuffix(kGroupTexts, choice), "Item + Customer");
    // Applied back ignoring case; unknown parts ignored.
    EXPECT_EQ(ApplyCombination(QStringLiteral("customer+ITEM+amount+nothing"), kGroupTexts, kSumTexts), choice);
    // History: matched ignoring case, capped at the latest 50.
    EXPECT_TRUE(AddToHistory(ini, section, text));
    // The same combination in upper case counts as a duplicate and is not added.
    EXPECT_FALSE(AddToHistory(ini, section, text.toUpper()));
    // Adds entries G0 to G(limit+4) after the first text, limit+6 in all. The oldest six drop out,
    // the first text among them.
    for (int i = 0; i < kHistoryLimit + 5; ++i)
        AddToHistory(ini, section, QStringLiteral("G%1+S1").arg(i));
    const QStringList history = ReadHistory(ini, section);
    EXPECT_EQ(history.size(), kHistoryLimit);
    EXPECT_EQ(history.last(), QStringLiteral("G%1+S1").arg(kHistoryLimit + 4));
    EXPECT_FALSE(history.contains(text));
    // The count is stored under "Hiss" and the entries run from His0 to His(limit−1), so
    // His(limit) must not exist.
    EXPECT_EQ(ini.readInteger(section, "Hiss", 0), kHistoryLimit);
    EXPECT_FALSE(ini.valueExists(section, QStringLiteral("His%1").arg(kHistoryLimit)));
    // Favourites: added once; a name given in the manager is stored as "name - combination".
    EXPECT_TRUE(AddFavourite(ini, section, text));
    // The lower-case spelling is a duplicate as well.
    EXPECT_FALSE(AddFavourite(ini, section, text.toLower()));
    EXPECT_TRUE(AddFavourite(ini, section, QStringLiteral("送货日期+Amount")));
    QList<Favourite> favs = ReadFavourites(ini, section);
    ASSERT_EQ(favs.size(), 2);
    // An unnamed favourite reads back with its combination as its name.
    EXPECT_EQ(favs[0], (Favourite{text, text}));
    favs[0].name = QStringLiteral("月报");
    WriteFavourites(ini, section, favs);
    EXPECT_EQ(ini.readString(section, "Fav0", QString()), "月报 - Item+Customer+Amount");
    favs = ReadFavourites(ini, section);
    EXPECT_EQ(favs[0], (Favourite{"月报", text}));
    EXPECT_EQ(ApplyCombination(favs[0].combination, kGroupTexts, kSumTexts), choice);
    // A name holding the separator keeps its combination (item texts never hold it).
    for (const QString& name : {QStringLiteral("月报 - 2026"), QStringLiteral("a - b - c"), QStringLiteral("x -")}) {
        favs[0].name = name;
        WriteFavourites(ini, section, favs);
        EXPECT_EQ(ReadFavourites(ini, section).value(0), (Favourite{name, text})) << name.toStdString();
    }
    // An emptied list stays empty.
    WriteFavourites(ini, section, {});
    // Writing an empty list stores a count of 0 and removes Fav0.
    EXPECT_EQ(ini.readInteger(section, "Favs", -1), 0);
    EXPECT_TRUE(ReadFavourites(ini, section).isEmpty());
    EXPECT_FALSE(ini.valueExists(section, "Fav0"));
    // Column widths: all hidden, the choice's columns shown.
    WriteColumnWidths(ini, QStringLiteral("frmshowsaleflhz"), choice);
    // Hidden columns are written with a width of -1 and shown ones with 100. Quantity stays hidden
    // because the choice ticks only sum 3.
    EXPECT_EQ(ini.readInteger("frmshowsaleflhz", "DBGrid1.VoucherNO.Width", 0), -1);
    EXPECT_EQ(ini.readInteger("frmshowsaleflhz", "DBGrid1.GoodsName.Width", 0), 100);
    EXPECT_EQ(ini.readInteger("frmshowsaleflhz", "DBGrid1.customerName.Width", 0), 100);
    EXPECT_EQ(ini.readInteger("frmshowsaleflhz", "DBGrid1.ActualAmount.Width", 0), 100);
    EXPECT_EQ(ini.readInteger("frmshowsaleflhz", "DBGrid1.Quantity.Width", 0), -1);
}
