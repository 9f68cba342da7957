#pragma once
// TFrmConnectMySQLDB: the connect dialog. The connection frame with first-use instructions beside
// it; OK writes the settings to [Database] of stock.ini and closes, any other close saves nothing.
// Shown at start while the workstation cannot connect, and by the profile manager to enter or
// edit one profile.
#include "core/settings.h"
#include "shell/base_form.h"

class QLabel;
class QPushButton;
class QStatusBar;
class QTextBrowser;
class TDM;
class TFrameConnect;

class TFrmConnectMySQLDB : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmConnectMySQLDB(QWidget* parent = nullptr);

    TFrameConnect* m_connectFrame;
    QTextBrowser* m_helpText;  // first-use instructions
    QPushButton* m_qqButton;     // support contacts ("在线咨询")
    QPushButton* m_skypeButton;
    QStatusBar* m_statusBar;
    // Why the start could not connect: stays in the status bar under the boxes' hints.
    QLabel* m_connectErrorLabel;
    void showConnectError(const QString& text);

    // After OK: the settings written to [Database] (password enciphered).
    DatabaseSettings profile() const;

    // Saves the settings and closes with OK; without a chosen database PlsSelDB keeps it open.
    void accept() override;

    // Where a support button leads: the text of `tempqq` / `tempskype`, else [support] qq / skype
    // of stock.ini; a bare QQ number or Skype name becomes the messenger's chat address. Empty
    // when nothing is configured (the button is hidden then).
    static QString SupportContactUrl(bool skype);

protected:
    // Loads [Database] into the frame and the stored profiles' hosts into the host history.
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The connection loop of the workstation's start: connect with [Database] and check that the
// database is a company database; while that fails show the connect dialog and try again after
// OK. False when the user closes the dialog any other way (the program then ends).
bool ConnectWorkstation(TDM& dm, QWidget* parent = nullptr);
