#pragma once
// TFrmAskExit: "do you want to leave?" with the switch that turns the question off.
#include "shell/base_form.h"

class QCheckBox;
class QLabel;

class TFrmAskExit : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TFrmAskExit(const QString& applicationTitle, QWidget* parent = nullptr);
    QLabel* m_iconLabel;
    QLabel* m_questionLabel;
    QCheckBox* m_askAgainCheck;

    // Asks when the option bAskExit is on; on OK stores the check box as the option. True: close.
    static bool Confirm(const QString& applicationTitle, QWidget* parent);
};

// For tests: the answer given instead of showing the question (QDialog::Accepted or Rejected),
// with the check box state to leave behind.
void SetAskExitAnswer(std::function<int(TFrmAskExit*)> answer);
