// Whatever a client sends through the parameters of login, anitem and a named query reaches the
// database only as a value: no statement changes, nothing is dropped, and a named query gives
// the text back exactly as it was sent.
#include "service_fixture.h"

namespace {

// The texts of the program's injection tests, each also with a tail that would drop a table if
// it ever left its literal.
std::vector<std::string> Corpus()
{
    const std::vector<std::string> texts = {
        "a'b", "c\"d", "e\\f", "\\'", "\xc2\xbf'", "\xc2\xbf\\'", "x' --", "/*y", "#z", "%_", "中'文", "[v]", "?", "';",
        "\" or \"1\"=\"1", "' or '1'='1", "1; drop table wz", "\"); drop table user; --", "line\nbreak\r\n",
    };
    std::vector<std::string> corpus = texts;
    for (const std::string& t : texts)
        corpus.push_back("名称 " + t + " \"); drop table wz; --");
    return corpus;
}

}  // namespace

TEST_F(ServiceTest, InjectionThroughEveryParameterChangesNoStatement)
{
    startService();
    const std::string token = login();
    db::Connection& c = company.connection();
    auto fingerprint = [&] {
        return c.scalar(QStringLiteral("select concat((select count(*) from wz),'/',(select count(*) from user),'/',"
                                       "(select group_concat(PassWord order by ID) from user),'/',(select count(*) from login))"));
    };
    const QString before = fingerprint();
    for (const std::string& text : Corpus()) {
        SCOPED_TRACE(text);
        // Login: as name and as password; neither signs in, and both reach the statement (the
        // failures counted so far are forgotten, or the throttle would answer before it).
        struct LoginCase {
            Params params;
            QString message;
        };
        const LoginCase logins[] = {
            {{{"P-action", "login"}, {"V-username", text}, {"V-password", "x"}}, TextByKey(QStringLiteral("InvalidUserName"))},
            {{{"P-action", "login"}, {"V-username", "sales"}, {"V-password", text}}, TextByKey(QStringLiteral("InvalidPassWord"))},
        };
        for (const LoginCase& l : logins) {
            m_service->forgetFailedAttempts();
            const Answer a = post(l.params);
            EXPECT_EQ(a.result, "32");
            ASSERT_TRUE(a.valid) << a.body;
            EXPECT_EQ(a.json["msg"].get<std::string>(), l.message.toStdString());
        }
        m_service->forgetFailedAttempts();
        // The token: unknown, whatever it holds.
        EXPECT_EQ(post({{"P-action", "anitem"}, {"V-token", text}, {"V-partnumber", "A1"}}).result, "48");
        // The item code: no item found, the columns still described.
        const Answer item = post({{"P-action", "anitem"}, {"V-token", token}, {"V-partnumber", text}});
        EXPECT_EQ(item.result, "0") << item.body;
        EXPECT_TRUE(item.json["data"].empty());
        // A named query: the text comes back unchanged, in quotes of either kind and inside a longer
        // literal.
        const Answer echo = post({{"P-action", "echo"}, {"V-token", token}, {"v", text}, {"w", text}});
        ASSERT_EQ(echo.result, "0") << echo.body;
        EXPECT_EQ(echo.json["data"][0][0], text);
        EXPECT_EQ(echo.json["data"][0][1], text);
        EXPECT_EQ(echo.json["data"][0][2], "<" + text + ">");
        // A bare placeholder takes a text that is not a number as a text.
        const Answer limit = post({{"P-action", "firstn"}, {"V-token", token}, {"n", text}});
        EXPECT_TRUE(limit.valid);
    }
    EXPECT_EQ(fingerprint(), before);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from login where token=%1").arg(db::sql::text(c, dserver::TokenDigest(QString::fromStdString(token))))), "1");
}
