#pragma once
// The business-date dialog: the date and time the program dates business events with from now on.
#include "shell/base_form.h"

class QDateEdit;
class QLabel;
class QTimeEdit;

class TFrmAdjustDateTime : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmAdjustDateTime(QWidget* parent = nullptr);

    QLabel* m_dateLabel;
    QDateEdit* m_dateEdit;
    QTimeEdit* m_timeEdit;

public Q_SLOTS:
    // OK: the chosen date and time become the business date.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};

// Shows the dialog; true when the business date was changed.
bool AdjustBusinessDate(QWidget* parent = nullptr);
