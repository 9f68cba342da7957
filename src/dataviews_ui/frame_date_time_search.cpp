/*
 * Builds the date frame: the audit-state, date-type and preset-range boxes, from/to date and time
 * pickers, and a button that folds the more-filter panel. Init reads the choices from the
 * column-width ini file under the window's section, and SaveParams writes them back only when
 * something changed. While code sets the widgets, m_updating mutes the change handlers, so only
 * the operator's edits emit changed(). Editing a picker switches the range box to Custom, and
 * choosing a preset fills the pickers. DateTypeForAudit keeps the audit box and the date-type box
 * in agreement. The box texts come from comma-separated text keys and are refilled on a language
 * change.
 */
#include "dataviews_ui/frame_date_time_search.h"

#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/session.h"
#include "core/texts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimeEdit>
#include <QToolButton>

namespace {

QStringList CommaTextOf(const char* key)
{
    return ParseCommaText(TextByKey(QLatin1String(key)));
}

void SetItems(QComboBox* box, const QStringList& items)
{
    // The blocker keeps the refill from firing currentIndexChanged. The old index is kept while it
    // fits: index 3 with a new list of two items becomes 0.
    const QSignalBlocker block(box);
    const int current = box->currentIndex();
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(current >= 0 && current < items.size() ? current : 0);
}

}  // namespace

TFrameDateTimeSearch::TFrameDateTimeSearch(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameDateTimeSearch1"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    const auto box = [this](const char* name) {
        auto* b = new QComboBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return b;
    };
    cboKA = box("cboKA");
    cboDateType = box("cboDateType");
    cboDateRange = box("cboDateRange");
    lblFrom = new QLabel(this);
    lblFrom->setObjectName(QStringLiteral("lblFrom"));
    lblTo = new QLabel(this);
    lblTo->setObjectName(QStringLiteral("lblTo"));
    dtpDateFrom = new QDateEdit(this);
    dtpDateFrom->setObjectName(QStringLiteral("dtpDateFrom"));
    dtpDateTo = new QDateEdit(this);
    dtpDateTo->setObjectName(QStringLiteral("dtpDateTo"));
    dtpTimeFrom = new QTimeEdit(this);
    dtpTimeFrom->setObjectName(QStringLiteral("dtpTimeFrom"));
    dtpTimeTo = new QTimeEdit(this);
    dtpTimeTo->setObjectName(QStringLiteral("dtpTimeTo"));
    for (QDateEdit* d : {dtpDateFrom, dtpDateTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setMinimumDate(QDate(1899, 12, 31));
        d->setMaximumDate(QDate(9999, 12, 31));
    }
    for (QTimeEdit* t : {dtpTimeFrom, dtpTimeTo})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    btnMoreFilter = new QToolButton(this);
    btnMoreFilter->setObjectName(QStringLiteral("btnMoreFilter"));
    btnMoreFilter->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnMoreFilter->setAutoRaise(true);
    for (QWidget* w : std::initializer_list<QWidget*>{cboKA, cboDateType, cboDateRange, lblFrom, dtpDateFrom, dtpTimeFrom,
                                                      lblTo, dtpDateTo, dtpTimeTo, btnMoreFilter})
        row->addWidget(w);
    row->addStretch(1);
    // Filled before any index is set, so the preset index exists in the box.
    fillBoxes();
    // Until the window's choices are read: this month.
    cboDateRange->setCurrentIndex(daterange::ThisMonth);
    showRange(daterange::PresetRange(daterange::ThisMonth, BusinessDate()));

    connect(cboKA, &QComboBox::currentIndexChanged, this, &TFrameDateTimeSearch::auditChanged);
    connect(cboDateType, &QComboBox::currentIndexChanged, this, &TFrameDateTimeSearch::dateTypeChanged);
    connect(cboDateRange, &QComboBox::currentIndexChanged, this, &TFrameDateTimeSearch::rangeChanged);
    connect(dtpDateFrom, &QDateEdit::dateChanged, this, &TFrameDateTimeSearch::pickerChanged);
    connect(dtpDateTo, &QDateEdit::dateChanged, this, &TFrameDateTimeSearch::pickerChanged);
    connect(dtpTimeFrom, &QTimeEdit::timeChanged, this, &TFrameDateTimeSearch::pickerChanged);
    connect(dtpTimeTo, &QTimeEdit::timeChanged, this, &TFrameDateTimeSearch::pickerChanged);
    connect(btnMoreFilter, &QToolButton::clicked, this, &TFrameDateTimeSearch::toggleMoreFilter);
}

void TFrameDateTimeSearch::fillBoxes()
{
    SetItems(cboKA, CommaTextOf("CommaTextKA"));
    SetItems(cboDateType, CommaTextOf("DateBy"));
    SetItems(cboDateRange, CommaTextOf("rqfw"));
    // Wide enough for the longest item with the frame's margins in every style.
    for (QComboBox* box : {cboKA, cboDateType, cboDateRange}) {
        box->setMinimumWidth(0);
        // Six pixels are added to the box's size hint.
        box->setMinimumWidth(box->sizeHint().width() + 6);
    }
    lblFrom->setText(TextByKey(QStringLiteral("DateFrameFrom")));
    lblTo->setText(TextByKey(QStringLiteral("DateFrameTo")));
    btnMoreFilter->setText(TextByKey(QStringLiteral("MoreFilter")));
}

void TFrameDateTimeSearch::Init(const QString& section)
{
    m_section = section;
    // Presets in the stored settings are worked out against the business date. The panel name
    // passed here is empty.
    const daterange::FrameSettings s = daterange::ReadFrameSettings(IniFile(ColWidthIniPath()), m_section, QString(), BusinessDate());
    // Muted so that restoring the boxes neither emits changed nor turns the range to Custom.
    // m_dirty is cleared so unchanged settings are not written back on close.
    m_updating = true;
    cboKA->setCurrentIndex(s.auditState);
    cboDateType->setCurrentIndex(s.dateType);
    cboDateRange->setCurrentIndex(s.rangeIndex);
    showRange(s.range);
    m_updating = false;
    m_dirty = false;
}

QDateTime TFrameDateTimeSearch::GetdtDateTimeFrom() const
{
    return QDateTime(dtpDateFrom->date(), dtpTimeFrom->time());
}

QDateTime TFrameDateTimeSearch::GetdtDateTimeTo() const
{
    // The pickers show whole seconds; a bound "to" covers its whole last second.
    QTime t = dtpTimeTo->time();
    // For example, 23:59:59 becomes 23:59:59.999, so rows stamped within that last second still
    // fall inside the range.
    t = QTime(t.hour(), t.minute(), t.second(), 999);
    return QDateTime(dtpDateTo->date(), t);
}

void TFrameDateTimeSearch::SetdtDateTimeFrom(const QDateTime& value)
{
    // std::exchange keeps the caller's state, so a call nested in SetRange or SetDateTimeRange
    // does not end the muting early.
    const bool updating = std::exchange(m_updating, true);
    dtpDateFrom->setDate(value.date());
    dtpTimeFrom->setTime(value.time());
    m_updating = updating;
}

void TFrameDateTimeSearch::SetdtDateTimeTo(const QDateTime& value)
{
    const bool updating = std::exchange(m_updating, true);
    dtpDateTo->setDate(value.date());
    dtpTimeTo->setTime(value.time());
    m_updating = updating;
}

void TFrameDateTimeSearch::showRange(const daterange::Range& range)
{
    // A range with an invalid bound leaves the pickers as they are.
    if (!range.from.isValid() || !range.to.isValid())
        return;
    SetdtDateTimeFrom(range.from);
    SetdtDateTimeTo(range.to);
}

int TFrameDateTimeSearch::auditState() const
{
    // An empty box (index -1) is reported as 0.
    return std::max(0, cboKA->currentIndex());
}

int TFrameDateTimeSearch::dateType() const
{
    return std::max(0, cboDateType->currentIndex());
}

int TFrameDateTimeSearch::rangeIndex() const
{
    // Unlike the other two getters, this one can return -1; SaveParams maps that to this month.
    return cboDateRange->currentIndex();
}

void TFrameDateTimeSearch::setAuditState(int index)
{
    // Not muted: outside an update this runs auditChanged, which marks the frame dirty and emits
    // changed.
    cboKA->setCurrentIndex(index);
}

void TFrameDateTimeSearch::setDateType(int index)
{
    cboDateType->setCurrentIndex(index);
}

void TFrameDateTimeSearch::SetDateTimeRange(int index)
{
    const bool updating = std::exchange(m_updating, true);
    if (cboDateRange->currentIndex() != index)
        cboDateRange->setCurrentIndex(index);
    // A preset is worked out against the business date each time, so "this month" follows the date
    // at the moment of the call.
    showRange(daterange::PresetRange(index, BusinessDate()));
    m_updating = updating;
}

void TFrameDateTimeSearch::SetRange(int auditState, int dateType, int rangeIndex, const QDateTime& from, const QDateTime& to)
{
    // Everything is set while muted, so nothing is emitted and m_dirty stays as it was.
    const bool updating = std::exchange(m_updating, true);
    cboKA->setCurrentIndex(auditState);
    cboDateType->setCurrentIndex(dateType);
    cboDateRange->setCurrentIndex(rangeIndex);
    SetdtDateTimeFrom(from);
    SetdtDateTimeTo(to);
    m_updating = updating;
}

void TFrameDateTimeSearch::auditChanged()
{
    if (m_updating)
        return;
    // The date type may have to change to suit the audit state. It is set under a blocker so
    // dateTypeChanged does not run this handler again.
    const int type = daterange::DateTypeForAudit(auditState(), dateType());
    if (type != dateType()) {
        const QSignalBlocker block(cboDateType);
        cboDateType->setCurrentIndex(type);
    }
    m_dirty = true;
    Q_EMIT changed();
}

void TFrameDateTimeSearch::dateTypeChanged()
{
    auditChanged();  // the same rule holds whichever of the two boxes changed
}

void TFrameDateTimeSearch::rangeChanged()
{
    if (m_updating)
        return;
    // The pickers are filled while muted, so pickerChanged does not switch the box back to Custom.
    SetDateTimeRange(rangeIndex());
    m_dirty = true;
    Q_EMIT changed();
}

void TFrameDateTimeSearch::pickerChanged()
{
    if (m_updating)
        return;
    {
        // Blocked so that choosing Custom does not run rangeChanged, which would overwrite the
        // pickers the operator just edited.
        const QSignalBlocker block(cboDateRange);
        cboDateRange->setCurrentIndex(daterange::Custom);
    }
    m_dirty = true;
    Q_EMIT changed();
}

void TFrameDateTimeSearch::SetMoreFilterPanel(QWidget* panel)
{
    m_panel = panel;
    if (!panel)
        return;
    // A panel without filter frames has nothing to fold.
    if (panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()) {
        btnMoreFilter->hide();
        panel->hide();
        return;
    }
    btnMoreFilter->show();
    panel->setVisible(IniFile(ColWidthIniPath()).readBool(m_section, panel->objectName() + QStringLiteral(".Visible"), true));
    updateGlyph();
}

void TFrameDateTimeSearch::toggleMoreFilter()
{
    if (!m_panel)
        return;
    m_panel->setVisible(!m_panel->isVisible());
    updateGlyph();
    m_dirty = true;
}

void TFrameDateTimeSearch::updateGlyph()
{
    // isHidden reflects an explicit hide even before the window is first shown, where isVisible
    // would still be false.
    const bool shown = m_panel && !m_panel->isHidden();
    btnMoreFilter->setIcon(style()->standardIcon(shown ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown));
}

void TFrameDateTimeSearch::SaveParams()
{
    // Nothing is written when nothing changed or when Init never set a section.
    if (!m_dirty || m_section.isEmpty())
        return;
    daterange::FrameSettings s;
    s.auditState = auditState();
    s.dateType = dateType();
    s.rangeIndex = rangeIndex() < 0 ? daterange::ThisMonth : rangeIndex();
    // The "to" bound is stored as the pickers show it, without the .999 milliseconds that
    // GetdtDateTimeTo adds.
    s.range = {GetdtDateTimeFrom(), QDateTime(dtpDateTo->date(), dtpTimeTo->time())};
    s.panelVisible = m_panel && !m_panel->isHidden();
    IniFile ini(ColWidthIniPath());
    daterange::WriteFrameSettings(ini, m_section, m_panel ? m_panel->objectName() : QString(), s);
    QString error;
    if (!ini.save(&error))
        WriteLog(QStringLiteral("Date frame of %1 not saved: %2").arg(m_section, error));
    m_dirty = false;
}

void TFrameDateTimeSearch::RestLanguage()
{
    // Refilled while muted so that the restored indexes emit nothing, also when this runs inside
    // another update.
    const bool updating = std::exchange(m_updating, true);
    fillBoxes();
    m_updating = updating;
}
