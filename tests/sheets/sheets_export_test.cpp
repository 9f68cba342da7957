// The export writers: what they write is read back by the program's readers cell by cell; masks
// stay masks; the file appears only when complete; cancel keeps the rows so far.
#include "sheet_fixtures.h"

#include "core/db/db_error.h"
#include "sheets/export.h"
#include "sheets/import_source.h"
#include "sheets/read_support.h"
#include "support/test_env.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheets;

namespace {

// A list as a grid shows it: code, name, memo, price (masked for this operator), quantity, date.
struct ListData {
    // Fields in order are title, alignment, format, decimal places and masked. Only the purchase
    // price column is masked, and its 4 places would match NumberFormatCode(4); the quantity
    // column's 2 places give the 0.00_) checked in WorkbookLayout.
    QList<ExportColumn> columns{
        {QStringLiteral("编号"), Align::Left, ColumnFormat::Text, 0, false},
        {QStringLiteral("名称"), Align::Left, ColumnFormat::Text, 0, false},
        {QStringLiteral("备注"), Align::Center, ColumnFormat::Text, 0, false},
        {QStringLiteral("进价"), Align::Right, ColumnFormat::Number, 4, true},
        {QStringLiteral("数量"), Align::Right, ColumnFormat::Number, 2, false},
        {QStringLiteral("日期"), Align::Left, ColumnFormat::Date, 0, false},
    };
    QList<ExportRow> rows;

    ListData()
    {
        // Each ExportCell pairs the typed value with its display text. A null string gives an
        // empty Cell, so row A2's memo reads back as nothing.
        auto text = [](const QString& t) { return ExportCell{t.isNull() ? Cell() : Cell::fromText(t), t}; };
        // The value stays a real number while the display is the mask; every test expects the
        // mask, never the number, in each format.
        auto masked = [](double v) { return ExportCell{Cell::fromNumber(v), QStringLiteral("*****")}; };
        // Zero displays as no text but keeps 0 as its value, and other values display with two
        // places (10 shows "10.00"). Unmasked cells are checked against value.toText(), so the
        // files carry "10", not the display.
        auto number = [](double v) { return ExportCell{Cell::fromNumber(v), v == 0 ? QString() : QString::number(v, 'f', 2)}; };
        // An invalid date gives an empty Cell, and QDate::toString of an invalid date is empty, so
        // row A2's date is empty in both value and display.
        auto date = [](QDate d) { return ExportCell{d.isValid() ? Cell::fromDate(d) : Cell(), d.toString(Qt::ISODate)}; };
        // The rows hold what writers must quote or keep: commas, quotes, LF, CR and CR LF inside a
        // field, leading and trailing spaces, a leap day, 1900-03-01, a negative number and a
        // large number.
        rows = {
            {text("A1"), text("螺丝 M6"), text("镀锌, 10\"粗\""), masked(12.3456), number(10), date(QDate(2026, 5, 1))},
            {text("A2"), text("two\r\nlines"), text(QString()), masked(0), number(0), date(QDate())},
            {text("A3"), text("\"quoted\""), text(QStringLiteral("a\nb,c")), masked(1e7), number(-2.5), date(QDate(2024, 2, 29))},
            {text("A,4"), text(QStringLiteral(" lead and trail ")), text(QStringLiteral("x\ry")), masked(1), number(123456789.25), date(QDate(1900, 3, 1))},
        };
    }

    ExportJob job(const QString& path) const
    {
        ExportJob j;
        j.path = path;
        j.columns = columns;
        j.rowCount = rows.size();
        // fetchRow captures this, so a job must not outlive its ListData. The exporter passes
        // indices from 0 to rowCount - 1.
        j.fetchRow = [this](qint64 i, ExportRow& row) { row = rows[i]; };
        return j;
    }
};

class SheetExportTest : public ::testing::Test {
protected:
    // Messages are then in English, which the checks for phrases such as "left unchanged" and "2
    // of 4 rows" depend on.
    void SetUp() override { testenv::UseLanguage(QStringLiteral("ENGLISH")); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // A failed read records a non-fatal failure with the reader's reason and returns an empty
    // Sheet, so the caller's row-count assertion then stops the test.
    Sheet readBack(const QString& file)
    {
        ReadError error;
        auto sheets = ReadDataFile(file, {}, &error);
        EXPECT_TRUE(sheets) << error.reason.toStdString();
        return sheets ? sheets->first() : Sheet();
    }
    // Hidden files are listed too, so a leftover hidden temporary file from a writer would make
    // the comparison fail.
    QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    testenv::ScratchProgramFolder folder;
    QTemporaryDir dir;
    ListData data;
};

}  // namespace

TEST_F(SheetExportTest, WorkbookAndTextReadBackCellByCell)
{
    // The name's extension decides the format: .xlsx gives a workbook, and .csv and .txt give
    // text.
    for (const char* name : {"list.xlsx", "list.csv", "list.txt"}) {
        SCOPED_TRACE(name);
        const ExportResult result = ExportToFile(data.job(path(QString::fromLatin1(name))));
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_TRUE(result.message.isEmpty());
        EXPECT_EQ(result.rowsWritten, 4);
        const bool workbook = result.format == ExportFormat::Workbook;
        const Sheet sheet = readBack(result.writtenPath);
        // Five rows: the title row plus the four data rows.
        ASSERT_EQ(sheet.rows.size(), 5);
        QStringList titles;
        for (const ExportColumn& c : data.columns)
            titles.append(c.title);
        EXPECT_EQ(FieldNames(sheet), titles);
        for (int r = 0; r < data.rows.size(); ++r) {
            const Row& got = sheet.rows[r + 1];
            for (int c = 0; c < data.columns.size(); ++c) {
                const ExportCell& sent = data.rows[r][c];
                // A row that reads back shorter than the columns is treated as empty past its end,
                // so trailing empty cells compare as empty text.
                const Cell cell = c < got.size() ? got[c] : Cell();
                // Masked: the mask, never the value behind it.
                const QString expected = data.columns[c].masked ? sent.display : sent.value.toText();
                EXPECT_EQ(cell.toText(), expected) << "row " << r << " column " << c;
                // Kinds are compared only for the workbook, and not in the masked column, whose
                // cell holds the mask text in place of a number.
                if (workbook && !data.columns[c].masked)
                    EXPECT_EQ(cell.kind, sent.value.kind) << "row " << r << " column " << c;
            }
        }
    }
    // Nothing is left beside the files.
    EXPECT_EQ(filesInDir(), QStringList({"list.csv", "list.txt", "list.xlsx"}));
}

TEST_F(SheetExportTest, TextIsRfc4180Utf8WithBomAndCrLf)
{
    // A field with a comma, quote, LF or CR is quoted and its inner quotes doubled. For example,
    // say "hi" becomes "say ""hi""", and a lone quote becomes four quote characters; an empty
    // field stays empty without quotes.
    EXPECT_EQ(CsvLine({"a", "b,c", "say \"hi\"", "x\ny", "p\rq", "", "plain \"", "\""}),
              QStringLiteral("a,\"b,c\",\"say \"\"hi\"\"\",\"x\ny\",\"p\rq\",,\"plain \"\"\",\"\"\"\""));
    ASSERT_TRUE(ExportToFile(data.job(path(QStringLiteral("t.csv")))).ok);
    const QByteArray bytes = fixtures::ReadFile(path(QStringLiteral("t.csv")));
    // The file starts with the three-byte UTF-8 byte order mark, which mid(3) skips before
    // decoding.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    // Row A1 shows quantity 10 written from its value, not as the display "10.00", the memo quoted
    // with doubled quotes, and the price as the mask.
    EXPECT_TRUE(text.startsWith(QStringLiteral("编号,名称,备注,进价,数量,日期\r\nA1,螺丝 M6,\"镀锌, 10\"\"粗\"\"\",*****,10,2026-05-01\r\n")))
        << text.toStdString();
    // Neither the masked 12.3456 nor 1e7 in plain digits appears anywhere in the text.
    EXPECT_FALSE(text.contains(QStringLiteral("12.3456")));
    EXPECT_FALSE(text.contains(QStringLiteral("10000000")));
}

// Numbers in the text export are written out in plain digits, as the grid shows them.
TEST_F(SheetExportTest, TextNumbersHaveNoExponent)
{
    const struct {
        double value;
        const char* written;
    } cases[] = {{100000, "100000"}, {13800000000, "13800000000"}, {-2.5e21, "-2500000000000000000000"}, {1e-7, "0.0000001"}, {12.5, "12.5"}};
    ExportJob job;
    job.path = path(QStringLiteral("amounts.csv"));
    job.columns = {{QStringLiteral("Amount"), Align::Right, ColumnFormat::Number, 2, false}};
    job.rowCount = std::size(cases);
    job.fetchRow = [&cases](qint64 i, ExportRow& row) { row = {ExportCell{Cell::fromNumber(cases[i].value), QString()}}; };
    ASSERT_TRUE(ExportToFile(job).ok);
    const QStringList lines = QString::fromUtf8(fixtures::ReadFile(job.path).mid(3)).split(QStringLiteral("\r\n"));
    // Splitting on CR LF yields the titles, five rows and one empty string after the final CR LF,
    // seven entries in all.
    ASSERT_EQ(lines.size(), std::size(cases) + 2);  // the titles, the rows, the end of the last line
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i)
        EXPECT_EQ(lines[i + 1], QString::fromLatin1(cases[i].written)) << cases[i].value;
}

// Texts that look like the workbook's escapes of characters ("_x0041_" is an "A") or pass the
// most a cell holds come back from the program's own reader as they went, or cut whole.
TEST_F(SheetExportTest, WorkbookTextsComeBackAsWritten)
{
    const QString pair = QStringLiteral("\U0001F600");  // one character, two UTF-16 units
    // 32767 is the most a cell holds. 40000 x's are cut to that length. 32766 a's plus a surrogate
    // pair would take 32768 units, so the pair is dropped whole rather than split. With 32765 a's
    // the pair ends exactly at 32767 and stays.
    const struct {
        QString text;
        QString readBack;  // empty: the text itself
    } cases[] = {
        {QStringLiteral("CODE_x0041_"), {}},
        {QStringLiteral("_x005F_"), {}},
        {QStringLiteral("a_x00e9_b_X0041_"), {}},
        {QStringLiteral("_x0041__x0042_"), {}},
        {QStringLiteral("_x0041_x0042_"), {}},
        {QStringLiteral("_x 41 _"), {}},
        {QStringLiteral("_x12345_"), {}},
        {QStringLiteral("bell\x07 and CR\r"), {}},
        {QString(40000, u'x'), QString(32767, u'x')},
        {QString(32766, u'a') + pair + u'b', QString(32766, u'a')},
        {QString(32765, u'a') + pair + u'b', QString(32765, u'a') + pair},
        // The escape of the underscore counts too: seven characters where the text had one.
        {QString(32760, u'a') + QStringLiteral("_x0041_"), QString(32760, u'a') + u'_'},
    };
    ExportJob job;
    job.path = path(QStringLiteral("texts.xlsx"));
    // The header T_x0054_ checks that titles are escaped too. The masked column writes each case's
    // display text, so every case appears, and is cut, in both columns.
    job.columns = {{QStringLiteral("T_x0054_"), Align::Left, ColumnFormat::Text, 0, false},
                   {QStringLiteral("Masked"), Align::Left, ColumnFormat::Number, 2, true}};
    job.rowCount = std::size(cases);
    job.fetchRow = [&cases](qint64 i, ExportRow& row) {
        row = {ExportCell{Cell::fromText(cases[i].text), cases[i].text}, ExportCell{Cell::fromNumber(1), cases[i].text}};
    };
    const ExportResult result = ExportToFile(job);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    // Four texts in each of the two columns were cut.
    EXPECT_TRUE(result.message.contains(QStringLiteral("8 cells"))) << result.message.toStdString();
    const Sheet sheet = readBack(result.writtenPath);
    ASSERT_EQ(sheet.rows.size(), std::size(cases) + 1);
    EXPECT_EQ(FieldNames(sheet), QStringList({"T_x0054_", "Masked"}));
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const QString expected = cases[i].readBack.isEmpty() ? cases[i].text : cases[i].readBack;
        for (int column : {0, 1}) {
            const QString got = sheet.rows[i + 1].value(column).toText();
            EXPECT_EQ(got, expected) << "row " << i << " column " << column << ": " << got.left(40).toStdString() << " ("
                                     << got.size() << " characters)";
        }
    }
    // Without a cut text the export says nothing.
    job.rowCount = 1;
    const ExportResult plain = ExportToFile(job);
    ASSERT_TRUE(plain.ok);
    EXPECT_TRUE(plain.message.isEmpty()) << plain.message.toStdString();
}

TEST_F(SheetExportTest, WorkbookLayout)
{
    const ExportResult result = ExportToFile(data.job(path(QStringLiteral("layout.xlsx"))));
    ASSERT_TRUE(result.ok);
    ZipPackage package;
    ReadError error;
    ASSERT_TRUE(package.open(result.writtenPath, {}, &error)) << error.reason.toStdString();
    QByteArray sheetXml, styles, shared;
    ASSERT_TRUE(package.read(QStringLiteral("xl/worksheets/sheet1.xml"), &sheetXml, &error));
    ASSERT_TRUE(package.read(QStringLiteral("xl/styles.xml"), &styles, &error));
    ASSERT_TRUE(package.read(QStringLiteral("xl/sharedStrings.xml"), &shared, &error));
    // The masked value is nowhere in the package.
    EXPECT_FALSE(sheetXml.contains("12.3456"));
    EXPECT_FALSE(shared.contains("12.3456"));
    EXPECT_FALSE(sheetXml.contains("10000000"));

    // The style of each cell of the header and of the first data row, as cellXfs entries.
    const QString stylesText = QString::fromUtf8(styles);
    // The text between <cellXfs and </cellXfs> is collected in order, so an index into xfs equals
    // a cell's s attribute.
    const QString cellXfs = stylesText.section(QStringLiteral("<cellXfs"), 1).section(QStringLiteral("</cellXfs>"), 0, 0);
    QStringList xfs;
    for (auto m = QRegularExpression(QStringLiteral("<xf [^>]*?(/>|>.*?</xf>)")).globalMatch(cellXfs); m.hasNext();)
        xfs.append(m.next().captured(0));
    const QString fonts = stylesText.section(QStringLiteral("<fonts"), 1).section(QStringLiteral("</fonts>"), 0, 0);
    QStringList fontList;
    // Only fonts written as a bare <font> element match, and the position in fontList is the
    // fontId an xf refers to.
    for (auto m = QRegularExpression(QStringLiteral("<font>.*?</font>")).globalMatch(fonts); m.hasNext();)
        fontList.append(m.next().captured(0));
    // Returns the cellXfs entry for the cell's s attribute, or an empty string when the cell is
    // missing or has no s directly after r.
    auto styleOf = [&](const char* cell) -> QString {
        const QRegularExpression re(QStringLiteral("<c r=\"%1\" s=\"(\\d+)\"").arg(QLatin1String(cell)));
        const auto m = re.match(QString::fromUtf8(sheetXml));
        return m.hasMatch() ? xfs.value(m.captured(1).toInt()) : QString();
    };
    for (const char* header : {"A1", "D1", "F1"}) {
        const QString xf = styleOf(header);
        EXPECT_TRUE(xf.contains(QStringLiteral("horizontal=\"center\""))) << header << xf.toStdString();
        // The header cells' font must contain <b/>, so every title is bold as well as centred.
        const int font = QRegularExpression(QStringLiteral("fontId=\"(\\d+)\"")).match(xf).captured(1).toInt();
        EXPECT_TRUE(fontList.value(font).contains(QStringLiteral("<b/>"))) << header;
    }
    // Data cells: the column's alignment and number format.
    auto formatCode = [&](const QString& xf) {
        // A numFmtId declared in styles gives its formatCode; any other id comes back as "builtin
        // N", so a failing check shows which id was used.
        const QString id = QRegularExpression(QStringLiteral("numFmtId=\"(\\d+)\"")).match(xf).captured(1);
        const auto m = QRegularExpression(QStringLiteral("<numFmt numFmtId=\"%1\" formatCode=\"([^\"]*)\"").arg(id)).match(stylesText);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("builtin ") + id;
    };
    EXPECT_EQ(formatCode(styleOf("A2")), QStringLiteral("@"));
    EXPECT_TRUE(styleOf("A2").contains(QStringLiteral("horizontal=\"left\"")));
    EXPECT_TRUE(styleOf("C2").contains(QStringLiteral("horizontal=\"center\"")));
    EXPECT_EQ(formatCode(styleOf("E2")), QStringLiteral("0.00_)"));
    EXPECT_TRUE(styleOf("E2").contains(QStringLiteral("horizontal=\"right\"")));
    EXPECT_EQ(formatCode(styleOf("F2")), QStringLiteral("yyyy-mm-dd;@"));
    // Widths fitted to the longest text: the name column (" lead and trail ") is wider than the code column.
    const auto widths = QRegularExpression(QStringLiteral("<col min=\"(\\d+)\" max=\"\\d+\" width=\"([\\d.]+)\"")).globalMatch(QString::fromUtf8(sheetXml));
    QList<double> width;
    for (auto m = widths; m.hasNext();)
        width.append(m.next().captured(2).toDouble());
    ASSERT_EQ(width.size(), 6);
    EXPECT_GT(width[1], width[0]);
    EXPECT_LT(width[0], 9);  // the narrowest a column is made: 8 characters

    // Thousands separators and surrounding spaces still give a number, and places counts the
    // digits after the point ("1,234.500" gives 3). Trailing text or an empty sample gives Text.
    int places = -1;
    EXPECT_EQ(FormatFromSample(QStringLiteral("1,234.500"), &places), ColumnFormat::Number);
    EXPECT_EQ(places, 3);
    EXPECT_EQ(FormatFromSample(QStringLiteral(" 12 "), &places), ColumnFormat::Number);
    EXPECT_EQ(places, 0);
    EXPECT_EQ(FormatFromSample(QStringLiteral("12 pcs"), &places), ColumnFormat::Text);
    EXPECT_EQ(FormatFromSample(QString(), &places), ColumnFormat::Text);
    EXPECT_EQ(NumberFormatCode(4), QStringLiteral("0.0000_)"));
    // Zero places still yields one decimal in the format code.
    EXPECT_EQ(NumberFormatCode(0), QStringLiteral("0.0_)"));
    // Each character not allowed in a file name becomes '-', and a 300-character name is cut to
    // 220.
    EXPECT_EQ(ProposedFileName(QStringLiteral("Sales: 2024/05")), QStringLiteral("Sales- 2024-05"));
    EXPECT_EQ(ProposedFileName(QStringLiteral("a\\b*c?d\"e<f>g|h")), QStringLiteral("a-b-c-d-e-f-g-h"));
    EXPECT_EQ(ProposedFileName(QString(300, u'x')).size(), 220);
}

TEST_F(SheetExportTest, XlsNameIsWrittenAsXlsxAndSaid)
{
    // A .xls path is written as a workbook beside it under .xlsx. The message names the new file,
    // and nothing is created at the .xls path.
    const ExportResult result = ExportToFile(data.job(path(QStringLiteral("old.xls"))));
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(result.savedAsXlsx);
    EXPECT_EQ(result.writtenPath, path(QStringLiteral("old.xlsx")));
    EXPECT_TRUE(result.message.contains(QStringLiteral("old.xlsx"))) << result.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("old.xls"))));
    EXPECT_EQ(readBack(result.writtenPath).rows.size(), 5);
}

TEST_F(SheetExportTest, CancelKeepsTheRowsSoFarAndSaysSo)
{
    for (const char* name : {"cancel.xlsx", "cancel.csv"}) {
        SCOPED_TRACE(name);
        ExportJob job = data.job(path(QString::fromLatin1(name)));
        // progress returns whether to go on. It returns true at written 1 and false at 2, so two
        // of four rows are kept.
        job.progress = [](qint64 written, qint64) { return written < 2; };
        const ExportResult result = ExportToFile(job);
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(result.rowsWritten, 2);
        EXPECT_TRUE(result.message.contains(QStringLiteral("2 of 4 rows"))) << result.message.toStdString();
        const Sheet sheet = readBack(result.writtenPath);
        // Three rows: the titles, A1 and A2.
        ASSERT_EQ(sheet.rows.size(), 3);
        EXPECT_EQ(sheet.rows[2][0].toText(), QStringLiteral("A2"));
    }
}

TEST_F(SheetExportTest, FailureLeavesAnExistingFileUntouched)
{
    for (const char* name : {"keep.xlsx", "keep.csv"}) {
        SCOPED_TRACE(name);
        const QString target = path(QString::fromLatin1(name));
        ASSERT_TRUE(fixtures::WriteFile(target, "the old export"));
        ExportJob job = data.job(target);
        // The third row throws after two rows have been fetched, so the failure happens mid-export
        // rather than at the start.
        job.fetchRow = [this](qint64 i, ExportRow& row) {
            if (i == 2)
                throw db::DbError(2013, QStringLiteral("Lost connection to server during query"));
            row = data.rows[i];
        };
        const ExportResult result = ExportToFile(job);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.cancelled);
        EXPECT_TRUE(result.message.contains(QStringLiteral("Lost connection"))) << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("left unchanged")));
        // The old bytes are still there, so the partial export never replaced the target.
        EXPECT_EQ(fixtures::ReadFile(target), QByteArray("the old export"));
    }
    // A folder that does not exist: a message, no file.
    const ExportResult missing = ExportToFile(data.job(path(QStringLiteral("no/such/dir/x.xlsx"))));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.message.isEmpty());
    // Only the two kept files remain: neither the failed exports nor the missing folder left any
    // other file in the directory.
    EXPECT_EQ(filesInDir(), QStringList({"keep.csv", "keep.xlsx"}));
}
