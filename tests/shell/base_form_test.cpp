/*
 * Checks the behaviour every window of the form framework gets: clicking a label opens an inline
 * editor whose text is saved to a label file, and number edits drop characters that cannot belong
 * to a number. It also covers combo boxes that remember typed entries, window sizes that are
 * stored but never go below the design size, dialogs that ask before closing, Up/Down leaving a
 * combo box at its ends, the report menu built from template files, and the input query box. Each
 * test gets a scratch program folder whose Chinese language file has a FrmSample section, and that
 * language is then selected and initialised.
 */
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "language/language.h"
#include "sample_forms.h"
#include "shell/input_query.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FormFramework : public ::testing::Test {
protected:
    // The language file is written first, and only then is the language chosen and initialised, so
    // the file already holds the FrmSample section when InitLanguage runs.
    void SetUp() override
    {
        // Windows are translated only when the language file has a section for them.
        IniWriteStringIfChanged(folder.path() + QStringLiteral("Lang/CHINESE_SIMPLIFIED.ini"), "FrmSample", "Caption",
                                QStringLiteral("示例"));
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
    }
    // The tests below look up the label file, the column-width file and the report folders under
    // this folder's path.
    testenv::ScratchProgramFolder folder;
};

}  // namespace

// The checks after the inner block run once the first form has been destroyed, so they see what
// was written by then.
TEST_F(FormFramework, RenamedLabelIsKeptInTheLabelFile)
{
    {
        TFrmSample form;
        form.show();
        QApplication::setActiveWindow(&form);
        QTest::mouseClick(form.Label1, Qt::LeftButton);
        QLineEdit* editor = nullptr;
        // The inline editor is found by elimination: it is any visible QLineEdit child other than
        // Edit1.
        for (QLineEdit* e : form.findChildren<QLineEdit*>())
            if (e->isVisible() && e != form.Edit1)
                editor = e;
        ASSERT_NE(editor, nullptr) << "clicking a label opens its editor";
        EXPECT_EQ(editor->text(), QStringLiteral("design label"));
        editor->selectAll();
        editor->insert(QStringLiteral("往来单位"));
        // Return commits the edit, so the label takes the new text and the editor hides.
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(form.Label1->text(), QStringLiteral("往来单位"));
        EXPECT_FALSE(editor->isVisible());
    }
    // This label file sits at the folder root, apart from the Lang/ file written in SetUp. It
    // keeps the caption under the form's section with the key Label1.Caption, and it also gains a
    // strings section.
    const QString labelFile = folder.path() + QStringLiteral("CHINESE_SIMPLIFIED.ini");
    EXPECT_EQ(IniReadString(labelFile, "FrmSample", "Label1.Caption", ""), QStringLiteral("往来单位"));
    EXPECT_TRUE(IniFile(labelFile).sectionExists(QStringLiteral("strings")));
    // A later start shows the operator's caption.
    TFrmSample again;
    EXPECT_EQ(again.Label1->text(), QStringLiteral("往来单位"));
}

TEST_F(FormFramework, NumberFilterEnterAndComboHistory)
{
    TFrmSample form;
    form.enableNumberFilter(form.Edit1);
    form.enableComboHistory(form.ComboBox1);
    form.ComboBox1->setEditable(true);
    form.show();
    QApplication::setActiveWindow(&form);
    form.Edit1->setFocus();
    // In "1a2.5x-E3e," the letters a and x and the comma are dropped, while digits, '.', '-', 'E'
    // and 'e' are kept, giving "12.5-E3e".
    QTest::keyClicks(form.Edit1, QStringLiteral("1a2.5x-E3e,"));
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("12.5-E3e"));
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    EXPECT_FALSE(form.Edit1->hasFocus()) << "Enter moves to the next control";

    // Moving focus away from the editable combo adds its text to the list with the surrounding
    // spaces trimmed. Text already in the list is not added again, so the count stays the same.
    form.ComboBox1->setFocus();
    form.ComboBox1->setEditText(QStringLiteral("  new entry  "));
    form.Edit1->setFocus();
    EXPECT_GE(form.ComboBox1->findText(QStringLiteral("new entry")), 0);
    const int count = form.ComboBox1->count();
    form.ComboBox1->setFocus();
    form.ComboBox1->setEditText(QStringLiteral("a"));  // already listed
    form.Edit1->setFocus();
    EXPECT_EQ(form.ComboBox1->count(), count);
}

// The minimum size serves as the design size. Closing after a resize to +150/+40 stores the width
// under FrmSample in the column-width file. After a stored width of 10 is written over it, the
// reopened form is still at least the design width, and its stored height comes back unchanged.
TEST_F(FormFramework, DialogNeverShrinksBelowItsDesignSize)
{
    QSize design;
    {
        TFrmSample form;
        design = form.minimumSize();
        form.show();
        form.resize(design.width() + 150, design.height() + 40);
        form.close();
    }
    EXPECT_EQ(IniReadInteger(ColWidthIniPath(), "FrmSample", "Width", 0), design.width() + 150);
    IniWriteIntegerIfChanged(ColWidthIniPath(), "FrmSample", "Width", 10);  // the user shrank it once
    TFrmSample form;
    form.show();
    EXPECT_GE(form.width(), design.width());
    EXPECT_EQ(form.height(), design.height() + 40);
}

// Each way of closing is tried twice. With allowClose false, the close query is counted and the
// dialog stays. With allowClose true, the dialog hides, its result is Accepted only for OK, and
// its width is stored whichever way it closed.
TEST_F(FormFramework, DialogsAskAndKeepTheirLayoutOnEveryWayOfClosing)
{
    struct Way { const char* name; std::function<void(TFrmModalSample&)> close; int result; } ways[] = {
        {"OK", [](TFrmModalSample& f) { f.m_okButton->click(); }, QDialog::Accepted},
        {"Cancel", [](TFrmModalSample& f) { f.m_cancelButton->click(); }, QDialog::Rejected},
        {"Esc", [](TFrmModalSample& f) { QTest::keyClick(&f, Qt::Key_Escape); }, QDialog::Rejected},
        {"close box", [](TFrmModalSample& f) { f.close(); }, QDialog::Rejected},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Removing the column-width file each round means the width check sees only this round's
        // write.
        QFile::remove(ColWidthIniPath());
        TFrmModalSample form;
        form.show();
        const int width = form.minimumWidth() + 77;
        form.resize(width, form.minimumHeight() + 33);
        form.allowClose = false;
        way.close(form);
        EXPECT_TRUE(form.isVisible()) << "a refused close keeps the dialog";
        EXPECT_EQ(form.closeQueries, 1);
        form.allowClose = true;
        way.close(form);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.closeQueries, 2);
        EXPECT_EQ(form.result(), way.result);
        EXPECT_EQ(IniReadInteger(ColWidthIniPath(), "FrmModalSample", "Width", 0), width);
    }
}

// Up at index 0 and Down at the last index (2 here) move focus out of the combo box without
// changing its index. Down at index 0 and Up at index 1 stay inside and move the selection. With
// nothing chosen (-1), Up leaves for Edit1.
TEST_F(FormFramework, UpAndDownLeaveEveryComboBoxOfADialogAtItsEnds)
{
    TFrmModalSample form;
    form.show();
    QApplication::setActiveWindow(&form);
    struct Case { int index; Qt::Key key; const char* focus; int indexAfter; } cases[] = {
        {0, Qt::Key_Up, "Edit1", 0},
        {0, Qt::Key_Down, "ComboBox1", 1},
        {1, Qt::Key_Up, "ComboBox1", 0},
        {2, Qt::Key_Down, "Edit2", 2},
        {-1, Qt::Key_Up, "Edit1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.key);
        form.ComboBox1->setCurrentIndex(c.index);
        form.ComboBox1->setFocus();
        QTest::keyClick(form.ComboBox1, c.key);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(c.focus));
        EXPECT_EQ(form.ComboBox1->currentIndex(), c.indexAfter);
    }
}

// The object name picks the folder report/CHINESE_SIMPLIFIED/FrmSample. Only the .fr3 files become
// entries, shown without their extension, between StdReport and the divider, with A4 before 送货单.
TEST_F(FormFramework, ReportMenuListsTheTemplatesOfTheWindow)
{
    TFrmSample form;
    form.setObjectName(QStringLiteral("FrmSample"));
    QMenu menu;
    form.m_reportMenu = &menu;
    const QString folderOfForm = folder.path() + QStringLiteral("report/CHINESE_SIMPLIFIED/FrmSample");
    QDir().mkpath(folderOfForm);
    for (const char* name : {"送货单.fr3", "A4.fr3", "notes.txt"})
        QFile(folderOfForm + u'/' + QString::fromUtf8(name)).open(QIODevice::WriteOnly);
    form.buildReportMenu();
    QStringList names, captions;
    for (QAction* a : menu.actions()) {
        names.append(a->objectName());
        captions.append(a->text());
    }
    EXPECT_EQ(names, (QStringList{"StdReport", "CustmizeReport0", "CustmizeReport1", "devider", "SetReport"}));
    EXPECT_EQ(captions.at(1), QStringLiteral("A4"));
    EXPECT_EQ(captions.at(2), QStringLiteral("送货单"));
    const QString reportIni = folder.path() + QStringLiteral("report/CHINESE_SIMPLIFIED/report.ini");
    ASSERT_TRUE(QFile::exists(reportIni));

    // Triggering an entry stores its caption as this window's default in report.ini. After a
    // rebuild, that entry is checked and the standard report is not.
    menu.actions().at(2)->trigger();
    EXPECT_EQ(IniReadString(reportIni, "default", "FrmSample", ""), QStringLiteral("送货单"));
    form.buildReportMenu();
    EXPECT_TRUE(menu.actions().at(2)->isChecked());
    EXPECT_FALSE(menu.actions().at(0)->isChecked());
}

TEST_F(FormFramework, InputQueryBox)
{
    struct Case { bool multiLine; bool accept; const char* typed; bool result; const char* value; } cases[] = {
        {false, true, "新值", true, "新值"},
        {false, false, "ignored", false, "old"},
        {true, true, "line 1\nline 2", true, "line 1\nline 2"},
    };
    for (const Case& c : cases) {
        // The answer hook stands in for the user: it fills the single-line edit or the multi-line
        // memo and returns the dialog's result. A rejected dialog makes InputQueryBox return false
        // and leaves the value at "old". The multi-line dialog's title joins the title and the
        // prompt with " - ".
        SetInputQueryAnswer([&c](QDialog* dialog) {
            if (auto* one = qobject_cast<TFrmInputQuery*>(dialog)) {
                EXPECT_EQ(one->m_promptLabel->text(), QStringLiteral("Prompt"));
                one->m_valueEdit->setText(QString::fromUtf8(c.typed));
            } else if (auto* many = qobject_cast<TFrmInputQueryM*>(dialog)) {
                EXPECT_EQ(many->windowTitle(), QStringLiteral("Title - Prompt"));
                many->m_valueMemo->setPlainText(QString::fromUtf8(c.typed));
            }
            return c.accept ? QDialog::Accepted : QDialog::Rejected;
        });
        QString value = QStringLiteral("old");
        EXPECT_EQ(InputQueryBox(QStringLiteral("Title"), QStringLiteral("Prompt"), &value, false, c.multiLine), c.result);
        EXPECT_EQ(value, QString::fromUtf8(c.value));
    }
    // Clearing the hook keeps this answer from reaching later calls.
    SetInputQueryAnswer(nullptr);
}

// What the user types into the one-line prompt goes into its box: the box has the keyboard when
// the prompt opens (a new database's name, a dictionary entry are typed straight away).
TEST_F(FormFramework, InputQueryBoxTakesTheKeyboard)
{
    // The hook shows and activates the dialog itself so that focus is real. The keys go to
    // whatever widget has focus, so the value comes back as "mycompany" only when the edit box
    // holds the keyboard.
    SetInputQueryAnswer([](QDialog* dialog) {
        dialog->show();
        QApplication::setActiveWindow(dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        QWidget* focus = QApplication::focusWidget();
        EXPECT_EQ(focus, qobject_cast<TFrmInputQuery*>(dialog)->m_valueEdit)
            << (focus ? focus->metaObject()->className() : "nothing") << " has the keyboard";
        QTest::keyClicks(focus ? focus : dialog, QStringLiteral("mycompany"));
        return QDialog::Accepted;
    });
    QString value;
    EXPECT_TRUE(InputQueryBox(QStringLiteral("Title"), QStringLiteral("Prompt"), &value));
    EXPECT_EQ(value, QStringLiteral("mycompany"));
    SetInputQueryAnswer(nullptr);
}
