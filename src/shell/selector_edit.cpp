#include "shell/selector_edit.h"

#include "core/number_text.h"

TSelectorEdit::TSelectorEdit(QWidget* parent) : QLineEdit(parent)
{
    // A value set by the program (a chosen customer, a loaded note) shows from its beginning.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!hasFocus())
            setCursorPosition(0);
    });
}

void TSelectorEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    setCursorPosition(0);
}

QString TSelectorEdit::KeyText() const
{
    if (text().isEmpty())
        return QString();
    return SplitString(text(), QStringLiteral(" - ")).value(0).trimmed();
}
