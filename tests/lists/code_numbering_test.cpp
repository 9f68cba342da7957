// The codes proposed for new items, customers, suppliers, departments and employees on a real
// company database, and the numbering options written to a real stock.ini.
#include "core/app_paths.h"
#include "core/code_numbering.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Each test starts and ends with default ProcessOptions, so numbering rules that one test changes,
// as OptionsAreWrittenAndReadBack does through the save calls, do not carry into the next test.
class CodeNumberingDb : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        Options() = ProcessOptions{};
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ASSERT_TRUE(connectCompany());
    }
    void TearDown() override
    {
        SetDM(nullptr);
        Options() = ProcessOptions{};
    }
    void exec(const QString& sql) { company.connection().exec(sql); }
};

}  // namespace

TEST_F(CodeNumberingDb, ItemCodesByRule)
{
    // Two 13-digit codes of class 0100000000 have serials 7 and 12, so the fixed serial proposes
    // 0100000000013; the 11-digit 01000000009 is not full width and is ignored. The free serial
    // appends 13 to the class without padding, giving 010000000013. 0200000000999 belongs to
    // another class.
    exec(QStringLiteral("insert into wz (PartNumber) values ('0100000000007'),('0100000000012'),('01000000009'),"
                        "('0200000000999'),('A0099')"));
    // seedRow feeds AutoPartNumberIncBy: 0 takes last as the seed and 1 takes current. With rule
    // 2, seed A0099 gives A0100 and seed X1 gives X2. An empty expected value means no code is
    // proposed.
    struct Case {
        const char* name;
        bool enabled;
        int rule;
        int seedRow;
        const char* last;
        const char* current;
        const char* expected;
    } cases[] = {
        {"class + fixed serial: only full-width codes of the class count", true, 0, 0, "", "", "0100000000013"},
        {"class + free serial", true, 1, 0, "", "", "010000000013"},
        {"successor of the last row", true, 2, 0, "A0099", "X1", "A0100"},
        {"successor of the current row", true, 2, 1, "A0099", "X1", "X2"},
        {"successor skips codes in use (the list may be sorted by price)", true, 2, 0, "0100000000006", "", "0100000000008"},
        {"successor skips codes in use, several", true, 2, 1, "", "0100000000011", "0100000000013"},
        {"EAN-13 of the last row", true, 3, 0, "6901234567892", "", "6901234567908"},
        {"EAN-13 of a twelve-digit seed", true, 3, 0, "000000000009", "", "0000000000109"},
        {"EAN-13 rule, short seed", true, 3, 0, "A100", "", "A101"},
        {"EAN-13 rule, letters", true, 3, 0, "69012345678AB", "", "69012345679AB"},
        {"empty list", true, 2, 0, "", "", ""},
        {"empty list, EAN-13", true, 3, 1, "", "", ""},
        {"seed without digits", true, 2, 0, "ABC", "", ""},
        {"not generated", true, -1, 0, "A0099", "", ""},
        {"unknown rule", true, 7, 0, "A0099", "", ""},
        {"switched off", false, 2, 0, "A0099", "", ""},
    };
    // Each case builds fresh options. The error must stay empty even when no code is proposed, so
    // an empty seed, a seed without digits, rule -1, an unknown rule or the switch being off all
    // count as "no proposal", not as a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions o;
        o.AutoPartNumber = c.enabled;
        o.AutoPartNumberMode = c.rule;
        o.AutoPartNumberIncBy = c.seedRow;
        QString error;
        // The context holds the class code, then the code of the list's last row, then the code of
        // the current row.
        const codes::ItemCodeContext context{QStringLiteral("0100000000"), QLatin1String(c.last), QLatin1String(c.current)};
        EXPECT_EQ(codes::ProposeItemCode(dm, o, context, &error), QLatin1String(c.expected));
        EXPECT_TRUE(error.isEmpty());
    }
}

TEST_F(CodeNumberingDb, CustomerSupplierDepartmentAndEmployeeNumbers)
{
    // 000007 seeds the six-digit serial (giving 000008); C0099 is not six digits and does not
    // count; 12 is the number the successor of 11 has to pass over, giving 13.
    exec(QStringLiteral("insert into customer (CustomerNO) values ('000007'),('C0099'),('12')"));
    // 000041 makes the supplier serial 000042, and also makes the successor of 000040 skip to
    // 000042.
    exec(QStringLiteral("insert into gfdw (SupplierNo) values ('000041')"));
    exec(QStringLiteral("insert into bm (DepartmentNO) values ('07')"));
    exec(QStringLiteral("insert into person (WorkingNO, DepartmentNO) values ('0009','07')"));
    struct Case {
        const char* name;
        bool supplier;
        bool enabled;
        int rule;
        const char* last;
        const char* expected;
    } cases[] = {
        {"customer serial: six-digit numbers only", false, true, 0, "C0099", "000008"},
        {"customer successor", false, true, 1, "C0099", "C0100"},
        {"customer successor widens", false, true, 1, "C9999", "C10000"},
        // The list's last row may be sorted by name, or C9999 may stay after C10000 in text order:
        // a number in use is passed over.
        {"customer successor skips numbers in use", false, true, 1, "11", "13"},
        {"customer, empty list", false, true, 1, "", ""},
        {"customer not generated", false, true, -1, "C0099", ""},
        {"customer switched off", false, false, 0, "C0099", ""},
        {"supplier serial", true, true, 0, "", "000042"},
        {"supplier successor", true, true, 1, "S-009", "S-010"},
        {"supplier unknown rule", true, true, 5, "S-009", ""},
        {"supplier successor skips numbers in use", true, true, 1, "000040", "000042"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions o;
        // Both switches and both modes are set from the case, so one table drives either proposer;
        // c.supplier picks which one is called.
        o.AutoCustomerNO = o.AutoSupplierNO = c.enabled;
        o.AutoCustomerNOMode = o.AutoSupplierNOMode = c.rule;
        const QString proposed = c.supplier ? codes::ProposeSupplierNo(dm, o, QLatin1String(c.last))
                                            : codes::ProposeCustomerNo(dm, o, QLatin1String(c.last));
        EXPECT_EQ(proposed, QLatin1String(c.expected));
    }
    // Department and working numbers take no options and keep the stored width: 07 becomes 08, and
    // 0009 becomes 0010.
    EXPECT_EQ(codes::ProposeDepartmentNo(dm), QStringLiteral("08"));
    EXPECT_EQ(codes::ProposeWorkingNo(dm), QStringLiteral("0010"));

    // A database error gives no code and the user's text.
    exec(QStringLiteral("drop table bm"));
    QString error;
    // With the table dropped, the query fails: the result is an empty code and the error text is
    // filled in.
    EXPECT_EQ(codes::ProposeDepartmentNo(dm, &error), QString());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(CodeNumberingDb, OptionsAreWrittenAndReadBack)
{
    QString error;
    ASSERT_TRUE(codes::SaveItemNumbering(3, 1, &error)) << error.toStdString();
    ASSERT_TRUE(codes::SaveCustomerNumbering(-1, &error));
    ASSERT_TRUE(codes::SaveSupplierNumbering(0, &error));
    // Each value is read with a default of 99, so a key that was never written shows as 99 instead
    // of matching an expected value.
    const IniFile file(StockIniPath());
    EXPECT_EQ(file.readInteger(ini::Switch, QStringLiteral("AutoPartNumberMode"), 99), 3);
    EXPECT_EQ(file.readInteger(ini::Switch, QStringLiteral("AutoPartNumberIncBy"), 99), 1);
    EXPECT_EQ(file.readInteger(ini::Switch, QStringLiteral("AutoCustomerNOMode"), 99), -1);
    EXPECT_EQ(file.readInteger(ini::Switch, QStringLiteral("AutoSupplierNOMode"), 99), 0);
    // Saving also updates the live Options(), so the running program sees the new rules without
    // rereading stock.ini.
    EXPECT_EQ(Options().AutoPartNumberMode, 3);
    EXPECT_EQ(Options().AutoPartNumberIncBy, 1);
    EXPECT_EQ(Options().AutoCustomerNOMode, -1);
    EXPECT_EQ(Options().AutoSupplierNOMode, 0);
    // The switches stay on: "not generated" is a rule, not the switch.
    EXPECT_TRUE(Options().AutoCustomerNO);
    // The connection settings are untouched.
    EXPECT_FALSE(file.readString(ini::Database, QStringLiteral("DatabaseName"), QString()).isEmpty());
}
