#include "shell/selector_edit.h"

#include "core/number_text.h"

TSelectorEdit::TSelectorEdit(QWidget* parent) : QLineEdit(parent) {}

QString TSelectorEdit::KeyText() const
{
    if (text().isEmpty())
        return QString();
    return SplitString(text(), QStringLiteral(" - ")).value(0).trimmed();
}
