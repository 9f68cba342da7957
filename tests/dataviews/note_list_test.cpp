// The delivery-note list's statements on a real database: which notes a period, an audit state
// and the operator's own notes select; the size and weight totals of each note from one grouped
// join; lines of vanished items; the columns hidden by rights; the filter frames' conditions
// (and what a hostile key does); the batch audit where two of ten notes fail.
#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "dataviews/date_range.h"
#include "dataviews/filter_keywords.h"
#include "dataviews/note_list.h"
#include "lists/list_display.h"
#include "lists/list_query.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <QMap>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QDateTime At(const char* text)
{
    // No milliseconds here: the fixture's dates are stored to the second.
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// An operator with ID 1 and the rights to draft, manage and keep accounts of selling notes. Tests
// copy it and set one more flag to test a single right.
RecUSER Operator(const QString& name)
{
    RecUSER u;
    u.ID = 1;
    u.UserName = name;
    u.DraftSellingBill = u.SellingBillManagement = u.KeepingAccountsOfSBill = true;
    return u;
}

class NoteListTest : public testenv::CompanyDatabaseTest {
protected:
    // The business date of 15 March 2026 makes LastMonth February, ThisMonth March and ThisYear
    // 2026. The seed data gives C1 (Shanghai, owner alice), C2 (Jiangsu, owner bob) and C3 (South,
    // owner ALICE in capitals). Item P2 is encrypted and P0 has all sizes and weights zero.
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ASSERT_TRUE(connectCompany());
        Options() = ProcessOptions{};
        CurrentUser() = Operator(QStringLiteral("alice"));
        BusinessDate() = At("2026-03-15 10:00:00");
        exec("insert into bm (DepartmentNO, DepartmentName) values (\"01\", \"销售部\"), (\"02\", \"采购部\")");
        exec("insert into person (WorkingNO, Name, DepartmentNO, block) values (\"0001\", \"张三\", \"01\", 0),"
             " (\"0002\", \"李四\", \"02\", 0)");
        exec("insert into dqfl_cus (RegionalCode, RegionName) values (\"0100000000\", \"华东\"), (\"0101000000\", \"上海\"),"
             " (\"0102000000\", \"江苏\"), (\"0200000000\", \"华南\")");
        exec("insert into customer (CustomerNO, CropName, RegionalCode, Owner, Block) values"
             " (\"C1\", \"一号客户\", \"0101000000\", \"alice\", 0), (\"C2\", \"二号客户\", \"0102000000\", \"bob\", 0),"
             " (\"C3\", \"三号客户\", \"0200000000\", \"ALICE\", 0)");
        exec("insert into wz (PartNumber, Name, Specification, Unit, UnitPrice, CSize, BSize, GrossWeight, NetWeight, encrypt)"
             " values (\"P1\", \"螺丝\", \"M3\", \"个\", 7, 0.5, 0.6, 2, 1.5, 0),"
             " (\"P2\", \"螺母\", \"M4\", \"个\", 9, 1, 1.2, 1, 0.8, 1),"
             " (\"P0\", \"垫片\", \"D8\", \"个\", 1, 0, 0, 0, 0, 0)");
        // N01: February, two items with sizes. N02: the last second of February, audited on
        // 1 March, an item without sizes. N03: 1 March at midnight, a line of an item that is gone.
        // N04: 31 January, audited on 1 February. N05: February, no customer and no lines.
        note("N01", "2026-02-10 10:00:00", "C1", "0001", "alice", nullptr, "一号");
        // N02 sits on February's last second, so it falls inside LastMonth's upper bound; kept on
        // 1 March, it falls in ThisMonth by keeping date.
        note("N02", "2026-02-28 23:59:59", "C2", "0002", "bob", "2026-03-01 08:00:00", "二号");
        // Exactly midnight of 1 March: March, not February.
        note("N03", "2026-03-01 00:00:00", "C3", "0001", "alice", nullptr, "三号");
        // Sold in January but kept on 1 February, so it is LastMonth only by keeping date.
        note("N04", "2026-01-31 23:59:59", "C1", "0001", "alice", "2026-02-01 09:00:00", "四号");
        note("N05", "2026-02-15 12:00:00", nullptr, "0002", "alice", nullptr, "五号");
        line("N01", 1, "P1", 2);
        line("N01", 2, "P2", 3);
        line("N02", 1, "P0", 5);
        // PX has no row in wz.
        line("N03", 1, "PX", 4);
        line("N03", 2, "P1", 1);
    }

    void exec(const char* sql) { company.connection().exec(QString::fromUtf8(sql)); }
    void note(const char* number, const char* saleDate, const char* customer, const char* saler, const char* op,
              const char* keptOn, const char* memo)
    {
        auto& c = company.connection();
        // Null gives SQL NULL; anything else is wrapped in double quotes as it stands, so texts
        // passed here must hold no double quote.
        const auto value = [](const char* v) { return v ? u'"' + QString::fromUtf8(v) + u'"' : QStringLiteral("NULL"); };
        // SaleDate fills OperatDate too. KAName gets the operator only when a keeping date is
        // given. Every note gets the same header totals: quantity 10, 88.5 without tax, 11.5 tax,
        // 100 total and 60 cost.
        c.exec(QStringLiteral("insert into xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, Saler, Operator, KAName,"
                              " KeepingAccountDate, Memo, TotalQuantity, NoTaxTotalAmount, TotalTax, TotalAmount, TotalCostAmount)"
                              " values (%1, %2, %2, %3, %4, %5, %6, %7, %8, 10, 88.5, 11.5, 100, 60)")
                   .arg(value(number), value(saleDate), value(customer), value(saler), value(op),
                        keptOn ? value(op) : QStringLiteral("NULL"), value(keptOn), value(memo)));
    }
    void line(const char* number, int no, const char* part, double quantity)
    {
        company.connection().exec(QStringLiteral("insert into xsd (VoucherNO, No, PartNumber, Quantity, SalePrice, ActualAmount,"
                                                 " CostPrice, CostAmount) values (\"%1\", %2, \"%3\", %4, 10, %5, 3, %6)")
                                      .arg(QString::fromLatin1(number))
                                      .arg(no)
                                      .arg(QString::fromLatin1(part))
                                      .arg(quantity)
                                      .arg(quantity * 10)
                                      .arg(quantity * 3));
    }

    // Builds the list statement for a preset computed at the business date, an audit state and a
    // date type, as the given user sees it.
    QString base(int preset, int audit, int dateType = daterange::BySaleDate, const RecUSER& user = Operator(QStringLiteral("alice")))
    {
        const daterange::Range r = daterange::PresetRange(preset, BusinessDate());
        NoteListPeriod p;
        p.from = r.from;
        p.to = r.to;
        p.auditState = audit;
        p.dateType = dateType;
        return NoteListBaseStatement(&company.connection(), p, user);
    }
    // The rows of a statement: column `field` of each, by note number.
    QStringList column(const QString& sql, const QString& field)
    {
        QStringList out;
        // Appends an order by, so the statement given must end where an order clause may follow.
        // Field names match without case; the last match wins; a null cell reads as <null>.
        db::ResultSet rs = company.connection().query(sql + QStringLiteral(" order by tmpxsdhz.VoucherNO"));
        int col = -1;
        for (int i = 0; i < rs.fieldCount(); ++i)
            if (rs.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
                col = i;
        EXPECT_GE(col, 0) << field.toStdString();
        while (rs.next())
            out.append(rs.isNull(col) ? QStringLiteral("<null>") : rs.text(col));
        return out;
    }
    QStringList numbers(const QString& sql) { return column(sql, QStringLiteral("VoucherNO")); }
};

}  // namespace

TEST_F(NoteListTest, BaseStatementByPeriodAuditStateAndOwnNotes)
{
    using namespace daterange;
    RecUSER own = Operator(QStringLiteral("alice"));
    own.viewself = true;
    // Traced against the fixture: LastMonth by sale date holds N01, N02 and N05; N03 at midnight
    // of 1 March and N04 in January are outside it. Only N02 of those is kept. By keeping date,
    // February holds N04 and March holds N02. viewself drops N02, whose operator is bob.
    const struct {
        int preset, audit, type;
        bool viewself;
        QStringList expected;
    } cases[] = {
        {LastMonth, AuditAll, BySaleDate, false, {"N01", "N02", "N05"}},
        {LastMonth, AuditKept, BySaleDate, false, {"N02"}},
        {LastMonth, AuditNotKept, BySaleDate, false, {"N01", "N05"}},
        {LastMonth, AuditAll, ByKeepAccountDate, false, {"N04"}},
        {ThisMonth, AuditAll, BySaleDate, false, {"N03"}},
        {ThisMonth, AuditAll, ByKeepAccountDate, false, {"N02"}},
        {LastMonth, AuditAll, BySaleDate, true, {"N01", "N05"}},
        {ThisYear, AuditAll, BySaleDate, false, {"N01", "N02", "N03", "N04", "N05"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbers(base(c.preset, c.audit, c.type, c.viewself ? own : Operator(QStringLiteral("alice")))), c.expected)
            << "preset " << c.preset << " audit " << c.audit << " type " << c.type << " own " << c.viewself;
    // The operator's name reaches the statement quoted: a hostile name selects nothing.
    RecUSER hostile = own;
    // Built from the own-notes user, so the name enters the statement as a compared value.
    hostile.UserName = QStringLiteral(R"(x" or "1"="1)");
    EXPECT_TRUE(numbers(base(ThisYear, AuditAll, BySaleDate, hostile)).isEmpty());
}

TEST_F(NoteListTest, SizeAndWeightTotalsOfEachNoteComeFromItsLines)
{
    // ThisYear with every audit state: all five notes.
    const QString sql = base(daterange::ThisYear, daterange::AuditAll);
    EXPECT_EQ(numbers(sql), (QStringList{"N01", "N02", "N03", "N04", "N05"}));
    // The page statement only holds their places (of a number's type): nothing is summed for rows
    // a page does not show.
    EXPECT_EQ(column(sql, QStringLiteral("TotalCSize")), QStringList(5, QStringLiteral("<null>")));
    // The list's model fills them from the statement over the page's notes, matching the numbers
    // exactly as the notes spell them: lines may spell their note's number in another case (the
    // server compares them without case), and still count for it.
    company.connection().exec(QStringLiteral("update xsd set VoucherNO='n03' where VoucherNO='N03'"));
    // Each page number is quoted through the connection before it is put into the sums statement.
    QStringList quoted;
    for (const QString& n : numbers(sql))
        quoted.append(db::sql::text(&company.connection(), n));
    // The statement's %1 placeholder is replaced literally by the comma-joined quoted numbers.
    db::ResultSet sums = company.connection().query(NoteListSizesOfNotes().replace(QLatin1String("%1"), quoted.join(u',')));
    QMap<QString, QStringList> byNote;  // note -> its four sums, by the list's column names
    const QStringList sumFields = {QStringLiteral("TotalCSize"), QStringLiteral("TotalBSize"), QStringLiteral("TotalGrossWeight"),
                                   QStringLiteral("TotalNetWeight")};
    while (sums.next()) {
        QStringList four;
        for (const QString& f : sumFields) {
            int col = -1;
            // Column 0 holds the note number used as the map key, so the sum columns are looked up
            // from 1.
            for (int i = 1; i < sums.fieldCount(); ++i)
                if (sums.fieldName(i) == f)
                    col = i;
            EXPECT_GE(col, 1) << f.toStdString();
            // Round-tripping through double makes a server text such as 4.80 compare as 4.8.
            four.append(col < 0 || sums.isNull(col) ? QStringLiteral("<null>") : QString::number(sums.text(col).toDouble()));
        }
        byNote.insert(sums.text(0), four);
    }
    // N03's line of a vanished item counts for nothing; N02's item has no sizes; N04 and N05 have no
    // lines (no row: their cells stay empty).
    EXPECT_EQ(byNote.keys(), (QStringList{"N01", "N02", "N03"}));
    // N01: P1×2 gives sizes 1 and 1.2 and weights 4 and 3; P2×3 gives 3, 3.6, 3 and 2.4; the sums
    // are 4, 4.8, 7 and 5.4.
    EXPECT_EQ(byNote.value(QStringLiteral("N01")), (QStringList{"4", "4.8", "7", "5.4"}));
    EXPECT_EQ(byNote.value(QStringLiteral("N02")), (QStringList{"0", "0", "0", "0"}));
    EXPECT_EQ(byNote.value(QStringLiteral("N03")), (QStringList{"0.5", "0.6", "2", "1.5"}));
    // A sort on a sum orders by the sum itself, not by the empty place.
    ListQuery sorted;
    // The sort expressions let a sort key name a sum column the page statement only holds a place
    // for.
    sorted.setBaseStatement(sql);
    sorted.setSortExpressions(NoteListSortExpressions());
    sorted.setSortKey(0, ListSortKey{QStringLiteral("TotalGrossWeight"), true});
    QStringList order;
    // The statement ends in the order list, so the appended note number breaks the tie between N04
    // and N05, which both have no sum.
    for (db::ResultSet rs = company.connection().query(sorted.statement() + QStringLiteral(",tmpxsdhz.VoucherNO")); rs.next();)
        order.append(rs.text(0));
    // Descending gross weight: N01 7, N03 2, N02 0, then the two notes without lines.
    EXPECT_EQ(order, (QStringList{"N01", "N03", "N02", "N04", "N05"}));
    // Notes without sizes show empty cells, not "0".
    EXPECT_EQ(FloatFieldText(QStringLiteral("TotalCSize"), 0), QString());
    // The totals of the list: from the statement shaped for summing (the page statement holds no
    // sums), also under a filter on a size.
    {
        ListQuery q;
        q.setBaseStatement(sql);
        const daterange::Range r = daterange::PresetRange(daterange::ThisYear, BusinessDate());
        NoteListPeriod p;
        p.from = r.from;
        p.to = r.to;
        // The totals statement is built with the Totals shape, since the page statement holds no
        // sums.
        q.setTotalsBaseStatement(NoteListBaseStatement(&company.connection(), p, Operator(QStringLiteral("alice")), NoteListShape::Totals));
        ListTotals totals;
        ASSERT_TRUE(QueryListTotals(company.connection(), q, NoteListSumColumns(), &totals));
        EXPECT_EQ(totals.count, 5);
        // The first four sums are five times each note's header values (10, 88.5, 11.5, 100). The
        // last four are N01 plus N03 from the lines, for example 4 + 0.5 = 4.5 and 7 + 2 = 9.
        EXPECT_EQ(totals.sums, (QList<double>{50, 442.5, 57.5, 500, 4.5, 5.4, 9, 6.9}));
        ListTotals shaped;
        // Slot 3 filters on a summed size. N01's sum is 4 and N03's is 0.5, so only N01 passes,
        // for both the count and the rows.
        q.setCondition(3, QStringLiteral("(select sum(wz.CSize*xsd.Quantity) from xsd left join wz on wz.PartNumber=xsd.PartNumber"
                                         " where xsd.VoucherNO=tmpxsdhz.VoucherNO)>1"));
        ASSERT_TRUE(QueryListTotals(company.connection(), q, NoteListSumColumns(), &shaped));
        EXPECT_EQ(shaped.count, 1);
        EXPECT_EQ(numbers(q.statement()), QStringList{"N01"});
    }
    // The columns the grid titles by position.
    db::ResultSet rs = company.connection().query(sql + QStringLiteral(" limit 0"));
    QStringList fields;
    for (int i = 0; i < rs.fieldCount(); ++i)
        fields.append(rs.fieldName(i));
    // The grid titles columns by position, so names and order must match exactly.
    EXPECT_EQ(fields, NoteListColumns());
}

TEST_F(NoteListTest, DetailListsLinesOfVanishedItemsWithEmptyItemTexts)
{
    // N03 has two lines: PX, with no item row, and P1 with quantity 1.
    db::ResultSet rs = company.connection().query(NoteDetailStatement(&company.connection(), QStringLiteral("N03"), CurrentUser()));
    QStringList fields;
    for (int i = 0; i < rs.fieldCount(); ++i)
        fields.append(rs.fieldName(i));
    EXPECT_EQ(fields, NoteDetailColumns());
    const int name = int(fields.indexOf(QStringLiteral("Name"))), tg = int(fields.indexOf(QStringLiteral("TGrossWeight")));
    ASSERT_TRUE(rs.next());
    // Column 1 holds the part number, which comes from the line itself, so it is kept even when
    // the item is gone.
    EXPECT_EQ(rs.text(1), QStringLiteral("PX"));
    EXPECT_TRUE(rs.isNull(name));
    EXPECT_TRUE(rs.isNull(tg));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(name), QStringLiteral("螺丝"));
    // P1's gross weight 2 × quantity 1.
    EXPECT_DOUBLE_EQ(rs.toDouble(tg), 2);
    EXPECT_FALSE(rs.next());
    // A quote in the number is a character of the number.
    EXPECT_FALSE(company.connection().query(NoteDetailStatement(&company.connection(), QStringLiteral(R"(N03" or "1"="1)"), CurrentUser())).next());
}

TEST_F(NoteListTest, RightsHideAmountsCostsCustomerNamesAndEncryptedItems)
{
    RecUSER selling = Operator(QStringLiteral("alice"));
    selling.HideSellingPrice = true;
    RecUSER cost = Operator(QStringLiteral("alice"));
    cost.HidePrice = true;
    EXPECT_TRUE(NoteListMaskedFields(Operator(QStringLiteral("alice"))).isEmpty());
    // HideSellingPrice masks the selling amounts and prices of both the list and the detail.
    for (const char* f : {"NoTaxTotalAmount", "TotalTax", "TotalAmount", "SalePrice", "NoTaxSalePrice", "NoTaxAmount", "Tax", "ActualAmount"})
        EXPECT_TRUE(NoteListMaskedFields(selling).contains(QLatin1String(f))) << f;
    EXPECT_FALSE(NoteListMaskedFields(selling).contains(QStringLiteral("TotalCostAmount")));
    // HidePrice masks exactly these three cost fields, in this order.
    EXPECT_EQ(NoteListMaskedFields(cost), (QStringList{"TotalCostAmount", "CostPrice", "CostAmount"}));
    // The hidden values never leave the server.
    const QString sellingSql = base(daterange::LastMonth, daterange::AuditAll, daterange::BySaleDate, selling);
    // LastMonth holds N01, N02 and N05, so there are three masked cells; the unmasked cost still
    // reads 60.
    EXPECT_EQ(column(sellingSql, QStringLiteral("TotalAmount")), (QStringList{"<null>", "<null>", "<null>"}));
    EXPECT_EQ(column(sellingSql, QStringLiteral("TotalCostAmount")).first().toDouble(), 60);
    const QString costSql = base(daterange::LastMonth, daterange::AuditAll, daterange::BySaleDate, cost);
    EXPECT_EQ(column(costSql, QStringLiteral("TotalCostAmount")), (QStringList{"<null>", "<null>", "<null>"}));
    EXPECT_EQ(column(costSql, QStringLiteral("TotalAmount")).first().toDouble(), 100);
    db::ResultSet lines = company.connection().query(NoteDetailStatement(&company.connection(), QStringLiteral("N01"), cost));
    ASSERT_TRUE(lines.next());
    EXPECT_TRUE(lines.isNull(int(NoteDetailColumns().indexOf(QStringLiteral("CostPrice")))));
    EXPECT_FALSE(lines.isNull(int(NoteDetailColumns().indexOf(QStringLiteral("SalePrice")))));

    // Another operator's customer: "***"; the own one whatever the letter case; no customer: nothing.
    RecUSER privacy = Operator(QStringLiteral("alice"));
    privacy.ViewSelfCustomer = true;
    // In note order: N01 C1 (alice); N02 C2 (bob) masked; N03 C3, whose owner ALICE matches alice
    // despite the case; N04 C1; N05 has no customer.
    EXPECT_EQ(column(base(daterange::ThisYear, daterange::AuditAll, daterange::BySaleDate, privacy), QStringLiteral("CropName")),
              (QStringList{"一号客户", "***", "三号客户", "一号客户", "<null>"}));
    // A search on the customer name searches what the operator sees.
    const auto qualified = NoteListQualifiedColumns(privacy);
    // Each pair is a list column and the expression it is selected by; the CropName expression is
    // the masked one.
    const auto crop = std::find_if(qualified.begin(), qualified.end(), [](const auto& p) { return p.first == QLatin1String("CropName"); });
    ASSERT_NE(crop, qualified.end());
    EXPECT_TRUE(numbers(base(daterange::ThisYear, daterange::AuditAll, daterange::BySaleDate, privacy) + QStringLiteral(" and ")
                        + crop->second + QStringLiteral(" like \"%二号%\""))
                    .isEmpty());

    RecUSER encrypted = Operator(QStringLiteral("alice"));
    encrypted.HideEncryptGoods = true;
    // N01's first line is P1 (not encrypted); its second is P2 (encrypt 1), whose name and
    // specification are masked.
    db::ResultSet rs = company.connection().query(NoteDetailStatement(&company.connection(), QStringLiteral("N01"), encrypted));
    const int name = int(NoteDetailColumns().indexOf(QStringLiteral("Name"))), specification = int(NoteDetailColumns().indexOf(QStringLiteral("Specification")));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(name), QStringLiteral("螺丝"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(name), QStringLiteral("***"));
    EXPECT_EQ(rs.text(specification), QStringLiteral("***"));
}

TEST_F(NoteListTest, FilterFrameConditionsSelectTheirNotes)
{
    const QString sql = base(daterange::ThisYear, daterange::AuditAll);
    auto& c = company.connection();
    // Builds a ListQuery over the ThisYear statement with the given conditions in their slots and
    // returns the note numbers it selects.
    const auto withConditions = [&](const QList<std::pair<int, QString>>& slots) {
        ListQuery q;
        q.setBaseStatement(sql);
        for (const auto& [slot, condition] : slots)
            q.setCondition(slot, condition);
        return numbers(q.statement());
    };
    // East (01) covers Shanghai C1 and Jiangsu C2, Shanghai only C1, and South only C3. N05 has no
    // customer and matches no category.
    const QString east = CategoryCondition(&c, QLatin1String(kNoteCustomerCategoryField), QStringLiteral("0100000000")).keyword;
    const QString shanghai = CategoryCondition(&c, QLatin1String(kNoteCustomerCategoryField), QStringLiteral("0101000000")).keyword;
    const QString south = CategoryCondition(&c, QLatin1String(kNoteCustomerCategoryField), QStringLiteral("0200000000")).keyword;
    EXPECT_EQ(withConditions({{noteslots::CustomerCategory, east}}), (QStringList{"N01", "N02", "N04"}));
    EXPECT_EQ(withConditions({{noteslots::CustomerCategory, shanghai}}), (QStringList{"N01", "N04"}));
    EXPECT_EQ(withConditions({{noteslots::CustomerCategory, south}}), (QStringList{"N03"}));
    // Conditions in different slots narrow each other: east and C2 leave only N02.
    EXPECT_EQ(withConditions({{noteslots::CustomerCategory, east},
                              {noteslots::Customer, KeyCondition(&c, QLatin1String(kNoteCustomerField), QStringLiteral("C2"))}}),
              (QStringList{"N02"}));
    // Department 02 is reached through employee 0002, the saler of N02 and N05.
    EXPECT_EQ(withConditions({{noteslots::Department, KeyCondition(&c, QLatin1String(kNoteDepartmentField), QStringLiteral("02"))}}),
              (QStringList{"N02", "N05"}));
    EXPECT_EQ(withConditions({{noteslots::Employee, KeyCondition(&c, QLatin1String(kNoteEmployeeField), QStringLiteral("0001"))}}),
              (QStringList{"N01", "N03", "N04"}));
    // A hostile key is a value, not statement text.
    EXPECT_TRUE(withConditions({{noteslots::Customer, KeyCondition(&c, QLatin1String(kNoteCustomerField), QStringLiteral(R"(C1" or "1"="1)"))}})
                    .isEmpty());
}

TEST_F(NoteListTest, BatchAuditOfTenNotesWhereTwoFail)
{
    QStringList batch;
    for (int i = 1; i <= 10; ++i) {
        // Pads to two digits, so i = 4 gives B04.
        const QByteArray number = QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        // B04 is stored as already kept, so auditing it again fails.
        note(number.constData(), "2026-03-02 10:00:00", "C1", "0001", "alice", i == 4 ? "2026-03-03 10:00:00" : nullptr, "批");
        line(number.constData(), 1, "P1", i);
        batch.append(QString::fromLatin1(number));
    }
    // The deleted note's line stays in xsd.
    exec("delete from xsdhz where VoucherNO=\"B07\"");
    const BatchAuditResult result = KeepAccounts(*DM(), kDeliveryNote, batch);
    // Audited and failed numbers keep the order of the batch.
    EXPECT_EQ(result.audited, (QStringList{"B01", "B02", "B03", "B05", "B06", "B08", "B09", "B10"}));
    ASSERT_EQ(result.failures.size(), 2);
    EXPECT_EQ(result.failures[0].first, QStringLiteral("B04"));
    EXPECT_TRUE(result.failures[0].second.contains(TextByKey(QStringLiteral("VoucherKeepedAccount")))) << result.failures[0].second.toStdString();
    EXPECT_EQ(result.failures[1].first, QStringLiteral("B07"));
    EXPECT_TRUE(result.failures[1].second.contains(TextByKey(QStringLiteral("VoucherNotExist"))));
    // 8 newly kept notes plus B04, which was kept before.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from xsdhz where VoucherNO like \"B%\" and KeepingAccountDate is not null")).toInt(), 9);
    // line() stored cost price 3, while P1's UnitPrice in wz is 7. Only the 8 audited notes' lines
    // change; B04's line and B07's leftover line keep 3.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from xsd where VoucherNO like \"B%\" and CostPrice=7")).toInt(), 8)
        << "the audited notes' lines carry the items' cost";
    // One message: the counts, then one line per failure with its reason.
    const QString message = BatchAuditMessage(result);
    // The counts line plus one line for each of the two failures.
    EXPECT_EQ(message.split(u'\n').size(), 3) << message.toStdString();
    EXPECT_TRUE(message.startsWith(FormatText(TextByKey(QStringLiteral("BatchAuditResult")), {QStringLiteral("8"), QStringLiteral("2")})));
    EXPECT_TRUE(message.contains(QStringLiteral("B04: ")));
    EXPECT_TRUE(message.contains(QStringLiteral("B07: ")));
    // A single note that fails: its reason alone.
    EXPECT_EQ(BatchAuditMessage(KeepAccounts(*DM(), kDeliveryNote, {QStringLiteral("B04")})),
              QStringLiteral("'B04'") + TextByKey(QStringLiteral("VoucherKeepedAccount")));
}

TEST_F(NoteListTest, OldDatabasesGetTheCustomerAndDateIndex)
{
    auto& c = company.connection();
    // The index columns in index order, joined with commas.
    const auto indexColumns = [&] {
        return c.scalar(QStringLiteral("select group_concat(COLUMN_NAME order by SEQ_IN_INDEX) from information_schema.STATISTICS"
                                       " where TABLE_SCHEMA=database() and TABLE_NAME='xsdhz' and INDEX_NAME='idx_xsdhz_customer'"));
    };
    EXPECT_EQ(indexColumns(), QStringLiteral("CustomerNO,SaleDate")) << "new databases have it";
    // Rebuilds the index on CustomerNO alone, as in an older database.
    c.exec(QStringLiteral("alter table xsdhz drop index idx_xsdhz_customer, add index idx_xsdhz_customer (CustomerNO)"));
    ASSERT_TRUE(EnsureNoteListIndexes(c));
    EXPECT_EQ(indexColumns(), QStringLiteral("CustomerNO,SaleDate"));
    // On an up-to-date index, the second call also reports success.
    ASSERT_TRUE(EnsureNoteListIndexes(c)) << "nothing to do the second time";
    // The rebuilt index leaves the statement's result unchanged: still five notes.
    EXPECT_EQ(numbers(base(daterange::ThisYear, daterange::AuditAll)).size(), 5);
}

TEST_F(NoteListTest, IndexUpgradeGivesUpQuicklyWhileAnotherWorkstationHoldsTheTable)
{
    // Another workstation in the middle of a transaction on the notes: the upgrade at the start
    // must not hang the login for the server's default lock wait (a year); it gives up, logs, and
    // the next start tries again.
    auto& c = company.connection();
    c.exec(QStringLiteral("alter table xsdhz drop index idx_xsdhz_customer, add index idx_xsdhz_customer (CustomerNO)"));
    db::Connection other;
    other.open(company.params());
    // Inside the open transaction, the select keeps a metadata lock on xsdhz until the rollback,
    // so the index change cannot take the table.
    other.exec(QStringLiteral("start transaction"));
    other.scalar(QStringLiteral("select count(*) from xsdhz"));
    // Read before the upgrade so the check at the end can compare the session's value after it.
    const QString ownWait = c.scalar(QStringLiteral("select @@session.lock_wait_timeout"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(EnsureNoteListIndexes(c));
    // The call must give up well before the server's default lock wait.
    EXPECT_LT(timer.elapsed(), 30000);
    other.exec(QStringLiteral("rollback"));
    // With the lock released, the same call changes the index and succeeds.
    EXPECT_TRUE(EnsureNoteListIndexes(c)) << "free again: the index is brought up to date";
    EXPECT_EQ(c.scalar(QStringLiteral("select @@session.lock_wait_timeout")), ownWait) << "the session's own setting is given back";
}
