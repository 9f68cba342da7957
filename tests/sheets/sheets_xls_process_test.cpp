// The .xls reader runs FreeXL in the separate program songda-xls: files that break FreeXL, a normal
// workbook read back through it, the limits, and readers that crash, hang, answer garbage, fail or
// are missing.
#include "sheet_fixtures.h"

#include "core/log.h"
#include "sheets/read_support.h"
#include "sheets/xls_reader.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheets;

namespace {

class XlsProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("ENGLISH"));
        SetXlsReaderProgram(QStringLiteral(SONGDA_XLS_READER));
    }
    void TearDown() override { SetXlsReaderProgram(QString()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // A stand-in reader: a shell script that behaves as `body` says.
    QString standIn(const QString& name, const QByteArray& body) const
    {
        const QString file = path(name);
        EXPECT_TRUE(fixtures::WriteFile(file, "#!/bin/sh\n" + body + "\n"));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    static QString log()
    {
        QFile file(LogFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    testenv::ScratchProgramFolder folder;
    QTemporaryDir dir;
};

void ExpectSameSheets(const QList<Sheet>& actual, const QList<Sheet>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype s = 0; s < actual.size(); ++s) {
        EXPECT_EQ(actual[s].name, expected[s].name);
        EXPECT_TRUE(actual[s].rows == expected[s].rows) << "sheet " << s;
    }
}

}  // namespace

// Found by fuzzing: FreeXL over-reads while decoding the strings of these files, and under the
// address sanitizer the reader process ends there (in a normal build FreeXL reads garbage and gives
// up with an error). Either way the program gets a reason, never a crash.
TEST_F(XlsProcessTest, FilesThatBreakFreeXlGiveAReasonNotACrash)
{
    for (const char* name : {"freexl-overread.xls", "freexl-stack-overflow.xls"}) {
        SCOPED_TRACE(name);
        ReadError error;
        const auto sheets = ReadXlsFile(QStringLiteral(SONGDA_SOURCE_DIR "/fuzz/known/") + QString::fromLatin1(name), {}, &error);
        EXPECT_FALSE(sheets);
        EXPECT_TRUE(error.reason.startsWith(QStringLiteral("The Excel file cannot be read"))) << error.reason.toStdString();
    }
}

TEST_F(XlsProcessTest, WorkbookReadsTheSameThroughTheReaderWithinItsLimits)
{
    // A name that is no option, no shell word and no ASCII.
    const QString name = QStringLiteral("-物品 $(x) 'a'.xls");
    QString why;
    if (!fixtures::WriteXlsWithXlwt(path(name), &why))
        FAIL() << "python3-xlwt (scripts/packages.txt) could not write the workbook: " << why.toStdString();
    ReadError error;
    const auto inProcess = ReadXlsFileInProcess(path(name), {}, &error);
    ASSERT_TRUE(inProcess) << error.reason.toStdString();
    const auto sheets = ReadXlsFile(path(name), {}, &error);
    ASSERT_TRUE(sheets) << error.reason.toStdString();
    ExpectSameSheets(*sheets, *inProcess);
    ASSERT_EQ(sheets->size(), 2);
    EXPECT_EQ(sheets->at(0).name, QStringLiteral("物品"));
    const Sheet& items = sheets->first();
    EXPECT_EQ(fixtures::Texts(items), QList<QStringList>({{"物品编号", "物品名称", "单价", "日期"},
                                                          {"X1", "螺丝 M6", "12.3456", "2026-05-01"},
                                                          {"X2", "He said \"hi\", then left", "0"},
                                                          {"X3", "", "7", "2024-02-29"}}));
    EXPECT_EQ(items.rows[1][0].kind, CellKind::Text);
    EXPECT_EQ(items.rows[1][2], Cell::fromNumber(12.3456));
    EXPECT_EQ(items.rows[1][3], Cell::fromDate(QDate(2026, 5, 1)));
    EXPECT_TRUE(items.rows[3][1].isEmpty());

    // The limits reach the reader and come back with the reasons the program always gave.
    const struct {
        qint64 rows;
        int columns;
        qint64 cells;
        QString reason;
    } limits[] = {
        {3, 16384, 1000, ReadReason::tooManyRows(3)},
        {100, 3, 1000, ReadReason::tooManyColumns(3)},
        {100, 16384, 16, ReadReason::tooManyCells(16)},
    };
    for (const auto& l : limits) {
        SCOPED_TRACE(l.reason.toStdString());
        ReadLimits small;
        small.maxRows = l.rows;
        small.maxColumns = l.columns;
        small.maxCells = l.cells;
        EXPECT_FALSE(ReadXlsFile(path(name), small, &error));
        EXPECT_EQ(error.reason, l.reason);
    }
}

TEST_F(XlsProcessTest, ReaderThatFailsGivesTheDamagedFileReasonAndALogLine)
{
    ASSERT_TRUE(fixtures::WriteFile(path(QStringLiteral("book.xls")), QByteArray(600, 'x')));
    // The first bytes of a real answer, then nothing.
    const QString cutShort = path(QStringLiteral("cut.bin"));
    ASSERT_TRUE(fixtures::WriteFile(cutShort, QByteArray::fromHex("5344585300010000")));
    const struct {
        const char* name;
        QByteArray body;
        const char* logHas;
    } readers[] = {
        {"crash", "echo 'ERROR: AddressSanitizer: stack-buffer-underflow' >&2\nkill -SEGV $$",
         "it crashed (signal 11); its messages: ERROR: AddressSanitizer"},
        {"status", "echo 'cannot go on' >&2\nexit 7", "status 7; its messages: cannot go on"},
        {"garbage", "echo 'Hello'", "not one this program reads"},
        {"cut", "cat '" + QFile::encodeName(cutShort) + "'", "not one this program reads"},
        {"hang", "exec sleep 60", "no answer within 1 s"},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        SetXlsReaderProgram(standIn(QString::fromLatin1(r.name), r.body));
        ReadLimits limits;
        limits.maxSeconds = 1;
        ReadError error;
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(ReadXlsFile(path(QStringLiteral("book.xls")), limits, &error));
        EXPECT_LT(timer.elapsed(), 15000);
        EXPECT_EQ(error.reason, ReadReason::xlsDamaged());
        EXPECT_TRUE(log().contains(QString::fromLatin1(r.logHas))) << log().toStdString();
    }
}

TEST_F(XlsProcessTest, MissingReaderIsNamedNotBypassed)
{
    ASSERT_TRUE(fixtures::WriteFile(path(QStringLiteral("book.xls")), QByteArray(600, 'x')));
    ASSERT_TRUE(fixtures::WriteFile(path(QStringLiteral("not-executable")), "#!/bin/sh\nexit 0\n"));
    for (const QString& program : {path(QStringLiteral("missing/songda-xls")), path(QStringLiteral("not-executable")), dir.path()}) {
        SCOPED_TRACE(program.toStdString());
        SetXlsReaderProgram(program);
        ReadError error;
        EXPECT_FALSE(ReadXlsFile(path(QStringLiteral("book.xls")), {}, &error));
        EXPECT_EQ(error.reason, ReadReason::xlsReaderMissing(program));
        EXPECT_TRUE(log().contains(program + QStringLiteral(" is missing"))) << log().toStdString();
    }
    // Beside the executable by default; the test executables are not in the program folder.
    SetXlsReaderProgram(QString());
    ReadError error;
    EXPECT_FALSE(ReadXlsFile(path(QStringLiteral("book.xls")), {}, &error));
    EXPECT_EQ(error.reason, ReadReason::xlsReaderMissing(QCoreApplication::applicationDirPath() + QStringLiteral("/songda-xls")));
}
