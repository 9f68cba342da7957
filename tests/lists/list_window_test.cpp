// The list windows offscreen, against a company database: the simple item list driven by the
// mouse and the keys (sorting by the column titles, the keyword search, the advanced search,
// fetching, the totals row, grid editing, printing to PDF) and its layout kept between sessions.
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "lists_ui/item_list_form.h"
#include "lists_ui/list_model.h"
#include "lists_ui/search_dialog.h"
#include "core/report_files.h"
#include "reports/list_template.h"
#include "reports/report_preview.h"
#include "reports/report_renderer.h"
#include "shell/multilanguage.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/key_combo_box.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "users/balloon_tip.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Forty items P01 … P40: prices 1.50 … 60.00 in steps of 1.50, names "Item 40" … "Item 01" in
// reverse order of their codes, specifications alternating odd and even. Fetched five at a time:
// the grid reads as many pages as it has room for, not all of them.
constexpr int kItems = 40;

// Each test starts from a company database whose wz table holds the forty items, a
// Chinese-simplified interface, an administrator with the goods right and a fetch size of five
// rows. The fixture owns the single list window a test opens, and TearDown resets every hook and
// global the tests change.
class ListWindowTest : public testenv::CompanyDatabaseTest {
protected:
    // The order matters: language and options are set before the connection, and the ini value is
    // saved before any test opens a window, so the window finds FetchRows already on disk.
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        // Resets the process-wide options to their defaults, so nothing set by an earlier test
        // carries over.
        Options() = ProcessOptions{};
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(connectCompany());
        auto& c = company.connection();
        // Leaves exactly one company row, so the printed report has a single company name to show
        // (checked in the PDF test).
        c.exec(QStringLiteral("delete from ourcompany"));
        c.exec(QStringLiteral("insert into ourcompany (CropName) values (\"松达测试公司\")"));
        // Traced: i=1 gives P01, "Item 40", "odd", unit price 1, selling price 1.5; i=40 gives
        // P40, "Item 01", "even", 40, 60. The padded arg calls pad to two digits, so codes and
        // names sort as text in numeric order. GrossWeight 0 everywhere makes its total zero.
        for (int i = 1; i <= kItems; ++i)
            c.exec(QStringLiteral("insert into wz (PartNumber,Name,Specification,Unit,UnitPrice,SellingPrice,GrossWeight) "
                                  "values (\"P%1\",\"Item %2\",\"%3\",\"pc\",%4,%5,0)")
                       .arg(i, 2, 10, QChar(u'0'))
                       .arg(kItems + 1 - i, 2, 10, QChar(u'0'))
                       .arg(i % 2 ? QStringLiteral("odd") : QStringLiteral("even"))
                       .arg(i)
                       .arg(i * 1.5));
        // With test mode on, the tests read the texts of the messages shown from
        // TestAnswers().shown and answer questions through TestAnswers().messages.
        ui::SetTestMode(true);
        // Empties both the recorded messages and the queued answers.
        ui::TestAnswers() = ui::Answers{};
        // A fresh user record, so rights flags such as HidePrice, CannotPrint or NoReportDesign
        // set by one test are gone in the next.
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("Administrator");
        // GoodsInfo is the right the grid-edit test withdraws to see edits and deletes refused.
        CurrentUser().GoodsInfo = true;
        // Five rows a page, so fetching has something to do.
        IniFile ini(ColWidthIniPath());
        // The same ini file and FrmItemList section that the window writes its layout to; iniValue
        // reads it back.
        ini.writeInteger(QStringLiteral("FrmItemList"), QStringLiteral("FetchRows"), 5);
        // Without the save the value would only live in this IniFile object, and the window would
        // never see it.
        ASSERT_TRUE(ini.save());
    }
    // Restores every global a test may have changed. The window is destroyed first, while the
    // hooks and data module are still set.
    void TearDown() override
    {
        window.reset();
        SetListDialogHook(nullptr);
        SetListReportOutputHook(nullptr);
        reports::SetTestPrintFile(QString());
        ui::SetTestMode(false);
        SetDM(nullptr);
        CurrentUser() = RecUSER{};
    }

    // Replaces any earlier window, which unique_ptr destroys without a close(). The 300-pixel
    // height decides how many five-row pages the grid fetches, so the forty rows are never all
    // loaded at the start.
    TFrmItemList* open()
    {
        window = std::make_unique<TFrmItemList>();
        window->resize(1100, 300);
        window->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }
    // Closes the window as the user does; its state is written.
    void close()
    {
        // A real close runs the window's close handling, which writes the keyword history and the
        // layout to the ini file. Tests that check stored values call this rather than only
        // resetting the pointer.
        window->close();
        window.reset();
    }

    // A column's cells as shown, over the rows fetched.
    QStringList column(const QString& field) const
    {
        // Reads the model, not the view. Only the rows fetched so far are included: rowCount
        // counts fetched rows, while totalRows counts every matching row.
        QStringList cells;
        const int col = window->Query1->fieldIndex(field);
        for (int row = 0; row < window->Query1->rowCount(); ++row)
            cells.append(window->Query1->data(window->Query1->index(row, col)).toString());
        return cells;
    }
    // Clicks the middle of the field's header section at its current viewport position, so it
    // still hits the right column after a column has been resized or moved.
    void clickTitle(const QString& field)
    {
        QHeaderView* header = window->DBGrid1->horizontalHeader();
        const int col = window->Query1->fieldIndex(field);
        const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    QString iniValue(const QString& key) const
    {
        return IniFile(ColWidthIniPath()).readString(QStringLiteral("FrmItemList"), key, QStringLiteral("<none>"));
    }
    // The totals grid uses the same column numbers as the model's fields; row 1 holds the totals.
    QString totalCell(const QString& field) const
    {
        return window->sgTotal->cell(window->Query1->fieldIndex(field), 1);
    }

    std::unique_ptr<TFrmItemList> window;
};

TEST_F(ListWindowTest, ClickingATitleThreeTimesSortsUpDownAndNotAtAll)
{
    open();
    // Fewer than forty rows are fetched at first, so the sort must be done by the server
    // statement, not in the window.
    EXPECT_LT(window->Query1->rowCount(), kItems);
    clickTitle(QStringLiteral("Name"));
    // The item's code ends the order: items of one name keep their places from page to page.
    EXPECT_TRUE(window->Query1->query().endsWith(QStringLiteral("order by `Name` asc,wz.PartNumber"))) << window->Query1->query().toStdString();
    // Ascending by name puts "Item 01" (code P40) first.
    EXPECT_EQ(column(QStringLiteral("Name")).first(), QStringLiteral("Item 01"));
    EXPECT_EQ(window->cboFields1->currentText(), QStringLiteral("名称"));
    // OrderIndex holds the field's column number (Name is 1). OrderType 0 means ascending, 1
    // descending, and -1 no order.
    EXPECT_EQ(iniValue(QStringLiteral("OrderIndex")), QStringLiteral("1"));
    EXPECT_EQ(iniValue(QStringLiteral("OrderType")), QStringLiteral("0"));

    clickTitle(QStringLiteral("Name"));
    EXPECT_TRUE(window->sbtndesc->isChecked());
    // The second click on the same title turns the order descending, so "Item 40" (code P01) comes
    // first.
    EXPECT_EQ(column(QStringLiteral("Name")).first(), QStringLiteral("Item 40"));
    EXPECT_EQ(iniValue(QStringLiteral("OrderType")), QStringLiteral("1"));

    clickTitle(QStringLiteral("Name"));
    // The third click drops the operator's order, leaving only the code order, and resets the sort
    // box and direction buttons.
    EXPECT_TRUE(window->Query1->query().endsWith(QStringLiteral("from wz order by wz.PartNumber"))) << window->Query1->query().toStdString();
    EXPECT_EQ(window->cboFields1->currentIndex(), 0);
    EXPECT_TRUE(window->sbtnasc->isChecked());
    EXPECT_EQ(iniValue(QStringLiteral("OrderIndex")), QStringLiteral("-1"));
    EXPECT_EQ(iniValue(QStringLiteral("OrderType")), QStringLiteral("-1"));
}

// Thousands of items share four selling prices: sorted by the price and fetched page by page
// with the fetch button, every item shows exactly once, ascending and descending.
TEST_F(ListWindowTest, SortedByAPriceManyShareEveryItemShowsOnceAcrossPages)
{
    // Prices come from (i % 4) * 1.5, so Q0001 costs 1.50, Q0002 3.00, Q0003 4.50 and Q0004 0.00.
    // About 625 items share each price, so the order by price alone does not fix their places from
    // page to page.
    constexpr int kMore = 2500;
    QStringList rows;
    for (int i = 1; i <= kMore; ++i)
        rows.append(QStringLiteral("(\"Q%1\",\"Item Q%1\",\"pc\",%2)").arg(i, 4, 10, QChar(u'0')).arg((i % 4) * 1.5));
    // All 2500 rows go in one multi-row insert statement.
    company.connection().exec(QStringLiteral("insert into wz (PartNumber,Name,Unit,SellingPrice) values ") + rows.join(u','));
    // The statistics a database in use has: the server knows the table is big.
    company.connection().query(QStringLiteral("analyze table wz"));
    IniFile ini(ColWidthIniPath());
    // At 100 rows a fetch, the 2540 rows take 26 fetches. The loop's cap of 100 stops a button
    // that never disables from hanging the test.
    ini.writeInteger(QStringLiteral("FrmItemList"), QStringLiteral("FetchRows"), 100);
    ASSERT_TRUE(ini.save());
    open();
    // The second pass clicks the same title again, which turns the order descending; the rows
    // already fetched stay in the model.
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        clickTitle(QStringLiteral("SellingPrice"));
        ASSERT_EQ(window->sbtndesc->isChecked(), descending);
        for (int page = 0; window->sbtnFetchNext->isEnabled() && page < 100; ++page)
            QTest::mouseClick(window->sbtnFetchNext, Qt::LeftButton);
        // Checks the model itself has nothing left to fetch, not just that the button is disabled.
        ASSERT_FALSE(window->Query1->canFetchMore(QModelIndex()));
        const QStringList codes = column(QStringLiteral("PartNumber"));
        ASSERT_EQ(codes.size(), kItems + kMore);
        // The list has as many codes as the table has items. A set of the same size shows no code
        // repeats, and so none is missing.
        const QSet<QString> distinct(codes.cbegin(), codes.cend());
        EXPECT_EQ(distinct.size(), kItems + kMore) << "some items never shown, others twice";
    }
}

TEST_F(ListWindowTest, KeywordSearchFiltersKeepsHistoryAndTheStripBringsAllBack)
{
    open();
    QLineEdit* box = window->edtKeyWord->lineEdit();
    // An empty box only says so.
    ClearLastBalloonTip();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(LastBalloonTip().text, TextByKey(QStringLiteral("plsinputkeyword")));
    EXPECT_FALSE(window->PanelSearchResultDesc->isVisible());

    // Ctrl+F on the window must move the focus into the keyword box.
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(box->hasFocus());
    // Typed as a keyboard types: into the widget that has the focus (the combo box forwards to
    // its line edit).
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClicks(focused, QStringLiteral("even"));
    QTest::keyClick(focused, Qt::Key_Return);
    // Every even-numbered item, 20 of the 40, has the specification "even".
    EXPECT_EQ(window->Query1->totalRows(), 20);
    for (const QString& specification : column(QStringLiteral("Specification")))
        EXPECT_EQ(specification, QStringLiteral("even"));
    EXPECT_TRUE(window->PanelSearchResultDesc->isVisible());
    EXPECT_TRUE(window->PanelSearchResultDesc->text().contains(QStringLiteral("even")));
    EXPECT_TRUE(window->PanelSearchResultDesc->text().contains(QStringLiteral("20")));
    // The newest keyword goes to the top of the history.
    EXPECT_EQ(window->edtKeyWord->itemText(0), QStringLiteral("even"));

    // A keyword typed by the operator is only ever a value.
    box->clear();
    // No item contains this text, so an empty result shows the quotes and the "or 1=1" were
    // matched as literal characters and not as part of the statement.
    QTest::keyClicks(box, QStringLiteral("x\") or 1=1 -- "));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(window->Query1->rowCount(), 0);

    // Clicking the result strip ends the search and brings back the full list.
    QTest::mouseClick(window->PanelSearchResultDesc, Qt::LeftButton);
    EXPECT_FALSE(window->PanelSearchResultDesc->isVisible());
    EXPECT_EQ(window->Query1->totalRows(), kItems);
    EXPECT_EQ(box->text(), QString());  // the keyword went with the search, focused or not

    // Only the hint is italic: a keyword chosen from the history while the box has no focus
    // shows upright.
    box->clear();
    // The focus is moved away, so the box's hint state is shown and its font can be checked.
    window->DBGrid1->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(box->hasFocus());
    EXPECT_TRUE(box->font().italic());
    // Choosing "even" from the history only fills the box; it does not search.
    window->edtKeyWord->setCurrentIndex(1);
    EXPECT_EQ(box->text(), QStringLiteral("even"));
    EXPECT_FALSE(box->font().italic());

    close();
    open();
    // The history survives closing. The trailing space typed after "--" is gone, and the newest
    // entry is first.
    EXPECT_EQ(window->edtKeyWord->itemText(0), QStringLiteral("x\") or 1=1 --"));
    EXPECT_EQ(window->edtKeyWord->itemText(1), QStringLiteral("even")) << iniValue(QStringLiteral("FullTextSearch")).toStdString();
}

TEST_F(ListWindowTest, AdvancedSearchFiltersAndSaysWhenANumberIsNoNumber)
{
    open();
    const int priceField = window->Query1->fieldIndex(QStringLiteral("SellingPrice"));
    bool sawError = false;
    // The hook runs with the search dialog open, so the clicks on its OK button happen inside the
    // dialog's own run.
    SetListDialogHook([&](QDialog& d) {
        auto& dialog = static_cast<TFrmSearch&>(d);
        // The dialog offers nine operators.
        EXPECT_EQ(dialog.cboOperators1->count(), 9);
        dialog.PageControl1->setCurrentIndex(0);
        dialog.cboFields1->setCurrentIndex(priceField);  // every column is visible
        dialog.cboOperators1->setCurrentIndex(int(SearchOperator::Greater));
        // A value that is no number, used with a numeric field and a comparison operator.
        dialog.EdtExpr1->setEditText(QStringLiteral("zwölf"));
        QTest::mouseClick(dialog.m_okButton, Qt::LeftButton);
        // The dialog stays open and names the value.
        sawError = !ui::TestAnswers().shown.isEmpty() && ui::TestAnswers().shown.last().contains(QStringLiteral("zwölf"));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        dialog.EdtExpr1->setEditText(QStringLiteral("55.5"));
        // Prices above 55.5: items 38, 39 and 40 at 57.00, 58.50 and 60.00, which is exactly the
        // expected column.
        QTest::mouseClick(dialog.m_okButton, Qt::LeftButton);
    });
    QTest::mouseClick(window->BtnSearch, Qt::LeftButton);
    EXPECT_TRUE(sawError);
    EXPECT_EQ(column(QStringLiteral("SellingPrice")), (QStringList{"57.00", "58.50", "60.00"}));
    EXPECT_TRUE(window->PanelSearchResultDesc->isVisible());

    // The dialog opens again on the field and operator used, with the value in its history.
    SetListDialogHook([&](QDialog& d) {
        auto& dialog = static_cast<TFrmSearch&>(d);
        EXPECT_EQ(dialog.cboFields1->currentIndex(), priceField);
        EXPECT_EQ(dialog.cboOperators1->currentIndex(), int(SearchOperator::Greater));
        EXPECT_GE(dialog.EdtExpr1->findText(QStringLiteral("55.5")), 0);
        EXPECT_FALSE(dialog.EdtExpr1->isEnabled() == false);
        // An operator that needs no value disables the value box.
        dialog.cboOperators1->setCurrentIndex(int(SearchOperator::IsNull));
        EXPECT_FALSE(dialog.EdtExpr1->isEnabled());
        QTest::mouseClick(dialog.btnALL, Qt::LeftButton);
    });
    QTest::mouseClick(window->BtnSearch, Qt::LeftButton);
    EXPECT_FALSE(window->PanelSearchResultDesc->isVisible());
    EXPECT_EQ(window->Query1->totalRows(), kItems);
}

TEST_F(ListWindowTest, FuzzyPageSearchesTheVisibleColumnsOrAllOfThem)
{
    open();
    const int specificationCol = window->Query1->fieldIndex(QStringLiteral("Specification"));
    // Specification is hidden, and with GrossWeight also hidden two grid columns are out of sight.
    window->DBGrid1->setColumnHidden(specificationCol, true);
    // Gross weight is hidden too: its total is 0 (bAutoShowHideByItem).
    EXPECT_TRUE(window->DBGrid1->isColumnHidden(window->Query1->fieldIndex(QStringLiteral("GrossWeight"))));
    const auto fuzzy = [&](bool hidden) {
        SetListDialogHook([&](QDialog& d) {
            auto& dialog = static_cast<TFrmSearch&>(d);
            // Without the hidden-columns box, the field list has only the visible columns: two
            // fewer than the grid.
            EXPECT_EQ(dialog.cboFields1->count(), window->DBGrid1->columnCount() - 2);
            if (hidden) {
                // Checking the box adds the hidden columns to the field list.
                QTest::mouseClick(dialog.chkSearchHidden, Qt::LeftButton);
                EXPECT_EQ(dialog.cboFields1->count(), window->DBGrid1->columnCount());
            }
            // Page 1 is the fuzzy-text page; the index is stored as PageIndex.
            dialog.PageControl1->setCurrentIndex(1);
            dialog.edtSearchText->setEditText(QStringLiteral("odd"));
            QTest::mouseClick(dialog.m_okButton, Qt::LeftButton);
        });
        QTest::mouseClick(window->BtnSearch, Qt::LeftButton);
    };
    // The search still counts as active with no rows, so the result strip stays visible.
    fuzzy(false);  // "odd" is only in the hidden column
    EXPECT_EQ(window->Query1->rowCount(), 0);
    EXPECT_TRUE(window->PanelSearchResultDesc->isVisible());
    fuzzy(true);
    // With hidden columns searched, the 20 odd-numbered items match on their specification.
    EXPECT_EQ(window->Query1->totalRows(), kItems / 2);
    // The page used last is stored, so the dialog can open on it next time.
    EXPECT_EQ(iniValue(QStringLiteral("PageIndex")), QStringLiteral("1"));
    // The fuzzy text joins the list's keyword history, which both boxes offer next time.
    EXPECT_EQ(window->edtKeyWord->findText(QStringLiteral("odd")), 0);
    close();
    // The history is written to FullTextSearch when the window closes.
    EXPECT_TRUE(iniValue(QStringLiteral("FullTextSearch")).contains(QStringLiteral("odd")));
}

TEST_F(ListWindowTest, SortDialogSetsThreeKeysAndTheExportSaysItIsNotThereYet)
{
    open();
    SetListDialogHook([&](QDialog& dialog) {
        // The sort dialog holds exactly three key boxes, one for each order key.
        const QList<QComboBox*> keys = dialog.findChildren<QComboBox*>();
        ASSERT_EQ(keys.size(), 3);
        keys[0]->setCurrentIndex(4);  // Unit
        keys[1]->setCurrentIndex(3);  // Specification, descending
        dialog.findChild<QRadioButton*>(QStringLiteral("rbDesc2"))->setChecked(true);
        // Combo index 6 is SellingPrice. As with 4 (Unit) and 3 (Specification), item 0 of each
        // box stands for no key.
        keys[2]->setCurrentIndex(6);  // SellingPrice
        dialog.accept();
    });
    QTest::mouseClick(window->btnMoreSort, Qt::LeftButton);
    // The three keys come in the order set, with the code added last as the tie-breaker.
    EXPECT_TRUE(window->Query1->query().endsWith(
        QStringLiteral("order by `Unit` asc,`Specification` desc,`SellingPrice` asc,wz.PartNumber")))
        << window->Query1->query().toStdString();
    EXPECT_EQ(window->cboFields1->currentIndex(), 4);
    // Every unit is "pc", so the descending specification decides: "odd" comes before "even".
    // Among the odd items the ascending price puts P01 at 1.50 first.
    EXPECT_EQ(column(QStringLiteral("Specification")).first(), QStringLiteral("odd"));
    EXPECT_EQ(column(QStringLiteral("SellingPrice")).first(), QStringLiteral("1.50"));
    // The stored index is one less than the combo index: Specification at combo 3 is stored as 2,
    // SellingPrice at combo 6 as 5.
    EXPECT_EQ(iniValue(QStringLiteral("OrderIndex2")), QStringLiteral("2"));
    EXPECT_EQ(iniValue(QStringLiteral("OrderType2")), QStringLiteral("1"));
    EXPECT_EQ(iniValue(QStringLiteral("OrderIndex3")), QStringLiteral("5"));

    ui::TestAnswers().shown.clear();
    // Ctrl+O on the window must show exactly one message, ending with the NotAvailableYet text.
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown[0].endsWith(TextByKey(QStringLiteral("NotAvailableYet"))));

    // Escape closes the list.
    QTest::keyClick(window->DBGrid1, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ListWindowTest, TotalsAreCountedOnTheServerUntilEveryRowIsFetched)
{
    open();
    // The totals row is on when the window opens, with no AutoTotal stored yet.
    ASSERT_TRUE(window->sbtnTotal->isVisible());
    ASSERT_TRUE(window->sgTotal->isVisible());
    EXPECT_LT(window->Query1->rowCount(), kItems);
    EXPECT_TRUE(window->sbtnFetchAll->isEnabled());
    // 1.5 + 3 + … + 60 = 1230; unit prices 1 … 40 = 820.
    EXPECT_EQ(totalCell(QStringLiteral("PartNumber")), QStringLiteral("合计(40)"));
    EXPECT_EQ(totalCell(QStringLiteral("SellingPrice")), QStringLiteral("1,230.00"));
    EXPECT_EQ(totalCell(QStringLiteral("UnitPrice")), QStringLiteral("820.00"));
    EXPECT_EQ(totalCell(QStringLiteral("GrossWeight")), QString());  // 0 shows empty

    // Fetching all loads the remaining rows, and the fetch-all action turns disabled.
    QTest::mouseClick(window->sbtnFetchAll, Qt::LeftButton);
    EXPECT_EQ(window->Query1->rowCount(), kItems);
    EXPECT_FALSE(window->fetchall->isEnabled());

    // With every row here the totals are summed in the window, and follow a search.
    window->edtKeyWord->lineEdit()->setText(QStringLiteral("odd"));
    // SpeedButton1 runs the keyword search typed into the box.
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(totalCell(QStringLiteral("PartNumber")), QStringLiteral("合计(20)"));
    EXPECT_EQ(totalCell(QStringLiteral("SellingPrice")), QStringLiteral("600.00"));  // 1.5·(1+3+…+39)

    // The totals button hides the row and remembers it.
    QTest::mouseClick(window->sbtnTotal, Qt::LeftButton);
    EXPECT_FALSE(window->sgTotal->isVisible());
    // The hidden state is written at once, as AutoTotal 0, without closing the window.
    EXPECT_EQ(iniValue(QStringLiteral("AutoTotal")), QStringLiteral("0"));
}

TEST_F(ListWindowTest, GridEditsAreWrittenThroughTheListsStatementsAndNeedTheRight)
{
    open();
    // The lock button switches the grid into cell editing, which makes the model editable.
    QTest::mouseClick(window->btnLock, Qt::LeftButton);
    ASSERT_TRUE(window->btnLock->isChecked());
    const int nameCol = window->Query1->fieldIndex(QStringLiteral("Name"));
    const QModelIndex cell = window->DBGrid1->model()->index(0, nameCol);
    window->DBGrid1->setCurrentIndex(cell);
    window->DBGrid1->edit(cell);
    // The grid's editor is a line edit inside the viewport.
    auto* editor = window->DBGrid1->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(window->Query1->editable());
    EXPECT_TRUE(window->DBGrid1->model()->flags(cell) & Qt::ItemIsEditable);
    // Another workstation changes the price meanwhile: writing the name leaves it alone.
    company.connection().exec(QStringLiteral("update wz set SellingPrice=99 where PartNumber=\"P01\""));
    // The quotes in the new name check that it is written as a value and stored exactly as typed.
    editor->setText(QStringLiteral("Renamed \"1\""));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate takes the text after the key
    // After the editor closes, the new name sits in the model as a pending edit and is not yet
    // written.
    EXPECT_TRUE(window->Query1->hasPendingEdits());
    EXPECT_EQ(window->Query1->data(window->Query1->index(0, nameCol)).toString(), QStringLiteral("Renamed \"1\""));
    QTest::keyClick(window.get(), Qt::Key_F5);  // refresh posts the edits first
    EXPECT_FALSE(window->Query1->hasPendingEdits());
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select Name from wz where PartNumber=\"P01\"")),
              QStringLiteral("Renamed \"1\""));
    // The price set by the other workstation stays 99, so only the changed column was written.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select SellingPrice from wz where PartNumber=\"P01\"")).toDouble(), 99.0);

    // An edit that cannot be written (its row went meanwhile) is not dropped by F5 behind the
    // operator's back: he is told, asked, and keeps it on No.
    {
        QApplication::processEvents();  // the first editor is gone
        window->DBGrid1->edit(cell);
        auto* again = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(again);
        again->setText(QStringLiteral("Lost row"));
        QTest::keyClick(again, Qt::Key_Return);
        QApplication::processEvents();
        // Deleting the row under the pending edit makes the write on the next F5 fail.
        company.connection().exec(QStringLiteral("delete from wz where PartNumber=\"P01\""));
        ui::TestAnswers().shown.clear();
        ui::TestAnswers().messages = {true, false};  // the failure is read, the question answered No
        QTest::keyClick(window.get(), Qt::Key_F5);
        // Two messages: the write failure, then the question whether to discard the unsaved edits.
        ASSERT_EQ(ui::TestAnswers().shown.size(), 2) << "the failure, then the question";
        EXPECT_TRUE(ui::TestAnswers().shown[1].contains(TextByKey(QStringLiteral("DiscardUnsavedEdits"))));
        EXPECT_TRUE(window->Query1->hasPendingEdits());
        EXPECT_EQ(window->Query1->data(window->Query1->index(0, nameCol)).toString(), QStringLiteral("Lost row"));
        // Every other way of reading the rows anew asks the same, and so does closing.
        const auto askedAndKept = [&](const char* how, const std::function<void()>& act) {
            SCOPED_TRACE(how);
            ui::TestAnswers().shown.clear();
            ui::TestAnswers().messages = {true, false};
            act();
            ASSERT_EQ(ui::TestAnswers().shown.size(), 2);
            EXPECT_TRUE(ui::TestAnswers().shown[1].contains(TextByKey(QStringLiteral("DiscardUnsavedEdits"))));
            EXPECT_TRUE(window->Query1->hasPendingEdits());
        };
        askedAndKept("title click", [&] { clickTitle(QStringLiteral("Unit")); });
        askedAndKept("keyword search", [&] {
            window->edtKeyWord->setEditText(QStringLiteral("odd"));
            QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
        });
        // Clears the keyword left by the previous step.
        window->edtKeyWord->setEditText(QString());
        // Closing is refused on No: the window stays visible with its edit.
        askedAndKept("close", [&] { window->close(); });
        EXPECT_TRUE(window->isVisible());
        // Yes this time: F5 drops the pending edit and reads the rows anew.
        ui::TestAnswers().messages = {true, true};
        QTest::keyClick(window.get(), Qt::Key_F5);
        EXPECT_FALSE(window->Query1->hasPendingEdits());
        // Puts P01 back, so the table again holds 40 items and the later delete count comes to 39.
        company.connection().exec(QStringLiteral("insert into wz (PartNumber, Name) values (\"P01\", \"Renamed\")"));
        QTest::keyClick(window.get(), Qt::Key_F5);
    }

    // With the lock open a double-click edits the cell, not the record.
    ui::TestAnswers().shown.clear();
    const QRect first = window->DBGrid1->visualRect(window->DBGrid1->model()->index(1, nameCol));
    QTest::mouseDClick(window->DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    // No message: with the lock open the double-click opened the cell editor, not the record
    // editor.
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty());
    QTest::mouseClick(window->btnLock, Qt::LeftButton);
    // Closing the lock makes the model read-only again.
    EXPECT_FALSE(window->Query1->editable());
    QTest::mouseDClick(window->DBGrid1->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);  // the item editor comes with the items
    EXPECT_TRUE(ui::TestAnswers().shown[0].endsWith(TextByKey(QStringLiteral("NotAvailableYet"))));

    // Delete asks, then deletes the current row.
    ui::TestAnswers().messages = {true};
    window->DBGrid1->setCurrentIndex(window->DBGrid1->model()->index(0, 0));
    QTest::mouseClick(window->BtnDelete, Qt::LeftButton);
    // 40 items less the deleted row.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from wz")).toInt(), kItems - 1);
    close();

    // Without the goods right, a fresh window must refuse both editing and deleting.
    CurrentUser().GoodsInfo = false;
    open();
    ui::TestAnswers().shown.clear();
    QTest::mouseClick(window->btnLock, Qt::LeftButton);
    // The lock refuses to open and stays unchecked.
    EXPECT_FALSE(window->btnLock->isChecked());
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown[0].contains(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
    // The model itself reports the cell as not editable, not just the view.
    EXPECT_FALSE(window->Query1->flags(window->Query1->index(0, 1)) & Qt::ItemIsEditable);

    // Nor may such an operator delete: no question, the same refusal, the row stays.
    ui::TestAnswers().shown.clear();
    ui::TestAnswers().messages = {true};
    window->DBGrid1->setCurrentIndex(window->DBGrid1->model()->index(0, 0));
    QTest::mouseClick(window->BtnDelete, Qt::LeftButton);
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown[0].contains(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select count(*) from wz")).toInt(), kItems - 1);
}

TEST_F(ListWindowTest, PricesTheOperatorMayNotSeeAreMaskedEverywhereInTheList)
{
    // A distinctive price on one item, so the searches below can only find it through the masked
    // column.
    company.connection().exec(QStringLiteral("update wz set UnitPrice=98765 where PartNumber=\"P05\""));
    CurrentUser().HidePrice = true;
    open();
    // Fetches every row, so the mask is checked on all 40.
    QTest::mouseClick(window->sbtnFetchAll, Qt::LeftButton);
    for (const QString& price : column(QStringLiteral("UnitPrice")))
        EXPECT_EQ(price, QStringLiteral("*****"));
    EXPECT_EQ(column(QStringLiteral("SellingPrice")).first(), QStringLiteral("1.50"));
    // The masked column's total stays empty, while the visible selling price still totals
    // 1,230.00.
    EXPECT_EQ(totalCell(QStringLiteral("UnitPrice")), QString());
    EXPECT_EQ(totalCell(QStringLiteral("SellingPrice")), QStringLiteral("1,230.00"));
    // Nor can the price be found by searching for it, or ordered by.
    window->edtKeyWord->lineEdit()->setText(QStringLiteral("98765"));
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    // P05 holds 98765 but is not found, because the masked column is left out of the search.
    EXPECT_EQ(window->Query1->totalRows(), 0);
    // Ends the empty search so that all rows are back before sorting.
    QTest::mouseClick(window->PanelSearchResultDesc, Qt::LeftButton);
    clickTitle(QStringLiteral("UnitPrice"));
    EXPECT_EQ(column(QStringLiteral("PartNumber")).first(), QStringLiteral("P01"));
    // Nor typed over in the grid; and the code, which notes refer to, is never changed there.
    QTest::mouseClick(window->btnLock, Qt::LeftButton);
    ASSERT_TRUE(window->Query1->editable());
    // Reads the model's editable flag for row 0 of the named field.
    const auto editable = [&](const char* field) {
        return bool(window->Query1->flags(window->Query1->index(0, window->Query1->fieldIndex(QLatin1String(field)))) & Qt::ItemIsEditable);
    };
    EXPECT_FALSE(editable("UnitPrice"));
    EXPECT_FALSE(editable("PartNumber"));
    EXPECT_TRUE(editable("SellingPrice"));
}

TEST_F(ListWindowTest, AnItemInUseIsNotDeleted)
{
    auto& c = company.connection();
    // A customer link for P01 and a sales voucher line for P02 keep those items in use; P03 is
    // used nowhere.
    c.exec(QStringLiteral("insert into cus_wz (CustomerNO, PartNumber) values (\"C1\", \"P01\")"));
    c.exec(QStringLiteral("insert into xsd (VoucherNO, No, PartNumber) values (\"X1\", 1, \"P02\")"));
    // The free item's own unit list goes with it.
    c.exec(QStringLiteral("insert into uomtrans (PartNumber, ID, UOMDescribe, TransRate) values (\"P03\", 1, \"box\", 12)"));
    open();
    const struct {
        const char* code;
        const char* usedIn;  // empty: deleted
    } cases[] = {{"P01", "cus_wz"}, {"P02", "xsd"}, {"P03", ""}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.code);
        const int row = column(QStringLiteral("PartNumber")).indexOf(QLatin1String(item.code));
        ASSERT_GE(row, 0);
        window->DBGrid1->setCurrentIndex(window->Query1->index(row, 0));
        ui::TestAnswers().shown.clear();
        // Yes to the delete question, and an answer ready for the refusal message that follows.
        ui::TestAnswers().messages = {true, true};
        QTest::mouseClick(window->BtnDelete, Qt::LeftButton);
        const int left = c.scalar(QStringLiteral("select count(*) from wz where PartNumber=\"%1\"").arg(QLatin1String(item.code))).toInt();
        // A non-empty usedIn marks an item that must be refused.
        if (*item.usedIn) {
            EXPECT_EQ(left, 1);
            ASSERT_EQ(ui::TestAnswers().shown.size(), 2);
            // The second message is the refusal: DeleteTigerError formatted with the text of the
            // table that uses the item.
            EXPECT_TRUE(ui::TestAnswers().shown[1].contains(
                FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(QLatin1String(item.usedIn))})))
                << ui::TestAnswers().shown[1].toStdString();
        } else {
            EXPECT_EQ(left, 0);
            // The deleted item's unit conversion rows are gone as well.
            EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from uomtrans where PartNumber=\"P03\"")).toInt(), 0);
        }
    }
}

TEST_F(ListWindowTest, PrintsTheStandardTemplateToPdf)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString pdf = out.filePath(QStringLiteral("items.pdf"));
    // Printing goes to this PDF file in place of a printer.
    reports::SetTestPrintFile(pdf);
    open();
    // The grid's one pop-up menu: the list's items first, then the layout items.
    auto* menu = window->DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Popup"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->actions().first(), window->Action_Edit);
    EXPECT_TRUE(menu->actions().contains(window->Action_Print));
    // Specification is hidden, so "even", which only occurs in that column, must not be printed.
    window->DBGrid1->setColumnHidden(window->Query1->fieldIndex(QStringLiteral("Specification")), true);
    QTest::mouseClick(window->BtnPrint, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess p;
    // Runs pdftotext; -layout keeps the columns apart, and "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("松达测试公司"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("名称")));
    // P40 lies beyond the five-row pages the grid fetched, so its presence shows the print reads
    // every row.
    EXPECT_TRUE(text.contains(QStringLiteral("P40")));  // every row, not only the pages fetched
    EXPECT_TRUE(text.contains(QStringLiteral("合计(40)")));
    EXPECT_TRUE(text.contains(QStringLiteral("1,230.00")));
    EXPECT_FALSE(text.contains(QStringLiteral("even")));  // hidden column

    // Printing needs the right.
    QFile::remove(pdf);
    // With CannotPrint set, Ctrl+P must not write the file.
    CurrentUser().CannotPrint = true;
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(ListWindowTest, AListTemplateFileWinsOverTheBuiltInOne)
{
    struct Output {
        int mode;
        QString file;
        QStringList texts;
    };
    QList<Output> outputs;
    // The hook receives each rendered report in place of showing a preview, and keeps the mode,
    // the template file and every text on its pages.
    SetListReportOutputHook([&](int mode, const QString& file, const reports::RenderedReport& report) {
        QStringList texts;
        for (const reports::RenderedPage& page : report.pages)
            texts += page.texts();
        outputs.append({mode, file, texts});
    });
    open();
    QTest::mouseClick(window->BtnPreview, Qt::LeftButton);
    ASSERT_EQ(outputs.size(), 1);
    // The preview button gives mode 1.
    EXPECT_EQ(outputs[0].mode, 1);
    EXPECT_EQ(outputs[0].file, QString());  // the built-in standard template
    EXPECT_TRUE(outputs[0].texts.contains(QStringLiteral("物品列表")));

    // The list's own standard template file, with a variable of its own.
    reports::ReportTemplate own = reports::StandardListTemplate({{QStringLiteral("Name"), QStringLiteral("N"), 80, false}},
                                                                QStringLiteral("at"), QString());
    // Names may also be written as their captions: a variable by its alias, a column of the
    // rows by its title in the grid.
    own.bands[0].objects[1].text = QStringLiteral("OWN [ListTitle] [C_CustomerNo]|[列表标题]");
    for (reports::ReportBand& band : own.bands) {
        // In the data band the column is named by its grid title, not its field name; its values
        // still appear, as the check for "Item 01" shows.
        if (band.dataSet == reports::kListDataSet)
            band.objects[0].text = QStringLiteral("[frxDBDataset1.\"名称\"]");
    }
    // The template path depends on the window's section.
    const QString file = StandardTemplatePath(window->Section());
    ASSERT_TRUE(reports::saveTemplate(own, file));
    QTest::mouseClick(window->BtnPreview, Qt::LeftButton);
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[1].file, file);
    EXPECT_TRUE(outputs[1].texts.contains(QStringLiteral("OWN 物品列表 |物品列表"))) << outputs[1].texts.join(u'|').toStdString();
    EXPECT_TRUE(outputs[1].texts.contains(QStringLiteral("Item 01")));

    // Designing needs the right.
    CurrentUser().NoReportDesign = true;
    ui::TestAnswers().shown.clear();
    QTest::mouseClick(window->BtnReportDesign, Qt::LeftButton);
    // With NoReportDesign set, the design button shows one refusal message and renders nothing.
    EXPECT_EQ(outputs.size(), 2);
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown[0].endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
    // Removes the hook before the window and the test's locals go away.
    SetListReportOutputHook(nullptr);
}

TEST_F(ListWindowTest, AnOpenListFollowsALanguageChange)
{
    open();
    // A sort, then a search, so the sort box and the result strip both have text to translate.
    clickTitle(QStringLiteral("Unit"));
    window->edtKeyWord->lineEdit()->setText(QStringLiteral("odd"));
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    testenv::UseLanguage(QStringLiteral("ENGLISH"));
    // Switching the language alone is not enough; the notifier tells the open window to take the
    // new texts.
    LanguageNotifier::instance().notify();
    EXPECT_EQ(window->BtnPrint->text(), QStringLiteral("Print"));
    EXPECT_EQ(window->cboFields1->currentText(), QStringLiteral("Unit"));
    EXPECT_EQ(window->DBGrid1->columnTitle(1), QStringLiteral("Name"));
    // The result strip is rebuilt in English, still counting the 20 odd items.
    EXPECT_TRUE(window->PanelSearchResultDesc->text().contains(QStringLiteral("rows: 20"))) << window->PanelSearchResultDesc->text().toStdString();
    EXPECT_EQ(totalCell(QStringLiteral("PartNumber")), QStringLiteral("Total(20)"));
    // The grid's own pop-up follows too.
    auto* menu = window->DBGrid1->findChild<QMenu*>(QStringLiteral("DBGrid1Popup"));
    ASSERT_TRUE(menu);
    auto* property = menu->findChild<QAction*>(QStringLiteral("columnproperty"));
    ASSERT_TRUE(property);
    EXPECT_EQ(property->text(), QStringLiteral("Column properties..."));
    auto* copy = menu->findChild<QAction*>(QStringLiteral("EditCopy1"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), QStringLiteral("&Copy"));
    // The English texts must still fit their widgets.
    EXPECT_EQ(testenv::TextsCutShort(window.get()), QStringList());
}

TEST_F(ListWindowTest, ColumnLayoutAndSortAreKeptBetweenSessions)
{
    open();
    const int name = window->Query1->fieldIndex(QStringLiteral("Name"));
    const int specificationCol = window->Query1->fieldIndex(QStringLiteral("Specification"));
    window->DBGrid1->setColumnWidth(name, 230);
    window->DBGrid1->setColumnHidden(specificationCol, true);
    window->DBGrid1->moveToPosition(name, 0);
    clickTitle(QStringLiteral("SellingPrice"));
    // Two clicks on the price title give a descending order and a new statement.
    clickTitle(QStringLiteral("SellingPrice"));
    // A new statement keeps the layout.
    EXPECT_EQ(window->DBGrid1->columnWidth(name), 230);
    EXPECT_TRUE(window->DBGrid1->isColumnHidden(specificationCol));
    close();
    // Closing writes the fetch settings back unchanged: five rows a page, not all at once.
    EXPECT_EQ(iniValue(QStringLiteral("FetchRows")), QStringLiteral("5"));
    EXPECT_EQ(iniValue(QStringLiteral("FetchAll")), QStringLiteral("0"));

    open();
    EXPECT_EQ(window->DBGrid1->columnWidth(name), 230);
    EXPECT_TRUE(window->DBGrid1->isColumnHidden(specificationCol));
    EXPECT_EQ(window->DBGrid1->visualPosition(name), 0);
    EXPECT_TRUE(window->sbtndesc->isChecked());
    // The stored descending price order is applied on opening, so 60.00 comes first.
    EXPECT_EQ(column(QStringLiteral("SellingPrice")).first(), QStringLiteral("60.00"));
    // The totals row follows the grid's columns.
    EXPECT_EQ(window->sgTotal->colWidth(name), 230);
    // The totals column under a hidden grid column reports a width of -1.
    EXPECT_EQ(window->sgTotal->colWidth(specificationCol), -1);

    // A stored sort key beyond the columns is ignored.
    close();
    IniFile ini(ColWidthIniPath());
    // 40 is far beyond the list's columns.
    ini.writeInteger(QStringLiteral("FrmItemList"), QStringLiteral("OrderIndex"), 40);
    ASSERT_TRUE(ini.save());
    open();
    EXPECT_EQ(window->cboFields1->currentIndex(), 0);
    // The default order is used, with the code alone.
    EXPECT_TRUE(window->Query1->query().endsWith(QStringLiteral("from wz order by wz.PartNumber"))) << window->Query1->query().toStdString();
}

// A list whose statement has a TEXT column: its cells go through the memo hook, the character
// columns through the text hook.
class MemoList : public TFrmItemList {
protected:
    // Replaces the list's statement with two columns, the code and the specification under the
    // name Notes.
    void BuildBaseSQL() override
    {
        // The test relies on this long character cast making Notes a memo column, as isMemo
        // confirms below.
        FBaseSQLStr = QStringLiteral("select PartNumber,cast(Specification as char(70000)) as Notes from wz");
    }
    // The prefixes show which hook formatted a cell.
    QString TextFieldText(const QString&, const QString& text) const override { return QStringLiteral("text:") + text; }
    QString MemoFieldText(const QString&, const QString& text) const override { return QStringLiteral("memo:") + text; }
};

TEST_F(ListWindowTest, TextColumnsAndMemoColumnsHaveTheirOwnDisplayHooks)
{
    // A window of its own, not the fixture's; unique_ptr destroys it when the test ends, before
    // TearDown.
    auto list = std::make_unique<MemoList>();
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    ListModel* model = list->Query1;
    ASSERT_GT(model->rowCount(), 0);
    const int memo = model->fieldIndex(QStringLiteral("Notes"));
    EXPECT_TRUE(model->isMemo(memo));
    EXPECT_FALSE(model->isMemo(model->fieldIndex(QStringLiteral("PartNumber"))));
    // Row 0 is P01, whose specification is "odd".
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("text:P01"));
    EXPECT_EQ(model->data(model->index(0, memo)).toString(), QStringLiteral("memo:odd"));
    // Memos are not searched (long texts, and no index could help).
    list->edtKeyWord->lineEdit()->setText(QStringLiteral("odd"));
    QTest::mouseClick(list->SpeedButton1, Qt::LeftButton);
    // Notes contains "odd" for half the rows, yet nothing matches, because the memo column is left
    // out of the search and no code contains "odd".
    EXPECT_EQ(model->totalRows(), 0);
}

TEST_F(ListWindowTest, NoTextIsCutShortInEitherLanguage)
{
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SCOPED_TRACE(language);
        // The language is set before the window is built, so the window opens in it.
        testenv::UseLanguage(QString::fromLatin1(language));
        open();
        EXPECT_EQ(testenv::TextsCutShort(window.get()), QStringList());
        if (QString::fromLatin1(language) == QLatin1String("ENGLISH"))
            EXPECT_EQ(window->BtnPrint->text(), QStringLiteral("Print"));
        SetListDialogHook([](QDialog& d) {
            auto& dialog = static_cast<TFrmSearch&>(d);
            // Shown and exposed first, so the dialog's widgets have their sizes before they are
            // measured.
            dialog.show();
            QTest::qWaitForWindowExposed(&dialog);
            EXPECT_EQ(testenv::TextsCutShort(&dialog), QStringList());
            // Reject closes the dialog without running a search.
            dialog.reject();
        });
        QTest::mouseClick(window->BtnSearch, Qt::LeftButton);
        // Closes the window before the next language.
        close();
    }
}

}  // namespace
