/*
 * Implements the item picker dialog and the PickItems entry point. Each key typed in the search
 * box restarts a 200 ms single-shot timer, and its timeout runs applyFilter. That reruns the item
 * search query into a paged model, sets up the columns once and selects the first row. Cell
 * delegates format or mask prices according to the operator's rights and hide the texts of
 * confidential items. While the sales pane is shown, each new current row reloads that item's
 * sales history. PickItems skips the dialog entirely when the search text matches exactly one
 * item.
 */
#include "vouchers/item_picker.h"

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
#include "vouchers/item_search.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Pause after the last key before the list is narrowed.
constexpr int kFilterPauseMs = 200;

// Shows a column as the operator may see it: prices with the price decimals or masked, the texts
// of a confidential item as "***" for an operator who may not see them.
class PickDelegate : public QStyledItemDelegate {
public:
    // Text shows the value, masked for confidential items; Price reformats a number with the price
    // decimals; MaskedPrice hides the value in every case.
    enum class Kind { Text, Price, MaskedPrice };
    // encryptCol is the column whose nonzero value marks a confidential item; -1 turns the masking
    // off, which setupColumns uses for the part number.
    PickDelegate(QObject* parent, Kind kind, int encryptCol) : QStyledItemDelegate(parent), m_kind(kind), m_encryptCol(encryptCol) {}

    // Used both for painting and by shownText, so callers read exactly what the grid shows. A
    // price cell that does not parse as a number is shown unchanged, e.g. an empty cell stays
    // empty.
    QString textOf(const QModelIndex& index) const
    {
        const QVariant value = index.data(Qt::DisplayRole);
        switch (m_kind) {
        case Kind::MaskedPrice:
            return QStringLiteral("*****");
        case Kind::Price: {
            bool ok = false;
            const double v = ParseNumberLenient(value.toString(), &ok);
            return ok ? FormatFloat(v, Options().FormatPriceFloat) : value.toString();
        }
        case Kind::Text:
            // Masking needs both the operator's HideEncryptGoods right and a nonzero encrypt cell
            // in the same row; an operator without that right sees every text.
            if (m_encryptCol >= 0 && CurrentUser().HideEncryptGoods
                && index.sibling(index.row(), m_encryptCol).data(Qt::DisplayRole).toInt() != 0)
                return QStringLiteral("***");
            return value.toString();
        }
        return value.toString();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the drawn text is replaced; the model keeps the raw values, so chosen() still reads
        // the real part number through m_model->value.
        option->text = textOf(index);
        // Every non-text kind is right-aligned, masked prices included.
        if (m_kind != Kind::Text)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

private:
    Kind m_kind;
    int m_encryptCol;
};

// The sales-history cells: prices and amounts masked for an operator who may not see selling
// prices, the quantity described in the item's units.
class SalesDelegate : public QStyledItemDelegate {
public:
    // Money uses the price decimals or is masked, Number uses the quantity decimals, QtyDesc
    // builds its text from the row's quantity, and Text shows the value as it is.
    enum class Kind { Text, Number, Money, QtyDesc };
    // `item` points at the dialog's m_salesOf, so a delegate always describes quantities for the
    // item currently shown without being recreated.
    SalesDelegate(QObject* parent, Kind kind, int quantityCol, const QString* item)
        : QStyledItemDelegate(parent), m_kind(kind), m_quantityCol(quantityCol), m_item(item)
    {
    }

    QString textOf(const QModelIndex& index) const
    {
        const QVariant value = index.data(Qt::DisplayRole);
        switch (m_kind) {
        case Kind::Money:
            // Only Money is masked, so quantities, tax rates and discount columns stay visible.
            if (CurrentUser().HideSellingPrice)
                return QStringLiteral("*****");
            // Unmasked money drops into the Number branch and is formatted the same way, with the
            // price decimals chosen by m_kind.
            [[fallthrough]];
        case Kind::Number: {
            bool ok = false;
            const double v = ParseNumberLenient(value.toString(), &ok);
            return ok ? FormatFloat(v, m_kind == Kind::Money ? Options().FormatPriceFloat : Options().FormatQtyFloat) : value.toString();
        }
        case Kind::QtyDesc:
            // The cell's own value is ignored; the text comes from GetQtyDesc for the current item
            // and this row's Quantity value. Without a data module or a Quantity column the cell
            // is blank.
            if (TDM* dm = DM(); dm && m_quantityCol >= 0)
                return dm->GetQtyDesc(*m_item, index.sibling(index.row(), m_quantityCol).data(Qt::DisplayRole).toDouble());
            return QString();
        case Kind::Text:
            return value.toString();
        }
        return value.toString();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = textOf(index);
        // QtyDesc and Text cells keep the default alignment.
        if (m_kind == Kind::Money || m_kind == Kind::Number)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

private:
    Kind m_kind;
    int m_quantityCol;
    const QString* m_item;
};

// KeypadModifier is masked out, so keypad Enter counts as plain Enter, while Ctrl+Enter or
// Shift+Enter does not.
bool isEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

TFrmPickItems::TFrmPickItems(TDM& dm, bool multiSelect, QWidget* parent)
    : TBaseModalInputForm(parent), m_dm(dm), m_multiSelect(multiSelect)
{
    setWindowTitle(QStringLiteral("请选择物品"));
    setProperty("helpContext", help_context::ItemPicker);
    m_searchLabel = new QLabel(QStringLiteral("查找："), m_clientPanel);
    m_searchLabel->setObjectName(QStringLiteral("lbSearch"));
    m_searchEdit = new QLineEdit(m_clientPanel);
    m_searchEdit->setObjectName(QStringLiteral("edtSearch"));
    m_searchEdit->setClearButtonEnabled(true);
    m_searchLabel->setBuddy(m_searchEdit);
    const QString hint = TextByKey(QStringLiteral("SelectorHint"));
    if (!hint.isEmpty())
        m_searchEdit->setPlaceholderText(hint);

    // Query errors appear as error boxes; setQuery then returns false, and applyFilter and
    // showSalesOfCurrentItem stop before touching the columns.
    m_model = new PagedQueryModel(dm.dmglobal, this);
    connect(m_model, &PagedQueryModel::queryFailed, this, [this](const QString& message) {
        ui::Message(MessageKind::Error, ErrorTitle(), message, this);
    });
    m_itemGrid = new TDBGridH(m_clientPanel);
    m_itemGrid->setObjectName(QStringLiteral("DBGrid1"));
    m_itemGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_itemGrid->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    m_itemGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_itemGrid->setQueryModel(m_model);
    // Every change of current row tries to refresh the sales pane; the call returns at once while
    // the pane is hidden.
    connect(m_itemGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showSalesOfCurrentItem(); });

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_searchLabel);
    searchRow->addWidget(m_searchEdit, 1);
    auto* column = new QVBoxLayout(m_clientPanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(searchRow);
    column->addWidget(m_itemGrid, 1);

    // The latest sales of the current item: hidden unless the delivery note asks for it.
    m_salesPane = new QTabWidget(m_clientPanel);
    m_salesPane->setObjectName(QStringLiteral("PageControl1"));
    m_salesModel = new PagedQueryModel(dm.dmglobal, this);
    connect(m_salesModel, &PagedQueryModel::queryFailed, this, [this](const QString& message) {
        ui::Message(MessageKind::Error, ErrorTitle(), message, this);
    });
    auto* salesPage = new QWidget(m_salesPane);
    salesPage->setObjectName(QStringLiteral("TabSaleHis"));
    auto* salesLayout = new QVBoxLayout(salesPage);
    salesLayout->setContentsMargins(0, 0, 0, 0);
    m_salesGrid = new TDBGridH(salesPage);
    m_salesGrid->setObjectName(QStringLiteral("DBGridSaleHis"));
    salesLayout->addWidget(m_salesGrid);
    m_salesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_salesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_salesGrid->setQueryModel(m_salesModel);
    m_salesPane->addTab(salesPage, QStringLiteral("销售记录"));
    m_salesPane->setVisible(false);
    column->addWidget(m_salesPane, 1);
    // Switching tabs reruns the refresh because the pane is filled only while tab 0 is current.
    connect(m_salesPane, &QTabWidget::currentChanged, this, &TFrmPickItems::showSalesOfCurrentItem);

    m_filterTimer = new QTimer(this);
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(kFilterPauseMs);
    connect(m_filterTimer, &QTimer::timeout, this, &TFrmPickItems::applyFilter);
    // Each keystroke restarts the single-shot timer, so the query runs once, 200 ms after the last
    // key, rather than once per key.
    connect(m_searchEdit, &QLineEdit::textChanged, m_filterTimer, qOverload<>(&QTimer::start));
    connect(m_itemGrid, &QAbstractItemView::doubleClicked, this, &TFrmPickItems::accept);
    // Both widgets are filtered so eventFilter can take Enter and the navigation keys before the
    // widgets handle them.
    m_searchEdit->installEventFilter(this);
    m_itemGrid->installEventFilter(this);

    resize(960, 480);
    FormCreate();
    // The first query runs with the empty search text; m_columnsSet is still false, so it is not
    // skipped even though the text equals the empty m_appliedText.
    applyFilter();
    // After the translation of the columns, which sets the caption too.
    if (multiSelect) {
        const QString more = TextByKey(QStringLiteral("ctrlshiftmultselect"));
        if (!more.isEmpty())
            setWindowTitle(QString(windowTitle() + QStringLiteral("  ") + more));
    }
    m_searchEdit->setFocus();
}

void TFrmPickItems::setSalesHistoryShown(bool shown)
{
    m_salesPane->setVisible(shown);
    if (shown) {
        // The height grows to at least 640 to make room for the pane, e.g. 480 becomes 640, while
        // a taller window keeps its height.
        resize(width(), std::max(height(), 640));
        showSalesOfCurrentItem();
    }
}

bool TFrmPickItems::salesHistoryShown() const
{
    // isVisibleTo(this) reads the pane's own visibility flag even before the dialog is shown, as
    // in PickItems, which calls setSalesHistoryShown before exec.
    return m_salesPane->isVisibleTo(this);
}

// Runs while the pane is shown, for every new current item.
void TFrmPickItems::showSalesOfCurrentItem()
{
    if (!salesHistoryShown() || m_salesPane->currentIndex() != 0)
        return;
    const int partCol = m_model->fieldIndex(QStringLiteral("PartNumber"));
    const QModelIndex current = m_itemGrid->currentIndex();
    // Without a current row or a PartNumber column the item is empty, and the history query is
    // still run for an empty part number.
    const QString item = partCol >= 0 && current.isValid() ? m_model->value(current.row(), partCol).toString() : QString();
    // A repeat request for the item already shown is skipped; the columnCount check forces the
    // first load, when the model has no columns yet, even for an empty item.
    if (item == m_salesOf && m_salesModel->columnCount() > 0)
        return;
    // Set before the query so the QtyDesc delegates, which hold a pointer to this string, describe
    // quantities for the new item.
    m_salesOf = item;
    const RecUSER& user = CurrentUser();
    // The user name is passed only for an operator with ViewSelfCustomer; everyone else passes an
    // empty string.
    if (!m_salesModel->setQuery(ItemSalesHistoryQuery(m_dm.dmglobal, item, user.ViewSelfCustomer ? user.UserName : QString())))
        return;
    const int quantityCol = m_salesModel->fieldIndex(QStringLiteral("Quantity"));
    const struct {
        const char* field;
        const char* title;
        int width;
        SalesDelegate::Kind kind;
    } columns[] = {
        {"customerno", "客户编号", 80, SalesDelegate::Kind::Text},
        {"cropname", "客户名称", 150, SalesDelegate::Kind::Text},
        {"owner", "登记人", -1, SalesDelegate::Kind::Text},
        {"SaleDate", "日期", 120, SalesDelegate::Kind::Text},
        {"SalePrice", "单价", 80, SalesDelegate::Kind::Money},
        {"NoTaxSalePrice", "不含税单价", 80, SalesDelegate::Kind::Money},
        {"Quantity", "数量", 70, SalesDelegate::Kind::Number},
        {"QtyDesc", "数量描述", 110, SalesDelegate::Kind::QtyDesc},
        {"TaxRate", "税率", 50, SalesDelegate::Kind::Number},
        {"DR", "折扣率%", 60, SalesDelegate::Kind::Number},
        {"DA", "折扣额", 70, SalesDelegate::Kind::Number},
        {"NoTaxAmount", "不含税金额", 90, SalesDelegate::Kind::Money},
        {"Tax", "税额", 70, SalesDelegate::Kind::Money},
        {"ActualAmount", "金额", 90, SalesDelegate::Kind::Money},
    };
    for (const auto& c : columns) {
        const int col = m_salesModel->fieldIndex(QLatin1String(c.field));
        // Fields missing from the query result are skipped, so only columns that exist are titled
        // and sized.
        if (col < 0)
            continue;
        m_salesGrid->setColumnTitle(col, QString::fromUtf8(c.title));
        m_salesGrid->setColumnWidthOrHidden(col, c.width);
        // A delegate is created only for a column that has none, so each column keeps the
        // delegate, and the quantityCol, from the first query that returned it.
        if (!m_salesGrid->itemDelegateForColumn(col))
            m_salesGrid->setItemDelegateForColumn(col, new SalesDelegate(m_salesGrid, c.kind, quantityCol, &m_salesOf));
    }
    // As in setupColumns, the language file's titles are applied once the columns exist.
    multilanguage()->UpdateLanguage();
}

QString TFrmPickItems::salesText(int row, int col) const
{
    const QModelIndex index = m_salesGrid->model()->index(row, col);
    // A column without a SalesDelegate makes the cast yield null, and the raw display text is
    // returned.
    if (auto* delegate = dynamic_cast<SalesDelegate*>(m_salesGrid->itemDelegateForIndex(index)))
        return delegate->textOf(index);
    return index.data(Qt::DisplayRole).toString();
}

void TFrmPickItems::setSearchText(const QString& text)
{
    m_searchEdit->setText(text);
    applyFilter();
}

void TFrmPickItems::applyFilter()
{
    // Stopping the timer lets a direct call (Enter, an arrow key, setSearchText) cancel the
    // pending run, so the query does not run twice.
    m_filterTimer->stop();
    const QString text = m_searchEdit->text();
    // The same text as the last query is skipped, except before the first column setup.
    if (m_columnsSet && text == m_appliedText)
        return;
    m_appliedText = text;
    if (!m_model->setQuery(ItemSearchQuery(text)))
        return;
    setupColumns();
    // Every new result starts at the first row, so Enter right after typing chooses the top match.
    selectFirstRow();
}

void TFrmPickItems::setupColumns()
{
    if (m_columnsSet)
        return;
    m_columnsSet = true;
    // -1 when the result has no encrypt field; the delegates then never mask texts.
    const int encrypt = m_model->fieldIndex(QStringLiteral("encrypt"));
    // The price kinds read the operator's rights here, and setupColumns runs only once per dialog.
    const struct {
        const char* field;
        const char* title;
        int width;
        PickDelegate::Kind kind;
    } columns[] = {
        {"PartNumber", "物品编号", 110, PickDelegate::Kind::Text},
        {"Name", "名称", 120, PickDelegate::Kind::Text},
        {"Specification", "规格", 120, PickDelegate::Kind::Text},
        {"description1", "描述1", 90, PickDelegate::Kind::Text},
        {"Unit", "单位", 45, PickDelegate::Kind::Text},
        {"SellingPrice", "售价", 90,
         CurrentUser().HideSellingPrice ? PickDelegate::Kind::MaskedPrice : PickDelegate::Kind::Price},
        {"UnitPrice", "进价", 95, CurrentUser().HidePrice ? PickDelegate::Kind::MaskedPrice : PickDelegate::Kind::Price},
        {"ProducingArea", "产地", 80, PickDelegate::Kind::Text},
        {"CropName", "供应商", 150, PickDelegate::Kind::Text},
        {"PYCode", "拼音码", 80, PickDelegate::Kind::Text},
    };
    for (const auto& c : columns) {
        const int col = m_model->fieldIndex(QLatin1String(c.field));
        if (col < 0)
            continue;
        m_itemGrid->setColumnTitle(col, QString::fromUtf8(c.title));
        m_itemGrid->setColumnWidthOrHidden(col, c.width);
        // The part number stays readable for confidential items.
        const bool code = qstrcmp(c.field, "PartNumber") == 0;
        m_itemGrid->setItemDelegateForColumn(col, new PickDelegate(m_itemGrid, c.kind, code ? -1 : encrypt));
        // Price titles are right-aligned to match their right-aligned cells.
        if (c.kind != PickDelegate::Kind::Text)
            m_itemGrid->setTitleAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (encrypt >= 0)
        m_itemGrid->setColumnWidthOrHidden(encrypt, -1);
    // The titles of the language file apply to the columns that exist now.
    multilanguage()->UpdateLanguage();
}

void TFrmPickItems::selectFirstRow()
{
    // An empty result leaves no current row, so chosen() is empty and accept() beeps.
    if (m_model->rowCount() == 0)
        return;
    // Both the current index and the selection are set, because chosen() reads the selection in
    // multi-select mode and the current row otherwise.
    m_itemGrid->setCurrentIndex(m_model->index(0, 0));
    m_itemGrid->selectionModel()->select(m_model->index(0, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList TFrmPickItems::chosen() const
{
    QStringList parts;
    const int partCol = m_model->fieldIndex(QStringLiteral("PartNumber"));
    if (partCol < 0)
        return parts;
    QList<int> rows;
    // In single-select mode only the current row counts; in multi-select mode the selected rows
    // are used, falling back to the current row when none is selected.
    if (m_multiSelect)
        for (const QModelIndex& index : m_itemGrid->selectionModel()->selectedRows())
            rows.append(index.row());
    if (rows.isEmpty() && m_itemGrid->currentIndex().isValid())
        rows.append(m_itemGrid->currentIndex().row());
    // Sorting gives list order rather than click order, e.g. rows selected as 5 then 2 yield the
    // part numbers of rows 2 and 5.
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        parts.append(m_model->value(row, partCol).toString().trimmed());
    return parts;
}

QString TFrmPickItems::shownText(int row, int col) const
{
    const QModelIndex index = m_itemGrid->model()->index(row, col);
    if (auto* delegate = dynamic_cast<PickDelegate*>(m_itemGrid->itemDelegateForIndex(index)))
        return delegate->textOf(index);
    return index.data(Qt::DisplayRole).toString();
}

void TFrmPickItems::accept()
{
    // Text typed just before Enter counts.
    if (m_filterTimer->isActive())
        applyFilter();
    if (chosen().isEmpty()) {
        // With nothing to choose the dialog beeps and stays open.
        QApplication::beep();
        return;
    }
    TBaseModalInputForm::accept();
}

bool TFrmPickItems::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_searchEdit || watched == m_itemGrid)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter in either the box or the grid goes through accept(), so the keyboard gets the same
        // checks as the OK button.
        if (isEnter(key)) {
            accept();
            return true;
        }
        // The list's keys work from the search box too, so the hands can stay on the keyboard.
        if (watched == m_searchEdit) {
            switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                // Any pending filter is applied first, so the keys move through the narrowed list
                // rather than the previous one.
                if (m_filterTimer->isActive())
                    applyFilter();
                // The same event is handed to the grid, and returning true keeps the line edit
                // from handling it as well.
                QApplication::sendEvent(m_itemGrid, event);
                return true;
            default:
                break;
            }
        }
    }
    return TBaseModalInputForm::eventFilter(watched, event);
}

QStringList PickItems(QWidget* parent, const QString& title, bool multiSelect, const QString& searchText)
{
    // Without a data module the result is empty, the same as a cancel.
    TDM* dm = DM();
    if (!dm)
        return {};
    QString part, error;
    // A unique match returns its part number without a dialog; a blank text always opens the
    // picker.
    if (!searchText.trimmed().isEmpty() && UniqueItemMatch(*dm, searchText.trimmed(), &part, &error))
        return {part};
    // An error from the match check stops with a warning; a failed match without an error (several
    // or no items) opens the picker.
    if (!error.isEmpty()) {
        ui::Message(MessageKind::Warning, InformationTitle(), error, parent);
        return {};
    }
    TFrmPickItems dialog(*dm, multiSelect, parent);
    // This overwrites the caption set by the constructor, including the Ctrl/Shift hint added for
    // multi-selection.
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    // The delivery note's picker tells what the item was sold for lately.
    dialog.setSalesHistoryShown(parent && parent->window() && parent->window()->inherits("TFrmSale"));
    // The trimmed text is used, so the list opens narrowed to the same text the unique-match check
    // used.
    dialog.setSearchText(searchText.trimmed());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // The choice is read after exec while the dialog still exists, from its final selection.
    return dialog.chosen();
}
