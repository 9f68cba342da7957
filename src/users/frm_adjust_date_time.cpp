/*
 * Builds a modal dialog that sets the business date: a date picker with a calendar popup and a
 * time edit share one row with their label. Each time it is shown, both pickers start at the
 * computer's current date and time. Accepting stores the chosen pair through BusinessDate(), and
 * AdjustBusinessDate returns true only when the dialog was accepted.
 */
#include "users/frm_adjust_date_time.h"

#include "core/session.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QTimeEdit>

TFrmAdjustDateTime::TFrmAdjustDateTime(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("调整业务日期"));
    Label1 = new QLabel(QStringLiteral("业务日期"), PanelClient);
    Label1->setObjectName(QStringLiteral("Label1"));
    dtpDate = new QDateEdit(PanelClient);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    dtpDate->setCalendarPopup(true);
    dtpTime = new QTimeEdit(PanelClient);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    Label1->setBuddy(dtpDate);

    auto* line = new QHBoxLayout(PanelClient);
    line->addWidget(Label1);
    line->addWidget(dtpDate, 1);
    line->addWidget(dtpTime);
    resize(440, 110);
    FormCreate();
}

void TFrmAdjustDateTime::showEvent(QShowEvent* event)
{
    // The computer's clock, not the current business date.
    const QDateTime now = QDateTime::currentDateTime();
    // Refilled on every show, never from the business date itself.
    dtpDate->setDate(now.date());
    dtpTime->setTime(now.time());
    TBaseModalInputForm::showEvent(event);
}

void TFrmAdjustDateTime::accept()
{
    // Stored before closing, so a caller that sees Accepted reads the new business date.
    BusinessDate() = QDateTime(dtpDate->date(), dtpTime->time());
    TBaseModalInputForm::accept();
}

bool AdjustBusinessDate(QWidget* parent)
{
    TFrmAdjustDateTime dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
