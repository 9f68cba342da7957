#pragma once
// TFrameDateTimeSearch: the band on top of a data view or note list: audit state, date type,
// range preset, the from and to bounds (date and time), and the button that folds the window's
// more-filter panel. It keeps its choices in the window's section of ColWidth.ini, written only
// when the user changed something. The rules (presets, audit and date type, the bounds as
// statement text) are those of dataviews/date_range.
#include "dataviews/date_range.h"

#include <QFrame>

class QComboBox;
class QDateEdit;
class QLabel;
class QTimeEdit;
class QToolButton;

class TFrameDateTimeSearch : public QFrame {
    Q_OBJECT
public:
    explicit TFrameDateTimeSearch(QWidget* parent = nullptr);

    // Reads the window's stored choices (section: the window's class name without its first
    // letter). The window calls it once as it is first shown.
    // Reads the stored choice from the owning form's section of ColWidth.ini, where SaveParams
    // writes it. The owner names the section: inside the main window's area, window() is the
    // main window, which every view would then share.
    void Init(const QString& section);
    QString Section() const { return m_section; }

    QDateTime GetdtDateTimeFrom() const;
    QDateTime GetdtDateTimeTo() const;
    void SetdtDateTimeFrom(const QDateTime& value);
    void SetdtDateTimeTo(const QDateTime& value);
    QString GetsDateTimeFrom() const { return daterange::SqlDateTime(GetdtDateTimeFrom()); }
    QString GetsDateTimeTo() const { return daterange::SqlDateTime(GetdtDateTimeTo()); }
    int auditState() const;
    int dateType() const;
    int rangeIndex() const;
    void setAuditState(int index);
    void setDateType(int index);
    // Applies preset `index` (10: the bounds stay as they are).
    void SetDateTimeRange(int index);
    // Takes over another window's whole choice (a drill-down copies its summary's period). Not a
    // change by the user: nothing is marked for saving and `changed` is not sent.
    void SetRange(int auditState, int dateType, int rangeIndex, const QDateTime& from, const QDateTime& to);

    void SetMoreFilterPanel(QWidget* panel);
    // Writes the choices when the user changed any.
    void SaveParams();
    // Reloads the box lists and the button text in the current language, keeping the choices.
    void RestLanguage();

    QComboBox *cboKA, *cboDateType, *cboDateRange;
    QDateEdit *dtpDateFrom, *dtpDateTo;
    QTimeEdit *dtpTimeFrom, *dtpTimeTo;
    QLabel *lblFrom, *lblTo;
    QToolButton* btnMoreFilter;

Q_SIGNALS:
    // The user changed the audit state, date type, range or a bound; the frame has reacted.
    void changed();

private:
    void auditChanged();
    void dateTypeChanged();
    void rangeChanged();
    void pickerChanged();
    void toggleMoreFilter();
    void updateGlyph();
    void showRange(const daterange::Range& range);
    void fillBoxes();

    QString m_section;
    QWidget* m_panel = nullptr;
    bool m_dirty = false;
    bool m_updating = false;
};
