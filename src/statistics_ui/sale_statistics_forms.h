#pragma once
// The delivery statistics: the detail of the delivered lines (送货明细, TFrmShowSaleMx), the
// summary by item (销售出库汇总, TFrmShowSaleHz) and by customer and item (TFrmShowxskhwzhz).
// Data views on the item classes with the date frame and filter frames, a chart tab, the
// drill-down from a summary row into a new detail view, and opening a note from the detail.
// Statements, sums and masks are the logic of statistics/sale_statistics.
#include "dataviews_ui/base_data_fl_view_form.h"
#include "statistics/sale_statistics.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QTabWidget;
class TFrameCustomerFilter;
class TFrameDepartmentFilter;
class TFrameSupplierFilter;
class TStatChart;

// Puts a new view into the main window as a work window (shown alone without one).
void ShowStatisticsWindow(QWidget* window);

class TBaseSaleStatForm : public TBaseDataFLViewForm {
    Q_OBJECT
public:
    TBaseSaleStatForm(QWidget* parent, bool openQueryWhenShowForm, salestats::Report report);

    salestats::Report report() const { return m_report; }
    QTabWidget* PageControl;
    TStatChart* Chart;
    TFrameSupplierFilter* FrameSupplierFilter1;
    // Draws the chart from every row of the view's statement (summed on the server).
    void refreshChart();
    // The current row's value of `field`; empty without one.
    QString currentValue(const QString& field) const;

    void LanguageChanged() override;

protected:
    void BuildBaseSQL() override;
    void applyOperatorRights() override;
    void BeforeSearch() override;
    void AfterOpen() override;
    void prepareShow() override;
    QList<std::pair<QString, QString>> qualifiedColumnNames() const override;
    salestats::Period period() const;

    salestats::Report m_report;
};

class TFrmShowSaleMx : public TBaseSaleStatForm {
    Q_OBJECT
public:
    explicit TFrmShowSaleMx(QWidget* parent = nullptr, bool openQueryWhenShowForm = true);
    TFrameCustomerFilter* FrameCustomerFilter1;
    TFrameDepartmentFilter* FrameDepartmentFilter1;
    QCheckBox* chkPromotion;
    QAction* MenuOpenVoucher;
    // Opens the note of the current row in the note window.
    void openVoucher();

    // How a note is opened (the main window's note window; tests install their own).
    using NoteOpener = std::function<void(QWidget* from, const QString& voucherNo)>;
    static void SetNoteOpener(NoteOpener opener);

    void LanguageChanged() override;

protected:
    void prepareShow() override;
    QVariant reportValue(const QString& name) const override;
    void LoadReportAliases(QStringList& aliases) override;
};

// A summary with the drill-down into a new detail view.
class TBaseSaleSummaryForm : public TBaseSaleStatForm {
    Q_OBJECT
public:
    using TBaseSaleStatForm::TBaseSaleStatForm;
    QAction* MenuDrillDown = nullptr;
    // The detail of the current row over the same period: a new window (null when refused).
    TFrmShowSaleMx* drillDown();
    // The detail view opened last from here; null once it is closed.
    TFrmShowSaleMx* lastDetail() const { return m_lastDetail; }

protected:
    void addDrillDown(const QString& key);
    virtual QString drillDownLabelField() const = 0;
    // The detail deletes itself when closed: the guard then reads null.
    QPointer<TFrmShowSaleMx> m_lastDetail;
};

class TFrmShowSaleHz : public TBaseSaleSummaryForm {
    Q_OBJECT
public:
    explicit TFrmShowSaleHz(QWidget* parent = nullptr, bool openQueryWhenShowForm = false);

protected:
    QString drillDownLabelField() const override { return QStringLiteral("PartNumber"); }
};

class TFrmShowxskhwzhz : public TBaseSaleSummaryForm {
    Q_OBJECT
public:
    explicit TFrmShowxskhwzhz(QWidget* parent = nullptr, bool openQueryWhenShowForm = false);
    TFrameCustomerFilter* FrameCustomerFilter1;
    void LanguageChanged() override;

protected:
    void prepareShow() override;
    QString drillDownLabelField() const override { return QStringLiteral("CustomerName"); }
};
