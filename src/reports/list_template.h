#pragma once
// The standard template of a list window: the list's visible columns as a plain table, headed by
// the company name, the window's title and the print time, with page numbers at the foot. A list
// prints with it as long as no template file of its own exists, so every list prints from the
// first day; designing it saves it as the list's standard template file, which from then on wins.
#include "reports/report_template.h"

#include <QList>
#include <QString>

namespace reports {

// The data source of a list's rows (the query of the list window).
inline const QString kListDataSet = QStringLiteral("frxDBDataset1");
// The variables the list fills besides the rows.
inline const QString kListCompanyName = QStringLiteral("CompanyName");
inline const QString kListTitle = QStringLiteral("ListTitle");
inline const QString kListPrintTime = QStringLiteral("PrintTime");

struct ListTemplateColumn {
    QString field;    // the data source's field
    QString caption;  // the grid's title
    int width = 64;   // the grid's width in pixels; the widths are scaled to the page
    bool number = false;  // right-aligned
};

// The template for `columns` in grid order. Wide lists turn the page to landscape and scale their
// columns down to the printable width. `printedLabel` and `pageText` are the language's texts of
// the print time label ("Printed:") and of the page line, with [Page#] and [TotalPages#] in it.
ReportTemplate StandardListTemplate(const QList<ListTemplateColumn>& columns, const QString& printedLabel,
                                    const QString& pageText);

}  // namespace reports
