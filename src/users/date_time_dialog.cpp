/*
 * Builds the business-date dialog: a label, a calendar date picker in the locale's long format and
 * an HH:mm:ss time edit in one row. Both pickers are refilled from the computer clock each time
 * the dialog is shown. OK writes the pair into BusinessDate() and only then closes, and
 * AdjustBusinessDate runs the dialog modally on the stack and reports whether it was accepted.
 */
#include "users/date_time_dialog.h"

#include "core/help_topics.h"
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
    setProperty("helpContext", help_context::BusinessDate);
    m_dateLabel = new QLabel(QStringLiteral("业务日期"), m_clientPanel);
    m_dateLabel->setObjectName(QStringLiteral("Label1"));
    m_dateEdit = new QDateEdit(m_clientPanel);
    m_dateEdit->setObjectName(QStringLiteral("dtpDate"));
    m_dateEdit->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    m_dateEdit->setCalendarPopup(true);
    m_timeEdit = new QTimeEdit(m_clientPanel);
    m_timeEdit->setObjectName(QStringLiteral("dtpTime"));
    m_timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_dateLabel->setBuddy(m_dateEdit);

    auto* line = new QHBoxLayout(m_clientPanel);
    line->addWidget(m_dateLabel);
    line->addWidget(m_dateEdit, 1);
    line->addWidget(m_timeEdit);
    resize(440, 110);
    FormCreate();
}

void TFrmAdjustDateTime::showEvent(QShowEvent* event)
{
    // The computer's clock, not the current business date.
    const QDateTime now = QDateTime::currentDateTime();
    // Reset on every show, so a reopened dialog does not keep the values chosen last time.
    m_dateEdit->setDate(now.date());
    m_timeEdit->setTime(now.time());
    TBaseModalInputForm::showEvent(event);
}

void TFrmAdjustDateTime::accept()
{
    // Written before the base accept, so the business date is already set when exec returns
    // Accepted.
    BusinessDate() = QDateTime(m_dateEdit->date(), m_timeEdit->time());
    TBaseModalInputForm::accept();
}

bool AdjustBusinessDate(QWidget* parent)
{
    TFrmAdjustDateTime dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
