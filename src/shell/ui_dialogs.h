#pragma once
// The one routine for message boxes and the one for file dialogs. Tests queue answers in advance
// (and read what would have been shown) instead of clicking real modal dialogs.
#include "core/user_messages.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ui {

// Shows a message box (Yes/No with No preselected for questions). Returns true for OK/Yes.
bool Message(MessageKind kind, const QString& title, const QString& text, QWidget* parent = nullptr);
enum class Answer { Yes, No, Cancel };
// A Yes/No/Cancel question with Cancel preselected and on Escape (save the changes? ...).
Answer AskYesNoCancel(const QString& title, const QString& text, QWidget* parent = nullptr);
// A Yes/No question (No preselected) with a check box under the text and an optional footer line
// with an information icon. `checked` is the box's state on entry and its final state on return;
// onToggle runs each time the user toggles the box. Returns true for Yes.
bool AskYesNoWithCheck(const QString& title, const QString& text, const QString& checkText, bool& checked,
                       const QString& footer, std::function<void(bool)> onToggle = {}, QWidget* parent = nullptr);
// The open and save file dialogs; an empty text when cancelled.
QString OpenFileName(const QString& caption, const QString& folder, const QString& filter, QWidget* parent = nullptr);
QString SaveFileName(const QString& caption, const QString& file, const QString& filter, QWidget* parent = nullptr);
// For a file an export writes under a name the save dialog did not ask about (a suffix added,
// one file a page): asks before replacing it when it exists. True when it may be written.
bool MayReplaceFile(const QString& file, QWidget* parent = nullptr);
// The open dialog choosing several files; none when cancelled. A test's queued answer holds the
// files separated by new lines.
QStringList OpenFileNames(const QString& caption, const QString& folder, const QString& filter, QWidget* parent = nullptr);

// Routes the messages of the code without windows (ShowUserMessage) to Message.
void InstallMessageBoxes();

// For tests: answers given instead of showing dialogs, taken in order; the messages that would
// have been shown are recorded as "title|text".
struct Answers {
    QList<bool> messages;   // Message and AskYesNoWithCheck
    QList<Answer> answers;  // AskYesNoCancel; Cancel when none is queued
    QList<bool> checks;     // final state of AskYesNoWithCheck's box; unchanged when none is queued
    QStringList files;
    QStringList shown;
    QStringList proposedFiles;  // the names the save dialogs proposed
};
Answers& TestAnswers();
void SetTestMode(bool on);

}  // namespace ui
