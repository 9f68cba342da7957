// The numbering options dialogs offscreen: the seed choice follows the rule, OK writes stock.ini
// and the options, Cancel leaves both alone, and the texts come from either language file.
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "masterdata/numbering_options_dialogs.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"

#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class NumberingOptionsDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Options() is shared by the whole process, so it is reset to defaults before each test
        // and again in TearDown, keeping one test's stored modes from reaching the next.
        Options() = ProcessOptions{};
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ui::SetTestMode(true);
        // Canned dialog answers are cleared too, so no answer queued by an earlier test is used
        // here.
        ui::TestAnswers() = ui::Answers{};
    }
    void TearDown() override
    {
        ui::SetTestMode(false);
        Options() = ProcessOptions{};
    }
    // A click on the button's indicator, where the user aims (a wide button ignores its empty right part).
    static void clickRadio(QRadioButton* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
    }
    QString stockIniText() const
    {
        QFile f(StockIniPath());
        // A missing or unreadable stock.ini yields an empty string, so CancelChangesNothing still
        // compares equal when the file was never written.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    testenv::ScratchProgramFolder folder;
};

}  // namespace

TEST_F(NumberingOptionsDialogs, SeedChoiceFollowsTheRuleAndOkWritesStockIni)
{
    // Item index is rule + 1, so mode 0 should open with rule item 1 checked, and IncBy 1 with
    // seed item 1.
    Options().AutoPartNumberMode = 0;
    Options().AutoPartNumberIncBy = 1;
    TFrmAutoPartNumber dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.ruleButtons().at(1)->isChecked());  // item rule + 1
    EXPECT_TRUE(dialog.seedButtons().at(1)->isChecked());
    EXPECT_FALSE(dialog.RGIncBy->isEnabled());

    // Only items 3 and 4 (rules 2 and 3) enable the seed group; the lower rules disable it.
    const bool seedEnabled[] = {false, false, false, true, true};  // items 0..4 = rules -1..3
    // The loop ends on item 4, so after seed item 0 is clicked, OK must store mode 3 and IncBy 0.
    for (int item = 0; item < 5; ++item) {
        clickRadio(dialog.ruleButtons().at(item));
        EXPECT_TRUE(dialog.ruleButtons().at(item)->isChecked()) << item;
        EXPECT_EQ(dialog.RGIncBy->isEnabled(), seedEnabled[item]) << item;
    }
    clickRadio(dialog.seedButtons().at(0));
    QTest::mouseClick(dialog.m_okButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));

    const IniFile file(StockIniPath());
    // The fallback 99 is outside the stored range, so a key that was never written fails the check
    // instead of passing.
    EXPECT_EQ(file.readInteger(ini::Switch, QStringLiteral("AutoPartNumberMode"), 99), 3);
    EXPECT_EQ(file.readInteger(ini::Switch, QStringLiteral("AutoPartNumberIncBy"), 99), 0);
    EXPECT_EQ(Options().AutoPartNumberMode, 3);
    EXPECT_EQ(Options().AutoPartNumberIncBy, 0);
}

TEST_F(NumberingOptionsDialogs, CancelChangesNothing)
{
    const QString before = stockIniText();
    TFrmAutoCustomerNO dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The customer dialog opens on item 2, i.e. rule 1 (item = rule + 1).
    EXPECT_TRUE(dialog.ruleButtons().at(2)->isChecked());  // default rule 1
    clickRadio(dialog.ruleButtons().at(0));
    QTest::mouseClick(dialog.m_cancelButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_EQ(stockIniText(), before);
    // The click on item 0 (rule -1) was cancelled, so the option keeps rule 1.
    EXPECT_EQ(Options().AutoCustomerNOMode, 1);

    // The supplier dialog, accepted on item 0, stores -1 under its own key while the customer mode
    // stays 1, showing each dialog writes only its own setting.
    TFrmAutoSupplierNO supplier;
    supplier.show();
    clickRadio(supplier.ruleButtons().at(0));
    QTest::mouseClick(supplier.m_okButton, Qt::LeftButton);
    EXPECT_EQ(Options().AutoSupplierNOMode, -1);
    EXPECT_EQ(IniFile(StockIniPath()).readInteger(ini::Switch, QStringLiteral("AutoSupplierNOMode"), 99), -1);
    EXPECT_EQ(Options().AutoCustomerNOMode, 1);
}

TEST_F(NumberingOptionsDialogs, TextsComeFromTheLanguageFile)
{
    struct Case {
        const char* language;
        const char* part;
        const char* customer;
        const char* supplier;
        const char* ean;
    } cases[] = {
        {"CHINESE_SIMPLIFIED", "自动生成物品代码", "自动生成客户编号", "自动生成供应商编号", "前12位以序列方式自增+校验码(EAN-13)"},
        {"ENGLISH", "Item code numbering", "Customer numbering", "Supplier numbering",
         "First 12 digits next in sequence + check digit (EAN-13)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The dialogs are built after the language switch, so their titles and button texts are
        // expected from that language file.
        testenv::UseLanguage(QLatin1String(c.language));
        TFrmAutoPartNumber part;
        TFrmAutoCustomerNO customer;
        TFrmAutoSupplierNO supplier;
        EXPECT_EQ(part.windowTitle(), QString::fromUtf8(c.part));
        EXPECT_EQ(customer.windowTitle(), QString::fromUtf8(c.customer));
        EXPECT_EQ(supplier.windowTitle(), QString::fromUtf8(c.supplier));
        // Item 4 is rule 3, the EAN-13 rule, whose text is checked in both languages.
        EXPECT_EQ(part.ruleButtons().at(4)->text(), QString::fromUtf8(c.ean));
        // Casting to the shared base lets one loop check the group title, the rule buttons and the
        // layout of all three dialogs.
        for (TNumberingOptionsForm* form : {static_cast<TNumberingOptionsForm*>(&part),
                                            static_cast<TNumberingOptionsForm*>(&customer),
                                            static_cast<TNumberingOptionsForm*>(&supplier)}) {
            form->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
            EXPECT_FALSE(form->RGAutoCode->title().isEmpty());
            for (QRadioButton* b : form->ruleButtons())
                EXPECT_FALSE(b->text().isEmpty());
            // Any text that does not fit its widget is listed, and the list is joined into the
            // failure message.
            const QStringList cut = testenv::TextsCutShort(form);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(u' ').toStdString();
            // Screenshots are saved only when the variable names a folder, one per dialog section
            // and language.
            const QString out = qEnvironmentVariable("SONGDA_RENDER_DIR");
            if (!out.isEmpty())
                form->grab().save(out + u'/' + form->Section() + u'_' + QLatin1String(c.language) + QStringLiteral(".png"));
        }
    }
}
