#pragma once
// TFrmExportToExcelProc (导出到Excel): the small progress window of an export. It runs the export
// on a worker thread (writing and closing a big workbook takes seconds) while it repaints, and its
// Cancel (取消) stops the export after the row being written: the rows so far are kept.
#include "sheets/export.h"
#include "shell/base_form.h"

#include <atomic>
#include <functional>

class QProgressBar;
class QPushButton;

class TFrmExportToExcelProc : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmExportToExcelProc(QWidget* parent = nullptr);

    QProgressBar* ProgressBar1;
    QPushButton* btnClose;

    // Runs `job` (its progress is the window's own) when the window is shown; the window closes
    // itself at the end.
    void setJob(const sheets::ExportJob& job) { m_job = job; }
    // Runs first, on the window's thread, while the window shows (reading the rows of a list that
    // were not fetched yet): gets the job to complete and a check that is false once Cancel was
    // pressed; returns false to end without writing. A job completed after a Cancel stops by its
    // own progress call (after the rows read so far).
    using Prepare = std::function<bool(sheets::ExportJob& job, const std::function<bool()>& keepGoing)>;
    void setPrepare(Prepare prepare) { m_prepare = std::move(prepare); }
    // True when the export ended before anything was written (cancelled while reading the rows).
    bool endedBeforeWriting() const { return m_endedEarly; }
    const sheets::ExportResult& result() const { return m_result; }
    bool cancelRequested() const { return m_cancel.load(); }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void run();

    sheets::ExportJob m_job;
    Prepare m_prepare;
    bool m_endedEarly = false;
    sheets::ExportResult m_result;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
    bool m_started = false;
};
