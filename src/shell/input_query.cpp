/*
 * Builds the one-line and the multi-line prompt windows, and runs them from InputQueryBox.
 * InputQueryBox copies the caller's value in, shows the window modally and copies the edited text
 * back only when the window was accepted. A process-wide answer hook, set by SetInputQueryAnswer,
 * replaces the modal run, so tests can fill the window and choose the result without showing it.
 */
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
    // A function-local static, so the hook exists from its first use whatever the order of static
    // initialisation; an empty hook means the real modal run.
    static std::function<int(QDialog*)> hook;
    return hook;
}

int runModal(QDialog* dialog)
{
    // With a hook set, its return value stands for the dialog's result and exec is never called.
    return answerHook() ? answerHook()(dialog) : dialog->exec();
}
}  // namespace

void SetInputQueryAnswer(std::function<int(QDialog*)> answer)
{
    answerHook() = std::move(answer);
}

TFrmInputQuery::TFrmInputQuery(QWidget* parent) : TBaseModalInputForm(parent)
{
    auto* box = new QVBoxLayout(m_clientPanel);
    m_promptLabel = new QLabel(m_clientPanel);
    m_promptLabel->setObjectName(QStringLiteral("Label1"));
    m_valueEdit = new QLineEdit(m_clientPanel);
    m_valueEdit->setObjectName(QStringLiteral("Edit1"));
    m_valueCombo = new TKeyComboBox(m_clientPanel);
    m_valueCombo->setObjectName(QStringLiteral("KeyComboBox1"));
    // The key combo is built but hidden, and InputQueryBox never shows it, so only the line edit
    // takes input here.
    m_valueCombo->hide();
    box->addWidget(m_promptLabel);
    box->addWidget(m_valueEdit);
    box->addWidget(m_valueCombo);
    // The buttons come first in the dialog's tab order: without this the OK button, not the box,
    // would take what the user types.
    m_valueEdit->setFocus();
    resize(360, 140);
    FormCreate();
}

TFrmInputQueryM::TFrmInputQueryM(QWidget* parent) : TBaseModalInputForm(parent)
{
    auto* box = new QVBoxLayout(m_clientPanel);
    m_valueMemo = new QPlainTextEdit(m_clientPanel);
    m_valueMemo->setObjectName(QStringLiteral("Memo1"));
    box->addWidget(m_valueMemo);
    m_valueMemo->setFocus();
    resize(420, 300);
    FormCreate();
}

bool InputQueryBox(const QString& title, const QString& prompt, QString* value, bool numeric, bool multiLine,
                   QChar passwordChar, int maxLength)
{
    QWidget* owner = QApplication::activeWindow();
    // The multi-line form has no prompt label, so the prompt is joined to the title instead.
    if (multiLine) {
        TFrmInputQueryM dialog(owner);
        dialog.setWindowTitle(title + QStringLiteral(" - ") + prompt);
        // A null value opens an empty box, and the edited text is then thrown away.
        dialog.m_valueMemo->setPlainText(value ? *value : QString());
        // On Cancel the caller's value stays untouched.
        if (runModal(&dialog) != QDialog::Accepted)
            return false;
        if (value)
            *value = dialog.m_valueMemo->toPlainText();
        return true;
    }
    TFrmInputQuery dialog(owner);
    dialog.setWindowTitle(title);
    dialog.m_promptLabel->setText(prompt);
    // A zero or negative length keeps the line edit's own limit.
    if (maxLength > 0)
        dialog.m_valueEdit->setMaxLength(maxLength);
    dialog.m_valueEdit->setText(value ? *value : QString());
    // Any non-null character switches to password echo; the character itself is not used, and the
    // style's mask character shows instead.
    if (!passwordChar.isNull())
        dialog.m_valueEdit->setEchoMode(QLineEdit::Password);
    if (numeric)
        dialog.enableNumberFilter(dialog.m_valueEdit);
    if (runModal(&dialog) != QDialog::Accepted)
        return false;
    if (value)
        *value = dialog.m_valueEdit->text();
    return true;
}
