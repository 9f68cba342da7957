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
    btnHelp->hide();
    auto* grid = new QGridLayout(clientArea());
    Image1 = new QLabel(clientArea());
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    Label1 = new QLabel(clientArea());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    const QString question = TextByKey(QStringLiteral("exitsystem"));
    Label1->setText(FormatText(question.isEmpty() ? QStringLiteral("%s") : question, {applicationTitle}));
    CheckBox1 = new QCheckBox(QStringLiteral("当我尝试退出系统时发出警告"), clientArea());
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(Options().bAskExit);
    grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(CheckBox1, 1, 1);
    resize(420, 150);
    FormCreate();
    // The label's text carries the title; the language file gives only the other captions.
    Label1->setText(FormatText(question.isEmpty() ? QStringLiteral("%s") : question, {applicationTitle}));
}

bool TFrmAskExit::Confirm(const QString& applicationTitle, QWidget* parent)
{
    if (!Options().bAskExit)
        return true;
    TFrmAskExit dialog(applicationTitle, parent);
    const int result = answerHook() ? answerHook()(&dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return false;
    Options().bAskExit = dialog.CheckBox1->isChecked();
    IniWriteBoolIfChanged(StockIniPath(), ini::Switch, QStringLiteral("bAskExit"), Options().bAskExit);
    return true;
}
