// The data grid and its paged query model over a real MariaDB server, with real widgets on the
// offscreen platform.
#include "shell/dbgrid_h.h"
#include "shell/paged_query_model.h"
#include "support/test_env.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

// A scratch database with table `item` of `rows` rows: id 1..rows, a Chinese name, an amount with
// four decimals, a date, a date-time, a picture column and a column that is NULL in odd rows.
class PagedList : public ::testing::Test {
protected:
    static constexpr int kRows = 250;

    void SetUp() override
    {
        c().exec(QStringLiteral("CREATE TABLE item (id INT PRIMARY KEY, name VARCHAR(40), amount DECIMAL(18,4),"
                                " d DATE, dt DATETIME, pic BLOB, memo VARCHAR(20))"));
        c().exec(QStringLiteral("INSERT INTO item SELECT seq, CONCAT('货品 ', seq), seq * 1.5, '2026-12-01' + INTERVAL seq DAY,"
                                " TIMESTAMP('2026-12-13 08:05:09') + INTERVAL seq SECOND, 0x00FF,"
                                " IF(seq % 2 = 1, NULL, CONCAT('备注', seq)) FROM seq_1_to_%1").arg(kRows));
    }

    db::Connection& c() { return m_scratch.connection(); }

    // Records every queryFailed message of a model.
    static QStringList* watchFailures(PagedQueryModel& model)
    {
        auto* messages = new QStringList;
        QObject::connect(&model, &PagedQueryModel::queryFailed, &model, [messages](const QString& m) { messages->append(m); });
        QObject::connect(&model, &QObject::destroyed, [messages] { delete messages; });
        return messages;
    }

    testenv::ScratchDatabase m_scratch{QStringLiteral("utf8mb4"), false};
};

void turnWheel(TDBGridH& grid, int delta);

// Every id from 1 to n exactly once and in order: no page skipped, repeated or shuffled.
void expectIdsInOrder(const PagedQueryModel& model, int n)
{
    ASSERT_EQ(model.rowCount(), n);
    for (int r = 0; r < n; ++r)
        ASSERT_EQ(model.value(r, 0).toLongLong(), r + 1) << "row " << r;
}

TEST_F(PagedList, FetchesPageByPageUntilTheLastRow)
{
    struct Case { int pageSize; int rows; int pages; } cases[] = {
        {100, 250, 3},  // a short last page
        {50, 250, 5},   // the last page exactly full: no empty page fetched after it
        {100, 100, 1},  // everything in the first page
        {0, 250, 1},    // no paging: all rows at once
        {100, 0, 1},    // nothing at all
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "page size " << k.pageSize << ", rows " << k.rows);
        PagedQueryModel model(c());
        QStringList* failures = watchFailures(model);
        model.setPageSize(k.pageSize);
        int inserted = 0;
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            EXPECT_EQ(first, model.rowCount() - (last - first + 1));
            inserted += last - first + 1;
        });
        ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name FROM item WHERE id <= %1 ORDER BY id ;").arg(k.rows)));
        const int firstPage = k.pageSize == 0 ? k.rows : std::min(k.pageSize, k.rows);
        EXPECT_EQ(model.rowCount(), firstPage);
        EXPECT_EQ(model.columnCount(), 2);
        int pages = 1;
        while (model.canFetchMore(QModelIndex())) {
            EXPECT_FALSE(model.totalKnown());
            model.fetchMore(QModelIndex());
            ++pages;
            ASSERT_LE(pages, k.pages) << "more pages than rows";
        }
        EXPECT_EQ(pages, k.pages);
        EXPECT_EQ(inserted, k.rows - firstPage);
        expectIdsInOrder(model, k.rows);
        EXPECT_TRUE(model.totalKnown());
        EXPECT_EQ(model.totalRows(), k.rows);
        model.fetchMore(QModelIndex());  // past the end: nothing happens
        EXPECT_EQ(model.rowCount(), k.rows);
        EXPECT_TRUE(failures->isEmpty()) << failures->join(u'\n').toStdString();
    }
}

// Columns a second statement fills for the rows of each page: every page gets its values, from
// one statement per page (per 500 keys), keys are quoted, a row without a key keeps its place.
TEST_F(PagedList, RowSupplementFillsTheRowsOfEachPage)
{
    c().exec(QStringLiteral("INSERT INTO item (id, name, amount) SELECT seq, CONCAT('货品 ', seq), seq * 1.5 FROM seq_%1_to_1200").arg(kRows + 1));
    c().exec(QStringLiteral("UPDATE item SET name = 'x\"y''z' WHERE id = 7"));
    c().exec(QStringLiteral("UPDATE item SET name = NULL WHERE id = 8"));
    const QString sql = QStringLiteral("SELECT id, name, CAST(NULL AS DECIMAL(18,4)) AS Doubled FROM item ORDER BY id");
    const PagedQueryModel::RowSupplement supplement{QStringLiteral("NAME"),
                                                    QStringLiteral("SELECT name, amount * 2 AS doubled FROM item WHERE name IN (%1)")};
    const auto selects = [&] { return c().scalar(QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS"
                                                                 " WHERE VARIABLE_NAME = 'COM_SELECT'")).toInt(); };
    struct Case { int pageSize; int fetches; int statements; } cases[] = {
        {100, 3, 2 * 3 + 1},  // three pages, each with its supplement (and the status query)
        {0, 1, 1 + 3 + 1},    // 1,200 rows at once: the keys asked for in three statements
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "page size " << k.pageSize);
        PagedQueryModel model(c());
        QStringList* failures = watchFailures(model);
        model.setPageSize(k.pageSize);
        model.setRowSupplement(supplement);
        const int before = selects();
        ASSERT_TRUE(model.setQuery(sql));
        for (int f = 1; f < k.fetches; ++f)
            model.fetchMore(QModelIndex());
        EXPECT_EQ(selects() - before, k.statements);
        const int doubled = model.fieldIndex(QStringLiteral("doubled"));
        ASSERT_EQ(doubled, 2);
        for (int r = 0; r < model.rowCount(); ++r) {
            const qint64 id = model.value(r, 0).toLongLong();
            if (id == 8)
                EXPECT_TRUE(model.value(r, doubled).isNull()) << "no key, no value";
            else
                ASSERT_DOUBLE_EQ(model.value(r, doubled).toDouble(), id * 3.0) << "id " << id;
        }
        EXPECT_EQ(model.data(model.index(6, doubled)).toString(), QStringLiteral("21.0000")) << "the quoted key's row";
        // A reload keeps them.
        model.refresh();
        EXPECT_DOUBLE_EQ(model.value(99, doubled).toDouble(), 300.0);
        EXPECT_TRUE(failures->isEmpty()) << failures->join(u'\n').toStdString();
    }
    // A supplement that fails fails the page, with the server's message.
    PagedQueryModel broken(c());
    QStringList* failures = watchFailures(broken);
    broken.setRowSupplement({QStringLiteral("name"), QStringLiteral("SELECT name, nosuchcolumn FROM item WHERE name IN (%1)")});
    QString error;
    EXPECT_FALSE(broken.setQuery(sql, &error));
    EXPECT_TRUE(error.contains(QLatin1String("nosuchcolumn"))) << error.toStdString();
    EXPECT_EQ(failures->size(), 1);
}

TEST_F(PagedList, CountsTheTotalOnlyWhenAskedAndSurvivesRepeatedColumnNames)
{
    PagedQueryModel model(c());
    model.setPageSize(100);
    struct Case { const char* sql; qint64 total; } cases[] = {
        {"SELECT * FROM item", kRows},
        {"SELECT * FROM item WHERE id > 10", kRows - 10},
        // A derived table refuses two columns named id: counted by reading the rows instead.
        {"SELECT a.id, b.id, a.name FROM item a JOIN item b ON b.id = a.id WHERE a.id <= 201", 201},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        ASSERT_TRUE(model.setQuery(QLatin1String(k.sql)));
        EXPECT_EQ(model.rowCount(), 100);
        EXPECT_FALSE(model.totalKnown());
        EXPECT_EQ(model.totalRows(), k.total);
        EXPECT_TRUE(model.totalKnown());
        EXPECT_EQ(model.rowCount(), 100);  // counting fetched nothing more
        EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    }
}

TEST_F(PagedList, CellsShowTheServersTextAndKeepTypedValues)
{
    PagedQueryModel model(c());
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name, amount, d, dt, pic, memo FROM item WHERE id IN (1, 2) ORDER BY id")));
    ASSERT_EQ(model.rowCount(), 2);
    const QStringList fields = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount"), QStringLiteral("d"),
                                QStringLiteral("dt"), QStringLiteral("pic"), QStringLiteral("memo")};
    for (int col = 0; col < fields.size(); ++col) {
        EXPECT_EQ(model.fieldName(col), fields[col]);
        EXPECT_EQ(model.headerData(col, Qt::Horizontal).toString(), fields[col]);
        EXPECT_EQ(model.fieldIndex(fields[col].toUpper()), col);
    }
    EXPECT_EQ(model.fieldIndex(QStringLiteral("nosuch")), -1);

    struct Case { int row; const char* field; const char* display; QVariant typed; Qt::Alignment align; } cases[] = {
        {0, "id", "1", QVariant::fromValue<qlonglong>(1), Qt::AlignRight},
        {0, "amount", "1.5000", 1.5, Qt::AlignRight},
        {1, "amount", "3.0000", 3.0, Qt::AlignRight},
        {0, "name", "货品 1", QStringLiteral("货品 1"), Qt::AlignLeft},
        {0, "d", "2026-12-02", QDate(2026, 12, 2), Qt::AlignLeft},
        {0, "dt", "2026-12-13 8:05:10", QDateTime(QDate(2026, 12, 13), QTime(8, 5, 10)), Qt::AlignLeft},
        {0, "pic", "", QByteArray::fromHex("00FF"), Qt::AlignLeft},
        {0, "memo", "", QVariant(), Qt::AlignLeft},
        {1, "memo", "备注2", QStringLiteral("备注2"), Qt::AlignLeft},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        const int col = model.fieldIndex(QLatin1String(k.field));
        const QModelIndex index = model.index(k.row, col);
        EXPECT_EQ(model.data(index, Qt::DisplayRole).toString(), QString::fromUtf8(k.display));
        EXPECT_EQ(model.data(index, Qt::EditRole), k.typed);
        EXPECT_EQ(model.value(k.row, col), k.typed);
        EXPECT_EQ(Qt::Alignment(model.data(index, Qt::TextAlignmentRole).toInt()), k.align | Qt::AlignVCenter);
    }
    EXPECT_FALSE(model.value(5, 0).isValid());
    EXPECT_FALSE(model.data(model.index(0, 99)).isValid());

    // Date-times: the hour without a leading zero, fractions of a second not shown.
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT CAST('2026-12-13 18:05:09.25' AS DATETIME(2)) AS a,"
                                              " CAST('2026-01-02 00:00:00' AS DATETIME) AS b, CAST(-42 AS SIGNED) AS c,"
                                              " 18446744073709551615 AS d, 0.1e0 AS e")));
    struct Typed { int col; const char* display; QVariant typed; } typedCases[] = {
        {0, "2026-12-13 18:05:09", QDateTime(QDate(2026, 12, 13), QTime(18, 5, 9, 250))},
        {1, "2026-01-02 0:00:00", QDateTime(QDate(2026, 1, 2), QTime(0, 0))},
        {2, "-42", QVariant::fromValue<qlonglong>(-42)},
        {3, "18446744073709551615", 18446744073709551615.0},  // beyond qlonglong: a double
        {4, "0.1", 0.1},
    };
    for (const Typed& k : typedCases) {
        SCOPED_TRACE(k.display);
        EXPECT_EQ(model.data(model.index(0, k.col)).toString(), QLatin1String(k.display));
        EXPECT_EQ(model.value(0, k.col), k.typed);
    }
}

TEST_F(PagedList, ZeroRowQueryStillHasItsColumns)
{
    PagedQueryModel model(c());
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name AS 名称, amount FROM item WHERE id < 0")));
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.fieldName(1), QStringLiteral("名称"));
    EXPECT_EQ(model.defaultAlignment(2), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.totalRows(), 0);

    TDBGridH grid;
    grid.setQueryModel(&model);
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.horizontalHeader()->count(), 3);
    EXPECT_EQ(grid.columnTitle(1), QStringLiteral("名称"));
    EXPECT_EQ(grid.GetRow(), -1);
}

TEST_F(PagedList, FailuresAreReportedAndLeaveAConsistentModel)
{
    PagedQueryModel model(c());
    QStringList* failures = watchFailures(model);
    model.setPageSize(100);

    // A bad statement: no rows, no columns, one message, and the connection stays usable.
    QString error;
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id FROM item")));
    EXPECT_FALSE(model.setQuery(QStringLiteral("SELEC id FROM nowhere"), &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_EQ(failures->size(), 1);
    EXPECT_EQ(failures->first(), error);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.totalRows(), 0);
    EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
    model.fetchMore(QModelIndex());
    EXPECT_EQ(failures->size(), 1);

    // A grid over the failed model paints without trouble.
    TDBGridH grid;
    grid.setQueryModel(&model);
    grid.resize(300, 200);
    EXPECT_FALSE(grid.grab().isNull());

    // A page that fails half-way (the table went away): the rows already there stay, the model
    // stops asking for more, the message comes once.
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name FROM item ORDER BY id")));
    EXPECT_EQ(model.rowCount(), 100);
    c().exec(QStringLiteral("RENAME TABLE item TO item_gone"));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(failures->size(), 2);
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    expectIdsInOrder(model, 100);

    // Refreshing a query whose table is gone empties the model; when it is back, refresh works.
    model.refresh();
    EXPECT_EQ(failures->size(), 3);
    EXPECT_EQ(model.rowCount(), 0);
    c().exec(QStringLiteral("RENAME TABLE item_gone TO item"));
    model.refresh();
    EXPECT_EQ(failures->size(), 3);
    expectIdsInOrder(model, 100);

    // An empty statement closes the list without a message.
    EXPECT_TRUE(model.setQuery(QStringLiteral(" ; ")));
    model.refresh();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.totalRows(), 0);
    EXPECT_EQ(failures->size(), 3);
}

TEST_F(PagedList, GridOutlivesItsModel)
{
    TDBGridH grid;
    grid.resize(300, 200);
    {
        PagedQueryModel model(c());
        grid.setQueryModel(&model);
        ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name FROM item")));
        grid.setColumnTitle(1, QStringLiteral("品名"));
        grid.setCurrentIndex(grid.model()->index(3, 0));
        EXPECT_EQ(grid.GetRow(), 3);
    }
    EXPECT_EQ(grid.queryModel(), nullptr);
    EXPECT_EQ(grid.columnCount(), 0);
    EXPECT_EQ(grid.GetRow(), -1);
    EXPECT_EQ(grid.ToColIdx(QStringLiteral("id")), 0);
    EXPECT_EQ(grid.columnTitle(1), QString());
    turnWheel(grid, -120);
    EXPECT_FALSE(grid.grab().isNull());
}

TEST_F(PagedList, RefreshKeepsTheLoadedRowsAndTheCurrentRow)
{
    PagedQueryModel model(c());
    model.setPageSize(100);
    TDBGridH grid;
    grid.setQueryModel(&model);
    grid.resize(400, 300);
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name FROM item ORDER BY id")));
    model.fetchMore(QModelIndex());
    ASSERT_EQ(model.rowCount(), 200);
    grid.setCurrentIndex(grid.model()->index(150, 1));
    ASSERT_EQ(grid.GetRow(), 150);
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    struct Case { const char* change; int rows; bool more; const char* name151; } cases[] = {
        {"UPDATE item SET name = '改过' WHERE id = 151", 200, true, "改过"},
        {"DELETE FROM item WHERE id > 180", 180, false, "改过"},
        // As many rows as were loaded (180), and the model knows more follow.
        {"INSERT INTO item (id, name) SELECT seq, CONCAT('新 ', seq) FROM seq_181_to_400", 180, true, "改过"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.change);
        c().exec(QString::fromUtf8(k.change));
        model.refresh();
        EXPECT_EQ(model.rowCount(), k.rows);
        EXPECT_EQ(model.canFetchMore(QModelIndex()), k.more);
        EXPECT_EQ(grid.GetRow(), 150);
        EXPECT_EQ(grid.currentIndex().column(), 1);
        EXPECT_EQ(model.data(model.index(150, 1)).toString(), QString::fromUtf8(k.name151));
        expectIdsInOrder(model, k.rows);
    }
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(model.totalRows(), 400);

    // Fewer rows than the current row: the view moves the current row to a row that exists.
    c().exec(QStringLiteral("DELETE FROM item WHERE id > 20"));
    model.refresh();
    EXPECT_EQ(model.rowCount(), 20);
    EXPECT_LT(grid.GetRow(), 20);
    EXPECT_EQ(model.totalRows(), 20);
}

TEST_F(PagedList, ScrollingToTheBottomBringsTheNextPage)
{
    PagedQueryModel model(c());
    model.setPageSize(40);
    TDBGridH grid;
    grid.setQueryModel(&model);
    grid.resize(400, 300);  // about ten rows of 24 pixels: the first page fills the view
    grid.show();
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name FROM item ORDER BY id")));
    QApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 40);
    for (int expected : {80, 120, 160}) {
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        QApplication::processEvents();
        EXPECT_EQ(model.rowCount(), expected);
    }
}

// Sends one wheel turn of `delta` eighths of a degree (positive: up, away from the user).
void turnWheel(TDBGridH& grid, int delta)
{
    const QPointF at(20, 40);
    QWheelEvent event(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &event);
}

void click(TDBGridH& grid, int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QRect cell = grid.visualRect(grid.model()->index(row, 0));
    ASSERT_TRUE(cell.isValid()) << "row " << row << " is not on screen";
    const QPointF at = cell.center();
    const QPointF global = grid.viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, modifiers);
    QApplication::sendEvent(grid.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, modifiers);
    QApplication::sendEvent(grid.viewport(), &release);
}

QList<int> selectedRows(const TDBGridH& grid)
{
    QList<int> rows;
    for (const QModelIndex& index : grid.selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_F(PagedList, WheelMovesTheCurrentRowOneNotchAtATime)
{
    PagedQueryModel model(c());
    model.setPageSize(100);
    TDBGridH grid;
    grid.setQueryModel(&model);
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name FROM item ORDER BY id")));
    EXPECT_EQ(grid.GetRow(), -1);

    grid.setCurrentIndex(grid.model()->index(5, 1));
    EXPECT_EQ(grid.GetRow(), 5);
    const int scrolled = grid.verticalScrollBar()->value();

    struct Step { int delta; int turns; int row; } steps[] = {
        {-120, 1, 6},    // down: towards the end
        {-120, 3, 9},
        {120, 2, 7},     // up: towards the start
        {-40, 2, 7},     // a fine-grained wheel: two thirds of a notch move nothing yet
        {-40, 1, 8},     // ... the third part makes the notch
        {-240, 1, 10},   // one event of two notches
        {120, 20, 0},    // stops at the first row
        {-120, 99, 99},  // to the last fetched row
        {-120, 1, 100},  // past it: the next page is fetched
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.turns << " x " << s.delta);
        for (int i = 0; i < s.turns; ++i)
            turnWheel(grid, s.delta);
        EXPECT_EQ(grid.GetRow(), s.row);
        EXPECT_EQ(grid.currentIndex().column(), 1);  // the column stays
        EXPECT_EQ(selectedRows(grid), QList<int>{s.row});
    }
    EXPECT_EQ(model.rowCount(), 200);
    EXPECT_NE(grid.verticalScrollBar()->value(), scrolled);  // the current row was kept in view
    EXPECT_TRUE(grid.viewport()->rect().intersects(grid.visualRect(grid.currentIndex())));

    // Moving to the very end fetches every page; the wheel then stays on the last row.
    for (int i = 0; i < kRows; ++i)
        turnWheel(grid, -120);
    EXPECT_EQ(grid.GetRow(), kRows - 1);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
}

TEST_F(PagedList, MousePressTakesTheFocusAndShiftClickSelectsFromTheCurrentRow)
{
    PagedQueryModel model(c());
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* grid = new TDBGridH(&window);
    layout->addWidget(edit);
    layout->addWidget(grid);
    grid->setQueryModel(&model);
    window.resize(400, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name FROM item ORDER BY id")));
    QApplication::processEvents();

    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        edit->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), edit);
        click(*grid, 2, button);
        EXPECT_EQ(QApplication::focusWidget(), grid) << "button " << button;
    }

    // Single selection: Shift changes nothing, one row only.
    click(*grid, 1, Qt::LeftButton);
    click(*grid, 4, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(*grid), QList<int>{4});

    // Multiple selection: Shift+click selects from the current row, also when the wheel moved it
    // after the last click; Ctrl+click adds a row; a later Shift+click keeps it.
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    click(*grid, 1, Qt::LeftButton);
    EXPECT_EQ(selectedRows(*grid), QList<int>{1});
    turnWheel(*grid, -120);
    turnWheel(*grid, -120);
    ASSERT_EQ(grid->GetRow(), 3);
    click(*grid, 6, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(*grid), (QList<int>{3, 4, 5, 6}));
    EXPECT_EQ(grid->GetRow(), 6);
    click(*grid, 9, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(*grid), (QList<int>{3, 4, 5, 6, 9}));
    click(*grid, 7, Qt::LeftButton, Qt::ShiftModifier);  // upwards from row 9
    EXPECT_EQ(selectedRows(*grid), (QList<int>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(grid->GetRow(), 7);
}

TEST_F(PagedList, ColumnsAreFoundByFieldNameAndLaidOutInTheView)
{
    PagedQueryModel model(c());
    TDBGridH grid;
    grid.setQueryModel(&model);
    EXPECT_EQ(grid.ToColIdx(QStringLiteral("id")), 0);  // no query yet: no columns
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name AS Name, amount, memo AS 备注 FROM item ORDER BY id")));
    ASSERT_EQ(grid.columnCount(), 4);

    struct Find { const char* name; int col; } finds[] = {
        {"id", 0}, {"ID", 0}, {"name", 1}, {"NAME", 1}, {"Amount", 2}, {"备注", 3}, {"nosuch", 4}, {"", 4}, {"nam", 4},
    };
    for (const Find& f : finds)
        EXPECT_EQ(grid.ToColIdx(QString::fromUtf8(f.name)), f.col) << f.name;
    EXPECT_EQ(grid.fieldName(1), QStringLiteral("Name"));
    EXPECT_EQ(grid.defaultRowHeight(), 24);
    EXPECT_FALSE(grid.verticalHeader()->isVisible());
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);

    // Width, -1 hidden, shown again with a width.
    grid.setColumnWidthOrHidden(1, 120);
    grid.setColumnWidthOrHidden(2, -1);
    EXPECT_EQ(grid.columnWidthOrHidden(1), 120);
    EXPECT_EQ(grid.columnWidthOrHidden(2), -1);
    EXPECT_TRUE(grid.isColumnHidden(2));
    grid.setColumnWidthOrHidden(2, 80);
    EXPECT_EQ(grid.columnWidthOrHidden(2), 80);
    grid.setColumnWidthOrHidden(2, -1);

    // Moving columns: positions are visual, the field names stay with their columns.
    grid.moveToPosition(3, 0);  // 备注 first
    grid.moveToPosition(0, 3);  // id last
    struct Pos { int col; int position; } positions[] = {{3, 0}, {1, 1}, {2, 2}, {0, 3}};
    for (const Pos& p : positions)
        EXPECT_EQ(grid.visualPosition(p.col), p.position) << "column " << p.col;
    EXPECT_EQ(grid.ToColIdx(QStringLiteral("id")), 0);
    EXPECT_EQ(grid.horizontalHeader()->logicalIndex(0), 3);

    // Titles, alignments and fonts live in the view; the model keeps its field names.
    QFont bold = grid.font();
    bold.setBold(true);
    QFont big = grid.font();
    big.setPointSize(15);
    grid.setColumnTitle(1, QStringLiteral("货品名称"));
    grid.setColumnAlignment(1, Qt::AlignHCenter);
    grid.setTitleAlignment(1, Qt::AlignRight);
    grid.setColumnFont(1, bold);
    grid.setTitleFont(1, big);
    EXPECT_EQ(grid.columnTitle(1), QStringLiteral("货品名称"));
    EXPECT_EQ(grid.columnTitle(0), QStringLiteral("id"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("货品名称"));
    EXPECT_EQ(grid.columnAlignment(1), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(grid.columnAlignment(2), Qt::AlignRight | Qt::AlignVCenter);  // numbers: right unless changed
    EXPECT_EQ(grid.titleAlignment(1), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(grid.titleAlignment(0), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(grid.columnFont(1), bold);
    EXPECT_EQ(grid.columnFont(0), grid.font());
    EXPECT_EQ(grid.titleFont(1), big);
    const QModelIndex cell = grid.model()->index(0, 1);
    EXPECT_EQ(grid.model()->data(cell, Qt::FontRole).value<QFont>(), bold);
    EXPECT_EQ(Qt::Alignment(grid.model()->data(cell, Qt::TextAlignmentRole).toInt()), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>(), big);
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::FontRole).isValid());
    grid.setColumnTitle(99, QStringLiteral("nothing"));  // no such column: ignored
    EXPECT_EQ(grid.columnTitle(99), QString());

    // The same list run again with other conditions keeps its layout.
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name AS Name, amount, memo AS 备注 FROM item WHERE id > 5 ORDER BY id")));
    EXPECT_EQ(grid.columnTitle(1), QStringLiteral("货品名称"));
    EXPECT_EQ(grid.columnWidthOrHidden(2), -1);
    EXPECT_EQ(grid.columnWidthOrHidden(1), 120);
    EXPECT_EQ(grid.visualPosition(3), 0);
    // Another list whose columns are others: titles follow field names, not positions.
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT memo, name FROM item")));
    EXPECT_EQ(grid.columnTitle(0), QStringLiteral("memo"));
    EXPECT_EQ(grid.columnTitle(1), QStringLiteral("货品名称"));
}

TEST_F(PagedList, AfterDrawColumnCellPaintsOverEveryDataCell)
{
    PagedQueryModel model(c());
    TDBGridH grid;
    grid.setQueryModel(&model);
    grid.resize(400, 200);
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name, amount FROM item ORDER BY id")));
    grid.setColumnWidthOrHidden(2, -1);

    QSet<QPair<int, int>> painted;
    QObject::connect(&grid, &TDBGridH::AfterDrawColumnCell, [&](QPainter* p, const QRect& rect, int col, int row) {
        painted.insert({row, col});
        if (row == 1 && col == 1)
            p->fillRect(rect, Qt::red);  // drawn after the standard painting, so it stays on top
    });
    const QImage image = grid.grab().toImage();
    const QRect target = grid.visualRect(grid.model()->index(1, 1)).translated(grid.viewport()->pos());
    EXPECT_EQ(image.pixelColor(target.center()), QColor(Qt::red));
    const QRect other = grid.visualRect(grid.model()->index(2, 1)).translated(grid.viewport()->pos());
    EXPECT_NE(image.pixelColor(other.center()), QColor(Qt::red));

    // Every visible data cell of the visible columns, never a title, never the hidden column.
    const int visibleRows = grid.viewport()->height() / grid.defaultRowHeight();
    for (int row = 0; row < visibleRows; ++row)
        for (int col : {0, 1})
            EXPECT_TRUE(painted.contains({row, col})) << row << "," << col;
    for (const auto& cell : painted) {
        EXPECT_GE(cell.first, 0);
        EXPECT_NE(cell.second, 2);
    }
}

TEST_F(PagedList, AMillionRowListOpensWithOnePage)
{
    PagedQueryModel model(c());
    model.setPageSize(100);
    TDBGridH grid;
    grid.setQueryModel(&model);
    grid.resize(600, 400);
    grid.show();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(model.setQuery(QStringLiteral("select seq as n, concat('row ', seq) as t from seq_1_to_1000000")));
    QApplication::processEvents();
    std::printf("opening a list of 1,000,000 rows: %lld ms\n", static_cast<long long>(timer.elapsed()));
    EXPECT_LE(model.rowCount(), 100);
    EXPECT_GT(model.rowCount(), 0);
    EXPECT_TRUE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(model.data(model.index(99, 1)).toString(), QStringLiteral("row 100"));
    EXPECT_EQ(model.totalRows(), 1000000);
    EXPECT_EQ(model.rowCount(), 100);
}

TEST_F(PagedList, RendersChineseText)
{
    c().exec(QStringLiteral("UPDATE item SET name = CONCAT('送货单 第', id, '号 货品'), memo = '已审核' WHERE id <= 12"));
    PagedQueryModel model(c());
    TDBGridH grid;
    grid.setQueryModel(&model);
    grid.resize(560, 300);
    ASSERT_TRUE(model.setQuery(QStringLiteral("SELECT id, name, amount, d, dt, memo FROM item ORDER BY id")));
    const QStringList titles = {QStringLiteral("编号"), QStringLiteral("品名"), QStringLiteral("金额"),
                                QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("备注")};
    for (int col = 0; col < titles.size(); ++col)
        grid.setColumnTitle(col, titles[col]);
    grid.setColumnWidthOrHidden(0, 50);
    grid.setColumnWidthOrHidden(1, 150);
    grid.setTitleAlignment(2, Qt::AlignRight);
    grid.setCurrentIndex(grid.model()->index(2, 1));
    const QPixmap shot = grid.grab();
    // What the picture shows: the column titles and the Chinese text of the rows.
    for (int col = 0; col < titles.size(); ++col)
        EXPECT_EQ(grid.model()->headerData(col, Qt::Horizontal).toString(), titles[col]);
    EXPECT_TRUE(grid.model()->data(grid.model()->index(0, 1)).toString().startsWith(QStringLiteral("送货单 第")));
    QTemporaryDir out;
    EXPECT_TRUE(shot.save(out.filePath(QStringLiteral("dbgrid.png"))));
    EXPECT_EQ(shot.size(), grid.size());
}

}  // namespace
