/*
 * Shows a titled, self-dismissing tool tip just below an editor and records every call in one
 * function-local static, so LastBalloonTip returns what ShowBalloonTip last stored and
 * ClearLastBalloonTip resets it to an empty record.
 */
#include "users/balloon_tip.h"

#include <QToolTip>
#include <QWidget>

namespace {

BalloonTip& last()
{
    static BalloonTip tip;
    return tip;
}

}  // namespace

void ShowBalloonTip(QWidget* editor, const QString& title, const QString& text, MessageKind kind)
{
    // Recorded before the null check, so a call without an editor still leaves its title, text and
    // kind readable through LastBalloonTip.
    last() = BalloonTip{editor, title, text, kind};
    if (!editor)
        return;
    const QString html = QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b><br>") + text.toHtmlEscaped();
    // Below the editor's middle, pointing at it like a balloon would.
    const QPoint at = editor->mapToGlobal(QPoint(editor->width() / 2, editor->height()));
    QToolTip::showText(at, html, editor, QRect(), 5000);
    editor->setFocus();
}

const BalloonTip& LastBalloonTip()
{
    return last();
}

void ClearLastBalloonTip()
{
    last() = BalloonTip{};
}
