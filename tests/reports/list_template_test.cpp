// The standard template of the list windows: one cell per visible column in grid order, the
// company, title and print time above, wide lists turned to landscape and fitted to the paper.
#include "reports/list_template.h"
#include "reports/report_renderer.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Checks the standard list template against a two-column list and a thirty-column list. The row
// band must bind each column's field to the list data set and keep the alignment of a
// right-aligned column, and the header must carry the captions. The title band must hold the
// company, the list title and the print time. A wide list must turn landscape with its last row
// cell ending at the printable width, within 0.01 mm. Finally the narrow template is laid out over
// one table row, to show that a field name holding quotes still yields its value.
double RightEdge(const ReportBand& band)
{
    // Starting from zero, a band with no objects has a right edge of 0.
    double right = 0;
    for (const ReportObject& o : band.objects)
        right = std::max(right, o.x + o.width);
    return right;
}

const ReportBand& Band(const ReportTemplate& t, ReportBand::Kind kind)
{
    return *t.bandsOf(kind).first();
}

}  // namespace

TEST(ListTemplate, CellsFollowTheColumnsAndWideListsFitTheLandscapePage)
{
    // Going by the checks below, the last member of a column is what right-aligns the second cell,
    // the total column.
    const ReportTemplate narrow = StandardListTemplate({{QStringLiteral("PartNumber"), QStringLiteral("Code"), 90, false},
                                                        {QStringLiteral("Sum of \"x\""), QStringLiteral("Total"), 80, true}},
                                                       QStringLiteral("Printed:"), QStringLiteral("Page [Page#]"));
    EXPECT_FALSE(narrow.page.landscape);
    const ReportBand& rows = Band(narrow, ReportBand::Kind::MasterData);
    EXPECT_EQ(rows.dataSet, kListDataSet);
    ASSERT_EQ(rows.objects.size(), 2);
    EXPECT_EQ(rows.objects[0].text, QStringLiteral("[frxDBDataset1.\"PartNumber\"]"));
    EXPECT_TRUE(rows.objects[1].style.align & Qt::AlignRight);
    EXPECT_EQ(Band(narrow, ReportBand::Kind::PageHeader).objects[1].text, QStringLiteral("Total"));
    QStringList title;
    for (const ReportObject& o : Band(narrow, ReportBand::Kind::ReportTitle).objects)
        title.append(o.text);
    // The title lines come in band order: company, then list title, then the print label joined to
    // the print time.
    EXPECT_EQ(title, (QStringList{"[CompanyName]", "[ListTitle]", "Printed: [PrintTime]"}));

    QList<ListTemplateColumn> many;
    // Thirty columns of 120 mm come to 3600 mm, wider than any paper, so the template must both
    // turn the page and scale the cells down.
    for (int i = 0; i < 30; ++i)
        many.append({QStringLiteral("F%1").arg(i), QStringLiteral("Column %1").arg(i), 120, false});
    const ReportTemplate wide = StandardListTemplate(many, QStringLiteral("Printed:"), QString());
    EXPECT_TRUE(wide.page.landscape);
    const double printable = wide.page.pageWidth() - wide.page.marginLeft - wide.page.marginRight;
    // Together with the next check, this pins the last cell's right edge to the printable width,
    // so the cells are stretched to fill it and not just kept inside.
    EXPECT_LE(RightEdge(Band(wide, ReportBand::Kind::MasterData)), printable + 0.01);
    EXPECT_GT(RightEdge(Band(wide, ReportBand::Kind::MasterData)), printable - 0.01);

    // A field whose name holds a quote or a dot still prints its value.
    TableReportData data(kListDataSet, {QStringLiteral("PartNumber"), QStringLiteral("Sum of \"x\"")});
    data.addRow({QStringLiteral("P1"), QStringLiteral("12.50")});
    const RenderedReport out = layoutReport(narrow, ReportInput{{&data}, {}});
    ASSERT_FALSE(out.pages.isEmpty());
    EXPECT_TRUE(out.pages[0].texts().contains(QStringLiteral("P1")));
    EXPECT_TRUE(out.pages[0].texts().contains(QStringLiteral("12.50"))) << out.pages[0].texts().join(u'|').toStdString();
}
