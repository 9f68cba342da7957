/*
 * Shows one item's sale or purchase price history in a modal grid. ShowPriceHistory picks the
 * subclass, whose constructor sets its caption and calls FormCreate once the base window has built
 * the grid and the export button. Open runs the statement through the paged model, and only after
 * that applies titles, widths and number delegates, because the columns exist only once a result
 * is loaded. Each subclass supplies the price title and priceHidden, which masks the price column
 * for operators without that right. Export goes through one process-wide handler that another
 * subsystem may install.
 */
#include "vouchers/price_history_dialog.h"

#include "core/data_module.h"
#include "core/help_topics.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "shell/dbgrid_h.h"
#include "shell/multilanguage.h"
#include "shell/paged_query_model.h"
#include "shell/ui_dialogs.h"
#include "vouchers/price_history.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <memory>

namespace {

// A number column shown with fixed decimals, or masked. Keeps the grid's after-draw signal.
class NumberDelegate : public QStyledItemDelegate {
public:
    // Parented to the grid, so the grid deletes it; m_grid is kept to raise the grid's
    // AfterDrawColumnCell after each default paint.
    NumberDelegate(TDBGridH* grid, int decimals, bool masked)
        : QStyledItemDelegate(grid), m_grid(grid), m_decimals(decimals), m_masked(masked)
    {
    }
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // Masking is checked first, so a hidden price never reaches the text, even when the cell
        // holds no number.
        if (m_masked)
            return QStringLiteral("*****");
        const QString text = value.toString();
        bool ok = false;
        // Text the lenient parser accepts is reformatted with m_decimals; text it rejects keeps
        // the default display.
        const double v = ParseNumberLenient(text, &ok);
        if (!ok)
            return QStyledItemDelegate::displayText(value, locale);
        return FormatFloat(v, m_decimals);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        Q_EMIT m_grid->AfterDrawColumnCell(painter, option.rect, index.column(), index.row());
    }

private:
    TDBGridH* m_grid;
    int m_decimals;
    bool m_masked;
};

}  // namespace

// A function-local static, so there is one handler for every window of the process, and it is
// empty until installed.
std::function<void(TDBGridH*, QWidget*)>& TFrmPriceHistory::exportHandler()
{
    static std::function<void(TDBGridH*, QWidget*)> handler;
    return handler;
}

TFrmPriceHistory::TFrmPriceHistory(TDM& dm, PriceHistoryKind kind, const QString& priceTitle, QWidget* parent)
    : TBaseModalInputForm(parent), m_dm(dm), m_kind(kind), m_priceField(PriceHistoryPriceColumn(kind)), m_priceTitle(priceTitle)
{
    setProperty("helpContext", help_context::PriceHistory);
    m_model = new PagedQueryModel(dm.dmglobal, this);
    // Query errors are shown here, so Open can return false without showing them again.
    connect(m_model, &PagedQueryModel::queryFailed, this, [this](const QString& message) {
        ui::Message(MessageKind::Error, ErrorTitle(), message, this);
    });
    m_historyGrid = new TDBGridH(m_clientPanel);
    m_historyGrid->setObjectName(QStringLiteral("DBGridH1"));
    m_historyGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_historyGrid->setQueryModel(m_model);
    auto* column = new QVBoxLayout(m_clientPanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_historyGrid);

    m_exportButton = new QPushButton(QStringLiteral("Excel"), m_bottomPanel);
    m_exportButton->setObjectName(QStringLiteral("btnExport"));
    // Relies on the bottom panel's layout being a QBoxLayout; index 0 puts the button before the
    // panel's other widgets.
    static_cast<QBoxLayout*>(m_bottomPanel->layout())->insertWidget(0, m_exportButton);
    // The handler is checked once, when the window is built. A handler installed later does not
    // enable the button of an open window, but a click checks the handler again.
    m_exportButton->setEnabled(bool(exportHandler()));
    connect(m_exportButton, &QPushButton::clicked, this, [this] {
        if (exportHandler())
            exportHandler()(m_historyGrid, this);
    });
    resize(480, 360);
}

bool TFrmPriceHistory::Open(const QString& partNumber)
{
    m_partNumber = partNumber;
    // A failed query has been shown (queryFailed); an item without changes opens an empty list.
    QString error;
    if (!m_model->setQuery(PriceHistoryQuery(m_dm.dmglobal, m_kind, partNumber), &error))
        return false;
    // Runs only after a successful query, because fieldIndex finds columns only in a loaded
    // result.
    applyDisplayRules();
    return true;
}

void TFrmPriceHistory::applyDisplayRules()
{
    // fieldIndex gives a negative index for a column the result lacks; that column's block is then
    // skipped, and the other columns are still set.
    const int date = m_model->fieldIndex(QStringLiteral("ModifyDate"));
    const int price = m_model->fieldIndex(m_priceField);
    const int rate = m_model->fieldIndex(QStringLiteral("rate"));
    if (date >= 0) {
        m_historyGrid->setColumnTitle(date, QStringLiteral("修改日期"));
        m_historyGrid->setColumnWidthOrHidden(date, 150);
    }
    if (price >= 0) {
        m_historyGrid->setColumnTitle(price, m_priceTitle);
        m_historyGrid->setColumnWidthOrHidden(price, 110);
        // The decimals come from the FormatPriceFloat option, and priceHidden is asked here, once
        // per opened window.
        m_historyGrid->setItemDelegateForColumn(price,
                                           new NumberDelegate(m_historyGrid, Options().FormatPriceFloat, priceHidden()));
    }
    if (rate >= 0) {
        m_historyGrid->setColumnTitle(rate, QStringLiteral("%"));
        m_historyGrid->setColumnWidthOrHidden(rate, 80);
        m_historyGrid->setColumnAlignment(rate, Qt::AlignRight | Qt::AlignVCenter);
        m_historyGrid->setTitleAlignment(rate, Qt::AlignRight | Qt::AlignVCenter);
        // The rate always shows two decimals and is never masked.
        m_historyGrid->setItemDelegateForColumn(rate, new NumberDelegate(m_historyGrid, 2, false));
    }
    // The columns exist only now: their titles of the language file apply from here on.
    multilanguage()->UpdateLanguage();
}

// Returns the same text the grid paints: the cell's display value passed through the column's
// delegate, so a masked price gives "*****". A delegate that is not a QStyledItemDelegate leaves
// the plain text of the value.
QString TFrmPriceHistory::shownText(int row, int col) const
{
    QAbstractItemModel* m = m_historyGrid->model();
    const QModelIndex index = m->index(row, col);
    const QVariant value = m->data(index, Qt::DisplayRole);
    if (auto* delegate = qobject_cast<QStyledItemDelegate*>(m_historyGrid->itemDelegateForIndex(index)))
        return delegate->displayText(value, locale());
    return value.toString();
}

TFrmSalePriceHis::TFrmSalePriceHis(TDM& dm, QWidget* parent)
    : TFrmPriceHistory(dm, PriceHistoryKind::Sale, QStringLiteral("销售价"), parent)
{
    setWindowTitle(QStringLiteral("销售价修改历史"));
    // Called after the caption is set and after the base constructor has built the grid and the
    // export button.
    FormCreate();
}

bool TFrmSalePriceHis::priceHidden() const
{
    // The sale window is masked by the HideSellingPrice right, the purchase window by HidePrice.
    return CurrentUser().HideSellingPrice;
}

TFrmUnitPriceHis::TFrmUnitPriceHis(TDM& dm, QWidget* parent)
    : TFrmPriceHistory(dm, PriceHistoryKind::Purchase, QStringLiteral("进价"), parent)
{
    setWindowTitle(QStringLiteral("进价修改历史"));
    FormCreate();
}

bool TFrmUnitPriceHis::priceHidden() const
{
    return CurrentUser().HidePrice;
}

void ShowPriceHistory(TDM& dm, bool purchase, const QString& partNumber, const QString& itemName, QWidget* parent)
{
    // The unique_ptr deletes the window on return, both when Open fails and after exec ends.
    std::unique_ptr<TFrmPriceHistory> window;
    if (purchase)
        window = std::make_unique<TFrmUnitPriceHis>(dm, parent);
    else
        window = std::make_unique<TFrmSalePriceHis>(dm, parent);
    // A failed query has already shown its message, so nothing more is said.
    if (!window->Open(partNumber))
        return;
    // Appends " code-name" to the subclass caption; e.g. part "A01" and name "Bolt" add "
    // A01-Bolt".
    window->setWindowTitle(QString(window->windowTitle() + u' ' + partNumber + u'-' + itemName));
    window->exec();
}
