#pragma once
// The non-modal hint on an editor: a tool tip with a title, shown at the editor, that goes away
// by itself. Used where a field needs the user's attention (a missing name, a wrong password).
#include "core/user_messages.h"

#include <QPointer>
#include <QString>

class QWidget;

void ShowBalloonTip(QWidget* editor, const QString& title, const QString& text, MessageKind kind = MessageKind::Error);

// The last hint shown (tests read it instead of looking for the tool tip window).
struct BalloonTip {
    QPointer<QWidget> editor;
    QString title;
    QString text;
    MessageKind kind = MessageKind::Error;
};
const BalloonTip& LastBalloonTip();
void ClearLastBalloonTip();
