#pragma once
// Printing, previewing and designing the report of the note a voucher window shows: the data
// sources and variables taken from the window, the choice of the template, the rights and the
// reprint question before a print, and the print time recorded after it.
//
// Data sources: "frxUserDataSet1" has one record per data row of the line grid; its variables are
// the grid's and the totals row's columns (by field name or caption; "***" where the column is
// masked), the page subtotals, the note's header, customer, own company and item values.
// "frxUserDataSetByQTY" repeats the item record of every line ceil(quantity) times (labels);
// "frxUserDataSetByBatchs" has no records. Every variable is also found by its display name
// ("group/caption" from the language file).
#include "reports/report_preview.h"
#include "vouchers/voucher_print_rules.h"
#include "reports/report_renderer.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TBaseVoucherForm;
class TDM;
struct RecUSER;

namespace reports {
struct ReportTemplate;
}

// The values one run of a report prints, gathered from the window when the run starts. The page
// subtotals remember what they returned, so every run needs a source of its own.
class VoucherReportSource {
public:
    explicit VoucherReportSource(TBaseVoucherForm& window);
    ~VoucherReportSource();
    VoucherReportSource(const VoucherReportSource&) = delete;
    VoucherReportSource& operator=(const VoucherReportSource&) = delete;

    // The three data sources and the variables, for layoutReport.
    reports::ReportInput input();
    // A variable of the main data source at data row `row` (0-based; it also becomes the current
    // row); nothing when the name is unknown.
    std::optional<QVariant> value(const QString& name, int row);
    // A field of the by-quantity data source's record `record`; nothing when the name is unknown.
    std::optional<QVariant> quantityValue(const QString& name, int record);

    const reports::ReportData& lines() const;
    const reports::ReportData& byQuantity() const;

    struct Impl;  // defined beside the data sources

private:
    std::unique_ptr<Impl> d;
};

// The name=display pairs of the main data source's named variables in the current language;
// `deliveryNote` adds those of the delivery-note window.
QStringList VoucherReportAliases(bool deliveryNote);
// The name=display pairs of the by-quantity data source.
QStringList VoucherQuantityReportAliases();

// The variables the designer offers for the window: line and totals columns, named variables and
// the label fields, as "Name=display name" (the name alone where the interface is English).
QStringList DesignerVariables(TBaseVoucherForm& window);

// Lays the window's note out with a template.
reports::RenderedReport RenderVoucherReport(TBaseVoucherForm& window, const reports::ReportTemplate& report);

// Applies CheckVoucherPrint for the current operator: shows the refusal or asks (the question's
// check box switches bReprint and writes it to stock.ini at once). True when printing may go on.
bool ConfirmVoucherPrint(TDM& dm, int kind, const QString& voucherNo, QWidget* parent);
// The rights part of the print check for an export of the note to a file: CannotPrint and
// PrintAfterKA refuse (with their message); nothing is asked and no print time is recorded.
bool ConfirmVoucherExport(TDM& dm, int kind, const QString& voucherNo, QWidget* parent);

// Prints (mode 0), previews (1) or designs (2) the window's note with `templateFile`, or with the
// window's current template when it is empty; with none chosen the template dialog opens. A
// request while a report of the window runs is ignored. True when the note went to the printer,
// the preview or the designer; false when cancelled, refused or failed (a batch stops there).
bool OutputVoucherReport(TBaseVoucherForm& window, int mode, const QString& templateFile);

// Connects the window's print, preview and design actions and its template menu (the menu is
// rebuilt from the template folder whenever it opens; "SetReport" opens the template dialog).
void ConnectVoucherReports(TBaseVoucherForm& window);

// For tests: replaces the print dialog, the preview and the designer. Gets the mode, the template
// file and the laid-out report with the hooks the print runs through; returns whether it printed.
using VoucherReportOutputHook =
    std::function<bool(int mode, const QString& templateFile, const reports::RenderedReport& report,
                       const reports::PrintHooks& hooks)>;
void SetVoucherReportOutputHook(VoucherReportOutputHook hook);
