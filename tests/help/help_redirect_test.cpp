// F1 hands the desktop a forwarding page because launchers drop the section of a local address:
// a real browser must arrive at the page and its section, also below folders with blanks and
// Chinese names (as the program folder may be).
#include "core/help_redirect.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

}  // namespace

TEST(HelpRedirect, BrowserArrivesAtThePageAndItsSection)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    ASSERT_FALSE(chromium.isEmpty()) << "chromium is installed by scripts/bootstrap";
    QTemporaryDir dir;
    const QString manual = dir.filePath(QStringLiteral("帮助 文件/zh"));
    ASSERT_TRUE(QDir().mkpath(manual));
    // The page notes where the browser put it, so the dumped page shows the section reached.
    const QString page = manual + QStringLiteral("/delivery-note.html");
    writeFile(page, "<!DOCTYPE html><html><body><h2 id=\"write\">x</h2><script>"
                    "document.body.setAttribute('data-at', 'AT:' + location.hash);</script></body></html>");
    QUrl target = QUrl::fromLocalFile(page);
    target.setFragment(QStringLiteral("write"));

    QString error;
    const QString redirect = WriteHelpRedirect(target, dir.filePath(QStringLiteral("cache/help")), &error);
    ASSERT_FALSE(redirect.isEmpty()) << error.toStdString();
    EXPECT_FALSE(redirect.contains(u'#'));
    EXPECT_EQ(WriteHelpRedirect(target, dir.filePath(QStringLiteral("cache/help")), &error), redirect)
        << "one file per target";

    QProcess browser;
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profile")),
                             QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                             QUrl::fromLocalFile(redirect).toString()});
    ASSERT_TRUE(browser.waitForFinished(60000));
    const QByteArray dom = browser.readAllStandardOutput();
    EXPECT_TRUE(dom.contains("data-at=\"AT:#write\"")) << dom.constData();
}

TEST(HelpRedirect, UnwritableFolderIsReportedNotHidden)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("file"));
    writeFile(blocker, "x");
    QUrl target = QUrl::fromLocalFile(dir.filePath(QStringLiteral("p.html")));
    target.setFragment(QStringLiteral("a"));
    QString error;
    EXPECT_TRUE(WriteHelpRedirect(target, blocker + QStringLiteral("/below"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
