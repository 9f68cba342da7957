// The HTTP interface as mobile clients see it: login and tokens, anitem, named queries, the fixed
// headers and bodies, and the answers the service gives when it is asked too much.
#include "service_fixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <future>
#include <thread>

namespace {

std::string S(const QString& text)
{
    // Converts through toStdString, which yields UTF-8, so translated texts compare directly with
    // the strings in the JSON.
    return text.toStdString();
}

}  // namespace

TEST_F(ServiceTest, LoginsGiveIndependentTokensAndTheFixedHeaders)
{
    startService();
    const Answer first = post({{"P-action", "login"}, {"V-username", "sales"}, {"V-password", "s3cret"}});
    ASSERT_TRUE(first.valid) << first.body;
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.result, "0");
    // The login answer is an object with exactly one member, and its token is 36 characters long.
    ASSERT_EQ(first.json.size(), 1u);
    const std::string token1 = first.json["token"].get<std::string>();
    EXPECT_EQ(token1.size(), 36u);
    EXPECT_EQ(first.body, "{\"token\":\"" + token1 + "\"}") << "no spaces or line breaks";
    EXPECT_EQ(first.header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(first.header("Access-Control-Allow-Methods"), "POST,GET");
    EXPECT_EQ(first.header("Access-Control-Allow-Credentials"), "") << "browsers refuse it beside the wildcard origin";
    EXPECT_NE(first.header("Access-Control-Expose-Headers").find("P-Result,Server"), std::string::npos);
    EXPECT_EQ(first.header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(first.header("Server"), "Songda HTTP-Server");

    // The user name in another letter case, by GET: parameter names and the name are matched
    // without regard to case.
    const Answer second = get({{"p-ACTION", "login"}, {"v-UserName", "SALES"}, {"V-PASSWORD", "s3cret"}});
    // Result "0" for the mixed-case GET shows that both the parameter names and the user name
    // matched.
    ASSERT_EQ(second.result, "0") << second.body;
    const std::string token2 = second.json["token"].get<std::string>();
    EXPECT_NE(token1, token2);
    // Random version-4 UUIDs; the table keeps only their digests.
    static const QRegularExpression v4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // Each token must match the UUID pattern, and no login row may hold it as plain text: the
    // count with the raw token must be 0.
    for (const std::string& token : {token1, token2}) {
        EXPECT_TRUE(v4.match(QString::fromStdString(token)).hasMatch()) << token;
        EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from login where token=%1")
                                                  .arg(db::sql::text(company.connection(), QString::fromStdString(token)))),
                  "0");
    }
    // Both tokens work side by side, and the sales operator's ID then has exactly two login rows.
    for (const std::string& token : {token1, token2})
        EXPECT_EQ(post({{"P-action", "anitem"}, {"V-token", token}, {"V-partnumber", "A1"}}).result, "0");
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from login where userid=%1").arg(m_salesId)), "2");
}

TEST_F(ServiceTest, FailedLoginsAreRefusedAndThrottled)
{
    startService();
    // One unknown user and one known user whose password differs only in letter case; each must
    // answer 32 with its own message.
    struct Case {
        const char* user;
        const char* password;
        QString message;
    } cases[] = {
        {"nobody", "x", TextByKey(QStringLiteral("InvalidUserName"))},
        {"sales", "S3CRET", TextByKey(QStringLiteral("InvalidPassWord"))},
    };
    for (const Case& c : cases) {
        const Answer a = post({{"P-action", "login"}, {"V-username", c.user}, {"V-password", c.password}});
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.result, "32") << c.user;
        ASSERT_TRUE(a.valid) << a.body;
        // ordered_json keeps document order, so the first key shows that msg was written before
        // stack.
        EXPECT_EQ(a.json.begin().key(), "msg") << "msg comes before stack";
        EXPECT_EQ(a.json["msg"].get<std::string>(), S(c.message));
        EXPECT_EQ(a.json["stack"].get<std::string>(), "Exception");
        // At once again: refused before the password is looked at, even when it is right.
        const Answer again = post({{"P-action", "login"}, {"V-username", "sales"}, {"V-password", "s3cret"}});
        EXPECT_EQ(again.result, "32");
        EXPECT_EQ(again.json["msg"].get<std::string>(), S(LangFormValue(QStringLiteral("DServer"), QStringLiteral("LoginTooSoon"))));
        // The test relies on 600 ms outlasting the throttle before the next case and the final
        // login.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    EXPECT_FALSE(login().empty()) << "after the wait the right password is accepted";
}

TEST_F(ServiceTest, PlainTextPasswordRowIsUpgradedAtLogin)
{
    startService();
    // The restricted row holds its password in plain text, yet the login succeeds; afterwards the
    // row holds a hash, and the same password logs in again.
    EXPECT_FALSE(login("restricted", "pl@in").empty());
    const QString stored = company.connection().scalar(QStringLiteral("select PassWord from user where ID=%1").arg(m_restrictedId));
    EXPECT_EQ(KindOfStoredPassword(stored), StoredPasswordKind::Hash);
    EXPECT_FALSE(login("restricted", "pl@in").empty()) << "the hash accepts the same password";
}

// Time moves in the database: the token's LoginTime is set back instead of waiting. The service
// asks the database about a token at most once a second, so each step waits that second.
TEST_F(ServiceTest, TokensSlideForThirtyMinutesAndExpireAfter)
{
    startService();
    const std::string token = login();
    db::Connection& c = company.connection();
    // The digest is quoted once as an SQL literal and is used both to age the row and to check its
    // renewal.
    const QString stored = db::sql::text(c, dserver::TokenDigest(QString::fromStdString(token)));
    auto age = [&](int minutes) {
        // LoginTime is set outright relative to now(), not shifted, so each step is the stated age
        // even after a use has renewed the token.
        c.exec(QStringLiteral("update login set LoginTime=now()-interval %1 minute where token=%2").arg(minutes).arg(stored));
        // 1.1 s passes the once-a-second check so the service sees the changed row.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    };
    auto use = [&] { return post({{"P-action", "anitem"}, {"V-token", token}, {"V-partnumber", "A1"}}); };

    age(29);
    EXPECT_EQ(use().result, "0") << "29 minutes idle: still valid";
    // The comparison yields "1" when LoginTime lies within five seconds of now, meaning the use
    // reset the idle time.
    EXPECT_EQ(c.scalar(QStringLiteral("select TIMESTAMPDIFF(SECOND,LoginTime,now())<5 from login where token=%1").arg(stored)), "1")
        << "and renewed from now";
    age(30);
    EXPECT_EQ(use().result, "0") << "30 whole minutes are not more than 30";
    // At 31 minutes the token is refused with 48 and the plslogin text.
    age(31);
    const Answer expired = use();
    EXPECT_EQ(expired.result, "48");
    EXPECT_EQ(expired.json["msg"].get<std::string>(), S(LangFormValue(QStringLiteral("DServer"), QStringLiteral("plslogin"))));

    // A well-formed but unknown token also gives 48, while a request with no token gives 32, so
    // the two cases stay distinct.
    const Answer unknown = post({{"P-action", "anitem"}, {"V-token", "00000000-0000-0000-0000-000000000000"}});
    EXPECT_EQ(unknown.result, "48");
    const Answer missing = post({{"P-action", "anitem"}, {"V-partnumber", "A1"}});
    EXPECT_EQ(missing.result, "32") << "no token at all";

    // The periodic cleanup deletes what has expired and nothing else.
    const std::string fresh = login();
    // The table now holds the expired token and the fresh one; after the cleanup group_concat over
    // every row equals the fresh digest alone.
    m_service->deleteExpiredTokens();
    EXPECT_EQ(c.scalar(QStringLiteral("select group_concat(token) from login")), dserver::TokenDigest(QString::fromStdString(fresh)));
}

TEST_F(ServiceTest, AnitemAnswersMetaAndDataWithBareNumbersAndValidJson)
{
    startService();
    const std::string token = login();
    const Answer a = post({{"P-action", "anitem"}, {"V-token", token}, {"V-partnumber", "A1"}});
    ASSERT_TRUE(a.valid) << a.body;
    EXPECT_EQ(a.result, "0");
    // "meta" must come first; the other columns are found by name through the column map, since
    // only the first column's position is asserted.
    EXPECT_EQ(a.json.begin().key(), "meta");
    const auto& meta = a.json["meta"];
    ASSERT_GT(meta.size(), 10u);
    EXPECT_EQ(meta[0], nlohmann::ordered_json({{"name", "partnumber"}}));
    std::map<std::string, size_t> column;
    for (size_t i = 0; i < meta.size(); ++i)
        column[meta[i]["name"].get<std::string>()] = i;
    ASSERT_EQ(a.json["data"].size(), 1u);
    const auto& row = a.json["data"][0];
    EXPECT_EQ(row[column["name"]], "Bolt \"M8\"\nzinc") << "quote and line break arrive intact";
    EXPECT_EQ(row[column["memo"]], "a/b");
    // The raw body must hold the slash escaped as \/, which parsing alone would hide.
    EXPECT_NE(a.body.find("a\\/b"), std::string::npos) << "slash escaped";
    EXPECT_TRUE(row[column["sellingprice"]].is_number());
    EXPECT_EQ(row[column["sellingprice"]].get<double>(), 2.5);
    // ",2.5," shows the price sits between other columns as a bare number, with the stored 2.50
    // losing its trailing zero.
    EXPECT_NE(a.body.find(",2.5,"), std::string::npos) << "trailing zeros dropped";
    EXPECT_EQ(row[column["encrypt"]], 0);
    // The first space in the body must be the one just after "Bolt", four characters on, so
    // neither separators nor keys carry spaces.
    EXPECT_EQ(a.body.find(' '), a.body.find("Bolt") + 4) << "no spaces but inside values";

    // An unknown part number is no error: result 0, the same meta and an empty data array.
    const Answer none = post({{"P-action", "anitem"}, {"V-token", token}, {"V-partnumber", "NOPE"}});
    EXPECT_EQ(none.result, "0");
    EXPECT_EQ(none.json["meta"].size(), meta.size());
    EXPECT_TRUE(none.json["data"].is_array());
    EXPECT_TRUE(none.json["data"].empty());
}

// Numbers the server writes with leading zeros (zero-filled columns, the year 0000) arrive as
// JSON numbers, which may not begin with a zero.
TEST_F(ServiceTest, ZeroFilledNumbersAreValidJson)
{
    db::Connection& c = company.connection();
    // The server writes 42 as 00042, 1.5 as 0001.50, year 0 as 0000 and zero as 000; the NULL in n
    // must also arrive as 0. After writeWebsrv only the [zf] section exists.
    c.exec(QStringLiteral("create table zf (a int(5) zerofill, d decimal(6,2) zerofill, n int(4) zerofill, y year, z int(3) zerofill)"));
    c.exec(QStringLiteral("insert into zf values (42, 1.5, null, 0, 0)"));
    writeWebsrv(QStringLiteral("[zf]\nsql=select a,d,n,y,z from zf\nvars=\n"));
    startService();
    const Answer a = post({{"P-action", "zf"}, {"V-token", login()}});
    ASSERT_EQ(a.result, "0") << a.body;
    ASSERT_TRUE(a.valid) << a.body;
    EXPECT_EQ(a.json["data"], nlohmann::ordered_json::parse("[[42,1.5,0,0,0]]")) << a.body;
}

TEST_F(ServiceTest, AnitemMasksWhatTheOperatorMayNotSee)
{
    startService();
    struct Case {
        const char* user;
        const char* password;
        bool masked;
    } cases[] = {{"sales", "s3cret", false}, {"restricted", "pl@in", true}};
    // sales sees everything. restricted gets "*****" for both prices on every item, and "***" for
    // name, specification and memo only on E1, its confidential item.
    for (const Case& c : cases) {
        const std::string token = login(c.user, c.password);
        for (const char* item : {"A1", "E1"}) {
            const Answer a = post({{"P-action", "anitem"}, {"V-token", token}, {"V-partnumber", item}});
            ASSERT_EQ(a.result, "0") << a.body;
            std::map<std::string, nlohmann::ordered_json> row;
            for (size_t i = 0; i < a.json["meta"].size(); ++i)
                row[a.json["meta"][i]["name"].get<std::string>()] = a.json["data"][0][i];
            const bool confidential = std::string(item) == "E1";
            SCOPED_TRACE(std::string(c.user) + " " + item);
            if (c.masked) {
                EXPECT_EQ(row["unitprice"], "*****");
                EXPECT_EQ(row["sellingprice"], "*****");
            } else {
                EXPECT_TRUE(row["unitprice"].is_number());
                EXPECT_TRUE(row["sellingprice"].is_number());
            }
            const bool hideTexts = c.masked && confidential;
            for (const char* text : {"name", "specification", "memo"})
                EXPECT_EQ(row[text] == "***", hideTexts) << text;
            EXPECT_EQ(row["partnumber"], item) << "the code stays";
        }
    }
}

TEST_F(ServiceTest, NamedQueriesBindTheirVariables)
{
    startService();
    const std::string token = login();
    // The action name ITEMS and the variable NAME are upper case, yet NAME binds [name]; "olt"
    // matches only "Bolt..." and not "Secret alloy", and the whole body is compared byte for byte.
    const Answer items = get({{"P-action", "ITEMS"}, {"V-token", token}, {"NAME", "olt"}});
    ASSERT_EQ(items.result, "0") << items.body;
    EXPECT_EQ(items.body, "{\"meta\":[{\"name\":\"partnumber\"},{\"name\":\"name\"},{\"name\":\"sellingprice\"}],"
                          "\"data\":[[\"A1\",\"Bolt \\\"M8\\\"\\nzinc\",2.5]]}");

    // A variable missing from the request runs with an empty value: like "%%" finds everything.
    const Answer all = post({{"P-action", "items"}, {"V-token", token}});
    ASSERT_EQ(all.result, "0") << all.body;
    EXPECT_EQ(all.json["data"].size(), 2u);

    const Answer first = post({{"P-action", "firstn"}, {"V-token", token}, {"n", "3"}});
    ASSERT_EQ(first.result, "0") << first.body;
    // The "3" goes straight into LIMIT, so three rows come back.
    EXPECT_EQ(first.json["data"], nlohmann::ordered_json::parse("[[1],[2],[3]]")) << "a bare placeholder takes a number";

    const Answer unlisted = post({{"P-action", "unlisted"}, {"V-token", token}, {"x", "replaced?"}});
    // x was sent but is not in the section's vars, so "[x]" comes back literally.
    EXPECT_EQ(unlisted.json["data"][0][0], "[x]") << "a name not listed in vars is not replaced";

    const Answer noAction = post({{"V-token", token}});
    EXPECT_EQ(noAction.result, "32");
    // With no action, an empty name is inserted into the message, which leaves two spaces.
    EXPECT_EQ(noAction.json["msg"], "Action  not found");
    const Answer unknown = post({{"P-action", "nosuch"}, {"V-token", token}});
    EXPECT_EQ(unknown.json["msg"], "Action nosuch not found");

    const Answer broken = post({{"P-action", "slow"}, {"V-token", token}, {"s", "x"}});
    // A non-numeric value in sleep() does not fail the query.
    EXPECT_EQ(broken.result, "0") << "sleep('x') is sleep(0)";

    QFile::remove(folder.path() + QStringLiteral("websrv.ini"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the file is looked at once a second
    const Answer noFile = post({{"P-action", "items"}, {"V-token", token}});
    EXPECT_EQ(noFile.result, "32");
    // After the file is gone, a known action is reported as missing from WebSrv.ini.
    EXPECT_EQ(noFile.json["msg"], "WebSrv.ini items not found");
}

TEST_F(ServiceTest, DatabaseErrorsAreAnsweredWithTheServersText)
{
    writeWebsrv(QStringLiteral("[bad]\nsql=select nosuchcolumn from wz\nvars=\n"));
    startService();
    const Answer a = post({{"P-action", "bad"}, {"V-token", login()}});
    // A database error still answers HTTP 200, with result 32, the server's message text and the
    // stack EDatabaseError.
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.result, "32");
    ASSERT_TRUE(a.valid);
    EXPECT_NE(a.json["msg"].get<std::string>().find("nosuchcolumn"), std::string::npos);
    EXPECT_EQ(a.json["stack"], "EDatabaseError");
    EXPECT_TRUE(logLines().join(u'\n').contains(QStringLiteral("websrv.ini [bad] cannot be used:"))) << "said at the start";
}

TEST_F(ServiceTest, MobilePageIsServedAndNothingElseOfTheFolder)
{
    startService();
    const Answer page = get({}, "/m/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<html"), std::string::npos);
    EXPECT_NE(page.header("Content-Type").find("text/html"), std::string::npos);
    // Parent steps, encoded or not, another file of the folder and an absent page file must all
    // answer 404.
    for (const char* path : {"/m/../stock.ini", "/m/%2e%2e/stock.ini", "/m/websrv.ini", "/m/nothing.js"})
        EXPECT_EQ(get({}, path).status, 404) << path;
    // P-action wins over the path: peers see no difference.
    const Answer handled = get({{"P-action", "anitem"}, {"V-partnumber", "A1"}}, "/m/");
    EXPECT_EQ(handled.result, "32");
    EXPECT_EQ(handled.json["msg"].get<std::string>(), S(LangFormValue(QStringLiteral("DServer"), QStringLiteral("plslogin"))));
    // The page's list of named queries needs a token.
    EXPECT_EQ(get({}, "/m/queries.json").result, "32");
    const Answer list = get({{"V-token", login()}}, "/m/queries.json");
    ASSERT_EQ(list.result, "0") << list.body;
    // The list holds the websrv.ini sections, the first being items with its vars as an array.
    EXPECT_EQ(list.json["queries"][0]["name"], "items");
    EXPECT_EQ(list.json["queries"][0]["vars"], nlohmann::ordered_json::parse("[\"name\"]"));
    // The page posts its token, so it stays out of addresses proxies and the history keep.
    const Answer posted = answer(m_client->Post("/m/queries.json", httplib::Params{{"V-token", login()}}));
    ASSERT_EQ(posted.result, "0") << posted.body;
    EXPECT_EQ(posted.json["queries"][0]["name"], "items");
}

TEST_F(ServiceTest, TheLogHoldsNoPasswordOrToken)
{
    startService();
    const std::string token = login();
    post({{"P-action", "login"}, {"V-username", "sales"}, {"V-password", "wrong-one"}});
    // The token's parameter name is in mixed case; the log must still mask its value, so masking
    // matches names regardless of letter case.
    post({{"P-action", "anitem"}, {"v-TOKEN", token}, {"V-partnumber", "A1"}});
    const QStringList lines = logLines();
    ASSERT_GT(lines.size(), 10);
    const QString all = lines.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("Command POST / received from 127.0.0.1:")));
    EXPECT_TRUE(all.contains(QStringLiteral("V-username:sales")));
    EXPECT_TRUE(all.contains(QStringLiteral("V-password:***")));
    EXPECT_TRUE(all.contains(QStringLiteral("v-TOKEN:***")));
    // Even the login answer's token is masked in the logged response.
    EXPECT_TRUE(all.contains(QStringLiteral("Response:{\"token\":\"***\"}")));
    for (const QString& secret : {QStringLiteral("s3cret"), QStringLiteral("wrong-one"), QString::fromStdString(token)})
        EXPECT_FALSE(all.contains(secret)) << S(secret);
    // The program's log file holds the same lines.
    QFile file(LogFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("V-password:***")));
    EXPECT_FALSE(written.contains(QString::fromStdString(token)));
    EXPECT_FALSE(written.contains(QStringLiteral("s3cret")));
}

TEST_F(ServiceTest, LimitsAreAnsweredNotHung)
{
    // Two workers plus one queue place mean a fourth request arriving while three slow ones are
    // held is the first to be turned away.
    startService([](dserver::ServiceSettings& s) {
        s.workers = 2;
        s.queueLength = 1;
    });
    const std::string token = login();

    // Two workers busy for five seconds, one connection waiting: the next ones hear "busy" at once.
    // (Two seconds for the three to get there, also on a loaded machine.)
    std::vector<std::future<Answer>> slow;
    for (int i = 0; i < 3; ++i)
        slow.push_back(std::async(std::launch::async, [&] {
            httplib::Client client("127.0.0.1", m_service->port());
            client.set_read_timeout(30, 0);
            return post({{"P-action", "slow"}, {"V-token", token}, {"s", "5"}}, &client);
        }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    QElapsedTimer timer;
    timer.start();
    httplib::Client extra("127.0.0.1", m_service->port());
    extra.set_read_timeout(30, 0);
    const Answer busy = post({{"P-action", "items"}, {"V-token", token}}, &extra);
    // The busy answer must come within two seconds, well before a worker becomes free.
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_EQ(busy.result, "32") << busy.body;
    EXPECT_EQ(busy.json["msg"].get<std::string>(), S(LangFormValue(QStringLiteral("DServer"), QStringLiteral("ServiceBusy"))));
    for (auto& f : slow)
        EXPECT_EQ(f.get().result, "0") << "the waiting requests are served";

    // More rows than one answer may hold: cut, and said so.
    const Answer many = post({{"P-action", "many"}, {"V-token", token}});
    ASSERT_EQ(many.result, "0");
    EXPECT_EQ(many.json["data"].size(), 10000u);
    EXPECT_EQ(many.header("P-Truncated"), "10000");
    EXPECT_EQ(post({{"P-action", "firstn"}, {"V-token", token}, {"n", "2"}}).json["data"].size(), 2u)
        << "the cut result left the connection usable";

    // A body over 1 MB and more than 1,000 parameters.
    httplib::Params big{{"P-action", "items"}, {"V-token", token}, {"name", std::string(1100 * 1024, 'x')}};
    const Answer tooBig = answer(m_client->Post("/", big));
    EXPECT_EQ(tooBig.result, "32");
    EXPECT_TRUE(tooBig.valid);
    Params lots{{"P-action", "items"}, {"V-token", token}};
    for (int i = 0; i < 1001; ++i)
        lots.emplace_back("p" + std::to_string(i), "1");
    const Answer tooMany = post(lots);
    EXPECT_EQ(tooMany.result, "32");
    EXPECT_EQ(tooMany.json["msg"].get<std::string>(), S(LangFormValue(QStringLiteral("DServer"), QStringLiteral("TooManyParameters"))));
}

TEST_F(ServiceTest, ASecondServiceOnTheSamePortDoesNotStart)
{
    startService();
    // The same port with the same settings must fail to start, and the first service still
    // answers; the second is destroyed at the end of the test.
    dserver::ServiceSettings s = settings();
    s.port = m_service->port();
    dserver::HttpService second(s, folder.path());
    EXPECT_FALSE(second.start()) << "it would take half of the first one's connections";
    EXPECT_EQ(login().size(), 36u);
}

TEST_F(ServiceTest, LostDatabaseConnectionIsReopened)
{
    // With one worker, the service's database work goes over few connections, and killing them all
    // makes the next request meet a lost connection.
    startService([](dserver::ServiceSettings& s) { s.workers = 1; });
    const std::string token = login();
    ASSERT_EQ(post({{"P-action", "items"}, {"V-token", token}, {"name", "Bolt"}}).result, "0");
    db::Connection& c = company.connection();
    // Lists every connection on the company database except the test's own, so the service's
    // connections are the ones killed.
    db::ResultSet others = c.query(QStringLiteral("select id from information_schema.processlist where db=%1 and id<>connection_id()")
                                       .arg(db::sql::text(c, company.name())));
    int killed = 0;
    while (others.next()) {
        c.exec(QStringLiteral("kill %1").arg(others.toInt64(0)));
        ++killed;
    }
    ASSERT_GT(killed, 0);
    Answer after = post({{"P-action", "items"}, {"V-token", token}, {"name", "Bolt"}});
    if (after.result != "0")  // at worst the request that met the loss fails
        after = post({{"P-action", "items"}, {"V-token", token}, {"name", "Bolt"}});
    EXPECT_EQ(after.result, "0") << after.body;
    EXPECT_EQ(after.json["data"].size(), 1u);
}

// A form body of 100 KB is an ordinary named-query request; beyond 1 MB the answer says it is too
// large, and the connection stays usable for a new request.
TEST_F(ServiceTest, FormBodiesUpToTheLimitAreAccepted)
{
    startService();
    const std::string token = login();
    const std::string value(100 * 1024, 'y');
    // 100 KB of 'y' returns intact through the double-quoted placeholder, and "&=%" arrives
    // form-decoded.
    const Answer a = post({{"P-action", "echo"}, {"V-token", token}, {"v", value}, {"w", "&=%"}});
    ASSERT_EQ(a.result, "0") << a.body.substr(0, 200);
    EXPECT_EQ(a.json["data"][0][0], value);
    EXPECT_EQ(a.json["data"][0][1], "&=%") << "form encoding decoded";
    httplib::Params big{{"P-action", "echo"}, {"V-token", token}, {"v", std::string(1100 * 1024, 'x')}};
    const Answer tooBig = answer(m_client->Post("/", big));
    EXPECT_EQ(tooBig.result, "32");
    ASSERT_TRUE(tooBig.valid) << tooBig.body.substr(0, 200);
    // The oversized body gets RequestTooLarge as JSON, and the following request on the same
    // client still gets its one row.
    EXPECT_EQ(tooBig.json["msg"].get<std::string>(), S(LangFormValue(QStringLiteral("DServer"), QStringLiteral("RequestTooLarge"))));
    EXPECT_EQ(post({{"P-action", "firstn"}, {"V-token", token}, {"n", "1"}}).json["data"].size(), 1u);
}

// A form body is read whatever the letter case of its media type (which does not matter in HTTP)
// and with or without a character set.
TEST_F(ServiceTest, FormBodiesAreReadWhateverTheCaseOfTheirType)
{
    startService();
    // Four spellings of the form type, with and without a charset; each must log in and return a
    // token.
    for (const char* type : {"application/x-www-form-urlencoded", "Application/X-WWW-Form-URLEncoded",
                             "application/x-www-form-urlencoded; charset=UTF-8", "APPLICATION/X-WWW-FORM-URLENCODED;charset=utf-8"}) {
        SCOPED_TRACE(type);
        const Answer a = answer(m_client->Post("/", "P-action=login&V-username=sales&V-password=s3cret", type));
        EXPECT_EQ(a.result, "0") << a.body;
        EXPECT_TRUE(a.valid && a.json.contains("token")) << a.body;
    }
    // The same text sent as text/plain gives 32, because its parameters are not read.
    const Answer other = answer(m_client->Post("/", "P-action=login&V-username=sales&V-password=s3cret", "text/plain"));
    EXPECT_EQ(other.result, "32") << "only a form body holds parameters";
}

// A named query that calls a stored procedure answers the procedure's rows, and the worker's
// connection serves the next requests as before.
TEST_F(ServiceTest, ANamedQueryMayCallAProcedure)
{
    company.connection().exec(QStringLiteral("create procedure item_names(in code varchar(13)) "
                                             "select PartNumber,Name from wz where PartNumber like concat(code,'%') order by PartNumber"));
    writeWebsrv(QStringLiteral("[names]\nsql=call item_names([code])\nvars=code\n"
                               "[firstn]\nsql=select seq from seq_1_to_100 order by seq limit [n]\nvars=n\n"));
    // One worker means the procedure call and the next requests share a connection, and three
    // rounds show its state stays usable.
    startService([](dserver::ServiceSettings& s) { s.workers = 1; });
    const std::string token = login();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const Answer names = post({{"P-action", "names"}, {"V-token", token}, {"code", "A"}});
        EXPECT_EQ(names.result, "0") << names.body;
        EXPECT_EQ(names.json["data"], nlohmann::ordered_json::parse("[[\"A1\",\"Bolt \\\"M8\\\"\\nzinc\"]]")) << names.body;
        const Answer next = post({{"P-action", "firstn"}, {"V-token", token}, {"n", "2"}});
        EXPECT_EQ(next.result, "0") << next.body;
        const Answer item = post({{"P-action", "anitem"}, {"V-token", token}, {"V-partnumber", "A1"}});
        EXPECT_EQ(item.result, "0") << item.body;
    }
}

// A table locked by someone else (or a database that stops answering) holds a worker only for the
// service's statement time, not for the workstation's half hour; then the request is answered
// with the database's text and the service goes on.
TEST_F(ServiceTest, AStuckDatabaseFreesTheWorkerAfterTheStatementTime)
{
    startService([](dserver::ServiceSettings& s) {
        s.workers = 2;
        s.statementSeconds = 2;
    });
    const std::string token = login();
    // A separate connection with the company's parameters write-locks wz, so the anitem query
    // blocks while login, which was done first, is unaffected.
    db::Connection locker;
    locker.open(company.connection().params());
    locker.exec(QStringLiteral("LOCK TABLES wz WRITE"));
    QElapsedTimer timer;
    timer.start();
    const Answer stuck = post({{"P-action", "anitem"}, {"V-token", token}, {"V-partnumber", "A1"}});
    const qint64 ms = timer.elapsed();
    EXPECT_EQ(stuck.result, "32") << stuck.body;
    EXPECT_TRUE(stuck.valid);
    // The answer must come after about the two-second statement time but well before six seconds,
    // with 32 and valid JSON.
    EXPECT_GE(ms, 1500);
    EXPECT_LT(ms, 6000);
    locker.exec(QStringLiteral("UNLOCK TABLES"));
    // After UNLOCK TABLES the same request succeeds, so the worker was freed and still serves
    // requests.
    const Answer after = post({{"P-action", "anitem"}, {"V-token", token}, {"V-partnumber", "A1"}});
    EXPECT_EQ(after.result, "0") << after.body;
}
