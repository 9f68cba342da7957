// Small questions the workstation asks the company database outside the note windows: the unread
// messages of the main window's button, the company-table check of the connect dialog and the
// columns the decimal upgrade would convert. An error of the server is never an answer.
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/inbox.h"
#include "core/ini_file.h"
#include "language/language.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

class CompanyQueries : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ASSERT_TRUE(connectCompany());
    }
};

}  // namespace

TEST_F(CompanyQueries, UnreadMessagesPerOperatorAndAFailedCountIsNoZero)
{
    company.connection().exec(QStringLiteral(
        "insert into inbox (OwnerID,title,`read`) values (1,'a',0),(1,'b',0),(1,'c',1),(2,'d',0),(2,'e',null)"));
    const struct {
        int owner;
        qint64 unread;
    } owners[] = {{1, 2}, {2, 1}, {3, 0}};
    for (const auto& o : owners) {
        qint64 count = -1;
        QString error;
        EXPECT_TRUE(CountUnreadMessages(dm, o.owner, &count, &error)) << o.owner;
        EXPECT_EQ(count, o.unread) << o.owner;
        EXPECT_TRUE(error.isEmpty());
    }

    // An inbox the count cannot read is an error, not "no messages".
    company.connection().exec(QStringLiteral("alter table inbox drop column `read`"));
    qint64 count = -1;
    QString error;
    EXPECT_FALSE(CountUnreadMessages(dm, 1, &count, &error));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(error.isEmpty());

    // A company database made before the inbox existed has no messages.
    company.connection().exec(QStringLiteral("drop table inbox"));
    error.clear();
    EXPECT_TRUE(CountUnreadMessages(dm, 1, &count, &error));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(CompanyQueries, MissingStockTableOfAnyConnection)
{
    bool empty = true;
    EXPECT_EQ(MissingStockTable(company.connection(), &empty), QString());
    EXPECT_FALSE(empty);
    EXPECT_EQ(dm.MissingStockTable(), QString());

    // Letter case does not matter; the first missing table of the list is named.
    company.connection().exec(QStringLiteral("drop table fl"));
    company.connection().exec(QStringLiteral("drop table person"));
    EXPECT_EQ(MissingStockTable(company.connection(), &empty), QStringLiteral("person"));
    EXPECT_FALSE(empty);
    EXPECT_EQ(dm.MissingStockTable(), QStringLiteral("person"));

    testenv::ScratchDatabase bare(QStringLiteral("utf8mb4"), false);
    EXPECT_EQ(MissingStockTable(bare.connection(), &empty), QStringLiteral("xsdhz"));
    EXPECT_TRUE(empty);

    // A database gone under the connection is an error, never "nothing missing".
    bare.connection().exec(QStringLiteral("drop database `%1`").arg(bare.name()));
    EXPECT_THROW(MissingStockTable(bare.connection(), &empty), db::DbError);
}
