// The administration console's work on the test server, without windows: names of new databases,
// creation from the script of each language, widening of code columns, the decimal upgrade and
// its resumption, backup and restore with the checks of the dump file.
#include "core/db/connection.h"
#include "core/data_module.h"
#include "core/db/dumper.h"
#include "core/db/script_runner.h"
#include "core/texts.h"
#include "dbadmin/connection_profiles.h"
#include "dbadmin_logic/admin_job.h"
#include "dbadmin_logic/column_widths.h"
#include "dbadmin_logic/database_names.h"
#include "dbadmin_logic/decimal_upgrade.h"
#include "dbadmin_logic/dump_restore.h"
#include "support/file_size_limit.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace dbadmin;

namespace {

class AdminLogic : public ::testing::Test {
protected:
    void SetUp() override { testenv::UseLanguage(QStringLiteral("ENGLISH")); }
    testenv::ScratchProgramFolder folder;
    QTemporaryDir files;
};

QStringList column(db::Connection& c, const QString& sql)
{
    QStringList values;
    db::ResultSet rs = c.query(sql);
    while (rs.next())
        values.append(rs.text(0));
    return values;
}

QStringList tablesOf(db::Connection& c, const QString& schema)
{
    return column(c, QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' ORDER BY TABLE_NAME").arg(schema));
}

QMap<QString, QString> checksumsOf(db::Connection& c)
{
    QMap<QString, QString> sums;
    for (const QString& t : column(c, QStringLiteral("SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'"))) {
        db::ResultSet rs = c.query(QStringLiteral("CHECKSUM TABLE `%1`").arg(t));
        if (rs.next())
            sums.insert(t, rs.text(1));
    }
    return sums;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// A QCoreApplication for the jobs' queued signals, unless one runs already.
std::unique_ptr<QCoreApplication> eventLoopApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return nullptr;
    return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace

TEST_F(AdminLogic, DatabaseNamesAndHostList)
{
    const struct {
        QString name;
        bool safe;
    } names[] = {
        {"company_2026", true}, {"a$b", true}, {"帐套1", true}, {QString(64, u'x'), true},
        {"", false}, {QString(65, u'x'), false}, {"x`; DROP DATABASE mysql; --", false}, {"a b", false},
        {"a.b", false}, {"../etc", false}, {"a'b", false}, {"a\\b", false}, {"MySQL", false}, {"sys", false},
    };
    for (const auto& k : names)
        EXPECT_EQ(IsSafeDatabaseName(k.name), k.safe) << k.name.toStdString();

    const QString path = files.filePath(QStringLiteral("HostList.txt"));
    EXPECT_TRUE(ReadHostList(path).isEmpty()) << "no file, no history";
    ASSERT_TRUE(WriteHostList(path, {QStringLiteral("server1"), QString(), QStringLiteral(" 10.0.0.2 "), QStringLiteral("SERVER1")}));
    EXPECT_EQ(ReadHostList(path), QStringList({QStringLiteral("server1"), QStringLiteral("10.0.0.2")}));
}

// The tables named by `tablelist` decide whether a database is a company database; the first
// one missing is named.
TEST_F(AdminLogic, TableListValidationNamesTheMissingTable)
{
    testenv::ScratchDatabase company;
    db::Connection& c = company.connection();
    bool empty = true;
    EXPECT_EQ(MissingStockTable(c, &empty), QString());
    EXPECT_FALSE(empty);
    const QStringList required = TextByKey(QStringLiteral("tablelist")).split(u',');
    ASSERT_GE(required.size(), 3);
    c.exec(QStringLiteral("DROP TABLE `%1`").arg(required.last().trimmed()));
    EXPECT_EQ(MissingStockTable(c, &empty), required.last().trimmed());
    c.exec(QStringLiteral("DROP TABLE `%1`").arg(required[1].trimmed()));
    EXPECT_EQ(MissingStockTable(c, &empty), required[1].trimmed()) << "the first missing in the list's order";
    testenv::ScratchDatabase blank(QStringLiteral("latin1"), false);
    EXPECT_EQ(MissingStockTable(blank.connection(), &empty), required.first().trimmed());
    EXPECT_TRUE(empty);
}

// A new database gets every table of the language's script, in utf8mb4.
TEST_F(AdminLogic, CreatedDatabaseHasEveryTableOfTheScriptInUtf8mb4)
{
    db::Connection server;
    server.open(testenv::ServerParams());
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SCOPED_TRACE(language);
        const QString script = testenv::ResourcesDir() + QStringLiteral("dbSQL/%1/stock.sql").arg(QLatin1String(language));
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList expected;
        static const QRegularExpression create(QStringLiteral("CREATE TABLE\\s+(?:IF NOT EXISTS\\s+)?`?(\\w+)`?"),
                                               QRegularExpression::CaseInsensitiveOption);
        for (auto it = create.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
            expected.append(it.next().captured(1).toLower());
        expected.removeDuplicates();
        expected.sort();
        ASSERT_GT(expected.size(), 30);

        const QString name = testenv::UniqueName(QStringLiteral("songda_new"));
        CreateCompanyDatabase(server, name, script);
        QStringList tables = tablesOf(server, name);
        for (QString& t : tables)
            t = t.toLower();
        tables.sort();
        EXPECT_EQ(tables, expected);
        EXPECT_EQ(DatabaseCharset(server, name), QStringLiteral("utf8mb4"));
        EXPECT_EQ(column(server, QStringLiteral("SELECT DISTINCT CHARACTER_SET_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1'"
                                                " AND CHARACTER_SET_NAME IS NOT NULL").arg(name)),
                  QStringList{QStringLiteral("utf8mb4")});
        server.exec(QStringLiteral("DROP DATABASE `%1`").arg(name));
    }
}

TEST_F(AdminLogic, WidthsOnlyGrowAndCoverEveryTableHoldingTheValue)
{
    testenv::ScratchDatabase company;
    db::Connection& c = company.connection();
    EXPECT_EQ(CurrentWidth(c, QStringLiteral("wz"), QStringLiteral("PartNumber")), 13);
    EXPECT_EQ(CurrentWidth(c, QStringLiteral("nosuchtable"), QStringLiteral("x")), 0);

    for (const WidthGroupInfo& info : WidthGroups()) {
        SCOPED_TRACE(info.boxName);
        const QList<TextColumn> before = GroupColumns(c, info.group);
        ASSERT_FALSE(before.isEmpty());
        const int current = CurrentWidth(c, QLatin1String(info.table), QLatin1String(info.column));
        ASSERT_GE(current, info.minimum > 0 ? 1 : 0);
        const int width = std::min(info.maximum, std::max(current, info.minimum) + 7);
        WidenGroup(c, info.group, width);
        const QList<TextColumn> after = GroupColumns(c, info.group);
        ASSERT_EQ(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i) {
            const TextColumn& was = before[i];
            const TextColumn& now = after[i];
            const QString where = was.table + u'.' + was.column;
            const int cap = was.dataType == QLatin1String("char") ? 255 : 1 << 20;
            EXPECT_EQ(now.width, std::max(was.width, std::min(width, cap))) << where.toStdString() << " grows, never shrinks";
            EXPECT_EQ(now.nullable, was.nullable) << where.toStdString();
            EXPECT_EQ(now.defaultExpr, was.defaultExpr) << where.toStdString();
            EXPECT_EQ(now.dataType, was.dataType) << where.toStdString();
            EXPECT_EQ(now.collation, was.collation) << where.toStdString();
        }
        // A narrower width changes nothing.
        EXPECT_TRUE(WidenStatements(c, info.group, width - 1).isEmpty());
    }

    // The item code is in every table with a PartNumber column, the employee number also in the
    // attachments and as the salesman of the notes.
    const auto tablesWith = [&](WidthGroup g) {
        QStringList list;
        for (const TextColumn& t : GroupColumns(c, g))
            list.append(t.table + u'.' + t.column);
        return list;
    };
    for (const char* t : {"wz.PartNumber", "xsfs_wz.PartNumber", "promotion_wz.PartNumber", "xsd.PartNumber", "uomtrans.PartNumber"})
        EXPECT_TRUE(tablesWith(WidthGroup::PartNumber).contains(QLatin1String(t), Qt::CaseInsensitive)) << t;
    for (const char* t : {"person.WorkingNO", "attachments_person.WorkingNO", "xsdhz.Saler"})
        EXPECT_TRUE(tablesWith(WidthGroup::WorkingNO).contains(QLatin1String(t), Qt::CaseInsensitive)) << t;
    for (const char* t : {"customer.CustomerNO", "xsdhz.CustomerNO", "attachments_customer.CustomerNO", "other_account_customer.CustomerNO"})
        EXPECT_TRUE(tablesWith(WidthGroup::CustomerNO).contains(QLatin1String(t), Qt::CaseInsensitive)) << t;
    EXPECT_FALSE(tablesWith(WidthGroup::ItemName).contains(QStringLiteral("person.Name"))) << "an employee's name is no item name";

    // The longest codes still fit the indexes, and the data keeps working.
    WidenGroup(c, WidthGroup::PartNumber, 254);
    WidenGroup(c, WidthGroup::CustomerNO, 254);
    c.exec(QStringLiteral("INSERT INTO wz (PartNumber, Name) VALUES ('%1', 'long')").arg(QString(254, u'P')));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM wz WHERE PartNumber = '%1'").arg(QString(254, u'P'))), QStringLiteral("1"));
}

// An index that would outgrow the key length refuses the whole group before any table changes.
TEST_F(AdminLogic, WideningPastTheKeyLengthChangesNothing)
{
    // The longest key depends on the table: 3072 bytes for InnoDB's dynamic rows, 767 for its
    // older compact rows, 1000 for MyISAM. The table sorts last, so a check that only knew one
    // limit would let every other table be widened before the server refused this one.
    const struct {
        const char* table;
        int width;
    } cases[] = {
        {"zz_dynamic (id INT PRIMARY KEY, a VARCHAR(250), b VARCHAR(250), c VARCHAR(250), PartNumber VARCHAR(13),"
         " KEY wide (a, b, c, PartNumber)) DEFAULT CHARSET = utf8mb4",
         100},
        {"zz_compact (id INT PRIMARY KEY, PartNumber VARCHAR(13), KEY (PartNumber)) DEFAULT CHARSET = utf8mb4 ROW_FORMAT = COMPACT", 200},
        {"zz_myisam (id INT PRIMARY KEY, PartNumber VARCHAR(13), KEY (PartNumber)) ENGINE = MyISAM DEFAULT CHARSET = utf8mb4", 254},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.table);
        testenv::ScratchDatabase company;
        db::Connection& c = company.connection();
        c.exec(QStringLiteral("CREATE TABLE ") + QLatin1String(k.table));
        const QString table = QString::fromLatin1(k.table).section(u' ', 0, 0);
        try {
            WidenGroup(c, WidthGroup::PartNumber, k.width);
            ADD_FAILURE() << "widened past the key length";
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.code(), 1071u);
            EXPECT_TRUE(e.message().contains(table)) << e.message().toStdString();
        }
        for (const char* t : {"wz", "xsd", "attachments"})
            EXPECT_EQ(CurrentWidth(c, QLatin1String(t), QStringLiteral("PartNumber")), 13) << t << ": no table was changed";
    }
}

// When the server refuses a table the check did not foresee, the message names the tables that
// were widened already, and the item table, whose width the console shows and the editors
// follow, is changed last so longer codes are not accepted before every table can hold them.
TEST_F(AdminLogic, AWideningStoppedMidwayNamesTheChangedTablesAndLeavesTheItemTable)
{
    testenv::ScratchDatabase company;
    db::Connection& c = company.connection();
    // A table held by another workstation makes the server refuse its ALTER alone.
    c.exec(QStringLiteral("CREATE TABLE xx_refuses (id INT PRIMARY KEY, PartNumber VARCHAR(13)) DEFAULT CHARSET = utf8mb4"));
    c.exec(QStringLiteral("LOCK TABLES xx_refuses READ"));
    db::Connection other;
    other.open(c.params());
    try {
        WidenGroup(other, WidthGroup::PartNumber, 30, 1);
        ADD_FAILURE() << "the locked table was widened";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("xx_refuses"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("attachments"))) << "widened before it: " << e.message().toStdString();
    }
    c.exec(QStringLiteral("UNLOCK TABLES"));
    EXPECT_EQ(CurrentWidth(c, QStringLiteral("wz"), QStringLiteral("PartNumber")), 13) << "the item table comes last";
    EXPECT_EQ(CurrentWidth(c, QStringLiteral("attachments"), QStringLiteral("PartNumber")), 30);
    WidenGroup(c, WidthGroup::PartNumber, 30);  // once the lock is gone the rest follows
    EXPECT_EQ(CurrentWidth(c, QStringLiteral("wz"), QStringLiteral("PartNumber")), 30);
    EXPECT_EQ(CurrentWidth(c, QStringLiteral("xx_refuses"), QStringLiteral("PartNumber")), 30);
}

namespace {

// The old layout: xsdhz and seven more tables with five floating-point columns each, NULLs
// among the values, plus decimals without a default (40 columns in all) and one decimal with a
// default that must stay as it is.
void createOldLayout(db::Connection& c)
{
    c.exec(QStringLiteral("CREATE TABLE xsdhz (VoucherNO VARCHAR(12) PRIMARY KEY, TotalQuantity DOUBLE, TotalAmount DOUBLE NOT NULL,"
                          " TaxAmount DOUBLE, Discount DOUBLE COMMENT '折扣', Freight FLOAT, Kept DECIMAL(10,2) DEFAULT 1.50)"));
    c.exec(QStringLiteral("INSERT INTO xsdhz VALUES ('V1', 1.5, 2.25, NULL, NULL, 3, NULL), ('V2', NULL, 0.1, 7, 8, NULL, 2.5)"));
    for (int t = 1; t <= 6; ++t) {
        c.exec(QStringLiteral("CREATE TABLE zold%1 (id INT PRIMARY KEY, q1 DOUBLE, q2 DOUBLE, q3 DOUBLE, q4 DOUBLE, q5 DOUBLE)").arg(t));
        c.exec(QStringLiteral("INSERT INTO zold%1 VALUES (1, 1.125, NULL, 3, NULL, 5), (2, NULL, NULL, NULL, NULL, NULL)").arg(t));
    }
    c.exec(QStringLiteral("CREATE TABLE zzdec (id INT PRIMARY KEY, d1 DECIMAL(20,4), d2 DECIMAL(20,4) NOT NULL, d3 DECIMAL(20,4),"
                          " d4 DECIMAL(20,4), d5 DECIMAL(20,4))"));
    c.exec(QStringLiteral("INSERT INTO zzdec VALUES (1, NULL, 2.5, 3.25, NULL, NULL)"));
}

}  // namespace

TEST_F(AdminLogic, DecimalUpgradeConvertsResumesAfterCancelAndLeavesNoDouble)
{
    testenv::ScratchDatabase company(QStringLiteral("utf8mb4"), false);
    db::Connection& c = company.connection();
    createOldLayout(c);
    ASSERT_EQ(GetColCount(c), 40);

    // Cancel once 10 of the 40 columns are done (the tables are converted whole).
    DecimalUpgrade first(c);
    QList<QPair<int, int>> seen;
    first.onProgress = [&](int done, int total) {
        seen.append({done, total});
        return done < 10;
    };
    EXPECT_EQ(first.run(), 10);
    EXPECT_EQ(seen.last(), qMakePair(10, 40));
    EXPECT_EQ(GetColCount(c), 30) << "the rest is offered again at the next start";
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
                                      " AND TABLE_NAME = 'xsdhz' AND COLUMN_NAME = 'TotalQuantity'")),
              QStringLiteral("decimal")) << "the marker column is done, yet the upgrade is not";

    DecimalUpgrade second(c);
    int reports = 0;
    second.onProgress = [&](int, int total) {
        ++reports;
        EXPECT_EQ(total, 30);
        return true;
    };
    EXPECT_EQ(second.run(), 30);
    EXPECT_EQ(reports, 1 + 6) << "a report at the start and after each of the six tables left";
    EXPECT_EQ(GetColCount(c), 0);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"
                                      " AND DATA_TYPE IN ('double', 'float')")),
              QStringLiteral("0"));

    // Values kept, NULLs gone, nullability, comments and the decimal with a default as they were.
    EXPECT_EQ(column(c, QStringLiteral("SELECT CONCAT_WS('|', TotalQuantity, TotalAmount, TaxAmount, Discount, Freight, IFNULL(Kept, 'null'))"
                                       " FROM xsdhz ORDER BY VoucherNO")),
              QStringList({QStringLiteral("1.50000000|2.25000000|0.00000000|0.00000000|3.00000000|null"),
                           QStringLiteral("0.00000000|0.10000000|7.00000000|8.00000000|0.00000000|2.50")}));
    EXPECT_EQ(column(c, QStringLiteral("SELECT CONCAT_WS('|', q1, q2, q5) FROM zold3 ORDER BY id")),
              QStringList({QStringLiteral("1.12500000|0.00000000|5.00000000"), QStringLiteral("0.00000000|0.00000000|0.00000000")}));
    EXPECT_EQ(column(c, QStringLiteral("SELECT CONCAT_WS('|', d1, d2, d3) FROM zzdec")), QStringList{QStringLiteral("0.00000000|2.50000000|3.25000000")});
    EXPECT_EQ(column(c, QStringLiteral("SELECT CONCAT_WS('|', COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, COLUMN_COMMENT)"
                                       " FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'xsdhz'"
                                       " AND COLUMN_NAME IN ('TotalAmount', 'Discount', 'Kept') ORDER BY ORDINAL_POSITION")),
              QStringList({QStringLiteral("TotalAmount|decimal(48,8)|NO|0.00000000|"), QStringLiteral("Discount|decimal(48,8)|YES|0.00000000|折扣"),
                           QStringLiteral("Kept|decimal(10,2)|YES|1.50|")}));

    // A fresh company database has nothing to upgrade.
    testenv::ScratchDatabase fresh;
    EXPECT_EQ(GetColCount(fresh.connection()), 0);
}

// A value too large for decimal(48,8) stops the upgrade at its table, names the table, the column
// and the value, and cuts nothing short; once corrected the upgrade goes on.
TEST_F(AdminLogic, AValueTooLargeForADecimalIsNamedInsteadOfFailingEveryStart)
{
    testenv::ScratchDatabase company(QStringLiteral("utf8mb4"), false);
    db::Connection& c = company.connection();
    c.exec(QStringLiteral("CREATE TABLE aold (id INT PRIMARY KEY, q DOUBLE)"));
    c.exec(QStringLiteral("INSERT INTO aold VALUES (1, 2.5)"));
    c.exec(QStringLiteral("CREATE TABLE zbig (id INT PRIMARY KEY, fine DOUBLE, price DOUBLE)"));
    c.exec(QStringLiteral("INSERT INTO zbig VALUES (1, NULL, 12.5), (2, 3, -2.5e45)"));
    // A server without strict mode would cut the value to the largest decimal without a word.
    c.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    DecimalUpgrade upgrade(c);
    try {
        upgrade.run();
        ADD_FAILURE() << "converted a value beyond decimal(48,8)";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("zbig")) && e.message().contains(QStringLiteral("price"))
                    && e.message().contains(QStringLiteral("2.5e")))
            << e.message().toStdString();
    }
    EXPECT_EQ(GetColCount(c), 2) << "the table before it is converted, this one not";
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT price FROM zbig WHERE id = 2")).left(5), QStringLiteral("-2.5e")) << "no value cut short";
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT @@SESSION.sql_mode")), QString()) << "the session's mode is put back";
    c.exec(QStringLiteral("UPDATE zbig SET price = 0 WHERE id = 2"));
    EXPECT_EQ(DecimalUpgrade(c).run(), 2);
    EXPECT_EQ(GetColCount(c), 0);
}

TEST_F(AdminLogic, ATableLockedElsewhereStopsTheUpgradeInsteadOfHangingIt)
{
    testenv::ScratchDatabase company(QStringLiteral("utf8mb4"), false);
    db::Connection& c = company.connection();
    createOldLayout(c);
    db::Connection locker;
    locker.open(c.params());
    locker.exec(QStringLiteral("LOCK TABLES zold1 WRITE"));

    DecimalUpgrade upgrade(c);
    upgrade.lockWaitSeconds = 1;
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(upgrade.run(), db::DbError);
    EXPECT_LT(timer.elapsed(), 10000) << "the server's default lock wait is a year";
    EXPECT_EQ(GetColCount(c), 40 - 5) << "the table before the locked one stays converted";

    locker.exec(QStringLiteral("UNLOCK TABLES"));
    DecimalUpgrade again(c);
    EXPECT_EQ(again.run(), 35);
    EXPECT_EQ(GetColCount(c), 0);
}

TEST_F(AdminLogic, OneAlterPerTableAfterTheNullUpdate)
{
    const UpgradeTable t{QStringLiteral("xsd"), {{QStringLiteral("Quantity"), true, QString()}, {QStringLiteral("Price"), false, QStringLiteral("单价")}}};
    EXPECT_EQ(UpgradeStatements(t),
              QStringList({QStringLiteral("UPDATE `xsd` SET `Quantity` = IFNULL(`Quantity`, 0) WHERE `Quantity` IS NULL"),
                           QStringLiteral("ALTER TABLE `xsd` MODIFY `Quantity` decimal(48,8) NULL DEFAULT 0, MODIFY `Price` decimal(48,8) NOT NULL"
                                          " DEFAULT 0 COMMENT \"单价\"")}));
}

TEST_F(AdminLogic, BackupThenRestoreIntoANewDatabaseGivesEqualTables)
{
    testenv::ScratchDatabase source;
    db::ScriptRunner(source.connection()).runFile(testenv::ResourcesDir() + QStringLiteral("demo/demo_data.sql"));
    source.connection().exec(QStringLiteral("INSERT INTO bm (DepartmentNO, DepartmentName) VALUES ('Z9', '仓库 \\'A\\' 😀')"));
    const QString dump = files.filePath(QStringLiteral("backup.sql"));
    QList<int> objects;
    BackupDatabase(source.connection(), dump, [&](int index, int) {
        objects.append(index);
        return true;
    });
    EXPECT_FALSE(objects.isEmpty());
    EXPECT_TRUE(QFile::exists(dump));
    EXPECT_TRUE(QDir(files.path()).entryList(QDir::Files) == QStringList{QStringLiteral("backup.sql")}) << "no temporary file left";

    const DumpFileCheck check = CheckDumpFile(dump);
    ASSERT_TRUE(check.ok) << check.error.toStdString();
    EXPECT_EQ(check.charset, QStringLiteral("utf8mb4"));

    testenv::ScratchDatabase target(QStringLiteral("utf8mb4"), false);
    qint64 last = 0;
    EXPECT_TRUE(RestoreDatabase(target.connection(), dump, [&](qint64 done, qint64 total) {
        EXPECT_GE(done, last);
        EXPECT_LE(done, total);
        last = done;
        return true;
    }));
    EXPECT_EQ(last, QFileInfo(dump).size());
    const auto before = checksumsOf(source.connection());
    EXPECT_GT(before.size(), 30);
    EXPECT_EQ(checksumsOf(target.connection()), before);

    // A backup that is cancelled leaves no file under the name.
    const QString cancelled = files.filePath(QStringLiteral("cancelled.sql"));
    EXPECT_ANY_THROW(BackupDatabase(source.connection(), cancelled, [](int index, int) { return index < 3; }));
    EXPECT_FALSE(QFile::exists(cancelled));
}

TEST_F(AdminLogic, DumpFilesAreCheckedAndAFailingStatementIsFoundByItsLine)
{
    const struct {
        const char* what;
        QByteArray bytes;  // empty with missing: no file
        bool missing;
        bool ok;
        const char* charset;
    } cases[] = {
        {"missing", {}, true, false, ""},
        {"empty", "", false, false, ""},
        {"picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, false, ""},
        {"plain text", "Dear customer,\nthe goods arrive on Monday.\n", false, false, ""},
        {"utf8 dump", "-- dump\nSET NAMES utf8mb4;\nINSERT INTO t VALUES ('送达');\n", false, true, "utf8mb4"},
        {"utf8 without SET NAMES", "CREATE TABLE t (a TEXT);\nINSERT INTO t VALUES ('送达');\n", false, true, "utf8mb4"},
        {"gbk without SET NAMES", QByteArray("INSERT INTO t VALUES ('") + QByteArray("\xcb\xcd\xb4\xef") + "');\n", false, true, "gbk"},
        {"latin1 dump", "/*!40101 SET NAMES latin1 */;\nDROP TABLE IF EXISTS t;\n", false, true, "latin1"},
        {"byte order mark", "\xEF\xBB\xBFSET NAMES utf8;\n", false, true, "utf8mb4"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const QString path = files.filePath(QStringLiteral("case.sql"));
        QFile::remove(path);
        if (!k.missing)
            writeFile(path, k.bytes);
        const DumpFileCheck check = CheckDumpFile(path);
        EXPECT_EQ(check.ok, k.ok) << check.error.toStdString();
        EXPECT_EQ(check.error.isEmpty(), k.ok);
        if (k.ok)
            EXPECT_EQ(check.charset, QLatin1String(k.charset));
    }

    // A dump of several databases (mysqldump --databases / --all-databases) would drop and fill
    // tables of other databases, even `mysql`: refused, naming the line; a USE of the chosen
    // database itself is harmless.
    const struct {
        const char* what;
        QByteArray bytes;
        int line;  // 0: accepted
    } scoped[] = {
        {"create database", "-- dump\nSET NAMES utf8mb4;\nCREATE DATABASE /*!32312 IF NOT EXISTS*/ `other`;\nUSE `other`;\n", 3},
        {"executable drop", "-- dump\n/*!40000 DROP DATABASE IF EXISTS `other`*/;\nCREATE TABLE t (a INT);\n", 2},
        {"schema, lower case", "SET NAMES utf8;\ndrop schema x;\n", 2},
        {"use of another", "SET NAMES utf8;\nCREATE TABLE t (a INT);\n\n  use mysql;\nDROP TABLE IF EXISTS user;\n", 4},
        {"use of the chosen", "SET NAMES utf8;\nUSE `company`;\nCREATE TABLE t (a INT);\n", 0},
        {"use of another first, after a byte-order mark", "\xEF\xBB\xBFUSE mysql;\nDROP TABLE IF EXISTS user;\n", 1},
        {"words inside text", "SET NAMES utf8;\nINSERT INTO t VALUES ('USE mysql; DROP DATABASE x');\n-- CREATE DATABASE y;\n", 0},
    };
    for (const auto& k : scoped) {
        SCOPED_TRACE(k.what);
        const QString path = files.filePath(QStringLiteral("scoped.sql"));
        QFile::remove(path);
        writeFile(path, k.bytes);
        const DumpFileCheck check = CheckDumpFile(path, QStringLiteral("company"));
        EXPECT_EQ(check.ok, k.line == 0) << check.error.toStdString();
        if (k.line != 0) {
            const QString expected = FormatText(TextByKey(QStringLiteral("DumpTouchesOtherDatabase")),
                                                {QFileInfo(path).absoluteFilePath(), QString::number(k.line)});
            EXPECT_EQ(check.error, expected);
        }
    }

    // A corrupt dump: the statement on line 7 (after comments and a statement over two lines)
    // fails; the error names its line and the statements before it ran.
    testenv::ScratchDatabase target(QStringLiteral("utf8mb4"), false);
    const QString corrupt = files.filePath(QStringLiteral("corrupt.sql"));
    writeFile(corrupt, "-- Songda dump\nSET NAMES utf8mb4;\nCREATE TABLE t (a INT,\n  b TEXT);\n/* rows */\nINSERT INTO t VALUES (1, 'x;y');\n"
                       "INSERT INTO t VALUES (2, 'z') garbage;\nINSERT INTO t VALUES (3, 'never');\n");
    try {
        RestoreDatabase(target.connection(), corrupt);
        ADD_FAILURE() << "the corrupt dump was restored";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 1064u);
        EXPECT_TRUE(e.message().startsWith(FormatText(TextByKey(QStringLiteral("RestoreErrorAtLine")), {QStringLiteral("7"), QString()})))
            << e.message().toStdString();
    }
    EXPECT_EQ(target.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("1"));

    // Line numbers hold across the pieces a long file is read in.
    db::ScriptSplitter splitter;
    const QByteArray text = "\n\nSELECT 1;\n-- note\n\nSELECT\n 2; SELECT 3;\n\n\n# x\nSELECT 'a\nb';\nSELECT 4";
    for (const char c : text)
        splitter.feed(QByteArrayView(&c, 1));
    splitter.finish();
    QList<int> lines;
    QByteArray statement;
    while (splitter.next(&statement))
        lines.append(splitter.lastLine());
    EXPECT_EQ(lines, QList<int>({3, 6, 7, 11, 13}));
}

// A dump written with one INSERT per row reports progress a million times; the window must not
// receive a million queued events. Reports are passed on at most every few tens of
// milliseconds, and the last one always arrives.
TEST_F(AdminLogic, JobProgressIsThinnedButTheLastReportArrives)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    testenv::ScratchDatabase company;
    constexpr qint64 total = 200000;
    AdminJob job(company.connection().params(), [](db::Connection&, AdminJob& self) {
        for (qint64 i = 1; i <= total; ++i)
            if (!self.report(i, total))
                return;
    });
    int events = 0;
    qint64 last = 0;
    QObject::connect(&job, &AdminJob::progress, [&](qint64 done, qint64) {
        ++events;
        last = done;
    });
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&job, &AdminJob::finished, &loop, [&](bool done, bool, const QString&) {
        ok = done;
        loop.quit();
    });
    job.start();
    loop.exec();
    EXPECT_TRUE(ok);
    EXPECT_EQ(last, total);
    EXPECT_LT(events, 1000) << "one event per report floods the window";
}

// A write the disk refuses at the very end fails with the reason and keeps the previous file: the
// last piece of a small file waits in the write buffer until the file is finished, and a failure
// there was taken for success while a short file replaced the old one.
TEST_F(AdminLogic, AWriteRefusedAtTheEndFailsAndKeepsThePreviousFile)
{
    testenv::ScratchDatabase source(QStringLiteral("utf8mb4"), false);
    source.connection().exec(QStringLiteral("CREATE TABLE notes (id INT PRIMARY KEY, memo VARCHAR(200))"));
    for (int i = 0; i < 20; ++i)
        source.connection().exec(QStringLiteral("INSERT INTO notes VALUES (%1, '%2')").arg(i).arg(QString(100, u'n')));
    QStringList hosts;
    for (int i = 0; i < 20; ++i)
        hosts.append(QStringLiteral("server-%1.example.com").arg(i));
    const struct {
        const char* what;
        QString file;
        rlim_t limit;  // bytes: less than the new file
        std::function<bool(const QString& file, QString* error)> write;
    } cases[] = {
        {"host list", files.filePath(QStringLiteral("HostList.txt")), 100,
         [&](const QString& file, QString* error) { return WriteHostList(file, hosts, error); }},
        {"backup", files.filePath(QStringLiteral("backup.sql")), 2048,
         [&](const QString& file, QString* error) {
             try {
                 BackupDatabase(source.connection(), file);
                 return true;
             } catch (const std::exception& e) {
                 *error = QString::fromUtf8(e.what());
                 return false;
             }
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        writeFile(k.file, "the file as it was\n");
        QString error;
        bool written = true;
        {
            testenv::FileSizeLimit limit(k.limit);
            written = k.write(k.file, &error);
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(error.contains(QStringLiteral("File too large"))) << error.toStdString();
        EXPECT_EQ(readFile(k.file), QByteArray("the file as it was\n"));
        EXPECT_EQ(QDir(files.path()).entryList(QDir::Files).filter(QFileInfo(k.file).fileName()).size(), 1) << "a temporary file is left";
        // Without the limit it is written: the limit alone made it fail.
        EXPECT_TRUE(k.write(k.file, &error)) << error.toStdString();
        EXPECT_GT(readFile(k.file).size(), qsizetype(k.limit));
    }
}

// The restore checks the whole file before anything is dropped: a file cut off (a backup of this
// program without its end line, any file ending inside a statement) or holding a statement longer
// than the server takes is refused. A file that passes is restored to its end and what ran stays
// (a dump that turns autocommit off lost its rows after its last COMMIT when the connection
// closed), and a byte-order mark is no statement.
TEST_F(AdminLogic, RestoreFilesAreRefusedBeforeAnythingIsDroppedAndWhatRanStays)
{
    testenv::ScratchDatabase target(QStringLiteral("utf8mb4"), false);
    db::Connection& c = target.connection();
    EXPECT_EQ(MaxStatementBytes(c), c.scalar(QStringLiteral("SELECT @@max_allowed_packet")).toLongLong());
    const auto rows = [&] { return c.scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM t")); };
    // Restores as the console does: the check first, then the restore on a connection of its own.
    const QString path = files.filePath(QStringLiteral("restore.sql"));
    constexpr qint64 limit = 4096;
    const auto restore = [&](qint64 statementLimit, const std::function<bool(qint64, qint64)>& progress = {}) -> QString {
        const DumpFileCheck check = CheckDumpFile(path, target.name(), statementLimit);
        if (!check.ok)
            return check.error;
        try {
            db::Connection own;
            own.open(target.params());
            RestoreDatabase(own, path, progress);
        } catch (const db::DbError& e) {
            return QStringLiteral("restore failed: ") + e.message();
        }
        return QString();
    };
    const auto refusal = [&](const char* key, QStringList args) {
        args.prepend(QFileInfo(path).absoluteFilePath());
        return FormatText(TextByKey(QLatin1String(key)), args);
    };

    const QByteArray head = "SET NAMES utf8mb4;\nDROP TABLE IF EXISTS t;\nCREATE TABLE t (id INT PRIMARY KEY, memo TEXT);\n";
    const QByteArray fits(4068, 'x');  // a statement of limit - 1 bytes: the server takes it with its command byte
    const struct {
        const char* what;
        QByteArray bytes;
        QString refused;  // empty: restored
        const char* rows;
    } cases[] = {
        {"byte order mark", "\xEF\xBB\xBF" + head + "INSERT INTO t VALUES (1,'a'),(2,'b');\n", {}, "1,2"},
        {"autocommit off to the end", "SET AUTOCOMMIT=0;\n" + head + "INSERT INTO t VALUES (1,'a');\nINSERT INTO t VALUES (2,'b');\n", {}, "1,2"},
        {"ends in a comment", head + "INSERT INTO t VALUES (1,'a');\n-- the end\n", {}, "1"},
        {"ends inside a statement", head + "INSERT INTO t VALUES (1,'a');\nINSERT INTO t VALUES (2,'b')", refusal("DumpEndsInsideStatement", {"5"}), "100"},
        {"ends inside a text", head + "INSERT INTO t VALUES (1,'a');\nINSERT INTO t VALUES (2,'b;\n", refusal("DumpEndsInsideStatement", {"5"}), "100"},
        {"statement the server takes", head + "INSERT INTO t VALUES (1,'" + fits + "');\n", {}, "1"},
        {"statement one byte too long", head + "INSERT INTO t VALUES (1,'" + fits + "x');\n",
         refusal("DumpStatementTooLong", {"4", QString::number(limit), QString::number(limit)}), "100"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        c.exec(QStringLiteral("DROP TABLE IF EXISTS t"));
        c.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, memo TEXT)"));
        c.exec(QStringLiteral("INSERT INTO t VALUES (100, 'before')"));
        writeFile(path, k.bytes);
        EXPECT_EQ(restore(limit), k.refused);
        EXPECT_EQ(rows(), QString::fromLatin1(k.rows));
    }

    // The restore itself does not run the text left after the last statement either.
    writeFile(path, head + "INSERT INTO t VALUES (1,'a');\nINSERT INTO t VALUES (2,'b')");
    try {
        db::Connection own;
        own.open(target.params());
        RestoreDatabase(own, path);
        ADD_FAILURE() << "the statement the file ends inside ran";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ends inside a statement"))) << e.message().toStdString();
    }
    EXPECT_EQ(rows(), QStringLiteral("1"));

    // A cancelled restore keeps the statements that ran, autocommit off or not.
    QByteArray inserts = "SET AUTOCOMMIT=0;\n" + head;
    for (int i = 1; i <= 6; ++i)
        inserts += "INSERT INTO t VALUES (" + QByteArray::number(i) + ",'x');\n";
    writeFile(path, inserts);
    int statements = 0;
    EXPECT_EQ(restore(0, [&](qint64, qint64) { return ++statements < 6; }), QString());
    EXPECT_EQ(rows(), QStringLiteral("1,2"));

    // A backup of this program ends with its end line; one without it was cut off, even where
    // every statement in it is complete (after a row, before its table's COMMIT).
    testenv::ScratchDatabase source(QStringLiteral("utf8mb4"), false);
    source.connection().exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, memo TEXT)"));
    source.connection().exec(QStringLiteral("INSERT INTO t VALUES (1, 'a'), (2, 'b')"));
    source.connection().exec(QStringLiteral("CREATE TABLE u (id INT PRIMARY KEY)"));
    source.connection().exec(QStringLiteral("INSERT INTO u VALUES (7)"));
    const QString whole = files.filePath(QStringLiteral("whole.sql"));
    BackupDatabase(source.connection(), whole);
    const QByteArray dump = readFile(whole);
    const qsizetype lastCommit = dump.lastIndexOf("\nCOMMIT;\n") + 1;  // the last table's
    const qsizetype endLine = dump.lastIndexOf("-- Dump completed");
    ASSERT_GT(lastCommit, 0);
    ASSERT_GT(endLine, lastCommit);
    const QString incomplete = refusal("DumpIncomplete", {});
    const struct {
        const char* what;
        QByteArray bytes;
        QString refused;
    } cuts[] = {
        {"whole", dump, {}},
        {"whole with blank lines after it", dump + "\n\n", {}},
        {"without its end line", dump.left(endLine), incomplete},
        {"after a row, before its COMMIT", dump.left(lastCommit), incomplete},
        {"inside a row", dump.left(dump.lastIndexOf("(7)") + 2), incomplete},
        {"byte order mark, cut", "\xEF\xBB\xBF" + dump.left(lastCommit), incomplete},
    };
    for (const auto& k : cuts) {
        SCOPED_TRACE(k.what);
        c.exec(QStringLiteral("DROP TABLE IF EXISTS t, u"));
        c.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, memo TEXT)"));
        c.exec(QStringLiteral("INSERT INTO t VALUES (100, 'before')"));
        c.exec(QStringLiteral("CREATE TABLE u (id INT PRIMARY KEY)"));
        c.exec(QStringLiteral("INSERT INTO u VALUES (100)"));
        writeFile(path, k.bytes);
        EXPECT_EQ(restore(limit), k.refused);
        EXPECT_EQ(QString(rows() + u' ' + c.scalar(QStringLiteral("SELECT GROUP_CONCAT(id) FROM u"))),
                  k.refused.isEmpty() ? QStringLiteral("1,2 7") : QStringLiteral("100 100"));
    }

    // A long value the backup builds up in pieces comes back whole only where the server takes it
    // whole: past max_allowed_packet concat() gives NULL with a mere warning. Such a file is
    // refused as well, at the line where the value grows past the limit: with pieces of 480 bytes
    // (a bound of 1 KB), the ninth piece of the second row's 6000 bytes.
    source.connection().exec(QStringLiteral("CREATE TABLE files (id INT PRIMARY KEY, body LONGBLOB)"));
    source.connection().exec(QStringLiteral("INSERT INTO files VALUES (1, REPEAT('x', 3000)), (2, REPEAT('y', 6000))"));
    db::Dumper dumper(source.connection());
    dumper.maxStatementBytes = 1024;
    dumper.dumpToFile(path);
    const QList<QByteArray> lines = readFile(path).split('\n');
    int ninthPiece = 0;
    for (int i = 0, pieces = 0, rows = 0; i < lines.size() && ninthPiece == 0; ++i) {
        rows += lines[i].startsWith("INSERT INTO `files`") ? 1 : 0;
        if (rows == 1 && lines[i].startsWith("SET @") && !lines[i].endsWith("NULL;") && ++pieces == 9)
            ninthPiece = i + 1;
    }
    ASSERT_GT(ninthPiece, 0);
    const struct {
        qint64 limit;
        QString refused;
        const char* lengths;
    } values[] = {
        {4096, refusal("DumpValueTooLong", {QString::number(ninthPiece), QStringLiteral("4096")}), ""},
        {8192, {}, "3000,6000"},
    };
    for (const auto& k : values) {
        SCOPED_TRACE(k.limit);
        c.exec(QStringLiteral("DROP TABLE IF EXISTS files"));
        c.exec(QStringLiteral("CREATE TABLE files (id INT PRIMARY KEY, body LONGBLOB)"));
        EXPECT_EQ(restore(k.limit), k.refused);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT GROUP_CONCAT(LENGTH(body) ORDER BY id) FROM files"), QString()), QString::fromLatin1(k.lengths));
    }
}

// The result of a backup says what happened to the file: a Cancel that came while the last object
// was written, too late to stop anything, leaves a complete backup in place of the old file; it was
// reported as cancelled, which promises the old file untouched.
TEST_F(AdminLogic, ABackupJobReportsWhatHappenedToTheFile)
{
    const auto app = eventLoopApplication();
    testenv::ScratchDatabase source(QStringLiteral("utf8mb4"), false);
    source.connection().exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
    source.connection().exec(QStringLiteral("CREATE TABLE u (id INT PRIMARY KEY)"));
    const QString path = files.filePath(QStringLiteral("job.sql"));
    const struct {
        const char* what;
        bool beforeLastObject;  // Cancel pressed before the last object's progress, else after it
        bool ok;
        bool cancelled;
        bool replaced;
    } cases[] = {
        {"cancel in time", true, false, true, false},
        {"cancel too late", false, true, false, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        writeFile(path, "the old backup\n");
        AdminJob job(source.params(), [&](db::Connection& connection, AdminJob& self) {
            BackupDatabase(connection, path, [&](int index, int count) {
                if (index == count && k.beforeLastObject)
                    self.cancel();
                const bool goOn = self.report(index, count);
                if (index == count && !k.beforeLastObject)
                    self.cancel();
                return goOn;
            });
        });
        QEventLoop loop;
        bool ok = false, cancelled = false;
        QString error;
        QObject::connect(&job, &AdminJob::finished, &loop, [&](bool done, bool stopped, const QString& text) {
            ok = done;
            cancelled = stopped;
            error = text;
            loop.quit();
        });
        job.start();
        loop.exec();
        EXPECT_EQ(ok, k.ok);
        EXPECT_EQ(cancelled, k.cancelled);
        EXPECT_EQ(error, QString());
        EXPECT_EQ(readFile(path) != "the old backup\n", k.replaced);
    }
}
