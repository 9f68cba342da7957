// Printing, previewing and designing a list with its report templates: the rows of the list's
// statement (all of them) with the totals row as the last row, the list's variables (customer,
// supplier, company, title, print time), and the standard template built from the visible columns
// while the list has no standard template file of its own.
#include "core/data_module.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/report_files.h"
#include "core/session.h"
#include "core/texts.h"
#include "lists_ui/base_data_form.h"
#include "lists_ui/list_model.h"
#include "reports/list_template.h"
#include "reports/report_designer.h"
#include "reports/report_preview.h"
#include "reports/report_renderer.h"
#include "reports/template_setup_dialog.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/key_combo_box.h"
#include "shell/ui_dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTemporaryDir>

#include <memory>

namespace {

// Returns one function-local static hook, shared by SetListReportOutputHook and runReport. While
// it tests true, runReport hands it the laid-out report instead of printing, previewing or
// designing.
ListReportOutputHook& outputHook()
{
    static ListReportOutputHook hook;
    return hook;
}

// The 14 parts of a customer or supplier the report names "C_…" / "S_…".
const char* const kPartyParts[] = {"No",      "CropName", "Contact",       "Contact_Tel", "Tel",     "Fax",   "Address",
                                   "ZIPCode", "QQSKYPE",  "Email",         "BankOfDeposit", "AccountNo", "TaxNo", "Memo"};

// Returns the customer's fields in kPartyParts order, so index p here matches partyName('C', p).
// reportValue depends on this alignment.
QStringList customerValues(const RecCustomer& c)
{
    return {c.CustomerNO, c.CropName, c.Contact, c.Contact_Tel, c.Tel,           c.Fax,       c.Address,
            c.ZIPCode,    c.QQSKYPE,  c.Email,   c.BankOfDeposit, c.AccountNO, c.TaxNo, c.Memo};
}

// Returns the supplier's fields in kPartyParts order, so index p here matches partyName('S', p).
QStringList supplierValues(const RecSupplier& s)
{
    return {s.SupplierNo, s.CropName, s.Contact, s.Contact_Tel, s.Tel,           s.Fax,       s.Address,
            s.ZIPCode,    s.QQSKYPE,  s.Email,   s.BankOfDeposit, s.AccountNo, s.TaxNo, s.Memo};
}

// Part 0 is named after the party's number field and every other part after its kPartyParts entry.
// For example, ('C', 0) gives "C_CustomerNo" and ('S', 6) gives "S_Address". part must lie in
// 0..13.
QString partyName(char prefix, int part)
{
    const QString p = QString::fromLatin1(kPartyParts[part]);
    return QString(QChar::fromLatin1(prefix)) + u'_' + (part == 0 ? (prefix == 'C' ? QStringLiteral("CustomerNo") : QStringLiteral("SupplierNo")) : p);
}

}  // namespace

// Replaces the shared hook. Setting one that tests false makes runReport use the print, preview
// and designer paths again.
void SetListReportOutputHook(ListReportOutputHook hook)
{
    outputHook() = std::move(hook);
}

// Answers a template variable by case-insensitive name. Any name not matched below yields an
// invalid QVariant.
QVariant TBaseDataForm::reportValue(const QString& name) const
{
    const auto is = [&name](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    // The bare name joins number and name: number "7" and name "X" give "7 - X". An empty number
    // gives an empty string even when a name is set.
    if (is("CustomerNo"))
        return Customer.CustomerNO.isEmpty() ? QString() : Customer.CustomerNO + QStringLiteral(" - ") + Customer.CropName;
    if (is("SupplierNo"))
        return Supplier.SupplierNo.isEmpty() ? QString() : Supplier.SupplierNo + QStringLiteral(" - ") + Supplier.CropName;
    // Both value lists are rebuilt on every call. For each part the customer name is tested before
    // the supplier name. "C_CustomerNo" (number only) and the bare "CustomerNo" above are distinct
    // variables.
    const QStringList customer = customerValues(Customer), supplier = supplierValues(Supplier);
    for (int p = 0; p < int(std::size(kPartyParts)); ++p) {
        if (name.compare(partyName('C', p), Qt::CaseInsensitive) == 0)
            return customer[p];
        if (name.compare(partyName('S', p), Qt::CaseInsensitive) == 0)
            return supplier[p];
    }
    // The company is read from the data module on each call. Without a module, or when
    // GetOurCompany fails, the value is an empty string.
    if (name.compare(reports::kListCompanyName, Qt::CaseInsensitive) == 0) {
        RecSupplier company;
        return DM() && DM()->GetOurCompany(&company) ? company.CropName : QString();
    }
    if (name.compare(reports::kListTitle, Qt::CaseInsensitive) == 0)
        return windowTitle();
    // The time is taken when the variable is asked for, with the hour written without a leading
    // zero.
    if (name.compare(reports::kListPrintTime, Qt::CaseInsensitive) == 0)
        return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd H:mm:ss"));
    return QVariant();
}

// Appends "name=caption" entries and keeps any already in the list. The designer offers these as
// variables, and runReport reverses them so a template may name a value by its caption.
void TBaseDataForm::LoadReportAliases(QStringList& aliases)
{
    aliases.append(QStringLiteral("DateTimeFrom=") + FormValue(QStringLiteral("FrmXsdglsearch"), QStringLiteral("Label1.Caption")));
    aliases.append(QStringLiteral("DateTimeTo=") + FormValue(QStringLiteral("FrmXsdglsearch"), QStringLiteral("Label2.Caption")));
    const struct {
        const char* box;
        char prefix;
        const char* property;
        const char* section;
    } parties[] = {{"cboGfdw", 'S', "SupplierProperty", "FrmGfdw"}, {"cboCustomer", 'C', "CustomerProperty", "FrmCustomer"}};
    for (const auto& party : parties) {
        if (!findChild<QWidget*>(QLatin1String(party.box)))
            continue;
        for (int p = 0; p < int(std::size(kPartyParts)); ++p)
            aliases.append(partyName(party.prefix, p) + u'=' + TextByKey(QLatin1String(party.property)) + u'/'
                           + FormValue(QLatin1String(party.section), QStringLiteral("DBGrid1.Columns[%1].Title.Caption").arg(p)));
    }
    // These names are the same reports constants that reportValue compares against.
    aliases.append(reports::kListCompanyName + u'=' + TextByKey(QStringLiteral("ListCompanyName")));
    aliases.append(reports::kListTitle + u'=' + TextByKey(QStringLiteral("ListTitle")));
    aliases.append(reports::kListPrintTime + u'=' + TextByKey(QStringLiteral("ListPrintTime")));
}

// Mode 0 prints through the print dialog, mode 1 previews, and any other mode opens the designer.
// Only mode 2 is checked against the design right, in runReport.
void TBaseDataForm::DoReport(int mode, const QString& templateFile)
{
    // The print right is checked before anything else. An operator without it never reaches the
    // template menu or the setup dialog.
    if (CurrentUser().CannotPrint) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    // Reloads Supplier and Customer from the combo boxes' keys so reportValue answers for the
    // current choice. An empty key, or a missing box, leaves the previously loaded record in
    // place.
    if (TDM* dm = DM()) {
        if (auto* box = findChild<TKeyComboBox*>(QStringLiteral("cboGfdw")); box && !box->KeyText().isEmpty())
            dm->GetSupplier(box->KeyText(), &Supplier);
        if (auto* box = findChild<TKeyComboBox*>(QStringLiteral("cboCustomer")); box && !box->KeyText().isEmpty())
            dm->GetCustomer(box->KeyText(), &Customer);
    }
    QString file = templateFile;
    // With no file given, the template comes from the report menu, which is built on first use.
    if (file.isEmpty()) {
        if (m_reportMenu->actions().isEmpty())
            buildReportMenu();
        file = ChosenReportTemplate(m_reportMenu, Section());
    }
    // An empty file still reaches runReport, which then opens the template setup dialog instead of
    // a report.
    if (file.isEmpty()) {
        runReport(mode, QString());  // the template dialog
        return;
    }
    runReport(mode, file);
}

// An empty file opens the setup dialog. The dialog's callback re-enters DoReport with the chosen
// mode and file, and the guard drops it if the form is gone by then. The report menu is rebuilt
// once the dialog returns.
void TBaseDataForm::runReport(int mode, const QString& file)
{
    if (file.isEmpty()) {
        QPointer<TBaseDataForm> guard(this);
        ShowReportSetup(
            this, Section(),
            [guard](int m, const QString& f) {
                if (guard)
                    guard->DoReport(m, f);
            },
            mode, objectName());
        if (guard)
            guard->buildReportMenu();
        return;
    }
    if (m_reportRunning)
        return;  // one report of a list at a time
    if (!isQueryOpen())
        return;
    if (mode == 2 && CurrentUser().NoReportDesign) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    // Sets m_reportRunning until this call returns by any path. Calls that arrive while the print
    // dialog, preview or designer is open stop at the check above.
    const QScopedValueRollback running(m_reportRunning, true);

    // The standard template of a list without a file of its own: its visible columns.
    const bool builtIn = !QFileInfo::exists(file) && file == StandardTemplatePath(Section());
    reports::ReportTemplate report;
    if (builtIn) {
        QList<reports::ListTemplateColumn> columns;
        QHeaderView* header = DBGrid1->horizontalHeader();
        // Walks visual positions and maps each to its logical column, so the template keeps the
        // operator's column order. Hidden columns are left out, and Integer, Decimal and Float
        // fields are flagged as numeric.
        for (int position = 0; position < header->count(); ++position) {
            const int col = header->logicalIndex(position);
            if (DBGrid1->isColumnHidden(col))
                continue;
            const auto kind = db::FieldKind(Query1->fieldKind(col));
            columns.append({DBGrid1->fieldName(col), DBGrid1->columnTitle(col), DBGrid1->columnWidth(col),
                            kind == db::FieldKind::Integer || kind == db::FieldKind::Decimal || kind == db::FieldKind::Float});
        }
        report = reports::StandardListTemplate(columns, TextByKey(QStringLiteral("ListPrintTime")) + u':',
                                               TextByKey(QStringLiteral("ListPageOf")));
    } else {
        // A template that fails to load is logged with its error and shown to the operator, and
        // nothing is output.
        const reports::LoadResult loaded = reports::loadTemplate(file);
        if (!loaded.report) {
            WriteLog(QStringLiteral("Report template %1: %2").arg(file, loaded.error));
            ui::Message(MessageKind::Warning, InformationTitle(), FormatText(TextByKey(QStringLiteral("invalidreport")), {loaded.error}), this);
            return;
        }
        report = *loaded.report;
    }

    // The rows: all of them, as the grid shows them, and the totals row last.
    const QModelIndex current = DBGrid1->currentIndex();
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Loads every row the statement has not yet delivered, so the report covers the whole list.
    fetchRemainingRows();
    QStringList fields;
    for (int col = 0; col < Query1->columnCount(); ++col)
        fields.append(Query1->fieldName(col));
    // The data set holds every query column in model order, hidden ones included. Its aliases are
    // the grid titles looked up by the same model index.
    auto rows = std::make_shared<reports::TableReportData>(reports::kListDataSet, fields);
    QStringList titles;
    for (int col = 0; col < fields.size(); ++col)
        titles.append(DBGrid1->columnTitle(col));
    rows->setAliases(titles);
    for (int row = 0; row < Query1->rowCount(); ++row) {
        QList<QVariant> values;
        for (int col = 0; col < fields.size(); ++col)
            values.append(Query1->data(Query1->index(row, col)));
        rows->addRow(values);
    }
    // The totals come from row 1 of sgTotal, matched to query columns by index, and are added only
    // when the totals grid is shown and has that row. Query columns beyond sgTotal's width get
    // empty strings.
    if (sgTotal->isVisibleTo(this) && sgTotal->rowCount() > 1) {
        QList<QVariant> values;
        for (int col = 0; col < fields.size(); ++col)
            values.append(col < sgTotal->colCount() ? sgTotal->cell(col, 1) : QString());
        rows->addRow(values);
    }
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (current.isValid())
        DBGrid1->setCurrentIndex(current);
    updateFetchButtons();

    // A template may name a value by the caption the designer offered for it ("name=caption").
    QStringList aliasList;
    LoadReportAliases(aliasList);
    QHash<QString, QString> nameOfCaption;
    // Reverses each entry to lowercased caption → name; for example, "C_Tel=X/Tel" maps "x/tel" to
    // "C_Tel". Entries without '=' or starting with it are skipped, and a repeated caption keeps
    // the last name inserted.
    for (const QString& entry : std::as_const(aliasList)) {
        const qsizetype split = entry.indexOf(u'=');
        if (split > 0)
            nameOfCaption.insert(entry.mid(split + 1).toLower(), entry.left(split));
    }

    QPointer<TBaseDataForm> guard(this);
    // The rows are captured by shared pointer, so the data outlive this call for as long as any
    // copy of render is kept.
    auto render = [guard, rows, nameOfCaption](const reports::ReportTemplate& t) {
        reports::ReportInput input;
        input.dataSources = {rows.get()};
        // Passes a row index only for the list's own data set and -1 for any other. The name is
        // tried first, then the name behind a matching caption. An unknown caption looks up an
        // empty name.
        input.variables = [guard, nameOfCaption](const QString& name, const reports::VariableContext& context) -> std::optional<QVariant> {
            if (!guard)
                return std::nullopt;
            const int row = context.dataSet.compare(reports::kListDataSet, Qt::CaseInsensitive) == 0 ? context.row : -1;
            QVariant v = guard->reportRowValue(name, row);
            if (!v.isValid())
                v = guard->reportRowValue(nameOfCaption.value(name.toLower()), row);
            return v.isValid() ? std::optional<QVariant>(v) : std::nullopt;
        };
        return reports::layoutReport(t, input);
    };
    // The hook gets an empty file name for the built-in template.
    if (outputHook()) {
        outputHook()(mode, builtIn ? QString() : file, render(report));
        return;
    }
    const reports::PrintHooks hooks;
    if (mode == 0) {
        reports::PrintWithDialog(this, render(report), hooks);
    } else if (mode == 1) {
        reports::ShowPreview(this, render(report), hooks);
    } else {
        reports::DesignerOptions options;
        LoadReportAliases(options.variables);
        options.dataSets = {reports::kListDataSet};
        // The built-in template becomes the list's own file only when the designer saves it.
        QTemporaryDir scratch;
        if (builtIn && scratch.isValid()) {
            options.readFrom = scratch.filePath(Section() + QStringLiteral(".fr3"));
            reports::saveTemplate(report, options.readFrom);
        } else {
            options.readFrom = file;
        }
        reports::ShowDesigner(this, WritableTemplatePath(file), render, options);
    }
}
