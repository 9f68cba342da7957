/*
 * Checks how LoadSettings fills the process-wide Options() from stock.ini inside a scratch program
 * folder. The tests cover the defaults of an empty file, stored values read back (with an
 * out-of-range format clamped), the bdrat default that depends on the language, and the path
 * helpers. Each test writes the ini first and calls LoadSettings afterwards, so the options
 * reflect the file at the moment of loading.
 */
#include "core/app_paths.h"
#include "core/cipher.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

// Every option with its default, read from an empty stock.ini.
TEST(LoadSettings, DefaultsOfAnEmptyFile)
{
    testenv::ScratchProgramFolder folder;
    Options() = ProcessOptions{};
    // A non-default value set beforehand proves the loader assigns the option itself, rather than
    // keeping whatever Options() held.
    Options().FormatQtyFloat = 7;  // must be reset by the loader
    LoadSettings(QStringLiteral("CHINESE_SIMPLIFIED"));
    const ProcessOptions& o = Options();

    // Each case pairs a key, used only in the failure message, with the loaded value and its
    // expected default.
    struct BoolCase { const char* key; bool value; bool expected; } flags[] = {
        {"bAskExit", o.bAskExit, true}, {"AutoPartNumber", o.AutoPartNumber, true},
        {"AutoCopyItem", o.AutoCopyItem, true}, {"AutoSupplierNO", o.AutoSupplierNO, true},
        {"AutoCustomerNO", o.AutoCustomerNO, true}, {"HideNavToolBar", o.HideNavToolBar, false},
        {"HideMenuBar", o.HideMenuBar, false}, {"bCopyVoucherTitle", o.bCopyVoucherTitle, true},
        {"bAutoShowHideByItem", o.bAutoShowHideByItem, true},
        {"bShowUpdVoucherStylePanel", o.bShowUpdVoucherStylePanel, true},
        {"bAutoNewVoucher", o.bAutoNewVoucher, false}, {"bbarcode", o.bbarcode, false},
        {"bqtyCRLF", o.bqtyCRLF, false}, {"bmulttaxrate", o.bmulttaxrate, false}, {"bdrat", o.bdrat, false},
        {"bAutoCusPrice", o.bAutoCusPrice, false}, {"bReprint", o.bReprint, true},
        {"bAutoRemindUpdate", o.bAutoRemindUpdate, true},
    };
    for (const auto& c : flags)
        EXPECT_EQ(c.value, c.expected) << c.key;

    struct IntCase { const char* key; int value; int expected; } numbers[] = {
        {"port", o.port, 3306}, {"AutoPartNumberMode", o.AutoPartNumberMode, 2},
        {"AutoPartNumberIncBy", o.AutoPartNumberIncBy, 0}, {"AutoSupplierNOMode", o.AutoSupplierNOMode, 1},
        {"AutoCustomerNOMode", o.AutoCustomerNOMode, 1}, {"CalcTaxBy", o.CalcTaxBy, 0},
        {"FormatQtyFloat", o.FormatQtyFloat, 2}, {"FormatQTYDESCFloat", o.FormatQTYDESCFloat, 2},
        {"FormatPriceFloat", o.FormatPriceFloat, 2}, {"FormatAmountFloat", o.FormatAmountFloat, 2},
        {"FormatSizeFloat", o.FormatSizeFloat, 2}, {"FormatWeightFloat", o.FormatWeightFloat, 2},
        {"FormatDRFloat", o.FormatDRFloat, 2}, {"FormatExchangeRateFloat", o.FormatExchangeRateFloat, 2},
        {"AutoVoucherNO_XSCKD", o.AutoVoucherNO_XSCKD, 1},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(c.value, c.expected) << c.key;

    EXPECT_EQ(o.UserName, QStringLiteral("root"));
    // Of the text options only UserName has a default; the others stay empty.
    for (const QString* text : {&o.host, &o.Password, &o.DatabaseName, &o.windowcaption, &o.AutoVoucherPrefix_XSCKD,
                                &o.AutoVoucherPrefix1_XSCKD})
        EXPECT_TRUE(text->isEmpty());

    // The connect operation reads the user name with an empty default.
    EXPECT_TRUE(ReadDatabaseSettings(ini::Database, QString()).userName.isEmpty());
}

TEST(LoadSettings, ReadsStoredValuesAndFollowsTheLanguageForReverseDiscount)
{
    testenv::ScratchProgramFolder folder;
    // Values go through IniFile and are saved before LoadSettings reads the same stock.ini.
    IniFile ini(StockIniPath());
    ini.writeString("Database", "host", "db.example");
    ini.writeInteger("Database", "port", 3307);
    ini.writeString("Database", "UserName", "clerk");
    ini.writeString("Database", "Password", "0A1B2C");
    ini.writeString("Database", "DatabaseName", "acme");
    ini.writeInteger("switch", "bAskExit", 0);
    ini.writeInteger("switch", "CalcTaxBy", 1);
    ini.writeInteger("format", "FormatAmountFloat", 4);
    ini.writeInteger("format", "FormatPriceFloat", -3);  // nonsense is kept within 0..8
    ini.writeString("format", "AutoVoucherPrefix_XSCKD", "XS");
    ini.writeString("style", "windowcaption", "送达 演示");
    ASSERT_TRUE(ini.save());

    LoadSettings(QStringLiteral("ENGLISH"));
    const ProcessOptions& o = Options();
    EXPECT_EQ(o.host, QStringLiteral("db.example"));
    EXPECT_EQ(o.port, 3307);
    EXPECT_EQ(o.UserName, QStringLiteral("clerk"));
    EXPECT_EQ(o.Password, QStringLiteral("0A1B2C"));  // still enciphered
    EXPECT_EQ(o.DatabaseName, QStringLiteral("acme"));
    EXPECT_FALSE(o.bAskExit);
    EXPECT_EQ(o.CalcTaxBy, 1);
    EXPECT_EQ(o.FormatAmountFloat, 4);
    // The stored -3 comes back as 0, the lower end of the allowed range.
    EXPECT_EQ(o.FormatPriceFloat, 0);
    EXPECT_EQ(o.AutoVoucherPrefix_XSCKD, QStringLiteral("XS"));
    EXPECT_EQ(o.windowcaption, QStringLiteral("送达 演示"));
    EXPECT_TRUE(o.bdrat);  // no stored value, English interface

    // With nothing stored, bdrat follows the language: true for ENGLISH, false for
    // CHINESE_SIMPLIFIED.
    LoadSettings(QStringLiteral("CHINESE_SIMPLIFIED"));
    EXPECT_FALSE(Options().bdrat);
    // Once a value is stored it wins over the language default, so Chinese now loads true.
    IniWriteBoolIfChanged(StockIniPath(), "switch", "bdrat", true);
    LoadSettings(QStringLiteral("CHINESE_SIMPLIFIED"));
    EXPECT_TRUE(Options().bdrat);
}

TEST(AppPath, EndsWithASeparatorAndDecidesProgramFiles)
{
    testenv::ScratchProgramFolder folder;
    // The trailing separator lets file names be appended directly, as StockIniPath shows.
    EXPECT_TRUE(AppPath().endsWith(u'/'));
    EXPECT_EQ(AppPath(), folder.path());
    EXPECT_EQ(StockIniPath(), folder.path() + QStringLiteral("stock.ini"));
    // A Shipped file resolves inside the program folder itself, keeping its relative path.
    EXPECT_EQ(ProgramFile(QStringLiteral("Lang/ENGLISH.ini"), FileRole::Shipped), folder.path() + QStringLiteral("Lang/ENGLISH.ini"));
}
