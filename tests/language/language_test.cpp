/*
 * Tests the language layer: turning a locale into a language-file name, filling an empty Language
 * setting in Lang/Lang.ini and writing it back, override files in the program folder that win over
 * the shipped texts, the shipped files' sections and keys, and Qt's own translations following the
 * chosen language. The tests that write files do so inside a testenv::ScratchProgramFolder.
 */
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/texts.h"
#include "language/language.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

TEST(Language, SystemLanguageNames)
{
    // Taiwan and Hong Kong both expect the traditional file, and Swahili expects ENGLISH as the
    // fallback for a locale with no file of its own.
    struct Case { QLocale locale; const char* name; } cases[] = {
        {QLocale(QLocale::Chinese, QLocale::China), "CHINESE_SIMPLIFIED"},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), "CHINESE_TRADITIONAL"},
        {QLocale(QLocale::Chinese, QLocale::HongKong), "CHINESE_TRADITIONAL"},
        {QLocale(QLocale::German, QLocale::Germany), "GERMAN"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "ENGLISH"},
        {QLocale(QLocale::Persian), "FARSI"},
        {QLocale(QLocale::Lithuanian), "LITHUANIAN"},
        {QLocale(QLocale::Swahili), "ENGLISH"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageNameForLocale(c.locale), QString::fromLatin1(c.name)) << c.name;
}

TEST(Language, EmptyLanguageIsDerivedAndWrittenBack)
{
    testenv::ScratchProgramFolder folder;
    const QString langIni = folder.path() + QStringLiteral("Lang/Lang.ini");
    // An empty value makes CurrentLanguageName derive the name rather than read it.
    IniWriteStringIfChanged(langIni, "Default", "Language", QString());
    // The expectation below compares against QLocale::system(), so a German default must not
    // decide the name.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString name = CurrentLanguageName();
    // Restored before the checks, so a failing expectation cannot leave the German default for
    // later tests.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(name, LanguageNameForLocale(QLocale::system()));
    EXPECT_EQ(IniReadString(langIni, "Default", "Language", ""), name);

    // A lower-case stored name is expected back upper-cased, so the stored name is matched
    // regardless of case.
    IniWriteStringIfChanged(langIni, "Default", "Language", "english");
    EXPECT_EQ(CurrentLanguageName(), QStringLiteral("ENGLISH"));
}

TEST(Language, OverrideFileHidesTheLanguageFile)
{
    testenv::ScratchProgramFolder folder;
    IniWriteStringIfChanged(folder.path() + QStringLiteral("Lang/Lang.ini"), "Default", "Language", "ENGLISH");
    IniWriteStringIfChanged(folder.path() + QStringLiteral("ENGLISH.ini"), "strings", "MTError", "Oops");
    // An empty override value for MTWarn, used at the lookup of "mtwarn" below, which also shows
    // keys match regardless of case.
    IniWriteStringIfChanged(folder.path() + QStringLiteral("ENGLISH.ini"), "strings", "MTWarn", "");
    IniWriteStringIfChanged(folder.path() + QStringLiteral("ENGLISH.ini"), "FrmMain", "caption", "My Songda");
    // Called after the files are written, so it picks up Lang.ini's ENGLISH and the override file.
    InitLanguage();
    EXPECT_EQ(TextByKey(QStringLiteral("MTError")), QStringLiteral("Oops"));
    EXPECT_EQ(TextByKey(QStringLiteral("mtwarn")), QStringLiteral("Warning"));  // empty override falls through
    EXPECT_EQ(TextByKey(QStringLiteral("NoSuchKey")), QString());
    EXPECT_EQ(LangFormValue(QStringLiteral("FrmMain"), QStringLiteral("caption")), QStringLiteral("My Songda"));
    // A section that exists in neither file yields the caller's default "d".
    EXPECT_EQ(LangFormValue(QStringLiteral("FrmNone"), QStringLiteral("caption"), QStringLiteral("d")), QStringLiteral("d"));
}

// Every key the program asks for exists in both shipped language files, and the two files carry
// the same keys.
TEST(Language, ShippedFilesCarryTheSameKeys)
{
    const QString dir = testenv::ResourcesDir() + QStringLiteral("Lang/");
    const IniFile zh(dir + QStringLiteral("CHINESE_SIMPLIFIED.ini"));
    const IniFile en(dir + QStringLiteral("ENGLISH.ini"));
    // Only the Chinese sections drive this loop, so the section lists are compared afterwards to
    // catch a section only the English file has.
    for (const QString& section : zh.sections()) {
        QStringList zhKeys = zh.keys(section), enKeys = en.keys(section);
        std::sort(zhKeys.begin(), zhKeys.end());
        std::sort(enKeys.begin(), enKeys.end());
        EXPECT_EQ(zhKeys, enKeys) << section.toStdString();
        for (const QString& key : zhKeys) {
            EXPECT_FALSE(zh.readString(section, key, QString()).isEmpty()) << key.toStdString();
            EXPECT_FALSE(en.readString(section, key, QString()).isEmpty()) << key.toStdString();
        }
    }
    EXPECT_EQ(zh.sections(), en.sections());
    // The tablelist entry must be identical in both files, not translated.
    EXPECT_EQ(zh.readString("strings", "tablelist", ""), en.readString("strings", "tablelist", ""));
}

TEST(Language, QtsOwnDialogsFollowTheInterfaceLanguage)
{
    EXPECT_EQ(QtLocaleOfLanguage(QStringLiteral("CHINESE_SIMPLIFIED")), QStringLiteral("zh_CN"));
    EXPECT_EQ(QtLocaleOfLanguage(QStringLiteral("CHINESE_TRADITIONAL")), QStringLiteral("zh_TW"));
    EXPECT_EQ(QtLocaleOfLanguage(QStringLiteral("GERMAN")), QStringLiteral("de_DE"));
    EXPECT_EQ(QtLocaleOfLanguage(QStringLiteral("ENGLISH")), QString());
    EXPECT_EQ(QtLocaleOfLanguage(QStringLiteral("KLINGON")), QString());

    int argc = 1;
    char name[] = "language_tests";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // QCoreApplication::translate needs an application instance; one is made only if none exists
    // and is destroyed with the unique_ptr at the end of the test.
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    InstallQtTranslation();
    const QString chinese = QCoreApplication::translate("QFileDialog", "Look in:");
    EXPECT_NE(chinese, QStringLiteral("Look in:"));
    // ENGLISH has no Qt locale, so after reinstalling, the source text is expected back
    // untranslated.
    testenv::UseLanguage(QStringLiteral("ENGLISH"));
    InstallQtTranslation();
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}
