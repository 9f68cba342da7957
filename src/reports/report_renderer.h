// Laying a report out on pages and drawing it. layoutReport() fills the template's bands with the
// data and variables and breaks them into pages: the report title on the first page, the page
// header at the top and the page footer at the bottom of every page, one master band per data row
// (a row that no longer fits above the footer starts a new page), then the report summary
// (on a new page when it no longer fits). The result is a list of positioned items per page that
// every output (PDF, PNG, printer, preview) paints the same way.
#pragma once

#include "reports/report_template.h"
#include "reports/report_variables.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

namespace reports {

// One thing drawn on a page; positions in millimetres from the top-left corner of the paper.
struct PageItem {
    ReportObject::Kind kind = ReportObject::Kind::Text;
    ReportBand::Kind band = ReportBand::Kind::MasterData; // the band that placed it
    QRectF rect;              // a line runs from rect.topLeft() to rect.bottomRight()
    QString text;             // Text: the expanded text
    TextStyle style;          // Text
    double lineWidth = 0.2;   // Line, Rect
    QColor lineColor;         // Line, Rect
    QColor fillColor;         // Rect
    QImage image;             // Picture (null when the picture could not be found)
    bool keepAspect = true;   // Picture
};

struct RenderedPage {
    QList<PageItem> items;
    // The texts of the page's text items, in placement order (handy for checks and search).
    QStringList texts() const;
};

struct RenderedReport {
    QString name;
    PageSetup page;
    QList<RenderedPage> pages;
};

struct ReportInput {
    QList<const ReportData*> dataSources; // found by name, case-insensitively
    VariableLookup variables;             // may be empty
};

RenderedReport layoutReport(const ReportTemplate& report, const ReportInput& input);

// Paints one page on a painter whose origin is the top-left corner of the paper; millimetres
// become device pixels through the device's logical resolution.
void paintPage(QPainter& painter, const RenderedReport& report, int pageIndex);

bool writePdf(const RenderedReport& report, const QString& fileName, QString* error = nullptr, int dpi = 300);
QImage renderPageImage(const RenderedReport& report, int pageIndex, double dpi = 150);
// The files of a picture export of `pages` pages: "<base>.png" for a single page, else
// "<base>_1.png", "<base>_2.png", ...
QStringList pngFileNames(qsizetype pages, const QString& baseName);
// One PNG per page, named as pngFileNames says. Returns the files written (empty on failure).
QStringList writePng(const RenderedReport& report, const QString& baseName, double dpi = 150, QString* error = nullptr);
// Prints on a printer already chosen (the print dialog is the caller's); sets paper size and
// orientation from the report, honours the printer's page range (fromPage/toPage).
bool printReport(const RenderedReport& report, QPrinter& printer, QString* error = nullptr);

} // namespace reports
