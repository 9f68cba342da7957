#include "shell/ui_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {

namespace {
bool testMode = false;
}

Answers& TestAnswers()
{
    static Answers answers;
    return answers;
}

void SetTestMode(bool on)
{
    testMode = on;
    TestAnswers() = Answers{};
}

bool Message(MessageKind kind, const QString& title, const QString& text, QWidget* parent)
{
    if (testMode) {
        TestAnswers().shown.append(title + u'|' + text);
        return TestAnswers().messages.isEmpty() ? kind != MessageKind::Question : TestAnswers().messages.takeFirst();
    }
    QWidget* owner = parent ? parent : QApplication::activeWindow();
    switch (kind) {
    case MessageKind::Information:
        QMessageBox::information(owner, title, text);
        return true;
    case MessageKind::Warning:
        QMessageBox::warning(owner, title, text);
        return true;
    case MessageKind::Error:
        QMessageBox::critical(owner, title, text);
        return true;
    case MessageKind::Question:
        return QMessageBox::question(owner, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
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
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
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
        if (!TestAnswers().checks.isEmpty()) {
            const bool state = TestAnswers().checks.takeFirst();
            if (state != checked && onToggle)
                onToggle(state);
            checked = state;
        }
        return !TestAnswers().messages.isEmpty() && TestAnswers().messages.takeFirst();
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    parent ? parent : QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    auto* check = new QCheckBox(checkText, &box);
    check->setChecked(checked);
    box.setCheckBox(check);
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
    if (testMode)
        return TestAnswers().files.isEmpty() ? QString() : TestAnswers().files.takeFirst();
    return QFileDialog::getOpenFileName(parent ? parent : QApplication::activeWindow(), caption, folder, filter);
}

QString SaveFileName(const QString& caption, const QString& file, const QString& filter, QWidget* parent)
{
    if (testMode)
        return TestAnswers().files.isEmpty() ? QString() : TestAnswers().files.takeFirst();
    return QFileDialog::getSaveFileName(parent ? parent : QApplication::activeWindow(), caption, file, filter);
}

void InstallMessageBoxes()
{
    SetMessageHandler([](MessageKind kind, const QString& title, const QString& text) {
        return Message(kind, title, text);
    });
}

}  // namespace ui
