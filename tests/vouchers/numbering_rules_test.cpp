// The numbers proposed when a delivery note is started, under each numbering rule, and the
// numbering dialog's live example, OK and Cancel, against a real company database.
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/session.h"
#include "core/settings.h"
#include "support/test_env.h"
#include "vouchers/voucher_numbering.h"

#include <gtest/gtest.h>

namespace {

// Each test runs with default process options and a fixed business date, so the date-based rules
// always propose the same numbers.
class NumberingRules : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // The options are reset here and again in TearDown, so a rule set by one case or test does
        // not carry into the next one.
        Options() = ProcessOptions{};
        ASSERT_TRUE(connectCompany());
        // With 3 May 2017, rule 1 numbers begin with 20170503, and rule 4 puts that date after its
        // prefix.
        BusinessDate() = QDateTime(QDate(2017, 5, 3), QTime(9, 30));
    }
    void TearDown() override
    {
        SetDM(nullptr);
        Options() = ProcessOptions{};
    }

    // Stored notes, entered one minute apart in list order.
    void setNotes(const QStringList& numbers)
    {
        // xsdhz is emptied first, so only the listed numbers take part in the proposal.
        company.connection().exec(QStringLiteral("delete from xsdhz"));
        // Each note is entered one minute after the previous one, so the last number in the list
        // has the latest OperatDate. In {DN-2017/099, DN-2017/045}, the second note is entered at
        // 00:01 and is the one rule 2 follows.
        int minute = 0;
        for (const QString& no : numbers)
            company.connection().exec(
                QStringLiteral("insert into xsdhz (VoucherNO, OperatDate) values (\"%1\", '2017-05-01' + interval %2 minute)")
                    .arg(company.connection().escape(no))
                    .arg(minute++));
    }
};

}  // namespace

// Every case expects New, Copy and Offset to propose the same number, and Edit to return the
// number it was given whatever the rule.
TEST_F(NumberingRules, NewCopyAndOffsetProposeTheNumberOfTheRuleEditKeepsTheStoredOne)
{
    struct Case {
        const char* name;
        // Rules in use: 0 typed by the user, 1 date and serial, 2 successor of the last note, 3
        // prefix and serial, 4 second prefix, date and serial, and 9 as an unknown value.
        int rule;
        QString prefix, prefix1;
        QStringList stored;  // the last one is the most recently entered
        // An empty expected number means no proposal. That is the result for rule 0, for an
        // unknown rule, and for rule 2 with no last note or a last note without digits.
        QString expected;
    } cases[] = {
        {"date and serial after the day's highest", 1, {}, {},
         {QStringLiteral("201705030007"), QStringLiteral("201705020019")}, QStringLiteral("201705030008")},
        {"date and serial on a day without notes", 1, {}, {}, {QStringLiteral("201705020019")},
         QStringLiteral("201705030001")},
        {"a number one character short is ignored", 1, {}, {}, {QStringLiteral("20170503001")},
         QStringLiteral("201705030001")},
        {"prefix and serial, first note", 3, QStringLiteral("SH"), {}, {}, QStringLiteral("SH0000000001")},
        {"prefix and serial after its highest", 3, QStringLiteral("SH"), {},
         {QStringLiteral("SH0000000041"), QStringLiteral("SX0000000099")}, QStringLiteral("SH0000000042")},
        {"prefix with a quote", 3, QStringLiteral("S\"H"), {}, {QStringLiteral("S\"H000000009")},
         QStringLiteral("S\"H000000010")},
        {"prefix, date and serial", 4, {}, QStringLiteral("DN"), {QStringLiteral("DN2017050207")},
         QStringLiteral("DN2017050301")},
        {"successor of the last note", 2, {}, {}, {QStringLiteral("DN-2017/099"), QStringLiteral("DN-2017/045")},
         QStringLiteral("DN-2017/046")},
        {"last note without digits", 2, {}, {}, {QStringLiteral("DN-2017/045"), QStringLiteral("ABC")}, QString()},
        {"no notes yet", 2, {}, {}, {}, QString()},
        {"typed by the user", 0, {}, {}, {QStringLiteral("201705030007")}, QString()},
        {"unknown rule", 9, {}, {}, {QStringLiteral("201705030007")}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options().AutoVoucherNO_XSCKD = c.rule;
        Options().AutoVoucherPrefix_XSCKD = c.prefix;
        Options().AutoVoucherPrefix1_XSCKD = c.prefix1;
        setNotes(c.stored);
        // The start kind is printed with any failure, so the message shows which of the three
        // starts went wrong.
        for (VoucherStart start : {VoucherStart::New, VoucherStart::Copy, VoucherStart::Offset})
            EXPECT_EQ(ProposedVoucherNumber(dm, start, QStringLiteral("OLD1")), c.expected) << int(start);
        EXPECT_EQ(ProposedVoucherNumber(dm, VoucherStart::Edit, QStringLiteral("OLD1")), QStringLiteral("OLD1"));
    }
}

// Uses one stored note, 201705030004, so rule 1 examples continue at serial 0005.
TEST_F(NumberingRules, DialogShowsALiveExampleAndOnlyOkKeepsTheChoice)
{
    setNotes({QStringLiteral("201705030004")});
    // The database password is read first, so the test can later confirm that writing the
    // numbering choice left the other sections of stock.ini unchanged.
    const QString password = IniReadString(StockIniPath(), QStringLiteral("Database"), QStringLiteral("Password"), {});

    // Cancel: every change shows its example at once, and closing restores the stored rule.
    {
        VoucherNumberingDialogLogic dialog(dm);
        EXPECT_EQ(dialog.choice().rule, 1);
        EXPECT_EQ(dialog.example(), QStringLiteral("201705030005"));
        dialog.setRule(3);
        dialog.setPrefix(QStringLiteral("SH"));
        EXPECT_EQ(dialog.example(), QStringLiteral("SH0000000001"));
        // While the dialog is open, the process options already hold its rule, which is how the
        // example follows each change at once.
        EXPECT_EQ(Options().AutoVoucherNO_XSCKD, 3);
        dialog.setRule(4);
        dialog.setPrefix1(QStringLiteral("X"));
        // The twelve characters left after the prefix and the date go to the serial. With X the
        // serial gets three digits (X + 20170503 + 001), and with DN in the first test it gets
        // two.
        EXPECT_EQ(dialog.example(), QStringLiteral("X20170503001"));
        // finish without accept is the Cancel path, and it puts the stored rule and prefixes back
        // into the options.
        dialog.finish();
    }
    EXPECT_EQ(Options().AutoVoucherNO_XSCKD, 1);
    EXPECT_EQ(Options().AutoVoucherPrefix_XSCKD, QString());
    EXPECT_EQ(ProposedVoucherNumber(dm, VoucherStart::New), QStringLiteral("201705030005"));

    // OK writes the choice; it stays after closing and is what stock.ini holds.
    {
        VoucherNumberingDialogLogic dialog(dm);
        dialog.setRule(3);
        dialog.setPrefix(QStringLiteral("SH"));
        dialog.setPrefix1(QStringLiteral("P1"));
        QString error;
        // accept writes the choice into stock.ini (ini::Format), as the checks after the block
        // confirm.
        ASSERT_TRUE(dialog.accept(&error)) << error.toStdString();
        dialog.finish();
    }
    EXPECT_EQ(Options().AutoVoucherNO_XSCKD, 3);
    EXPECT_EQ(Options().AutoVoucherPrefix_XSCKD, QStringLiteral("SH"));
    EXPECT_EQ(Options().AutoVoucherPrefix1_XSCKD, QStringLiteral("P1"));
    EXPECT_EQ(IniReadInteger(StockIniPath(), ini::Format, QStringLiteral("AutoVoucherNO_XSCKD"), -1), 3);
    EXPECT_EQ(IniReadString(StockIniPath(), ini::Format, QStringLiteral("AutoVoucherPrefix1_XSCKD"), {}),
              QStringLiteral("P1"));
    EXPECT_EQ(IniReadString(StockIniPath(), QStringLiteral("Database"), QStringLiteral("Password"), {}), password);
    // Under rule 3 with prefix SH, the only stored note, 201705030004, does not count, so the
    // first serial is proposed.
    EXPECT_EQ(ProposedVoucherNumber(dm, VoucherStart::Copy), QStringLiteral("SH0000000001"));

    // A later cancelled dialog returns to that stored choice, not to the default.
    {
        VoucherNumberingDialogLogic dialog(dm);
        // Rule 0 leaves the number to the user, so the example is empty.
        dialog.setRule(0);
        EXPECT_EQ(dialog.example(), QString());
        dialog.finish();
    }
    // The cancelled dialog falls back to rule 3, which OK stored earlier, not to the default rule
    // 1.
    EXPECT_EQ(Options().AutoVoucherNO_XSCKD, 3);
}
