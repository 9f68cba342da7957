// The editable string grid as a real widget on the offscreen platform: the title row mapping,
// cell navigation, row operations, column lookup and set-up, the in-place editor with its
// ellipsis button and pick list, masked money columns and automatic column widths.
#include "shell/imp_stringgrid.h"

#include "core/texts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A key press and release for the widget that has the focus.
void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    QWidget* to = QApplication::focusWidget();
    ASSERT_NE(to, nullptr) << "no widget has the focus";
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(to, &press);
    if (QWidget* now = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(now, &release);
    }
    settle();
}

void typeText(const QString& text)
{
    for (QChar c : text) {
        const int code = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : int(Qt::Key_unknown);
        key(code, Qt::NoModifier, QString(c));
    }
}

void mouse(QWidget* widget, const QPoint& at, QEvent::Type type)
{
    const QPoint global = widget->mapToGlobal(at);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(global), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    settle();
}

void click(QWidget* widget, const QPoint& at)
{
    mouse(widget, at, QEvent::MouseButtonPress);
    mouse(widget, at, QEvent::MouseButtonRelease);
}

// A shown, active window holding a grid (column 0 fixed, data columns 1..4, data rows 1..3), a
// line edit that can take the focus away from the grid and a button that never takes it.
struct GridWindow {
    QWidget window;
    TImpStringgrid* grid;
    QLineEdit* other;
    QToolButton* tool;

    explicit GridWindow(int cols = 5, int rows = 4, int fixedCols = 1)
    {
        auto* layout = new QVBoxLayout(&window);
        grid = new TImpStringgrid(&window);
        other = new QLineEdit(&window);
        tool = new QToolButton(&window);
        tool->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(grid);
        layout->addWidget(other);
        layout->addWidget(tool);
        grid->setColCount(cols);
        grid->setRowCount(rows);
        grid->setFixedCols(fixedCols);
        for (int c = 0; c < cols; ++c) {
            grid->column(c).FieldName = QString(QChar(u'a' + c));
            grid->column(c).Title.Caption = QStringLiteral("Title %1").arg(c);
            grid->columnChanged(c);
        }
        window.resize(640, 300);
        window.show();
        window.activateWindow();
        QElapsedTimer waited;
        waited.start();
        while (QApplication::activeWindow() != &window && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        grid->setFocus();
        settle();
    }

    QRect cellRect(int col, int row) const { return grid->visualRect(grid->model()->index(row - 1, col)); }
};

// ---------------------------------------------------------------------------------------------

TEST(ImpStringgridCells, TitleRowIsRowZero)
{
    TImpStringgrid grid;
    grid.setColCount(3);
    grid.setRowCount(3);
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.QTableWidget::rowCount(), 2);

    grid.setCell(1, 0, QStringLiteral("数量"));
    EXPECT_EQ(grid.cell(1, 0), QStringLiteral("数量"));
    EXPECT_EQ(grid.column(1).Title.Caption, QStringLiteral("数量"));
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), QStringLiteral("数量"));

    grid.setCell(2, 2, QStringLiteral("x"));
    EXPECT_EQ(grid.item(1, 2)->text(), QStringLiteral("x"));
    EXPECT_EQ(grid.GetValue(2, 2), QStringLiteral("x"));
    EXPECT_EQ(grid.GetValue(5, 2), QString());
    EXPECT_EQ(grid.GetValue(2, 9), QString());
    grid.setCell(7, 1, QStringLiteral("ignored"));  // outside: no effect, no crash

    // Code writes raise no change signal; a header without a caption shows no column number.
    int changes = 0;
    QObject::connect(&grid, &QTableWidget::cellChanged, [&] { ++changes; });
    grid.setCell(0, 1, QStringLiteral("1,234.50"));
    EXPECT_EQ(changes, 0);
    EXPECT_DOUBLE_EQ(grid.GetFloatValue(0, 1), 1234.5);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QString());

    grid.setRowCount(0);
    EXPECT_EQ(grid.rowCount(), 1);
    grid.AppendRow();
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell(2, 1), QString());
}

TEST(ImpStringgridCells, DefaultRowHeight)
{
    struct Case {
        int set;
        int want;
    };
    TImpStringgrid grid;
    EXPECT_EQ(grid.defaultRowHeight(), 22);
    for (const Case& c : {Case{30, 30}, Case{22, 22}, Case{5, 10}}) {
        grid.setDefaultRowHeight(c.set);
        EXPECT_EQ(grid.defaultRowHeight(), c.want) << c.set;
        EXPECT_EQ(grid.rowHeight(0), c.want) << c.set;
        EXPECT_EQ(grid.rowHeight(3), c.want) << c.set;
    }
}

TEST(ImpStringgridCells, HiddenColumnsHaveWidthMinusOne)
{
    TImpStringgrid grid;
    grid.setColWidth(2, -1);
    EXPECT_EQ(grid.colWidth(2), -1);
    EXPECT_TRUE(grid.isColumnHidden(2));
    grid.setColWidth(2, 80);
    EXPECT_EQ(grid.colWidth(2), 80);
    EXPECT_FALSE(grid.isColumnHidden(2));
}

// ---------------------------------------------------------------------------------------------

TEST(ImpStringgridRows, RowOperations)
{
    TImpStringgrid grid;
    grid.setColCount(3);
    grid.setFixedCols(1);

    // Only the title row: every row is empty.
    grid.setRowCount(1);
    EXPECT_TRUE(grid.IsAllRowEmpty());

    // Deleting the only data row leaves one empty data row.
    grid.setRowCount(2);
    grid.setCell(1, 1, QStringLiteral("A"));
    grid.setCurrentCell(1, 1);
    grid.DeleteCurrentRow();
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_TRUE(grid.IsAllRowEmpty());

    // Deleting a middle row moves the rows below up.
    grid.setRowCount(4);
    for (int r = 1; r <= 3; ++r)
        grid.setCell(1, r, QString::number(r));
    grid.setCurrentCell(1, 2);
    grid.DeleteCurrentRow();
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.cell(1, 1), QStringLiteral("1"));
    EXPECT_EQ(grid.cell(1, 2), QStringLiteral("3"));

    // A blank third row among filled ones goes; the others keep their order. The fixed column
    // does not count towards a row's text.
    grid.setRowCount(5);
    const QStringList texts{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("  "), QStringLiteral("d")};
    for (int r = 1; r <= 4; ++r) {
        grid.setCell(0, r, QString::number(r));
        grid.setCell(1, r, texts.at(r - 1));
        grid.setCell(2, r, QString());
    }
    EXPECT_FALSE(grid.IsAllRowEmpty());
    EXPECT_TRUE(grid.IsAllRowEmpty({2}));
    grid.DeleteEmptyRow();
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.cell(1, 1), QStringLiteral("a"));
    EXPECT_EQ(grid.cell(1, 2), QStringLiteral("b"));
    EXPECT_EQ(grid.cell(1, 3), QStringLiteral("d"));
    EXPECT_EQ(grid.cell(0, 3), QStringLiteral("4"));
}

// ---------------------------------------------------------------------------------------------

TEST(ImpStringgridColumns, ToColIndex)
{
    TImpStringgrid grid;
    grid.setColCount(4);
    grid.column(0).FieldName = QStringLiteral("PartNumber");
    grid.column(1).Title.Caption = QStringLiteral("Code");
    grid.column(2).FieldName = QStringLiteral("code");
    grid.column(3).Title.Caption = QStringLiteral("金额");
    struct Case {
        QString name;
        int want;
    };
    const Case cases[] = {
        {QStringLiteral("partnumber"), 0},  // field name, ignoring case
        {QStringLiteral("CODE"), 2},        // a field name wins over an earlier title
        {QStringLiteral("金额"), 3},        // by title when no field name matches
        {QStringLiteral("Amount"), -1},
        {QString(), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid.ToColIndex(c.name), c.want) << c.name.toStdString();
        EXPECT_EQ(grid.colIndex(c.name), c.want) << c.name.toStdString();
    }
    grid.setRowCount(2);
    grid.setCell(3, 1, QStringLiteral("12.5"));
    EXPECT_EQ(grid.GetValue(QStringLiteral("金额"), 1), QStringLiteral("12.5"));
    EXPECT_EQ(grid.GetValue(QStringLiteral("nothing"), 1), QString());
    EXPECT_DOUBLE_EQ(grid.GetFloatValue(QStringLiteral("金额"), 1), 12.5);
}

TEST(ImpStringgridColumns, InitGridTakesCaptionsFieldNamesAndStyles)
{
    const QMap<QString, QString> texts{{QStringLiteral("testcolumn_"), QStringLiteral("PartNumber, \"Name\",Qty")}};
    SetLanguageServices({[&](const QString& k) { return texts.value(k); }, {}, {}});

    TImpStringgrid grid;
    grid.setColCount(4);
    grid.column(3).FieldName = QStringLiteral("kept");
    grid.SGColumnCommaTextIdent = QStringLiteral("testcolumn");
    grid.InitGrid({QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("数量"), QStringLiteral("备注")},
                  {1, 2, 0, 7}, {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignRight, Qt::AlignLeft});
    SetLanguageServices({});

    struct Want {
        QString caption;
        QString field;
        ButtonStyle style;
        Qt::Alignment alignment;
    };
    const Want want[] = {
        {QStringLiteral("货品编号"), QStringLiteral("PartNumber"), ButtonStyle::cbsEllipsis, Qt::AlignLeft},
        {QStringLiteral("货品名称"), QStringLiteral("Name"), ButtonStyle::cbsPicklist, Qt::AlignCenter},
        {QStringLiteral("数量"), QStringLiteral("Qty"), ButtonStyle::cbsNone, Qt::AlignRight},
        {QStringLiteral("备注"), QStringLiteral("kept"), ButtonStyle::cbsNone, Qt::AlignLeft},
    };
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(grid.cell(c, 0), want[c].caption);
        EXPECT_EQ(grid.horizontalHeaderItem(c)->text(), want[c].caption);
        EXPECT_EQ(grid.column(c).FieldName, want[c].field);
        EXPECT_EQ(grid.column(c).buttonStyle, want[c].style);
        EXPECT_EQ(grid.column(c).Alignment, want[c].alignment);
        EXPECT_EQ(grid.column(c).Title.Alignment, want[c].alignment);
    }
    EXPECT_EQ(grid.ToColIndex(QStringLiteral("qty")), 2);
}

TEST(ImpStringgridColumns, ReadOnlyColumnsAndMoneyGreen)
{
    TImpStringgrid grid;
    const QColor before = grid.column(2).Color;
    grid.SetColumnReadOnly({1}, true);
    grid.SetColumnReadOnly({2}, false);
    EXPECT_TRUE(grid.column(1).ReadOnly);
    EXPECT_EQ(grid.column(1).Color, QColor(0xC0, 0xDC, 0xC0));
    EXPECT_TRUE(grid.column(2).ReadOnly);
    EXPECT_EQ(grid.column(2).Color, before);
    EXPECT_FALSE(grid.isColumnEditable(1));
    EXPECT_TRUE(grid.isColumnEditable(3));
}

// ---------------------------------------------------------------------------------------------

struct NavCase {
    const char* name;
    QList<int> hidden;
    QList<int> readOnly;
    int startCol, startRow;
    int key;
    Qt::KeyboardModifiers mods;
    int wantCol, wantRow;
};

void PrintTo(const NavCase& c, std::ostream* os)
{
    *os << c.name;
}

// Column 0 is fixed; data columns 1..4; data rows 1..3.
const NavCase kNavCases[] = {
    {"Tab moves right", {}, {}, 1, 1, Qt::Key_Tab, Qt::NoModifier, 2, 1},
    {"Tab skips hidden and read-only columns", {2}, {3}, 1, 1, Qt::Key_Tab, Qt::NoModifier, 4, 1},
    {"Tab past the last column goes to the next row", {}, {}, 4, 1, Qt::Key_Tab, Qt::NoModifier, 1, 2},
    {"Tab past a trailing read-only column", {}, {4}, 3, 2, Qt::Key_Tab, Qt::NoModifier, 1, 3},
    {"Tab on the last row wraps within it", {}, {}, 4, 3, Qt::Key_Tab, Qt::NoModifier, 1, 3},
    {"Tab on the last row skips a leading hidden column", {1}, {}, 4, 3, Qt::Key_Tab, Qt::NoModifier, 2, 3},
    {"Shift+Tab moves left", {}, {}, 3, 1, Qt::Key_Backtab, Qt::ShiftModifier, 2, 1},
    {"Shift+Tab before the first column goes up", {}, {}, 1, 2, Qt::Key_Backtab, Qt::ShiftModifier, 4, 1},
    {"Shift+Tab on the first row wraps within it", {}, {}, 1, 1, Qt::Key_Backtab, Qt::ShiftModifier, 4, 1},
    {"Shift+Tab skips hidden and read-only columns", {2}, {3}, 4, 2, Qt::Key_Backtab, Qt::ShiftModifier, 1, 2},
    {"Right arrow runs next", {}, {}, 2, 1, Qt::Key_Right, Qt::NoModifier, 3, 1},
    {"Left arrow runs prior", {}, {}, 2, 1, Qt::Key_Left, Qt::NoModifier, 1, 1},
    {"Right arrow skips a read-only column", {}, {3}, 2, 1, Qt::Key_Right, Qt::NoModifier, 4, 1},
    {"Enter in the editor runs next", {}, {}, 2, 1, Qt::Key_Return, Qt::NoModifier, 3, 1},
    {"The only editable column stays (Tab)", {}, {1, 2, 4}, 3, 1, Qt::Key_Tab, Qt::NoModifier, 3, 1},
    {"The only editable column stays (Shift+Tab)", {}, {1, 2, 4}, 3, 2, Qt::Key_Backtab, Qt::ShiftModifier, 3, 2},
    {"The only visible editable column stays", {2}, {3, 4}, 1, 1, Qt::Key_Tab, Qt::NoModifier, 1, 1},
    {"No editable column: the cell stays", {}, {1, 2, 3, 4}, 2, 2, Qt::Key_Tab, Qt::NoModifier, 2, 2},
    {"From a read-only cell to the one editable column", {}, {1, 2, 4}, 4, 1, Qt::Key_Tab, Qt::NoModifier, 3, 2},
    {"Alt+Tab does nothing", {}, {}, 2, 1, Qt::Key_Tab, Qt::AltModifier, 2, 1},
};

class ImpStringgridNavigation : public ::testing::TestWithParam<NavCase> {};

TEST_P(ImpStringgridNavigation, MovesToTheExpectedCell)
{
    const NavCase& c = GetParam();
    GridWindow w;
    for (int col : c.hidden)
        w.grid->setColWidth(col, -1);
    w.grid->SetColumnReadOnly(c.readOnly, false);
    w.grid->setCurrentCell(c.startCol, c.startRow);
    settle();
    // An editable cell is entered with its editor open; a read-only one leaves the grid focused.
    const bool startEditable = w.grid->isColumnEditable(c.startCol);
    ASSERT_EQ(w.grid->inplaceEditor() != nullptr, startEditable);
    if (startEditable) {
        ASSERT_TRUE(w.grid->inplaceEditor()->hasFocus());
    }

    key(c.key, c.mods);

    EXPECT_EQ(w.grid->currentCol(), c.wantCol);
    EXPECT_EQ(w.grid->currentRow(), c.wantRow);
    if (w.grid->isColumnEditable(c.wantCol)) {
        QLineEdit* editor = w.grid->inplaceEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(editor->geometry(), w.cellRect(c.wantCol, c.wantRow));
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, ImpStringgridNavigation, ::testing::ValuesIn(kNavCases),
                         [](const ::testing::TestParamInfo<NavCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

TEST(ImpStringgridEditing, ArrowsMoveTheCaretUntilTheEdgeAndEnterCommits)
{
    GridWindow w;
    QList<QPair<int, int>> changes;  // table row and column: grid row 1 is table row 0
    QObject::connect(w.grid, &QTableWidget::cellChanged, [&](int row, int col) { changes.append({row, col}); });
    w.grid->setCell(2, 1, QStringLiteral("abc"));
    w.grid->setCurrentCell(2, 1);
    settle();
    QLineEdit* editor = w.grid->inplaceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText(), QStringLiteral("abc"));

    key(Qt::Key_End);
    key(Qt::Key_Left);  // inside the text: the caret moves
    EXPECT_EQ(w.grid->currentCol(), 2);
    EXPECT_EQ(editor->cursorPosition(), 2);
    key(Qt::Key_Right);
    EXPECT_EQ(w.grid->currentCol(), 2);
    key(Qt::Key_Right);  // at the end: the next cell
    EXPECT_EQ(w.grid->currentCol(), 3);

    // Typing replaces the selected text; Enter stores it and moves on.
    key(Qt::Key_Left);
    EXPECT_EQ(w.grid->currentCol(), 2);
    typeText(QStringLiteral("xy"));
    EXPECT_EQ(w.grid->cell(2, 1), QStringLiteral("abc"));
    key(Qt::Key_Return);
    EXPECT_EQ(w.grid->cell(2, 1), QStringLiteral("xy"));
    EXPECT_EQ(changes, (QList<QPair<int, int>>{{0, 2}}));
    EXPECT_EQ(w.grid->currentCol(), 3);

    // Escape drops the typing; the cell keeps its text and stays in editing.
    typeText(QStringLiteral("zz"));
    key(Qt::Key_Escape);
    EXPECT_EQ(w.grid->cell(3, 1), QString());
    ASSERT_NE(w.grid->inplaceEditor(), nullptr);
    EXPECT_EQ(w.grid->inplaceEditor()->text(), QString());

    // A cell that is the only editable one keeps its editor and commits on Enter.
    w.grid->SetColumnReadOnly({1, 2, 4}, false);
    settle();
    ASSERT_NE(w.grid->inplaceEditor(), nullptr);
    typeText(QStringLiteral("q"));
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(w.grid->cell(3, 1), QStringLiteral("q"));
    EXPECT_EQ(w.grid->currentCol(), 3);
}

TEST(ImpStringgridEditing, AValueFilledInByTheProgramIsReplacedByTyping)
{
    GridWindow w;
    w.grid->setCurrentCell(2, 1);
    settle();
    ASSERT_NE(w.grid->inplaceEditor(), nullptr);
    // The program fills the open cell (a default quantity) before the operator types.
    w.grid->setCell(2, 1, QStringLiteral("1.00"));
    EXPECT_EQ(w.grid->inplaceEditor()->selectedText(), QStringLiteral("1.00"));
    typeText(QStringLiteral("100"));
    key(Qt::Key_Return);
    EXPECT_EQ(w.grid->cell(2, 1), QStringLiteral("100"));

    // Once the operator has typed, a change by the program does not select his text away.
    w.grid->setCurrentCell(2, 1);
    settle();
    typeText(QStringLiteral("7"));
    w.grid->setCell(2, 1, QStringLiteral("77"));
    EXPECT_TRUE(w.grid->inplaceEditor()->selectedText().isEmpty());
}

TEST(ImpStringgridEditing, FixedAndReadOnlyCellsGetNoEditor)
{
    GridWindow w;
    w.grid->setCell(0, 1, QStringLiteral("1"));
    w.grid->setCell(4, 3, QStringLiteral("xyz"));
    w.grid->SetColumnReadOnly({4}, true);
    w.grid->setCurrentCell(4, 1);
    settle();
    EXPECT_EQ(w.grid->inplaceEditor(), nullptr);
    key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));  // neither edits nor searches
    EXPECT_EQ(w.grid->cell(4, 1), QString());
    EXPECT_EQ(w.grid->currentRow(), 1);

    // A click on the fixed column does not make it current.
    w.grid->setCurrentCell(2, 1);
    settle();
    click(w.grid->viewport(), w.cellRect(0, 2).center());
    EXPECT_EQ(w.grid->currentCol(), 2);
    EXPECT_EQ(w.grid->currentRow(), 1);
    // Home moves to the first non-fixed column.
    w.grid->setCurrentCell(4, 2);
    settle();
    w.grid->setFocus();
    key(Qt::Key_Home);
    EXPECT_EQ(w.grid->currentCol(), 1);
}

TEST(ImpStringgridEditing, FocusSignalsNameTheEditedCell)
{
    GridWindow w;
    QList<QPair<int, int>> got, lost;
    QObject::connect(w.grid, &TImpStringgrid::OnCellGotFocus, [&](int c, int r) { got.append({c, r}); });
    QObject::connect(w.grid, &TImpStringgrid::OnCellLostFocus, [&](int c, int r) { lost.append({c, r}); });
    w.grid->setCurrentCell(2, 1);
    settle();
    key(Qt::Key_Tab);
    w.other->setFocus();
    settle();
    EXPECT_EQ(got, (QList<QPair<int, int>>{{2, 1}, {3, 1}}));
    // The fixture had the editor open on (1, 1).
    EXPECT_EQ(lost, (QList<QPair<int, int>>{{1, 1}, {2, 1}, {3, 1}}));
}

// An editor opened while the grid has no focus (the program made a cell current while the
// operator was elsewhere) is reached from the keyboard: Tab into the grid focuses it, so what he
// types goes into the cell. A click on the row-number column or on another cell is no such arrival:
// the row-number click leaves the focus on the grid, a click on a cell edits that cell.
TEST(ImpStringgridEditing, AnEditorOpenedWithoutTheFocusIsReachedFromTheKeyboardOnly)
{
    enum class Arrival { Tab, BackTab, RowNumberClick, CellClick };
    const struct {
        const char* name;
        Arrival arrival;
        bool editorFocused;
        int col, row;  // the current cell afterwards
    } cases[] = {
        {"Tab", Arrival::Tab, true, 2, 1},
        {"Shift+Tab", Arrival::BackTab, true, 2, 1},
        {"a click on the row-number column", Arrival::RowNumberClick, false, 2, 1},
        {"a click on another cell", Arrival::CellClick, true, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GridWindow w;
        // While another window is active the program opens the editor and puts the focus into
        // the line edit; then the grid's window is active again.
        QWidget elsewhere;
        elsewhere.show();
        QApplication::setActiveWindow(&elsewhere);
        settle();
        w.grid->setCurrentCell(2, 1);
        settle();
        w.other->setFocus();
        QApplication::setActiveWindow(&w.window);
        settle();
        ASSERT_NE(w.grid->inplaceEditor(), nullptr);
        ASSERT_TRUE(w.other->hasFocus());
        QLineEdit* opened = w.grid->inplaceEditor();
        switch (c.arrival) {
        case Arrival::Tab:
            key(Qt::Key_Tab);  // past the button, which takes no focus, round to the grid
            break;
        case Arrival::BackTab:
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case Arrival::RowNumberClick:
            click(w.grid->viewport(), w.cellRect(0, 2).center());
            break;
        case Arrival::CellClick:
            click(w.grid->viewport(), w.cellRect(3, 2).center());
            break;
        }
        EXPECT_EQ(w.grid->currentCol(), c.col);
        EXPECT_EQ(w.grid->currentRow(), c.row);
        QLineEdit* e = w.grid->inplaceEditor();
        QWidget* f = QApplication::focusWidget();
        EXPECT_EQ(e && e->hasFocus(), c.editorFocused)
            << (f ? f->metaObject()->className() : "no focus") << " editor " << (e == opened);
        if (!c.editorFocused)
            EXPECT_EQ(f, w.grid);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(ImpStringgridEllipsis, CtrlEnterAndTheButtonRaiseEditButtonClick)
{
    GridWindow w;
    w.grid->column(2).buttonStyle = ButtonStyle::cbsEllipsis;
    int clicks = 0;
    QObject::connect(w.grid, &TImpStringgrid::OnEditButtonClick, [&] { ++clicks; });
    w.grid->setCell(2, 1, QStringLiteral("C01"));
    w.grid->setCurrentCell(2, 1);
    settle();
    QLineEdit* editor = w.grid->inplaceEditor();
    ASSERT_NE(editor, nullptr);

    key(Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(editor->text(), QStringLiteral("C01"));
    EXPECT_EQ(w.grid->currentCol(), 2);  // no move, no newline

    auto* button = editor->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry().right(), editor->width() - 1);
    click(button, button->rect().center());
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(editor->hasFocus());
}

// ---------------------------------------------------------------------------------------------

const QStringList kFruit{QStringLiteral("Apple"), QStringLiteral("Berry"), QStringLiteral("Bean"), QStringLiteral("Cherry")};

struct PickWindow : GridWindow {
    PickWindow(const QStringList& items = kFruit, int dropDownRows = 7)
    {
        grid->column(2).buttonStyle = ButtonStyle::cbsPicklist;
        grid->column(2).PickList = items;
        grid->column(2).DropDownRows = dropDownRows;
    }
    // Enters cell (2, row) with `text` and opens its list with Alt+Down.
    TPopupListbox* open(const QString& text = QString(), int row = 1)
    {
        grid->setCell(2, row, text);
        grid->setCurrentCell(2, row);
        settle();
        key(Qt::Key_Down, Qt::AltModifier);
        return grid->pickListWidget();
    }
};

TEST(ImpStringgridPickList, HeightPositionAndWidth)
{
    struct Case {
        int items;
        int dropDownRows;
        int rowsShown;
    };
    for (const Case& c : {Case{3, 7, 3}, Case{12, 7, 7}, Case{5, 2, 2}}) {
        SCOPED_TRACE(c.items);
        QStringList items;
        for (int i = 0; i < c.items; ++i)
            items.append(QStringLiteral("Item %1").arg(i));
        PickWindow w(items, c.dropDownRows);
        TPopupListbox* list = w.open();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible());
        EXPECT_EQ(list->height(), c.rowsShown * list->itemHeight() + 4);
        EXPECT_EQ(list->itemHeight(), QFontMetrics(w.grid->font()).height());
        QLineEdit* editor = w.grid->inplaceEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->hasFocus());  // the list does not take the focus
        EXPECT_EQ(list->geometry().topLeft(), editor->mapToGlobal(QPoint(0, editor->height())));
        EXPECT_GE(list->width(), editor->width());
        EXPECT_TRUE(list->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_TRUE(list->testAttribute(Qt::WA_ShowWithoutActivating));
    }
    // An item wider than the editor widens the list to the item plus 10 pixels.
    const QString wide(60, u'W');
    PickWindow w({QStringLiteral("a"), wide});
    TPopupListbox* list = w.open();
    EXPECT_GE(list->width(), QFontMetrics(list->font()).horizontalAdvance(wide) + 10);

    // An item a little narrower than the editor is not cut short by the list's item margins
    // either: the list leaves it the same 10 pixels (a tax rate list's "Custom..." was elided).
    PickWindow narrow({QStringLiteral("a")});
    TPopupListbox* probe = narrow.open();
    ASSERT_NE(probe, nullptr);
    const int editorWidth = narrow.grid->inplaceEditor()->width();
    const QFontMetrics metrics(probe->font());
    QString almost;
    while (metrics.horizontalAdvance(almost + u'i') < editorWidth - 6)
        almost += u'i';
    PickWindow close({QStringLiteral("a"), almost});
    TPopupListbox* closeList = close.open();
    ASSERT_NE(closeList, nullptr);
    EXPECT_GE(closeList->width(), metrics.horizontalAdvance(almost) + 10 + 4);
}

TEST(ImpStringgridPickList, PreselectsTheFirstItemBeginningWithTheCellText)
{
    struct Case {
        QString text;
        int row;
    };
    for (const Case& c : {Case{QString(), -1}, Case{QStringLiteral("be"), 1}, Case{QStringLiteral("Ch"), 3}, Case{QStringLiteral("zz"), -1}}) {
        SCOPED_TRACE(c.text.toStdString());
        PickWindow w;
        TPopupListbox* list = w.open(c.text);
        ASSERT_TRUE(list && list->isVisible());
        EXPECT_EQ(list->currentRow(), c.row);
    }
}

TEST(ImpStringgridPickList, EnterAcceptsEscapeCancels)
{
    PickWindow w;
    int changes = 0;
    QObject::connect(w.grid, &QTableWidget::cellChanged, [&] { ++changes; });
    TPopupListbox* list = w.open(QStringLiteral("Apple"));
    ASSERT_EQ(list->currentRow(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    key(Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(w.grid->cell(2, 1), QStringLiteral("Berry"));
    EXPECT_EQ(w.grid->CurrentValue, QStringLiteral("Berry"));
    EXPECT_EQ(w.grid->inplaceEditor()->text(), QStringLiteral("Berry"));
    EXPECT_EQ(w.grid->currentCol(), 2);  // Enter in the list does not move on
    EXPECT_EQ(changes, 1);

    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(list->isVisible());
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(w.grid->cell(2, 1), QStringLiteral("Berry"));
    ASSERT_NE(w.grid->inplaceEditor(), nullptr);  // Escape closed only the list
    EXPECT_EQ(w.grid->inplaceEditor()->text(), QStringLiteral("Berry"));

    // Alt+Up closes and accepts.
    key(Qt::Key_Down, Qt::AltModifier);
    key(Qt::Key_End);
    key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(w.grid->cell(2, 1), QStringLiteral("Cherry"));
}

TEST(ImpStringgridPickList, IncrementalSearch)
{
    PickWindow w;
    TPopupListbox* list = w.open();
    qint64 now = 10000;
    list->clock = [&] { return now; };
    struct Step {
        QString typed;
        qint64 advance;
        QString search;
        int row;
    };
    const Step steps[] = {
        {QStringLiteral("b"), 0, QStringLiteral("b"), 1},
        {QStringLiteral("e"), 500, QStringLiteral("be"), 1},
        {QStringLiteral("a"), 2000, QStringLiteral("bea"), 2},  // a pause of 2000 ms still continues
        {QStringLiteral("c"), 2001, QStringLiteral("c"), 3},    // a longer one starts anew
        {QStringLiteral("x"), 10, QStringLiteral("cx"), 3},     // no match keeps the selection
    };
    for (const Step& s : steps) {
        now += s.advance;
        typeText(s.typed);
        EXPECT_EQ(list->searchText(), s.search);
        EXPECT_EQ(list->currentRow(), s.row) << s.search.toStdString();
    }
    EXPECT_EQ(w.grid->inplaceEditor()->text(), QString());  // typing went to the list
    key(Qt::Key_Backspace);
    EXPECT_EQ(list->searchText(), QString());
    for (int i = 0; i < 40; ++i)
        typeText(QStringLiteral("z"));
    EXPECT_EQ(list->searchText().size(), 32);
}

TEST(ImpStringgridPickList, DropdownHandlerReplacesTheList)
{
    PickWindow w;
    QList<QPair<int, int>> cells;
    QObject::connect(w.grid, &TImpStringgrid::OnPicklistDropdown, [&](int col, int row, QStringList& items) {
        cells.append({col, row});
        items.removeFirst();
        items.append(QStringLiteral("Date"));
    });
    TPopupListbox* list = w.open(QString(), 2);
    EXPECT_EQ(cells, (QList<QPair<int, int>>{{2, 2}}));
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Berry"));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("Date"));
    EXPECT_EQ(w.grid->column(2).PickList, (QStringList{"Berry", "Bean", "Cherry", "Date"}));
}

TEST(ImpStringgridPickList, MouseAndFocus)
{
    PickWindow w;
    int selects = 0;
    int focusLost = 0;
    QObject::connect(w.grid, &TImpStringgrid::OnPickListSelect, [&] { ++selects; });
    TPopupListbox* list = w.open();
    QObject::connect(w.grid, &TImpStringgrid::OnCellLostFocus, [&] { ++focusLost; });

    // A click on an item accepts it and raises OnPickListSelect.
    click(list->viewport(), list->visualItemRect(list->item(2)).center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(w.grid->cell(2, 1), QStringLiteral("Bean"));
    EXPECT_EQ(selects, 1);

    // The button opens the list; a second press closes it without accepting.
    QLineEdit* editor = w.grid->inplaceEditor();
    ASSERT_NE(editor, nullptr);
    auto* button = editor->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    click(button, button->rect().center());
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->currentRow(), 2);
    key(Qt::Key_Down);
    click(button, button->rect().center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(w.grid->cell(2, 1), QStringLiteral("Bean"));
    EXPECT_EQ(focusLost, 0);  // showing the list never took the focus from the editor

    // A press on another control closes the list without accepting, even one that takes no focus.
    click(button, button->rect().center());
    key(Qt::Key_Down);
    mouse(w.tool, w.tool->rect().center(), QEvent::MouseButtonPress);
    mouse(w.tool, w.tool->rect().center(), QEvent::MouseButtonRelease);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(w.grid->cell(2, 1), QStringLiteral("Bean"));

    // Losing the focus closes the list without accepting.
    click(button, button->rect().center());
    ASSERT_TRUE(list->isVisible());
    key(Qt::Key_Down);
    w.other->setFocus();
    settle();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(w.grid->cell(2, 1), QStringLiteral("Bean"));
    EXPECT_EQ(selects, 1);
}

// ---------------------------------------------------------------------------------------------

// True when some pixel inside `rect` (away from its edges) is darker than light grey.
bool hasDarkPixels(const QImage& image, const QRect& rect)
{
    for (int y = rect.top() + 2; y < rect.bottom() - 1; ++y)
        for (int x = rect.left() + 2; x < rect.right() - 1; ++x)
            if (qGray(image.pixel(x, y)) < 200)
                return true;
    return false;
}

TEST(ImpStringgridMoney, HiddenMoneyColumnShowsNoDigitsAndIsReadOnly)
{
    GridWindow w;
    w.grid->setCell(3, 1, QStringLiteral("1234.56"));
    w.grid->setCell(4, 1, QStringLiteral("1234.56"));
    w.grid->HideMoneyColumn({3});
    const TImpColumn& money = w.grid->column(3);
    EXPECT_TRUE(money.ReadOnly);
    EXPECT_EQ(money.PasswordChar, QChar(u'*'));
    EXPECT_EQ(money.Color, QColor(Qt::white));
    EXPECT_EQ(money.FontColor, QColor(Qt::white));
    EXPECT_EQ(money.Title.FontColor, QColor(Qt::black));
    EXPECT_EQ(w.grid->cell(3, 1), QStringLiteral("1234.56"));  // the amount stays in the cell
    EXPECT_EQ(w.grid->shownText(3, 1), QStringLiteral("*******"));
    EXPECT_EQ(w.grid->shownText(4, 1), QStringLiteral("1234.56"));

    w.grid->setCurrentCell(3, 1);
    settle();
    EXPECT_EQ(w.grid->inplaceEditor(), nullptr);
    w.grid->setCurrentCell(1, 2);
    settle();

    const QImage image = w.grid->viewport()->grab().toImage();
    EXPECT_FALSE(hasDarkPixels(image, w.cellRect(3, 1)));
    EXPECT_TRUE(hasDarkPixels(image, w.cellRect(4, 1)));  // the same amount, unmasked, is drawn
}

TEST(ImpStringgridMoney, PasswordColumnEditorHidesInput)
{
    GridWindow w;
    w.grid->column(2).PasswordChar = u'*';
    w.grid->setCurrentCell(2, 1);
    settle();
    ASSERT_NE(w.grid->inplaceEditor(), nullptr);
    EXPECT_EQ(w.grid->inplaceEditor()->echoMode(), QLineEdit::Password);
}

// ---------------------------------------------------------------------------------------------

TEST(ImpStringgridAutoWidth, ColumnsGrowToTheirTextUpTo400)
{
    TImpStringgrid grid;
    grid.setRowCount(3);
    grid.setAutoColumnWidth(true);
    const QFontMetrics metrics(grid.column(1).Font);
    auto fitted = [&](const QString& text) { return metrics.horizontalAdvance(QString(text + QStringLiteral("  "))); };

    struct Case {
        QString text;
        int want;
    };
    const QString medium = QStringLiteral("送货单明细备注送货单");
    const QString wide(200, u'W');
    const Case cases[] = {
        {QStringLiteral("ab"), 64},       // narrower than the column: no change
        {medium, fitted(medium)},         // wider: the text plus two blanks
        {QStringLiteral("x"), fitted(medium)},  // columns never shrink
        {wide, 400},                      // at most 400 pixels
    };
    ASSERT_GT(fitted(medium), 64);
    ASSERT_LT(fitted(medium), 400);
    for (const Case& c : cases) {
        grid.setCell(1, 1, c.text);
        EXPECT_EQ(grid.colWidth(1), c.want) << c.text.toStdString();
    }

    // Titles count too; hidden columns stay hidden.
    grid.setCell(2, 0, medium);
    EXPECT_EQ(grid.colWidth(2), QFontMetrics(grid.column(2).Title.Font).horizontalAdvance(QString(medium + QStringLiteral("  "))));
    grid.setColWidth(3, -1);
    grid.setCell(3, 2, wide);
    EXPECT_EQ(grid.colWidth(3), -1);

    // Switching it on measures what is already there.
    TImpStringgrid later;
    later.setRowCount(2);
    later.setCell(0, 1, wide);
    EXPECT_EQ(later.colWidth(0), 64);
    later.setAutoColumnWidth(true);
    EXPECT_EQ(later.colWidth(0), 400);
}

// ---------------------------------------------------------------------------------------------

TEST(ImpStringgridRender, SmallGridToPng)
{
    GridWindow w(7, 4, 1);
    const QStringList captions{QStringLiteral("序号"), QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("单位"),
                               QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")};
    w.grid->InitGrid(captions, {0, 1, 0, 2, 0, 0, 0},
                     {Qt::AlignCenter, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignCenter, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight});
    w.grid->column(3).PickList = {QStringLiteral("个"), QStringLiteral("箱"), QStringLiteral("千克")};
    const QStringList rows[] = {
        {"1", "A-1001", QStringLiteral("不锈钢螺丝"), QStringLiteral("个"), "1,200", "0.35", "420.00"},
        {"2", "B-2002", QStringLiteral("包装纸箱"), QStringLiteral("箱"), "30", "12.50", "375.00"},
        {"3", "", "", "", "", "", ""},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 7; ++c)
            w.grid->setCell(c, r + 1, rows[r].at(c));
    w.grid->SetColumnReadOnly({2}, true);
    w.grid->HideMoneyColumn({6});
    w.grid->setColWidth(2, 110);
    w.window.resize(720, 200);
    w.grid->setCurrentCell(1, 1);
    settle();

    // The editor that was open before InitGrid was replaced by one with the ellipsis button.
    ASSERT_NE(w.grid->inplaceEditor(), nullptr);
    EXPECT_NE(w.grid->inplaceEditor()->findChild<QToolButton*>(), nullptr);

    const QPixmap shot = w.window.grab();
    EXPECT_FALSE(shot.isNull());
    // What the picture shows: the column titles and the typed lines.
    for (int c = 0; c < captions.size(); ++c)
        EXPECT_EQ(w.grid->cell(c, 0), captions[c]);
    EXPECT_EQ(w.grid->cell(2, 1), QStringLiteral("不锈钢螺丝"));
    QTemporaryDir out;
    EXPECT_TRUE(shot.save(out.filePath(QStringLiteral("impgrid.png"))));

    w.grid->setCurrentCell(3, 2);
    settle();
    key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(w.grid->pickListWidget()->isVisible());
    EXPECT_TRUE(w.window.grab().save(out.filePath(QStringLiteral("impgrid_pick.png"))));
    EXPECT_TRUE(w.grid->pickListWidget()->grab().save(out.filePath(QStringLiteral("impgrid_list.png"))));
}

}  // namespace
