// The preview window of a laid-out report, and printing through the print dialog.
//
// TFrmReportPreview shows the pages one below the other on a grey desk: zoom (fit width, fit
// page, 25-400 %, Ctrl+wheel, "+"/"-"), page navigation (first/prior/next/last, the page box,
// PageUp/PageDown, scrolling), printing through the caller's hooks and export to PDF and PNG.
#pragma once

#include "reports/report_renderer.h"
#include "shell/base_form.h"

#include <QAbstractScrollArea>
#include <QCache>

#include <functional>

class QAction;
class QComboBox;
class QSpinBox;
class QToolBar;
class QWidget;

namespace reports {

// What the printing window checks before a print and records after it; beforePrint returning
// false aborts the print. Both may be empty.
struct PrintHooks {
    std::function<bool()> beforePrint;
    std::function<void()> afterPrint;
    // An export to PDF or PNG is a copy by other means: it needs the same rights as a print, but is
    // no print (nothing is asked about or recorded). False refuses the export.
    std::function<bool()> beforeExport;
};

// Asks beforePrint, shows the print dialog, prints, then calls afterPrint; true when printed.
// A print that fails shows a message (and is logged); afterPrint then does not run.
bool PrintWithDialog(QWidget* parent, const RenderedReport& report, const PrintHooks& hooks);
// The modal preview of a laid-out report.
void ShowPreview(QWidget* parent, const RenderedReport& report, const PrintHooks& hooks);

// For tests: while a file name is set, PrintWithDialog skips the print dialog and prints to that
// PDF file instead of a printer. An empty name restores the dialog.
void SetTestPrintFile(const QString& pdfFile);

// The scrolling desk with the pages. Page images are drawn once per zoom level and kept in a
// cache bounded by memory.
class ReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { Percent, FitWidth, FitPage };
    static constexpr double kMinZoom = 25;
    static constexpr double kMaxZoom = 400;

    ReportPageView(const RenderedReport& report, QWidget* parent = nullptr);

    int pageCount() const { return int(m_report.pages.size()); }
    int currentPage() const { return m_current; } // 0-based
    void goToPage(int index);

    ZoomMode zoomMode() const { return m_mode; }
    double zoom() const { return m_zoom; } // percent actually shown, also in the fit modes
    void setZoom(double percent);          // leaves the fit modes
    void setZoomMode(ZoomMode mode);
    void zoomIn();
    void zoomOut();

    // Where a page lies on the desk, in desk pixels (the scroll position is not subtracted).
    QRect pageRect(int index) const;
    int cachedImages() const { return m_cache.count(); }

Q_SIGNALS:
    void currentPageChanged(int index);
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pixelsPerMm() const;
    QSize pageSize() const;
    QSize deskSize() const;
    void applyZoom(double percent, ZoomMode mode);
    void updateScrollBars();
    void updateCurrent();
    QImage pageImage(int index);
    double fitZoom(ZoomMode mode) const;

    const RenderedReport& m_report;
    ZoomMode m_mode = ZoomMode::FitWidth;
    double m_zoom = 100;
    int m_current = 0;
    bool m_keepCurrent = false; // while the program scrolls to a chosen page
    QCache<quint64, QImage> m_cache;
};

} // namespace reports

// The preview window (a global class: its name is the window's section in the language files).
class TFrmReportPreview : public TBaseForm {
    Q_OBJECT
public:
    TFrmReportPreview(const reports::RenderedReport& report, const reports::PrintHooks& hooks, QWidget* parent = nullptr);

    // Printing from this window (off in a preview that may only be looked at).
    void setPrintAllowed(bool allowed);

    bool print();      // through the hooks and the print dialog
    bool exportPdf();  // asks for the file
    bool exportPng();  // asks for the file; several pages give "<name>_1.png", ...

    reports::ReportPageView* view = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction* m_printAction = nullptr;
    QAction* m_exportPdfAction = nullptr;
    QAction* m_exportPngAction = nullptr;
    QAction* m_firstAction = nullptr;
    QAction* m_priorAction = nullptr;
    QAction* m_nextAction = nullptr;
    QAction* m_lastAction = nullptr;
    QAction* m_zoomInAction = nullptr;
    QAction* m_zoomOutAction = nullptr;
    QAction* m_fitWidthAction = nullptr;
    QAction* m_fitPageAction = nullptr;
    QAction* m_closeAction = nullptr;
    QSpinBox* m_pageSpin = nullptr;
    QComboBox* m_zoomCombo = nullptr;

private:
    void showPage(int index);
    void showZoom();
    void zoomChosen();
    QString text(const char* key) const;

    reports::RenderedReport m_report;
    reports::PrintHooks m_hooks;
};
