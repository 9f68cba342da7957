// The statistics windows offscreen on a company database: the item summary of last month with its
// drill-down into two detail views and a note opened from one of them; the customer-and-item
// summary's drill-down by customer; the custom summary by customer run from a favourite; the chart
// tabs drawn from the grids' rows and saved as pictures in both languages.
#include "app/register_windows.h"
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "dataviews/date_range.h"
#include "lists_ui/list_model.h"
#include "shell/dbgrid_h.h"
#include "shell/input_query.h"
#include "shell/multilanguage.h"
#include "shell/selector_edit.h"
#include "shell/ui_dialogs.h"
#include "dataviews_ui/filter_frames.h"
#include "statistics_ui/custom_summary_forms.h"
#include "statistics_ui/sale_statistics_forms.h"
#include "statistics_ui/stat_chart.h"
#include "support/file_size_limit.h"
#include "support/test_env.h"
#include "support/widget_checks.h"

#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QAbstractItemDelegate>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class StatisticsWindowTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        Options() = ProcessOptions{};
        ASSERT_TRUE(connectCompany());
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        CurrentUser() = RecUSER{};
        CurrentUser().ID = 1;
        CurrentUser().UserName = QStringLiteral("alice");
        CurrentUser().SellingDetail = CurrentUser().SellingSummary = CurrentUser().CusSaleTotal = CurrentUser().xsckflhz = true;
        BusinessDate() = QDateTime(QDate(2026, 3, 15), QTime(10, 0));
        exec("insert into customer (CustomerNO, CropName, Owner, Block) values (\"C1\", \"一号客户\", \"alice\", 0),"
             " (\"C2\", \"二号客户\", \"bob\", 0)");
        exec("insert into wz (PartNumber, Name, Specification, Unit, encrypt) values (\"P1\", \"螺丝\", \"M3\", \"个\", 0),"
             " (\"P2\", \"螺母\", \"M4\", \"个\", 0)");
        exec("insert into xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, Operator) values"
             " (\"N01\", \"2026-02-03 09:00:00\", \"2026-02-03\", \"C1\", \"alice\"),"
             " (\"N02\", \"2026-02-14 09:00:00\", \"2026-02-14\", \"C2\", \"alice\"),"
             " (\"N03\", \"2026-02-20 09:00:00\", \"2026-02-20\", \"C1\", \"alice\"),"
             " (\"N04\", \"2026-03-02 09:00:00\", \"2026-03-02\", \"C1\", \"alice\")");
        exec("insert into xsd (VoucherNO, No, PartNumber, Quantity, NoTaxAmount, Tax, ActualAmount, CostAmount) values"
             " (\"N01\", 1, \"P1\", 2, 20, 2.6, 22.6, 10), (\"N01\", 2, \"P2\", 1, 5, 0.65, 5.65, 2),"
             " (\"N02\", 1, \"P1\", 3, 30, 3.9, 33.9, 15), (\"N03\", 1, \"P2\", 4, 20, 2.6, 22.6, 8),"
             " (\"N04\", 1, \"P1\", 9, 90, 11.7, 101.7, 45)");
        RegisterWindows();
        TFrmShowSaleMx::SetNoteOpener([this](QWidget*, const QString& number) { m_opened.append(number); });
    }
    void TearDown() override
    {
        TFrmShowSaleMx::SetNoteOpener(nullptr);
        SetInputQueryAnswer(nullptr);
        ui::SetTestMode(false);
    }
    void exec(const char* sql) { company.connection().exec(QString::fromUtf8(sql)); }
    static QStringList column(TBaseDataForm* view, const char* field)
    {
        QStringList out;
        const int col = view->Query1->fieldIndex(QLatin1String(field));
        for (int r = 0; col >= 0 && r < view->Query1->rowCount(); ++r)
            out.append(view->Query1->value(r, col).toString());
        return out;
    }
    static void current(TBaseDataForm* view, const char* field, const QString& value)
    {
        const int r = column(view, field).indexOf(value);
        ASSERT_GE(r, 0) << value.toStdString();
        view->DBGrid1->setCurrentIndex(view->DBGrid1->model()->index(r, 0));
    }
    static void lastMonth(TBaseDataViewForm* view)
    {
        view->FrameDateTimeSearch1->cboDateRange->setCurrentIndex(daterange::LastMonth);
        view->RefreshSearch();
        QApplication::processEvents();
    }
    // The chart's points (read back from its series) equal sums computed here from the fixture.
    static void expectChart(TStatChart* chart, const QList<salestats::ChartPoint>& expected)
    {
        const QList<salestats::ChartPoint> drawn = chart->drawnPoints();
        ASSERT_EQ(drawn.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(drawn[i].label, expected[i].label);
            EXPECT_NEAR(drawn[i].value, expected[i].value, 1e-9);
        }
    }
    static void showChart(QTabWidget* pages, TStatChart* chart)
    {
        pages->setCurrentWidget(chart);
        QApplication::processEvents();
    }
    // The grid loads `rows` rows a page in the window of `section`.
    static void fetchRows(const QString& section, int rows)
    {
        IniFile ini(ColWidthIniPath());
        ini.writeInteger(section, QStringLiteral("FetchRows"), rows);
        ASSERT_TRUE(ini.save());
    }
    static void deleteClosed()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    QStringList m_opened;
};

}  // namespace

TEST_F(StatisticsWindowTest, ItemSummaryDrillsDownTwiceAndOpensANote)
{
    TFrmShowSaleHz summary(nullptr, false);
    summary.resize(1280, 720);
    summary.show();
    QApplication::processEvents();
    lastMonth(&summary);
    EXPECT_EQ(column(&summary, "PartNumber"), (QStringList{"P1", "P2"}));
    EXPECT_EQ(column(&summary, "ActualAmount").value(0).toDouble(), 56.5);

    current(&summary, "PartNumber", QStringLiteral("P1"));
    TFrmShowSaleMx* first = summary.drillDown();
    ASSERT_NE(first, nullptr);
    current(&summary, "PartNumber", QStringLiteral("P2"));
    TFrmShowSaleMx* second = summary.drillDown();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    QApplication::processEvents();
    // Each restricted to its item over the summary's period.
    EXPECT_EQ(column(first, "VoucherNO"), (QStringList{"N01", "N02"}));
    EXPECT_EQ(column(second, "VoucherNO"), (QStringList{"N01", "N03"}));
    EXPECT_EQ(first->FrameDateTimeSearch1->GetdtDateTimeFrom(), summary.FrameDateTimeSearch1->GetdtDateTimeFrom());
    EXPECT_EQ(first->FrameDateTimeSearch1->GetdtDateTimeTo(), summary.FrameDateTimeSearch1->GetdtDateTimeTo());
    EXPECT_EQ(summary.lastDetail(), second);

    // A double click on a line opens its note.
    current(second, "VoucherNO", QStringLiteral("N03"));
    Q_EMIT second->DBGrid1->doubleClicked(second->DBGrid1->currentIndex());
    EXPECT_EQ(m_opened, QStringList{"N03"});

    // Without the detail right nothing opens.
    CurrentUser().SellingDetail = false;
    EXPECT_EQ(summary.drillDown(), nullptr);
    delete first;
    delete second;
}

TEST_F(StatisticsWindowTest, CustomerItemSummaryDrillsDownByCustomerAndItem)
{
    TFrmShowxskhwzhz summary(nullptr, false);
    summary.show();
    QApplication::processEvents();
    lastMonth(&summary);
    EXPECT_EQ(summary.Query1->rowCount(), 3);  // C1 with P1 and P2, C2 with P1
    const int row = [&] {
        const QStringList customers = column(&summary, "CustomerNO"), parts = column(&summary, "PartNumber");
        for (int r = 0; r < customers.size(); ++r)
            if (customers[r] == "C1" && parts[r] == "P1")
                return r;
        return -1;
    }();
    ASSERT_GE(row, 0);
    summary.DBGrid1->setCurrentIndex(summary.DBGrid1->model()->index(row, 0));
    std::unique_ptr<TFrmShowSaleMx> detail(summary.drillDown());
    ASSERT_TRUE(detail);
    QApplication::processEvents();
    EXPECT_EQ(column(detail.get(), "VoucherNO"), QStringList{"N01"});
    EXPECT_EQ(detail->FrameCustomerFilter1->partyEdit->text(), QStringLiteral("C1 - 一号客户"));
}

TEST_F(StatisticsWindowTest, CustomSummaryFromAFavouriteAndChartsInBothLanguages)
{
    {
        IniFile ini(ColWidthIniPath());
        ini.writeInteger(QStringLiteral("frmsaleflhz"), QStringLiteral("Favs"), 1);
        ini.writeString(QStringLiteral("frmsaleflhz"), QStringLiteral("Fav0"), QStringLiteral("客户月报 - 客户+数量+价税合计"));
        ASSERT_TRUE(ini.save());
    }
    Tfrmsaleflhz dialog;
    dialog.show();
    QApplication::processEvents();
    QAction* favourite = dialog.PopupMenuFav->findChild<QAction*>(QStringLiteral("MenuItemFav0"));
    ASSERT_NE(favourite, nullptr);
    EXPECT_EQ(favourite->text(), QStringLiteral("客户月报"));
    favourite->trigger();
    EXPECT_EQ(dialog.choice(), (customsummary::Choice{{11}, {0, 3}}));
    dialog.accept();
    Tfrmshowsaleflhz* view = dialog.lastView();
    ASSERT_NE(view, nullptr);
    std::unique_ptr<Tfrmshowsaleflhz> owned(view);
    view->resize(1280, 720);
    QApplication::processEvents();
    lastMonth(view);
    EXPECT_TRUE(view->windowTitle().endsWith(QStringLiteral("    客户"))) << view->windowTitle().toStdString();
    // The result equals the lines summed by customer here: C1 22.6+5.65+22.6, C2 33.9.
    const QStringList customers = column(view, "CustomerNO");
    const QStringList amounts = column(view, "ActualAmount");
    ASSERT_EQ(customers.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(amounts[i].toDouble(), customers[i] == "C1" ? 50.85 : 33.9, 1e-9);
    // The history holds the combination once.
    EXPECT_EQ(customsummary::ReadHistory(IniFile(ColWidthIniPath()), QStringLiteral("frmsaleflhz")),
              QStringList{"客户+数量+价税合计"});

    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SCOPED_TRACE(language);
        testenv::UseLanguage(QLatin1String(language));
        LanguageNotifier::instance().notify();  // the open custom summary follows, as after the language menu
        TFrmShowSaleHz summary(nullptr, false);
        summary.resize(1280, 720);
        summary.show();
        QApplication::processEvents();
        lastMonth(&summary);
        showChart(summary.PageControl, summary.Chart);
        // Bars by code and name, the largest first: P1 22.6+33.9, P2 5.65+22.6.
        expectChart(summary.Chart, {{"螺丝 (P1)", 56.5}, {"螺母 (P2)", 28.25}});
        showChart(view->PageControl, view->Chart);
        expectChart(view->Chart, {{"一号客户 (C1)", 50.85}, {"二号客户 (C2)", 33.9}});
        EXPECT_FALSE(view->Chart->isLine());
        view->PageControl->setCurrentIndex(0);
        view->show();
        QApplication::processEvents();
        const QString out = qEnvironmentVariable("SONGDA_STATISTICS_PNG", QDir::tempPath() + QStringLiteral("/songda_statistics"));
        const QString file = out + QStringLiteral("_chart_") + QLatin1String(language) + QStringLiteral(".png");
        ASSERT_TRUE(summary.Chart->saveImage(file));
        EXPECT_GT(QFileInfo(file).size(), 1000);
        const QString customFile = out + QStringLiteral("_customchart_") + QLatin1String(language) + QStringLiteral(".png");
        ASSERT_TRUE(view->Chart->saveImage(customFile));
        EXPECT_GT(QFileInfo(customFile).size(), 1000);
        summary.PageControl->setCurrentIndex(0);
        QApplication::processEvents();
        summary.grab().save(out + QStringLiteral("_itemsummary_") + QLatin1String(language) + QStringLiteral(".png"));
        view->grab().save(out + QStringLiteral("_custom_") + QLatin1String(language) + QStringLiteral(".png"));
        const QStringList cut = testenv::TextsCutShort(&summary);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u' ').toStdString();
        if (QLatin1String(language) == QLatin1String("ENGLISH")) {
            EXPECT_EQ(summary.windowTitle(), QStringLiteral("Delivery summary by item"));
            EXPECT_EQ(summary.PageControl->tabText(1), QStringLiteral("Chart"));
            EXPECT_EQ(summary.DBGrid1->columnTitle(0), QStringLiteral("Part number"));
            EXPECT_TRUE(view->windowTitle().startsWith(QStringLiteral("Custom delivery summary"))) << view->windowTitle().toStdString();
            EXPECT_EQ(view->PageControl->tabText(1), QStringLiteral("Chart"));
        }
        Tfrmsaleflhz english;
        english.show();
        QApplication::processEvents();
        english.grab().save(out + QStringLiteral("_dialog_") + QLatin1String(language) + QStringLiteral(".png"));
    }
}

TEST_F(StatisticsWindowTest, FavouritesManagerRenamesMovesAndDeletesForGood)
{
    const QString section = QStringLiteral("frmsaleflhz");
    {
        IniFile ini(ColWidthIniPath());
        customsummary::WriteFavourites(ini, section, {{QString(), QStringLiteral("客户+价税合计")}, {QString(), QStringLiteral("物品+数量")}});
        ASSERT_TRUE(ini.save());
    }
    const auto stored = [&] { return customsummary::ReadFavourites(IniFile(ColWidthIniPath()), section); };
    {
        TFrmFavManage manager(section);
        ASSERT_EQ(manager.FavLV->topLevelItemCount(), 2);
        manager.FavLV->setCurrentItem(manager.FavLV->topLevelItem(1));
        EXPECT_FALSE(manager.Action_Down->isEnabled());
        manager.Action_Up->trigger();
        EXPECT_EQ(manager.FavLV->topLevelItem(0)->text(1), QStringLiteral("物品+数量"));
        SetInputQueryAnswer([](QDialog* dialog) {
            static_cast<TFrmInputQuery*>(dialog)->m_valueEdit->setText(QStringLiteral("物品报表"));
            return int(QDialog::Accepted);
        });
        manager.Action_Edit->trigger();
        manager.accept();
    }
    EXPECT_EQ(stored(), (QList<customsummary::Favourite>{{QStringLiteral("物品报表"), QStringLiteral("物品+数量")},
                                                         {QStringLiteral("客户+价税合计"), QStringLiteral("客户+价税合计")}}));
    EXPECT_EQ(IniFile(ColWidthIniPath()).readString(section, QStringLiteral("Fav0"), QString()), QStringLiteral("物品报表 - 物品+数量"));
    // Every favourite deleted and confirmed: none comes back.
    {
        TFrmFavManage manager(section);
        while (manager.FavLV->topLevelItemCount() > 0) {
            manager.FavLV->setCurrentItem(manager.FavLV->topLevelItem(0));
            manager.Action_Delete->trigger();
        }
        EXPECT_TRUE(manager.dirty());
        manager.accept();
    }
    EXPECT_TRUE(stored().isEmpty());
    Tfrmsaleflhz dialog;
    EXPECT_EQ(dialog.PopupMenuFav->findChild<QAction*>(QStringLiteral("MenuItemFav0")), nullptr);
    // Nothing ticked: the dialog says so and stays open without a view.
    dialog.setChoice({});
    dialog.accept();
    EXPECT_EQ(dialog.lastView(), nullptr);
    EXPECT_EQ(dialog.result(), 0);
}

// The charts are drawn from every row of the statement, not the page the grid loaded; the bars
// say when only the largest are drawn.
TEST_F(StatisticsWindowTest, ChartsCoverRowsTheGridHasNotLoaded)
{
    fetchRows(QStringLiteral("FrmShowSaleHz"), 1);
    fetchRows(QStringLiteral("FrmShowSaleMx"), 1);
    TFrmShowSaleHz summary(nullptr, false);
    summary.resize(1280, 720);
    summary.show();
    QApplication::processEvents();
    lastMonth(&summary);
    ASSERT_EQ(summary.Query1->rowCount(), 1);  // one page of one row
    showChart(summary.PageControl, summary.Chart);
    expectChart(summary.Chart, {{"螺丝 (P1)", 56.5}, {"螺母 (P2)", 28.25}});
    EXPECT_TRUE(summary.Chart->note().isEmpty());

    // The detail's line: every day of the period.
    TFrmShowSaleMx detail(nullptr, false);
    detail.resize(1280, 720);
    detail.show();
    QApplication::processEvents();
    lastMonth(&detail);
    ASSERT_EQ(detail.Query1->rowCount(), 1);
    showChart(detail.PageControl, detail.Chart);
    EXPECT_TRUE(detail.Chart->isLine());
    expectChart(detail.Chart, {{"2026-02-03", 28.25}, {"2026-02-14", 33.9}, {"2026-02-20", 22.6}});

    // More groups than bars: the chart says how many it shows of how many.
    TStatChart chart;
    chart.setPoints({{"A", 3}, {"B", 2}}, false, QStringLiteral("t"), 45);
    EXPECT_EQ(chart.note(), FormatText(TextByKey(QStringLiteral("ChartLargestOf")), {"2", "45"}));
    EXPECT_FALSE(TextByKey(QStringLiteral("ChartLargestOf")).isEmpty());
}

// The detail and the custom summary read a page at a time. Sorted by their quantity, which three
// hundred lines and items share, the pages fetched one after another show every line and every
// item once.
TEST_F(StatisticsWindowTest, PagesSortedByASharedValueShowEveryRowOnce)
{
    QStringList notes, lines;
    for (int n = 0; n < 75; ++n) {
        const QString number = QStringLiteral("M%1").arg(n, 3, 10, QLatin1Char('0'));
        notes.append(QStringLiteral("(\"%1\", \"2026-02-%2 10:00:00\", \"C1\", \"alice\")").arg(number).arg(1 + n % 28, 2, 10, QLatin1Char('0')));
        for (int l = 1; l <= 4; ++l)
            lines.append(QStringLiteral("(\"%1\", %2, \"Q%3\", 1, 10, 1.3, 11.3, 6)").arg(number).arg(l).arg(n * 4 + l, 4, 10, QLatin1Char('0')));
    }
    company.connection().exec(QStringLiteral("insert into xsdhz (VoucherNO, SaleDate, CustomerNO, Operator) values ") + notes.join(u','));
    company.connection().exec(QStringLiteral("insert into xsd (VoucherNO, No, PartNumber, Quantity, NoTaxAmount, Tax, ActualAmount,"
                                             " CostAmount) values ")
                              + lines.join(u','));
    fetchRows(QStringLiteral("FrmShowSaleMx"), 40);
    fetchRows(QStringLiteral("frmshowsaleflhz"), 40);
    const auto readAllPages = [](TBaseDataForm* view, const QStringList& keyFields) {
        const int col = view->Query1->fieldIndex(QStringLiteral("Quantity"));
        EXPECT_GE(col, 0);
        view->sortByTitle(col);
        QApplication::processEvents();
        EXPECT_EQ(view->Query1->rowCount(), 40);
        for (int i = 0; i < 100 && view->Query1->canFetchMore(QModelIndex()); ++i)
            view->fetchNextPage();
        QStringList keys;
        for (int r = 0; r < view->Query1->rowCount(); ++r) {
            QStringList parts;
            for (const QString& f : keyFields)
                parts.append(view->Query1->value(r, view->Query1->fieldIndex(f)).toString());
            keys.append(parts.join(u'/'));
        }
        return keys;
    };
    TFrmShowSaleMx detail(nullptr, false);
    detail.resize(1280, 720);
    detail.show();
    QApplication::processEvents();
    lastMonth(&detail);
    QStringList keys = readAllPages(&detail, {QStringLiteral("VoucherNO"), QStringLiteral("No")});
    EXPECT_EQ(keys.size(), 304);  // and the fixture's four lines of February
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 304);

    Tfrmshowsaleflhz view(nullptr);
    view.setChoice({{3}, {0}}, QStringLiteral("Item"));
    view.resize(1280, 720);
    view.show();
    QApplication::processEvents();
    lastMonth(&view);
    keys = readAllPages(&view, {QStringLiteral("PartNumber")});
    EXPECT_EQ(keys.size(), 302);
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 302);
}

// Saving the chart as a picture writes the whole file or leaves the one there as it was: a disk
// that takes only part of it (here a file-size limit) is a failure, with the previous picture
// kept byte for byte; without a limit the saved file is a picture again.
TEST_F(StatisticsWindowTest, SavingTheChartWritesTheWholePictureOrKeepsThePreviousFile)
{
    TFrmShowSaleHz summary(nullptr, false);
    summary.resize(1280, 720);
    summary.show();
    QApplication::processEvents();
    lastMonth(&summary);
    showChart(summary.PageControl, summary.Chart);
    ASSERT_FALSE(summary.Chart->drawnPoints().isEmpty());
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("chart.png"));
    const QByteArray previous(3000, 'p');
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(previous), previous.size());
    }
    {
        const testenv::FileSizeLimit limit(8 * 1024);
        EXPECT_FALSE(summary.Chart->saveImage(file));
    }
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), previous);
    kept.close();
    ASSERT_TRUE(summary.Chart->saveImage(file));
    QImage saved;
    ASSERT_TRUE(saved.load(file, "PNG"));
    EXPECT_GT(saved.width(), 100);
    EXPECT_GT(QFileInfo(file).size(), 8 * 1024);
}

// Printing the chart is printing like any other: an operator who may not print is refused with
// the message the lists give, and no print dialog opens; the others get the dialog (cancelled
// here, so nothing is printed).
TEST_F(StatisticsWindowTest, PrintingTheChartNeedsTheRightToPrint)
{
    TFrmShowSaleHz summary(nullptr, false);
    summary.resize(1280, 720);
    summary.show();
    QApplication::processEvents();
    lastMonth(&summary);
    showChart(summary.PageControl, summary.Chart);
    ASSERT_FALSE(summary.Chart->drawnPoints().isEmpty());
    // A print dialog that opens is remembered and cancelled.
    int dialogs = 0;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            ++dialogs;
            dialog->reject();
        }
    });
    guard.start(20);
    const QString refusal = InformationTitle() + u'|' + TextByKey(QStringLiteral("NoRightPlsContactAdmin"));
    const struct {
        const char* name;
        bool cannotPrint;
        int dialogs;
        QStringList shown;
    } cases[] = {
        {"may print", false, 1, {}},
        {"may not print", true, 0, {refusal}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser().CannotPrint = c.cannotPrint;
        ui::TestAnswers() = ui::Answers{};
        dialogs = 0;
        QTest::mouseClick(summary.Chart->btnPrintChart, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(dialogs, c.dialogs);
        EXPECT_EQ(ui::TestAnswers().shown, c.shown);
    }
}

// The custom summary draws the ticked amount, else the ticked quantity, else says there is
// nothing to draw; grouped by date it draws a line.
TEST_F(StatisticsWindowTest, CustomSummaryChartFollowsTheTickedSums)
{
    Tfrmsaleflhz dialog;
    dialog.show();
    QApplication::processEvents();
    const auto run = [&](const customsummary::Choice& choice) {
        dialog.setChoice(choice);
        dialog.accept();
        std::unique_ptr<Tfrmshowsaleflhz> view(dialog.lastView());
        view->resize(1280, 720);
        QApplication::processEvents();
        lastMonth(view.get());
        showChart(view->PageControl, view->Chart);
        return view;
    };
    {
        auto view = run({{3}, {1}});  // item, amount without tax
        EXPECT_TRUE(view->Chart->drawnPoints().isEmpty());
        EXPECT_EQ(view->Chart->note(), TextByKey(QStringLiteral("ChartNoSum")));
        EXPECT_FALSE(view->Chart->note().isEmpty());
    }
    {
        auto view = run({{3}, {0}});  // item, quantity: 2+3 and 1+4
        expectChart(view->Chart, {{"螺丝 (P1)", 5}, {"螺母 (P2)", 5}});
    }
    {
        auto view = run({{2}, {3}});  // by date: a line over the days
        EXPECT_TRUE(view->Chart->isLine());
        expectChart(view->Chart, {{"2026-02-03", 28.25}, {"2026-02-14", 33.9}, {"2026-02-20", 22.6}});
    }
}

// A drill-down on another owner's customer keeps to that customer, shown by its code alone.
TEST_F(StatisticsWindowTest, DrillDownOnAnotherOwnersCustomerKeepsToIt)
{
    CurrentUser().ViewSelfCustomer = true;
    TFrmShowxskhwzhz summary(nullptr, false);
    summary.show();
    QApplication::processEvents();
    lastMonth(&summary);
    current(&summary, "CustomerNO", QStringLiteral("C2"));
    std::unique_ptr<TFrmShowSaleMx> detail(summary.drillDown());
    ASSERT_TRUE(detail);
    QApplication::processEvents();
    EXPECT_EQ(column(detail.get(), "VoucherNO"), QStringList{"N02"});
    EXPECT_EQ(detail->FrameCustomerFilter1->partyEdit->text(), QStringLiteral("C2"));
}

// The drill-down copies the summary's period without making it the detail's own choice; the
// detail goes away cleanly; with no current row the first row is drilled; an item code that
// starts like the totals label is an item like any other.
TEST_F(StatisticsWindowTest, DrillDownPeriodFirstRowAndItemCodesLikeTheTotalsLabel)
{
    exec("insert into wz (PartNumber, Name, Unit, encrypt) values (\"合计9\", \"合计件\", \"个\", 0)");
    exec("insert into xsd (VoucherNO, No, PartNumber, Quantity, NoTaxAmount, Tax, ActualAmount, CostAmount) values"
         " (\"N03\", 2, \"合计9\", 1, 1, 0.13, 1.13, 0.5)");
    TFrmShowSaleHz summary(nullptr, false);
    summary.show();
    QApplication::processEvents();
    lastMonth(&summary);

    current(&summary, "PartNumber", QStringLiteral("P1"));
    TFrmShowSaleMx* detail = summary.drillDown();
    ASSERT_NE(detail, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(column(detail, "VoucherNO"), (QStringList{"N01", "N02"}));
    EXPECT_EQ(detail->DBGrid1->GetRow(), 0);
    EXPECT_EQ(detail->FrameDateTimeSearch1->rangeIndex(), daterange::LastMonth);
    // Closed: the summary no longer holds it, and the detail's stored period is untouched.
    detail->close();
    deleteClosed();
    EXPECT_EQ(summary.lastDetail(), nullptr);
    {
        TFrmShowSaleMx fresh;
        fresh.show();
        QApplication::processEvents();
        EXPECT_NE(fresh.FrameDateTimeSearch1->rangeIndex(), daterange::LastMonth);
    }

    // No current row: the first row is the one drilled into.
    summary.DBGrid1->setCurrentIndex(QModelIndex());
    summary.DBGrid1->selectionModel()->clearCurrentIndex();
    const QString first = column(&summary, "PartNumber").value(0);
    {
        std::unique_ptr<TFrmShowSaleMx> second(summary.drillDown());
        ASSERT_TRUE(second);
        QApplication::processEvents();
        EXPECT_GT(second->Query1->rowCount(), 0);
        for (const QString& part : column(second.get(), "PartNumber"))
            EXPECT_EQ(part, first);
    }

    // The totals are a strip of their own: a code starting like its label is an item as any.
    current(&summary, "PartNumber", QStringLiteral("合计9"));
    std::unique_ptr<TFrmShowSaleMx> third(summary.drillDown());
    ASSERT_TRUE(third);
    QApplication::processEvents();
    EXPECT_EQ(column(third.get(), "VoucherNO"), QStringList{"N03"});
}

TEST_F(StatisticsWindowTest, ButtonGlyphsAndGridLines)
{
    Tfrmsaleflhz dialog;
    EXPECT_FALSE(dialog.sbtnHis->icon().isNull());
    EXPECT_FALSE(dialog.sbtnFav->icon().isNull());
    TFrmFavManage manager(QStringLiteral("frmsaleflhz"));
    for (const char* name : {"btnEdit", "btnDelete", "btnUp", "btnDown"}) {
        auto* button = manager.findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
    }
    EXPECT_EQ(manager.FavLV->itemDelegate()->objectName(), QStringLiteral("GridLines"));
}

// ColWidth.ini that cannot be written: the operator reads why in the interface language.
TEST_F(StatisticsWindowTest, UnwritableColumnFileIsReportedInTheUsersLanguage)
{
    const QString path = ColWidthIniPath();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));  // a folder where the file should be
    Tfrmsaleflhz dialog;
    dialog.setChoice({{11}, {3}});
    ui::TestAnswers() = ui::Answers{};
    dialog.accept();
    std::unique_ptr<Tfrmshowsaleflhz> view(dialog.lastView());
    QDir().rmdir(path);
    const QString expected = FormatText(TextByKey(QStringLiteral("CannotWriteFile")), {path});
    ASSERT_FALSE(ui::TestAnswers().shown.isEmpty());
    EXPECT_TRUE(ui::TestAnswers().shown.first().endsWith(u'|' + expected)) << ui::TestAnswers().shown.first().toStdString();
}
