/*
 * Checks how a configured host text becomes a connection host. Only texts made entirely of digits
 * count as service identifiers. A lookup reply yields the trimmed text of an ip element placed
 * directly under the root. ResolveHost queries the directory service whose BaseURL is stored in
 * stock.ini. The last test runs an httplib server on a loopback port in a background thread,
 * points the ini at it, and compares the answers while the server runs and after it stops.
 */
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/resolve_host.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

TEST(ResolveHost, OnlyDigitTextsAreServiceIdentifiers)
{
    // The text is not trimmed, so a leading or trailing blank disqualifies it; empty, all-blank
    // and dotted texts are not identifiers either.
    struct Case { const char* host; bool identifier; } cases[] = {
        {"12345", true}, {"192.168.1.5", false}, {" 12345", false}, {"12345 ", false},
        {"", false}, {"   ", false}, {"db1", false}, {"localhost", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsServiceIdentifier(QString::fromLatin1(c.host)), c.identifier) << c.host;
}

TEST(ResolveHost, ReadsTheIpElementOfTheReply)
{
    EXPECT_EQ(ParseHostLookupReply("<?xml version=\"1.0\"?><r><name>x</name><ip> 10.1.2.3 </ip></r>"), QStringLiteral("10.1.2.3"));
    // An ip nested below another child is not read, and text that fails to parse gives an empty
    // string.
    EXPECT_EQ(ParseHostLookupReply("<r><sub><ip>deep</ip></sub></r>"), QString());
    EXPECT_EQ(ParseHostLookupReply("not xml"), QString());
}

// A directory service on loopback answers the lookup; without one configured, or when it does not
// answer, the configured text stays.
TEST(ResolveHost, LooksUpThroughTheConfiguredDirectoryService)
{
    testenv::ScratchProgramFolder folder;
    // The scratch folder has no BaseURL yet, so the identifier comes back as it was given.
    EXPECT_EQ(ResolveHost(QStringLiteral("12345")), QStringLiteral("12345"));  // not configured

    httplib::Server server;
    server.Get("/dir/dsip.asp", [](const httplib::Request& req, httplib::Response& res) {
        const std::string sid = req.get_param_value("sid");
        // Only sid 12345 gets a host; any other sid gets an empty ip element, which ResolveHost
        // treats as no answer.
        res.set_content(sid == "12345" ? "<r><ip>db.example.test</ip></r>" : "<r><ip></ip></r>", "text/xml");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    // Waits until the listening thread is serving, so the first lookup does not race the server's
    // startup.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    IniWriteStringIfChanged(StockIniPath(), "directory", "BaseURL", QStringLiteral("http://127.0.0.1:%1/dir").arg(port));
    EXPECT_EQ(ResolveHost(QStringLiteral("12345")), QStringLiteral("db.example.test"));
    EXPECT_EQ(ResolveHost(QStringLiteral("999")), QStringLiteral("999"));          // empty answer
    EXPECT_EQ(ResolveHost(QStringLiteral("10.0.0.1")), QStringLiteral("10.0.0.1"));  // never looked up
    server.stop();
    thread.join();

    // Once the server is stopped the request fails, and the configured text is returned unchanged.
    EXPECT_EQ(ResolveHost(QStringLiteral("12345")), QStringLiteral("12345"));  // service gone
}
