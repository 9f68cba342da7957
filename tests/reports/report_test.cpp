// The report engine: templates read from and written to XML, expressions and their formats, the
// layout of bands on pages (breaks, headers and footers, summary, page numbers, page subtotals)
// and the real outputs (PDF files, PNG images, a PDF printer).
#include "reports/report_renderer.h"
#include "reports/report_template.h"
#include "reports/report_variables.h"

#include <QColor>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace reports;

namespace {

// Gives each test a complete document: the XML declaration plus a report root named "t" around the
// body, so a case only needs to spell out the inner elements.
QByteArray wrap(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"t\">" + body + "</report>";
}

ReportTemplate parseOk(const QByteArray& xml)
{
    // A failed parse is recorded as a non-fatal failure that carries the parser's own message, so
    // a case that breaks the template shows why and not only that it did.
    LoadResult r = parseTemplate(xml);
    EXPECT_TRUE(r.report.has_value()) << r.error.toStdString();
    // On failure a default-constructed template comes back, so the caller keeps running and its
    // own assertions then fail on the empty template.
    return r.report.value_or(ReportTemplate{});
}

// A4 with 10 mm margins: title 20, page header 10, rows of 10 on "Lines", footer 10, summary 15.
// The first page has room for 23 rows (40..270 above the footer at 277), later pages for 25.
const QByteArray kNoteXml = wrap(R"(
  <page paper="A4" left="10" top="10" right="10" bottom="10"/>
  <subtotal name="PageQty" dataset="Lines" field="Qty" scope="page"/>
  <subtotal name="TotalQty" field="Qty" scope="report"/>
  <band type="ReportTitle" height="20">
    <text x="0" y="0" width="190" height="10" size="16" bold="1" align="center">送货单 [VoucherNO]</text>
  </band>
  <band type="PageHeader" height="10">
    <text x="0" y="0" width="100" height="10" frame="ltrb">品名</text>
  </band>
  <band type="MasterData" height="10" dataset="Lines">
    <text x="0" y="0" width="20" height="10">[Line#]</text>
    <text x="20" y="0" width="80" height="10">[Name]</text>
    <text x="100" y="0" width="40" height="10" align="right" format="number" decimals="2">[Lines.Qty]</text>
  </band>
  <band type="PageFooter" height="10">
    <text x="0" y="0" width="100" height="10" format="number" decimals="0">小计 [PageQty]</text>
    <text x="100" y="0" width="90" height="10" align="right">第[Page#]页/共[TotalPages#]页</text>
  </band>
  <band type="ReportSummary" height="15">
    <text x="0" y="0" width="190" height="15" format="number" decimals="1">合计 [TotalQty] 末行 [Lines.Name]</text>
  </band>
)");

TableReportData makeLines(int count)
{
    // Row i has Name "货品i" and Qty i as a double, so the Qty of any run of rows is an arithmetic
    // sum: rows 24 to 48 add up to (24 + 48) * 25 / 2 = 900.
    TableReportData d(QStringLiteral("Lines"), {QStringLiteral("Name"), QStringLiteral("Qty")});
    for (int i = 1; i <= count; ++i)
        d.addRow({QStringLiteral("货品%1").arg(i), double(i)});
    return d;
}

// Lays out kNoteXml over the given number of rows; with no lookup given, only VoucherNO is
// answered.
RenderedReport layoutNote(int rows, VariableLookup vars = {})
{
    // The template and the table are kept in function statics, so they stay alive after the
    // return; each call replaces whatever the previous call left in them.
    static ReportTemplate t;
    t = parseOk(kNoteXml);
    static std::unique_ptr<TableReportData> data;
    data = std::make_unique<TableReportData>(makeLines(rows));
    ReportInput in;
    in.dataSources = {data.get()};
    // An empty VariableLookup converts to false, which selects the default text lookup; it matches
    // VoucherNO in any case and gives "XS-001", and gives empty text for every other name.
    in.variables = vars ? vars : textVariables([](const QString& name) {
        return name.compare(QLatin1String("VoucherNO"), Qt::CaseInsensitive) == 0 ? QStringLiteral("XS-001") : QString();
    });
    return layoutReport(t, in);
}

// Returns the items of one band kind in the order the page holds them; the pointers point into
// page.items and are valid only while that page lives unchanged.
QList<const PageItem*> itemsOf(const RenderedPage& page, ReportBand::Kind band)
{
    QList<const PageItem*> out;
    for (const PageItem& i : page.items) {
        if (i.band == band)
            out.append(&i);
    }
    return out;
}

int countPdfPages(const QByteArray& pdf)
{
    // The negative lookahead keeps "/Type /Pages", the page tree node, out of the count, so a
    // three-page file gives 3 and not 4.
    static const QRegularExpression re(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    // Latin-1 maps each byte to exactly one character, so binary stream data cannot make the
    // conversion fail before the search.
    return int(QString::fromLatin1(pdf).count(re));
}

// Builds a ValueFormat in one expression for the case tables; the defaults are two decimals, no
// thousands separator, no hiding of zero and no pattern.
ValueFormat fmt(ValueFormat::Kind kind, int decimals = 2, bool thousands = false, bool hideZero = false, QString pattern = {})
{
    ValueFormat f;
    f.kind = kind;
    f.decimals = decimals;
    f.thousands = thousands;
    f.hideZero = hideZero;
    f.pattern = std::move(pattern);
    return f;
}

QByteArray readFile(const QString& name)
{
    QFile f(name);
    // A file that cannot be opened gives an empty array, so a missing output shows up as failed
    // content checks on that array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// ---- templates ----------------------------------------------------------------------------

TEST(ReportTemplateXml, ReadsEveryPartOfATemplate)
{
    // Every element kind and most attributes appear once here, so each read-back below checks one
    // attribute's path from XML into the template.
    const ReportTemplate t = parseOk(wrap(R"(
      <page width="241" height="140" orientation="landscape" left="5" top="6" right="7" bottom="8"/>
      <subtotal name="S" dataset="D" field="Amount" scope="report"/>
      <band type="MasterData" height="7.5" dataset="D">
        <text x="1" y="2" width="30" height="5" font="SimSun" size="9" bold="yes" italic="1" underline="true"
              color="#ff0000" align="right" valign="bottom" wrap="1" frame="lb" frameWidth="0.3" fill="#eeeeee"
              format="number" decimals="3" thousands="1" hideZero="1">金额 [Amount]</text>
        <line x="0" y="7" width="100" height="0" lineWidth="0.5" color="#0000ff"/>
        <rect x="1" y="1" width="10" height="4" fill="#00ff00"/>
        <picture x="50" y="0" width="20" height="20" variable="Photograph" file="logo.png" keepAspect="0"/>
      </band>
    )"));
    EXPECT_EQ(t.page.width, 241);
    EXPECT_EQ(t.page.height, 140);
    EXPECT_TRUE(t.page.landscape);
    // With landscape set, pageWidth() gives the stored height, 140 for this 241 x 140 page; the
    // small-page layout test relies on the same swap.
    EXPECT_EQ(t.page.pageWidth(), 140);
    EXPECT_EQ(t.page.marginBottom, 8);
    ASSERT_EQ(t.subtotals.size(), 1);
    EXPECT_EQ(t.subtotals[0].scope, ReportSubtotal::Scope::Report);
    EXPECT_EQ(t.subtotals[0].field, QStringLiteral("Amount"));
    ASSERT_EQ(t.bands.size(), 1);
    const ReportBand& b = t.bands[0];
    EXPECT_EQ(b.height, 7.5);
    EXPECT_EQ(b.dataSet, QStringLiteral("D"));
    ASSERT_EQ(b.objects.size(), 4);
    const ReportObject& text = b.objects[0];
    EXPECT_EQ(text.text, QStringLiteral("金额 [Amount]"));
    EXPECT_EQ(text.style.fontFamily, QStringLiteral("SimSun"));
    // "yes", "1" and "true" are all accepted as true, one spelling per attribute.
    EXPECT_TRUE(text.style.bold && text.style.italic && text.style.underline && text.style.wordWrap);
    EXPECT_EQ(text.style.color, QColor(255, 0, 0));
    // The horizontal and the vertical attribute end up combined in the single alignment flag set.
    EXPECT_EQ(text.style.align, Qt::AlignRight | Qt::AlignBottom);
    EXPECT_EQ(text.style.frame, QStringLiteral("lb"));
    EXPECT_EQ(text.format.kind, ValueFormat::Kind::Number);
    EXPECT_EQ(text.format.decimals, 3);
    EXPECT_TRUE(text.format.thousands && text.format.hideZero);
    EXPECT_EQ(b.objects[1].kind, ReportObject::Kind::Line);
    EXPECT_EQ(b.objects[1].lineWidth, 0.5);
    EXPECT_EQ(b.objects[2].fillColor, QColor(0, 255, 0));
    EXPECT_EQ(b.objects[3].variable, QStringLiteral("Photograph"));
    EXPECT_EQ(b.objects[3].file, QStringLiteral("logo.png"));
    // keepAspect="0" reads as false; the rendering test leaves it out, and there the logo's box
    // has the same aspect as the image.
    EXPECT_FALSE(b.objects[3].keepAspect);
}

TEST(ReportTemplateXml, WritesWhatItReadsAndFileRoundTrip)
{
    // In the parsed note, bands[0] is the title, bands[2] the master data band, and objects[1] of
    // that band is the [Name] text.
    ReportTemplate t = parseOk(kNoteXml);
    t.bands[2].objects[1].style.fill = QColor(10, 20, 30);
    // Markup characters, quotes, a newline and CJK text must survive the round trip through
    // templateToXml.
    t.bands[2].objects[1].text = QStringLiteral("a < b & \"c\"\n第二行");
    t.bands[0].objects[0].format = fmt(ValueFormat::Kind::Date, 2, false, false, QStringLiteral("yyyy年M月d日"));
    t.page.landscape = true;
    // Writing and then reading back must give a template equal to the changed one, format pattern
    // and landscape flag included.
    const ReportTemplate again = parseOk(templateToXml(t));
    EXPECT_EQ(again, t);

    QTemporaryDir dir;
    // A non-ASCII file name exercises the save and load path with a Unicode path.
    const QString file = dir.filePath(QStringLiteral("标准送货单.fr3"));
    ASSERT_TRUE(saveTemplate(t, file));
    LoadResult loaded = loadTemplate(file);
    ASSERT_TRUE(loaded.report) << loaded.error.toStdString();
    // A template loaded from a file records the absolute folder it came from; that folder is what
    // picture files are resolved against.
    EXPECT_EQ(loaded.report->folder, QDir(dir.path()).absolutePath());
    // The folder is cleared before the comparison because t, parsed from memory, has an empty
    // folder.
    loaded.report->folder.clear();
    EXPECT_EQ(*loaded.report, t);
}

TEST(ReportTemplateXml, RefusesFaultyTemplatesNamingTheFault)
{
    // Each case pairs a faulty document with a fragment its error message must contain; NaN
    // values, an unknown child element, mixed content inside a text and an unclosed root all have
    // to be refused.
    const struct {
        QByteArray xml;
        const char* expected;
    } cases[] = {
        {"not xml at all", "line"},
        {"<?xml version=\"1.0\"?><form/>", "<report>"},
        {wrap("<script>DeleteFile('x')</script>"), "unknown element <script>"},
        {wrap("<band type=\"MasterData\" height=\"5\" dataset=\"D\"><script/></band>"), "unknown element <script> in a band"},
        {wrap("<band type=\"Detail\" height=\"5\"/>"), "unknown band type"},
        {wrap("<band type=\"MasterData\" height=\"5\"/>"), "needs a dataset"},
        {wrap("<band type=\"PageHeader\" height=\"abc\"/>"), "height"},
        {wrap("<page width=\"210\" height=\"297\" left=\"150\" right=\"70\"/>"), "margins"},
        {wrap("<page paper=\"A9\"/>"), "unknown paper"},
        {wrap("<page width=\"1500\"/>"), "width"},
        {wrap("<page orientation=\"sideways\"/>"), "orientation"},
        {wrap("<subtotal name=\"S\"/>"), "needs a name and a field"},
        {wrap("<band type=\"PageHeader\" height=\"5\"><text color=\"notacolour\">x</text></band>"), "colour"},
        {wrap("<band type=\"PageHeader\" height=\"5\"><text frame=\"x\">x</text></band>"), "frame"},
        {wrap("<band type=\"PageHeader\" height=\"5\"><text format=\"money\">x</text></band>"), "unknown format"},
        {wrap("<band type=\"PageHeader\" height=\"5\"><text bold=\"maybe\">x</text></band>"), "yes/no"},
        {wrap("<band type=\"PageHeader\" height=\"5\"><text width=\"-3\">x</text></band>"), "negative"},
        {wrap("<band type=\"PageHeader\" height=\"nan\"/>"), "height"},
        {wrap("<page width=\"NaN\"/>"), "width"},
        {wrap("<band type=\"PageHeader\" height=\"5\"><text x=\"nan\">x</text></band>"), "x="},
        {wrap("<band type=\"PageHeader\" height=\"5\"><text format=\"number\" decimals=\"nan\">x</text></band>"), "decimals"},
        {wrap("<band type=\"PageHeader\" height=\"5\"><text size=\"nan\">x</text></band>"), "size"},
        {wrap("<band type=\"PageHeader\" height=\"5\"><text>a<b/>c</text></band>"), "line"},
        {"<?xml version=\"1.0\"?><report><page/>", "line"},
    };
    for (const auto& c : cases) {
        const LoadResult r = parseTemplate(c.xml);
        EXPECT_FALSE(r.report.has_value()) << c.xml.constData();
        EXPECT_TRUE(r.error.contains(QLatin1String(c.expected))) << c.xml.constData() << " -> " << r.error.toStdString();
        // Every error starts with "line ", even for faults of the whole document such as a wrong
        // root or a missing end, so a message always points to a place.
        EXPECT_TRUE(r.error.startsWith(QLatin1String("line "))) << r.error.toStdString();
    }
    // A file that does not exist is refused too, and its message names the path it tried.
    const LoadResult missing = loadTemplate(QStringLiteral("/nonexistent/x.fr3"));
    EXPECT_FALSE(missing.report);
    EXPECT_TRUE(missing.error.contains(QLatin1String("/nonexistent/x.fr3")));
}

TEST(ReportTemplateXml, PictureFilesStayInsideTheTemplateFolder)
{
    // Only a plain file name directly inside the folder is allowed: "." and "..", separators of
    // either kind, absolute paths, drive prefixes with or without a separator, and the empty name
    // are all refused.
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {
        {"logo.png", true},     {"公司标志.jpg", true}, {"..", false},         {".", false},
        {"../logo.png", false}, {"a/b.png", false},     {"/etc/passwd", false}, {"C:\\x.png", false},
        {"..\\x.png", false},   {"c:x.png", false},     {"", false},
    };
    for (const auto& c : cases) {
        const QString path = templateLocalFile(QStringLiteral("/srv/report"), QString::fromUtf8(c.name));
        // templateLocalFile signals refusal with an empty path.
        EXPECT_EQ(!path.isEmpty(), c.allowed) << c.name;
        if (c.allowed) {
            // An allowed name is joined to the folder with one forward slash.
            EXPECT_EQ(path, QStringLiteral("/srv/report/") + QString::fromUtf8(c.name));
        }
    }
    // Without a folder even a plain name is refused, so a template parsed from memory can never
    // read a picture file.
    EXPECT_TRUE(templateLocalFile(QString(), QStringLiteral("logo.png")).isEmpty());
}

// ---- expressions --------------------------------------------------------------------------

TEST(ReportVariables, FormatsValues)
{
    using K = ValueFormat::Kind;
    // With the default format a number prints in its shortest form (3.0 as "3", 0.1 + 0.2 as
    // "0.3"), a null value prints as nothing and a date prints as ISO; with the Number kind, text
    // that holds a number is trimmed and its commas dropped, -0.001 rounds to "0.00" without a
    // minus sign, hideZero blanks any value that rounds to zero (0.004 at two decimals), and text
    // that is not a number or a date passes through unchanged.
    const struct {
        QVariant value;
        ValueFormat format;
        const char* expected;
    } cases[] = {
        {QVariant(12.5), {}, "12.5"},
        {QVariant(3.0), {}, "3"},
        {QVariant(0.1 + 0.2), {}, "0.3"},
        {QVariant(-7), {}, "-7"},
        {QVariant(), {}, ""},
        {QVariant(QStringLiteral("文字")), {}, "文字"},
        {QVariant(QDate(2026, 3, 4)), {}, "2026-03-04"},
        {QVariant(1234567.891), fmt(K::Number, 2, true), "1,234,567.89"},
        {QVariant(-1234.5), fmt(K::Number, 2, true), "-1,234.50"},
        {QVariant(999.0), fmt(K::Number, 0, true), "999"},
        {QVariant(2.675), fmt(K::Number, 1), "2.7"},
        // Rounded as the note shows the amount, half away from zero on the decimal digits, not on
        // the binary value just below them.
        {QVariant(1.005), fmt(K::Number, 2), "1.01"},
        {QVariant(0.285), fmt(K::Number, 2), "0.29"},
        {QVariant(-1.015), fmt(K::Number, 2), "-1.02"},
        {QVariant(1234.005), fmt(K::Number, 2, true), "1,234.01"},
        {QVariant(QStringLiteral("1.005")), fmt(K::Number, 2), "1.01"},
        {QVariant(-0.001), fmt(K::Number, 2), "0.00"},
        {QVariant(0.0), fmt(K::Number, 2, false, true), ""},
        {QVariant(0.004), fmt(K::Number, 2, false, true), ""},
        {QVariant(QStringLiteral(" 1,200.5 ")), fmt(K::Number, 2), "1200.50"},
        {QVariant(QStringLiteral("***")), fmt(K::Number, 2), "***"},
        {QVariant(QDate(2026, 3, 4)), fmt(K::Date, 2, false, false, QStringLiteral("yyyy年M月d日")), "2026年3月4日"},
        {QVariant(QStringLiteral("2026-03-04 08:05:09")), fmt(K::Date), "2026-03-04"},
        {QVariant(QStringLiteral("2026-03-04 08:05:09")), fmt(K::DateTime, 2, false, false, QStringLiteral("dd/MM/yyyy hh:mm")), "04/03/2026 08:05"},
        // The program's own date-time text has the hour without a leading zero.
        {QVariant(QStringLiteral("2026-03-04 8:05:09")), fmt(K::Date, 2, false, false, QStringLiteral("yyyy年M月d日")), "2026年3月4日"},
        {QVariant(QStringLiteral("2026-03-04 8:05:09")), fmt(K::DateTime, 2, false, false, QStringLiteral("dd/MM/yyyy hh:mm")), "04/03/2026 08:05"},
        {QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), fmt(K::DateTime), "2026-01-02 03:04:05"},
        {QVariant(QStringLiteral("not a date")), fmt(K::Date), "not a date"},
    };
    // The failure message shows the input value, because several cases share one expected text.
    for (const auto& c : cases)
        EXPECT_EQ(formatValue(c.value, c.format).toStdString(), std::string(c.expected)) << c.value.toString().toStdString();
}

TEST(ReportVariables, ExpandsExpressionsAndLeavesUnknownOnesVisible)
{
    // std::nullopt means the name is unknown; an empty QString is a known value that prints as
    // nothing, which is why "<[Empty]>" becomes "<>" while "[Unknown]" stays as written.
    auto resolve = [](const Expression& e) -> std::optional<QVariant> {
        if (e.dataSet.isEmpty() && e.name == QLatin1String("A"))
            return QVariant(QStringLiteral("甲"));
        if (e.dataSet.isEmpty() && e.name == QLatin1String("Empty"))
            return QVariant(QString());
        if (e.dataSet.isEmpty() && e.name == QLatin1String("N"))
            return QVariant(1234.5);
        if (e.dataSet == QLatin1String("DS") && e.name == QLatin1String("Qty"))
            return QVariant(QStringLiteral("5"));
        return std::nullopt;
    };
    // Spaces inside the brackets are ignored, a quoted field name counts as the bare name, in
    // "[[A]]" only the inner pair is an expression, and a bracket without its partner, or an empty
    // pair, stays as it is.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"plain", "plain"},
        {"[A]", "甲"},
        {"x[A]y[A]z", "x甲y甲z"},
        {"[ A ]", "甲"},
        {"<[Empty]>", "<>"},
        {"[Unknown] and [A]", "[Unknown] and 甲"},
        {"[DS.Qty]/[DS.\"Qty\"]", "5.00/5.00"}, // a number in a text is formatted too
        {"[DS.Other]", "[DS.Other]"},
        {"[[A]]", "[甲]"},
        {"[A", "[A"},
        {"a]b[A]", "a]b甲"},
        {"[]", "[]"},
        {"[N]", "1,234.50"},
    };
    // The format passed to expandText applies to every number that is expanded, so with two
    // decimals and thousands 1234.5 prints as "1,234.50".
    const ValueFormat money = fmt(ValueFormat::Kind::Number, 2, true);
    for (const auto& c : cases)
        EXPECT_EQ(expandText(QString::fromUtf8(c.text), money, resolve).toStdString(), std::string(c.expected)) << c.text;
    // mentions() matches regardless of case and of spaces inside the brackets.
    EXPECT_TRUE(mentions(QStringLiteral("第[Page#]页/共[ TotalPages# ]页"), QStringLiteral("totalpages#")));
    // The match is on the whole name, so [Page#] does not count as a mention of TotalPages#.
    EXPECT_FALSE(mentions(QStringLiteral("[Page#]"), QStringLiteral("TotalPages#")));
    // The text before the dot becomes the data set; the field loses its quotes and the outer
    // spaces are trimmed.
    const Expression e = parseExpression(QStringLiteral(" frxUserDataSet1.\"数量\" "));
    EXPECT_EQ(e.dataSet, QStringLiteral("frxUserDataSet1"));
    EXPECT_EQ(e.name, QStringLiteral("数量"));
    // A name without a dot has no data set.
    EXPECT_TRUE(parseExpression(QStringLiteral("Page#")).dataSet.isEmpty());
}

// ---- layout -------------------------------------------------------------------------------

TEST(ReportLayout, BreaksRowsIntoPagesWithHeadersFootersAndSubtotals)
{
    // A4 is 297 mm high, so with 10 mm margins the 10 mm footer starts at 277; on page 1, rows
    // start at 10 + 20 title + 10 header = 40, and on later pages at 20. Page 1 takes floor((277 -
    // 40) / 10) = 23 rows and later pages 25; the page sums are 1 to 23 = 276, 24 to 48 = 900 and
    // 49 to 60 = 654.
    const struct {
        int rows;
        QList<int> rowsPerPage;
        QList<double> pageSums;
        int summaryPage;
    } cases[] = {
        {0, {0}, {0}, 0},
        {1, {1}, {1}, 0},
        {22, {22}, {253}, 0},         // 40 + 220 = 260: the summary of 15 still fits above 277
        {23, {23, 0}, {276, 0}, 1},   // the page is full at 270: the summary goes to a new page
        {60, {23, 25, 12}, {276, 900, 654}, 2},
        {73, {23, 25, 25, 0}, {276, 900, 1525, 0}, 3}, // the third page is full at 270 as well
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        // layoutNote replaces its statics on each call, and each case's report is used before the
        // next call.
        const RenderedReport r = layoutNote(c.rows);
        ASSERT_EQ(r.pages.size(), c.rowsPerPage.size());
        int row = 0;
        for (int p = 0; p < r.pages.size(); ++p) {
            SCOPED_TRACE(p);
            const RenderedPage& page = r.pages[p];
            // The title is printed only on the first page.
            EXPECT_EQ(itemsOf(page, ReportBand::Kind::ReportTitle).size(), p == 0 ? 1 : 0);
            const auto header = itemsOf(page, ReportBand::Kind::PageHeader);
            ASSERT_EQ(header.size(), 1);
            // On page 1 the header sits below the 20 mm title; on every later page it sits right
            // at the top margin.
            EXPECT_DOUBLE_EQ(header[0]->rect.top(), p == 0 ? 30.0 : 10.0);
            const auto rows = itemsOf(page, ReportBand::Kind::MasterData);
            const int expectedRows = p < c.rowsPerPage.size() ? c.rowsPerPage[p] : 0;
            // Each row gives three items in template order: [Line#], [Name] and [Lines.Qty].
            ASSERT_EQ(rows.size(), expectedRows * 3);
            for (int i = 0; i < expectedRows; ++i) {
                ++row;
                // [Line#] keeps counting across pages and does not restart with each page.
                EXPECT_EQ(rows[i * 3]->text, QString::number(row));
                EXPECT_EQ(rows[i * 3 + 1]->text, QStringLiteral("货品%1").arg(row));
                // The Qty text uses its object's own two-decimal number format.
                EXPECT_EQ(rows[i * 3 + 2]->text, QString::number(row) + QStringLiteral(".00"));
                EXPECT_DOUBLE_EQ(rows[i * 3]->rect.top(), (p == 0 ? 40.0 : 20.0) + 10 * i);
                // The small tolerance allows for floating-point sums, so a row ending exactly at
                // the footer top still passes.
                EXPECT_LE(rows[i * 3]->rect.bottom(), 277.0 + 1e-9);
            }
            const auto footer = itemsOf(page, ReportBand::Kind::PageFooter);
            ASSERT_EQ(footer.size(), 2);
            // The footer is placed at 277 on every page, however few rows that page holds.
            EXPECT_DOUBLE_EQ(footer[0]->rect.top(), 277.0);
            const double sum = p < c.pageSums.size() ? c.pageSums[p] : 0;
            // PageQty starts again at zero on each page and is printed with no decimals; a page
            // that holds only the summary shows 0.
            EXPECT_EQ(footer[0]->text, QStringLiteral("小计 ") + QString::number(sum, 'f', 0));
            // Each footer shows the final page count, so the total must be known before the first
            // footer is written.
            EXPECT_EQ(footer[1]->text, QStringLiteral("第%1页/共%2页").arg(p + 1).arg(r.pages.size()));
            const auto summary = itemsOf(page, ReportBand::Kind::ReportSummary);
            EXPECT_EQ(summary.size(), p == c.summaryPage ? 1 : 0);
        }
        EXPECT_EQ(row, c.rows);
        // In every case the summary comes last and lands on the last page.
        const PageItem* summary = itemsOf(r.pages.last(), ReportBand::Kind::ReportSummary).value(0);
        ASSERT_NE(summary, nullptr);
        // The total of rows 1 to n is n(n + 1) / 2, e.g. 1830 for 60 rows, printed with one
        // decimal.
        const double total = c.rows * (c.rows + 1) / 2.0;
        // The summary's [Lines.Name] is the last row printed, or the first row when none was.
        EXPECT_EQ(summary->text, QStringLiteral("合计 %1 末行 %2").arg(QString::number(total, 'f', 1),
                                                                  c.rows ? QStringLiteral("货品%1").arg(c.rows) : QStringLiteral("")));
        // The title expands [VoucherNO] through the default lookup of layoutNote.
        EXPECT_EQ(r.pages[0].texts().value(0), QStringLiteral("送货单 XS-001"));
    }
}

TEST(ReportLayout, VariablesSeeTheirBandAndRowAndUnknownNamesStayVisible)
{
    QList<VariableContext> seen;
    QStringList asked;
    // The lookup records every name it is asked for, and the context of each Classification
    // request, so the checks below can see which names reach it and with which band and row.
    VariableLookup vars = [&](const QString& name, const VariableContext& ctx) -> std::optional<QVariant> {
        asked.append(name);
        if (name.compare(QLatin1String("VoucherNO"), Qt::CaseInsensitive) == 0)
            return QVariant(QStringLiteral("XS-9"));
        if (name == QLatin1String("Classification")) {
            seen.append(ctx);
            return QVariant(QStringLiteral("类%1").arg(ctx.row));
        }
        return std::nullopt;
    };
    // The table has no Classification column, and no data set called Nope exists; [lines.name]
    // differs in case from the column.
    ReportTemplate t = parseOk(wrap(R"(
      <band type="ReportTitle" height="10"><text width="100" height="10">[voucherno] [Missing] [Nope.X] [Page#]</text></band>
      <band type="MasterData" height="10" dataset="Lines">
        <text width="100" height="10">[Classification]|[Lines.Classification]|[lines.name]</text>
      </band>
    )"));
    TableReportData lines = makeLines(3);
    // The ReportInput holds the list of data sources first and the variable lookup second.
    const RenderedReport r = layoutReport(t, {{&lines}, vars});
    ASSERT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.pages[0].texts(), (QStringList{QStringLiteral("XS-9 [Missing] [Nope.X] 1"), QStringLiteral("类0|类0|货品1"),
                                               QStringLiteral("类1|类1|货品2"), QStringLiteral("类2|类2|货品3")}));
    // Two mentions on each of three rows give six requests: for a column the table lacks, the
    // lookup is asked for the bare field name in the band's context.
    ASSERT_EQ(seen.size(), 6);
    // Rows in the context count from 0 and pages from 1, so the last request belongs to row 2 on
    // page 1.
    EXPECT_EQ(seen[5].dataSet, QStringLiteral("Lines"));
    EXPECT_EQ(seen[5].row, 2);
    EXPECT_EQ(seen[5].page, 1);
    // A dotted name whose data set is not supplied goes to the lookup as the whole dotted text.
    EXPECT_TRUE(asked.contains(QStringLiteral("Nope.X")));
    // Page numbers are filled in by the layout itself and never reach the lookup.
    EXPECT_FALSE(asked.contains(QStringLiteral("Page#")));

    // Without any variables at all, every name outside the data stays as written.
    const RenderedReport bare = layoutReport(t, {{&lines}, {}});
    // The case-insensitive match of voucherno was done by the lookup, so with no lookup the name
    // stays as written.
    EXPECT_EQ(bare.pages[0].texts().value(0), QStringLiteral("[voucherno] [Missing] [Nope.X] 1"));
    // A data source the template names but the caller did not supply prints no rows.
    const RenderedReport none = layoutReport(t, {{}, vars});
    // With no data sources, the master band prints no rows and only the title's text is left.
    EXPECT_EQ(none.pages[0].texts().size(), 1);
}

TEST(ReportLayout, OversizedBandsAndSmallPagesDoNotLoop)
{
    // The 80 mm data band is taller than the room this small page leaves between its header and
    // its footer.
    ReportTemplate t = parseOk(wrap(R"(
      <page width="100" height="50" orientation="landscape" left="5" top="5" right="5" bottom="5"/>
      <band type="PageHeader" height="10"><text width="10" height="5">H</text></band>
      <band type="MasterData" height="80" dataset="Lines"><text width="10" height="5">[Name]</text></band>
      <band type="PageFooter" height="10"><text width="10" height="5">[Page#]/[TotalPages#]</text></band>
    )"));
    // As in the first template test, landscape makes pageWidth() return the stored height.
    EXPECT_DOUBLE_EQ(t.page.pageWidth(), 50);
    TableReportData lines = makeLines(3);
    const RenderedReport r = layoutReport(t, {{&lines}, {}});
    // Each oversized row still gets a page of its own, and layout stops after the three rows.
    ASSERT_EQ(r.pages.size(), 3); // one oversized row per page, never an empty page
    for (int p = 0; p < 3; ++p) {
        // Each page holds the header, its single row and a footer that knows the total of three
        // pages.
        EXPECT_EQ(r.pages[p].texts(), (QStringList{QStringLiteral("H"), QStringLiteral("货品%1").arg(p + 1),
                                                   QStringLiteral("%1/3").arg(p + 1)}));
    }
}

// ---- outputs ------------------------------------------------------------------------------

TEST(ReportOutput, PdfHasOnePagePerLaidOutPageAndThePaperSize)
{
    QTemporaryDir dir;
    // The media box width is in points: A4 is 595 points wide in portrait and 842 in landscape; a
    // page count of 0 leaves the landscape case's page count unchecked.
    const struct {
        int rows;
        bool landscape;
        int pages;
        const char* mediaBox;
    } cases[] = {
        {5, false, 1, "/MediaBox [0 0 595"},
        {60, false, 3, "/MediaBox [0 0 595"},
        {60, true, 0, "/MediaBox [0 0 842"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        ReportTemplate t = parseOk(kNoteXml);
        t.page.landscape = c.landscape;
        TableReportData lines = makeLines(c.rows);
        const RenderedReport r = layoutReport(t, {{&lines}, {}});
        // The page count is checked only where the case gives one.
        if (c.pages) {
            EXPECT_EQ(r.pages.size(), c.pages);
        }
        const QString file = dir.filePath(QStringLiteral("note_%1_%2.pdf").arg(c.rows).arg(c.landscape));
        QString error;
        ASSERT_TRUE(writePdf(r, file, &error)) << error.toStdString();
        const QByteArray pdf = readFile(file);
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
        // The PDF has exactly one page per laid-out page, for both orientations.
        EXPECT_EQ(countPdfPages(pdf), r.pages.size());
        // On failure the message shows the 40 bytes that start at the media box.
        EXPECT_TRUE(pdf.contains(c.mediaBox)) << pdf.mid(pdf.indexOf("/MediaBox"), 40).constData();
    }
    const RenderedReport r = layoutNote(1);
    QString error;
    // A path that cannot be written to makes writePdf return false and fill in the error text.
    EXPECT_FALSE(writePdf(r, QStringLiteral("/nonexistent/dir/x.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// Dark pixels (any channel below 128) inside a rectangle given in millimetres.
int darkPixels(const QImage& img, double dpi, QRectF mm)
{
    // Converts millimetres to pixels, e.g. 10 mm at 100 dpi is 39.37 pixels.
    const double s = dpi / 25.4;
    // toAlignedRect grows the rectangle to whole pixels, so a strip thinner than one pixel still
    // covers at least one; the intersection keeps the probe inside the image.
    const QRect r = QRectF(mm.x() * s, mm.y() * s, mm.width() * s, mm.height() * s).toAlignedRect().intersected(img.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Any channel under 128 counts, so pure red and pure blue also count as dark.
            if (c.red() < 128 || c.green() < 128 || c.blue() < 128)
                ++n;
        }
    }
    return n;
}

} // namespace

TEST(ReportOutput, PngShowsTextLinesRectanglesAndPicturesWhereTheyBelong)
{
    QTemporaryDir dir;
    // The 40 x 20 logo has the same aspect as its 40 x 20 mm box, so it fills the box whether or
    // not the aspect is kept.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(255, 0, 0));
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("logo.png"))));
    QImage blue(10, 10, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    ASSERT_TRUE(blue.save(dir.filePath(QStringLiteral("photo.png"))));

    const QByteArray xml = wrap(R"(
      <page width="100" height="100" left="10" top="10" right="10" bottom="10"/>
      <band type="ReportTitle" height="80">
        <text x="0" y="0" width="60" height="10" size="20" bold="1">MMMMMM</text>
        <rect x="0" y="20" width="20" height="10" fill="#000000"/>
        <line x="30" y="25" width="40" height="0" lineWidth="1"/>
        <picture x="0" y="40" width="40" height="20" file="logo.png"/>
        <picture x="50" y="40" width="20" height="20" file="../logo.png"/>
        <picture x="0" y="65" width="10" height="10" variable="Photo"/>
      </band>
    )");
    // The template is written to a file so that loadTemplate records the folder where logo.png
    // lies; a template parsed from memory has no folder.
    const QString tfile = dir.filePath(QStringLiteral("t.fr3"));
    {
        QFile f(tfile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    const LoadResult loaded = loadTemplate(tfile);
    ASSERT_TRUE(loaded.report) << loaded.error.toStdString();
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    // The Photo variable gives a full path, and that picture is expected to load even though it is
    // not named by the template's file attribute.
    const RenderedReport r = layoutReport(*loaded.report, {{}, textVariables([&](const QString& n) {
                                                                return n == QLatin1String("Photo") ? photo : QString();
                                                            })});
    ASSERT_EQ(r.pages.size(), 1);
    const auto pictures = itemsOf(r.pages[0], ReportBand::Kind::ReportTitle);
    EXPECT_FALSE(pictures[3]->image.isNull());
    EXPECT_TRUE(pictures[4]->image.isNull()); // outside the template folder: never read
    EXPECT_FALSE(pictures[5]->image.isNull());

    const double dpi = 100;
    // A single page is written to the given base name plus ".png".
    const QStringList files = writePng(r, dir.filePath(QStringLiteral("out")), dpi);
    ASSERT_EQ(files, QStringList{dir.filePath(QStringLiteral("out.png"))});
    QImage img(files[0]);
    ASSERT_FALSE(img.isNull());
    // 100 mm at 100 dpi is 393.7 pixels, which comes out as 394.
    EXPECT_EQ(img.size(), QSize(394, 394));
    const double page = 10; // margin
    // Text: ink inside its box, none in the empty band beside it.
    EXPECT_GT(darkPixels(img, dpi, {page, page, 60, 10}), 200);
    // The 18 mm square to the right of the 60 mm text box must stay free of ink.
    EXPECT_EQ(darkPixels(img, dpi, {page + 62, page, 18, 18}), 0);
    // The filled rectangle is solid; the line is dark along its length and absent above it.
    const int rectArea = darkPixels(img, dpi, {page + 1, page + 21, 18, 8});
    // The probe is inset 1 mm on each side, and at least 95 % of its 18 x 8 mm area, about 2120
    // pixels, must be dark.
    EXPECT_GE(rectArea, int(18 * 8 * (dpi / 25.4) * (dpi / 25.4) * 0.95));
    // The 1 mm line lies at y = 25 mm in the band, and a 0.4 mm strip through its middle must show
    // ink.
    EXPECT_GT(darkPixels(img, dpi, {page + 31, page + 24.8, 38, 0.4}), 100);
    // The band from 21 to 23 mm above the line must stay white.
    EXPECT_EQ(darkPixels(img, dpi, {page + 31, page + 21, 38, 2}), 0);
    // Pictures: the red logo fills its box (same aspect), the refused one leaves white, the
    // variable's photo is blue.
    const double s = dpi / 25.4;
    // Each pixel probe is the centre of a picture's box: the logo at (20, 50), the refused picture
    // at (60, 50) and the photo at (5, 70), in millimetres from the margin.
    EXPECT_EQ(img.pixelColor(int((page + 20) * s), int((page + 50) * s)), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(int((page + 60) * s), int((page + 50) * s)), QColor(255, 255, 255));
    EXPECT_EQ(img.pixelColor(int((page + 5) * s), int((page + 70) * s)), QColor(0, 0, 255));

    // Several pages give numbered files.
    const RenderedReport three = layoutNote(60);
    // For several pages, the files get the page number after an underscore, counting from 1.
    const QStringList many = writePng(three, dir.filePath(QStringLiteral("note")), 50);
    ASSERT_EQ(many.size(), 3);
    EXPECT_TRUE(many[2].endsWith(QLatin1String("note_3.png")));
    // A4 at 50 dpi is 413.4 by 584.6 pixels, which come out as 413 x 585.
    EXPECT_EQ(QImage(many[1]).size(), QSize(413, 585)); // A4 at 50 dpi
    // A folder that does not exist gives an empty list instead of a partial set of files.
    EXPECT_TRUE(writePng(three, QStringLiteral("/nonexistent/dir/x"), 50).isEmpty());
}

TEST(ReportOutput, PrintsToAPrinterHonouringThePageRange)
{
    QTemporaryDir dir;
    const RenderedReport r = layoutNote(60);
    ASSERT_EQ(r.pages.size(), 3);
    // From 0 means no range is set and every page is printed; a range running past the last page
    // prints only the pages that exist.
    const struct {
        int from, to, pages;
    } cases[] = {{0, 0, 3}, {2, 3, 2}, {3, 9, 1}, {2, 2, 1}};
    for (const auto& c : cases) {
        // The trace packs both ends into one number, e.g. 23 for pages 2 to 3.
        SCOPED_TRACE(c.from * 10 + c.to);
        // The printer is a PDF printer, so the printed pages can be counted in the file it writes.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = dir.filePath(QStringLiteral("print_%1_%2.pdf").arg(c.from).arg(c.to));
        printer.setOutputFileName(file);
        if (c.from) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(c.from, c.to);
        }
        QString error;
        ASSERT_TRUE(printReport(r, printer, &error)) << error.toStdString();
        const QByteArray pdf = readFile(file);
        EXPECT_EQ(countPdfPages(pdf), c.pages);
        // The paper size comes from the template's A4 page in every case, whatever the range.
        EXPECT_TRUE(pdf.contains("/MediaBox [0 0 595"));
    }
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("none.pdf")));
    printer.setPrintRange(QPrinter::PageRange);
    // Pages 5 to 6 of a three-page report select nothing, so printing is refused with a message.
    printer.setFromTo(5, 6);
    QString error;
    EXPECT_FALSE(printReport(r, printer, &error));
    EXPECT_FALSE(error.isEmpty());
}

// ---- the shipped templates ---------------------------------------------------------------------

// Every template the program ships reads, repeats only the data sources the printing windows
// provide, and lays out into pages without an unresolved expression when every name has a value.
TEST(ShippedTemplates, EveryShippedTemplateLoadsAndLaysOut)
{
    // Only these three data source names are accepted in the master bands of the templates that
    // ship with the program.
    const QStringList sources = {QStringLiteral("frxUserDataSet1"), QStringLiteral("frxUserDataSetByQTY"),
                                 QStringLiteral("frxUserDataSetByBatchs")};
    // The source-directory macro is set at build time, so the search covers the templates in the
    // source tree, subfolders included.
    QDirIterator it(QStringLiteral(SONGDA_SOURCE_DIR "/resources/report"), {QStringLiteral("*.fr3")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int count = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        SCOPED_TRACE(file.toStdString());
        const LoadResult loaded = loadTemplate(file);
        ASSERT_TRUE(loaded.report) << loaded.error.toStdString();
        // The loop finds any master band whose data source is not in the list.
        for (const ReportBand* band : loaded.report->bandsOf(ReportBand::Kind::MasterData))
            EXPECT_TRUE(sources.contains(band->dataSet)) << band->dataSet.toStdString();
        // Only the first two sources get a table, each with 60 rows and only a PartNumber column;
        // every other field therefore goes to the lookup.
        TableReportData lines(sources[0], {QStringLiteral("PartNumber")});
        TableReportData items(sources[1], {QStringLiteral("PartNumber")});
        for (int i = 0; i < 60; ++i) {
            lines.addRow({QStringLiteral("P%1").arg(i)});
            items.addRow({QStringLiteral("P%1").arg(i)});
        }
        // Every name the lookup is asked for resolves to "<name>", so any '[' left in the output
        // is an expression the layout never passed on.
        const RenderedReport r = layoutReport(*loaded.report, {{&lines, &items}, textVariables([](const QString& name) {
                                                                   return QStringLiteral("<%1>").arg(name);
                                                               })});
        // Sixty rows must spill onto a second page in every template.
        ASSERT_GE(r.pages.size(), 2);
        EXPECT_FALSE(itemsOf(r.pages[0], ReportBand::Kind::MasterData).isEmpty());
        for (const RenderedPage& page : r.pages) {
            for (const QString& t : page.texts())
                EXPECT_FALSE(t.contains(QLatin1Char('['))) << t.toStdString();
        }
        QTemporaryDir dir;
        // writePdf is called without an error pointer, since only success matters here.
        ASSERT_TRUE(writePdf(r, dir.filePath(QStringLiteral("t.pdf"))));
        EXPECT_EQ(countPdfPages(readFile(dir.filePath(QStringLiteral("t.pdf")))), r.pages.size());
        ++count;
    }
    // The count guards against the search finding no files, which would pass every check
    // vacuously.
    EXPECT_GE(count, 8) << "the standard note and label templates of both languages";
}

TEST(ReportOutput, CellFramesDrawExactlyTheirSides)
{
    // Cells of 20 x 10 mm at 10 mm margins; frames joined across cells must not bridge the gap.
    const QByteArray xml = wrap(R"(
      <page width="120" height="60" left="10" top="10" right="10" bottom="10"/>
      <band type="ReportTitle" height="40">
        <text x="0" y="0" width="20" height="10" frame="ltrb"></text>
        <text x="20" y="0" width="20" height="10" frame="trb"></text>
        <text x="60" y="0" width="20" height="10" frame="tb"></text>
        <text x="0" y="20" width="20" height="10" frame="l"></text>
        <text x="20" y="20" width="20" height="10" frame="r" frameWidth="0.8"></text>
        <text x="60" y="20" width="20" height="10" frame="b"></text>
      </band>
    )");
    // No data and no variables: the title band holds only empty framed cells.
    const RenderedReport r = layoutReport(parseOk(xml), {});
    const double dpi = 200;
    // renderPageImage draws one page, here page 0, into an image at the given dpi; 200 dpi gives
    // about 7.87 pixels per millimetre.
    const QImage img = renderPageImage(r, 0, dpi);
    const double m = 10;
    // Each probe is a strip 0.6 mm thick centred on where a side would be, or a larger area that
    // must stay white.
    const struct {
        QRectF probe; // a thin strip across where a line would be
        bool dark;
    } cases[] = {
        {{m + 5, m - 0.3, 30, 0.6}, true},        // top of the first two cells, joined
        {{m + 41, m - 0.3, 18, 0.6}, false},      // the gap between 40 and 60 stays empty
        {{m + 61, m - 0.3, 18, 0.6}, true},       // top of the third cell
        {{m + 61, m + 9.7, 18, 0.6}, true},       // its bottom
        {{m - 0.3, m + 1, 0.6, 8}, true},         // left of the first cell
        {{m + 19.7, m + 1, 0.6, 8}, true},        // between the first two cells
        {{m + 59.7, m + 1, 0.6, 8}, false},       // the third cell has no left side
        {{m + 79.7, m + 1, 0.6, 8}, false},       // nor a right one
        {{m - 0.3, m + 21, 0.6, 8}, true},        // "l"
        {{m + 1, m + 19.7, 18, 0.6}, false},      // no top there
        {{m + 39.2, m + 21, 1.6, 8}, true},       // "r", 0.8 mm wide
        {{m + 20.5, m + 21, 18, 8}, false},       // inside stays white
        {{m + 61, m + 29.7, 18, 0.6}, true},      // "b"
        {{m + 59.7, m + 21, 0.6, 8}, false},
    };
    // A dark probe needs more than 10 pixels so that stray anti-aliasing is not enough; a light
    // one must have none.
    for (const auto& c : cases) {
        const int n = darkPixels(img, dpi, c.probe);
        if (c.dark)
            EXPECT_GT(n, 10) << c.probe.x() << "," << c.probe.y();
        else
            EXPECT_EQ(n, 0) << c.probe.x() << "," << c.probe.y();
    }
    // The wide line is wide: about 0.8 mm of dark columns, the thin ones about 0.2 mm.
    const double s = dpi / 25.4;
    // Both counts run along the row at 25 mm, through the 0.8 mm right side of the second cell at
    // 40 mm and through the default-width left side at the margin.
    int wide = 0, thin = 0;
    for (int x = int((m + 38) * s); x < int((m + 42) * s); ++x)
        wide += img.pixelColor(x, int((m + 25) * s)).red() < 128;
    for (int x = int((m - 2) * s); x < int((m + 2) * s); ++x)
        thin += img.pixelColor(x, int((m + 25) * s)).red() < 128;
    // 0.8 mm is about 6.3 pixels at 200 dpi, give or take 2.
    EXPECT_NEAR(wide, 0.8 * s, 2);
    // The default width is expected near 0.2 mm, about 1.6 pixels.
    EXPECT_NEAR(thin, 0.2 * s, 1.5);
}

// The box is split into thirds of 20 mm across and 10 mm down, and each case names the third where
// all the ink must lie.
TEST(ReportOutput, TextIsPlacedByItsAlignmentAndWraps)
{
    // A 60 x 30 mm box at (10, 10); the ink must lie in the expected third of the box.
    const struct {
        const char* attrs;
        const char* text;
        int column; // 0 left, 1 centre, 2 right third
        int row;    // 0 top, 1 middle, 2 bottom third; -1 = ink in more than one row third
    } cases[] = {
        {R"(align="left" valign="top")", "WW", 0, 0},
        {R"(align="center")", "WW", 1, 1},
        {R"(align="right" valign="bottom")", "WW", 2, 2},
        {R"(align="right" valign="top")", "WW", 2, 0},
        {R"(align="left" valign="bottom")", "WW", 0, 2},
        {R"(wrap="1" valign="top")", "WW WW WW WW WW WW WW WW WW WW WW WW WW WW WW WW WW WW", -1, -1},
    };
    // 150 dpi is about 5.9 pixels per millimetre.
    const double dpi = 150, m = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attrs);
        // The page is 80 x 50 mm with 10 mm margins, so the 60 x 30 mm box fills the printable
        // width and the band is exactly as high as the box.
        const QByteArray xml = wrap(QByteArray(R"(<page width="80" height="50" left="10" top="10" right="10" bottom="10"/>
          <band type="ReportTitle" height="30"><text x="0" y="0" width="60" height="30" size="14" )")
                                    + c.attrs + ">" + c.text + "</text></band>");
        // Layout and rendering are done in one step, page 0 only.
        const QImage img = renderPageImage(layoutReport(parseOk(xml), {}), 0, dpi);
        // cols counts ink in each 20 mm column third over the full box height; rows counts ink in
        // each 10 mm row third over the full box width.
        int cols[3], rows[3];
        for (int i = 0; i < 3; ++i) {
            cols[i] = darkPixels(img, dpi, {m + 20 * i, m, 20, 30});
            rows[i] = darkPixels(img, dpi, {m, m + 10 * i, 60, 10});
        }
        // A column of -1 skips the horizontal check, since wrapped lines fill the width.
        if (c.column >= 0) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(cols[i] > 0, i == c.column) << i << ": " << cols[i];
        }
        // align="center" on its own puts the ink in the middle row third as well.
        if (c.row >= 0) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(rows[i] > 0, i == c.row) << i << ": " << rows[i];
        } else {
            // Eighteen words at 14 points do not fit on one 60 mm line, so the wrapped text starts
            // at the top and must reach the second row third.
            EXPECT_GT(rows[0], 0);
            EXPECT_GT(rows[1], 0); // wrapped onto further lines, all inside the box
            // No ink may appear to the right of the box, so wrapping keeps each line inside the 60
            // mm width.
            EXPECT_EQ(darkPixels(img, dpi, {m + 60.5, m, 9, 40}), 0);
        }
    }
}
