/*
 * Checks the TDM data module against scratch MySQL/MariaDB databases, covering connecting from the
 * stock ini, query helpers, code lookups and their cache, customer masking by user rights, error
 * texts, JSON export, category lists, escaping, and behaviour after a lost connection. Most tests
 * build a ScratchProgramFolder, pick a language, create a ScratchDatabase and write its parameters
 * into the stock ini before ConnectDB reads them. SetDM installs the module globally and
 * CurrentUser is reset, since lookups read both. The loss tests kill the module's session from
 * another connection or stop a private server. They then check that charset, sql_mode and database
 * come back, and that writes are neither lost nor doubled.
 */
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/sql_text.h"
#include "core/texts.h"
#include "core/user_messages.h"
#include "language/language.h"
#include "support/test_env.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <thread>
#include <iostream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Captures every user message as "title|text" while it lives, so a test can count and compare what
// the module would have shown.
struct MessageRecorder {
    QStringList messages;
    MessageRecorder()
    {
        SetMessageHandler([this](MessageKind, const QString& title, const QString& text) {
            messages.append(title + u'|' + text);
            return true;
        });
    }
    // Removes the handler again, because the lambda captures this and would write into a destroyed
    // recorder if a later message arrived.
    ~MessageRecorder() { SetMessageHandler(nullptr); }
};

void useLanguage(const char* name)
{
    testenv::UseLanguage(QString::fromLatin1(name));
}

}  // namespace

// The company database is created as gbk, while the module's connection must still run in utf8mb4.
TEST(TDM, ConnectsWithStockIniAndRecognisesTheCompanyDatabase)
{
    testenv::ScratchProgramFolder folder;
    useLanguage("CHINESE_SIMPLIFIED");
    testenv::ScratchDatabase company(QStringLiteral("gbk"));
    folder.writeStockIni(company.params());

    TDM dm;
    QString error;
    ASSERT_TRUE(dm.ConnectDB(&error)) << error.toStdString();
    EXPECT_EQ(dm.databaseCharset(), QStringLiteral("gbk"));
    EXPECT_EQ(dm.dmglobal.characterSet(), QStringLiteral("utf8mb4"));
    // Created only after ConnectDB, so it records nothing but what IsStockDB reports.
    MessageRecorder recorder;
    EXPECT_TRUE(dm.IsStockDB());
    EXPECT_TRUE(recorder.messages.isEmpty());

    // A database without one of the required tables is not ours, and the user is told which.
    company.connection().exec(QStringLiteral("DROP TABLE xsd"));
    // With xsd gone, exactly one message must appear, and it names the missing table.
    EXPECT_FALSE(dm.IsStockDB());
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(recorder.messages.first(), QStringLiteral("信息|所选数据库不是本系统的帐套数据库 (xsd)"));
}

TEST(TDM, ConnectFailuresAreReportedNotThrown)
{
    testenv::ScratchProgramFolder folder;
    useLanguage("CHINESE_SIMPLIFIED");
    testenv::ScratchDatabase company;
    db::ConnectParams p = company.params();

    // The lambdas share p by reference and run in order. The later cases therefore restart from
    // company.params() so that an earlier spoil does not carry over.
    struct Case { const char* name; std::function<void()> spoil; } cases[] = {
        {"wrong password", [&] { p.password = QStringLiteral("nope"); folder.writeStockIni(p); }},
        {"malformed stored password", [&] {
             folder.writeStockIni(company.params());
             // The good parameters are written first, and then only the stored password is
             // replaced by a value that cannot be read.
             IniWriteStringIfChanged(StockIniPath(), "Database", "Password", "1G");
         }},
        {"no such database", [&] { p = company.params(); p.database = QStringLiteral("no_such_db_x"); folder.writeStockIni(p); }},
        {"nothing listens", [&] { p = company.params(); p.port = 1; p.database = company.name(); folder.writeStockIni(p); }},
    };
    for (const Case& c : cases) {
        c.spoil();
        TDM dm;
        QString error;
        EXPECT_FALSE(dm.ConnectDB(&error)) << c.name;
        // Shown to the operator under the connect dialog: in his language, short enough for its
        // status line (the server's full text was in the message before; the log keeps it).
        EXPECT_TRUE(error.startsWith(QStringLiteral("无法连接到数据库服务器。"))) << c.name << error.toStdString();
        // The short message must fit the status line, so it is capped at 40 characters.
        EXPECT_LE(error.size(), 40) << c.name << error.toStdString();
        EXPECT_FALSE(dm.dmglobal.isOpen()) << c.name;
    }
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Each of the four cases must leave its full server text in the log. GE allows for other
    // entries in the same log.
    EXPECT_GE(log.readAll().count("Cannot connect to database"), 4);
}

namespace {

// A connected data module on a fresh company database, as the workstation has it after start-up.
class DataModule : public ::testing::Test {
protected:
    // The charset argument lets DataModuleOnCharset run the same fixture on a gbk database.
    explicit DataModule(const QString& charset = QStringLiteral("utf8mb4")) : company(charset) {}
    // The order matters: the language and ini come first, then the connection, then the global
    // module and a blank user. The seed rows are inserted last. In that data S2 is blocked, P2
    // comes from S2, P1 has encrypt = 1, and C10 is owned by alice; later tests rely on these
    // facts.
    void SetUp() override
    {
        useLanguage("CHINESE_SIMPLIFIED");
        folder.writeStockIni(company.params());
        ASSERT_TRUE(dm.ConnectDB());
        SetDM(&dm);
        CurrentUser() = RecUSER{};
        exec("insert into bm (DepartmentNO, DepartmentName) values (\"01\", \"销售部\"), (\"02\", \"仓库\")");
        exec("insert into person (WorkingNO, Name, DepartmentNO) values (\"0001\", \"张三\", \"01\"), (\"0002\", \"李四\", \"02\")");
        exec("insert into gfdw (SupplierNo, CropName, Block) values (\"S1\", \"供方一\", 0), (\"S2\", \"停用供方\", 1)");
        exec("insert into customer (CustomerNO, CropName, Address, Contact, Contact_Tel, Tel, Email, QQ, Owner, Block)"
             " values (\"C10\", \"十号客户\", \"北京\", \"王五\", \"138\", \"010\", \"c10@x.cn\", \"12345\", \"alice\", 0)");
        exec("insert into wz (PartNumber, Name, Specification, Unit, SellingPrice, SupplierNo, encrypt, block)"
             " values (\"P1\", \"螺丝\", \"M3\", \"个\", 1.5, \"S1\", 1, 0), (\"P2\", \"螺母\", \"M4\", \"个\", 2, \"S2\", 0, 0)");
    }
    // Clears the global pointer so that it never outlives dm.
    void TearDown() override { SetDM(nullptr); }
    // Runs on the scratch database's own connection, bypassing TDM and its cache.
    void exec(const char* sql) { company.connection().exec(QString::fromUtf8(sql)); }

    // Members are built in declaration order, so the folder and database exist before dm connects,
    // and dm is destroyed first.
    testenv::ScratchProgramFolder folder;
    testenv::ScratchDatabase company;
    TDM dm;
};

}  // namespace

TEST_F(DataModule, QueryUtilities)
{
    EXPECT_TRUE(dm.IsTableExist(QStringLiteral("wz")));
    EXPECT_FALSE(dm.IsTableExist(QStringLiteral("nope")));
    // GetRecCount yields 0 rather than an error for a missing table or an invalid condition.
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("wz")), 2);
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("wz"), QStringLiteral("SellingPrice > 1.6")), 1);
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("nope")), 0);
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("wz"), QStringLiteral("no_such_column = 1")), 0);

    EXPECT_EQ(dm.GetFieldValue(QStringLiteral("wz"), QStringLiteral("Name"), QStringLiteral("PartNumber=\"P2\"")).toString(),
              QStringLiteral("螺母"));
    // No matching row gives a valid but null QVariant. An unknown column gives an invalid one, so
    // callers can tell the two apart.
    const QVariant none = dm.GetFieldValue(QStringLiteral("wz"), QStringLiteral("Name"), QStringLiteral("PartNumber=\"P9\""));
    EXPECT_TRUE(none.isValid() && none.isNull());
    EXPECT_FALSE(dm.GetFieldValue(QStringLiteral("wz"), QStringLiteral("nosuch")).isValid());

    // Each row is expected column width from GetFieldLength; an unknown field or table gives 0.
    struct Width { const char* table; const char* field; int width; } widths[] = {
        {"wz", "PartNumber", 13}, {"xsdhz", "VoucherNO", 12}, {"bm", "DepartmentNO", 2},
        {"xsd", "Quantity", 48}, {"wz", "nosuch", 0}, {"nosuch", "x", 0},
    };
    for (const Width& w : widths)
        EXPECT_EQ(dm.GetFieldLength(QString::fromLatin1(w.table), QString::fromLatin1(w.field)), w.width) << w.field;

    // The "stale" entry shows that the list is cleared before it is filled.
    QStringList list{QStringLiteral("stale")};
    // An empty condition selects every row, and "PartNumber desc" orders them as P2, P1.
    dm.GetFieldValueList(list, QStringLiteral("wz"), QStringLiteral("PartNumber"), QString(), QStringLiteral("PartNumber desc"));
    EXPECT_EQ(list, (QStringList{"P2", "P1"}));
    // Each department entry has the form "code - name", in code order.
    EXPECT_EQ(dm.GetDepartmentList(), (QStringList{"01 - 销售部", "02 - 仓库"}));
    // Both items use 个, so the distinct list has one entry. Reusing the list confirms it is
    // cleared again.
    dm.GetDistinctFieldValueList(list, QStringLiteral("wz"), QStringLiteral("Unit"));
    EXPECT_EQ(list, QStringList{"个"});
}

TEST_F(DataModule, CodeValidationMatchesWholeCodes)
{
    QString name;
    // Only C10 exists: C1 is not a customer, although "C10 - ..." starts with "C1".
    EXPECT_FALSE(dm.IsValidCustomer(QStringLiteral("C1"), &name));
    // Matching is on the whole code, not on a prefix of the cached "code - name" text.
    EXPECT_TRUE(dm.IsValidCustomer(QStringLiteral("C10"), &name));
    EXPECT_EQ(name, QStringLiteral("十号客户"));
    // C1 added after the cache was filled: found in the table, and the cache is reloaded.
    exec("insert into customer (CustomerNO, CropName) values (\"C1\", \"一号客户\")");
    // C1 is missing from the cache but present in the table, so the lookup falls back to the table
    // and reloads the cache.
    EXPECT_TRUE(dm.IsValidCustomer(QStringLiteral("C1"), &name));
    EXPECT_EQ(name, QStringLiteral("一号客户"));
    EXPECT_TRUE(dm.cache(Dictionary::Customer).names.contains(QStringLiteral("C1 - 一号客户")));
    EXPECT_TRUE(dm.IsValidCustomer(QStringLiteral("C10"), &name));
    EXPECT_EQ(name, QStringLiteral("十号客户"));
    // A code of blanks only is rejected.
    EXPECT_FALSE(dm.IsValidCustomer(QStringLiteral("  "), &name));

    QString ee, dept;
    // Fills both the staff name and the name of the staff's department: 0002 is in department 02,
    // which is 仓库.
    EXPECT_TRUE(dm.IsValidEE(QStringLiteral("0002"), &ee, &dept));
    EXPECT_EQ(ee + u'/' + dept, QStringLiteral("李四/仓库"));
    EXPECT_TRUE(dm.IsValidDept(QStringLiteral("01"), &dept));
    EXPECT_EQ(dept, QStringLiteral("销售部"));
    EXPECT_TRUE(dm.IsValidSupplier(QStringLiteral("S2"), &name));
    // S is a prefix of S1 and S2 but no whole code.
    EXPECT_FALSE(dm.IsValidSupplier(QStringLiteral("S"), &name));

    RecWZ item;
    EXPECT_TRUE(dm.IsValidPartNumber(QStringLiteral("P1"), &item));
    EXPECT_EQ(item.Name, QStringLiteral("螺丝"));
    EXPECT_DOUBLE_EQ(item.SellingPrice, 1.5);
    // With HideEncryptGoods set, P1 is still found but its details are hidden.
    CurrentUser().HideEncryptGoods = true;  // P1 is an encrypted item
    EXPECT_TRUE(dm.IsValidPartNumber(QStringLiteral("P1"), &item));
    // Name, Specification and SupplierNO are each "***", so the three joined give nine stars. The
    // key is left readable.
    EXPECT_EQ(item.Name + item.Specification + item.SupplierNO, QStringLiteral("*********"));
    EXPECT_EQ(item.PartNumber, QStringLiteral("P1"));
    EXPECT_TRUE(dm.IsValidPartNumber(QStringLiteral("P2"), &item));
    EXPECT_EQ(item.Name, QStringLiteral("螺母"));
    // A failed lookup clears the record, so nothing of the previous P2 fill remains.
    EXPECT_FALSE(dm.IsValidPartNumber(QStringLiteral("P9"), &item));
    EXPECT_TRUE(item.PartNumber.isEmpty());
}

TEST_F(DataModule, BlockedRecords)
{
    struct Case { const char* what; bool blocked; } cases[] = {
        {"item P1", false}, {"item P2 (its supplier is blocked)", true}, {"supplier S2", true},
        {"customer C10", false}, {"staff 0001", false}, {"empty item", false},
    };
    // Every call runs before the loop so that results line up with cases by index. P2's own block
    // is 0, but it counts as blocked through its supplier S2.
    const bool results[] = {dm.IsItemBlocked(QStringLiteral("P1")), dm.IsItemBlocked(QStringLiteral("P2")),
                            dm.IsSupplierBlocked(QStringLiteral("S2")), dm.IsCustomerBlocked(QStringLiteral("C10")),
                            dm.IsStaffBlocked(QStringLiteral("0001")), dm.IsItemBlocked(QString())};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(results[i], cases[i].blocked) << cases[i].what;
    // The change is made directly in the table, and IsStaffBlocked sees it at once.
    exec("update person set block = 1 where WorkingNO = \"0001\"");
    EXPECT_TRUE(dm.IsStaffBlocked(QStringLiteral("0001")));
}

TEST_F(DataModule, CustomerRecordIsMaskedWithoutTheRight)
{
    // The rows are CustomerInfo, ViewSelfCustomer, user name and whether C10 comes back masked.
    // Without CustomerInfo it is masked. With ViewSelfCustomer it is readable only when the user
    // is the owner, and C10's owner is alice.
    struct Case { bool customerInfo; bool viewSelf; const char* user; bool masked; } cases[] = {
        {true, false, "bob", false},
        {false, false, "alice", true},
        {true, true, "alice", false},  // own customer
        {true, true, "bob", true},     // someone else's customer
    };
    for (const Case& c : cases) {
        CurrentUser().CustomerInfo = c.customerInfo;
        CurrentUser().ViewSelfCustomer = c.viewSelf;
        CurrentUser().UserName = QString::fromLatin1(c.user);
        RecCustomer rec;
        // GetCustomer succeeds even when masked, and CustomerNO stays readable.
        ASSERT_TRUE(dm.GetCustomer(QStringLiteral("C10"), &rec));
        EXPECT_EQ(rec.CustomerNO, QStringLiteral("C10"));
        EXPECT_EQ(rec.CropName, c.masked ? QStringLiteral("***") : QStringLiteral("十号客户")) << c.user;
        EXPECT_EQ(rec.QQSKYPE, c.masked ? QStringLiteral("***") : QStringLiteral("12345")) << c.user;
    }
    RecCustomer none;
    EXPECT_FALSE(dm.GetCustomer(QStringLiteral("C99"), &none));
    // Each entry has the form "Contact - Address - Contact_Tel - Tel - Email".
    EXPECT_EQ(dm.GetAddressList(QStringLiteral("C10")), QStringList{QStringLiteral("王五 - 北京 - 138 - 010 - c10@x.cn")});
    EXPECT_TRUE(dm.GetAddressList(QString()).isEmpty());
}

TEST_F(DataModule, ExecSqlReportsErrorsInTheUsersLanguage)
{
    QString error;
    EXPECT_TRUE(dm.ExecSQL(QStringLiteral("update wz set Memo = \"ok\" where PartNumber = \"P1\""), &error));
    // A statement of blanks only fails.
    EXPECT_FALSE(dm.ExecSQL(QStringLiteral("   "), &error));

    // In Chinese a too-long or null column is named by its caption. When no caption is known, as
    // for DepartmentNO, the column name is used. In English, and for errors with no translation,
    // the server's text appears as "ERROR code: message".
    struct Case { const char* language; const char* sql; const char* expected; } cases[] = {
        {"CHINESE_SIMPLIFIED", "insert into wz (PartNumber, Memo) values (\"P3\", repeat(\"x\", 60))",
         "“备注”的内容太长，请缩短后再保存。"},
        {"CHINESE_SIMPLIFIED", "insert into wz (PartNumber) values (\"P1234567890123\")", "“物品代码”的内容太长，请缩短后再保存。"},
        {"CHINESE_SIMPLIFIED", "insert into xsdhz (VoucherNO) values (\"1234567890123\")", "“送货单编号”的内容太长，请缩短后再保存。"},
        {"CHINESE_SIMPLIFIED", "insert into bm (DepartmentNO) values (NULL)", "“DepartmentNO”不能为空。"},
        {"ENGLISH", "insert into wz (PartNumber) values (\"P1234567890123\")",
         "ERROR 1406: Data too long for column 'PartNumber' at row 1"},
        {"CHINESE_SIMPLIFIED", "insert into nosuch values (1)", "ERROR 1146: Table '%1.nosuch' doesn't exist"},
    };
    // A list layout tells how the user knows the Memo column of the item list.
    IniWriteIntegerIfChanged(ColWidthIniPath(), "Frmwz", "DBGrid1.Memo.OriginalIndex", 3);
    // Supplies the caption 备注 for column 3 of the list, which the layout line above maps to Memo.
    IniWriteStringIfChanged(folder.path() + QStringLiteral("CHINESE_SIMPLIFIED.ini"), "Frmwz",
                            "DBGrid1.Columns[3].Title.Caption", "备注");
    for (const Case& c : cases) {
        useLanguage(c.language);
        error.clear();
        EXPECT_FALSE(dm.ExecSQL(QString::fromUtf8(c.sql), &error)) << c.sql;
        // Only the nosuch text holds %1, which the database name fills. Expected strings without a
        // placeholder are left as they are.
        EXPECT_EQ(error, QString::fromUtf8(c.expected).arg(company.name())) << c.sql;
        // A failed statement must not leave a transaction open.
        EXPECT_FALSE(dm.dmglobal.inTransaction());
    }
    // None of the failed inserts stored a row.
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("wz")), 2);  // nothing half-written

    // One operation at a time: a statement that would open a second transaction is refused.
    useLanguage("CHINESE_SIMPLIFIED");
    // A transaction is opened from outside. ExecSQL without the third argument refuses with the
    // InTransaction text, and with true runs inside it.
    dm.dmglobal.begin();
    EXPECT_FALSE(dm.ExecSQL(QStringLiteral("delete from wz"), &error));
    EXPECT_EQ(error, TextByKey(QStringLiteral("InTransaction")));
    EXPECT_TRUE(dm.ExecSQL(QStringLiteral("delete from wz where PartNumber = \"P2\""), &error, true));
    // The rollback restores P2, so the count is 2 again.
    dm.dmglobal.rollback();
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("wz")), 2);

    // ShowDbError returns an empty text for a division-by-zero message, and returns any other
    // exception text unchanged.
    EXPECT_EQ(TDM::ShowDbError(std::runtime_error("Division by zero")), QString());
    EXPECT_EQ(TDM::ShowDbError(std::runtime_error("disk full")), QStringLiteral("disk full"));
}

TEST_F(DataModule, ToJsonAllIsValidJson)
{
    // The SQL literal puts a quote, a newline, a backslash, a slash and a tab into Memo. The JSON
    // must escape all of them, so the output holds no raw newline.
    exec("insert into xsdhz (VoucherNO, SaleDate, TotalAmount, Memo, CustomerNO) values"
         " (\"N1\", \"2026-12-13 08:00:00\", 1234.5, \"他说\\\"好\\\"\\n第二行\\\\/\\t\", NULL),"
         " (\"N2\", NULL, -0.25, NULL, \"C10\")");
    db::ResultSet rs = dm.DataFrom(QStringLiteral(
        "select VoucherNO, SaleDate, TotalAmount, TotalQuantity, Memo, CustomerNO, 7 as Seven, NULL + 1 as NoNumber"
        " from xsdhz order by VoucherNO"));
    const QString json = TDM::ToJsonAll(rs);
    EXPECT_FALSE(json.contains(u'\n'));
    const nlohmann::json doc = nlohmann::json::parse(json.toStdString());
    // The meta array holds one entry per selected column, eight in all, and the names are
    // lower-cased.
    ASSERT_EQ(doc["meta"].size(), 8u);
    EXPECT_EQ(doc["meta"][0]["name"], "voucherno");
    ASSERT_EQ(doc["data"].size(), 2u);
    const auto& row1 = doc["data"][0];
    EXPECT_EQ(row1[0], "N1");
    EXPECT_EQ(row1[1], "2026-12-13 08:00:00");
    EXPECT_DOUBLE_EQ(row1[2].get<double>(), 1234.5);
    EXPECT_TRUE(row1[3].is_number());
    EXPECT_EQ(row1[4], "他说\"好\"\n第二行\\/\t");
    // A NULL text column becomes "", and a NULL numeric expression becomes 0, so no JSON null
    // appears.
    EXPECT_EQ(row1[5], "");  // NULL text
    EXPECT_EQ(row1[6], 7);
    EXPECT_EQ(row1[7], 0);  // NULL number
    EXPECT_DOUBLE_EQ(doc["data"][1][2].get<double>(), -0.25);

    db::ResultSet empty = dm.DataFrom(QStringLiteral("select VoucherNO from xsdhz where 1 = 0"));
    // An empty result still lists its columns, with an empty data array, in compact form.
    EXPECT_EQ(TDM::ToJsonAll(empty), QStringLiteral("{\"meta\":[{\"name\":\"voucherno\"}],\"data\":[]}"));
}

TEST_F(DataModule, CategoryListsAreIndentedByLevel)
{
    // Codes have ten digits, and each level adds four spaces: 0100000000 is not indented,
    // 0101000000 gets four spaces and 0101010000 gets eight.
    exec("insert into fl (ClassificationCode, ClassificationName) values (\"0100000000\", \"五金\"), (\"0101000000\", \"螺丝\"),"
         " (\"0101010000\", \"小螺丝\")");
    exec("insert into dqfl_cus (RegionalCode, RegionName) values (\"0100000000\", \"华北\"), (\"0101000000\", \"北京\")");
    QStringList desc, codes;
    ASSERT_TRUE(dm.InitItemsCategory(desc, codes));
    EXPECT_EQ(desc, (QStringList{"五金", "    螺丝", "        小螺丝"}));
    EXPECT_EQ(codes, (QStringList{"0100000000", "0101000000", "0101010000"}));
    desc.clear();
    codes.clear();
    ASSERT_TRUE(dm.InitCustomerCategory(desc, codes));
    // The region list starts with a root entry of code 0000000000. That is why 华北 is indented once
    // and 北京 twice.
    EXPECT_EQ(desc.mid(desc.size() - 2), (QStringList{"    华北", "        北京"}));
    EXPECT_EQ(codes.first(), QStringLiteral("0000000000"));  // regions keep their root

    exec("update wz set ClassificationCode = \"0101000000\" where PartNumber = \"P1\"");
    // Returns the name of the item's classification, or an empty text for an unknown item.
    EXPECT_EQ(dm.GetItemClassInfo(QStringLiteral("P1")), QStringLiteral("螺丝"));
    EXPECT_EQ(dm.GetItemClassInfo(QStringLiteral("P9")), QString());
}

// Text from outside reaches SQL only escaped: every string of a small injection corpus goes in
// through the operations that build statements from text and comes back unchanged.
class InjectionCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(InjectionCorpus, OperationsReadBackEveryStringUnchanged)
{
    testenv::ScratchProgramFolder folder;
    useLanguage("CHINESE_SIMPLIFIED");
    // The same corpus runs on a utf8mb4 and on a gbk database.
    testenv::ScratchDatabase company(QString::fromLatin1(GetParam()));
    folder.writeStockIni(company.params());
    TDM dm;
    ASSERT_TRUE(dm.ConnectDB());
    SetDM(&dm);
    CurrentUser() = RecUSER{};
    // CustomerInfo is set so that GetCustomer returns unmasked names, which can be compared with
    // what went in.
    CurrentUser().CustomerInfo = true;

    // Short strings fit the 6-character codes; each one also names the customer.
    const QStringList corpus = {
        QStringLiteral("a'b"), QStringLiteral("c\"d"), QStringLiteral("e\\f"), QStringLiteral("\\'"),
        QString::fromLatin1("\xbf'"), QString::fromLatin1("\xbf\\'"), QStringLiteral("x' --"), QStringLiteral("/*y"),
        QStringLiteral("#z"), QStringLiteral("%_"), QStringLiteral("n") + QChar(0) + QStringLiteral("m"), QStringLiteral("中'文"),
    };
    int n = 0;
    for (const QString& code : corpus) {
        // Each name wraps the code between text and a tail that would end the statement if it were
        // not escaped.
        const QString name = QStringLiteral("名称 ") + code + QStringLiteral(" \"); drop table wz; --");
        QString error;
        // The address holds the code itself so that it can be read back unchanged.
        ASSERT_TRUE(dm.ExecSQL(QStringLiteral("insert into customer (CustomerNO, CropName, Address) values (\"%1\", \"%2\", \"%3\")")
                                   .arg(EscapeSQL(code), EscapeSQL(name), EscapeSQL(code)),
                               &error))
            << error.toStdString();
        // Items are numbered P1, P2 and so on, and the same n becomes the sale price. That lets
        // each price be traced to its loop pass.
        const QString part = QStringLiteral("P%1").arg(++n);
        ASSERT_TRUE(dm.ExecSQL(QStringLiteral("insert into wz (PartNumber, Name) values (\"%1\", \"%2\")").arg(part, EscapeSQL(name))));
        ASSERT_TRUE(dm.ExecSQL(QStringLiteral("insert into cus_wz (CustomerNO, PartNumber, SalePrice) values (\"%1\", \"%2\", %3)")
                                   .arg(EscapeSQL(code), part)
                                   .arg(n)));

        QString found;
        EXPECT_TRUE(dm.IsValidCustomer(code, &found)) << code.toStdString();
        EXPECT_EQ(found, name);
        RecCustomer customer;
        ASSERT_TRUE(dm.GetCustomer(code, &customer)) << code.toStdString();
        EXPECT_EQ(customer.CropName, name);
        EXPECT_EQ(customer.Address, code);
        EXPECT_FALSE(dm.IsCustomerBlocked(code));
        EXPECT_EQ(dm.GetAddressList(code).size(), 1);
        double fc = -1, price = -1;
        // Only the price is compared; fc is filled but not checked here.
        EXPECT_TRUE(dm.GetCus_Price(code, part, &fc, &price)) << code.toStdString();
        EXPECT_DOUBLE_EQ(price, n);
        RecWZ item;
        EXPECT_TRUE(dm.IsValidPartNumber(part, &item));
        EXPECT_EQ(item.Name, name);
        EXPECT_EQ(dm.GetRecCount(QStringLiteral("customer"), QStringLiteral("CropName = \"%1\"").arg(EscapeSQL(name))), 1);
        // The key is passed raw, so GetFieldValueByKey must escape it itself.
        EXPECT_EQ(dm.GetFieldValueByKey(QStringLiteral("customer"), QStringLiteral("CropName"), QStringLiteral("CustomerNO"), code)
                      .toString(),
                  name);
    }
    // A key that matches no row gives null; a name that cannot be a column never reaches the server.
    EXPECT_TRUE(dm.GetFieldValueByKey(QStringLiteral("customer"), QStringLiteral("CropName"), QStringLiteral("CustomerNO"),
                                      QStringLiteral("\" or \"1\"=\"1"))
                    .isNull());
    // Backticks in the field name make it no single column. The call returns an invalid QVariant
    // instead of running.
    EXPECT_FALSE(dm.GetFieldValueByKey(QStringLiteral("customer"), QStringLiteral("CropName`,`Address"),
                                       QStringLiteral("CustomerNO"), corpus[0])
                     .isValid());
    // Nothing was dropped or changed on the way.
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("customer")), corpus.size());
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("wz")), corpus.size());
    EXPECT_FALSE(dm.IsValidCustomer(QStringLiteral("' or '1'='1")));
    // A head typed by the user cannot change the numbering statement.
    EXPECT_EQ(dm.GetNewNO(QStringLiteral("customer"), QStringLiteral("CustomerNO"), true, QStringLiteral("'\"")),
              QStringLiteral("'\"0001"));
    // Clears the global before the local dm is destroyed.
    SetDM(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Charsets, InjectionCorpus, ::testing::Values("utf8mb4", "gbk"));

// ---------------------------------------------------------------- a lost connection

namespace {

// Ends the data module's connection from another connection, as a server restart or an
// administrator does, and waits until the server has really closed it.
void killConnectionOf(TDM& dm, db::Connection& other)
{
    // Reads the id on the module's own connection before killing it from the other one. It then
    // polls processlist for up to 100 × 50 ms, five seconds, until the id is gone.
    const QString id = dm.dmglobal.scalar(QStringLiteral("SELECT CONNECTION_ID()"));
    other.exec(QStringLiteral("KILL CONNECTION %1").arg(id));
    for (int i = 0; i < 100 && other.scalar(QStringLiteral("select count(*) from information_schema.processlist where id=%1").arg(id)) != QLatin1String("0"); ++i)
        QThread::msleep(50);
}

// Takes connection id, connection charset, sql_mode and current database in one query, so the
// state before and after a reopen can be compared.
struct SessionState {
    QString id, charset, sqlMode, database;
    static SessionState of(db::Connection& c)
    {
        db::ResultSet rs = c.query(QStringLiteral(
            "select connection_id(), @@character_set_connection, @@session.sql_mode, database()"));
        rs.next();
        return {rs.text(0), rs.text(1), rs.text(2), rs.text(3)};
    }
};

// The same on a company database of each character set the program meets.
class DataModuleOnCharset : public DataModule, public ::testing::WithParamInterface<const char*> {
protected:
    // The suite parameter becomes the charset of the scratch database; the module's connection
    // charset is expected to stay utf8mb4.
    DataModuleOnCharset() : DataModule(QString::fromLatin1(GetParam())) {}
};

// The start of a text by key, before its first placeholder.
QString textBefore(const char* key)
{
    const QString text = TextByKey(QString::fromLatin1(key));
    // When the text has no '%', indexOf gives -1 and left(-1) returns the whole text. The result
    // is a prefix that can be compared whatever the server wrote.
    return text.left(text.indexOf(u'%'));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Charsets, DataModuleOnCharset, ::testing::Values("utf8mb4", "gbk"));

// Outside a transaction the next statement reopens the connection with the session as it was
// set at connect, once, and runs; a write is neither lost nor doubled.
TEST_P(DataModuleOnCharset, ReconnectsOutsideATransactionAfterTheConnectionIsKilled)
{
    // Made through the database's own connection, so the module has no cached view of it.
    exec("create table tally (n int primary key)");
    const SessionState before = SessionState::of(dm.dmglobal);
    // Even on a gbk database the session charset is utf8mb4, and every reopen must restore it.
    ASSERT_EQ(before.charset, QStringLiteral("utf8mb4"));
    const struct {
        const char* name;
        bool writes;
        std::function<bool(int n)> action;  // n: a new number for the writes
    } cases[] = {
        {"read", false, [this](int) { return dm.GetRecCount(QStringLiteral("wz")) == 2; }},
        {"write in its own transaction", true,
         [this](int n) { return dm.ExecSQL(QStringLiteral("insert into tally values (%1)").arg(n)); }},
        {"write without a transaction", true,
         [this](int n) { return dm.ExecSQL(QStringLiteral("insert into tally values (%1)").arg(n), true); }},
        {"customer record", false, [this](int) {
             CurrentUser().CustomerInfo = true;
             RecCustomer rec;
             return dm.GetCustomer(QStringLiteral("C10"), &rec) && rec.CropName == QStringLiteral("十号客户");
         }},
        {"statement of a window", false, [this](int) {
             db::ResultSet rs = dm.DataFrom(QStringLiteral("select Name from wz where PartNumber = \"P2\""));
             return rs.next() && rs.text(0) == QStringLiteral("螺母");
         }},
        // The handle is already gone (as after a failed reopen) when the next statement is written.
        {"escaped lookup after ping found the connection gone", false, [this](int) {
             // After the kill, ping reports the connection gone, yet isOpen still says open. The
             // following table check and escaped lookup must still succeed by reopening.
             return !dm.dmglobal.ping() && dm.dmglobal.isOpen() && dm.IsTableExist(QStringLiteral("tally"))
                    && dm.GetFieldValue(QStringLiteral("wz"), QStringLiteral("Name"), QStringLiteral("PartNumber=\"") + EscapeSQL(QStringLiteral("P1")) + u'"').toString() == QStringLiteral("螺丝");
         }},
    };
    int writes = 0;
    // The case index is the number written by the write cases, so they insert 1 and 2.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        // Taken before the kill, so that a new id afterwards proves the connection was reopened.
        const QString oldId = SessionState::of(dm.dmglobal).id;
        killConnectionOf(dm, company.connection());
        EXPECT_TRUE(c.action(i)) << c.name;
        writes += c.writes ? 1 : 0;
        const SessionState after = SessionState::of(dm.dmglobal);
        EXPECT_NE(after.id, oldId) << c.name;
        EXPECT_EQ(after.charset, before.charset) << c.name;
        EXPECT_EQ(after.sqlMode, before.sqlMode) << c.name;
        EXPECT_EQ(after.database, company.name()) << c.name;
    }
    // Each write case must have stored exactly one row: a resent write would give more, a lost one
    // fewer.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from tally")).toInt(), writes);
}

// Inside a transaction nothing is reopened: the loss is reported in the user's language, no
// later statement of the operation runs on its own in a new connection, and once the operation
// has ended the connection is reopened with nothing of the transaction stored.
TEST_P(DataModuleOnCharset, ConnectionLostInsideATransactionIsReportedAndRolledBack)
{
    QString error;
    {
        // The guard ends the transaction at the end of the block, because commit below throws.
        db::Transaction transaction(dm.dmglobal);
        // The third argument true runs the statement inside the open transaction.
        ASSERT_TRUE(dm.ExecSQL(QStringLiteral("insert into bm (DepartmentNO, DepartmentName) values (\"03\", \"三部\")"), &error, true));
        killConnectionOf(dm, company.connection());
        EXPECT_FALSE(dm.ExecSQL(QStringLiteral("insert into bm (DepartmentNO, DepartmentName) values (\"04\", \"四部\")"), &error, true));
        ASSERT_FALSE(textBefore("DbConnectionLost").isEmpty());
        EXPECT_TRUE(error.startsWith(textBefore("DbConnectionLost"))) << error.toStdString();
        // The connection is not reopened while the transaction lasts, so nothing runs outside it.
        EXPECT_TRUE(dm.dmglobal.inTransaction());
        EXPECT_FALSE(dm.dmglobal.isOpen());
        EXPECT_FALSE(dm.ExecSQL(QStringLiteral("insert into bm (DepartmentNO, DepartmentName) values (\"05\", \"五部\")"), &error, true));
        // Without the flag the statement is refused with the InTransaction text rather than the
        // loss text.
        EXPECT_FALSE(dm.ExecSQL(QStringLiteral("insert into bm (DepartmentNO, DepartmentName) values (\"06\", \"六部\")"), &error));
        EXPECT_EQ(error, TextByKey(QStringLiteral("InTransaction")));
        EXPECT_THROW(transaction.commit(), db::DbError);
    }
    EXPECT_FALSE(dm.dmglobal.inTransaction());
    EXPECT_TRUE(dm.dmglobal.isOpen()) << "callers that ask first must not give up: the next statement reopens it";
    // Row 03, inserted before the kill, was not stored, so only the two seeded departments remain.
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("bm")), 2);
    EXPECT_EQ(dm.GetDepartmentList(), (QStringList{"01 - 销售部", "02 - 仓库"}));
    // Inserting 03 again succeeds, which confirms nothing of the transaction was kept.
    EXPECT_TRUE(dm.ExecSQL(QStringLiteral("insert into bm (DepartmentNO, DepartmentName) values (\"03\", \"三部\")"), &error))
        << error.toStdString();
}

// A statement cut off while the server runs it (its connection killed): a read is simply run
// again on a reopened connection; a write is not, since on a MyISAM table part of it may already
// be stored, and the operator is told that whether it was saved is unknown.
TEST_F(DataModule, AStatementCutOffWhileItRunsIsSentAgainOnlyWhenItChangesNothing)
{
    ASSERT_FALSE(textBefore("DbOutcomeUnknown").isEmpty());
    // MyISAM keeps each row it has changed even if the statement is cut off. sleep(0.25) per row
    // makes six rows take about 1.5 s.
    exec("create table slow (n int primary key, hits int not null) engine=MyISAM");
    exec("insert into slow values (1, 0), (2, 0), (3, 0), (4, 0), (5, 0), (6, 0)");
    const struct {
        const char* name;
        const char* sql;
        std::function<bool(const QString& sql, QString* error)> run;
        bool succeeds;
    } cases[] = {
        {"read", "select count(*) from slow where sleep(0.25) = 0", [this](const QString& sql, QString*) {
             db::ResultSet rs = dm.DataFrom(sql);
             return rs.next() && rs.text(0) == QStringLiteral("6");
         }, true},
        {"write", "update slow set hits = hits + 1 where sleep(0.25) = 0", [this](const QString& sql, QString* error) {
             return dm.ExecSQL(sql, error, true);
         }, false},
    };
    for (const auto& c : cases) {
        const QString id = dm.dmglobal.scalar(QStringLiteral("SELECT CONNECTION_ID()"));
        // Watches on its own connection for up to 200 × 20 ms until the statement appears. It
        // matches the first 12 characters of the SQL, for example "update slow ". It then waits
        // 500 ms, about two rows, before killing.
        std::thread killer([&] {
            db::Connection admin;
            admin.open(company.params());
            const QString running = QStringLiteral("select count(*) from information_schema.processlist where id=%1 and info like '%2%'")
                                        .arg(id, QString::fromLatin1(c.sql).left(12));
            for (int i = 0; i < 200 && admin.scalar(running) != QLatin1String("1"); ++i)
                QThread::msleep(20);
            QThread::msleep(500);  // two of the six rows done
            admin.exec(QStringLiteral("KILL CONNECTION %1").arg(id));
        });
        QString error;
        bool ok = false;
        // A DbError that escapes the call is turned into its text, as the workstation would show
        // it.
        try {
            ok = c.run(QString::fromLatin1(c.sql), &error);
        } catch (const db::DbError& e) {
            error = TDM::ShowDbError(e);
        }
        // Joined before the checks, so the kill has happened whatever the outcome.
        killer.join();
        EXPECT_EQ(ok, c.succeeds) << c.name << ": " << error.toStdString();
        if (!c.succeeds)
            EXPECT_TRUE(error.startsWith(textBefore("DbOutcomeUnknown"))) << c.name << ": " << error.toStdString();
    }
    // max(hits) of 1 shows that no row was updated twice, so the write was not sent again. A sum
    // under 6 shows it really was cut off.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select max(hits) from slow")), QStringLiteral("1"))
        << "the write was applied twice to some rows";
    EXPECT_LT(company.connection().scalar(QStringLiteral("select sum(hits) from slow")).toInt(), 6);
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("slow")), 6);
}

// A database failure that is about the connection (lost, refused, no server, a server shutting
// down) is told in the user's words; a statement whose outcome the loss left open says so.
TEST(TDM, ConnectionFailuresAreToldInTheUsersLanguage)
{
    testenv::ScratchProgramFolder folder;
    // Each row is an error code, whether its outcome is unknown, and the text key expected.
    const struct {
        unsigned int code;
        bool outcomeUnknown;
        const char* key;  // nullptr: the server's own words
    } cases[] = {
        {2006, false, "DbConnectionLost"},
        {2013, false, "DbConnectionLost"},
        {2003, false, "DbConnectionLost"},
        {2002, false, "DbConnectionLost"},  // no server on the local socket
        {2005, false, "DbConnectionLost"},  // unknown host
        {1053, false, "DbConnectionLost"},  // server shutdown in progress
        {1927, false, "DbConnectionLost"},
        {2013, true, "DbOutcomeUnknown"},
        {1927, true, "DbOutcomeUnknown"},
        {1062, false, nullptr},
    };
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        useLanguage(language);
        ASSERT_FALSE(textBefore("DbOutcomeUnknown").isEmpty()) << language;
        // The two texts must differ, or the cases with the unknown-outcome flag would prove
        // nothing.
        ASSERT_NE(textBefore("DbOutcomeUnknown"), textBefore("DbConnectionLost")) << language;
        for (const auto& c : cases) {
            db::DbError error(c.code, QStringLiteral("server words"));
            // The same code 2013 must give a different text once the outcome flag is set.
            error.setOutcomeUnknown(c.outcomeUnknown);
            // For example 1062 gives "ERROR 1062: server words". Keyed texts take this plain text
            // as their only argument.
            const QString plain = QStringLiteral("ERROR %1: server words").arg(c.code);
            const QString expected = c.key ? FormatText(TextByKey(QString::fromLatin1(c.key)), {plain}) : plain;
            EXPECT_EQ(TDM::ShowDbError(error), expected) << language << " " << c.code;
        }
    }
}

namespace {

// A MariaDB server of its own (scripts/dbserver on a scratch folder) for the test that stops and
// starts its server: the shared test server keeps serving the tests that run beside it.
class OwnServer {
public:
    OwnServer()
    {
        // Available only if mariadbd is found in /usr/sbin or /usr/bin, the scratch folder exists
        // and the start script succeeds.
        m_available = !QStandardPaths::findExecutable(QStringLiteral("mariadbd"),
                                                     {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}).isEmpty()
                     && m_dir.isValid() && run(QStringLiteral("start"));
    }
    ~OwnServer()
    {
        // Stops only a server this object started.
        if (m_available)
            run(QStringLiteral("stop"));
    }
    bool available() const { return m_available; }
    bool run(const QString& command)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The script gets the scratch folder through SONGDA_DB_DIR, and /usr/sbin is added to PATH
        // for the server program.
        env.insert(QStringLiteral("SONGDA_DB_DIR"), m_dir.path());
        env.insert(QStringLiteral("PATH"), env.value(QStringLiteral("PATH")) + QStringLiteral(":/usr/sbin"));
        // On the first start no port is passed, and the port chosen is read back afterwards. Later
        // runs pass that port so that a restarted server is reached by the same ini.
        if (m_port > 0)
            env.insert(QStringLiteral("SONGDA_DB_PORT"), QString::number(m_port));  // the same port again
        else
            env.remove(QStringLiteral("SONGDA_DB_PORT"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {QStringLiteral(SONGDA_SOURCE_DIR "/scripts/dbserver"), command});
        // Waits up to 180 s. A timeout, crash or non-zero exit counts as failure, and the script's
        // stderr is printed.
        const bool ok = p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok)
            std::cerr << p.readAllStandardError().toStdString();
        if (ok && m_port == 0)
            m_port = readText(QStringLiteral("port")).toUInt();
        return ok;
    }
    QString socket() const { return m_dir.filePath(QStringLiteral("mysqld.sock")); }
    db::ConnectParams params(const QString& database) const
    {
        db::ConnectParams p;
        p.host = QStringLiteral("127.0.0.1");
        p.port = m_port;
        p.user = QStringLiteral("root");
        p.password = readText(QStringLiteral("root_password"));
        p.database = database;
        return p;
    }

private:
    QString readText(const QString& name) const
    {
        QFile f(m_dir.filePath(name));
        // An absent file gives an empty text, so port and password fall back to 0 and empty.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
    QTemporaryDir m_dir;
    unsigned int m_port = 0;
    bool m_available = false;
};

}  // namespace

// The server restarts while the workstation is open: the statements during the restart fail
// with a message, the first one after it works on a reopened connection.
TEST(TDMReconnect, WorksAgainAfterTheServerRestarts)
{
    OwnServer server;
    if (!server.available())
        GTEST_SKIP() << "no MariaDB server program to start a private server with";
    {
        // Opened inside the block so that the admin session is closed before the server is
        // stopped.
        db::Connection admin;
        admin.open(server.params(QString()));
        admin.exec(QStringLiteral("create database restart_test character set utf8mb4"));
        admin.exec(QStringLiteral("create table restart_test.tally (n int primary key, note varchar(20))"));
    }
    testenv::ScratchProgramFolder folder;
    useLanguage("CHINESE_SIMPLIFIED");
    folder.writeStockIni(server.params(QStringLiteral("restart_test")));
    TDM dm;
    ASSERT_TRUE(dm.ConnectDB());
    SetDM(&dm);
    // A second workstation on the same server through its local socket (its failures have other numbers).
    TDM local;
    // The second module reaches the server through the socket file instead of TCP, so its failures
    // come with other error codes.
    db::ConnectParams socketParams = server.params(QStringLiteral("restart_test"));
    socketParams.host.clear();
    socketParams.unixSocket = server.socket();
    // This module opens dmglobal directly rather than through ConnectDB.
    local.dmglobal.open(socketParams);
    QString error;
    EXPECT_TRUE(dm.ExecSQL(QStringLiteral("insert into tally values (1, \"开始\")"), &error)) << error.toStdString();

    ASSERT_TRUE(server.run(QStringLiteral("stop")));
    // While the server is down, the statement fails with the connection-lost text.
    EXPECT_FALSE(dm.ExecSQL(QStringLiteral("insert into tally values (2, \"停机\")"), &error));
    EXPECT_TRUE(error.startsWith(textBefore("DbConnectionLost"))) << error.toStdString();
    // Counting fails quietly while the server is down and yields 0, not the stored row.
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("tally")), 0);
    EXPECT_FALSE(local.ExecSQL(QStringLiteral("insert into tally values (2, \"停机\")"), &error));
    EXPECT_TRUE(error.startsWith(textBefore("DbConnectionLost"))) << error.toStdString();
    // IsTableExist also yields false when the server cannot be reached.
    EXPECT_FALSE(local.IsTableExist(QStringLiteral("tally")));

    // Starts on the same port and folder, so the stored row 1 is still there.
    ASSERT_TRUE(server.run(QStringLiteral("start")));
    EXPECT_TRUE(dm.ExecSQL(QStringLiteral("insert into tally values (3, \"重启后\")"), &error)) << error.toStdString();
    // Rows 1 and 3 are stored; row 2 never reached the server.
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("tally")), 2);
    EXPECT_EQ(dm.GetFieldValue(QStringLiteral("tally"), QStringLiteral("note"), QStringLiteral("n=3")).toString(),
              QStringLiteral("重启后"));
    const SessionState session = SessionState::of(dm.dmglobal);
    EXPECT_EQ(session.charset, QStringLiteral("utf8mb4"));
    EXPECT_EQ(session.database, QStringLiteral("restart_test"));
    // ANSI_QUOTES must stay off, since the module's statements quote text with double quotes.
    EXPECT_FALSE(session.sqlMode.contains(QLatin1String("ANSI_QUOTES")));
    // The socket module must reopen as well.
    EXPECT_TRUE(local.ExecSQL(QStringLiteral("insert into tally values (4, \"本机\")"), &error)) << error.toStdString();
    EXPECT_EQ(dm.GetRecCount(QStringLiteral("tally")), 3);
    // Clears the global before dm is destroyed.
    SetDM(nullptr);
}
