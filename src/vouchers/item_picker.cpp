#include "vouchers/item_picker.h"

#include "core/data_module.h"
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
    enum class Kind { Text, Price, MaskedPrice };
    PickDelegate(QObject* parent, Kind kind, int encryptCol) : QStyledItemDelegate(parent), m_kind(kind), m_encryptCol(encryptCol) {}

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
        option->text = textOf(index);
        if (m_kind != Kind::Text)
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

private:
    Kind m_kind;
    int m_encryptCol;
};

bool isEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

TFrmPickItems::TFrmPickItems(TDM& dm, bool multiSelect, QWidget* parent)
    : TBaseModalInputForm(parent), m_dm(dm), m_multiSelect(multiSelect)
{
    setWindowTitle(QStringLiteral("选择物品"));
    lbSearch = new QLabel(QStringLiteral("查找："), m_clientPanel);
    lbSearch->setObjectName(QStringLiteral("lbSearch"));
    edtSearch = new QLineEdit(m_clientPanel);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setClearButtonEnabled(true);
    lbSearch->setBuddy(edtSearch);
    const QString hint = TextByKey(QStringLiteral("SelectorHint"));
    if (!hint.isEmpty())
        edtSearch->setPlaceholderText(hint);

    m_model = new PagedQueryModel(dm.dmglobal, this);
    connect(m_model, &PagedQueryModel::queryFailed, this, [this](const QString& message) {
        ui::Message(MessageKind::Error, ErrorTitle(), message, this);
    });
    DBGrid1 = new TDBGridH(m_clientPanel);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setQueryModel(m_model);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(lbSearch);
    searchRow->addWidget(edtSearch, 1);
    auto* column = new QVBoxLayout(m_clientPanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(searchRow);
    column->addWidget(DBGrid1, 1);

    m_filterTimer = new QTimer(this);
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(kFilterPauseMs);
    connect(m_filterTimer, &QTimer::timeout, this, &TFrmPickItems::applyFilter);
    connect(edtSearch, &QLineEdit::textChanged, m_filterTimer, qOverload<>(&QTimer::start));
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TFrmPickItems::accept);
    edtSearch->installEventFilter(this);
    DBGrid1->installEventFilter(this);

    resize(960, 480);
    FormCreate();
    applyFilter();
    // After the translation of the columns, which sets the caption too.
    if (multiSelect) {
        const QString more = TextByKey(QStringLiteral("ctrlshiftmultselect"));
        if (!more.isEmpty())
            setWindowTitle(QString(windowTitle() + QStringLiteral("  ") + more));
    }
    edtSearch->setFocus();
}

void TFrmPickItems::setSearchText(const QString& text)
{
    edtSearch->setText(text);
    applyFilter();
}

void TFrmPickItems::applyFilter()
{
    m_filterTimer->stop();
    const QString text = edtSearch->text();
    if (m_columnsSet && text == m_appliedText)
        return;
    m_appliedText = text;
    if (!m_model->setQuery(ItemSearchQuery(text)))
        return;
    setupColumns();
    selectFirstRow();
}

void TFrmPickItems::setupColumns()
{
    if (m_columnsSet)
        return;
    m_columnsSet = true;
    const int encrypt = m_model->fieldIndex(QStringLiteral("encrypt"));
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
        DBGrid1->setColumnTitle(col, QString::fromUtf8(c.title));
        DBGrid1->setColumnWidthOrHidden(col, c.width);
        // The part number stays readable for confidential items.
        const bool code = qstrcmp(c.field, "PartNumber") == 0;
        DBGrid1->setItemDelegateForColumn(col, new PickDelegate(DBGrid1, c.kind, code ? -1 : encrypt));
        if (c.kind != PickDelegate::Kind::Text)
            DBGrid1->setTitleAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (encrypt >= 0)
        DBGrid1->setColumnWidthOrHidden(encrypt, -1);
    // The titles of the language file apply to the columns that exist now.
    multilanguage()->UpdateLanguage();
}

void TFrmPickItems::selectFirstRow()
{
    if (m_model->rowCount() == 0)
        return;
    DBGrid1->setCurrentIndex(m_model->index(0, 0));
    DBGrid1->selectionModel()->select(m_model->index(0, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList TFrmPickItems::chosen() const
{
    QStringList parts;
    const int partCol = m_model->fieldIndex(QStringLiteral("PartNumber"));
    if (partCol < 0)
        return parts;
    QList<int> rows;
    if (m_multiSelect)
        for (const QModelIndex& index : DBGrid1->selectionModel()->selectedRows())
            rows.append(index.row());
    if (rows.isEmpty() && DBGrid1->currentIndex().isValid())
        rows.append(DBGrid1->currentIndex().row());
    std::sort(rows.begin(), rows.end());
    for (int row : rows)
        parts.append(m_model->value(row, partCol).toString().trimmed());
    return parts;
}

QString TFrmPickItems::shownText(int row, int col) const
{
    const QModelIndex index = DBGrid1->model()->index(row, col);
    if (auto* delegate = dynamic_cast<PickDelegate*>(DBGrid1->itemDelegateForIndex(index)))
        return delegate->textOf(index);
    return index.data(Qt::DisplayRole).toString();
}

void TFrmPickItems::accept()
{
    // Text typed just before Enter counts.
    if (m_filterTimer->isActive())
        applyFilter();
    if (chosen().isEmpty()) {
        QApplication::beep();
        return;
    }
    TBaseModalInputForm::accept();
}

bool TFrmPickItems::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == edtSearch || watched == DBGrid1)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key)) {
            accept();
            return true;
        }
        // The list's keys work from the search box too, so the hands can stay on the keyboard.
        if (watched == edtSearch) {
            switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                if (m_filterTimer->isActive())
                    applyFilter();
                QApplication::sendEvent(DBGrid1, event);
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
    TDM* dm = DM();
    if (!dm)
        return {};
    QString part, error;
    if (!searchText.trimmed().isEmpty() && UniqueItemMatch(*dm, searchText.trimmed(), &part, &error))
        return {part};
    if (!error.isEmpty()) {
        ui::Message(MessageKind::Warning, InformationTitle(), error, parent);
        return {};
    }
    TFrmPickItems dialog(*dm, multiSelect, parent);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    dialog.setSearchText(searchText.trimmed());
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen();
}
