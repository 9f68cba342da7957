// F1 in the windows opens the manual where it describes them, in the interface language: the
// delivery note, the item editor and the console's backup page, through the opener seam; the
// program's own help window when no browser shows the page.
#include "core/app_paths.h"
#include "core/help_topics.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/texts.h"
#include "dbadmin/data_manager.h"
#include "language/language.h"
#include "lists/item_record.h"
#include "masterdata/item_forms.h"
#include "shell/help_viewer.h"
#include "shell/multilanguage.h"
#include "shell/main_window.h"
#include "shell/window_registry.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "vouchers/delivery_note_window.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class HelpWindows : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectCompany());
        loadDemoData();
        // The scratch program folder gets the built manual beside its language files.
        ASSERT_TRUE(QFile::link(QStringLiteral(SONGDA_HELP_DIR), folder.path() + QStringLiteral("help")));
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("Administrator");
        CurrentUser().GoodsInfo = true;
        CurrentUser().DraftSellingBill = true;
        SetHelpOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        SetHelpOpener({});
        ui::SetTestMode(false);
        CurrentUser() = RecUSER{};
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    }

    // Shows `window`, lets `prepare` act on it, presses F1 where the keyboard is and returns
    // "<language>/<page>#<anchor>".
    QString pressF1(QWidget* window, const std::function<void(QWidget*)>& prepare)
    {
        opened.clear();
        window->show();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        if (prepare)
            prepare(window);
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(focus, Qt::Key_F1);
        if (opened.size() != 1)
            return QStringLiteral("<%1 pages opened>").arg(opened.size());
        const QUrl url = opened.first();
        EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
        EXPECT_TRUE(QFile::exists(url.toLocalFile())) << url.toString().toStdString();
        const QStringList parts = url.toLocalFile().split(u'/');
        return parts.at(parts.size() - 2) + u'/' + parts.last() + u'#' + url.fragment();
    }

    QList<QUrl> opened;
};

TEST_F(HelpWindows, F1OpensTheSectionOfTheWindowInTheInterfaceLanguage)
{
    struct Case {
        const char* window;
        std::function<std::unique_ptr<QWidget>()> open;
        QString page;
        std::function<void(QWidget*)> prepare = {};
    };
    // The console shows its first page when it opens; the page is chosen afterwards.
    auto consolePage = [](int page) {
        return [page](QWidget* w) { static_cast<TFrmDataManager*>(w)->m_pages->setCurrentIndex(page); };
    };
    ItemRights rights;
    rights.edit = true;
    const QList<Case> cases = {
        {"delivery note", [] { return std::make_unique<TFrmSale>(nullptr, CMD::cmdNONE); }, QStringLiteral("delivery-note.html#write")},
        {"delivery note, tax rate per line", [] { return std::make_unique<TFrmSale_multtaxrate>(nullptr, CMD::cmdNONE); },
         QStringLiteral("delivery-note.html#write")},
        {"item editor", [rights] {
             return std::make_unique<TFrmWzInput>(rights, QStringLiteral("0101000000001"), QString(), QString(), QString());
         }, QStringLiteral("master-data.html#item-editor")},
        {"console, backup page", [] { return std::make_unique<TFrmDataManager>(); }, QStringLiteral("console.html#backup"),
         consolePage(TFrmDataManager::BackupPage)},
        {"console, restore page", [] { return std::make_unique<TFrmDataManager>(); }, QStringLiteral("console.html#restore"),
         consolePage(TFrmDataManager::RestorePage)},
    };
    for (const auto& [language, folder] : {std::pair{"CHINESE_SIMPLIFIED", "zh"}, std::pair{"ENGLISH", "en"}}) {
        testenv::UseLanguage(QString::fromLatin1(language));
        for (const Case& c : cases) {
            std::unique_ptr<QWidget> window = c.open();
            EXPECT_EQ(pressF1(window.get(), c.prepare), QString(QString::fromLatin1(folder) + u'/' + c.page))
                << c.window << " in " << language;
            window->close();
        }
    }
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();
}

// The console's Help button follows the page, as F1 does.
TEST_F(HelpWindows, ConsoleHelpButtonFollowsThePage)
{
    TFrmDataManager console;
    console.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
    const QStringList anchors = {QStringLiteral("database"), QStringLiteral("script"), QStringLiteral("backup"),
                                 QStringLiteral("restore"), QStringLiteral("widths")};
    for (int page = 0; page < anchors.size(); ++page) {
        console.m_pages->setCurrentIndex(page);
        opened.clear();
        QTest::mouseClick(console.m_helpButton, Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened.first().fragment(), anchors.at(page));
        EXPECT_TRUE(opened.first().toLocalFile().endsWith(QLatin1String("/console.html")));
    }
}

// The program's own help window as a window of its own, when one is shown.
QWidget* shownHelpWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("HelpWindow") && w->isVisible())
            return w;
    return nullptr;
}

// Without a browser the program's own window shows the page at the section.
TEST_F(HelpWindows, OwnWindowShowsThePageWhenNoBrowserDoes)
{
    testenv::UseLanguage(QStringLiteral("ENGLISH"));
    ASSERT_TRUE(ShowHelpInWindow(HelpUrl(help_context::DeliveryNote)));
    QWidget* window = shownHelpWindow();
    ASSERT_NE(window, nullptr);
    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
    auto* search = window->findChild<QLineEdit*>(QStringLiteral("HelpSearch"));
    auto* results = window->findChild<QListWidget*>(QStringLiteral("HelpSearchResults"));
    ASSERT_TRUE(browser && search && results);
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("write"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("delivery note"), Qt::CaseInsensitive));
    EXPECT_FALSE(window->windowTitle().isEmpty());
    QPointer<QWidget> guard(window);
    QApplication::setActiveWindow(window);

    // Ctrl+F reaches the search; typing lists the sections, Return opens the first at its section.
    QTest::keyClick(browser, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(search->placeholderText(), QStringLiteral("Search the manual…"));
    QTest::keyClicks(search, QStringLiteral("sorting"));
    ASSERT_TRUE(results->isVisible());
    if (const QString out = qEnvironmentVariable("SONGDA_RENDER_DIR"); !out.isEmpty()) {
        QApplication::processEvents();
        window->grab().save(out + QStringLiteral("/HelpWindow_search.png"));
    }
    ASSERT_GE(results->count(), 1);
    EXPECT_TRUE(results->item(0)->text().startsWith(QStringLiteral("The note list and statistics › Sorting")))
        << results->item(0)->text().toStdString();
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_TRUE(browser->source().toLocalFile().endsWith(QLatin1String("/en/note-list.html")));
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("sort"));
    EXPECT_TRUE(browser->hasFocus());

    // Down walks into the results, Return there opens the chosen one; a search without hits says so.
    search->setFocus();
    search->setText(QStringLiteral("backup"));
    ASSERT_GE(results->count(), 2);
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_TRUE(results->hasFocus());
    QTest::keyClick(results, Qt::Key_Down);
    const QString chosen = results->currentItem()->data(Qt::UserRole).toString();
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_EQ(browser->source().fileName() + u'#' + browser->source().fragment(), chosen);
    search->setText(QStringLiteral("qqqzzz"));
    ASSERT_EQ(results->count(), 1);
    EXPECT_EQ(results->item(0)->text(), QStringLiteral("Nothing found."));

    // Another interface language: the same page and section in it, the search's texts too.
    const QString section = browser->source().fragment();
    testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    LanguageNotifier::instance().notify();
    EXPECT_TRUE(browser->source().toLocalFile().contains(QLatin1String("/zh/"))) << browser->source().toString().toStdString();
    EXPECT_EQ(browser->source().fragment(), section);
    EXPECT_EQ(search->placeholderText(), TextByKey(QStringLiteral("HelpSearchPlaceholder")));
    EXPECT_NE(search->placeholderText(), QStringLiteral("Search the manual…"));
    ASSERT_EQ(results->count(), 1);
    EXPECT_EQ(results->item(0)->text(), TextByKey(QStringLiteral("HelpSearchNothing")));
    testenv::UseLanguage(QStringLiteral("ENGLISH"));
    LanguageNotifier::instance().notify();
    EXPECT_TRUE(browser->source().toLocalFile().contains(QLatin1String("/en/")));

    // Esc empties the search first, then closes the window, as it closes the program's other windows.
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(results->isVisible());
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(browser, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(!guard || !guard->isVisible());
    if (guard)
        guard->close();
}

// Asked for from a modal dialog, the help window belongs to it, so the dialog does not block it;
// asked for again without one, it is a window of its own again.
TEST_F(HelpWindows, OwnWindowOverAModalDialogIsUsable)
{
    testenv::UseLanguage(QStringLiteral("ENGLISH"));
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    ASSERT_TRUE(ShowHelpInWindow(HelpUrl(help_context::DeliveryNote)));
    QWidget* window = nullptr;
    for (QWidget* w : dialog.findChildren<QWidget*>(QStringLiteral("HelpWindow")))
        window = w;
    ASSERT_NE(window, nullptr) << "the window belongs to the modal dialog";
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    QPointer<QWidget> guard(window);
    dialog.close();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000));
    ASSERT_TRUE(ShowHelpInWindow(HelpUrl(help_context::NoteList)));
    QWidget* again = shownHelpWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->parentWidget(), nullptr);
    again->close();
}

// A program folder without the manual says so instead of opening nothing.
TEST_F(HelpWindows, MissingManualIsReported)
{
    testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    QFile::remove(folder.path() + QStringLiteral("help"));
    TFrmDataManager console;
    opened.clear();
    ShowHelpTopic(&console, help_context::ConsoleFirstPage);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(ui::TestAnswers().shown,
              QStringList{ErrorTitle() + u'|'
                          + FormatText(TextByKey(QStringLiteral("HelpFileMissing")), {folder.path() + QStringLiteral("help/zh/console.html")})});
}

}  // namespace

// The Help menu: its first entry follows the active work window (as F1), the contents entry always
// opens the list of chapters.
TEST_F(HelpWindows, HelpMenuOpensTheActiveWindowsSectionOrTheContents)
{
    RegisterWindow(QStringLiteral("xsckd"), {QStringLiteral("TFrmSale"), WindowKind::Child,
                                             [](QWidget*) -> QWidget* { return new TFrmSale(nullptr, CMD::cmdNONE); }, {}});
    TFrmMain main(dm);
    main.show();
    auto pageOf = [this](const QString& action, TFrmMain& window) -> QString {
        opened.clear();
        window.runAction(action);
        if (opened.size() != 1)
            return QStringLiteral("<%1 pages opened>").arg(opened.size());
        return QFileInfo(opened.first().toLocalFile()).fileName() + u'#' + opened.first().fragment();
    };
    EXPECT_EQ(pageOf(QStringLiteral("HelpContents"), main), QStringLiteral("index.html#"));
    ASSERT_NE(main.OpenChild(QStringLiteral("xsckd")), nullptr);
    EXPECT_EQ(pageOf(QStringLiteral("LocalHelp"), main), QStringLiteral("delivery-note.html#write"));
    EXPECT_EQ(pageOf(QStringLiteral("HelpContents"), main), QStringLiteral("index.html#"));
    main.mdiArea()->closeAllSubWindows();
}
