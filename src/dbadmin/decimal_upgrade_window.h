#pragma once
// TFrmModiDoubleToDecimal: the window of the decimal upgrade at the workstation's start. It
// converts the old floating-point columns on a thread of its own (a connection of its own),
// shows "done/total" columns and stops after the current table when Cancel is pressed or the
// window is closed; what is left is upgraded at the next start.
#include "core/db/connection.h"
#include "shell/base_form.h"

#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace dbadmin {
class AdminJob;
}

class TFrmModiDoubleToDecimal : public TBaseForm {
    Q_OBJECT
public:
    TFrmModiDoubleToDecimal(const db::ConnectParams& params, int columnCount, QWidget* parent = nullptr);
    ~TFrmModiDoubleToDecimal() override;

    QProgressBar* m_progress;
    QLabel* m_progressLabel;
    QPushButton* m_cancelButton;

    // Columns converted when the window closed.
    int converted() const { return m_done; }
    bool cancelRequested() const { return m_cancel; }

    // Counts the columns still to convert on `connection` and, when there are any, shows the
    // window modally over `parent`. False when nothing was to do.
    static bool RunIfNeeded(db::Connection& connection, QWidget* parent);

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void start();
    void cancel();

    db::ConnectParams m_params;
    int m_total;
    int m_done = 0;
    bool m_cancel = false;
    bool m_finished = false;
    QTimer* m_timer;
    QPointer<dbadmin::AdminJob> m_job;
};
