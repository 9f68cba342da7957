// The question dialogs as the user sees them (real modal boxes answered by a timer) and in test mode.
#include "shell/ui_dialogs.h"

#include "language/language.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `answer` on the modal box as soon as it is open.
void whenModal(std::function<void(QMessageBox*)> answer)
{
    // A zero-delay timer runs once the modal box's own event loop is turning. If no message box is
    // active yet, the lambda re-arms itself, so it keeps checking on each loop pass until a box
    // opens.
    QTimer::singleShot(0, [answer] {
        // `qobject_cast` yields null both when no modal widget is active and when it is not a
        // `QMessageBox`.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            whenModal(answer);
            return;
        }
        answer(box);
    });
}

TEST(QuestionDialogs, YesNoCancelReturnsTheButtonPressed)
{
    // Test mode is off, so the real modal box is shown and answered by the timer.
    ui::SetTestMode(false);
    const struct {
        QMessageBox::StandardButton button;
        ui::Answer expected;
    } cases[] = {{QMessageBox::Yes, ui::Answer::Yes}, {QMessageBox::No, ui::Answer::No},
                 {QMessageBox::Cancel, ui::Answer::Cancel}};
    for (const auto& c : cases) {
        // Capturing `c` by reference is sound because the call below blocks until the box closes,
        // within the same iteration.
        whenModal([&](QMessageBox* box) {
            // The three-way question's default is Cancel in every case.
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
            box->button(c.button)->click();
        });
        // The answerer must be armed before the call, because the call does not return until the
        // box is closed.
        EXPECT_EQ(ui::AskYesNoCancel("t", "save?"), c.expected);
    }
}

TEST(QuestionDialogs, CheckBoxStateIsReportedAtOnceAndOnReturn)
{
    ui::SetTestMode(false);
    // The box starts ticked, and clicking the check box once unticks it. The callback must receive
    // false at that click, and `checked` must read false after the return.
    bool checked = true;
    QList<bool> toggles;
    whenModal([](QMessageBox* box) {
        // The two-way question with a check box defaults to No, not Cancel.
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
        EXPECT_EQ(box->informativeText(), "set it in the options");
        box->checkBox()->click();
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(ui::AskYesNoWithCheck("t", "print again?", "ask again", checked, "set it in the options",
                                      [&](bool on) { toggles.append(on); }));
    EXPECT_FALSE(checked);
    EXPECT_EQ(toggles, QList<bool>{false});
}

// Every button of a message box speaks the interface language: Qt's own captions ("Yes", "No",
// "Cancel", "OK") would be English in a Chinese interface.
TEST(QuestionDialogs, ButtonsSpeakTheInterfaceLanguage)
{
    // The scratch folder exists for the whole loop, while each language is selected and
    // initialised.
    testenv::ScratchProgramFolder folder;
    ui::SetTestMode(false);
    const struct {
        const char* language;
        const char* yes;
        const char* no;
        const char* cancel;
        const char* ok;
    } cases[] = {{"CHINESE_SIMPLIFIED", "是(&Y)", "否(&N)", "取消", "确定"},
                 {"ENGLISH", "&Yes", "&No", "Cancel", "OK"}};
    // For each language, four boxes open in turn: three-way, with a check box, question, then
    // error. Each box's button captions are collected before it is answered.
    for (const auto& c : cases) {
        SetCurrentLanguage(QString::fromLatin1(c.language));
        InitLanguage();
        QStringList seen;
        auto captions = [&seen](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons())
                seen.append(button->text());
        };
        whenModal([&](QMessageBox* box) {
            captions(box);
            box->button(QMessageBox::Cancel)->click();
        });
        ui::AskYesNoCancel("t", "save?");
        whenModal([&](QMessageBox* box) {
            captions(box);
            box->button(QMessageBox::No)->click();
        });
        bool checked = false;
        ui::AskYesNoWithCheck("t", "again?", "ask", checked, {});
        whenModal([&](QMessageBox* box) {
            captions(box);
            box->button(QMessageBox::No)->click();
        });
        ui::Message(MessageKind::Question, "t", "sure?");
        whenModal([&](QMessageBox* box) {
            captions(box);
            box->button(QMessageBox::Ok)->click();
        });
        ui::Message(MessageKind::Error, "t", "failed");
        // Both lists are sorted, so the order of `buttons()` does not matter.
        seen.sort();
        const QString yes = QString::fromUtf8(c.yes), no = QString::fromUtf8(c.no);
        // Eight captions in total: three from the three-way box, two each from the check box and
        // question boxes, and OK from the error box.
        QStringList expected{yes, no, QString::fromUtf8(c.cancel), yes, no, yes, no, QString::fromUtf8(c.ok)};
        expected.sort();
        EXPECT_EQ(seen, expected) << c.language;
    }
}

TEST(QuestionDialogs, TestModeTakesQueuedAnswers)
{
    // In test mode no box appears. Answers come from the queues in order, and each call is
    // recorded in `shown` as "title|text".
    ui::SetTestMode(true);
    ui::TestAnswers().answers = {ui::Answer::No};
    ui::TestAnswers().messages = {true};
    ui::TestAnswers().checks = {false};
    EXPECT_EQ(ui::AskYesNoCancel("t", "a"), ui::Answer::No);
    // The single queued answer was used by the first call.
    EXPECT_EQ(ui::AskYesNoCancel("t", "b"), ui::Answer::Cancel);  // nothing queued: the safe answer
    bool checked = true;
    int toggled = 0;
    // With the answer queue used up, this question returns true and sets `checked` to false,
    // matching the single entries of `messages` and `checks`. The toggle callback fires once for
    // that change.
    EXPECT_TRUE(ui::AskYesNoWithCheck("t", "c", "box", checked, {}, [&](bool) { ++toggled; }));
    EXPECT_FALSE(checked);
    EXPECT_EQ(toggled, 1);
    EXPECT_FALSE(ui::AskYesNoWithCheck("t", "d", "box", checked, {}));  // nothing queued: No
    EXPECT_EQ(ui::TestAnswers().shown, QStringList({"t|a", "t|b", "t|c", "t|d"}));
    // Turning test mode off keeps it from carrying over into other tests.
    ui::SetTestMode(false);
}

}  // namespace
