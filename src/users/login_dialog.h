#pragma once

#include <functional>
// TFrmLogin: the operator signs in with his name, password and the business date and time of the
// run. Also used for a re-login from the main window, and to switch to another company account.
#include "shell/base_form.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;
class TDM;
class TFrmMain;

class TFrmLogin : public TBaseModalForm {
    Q_OBJECT
public:
    TFrmLogin(TDM& dm, TFrmMain* main, QWidget* parent = nullptr);

    QComboBox* m_userNameCombo;
    QLineEdit* m_passwordEdit;
    QDateEdit* m_dateEdit;
    QTimeEdit* m_timeEdit;
    QLabel* m_titleLabel;
    QLabel* m_hintLabel;  // the non-modal error hint under the password box

    // OK: logs in; on failure the hint shows why and the dialog stays open.
    bool tryLogin();
    // The third button: restart the program with the connection-profile manager, once the work
    // windows have closed. False when one of them stayed open (the dialog stays too).
    bool switchCompany();

    // Shows the dialog (or, in tests, the answer given instead). True when an operator logged in.
    static bool Run(TDM& dm, TFrmMain* main, QWidget* parent);
    // The first login of a start: the dialog is on screen first, then `buildMain` builds the main
    // window, which appears behind it while the operator types. Returns false (and builds nothing
    // more) when the login is cancelled.
    static bool RunAtStart(TDM& dm, const std::function<TFrmMain*()>& buildMain);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHint(const QString& text);

    TDM& m_dm;
    TFrmMain* m_main;
};

// For tests: called with the dialog instead of showing it modally; returns the dialog's result.
void SetLoginAnswer(std::function<int(TFrmLogin*)> answer);
