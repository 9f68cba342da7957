// Rendering a 500-line delivery note to PDF through the report engine (reading the template,
// laying out bands with page subtotals and page numbers, painting framed cells) against writing
// the same text lines, page by page and in the same font, with QPdfWriter directly in the same
// run. Prints "report: ratio=R" (engine / direct; lower is better).
#include "bench_support.h"
#include "reports/report_renderer.h"
#include "reports/report_template.h"
#include "reports/report_variables.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace reports;

namespace {

// 500 data rows, enough to spread the MasterData band over several A4 pages.
const int kLines = 500;
const int kRuns = 7;

// The page is A4 with 10 mm margins, leaving 190 mm; the header and data cells' widths add up to
// exactly that (12 + 30 + 60 + 14 + 22 + 24 + 28). The MasterData band repeats over the Lines
// dataset. PageQty and PageAmount are subtotals, and TotalAmount has scope="report".
const char* const kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="bench">
  <page paper="A4" left="10" top="10" right="10" bottom="10"/>
  <subtotal name="PageQty" dataset="Lines" field="Qty"/>
  <subtotal name="PageAmount" dataset="Lines" field="Amount"/>
  <subtotal name="TotalAmount" dataset="Lines" field="Amount" scope="report"/>
  <band type="ReportTitle" height="22">
    <text x="0" y="0" width="190" height="10" size="16" bold="1" align="center">[Company] 送货单</text>
    <text x="0" y="12" width="120" height="6">客户: [Customer]</text>
    <text x="120" y="12" width="70" height="6" align="right">单号: [VoucherNO]</text>
  </band>
  <band type="PageHeader" height="7">
    <text x="0" y="0" width="12" height="7" frame="ltrb" align="center" bold="1">序号</text>
    <text x="12" y="0" width="30" height="7" frame="ltrb" align="center" bold="1">货号</text>
    <text x="42" y="0" width="60" height="7" frame="ltrb" align="center" bold="1">品名</text>
    <text x="102" y="0" width="14" height="7" frame="ltrb" align="center" bold="1">单位</text>
    <text x="116" y="0" width="22" height="7" frame="ltrb" align="center" bold="1">数量</text>
    <text x="138" y="0" width="24" height="7" frame="ltrb" align="center" bold="1">单价</text>
    <text x="162" y="0" width="28" height="7" frame="ltrb" align="center" bold="1">金额</text>
  </band>
  <band type="MasterData" height="6" dataset="Lines">
    <text x="0" y="0" width="12" height="6" frame="lrb" align="center">[Line#]</text>
    <text x="12" y="0" width="30" height="6" frame="rb">[PartNumber]</text>
    <text x="42" y="0" width="60" height="6" frame="rb">[Name]</text>
    <text x="102" y="0" width="14" height="6" frame="rb" align="center">[Unit]</text>
    <text x="116" y="0" width="22" height="6" frame="rb" align="right" format="number" decimals="2">[Qty]</text>
    <text x="138" y="0" width="24" height="6" frame="rb" align="right" format="number" decimals="2">[Price]</text>
    <text x="162" y="0" width="28" height="6" frame="rb" align="right" format="number" decimals="2" thousands="1">[Amount]</text>
  </band>
  <band type="PageFooter" height="8">
    <text x="0" y="1" width="120" height="6" format="number" decimals="2">本页小计: 数量 [PageQty]  金额 [PageAmount]</text>
    <text x="120" y="1" width="70" height="6" align="right">第 [Page#] 页 / 共 [TotalPages#] 页</text>
  </band>
  <band type="ReportSummary" height="10">
    <text x="0" y="2" width="190" height="6" format="number" decimals="2" thousands="1">合计金额: [TotalAmount]</text>
  </band>
</report>
)";

// Time from template parsing to the end of layout for each engineRun call; it is cleared after the
// warm-up, so its median covers only the timed runs.
std::vector<double> g_layoutMs;

// Times the whole engine path (parse, layout, PDF) on one timer and exits the process on any
// failure. The rendered report is handed out only when `out` is given.
double engineRun(const TableReportData& lines, const QString& file, RenderedReport* out)
{
    QElapsedTimer t;
    t.start();
    const LoadResult loaded = parseTemplate(QByteArray(kTemplate));
    if (!loaded.report) {
        std::fprintf(stderr, "template: %s\n", qPrintable(loaded.error));
        std::exit(1);
    }
    ReportInput in;
    in.dataSources = {&lines};
    // Three header variables get fixed texts; any other name gets an empty string.
    in.variables = textVariables([](const QString& name) -> QString {
        if (name == QLatin1String("Company"))
            return QStringLiteral("示例贸易有限公司");
        if (name == QLatin1String("Customer"))
            return QStringLiteral("C001 - 示例客户");
        if (name == QLatin1String("VoucherNO"))
            return QStringLiteral("XS20260101-0001");
        return {};
    });
    RenderedReport r = layoutReport(*loaded.report, in);
    // Read before writePdf, so this sample covers parsing and layout only; the returned time also
    // includes writing the PDF.
    g_layoutMs.push_back(t.nsecsElapsed() / 1e6);
    QString error;
    if (!writePdf(r, file, &error)) {
        std::fprintf(stderr, "pdf: %s\n", qPrintable(error));
        std::exit(1);
    }
    const double ms = t.nsecsElapsed() / 1e6;
    // Only the warm-up passes `out`; its pages supply the texts for the direct path.
    if (out)
        *out = std::move(r);
    return ms;
}

// One text to draw and its position in millimetres from the page's top-left corner.
struct Line {
    QPointF at; // mm
    QString text;
};

// The same texts on the same pages and at the same places, straight onto a QPdfWriter.
double directRun(const std::vector<std::vector<Line>>& pages, const QString& file)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter writer(file);
    // Zero margins make the millimetre positions count from the paper edge, the same origin the
    // engine's item rectangles use.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(300);
    QPainter p(&writer);
    QFont f;
    f.setPointSizeF(10);
    p.setFont(f);
    // Device pixels per millimetre at 300 dpi, about 11.81; 10 mm lands at 118.1 pixels.
    const double perMm = 300 / 25.4;
    for (size_t i = 0; i < pages.size(); ++i) {
        // Every page except the first needs a new page before its texts are drawn.
        if (i > 0)
            writer.newPage();
        for (const Line& line : pages[i])
            p.drawText(line.at * perMm, line.text);
    }
    p.end();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Without a display setting, the offscreen platform lets the bench run with no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;

    TableReportData lines(QStringLiteral("Lines"), {QStringLiteral("PartNumber"), QStringLiteral("Name"), QStringLiteral("Unit"),
                                                    QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Amount")});
    // Row 1 gets quantity 1 + 1 % 17 = 2 and price 3.5 + 1 * 1.25 = 4.75, so its amount is 9.5.
    for (int i = 1; i <= kLines; ++i) {
        const double qty = 1 + i % 17;
        const double price = 3.5 + (i % 41) * 1.25;
        lines.addRow({QStringLiteral("P%1").arg(100000 + i), QStringLiteral("货品名称 规格%1 型号%2").arg(i).arg(i % 7),
                      QStringLiteral("件"), qty, price, qty * price});
    }

    // Warm up both paths (fonts, glyph caches), and take the page texts for the direct path.
    RenderedReport report;
    engineRun(lines, dir.filePath(QStringLiteral("warm_engine.pdf")), &report);
    std::vector<std::vector<Line>> pages;
    // Each rendered page gets a list of its non-empty text items, drawn 1.5 mm above the bottom of
    // the item's rectangle; frames and other items are left out.
    for (const RenderedPage& page : report.pages) {
        pages.emplace_back();
        for (const PageItem& item : page.items) {
            if (item.kind == ReportObject::Kind::Text && !item.text.isEmpty())
                pages.back().push_back({QPointF(item.rect.left(), item.rect.bottom() - 1.5), item.text});
        }
    }
    // The direct path is warmed up once as well, so both timed series start with loaded fonts.
    directRun(pages, dir.filePath(QStringLiteral("warm_direct.pdf")));

    g_layoutMs.clear();
    std::vector<double> engine, direct;
    // The two paths alternate within each run, so both meet the same machine state.
    for (int i = 0; i < kRuns; ++i) {
        engine.push_back(engineRun(lines, dir.filePath(QStringLiteral("engine.pdf")), nullptr));
        direct.push_back(directRun(pages, dir.filePath(QStringLiteral("direct.pdf"))));
    }
    // Counts the texts the direct path draws on each run, for the summary line.
    qsizetype texts = 0;
    for (const auto& p : pages)
        texts += p.size();
    const double e = MedianOf(engine), d = MedianOf(direct);
    std::printf("report: %d lines, %lld pages, %lld text items\n", kLines, (long long)report.pages.size(), (long long)texts);
    std::printf("report: engine (template, layout, PDF) median %.1f ms; direct QPdfWriter text median %.1f ms (%d runs)\n", e, d, kRuns);
    std::printf("report: of which template and layout median %.1f ms\n", MedianOf(g_layoutMs));
    // The ratio of the medians; above 1 means the engine is slower than drawing the bare texts.
    std::printf("report: ratio=%.2f\n", e / d);
    return 0;
}
