// What the service must not give away: masked columns per right, confidential names through the
// search, binary pictures as text, valid tokens to a guesser, and forged lines in its log.
#include "service_fixture.h"

#include <QRegularExpression>

#include <future>
#include <thread>

namespace {

std::string S(const QString& text)
{
    return text.toStdString();
}

// anitem's row as column name → value.
std::map<std::string, nlohmann::ordered_json> Row(const Answer& a)
{
    std::map<std::string, nlohmann::ordered_json> row;
    for (size_t i = 0; i < a.json["meta"].size(); ++i)
        row[a.json["meta"][i]["name"].get<std::string>()] = a.json["data"][0][i];
    return row;
}

}  // namespace

// Each right hides exactly its own columns; the profit rate goes with either price (beside one
// price it tells the other).
TEST_F(ServiceTest, EachRightMasksOnlyItsOwnColumns)
{
    const std::string password = "pw-1";
    const QString stored = MakeStoredPassword(QString::fromStdString(password));
    company.connection().exec(QStringLiteral("update wz set ProfitRate=50"));
    struct Case {
        const char* user;
        const char* flags;
        bool unitPrice;
        bool sellingPrice;
        bool profitRate;
        bool confidentialTexts;
    } cases[] = {
        {"onlyprice", ",HidePrice=1", true, false, true, false},
        {"onlyselling", ",HideSellingPrice=1", false, true, true, false},
        {"onlysecret", ",HideEncryptGoods=1", false, false, false, true},
    };
    for (const Case& c : cases)
        addOperator(QString::fromLatin1(c.user), stored, QString::fromLatin1(c.flags));
    startService();
    for (const Case& c : cases) {
        const std::string token = login(c.user, password);
        for (const char* item : {"A1", "E1"}) {
            SCOPED_TRACE(std::string(c.user) + " " + item);
            const Answer a = post({{"P-action", "anitem"}, {"V-token", token}, {"V-partnumber", item}});
            ASSERT_EQ(a.result, "0") << a.body;
            auto row = Row(a);
            EXPECT_EQ(row["unitprice"] == "*****", c.unitPrice);
            EXPECT_EQ(row["sellingprice"] == "*****", c.sellingPrice);
            EXPECT_EQ(row["profitrate"] == "*****", c.profitRate) << row["profitrate"];
            if (!c.profitRate)
                EXPECT_EQ(row["profitrate"], 50);
            const bool hidden = c.confidentialTexts && std::string(item) == "E1";
            for (const char* text : {"name", "specification", "memo"})
                EXPECT_EQ(row[text] == "***", hidden) << text;
        }
    }
}

// A named query that reads the item columns hides them as anitem does: the prices and the profit
// rate by the operator's price rights, and the texts of confidential items (told by the `encrypt`
// column the query reads) from an operator who may not see such items.
TEST_F(ServiceTest, NamedQueriesMaskTheItemColumnsAsAnitemDoes)
{
    writeWebsrv(QStringLiteral("[prices]\nsql=select PartNumber,Name,UnitPrice,SellingPrice,ProfitRate,Memo,encrypt from wz "
                               "where PartNumber like \"[code]%\" order by PartNumber\nvars=code\n"));
    startService();
    struct Case {
        const char* user;
        const char* password;
        bool prices;
        bool texts;
    } cases[] = {{"sales", "s3cret", false, false}, {"restricted", "pl@in", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const Answer a = post({{"P-action", "prices"}, {"V-token", login(c.user, c.password)}});
        ASSERT_EQ(a.result, "0") << a.body;
        ASSERT_EQ(a.json["data"].size(), 2u);
        for (const auto& row : a.json["data"]) {
            const bool confidential = row[0] == "E1";
            for (int price : {2, 3, 4})
                EXPECT_EQ(row[price] == "*****", c.prices) << row[price];
            for (int text : {1, 5})
                EXPECT_EQ(row[text] == "***", c.texts && confidential) << row[text];
            EXPECT_EQ(row[0], confidential ? "E1" : "A1") << "the code stays";
        }
    }
}

// An item with pictures: the answer keeps its columns, is valid UTF-8 JSON and carries no picture.
TEST_F(ServiceTest, AnItemWithAPictureIsAnsweredAsValidJson)
{
    db::Connection& c = company.connection();
    QByteArray picture(200 * 1024, '\0');
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char(0x80 + i % 0x80);  // bytes that are not UTF-8 on their own
    c.exec(QStringLiteral("update wz set Photograph=%1,Photograph_thumb=%1 where PartNumber='A1'").arg(db::sql::blob(picture)));
    startService();
    const Answer a = post({{"P-action", "anitem"}, {"V-token", login()}, {"V-partnumber", "A1"}});
    ASSERT_EQ(a.result, "0");
    ASSERT_TRUE(a.valid) << "the parser checks UTF-8: " << a.body.size() << " bytes";
    EXPECT_LT(a.body.size(), 4096u);
    auto row = Row(a);
    EXPECT_EQ(row["photograph"], "");
    EXPECT_EQ(row["photograph_thumb"], "");
    EXPECT_EQ(row["partnumber"], "A1");
}

// The mobile page's search by name: an operator who may not see confidential items cannot find
// them by their names (letter by letter), only by their codes, and then masked.
TEST_F(ServiceTest, NameSearchDoesNotRevealConfidentialNames)
{
    startService();
    struct Case {
        const char* user;
        const char* password;
        const char* query;
        std::vector<std::string> codes;
    } cases[] = {
        {"sales", "s3cret", "alloy", {"E1"}},
        {"restricted", "pl@in", "alloy", {}},
        {"restricted", "pl@in", "Secret", {}},
        {"restricted", "pl@in", "E", {"E1"}},
        {"restricted", "pl@in", "olt", {"A1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.query);
        const Answer a = get({{"V-token", login(c.user, c.password)}, {"q", c.query}}, "/m/items.json");
        ASSERT_EQ(a.result, "0") << a.body;
        std::vector<std::string> codes;
        for (const auto& row : a.json["data"])
            codes.push_back(row[0].get<std::string>());
        EXPECT_EQ(codes, c.codes);
        if (!codes.empty() && codes[0] == "E1" && std::string(c.user) == "restricted") {
            EXPECT_EQ(a.json["data"][0][1], "***");
        }
    }
}

// Someone trying tokens: after a few unknown ones the address is slowed down, whatever it sends;
// tokens are random and the table holds only their digests.
TEST_F(ServiceTest, GuessedTokensAreSlowedDownPerAddress)
{
    startService();
    const std::string token = login();
    int unknown = 0;
    Answer refused;
    for (int i = 0; i < 30 && refused.result.empty(); ++i) {
        const Answer a = post({{"P-action", "anitem"}, {"V-token", "guess-" + std::to_string(i)}, {"V-partnumber", "A1"}});
        if (a.result == "48")
            ++unknown;
        else
            refused = a;
    }
    EXPECT_EQ(unknown, 10) << "a few mistakes are free";
    ASSERT_EQ(refused.result, "32");
    EXPECT_EQ(refused.json["msg"].get<std::string>(), S(LangFormValue(QStringLiteral("DServer"), QStringLiteral("TokenTooSoon"))));
    m_service->forgetFailedAttempts();
    EXPECT_EQ(post({{"P-action", "anitem"}, {"V-token", "guess-x"}}).result, "48");
    EXPECT_EQ(post({{"P-action", "anitem"}, {"V-token", token}, {"V-partnumber", "A1"}}).result, "0");
}

// Values from outside cannot start a log line of their own, and no line grows without bound.
TEST_F(ServiceTest, LogLinesCannotBeForgedOrFlooded)
{
    startService();
    const std::string token = login();
    post({{"P-action", "echo"}, {"V-token", token}, {"v", "a\n2026-12-13 10:00:00\tforged\r"}, {"w", std::string(5000, 'w')}});
    post({{"P-action", "many"}, {"V-token", token}});
    const QStringList lines = logLines();
    bool sawEscaped = false;
    bool sawResponse = false;
    for (const QString& line : lines) {
        for (const QString& part : line.split(u'\n'))
            EXPECT_FALSE(part.startsWith(QStringLiteral("2026-12-13"))) << S(line.left(100));
        EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\t') || line.contains(u'\n')) << S(line.left(100));
        EXPECT_LT(line.size(), 1200) << S(line.left(100));
        sawEscaped = sawEscaped || line.contains(QStringLiteral("a\\n2026-12-13 10:00:00\\tforged\\r"));
        sawResponse = sawResponse || (line.startsWith(QStringLiteral("Response:{\"meta\"")) && line.size() > 1000);
    }
    EXPECT_TRUE(sawEscaped);
    EXPECT_TRUE(sawResponse) << "the first kilobyte of a long answer";

    // A body of 100,000 parameters is refused before any of them is written to the log (a line
    // each) or made into a request.
    std::string body = "P-action=items&V-token=" + token;
    for (int i = 0; i < 100000; ++i)
        body += "&p" + std::to_string(i) + "=1";
    const qsizetype before = logLines().size();
    const Answer flood = answer(m_client->Post("/", body, "application/x-www-form-urlencoded"));
    EXPECT_EQ(flood.result, "32");
    ASSERT_TRUE(flood.valid) << flood.body.substr(0, 200);
    EXPECT_EQ(flood.json["msg"].get<std::string>(), S(LangFormValue(QStringLiteral("DServer"), QStringLiteral("TooManyParameters"))));
    EXPECT_LT(logLines().size() - before, 10);
}

// Parallel wrong passwords for one name: once it has failed, only one attempt at a time is looked
// at; the others are refused at once.
TEST_F(ServiceTest, ParallelLoginGuessesAreRefusedTogether)
{
    startService();
    post({{"P-action", "login"}, {"V-username", "sales"}, {"V-password", "wrong"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::future<Answer>> guesses;
    for (int i = 0; i < 8; ++i)
        guesses.push_back(std::async(std::launch::async, [this, i] {
            httplib::Client client("127.0.0.1", m_service->port());
            return post({{"P-action", "login"}, {"V-username", "sales"}, {"V-password", "guess" + std::to_string(i)}}, &client);
        }));
    int looked = 0;
    for (auto& g : guesses) {
        const Answer a = g.get();
        ASSERT_EQ(a.result, "32");
        looked += a.json["msg"].get<std::string>() == S(TextByKey(QStringLiteral("InvalidPassWord")));
    }
    EXPECT_LE(looked, 1);
}

// A HEAD request has no body to carry a token back, so a login by HEAD must not leave one behind
// (nor count as a login); the other actions only read and are answered with their headers.
TEST_F(ServiceTest, ALoginByHeadLeavesNoToken)
{
    startService();
    const QString before = company.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM login"));
    const auto head = m_client->Head("/?P-action=login&V-username=sales&V-password=s3cret");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("P-Result"), "32");
    EXPECT_EQ(company.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM login")), before) << "a token nobody can read";
    const std::string token = login();
    const auto query = m_client->Head("/?P-action=anitem&V-partnumber=A1&V-token=" + token);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->get_header_value("P-Result"), "0");
}
