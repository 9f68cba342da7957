/*
 * Checks three startup helpers. ParseRunMode maps the first command-line argument to a run mode
 * and fills in a backup file name. CharsetFromCreateDatabase takes the character set name out of a
 * CREATE DATABASE statement. The version text begins with the project version and, in a git
 * checkout, ends with the commit in brackets.
 */
#include "core/backup.h"
#include "core/run_mode.h"
#include "core/version.h"

#include <QFileInfo>

#include <gtest/gtest.h>

TEST(ParseRunMode, FirstArgumentExactlyAndCaseSensitively)
{
    // The mode depends only on the first argument, matched exactly and case-sensitively. The file
    // is taken only from the argument after -bak, and anything after that is ignored. An empty
    // list means Workstation.
    struct Case { QStringList args; RunMode mode; const char* file; } cases[] = {
        {{}, RunMode::Workstation, ""},
        {{"-dm"}, RunMode::Administration, ""},
        {{"-dm", "extra"}, RunMode::Administration, ""},
        {{"-DM"}, RunMode::Unknown, ""},
        {{"-Dm"}, RunMode::Unknown, ""},
        {{"-dserver"}, RunMode::DynamicServer, ""},
        {{"-dServer"}, RunMode::Unknown, ""},
        {{"-bak"}, RunMode::Backup, ""},
        {{"-bak", "/tmp/out.sql"}, RunMode::Backup, "/tmp/out.sql"},
        {{"-bak", "备份 1.sql", "more"}, RunMode::Backup, "备份 1.sql"},
        {{"bak"}, RunMode::Unknown, ""},
        {{""}, RunMode::Unknown, ""},
        {{"--help"}, RunMode::Unknown, ""},
        {{"--version"}, RunMode::Version, ""},
        {{"--Version"}, RunMode::Unknown, ""},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty value shows that ParseRunMode clears the out-parameter when no
        // file follows, rather than leaving the old text.
        QString file = QStringLiteral("stale");
        EXPECT_EQ(ParseRunMode(c.args, &file), c.mode) << c.args.join(u' ').toStdString();
        EXPECT_EQ(file, QString::fromUtf8(c.file)) << c.args.join(u' ').toStdString();
    }
}

TEST(CharsetFromCreateDatabase, TakesTheNameUpToTheNextBlank)
{
    struct Case { const char* statement; const char* charset; } cases[] = {
        {"CREATE DATABASE `a` /*!40100 DEFAULT CHARACTER SET gbk COLLATE gbk_chinese_ci */", "gbk"},
        {"CREATE DATABASE `a` /*!40100 DEFAULT CHARACTER SET utf8mb4 */", "utf8mb4"},
        {"CREATE DATABASE `a` /*!40100 DEFAULT CHARACTER SET latin1 COLLATE latin1_swedish_ci */", "latin1"},
        {"CREATE DATABASE `a` /*!40100 DEFAULT CHARACTER SET utf8*/", "utf8"},
        {"CREATE DATABASE `a`", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharsetFromCreateDatabase(QString::fromLatin1(c.statement)), QString::fromLatin1(c.charset)) << c.statement;
}

TEST(Version, NamesTheProjectVersionAndTheCommit)
{
    const QString version = SongdaVersion();
    EXPECT_TRUE(version.startsWith(QStringLiteral(SONGDA_VERSION))) << version.toStdString();
    // Built from a git checkout, the commit follows in brackets.
    if (QFileInfo::exists(QStringLiteral(SONGDA_SOURCE_DIR "/.git")))
        EXPECT_TRUE(version.contains(u'(') && version.endsWith(u')')) << version.toStdString();
}
