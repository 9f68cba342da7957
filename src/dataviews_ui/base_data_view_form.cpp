#include "dataviews_ui/base_data_view_form.h"

#include "dataviews_ui/filter_frames.h"

#include "core/data_module.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "shell/dbgrid_h.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace {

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
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, top);
    connect(FrameDateTimeSearch1, &TFrameDateTimeSearch::changed, this, &TBaseDataViewForm::dateFrameChanged);
}

TBaseDataViewForm::~TBaseDataViewForm() = default;

void TBaseDataViewForm::addFilterFrame(QWidget* frame)
{
    m_panelLayout->insertWidget(m_panelLayout->count() - 1, frame);
}

void TBaseDataViewForm::bindPartyFilter(TFramePartyFilter* frame, int categorySlot, int partySlot)
{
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
    if (!m_prepared) {
        m_prepared = true;
        FrameDateTimeSearch1->Init(Section());
        prepareShow();
        FrameDateTimeSearch1->SetMoreFilterPanel(PanelTop);
    }
    TBaseDataForm::showEvent(event);
    if (!property("songdaPropertyEntries").toBool() && isQueryOpen()) {
        setProperty("songdaPropertyEntries", true);
        addPropertyEntries();
    }
}

void TBaseDataViewForm::addPropertyEntries()
{
    if (!propertyOpener())
        return;
    const struct {
        const char* field;
        const char* key;
        int tag;
    } entries[] = {{"PartNumber", "ItemProperty", 12}, {"CustomerNO", "CustomerProperty", 13}, {"SupplierNO", "SupplierProperty", 14}};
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
        connect(action, &QAction::triggered, this, [this, tag, field] {
            const int row = DBGrid1->GetRow();
            const int c = Query1->fieldIndex(field);
            if (row < 0 || c < 0 || !propertyOpener())
                return;
            const QString key = Query1->value(row, c).toString();
            if (!key.isEmpty())
                propertyOpener()(this, tag, key);
        });
        PopupMenuEdit->addAction(action);
        DBGrid1->addAction(action);
    }
}

bool TBaseDataViewForm::FormCloseQuery()
{
    if (!TBaseDataForm::FormCloseQuery())
        return false;
    FrameDateTimeSearch1->SaveParams();
    return true;
}

void TBaseDataViewForm::LanguageChanged()
{
    TBaseDataForm::LanguageChanged();
    FrameDateTimeSearch1->RestLanguage();
    for (QAction* a : PopupMenuEdit->actions())
        if (a->objectName().startsWith(QLatin1String("MenuItemProperty")))
            a->setText(TextByKey(a->data().toString()));
}

QVariant TBaseDataViewForm::reportValue(const QString& name) const
{
    if (name.compare(QLatin1String("DateTimeFrom"), Qt::CaseInsensitive) == 0)
        return FrameDateTimeSearch1->GetsDateTimeFrom();
    if (name.compare(QLatin1String("DateTimeTo"), Qt::CaseInsensitive) == 0)
        return FrameDateTimeSearch1->GetsDateTimeTo();
    return TBaseDataForm::reportValue(name);
}
