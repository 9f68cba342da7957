/*
 * Every event delivery runs inside a try block. A std::exception goes to ReportUnexpectedError,
 * and any other exception is logged with the receiver's class name. Either way the event counts as
 * unhandled and the program keeps running.
 */
#include "shell/application.h"

#include "core/data_module.h"
#include "core/log.h"
#include "core/texts.h"
#include "core/version.h"
#include "shell/icons.h"
#include "shell/ui_dialogs.h"

SongdaApplication::SongdaApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    SetProgramIdentity();
    setDesktopFileName(QStringLiteral("songda"));  // the installed desktop entry
    setWindowIcon(ApplicationIcon());
}

bool SongdaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportUnexpectedError(error, receiver);
    } catch (...) {
        WriteLog(QStringLiteral("ClassName:%1Exception:unknown").arg(QString::fromLatin1(receiver->metaObject()->className())));
    }
    // Reached only after an exception; false reports the event as not handled.
    return false;
}

void SongdaApplication::ReportUnexpectedError(const std::exception& error, const QObject* where)
{
    const QString text = TDM::ShowDbError(error);
    // An empty text from TDM::ShowDbError means the user sees nothing. The log still gets the
    // class name and what().
    if (text.isEmpty()) {
        WriteLog(QStringLiteral("ClassName:%1Exception:%2")
                     .arg(where ? QString::fromLatin1(where->metaObject()->className()) : QString(),
                          QString::fromUtf8(error.what())));
        return;
    }
    WriteLog(text);
    ui::Message(MessageKind::Error, InformationTitle(), text);
}
