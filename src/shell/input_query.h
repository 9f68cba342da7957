#pragma once
// The one-line and the multi-line prompt used by InputQueryBox.
#include "shell/base_form.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TKeyComboBox;

class TFrmInputQuery : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmInputQuery(QWidget* parent = nullptr);
    QLabel* m_promptLabel;
    QLineEdit* m_valueEdit;
    TKeyComboBox* m_valueCombo;  // hidden by the prompt
};

class TFrmInputQueryM : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmInputQueryM(QWidget* parent = nullptr);
    QPlainTextEdit* m_valueMemo;
};

// For tests: called with the prompt window right before it would be shown modally; it may fill
// the window and must return the result (QDialog::Accepted or Rejected).
void SetInputQueryAnswer(std::function<int(QDialog*)> answer);
