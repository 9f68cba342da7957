#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/user_messages.h"
#include "language/language.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

struct MessageRecorder {
    QStringList messages;
    MessageRecorder()
    {
        SetMessageHandler([this](MessageKind, const QString& title, const QString& text) {
            messages.append(title + u'|' + text);
            return true;
        });
    }
    ~MessageRecorder() { SetMessageHandler(nullptr); }
};

void useLanguage(const char* name)
{
    IniWriteStringIfChanged(ProgramFile(QStringLiteral("Lang/Lang.ini"), FileRole::Written), "Default", "Language",
                            QString::fromLatin1(name));
    InitLanguage();
}

}  // namespace

TEST(TDM, ConnectsWithStockIniAndRecognisesTheCompanyDatabase)
{
    testenv::ScratchProgramFolder folder;
    useLanguage("CHINESE_SIMPLIFIED");
    testenv::ScratchDatabase company(QStringLiteral("gbk"));
    folder.writeStockIni(company.params());

    TDM dm;
    QString error;
    ASSERT_TRUE(dm.ConnectDB(&error)) << error.toStdString();
    EXPECT_EQ(dm.databaseCharset(), QStringLiteral("gbk"));
    EXPECT_EQ(dm.dmglobal.characterSet(), QStringLiteral("utf8mb4"));
    MessageRecorder recorder;
    EXPECT_TRUE(dm.IsStockDB());
    EXPECT_TRUE(recorder.messages.isEmpty());

    // A database without one of the required tables is not ours, and the user is told which.
    company.connection().exec(QStringLiteral("DROP TABLE xsd"));
    EXPECT_FALSE(dm.IsStockDB());
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(recorder.messages.first(), QStringLiteral("信息|所选数据库不是本系统的帐套数据库 (xsd)"));
}

TEST(TDM, ConnectFailuresAreReportedNotThrown)
{
    testenv::ScratchProgramFolder folder;
    useLanguage("ENGLISH");
    testenv::ScratchDatabase company;
    db::ConnectParams p = company.params();

    struct Case { const char* name; std::function<void()> spoil; } cases[] = {
        {"wrong password", [&] { p.password = QStringLiteral("nope"); folder.writeStockIni(p); }},
        {"malformed stored password", [&] {
             folder.writeStockIni(company.params());
             IniWriteStringIfChanged(StockIniPath(), "Database", "Password", "1G");
         }},
        {"no such database", [&] { p = company.params(); p.database = QStringLiteral("no_such_db_x"); folder.writeStockIni(p); }},
        {"nothing listens", [&] { p = company.params(); p.port = 1; p.database = company.name(); folder.writeStockIni(p); }},
    };
    for (const Case& c : cases) {
        c.spoil();
        TDM dm;
        QString error;
        EXPECT_FALSE(dm.ConnectDB(&error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_FALSE(dm.dmglobal.isOpen()) << c.name;
    }
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_GE(log.readAll().count("Cannot connect to database"), 4);
}
