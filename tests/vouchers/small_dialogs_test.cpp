// The numbering dialog and the quantity-by-units dialog on real widgets, a real company database
// and a real stock.ini in a scratch program folder.
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "vouchers/numbering_dialog.h"
#include "vouchers/quantity_list_dialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SmallDialogs : public testenv::CompanyDatabaseTest {
protected:
    // The language is set before InitLanguage, so TextByKey lookups here come from the simplified
    // Chinese texts. These include "plsinputqty" and the caption used by shownAs. Options are
    // reset so that a value left by an earlier test cannot change the dialogs' starting state.
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        Options() = ProcessOptions{};
        ASSERT_TRUE(connectCompany());
        // Test mode and a fresh Answers let each test read what the dialogs reported from
        // TestAnswers().shown. The list is empty at the start of every test.
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        // The business date fixes the date part of the numbering examples, so rule 1 is expected
        // to show 20170503 followed by a four-digit serial.
        BusinessDate() = QDateTime(QDate(2017, 5, 3), QTime(9, 30));
        db::Connection& c = company.connection();
        c.exec(QStringLiteral("insert into wz (PartNumber, Unit, QtyDescMode) values ('BOX','个',0),('BIG','箱',0),"
                              "('PLAIN','个',0)"));
        // BOX and BIG share the same two-unit chain with the main unit swapped. For BOX the 个 row
        // at rate 1 carries MainUOM, and for BIG the 箱 row at rate 12 does. PLAIN has no uomtrans
        // rows, so it has no chain.
        c.exec(QStringLiteral("insert into uomtrans (PartNumber, ID, MainUOM, MainDescUOM, UOMDescribe, TransRate) values"
                              " ('BOX',1,0,1,'箱',12),('BOX',2,1,0,'个',1),"
                              " ('BIG',1,1,0,'箱',12),('BIG',2,0,1,'个',1)"));
    }
    // Test mode is switched off and the data module pointer is cleared, so the next test does not
    // inherit this fixture's state.
    void TearDown() override
    {
        ui::SetTestMode(false);
        SetDM(nullptr);
        Options() = ProcessOptions{};
    }
    // Returns the whole stock.ini as text, or an empty string when it cannot be opened. A test can
    // then compare the file before and after a dialog.
    QString stockIniText() const
    {
        QFile f(StockIniPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Builds the form in which test mode records a message: the information caption, a bar, then
    // the text.
    static QString shownAs(const QString& text)
    {
        return TextByKey(QStringLiteral("MTInformation")) + u'|' + text;
    }
};

}  // namespace

TEST_F(SmallDialogs, NumberingDialogShowsTheStoredChoiceAndALiveExample)
{
    Options().AutoVoucherNO_XSCKD = 3;
    Options().AutoVoucherPrefix_XSCKD = QStringLiteral("SH");
    Options().AutoVoucherPrefix1_XSCKD = QStringLiteral("DN");
    // A stored note numbered SH plus ten digits makes the rule-3 example continue from it, so 41
    // becomes 42.
    company.connection().exec(QStringLiteral("insert into xsdhz (VoucherNO, OperatDate) values ('SH0000000041', now())"));
    TFrmAutoVoucherNO dialog(dm);
    EXPECT_TRUE(dialog.ruleButtons().at(3)->isChecked());
    EXPECT_EQ(dialog.prefixEdit()->text(), QStringLiteral("SH"));
    EXPECT_EQ(dialog.secondPrefixEdit()->text(), QStringLiteral("DN"));
    const QString eg = QStringLiteral("例:");
    EXPECT_EQ(dialog.exampleLabel()->text(), QString(eg + QStringLiteral("SH0000000042")));

    // The cases run on one dialog, so each starts from the state the previous case left. Clicking
    // a rule and typing must update Options and the example at once, without OK. Rule 0 has no
    // example. Rule 4's expected X20170503001 is built from the second prefix, the date and a
    // three-digit serial, and holds no AB.
    struct Case {
        const char* name;
        int rule;
        QString prefix, prefix1, example;
    } cases[] = {
        {"typed by the user", 0, QStringLiteral("SH"), {}, QString()},
        {"date and serial", 1, QStringLiteral("SH"), {}, QStringLiteral("201705030001")},
        {"prefix and serial, new prefix", 3, QStringLiteral("AB"), {}, QStringLiteral("AB0000000001")},
        {"prefix with a quote", 3, QStringLiteral("A'"), {}, QStringLiteral("A'0000000001")},
        {"prefix, date and serial", 4, QStringLiteral("AB"), QStringLiteral("X"), QStringLiteral("X20170503001")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.ruleButtons().at(c.rule)->click();
        dialog.prefixEdit()->setText(c.prefix);
        dialog.secondPrefixEdit()->setText(c.prefix1);
        EXPECT_EQ(Options().AutoVoucherNO_XSCKD, c.rule);
        EXPECT_EQ(Options().AutoVoucherPrefix_XSCKD, c.prefix);
        EXPECT_EQ(dialog.exampleLabel()->text(), QString(eg + c.example));
    }
}

TEST_F(SmallDialogs, NumberingDialogOkStoresAndCancelRestores)
{
    // The file is read before the dialog opens so that the cancel path can be checked for leaving
    // it unchanged.
    const QString before = stockIniText();
    {
        TFrmAutoVoucherNO dialog(dm);
        dialog.show();
        dialog.ruleButtons().at(4)->click();
        dialog.secondPrefixEdit()->setText(QStringLiteral("DN"));
        // Cancel must undo the live changes the clicks made to Options. The test expects rule 1
        // and an empty second prefix afterwards.
        QTest::mouseClick(dialog.m_cancelButton, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(stockIniText(), before);
    EXPECT_EQ(Options().AutoVoucherNO_XSCKD, 1);
    EXPECT_EQ(Options().AutoVoucherPrefix1_XSCKD, QString());

    {
        TFrmAutoVoucherNO dialog(dm);
        dialog.show();
        dialog.ruleButtons().at(3)->click();
        // A double quote in the prefix checks that writing and reading the ini keeps it unchanged.
        dialog.prefixEdit()->setText(QStringLiteral("S\"H"));
        QTest::mouseClick(dialog.m_okButton, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    }
    // The ini is reopened from disk so the checks see what OK wrote, not only the in-memory
    // Options.
    const IniFile file(StockIniPath());
    EXPECT_EQ(file.readInteger(ini::Format, QStringLiteral("AutoVoucherNO_XSCKD"), -1), 3);
    EXPECT_EQ(file.readString(ini::Format, QStringLiteral("AutoVoucherPrefix_XSCKD"), QString()), QStringLiteral("S\"H"));
    EXPECT_EQ(Options().AutoVoucherNO_XSCKD, 3);
    EXPECT_EQ(Options().AutoVoucherPrefix_XSCKD, QStringLiteral("S\"H"));
    // The database settings stay as they were.
    EXPECT_TRUE(stockIniText().contains(QStringLiteral("[Database]")));
}

TEST_F(SmallDialogs, QuantityByUnitsConvertsIntoTheMainUnit)
{
    struct Case {
        const char* item;
        QString first, second, rate;  // quantities typed in the two rows; the rate of the first row
        double total;
        QString description;
    } cases[] = {
        {"BOX", QStringLiteral("2"), QStringLiteral("6"), {}, 30, QStringLiteral("2箱6个")},
        {"BOX", QStringLiteral("2"), {}, {}, 24, QStringLiteral("2箱")},
        {"BOX", {}, QStringLiteral("6"), {}, 6, QStringLiteral("6个")},
        {"BOX", QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("10"), 11, QStringLiteral("1箱1个")},
        {"BIG", QStringLiteral("2"), QStringLiteral("6"), {}, 2.5, QStringLiteral("2箱6个")},
        {"BIG", QStringLiteral("-1"), {}, {}, -1, QStringLiteral("-1箱")},
    };
    // The total is in the item's main unit. BOX with 2 and 6 gives 2×12+6×1 = 30 个, and a rate
    // typed as 10 gives 1×10+1 = 11. BIG counts in 箱, so 2 and 6 gives (24+6)/12 = 2.5. Empty rows
    // are left out of the description.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.first.toStdString() + "/" + c.second.toStdString());
        TfrmQtyListInput dialog;
        ASSERT_TRUE(dialog.LoadItem(dm, QString::fromLatin1(c.item)));
        TImpStringgrid* g = dialog.unitGrid();
        // The grid has a header row and one row per unit, and cell arguments read column first.
        // Column 1 takes the quantity, column 2 the unit name, column 3 the rate, and column 4
        // marks the main unit with "*".
        ASSERT_EQ(g->rowCount(), 3);
        EXPECT_EQ(g->cell(2, 1), QStringLiteral("箱"));
        EXPECT_EQ(g->cell(3, 1), QStringLiteral("12"));
        EXPECT_EQ(g->cell(4, QString::fromLatin1(c.item) == u"BOX" ? 2 : 1), QStringLiteral("*"));
        EXPECT_FALSE(g->isColumnEditable(2));
        EXPECT_FALSE(g->isColumnEditable(4));
        g->setCell(1, 1, c.first);
        g->setCell(1, 2, c.second);
        // Overriding the rate in column 3 shows that the total is computed from the grid's rate,
        // not from the stored TransRate.
        if (!c.rate.isEmpty())
            g->setCell(3, 1, c.rate);
        dialog.show();
        // The dialog is shown so the OK click is delivered; the total and the description are read
        // once it has accepted.
        QTest::mouseClick(dialog.m_okButton, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
        EXPECT_DOUBLE_EQ(dialog.total(), c.total);
        EXPECT_EQ(dialog.description(), c.description);
    }
    // None of the accepted cases raised a message, the negative quantity included.
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty());
}

TEST_F(SmallDialogs, QuantityByUnitsRefusesAndExplains)
{
    // No quantity: the first quantity cell is selected and the dialog stays open.
    {
        TfrmQtyListInput dialog;
        ASSERT_TRUE(dialog.LoadItem(dm, QStringLiteral("BOX")));
        dialog.show();
        // Starting from another cell checks that the refusal moves the cursor to the first
        // quantity cell, column 1 of row 1.
        dialog.unitGrid()->setCurrentCell(3, 2);
        QTest::mouseClick(dialog.m_okButton, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.unitGrid()->currentCol(), 1);
        EXPECT_EQ(dialog.unitGrid()->currentRow(), 1);
        EXPECT_EQ(ui::TestAnswers().shown, QStringList{shownAs(TextByKey(QStringLiteral("plsinputqty")))});
    }
    ui::TestAnswers() = ui::Answers{};
    // An item without a chain tells so; an unknown item does nothing.
    double quantity = 7;
    QString description = QStringLiteral("x");
    EXPECT_FALSE(InputQtyByUnits(dm, QStringLiteral("PLAIN"), &quantity, &description));
    EXPECT_EQ(ui::TestAnswers().shown,
              QStringList{shownAs(FormatText(TextByKey(QStringLiteral("nouomlist")), {QStringLiteral("PLAIN")}))});
    ui::TestAnswers() = ui::Answers{};
    // An unknown item whose name holds quotes returns false without a message and leaves both
    // outputs as they were.
    EXPECT_FALSE(InputQtyByUnits(dm, QStringLiteral("NOPE' or '1'='1"), &quantity, &description));
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty());
    EXPECT_EQ(quantity, 7);
    EXPECT_EQ(description, QStringLiteral("x"));
}

TEST_F(SmallDialogs, QuantityCellsTakeOnlyNumbers)
{
    TfrmQtyListInput dialog;
    ASSERT_TRUE(dialog.LoadItem(dm, QStringLiteral("BOX")));
    dialog.show();
    // The window is made active and the grid focused so the key clicks reach it. The focus widget
    // is looked up before each key because an editor may take focus once typing starts.
    QApplication::setActiveWindow(&dialog);
    TImpStringgrid* g = dialog.unitGrid();
    g->setFocus();
    g->setCurrentCell(1, 1);
    // Of "2x,a.5" only 2, the point and 5 are expected to be kept. That gives 2.5 箱, which is 30 个
    // at rate 12.
    for (const QChar ch : QStringLiteral("2x,a.5")) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, ch.toLatin1());
    }
    QTest::mouseClick(dialog.m_okButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_DOUBLE_EQ(dialog.total(), 30);
    EXPECT_EQ(dialog.description(), QStringLiteral("2.5箱"));
}
