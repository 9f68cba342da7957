/*
 * Runs the decimal upgrade of the columns counted by RunIfNeeded in a modal window that tracks the
 * work but does not do it. The constructor builds the bar, the "done/total" label and the Cancel
 * button, and arms a single-shot timer. FormShow centres the window and starts that timer, whose
 * timeout calls start(). start() runs a dbadmin::AdminJob on its own connection built from the
 * copied parameters, and the job's progress and finished signals update the window. Cancel, Escape
 * and closing all go through cancel(), and the window accepts itself only from the finished
 * handler.
 */
#include "dbadmin/decimal_upgrade_window.h"

#include "core/help_topics.h"
#include "core/log.h"
#include "core/texts.h"
#include "core/user_messages.h"
#include "dbadmin_logic/admin_job.h"
#include "dbadmin_logic/decimal_upgrade.h"
#include "shell/ui_dialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TFrmModiDoubleToDecimal::TFrmModiDoubleToDecimal(const db::ConnectParams& params, int columnCount, QWidget* parent)
    : TBaseForm(parent), m_params(params), m_total(columnCount)
{
    setWindowTitle(QStringLiteral("正在升级数据结构（提高核算精度），请稍候..."));
    setProperty("helpContext", help_context::DecimalUpgrade);
    // No close button: the window goes when the work has stopped.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    // A range of 0..0 would turn the bar into a busy indicator, so at least 0..1 is used. With 0
    // columns the bar shows 0 of 1, empty.
    m_progress->setRange(0, std::max(1, columnCount));
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progressLabel = new QLabel(QStringLiteral("0/%1").arg(columnCount), this);
    m_progressLabel->setObjectName(QStringLiteral("lblProgress"));
    m_progressLabel->setAlignment(Qt::AlignCenter);
    m_cancelButton = new QPushButton(QStringLiteral("取消(ES&C)"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(m_progress);
    layout->addWidget(m_progressLabel);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_cancelButton);
    row->addStretch(1);
    layout->addLayout(row);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancel(); });

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(50);
    // The work starts from the event loop after the show, so the window is on screen before the
    // job begins.
    connect(m_timer, &QTimer::timeout, this, [this] { start(); });

    resize(520, 130);
    FormCreate();
}

TFrmModiDoubleToDecimal::~TFrmModiDoubleToDecimal()
{
    // The job is a child of this window and dies with it, so its thread is stopped and joined
    // before the children are deleted.
    if (m_job) {
        m_job->cancel();
        m_job->wait();
    }
}

void TFrmModiDoubleToDecimal::FormShow()
{
    // At the start the main window may not be on screen yet; then the screen's middle.
    if (parentWidget() && parentWidget()->window()->isVisible())
        move(parentWidget()->window()->geometry().center() - rect().center());
    else if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    m_timer->start();
}

void TFrmModiDoubleToDecimal::start()
{
    auto* job = new dbadmin::AdminJob(
        m_params,
        [](db::Connection& c, dbadmin::AdminJob& j) {
            dbadmin::DecimalUpgrade upgrade(c);
            upgrade.onProgress = [&j](int done, int total) { return j.report(done, total); };
            upgrade.run();
        },
        this);
    m_job = job;
    connect(job, &dbadmin::AdminJob::progress, this, [this](qint64 done, qint64 total) {
        // The job's own total replaces the count given to the constructor. For example, 40 at
        // construction and 38 reported gives a bar of 0..38 and a label of "n/38".
        m_total = int(total);
        m_done = int(done);
        m_progress->setRange(0, std::max(1, m_total));
        m_progress->setValue(m_done);
        m_progressLabel->setText(QStringLiteral("%1/%2").arg(m_done).arg(m_total));
    });
    connect(job, &dbadmin::AdminJob::finished, this, [this, job](bool ok, bool cancelled, const QString& error) {
        // The thread is joined before deleteLater, so the object is never deleted while its thread
        // still runs.
        job->wait();
        m_finished = true;
        // An error takes precedence over a stop. With a total of 40 and 25 done, the stop message
        // receives "25" and "15".
        if (!error.isEmpty())
            ui::Message(MessageKind::Information, InformationTitle(),
                        FormatText(TextByKey(QStringLiteral("UpgradeFailed")), {QString::number(m_done), error}), this);
        else if (cancelled || !ok)
            ui::Message(MessageKind::Information, InformationTitle(),
                        FormatText(TextByKey(QStringLiteral("UpgradeStopped")), {QString::number(m_done), QString::number(m_total - m_done)}),
                        this);
        job->deleteLater();
        accept();
    });
    // A Cancel pressed during the 50 ms before start() only sets m_cancel, and it is passed on to
    // the job here.
    if (m_cancel)
        job->cancel();  // asked for before the work began: it stops at its first step
    job->start();
}

void TFrmModiDoubleToDecimal::cancel()
{
    m_cancel = true;
    m_cancelButton->setEnabled(false);
    // m_job is null before start() has run and after deleteLater has destroyed the job, so this
    // call is skipped then.
    if (m_job)
        m_job->cancel();
}

void TFrmModiDoubleToDecimal::closeEvent(QCloseEvent* event)
{
    if (m_finished) {
        TBaseForm::closeEvent(event);
        return;
    }
    // Closing asks the work to stop; the window goes once it has.
    cancel();
    // Until the finished handler sets m_finished, a close only asks the job to stop and keeps the
    // window open.
    event->ignore();
}

void TFrmModiDoubleToDecimal::keyPressEvent(QKeyEvent* event)
{
    // Escape is turned into a stop request instead of the dialog's usual dismissal.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

bool TFrmModiDoubleToDecimal::RunIfNeeded(db::Connection& connection, QWidget* parent)
{
    const int count = dbadmin::GetColCount(connection);
    // A count of zero or less shows no window at all.
    if (count <= 0)
        return false;
    WriteLog(QStringLiteral("%1 numeric columns wait for the decimal upgrade").arg(count));
    // Only the parameters are passed on, so the job opens its own connection and the caller's
    // connection is not used on the other thread.
    TFrmModiDoubleToDecimal window(connection.params(), count, parent);
    window.exec();
    return true;
}
