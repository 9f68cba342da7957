/*
 * Builds the delivery statistics windows on the item-class data views. Each form hands its report
 * kind to the salestats functions for the statement, grouping, stable order, sums, masked fields
 * and chart plan, and wires its filter frames into query condition slots that re-run the search.
 * The summaries add a drill-down action that opens a new detail view in the main window, carrying
 * over the summary's period and the row's item (and its customer). The detail opens a row's note
 * through an opener that can be replaced. The chart tab is redrawn from the server while it is
 * visible: after each open, and after a language change.
 */
#include "statistics_ui/sale_statistics_forms.h"

#include "core/data_module.h"
#include "core/help_topics.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "dataviews/filter_keywords.h"
#include "dataviews/note_list.h"
#include "dataviews_ui/filter_frames.h"
#include "lists_ui/list_model.h"
#include "shell/dbgrid_h.h"
#include "shell/main_window.h"
#include "shell/selector_edit.h"
#include "shell/ui_dialogs.h"
#include "statistics/chart_data.h"
#include "statistics_ui/stat_chart.h"
#include "vouchers/base_voucher_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>

namespace {

// Asks the main window for its child under the key "xsckd" and loads the voucher there. Without a
// main window, or when that child is not a voucher form, nothing happens. A window still in
// editing keeps its note and gets a message, so its work is not replaced.
void OpenInNoteWindow(QWidget* from, const QString& voucherNo)
{
    TFrmMain* main = MainWindow();
    auto* window = main ? qobject_cast<TBaseVoucherForm*>(main->OpenChild(QStringLiteral("xsckd"))) : nullptr;
    if (!window)
        return;
    if (window->isEditing()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoteWindowBusy")), from);
        return;
    }
    window->LoadVoucher(voucherNo);
}

// A function-local static holds the opener, so SetNoteOpener and openVoucher share one instance;
// it is set to OpenInNoteWindow on first use.
TFrmShowSaleMx::NoteOpener& noteOpener()
{
    static TFrmShowSaleMx::NoteOpener opener = OpenInNoteWindow;
    return opener;
}

}  // namespace

// Qt deletes the window when it closes. With a main window it becomes a maximised MDI sub-window.
// The queued connection closes that sub-window once the view is destroyed, so no empty frame stays
// in the MDI area. Without a main window the view is shown on its own as a top-level window.
void ShowStatisticsWindow(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    TFrmMain* main = MainWindow();
    if (!main) {
        window->setWindowFlag(Qt::Window);
        window->show();
        return;
    }
    QMdiSubWindow* sub = main->mdiArea()->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, sub, &QMdiSubWindow::close, Qt::QueuedConnection);
    sub->showMaximized();
}

// ---------------------------------------------------------------- TBaseSaleStatForm

TBaseSaleStatForm::TBaseSaleStatForm(QWidget* parent, bool openQueryWhenShowForm, salestats::Report report)
    : TBaseDataFLViewForm(parent, openQueryWhenShowForm), m_report(report)
{
    setProperty("helpContext", help_context::Statistics);
    // The grid panel and the chart become two tabs in place of the grid; the lambda redraws each
    // time the chart tab becomes current.
    PageControl = AddChartTab(centerSplitter(), &Chart, [this] { refreshChart(); });

    FrameSupplierFilter1 = new TFrameSupplierFilter(PanelTop);
    addFilterFrame(FrameSupplierFilter1);
    // The supplier frame's category and party choices fill the query's two supplier condition
    // slots.
    bindPartyFilter(FrameSupplierFilter1, salestats::slots::SupplierCategory, salestats::slots::Supplier);
    // The grouping is fixed by the report kind; rights are applied here, so the masks are in place
    // before the first open.
    query().setGroupBy(salestats::GroupBy(report));
    applyOperatorRights();
}

void TBaseSaleStatForm::applyOperatorRights()
{
    // Numbers in the columns that the report and the current user mask are shown as asterisks.
    maskFields(salestats::MaskedNumberFields(m_report, CurrentUser()), QStringLiteral("*****"));
}

void TBaseSaleStatForm::prepareShow()
{
    TBaseDataFLViewForm::prepareShow();
    FrameSupplierFilter1->SetField(QLatin1String(salestats::kSupplierCategoryField), QLatin1String(salestats::kSupplierField));
}

// Reads the date frame at call time. BuildBaseSQL reads it again for each statement, so a changed
// range reaches the next search.
salestats::Period TBaseSaleStatForm::period() const
{
    salestats::Period p;
    p.dateType = FrameDateTimeSearch1->dateType();
    p.auditState = FrameDateTimeSearch1->auditState();
    p.from = FrameDateTimeSearch1->GetdtDateTimeFrom();
    p.to = FrameDateTimeSearch1->GetdtDateTimeTo();
    return p;
}

void TBaseSaleStatForm::BuildBaseSQL()
{
    const salestats::Period p = period();
    FBaseSQLStr = salestats::BaseStatement(m_report, &connection(), p, CurrentUser());
    // The stable order depends on the date type as well as the report, so it is set again each
    // time the statement is rebuilt.
    query().setStableOrder(salestats::StableOrder(m_report, p.dateType), salestats::KeyColumns(m_report));
}

void TBaseSaleStatForm::BeforeSearch()
{
    TBaseDataFLViewForm::BeforeSearch();
    // Set after the base preparation, so the report's sums are in place for the search that
    // follows.
    FieldsEx = salestats::AggregateExpressions(m_report);
}

QList<std::pair<QString, QString>> TBaseSaleStatForm::qualifiedColumnNames() const
{
    // Depends on the current user as well as the report.
    return salestats::QualifiedColumns(m_report, CurrentUser());
}

void TBaseSaleStatForm::AfterOpen()
{
    // The columns the masks and the quantity descriptions read are not for the eye.
    static const QStringList helpers{QStringLiteral("QtyDescMode"), QStringLiteral("encrypt"), QStringLiteral("c_owner"),
                                     QStringLiteral("s_owner"),     QStringLiteral("owner"),   QStringLiteral("WayOfSale"),
                                     QStringLiteral("Promotioned"), QStringLiteral("Royalty")};
    // Hides each helper column by its field name, without regard to case, wherever it stands in
    // the grid.
    for (int i = 0; i < DBGrid1->columnCount(); ++i)
        if (helpers.contains(DBGrid1->fieldName(i), Qt::CaseInsensitive))
            DBGrid1->setColumnHidden(i, true);
    // The chart is redrawn only while its tab is shown, so a hidden chart sends no summing query.
    ShowTotals({salestats::TotalsLabelColumn(m_report)}, salestats::TotalsColumns(m_report));
    if (PageControl->currentWidget() == Chart)
        refreshChart();
}

QString TBaseSaleStatForm::currentValue(const QString& field) const
{
    // Returns an empty string when there is no current row, when the field is not in the result,
    // or when the row lies past the rows loaded.
    const int row = DBGrid1->GetRow();
    const int col = Query1->fieldIndex(field);
    if (row < 0 || col < 0 || row >= Query1->rowCount())
        return QString();
    return Query1->value(row, col).toString();
}

void TBaseSaleStatForm::refreshChart()
{
    // The amount with tax; an operator who may not see it gets the quantity. Summed on the
    // server over the whole statement: the grid holds only the pages loaded so far.
    const salestats::ChartPlan plan = salestats::ChartPlanOf(m_report, CurrentUser());
    const QString title = windowTitle() + QStringLiteral(" - ")
                          + TextByKey(plan.valueColumn == QLatin1String("Quantity") ? QStringLiteral("ChartQuantity")
                                                                                    : QStringLiteral("ChartAmount"));
    // A view whose query is not open draws an empty chart; otherwise the statement without its
    // ordering is summed.
    Chart->drawFromServer(connection(), isQueryOpen() ? query().unorderedStatement() : QString(), isQueryOpen(), plan, title, this);
}

void TBaseSaleStatForm::LanguageChanged()
{
    TBaseDataFLViewForm::LanguageChanged();
    FrameSupplierFilter1->retranslate();
    // Index 0 is the grid and index 1 the chart, in the order AddChartTab adds them.
    PageControl->setTabText(0, TextByKey(QStringLiteral("ChartTabGrid")));
    PageControl->setTabText(1, TextByKey(QStringLiteral("ChartTabChart")));
    Chart->retranslate();
    // Redraws so the chart title picks up the new language.
    if (PageControl->currentWidget() == Chart)
        refreshChart();
}

// ---------------------------------------------------------------- TFrmShowSaleMx

void TFrmShowSaleMx::SetNoteOpener(NoteOpener opener)
{
    // Replaces the single shared opener, for every detail view, whether already open or opened
    // later.
    noteOpener() = std::move(opener);
}

TFrmShowSaleMx::TFrmShowSaleMx(QWidget* parent, bool openQueryWhenShowForm)
    : TBaseSaleStatForm(parent, openQueryWhenShowForm, salestats::Report::Detail)
{
    setWindowTitle(QStringLiteral("送货明细"));
    FrameCustomerFilter1 = new TFrameCustomerFilter(PanelTop);
    FrameDepartmentFilter1 = new TFrameDepartmentFilter(PanelTop);
    chkPromotion = new QCheckBox(QStringLiteral("特价促销"), PanelTop);
    chkPromotion->setObjectName(QStringLiteral("chkPromotion"));
    addFilterFrame(FrameCustomerFilter1);
    addFilterFrame(FrameDepartmentFilter1);
    addFilterFrame(chkPromotion);
    bindPartyFilter(FrameCustomerFilter1, salestats::slots::CustomerCategory, salestats::slots::Customer);
    // A new department also empties the employee condition before the search runs again; an
    // employee choice sets only its own slot.
    connect(FrameDepartmentFilter1, &TFrameDepartmentFilter::departmentChanged, this, [this] {
        query().setCondition(salestats::slots::Department, FrameDepartmentFilter1->departmentKeyword());
        query().setCondition(salestats::slots::Employee, QString());
        RefreshSearch();
    });
    connect(FrameDepartmentFilter1, &TFrameDepartmentFilter::employeeChanged, this, [this] {
        query().setCondition(salestats::slots::Employee, FrameDepartmentFilter1->employeeKeyword());
        RefreshSearch();
    });
    connect(chkPromotion, &QCheckBox::toggled, this, [this](bool on) {
        // Ticking adds the promotion condition; unticking empties the slot, which drops that
        // filter.
        query().setCondition(salestats::slots::Promotion, on ? salestats::PromotionCondition() : QString());
        RefreshSearch();
    });
    MenuOpenVoucher = new QAction(TextByKey(QStringLiteral("OpenVoucher")), this);
    MenuOpenVoucher->setObjectName(QStringLiteral("MenuOpenVoucher"));
    // The action sits on both the edit popup and the grid's own actions; a double-click on the
    // grid opens the note too.
    PopupMenuEdit->addAction(MenuOpenVoucher);
    DBGrid1->addAction(MenuOpenVoucher);
    connect(MenuOpenVoucher, &QAction::triggered, this, &TFrmShowSaleMx::openVoucher);
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TFrmShowSaleMx::openVoucher);
}

void TFrmShowSaleMx::prepareShow()
{
    TBaseSaleStatForm::prepareShow();
    FrameCustomerFilter1->SetField(QLatin1String(salestats::kCustomerCategoryField), QLatin1String(salestats::kCustomerField));
    FrameDepartmentFilter1->SetField(QLatin1String(salestats::kDepartmentField), QLatin1String(salestats::kEmployeeField));
}

void TFrmShowSaleMx::openVoucher()
{
    // There is no note to open until the query has read rows.
    if (!isQueryOpen() || Query1->rowCount() == 0)
        return;
    const QString number = currentValue(QStringLiteral("VoucherNO")).trimmed();
    // The totals are a strip of their own: every grid row is a line, whatever its number.
    if (number.isEmpty() || !noteOpener())
        return;
    noteOpener()(this, number);
}

QVariant TFrmShowSaleMx::reportValue(const QString& name) const
{
    // The report variables DepartmentNo and Employee, matched without regard to case, take the
    // texts the department frame shows; every other name goes to the base class.
    if (name.compare(QLatin1String("DepartmentNo"), Qt::CaseInsensitive) == 0)
        return FrameDepartmentFilter1->cboDepartment->text();
    if (name.compare(QLatin1String("Employee"), Qt::CaseInsensitive) == 0)
        return FrameDepartmentFilter1->cboEmployee->text();
    return TBaseSaleStatForm::reportValue(name);
}

void TFrmShowSaleMx::LoadReportAliases(QStringList& aliases)
{
    TBaseSaleStatForm::LoadReportAliases(aliases);
    // Each alias is a "name=caption" pair giving a report variable the frame's current label.
    aliases.append(QStringLiteral("DepartmentNo=") + FrameDepartmentFilter1->label->text());
    aliases.append(QStringLiteral("Employee=") + FrameDepartmentFilter1->lblEmployee->text());
}

void TFrmShowSaleMx::LanguageChanged()
{
    TBaseSaleStatForm::LanguageChanged();
    FrameCustomerFilter1->retranslate();
    FrameDepartmentFilter1->retranslate();
    MenuOpenVoucher->setText(TextByKey(QStringLiteral("OpenVoucher")));
}

// ---------------------------------------------------------------- summaries

void TBaseSaleSummaryForm::addDrillDown(const QString& key)
{
    // The text key is kept in the action's data, so LanguageChanged can translate it again later.
    MenuDrillDown = new QAction(TextByKey(key), this);
    MenuDrillDown->setObjectName(QStringLiteral("MenuDrillDown"));
    MenuDrillDown->setData(key);
    PopupMenuEdit->addAction(MenuDrillDown);
    DBGrid1->addAction(MenuDrillDown);
    connect(MenuDrillDown, &QAction::triggered, this, [this] { drillDown(); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { drillDown(); });
}

TFrmShowSaleMx* TBaseSaleSummaryForm::drillDown()
{
    // Checked first: an operator without the SellingDetail right gets the message even when the
    // grid is empty.
    if (!CurrentUser().SellingDetail) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return nullptr;
    }
    if (!isQueryOpen() || Query1->rowCount() == 0)
        return nullptr;
    // An open grid always has a current row, the first one until the operator picks another.
    // (The totals are a strip of their own: every row is a group, whatever its code.)
    if (DBGrid1->GetRow() < 0)
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, 0));
    // The summary row's values are read before the detail window exists.
    const QString part = currentValue(QStringLiteral("PartNumber"));
    const QString customer = currentValue(QStringLiteral("CustomerNO"));
    const QString customerName = currentValue(QStringLiteral("CustomerName"));
    TFrmShowSaleMx* detail = nullptr;
    try {
        // No parent, and no open on show: the detail reads data only at the RefreshSearch below,
        // once all its conditions are set.
        detail = new TFrmShowSaleMx(nullptr, false);
        ShowStatisticsWindow(detail);
        // The summary's period, whatever the detail window kept from its last use; taken over
        // without becoming the detail's own choice (it is not saved when the detail closes).
        const TFrameDateTimeSearch* from = FrameDateTimeSearch1;
        // Copies the whole range state: audit state, date type, preset index, and both bounds.
        detail->FrameDateTimeSearch1->SetRange(from->auditState(), from->dateType(), from->rangeIndex(),
                                               from->GetdtDateTimeFrom(), from->GetdtDateTimeTo());
        // The item goes into the drill-down slot, a slot the detail's own frames do not set.
        detail->query().setCondition(salestats::slots::DrillDownItem, salestats::ItemCondition(&connection(), part));
        if (m_report == salestats::Report::CustomerItemSummary) {
            // The row's customer in every case, also one of another owner's (whose name the
            // operator sees as "***": the picker then shows the code alone).
            const bool nameShown = !customerName.isEmpty() && customerName != QLatin1String("***");
            // For example, code C01 with name East Shop shows "C01 - East Shop", while a name of
            // *** or an empty name shows "C01" alone.
            detail->FrameCustomerFilter1->partyEdit->setText(nameShown ? customer + QStringLiteral(" - ") + customerName : customer);
            detail->query().setCondition(salestats::slots::Customer, salestats::CustomerCondition(&connection(), customer));
        }
        detail->RefreshSearch();
        // Puts the current row on the detail's first row when its grid has none, in the same way
        // as the summary above.
        if (detail->isQueryOpen() && detail->Query1->rowCount() > 0 && detail->DBGrid1->GetRow() < 0)
            detail->DBGrid1->setCurrentIndex(detail->DBGrid1->model()->index(0, 0));
    } catch (const std::exception& e) {
        // As a window opened from the menu: logged, said, and nothing half-open left behind.
        delete detail;
        WriteLog(QStringLiteral("Opening the delivery detail failed: ") + QString::fromUtf8(e.what()));
        ui::Message(MessageKind::Error, InformationTitle(), QString::fromUtf8(e.what()), this);
        return nullptr;
    }
    // Only a detail opened without an exception is remembered.
    m_lastDetail = detail;
    return detail;
}

TFrmShowSaleHz::TFrmShowSaleHz(QWidget* parent, bool openQueryWhenShowForm)
    : TBaseSaleSummaryForm(parent, openQueryWhenShowForm, salestats::Report::ItemSummary)
{
    setWindowTitle(QStringLiteral("销售出库汇总"));
    // Only the item is passed on; the detail keeps its own customer filter.
    addDrillDown(QStringLiteral("DrillDownItem"));
}

TFrmShowxskhwzhz::TFrmShowxskhwzhz(QWidget* parent, bool openQueryWhenShowForm)
    : TBaseSaleSummaryForm(parent, openQueryWhenShowForm, salestats::Report::CustomerItemSummary)
{
    setWindowTitle(QStringLiteral("销售汇总 客户+物品"));
    FrameCustomerFilter1 = new TFrameCustomerFilter(PanelTop);
    addFilterFrame(FrameCustomerFilter1);
    bindPartyFilter(FrameCustomerFilter1, salestats::slots::CustomerCategory, salestats::slots::Customer);
    // With this report, drillDown also sets the detail's customer, both in the picker and as a
    // condition.
    addDrillDown(QStringLiteral("DrillDownCustomerItem"));
}

void TFrmShowxskhwzhz::prepareShow()
{
    TBaseSaleSummaryForm::prepareShow();
    FrameCustomerFilter1->SetField(QLatin1String(salestats::kCustomerCategoryField), QLatin1String(salestats::kCustomerField));
}

void TFrmShowxskhwzhz::LanguageChanged()
{
    TBaseSaleSummaryForm::LanguageChanged();
    FrameCustomerFilter1->retranslate();
    // Translates the drill-down text again from the key kept in its data.
    if (MenuDrillDown)
        MenuDrillDown->setText(TextByKey(MenuDrillDown->data().toString()));
}
