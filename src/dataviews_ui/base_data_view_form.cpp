/*
 * Builds the view window's top area, which is the date frame stacked over a more-filter panel, and
 * puts it at the top of the base form's layout. One opener, shared by every view and set through
 * SetPropertyOpener, lets pop-up entries open the item, customer or supplier of the current row.
 * These entries are added once, the first time the statement's rows arrive with columns. Quantity
 * descriptions come from the data module per item and amount and are cached until the rows are
 * reset. On first show the date frame is initialised from the window's section, prepareShow lets
 * the concrete view add its filter frames, and only then is the frame handed the panel.
 */
#include "dataviews_ui/base_data_view_form.h"

#include "dataviews_ui/filter_frames.h"

#include "core/data_module.h"
#include "core/db/db_error.h"
#include "core/log.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "shell/dbgrid_h.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// A function-local static: created on first use and shared by every view window for the rest of
// the run.
TBaseDataViewForm::PropertyOpener& propertyOpener()
{
    static TBaseDataViewForm::PropertyOpener opener;
    return opener;
}

}  // namespace

void TBaseDataViewForm::SetPropertyOpener(PropertyOpener opener)
{
    propertyOpener() = std::move(opener);
}

TBaseDataViewForm::TBaseDataViewForm(QWidget* parent, bool openQueryWhenShowForm)
    : TBaseDataForm(parent), m_openQueryWhenShowForm(openQueryWhenShowForm)
{
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelDateTime"));
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(0);
    FrameDateTimeSearch1 = new TFrameDateTimeSearch(top);
    topLayout->addWidget(FrameDateTimeSearch1);
    PanelTop = new QWidget(top);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    m_panelLayout = new QHBoxLayout(PanelTop);
    m_panelLayout->setContentsMargins(2, 0, 2, 2);
    m_panelLayout->setSpacing(8);
    m_panelLayout->addStretch(1);
    topLayout->addWidget(PanelTop);
    // The base form's layout is taken as a vertical box; index 0 puts the top area above
    // everything it already holds.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, top);
    connect(FrameDateTimeSearch1, &TFrameDateTimeSearch::changed, this, &TBaseDataViewForm::dateFrameChanged);
    // Rows read anew: quantities may have changed. The property entries follow the columns of the
    // first statement, whenever it is read (a view may open before or after it is shown).
    connect(Query1, &QAbstractItemModel::modelReset, this, [this] {
        m_quantityDescriptions.clear();
        // A reset that left no columns is skipped, so the entries wait for the first real result;
        // the flag stops a second read from adding them twice.
        if (!m_propertyEntriesAdded && Query1->columnCount() > 0) {
            m_propertyEntriesAdded = true;
            addPropertyEntries();
        }
    });
}

TBaseDataViewForm::~TBaseDataViewForm() = default;

void TBaseDataViewForm::addFilterFrame(QWidget* frame)
{
    // The last layout item is the stretch added in the constructor; inserting before it keeps the
    // frames packed left in the order they were added.
    m_panelLayout->insertWidget(m_panelLayout->count() - 1, frame);
}

void TBaseDataViewForm::bindPartyFilter(TFramePartyFilter* frame, int categorySlot, int partySlot)
{
    // The party slot is emptied on every category change, even when the frame kept its chosen
    // party.
    connect(frame, &TFramePartyFilter::categoryChanged, this, [this, frame, categorySlot, partySlot] {
        query().setCondition(categorySlot, frame->regionalKeyword());
        query().setCondition(partySlot, QString());
        RefreshSearch();
    });
    connect(frame, &TFramePartyFilter::partyChanged, this, [this, frame, partySlot] {
        query().setCondition(partySlot, frame->partyKeyword());
        RefreshSearch();
    });
}

void TBaseDataViewForm::dateFrameChanged()
{
    FBaseSQLStr.clear();
    RefreshSearch();
}

void TBaseDataViewForm::showEvent(QShowEvent* event)
{
    // Runs on the first show only. Init comes before prepareShow, and SetMoreFilterPanel after it,
    // so the panel already holds the view's filter frames when the date frame checks for them.
    if (!m_prepared) {
        m_prepared = true;
        FrameDateTimeSearch1->Init(Section());
        prepareShow();
        FrameDateTimeSearch1->SetMoreFilterPanel(PanelTop);
    }
    TBaseDataForm::showEvent(event);
}

void TBaseDataViewForm::openProperty(int kind, const QString& key)
{
    // Nothing happens for an empty key or when no opener is installed.
    if (!key.isEmpty() && propertyOpener())
        propertyOpener()(this, kind, key);
}

QVariant TBaseDataViewForm::rowCellText(int row, int col) const
{
    // Only the QtyDesc column is answered here; any other column gets an empty QVariant.
    if (Query1->fieldName(col).compare(QLatin1String("QtyDesc"), Qt::CaseInsensitive) != 0)
        return QVariant();
    const int item = Query1->fieldIndex(QStringLiteral("PartNumber"));
    const int quantity = Query1->fieldIndex(QStringLiteral("Quantity"));
    TDM* dm = DM();
    // Without the item or quantity column, or without a data module, the cell shows empty text and
    // nothing is cached.
    if (item < 0 || quantity < 0 || !dm)
        return QString();
    const QString partNumber = Query1->value(row, item).toString();
    const double amount = Query1->value(row, quantity).toDouble();
    if (partNumber.isEmpty())
        return QString();
    // A NUL separates item and amount, so item "A1" with 23 and item "A12" with 3 get different
    // keys. Seventeen significant digits keep distinct doubles apart.
    const QString key = partNumber + QChar(0) + QString::number(amount, 'g', 17);
    const auto known = m_quantityDescriptions.constFind(key);
    if (known != m_quantityDescriptions.cend())
        return *known;
    const int unitCol = Query1->fieldIndex(QStringLiteral("Unit"));
    const int modeCol = Query1->fieldIndex(QStringLiteral("QtyDescMode"));
    QString text;
    try {
        // The unit and mode columns are optional: a missing unit becomes an empty string, and a
        // missing or null mode becomes -1.
        text = dm->GetQtyDesc(partNumber, amount, unitCol >= 0 ? Query1->value(row, unitCol).toString() : QString(),
                              modeCol >= 0 && !Query1->value(row, modeCol).isNull() ? Query1->value(row, modeCol).toInt() : -1);
    } catch (const db::DbError& e) {
        // The error is only logged, and the empty text is cached below, so the failing lookup is
        // not repeated for this item and amount until the rows are read again.
        WriteLog(QStringLiteral("Quantity description of %1: %2").arg(partNumber, e.message()));
    }
    m_quantityDescriptions.insert(key, text);
    return text;
}

void TBaseDataViewForm::addPropertyEntries()
{
    // The caller has already set the flag, so an opener installed after this point adds no entries
    // to this window.
    if (!propertyOpener())
        return;
    const struct {
        const char* field;
        const char* key;
        int tag;
    } entries[] = {{"PartNumber", "ItemProperty", kItemPropertyKind},
                   {"CustomerNO", "CustomerProperty", kCustomerPropertyKind},
                   {"SupplierNO", "SupplierProperty", kSupplierPropertyKind}};
    // One separator goes before the first entry, and none at all when the statement has none of
    // the three columns.
    bool separated = false;
    for (const auto& e : entries) {
        const int col = Query1->fieldIndex(QLatin1String(e.field));
        if (col < 0)
            continue;
        if (!separated) {
            PopupMenuEdit->addSeparator();
            separated = true;
        }
        auto* action = new QAction(TextByKey(QLatin1String(e.key)), this);
        action->setObjectName(QStringLiteral("MenuItemProperty%1").arg(e.tag));
        action->setData(QLatin1String(e.key));
        const int tag = e.tag;
        const QString field = QLatin1String(e.field);
        // The column is looked up again by name each time the entry is triggered, so it follows
        // the statement's current columns.
        connect(action, &QAction::triggered, this, [this, tag, field] {
            const int row = DBGrid1->GetRow();
            const int c = Query1->fieldIndex(field);
            if (row >= 0 && c >= 0)
                openProperty(tag, Query1->value(row, c).toString());
        });
        PopupMenuEdit->addAction(action);
        DBGrid1->addAction(action);
    }
}

bool TBaseDataViewForm::FormCloseQuery()
{
    // The date frame's choices are saved only when the base class lets the window close.
    if (!TBaseDataForm::FormCloseQuery())
        return false;
    FrameDateTimeSearch1->SaveParams();
    return true;
}

void TBaseDataViewForm::LanguageChanged()
{
    TBaseDataForm::LanguageChanged();
    FrameDateTimeSearch1->RestLanguage();
    // Entries are found by the object-name prefix set in addPropertyEntries and retranslated from
    // the text key stored in their data.
    for (QAction* a : PopupMenuEdit->actions())
        if (a->objectName().startsWith(QLatin1String("MenuItemProperty")))
            a->setText(TextByKey(a->data().toString()));
}

QVariant TBaseDataViewForm::reportValue(const QString& name) const
{
    // Names are compared case-insensitively; any other name goes to the base form.
    if (name.compare(QLatin1String("DateTimeFrom"), Qt::CaseInsensitive) == 0)
        return FrameDateTimeSearch1->GetsDateTimeFrom();
    if (name.compare(QLatin1String("DateTimeTo"), Qt::CaseInsensitive) == 0)
        return FrameDateTimeSearch1->GetsDateTimeTo();
    return TBaseDataForm::reportValue(name);
}
