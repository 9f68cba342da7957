// Signing in: first login and re-login, the reasons of a refusal, the plain-text password
// rewritten as a hash, and the growing wait after failures.
#include "core/rec_user.h"
#include "users/operator_store.h"
#include "users/password_hash.h"
#include "users_fixture.h"

#include <QElapsedTimer>

using LoginTest = UsersDatabase;

TEST_F(LoginTest, FirstLoginAndReLogin)
{
    addOperator(QStringLiteral("reader"), MakeStoredPassword(QStringLiteral("pw")),
                {{"GoodsInfoRead", 1}, {"CustomerInfo", 1}, {"CustomerInfoRead", 1}});
    EXPECT_FALSE(IsLoggedIn());
    EXPECT_TRUE(RightHashIsEmpty()) << "the login dialog tells a first login by this";

    loginAs(QStringLiteral("Administrator"));  // the shipped row has no password
    EXPECT_TRUE(IsLoggedIn());
    EXPECT_EQ(CurrentUser().ID, 1);
    EXPECT_EQ(CurrentUser().UserName, QStringLiteral("Administrator"));
    EXPECT_TRUE(CurrentUser().LoginDateTime.isValid());
    EXPECT_TRUE(CurrentUserIsAdministrator());
    EXPECT_FALSE(RightHashIsEmpty()) << "a second login is a re-login";
    EXPECT_EQ(RightHashValue(QStringLiteral("TFrmwz")), 2);

    // Re-login as another operator: his rights replace the administrator's.
    loginAs(QStringLiteral("READER"), QStringLiteral("pw"));  // the name compares without letter case
    EXPECT_EQ(CurrentUser().UserName, QStringLiteral("reader")) << "the stored name, not the typed one";
    EXPECT_FALSE(CurrentUserIsAdministrator());
    EXPECT_FALSE(CurrentUser().GoodsInfo);
    EXPECT_TRUE(CurrentUser().GoodsInfoRead);
    const struct { const char* window; int value; } hash[] = {{"TFrmwz", 1}, {"TFrmCustomer", 2}, {"TFrmGfdw", 0}, {"TFrmBmYg", 0}};
    for (const auto& h : hash)
        EXPECT_EQ(RightHashValue(QString::fromLatin1(h.window)), h.value) << h.window;
}

TEST_F(LoginTest, RefusalsSayWhyAndKeepTheCurrentOperator)
{
    addOperator(QStringLiteral("bob"), MakeStoredPassword(QStringLiteral("Secret")));
    addOperator(QStringLiteral("legacy"), QStringLiteral("Plain"));
    loginAs(QStringLiteral("Administrator"));
    struct Case { const char* name; const char* password; const char* key; } cases[] = {
        {"nobody", "", "InvalidUserName"},
        {"bob", "secret", "InvalidPassWord"},
        {"bob", "", "InvalidPassWord"},
        {"legacy", "plain", "InvalidPassWord"},
        {"Administrator", "x", "InvalidPassWord"},
        {"\" or \"\"=\"", "", "InvalidUserName"},
        {"bob\" -- ", "", "InvalidUserName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetLoginThrottle();
        QString error;
        EXPECT_FALSE(Login(dm, QString::fromUtf8(c.name), QString::fromUtf8(c.password), &error));
        EXPECT_EQ(error, TextByKey(QLatin1String(c.key)));
        EXPECT_EQ(CurrentUser().UserName, QStringLiteral("Administrator")) << "the previous operator stays in force";
        EXPECT_TRUE(CurrentUserIsAdministrator());
    }
    EXPECT_EQ(stored(QStringLiteral("PassWord"), 3), QStringLiteral("Plain")) << "a failed login rewrites nothing";
}

TEST_F(LoginTest, PlainTextPasswordIsRewrittenAsAHashAtLogin)
{
    const int legacy = addOperator(QStringLiteral("legacy"), QStringLiteral("Old Pass 旧"));
    const int weak = addOperator(QStringLiteral("weak"), HashPassword(QStringLiteral("w"), 1000));

    loginAs(QStringLiteral("legacy"), QStringLiteral("Old Pass 旧"));
    const QString rewritten = stored(QStringLiteral("PassWord"), legacy);
    EXPECT_EQ(KindOfStoredPassword(rewritten), StoredPasswordKind::Hash);
    EXPECT_TRUE(CheckPassword(QStringLiteral("Old Pass 旧"), rewritten));
    // The next login goes through the hash; the same password still works, others do not.
    loginAs(QStringLiteral("legacy"), QStringLiteral("Old Pass 旧"));
    EXPECT_EQ(stored(QStringLiteral("PassWord"), legacy), rewritten) << "a current hash is left as it is";
    QString error;
    EXPECT_FALSE(Login(dm, QStringLiteral("legacy"), QStringLiteral("old pass 旧"), &error));

    // A hash with fewer iterations than new ones get is strengthened the same way.
    loginAs(QStringLiteral("weak"), QStringLiteral("w"));
    EXPECT_TRUE(stored(QStringLiteral("PassWord"), weak).startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(kPasswordIterations)));

    // An empty password is no password: it logs in as it is and stays empty.
    loginAs(QStringLiteral("Administrator"));
    EXPECT_EQ(stored(QStringLiteral("PassWord"), 1), QString());
}

TEST(LoginThrottle, DelayGrowsFromAQuarterSecondToFourSeconds)
{
    const int expected[][2] = {{0, 0}, {1, 250}, {2, 500}, {3, 1000}, {4, 2000}, {5, 4000}, {6, 4000}, {40, 4000}, {-1, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(LoginDelayMs(e[0]), e[1]) << e[0] << " failures";
}

TEST_F(LoginTest, FailedLoginsOfOneNameSlowItsNextAttempts)
{
    addOperator(QStringLiteral("bob"), MakeStoredPassword(QStringLiteral("pw")));
    QString error;
    EXPECT_FALSE(Login(dm, QStringLiteral("bob"), QStringLiteral("x"), &error));
    EXPECT_FALSE(Login(dm, QStringLiteral("Bob"), QStringLiteral("y"), &error));
    EXPECT_EQ(PendingLoginDelayMs(QStringLiteral("bob")), 500);
    EXPECT_EQ(PendingLoginDelayMs(QStringLiteral("BOB ")), 500) << "the same name to the database";
    EXPECT_EQ(PendingLoginDelayMs(QStringLiteral("Administrator")), 0) << "other names are not slowed";

    QElapsedTimer timer;
    timer.start();
    loginAs(QStringLiteral("bob"), QStringLiteral("pw"));  // no lock-out: the right password still works
    EXPECT_GE(timer.elapsed(), 480) << "the attempt waited";
    EXPECT_EQ(PendingLoginDelayMs(QStringLiteral("bob")), 0) << "a success starts afresh";
}

TEST_F(LoginTest, DatabaseErrorsAreReportedNotThrown)
{
    loginAs(QStringLiteral("Administrator"));
    company.connection().exec(QStringLiteral("drop table user"));
    QString error;
    EXPECT_FALSE(Login(dm, QStringLiteral("Administrator"), QString(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("1146"))) << error.toStdString();
    EXPECT_EQ(CurrentUser().ID, 1);

    company.connection().exec(QStringLiteral("create table user (ID int primary key, UserName varchar(50), PassWord varchar(255))"));
    EXPECT_FALSE(Login(dm, QStringLiteral("Administrator"), QString(), &error)) << "an empty operator table";
    EXPECT_EQ(error, TextByKey(QStringLiteral("InvalidUserName")));
}

// Login does not care about letter case, so neither may the owner checks that follow it: an
// operator who may see only his own customers and suppliers signs in as "zhang" for the stored
// "Zhang" and still sees the records he entered, including those whose Owner was typed in
// another case.
TEST_F(LoginTest, OwnRecordsAreRecognisedWhateverCaseTheNameWasTypedIn)
{
    addOperator(QStringLiteral("Zhang"), MakeStoredPassword(QStringLiteral("pw")),
                {{"CustomerInfo", 1}, {"ViewSelfCustomer", 1}, {"SupplierInfo", 1}, {"ViewSelfSupplier", 1}});
    company.connection().exec(QStringLiteral(
        "insert into customer (CustomerNO, CropName, Owner) values (\"C1\", \"张的客户\", \"Zhang\"),"
        " (\"C2\", \"旧记录\", \"ZHANG\"), (\"C3\", \"别人的客户\", \"li\")"));
    company.connection().exec(QStringLiteral(
        "insert into gfdw (SupplierNo, CropName, Owner) values (\"S1\", \"张的供方\", \"zhang\"), (\"S2\", \"别人的供方\", \"li\")"));
    for (const char* typed : {"zhang", "ZHANG", "Zhang"}) {
        loginAs(QString::fromLatin1(typed), QStringLiteral("pw"));
        EXPECT_EQ(CurrentUser().UserName, QStringLiteral("Zhang")) << typed;
        const struct { const char* code; const char* name; } customers[] = {
            {"C1", "张的客户"}, {"C2", "旧记录"}, {"C3", "***"}};
        for (const auto& c : customers) {
            RecCustomer rec;
            ASSERT_TRUE(dm.GetCustomer(QString::fromLatin1(c.code), &rec)) << c.code;
            EXPECT_EQ(rec.CropName, QString::fromUtf8(c.name)) << typed << " " << c.code;
        }
        const struct { const char* code; const char* name; } suppliers[] = {{"S1", "张的供方"}, {"S2", "***"}};
        for (const auto& c : suppliers) {
            RecSupplier rec;
            ASSERT_TRUE(dm.GetSupplier(QString::fromLatin1(c.code), &rec)) << c.code;
            EXPECT_EQ(rec.CropName, QString::fromUtf8(c.name)) << typed << " " << c.code;
        }
    }
}
