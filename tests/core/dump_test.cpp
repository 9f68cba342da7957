#include "core/app_paths.h"
#include "core/backup.h"
#include "core/ini_file.h"
#include "core/db/dumper.h"
#include "core/db/script_runner.h"
#include "core/log.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Rows that exercise every kind of value: Chinese text, quotes and escapes, NULLs, decimals,
// dates, every byte value in a blob, an empty blob, a character outside GBK in a utf8mb4 table.
void fillSampleData(db::Connection& c)
{
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(char(i));
    c.exec(QStringLiteral("INSERT INTO bm (DepartmentNO, DepartmentName) VALUES (\"01\", \"销售部\"), (\"02\", \"仓库 'A' \\\\ \\\"B\\\"\")"));
    c.exec(QStringLiteral("INSERT INTO wz (PartNumber, Name, Specification, SellingPrice, UnitPrice, Photograph, Photograph_thumb, Memo)"
                          " VALUES (\"A001\", \"螺丝钉\", \"M3×10\", 12.3456789, NULL, 0x%1, '', \"换行\\n制表\\t😀\")")
               .arg(QString::fromLatin1(allBytes.toHex())));
    c.exec(QStringLiteral("INSERT INTO xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, TotalAmount, Memo)"
                          " VALUES (\"202612130001\", \"2026-12-13 09:30:00\", NOW(), NULL, 1234567890.12345678, \"备注\")"));
    c.exec(QStringLiteral("INSERT INTO xsd (VoucherNO, No, PartNumber, Quantity, SalePrice, ActualAmount)"
                          " VALUES (\"202612130001\", 1, \"A001\", 3, 12.5, 37.5), (\"202612130001\", 2, \"A001\", -1, 0, 0)"));
    c.exec(QStringLiteral("INSERT INTO attachments_voucher (TableName, VoucherNO, FileName, FileBody) VALUES (\"xsdhz\", \"202612130001\", \"图.png\", 0x%1)")
               .arg(QString::fromLatin1(allBytes.toHex())));
    c.exec(QStringLiteral("CREATE VIEW v_lines AS SELECT VoucherNO, SUM(ActualAmount) AS total FROM xsd GROUP BY VoucherNO"));
    c.exec(QStringLiteral("CREATE PROCEDURE p_count(OUT n INT) BEGIN SELECT COUNT(*) INTO n FROM xsd; SELECT 1; END"));
}

QMap<QString, QString> checksumsOf(db::Connection& c)
{
    QMap<QString, QString> sums;
    QStringList tables;
    {
        db::ResultSet list = c.query(QStringLiteral("SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'"));
        while (list.next())
            tables.append(list.text(0));
    }
    for (const QString& t : tables) {
        db::ResultSet rs = c.query(QStringLiteral("CHECKSUM TABLE `%1`").arg(t));
        if (rs.next())
            sums.insert(t, rs.text(1));
    }
    return sums;
}

// Restores `file` into the scratch database with the mariadb command-line client.
void restoreWithClient(const QString& file, const testenv::ScratchDatabase& target)
{
    const db::ConnectParams p = target.params();
    QProcess client;
    client.setStandardInputFile(file);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MYSQL_PWD"), p.password);  // not on the command line
    client.setProcessEnvironment(environment);
    client.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-h"), p.host,
                                             QStringLiteral("-P"), QString::number(p.port), QStringLiteral("-u") + p.user, p.database});
    ASSERT_TRUE(client.waitForFinished(120000));
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
}

QString readLog()
{
    QFile f(LogFilePath());
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The statements of a script file, as the restore splits them.
QList<QByteArray> statementsOf(const QString& path)
{
    return db::ScriptSplitter::split(readBytes(path));
}

struct ProgramRun {
    int exitCode = -1;
    QString errors;  // standard error
};

// Runs a program of the build copied into the program folder (it finds stock.ini and writes its
// log beside itself) under `ulimit -f blocks` (512-byte blocks, "unlimited" for none), with the
// limit's signal ignored so a write past the limit fails as on a full disk.
ProgramRun runWithFileSizeLimit(const testenv::ScratchProgramFolder& folder, const QString& built, const QStringList& arguments,
                                const QString& blocks, const QMap<QString, QString>& environment = {})
{
    const QString program = folder.path() + QFileInfo(built).fileName();
    if (!QFileInfo::exists(program))
        QFile::copy(built, program);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = environment.begin(); it != environment.end(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f \"$0\"; exec \"$@\""), blocks, program} + arguments);
    ProgramRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.errors = QStringLiteral("did not finish");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

}  // namespace

class DumpRoundTrip : public ::testing::TestWithParam<const char*> {};

// The backup mode dumps the database of stock.ini; the dump restores with the mariadb client and
// with our own script runner into empty databases whose table checksums equal the original's.
TEST_P(DumpRoundTrip, BackupRestoresToIdenticalTables)
{
    const QString charset = QString::fromLatin1(GetParam());
    testenv::ScratchProgramFolder folder;
    testenv::ScratchDatabase source(charset);
    fillSampleData(source.connection());
    folder.writeStockIni(source.params());

    const QString target = folder.path() + QStringLiteral("备份 out.sql");
    ASSERT_EQ(RunUnattendedBackup(target), 0) << readLog().toStdString();
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(readLog().contains(QStringLiteral("character set %1").arg(charset)));

    const auto original = checksumsOf(source.connection());
    ASSERT_GE(original.size(), 40);

    testenv::ScratchDatabase viaClient(charset, false);
    restoreWithClient(target, viaClient);
    EXPECT_EQ(checksumsOf(viaClient.connection()), original);
    EXPECT_EQ(viaClient.connection().scalar(QStringLiteral("SELECT total FROM v_lines")), QStringLiteral("37.50000000"));
    EXPECT_EQ(viaClient.connection().scalar(QStringLiteral("SELECT Name FROM wz")), QStringLiteral("螺丝钉"));

    testenv::ScratchDatabase viaRunner(charset, false);
    db::ScriptRunner runner(viaRunner.connection());
    runner.runFile(target);
    EXPECT_EQ(checksumsOf(viaRunner.connection()), original);
    viaRunner.connection().exec(QStringLiteral("CALL p_count(@n)"));
    EXPECT_EQ(viaRunner.connection().scalar(QStringLiteral("SELECT @n")), QStringLiteral("2"));
}

INSTANTIATE_TEST_SUITE_P(Charsets, DumpRoundTrip, ::testing::Values("utf8mb4", "gbk"));

TEST(Backup, FailureLogsReturnsNonZeroAndLeavesNoFile)
{
    testenv::ScratchProgramFolder folder;
    testenv::ScratchDatabase source;
    db::ConnectParams wrong = source.params();
    wrong.password = QStringLiteral("not the password");
    folder.writeStockIni(wrong);

    const QString target = folder.path() + QStringLiteral("out.sql");
    EXPECT_EQ(RunUnattendedBackup(target), 1);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(readLog().contains(QStringLiteral("failed: database error 1045")));

    // An earlier backup under the same name survives a failed run untouched.
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous backup");
    }
    EXPECT_EQ(RunUnattendedBackup(target), 1);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous backup"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(QStringLiteral("out.sql")).size(), 1);

    // A malformed enciphered password is reported the same way.
    IniWriteStringIfChanged(StockIniPath(), "Database", "Password", "XYZ");
    EXPECT_EQ(RunUnattendedBackup(folder.path() + QStringLiteral("other.sql")), 1);
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("other.sql")));
    EXPECT_TRUE(readLog().contains(QStringLiteral("not a valid enciphered text")));
}

TEST(Dumper, ReportsProgressPerObjectAndCancels)
{
    testenv::ScratchProgramFolder folder;
    testenv::ScratchDatabase source;
    db::Dumper dumper(source.connection());
    QStringList seen;
    int lastCount = 0;
    dumper.onProgress = [&](const QString& object, int index, int count) {
        seen.append(object);
        EXPECT_EQ(index, seen.size());
        lastCount = count;
        return object != QLatin1String("wz");
    };
    const QString target = folder.path() + QStringLiteral("cancelled.sql");
    EXPECT_THROW(dumper.dumpToFile(target), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(seen.contains(QStringLiteral("wz")));
    EXPECT_GE(lastCount, 40);
    // The connection is usable afterwards and no snapshot transaction is left open.
    EXPECT_EQ(source.connection().scalar(QStringLiteral("SELECT @@in_transaction")), QStringLiteral("0"));
}

// A write the disk refuses at the very end (a full disk, a file-size limit) fails the run with the
// reason, and the file written before stays exactly as it was: the last piece of a small file sits
// in the write buffer until the file is finished, and a failure there was taken for success.
TEST(SavedFiles, AWriteRefusedAtTheEndFailsTheRunAndKeepsThePreviousFile)
{
    testenv::ScratchProgramFolder folder;
    testenv::ScratchDatabase source(QStringLiteral("utf8mb4"), false);
    source.connection().exec(QStringLiteral("CREATE TABLE notes (id INT PRIMARY KEY, memo VARCHAR(200))"));
    for (int i = 0; i < 100; ++i)
        source.connection().exec(QStringLiteral("INSERT INTO notes VALUES (%1, '%2')").arg(i).arg(QString(100, QChar(u'a' + i % 26))));
    folder.writeStockIni(source.params());
    // Settings of other sections make stock.ini longer than one 512-byte block.
    for (int i = 0; i < 30; ++i)
        IniWriteStringIfChanged(StockIniPath(), "switch", QStringLiteral("Setting%1").arg(i), QStringLiteral("value of setting %1").arg(i));
    const QString backup = folder.path() + QStringLiteral("small.sql");
    const QString stockIni = StockIniPath();
    const QMap<QString, QString> password{{QStringLiteral("SONGDA_PASSWORD"), QStringLiteral("new password")}};
    const QStringList configArguments{QStringLiteral("database"), QStringLiteral("--host"), QStringLiteral("elsewhere"),
                                      QStringLiteral("--user"), QStringLiteral("clerk"), QStringLiteral("--database"), QStringLiteral("other")};

    const struct {
        const char* what;
        QString program;
        QStringList arguments;
        QString blocks;    // the limit: the new file does not fit, the log does
        QString target;
        bool reasonInLog;  // the backup logs; songda-config writes to standard error
        std::function<void()> prepare = {};
    } cases[] = {
        // About 12 KB of dump under an 8 KB limit: all of it is still buffered when the file is finished.
        {"backup cut at its last piece", QStringLiteral(SONGDA_PROGRAM), {QStringLiteral("-bak"), backup}, QStringLiteral("16"), backup, true},
        {"settings with no room at all", QStringLiteral(SONGDA_CONFIG_PROGRAM), configArguments, QStringLiteral("0"), stockIni, false},
        {"settings cut after one block", QStringLiteral(SONGDA_CONFIG_PROGRAM), configArguments, QStringLiteral("1"), stockIni, false},
        // Beyond the 16 KB buffer a file is written at once, and a disk that takes part of it
        // answers with a short count, not an error.
        {"large settings cut inside their one write", QStringLiteral(SONGDA_CONFIG_PROGRAM), configArguments,
         QStringLiteral("16"), stockIni, false,
         [] {
             IniFile ini(StockIniPath());
             for (int i = 0; i < 800; ++i)
                 ini.writeString(QStringLiteral("memo"), QStringLiteral("Line%1").arg(i), QString(30, QChar(u'x')));
             ASSERT_TRUE(ini.save());
             ASSERT_GT(QFileInfo(StockIniPath()).size(), 24 * 1024);
         }},
    };
    writeBytes(backup, "-- the backup of yesterday\n");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.prepare)
            k.prepare();
        const QByteArray before = readBytes(k.target);
        const QString logBefore = readLog();
        const ProgramRun run = runWithFileSizeLimit(folder, k.program, k.arguments, k.blocks, password);
        EXPECT_NE(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(readBytes(k.target), before) << "the previous file is replaced";
        const QString reported = k.reasonInLog ? readLog().mid(logBefore.size()) : run.errors;
        EXPECT_TRUE(reported.contains(k.target) && reported.contains(QStringLiteral("File too large")))
            << "no clear reason: " << reported.toStdString();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(QFileInfo(k.target).fileName()), QStringList{QFileInfo(k.target).fileName()})
            << "a temporary file is left";

        // Without the limit the same run succeeds: the limit alone made it fail.
        const ProgramRun free = runWithFileSizeLimit(folder, k.program, k.arguments, QStringLiteral("unlimited"), password);
        EXPECT_EQ(free.exitCode, 0) << free.errors.toStdString() << readLog().toStdString();
        EXPECT_NE(readBytes(k.target), before);
        ASSERT_GT(readBytes(k.target).size(), 512 * k.blocks.toInt()) << "the limit is not below the file";
        writeBytes(k.target, before);
    }
}

class DumpPieces : public ::testing::Test {
protected:
    testenv::ScratchProgramFolder folder;
};

// A row too long for one statement is written in pieces no longer than the dumper's bound, and
// every value comes back byte for byte: binary data, text cut at any byte of its characters, a
// table without a primary key. A statement over the server's max_allowed_packet could not be
// restored, and an attachment may be as large as max_allowed_packet itself.
TEST_F(DumpPieces, LongRowsAreWrittenInPiecesAndRestoreExactly)
{
    testenv::ScratchDatabase source(QStringLiteral("utf8mb4"), false);
    db::Connection& c = source.connection();
    c.exec(QStringLiteral("CREATE TABLE files (id INT PRIMARY KEY, name VARCHAR(40), body LONGBLOB, memo MEDIUMTEXT)"));
    c.exec(QStringLiteral("CREATE TABLE loose (body LONGBLOB, memo MEDIUMTEXT) DEFAULT CHARSET=gbk"));
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.append(char((i * 7919) % 256));
    const QString text = QString(9000, QChar(u'送')) + QStringLiteral("😀 end");  // 3 and 4 bytes a character
    const struct {
        int id;
        qsizetype blobBytes;  // -1: NULL
        qsizetype textCharacters;
    } rows[] = {
        {1, 10, 5}, {2, 1500, 0}, {3, 2100, 0}, {4, 70000, 0}, {5, 0, 9006}, {6, 30000, 3000}, {7, -1, -1}, {8, 3, 4},
    };
    for (const auto& r : rows) {
        const QString blob = r.blobBytes < 0    ? QStringLiteral("NULL")
                             : r.blobBytes == 0 ? QStringLiteral("''")
                                                : QStringLiteral("0x") + QString::fromLatin1(bytes.left(r.blobBytes).toHex());
        const QString memo = r.textCharacters < 0 ? QStringLiteral("NULL") : QStringLiteral("'") + text.left(r.textCharacters) + u'\'';
        c.exec(QStringLiteral("INSERT INTO files VALUES (%1, 'f%1', %2, %3)").arg(r.id).arg(blob, memo));
        if (r.blobBytes != 0)
            c.exec(QStringLiteral("INSERT INTO loose VALUES (%1, %2)").arg(blob, r.textCharacters < 0 ? memo : QStringLiteral("'送达%1'").arg(QString(r.textCharacters, u'x'))));
    }

    // Many values, none long on its own, that together do not fit one statement.
    QStringList columns, values;
    for (int i = 0; i < 40; ++i) {
        columns.append(QStringLiteral("c%1 VARCHAR(200)").arg(i));
        values.append(QStringLiteral("'%1'").arg(QString(120, QChar(u'a' + i % 26))));
    }
    c.exec(QStringLiteral("CREATE TABLE wide (%1)").arg(columns.join(u',')));
    c.exec(QStringLiteral("INSERT INTO wide VALUES (%1)").arg(values.join(u',')));

    db::Dumper dumper(c);
    dumper.maxStatementBytes = 4096;
    const QString dump = folder.path() + QStringLiteral("pieces.sql");
    dumper.dumpToFile(dump);
    qsizetype longest = 0;
    for (const QByteArray& statement : statementsOf(dump))
        longest = std::max(longest, statement.size());
    EXPECT_LE(longest, dumper.maxStatementBytes) << "a statement is longer than the bound";

    const auto original = checksumsOf(c);
    testenv::ScratchDatabase viaClient(QStringLiteral("utf8mb4"), false);
    restoreWithClient(dump, viaClient);
    EXPECT_EQ(checksumsOf(viaClient.connection()), original);
    testenv::ScratchDatabase viaRunner(QStringLiteral("utf8mb4"), false);
    db::ScriptRunner(viaRunner.connection()).runFile(dump);
    EXPECT_EQ(checksumsOf(viaRunner.connection()), original);
    EXPECT_EQ(viaRunner.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE body IS NULL AND memo IS NULL")), QStringLiteral("1"));
    EXPECT_EQ(viaRunner.connection().scalar(QStringLiteral("SELECT RIGHT(memo, 5) FROM files WHERE id = 5")), QStringLiteral("😀 end"));
}

// FLOAT values are dumped with every digit they hold: the server shows them to six digits, and
// 1234567 came back as 1234570. DOUBLE values stay exact as well.
TEST_F(DumpPieces, FloatingPointValuesRoundTripExactly)
{
    testenv::ScratchDatabase source(QStringLiteral("utf8mb4"), false);
    db::Connection& c = source.connection();
    c.exec(QStringLiteral("CREATE TABLE measures (id INT PRIMARY KEY, f FLOAT, d DOUBLE, fu FLOAT UNSIGNED)"));
    const char* values[] = {"1234567", "0.1", "16777216", "-3.4028234e38", "1.17549435e-38", "3.14159274", "-0.000123456789",
                            "0.30000000000000004", "1e308", "5e-324", "123456789.123456789", "NULL"};
    int id = 0;
    for (const char* value : values) {
        ++id;
        const bool fitsFloat = std::abs(QByteArray(value).toDouble()) < 3.5e38 && std::abs(QByteArray(value).toDouble()) > 1e-38;
        const QString f = fitsFloat || QByteArray(value) == "NULL" ? QString::fromLatin1(value) : QStringLiteral("0");
        c.exec(QStringLiteral("INSERT INTO measures VALUES (%1, %2, %3, %4)").arg(id).arg(f, QString::fromLatin1(value), f.startsWith(u'-') ? QStringLiteral("0") : f));
    }
    const QString dump = folder.path() + QStringLiteral("floats.sql");
    db::Dumper(c).dumpToFile(dump);
    testenv::ScratchDatabase target(QStringLiteral("utf8mb4"), false);
    db::ScriptRunner(target.connection()).runFile(dump);
    const QString exact = QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS(' ', id, CAST(f AS DOUBLE), d, CAST(fu AS DOUBLE)) ORDER BY id SEPARATOR '; ') FROM measures");
    EXPECT_EQ(target.connection().scalar(exact), c.scalar(exact));
    EXPECT_EQ(checksumsOf(target.connection()), checksumsOf(c));
    EXPECT_EQ(target.connection().scalar(QStringLiteral("SELECT CAST(f AS DOUBLE) FROM measures WHERE id = 1")), QStringLiteral("1234567"));
}
