// The preview window on real widgets: page navigation by buttons, keys, the page box and
// scrolling; zoom steps, fit modes and Ctrl+wheel; exports written to real PDF and PNG files; and
// printing through the caller's hooks into a real PDF file.
#include "language/language.h"
#include "reports/report_preview.h"
#include "reports/report_template.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace reports;

namespace {

// 10 mm rows on A4 with 10 mm margins: 27 rows a page.
const QByteArray kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="送货单 XS-7">
  <page paper="A4" left="10" top="10" right="10" bottom="10"/>
  <band type="MasterData" height="10" dataset="Lines">
    <text x="0" y="0" width="20" height="10" frame="ltrb">[Line#]</text>
    <text x="20" y="0" width="100" height="10" frame="ltrb">[Name]</text>
  </band>
</report>)";

// Exercises the report preview form over reports laid out from a one-band template. Each 10 mm row
// fills A4 with 10 mm margins at 27 rows a page, so the row count decides the page count. The
// fixture lays out the report into a member that lives as long as the test, then opens the form on
// it with optional print hooks. Tests drive navigation, zoom, export and printing through actions,
// keys, the page box and wheel events. Results are checked in real files: PDFs by counting their
// page objects and PNGs by their aspect ratio. Dialogs run in test mode, with file names and
// answers queued in ui::TestAnswers.
RenderedReport makeReport(int rows)
{
    const LoadResult t = parseTemplate(kXml);
    EXPECT_TRUE(t.report) << t.error.toStdString();
    // The table has only a Name column, and the row band reaches it through the Lines data set.
    TableReportData lines(QStringLiteral("Lines"), {QStringLiteral("Name")});
    for (int i = 1; i <= rows; ++i)
        lines.addRow({QStringLiteral("货品 %1").arg(i)});
    ReportInput in;
    in.dataSources = {&lines};
    return layoutReport(*t.report, in);
}

int countPdfPages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Matches "/Type /Page" entries. The lookahead skips "/Pages", the page tree node. Reading as
    // Latin-1 maps every byte to a character, so binary streams cannot break the count. A file
    // that cannot be opened gives -1, which fails any page count check.
    static const QRegularExpression re(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(f.readAll()).count(re));
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("ENGLISH"));
        InitLanguage();
        ui::SetTestMode(true);
    }
    void TearDown() override
    {
        ui::SetTestMode(false);
        // Clears the print target set by any test.
        SetTestPrintFile(QString());
    }
    std::unique_ptr<TFrmReportPreview> open(int rows, PrintHooks hooks = {})
    {
        report = makeReport(rows);
        auto form = std::make_unique<TFrmReportPreview>(report, hooks);
        form->resize(800, 700);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    testenv::ScratchProgramFolder folder;
    QTemporaryDir out;
    RenderedReport report;
};

void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w, Qt::Key(k), mods);
}

} // namespace

TEST_F(Preview, PagesByButtonsKeysPageBoxAndScrolling)
{
    auto form = open(70); // 27 + 27 + 16 rows
    ReportPageView* view = form->view;
    ASSERT_EQ(view->pageCount(), 3);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("送货单 XS-7"));
    EXPECT_EQ(form->m_pageSpin->text(), QStringLiteral("1 / 3"));
    EXPECT_FALSE(form->m_priorAction->isEnabled());

    // After each step, the expected zero-based page is checked against the view, the one-based
    // page box and the enabled state of next and prior.
    struct Step { std::function<void()> act; int page; };
    const Step steps[] = {
        {[&] { form->m_nextAction->trigger(); }, 1},
        {[&] { key(view, Qt::Key_PageDown); }, 2},
        {[&] { key(view, Qt::Key_PageDown); }, 2}, // stays on the last page
        {[&] { key(view, Qt::Key_Home); }, 0},
        {[&] { key(view, Qt::Key_End); }, 2},
        {[&] { key(view, Qt::Key_PageUp); }, 1},
        {[&] { form->m_firstAction->trigger(); }, 0},
        {[&] { form->m_lastAction->trigger(); }, 2},
        {[&] { form->m_pageSpin->selectAll(); QTest::keyClicks(form->m_pageSpin, QStringLiteral("2")); key(form->m_pageSpin, Qt::Key_Return); }, 1},
        {[&] { view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum()); }, 2},
        {[&] { view->verticalScrollBar()->setValue(0); }, 0},
        {[&] { view->verticalScrollBar()->setValue(view->pageRect(1).top() + 10); }, 1},
    };
    int n = 0;
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(view->currentPage(), s.page) << "step " << n;
        EXPECT_EQ(form->m_pageSpin->value(), s.page + 1) << "step " << n;
        EXPECT_EQ(form->m_nextAction->isEnabled(), s.page < 2) << "step " << n;
        EXPECT_EQ(form->m_priorAction->isEnabled(), s.page > 0) << "step " << n;
        ++n;
    }
    // The page shown is at the top of the window.
    form->m_lastAction->trigger();
    // The last page's top lies within the 16-pixel margin, plus one for rounding, of the scroll
    // position.
    EXPECT_LE(view->pageRect(2).top() - view->verticalScrollBar()->value(), 16 + 1);
}

TEST_F(Preview, ZoomStepsFitModesWheelAndTypedPercent)
{
    auto form = open(30);
    ReportPageView* view = form->view;
    const int viewportWidth = view->viewport()->width();
    // Opens at the page width.
    EXPECT_EQ(view->zoomMode(), ReportPageView::ZoomMode::FitWidth);
    // Page width leaves 16 pixels on each side, so the page is the viewport width minus 32, within
    // one pixel.
    EXPECT_NEAR(view->pageRect(0).width(), viewportWidth - 32, 1);
    EXPECT_EQ(form->m_zoomCombo->currentText(), QStringLiteral("Page width"));

    form->m_fitPageAction->trigger();
    EXPECT_LE(view->pageRect(0).height(), view->viewport()->height() - 32 + 1);
    EXPECT_GE(view->pageRect(0).height(), view->viewport()->height() - 32 - 1);
    EXPECT_EQ(form->m_zoomCombo->currentText(), QStringLiteral("Whole page"));

    view->setZoom(100);
    const int width100 = view->pageRect(0).width();
    // At 100 %, the 210 mm A4 width maps at logicalDpiX / 25.4 px per mm, about 794 px at 96 dpi.
    EXPECT_NEAR(width100, 210 / 25.4 * view->logicalDpiX(), 1);
    EXPECT_EQ(form->m_zoomCombo->currentText(), QStringLiteral("100%"));
    form->m_zoomInAction->trigger();
    EXPECT_EQ(view->zoom(), 125);
    EXPECT_NEAR(view->pageRect(0).width(), width100 * 1.25, 1);
    // Zoom moves in 25-point steps: two Minus keys take 125 to 100 and then to 75.
    key(view, Qt::Key_Minus);
    key(view, Qt::Key_Minus);
    EXPECT_EQ(view->zoom(), 75);

    // Ctrl+wheel zooms; the plain wheel scrolls.
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        const QPointF at(50, 50);
        QWheelEvent e(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &e);
    };
    // A Ctrl notch up steps 75 to 100, and a Ctrl notch down steps back. Without Ctrl the view
    // scrolls and the zoom stays.
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), 100);
    wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(view->zoom(), 75);
    const int scrolled = view->verticalScrollBar()->value();
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(view->zoom(), 75);
    EXPECT_GT(view->verticalScrollBar()->value(), scrolled);

    // Typed percentages, bounded; nonsense keeps the zoom.
    struct Typed { const char* text; double zoom; } typed[] = {{"150", 150}, {"260 %", 260}, {"9000", 400}, {"5", 25}, {"abc", 25}};
    for (const Typed& t : typed) {
        form->m_zoomCombo->lineEdit()->setText(QString::fromUtf8(t.text));
        key(form->m_zoomCombo->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(view->zoom(), t.zoom) << t.text;
        EXPECT_EQ(view->zoomMode(), ReportPageView::ZoomMode::Percent);
    }
    // 25 % is the lowest zoom, so zoom out is disabled.
    EXPECT_FALSE(form->m_zoomOutAction->isEnabled());
    // Index 0 is page width. activated is emitted by hand because setCurrentIndex does not emit
    // it.
    form->m_zoomCombo->setCurrentIndex(0);
    Q_EMIT form->m_zoomCombo->activated(0);
    EXPECT_EQ(view->zoomMode(), ReportPageView::ZoomMode::FitWidth);

    // Zooming keeps the page that is shown; the images of each zoom level are drawn once.
    form->m_nextAction->trigger();
    ASSERT_EQ(view->currentPage(), 1);
    // Each grab paints the page at that zoom. Going back to 200 % afterwards draws from the cache
    // without adding an image.
    for (double z : {50.0, 200.0, 100.0}) {
        view->setZoom(z);
        EXPECT_EQ(view->currentPage(), 1) << z;
        form->grab();
    }
    const int cached = view->cachedImages();
    EXPECT_GE(cached, 3);
    view->setZoom(200);
    form->grab();
    EXPECT_EQ(view->cachedImages(), cached);
}

TEST_F(Preview, ExportsWriteRealFiles)
{
    auto form = open(40); // two pages
    const QString pdf = out.filePath(QStringLiteral("note")); // the suffix is added
    const QString png = out.filePath(QStringLiteral("note.png"));
    // The queued file names answer the two save dialogs in order.
    ui::TestAnswers().files = {pdf, png};
    ASSERT_TRUE(form->exportPdf());
    // 40 rows take two pages, and .pdf is appended to the name given without a suffix.
    EXPECT_EQ(countPdfPages(pdf + QStringLiteral(".pdf")), 2);
    ASSERT_TRUE(form->exportPng());
    // A picture export writes one file per page, numbered from 1 after an underscore. Each keeps
    // A4's 210:297 ratio.
    for (const char* name : {"note_1.png", "note_2.png"}) {
        const QImage img(out.filePath(QString::fromLatin1(name)));
        ASSERT_FALSE(img.isNull()) << name;
        EXPECT_NEAR(double(img.width()) / img.height(), 210.0 / 297.0, 0.01);
    }

    // A cancelled dialog writes nothing; a file that cannot be written is reported.
    const int before = int(QDir(out.path()).entryList(QDir::Files).size());
    // The file queue is empty now, so the dialog counts as cancelled and nothing is written.
    EXPECT_FALSE(form->exportPdf());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), before);
    // The missing folder makes the write fail, and one message naming the file is shown.
    ui::TestAnswers().files = {out.filePath(QStringLiteral("missing/folder/x.pdf"))};
    EXPECT_FALSE(form->exportPdf());
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown[0].contains(QStringLiteral("x.pdf")));
}

// The save dialog asks before replacing the file chosen in it; the export asks for the files it
// writes under other names (the suffix it adds, the pages of a picture export) and leaves them
// as they were when the answer is no.
TEST_F(Preview, AnExportAsksBeforeReplacingFilesTheDialogDidNotName)
{
    auto form = open(40); // two pages
    const auto write = [&](const char* name) {
        QFile file(out.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep");
    };
    const auto kept = [&](const char* name) {
        QFile file(out.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) && file.readAll() == "keep";
    };
    write("mine.pdf");
    write("mine_2.png");
    // In both runs mine.pdf and mine_2.png already exist. The no run keeps them; the yes run
    // replaces them. mine_1.png did not exist and appears only when the export goes ahead, so a no
    // for one page stops the whole picture export.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        ui::TestAnswers().shown.clear();
        ui::TestAnswers().messages = {replace, replace};
        ui::TestAnswers().files = {out.filePath(QStringLiteral("mine")), out.filePath(QStringLiteral("mine.png"))};
        EXPECT_EQ(form->exportPdf(), replace);
        EXPECT_EQ(form->exportPng(), replace);
        ASSERT_EQ(ui::TestAnswers().shown.size(), 2);
        EXPECT_TRUE(ui::TestAnswers().shown[0].contains(QStringLiteral("mine.pdf")));
        EXPECT_TRUE(ui::TestAnswers().shown[1].contains(QStringLiteral("mine_2.png")));
        EXPECT_EQ(kept("mine.pdf"), !replace);
        EXPECT_EQ(kept("mine_2.png"), !replace);
        EXPECT_EQ(QFile::exists(out.filePath(QStringLiteral("mine_1.png"))), replace);
    }
}

TEST_F(Preview, AnExportRefusedByItsCheckWritesNothing)
{
    PrintHooks hooks;
    int checks = 0;
    bool allow = false;
    // beforeExport runs once per export. While it returns false, both the PDF and the PNG export
    // stop before any file appears.
    hooks.beforeExport = [&] { ++checks; return allow; };
    auto form = open(5, hooks);
    const QString pdf = out.filePath(QStringLiteral("refused.pdf"));
    ui::TestAnswers().files = {pdf, out.filePath(QStringLiteral("refused.png"))};
    EXPECT_FALSE(form->exportPdf());
    EXPECT_FALSE(form->exportPng());
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    allow = true;
    ui::TestAnswers().files = {pdf};
    EXPECT_TRUE(form->exportPdf());
    EXPECT_TRUE(QFileInfo::exists(pdf));
}

TEST_F(Preview, PrintingGoesThroughTheHooks)
{
    struct Case { const char* name; bool hasCheck; bool allow; bool printed; };
    // A refused check prints nothing, while an allowed check and no check both print. afterPrint
    // runs only when printing happened, and the test print file then holds 30 rows on two pages.
    const Case cases[] = {{"refused", true, false, false}, {"allowed", true, true, true}, {"no check", false, false, true}};
    for (const Case& c : cases) {
        const QString file = out.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        SetTestPrintFile(file);
        int checks = 0, afters = 0;
        PrintHooks hooks;
        if (c.hasCheck)
            hooks.beforePrint = [&] { ++checks; return c.allow; };
        hooks.afterPrint = [&] { ++afters; };
        auto form = open(30, hooks);
        EXPECT_EQ(form->print(), c.printed) << c.name;
        EXPECT_EQ(checks, c.hasCheck ? 1 : 0) << c.name;
        EXPECT_EQ(afters, c.printed ? 1 : 0) << c.name;
        EXPECT_EQ(QFileInfo::exists(file), c.printed) << c.name;
        if (c.printed) {
            EXPECT_EQ(countPdfPages(file), 2) << c.name;
        }
    }

    // The window's button and the free function take the same road; a preview that may only be
    // looked at does not print.
    SetTestPrintFile(out.filePath(QStringLiteral("button.pdf")));
    int afters = 0;
    // The hooks in order: a beforePrint that allows, an afterPrint that counts, and a third left
    // empty.
    auto form = open(5, PrintHooks{[] { return true; }, [&] { ++afters; }, {}});
    form->m_printAction->trigger();
    EXPECT_EQ(afters, 1);
    EXPECT_EQ(countPdfPages(out.filePath(QStringLiteral("button.pdf"))), 1);
    // With printing not allowed, the action is hidden and print returns false without running
    // afterPrint again.
    form->setPrintAllowed(false);
    EXPECT_FALSE(form->m_printAction->isVisible());
    EXPECT_FALSE(form->print());
    EXPECT_EQ(afters, 1);
}

TEST_F(Preview, CaptionsInBothLanguagesAndEscapeCloses)
{
    struct Lang { const char* name; const char* print; const char* fit; };
    const Lang langs[] = {{"CHINESE_SIMPLIFIED", "打印", "页宽"}, {"ENGLISH", "Print", "Page width"}};
    for (const Lang& l : langs) {
        SetCurrentLanguage(QString::fromLatin1(l.name));
        InitLanguage();
        // The form opens at page width, so the zoom box shows that caption in the current
        // language.
        auto form = open(70);
        EXPECT_EQ(form->m_printAction->text(), QString::fromUtf8(l.print));
        EXPECT_EQ(form->m_zoomCombo->currentText(), QString::fromUtf8(l.fit));
        EXPECT_FALSE(form->m_nextAction->toolTip().isEmpty());
        const QImage shot = form->grab().toImage();
        EXPECT_EQ(testenv::TextsCutShort(form.get()), QStringList()) << l.name;
        // The grabbed image is saved only when the screenshot folder variable is set.
        if (qEnvironmentVariableIsSet("SONGDA_SHOT_DIR"))
            shot.save(qEnvironmentVariable("SONGDA_SHOT_DIR") + QStringLiteral("/preview_") + QString::fromLatin1(l.name) + QStringLiteral(".png"));
        // Escape on the page view closes the window.
        QTest::keyClick(form->view, Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible());
    }
}
