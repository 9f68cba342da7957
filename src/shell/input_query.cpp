#include "shell/input_query.h"

#include "shell/key_combo_box.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
std::function<int(QDialog*)>& answerHook()
{
    static std::function<int(QDialog*)> hook;
    return hook;
}

int runModal(QDialog* dialog)
{
    return answerHook() ? answerHook()(dialog) : dialog->exec();
}
}  // namespace

void SetInputQueryAnswer(std::function<int(QDialog*)> answer)
{
    answerHook() = std::move(answer);
}

TFrmInputQuery::TFrmInputQuery(QWidget* parent) : TBaseModalInputForm(parent)
{
    auto* box = new QVBoxLayout(PanelClient);
    Label1 = new QLabel(PanelClient);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(PanelClient);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    KeyComboBox1 = new TKeyComboBox(PanelClient);
    KeyComboBox1->setObjectName(QStringLiteral("KeyComboBox1"));
    KeyComboBox1->hide();
    box->addWidget(Label1);
    box->addWidget(Edit1);
    box->addWidget(KeyComboBox1);
    resize(360, 140);
    FormCreate();
}

TFrmInputQueryM::TFrmInputQueryM(QWidget* parent) : TBaseModalInputForm(parent)
{
    auto* box = new QVBoxLayout(PanelClient);
    Memo1 = new QPlainTextEdit(PanelClient);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    box->addWidget(Memo1);
    resize(420, 300);
    FormCreate();
}

bool InputQueryBox(const QString& title, const QString& prompt, QString* value, bool numeric, bool multiLine,
                   QChar passwordChar)
{
    QWidget* owner = QApplication::activeWindow();
    if (multiLine) {
        TFrmInputQueryM dialog(owner);
        dialog.setWindowTitle(title + QStringLiteral(" - ") + prompt);
        dialog.Memo1->setPlainText(value ? *value : QString());
        if (runModal(&dialog) != QDialog::Accepted)
            return false;
        if (value)
            *value = dialog.Memo1->toPlainText();
        return true;
    }
    TFrmInputQuery dialog(owner);
    dialog.setWindowTitle(title);
    dialog.Label1->setText(prompt);
    dialog.Edit1->setText(value ? *value : QString());
    if (!passwordChar.isNull())
        dialog.Edit1->setEchoMode(QLineEdit::Password);
    if (numeric)
        dialog.enableNumberFilter(dialog.Edit1);
    if (runModal(&dialog) != QDialog::Accepted)
        return false;
    if (value)
        *value = dialog.Edit1->text();
    return true;
}
