/*
 * ChooseConnectionProfile lets the start go on at once, while EditConnection shows a
 * cannot-connect error and returns false.
 */
#include "app/startup_connection.h"

#include "core/texts.h"
#include "shell/ui_dialogs.h"

bool ChooseConnectionProfile(QWidget* parent)
{
    Q_UNUSED(parent);
    return true;
}

bool EditConnection(QWidget* parent)
{
    ui::Message(MessageKind::Error, TextByKey(QStringLiteral("MTError")), TextByKey(QStringLiteral("CannotConnect")), parent);
    return false;
}
