// The export progress window and the one export routine offscreen: Cancel during a long export
// keeps the rows written so far and says so; a list grid exported to text and to a workbook named
// ".xls"; a string grid's masked column written as it shows, never with the values behind it.
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "sheets/import_source.h"
#include "sheets_ui/export_progress.h"
#include "sheets_ui/grid_export.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "ui_test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using sheets_ui_test::WhenModal;

namespace {

class ExportWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::make_unique<testenv::ScratchProgramFolder>();
        testenv::UseLanguage(QStringLiteral("ENGLISH"));
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        CurrentUser() = RecUSER{};
    }
    void TearDown() override
    {
        ui::SetTestMode(false);
        CurrentUser() = RecUSER{};
    }
    QStringList lines(const QString& path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromUtf8(f.readAll());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QStringList out = text.split(QStringLiteral("\r\n"));
        if (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }

    std::unique_ptr<testenv::ScratchProgramFolder> folder;
    QTemporaryDir dir;
};

}  // namespace

// Cancel while a long export runs: the export stops after the row being written, the file holds
// the header and exactly the rows written, the result says cancelled, and the window repainted
// while the worker wrote (its progress bar moved).
TEST_F(ExportWindowTest, CancelKeepsTheRowsWrittenSoFar)
{
    for (const char* name : {"long.csv", "long.xlsx"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        constexpr qint64 kRows = 200000;
        std::atomic<bool> slow{true};  // a row takes a while: the Cancel lands long before the end
        sheets::ExportJob job;
        job.path = path;
        job.columns = {{QStringLiteral("Code")}, {QStringLiteral("Price"), sheets::Align::Right, sheets::ColumnFormat::Number, 2}};
        job.rowCount = kRows;
        job.fetchRow = [&](qint64 i, sheets::ExportRow& row) {
            if (slow)
                QThread::usleep(200);
            row = {{sheets::Cell::fromText(QStringLiteral("C%1").arg(i)), QString()}, {sheets::Cell::fromNumber(double(i)), QString()}};
        };
        TFrmExportToExcelProc window;
        window.setJob(job);
        int barSeen = 0;
        WhenModal([&](QWidget* modal) {
            ASSERT_EQ(modal, &window);
            slow = true;
            EXPECT_TRUE(testenv::TextsCutShort(&window).isEmpty()) << testenv::TextsCutShort(&window).join(u' ').toStdString();
            // The window keeps answering while the worker writes: its bar moves.
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.ProgressBar1->value() > 10; }, 5000));
            barSeen = window.ProgressBar1->value();
            QTest::mouseClick(window.btnClose, Qt::LeftButton);
        });
        window.exec();
        const sheets::ExportResult& result = window.result();
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_TRUE(result.cancelled);
        EXPECT_GT(barSeen, 0);
        EXPECT_GE(result.rowsWritten, barSeen);
        EXPECT_LT(result.rowsWritten, kRows);
        EXPECT_TRUE(result.message.contains(QString::number(result.rowsWritten))) << result.message.toStdString();
        // What was written is there: read back through the import's readers.
        sheets::ImportSource source;
        sheets::ReadError error;
        ASSERT_TRUE(source.open(sheets::ConnectionStringForFile(path), &error)) << error.reason.toStdString();
        const sheets::Sheet* sheet = source.openTable(source.tableNames().first(), &error);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheets::RecordCount(*sheet), result.rowsWritten);
        EXPECT_EQ(sheet->rows.last().first().toText(), QStringLiteral("C%1").arg(result.rowsWritten - 1));
    }
}

namespace {

// A line grid as the note shows it to an operator who may not see purchase prices: the price
// column masked with "*".
void fillGrid(TImpStringgrid& grid)
{
    grid.setObjectName(QStringLiteral("sgLines"));
    grid.setColCount(3);
    grid.setRowCount(3);
    grid.InitGrid({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Cost")}, {0, 0, 0},
                  {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight});
    grid.column(2).PasswordChar = u'*';
    grid.columnChanged(2);
    grid.setCell(0, 1, QStringLiteral("A1"));
    grid.setCell(1, 1, QStringLiteral("Bolt, \"big\""));
    grid.setCell(2, 1, QStringLiteral("12.50"));
    grid.setCell(0, 2, QStringLiteral("A2"));
    grid.setCell(1, 2, QStringLiteral("Nut"));
    grid.setCell(2, 2, QStringLiteral("3.25"));
}

}  // namespace

// The routine the windows call: the file asked for, the masked column written as shown (never
// 12.50), quotes and commas in RFC 4180; ".xls" written as ".xlsx" and the operator told; the
// export restriction refuses before any file dialog.
TEST_F(ExportWindowTest, StringGridExportMasksAndTellsTheName)
{
    TImpStringgrid grid;
    fillGrid(grid);
    const QString csv = dir.filePath(QStringLiteral("lines.csv"));
    ui::TestAnswers().files = {csv};
    ExportToSpreadsheet(&grid);
    EXPECT_EQ(lines(csv), (QStringList{QStringLiteral("Code,Name,Cost"), QStringLiteral("A1,\"Bolt, \"\"big\"\"\",*****"),
                                       QStringLiteral("A2,Nut,****")}));
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();

    const QString xls = dir.filePath(QStringLiteral("lines.xls"));
    ui::TestAnswers().files = {xls};
    ExportToSpreadsheet(&grid);
    EXPECT_FALSE(QFileInfo::exists(xls));
    ASSERT_TRUE(QFileInfo::exists(xls + u'x'));
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown.first().contains(QStringLiteral("lines.xlsx"))) << ui::TestAnswers().shown.first().toStdString();
    sheets::ImportSource source;
    sheets::ReadError error;
    ASSERT_TRUE(source.open(sheets::ConnectionStringForFile(xls + u'x'), &error)) << error.reason.toStdString();
    const sheets::Sheet* sheet = source.openTable(QStringLiteral("sgLines"), &error);
    ASSERT_NE(sheet, nullptr) << error.reason.toStdString();
    ASSERT_EQ(sheet->rows.size(), 3);
    EXPECT_EQ(sheet->rows[1][2].toText(), QStringLiteral("*****"));

    // Again to lines.xls: the existing lines.xlsx is replaced only when the operator agrees.
    const qint64 before = QFileInfo(xls + u'x').size();
    ASSERT_TRUE(QFile::resize(xls + u'x', 10));
    ui::TestAnswers() = ui::Answers{};
    ui::TestAnswers().files = {xls};
    ui::TestAnswers().messages = {false};
    ExportToSpreadsheet(&grid);
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown[0].contains(QStringLiteral("lines.xlsx")));
    EXPECT_EQ(QFileInfo(xls + u'x').size(), 10) << "kept on No";
    ui::TestAnswers().files = {xls};
    ui::TestAnswers().messages = {true, true};
    ExportToSpreadsheet(&grid);
    EXPECT_GT(QFileInfo(xls + u'x').size(), before / 2) << "replaced on Yes";

    ui::TestAnswers() = ui::Answers{};
    CurrentUser().NoExporting = true;
    const QString refused = dir.filePath(QStringLiteral("refused.csv"));
    ui::TestAnswers().files = {refused};
    ExportToSpreadsheet(&grid);
    EXPECT_FALSE(QFileInfo::exists(refused));
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown.first().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
}

// Cancel while the rows are still being read (a long list): the rows read so far are written,
// and the result says how many of the list's rows that is.
TEST_F(ExportWindowTest, CancelWhileReadingWritesTheRowsRead)
{
    const QString path = dir.filePath(QStringLiteral("partial.csv"));
    TFrmExportToExcelProc window;
    sheets::ExportJob job;
    job.path = path;
    window.setJob(job);
    bool cancelled = false;
    window.setPrepare([&](sheets::ExportJob& j, const std::function<bool()>& keepGoing) {
        // Reading goes on until the operator cancels.
        QList<sheets::ExportRow> read;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i)
            read.append({{sheets::Cell::fromText(QStringLiteral("R%1").arg(i)), QString()}});
        while (keepGoing() && clock.elapsed() < 20000)
            QThread::usleep(100);
        cancelled = !keepGoing();
        const qint64 n = read.size();
        j.columns = {{QStringLiteral("Code")}};
        j.rowCount = 10;
        j.fetchRow = [read](qint64 i, sheets::ExportRow& row) { row = read.at(i); };
        j.progress = [n](qint64 written, qint64) { return written < n; };
        return true;
    });
    WhenModal([&](QWidget*) { QTest::mouseClick(window.btnClose, Qt::LeftButton); });
    window.exec();
    EXPECT_TRUE(cancelled) << "the reading saw the Cancel";
    const sheets::ExportResult& result = window.result();
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.rowsWritten, 3);
    EXPECT_EQ(lines(path), (QStringList{QStringLiteral("Code"), QStringLiteral("R0"), QStringLiteral("R1"), QStringLiteral("R2")}));
    EXPECT_TRUE(result.message.contains(QStringLiteral("3 of 10"))) << result.message.toStdString();
}
