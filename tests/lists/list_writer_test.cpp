// The rows a list writes through its own statements: text, numbers and NULL reach the table as
// they were typed, keys find the row as it was read, every change of one write lands or none
// does, and a row changed away on another workstation is reported instead of silently lost.
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "lists/item_list.h"
#include "lists/list_writer.h"
#include "list_fixture.h"

namespace {

ListRowValues Row(const QString& code, const QString& name, const QVariant& price)
{
    return {{QStringLiteral("PartNumber"), code}, {QStringLiteral("Name"), name}, {QStringLiteral("SellingPrice"), price}};
}

ListRowChange Insert(const ListRowValues& values)
{
    return ListRowChange{ListRowChange::Insert, {}, values};
}

ListRowChange Modify(const ListRowValues& from, const ListRowValues& to)
{
    return ListRowChange{ListRowChange::Modify, from, to};
}

class ListWriterTest : public ListDatabaseTest {
protected:
    void SetUp() override
    {
        ListDatabaseTest::SetUp();
        testenv::UseLanguage(QStringLiteral("ENGLISH"));  // the messages are read
    }
    QString name(const QString& code)
    {
        return dm.dmglobal.scalar(QStringLiteral("select Name from wz where PartNumber=") + db::sql::text(dm.dmglobal, code),
                                  QStringLiteral("<no row>"));
    }
    double price(const QString& code)
    {
        return dm.dmglobal.scalar(QStringLiteral("select SellingPrice from wz where PartNumber=") + db::sql::text(dm.dmglobal, code))
            .toDouble();
    }
    std::unique_ptr<ListRowStatements> statements = ItemListRowStatements();
};

TEST_F(ListWriterTest, StatementsNameTheTableColumnsAndTheKeyAsRead)
{
    const TableRowStatements s(QStringLiteral("wz"), {QStringLiteral("PartNumber")},
                               {QStringLiteral("PartNumber"), QStringLiteral("Name"), QStringLiteral("SellingPrice")},
                               {QStringLiteral("SellingPrice")});
    const db::Connection& c = dm.dmglobal;
    EXPECT_EQ(s.insertStatement(c, Row(QStringLiteral("A1"), QStringLiteral("x\"y"), 1.5)),
              QStringLiteral("insert into `wz` (`PartNumber`,`Name`,`SellingPrice`) values (\"A1\",\"x\\\"y\",1.5)"));
    EXPECT_EQ(s.modifyStatement(c, Row(QStringLiteral("A1"), QStringLiteral("old"), 1), Row(QStringLiteral("A2"), QString(), QString())),
              QStringLiteral("update `wz` set `PartNumber`=\"A2\",`Name`=\"\",`SellingPrice`=0 where `PartNumber`=\"A1\""));
    EXPECT_EQ(s.deleteStatement(c, Row(QStringLiteral("A1"), QString(), 0)), QStringLiteral("delete from `wz` where `PartNumber`=\"A1\""));
    // A NULL text stays NULL; a column not in the values is left alone.
    EXPECT_EQ(s.insertStatement(c, {{QStringLiteral("PartNumber"), QStringLiteral("A3")}, {QStringLiteral("Name"), QVariant()}}),
              QStringLiteral("insert into `wz` (`PartNumber`,`Name`) values (\"A3\",NULL)"));
}

TEST_F(ListWriterTest, ChangesLandTogetherOrNotAtAll)
{
    db::Connection& c = dm.dmglobal;
    const QString nasty = QStringLiteral("名称 \"); drop table wz; -- \\'");
    QString error;
    ASSERT_TRUE(ApplyListChanges(c, *statements, {Insert(Row(QStringLiteral("W1"), nasty, QStringLiteral("2.25")))}, &error))
        << error.toStdString();
    EXPECT_EQ(name(QStringLiteral("W1")), nasty);
    EXPECT_EQ(price(QStringLiteral("W1")), 2.25);

    // Renaming the key finds the row by the key it was read with.
    ASSERT_TRUE(ApplyListChanges(c, *statements,
                                 {Modify(Row(QStringLiteral("W1"), nasty, 2.25), Row(QStringLiteral("W2"), QStringLiteral("n"), 3))}));
    EXPECT_EQ(name(QStringLiteral("W1")), QStringLiteral("<no row>"));
    EXPECT_EQ(name(QStringLiteral("W2")), QStringLiteral("n"));

    // A modify that changes nothing is no failure.
    EXPECT_TRUE(ApplyListChanges(c, *statements,
                                 {Modify(Row(QStringLiteral("W2"), QStringLiteral("n"), 3), Row(QStringLiteral("W2"), QStringLiteral("n"), 3))}));

    // The second change fails (a text where a number belongs): the first is rolled back too.
    error.clear();
    EXPECT_FALSE(ApplyListChanges(c, *statements,
                                  {Modify(Row(QStringLiteral("W2"), QStringLiteral("n"), 3), Row(QStringLiteral("W2"), QStringLiteral("changed"), 3)),
                                   Insert(Row(QStringLiteral("W3"), QStringLiteral("m"), QStringLiteral("1,5")))},
                                  &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(name(QStringLiteral("W2")), QStringLiteral("n"));
    EXPECT_EQ(name(QStringLiteral("W3")), QStringLiteral("<no row>"));

    // A duplicate key is the database's message.
    error.clear();
    EXPECT_FALSE(ApplyListChanges(c, *statements, {Insert(Row(QStringLiteral("W2"), QStringLiteral("again"), 1))}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(name(QStringLiteral("W2")), QStringLiteral("n"));
}

TEST_F(ListWriterTest, ARowGoneMeanwhileIsReportedNotLost)
{
    db::Connection& c = dm.dmglobal;
    ASSERT_TRUE(ApplyListChanges(c, *statements, {Insert(Row(QStringLiteral("G1"), QStringLiteral("g"), 1))}));
    // Another workstation deletes it while the grid still shows it.
    company.connection().exec(QStringLiteral("delete from wz where PartNumber=\"G1\""));
    QString error;
    EXPECT_FALSE(ApplyListChanges(c, *statements,
                                  {Modify(Row(QStringLiteral("G1"), QStringLiteral("g"), 1), Row(QStringLiteral("G1"), QStringLiteral("h"), 1))},
                                  &error));
    EXPECT_TRUE(error.contains(QStringLiteral("another workstation"))) << error.toStdString();
    EXPECT_EQ(name(QStringLiteral("G1")), QStringLiteral("<no row>"));
    // Deleting a row that is gone already leaves what was wanted.
    EXPECT_TRUE(ApplyListChanges(c, *statements, {ListRowChange{ListRowChange::Delete, Row(QStringLiteral("G1"), QString(), 0), {}}}));
}

}  // namespace
