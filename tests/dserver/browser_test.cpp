// The mobile page in a real browser: Debian's headless Chromium, driven by playwright-core
// (tests/browser), against the service on a free loopback port. Screenshots at 360×740 in both
// languages land in SONGDA_SCREENSHOT_DIR (default: the build's tests/screenshots).
#include "service_fixture.h"

#include <QProcess>

namespace {

const QString kBrowserDir = QStringLiteral(SONGDA_SOURCE_DIR "/tests/browser");

// playwright-core as locked in package-lock.json; installed with npm ci when missing.
::testing::AssertionResult ensurePlaywright()
{
    if (QFile::exists(kBrowserDir + QStringLiteral("/node_modules/playwright-core/package.json")))
        return ::testing::AssertionSuccess();
    QProcess npm;
    npm.setWorkingDirectory(kBrowserDir);
    npm.start(QStringLiteral("npm"), {QStringLiteral("ci"), QStringLiteral("--no-audit"), QStringLiteral("--no-fund")});
    if (!npm.waitForFinished(300000) || npm.exitCode() != 0)
        return ::testing::AssertionFailure() << "npm ci failed: " << npm.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(ServiceTest, MobilePageWorksInHeadlessChromium)
{
    const QString chromium = qEnvironmentVariableIsEmpty("CHROMIUM") ? QStringLiteral("/usr/bin/chromium") : qEnvironmentVariable("CHROMIUM");
    if (!QFile::exists(chromium))
        GTEST_SKIP() << "chromium is not installed (scripts/bootstrap installs it): the browser test is skipped";
    ASSERT_TRUE(ensurePlaywright());
    startService();
    const QString shots = qEnvironmentVariableIsEmpty("SONGDA_SCREENSHOT_DIR") ? QStringLiteral(SONGDA_BINARY_DIR "/tests/screenshots")
                                                                              : qEnvironmentVariable("SONGDA_SCREENSHOT_DIR");
    QProcess node;
    node.setWorkingDirectory(kBrowserDir);
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start(QStringLiteral("node"), {QStringLiteral("mobile_page.mjs"), QStringLiteral("http://127.0.0.1:%1").arg(m_service->port()),
                                        QStringLiteral("sales"), QStringLiteral("s3cret"), shots});
    ASSERT_TRUE(node.waitForStarted(10000)) << "node is not installed";
    ASSERT_TRUE(node.waitForFinished(180000)) << "the browser test did not finish";
    const std::string output = node.readAll().toStdString();
    EXPECT_EQ(node.exitCode(), 0) << output;
    for (const char* lang : {"zh", "en"})
        EXPECT_TRUE(QFile::exists(shots + QStringLiteral("/mobile-%1.png").arg(QLatin1String(lang)))) << lang;
}
