#include "app/register_windows.h"

#include "core/data_module.h"
#include "shell/window_registry.h"
#include "users/frm_adjust_date_time.h"
#include "users/frm_user.h"
#include "users/frm_user_manage.h"

void RegisterWindows()
{
    RegisterWindow(QStringLiteral("optinfo"),
                   {QStringLiteral("TFrmUser"), WindowKind::Child, [](QWidget* parent) { return new TFrmUser(*DM(), parent); }, {}});
    RegisterWindow(QStringLiteral("usermanagement"),
                   {QStringLiteral("TFrmUserManage"), WindowKind::Function, {}, [](QWidget* parent) { ShowUserManage(*DM(), parent); }});
    RegisterWindow(QStringLiteral("AdjustDateTime"),
                   {QStringLiteral("TFrmAdjustDateTime"), WindowKind::Function, {}, [](QWidget* parent) { AdjustBusinessDate(parent); }});
}
