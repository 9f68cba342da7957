/*
 * Asks before the program closes, unless the bAskExit option is off. Confirm builds the dialog,
 * gets an answer and, on OK, stores the check box state in Options() and the ini file. Tests can
 * answer in place of the dialog through a hook set by SetAskExitAnswer.
 */
#include "shell/ask_exit.h"

#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "core/texts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {
// A function-local static gives one hook for the whole program. It stays empty until
// SetAskExitAnswer sets it, and setting an empty function goes back to showing the dialog.
std::function<int(TFrmAskExit*)>& answerHook()
{
    static std::function<int(TFrmAskExit*)> hook;
    return hook;
}
}  // namespace

void SetAskExitAnswer(std::function<int(TFrmAskExit*)> answer)
{
    answerHook() = std::move(answer);
}

TFrmAskExit::TFrmAskExit(const QString& applicationTitle, QWidget* parent) : TBaseModalForm(parent)
{
    setWindowTitle(QStringLiteral("确认退出"));
    m_helpButton->hide();
    auto* grid = new QGridLayout(clientArea());
    m_iconLabel = new QLabel(clientArea());
    m_iconLabel->setObjectName(QStringLiteral("Image1"));
    m_iconLabel->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    m_questionLabel = new QLabel(clientArea());
    m_questionLabel->setObjectName(QStringLiteral("Label1"));
    m_questionLabel->setWordWrap(true);
    const QString question = TextByKey(QStringLiteral("exitsystem"));
    // An empty language text falls back to "%s", so the label shows just the title. Setting the
    // text before FormCreate lets the size hint count its length.
    m_questionLabel->setText(FormatText(question.isEmpty() ? QStringLiteral("%s") : question, {applicationTitle}));
    m_askAgainCheck = new QCheckBox(QStringLiteral("当我尝试退出系统时发出警告"), clientArea());
    m_askAgainCheck->setObjectName(QStringLiteral("CheckBox1"));
    m_askAgainCheck->setChecked(Options().bAskExit);
    grid->addWidget(m_iconLabel, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(m_questionLabel, 0, 1);
    grid->addWidget(m_askAgainCheck, 1, 1);
    resize(420, 150);
    FormCreate();
    // The label's text carries the title; the language file gives only the other captions.
    m_questionLabel->setText(FormatText(question.isEmpty() ? QStringLiteral("%s") : question, {applicationTitle}));
}

bool TFrmAskExit::Confirm(const QString& applicationTitle, QWidget* parent)
{
    // With the option off, no dialog is built and closing goes ahead.
    if (!Options().bAskExit)
        return true;
    TFrmAskExit dialog(applicationTitle, parent);
    // A hook gets the built dialog and answers for it, so a test can set the check box and return
    // Accepted or Rejected without a modal loop.
    const int result = answerHook() ? answerHook()(&dialog) : dialog.exec();
    // Cancel leaves both the option and the ini file untouched.
    if (result != QDialog::Accepted)
        return false;
    // Unticking the box turns off the question for later exits, since Confirm checks this option
    // first.
    Options().bAskExit = dialog.m_askAgainCheck->isChecked();
    IniWriteBoolIfChanged(StockIniPath(), ini::Switch, QStringLiteral("bAskExit"), Options().bAskExit);
    return true;
}
