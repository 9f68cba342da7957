// Registering the sales invoice of a stored note: the right, the note, the write and the removal.
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "support/test_env.h"
#include "vouchers/voucher_invoice.h"
#include "vouchers/voucher_storage.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// Fixture for every test here except the last: it connects the company database, resets the global
// options and operator, grants the invoice right and stores one note, XS-1, with a total of 117.
class InvoiceRegistrationTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // Expected errors are looked up with TextByKey under this same language, so they match the
        // text the code under test produces.
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ASSERT_TRUE(connectCompany());
        // Options and operator are globals, so they are reset here to keep settings from an
        // earlier test from leaking into this one.
        Options() = ProcessOptions{};
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("alice");
        CurrentUser().Invoice = true;
        company.connection().exec(QStringLiteral(
            "insert into xsdhz (VoucherNO, TotalAmount, OperatDate) values (\"XS-1\", 117, \"2026-03-01 9:00:00\")"));
    }
    // Joins the five invoice columns of XS-1 with '|', so one comparison checks them all; a
    // missing date shows as NULL and missing texts as empty.
    QString stored()
    {
        return company.connection().scalar(QStringLiteral(
            "select concat_ws('|', ifnull(InvoiceType,''), ifnull(InvoiceDate,'NULL'), ifnull(InvoiceNO,''), InvoiceAmount, "
            "ifnull(InvoiceMemo,'')) "
            "from xsdhz where VoucherNO=\"XS-1\""));
    }
};

TEST_F(InvoiceRegistrationTest, RegistersAndRemovesWithEveryTextEscaped)
{
    // A German desktop locale must not change how the amount is written.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    InvoiceRegistration invoice{QStringLiteral("增值税专用发票"), QDate(2026, 3, 5), QStringLiteral("No.\"7\"\\"), 1234.5,
                                QStringLiteral("it's \"paid\"")};
    QString error;
    // The padded number " XS-1 " must still find the note, so the number is trimmed before the
    // lookup.
    ASSERT_TRUE(RecordInvoice(dm, kDeliveryNote, QStringLiteral(" XS-1 "), invoice, &error)) << error.toStdString();
    // The default locale is reset before comparing, so later tests do not run under the German
    // one.
    QLocale::setDefault(QLocale::c());
    // The amount comes back with eight decimals, so 1234.5 reads 1234.50000000.
    EXPECT_EQ(stored(), QStringLiteral("增值税专用发票|2026-03-05|No.\"7\"\\|1234.50000000|it's \"paid\""));

    // Without a date the registration is removed.
    ASSERT_TRUE(RecordInvoice(dm, kDeliveryNote, QStringLiteral("XS-1"), InvoiceRegistration{}, &error));
    // After removal the date is NULL, the amount is zero and the texts are empty.
    EXPECT_EQ(stored(), QStringLiteral("|NULL||0.00000000|"));
}

TEST_F(InvoiceRegistrationTest, RefusesWithoutTheRightAndForAMissingNote)
{
    const InvoiceRegistration invoice{QStringLiteral("t"), QDate(2026, 3, 5), QStringLiteral("1"), 1, QString()};
    QString error;
    CurrentUser().Invoice = false;
    EXPECT_FALSE(RecordInvoice(dm, kDeliveryNote, QStringLiteral("XS-1"), invoice, &error));
    EXPECT_EQ(error, TextByKey(QStringLiteral("NoRightPlsContactAdmin")));
    EXPECT_EQ(stored(), QStringLiteral("|NULL||0.00000000|"));

    CurrentUser().Invoice = true;
    // The right is restored so that this failure can only come from the unknown number; the error
    // quotes that number before the VoucherNotExist text.
    EXPECT_FALSE(RecordInvoice(dm, kDeliveryNote, QStringLiteral("XS-404"), invoice, &error));
    EXPECT_EQ(error, QStringLiteral("'XS-404'") + TextByKey(QStringLiteral("VoucherNotExist")));
}

// A list that may not show amounts proposes from the stored ones, so registering an invoice
// keeps an amount registered earlier.
TEST_F(InvoiceRegistrationTest, StoredAmountsAreReadFromTheNote)
{
    // An earlier registration of 123 is set beside the total of 117, so the two sources can be
    // told apart.
    company.connection().exec(QStringLiteral("update xsdhz set InvoiceAmount=123 where VoucherNO='XS-1'"));
    double registered = -1, total = -1;
    QString error;
    ASSERT_TRUE(StoredInvoiceAmounts(dm, kDeliveryNote, QStringLiteral(" XS-1 "), &registered, &total, &error)) << error.toStdString();
    EXPECT_EQ(registered, 123);
    EXPECT_EQ(total, 117);
    // A registered non-zero amount (123) is proposed rather than the note total (117).
    EXPECT_EQ(ProposedInvoiceAmount(registered, total), 123);
    EXPECT_FALSE(StoredInvoiceAmounts(dm, kDeliveryNote, QStringLiteral("XS-404"), &registered, &total, &error));
    EXPECT_EQ(error, QStringLiteral("'XS-404'") + TextByKey(QStringLiteral("VoucherNotExist")));
}

// A memo changed in a list whose note was deleted at another workstation meanwhile is refused,
// not reported as saved; writing the same memo again is no failure.
TEST_F(InvoiceRegistrationTest, AMemoOfADeletedNoteIsRefused)
{
    QString error;
    ASSERT_TRUE(UpdateVoucherMemo(dm, kDeliveryNote, QStringLiteral("XS-1"), QStringLiteral("call first"), &error)) << error.toStdString();
    // The second write changes no row, yet it must still report success.
    EXPECT_TRUE(UpdateVoucherMemo(dm, kDeliveryNote, QStringLiteral("XS-1"), QStringLiteral("call first"), &error)) << error.toStdString();
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select Memo from xsdhz where VoucherNO='XS-1'")), QStringLiteral("call first"));
    EXPECT_FALSE(UpdateVoucherMemo(dm, kDeliveryNote, QStringLiteral("XS-404"), QStringLiteral("x"), &error));
    EXPECT_EQ(error, QStringLiteral("'XS-404'") + TextByKey(QStringLiteral("VoucherNotExist")));
}

// ProposedInvoiceAmount falls back to the total only when nothing is registered: 0 gives 117,
// while 50 stays 50.
TEST(InvoiceAmount, ProposalAndParsing)
{
    EXPECT_EQ(ProposedInvoiceAmount(0, 117), 117);
    EXPECT_EQ(ProposedInvoiceAmount(50, 117), 50);
    double amount = -1;
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {{"1,234.50", true, 1234.5}, {"1234.5", true, 1234.5}, {"", true, 0}, {"-3", true, -3},
                 {"1,5", false, 0}, {"abc", false, 0}};
    for (const auto& c : cases) {
        // The amount is reset to -1 before each case, so the value check sees this call's write;
        // the value is checked only for accepted text.
        amount = -1;
        EXPECT_EQ(ParseInvoiceAmount(QString::fromLatin1(c.text), &amount), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(amount, c.value) << c.text;
        }
    }
}

}  // namespace
