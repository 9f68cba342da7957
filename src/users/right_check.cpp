/*
 * Shows the no-right message only when flag is false, and returns the flag unchanged.
 */
#include "users/right_check.h"

#include "shell/ui_dialogs.h"
#include "users/rights.h"

bool CheckRight(bool flag, QWidget* parent)
{
    if (!flag) {
        const RightRefusal refusal = NoRightRefusal();
        ui::Message(MessageKind::Information, refusal.title, refusal.text, parent);
    }
    return flag;
}
