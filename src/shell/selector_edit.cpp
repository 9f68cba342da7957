/*
 * Keeps the start of a line edit's text in view whenever the edit has no focus, and reads the key
 * part of a selector's text.
 */
#include "shell/selector_edit.h"

#include "core/number_text.h"

#include <QEvent>

namespace {

class StartVisibleFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Moving the cursor to 0 scrolls the text back to its start; returning false still lets
        // the edit receive the focus-out.
        if (event->type() == QEvent::FocusOut)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                edit->setCursorPosition(0);
        return false;
    }
};

}  // namespace

void KeepStartVisible(QLineEdit* edit)
{
    if (!edit)
        return;
    edit->installEventFilter(new StartVisibleFilter(edit));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] {
        // Only while unfocused, so typing is left alone.
        if (!edit->hasFocus())
            edit->setCursorPosition(0);
    });
}

TSelectorEdit::TSelectorEdit(QWidget* parent) : QLineEdit(parent)
{
    KeepStartVisible(this);
}

QString TSelectorEdit::KeyText() const
{
    if (text().isEmpty())
        return QString();
    return SplitString(text(), QStringLiteral(" - ")).value(0).trimmed();
}
