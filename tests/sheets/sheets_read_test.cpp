// The readers on files written here: comma-separated text in its encodings, workbooks shaped as
// other spreadsheet programs write them, an .ods, an .xls from python3-xlwt, and damaged files.
#include "sheet_fixtures.h"

#include "sheets/csv_reader.h"
#include "sheets/import_source.h"
#include "sheets/odbc_source.h"
#include "sheets/read_support.h"
#include "sheets/xls_reader.h"
#include "sheets/xlsx_reader.h"
#include "support/test_env.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheets;

namespace {

// Fixture of the reader tests. SetUp chooses English, so reasons can be matched word for word, and
// passes the build's SONGDA_XLS_READER to SetXlsReaderProgram. TearDown sets an empty program, so
// later tests do not inherit it.
class SheetReadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("ENGLISH"));
        SetXlsReaderProgram(QStringLiteral(SONGDA_XLS_READER));
    }
    void TearDown() override { SetXlsReaderProgram(QString()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // The one sheet of a file, or a failure naming the reason.
    std::optional<QList<Sheet>> read(const QString& name, ReadError* error, const ReadLimits& limits = {})
    {
        return ReadDataFile(path(name), limits, error);
    }

    testenv::ScratchProgramFolder folder;
    QTemporaryDir dir;
};

// Lets expected tables be written as nested brace lists.
QList<QStringList> rows(std::initializer_list<QStringList> list)
{
    return QList<QStringList>(list);
}

}  // namespace

TEST_F(SheetReadTest, CommaSeparatedTextFollowsRfc4180InEveryEncoding)
{
    // The text mixes CRLF and bare LF line ends and has a blank line that yields no row. It also
    // has a quoted comma, doubled quotes and a quoted CRLF kept inside its field. There is an
    // unquoted and a quoted empty field, and a quote inside an unquoted field kept as a character.
    // A quoted part followed by text is joined to "xy", and the last line has no line end.
    const QString text = QStringLiteral("编号,名称,备注\r\n"
                                        "A1,\"螺丝, M6\",\"He said \"\"hi\"\"\"\r\n"
                                        "A2,\"two\r\nlines\",\n"
                                        "\n"
                                        "A3,,\"\"\r\n"
                                        "A4,a\"b,\"x\"y");
    const auto expected = rows({{"编号", "名称", "备注"},
                                {"A1", "螺丝, M6", "He said \"hi\""},
                                {"A2", "two\r\nlines", ""},
                                {"A3", "", ""},
                                {"A4", "a\"b", "xy"}});
    // The UTF-16 files start with their byte order marks, and the UTF-16 LE one ends in .txt.
    // UTF-8 is tried with and without a mark, and GB18030 is written without any.
    QStringEncoder utf16le(QStringEncoder::Utf16LE);
    QStringEncoder utf16be(QStringEncoder::Utf16BE);
    QStringEncoder gb("GB18030");
    // An encoder by this name needs Qt's ICU support; without it, the check stops the test rather
    // than letting it write wrong bytes.
    ASSERT_TRUE(gb.isValid());
    const struct {
        const char* name;
        QByteArray bytes;
    } encodings[] = {
        {"utf8.csv", text.toUtf8()},
        {"utf8bom.csv", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf16le.txt", "\xFF\xFE" + QByteArray(utf16le(text))},
        {"utf16be.csv", "\xFE\xFF" + QByteArray(utf16be(text))},
        {"gb18030.csv", QByteArray(gb(text))},
    };
    for (const auto& e : encodings) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(fixtures::WriteFile(path(QString::fromLatin1(e.name)), e.bytes));
        ReadError error;
        const auto sheets = read(QString::fromLatin1(e.name), &error);
        ASSERT_TRUE(sheets) << error.reason.toStdString();
        ASSERT_EQ(sheets->size(), 1);
        EXPECT_EQ(fixtures::Texts(sheets->first()), expected);
        // An empty field is no value; a quoted empty one is an empty text (both become NULL later).
        EXPECT_TRUE(sheets->first().rows[3][1].isEmpty());
        EXPECT_EQ(sheets->first().rows[3][2].kind, CellKind::Text);
        EXPECT_EQ(FieldNames(sheets->first()), QStringList({"编号", "名称", "备注"}));
    }
}

TEST_F(SheetReadTest, WorkbookOfAnotherSpreadsheetProgram)
{
    // Shared strings with runs and a phonetic guide, inline strings, a formula's string result,
    // a built-in and a custom date format, a time, a gap in the rows and cells without "r".
    const QByteArray shared = "<si><t>编号</t></si><si><r><t>名</t></r><r><rPr/><t>称</t></r><rPh><t>ming</t></rPh></si>"
                              "<si><t xml:space=\"preserve\"> lead</t></si><si><t>日期</t></si>";
    // xf 0 is general and xf 1 is built-in format 14, a date. xf 2 is a custom date, xf 3 a number
    // with quoted text, and xf 4 built-in format 21, a time. A cell's s attribute picks one of
    // them by index.
    const QByteArray styles = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/>"
                              "<numFmt numFmtId=\"165\" formatCode=\"&quot;Qty &quot;0.00\"/></numFmts>"
                              "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
                              "<xf numFmtId=\"165\"/><xf numFmtId=\"21\"/></cellXfs>";
    // Row 2's cells have no "r" and take their columns in order, and the absent row 3 reads as an
    // empty row. Row 4 leaves B empty, takes a formula's cached text, gives a boolean as 1 and
    // 0.75 of a day as 18:00:00. Its error cell adds nothing to the texts. Shared string 1 joins
    // its runs without the phonetic guide, and string 2 keeps its leading space.
    const QByteArray sheet =
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>3</v></c>"
        "<c r=\"D1\" t=\"inlineStr\"><is><t>数量</t></is></c></row>"
        "<row r=\"2\"><c t=\"inlineStr\"><is><t>A1</t></is></c><c t=\"s\"><v>2</v></c><c s=\"1\"><v>46143</v></c>"
        "<c s=\"3\"><v>12.5</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"str\"><f>CONCAT(\"A\",\"2\")</f><v>A2</v></c><c r=\"C4\" s=\"2\"><v>45351.5</v></c>"
        "<c r=\"D4\" t=\"b\"><v>1</v></c><c r=\"E4\" s=\"4\"><v>0.75</v></c><c r=\"F4\" t=\"e\"><v>#DIV/0!</v></c></row>";
    ASSERT_TRUE(fixtures::WriteXlsx(path(QStringLiteral("other.xlsx")), {{QStringLiteral("物品"), sheet}}, shared, styles));
    ReadError error;
    const auto sheets = read(QStringLiteral("other.xlsx"), &error);
    ASSERT_TRUE(sheets) << error.reason.toStdString();
    ASSERT_EQ(sheets->size(), 1);
    const Sheet& s = sheets->first();
    EXPECT_EQ(s.name, QStringLiteral("物品"));
    EXPECT_EQ(fixtures::Texts(s), rows({{"编号", "名称", "日期", "数量"},
                                        {"A1", " lead", "2026-05-01", "12.5"},
                                        {},
                                        {"A2", "", "2024-02-29 12:00:00", "1", "18:00:00"}}));
    // C2, in built-in format 14, reads as a date, while D2's quoted-text format stays a number.
    // C4, with a fraction, is a date-time, and E4 is a time.
    EXPECT_EQ(s.rows[1][2].kind, CellKind::Date);
    EXPECT_EQ(s.rows[1][3].kind, CellKind::Number);
    EXPECT_EQ(s.rows[3][2].kind, CellKind::DateTime);
    EXPECT_EQ(s.rows[3][4].kind, CellKind::Time);

    // The 1904 date system counts from 1904-01-01.
    ASSERT_TRUE(fixtures::WriteXlsx(path(QStringLiteral("mac.xlsx")), {{QStringLiteral("S"), "<row r=\"1\"><c s=\"1\"><v>0</v></c></row>"}},
                                    {}, styles, true));
    const auto mac = read(QStringLiteral("mac.xlsx"), &error);
    ASSERT_TRUE(mac) << error.reason.toStdString();
    EXPECT_EQ(mac->first().rows[0][0], Cell::fromDate(QDate(1904, 1, 1)));
}

TEST(SheetNumberFormats, DatesAreToldFromNumbersByTheirFormat)
{
    // Built-in ids decide by themselves when the code is empty; for id 164 the code decides.
    const struct {
        int id;
        const char* code;
        FormatShows shows;
    } cases[] = {
        {0, "", FormatShows::Number},       {2, "", FormatShows::Number},        {14, "", FormatShows::Date},
        {22, "", FormatShows::DateTime},    {20, "", FormatShows::Time},         {57, "", FormatShows::Date},
        {164, "0.00_)", FormatShows::Number}, {164, "yyyy/m/d", FormatShows::Date}, {164, "[$-804]yyyy\"年\"m\"月\"d\"日\"", FormatShows::Date},
        {164, "\"Day \"0", FormatShows::Number}, {164, "h:mm", FormatShows::Time},  {164, "[h]:mm:ss", FormatShows::Time},
        {164, "yyyy-mm-dd h:mm:ss;@", FormatShows::DateTime}, {164, "[Red]0.00;[Blue]-0.00", FormatShows::Number},
        {164, "#,##0.00\\ \"d\"", FormatShows::Number}, {164, "mmm-yy", FormatShows::Date},
        // LibreOffice writes its default format as a custom "General"; an exponent's "E" is no era
        // year, and quoted, escaped, bracketed or filler characters are no date letters.
        {164, "General", FormatShows::Number}, {164, "GENERAL", FormatShows::Number}, {164, "General\"件\"", FormatShows::Number},
        {164, "[$-804]General", FormatShows::Number}, {164, "0.000E+00", FormatShows::Number}, {164, "##0.0E-0", FormatShows::Number},
        {164, "0.00e+00", FormatShows::Number}, {164, "#,##0\\m", FormatShows::Number}, {164, "0_m", FormatShows::Number},
        {164, "0*d", FormatShows::Number}, {164, "0 \"days\"", FormatShows::Number}, {164, "[Blue]#,##0", FormatShows::Number},
        // "m" beside hours or before seconds is minutes.
        {164, "mm:ss", FormatShows::Time}, {164, "m:ss.0", FormatShows::Time}, {164, "[mm]:ss", FormatShows::Time},
        {164, "[m]", FormatShows::Time}, {164, "h:mm AM/PM", FormatShows::Time}, {164, "hh:mm dd/mm", FormatShows::DateTime},
        {164, "dd/mm hh:mm", FormatShows::DateTime}, {164, "mm/dd", FormatShows::Date}, {164, "m", FormatShows::Date},
        {164, "ge.m.d", FormatShows::Date}, {164, "yyyy-mm-dd\"E+\"", FormatShows::Date},
    };
    // A failure prints the id and the code of its case.
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyNumberFormat(c.id, QString::fromUtf8(c.code)), c.shows) << c.id << " " << c.code;
}

// Numbers in the custom formats other programs write keep being numbers: LibreOffice saves every
// default cell with a custom "General", and scientific or unit formats hold letters of dates.
TEST_F(SheetReadTest, CustomNumberFormatsTellNumbersFromDates)
{
    // Codes use &quot; because they sit inside an XML attribute.
    const struct {
        const char* code;  // as in styles.xml
        const char* value;
        Cell expected;
    } cases[] = {
        {"General", "12.5", Cell::fromNumber(12.5)},
        {"general", "100000", Cell::fromNumber(100000)},
        {"0.000E+00", "1234.5", Cell::fromNumber(1234.5)},
        {"General&quot;件&quot;", "3", Cell::fromNumber(3)},
        {"mm:ss", "0.0625", Cell::fromTime(QTime(1, 30))},
        {"yyyy\\-mm\\-dd", "46143", Cell::fromDate(QDate(2026, 5, 1))},
    };
    QByteArray formats, xfs, sheet;
    int row = 1;
    for (const auto& c : cases) {
        // Case n, counted from 1, gets format id 163 + n and style index n - 1, and that style is
        // the nth xf, which points at the same id. The first case, for example, uses id 164
        // through s="0".
        const QByteArray id = QByteArray::number(163 + row);
        formats += "<numFmt numFmtId=\"" + id + "\" formatCode=\"" + c.code + "\"/>";
        xfs += "<xf numFmtId=\"" + id + "\"/>";
        sheet += "<row r=\"" + QByteArray::number(row) + "\"><c s=\"" + QByteArray::number(row - 1) + "\"><v>" + c.value + "</v></c></row>";
        ++row;
    }
    const QByteArray styles = "<numFmts>" + formats + "</numFmts><cellXfs>" + xfs + "</cellXfs>";
    ASSERT_TRUE(fixtures::WriteXlsx(path(QStringLiteral("formats.xlsx")), {{QStringLiteral("S"), sheet}}, {}, styles));
    ReadError error;
    const auto sheets = read(QStringLiteral("formats.xlsx"), &error);
    ASSERT_TRUE(sheets) << error.reason.toStdString();
    const Sheet& s = sheets->first();
    // There is one single-cell row per case, in case order.
    ASSERT_EQ(s.rows.size(), std::size(cases));
    for (qsizetype i = 0; i < s.rows.size(); ++i) {
        ASSERT_EQ(s.rows[i].size(), 1);
        EXPECT_EQ(s.rows[i][0], cases[i].expected) << cases[i].code << ": " << s.rows[i][0].toText().toStdString();
    }
}

TEST_F(SheetReadTest, OpenDocumentSpreadsheet)
{
    // Repeated cells and rows, covered cells, several paragraphs, blanks by text:s, dates, a time,
    // a percentage, a boolean, and a million trailing empty rows that cost nothing.
    const QByteArray table =
        "<table:table table:name=\"客户\">"
        "<table:table-column table:number-columns-repeated=\"1024\"/>"
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>编号</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>名称</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>金额</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>日期</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell office:value-type=\"string\"><text:p>C1</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\"><text:p>line one</text:p><text:p>a<text:s text:c=\"3\"/>b, \"q\"</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"float\" office:value=\"1234.5678\"><text:p>1,234.57</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"date\" office:date-value=\"2026-05-01\"><text:p>05/01/26</text:p></table:table-cell>"
        "</table:table-row>"
        "<table:table-row table:number-rows-repeated=\"3\"><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>"
        "<table:table-row><table:table-cell table:number-columns-repeated=\"2\"/>"
        "<table:table-cell office:value-type=\"percentage\" office:value=\"0.25\"><text:p>25%</text:p></table:table-cell>"
        "<table:covered-table-cell/>"
        "<table:table-cell office:value-type=\"time\" office:time-value=\"PT13H05M09S\"><text:p>13:05:09</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\"><text:p>TRUE</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"date\" office:date-value=\"2026-05-01T08:30:00\"><text:p>x</text:p></table:table-cell>"
        "<table:table-cell table:number-columns-repeated=\"16000\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>"
        "</table:table><table:table table:name=\"Empty\"/>";
    // The header row has four cells, and the repeated row appears twice. The three rows of empty
    // cells give three empty rows, and the covered cell holds its place as an empty text. The
    // trailing 16,000 empty cells and the 1,048,000 empty rows add nothing.
    ASSERT_TRUE(fixtures::WriteOds(path(QStringLiteral("list.ods")), table));
    ReadError error;
    const auto sheets = read(QStringLiteral("list.ods"), &error);
    ASSERT_TRUE(sheets) << error.reason.toStdString();
    ASSERT_EQ(sheets->size(), 2);
    EXPECT_EQ(sheets->at(1).name, QStringLiteral("Empty"));
    const Sheet& s = sheets->first();
    EXPECT_EQ(s.name, QStringLiteral("客户"));
    // Paragraphs are joined with LF, and text:s c="3" gives three blanks. Values come from
    // office:value, not the shown "1,234.57". The percentage reads as 0.25 and the boolean as 1.
    EXPECT_EQ(fixtures::Texts(s), rows({{"编号", "名称", "金额", "日期"},
                                        {"C1", "line one\na   b, \"q\"", "1234.5678", "2026-05-01"},
                                        {"C1", "line one\na   b, \"q\"", "1234.5678", "2026-05-01"},
                                        {},
                                        {},
                                        {},
                                        {"", "", "0.25", "", "13:05:09", "1", "2026-05-01 8:30:00"}}));
    // The office:date-value makes the cell a Date even though its shown text differs.
    EXPECT_EQ(s.rows[1][3].kind, CellKind::Date);
}

TEST_F(SheetReadTest, ExcelWorkbookFromXlwt)
{
    QString why;
    // Without python3-xlwt the test fails rather than being skipped.
    if (!fixtures::WriteXlsWithXlwt(path(QStringLiteral("items.xls")), &why))
        FAIL() << "python3-xlwt (scripts/packages.txt) could not write the workbook: " << why.toStdString();
    // The same workbook under the WPS name.
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("items.xls")), path(QStringLiteral("items.et"))));
    // Both names must read as the same two-sheet workbook.
    for (const char* name : {"items.xls", "items.et"}) {
        ReadError error;
        const auto sheets = read(QString::fromLatin1(name), &error);
        ASSERT_TRUE(sheets) << name << ": " << error.reason.toStdString();
        ASSERT_EQ(sheets->size(), 2);
        EXPECT_EQ(sheets->at(0).name, QStringLiteral("物品"));
        EXPECT_EQ(sheets->at(1).name, QStringLiteral("Second"));
        EXPECT_EQ(fixtures::Texts(sheets->first()), rows({{"物品编号", "物品名称", "单价", "日期"},
                                                          {"X1", "螺丝 M6", "12.3456", "2026-05-01"},
                                                          {"X2", "He said \"hi\", then left", "0"},
                                                          {"X3", "", "7", "2024-02-29"}}));
        EXPECT_EQ(sheets->first().rows[1][3].kind, CellKind::Date);
    }
    // The cell limit counts the whole workbook (4 x 4 cells, then 1), not each sheet alone: a file
    // of many sheets each under the limit must not fill the memory.
    ReadLimits limits;
    limits.maxCells = 16;
    ReadError error;
    // With 16 cells allowed, the 17-cell workbook is refused with the tooManyCells reason.
    EXPECT_FALSE(read(QStringLiteral("items.xls"), &error, limits)) << "17 cells read with a limit of 16";
    EXPECT_EQ(error.reason, ReadReason::tooManyCells(16));
    // With 17 allowed it reads, so the limit is the largest count accepted.
    limits.maxCells = 17;
    EXPECT_TRUE(read(QStringLiteral("items.xls"), &error, limits)) << error.reason.toStdString();
}

TEST_F(SheetReadTest, DamagedFilesGiveAReasonNeverACrashOrAHang)
{
    // A good workbook to damage.
    const QByteArray goodSheet = "<row r=\"1\"><c t=\"inlineStr\"><is><t>a</t></is></c></row>";
    ASSERT_TRUE(fixtures::WriteXlsx(path(QStringLiteral("good.xlsx")), {{QStringLiteral("S"), goodSheet}}, {}, {}));
    // The bytes of a valid workbook, to be cut short below.
    const QByteArray good = fixtures::ReadFile(path(QStringLiteral("good.xlsx")));
    // Over 200 bytes, so that half of it, or all but 30 bytes, still leaves a cut file rather than
    // nothing.
    ASSERT_GT(good.size(), 200);
    // Filled by a fixed formula, so the garbage is the same bytes on each run.
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) % 251);
    // The billion laughs: entities that expand to gigabytes.
    QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lollollollollollollollollollol\">";
    // Each entity from lol1 to lol9 repeats the one before ten times, so lol9 stands for 10^9
    // copies of lol's 30 characters, about 30 billion characters. The expected reason names the
    // document type.
    for (int i = 1; i < 10; ++i)
        bomb += "<!ENTITY lol" + QByteArray::number(i) + " \"" + QByteArray("&lol" + (i > 1 ? QByteArray::number(i - 1) : QByteArray()) + ";").repeated(10) + "\">";
    bomb += "]><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&lol9;</t></si></sst>";
    // A minimal package written part by part: the workbook, its relations, the bomb as shared
    // strings and an empty sheet.
    ASSERT_TRUE(fixtures::WriteZip(path(QStringLiteral("bomb.xlsx")),
                                   {{QStringLiteral("xl/workbook.xml"), "<workbook><sheets><sheet name=\"S\" r:id=\"rId1\" xmlns:r=\"r\"/></sheets></workbook>"},
                                    {QStringLiteral("xl/_rels/workbook.xml.rels"),
                                     "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\" Type=\"x/worksheet\"/>"
                                     "<Relationship Id=\"rId2\" Target=\"sharedStrings.xml\" Type=\"x/sharedStrings\"/></Relationships>"},
                                    {QStringLiteral("xl/sharedStrings.xml"), bomb},
                                    {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData/></worksheet>"}}));
    // A zip bomb: a part that unpacks far beyond the cap.
    ASSERT_TRUE(fixtures::WriteXlsx(path(QStringLiteral("zipbomb.xlsx")),
                                    {{QStringLiteral("S"), "<row r=\"1\"><c><v>1</v></c></row>" + QByteArray(3 << 20, ' ')}}, {}, {}));
    // Repeat counts whose sum passes the largest integer must not wrap past the limits.
    const QByteArray valueCell = "<table:table-cell office:value-type=\"float\" office:value=\"1\"/>";
    ASSERT_TRUE(fixtures::WriteOds(path(QStringLiteral("columnsrepeated.ods")),
                                   "<table:table table:name=\"T\"><table:table-row>"
                                   "<table:table-cell table:number-columns-repeated=\"9223372036854775807\"/>" + valueCell
                                       + "</table:table-row></table:table>"));
    ASSERT_TRUE(fixtures::WriteOds(path(QStringLiteral("columnssum.ods")),
                                   "<table:table table:name=\"T\"><table:table-row>"
                                   + QByteArray("<table:table-cell table:number-columns-repeated=\"5000000000000000000\"/>").repeated(2)
                                   + valueCell + "</table:table-row></table:table>"));
    ASSERT_TRUE(fixtures::WriteOds(path(QStringLiteral("rowsrepeated.ods")),
                                   "<table:table table:name=\"T\"><table:table-row table:number-rows-repeated=\"9223372036854775807\">"
                                   "<table:table-cell/></table:table-row><table:table-row>" + valueCell + "</table:table-row></table:table>"));
    ASSERT_TRUE(fixtures::WriteOds(path(QStringLiteral("rowssum.ods")),
                                   "<table:table table:name=\"T\">"
                                   + QByteArray("<table:table-row table:number-rows-repeated=\"5000000000000000000\"><table:table-cell/></table:table-row>").repeated(2)
                                   + "<table:table-row>" + valueCell + "</table:table-row></table:table>"));
    // Blanks written as <text:s text:c="n"/> multiply a few bytes into much text: a cell takes
    // no more than a spreadsheet cell holds, a workbook no more than its part could hold.
    auto blanksCell = [](int elements) -> QByteArray {
        return "<table:table-cell office:value-type=\"string\"><text:p>"
               + QByteArray("<text:s text:c=\"10000\"/>").repeated(elements) + "</text:p></table:table-cell>";
    };
    // Four elements make 40,000 blanks in one cell, refused as a damaged text:s.
    ASSERT_TRUE(fixtures::WriteOds(path(QStringLiteral("cellblanks.ods")),
                                   "<table:table table:name=\"T\"><table:table-row>" + blanksCell(4) + "</table:table-row></table:table>"));
    // Forty cells of 30,000 blanks give 1,200,000 characters, over the 1,048,576 bytes of
    // small.maxPartBytes, so the reason is the 1 MB limit.
    ASSERT_TRUE(fixtures::WriteOds(path(QStringLiteral("workbookblanks.ods")),
                                   "<table:table table:name=\"T\"><table:table-row>" + blanksCell(3).repeated(40)
                                       + "</table:table-row></table:table>"));
    // The 2,000,000 repeated rows pass the 1048576-row limit.
    ASSERT_TRUE(fixtures::WriteOds(path(QStringLiteral("rows.ods")),
                                   "<table:table table:name=\"T\"><table:table-row table:number-rows-repeated=\"2000000\">"
                                   "<table:table-cell office:value-type=\"float\" office:value=\"1\"/></table:table-row></table:table>"));
    // Only two cells are stored, at the first and the last row of column XFD, yet the reason is
    // the cell limit. The grid they span, 16,384 × 1,048,576 cells, is what counts.
    ASSERT_TRUE(fixtures::WriteXlsx(path(QStringLiteral("far.xlsx")),
                                    {{QStringLiteral("S"), "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row><row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"}},
                                    {}, {}));
    // Two sheets each below the cell limit, together above it: the limit holds for the workbook.
    QByteArray wideRows;
    // XFD is column 16384, so each sheet spans 40 × 16,384 = 655,360 cells, under 1,000,000; the
    // two sheets together span 1,310,720.
    for (int r = 1; r <= 40; ++r)
        wideRows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"><v>1</v></c></row>";
    ASSERT_TRUE(fixtures::WriteXlsx(path(QStringLiteral("twosheets.xlsx")), {{QStringLiteral("A"), wideRows}, {QStringLiteral("B"), wideRows}}, {}, {}));
    // The cell refers to shared string 7 in a workbook that has no shared strings.
    ASSERT_TRUE(fixtures::WriteXlsx(path(QStringLiteral("badref.xlsx")), {{QStringLiteral("S"), "<row><c t=\"s\"><v>7</v></c></row>"}}, {}, {}));
    // A zip with only a mimetype entry and no content.xml.
    ASSERT_TRUE(fixtures::WriteZip(path(QStringLiteral("nocontent.ods")), {{QStringLiteral("mimetype"), "x"}}));

    // Parts up to 1 MB (1 << 20 bytes) and a million cells keep the damaged files small. For
    // commas.csv, 600 lines of 2,000 commas are 2,001 fields each, 1,200,600 cells in all.
    ReadLimits small;
    small.maxPartBytes = 1 << 20;
    small.maxCells = 1'000'000;
    const struct {
        const char* name;
        QByteArray bytes;  // empty: the file is already written above
        const char* reasonHas;
    } cases[] = {
        {"empty.csv", QByteArray(), "empty"},
        {"empty.xlsx", QByteArray(), "empty"},
        {"empty.ods", QByteArray(), "empty"},
        {"empty.xls", QByteArray(), "empty"},
        {"truncated.xlsx", good.left(good.size() / 2), "not a valid workbook"},
        {"truncated.ods", good.left(good.size() - 30), "not a valid workbook"},
        {"garbage.xlsx", garbage, "not a valid workbook"},
        {"garbage.ods", garbage, "not a valid workbook"},
        {"garbage.xls", garbage, "cannot be read"},
        {"garbage.et", garbage.left(600), "cannot be read"},
        {"openquote.csv", "a,b\r\n1,\"never closed\r\n2,3\r\n", "line 2"},
        {"bomb.xlsx", "", "document type"},
        {"zipbomb.xlsx", "", "more than 1 MB"},
        {"rows.ods", "", "more than 1048576 rows"},
        {"columnsrepeated.ods", "", "more than 16384 columns"},
        {"columnssum.ods", "", "more than 16384 columns"},
        {"rowsrepeated.ods", "", "more than 1048576 rows"},
        {"rowssum.ods", "", "more than 1048576 rows"},
        {"cellblanks.ods", "", "damaged: text:s"},
        {"workbookblanks.ods", "", "more than 1 MB"},
        {"far.xlsx", "", "more than 1000000 cells"},
        {"twosheets.xlsx", "", "more than 1000000 cells"},
        {"commas.csv", QByteArray(2000, ',').append("\r\n").repeated(600), "more than 1000000 cells"},
        {"badref.xlsx", "", "shared string 7"},
        {"nocontent.ods", "", "content.xml"},
        {"list.docx", "PK", "cannot be imported: list.docx"},
        {"missing.csv", "-", "cannot be opened"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(c.name);
        // "-" means no file at all, and a null QByteArray writes an empty file. A non-null empty
        // "" leaves the file written above, and anything else is written as given.
        if (c.bytes == "-") {
            // never written
        } else if (c.bytes.isNull()) {
            ASSERT_TRUE(fixtures::WriteFile(path(name), QByteArray()));
        } else if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(fixtures::WriteFile(path(name), c.bytes));
        }
        ReadError error;
        // Every case is read with the small limits.
        const auto sheets = read(name, &error, small);
        EXPECT_FALSE(sheets);
        EXPECT_TRUE(error.reason.contains(QString::fromLatin1(c.reasonHas))) << error.reason.toStdString();
        // The wizard's message: failimportselfile, then the reason.
        EXPECT_TRUE(OpenFailureText(error).startsWith(QStringLiteral("The selected data source cannot be opened: ")));
    }
    // Within the usual limits a cell of 400,000 times 10,000 blanks (8 GB of text) is refused too.
    ASSERT_TRUE(fixtures::WriteOds(path(QStringLiteral("manyblanks.ods")),
                                   "<table:table table:name=\"T\"><table:table-row>" + blanksCell(400'000) + "</table:table-row></table:table>"));
    ReadError error;
    EXPECT_FALSE(read(QStringLiteral("manyblanks.ods"), &error));
    EXPECT_TRUE(error.reason.contains(QStringLiteral("damaged: text:s"))) << error.reason.toStdString();
}

// A duration of a day or more, or a negative one, is no time of day: it keeps its hours as text.
TEST_F(SheetReadTest, OpenDocumentDurationsKeepTheirHours)
{
    // Fractions of a second are dropped, so 59.5 seconds read as 59, and 75 minutes carry into the
    // hour, so 10 h 75 min reads as 11:15. Twenty-four hours or more, or a negative sign, give
    // text with the full hour count.
    const struct {
        const char* value;
        Cell expected;
    } cases[] = {
        {"PT13H05M09S", Cell::fromTime(QTime(13, 5, 9))},
        {"PT00H00M00S", Cell::fromTime(QTime(0, 0))},
        {"PT23H59M59.5S", Cell::fromTime(QTime(23, 59, 59))},
        {"PT24H00M00S", Cell::fromText(QStringLiteral("24:00:00"))},
        {"PT25H00M00S", Cell::fromText(QStringLiteral("25:00:00"))},
        {"PT838H59M59S", Cell::fromText(QStringLiteral("838:59:59"))},
        {"-PT01H30M00S", Cell::fromText(QStringLiteral("-1:30:00"))},
        {"PT10H75M00S", Cell::fromTime(QTime(11, 15))},
    };
    QByteArray rowsXml;
    for (const auto& c : cases)
        rowsXml += QByteArray("<table:table-row><table:table-cell office:value-type=\"time\" office:time-value=\"") + c.value
                   + "\"><text:p>shown</text:p></table:table-cell></table:table-row>";
    ASSERT_TRUE(fixtures::WriteOds(path(QStringLiteral("durations.ods")), "<table:table table:name=\"T\">" + rowsXml + "</table:table>"));
    ReadError error;
    const auto sheets = read(QStringLiteral("durations.ods"), &error);
    ASSERT_TRUE(sheets) << error.reason.toStdString();
    const Sheet& s = sheets->first();
    ASSERT_EQ(s.rows.size(), std::size(cases));
    for (qsizetype i = 0; i < s.rows.size(); ++i)
        EXPECT_EQ(s.rows[i].value(0), cases[i].expected) << cases[i].value << ": " << s.rows[i].value(0).toText().toStdString();
}

TEST_F(SheetReadTest, SourceStringsOpenOnceAndOnlyForKnownKinds)
{
    ASSERT_TRUE(fixtures::WriteFile(path(QStringLiteral("a.csv")), "x,y\r\n1,2\r\n"));
    ASSERT_TRUE(fixtures::WriteFile(path(QStringLiteral("a.dbf")), "x"));
    // An unknown extension, or a name without one, gets no connection string.
    EXPECT_TRUE(ConnectionStringForFile(path(QStringLiteral("a.dbf"))).isEmpty());
    EXPECT_TRUE(ConnectionStringForFile(path(QStringLiteral("a"))).isEmpty());
    // Letter case of the extension does not matter: a.CSV gets a connection string.
    const QString connection = ConnectionStringForFile(path(QStringLiteral("a.CSV")));
    EXPECT_FALSE(connection.isEmpty());

    ImportSource source;
    ReadError error;
    ASSERT_TRUE(source.open(ConnectionStringForFile(path(QStringLiteral("a.csv"))), &error)) << error.reason.toStdString();
    // The first open reports that it opened anew.
    EXPECT_TRUE(source.reopened());
    // A text file is one table, named by the file's base name.
    EXPECT_EQ(source.tableNames(), QStringList{QStringLiteral("a")});
    // The same string again keeps what is open, even when the file changed meanwhile.
    ASSERT_TRUE(fixtures::WriteFile(path(QStringLiteral("a.csv")), "changed\r\n"));
    // The same string again reports no reopen, and the table still has the old header x, y, though
    // the file now holds "changed".
    ASSERT_TRUE(source.open(source.connectionString(), &error));
    EXPECT_FALSE(source.reopened());
    const Sheet* table = source.openTable(QStringLiteral("a"), &error);
    ASSERT_TRUE(table);
    EXPECT_EQ(FieldNames(*table), QStringList({"x", "y"}));
    // A table the source does not have gives null.
    EXPECT_FALSE(source.openTable(QStringLiteral("b"), &error));
    // A data source that is not configured: a reason, nothing stays open.
    EXPECT_FALSE(source.open(QStringLiteral("DSN=no_such_source;UID=x"), &error));
    EXPECT_FALSE(source.isOpen());
    EXPECT_FALSE(error.reason.isEmpty());
}

TEST_F(SheetReadTest, OdbcDataSourcesAndConnectionStrings)
{
    // A database file reached through its ODBC driver: SQLite's, written here with Qt's SQLite driver.
    const QString file = path(QStringLiteral("source.db"));
    {
        // A named connection leaves Qt's default connection untouched. The inner block ends the
        // database and query objects before removeDatabase, which Qt expects.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table items (code text, name text, price double, memo text)")));
        // A1 has a NULL memo and A2 an empty one; the expected texts show both as "".
        ASSERT_TRUE(q.exec(QStringLiteral("insert into items values ('A1', '螺丝, \"M6\"', 12.3456, null), ('A2', 'two\nlines', 0, '')")));
        // The view must be listed as a table too.
        ASSERT_TRUE(q.exec(QStringLiteral("create view cheap as select code from items where price < 1")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));

    // A user data source naming it, as the wizard's dialog lists them.
    // (unixODBC reads user data sources from $HOME/.odbc.ini, or the file $ODBCINI names.)
    const QString odbcIni = path(QStringLiteral(".odbc.ini"));
    // The user data source names the SQLite3 ODBC driver and the database file just written.
    ASSERT_TRUE(fixtures::WriteFile(odbcIni, "[songda_items]\nDescription=Items for the import test\nDriver=SQLite3\nDatabase="
                                                 + file.toUtf8() + "\n"));
    // HOME is kept to be restored; ODBCINI and HOME both point at the temporary folder, so the
    // file is found either way.
    const QByteArray home = qgetenv("HOME");
    qputenv("ODBCINI", odbcIni.toLocal8Bit());
    qputenv("HOME", dir.path().toLocal8Bit());
    const QStringList sources = OdbcSource::DataSources();
    // An entry reads as the name, " - ", then either the driver or the description.
    EXPECT_TRUE(sources.contains(QStringLiteral("songda_items - SQLite3"))
                || sources.contains(QStringLiteral("songda_items - Items for the import test")))
        << sources.join(u'|').toStdString();

    // Both the direct driver string and the DSN taken from a list entry must reach the same
    // tables. Only the part before " - " matters for the DSN, as the "x" shows.
    for (const QString& connection : QStringList{QStringLiteral("Driver=SQLite3;Database=") + file + QStringLiteral(";"),
                                      OdbcSource::ConnectionStringForDataSource(QStringLiteral("songda_items - x"))}) {
        SCOPED_TRACE(connection.toStdString());
        ImportSource source;
        ReadError error;
        ASSERT_TRUE(source.open(connection, &error)) << error.reason.toStdString();
        EXPECT_TRUE(source.tableNames().contains(QStringLiteral("items"))) << source.tableNames().join(u'|').toStdString();
        EXPECT_TRUE(source.tableNames().contains(QStringLiteral("cheap")));
        const Sheet* items = source.openTable(QStringLiteral("items"), &error);
        ASSERT_TRUE(items) << error.reason.toStdString();
        EXPECT_EQ(fixtures::Texts(*items), rows({{"code", "name", "price", "memo"}, {"A1", "螺丝, \"M6\"", "12.3456", ""}, {"A2", "two\nlines", "0", ""}}));
        // rows[1] is A1: its NULL memo is an empty cell, and its price reads as a number.
        EXPECT_TRUE(items->rows[1][3].isEmpty());
        EXPECT_EQ(items->rows[1][2].kind, CellKind::Number);
        // A name the source did not list never reaches a statement.
        EXPECT_FALSE(source.openTable(QStringLiteral("items] where 1=0; drop table items; --"), &error));
        // A view the source listed opens like a table.
        EXPECT_TRUE(source.openTable(QStringLiteral("cheap"), &error));
    }
    // The environment is put back for the tests that follow.
    qunsetenv("ODBCINI");
    qputenv("HOME", home);

    // A desktop database file goes to the mdbtools driver; a damaged one is refused with a reason.
    const QString mdb = path(QStringLiteral("old.MDB"));
    // The upper-case .MDB extension still goes to the MDBTools driver.
    EXPECT_TRUE(ConnectionStringForFile(mdb).startsWith(QStringLiteral("Driver={MDBTools};DBQ=")));
    // 4096 bytes of 'x' are no database file.
    ASSERT_TRUE(fixtures::WriteFile(mdb, QByteArray(4096, 'x')));
    ImportSource source;
    ReadError error;
    EXPECT_FALSE(source.open(ConnectionStringForFile(mdb), &error));
    EXPECT_FALSE(error.reason.isEmpty());
}

// A source whose driver fails while the rows are fetched (here SQLite's integer overflow in the
// second row, read row by row) is refused with the driver's reason, not taken as a shorter table.
TEST_F(SheetReadTest, OdbcSourceFailingMidwayIsRefused)
{
    const QString file = path(QStringLiteral("broken.db"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table items (code text, n integer)")));
        // The second row holds the smallest 64-bit integer, written as -9223372036854775807 - 1.
        // Its abs does not fit, which SQLite reports as an integer overflow when that row is
        // stepped.
        ASSERT_TRUE(q.exec(QStringLiteral("insert into items values ('A1', 1), ('A2', -9223372036854775807 - 1), ('A3', 3)")));
        ASSERT_TRUE(q.exec(QStringLiteral("create view overflowing as select code, abs(n) as n from items")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    ImportSource source;
    ReadError error;
    // StepAPI=1 has the driver fetch row by row, so the failure comes after a good first row.
    ASSERT_TRUE(source.open(QStringLiteral("Driver=SQLite3;Database=") + file + QStringLiteral(";StepAPI=1;"), &error))
        << error.reason.toStdString();
    const Sheet* items = source.openTable(QStringLiteral("items"), &error);
    ASSERT_TRUE(items) << error.reason.toStdString();
    // The table itself reads all three rows.
    EXPECT_EQ(RecordCount(*items), 3);
    const Sheet* broken = source.openTable(QStringLiteral("overflowing"), &error);
    // The message reads the table only when the check fails, that is, when a table did come back.
    EXPECT_FALSE(broken) << RecordCount(*broken) << " rows taken";
    EXPECT_TRUE(error.reason.contains(QStringLiteral("overflow"))) << error.reason.toStdString();
}

// A name or path holding the separators of a connection string goes in braces with its closing
// braces doubled, so the driver reads the whole of it and nothing after it.
TEST(OdbcConnectionStrings, SeparatorsInNamesAndPathsAreBraced)
{
    const struct {
        QString name;
        QString expected;
    } sources[] = {
        {QStringLiteral("items - the item list"), QStringLiteral("DSN=items;")},
        {QStringLiteral("a;b - x"), QStringLiteral("DSN={a;b};")},
        {QStringLiteral("a}b;c"), QStringLiteral("DSN={a}}b;c};")},
        {QStringLiteral("x}"), QStringLiteral("DSN={x}}};")},
    };
    // A list entry's part before " - " is the DSN, so "items - the item list" gives DSN=items
    // without braces. A ";" forces braces and a "}" inside is doubled, so "x}" becomes {x}}}.
    for (const auto& c : sources)
        EXPECT_EQ(OdbcSource::ConnectionStringForDataSource(c.name), c.expected) << c.name.toStdString();
    // A plain path goes unbraced; one holding ";" and "}" is braced, with the "}" doubled.
    EXPECT_EQ(OdbcSource::ConnectionStringForMdb(QStringLiteral("/data/plain.mdb")), QStringLiteral("Driver={MDBTools};DBQ=/data/plain.mdb;"));
    EXPECT_EQ(OdbcSource::ConnectionStringForMdb(QStringLiteral("/data/a;b}.mdb")), QStringLiteral("Driver={MDBTools};DBQ={/data/a;b}}.mdb};"));
}
