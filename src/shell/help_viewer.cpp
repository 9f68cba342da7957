#include "shell/help_viewer.h"

#include "core/app_paths.h"
#include "core/help_topics.h"
#include "core/log.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/base_form.h"
#include "shell/ui_dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>

namespace {

HelpOpener& opener()
{
    static HelpOpener current;
    return current;
}

bool openWithDesktop(const QUrl& url)
{
    // Without a desktop session (no browser registered) openUrl fails; our own window still works.
    if (QDesktopServices::openUrl(url))
        return true;
    WriteLog(QStringLiteral("No browser opened %1; showing it in the help window").arg(url.toString()));
    return ShowHelpInWindow(url);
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

bool ShowHelpInWindow(const QUrl& url)
{
    // One window serves every request; a new topic replaces the page shown.
    static QPointer<QTextBrowser> window;
    if (!window) {
        window = new QTextBrowser;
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
