/*
 * Shows a rendered report in a modal window and prints or exports it. ReportPageView stacks the
 * pages on a grey desk. It turns the zoom percent into pixels per millimetre from the screen's
 * logical DPI, works out the current page from the scroll position, and caches page images keyed
 * by zoom and page index. TFrmReportPreview builds a toolbar around the view. Through the view's
 * currentPageChanged and zoomChanged signals it keeps the page box, the navigation actions and the
 * zoom combo in step. Printing goes through PrintWithDialog and exports through writePdf and
 * writePng. Function-local statics remember the last printer and export folder for the session,
 * and a test print file bypasses the print dialog.
 */
#include "reports/report_preview.h"

#include "core/help_topics.h"
#include "core/log.h"
#include "core/texts.h"
#include "reports/report_icons.h"
#include "shell/ui_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

// The section of the language files from which this window's texts and messages are read.
const char* kSection = "FrmReportPreview";
constexpr int kGap = 16;                     // desk pixels around and between the pages
// The cache cost is counted in kilobytes, matching the cost given in pageImage, so this allows
// about 128 MB of page images.
constexpr int kCacheKilobytes = 128 * 1024;  // page images kept for scrolling back and re-zooming
// zoomIn and zoomOut step through these values; the zoom combo lists only the steps from 50 up.
const double kZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

// When this is non-empty, PrintWithDialog writes a PDF to it with no dialog; SetTestPrintFile sets
// it.
QString& testPrintFile()
{
    static QString file;
    return file;
}

// The printer chosen last in this session, offered again by the next print dialog.
QString& lastPrinterName()
{
    static QString name;
    return name;
}

// The folder of the last export, proposed for the next one.
QString& lastExportFolder()
{
    static QString folder;
    return folder;
}

QString sectionText(const char* key)
{
    return FormValue(QLatin1String(kSection), QLatin1String(key));
}

// The technical detail goes only to the log; the user sees the section's message with the file
// name filled in.
void reportFailure(QWidget* parent, const char* key, const QString& file, const QString& detail)
{
    WriteLog(QStringLiteral("Report output failed (%1): %2").arg(file, detail));
    ui::Message(MessageKind::Error, ErrorTitle(), FormatText(sectionText(key), {file}), parent);
}

// The save dialog asked only about the file chosen in it: an export writing other files (a
// suffix added, one picture a page) asks before replacing the first of them that exists.
bool mayReplace(const QStringList& files, const QString& chosen, QWidget* parent)
{
    // Only the first existing file is asked about, and that answer stands for all of them. The
    // chosen file is skipped because the save dialog has already asked about it, and an empty list
    // needs no question.
    for (const QString& file : files)
        if (file != chosen && QFileInfo::exists(file))
            return ui::MayReplaceFile(file, parent);
    return true;
}

// A file name made of the report's name: characters that file systems refuse become "_".
QString proposedFile(const QString& reportName, const QString& suffix)
{
    // Example: "Sales: Q1/2" becomes "Sales_ Q1_2". A name that ends up empty, "." or ".." is
    // replaced by "report", and the folder falls back to Documents until something has been
    // exported.
    QString base = reportName.trimmed();
    for (QChar& c : base) {
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32)
            c = u'_';
    }
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("report");
    QString folder = lastExportFolder();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(base + suffix);
}

} // namespace

void SetTestPrintFile(const QString& pdfFile)
{
    testPrintFile() = pdfFile;
}

// Returns true only when the output succeeded, and afterPrint runs only then. An empty report
// returns false before any hook is called, and beforePrint can veto before the printer is set up.
bool PrintWithDialog(QWidget* parent, const RenderedReport& report, const PrintHooks& hooks)
{
    if (report.pages.isEmpty())
        return false;
    if (hooks.beforePrint && !hooks.beforePrint())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.name);
    if (!testPrintFile().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(testPrintFile());
    } else {
        if (!lastPrinterName().isEmpty())
            printer.setPrinterName(lastPrinterName());
        // The dialog limits the page range to 1..pages. With no parent, it is centred on the
        // active window.
        QPrintDialog dialog(&printer, parent ? parent : QApplication::activeWindow());
        dialog.setMinMax(1, int(report.pages.size()));
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile
                          | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Only a real printer is remembered, so printing to a file does not replace the printer
        // offered next time.
        if (printer.outputFormat() == QPrinter::NativeFormat)
            lastPrinterName() = printer.printerName();
    }
    QString error;
    bool ok;
    {
        // The wait cursor is restored before any failure message, so the message box does not show
        // a busy cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ok = printReport(report, printer, &error);
        QApplication::restoreOverrideCursor();
    }
    if (!ok) {
        // The message names the output file when printing to a file, and otherwise the printer.
        reportFailure(parent, "PrintFailed", printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName(), error);
        return false;
    }
    WriteLog(QStringLiteral("Report \"%1\" printed (%2 pages)").arg(report.name).arg(report.pages.size()));
    if (hooks.afterPrint)
        hooks.afterPrint();
    return true;
}

void ShowPreview(QWidget* parent, const RenderedReport& report, const PrintHooks& hooks)
{
    // The window is shown modally, so this returns only after it is closed.
    TFrmReportPreview form(report, hooks, parent);
    form.exec();
}

// ---------------------------------------------------------------- the desk with the pages

ReportPageView::ReportPageView(const RenderedReport& report, QWidget* parent) : QAbstractScrollArea(parent), m_report(report)
{
    // The cache evicts older images once their total cost exceeds this limit.
    m_cache.setMaxCost(kCacheKilobytes);
    setFrameShape(QFrame::NoFrame);
    // With the vertical bar always shown, the viewport's width does not change with the number of
    // pages, and that width is what fitZoom(FitWidth) measures.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(24);
    horizontalScrollBar()->setSingleStep(24);
    updateScrollBars();
}

double ReportPageView::pixelsPerMm() const
{
    // Example: at 96 dpi and 100 %, this gives 3.78 px/mm, so a 210 mm wide page is about 794 px.
    return logicalDpiX() / 25.4 * m_zoom / 100.0;
}

QSize ReportPageView::pageSize() const
{
    const double ppm = pixelsPerMm();
    // Each side is at least 1 px, so the page stride used in the layout and in updateCurrent is
    // never zero.
    return QSize(std::max(1, int(std::lround(m_report.page.pageWidth() * ppm))),
                 std::max(1, int(std::lround(m_report.page.pageHeight() * ppm))));
}

QSize ReportPageView::deskSize() const
{
    const QSize page = pageSize();
    // Height is pages × (page height + gap) + gap, with an empty report counted as one page.
    // Example: three 1123 px pages give 3 × 1139 + 16 = 3433.
    return QSize(page.width() + 2 * kGap, std::max(1, pageCount()) * (page.height() + kGap) + kGap);
}

QRect ReportPageView::pageRect(int index) const
{
    const QSize page = pageSize();
    const int deskWidth = std::max(viewport()->width(), page.width() + 2 * kGap);
    // These are desk coordinates: the page is centred in the wider of the viewport and the desk,
    // and pages follow each other every page height + kGap. paintEvent subtracts the scroll
    // offset.
    return QRect(QPoint((deskWidth - page.width()) / 2, kGap + index * (page.height() + kGap)), page);
}

double ReportPageView::fitZoom(ZoomMode mode) const
{
    const double base = logicalDpiX() / 25.4;
    // Example: an 826 px viewport at 96 dpi with a 210 mm page gives (826 − 32) / (210 × 3.78) ≈
    // 100 %. The result is not clamped here; applyZoom clamps it.
    const double byWidth = 100.0 * (viewport()->width() - 2 * kGap) / (m_report.page.pageWidth() * base);
    if (mode == ZoomMode::FitWidth)
        return byWidth;
    const double byHeight = 100.0 * (viewport()->height() - 2 * kGap) / (m_report.page.pageHeight() * base);
    // Fit page takes the smaller of the two factors, so both the width and the height fit.
    return std::min(byWidth, byHeight);
}

void ReportPageView::applyZoom(double percent, ZoomMode mode)
{
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    // Even an unchanged percent stores the mode and emits zoomChanged, so the combo can show a
    // switch between a fit mode and a percent.
    const bool same = std::abs(percent - m_zoom) < 0.01;
    m_mode = mode;
    if (same) {
        Q_EMIT zoomChanged();
        return;
    }
    // Keep the current page where it is: the same fraction of it at the top of the window.
    const double oldStride = pageSize().height() + kGap;
    // within is the fraction of the current page already scrolled past the top. A value outside
    // [0, 1) means the view is not on that page, and it falls back to the page's top.
    double within = (verticalScrollBar()->value() - m_current * oldStride) / oldStride;
    if (within < 0 || within >= 1)
        within = 0;
    const double hFraction = horizontalScrollBar()->maximum() > 0
        ? double(horizontalScrollBar()->value()) / horizontalScrollBar()->maximum() : 0.5;
    m_zoom = percent;
    // setValue below calls scrollContentsBy and updateCurrent; m_keepCurrent stops those calls
    // from choosing another page midway. Example: stride 1139, page 2 and value 2848 give within
    // 0.5; at 200 % the stride is 2262, so the new value is 2.5 × 2262 = 5655.
    m_keepCurrent = true;
    updateScrollBars();
    const double newStride = pageSize().height() + kGap;
    verticalScrollBar()->setValue(int(std::lround((m_current + within) * newStride)));
    horizontalScrollBar()->setValue(int(std::lround(hFraction * horizontalScrollBar()->maximum())));
    m_keepCurrent = false;
    viewport()->update();
    Q_EMIT zoomChanged();
}

void ReportPageView::setZoom(double percent)
{
    // A typed or stepped percent leaves the fit modes, so resizing the window no longer refits the
    // page.
    applyZoom(percent, ZoomMode::Percent);
}

void ReportPageView::setZoomMode(ZoomMode mode)
{
    // Percent keeps the current zoom and only changes the mode; the fit modes compute their
    // percent from the viewport.
    if (mode == ZoomMode::Percent)
        applyZoom(m_zoom, mode);
    else
        applyZoom(fitZoom(mode), mode);
}

void ReportPageView::zoomIn()
{
    for (double step : kZoomSteps) {
        // The 0.5 margin skips steps that are nearly equal to the current zoom: from a fitted 99.7
        // %, the 100 step falls within the margin, so the zoom goes to 125.
        if (step > m_zoom + 0.5) {
            setZoom(step);
            return;
        }
    }
    setZoom(kMaxZoom);
}

void ReportPageView::zoomOut()
{
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
        if (*it < m_zoom - 0.5) {
            setZoom(*it);
            return;
        }
    }
    setZoom(kMinZoom);
}

void ReportPageView::updateScrollBars()
{
    const QSize desk = deskSize();
    const QSize view = viewport()->size();
    const QSize page = pageSize();
    // The ranges are the desk minus the viewport, never negative. One arrow step is a twentieth of
    // a page but at least 24 px, e.g. 56 px for a 1123 px page.
    verticalScrollBar()->setRange(0, std::max(0, desk.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setRange(0, std::max(0, desk.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setSingleStep(std::max(24, page.height() / 20));
}

void ReportPageView::goToPage(int index)
{
    if (pageCount() == 0)
        return;
    index = std::clamp(index, 0, pageCount() - 1);
    m_current = index;
    m_keepCurrent = true; // at the end of the desk the scroll alone would name a later page
    // The page's top gap is placed at the top of the view. currentPageChanged is emitted even when
    // the page has not changed.
    verticalScrollBar()->setValue(pageRect(index).top() - kGap);
    m_keepCurrent = false;
    Q_EMIT currentPageChanged(index);
}

void ReportPageView::updateCurrent()
{
    if (pageCount() == 0 || m_keepCurrent)
        return;
    const QScrollBar* bar = verticalScrollBar();
    int index;
    // At the end of the desk the last page becomes current, even if it never reaches the probe
    // line used below.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum()) {
        index = pageCount() - 1;
    } else {
        const int stride = pageSize().height() + kGap;
        const int y = bar->value() + viewport()->height() / 3;
        // The probe is a third of the way down the viewport, and subtracting half a gap moves each
        // page boundary to the middle of its gap. Example: stride 1139, value 1000 and a 900 px
        // viewport give y = 1300, so (1300 − 8) / 1139 = 1, page index 1.
        index = std::clamp((y - kGap / 2) / stride, 0, pageCount() - 1);
    }
    if (index != m_current) {
        m_current = index;
        Q_EMIT currentPageChanged(index);
    }
}

void ReportPageView::scrollContentsBy(int dx, int dy)
{
    // paintEvent reads the offset from the scroll bars, so the whole viewport is repainted instead
    // of shifting its pixels.
    viewport()->update();
    updateCurrent();
}

void ReportPageView::resizeEvent(QResizeEvent* event)
{
    // The base class runs first so the viewport has its new size before a fit mode recomputes the
    // zoom and the bars are updated.
    QAbstractScrollArea::resizeEvent(event);
    if (m_mode != ZoomMode::Percent)
        applyZoom(fitZoom(m_mode), m_mode);
    updateScrollBars();
}

void ReportPageView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Each Ctrl+wheel event moves exactly one zoom step, however large its delta; wheeling
        // without Ctrl scrolls as usual.
        const int delta = event->angleDelta().y();
        if (delta > 0)
            zoomIn();
        else if (delta < 0)
            zoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

QImage ReportPageView::pageImage(int index)
{
    // The zoom in hundredths goes in the high 32 bits and the page index in the low bits, e.g. 125
    // % page 3 is (12500 << 32) | 3. Images from earlier zooms stay cached until the cost limit
    // pushes them out.
    const quint64 key = (quint64(std::lround(m_zoom * 100)) << 32) | quint32(index);
    if (const QImage* cached = m_cache.object(key))
        return *cached;
    const double dpr = devicePixelRatioF();
    // Rendering at logical DPI × zoom × device pixel ratio, then tagging the image with that
    // ratio, draws it at logical size with full detail on high-DPI screens.
    QImage image = renderPageImage(m_report, index, logicalDpiX() * m_zoom / 100.0 * dpr);
    image.setDevicePixelRatio(dpr);
    // The cache owns the heap copy; its cost is the size in kilobytes, at least 1.
    m_cache.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    return image;
}

void ReportPageView::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(0x8a, 0x90, 0x99));
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect visible = viewport()->rect().translated(offset);
    for (int i = 0; i < pageCount(); ++i) {
        const QRect r = pageRect(i);
        // Pages are ordered top to bottom, so the first page below the visible area ends the loop.
        if (r.top() > visible.bottom())
            break;
        // The 4 px margin includes the shadow, which is drawn 3 px down and right, so a page whose
        // shadow is only just visible is still painted.
        if (!r.adjusted(0, 0, 4, 4).intersects(visible))
            continue;
        const QRect target = r.translated(-offset);
        p.fillRect(target.translated(3, 3), QColor(0, 0, 0, 70));
        p.drawImage(QRectF(target), pageImage(i));
        p.setPen(QColor(0x60, 0x66, 0x70));
        p.setBrush(Qt::NoBrush);
        p.drawRect(target.adjusted(0, 0, -1, -1));
    }
}

} // namespace reports

// ---------------------------------------------------------------- the window

using namespace reports;

TFrmReportPreview::TFrmReportPreview(const RenderedReport& report, const PrintHooks& hooks, QWidget* parent)
    : TBaseForm(parent), m_report(report), m_hooks(hooks)
{
    setObjectName(QStringLiteral("FrmReportPreview"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setMovable(false);
    layout->addWidget(m_toolBar);

    view = new ReportPageView(m_report, this);
    view->setObjectName(QStringLiteral("PageView"));
    layout->addWidget(view, 1);

    // The action's text starts as its object name. With withText, the toolbar button just created
    // for the action shows its text beside the icon.
    auto action = [this](const char* name, ReportIcon icon, const QList<QKeySequence>& keys, bool withText = false) {
        auto* a = new QAction(MakeReportIcon(icon), QString::fromLatin1(name), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        m_toolBar->addAction(a);
        if (withText)
            qobject_cast<QToolButton*>(m_toolBar->widgetForAction(a))->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return a;
    };
    m_printAction = action("actPrint", ReportIcon::Print, {QKeySequence::Print}, true);
    m_exportPdfAction = action("actExportPdf", ReportIcon::ExportPdf, {}, true);
    m_exportPngAction = action("actExportPng", ReportIcon::ExportPng, {}, true);
    m_toolBar->addSeparator();
    m_firstAction = action("actFirst", ReportIcon::First, {QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_Home)});
    m_priorAction = action("actPrior", ReportIcon::Prior, {QKeySequence(Qt::Key_PageUp)});
    m_pageSpin = new QSpinBox(this);
    m_pageSpin->setObjectName(QStringLiteral("edtPage"));
    m_pageSpin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pageSpin->setAlignment(Qt::AlignCenter);
    // Without keyboard tracking, a typed page number takes effect on Enter or when the box loses
    // focus, not after each digit.
    m_pageSpin->setKeyboardTracking(false);
    // With no pages the range is 0..1; the box is disabled further down in that case.
    m_pageSpin->setRange(std::min(1, view->pageCount()), std::max(1, view->pageCount()));
    m_pageSpin->setSuffix(QStringLiteral(" / %1").arg(view->pageCount()));
    m_pageSpin->setToolTip(sectionText("edtPage.Hint"));
    // The minimum width is enough for four-digit page numbers.
    m_pageSpin->setMinimumWidth(m_pageSpin->fontMetrics().horizontalAdvance(QStringLiteral("0000 / 0000")) + 16);
    m_toolBar->addWidget(m_pageSpin);
    m_nextAction = action("actNext", ReportIcon::Next, {QKeySequence(Qt::Key_PageDown)});
    m_lastAction = action("actLast", ReportIcon::Last, {QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End)});
    m_toolBar->addSeparator();
    m_zoomOutAction = action("actZoomOut", ReportIcon::ZoomOut, {QKeySequence::ZoomOut, QKeySequence(Qt::Key_Minus)});
    m_zoomCombo = new QComboBox(this);
    m_zoomCombo->setObjectName(QStringLiteral("cbZoom"));
    m_zoomCombo->setEditable(true);
    m_zoomCombo->setInsertPolicy(QComboBox::NoInsert);
    // The item data −1 and −2 mark the fit modes for zoomChosen; the percent items carry their
    // number.
    m_zoomCombo->addItem(sectionText("FitWidth"), -1);
    m_zoomCombo->addItem(sectionText("FitPage"), -2);
    for (double step : kZoomSteps) {
        if (step >= 50)
            m_zoomCombo->addItem(QStringLiteral("%1%").arg(step), step);
    }
    m_zoomCombo->setMinimumContentsLength(9);
    m_zoomCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_toolBar->addWidget(m_zoomCombo);
    m_zoomInAction = action("actZoomIn", ReportIcon::ZoomIn, {QKeySequence::ZoomIn, QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
    m_fitWidthAction = action("actFitWidth", ReportIcon::FitWidth, {});
    m_fitPageAction = action("actFitPage", ReportIcon::FitPage, {});
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(spacer);
    m_closeAction = action("actClose", ReportIcon::Close, {}, true);

    connect(m_printAction, &QAction::triggered, this, [this] { print(); });
    connect(m_exportPdfAction, &QAction::triggered, this, [this] { exportPdf(); });
    connect(m_exportPngAction, &QAction::triggered, this, [this] { exportPng(); });
    connect(m_firstAction, &QAction::triggered, this, [this] { showPage(0); });
    connect(m_priorAction, &QAction::triggered, this, [this] { showPage(view->currentPage() - 1); });
    connect(m_nextAction, &QAction::triggered, this, [this] { showPage(view->currentPage() + 1); });
    connect(m_lastAction, &QAction::triggered, this, [this] { showPage(view->pageCount() - 1); });
    connect(m_zoomInAction, &QAction::triggered, view, &ReportPageView::zoomIn);
    connect(m_zoomOutAction, &QAction::triggered, view, &ReportPageView::zoomOut);
    connect(m_fitWidthAction, &QAction::triggered, this, [this] { view->setZoomMode(ReportPageView::ZoomMode::FitWidth); });
    connect(m_fitPageAction, &QAction::triggered, this, [this] { view->setZoomMode(ReportPageView::ZoomMode::FitPage); });
    connect(m_closeAction, &QAction::triggered, this, &QWidget::close);
    // The box shows 1-based page numbers, and the view uses 0-based indexes.
    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });
    connect(m_zoomCombo, &QComboBox::activated, this, [this] { zoomChosen(); });
    connect(m_zoomCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] { zoomChosen(); });
    connect(view, &ReportPageView::currentPageChanged, this, [this](int index) {
        // Blocking the box's signals keeps setValue from calling showPage again while the view
        // reports its page.
        const QSignalBlocker block(m_pageSpin);
        m_pageSpin->setValue(index + 1);
        m_firstAction->setEnabled(index > 0);
        m_priorAction->setEnabled(index > 0);
        m_nextAction->setEnabled(index + 1 < view->pageCount());
        m_lastAction->setEnabled(index + 1 < view->pageCount());
    });
    connect(view, &ReportPageView::zoomChanged, this, [this] { showZoom(); });

    // An empty report can be neither printed nor exported.
    const bool any = view->pageCount() > 0;
    for (QAction* a : {m_printAction, m_exportPdfAction, m_exportPngAction})
        a->setEnabled(any);
    m_pageSpin->setEnabled(any);

    // A window about as tall as the screen allows, the page at the width that fits.
    const QRect screen = (parent && parent->screen() ? parent->screen() : QApplication::primaryScreen())->availableGeometry();
    // The window is at most 980 × 1100 and at most 90 % of the available screen on each side.
    resize(std::min(980, screen.width() * 9 / 10), std::min(1100, screen.height() * 9 / 10));

    setEscapeCloses(EscapeCloses::WithoutModifiers);
    FormCreate();
    setMinimumSize(480, 360);
    if (!m_report.name.trimmed().isEmpty())
        setWindowTitle(m_report.name);
    setProperty("helpContext", help_context::PrintPreview);
    view->setZoomMode(ReportPageView::ZoomMode::FitWidth);
    showPage(0);
    showZoom();
    view->setFocus();
}

QString TFrmReportPreview::text(const char* key) const
{
    return sectionText(key);
}

void TFrmReportPreview::setPrintAllowed(bool allowed)
{
    // The action is disabled as well as hidden, and print() checks isEnabled, so disallowed
    // printing is refused through every path.
    m_printAction->setVisible(allowed);
    m_printAction->setEnabled(allowed && view->pageCount() > 0);
}

void TFrmReportPreview::showPage(int index)
{
    if (view->pageCount() == 0)
        return;
    view->goToPage(index);
}

void TFrmReportPreview::showZoom()
{
    // Signals are blocked so that setting the combo does not trigger zoomChosen.
    const QSignalBlocker block(m_zoomCombo);
    switch (view->zoomMode()) {
    case ReportPageView::ZoomMode::FitWidth:
        m_zoomCombo->setCurrentIndex(0);
        break;
    case ReportPageView::ZoomMode::FitPage:
        m_zoomCombo->setCurrentIndex(1);
        break;
    case ReportPageView::ZoomMode::Percent: {
        const QString t = QStringLiteral("%1%").arg(std::lround(view->zoom()));
        const int i = m_zoomCombo->findText(t);
        if (i >= 0)
            m_zoomCombo->setCurrentIndex(i);
        // The edit text is always set, so a zoom that is not in the list, such as 137 %, still
        // shows.
        m_zoomCombo->setEditText(t);
        break;
    }
    }
    // Each zoom button is disabled within 0.5 of its limit, matching the margin used by zoomIn and
    // zoomOut.
    m_zoomInAction->setEnabled(view->zoom() < ReportPageView::kMaxZoom - 0.5);
    m_zoomOutAction->setEnabled(view->zoom() > ReportPageView::kMinZoom + 0.5);
}

void TFrmReportPreview::zoomChosen()
{
    const QString t = m_zoomCombo->currentText().trimmed();
    const int i = m_zoomCombo->findText(t);
    // A percent item found in the list has its number as data, which is neither −1 nor −2, so it
    // takes the parsing branch just as typed text does.
    const int mode = i >= 0 ? m_zoomCombo->itemData(i).toInt() : 0;
    if (mode == -1) {
        view->setZoomMode(ReportPageView::ZoomMode::FitWidth);
    } else if (mode == -2) {
        view->setZoomMode(ReportPageView::ZoomMode::FitPage);
    } else {
        QString number = t;
        number.remove(u'%');
        bool ok = false;
        // Example: "150 %" becomes "150 " and parses as 150. Text that does not parse, or a zero
        // or negative number, leaves the zoom alone, and setZoom clamps the rest to the zoom
        // limits.
        const double percent = number.trimmed().toDouble(&ok);
        if (ok && std::isfinite(percent) && percent > 0)
            view->setZoom(percent);
    }
    showZoom(); // also puts back the shown zoom after a typing mistake
    view->setFocus();
}

bool TFrmReportPreview::print()
{
    // This also guards the Print shortcut and direct callers while printing is not allowed or
    // there are no pages.
    if (!m_printAction->isEnabled())
        return false;
    return PrintWithDialog(this, m_report, m_hooks);
}

bool TFrmReportPreview::exportPdf()
{
    if (view->pageCount() == 0 || (m_hooks.beforeExport && !m_hooks.beforeExport()))
        return false;
    QString file = ui::SaveFileName(text("ExportPdfCaption"), proposedFile(m_report.name, QStringLiteral(".pdf")),
                                    QStringLiteral("PDF (*.pdf)"), this);
    if (file.isEmpty())
        return false;
    const QString chosen = file;
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    if (!mayReplace({file}, chosen, this))
        return false;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = writePdf(m_report, file, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        reportFailure(this, "ExportFailed", file, error);
        return false;
    }
    // The folder is remembered only after a successful export.
    lastExportFolder() = QFileInfo(file).absolutePath();
    return true;
}

bool TFrmReportPreview::exportPng()
{
    if (view->pageCount() == 0 || (m_hooks.beforeExport && !m_hooks.beforeExport()))
        return false;
    QString file = ui::SaveFileName(text("ExportPngCaption"), proposedFile(m_report.name, QStringLiteral(".png")),
                                    QStringLiteral("PNG (*.png)"), this);
    if (file.isEmpty())
        return false;
    const QString chosen = file;
    // file becomes the base name that pngFileNames and writePng build the per-page names from.
    if (file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        file.chop(4);
    if (!mayReplace(pngFileNames(m_report.pages.size(), file), chosen, this))
        return false;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList written = writePng(m_report, file, 150, &error);
    QApplication::restoreOverrideCursor();
    // Success means at least one file was written. A failure names the base with ".png" added.
    if (written.isEmpty()) {
        reportFailure(this, "ExportFailed", file + QStringLiteral(".png"), error);
        return false;
    }
    lastExportFolder() = QFileInfo(file).absolutePath();
    return true;
}

