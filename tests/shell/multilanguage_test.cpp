/*
 * Tests that forms are translated from language files as they are built. The `Translation` fixture
 * writes three language files into a scratch program folder, selects ENGLISH and initialises the
 * language system before each test. Each test then builds a `TFrmSample` and reads back the texts
 * of its widgets. The tests cover the order in which texts override one another, files that are
 * broken or missing, the language menu with its saved choice and change signal, and the focused
 * editor's hint reaching the status bar.
 */
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "language/language.h"
#include "sample_forms.h"
#include "shell/multilanguage.h"
#include "support/test_env.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Language files of a scratch program folder with a section for the sample form.
class Translation : public ::testing::Test {
protected:
    // The files are written before `SetCurrentLanguage` and `InitLanguage`, so the language is
    // chosen while its file already exists. KLINGON gets a file with only an empty `[strings]`
    // section, so the menu test can show that having a file alone does not put a language in the
    // menu.
    void SetUp() override
    {
        // The keys cover each kind of component the sample form holds. `Edit1.Hint` sits in
        // `[strings]`, not in the form's section, and the first test still expects it as `Edit1`'s
        // tooltip. Only `Columns[1]` of the list view is given, so column 0 keeps its design text
        // "c0".
        write(QStringLiteral("Lang/ENGLISH.ini"), "[strings]\n"
                                                 "Edit1.Hint=hint from the string table\n"
                                                 "[FrmSample]\n"
                                                 "Caption=Sample window\n"
                                                 "Label1.Caption=Customer\n"
                                                 "BitBtn1.Caption=   \n"  // blank: the design caption stays
                                                 "ComboBox1.Items.CommaText=\"First one\",Second\n"
                                                 "GroupBox1.Caption=Options\n"
                                                 "TabSheet1.Caption=General\n"
                                                 "ListView1.Columns[1].Caption=Amount\n"
                                                 "Frame1.lblInFrame.Caption=Inside the frame\n"
                                                 "Action_Save.Caption=&Save\n");
        // The Chinese file translates only the window caption and `Label1`, the two texts the menu
        // test checks after switching.
        write(QStringLiteral("Lang/CHINESE_SIMPLIFIED.ini"), "[strings]\n[FrmSample]\nCaption=示例窗口\nLabel1.Caption=客户\n");
        write(QStringLiteral("Lang/KLINGON.ini"), "[strings]\n");
        SetCurrentLanguage(QStringLiteral("ENGLISH"));
        InitLanguage();
    }
    // The relative path is appended straight to `folder.path()`, so that path must end in a
    // separator. A failed `ASSERT_TRUE` here returns from `write` only; the test itself carries
    // on.
    void write(const QString& relative, const QByteArray& text)
    {
        QFile f(folder.path() + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The fixture constructs the folder before `SetUp` runs and destroys it after the test.
    testenv::ScratchProgramFolder folder;
};

}  // namespace

// A second ENGLISH.ini is written at the folder root rather than under Lang/. `ReloadStringTables`
// reads it before the form exists, and its GroupBox caption must win over the one in
// Lang/ENGLISH.ini.
TEST_F(Translation, FormTextsByPrecedence)
{
    // The user's own caption hides the language file's.
    write(QStringLiteral("ENGLISH.ini"), "[strings]\n[FrmSample]\nGroupBox1.Caption=My options\n");
    ReloadStringTables();
    TFrmSample form;
    // Each case pairs a text read back from the form with the expected UTF-8 text. The expected
    // text is streamed as the failure message so a failure names its case.
    struct Case { QString actual; const char* expected; } cases[] = {
        {form.windowTitle(), "Sample window"},
        {form.Label1->text(), "Customer"},
        {form.Label1->toolTip(), ""},  // hints are always replaced
        {form.Edit1->toolTip(), "hint from the string table"},
        {form.BitBtn1->text(), "design button"},
        {form.ComboBox1->itemText(0), "First one"},
        {form.ComboBox1->itemText(1), "Second"},
        {form.GroupBox1->title(), "My options"},
        {form.PageControl1->tabText(0), "General"},
        {form.ListView1->headerItem()->text(0), "c0"},
        {form.ListView1->headerItem()->text(1), "Amount"},
        {form.Frame1->lblInFrame->text(), "Inside the frame"},
        {form.Action_Save->text(), "&Save"},
    };
    // All cases are checked, even after one fails.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, QString::fromUtf8(c.expected)) << c.expected;
}

TEST_F(Translation, MissingSectionOrBrokenFilesKeepTheDesign)
{
    // The explicit length keeps the embedded zero byte and what follows it; the C-string
    // constructor would end the data at that byte.
    write(QStringLiteral("Lang/ENGLISH.ini"), QByteArray("\xFF\xFE\x00garbage[[[\n=\n[Other]\nx=y\n", 24));
    ReloadStringTables();
    TFrmSample form;
    // With no readable form section, the design caption, label and hint all stay. In the first
    // test, by contrast, Label1's hint came back empty.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("design caption"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("design label"));
    EXPECT_EQ(form.Label1->toolTip(), QStringLiteral("design hint"));

    // Removing both the saved choice and the English file leaves `InitLanguage` with neither the
    // remembered language nor its file.
    QFile::remove(folder.path() + QStringLiteral("Lang/Lang.ini"));
    QFile::remove(folder.path() + QStringLiteral("Lang/ENGLISH.ini"));
    InitLanguage();  // the language is derived again; nothing crashes
    TFrmSample again;
    EXPECT_EQ(again.Label1->text(), QStringLiteral("design label"));
}

TEST_F(Translation, LanguageMenuSwitchesAndRetranslates)
{
    // Passing true gives the form a menu bar and turns on `ShowLanguageMenu` before `FormCreate`.
    TFrmSample form(nullptr, true);
    QMenu* menu = form.findChild<QMenu*>(QStringLiteral("LanguageMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList offered;
    for (QAction* a : menu->actions())
        offered.append(a->objectName());
    // Each menu action carries its language name as its object name.
    EXPECT_EQ(offered, (QStringList{"CHINESE_SIMPLIFIED", "ENGLISH"}));  // KLINGON is no known language
    // Action 1 is ENGLISH, the language selected in `SetUp`.
    EXPECT_TRUE(menu->actions().at(1)->isChecked());

    int notified = 0;
    // The connection is made after the form is built, so only the switch below is counted. Using
    // `&form` as the context object ties the lambda's lifetime to the form.
    QObject::connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, &form, [&] { ++notified; });
    // Triggering the first action (CHINESE_SIMPLIFIED) must retranslate the form that is already
    // open. It must also save the choice under [Default] Language in Lang/Lang.ini.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("示例窗口"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("客户"));
    EXPECT_EQ(CurrentLanguageName(), QStringLiteral("CHINESE_SIMPLIFIED"));
    EXPECT_EQ(IniReadString(folder.path() + QStringLiteral("Lang/Lang.ini"), "Default", "Language", ""),
              QStringLiteral("CHINESE_SIMPLIFIED"));
    EXPECT_EQ(notified, 1);
}

// Showing and activating the window, focusing the edit, then processing events delivers the focus
// events before the status bar is read.
TEST_F(Translation, EditorHintGoesToTheStatusBar)
{
    TFrmSample form;
    form.show();
    form.activateWindow();
    form.Edit1->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(form.StatusBar1->currentMessage(), QStringLiteral("hint from the string table"));
}
