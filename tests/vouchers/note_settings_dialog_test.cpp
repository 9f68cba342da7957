// The parameter dialog, the discount-chain dialog and the price histories of the delivery note on
// real widgets, a real stock.ini in a scratch program folder and a real company database.
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/ini_file.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "vouchers/discount_chain_dialog.h"
#include "vouchers/price_history_dialog.h"
#include "vouchers/note_settings_dialog.h"
#include "vouchers/voucher_pricing.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture for the settings dialog: simplified Chinese texts so captions match the literals,
// default process options, and ui test mode with empty answers, where messages are recorded in
// TestAnswers().shown as "title|text" strings.
class FrmSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        // Reset before and after each test because OK writes these options; the tests expecting
        // FormatPriceFloat 2 and bAskExit true rely on the defaults.
        Options() = ProcessOptions{};
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        // Saved here and put back in TearDown, since OK with a window caption changes the
        // application display name.
        m_displayName = QGuiApplication::applicationDisplayName();
    }
    void TearDown() override
    {
        QGuiApplication::setApplicationDisplayName(m_displayName);
        ui::SetTestMode(false);
        Options() = ProcessOptions{};
    }
    // An empty array when the file cannot be opened, e.g. while a folder stands in its place.
    QByteArray stockIniBytes() const
    {
        QFile f(StockIniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Each call opens the file, writes one key and saves, so values written earlier stay.
    static void writeIni(const QString& section, const QString& key, const QString& value)
    {
        IniFile ini(StockIniPath());
        ini.writeString(section, key, value);
        ini.save();
    }
    static int iniInt(const QString& section, const QString& key)
    {
        // -99 marks a missing key, so a 0 read back proves that something wrote it.
        return IniReadInteger(StockIniPath(), section, key, -99);
    }

    // Built before SetUp runs, so each test gets its own program folder and stock.ini.
    testenv::ScratchProgramFolder folder;
    QString m_displayName;
};

// Every switch: component name, key, default, caption and the process-wide value.
struct SwitchCase {
    const char* name;
    const char* key;
    bool def;
    const char* caption;
    // The matching ProcessOptions member, read as Options().*(option) to check the process value
    // after OK.
    bool ProcessOptions::*option;
};
// Twelve switches, each changed on its own in the OK test.
const SwitchCase kSwitches[] = {
    {"chkAskExit", "bAskExit", true, "退出系统时警告我", &ProcessOptions::bAskExit},
    {"CheckBoxCopyVoucherTitle", "bCopyVoucherTitle", true, "录入单据时自动记忆上一张单据的标头",
     &ProcessOptions::bCopyVoucherTitle},
    {"CheckBoxBarCode", "bbarcode", false, "使用条码扫描输入(使用时请将光标停靠于物资代码框中然后扫描)",
     &ProcessOptions::bbarcode},
    {"CheckBoxMultTaxRate", "bmulttaxrate", false, "允许一张单多个税率", &ProcessOptions::bmulttaxrate},
    {"CheckBoxShowUpdVoucherStylePanel", "bShowUpdVoucherStylePanel", true,
     "在单据中显示快速切换面板（用于切换多税率）。", &ProcessOptions::bShowUpdVoucherStylePanel},
    {"chkAutoNewVoucher", "bAutoNewVoucher", false, "进入单据编制时自动开始新单", &ProcessOptions::bAutoNewVoucher},
    {"chkqtyCRLF", "bqtyCRLF", false, "数量单元格回车后自动换行。", &ProcessOptions::bqtyCRLF},
    {"chkAutoRemindUpdate", "bAutoRemindUpdate", true, "有升级版本时，请通知我。", &ProcessOptions::bAutoRemindUpdate},
    {"CheckBoxAutoCusPrice", "bAutoCusPrice", false, "自动记忆客户售价", &ProcessOptions::bAutoCusPrice},
    {"CheckBoxReprint", "bReprint", true, "重复打印单据时，请提示我。", &ProcessOptions::bReprint},
    {"CheckBoxAutoShowHideByItem", "bAutoShowHideByItem", true, "单据上自动显示/隐藏物品属性列。",
     &ProcessOptions::bAutoShowHideByItem},
    {"CheckBoxDRAt", "bdrat", false, "使用反向折扣", &ProcessOptions::bdrat},
};

// The key names the value in the Format section and, with "edt" or "lbl" before it, the editor and
// its label in the dialog.
struct DecimalCase {
    const char* key;
    const char* caption;
    int ProcessOptions::*option;
};
// Eight editors; the decimal test fills dialog.decimals by index with eight texts.
const DecimalCase kDecimals[] = {
    {"FormatPriceFloat", "单价小数位数", &ProcessOptions::FormatPriceFloat},
    {"FormatQtyFloat", "数量小数位数", &ProcessOptions::FormatQtyFloat},
    {"FormatQTYDESCFloat", "数量描述小数位数", &ProcessOptions::FormatQTYDESCFloat},
    {"FormatAmountFloat", "金额小数位数", &ProcessOptions::FormatAmountFloat},
    {"FormatSizeFloat", "体积小数位数", &ProcessOptions::FormatSizeFloat},
    {"FormatWeightFloat", "重量小数位数", &ProcessOptions::FormatWeightFloat},
    {"FormatDRFloat", "折扣率小数位数", &ProcessOptions::FormatDRFloat},
    {"FormatExchangeRateFloat", "汇率小数位数", &ProcessOptions::FormatExchangeRateFloat},
};

}  // namespace

TEST_F(FrmSetup, ShowingReadsTheFileIntoEveryControl)
{
    // Every switch the opposite of its default, every decimal a different count.
    for (const SwitchCase& s : kSwitches)
        writeIni(ini::Switch, QLatin1String(s.key), s.def ? QStringLiteral("0") : QStringLiteral("1"));
    // Value i for the i-th key, 0 to 7, so an editor reading a neighbour's key shows the wrong
    // number.
    for (int i = 0; i < int(std::size(kDecimals)); ++i)
        writeIni(ini::Format, QLatin1String(kDecimals[i].key), QString::number(i));
    writeIni(ini::Style, QStringLiteral("windowcaption"), QStringLiteral("王记五金送货"));

    TFrmSetup dialog;
    // Page 1 is chosen before showing, so the check below proves showing returns to the first
    // page.
    dialog.PageControl1->setCurrentIndex(1);
    dialog.show();
    EXPECT_EQ(dialog.PageControl1->currentIndex(), 0);
    EXPECT_EQ(dialog.lbedtWindowCaption->text(), QStringLiteral("王记五金送货"));
    for (const SwitchCase& s : kSwitches) {
        // Controls are found by object name, so renaming one breaks the lookup.
        auto* box = dialog.findChild<QCheckBox*>(QLatin1String(s.name));
        ASSERT_NE(box, nullptr) << s.name;
        EXPECT_EQ(box->text(), QString::fromUtf8(s.caption)) << s.name;
        EXPECT_EQ(box->isChecked(), !s.def) << s.name;
    }
    for (int i = 0; i < int(std::size(kDecimals)); ++i) {
        const QString name = QStringLiteral("edt") + QLatin1String(kDecimals[i].key);
        auto* edit = dialog.findChild<QLineEdit*>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        EXPECT_EQ(edit->text(), QString::number(i)) << name.toStdString();
        // The label is searched under the editor's parent widget, so it has to stay in the same
        // container as its editor.
        auto* label = qobject_cast<QLabel*>(edit->parentWidget()->findChild<QLabel*>(
            QStringLiteral("lbl") + QLatin1String(kDecimals[i].key)));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(kDecimals[i].caption));
    }
    // The update switch lives on the bottom panel, outside the tab pages.
    EXPECT_EQ(dialog.chkAutoRemindUpdate->parentWidget(), dialog.m_bottomPanel);
}

TEST_F(FrmSetup, TaxBasisChecksTheButtonOfTheStoredValueOnly)
{
    // Stored value against the expected state of the two buttons: no value or 0 checks the first,
    // 1 the second, any other value neither.
    struct Case {
        const char* stored;
        bool tax;
        bool noTax;
    } cases[] = {{nullptr, true, false}, {"0", true, false}, {"1", false, true}, {"7", false, false}};
    for (const Case& c : cases) {
        // The first case writes nothing and runs while the key is still absent; later cases
        // overwrite it, so the order of cases matters.
        if (c.stored)
            writeIni(ini::Switch, QStringLiteral("CalcTaxBy"), QLatin1String(c.stored));
        TFrmSetup dialog;
        dialog.show();
        EXPECT_EQ(dialog.rbTaxPrice->isChecked(), c.tax) << (c.stored ? c.stored : "none");
        EXPECT_EQ(dialog.rbNoTaxPrice->isChecked(), c.noTax) << (c.stored ? c.stored : "none");
        // OK with neither checked leaves the stored value alone.
        dialog.m_okButton->click();
        // With no stored value the first button was checked, so OK writes 0 where iniInt would
        // otherwise give -99; with 7 the value stays 7.
        EXPECT_EQ(iniInt(ini::Switch, QStringLiteral("CalcTaxBy")),
                  c.stored ? QByteArray(c.stored).toInt() : 0);
    }
}

TEST_F(FrmSetup, OkWritesEachSwitchAndTheProcessFollows)
{
    // A fresh dialog per switch reads the file as earlier rounds left it; each round changes only
    // its own key.
    for (const SwitchCase& s : kSwitches) {
        TFrmSetup dialog;
        dialog.show();
        auto* box = dialog.findChild<QCheckBox*>(QLatin1String(s.name));
        ASSERT_NE(box, nullptr) << s.name;
        const bool before = box->isChecked();
        box->click();
        dialog.m_okButton->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Checked is written as 1, unchecked as 0.
        EXPECT_EQ(iniInt(ini::Switch, QLatin1String(s.key)), before ? 0 : 1) << s.key;
        // The process-wide option takes the new value as well.
        EXPECT_EQ(Options().*(s.option), !before) << s.key;
    }
    // The tax basis: the second button writes 1, the first 0 again.
    for (int basis : {1, 0}) {
        // 1 is written first so that writing 0 afterwards shows the key changing back.
        TFrmSetup dialog;
        dialog.show();
        (basis == 1 ? dialog.rbNoTaxPrice : dialog.rbTaxPrice)->click();
        dialog.m_okButton->click();
        EXPECT_EQ(iniInt(ini::Switch, QStringLiteral("CalcTaxBy")), basis);
        EXPECT_EQ(Options().CalcTaxBy, basis);
    }
}

TEST_F(FrmSetup, PriceDecimalsOfFourApplyToPricesFormattedAfterwards)
{
    TFrmSetup dialog;
    dialog.show();
    // Clearing and then typing goes through the editor's key handling, as a user would.
    dialog.edtFormatPriceFloat->clear();
    QTest::keyClicks(dialog.edtFormatPriceFloat, QStringLiteral("4"));
    dialog.m_okButton->click();
    EXPECT_EQ(iniInt(ini::Format, QStringLiteral("FormatPriceFloat")), 4);
    EXPECT_EQ(Options().FormatPriceFloat, 4);
    // DecimalsOf(Price) now gives 4, so 12.5 formats as "12.5000".
    EXPECT_EQ(FormatFloat(12.5, DecimalsOf(NumberKind::Price)), QStringLiteral("12.5000"));
    // The other decimals keep their default of 2.
    EXPECT_EQ(FormatFloat(12.5, DecimalsOf(NumberKind::Amount)), QStringLiteral("12.50"));
    // OK also writes decimals that were not touched: 2 is stored rather than missing.
    EXPECT_EQ(iniInt(ini::Format, QStringLiteral("FormatAmountFloat")), 2);
}

TEST_F(FrmSetup, DecimalEditorsTakeNumberKeysOnlyAndSaveNonIntegersAsTwo)
{
    TFrmSetup dialog;
    dialog.show();
    for (const DecimalCase& d : kDecimals) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("edt") + QLatin1String(d.key));
        edit->setText(QStringLiteral("3"));
        // Moves the cursor to the end without selecting, so typed keys append instead of replacing
        // the text.
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("x"));
        EXPECT_EQ(edit->text(), QStringLiteral("3")) << d.key;
        QTest::keyClicks(edit, QStringLiteral("5"));
        // The editor takes "35" although the buttons stop at 8; the keys filter characters, not
        // the range.
        EXPECT_EQ(edit->text(), QStringLiteral("35")) << d.key;
    }
    // Texts that are not integers are stored as 2.
    const struct {
        // e.g. "1.5", "-" and "2e" are not integers and are stored as 2, while "0" is kept as 0
        // and not replaced by the default.
        const char* text;
        int stored;
    } cases[] = {{"1.5", 2}, {"", 2}, {"-", 2}, {"2e", 2}, {"6", 6}, {"0", 0}, {"7", 7}, {"abc", 2}};
    for (int i = 0; i < int(std::size(cases)); ++i)
        dialog.decimals[i].edit->setText(QLatin1String(cases[i].text));
    dialog.m_okButton->click();
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(iniInt(ini::Format, dialog.decimals[i].key), cases[i].stored) << cases[i].text;
}

TEST_F(FrmSetup, UpDownButtonsStepWithinZeroToEight)
{
    TFrmSetup dialog;
    dialog.show();
    // The results fit a step followed by a clamp to 0..8, with "" and "x" counted as 0: "15" down
    // gives 14 and then 8, "x" up gives 1, "" down gives -1 and then 0.
    const TFrmSetup::DecimalEditor& d = dialog.decimals.at(0);
    const struct {
        const char* start;
        bool up;
        const char* result;
    } cases[] = {{"2", true, "3"}, {"2", false, "1"}, {"8", true, "8"}, {"0", false, "0"},
                 {"x", true, "1"}, {"15", false, "8"}, {"", false, "0"}};
    // Every case starts from a text set directly, so cases do not depend on each other.
    for (const auto& c : cases) {
        d.edit->setText(QLatin1String(c.start));
        (c.up ? d.up : d.down)->click();
        EXPECT_EQ(d.edit->text(), QLatin1String(c.result)) << c.start << (c.up ? " up" : " down");
    }
}

TEST_F(FrmSetup, CancelLeavesTheFileUnchanged)
{
    // Writing a key first makes stock.ini exist, so the byte comparison checks real content.
    writeIni(ini::Switch, QStringLiteral("bAskExit"), QStringLiteral("1"));
    const QByteArray before = stockIniBytes();
    TFrmSetup dialog;
    dialog.show();
    // One change of each kind: a switch off, a switch on, the tax basis, a decimal and the
    // caption.
    dialog.chkAskExit->setChecked(false);
    dialog.CheckBoxDRAt->setChecked(true);
    dialog.rbNoTaxPrice->setChecked(true);
    dialog.edtFormatPriceFloat->setText(QStringLiteral("5"));
    dialog.lbedtWindowCaption->setText(QStringLiteral("另一个标题"));
    dialog.m_cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Byte-for-byte equal: Cancel does not rewrite the file at all.
    EXPECT_EQ(stockIniBytes(), before);
    // The process keeps the defaults set in SetUp.
    EXPECT_TRUE(Options().bAskExit);
    EXPECT_EQ(Options().FormatPriceFloat, 2);
}

TEST_F(FrmSetup, UnwritableFileIsReportedAndKeepsTheDialogOpen)
{
    // A folder in place of stock.ini: it reads as an empty file and cannot be replaced, not even
    // by root.
    ASSERT_TRUE(QDir().mkpath(StockIniPath()));
    TFrmSetup dialog;
    dialog.show();
    dialog.chkAskExit->setChecked(false);
    dialog.edtFormatPriceFloat->setText(QStringLiteral("5"));
    dialog.m_okButton->click();
    // Exactly one message is recorded for the failed save.
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    // Recorded as title, '|', text; the text also names the file path, checked below.
    EXPECT_TRUE(ui::TestAnswers().shown.at(0).startsWith(QStringLiteral("错误|无法写入文件：")))
        << ui::TestAnswers().shown.at(0).toStdString();
    EXPECT_TRUE(ui::TestAnswers().shown.at(0).contains(StockIniPath()));
    // The dialog stays open and is not accepted, so the user can try again.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The entries stay for another try; the process keeps the options of the file.
    EXPECT_FALSE(dialog.chkAskExit->isChecked());
    EXPECT_EQ(dialog.edtFormatPriceFloat->text(), QStringLiteral("5"));
    // Process options change only after the file is written.
    EXPECT_TRUE(Options().bAskExit);
    EXPECT_EQ(Options().FormatPriceFloat, 2);

    // Once the file can be written again, OK writes every value in one go and closes.
    ASSERT_TRUE(QDir().rmdir(StockIniPath()));
    dialog.m_okButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(iniInt(ini::Switch, QStringLiteral("bAskExit")), 0);
    EXPECT_EQ(iniInt(ini::Format, QStringLiteral("FormatPriceFloat")), 5);
    EXPECT_FALSE(Options().bAskExit);
    // The second save adds no message.
    EXPECT_EQ(ui::TestAnswers().shown.size(), 1);
}

TEST_F(FrmSetup, WindowCaptionBecomesTheApplicationTitleWhenNotEmpty)
{
    // A known title to start from, so the first case shows the caption replacing it.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("before"));
    // The second case saves an empty caption: the file and the process take the empty text, but
    // the title keeps the one from the first case, so the cases must run in this order.
    const struct {
        const char* caption;
        const char* title;
    } cases[] = {{"王记五金送货", "王记五金送货"}, {"", "王记五金送货"}};
    for (const auto& c : cases) {
        TFrmSetup dialog;
        dialog.show();
        dialog.lbedtWindowCaption->setText(QString::fromUtf8(c.caption));
        dialog.m_okButton->click();
        // "-" as default tells a missing key apart from a written empty value.
        EXPECT_EQ(IniReadString(StockIniPath(), ini::Style, QStringLiteral("windowcaption"), QStringLiteral("-")),
                  QString::fromUtf8(c.caption));
        EXPECT_EQ(Options().windowcaption, QString::fromUtf8(c.caption));
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString::fromUtf8(c.title));
    }
}

TEST_F(FrmSetup, RendersBothPages)
{
    TFrmSetup dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("系统设置"));
    EXPECT_EQ(dialog.PageControl1->tabText(0), QStringLiteral("常规设置"));
    EXPECT_EQ(dialog.PageControl1->tabText(1), QStringLiteral("价税计算方案设置"));
    EXPECT_EQ(dialog.rbTaxPrice->text(), QStringLiteral("按“含税单价”为基准进行计算。"));
    EXPECT_EQ(dialog.rbNoTaxPrice->text(), QStringLiteral("按“非含税单价”为基准进行计算。"));
    EXPECT_EQ(dialog.lbedtWindowCaptionLabel->text(), QStringLiteral("窗口标题："));
    // Screenshots of both pages are saved only when this variable names a folder; otherwise only
    // the texts are checked.
    const QString out = qEnvironmentVariable("SONGDA_RENDER_DIR");
    if (!out.isEmpty()) {
        dialog.grab().save(out + QStringLiteral("/frm_setup_general.png"));
        dialog.PageControl1->setCurrentIndex(1);
        dialog.grab().save(out + QStringLiteral("/frm_setup_tax.png"));
    }
}

// ---- The discount-chain dialog of a note line ----

TEST(FrmDRInputRules, ChainTextRateAndEntries)
{
    // e.g. each entry is a percentage change applied to 100 in turn: -10 and -20 give 100 × 0.9 ×
    // 0.8 = 72, +5 gives 105. Entries that are empty, not a number or 0 are left out of both the
    // text and the rate, entries are trimmed, and a positive entry keeps its sign as typed.
    const struct {
        QStringList entries;
        const char* chain;
        double rate;
    } cases[] = {
        {{QStringLiteral("-10"), QStringLiteral("-20")}, " -10% -20%", 72.0},
        {{}, "", 100.0},
        {{QStringLiteral("+5")}, " +5%", 105.0},
        {{QStringLiteral(""), QStringLiteral("-10"), QStringLiteral("abc"), QStringLiteral("0")}, " -10%", 90.0},
        {{QStringLiteral(" -50 "), QStringLiteral("-50")}, " -50% -50%", 25.0},
        {{QStringLiteral("-100"), QStringLiteral("20")}, " -100% 20%", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drchain::Join(c.entries), QString::fromUtf8(c.chain)) << c.chain;
        EXPECT_DOUBLE_EQ(drchain::Rate(c.entries), c.rate) << c.chain;
    }
    // The second argument goes before the entries.
    EXPECT_EQ(drchain::Join({QStringLiteral("-10")}, QStringLiteral("A")), QStringLiteral("A -10%"));

    // Split takes the text before each '%', trimmed; text after the last '%' is dropped, an empty
    // piece stays as an empty entry, and at most ten entries are kept, one per grid column.
    const struct {
        const char* chain;
        QStringList entries;
    } splits[] = {
        {" -10% -20%", {QStringLiteral("-10"), QStringLiteral("-20")}},
        {"-10% -20% tail", {QStringLiteral("-10"), QStringLiteral("-20")}},
        {"no percent", {}},
        {"%5%", {QString(), QStringLiteral("5")}},
        {"1%2%3%4%5%6%7%8%9%10%11%", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                      QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                                      QStringLiteral("10")}},
    };
    for (const auto& s : splits)
        EXPECT_EQ(drchain::Split(QString::fromUtf8(s.chain)), s.entries) << s.chain;
}

// Only the language is set here, without options or a database.
class FrmDRInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
    }
    testenv::ScratchProgramFolder folder;
};

TEST_F(FrmDRInput, GridHasTenEditableColumnsWithoutFixedColumn)
{
    TFrmDRInput dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("折上折(如：9折 8折输入-10 -20)"));
    EXPECT_EQ(dialog.sgDR->objectName(), QStringLiteral("sgDR"));
    // Ten columns in row 1 hold up to ten entries, the same ten that Split keeps.
    EXPECT_EQ(dialog.sgDR->colCount(), 10);
    EXPECT_EQ(dialog.sgDR->rowCount(), 2);
    EXPECT_EQ(dialog.sgDR->fixedCols(), 0);
    for (int col = 0; col < 10; ++col) {
        EXPECT_EQ(dialog.sgDR->colWidth(col), 60) << col;
        EXPECT_TRUE(dialog.sgDR->isColumnEditable(col)) << col;
    }
    const QString out = qEnvironmentVariable("SONGDA_RENDER_DIR");
    if (!out.isEmpty()) {
        dialog.setDRS(QStringLiteral(" -10% -20%"));
        dialog.grab().save(out + QStringLiteral("/frm_dr_input.png"));
    }
}

TEST_F(FrmDRInput, TypedChainGivesRateAndTextAndReopensTheSame)
{
    TFrmDRInput dialog;
    dialog.show();
    // Keys go to whatever widget has focus, so the dialog is made active and the grid focused
    // first.
    QApplication::setActiveWindow(&dialog);
    dialog.sgDR->setFocus();
    const auto type = [&dialog](int col, const QString& text) {
        dialog.sgDR->setCurrentCell(col, 1);
        for (const QChar ch : text) {
            // Looked up for every character, since after the first key the focus may sit in the
            // cell's editor rather than the grid.
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            // toLatin1 suffices because the entries hold only ASCII digits and signs.
            QTest::keyClick(target, ch.toLatin1());
        }
    };
    type(0, QStringLiteral("-10"));
    type(1, QStringLiteral("-20"));
    // The second entry is still in the editor when OK is pressed.
    dialog.m_okButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.DRS(), QStringLiteral(" -10% -20%"));
    EXPECT_DOUBLE_EQ(dialog.GetDR(), 72.0);
    // With two decimals the rate reads "72.00".
    EXPECT_EQ(FormatFloat(dialog.GetDR(), 2), QStringLiteral("72.00"));

    // A second dialog, never shown, rebuilt from the chain text alone.
    TFrmDRInput again;
    again.setDRS(dialog.DRS());
    EXPECT_EQ(again.sgDR->cell(0, 1), QStringLiteral("-10"));
    EXPECT_EQ(again.sgDR->cell(1, 1), QStringLiteral("-20"));
    // Entries fill columns from 0; the rest stay empty.
    EXPECT_EQ(again.sgDR->cell(2, 1), QString());
    EXPECT_DOUBLE_EQ(again.GetDR(), 72.0);
    // An empty text changes nothing.
    again.setDRS(QString());
    EXPECT_EQ(again.sgDR->cell(0, 1), QStringLiteral("-10"));
}

// ---- The price histories of an item ----

class FrmPriceHistory : public testenv::CompanyDatabaseTest {
protected:
    // Default options and user, so no price is hidden unless a test sets the flags.
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        Options() = ProcessOptions{};
        CurrentUser() = RecUSER{};
        ASSERT_TRUE(connectCompany());
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        db::Connection& c = company.connection();
        // P1 has two sale changes and one purchase change, P2 one of each, and the code A'B"C,
        // written with a doubled quote in SQL, one sale change.
        c.exec(QStringLiteral("insert into saleprice_his (partnumber, ModifyDate, SalePrice, rate) values"
                              " ('P1','2017-05-01 08:00:00',1234.5,12.5),('P1','2017-05-02 09:30:00',10,-3.456),"
                              " ('P2','2017-05-03 10:00:00',77,1),('A''B\"C','2017-05-04 10:00:00',5,0)"));
        c.exec(QStringLiteral("insert into unitprice_his (partnumber, ModifyDate, UnitPrice, rate) values"
                              " ('P1','2017-04-01 08:00:00',800.125,-2),('P2','2017-04-02 08:00:00',9,9)"));
    }
    void TearDown() override
    {
        ui::SetTestMode(false);
        SetDM(nullptr);
        CurrentUser() = RecUSER{};
        Options() = ProcessOptions{};
    }
    // Purchase gives the purchase-price window, otherwise the sale-price window, both used through
    // the common base.
    static std::unique_ptr<TFrmPriceHistory> make(TDM& dm, bool purchase)
    {
        if (purchase)
            return std::make_unique<TFrmUnitPriceHis>(dm);
        return std::make_unique<TFrmSalePriceHis>(dm);
    }
};

TEST_F(FrmPriceHistory, ShowsTheItemsChangesWithPriceDecimalsAndRateInTwo)
{
    // e.g. prices follow this setting, 1234.5 shows as "1,234.5000" with a group separator, while
    // the rate column stays at two decimals: -3.456 shows as "-3.46".
    Options().FormatPriceFloat = 4;
    const struct {
        bool purchase;
        const char* caption;
        const char* priceTitle;
        QStringList dates;
        QStringList prices;
        QStringList rates;
    } cases[] = {
        {false, "销售价修改历史", "销售价", {QStringLiteral("2017-05-01 08:00:00"), QStringLiteral("2017-05-02 09:30:00")},
         {QStringLiteral("1,234.5000"), QStringLiteral("10.0000")}, {QStringLiteral("12.50"), QStringLiteral("-3.46")}},
        {true, "进价修改历史", "进价", {QStringLiteral("2017-04-01 08:00:00")}, {QStringLiteral("800.1250")},
         {QStringLiteral("-2.00")}},
    };
    for (const auto& c : cases) {
        auto window = make(dm, c.purchase);
        // Open returns whether the history could be read.
        ASSERT_TRUE(window->Open(QStringLiteral("P1")));
        window->show();
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        TDBGridH* g = window->DBGridH1;
        ASSERT_EQ(g->columnCount(), 3);
        EXPECT_EQ(g->columnTitle(0), QStringLiteral("修改日期"));
        EXPECT_EQ(g->columnTitle(1), QString::fromUtf8(c.priceTitle));
        EXPECT_EQ(g->columnTitle(2), QStringLiteral("%"));
        EXPECT_TRUE(g->columnAlignment(2) & Qt::AlignRight);
        // Only the item's own rows: two sale rows or one purchase row for P1.
        ASSERT_EQ(g->model()->rowCount(), c.dates.size()) << c.caption;
        for (int row = 0; row < c.dates.size(); ++row) {
            // Only the first ten characters, the date, are compared.
            EXPECT_TRUE(window->shownText(row, 0).startsWith(c.dates.at(row).left(10))) << window->shownText(row, 0).toStdString();
            EXPECT_EQ(window->shownText(row, 1), c.prices.at(row)) << c.caption;
            EXPECT_EQ(window->shownText(row, 2), c.rates.at(row)) << c.caption;
        }
        EXPECT_EQ(window->btnExport->text(), QStringLiteral("Excel"));
        // The export button sits on the bottom panel.
        EXPECT_EQ(window->btnExport->parentWidget(), window->m_bottomPanel);
    }
}

TEST_F(FrmPriceHistory, HiddenPricesAreMaskedButTheRateIsNot)
{
    // Each window obeys only its own flag: HideSellingPrice masks the sale window, HidePrice the
    // purchase window.
    const struct {
        bool purchase;
        bool hideSelling;
        bool hidePurchase;
        bool masked;
    } cases[] = {{false, true, false, true},  {false, false, true, false}, {true, false, true, true},
                 {true, true, false, false}, {false, false, false, false}};
    for (const auto& c : cases) {
        CurrentUser().HideSellingPrice = c.hideSelling;
        CurrentUser().HidePrice = c.hidePurchase;
        auto window = make(dm, c.purchase);
        ASSERT_TRUE(window->Open(QStringLiteral("P2")));
        ASSERT_EQ(window->DBGridH1->model()->rowCount(), 1);
        const QString price = window->shownText(0, 1);
        EXPECT_EQ(price == QStringLiteral("*****"), c.masked) << c.purchase << c.hideSelling << c.hidePurchase;
        // Masked or not, the cell is never empty.
        EXPECT_NE(price, QString());
        // The rate is never masked.
        EXPECT_EQ(window->shownText(0, 2), c.purchase ? QStringLiteral("9.00") : QStringLiteral("1.00"));
    }
}

TEST_F(FrmPriceHistory, ItemCodeReachesTheQueryEscaped)
{
    TFrmSalePriceHis window(dm);
    // The stored code with both kinds of quote is found; the price shows the default two decimals.
    ASSERT_TRUE(window.Open(QStringLiteral("A'B\"C")));
    ASSERT_EQ(window.DBGridH1->model()->rowCount(), 1);
    EXPECT_EQ(window.shownText(0, 1), QStringLiteral("5.00"));
    // A code with double quotes and an or clause matches no row and raises no message, so it is
    // compared as a plain value.
    ASSERT_TRUE(window.Open(QStringLiteral("P1\" or \"1\"=\"1")));
    EXPECT_EQ(window.DBGridH1->model()->rowCount(), 0);
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty());
}

// An item without changes opens an empty list quietly; a history that cannot be read is said.
TEST_F(FrmPriceHistory, AnUnknownItemIsAnEmptyListAFailedQueryIsAnError)
{
    // For both windows, an item without rows gives an empty list, true and no message.
    for (const bool purchase : {false, true}) {
        auto window = make(dm, purchase);
        ui::TestAnswers().shown.clear();
        ASSERT_TRUE(window->Open(QStringLiteral("NOSUCH")));
        EXPECT_EQ(window->DBGridH1->model()->rowCount(), 0);
        EXPECT_TRUE(ui::TestAnswers().shown.isEmpty());
    }
    // Dropping the table makes the purchase query fail.
    company.connection().exec(QStringLiteral("drop table unitprice_his"));
    auto window = make(dm, true);
    ui::TestAnswers().shown.clear();
    EXPECT_FALSE(window->Open(QStringLiteral("P1")));
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    // One message, whose title is the MTError text.
    EXPECT_TRUE(ui::TestAnswers().shown.first().startsWith(TextByKey(QStringLiteral("MTError")) + u'|'))
        << ui::TestAnswers().shown.first().toStdString();
}

TEST_F(FrmPriceHistory, ShowPriceHistoryNamesTheItemInTheCaption)
{
    QString shownTitle;
    int shownRows = -1;
    // ShowPriceHistory runs the window modally, so this zero-delay timer fires inside its loop; it
    // records the window's title and row count, then rejects it so the call returns.
    QTimer::singleShot(0, [&] {
        if (auto* w = qobject_cast<TFrmPriceHistory*>(QApplication::activeModalWidget())) {
            shownTitle = w->windowTitle();
            shownRows = w->DBGridH1->model()->rowCount();
            w->reject();
        }
    });
    ShowPriceHistory(dm, false, QStringLiteral("P1"), QStringLiteral("螺丝"));
    // The caption gets the code and name, joined by '-', after a space.
    EXPECT_EQ(shownTitle, QStringLiteral("销售价修改历史 P1-螺丝"));
    EXPECT_EQ(shownRows, 2);
    const QString out = qEnvironmentVariable("SONGDA_RENDER_DIR");
    // Renders only when the render folder variable is set.
    if (!out.isEmpty()) {
        TFrmSalePriceHis window(dm);
        window.Open(QStringLiteral("P1"));
        window.show();
        window.grab().save(out + QStringLiteral("/frm_sale_price_his.png"));
    }
}
