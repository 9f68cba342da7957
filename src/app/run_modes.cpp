#include "app/run_modes.h"

#include "app/startup_window.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/app_paths.h"
#include "core/log.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "core/user_messages.h"
#include "language/language.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Message boxes for the code without windows.
void installMessageBoxes()
{
    SetMessageHandler([](MessageKind kind, const QString& title, const QString& text) {
        switch (kind) {
        case MessageKind::Information:
            QMessageBox::information(QApplication::activeWindow(), title, text);
            return true;
        case MessageKind::Warning:
            QMessageBox::warning(QApplication::activeWindow(), title, text);
            return true;
        case MessageKind::Error:
            QMessageBox::critical(QApplication::activeWindow(), title, text);
            return true;
        case MessageKind::Question:
            return QMessageBox::question(QApplication::activeWindow(), title, text, QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::No)
                   == QMessageBox::Yes;
        }
        return false;
    });
}

void startCommon()
{
    InitLanguage();
    installMessageBoxes();
}

}  // namespace

int RunWorkstation()
{
    startCommon();
    QApplication::setApplicationDisplayName(LangFormValue(QStringLiteral("FrmMain"), QStringLiteral("caption")));

    TDM dm;
    SetDM(&dm);
    // Connection loop. Until the connect dialog exists, a failure is shown and ends the program.
    QString error;
    if (!dm.ConnectDB(&error)) {
        ShowUserMessage(MessageKind::Error, TextByKey(QStringLiteral("MTError")),
                        TextByKey(QStringLiteral("CannotConnect")) + QStringLiteral("\n\n") + error);
        return 1;
    }
    if (!dm.IsStockDB())
        return 1;

    BusinessDate() = QDateTime::currentDateTime();
    LoadSettings(CurrentLanguageName());

    StartupWindow window(dm);
    if (!Options().windowcaption.isEmpty())
        window.setWindowTitle(Options().windowcaption);
    window.show();
    const int status = QApplication::exec();
    SetDM(nullptr);
    return status;
}

int RunAdministration()
{
    startCommon();
    ShowUserMessage(MessageKind::Information, TextByKey(QStringLiteral("MTInformation")),
                    TextByKey(QStringLiteral("ModeNotAvailable")));
    return 0;
}

int RunDynamicServer()
{
    startCommon();
    TDM dm;  // connected by the server window
    SetDM(&dm);
    ShowUserMessage(MessageKind::Information, TextByKey(QStringLiteral("MTInformation")),
                    TextByKey(QStringLiteral("ModeNotAvailable")));
    SetDM(nullptr);
    return 0;
}
