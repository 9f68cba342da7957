/*
 * The export's progress window. Showing it starts run() once, through a zero-delay timer, so the
 * window is on screen first. run() calls the optional prepare step on this thread, then runs the
 * export through RunWithEventLoop while a polling callback moves the bar. Cancel, Esc and the
 * close box only set m_cancel, which both the prepare step's keepGoing and the job's progress
 * callback read. done() refuses to close while m_running is set, so the window ends from run()'s
 * accept().
 */
#include "sheets_ui/export_progress.h"

#include "core/help_topics.h"
#include "core/texts.h"

#include "core/log.h"
#include "sheets_ui/worker_task.h"

#include <QDir>
#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

TFrmExportToExcelProc::TFrmExportToExcelProc(QWidget* parent) : TBaseForm(parent)
{
    setWindowTitle(QStringLiteral("导出到Excel"));
    setProperty("helpContext", help_context::Export);
    setWindowFlag(Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    layout->addWidget(ProgressBar1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    btnClose = new QPushButton(QStringLiteral("取消(ES&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    row->addWidget(btnClose);
    layout->addLayout(row);
    // Only sets the flag; the running step stops at its next check, and the window closes from
    // run().
    connect(btnClose, &QPushButton::clicked, this, [this] { m_cancel = true; });
    resize(392, 97);
    FormCreate();
}

void TFrmExportToExcelProc::showEvent(QShowEvent* event)
{
    TBaseForm::showEvent(event);
    // A second show, e.g. after a hide, does not start another export.
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, &TFrmExportToExcelProc::run);
    }
}

void TFrmExportToExcelProc::done(int result)
{
    // Esc and the close box ask the running export to stop; the window closes when it has.
    if (m_running) {
        m_cancel = true;
        return;
    }
    TBaseForm::done(result);
}

void TFrmExportToExcelProc::run()
{
    m_running = true;
    if (m_prepare) {
        // A 0..0 range makes QProgressBar show a busy bar, since the row count is not known yet.
        ProgressBar1->setRange(0, 0);
        const bool go = m_prepare(m_job, [this] {
            // Handles pending events here so a Cancel click made while rows are read is seen by
            // this check.
            QApplication::processEvents();
            return !m_cancel.load();
        });
        if (!go) {
            m_endedEarly = true;
            m_running = false;
            accept();
            return;
        }
        // A Cancel while the rows were read is the job's now: it writes the rows read and stops.
        m_cancel = false;
    }
    // Written by the job's progress callback and read by the bar update, hence atomic.
    std::atomic<qint64> written{0};
    const qint64 total = m_job.rowCount;
    // At least 1, so an empty export shows no busy bar; at most INT_MAX, since the bar takes an
    // int.
    ProgressBar1->setRange(0, int(std::min<qint64>(std::max<qint64>(total, 1), INT_MAX)));
    sheets::ExportJob job = m_job;
    auto outer = m_job.progress;
    // Asks the caller's own progress first (e.g. the stop after the rows read in a cancelled
    // read), then the Cancel flag. It captures locals by reference, so the job must end before
    // RunWithEventLoop returns.
    job.progress = [&](qint64 n, qint64 all) {
        written = n;
        if (outer && !outer(n, all))
            return false;
        return !m_cancel.load();
    };
    try {
        sheets_ui::RunWithEventLoop([&] { m_result = sheets::ExportToFile(job); },
                                    [&] { ProgressBar1->setValue(int(std::min<qint64>(written.load(), INT_MAX))); });
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Export: ") + QString::fromLocal8Bit(e.what()));
        // The result is reset, then given the path the export wrote to and the failure text, so
        // the caller reports it like any other failed export.
        m_result = {};
        m_result.writtenPath = sheets::WrittenPath(job.path);
        m_result.message = FormatText(TextByKey(QStringLiteral("exportfailed")),
                                      {QDir::toNativeSeparators(m_result.writtenPath), QString::fromLocal8Bit(e.what())});
    }
    m_running = false;
    accept();
}
