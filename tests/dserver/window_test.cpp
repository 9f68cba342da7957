// The dynamic server's window offscreen: its settings, the service started and stopped from it,
// the log memo and its 500-line rule, the port edit and the autostart entry.
#include "dserver/autostart.h"
#include "dserver_ui/dserver_window.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/user_messages.h"
#include "language/language.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

class DServerWindowTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // The language is set to simplified Chinese before any window is built, so titles and tabs
        // compare against Chinese texts.
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        ASSERT_TRUE(connectCompany());
        ASSERT_TRUE(m_config.isValid());
        // XDG_CONFIG_HOME points at the temporary folder, so the autostart entry is written there.
        // The handler collects user messages instead of showing them and returns true.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        SetMessageHandler([this](MessageKind, const QString&, const QString& text) {
            m_messages.append(text);
            return true;
        });
    }
    void TearDown() override
    {
        // The handler and the environment variable are reset, so later tests see neither.
        SetMessageHandler({});
        qunsetenv("XDG_CONFIG_HOME");
    }
    QString ini(const char* section, const char* key)
    {
        return IniReadString(StockIniPath(), QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"));
    }

    QTemporaryDir m_config;
    QStringList m_messages;
};

TEST_F(DServerWindowTest, ShowsItsPagesAndWritesItsSwitches)
{
    // The port is seeded before the window exists, so the edit shows 7123 once the window is
    // built.
    IniWriteStringIfChanged(StockIniPath(), QStringLiteral("httpsrv"), QStringLiteral("Port"), QStringLiteral("7123"));
    TFrmDServer window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Songda动态服务器"));
    EXPECT_EQ(window.m_pages->count(), 2);
    EXPECT_EQ(window.m_pages->tabText(0), QStringLiteral("动态ID解析服务"));
    EXPECT_EQ(window.m_pages->tabText(1), QStringLiteral("HTTP中间层服务"));
    EXPECT_EQ(window.m_pages->currentIndex(), 0);
    bool number = false;
    window.m_serverIdEdit->text().toUInt(&number);
    EXPECT_TRUE(number) << window.m_serverIdEdit->text().toStdString();
    EXPECT_TRUE(window.m_serverIdEdit->isReadOnly());
    EXPECT_FALSE(window.m_connectionLight->property("green").toBool()) << "red until a registration succeeds";
    EXPECT_EQ(window.m_portEdit->text(), QStringLiteral("7123"));
    EXPECT_TRUE(window.m_logMemo->isHidden()) << "the memo only with the log switched on";

    // Each check box starts unchecked, and each click flips its ini key between "1" and "0".
    struct Case {
        QCheckBox* check;
        const char* section;
        const char* key;
    } cases[] = {
        {window.m_hideWhenStartCheck, "dserver", "HideWhenStart"},
        {window.m_logCheck, "httpsrv", "Log"},
        {window.m_autoStartServiceCheck, "httpsrv", "AutoStartSrv"},
    };
    for (const Case& c : cases) {
        c.check->click();
        EXPECT_EQ(ini(c.section, c.key), QStringLiteral("1")) << c.key;
        c.check->click();
        EXPECT_EQ(ini(c.section, c.key), QStringLiteral("0")) << c.key;
    }
    EXPECT_EQ(ini("httpsrv", "Port"), QStringLiteral("7123")) << "the port is never written";

    // The port edit keeps digits only and falls back to 7003 when left empty.
    window.m_portEdit->setText(QStringLiteral("8x080"));
    // The edit's filter drops the x, so "8x080" becomes 8080.
    EXPECT_EQ(window.m_portEdit->text(), QStringLiteral("8080"));
    window.m_portEdit->clear();
    // editingFinished is emitted by hand because clear() does not fire it. Once it fires, the
    // empty edit falls back to 7003.
    Q_EMIT window.m_portEdit->editingFinished();
    EXPECT_EQ(window.m_portEdit->text(), QStringLiteral("7003"));
    window.close();
}

TEST_F(DServerWindowTest, StartsAndStopsTheServiceAndLogs)
{
    TFrmDServer window;
    window.show();
    // Turning on the log first shows the memo, which the later log checks read.
    window.m_logCheck->click();
    ASSERT_FALSE(window.m_logMemo->isHidden());
    window.m_portEdit->setText(QStringLiteral("0"));  // any free port
    EXPECT_TRUE(window.m_startButton->isEnabled());
    EXPECT_FALSE(window.m_stopButton->isEnabled());

    window.m_startButton->click();
    ASSERT_TRUE(window.serviceActive());
    EXPECT_FALSE(window.m_startButton->isEnabled());
    EXPECT_TRUE(window.m_stopButton->isEnabled());
    EXPECT_FALSE(window.m_portEdit->isEnabled());
    // servicePort() reports the port actually bound, which with 0 is chosen by the system.
    const int port = window.servicePort();
    ASSERT_GT(port, 0);

    httplib::Client client("127.0.0.1", port);
    const auto reply = client.Get("/?P-action=anitem&V-partnumber=A1");
    ASSERT_TRUE(reply);
    // This request carries no token, and its P-Result header must be 32.
    EXPECT_EQ(reply->get_header_value("P-Result"), "32");
    // The memo fills asynchronously, so the test waits up to five seconds for the response line.
    QTRY_VERIFY_WITH_TIMEOUT(window.m_logMemo->toPlainText().contains(QStringLiteral("Response:")), 5000);
    const QString memo = window.m_logMemo->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("Listening for HTTP connections on")));
    EXPECT_TRUE(memo.contains(QStringLiteral("Command GET / received from 127.0.0.1:")));
    EXPECT_EQ(window.ClientUrl(QStringLiteral("WebURL")), QStringLiteral("http://localhost:%1/m/").arg(port));

    window.m_stopButton->click();
    EXPECT_FALSE(window.serviceActive());
    EXPECT_TRUE(window.m_startButton->isEnabled());
    EXPECT_TRUE(window.m_portEdit->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(window.m_logMemo->toPlainText().endsWith(QStringLiteral("Stop listening.")), 5000);
    EXPECT_FALSE(client.Get("/?P-action=login")) << "nobody listens any more";
    window.close();
}

TEST_F(DServerWindowTest, LogMemoIsClearedBeyond500Lines)
{
    TFrmDServer window;
    window.m_logCheck->click();
    // Writing kMaxLogLines + 1 lines, 501 with a limit of 500, keeps every one of them.
    for (int i = 1; i <= TFrmDServer::kMaxLogLines + 1; ++i)
        window.Log(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(window.m_logMemo->document()->blockCount(), TFrmDServer::kMaxLogLines + 1);
    // The next line finds the memo over the limit, so the memo is cleared and only this line
    // remains.
    window.Log(QStringLiteral("one more"));
    EXPECT_EQ(window.m_logMemo->document()->blockCount(), 1);
    EXPECT_TRUE(window.m_logMemo->toPlainText().endsWith(QStringLiteral("one more")));

    window.m_logCheck->click();  // off: nothing is written
    window.Log(QStringLiteral("unseen"));
    EXPECT_FALSE(window.m_logMemo->toPlainText().contains(QStringLiteral("unseen")));
}

TEST_F(DServerWindowTest, AutostartCheckWritesAndRemovesTheDesktopEntry)
{
    TFrmDServer window;
    // The entry lives under the autostart folder of XDG_CONFIG_HOME, which SetUp set to the
    // temporary folder.
    const QString entry = m_config.path() + QStringLiteral("/autostart/songda-dserver.desktop");
    EXPECT_EQ(dserver::AutostartEntryPath(), entry);
    EXPECT_FALSE(window.m_autoStartCheck->isChecked());
    window.m_autoStartCheck->click();
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"%1\" -dserver\n").arg(QCoreApplication::applicationFilePath())));
    file.close();
    // A second window derives its check state from the entry's existence.
    TFrmDServer again;
    EXPECT_TRUE(again.m_autoStartCheck->isChecked()) << "the entry is what the check box shows";
    window.m_autoStartCheck->click();
    EXPECT_FALSE(QFile::exists(entry));

    // The fourth line of the text is the Exec key. The path is quoted, each double quote becomes
    // \\", each backslash becomes four, and % is doubled.
    EXPECT_EQ(dserver::AutostartEntryText(QStringLiteral("/opt/my \"app\"/100%/a\\b")).section(u'\n', 3, 3),
              QStringLiteral("Exec=\"/opt/my \\\\\"app\\\\\"/100%%/a\\\\\\\\b\" -dserver"));
}

// Both pages in both languages: no text cut short; pictures in SONGDA_SCREENSHOT_DIR when set.
TEST_F(DServerWindowTest, PagesShowTheirTextsWhole)
{
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SetCurrentLanguage(QLatin1String(language));
        // Each language gets its own freshly built window after the language is re-initialised.
        InitLanguage();
        TFrmDServer window;
        // With the log switched on, the memo is visible and its texts are checked too.
        window.m_logCheck->click();
        window.show();
        for (int page = 0; page < 2; ++page) {
            window.m_pages->setCurrentIndex(page);
            // Events are processed so the newly chosen page is laid out before its texts are
            // measured.
            QApplication::processEvents();
            EXPECT_EQ(testenv::TextsCutShort(&window), QStringList()) << language << " page " << page;
            const QString folder = qEnvironmentVariable("SONGDA_SCREENSHOT_DIR");
            if (!folder.isEmpty())
                window.grab().save(folder + QStringLiteral("/dserver-%1-%2.png").arg(QLatin1String(language)).arg(page));
        }
        window.close();
    }
}

TEST_F(DServerWindowTest, ClientButtonWithoutAddressTellsSo)
{
    TFrmDServer window;
    // No AndroidURL is set here, so the click yields exactly one message, which names that key.
    window.m_androidButton->click();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("AndroidURL")));
}

// Starting on a port another program holds fails, and says so with the log switched off too: in a
// message to whoever clicked and in the program's log, with the port.
TEST_F(DServerWindowTest, AStartThatFailsSaysSoWithoutTheLog)
{
    httplib::Server other;
    // Another server holds this port on all interfaces, and the same port is then given to the
    // window.
    const int port = other.bind_to_any_port("0.0.0.0");
    ASSERT_GT(port, 0);
    TFrmDServer window;
    // The log is confirmed off, so the message and the log file must report the failure without
    // the memo.
    ASSERT_FALSE(window.m_logCheck->isChecked());
    window.m_portEdit->setText(QString::number(port));
    window.m_startButton->click();
    EXPECT_FALSE(window.serviceActive());
    EXPECT_TRUE(window.m_startButton->isEnabled());
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QString::number(port))) << m_messages[0].toStdString();
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Could not bind socket 0.0.0.0:%1").arg(port)));
}

// What the directory service answers is shown as the text it is, never as markup.
TEST_F(DServerWindowTest, TheDirectoryServicesAnswerIsShownAsPlainText)
{
    TFrmDServer window;
    const QString answer = QStringLiteral("<h1 style=\"color:red\">Server moved</h1><img src=\"file:///etc/passwd\">");
    // false is the success flag. The label must show the answer unchanged with the plain-text
    // format, so no tag is rendered and no image is loaded.
    window.ShowRegistration(false, answer);
    EXPECT_EQ(window.m_registrationLabel->text(), answer);
    EXPECT_EQ(window.m_registrationLabel->textFormat(), Qt::PlainText);
}
