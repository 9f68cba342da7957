#pragma once
// TFrmDServer: the dynamic server's window. Page 0 shows the server ID and the last answer of the
// directory service, page 1 drives the HTTP service (port, start, stop, log, the mobile clients);
// a tray icon keeps it reachable while hidden. The service itself lives in the dserver library.
#include "dserver/http_service.h"
#include "dserver/registration.h"
#include "shell/base_form.h"

#include <QStringList>

#include <memory>
#include <mutex>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;

class TFrmDServer : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmDServer(QWidget* parent = nullptr);
    ~TFrmDServer() override;

    // Lines in the log memo beyond which it is cleared before the next line.
    static constexpr int kMaxLogLines = 500;

    QTabWidget* m_pages;
    QLineEdit* m_serverIdEdit;      // edtServerID
    QLabel* m_registrationLabel;    // lbResult
    QLabel* m_connectionLight;      // ShapeConn: green after a successful registration
    QPlainTextEdit* m_instructions;
    QCheckBox* m_autoStartCheck;    // chkAutoStart
    QCheckBox* m_hideWhenStartCheck;
    QLineEdit* m_portEdit;          // lbePort
    QPushButton* m_startButton;
    QPushButton* m_stopButton;
    QCheckBox* m_logCheck;
    QCheckBox* m_autoStartServiceCheck;
    QPushButton* m_androidButton;
    QPushButton* m_iphoneButton;
    QPushButton* m_webButton;
    QPlainTextEdit* m_logMemo;      // MemoLog
    QSystemTrayIcon* m_tray;
    QMenu* m_trayMenu;

    // Start and stop of the HTTP service, as the buttons do (a start that fails tells the user why).
    void StartService();
    void StopService();
    bool serviceActive() const;
    // The port the service listens on (0 while stopped).
    int servicePort() const;
    // The log routine: only while "write a log" is checked; the memo and the program's log.
    void Log(const QString& text);
    // Shows an answer of the directory service (on the window's thread).
    void ShowRegistration(bool success, const QString& text);
    // The address a client button opens; empty when none is configured.
    QString ClientUrl(const QString& which) const;

Q_SIGNALS:
    // The window was closed (exit button, tray menu, close box): the run mode ends.
    void closed();

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // `tellUser`: a failure is shown in a message (not when the window starts the service itself
    // at creation: the program's log has the reason).
    void startService(bool tellUser);
    void appendLogLine(const QString& line);
    void updateButtons();
    void openClient(const QString& which);
    void showFromTray();

    std::unique_ptr<dserver::HttpService> m_service;
    dserver::RegistrationThread m_registration;
    QTimer* m_hideTimer;
    // The service's log lines arrive on its threads; they wait here and are shown a batch at a time
    // (at most kMaxPendingLines waiting: under a flood the memo skips lines instead of the window
    // freezing; the log file still has them all).
    static constexpr int kMaxPendingLines = 1000;
    void queueLogLine(const QString& line);
    void flushLogLines();
    std::mutex m_pendingMutex;
    QStringList m_pendingLines;
    int m_skippedLines = 0;
    QTimer* m_logFlushTimer = nullptr;
};
