// The report designer on real widgets and real template files: selecting, moving and resizing
// objects with real mouse and key events on the canvas, editing in the property panel, adding and
// deleting objects and bands, undo, saving and reading back, and the question on closing.
#include "language/language.h"
#include "reports/report_designer.h"
#include "reports/report_template.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace reports;

namespace {

// Bands in the file: 0 title, 1 page header, 2 rows, 3 footer.
const QByteArray kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="送货单">
  <page paper="A4" left="10" top="10" right="10" bottom="10"/>
  <band type="ReportTitle" height="20">
    <text x="0" y="2" width="190" height="10" size="16" bold="1" align="center">送货单 [VoucherNO]</text>
  </band>
  <band type="PageHeader" height="8">
    <text x="0" y="0" width="30" height="8" frame="ltrb" align="center">序号</text>
    <text x="30" y="0" width="80" height="8" frame="ltrb">品名</text>
  </band>
  <band type="MasterData" height="8" dataset="Lines">
    <text x="0" y="0" width="30" height="8" frame="ltrb" align="center">[Line#]</text>
    <text x="30" y="0" width="80" height="8" frame="ltrb">[Lines.Name]</text>
    <text x="110" y="0" width="30" height="8" frame="ltrb" align="right" format="number" decimals="2">[Lines.Qty]</text>
  </band>
  <band type="PageFooter" height="10">
    <line x="0" y="1" width="190" height="0" lineWidth="0.3"/>
    <text x="100" y="2" width="90" height="6" align="right">第[Page#]页 共[TotalPages#]页</text>
  </band>
</report>)";

// Drives the report designer form with sent mouse, wheel and key events and through its property
// panel widgets, and checks the edited template, the selection and the modified flag after each
// step. Each test starts from the four-band template written to a temporary file, opens it through
// the fixture with default variables and data sets, and finds panel widgets by object name.
// Dialogs run in test mode: queued answers in ui::TestAnswers decide each question, and its shown
// list records each message. Later steps in a test rely on the state earlier ones left behind, so
// steps cannot be reordered freely.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::MouseButton button)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A press and a release at the same point, with no move in between.
void click(QWidget* w, QPoint at)
{
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton, Qt::LeftButton);
}

// Moves in four equal steps before releasing at the target. From (0,0) to (40,20), the moves land
// at (10,5), (20,10), (30,15) and (40,20); the last one equals the release point.
void drag(QWidget* w, QPoint from, QPoint to)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * i / 4, Qt::LeftButton, Qt::NoButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton, Qt::LeftButton);
}

// Each test gets English captions, test-mode dialogs and a fresh copy of the template in its own
// temporary folder. TearDown turns test mode back off.
class Designer : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("ENGLISH"));
        InitLanguage();
        ui::SetTestMode(true);
        file = dir.filePath(QStringLiteral("FrmSale.fr3"));
        write(kXml);
    }
    void TearDown() override { ui::SetTestMode(false); }

    void write(const QByteArray& bytes)
    {
        QFile f(file);
        // ASSERT in a void helper returns only from this helper. The calling test goes on with
        // whatever file is there.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray bytes() const
    {
        QFile f(file);
        // A file that cannot be read gives empty bytes, which differ from any template written.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Fills in two variables and two data sets only where the caller left them empty. A default
    // RenderFunction means there is no layout callback, and the last test shows that this hides
    // the preview action.
    std::unique_ptr<TFrmReportDesigner> open(RenderFunction render = {}, DesignerOptions options = {})
    {
        if (options.variables.isEmpty())
            options.variables = {QStringLiteral("VoucherNO=Note number"), QStringLiteral("CustomerNo=Customer")};
        if (options.dataSets.isEmpty())
            options.dataSets = {QStringLiteral("Lines"), QStringLiteral("LinesByQty")};
        auto form = std::make_unique<TFrmReportDesigner>(file, std::move(render), options);
        form->resize(1200, 860);
        form->show();
        // Mouse positions come from objectViewRect, so the window has to be exposed before any
        // event is sent.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    // Band and object indexes follow file order, so band 2 is the row band of kXml.
    const ReportObject& object(const TFrmReportDesigner& f, int band, int index) const
    {
        return f.currentTemplate().bands[band].objects[index];
    }
    template <typename T>
    T* child(TFrmReportDesigner& f, const char* name) const
    {
        // A missing widget is reported by its name and comes back as null.
        T* w = f.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }

    testenv::ScratchProgramFolder folder;
    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_F(Designer, MouseSelectsMovesAndResizesOnTheGrid)
{
    auto form = open();
    QWidget* viewport = form->canvas->viewport();
    // m11 is the horizontal scale. At 100 %, one millimetre is logicalDpiX / 25.4 pixels; 96 dpi,
    // for example, gives about 3.78 px per mm. Every drag distance below is millimetres times
    // this.
    const double px = form->canvas->transform().m11(); // pixels per mm at 100 %
    EXPECT_NEAR(px, form->canvas->logicalDpiX() / 25.4, 1e-9);

    // A click selects an object and shows it in the panel; a click on a band's empty part the band.
    const QRect name = form->objectViewRect(2, 1);
    // Object 1 of band 2 is the [Lines.Name] cell, at x 30 with width 80.
    click(viewport, name.center());
    EXPECT_EQ(form->selectedBand(), 2);
    EXPECT_EQ(form->selectedObject(), 1);
    EXPECT_EQ(child<QPlainTextEdit>(*form, "edtText")->toPlainText(), QStringLiteral("[Lines.Name]"));
    const QRect band = form->bandViewRect(2);
    // Ten pixels in from the band's right end is well past the last cell, which ends at 140 mm, so
    // the click hits only the band.
    click(viewport, QPoint(band.right() - 10, band.center().y()));
    EXPECT_EQ(form->selectedBand(), 2);
    EXPECT_EQ(form->selectedObject(), -1);

    // Dragging moves by whole millimetres, kept inside the band.
    click(viewport, name.center());
    // 12.4 mm to the right snaps to 12, so x goes from 30 to 42. 5 mm down would put the bottom of
    // the 8 mm text at 13 in an 8 mm band, so y is clamped back to 0.
    drag(viewport, name.center(), name.center() + QPoint(int(std::lround(12.4 * px)), int(std::lround(5 * px))));
    EXPECT_EQ(object(*form, 2, 1).x, 42);
    EXPECT_EQ(object(*form, 2, 1).y, 0); // an 8 mm text in an 8 mm band stays at its top
    EXPECT_TRUE(form->isModified());

    // The bottom-right handle resizes; the top-left one moves that corner only.
    QRect r = form->objectViewRect(2, 1);
    // Pulling the corner in by 20 x 3 mm turns the 80 x 8 cell into 60 x 5.
    drag(viewport, r.bottomRight(), r.bottomRight() + QPoint(int(std::lround(-20 * px)), int(std::lround(-3 * px))));
    EXPECT_EQ(object(*form, 2, 1).width, 60);
    EXPECT_EQ(object(*form, 2, 1).height, 5);
    r = form->objectViewRect(2, 1);
    // The corner moves 2 mm left and 1 mm down while the bottom-right corner stays at (102, 5). So
    // x goes 42 to 40, y 0 to 1, width 60 to 62 and height 5 to 4.
    drag(viewport, r.topLeft(), r.topLeft() + QPoint(int(std::lround(-2 * px)), int(std::lround(1 * px))));
    const ReportObject& o = object(*form, 2, 1);
    EXPECT_EQ(QRectF(o.x, o.y, o.width, o.height), QRectF(40, 1, 62, 4));

    // Keys: arrows move, Shift+arrows resize; repeated keys are one undo step.
    form->canvas->setFocus();
    // Each arrow key steps 1 mm, so (40,1) becomes (42,2). The two Shift keys then turn 62 x 4
    // into 63 x 3, and the width box follows.
    QTest::keyClick(form->canvas, Qt::Key_Right);
    QTest::keyClick(form->canvas, Qt::Key_Right);
    QTest::keyClick(form->canvas, Qt::Key_Down);
    EXPECT_EQ(QPointF(object(*form, 2, 1).x, object(*form, 2, 1).y), QPointF(42, 2));
    QTest::keyClick(form->canvas, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(form->canvas, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(QSizeF(object(*form, 2, 1).width, object(*form, 2, 1).height), QSizeF(63, 3));
    EXPECT_EQ(child<QDoubleSpinBox>(*form, "spnWidth")->value(), 63);
    // The two Shift keys undo together, back to 62 x 4. The three arrow keys then undo together,
    // back to (40, 1). This shows that consecutive key edits of one kind merge into one step.
    ASSERT_TRUE(form->undo());
    EXPECT_EQ(QSizeF(object(*form, 2, 1).width, object(*form, 2, 1).height), QSizeF(62, 4));
    ASSERT_TRUE(form->undo());
    EXPECT_EQ(QPointF(object(*form, 2, 1).x, object(*form, 2, 1).y), QPointF(40, 1));
    EXPECT_EQ(form->selectedObject(), 1);

    // A band's bottom edge drags its height.
    const QRect footer = form->bandViewRect(3);
    // A press on the footer's bottom line grabs the band edge, not an object. Pulling it 6 mm
    // lower turns the 10 mm footer into 16 mm and selects that band.
    drag(viewport, QPoint(footer.center().x(), footer.bottom()), QPoint(footer.center().x(), footer.bottom() + int(std::lround(6 * px))));
    EXPECT_EQ(form->currentTemplate().bands[3].height, 16);
    EXPECT_EQ(form->selectedBand(), 3);

    // Ctrl+wheel zooms the canvas.
    QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_EQ(form->zoom(), 125);
    EXPECT_NEAR(form->canvas->transform().m11(), px * 1.25, 1e-9);
}

TEST_F(Designer, PropertyPanelEditsTheSelectedObjectBandAndPage)
{
    auto form = open();
    // Object 1 of band 1 is a header caption; selecting it loads its text into the text box.
    form->selectObject(1, 1);
    auto* text = child<QPlainTextEdit>(*form, "edtText");
    text->setFocus();
    text->selectAll();
    // This replaces the whole text and leaves the cursor at its end, which is where the variable
    // is inserted next.
    text->insertPlainText(QStringLiteral("客户 "));
    // A variable from the caller's list goes in at the cursor.
    auto* list = child<QListWidget>(*form, "lstVariables");
    const auto found = list->findItems(QStringLiteral("Customer"), Qt::MatchStartsWith);
    ASSERT_EQ(found.size(), 1);
    // Each entry shows the caption from the name=caption pair, two spaces, then the bracketed name
    // that is the text inserted.
    EXPECT_EQ(found[0]->text(), QStringLiteral("Customer  [CustomerNo]"));
    list->setCurrentItem(found[0]);
    child<QToolButton>(*form, "btnInsertVariable")->click();
    EXPECT_EQ(object(*form, 1, 1).text, QStringLiteral("客户 [CustomerNo]"));
    // The filter narrows the list; the built-ins are always there.
    child<QLineEdit>(*form, "edtVariableFilter")->setText(QStringLiteral("page"));
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) {
        if (!list->item(i)->isHidden())
            shown.append(list->item(i)->text());
    }
    EXPECT_EQ(shown, QStringList({QStringLiteral("Page#"), QStringLiteral("TotalPages#")}));

    child<QToolButton>(*form, "btnBold")->click();
    // The panel reacts to activated, which setCurrentIndex does not emit, so the signal is emitted
    // by hand. Index 2 gives right alignment, and vertical centring is kept.
    child<QComboBox>(*form, "cbHAlign")->setCurrentIndex(2);
    Q_EMIT child<QComboBox>(*form, "cbHAlign")->activated(2);
    // Unchecking the left side drops "l" from the frame "ltrb", leaving "trb".
    child<QCheckBox>(*form, "chkFrameLeft")->setChecked(false);
    child<QDoubleSpinBox>(*form, "spnFontSize")->setValue(12.5);
    child<QDoubleSpinBox>(*form, "spnX")->setValue(35);
    const ReportObject& o = object(*form, 1, 1);
    EXPECT_TRUE(o.style.bold);
    EXPECT_EQ(o.style.align, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(o.style.frame, QStringLiteral("trb"));
    EXPECT_EQ(o.style.fontSize, 12.5);
    EXPECT_EQ(o.x, 35);
    // The view follows the model: the 10 mm left margin plus x 35 puts the object at scene x 45.
    EXPECT_EQ(form->objectViewRect(1, 1).left(), form->canvas->mapFromScene(QPointF(10 + 35, 0)).x());

    // Number format: its rows show for numbers only.
    form->selectObject(2, 2);
    // Object 2 of band 2 has the number format, so the decimals row shows. The title caption
    // selected next has no number format, and the row hides.
    EXPECT_TRUE(child<QSpinBox>(*form, "spnDecimals")->isVisibleTo(form.get()));
    child<QSpinBox>(*form, "spnDecimals")->setValue(3);
    EXPECT_EQ(object(*form, 2, 2).format.decimals, 3);
    form->selectObject(1, 0);
    EXPECT_FALSE(child<QSpinBox>(*form, "spnDecimals")->isVisibleTo(form.get()));

    // A band: height and data source.
    form->selectBand(2);
    child<QDoubleSpinBox>(*form, "spnBandHeight")->setValue(9);
    child<QComboBox>(*form, "cbDataSet")->setCurrentText(QStringLiteral("LinesByQty"));
    EXPECT_EQ(form->currentTemplate().bands[2].height, 9);
    EXPECT_EQ(form->currentTemplate().bands[2].dataSet, QStringLiteral("LinesByQty"));
    EXPECT_EQ(form->selectedBand(), 2);

    // The page: paper, orientation and margins.
    form->selectPage();
    auto* paper = child<QComboBox>(*form, "cbPaper");
    EXPECT_EQ(paper->currentText(), QStringLiteral("A4"));
    // A5 is 148 x 210. Landscape is kept as a separate flag, so the stored width and height stay
    // those of the portrait paper.
    paper->setCurrentIndex(paper->findText(QStringLiteral("A5")));
    Q_EMIT paper->activated(paper->currentIndex());
    child<QComboBox>(*form, "cbOrientation")->setCurrentIndex(1);
    Q_EMIT child<QComboBox>(*form, "cbOrientation")->activated(1);
    child<QDoubleSpinBox>(*form, "spnMarginLeft")->setValue(15);
    const PageSetup& page = form->currentTemplate().page;
    EXPECT_EQ(QSizeF(page.width, page.height), QSizeF(148, 210));
    EXPECT_TRUE(page.landscape);
    EXPECT_EQ(page.marginLeft, 15);
}

TEST_F(Designer, AddsAndDeletesObjectsAndBands)
{
    auto form = open();
    const int before = int(form->currentTemplate().bands[2].objects.size());
    form->selectObject(2, 0);
    // New objects go into the selected object's band, after its existing ones, in trigger order:
    // text, line, rectangle, picture. The last one added stays selected.
    for (QAction* add : {form->m_addTextAction, form->m_addLineAction, form->m_addRectAction, form->m_addPictureAction})
        add->trigger();
    const QList<ReportObject>& objects = form->currentTemplate().bands[2].objects;
    ASSERT_EQ(objects.size(), before + 4);
    EXPECT_EQ(objects[before].kind, ReportObject::Kind::Text);
    EXPECT_EQ(objects[before].text, QStringLiteral("Text"));
    EXPECT_EQ(objects[before + 3].kind, ReportObject::Kind::Picture);
    EXPECT_EQ(form->selectedObject(), before + 3); // the new one is selected

    // Del on the canvas deletes the selection; in the text box it is the editor's own key.
    form->selectObject(2, before);
    child<QPlainTextEdit>(*form, "edtText")->setFocus();
    // With the text box focused, Delete edits the text, and the object count stays at before + 4.
    QTest::keyClick(child<QPlainTextEdit>(*form, "edtText"), Qt::Key_Delete);
    EXPECT_EQ(form->currentTemplate().bands[2].objects.size(), before + 4);
    form->canvas->setFocus();
    QTest::keyClick(form->canvas, Qt::Key_Delete);
    ASSERT_EQ(form->currentTemplate().bands[2].objects.size(), before + 3);
    // Deleting the text moves the line added after it into its index.
    EXPECT_EQ(form->currentTemplate().bands[2].objects[before].kind, ReportObject::Kind::Line);

    // A new band goes where it prints: the summary after the rows, before the footer in the file.
    form->findChild<QAction*>(QStringLiteral("actAddReportSummary"))->trigger();
    ASSERT_EQ(form->currentTemplate().bands.size(), 5);
    EXPECT_EQ(form->currentTemplate().bands[3].kind, ReportBand::Kind::ReportSummary);
    EXPECT_EQ(form->selectedBand(), 3);
    form->addBand(ReportBand::Kind::MasterData);
    EXPECT_EQ(form->currentTemplate().bands[3].kind, ReportBand::Kind::MasterData);
    EXPECT_EQ(form->currentTemplate().bands[3].dataSet, QStringLiteral("Lines"));

    // Removing a band with objects asks first.
    form->selectBand(1);
    // The first queued answer is no, so the header band, which holds two objects, stays. On the
    // second try yes removes it, and both questions are recorded.
    ui::TestAnswers().messages = {false};
    form->m_removeBandAction->trigger();
    EXPECT_EQ(form->currentTemplate().bands.size(), 6);
    ui::TestAnswers().messages = {true};
    form->m_removeBandAction->trigger();
    ASSERT_EQ(form->currentTemplate().bands.size(), 5);
    EXPECT_EQ(form->currentTemplate().bands[1].kind, ReportBand::Kind::MasterData);
    EXPECT_EQ(ui::TestAnswers().shown.size(), 2);
    // An empty band goes without a question.
    form->selectBand(3);
    form->m_removeBandAction->trigger();
    EXPECT_EQ(form->currentTemplate().bands.size(), 4);
    EXPECT_EQ(ui::TestAnswers().shown.size(), 2);

    // Undo brings everything back step by step.
    while (form->undo()) {
    }
    EXPECT_EQ(form->currentTemplate(), *loadTemplate(file).report);
    EXPECT_FALSE(form->isModified());
}

TEST_F(Designer, SavesWhatItShowsAndAsksBeforeLosingChanges)
{
    {
        auto form = open();
        // Band 0, object 0 is the title text.
        form->selectObject(0, 0);
        child<QPlainTextEdit>(*form, "edtText")->setPlainText(QStringLiteral("出货单 [VoucherNO]"));
        form->addBand(ReportBand::Kind::ReportSummary);
        // The rectangle goes into the summary just added, which sits at band 3, as its first
        // object.
        form->addObject(ReportObject::Kind::Rect);
        // While there are unsaved changes, the title is the template name followed by a star.
        EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("送货单 *")));
        // A width typed but not yet confirmed is saved too.
        auto* width = child<QDoubleSpinBox>(*form, "spnWidth");
        width->setFocus();
        width->selectAll();
        // The typed digits stay in the spin box uncommitted, so the model keeps the old width
        // until the save.
        QTest::keyClicks(width, QStringLiteral("44"));
        EXPECT_NE(form->currentTemplate().bands[3].objects[0].width, 44);
        // Saving has to take in the pending spin box text first, as the reloaded width of 44
        // shows.
        QTest::keySequence(form.get(), QKeySequence::Save);
        EXPECT_FALSE(form->isModified());
        EXPECT_TRUE(form->saved());
        EXPECT_FALSE(form->windowTitle().contains(u'*'));
        const LoadResult back = loadTemplate(file);
        ASSERT_TRUE(back.report) << back.error.toStdString();
        EXPECT_EQ(*back.report, form->currentTemplate());
        EXPECT_EQ(back.report->bands[0].objects[0].text, QStringLiteral("出货单 [VoucherNO]"));
        EXPECT_EQ(back.report->bands[3].objects[0].width, 44);
        // Closing without changes asks nothing.
        form->close();
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(ui::TestAnswers().shown.isEmpty());
    }

    // The bytes just saved are the baseline that each case compares against.
    const QByteArray saved = bytes();
    // Escape on a modified form asks one question. Cancel keeps the form open and the file as
    // saved, No closes without writing, and Yes saves first, leaving the row band with two
    // objects.
    struct Case { ui::Answer answer; bool closes; bool fileChanges; };
    const Case cases[] = {{ui::Answer::Cancel, false, false}, {ui::Answer::No, true, false}, {ui::Answer::Yes, true, true}};
    for (const Case& c : cases) {
        auto form = open();
        form->selectObject(2, 0);
        form->deleteSelection();
        ui::TestAnswers() = ui::Answers{};
        ui::TestAnswers().answers = {c.answer};
        QTest::keyClick(form.get(), Qt::Key_Escape);
        EXPECT_EQ(ui::TestAnswers().shown.size(), 1);
        EXPECT_EQ(form->isVisible(), !c.closes);
        EXPECT_EQ(bytes() != saved, c.fileChanges);
        if (c.fileChanges) {
            EXPECT_EQ(loadTemplate(file).report->bands[2].objects.size(), 2);
        }
        // Queues a No so that the form Cancel left open closes without saving.
        ui::TestAnswers().answers = {ui::Answer::No};
        form->close();
    }

    // A master band without a data source is not saved.
    write(kXml);
    auto form = open();
    form->selectBand(2);
    // With an empty data source on a row band, save refuses, shows one message and leaves the file
    // exactly as written.
    child<QComboBox>(*form, "cbDataSet")->setCurrentText(QString());
    ui::TestAnswers() = ui::Answers{};
    EXPECT_FALSE(form->save());
    EXPECT_EQ(bytes(), kXml);
    EXPECT_EQ(ui::TestAnswers().shown.size(), 1);
}

TEST_F(Designer, NewAndUnreadableFilesAndThePreview)
{
    // A file that is not there yet: a page with the usual bands, saved where asked.
    file = dir.filePath(QStringLiteral("new.fr3"));
    {
        auto form = open();
        ASSERT_TRUE(form->loaded());
        EXPECT_EQ(form->currentTemplate().name, QStringLiteral("new"));
        EXPECT_EQ(form->currentTemplate().bands.size(), 4);
        EXPECT_EQ(form->currentTemplate().bands[2].dataSet, QStringLiteral("Lines"));
        EXPECT_TRUE(form->save());
        EXPECT_TRUE(loadTemplate(file).report.has_value());
    }
    // A template that only exists elsewhere yet (shipped beside the program) is read from there
    // and saved where asked.
    const QString shipped = dir.filePath(QStringLiteral("shipped.fr3"));
    {
        QFile f(shipped);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kXml);
    }
    // readFrom names where the template is loaded from, and file names where it is saved. The
    // shipped copy has to stay byte for byte the same.
    file = dir.filePath(QStringLiteral("user/FrmSale.fr3"));
    QDir().mkpath(dir.filePath(QStringLiteral("user")));
    {
        DesignerOptions options;
        options.readFrom = shipped;
        auto form = open({}, options);
        EXPECT_EQ(form->currentTemplate().bands.size(), 4);
        EXPECT_EQ(form->currentTemplate().name, QStringLiteral("送货单"));
        // No selection is made in this form, yet the line lands in the row band, so its three
        // objects become four.
        form->addObject(ReportObject::Kind::Line);
        EXPECT_TRUE(form->save());
        EXPECT_EQ(loadTemplate(file).report->bands[2].objects.size(), 4);
        QFile f(shipped);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), kXml);
    }

    // A file that cannot be read is reported and left as it is.
    write("<report><band type=\"Nonsense\"/></report>");
    // An unknown band type fails the load. One message naming the type is shown, the file is left
    // untouched, and ShowDesigner returns false for it as well.
    TFrmReportDesigner broken(file, {});
    EXPECT_FALSE(broken.loaded());
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown[0].contains(QStringLiteral("Nonsense")));
    EXPECT_EQ(bytes(), QByteArray("<report><band type=\"Nonsense\"/></report>"));
    EXPECT_FALSE(ShowDesigner(nullptr, file, {}));

    // The preview lays out the template being edited, changes included.
    write(kXml);
    QList<QString> rendered;
    // The render function receives the template as edited, so the changed title reaches it. The
    // Lines data set is passed empty and still gives one page.
    auto form = open([&](const ReportTemplate& t) {
        rendered.append(t.bands[0].objects[0].text);
        TableReportData lines(QStringLiteral("Lines"), {QStringLiteral("Name"), QStringLiteral("Qty")});
        ReportInput in;
        in.dataSources = {&lines};
        return layoutReport(t, in);
    });
    int pages = 0;
    // The handler receives the laid-out report; here it only counts the pages.
    form->setPreviewHandler([&](const RenderedReport& r) { pages = int(r.pages.size()); });
    form->selectObject(0, 0);
    child<QPlainTextEdit>(*form, "edtText")->setPlainText(QStringLiteral("标题"));
    form->m_previewAction->trigger();
    EXPECT_EQ(rendered, QStringList({QStringLiteral("标题")}));
    EXPECT_EQ(pages, 1);
    // Without a way to lay it out there is no preview button.
    auto plain = open();
    EXPECT_FALSE(plain->m_previewAction->isVisible());
}

TEST_F(Designer, CaptionsInBothLanguages)
{
    struct Lang { const char* name; const char* save; const char* rows; };
    const Lang langs[] = {{"CHINESE_SIMPLIFIED", "保存", "数据行: Lines"}, {"ENGLISH", "Save", "Data rows: Lines"}};
    for (const Lang& l : langs) {
        // Captions come from the language active when the form is built, so the language is set
        // before each open.
        SetCurrentLanguage(QString::fromLatin1(l.name));
        InitLanguage();
        auto form = open();
        EXPECT_EQ(form->m_saveAction->text(), QString::fromUtf8(l.save));
        EXPECT_EQ(form->bandTitle(form->currentTemplate().bands[2]), QString::fromUtf8(l.rows));
        form->selectObject(2, 2);
        QApplication::processEvents();
        // TextsCutShort lists widget texts that do not fit. None may be clipped in either language
        // while the number-format rows are showing.
        EXPECT_EQ(testenv::TextsCutShort(form.get()), QStringList()) << l.name;
        // Screenshots are taken only when the screenshot folder variable is set: one each for the
        // text, line, band and page panels, per language.
        if (qEnvironmentVariableIsSet("SONGDA_SHOT_DIR")) {
            form->resize(1280, 860);
            const QString dir = qEnvironmentVariable("SONGDA_SHOT_DIR") + QStringLiteral("/designer_");
            const auto shot = [&](const char* what) {
                QApplication::processEvents();
                form->grab().save(dir + QString::fromLatin1(what) + QString::fromLatin1(l.name) + QStringLiteral(".png"));
            };
            shot("text_");
            form->selectObject(3, 0);
            shot("line_");
            form->selectBand(2);
            shot("band_");
            form->selectPage();
            shot("page_");
        }
    }
}
