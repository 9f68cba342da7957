/*
 * Builds the fallback report template for a list from its visible grid columns. It first converts
 * each column's pixel width to millimetres and sums them. If the sum exceeds the portrait
 * printable width, the page turns to landscape, and if it is still too wide every column is scaled
 * down by the same factor. The title band holds the company, title and print-time texts. The
 * page-header band holds one caption per column, and the master-data band holds one cell per
 * column directly below its caption. The page footer carries the page line.
 */
#include "reports/list_template.h"

#include <algorithm>

namespace reports {

namespace {

constexpr double kPixelsPerMm = 96.0 / 25.4;  // the grid's widths at the screen's usual density
constexpr double kRowHeight = 6;
constexpr double kFontSize = 9;

// Makes a text object at the given millimetre position and size, with only the font size styled;
// callers adjust bold, frame, fill and alignment on the returned copy.
ReportObject text(double x, double y, double width, double height, const QString& content, double size = kFontSize)
{
    ReportObject object;
    object.kind = ReportObject::Kind::Text;
    object.x = x;
    object.y = y;
    object.width = width;
    object.height = height;
    object.text = content;
    object.style.fontSize = size;
    return object;
}

}  // namespace

ReportTemplate StandardListTemplate(const QList<ListTemplateColumn>& columns, const QString& printedLabel,
                                    const QString& pageText)
{
    ReportTemplate report;
    report.name = QStringLiteral("List");
    double natural = 0;
    for (const ListTemplateColumn& column : columns)
        natural += std::max(column.width, 16) / kPixelsPerMm;
    // The portrait width decides the orientation; the printable width below is read only after
    // `landscape` is set.
    const double portraitWidth = report.page.width - report.page.marginLeft - report.page.marginRight;
    report.page.landscape = natural > portraitWidth;
    const double printable = report.page.pageWidth() - report.page.marginLeft - report.page.marginRight;
    // The scale only ever shrinks. For example, 300 mm of columns on a 250 mm printable width
    // gives 0.833, and every column is multiplied by it.
    const double scale = natural > printable ? printable / natural : 1.0;

    ReportBand title;
    title.kind = ReportBand::Kind::ReportTitle;
    title.height = 22;
    // Bracketed names are the variables the list fills; the three title texts are stacked at y 0,
    // 9 and 16 within the 22 mm band.
    ReportObject company = text(0, 0, printable, 9, u'[' + kListCompanyName + u']', 15);
    company.style.bold = true;
    company.style.align = Qt::AlignHCenter | Qt::AlignVCenter;
    title.objects.append(company);
    ReportObject name = text(0, 9, printable, 7, u'[' + kListTitle + u']', 12);
    name.style.align = Qt::AlignHCenter | Qt::AlignVCenter;
    title.objects.append(name);
    ReportObject printed = text(0, 16, printable, 5, printedLabel + u' ' + u'[' + kListPrintTime + u']', 8);
    printed.style.align = Qt::AlignRight | Qt::AlignVCenter;
    title.objects.append(printed);
    report.bands.append(title);

    ReportBand header;
    header.kind = ReportBand::Kind::PageHeader;
    header.height = kRowHeight + 1;
    ReportBand rows;
    rows.kind = ReportBand::Kind::MasterData;
    rows.height = kRowHeight;
    rows.dataSet = kListDataSet;
    // `x` advances by each scaled width, so a caption and its cell share the same left edge and
    // width and the columns abut without gaps.
    double x = 0;
    for (const ListTemplateColumn& column : columns) {
        const double width = std::max(column.width, 16) / kPixelsPerMm * scale;
        // The header caption and the data cell share this alignment, so number columns are
        // right-aligned in both rows.
        const Qt::Alignment align = (column.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        ReportObject caption = text(x, 0, width, kRowHeight + 1, column.caption);
        caption.style.bold = true;
        caption.style.frame = QStringLiteral("ltrb");
        caption.style.fill = QColor(0xEE, 0xEE, 0xEE);
        caption.style.align = align;
        header.objects.append(caption);
        // Quoted field names: a caption-like name with blanks or dots still names one field.
        ReportObject cell = text(x, 0, width, kRowHeight, u'[' + kListDataSet + QStringLiteral(".\"") + column.field + QStringLiteral("\"]"));
        cell.style.frame = QStringLiteral("ltrb");
        cell.style.align = align;
        rows.objects.append(cell);
        x += width;
    }
    report.bands.append(header);
    report.bands.append(rows);

    ReportBand footer;
    footer.kind = ReportBand::Kind::PageFooter;
    footer.height = 7;
    ReportObject page = text(0, 1, printable, 5, pageText, 8);
    page.style.align = Qt::AlignHCenter | Qt::AlignVCenter;
    footer.objects.append(page);
    report.bands.append(footer);
    return report;
}

}  // namespace reports
