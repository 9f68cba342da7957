/*
 * Fills the company database with a small set of suppliers, items, customers, notes and note lines
 * before each list test, and defines the list statements those tests run. SetUp connects first,
 * then inserts the rows that others refer to before the rows that refer to them, so the joins in
 * the statements find matching rows. columnsOf reads only the result layout of a statement.
 * firstColumn runs a statement and gathers its first column, turning a statement that fails into a
 * test failure.
 */
#include "list_fixture.h"

const QString ListDatabaseTest::kItems =
    QStringLiteral("select PartNumber, Name, Unit, UnitPrice, SellingPrice, Memo from wz");
const QString ListDatabaseTest::kFilteredItems =
    QStringLiteral("select PartNumber, Name, UnitPrice from wz where block=0");
const QString ListDatabaseTest::kItemsWithSupplier = QStringLiteral(
    "select wz.PartNumber, wz.Name, wz.Memo, gfdw.CropName from wz left join gfdw on wz.SupplierNO = gfdw.SupplierNo");
const QString ListDatabaseTest::kNotesWithCustomer = QStringLiteral(
    "select xsdhz.VoucherNO, xsdhz.Memo, xsdhz.InvoiceMemo, customer.CropName from xsdhz left join customer"
    " on xsdhz.CustomerNO = customer.CustomerNO");
const QString ListDatabaseTest::kNotes = QStringLiteral("select VoucherNO, SaleDate, CustomerNO, Memo from xsdhz");
const QString ListDatabaseTest::kSummary =
    QStringLiteral("select xsd.PartNumber, sum(xsd.Quantity) as TotalQty from xsd");
// Held apart from kSummary because SQL needs any where-condition placed before the group-by
// clause, not after it.
const QString ListDatabaseTest::kSummaryGroup = QStringLiteral("group by xsd.PartNumber");

void ListDatabaseTest::SetUp()
{
    // If the connection fails, SetUp stops here so none of the inserts run.
    ASSERT_TRUE(connectCompany());
    db::Connection& c = dm.dmglobal;
    // S2's memo is 'Memo', the same text as item B1's memo, so a search on Memo over
    // kItemsWithSupplier can match in either table.
    c.exec(QStringLiteral("insert into gfdw (SupplierNo, CropName, Memo) values"
                          " ('S1', '甲供应商', 'sup memo'), ('S2', 'Bolt Supply', 'Memo')"));
    // B2 is the only blocked row, so kFilteredItems leaves it out; it also has a NULL selling
    // price, a blank memo and no supplier, so the left join gives it no CropName. The C++ text
    // "\\\\" puts two backslashes into the statement.
    c.exec(QStringLiteral(
        "insert into wz (PartNumber, Name, Unit, UnitPrice, SellingPrice, SupplierNO, Memo, block) values"
        " ('A1', '螺丝 M6', 'pcs', 1.5, 2, 'S1', '镀锌', 0),"
        " ('A2', '螺丝 M8', 'pcs', 2.5, 3, 'S1', NULL, 0),"
        " ('B1', 'Bolt big', 'box', 12, 15, 'S2', 'Memo', 0),"
        " ('B2', 'bolt small', 'box', 0, NULL, NULL, ' ', 1),"
        " ('C1', '垫片 \"quoted\"', 'set', 100, 120, 'S2', 'back\\\\slash', 0),"
        " ('C2', 'Washer', 'set', 1000, 1234.5, 'S1', 'Washer memo', 0)"));
    c.exec(QStringLiteral("insert into customer (CustomerNO, CropName, Memo) values"
                          " ('C1', '客户一', 'cmemo'), ('C2', 'Client Two', NULL)"));
    // N4 has no sale date, and the dates fall in two months.
    c.exec(QStringLiteral(
        "insert into xsdhz (VoucherNO, SaleDate, CustomerNO, Memo, InvoiceMemo) values"
        " ('N1', '2026-05-01 00:00:00', 'C1', 'm1', 'Memo inv'),"
        " ('N2', '2026-05-03 00:00:00', 'C2', 'Memo', NULL),"
        " ('N3', '2026-06-10 09:30:00', 'C1', NULL, 'x'),"
        " ('N4', NULL, 'C2', NULL, NULL)"));
    // Summed per item these give A1 10+5=15, B1 2+7=9, A2 3 and C2 1.
    c.exec(QStringLiteral("insert into xsd (VoucherNO, No, PartNumber, Quantity) values"
                          " ('N1', 1, 'A1', 10), ('N1', 2, 'B1', 2), ('N2', 1, 'A1', 5), ('N2', 2, 'C2', 1),"
                          " ('N3', 1, 'B1', 7), ('N3', 2, 'A2', 3)"));
}

QList<SearchColumn> ListDatabaseTest::columnsOf(const QString& sql)
{
    QList<SearchColumn> columns;
    // Appending " limit 0" returns no rows but keeps the field names and kinds, so sql must be a
    // statement that can take a limit at its end.
    db::ResultSet rows = dm.dmglobal.query(sql + QStringLiteral(" limit 0"));
    for (int i = 0; i < rows.fieldCount(); ++i)
        columns.append(SearchColumn{rows.fieldName(i), rows.kind(i), true, QString()});
    return columns;
}

QStringList ListDatabaseTest::firstColumn(const QString& sql)
{
    QStringList values;
    try {
        db::ResultSet rows = dm.dmglobal.query(sql);
        while (rows.next())
            values.append(rows.text(0));
    } catch (const db::DbError& e) {
        ADD_FAILURE() << "statement failed: " << sql.toStdString() << "\n" << e.message().toStdString();
        // A sentinel instead of an empty list, so a test that expects no rows cannot pass when its
        // statement failed.
        return {QStringLiteral("<error>")};
    }
    return values;
}
