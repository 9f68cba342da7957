#include "app/run_modes.h"

#include "app/register_windows.h"
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "core/user_messages.h"
#include "dataviews/note_list.h"
#include "messages/message_store.h"
#include "statistics/sale_statistics.h"
#include "dbadmin/connect_dialog.h"
#include "dbadmin/data_manager.h"
#include "dbadmin/decimal_upgrade_window.h"
#include "dbadmin/profile_manager_dialog.h"
#include "dserver_ui/dserver_window.h"
#include "language/language.h"
#include "shell/main_window.h"
#include "shell/ui_dialogs.h"
#include "users/login_dialog.h"
#include "users/login.h"
#include "users/rights.h"

#include <QApplication>

#include <memory>

namespace {

void startCommon()
{
    InitLanguage();
    ui::InstallMessageBoxes();
}

// An old database still holding floating-point columns is upgraded before anyone works in it;
// a failed count lets the program start (logged by the count).
void checkDecimalUpgrade(TDM& dm, QWidget* mainWindow)
{
    TFrmModiDoubleToDecimal::RunIfNeeded(dm.dmglobal, mainWindow);
}

}  // namespace

int RunWorkstation()
{
    startCommon();
    QApplication::setApplicationDisplayName(LangFormValue(QStringLiteral("FrmMain"), QStringLiteral("caption")));

    // The profile manager when the installation keeps several company accounts.
    if (!ChooseConnectionProfile(nullptr))
        return 0;

    TDM dm;
    SetDM(&dm);
    // Connect until it works or the user gives up in the connect dialog.
    if (!ConnectWorkstation(dm, nullptr)) {
        SetDM(nullptr);
        return 0;
    }
    BusinessDate() = QDateTime::currentDateTime();
    LoadSettings(CurrentLanguageName());

    // The main window is built once the login dialog is on screen, and shown behind it.
    std::unique_ptr<TFrmMain> main;
    const bool loggedIn = TFrmLogin::RunAtStart(dm, [&dm, &main]() -> TFrmMain* {
        main = std::make_unique<TFrmMain>(dm);
        RegisterWindows();
        // An operator who changed his own rights sees the menus and the start page follow at once.
        TFrmMain* window = main.get();
        QObject::connect(&RightsNotifier::instance(), &RightsNotifier::rightsChanged, window, [window] {
            if (IsLoggedIn())
                window->RightsChanged();
        });
        checkDecimalUpgrade(dm, window);
        EnsureNoteListIndexes(dm.dmglobal);  // a failure is logged; the lists work without it
        EnsureMessageAttachmentKeys(dm.dmglobal);  // a failure is logged; only message files need it
        salestats::EnsureStatisticsIndexes(dm.dmglobal);  // likewise for the statistics
        return window;
    });
    if (!loggedIn || !main) {
        main.reset();
        SetDM(nullptr);
        return 0;
    }
    main->reloginHandler = [&dm, window = main.get()] {
        LogOut();
        return TFrmLogin::Run(dm, window, window);
    };
    const int status = QApplication::exec();
    main.reset();
    SetDM(nullptr);
    return status;
}

int RunAdministration()
{
    startCommon();
    return RunDataManager();
}

int RunDynamicServer()
{
    startCommon();
    // The service opens connections of its own, one per worker; the window needs none.
    // Hidden to the tray the window is still running: only closing it ends the mode.
    QApplication::setQuitOnLastWindowClosed(false);
    TFrmDServer window;
    QObject::connect(&window, &TFrmDServer::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();  // HideWhenStart hides it to the tray at its first timer tick
    return QApplication::exec();
}
