// The question dialogs as the user sees them (real modal boxes answered by a timer) and in test mode.
#include "shell/ui_dialogs.h"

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
    QTimer::singleShot(0, [answer] {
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
    ui::SetTestMode(false);
    const struct {
        QMessageBox::StandardButton button;
        ui::Answer expected;
    } cases[] = {{QMessageBox::Yes, ui::Answer::Yes}, {QMessageBox::No, ui::Answer::No},
                 {QMessageBox::Cancel, ui::Answer::Cancel}};
    for (const auto& c : cases) {
        whenModal([&](QMessageBox* box) {
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
            box->button(c.button)->click();
        });
        EXPECT_EQ(ui::AskYesNoCancel("t", "save?"), c.expected);
    }
}

TEST(QuestionDialogs, CheckBoxStateIsReportedAtOnceAndOnReturn)
{
    ui::SetTestMode(false);
    bool checked = true;
    QList<bool> toggles;
    whenModal([](QMessageBox* box) {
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

TEST(QuestionDialogs, TestModeTakesQueuedAnswers)
{
    ui::SetTestMode(true);
    ui::TestAnswers().answers = {ui::Answer::No};
    ui::TestAnswers().messages = {true};
    ui::TestAnswers().checks = {false};
    EXPECT_EQ(ui::AskYesNoCancel("t", "a"), ui::Answer::No);
    EXPECT_EQ(ui::AskYesNoCancel("t", "b"), ui::Answer::Cancel);  // nothing queued: the safe answer
    bool checked = true;
    int toggled = 0;
    EXPECT_TRUE(ui::AskYesNoWithCheck("t", "c", "box", checked, {}, [&](bool) { ++toggled; }));
    EXPECT_FALSE(checked);
    EXPECT_EQ(toggled, 1);
    EXPECT_FALSE(ui::AskYesNoWithCheck("t", "d", "box", checked, {}));  // nothing queued: No
    EXPECT_EQ(ui::TestAnswers().shown, QStringList({"t|a", "t|b", "t|c", "t|d"}));
    ui::SetTestMode(false);
}

}  // namespace
