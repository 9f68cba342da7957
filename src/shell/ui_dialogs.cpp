#include "shell/ui_dialogs.h"

#include <QApplication>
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
