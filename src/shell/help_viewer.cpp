#include "shell/help_viewer.h"

#include "core/app_paths.h"
#include "core/help_redirect.h"
#include "core/help_search.h"
#include "core/help_topics.h"
#include "core/log.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/base_form.h"
#include "shell/multilanguage.h"
#include "shell/ui_dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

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

// The program's own help window: a search box over the manual's index (the pages' search box is
// a script the text browser does not run), its results, and the page.
class HelpWindow : public QWidget {
public:
    explicit HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window)
    {
        setObjectName(QStringLiteral("HelpWindow"));
        setAttribute(Qt::WA_DeleteOnClose);
        resize(900, 680);
        m_search = new QLineEdit(this);
        m_search->setObjectName(QStringLiteral("HelpSearch"));
        m_search->setPlaceholderText(TextByKey(QStringLiteral("HelpSearchPlaceholder")));
        m_search->setClearButtonEnabled(true);
        m_search->installEventFilter(this);
        m_results = new QListWidget(this);
        m_results->setObjectName(QStringLiteral("HelpSearchResults"));
        m_results->setWordWrap(true);
        m_results->hide();
        m_results->installEventFilter(this);
        m_browser = new QTextBrowser(this);
        m_browser->setObjectName(QStringLiteral("HelpBrowser"));
        m_browser->setOpenExternalLinks(true);
        m_browser->installEventFilter(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(m_search);
        layout->addWidget(m_results);
        layout->addWidget(m_browser, 1);
        connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { setWindowTitle(m_browser->documentTitle()); });
        connect(m_search, &QLineEdit::textChanged, this, &HelpWindow::search);
        connect(m_search, &QLineEdit::returnPressed, this, [this] { openResult(m_results->item(0)); });
        connect(m_results, &QListWidget::itemActivated, this, &HelpWindow::openResult);
        // Another interface language: the same page and section in it, and the search's texts.
        connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, &HelpWindow::followLanguage);
        auto* find = new QShortcut(QKeySequence::Find, this);
        connect(find, &QShortcut::activated, this, [this] {
            m_search->setFocus();
            m_search->selectAll();
        });
    }

    void showPage(const QUrl& url)
    {
        loadPage(url);
        QWidget::show();
        raise();
        activateWindow();
    }

private:
    void loadPage(const QUrl& url)
    {
        const QString folder = QFileInfo(url.toLocalFile()).absolutePath();
        if (folder != m_indexFolder) {
            // The index of the page's language; without it the box stays but finds nothing.
            m_indexFolder = folder;
            QString error;
            m_index = LoadHelpSearchIndex(folder + QStringLiteral("/search-index.js"), &error);
            if (m_index.isEmpty())
                WriteLog(QStringLiteral("The help window's search has no index in %1: %2").arg(folder, error));
        }
        m_browser->setSource(url);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QWidget::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_search && key->key() == Qt::Key_Down && m_results->isVisible() && m_results->count() > 0) {
            m_results->setFocus();
            m_results->setCurrentRow(0);
            return true;
        }
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Esc closes the window, like the program's other windows; in the search box and its
            // results it empties a search first.
            if (watched != m_browser && !m_search->text().isEmpty()) {
                m_search->clear();
                m_search->setFocus();
            } else {
                close();
            }
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void followLanguage()
    {
        m_search->setPlaceholderText(TextByKey(QStringLiteral("HelpSearchPlaceholder")));
        const QUrl shown = m_browser->source();
        const QString translated = shown.isLocalFile() ? HelpPageInLanguage(shown.toLocalFile(), CurrentLanguageName()) : QString();
        if (!translated.isEmpty() && translated != QFileInfo(shown.toLocalFile()).absoluteFilePath()) {
            QUrl url = QUrl::fromLocalFile(translated);
            url.setFragment(shown.fragment());
            loadPage(url);  // where it is: a language switch elsewhere does not bring it forward
        }
        if (m_results->isVisible())
            search(m_search->text());
    }

    void search(const QString& query)
    {
        m_results->clear();
        if (query.trimmed().isEmpty()) {
            m_results->hide();
            return;
        }
        const QList<HelpSearchEntry> found = SearchHelp(m_index, query);
        for (const HelpSearchEntry& entry : found) {
            auto* item = new QListWidgetItem(entry.title + u'\n' + HelpSearchSnippet(entry, query), m_results);
            item->setData(Qt::UserRole, QString(entry.page + u'#' + entry.anchor));
        }
        if (found.isEmpty()) {
            auto* none = new QListWidgetItem(TextByKey(QStringLiteral("HelpSearchNothing")), m_results);
            none->setFlags(Qt::NoItemFlags);
        }
        // As high as the results need, up to a third of the window, so the page keeps its room.
        int height = 2 * m_results->frameWidth();
        for (int row = 0; row < m_results->count(); ++row)
            height += m_results->sizeHintForRow(row);
        m_results->setFixedHeight(std::min(height, std::max(120, this->height() / 3)));
        m_results->show();
    }

    void openResult(QListWidgetItem* item)
    {
        if (!item || item->data(Qt::UserRole).toString().isEmpty())
            return;
        const QString place = item->data(Qt::UserRole).toString();
        QUrl url = QUrl::fromLocalFile(m_indexFolder + u'/' + place.section(u'#', 0, 0));
        url.setFragment(place.section(u'#', 1));
        m_browser->setSource(url);
        m_browser->setFocus();
    }

    QLineEdit* m_search;
    QListWidget* m_results;
    QTextBrowser* m_browser;
    QString m_indexFolder;
    QList<HelpSearchEntry> m_index;
};

}  // namespace

bool ShowHelpInWindow(const QUrl& url)
{
    // One window serves every request; a new topic replaces the page shown. Asked for from a
    // modal dialog, it belongs to that dialog: any other window would be blocked by it, its search
    // box and page unusable until the dialog closed.
    static QPointer<HelpWindow> window;
    QWidget* owner = QApplication::activeModalWidget();
    if (window && window->parentWidget() != owner) {
        const QRect geometry = window->geometry();
        window->setParent(owner, Qt::Window);
        window->setGeometry(geometry);
    }
    if (!window)
        window = new HelpWindow(owner);
    window->showPage(url);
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
