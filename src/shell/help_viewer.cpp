#include "shell/help_viewer.h"

#include "core/app_paths.h"
#include "core/help_redirect.h"
#include "core/help_topics.h"
#include "core/log.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/base_form.h"
#include "shell/ui_dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QKeyEvent>
#include <QTextBrowser>

namespace {

HelpOpener& opener()
{
    static HelpOpener current;
    return current;
}

void fallBack(const QUrl& url, const QString& why)
{
    WriteLog(QStringLiteral("No browser showed %1 (%2); showing it in the help window").arg(url.toString(), why));
    ShowHelpInWindow(url);
}

bool openWithDesktop(const QUrl& url)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // xdg-open "succeeds" as soon as it is started, also when the browser it picks cannot run (none
    // installed, none usable in this session): its exit status tells, so the program's own window
    // takes over then. A browser that stays open keeps xdg-open running; nothing waits for it.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        return ShowHelpInWindow(url);
    // A section is reached through a forwarding page: launchers drop the fragment of a file.
    QUrl launched = url;
    if (url.hasFragment()) {
        QString error;
        const QString redirect = WriteHelpRedirect(
            url, QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/help"), &error);
        if (redirect.isEmpty())
            WriteLog(QStringLiteral("Help opens without its section: %1").arg(error));
        else
            launched = QUrl::fromLocalFile(redirect);
    }
    auto* process = new QProcess;
    process->setProgram(xdgOpen);
    process->setArguments({launched.toString()});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, url](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            fallBack(url, QStringLiteral("xdg-open ended with %1").arg(code));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            fallBack(url, QStringLiteral("xdg-open did not start"));
            process->deleteLater();
        }
    });
    process->start();
    return true;
#else
    if (QDesktopServices::openUrl(url))
        return true;
    fallBack(url, QStringLiteral("the desktop opened nothing"));
    return true;
#endif
}

}  // namespace

void SetHelpOpener(HelpOpener replacement)
{
    opener() = std::move(replacement);
}

QUrl HelpUrl(int context)
{
    const HelpTopic topic = HelpTopicOf(context);
    QUrl url = QUrl::fromLocalFile(
        HelpPageFile(ProgramFile(QStringLiteral("help"), FileRole::Shipped), CurrentLanguageName(), topic));
    if (!topic.anchor.isEmpty())
        url.setFragment(topic.anchor);
    return url;
}

namespace {

// The help page window, closed by Esc like the program's other windows.
class HelpBrowser : public QTextBrowser {
protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QTextBrowser::keyPressEvent(event);
    }
};

}  // namespace

bool ShowHelpInWindow(const QUrl& url)
{
    // One window serves every request; a new topic replaces the page shown.
    static QPointer<QTextBrowser> window;
    if (!window) {
        window = new HelpBrowser;
        window->setObjectName(QStringLiteral("HelpBrowser"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setOpenExternalLinks(true);
        window->resize(900, 680);
        QObject::connect(window.data(), &QTextBrowser::sourceChanged, window.data(),
                         [] { window->setWindowTitle(window->documentTitle()); });
    }
    window->setSource(url);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void ShowHelpTopic(QWidget* window, int context)
{
    const QUrl url = HelpUrl(context);
    WriteLog(QStringLiteral("Help topic %1 of %2: %3")
                 .arg(context)
                 .arg(window ? window->objectName() : QString(), url.toString()));
    if (!QFileInfo::exists(url.toLocalFile())) {
        ui::Message(MessageKind::Error, ErrorTitle(),
                    FormatText(TextByKey(QStringLiteral("HelpFileMissing")), {url.toLocalFile()}), window);
        return;
    }
    const bool shown = opener() ? opener()(url) : openWithDesktop(url);
    if (!shown)
        WriteLog(QStringLiteral("Help page %1 could not be shown").arg(url.toString()));
}
