/*
 * Shows every message box and file dialog of the program. Once SetTestMode(true) is called, each
 * routine skips the dialog, takes its answer from the TestAnswers queues and records each message
 * as "title|text" in shown. Each real box takes its standard button captions from the language
 * file. When no parent is given, the active window is the parent.
 */
#include "shell/ui_dialogs.h"

#include "core/texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {

namespace {
bool testMode = false;

// Qt captions its standard buttons in English unless a Qt translation is installed; the program
// carries its own texts, so the buttons take them from the language file.
void captionButtons(QMessageBox& box)
{
    static const struct {
        QMessageBox::StandardButton button;
        const char* key;
    } captions[] = {{QMessageBox::Yes, "MsgYesButton"},
                    {QMessageBox::No, "MsgNoButton"},
                    {QMessageBox::Cancel, "MsgCancelButton"},
                    {QMessageBox::Ok, "MsgOKButton"}};
    // Only buttons the box actually has are captioned; a key the language file leaves empty keeps
    // Qt's own caption.
    for (const auto& c : captions) {
        if (QAbstractButton* button = box.button(c.button)) {
            const QString text = TextByKey(QString::fromLatin1(c.key));
            if (!text.isEmpty())
                button->setText(text);
        }
    }
}

QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault,
                                    QWidget* parent)
{
    // With no parent given, the active window becomes the parent; exec() blocks until a button is
    // chosen and returns that standard button.
    QMessageBox box(icon, title, text, buttons, parent ? parent : QApplication::activeWindow());
    box.setDefaultButton(byDefault);
    captionButtons(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
}  // namespace

Answers& TestAnswers()
{
    // Created on first use and shared by every routine and test in the process.
    static Answers answers;
    return answers;
}

void SetTestMode(bool on)
{
    testMode = on;
    // Clears every queue and record on each switch, on or off, so one test's leftovers never reach
    // the next.
    TestAnswers() = Answers{};
}

bool Message(MessageKind kind, const QString& title, const QString& text, QWidget* parent)
{
    if (testMode) {
        TestAnswers().shown.append(title + u'|' + text);
        // With nothing queued, Information, Warning and Error answer true, and a question answers
        // false, as if its preselected No were taken.
        return TestAnswers().messages.isEmpty() ? kind != MessageKind::Question : TestAnswers().messages.takeFirst();
    }
    switch (kind) {
    case MessageKind::Information:
        showBox(QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok, parent);
        return true;
    case MessageKind::Warning:
        showBox(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok, parent);
        return true;
    case MessageKind::Error:
        showBox(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok, parent);
        return true;
    case MessageKind::Question:
        return showBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                       parent)
               == QMessageBox::Yes;
    }
    return false;
}

Answer AskYesNoCancel(const QString& title, const QString& text, QWidget* parent)
{
    if (testMode) {
        TestAnswers().shown.append(title + u'|' + text);
        return TestAnswers().answers.isEmpty() ? Answer::Cancel : TestAnswers().answers.takeFirst();
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parent ? parent : QApplication::activeWindow());
    // Cancel is both the button Enter takes and the answer to Escape or to closing the box.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    captionButtons(box);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool AskYesNoWithCheck(const QString& title, const QString& text, const QString& checkText, bool& checked,
                       const QString& footer, std::function<void(bool)> onToggle, QWidget* parent)
{
    if (testMode) {
        TestAnswers().shown.append(title + u'|' + text);
        // The queued check state is applied first, calling onToggle only when it differs from the
        // entry state, as one real toggle would.
        if (!TestAnswers().checks.isEmpty()) {
            const bool state = TestAnswers().checks.takeFirst();
            if (state != checked && onToggle)
                onToggle(state);
            checked = state;
        }
        // Shares the messages queue with Message, taken in call order; with none queued the answer
        // is No.
        return !TestAnswers().messages.isEmpty() && TestAnswers().messages.takeFirst();
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    parent ? parent : QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    captionButtons(box);
    auto* check = new QCheckBox(checkText, &box);
    check->setChecked(checked);
    box.setCheckBox(check);
    // checked is captured by reference, which holds because exec() returns before this function
    // does; it follows every toggle and keeps the last state even when the answer is No.
    QObject::connect(check, &QCheckBox::toggled, &box, [&checked, onToggle](bool on) {
        checked = on;
        if (onToggle)
            onToggle(on);
    });
    // The footer says where the choice can be changed later.
    if (!footer.isEmpty())
        box.setInformativeText(footer);
    return box.exec() == QMessageBox::Yes;
}

QString OpenFileName(const QString& caption, const QString& folder, const QString& filter, QWidget* parent)
{
    // The files queue is shared by the open and save routines; an empty answer means the dialog
    // was cancelled.
    if (testMode)
        return TestAnswers().files.isEmpty() ? QString() : TestAnswers().files.takeFirst();
    return QFileDialog::getOpenFileName(parent ? parent : QApplication::activeWindow(), caption, folder, filter);
}

QStringList OpenFileNames(const QString& caption, const QString& folder, const QString& filter, QWidget* parent)
{
    // A queued "a\nb\n" gives {"a", "b"}; empty lines are dropped.
    if (testMode)
        return TestAnswers().files.isEmpty() ? QStringList() : TestAnswers().files.takeFirst().split(u'\n', Qt::SkipEmptyParts);
    return QFileDialog::getOpenFileNames(parent ? parent : QApplication::activeWindow(), caption, folder, filter);
}

QString SaveFileName(const QString& caption, const QString& file, const QString& filter, QWidget* parent)
{
    if (testMode) {
        // The proposed name is recorded whether or not an answer is queued.
        TestAnswers().proposedFiles.append(file);
        return TestAnswers().files.isEmpty() ? QString() : TestAnswers().files.takeFirst();
    }
    return QFileDialog::getSaveFileName(parent ? parent : QApplication::activeWindow(), caption, file, filter);
}

bool MayReplaceFile(const QString& file, QWidget* parent)
{
    // A missing file may be written without asking; otherwise the question names it with native
    // separators, and No (or a false test answer) forbids writing.
    return !QFileInfo::exists(file)
           || Message(MessageKind::Question, InformationTitle(),
                      FormatText(TextByKey(QStringLiteral("exportreplacefile")), {QDir::toNativeSeparators(file)}), parent);
}

void InstallMessageBoxes()
{
    // The handler passes no parent, so each box gets the active window.
    SetMessageHandler([](MessageKind kind, const QString& title, const QString& text) {
        return Message(kind, title, text);
    });
}

}  // namespace ui
