// The delivery-note window on real widgets, offscreen, against the demo company database: keys
// typed into the header editors and the line grid, the toolbar's actions and short cuts, and what
// the database holds afterwards.
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/data_module.h"
#include "core/db/script_runner.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/imp_stringgrid.h"
#include "shell/dbgrid_h.h"
#include "shell/input_query.h"
#include "shell/multilanguage.h"
#include "shell/paged_query_model.h"
#include "shell/selector_edit.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "vouchers/frame_selector.h"
#include "vouchers/numbering_dialog.h"
#include "vouchers/discount_chain_dialog.h"
#include "vouchers/item_picker.h"
#include "vouchers/delivery_note_window.h"
#include "vouchers/sort_dialog.h"
#include "vouchers/grid_search_bar.h"
#include "vouchers/voucher_pricing.h"
#include "vouchers/value_pickers.h"
#include "masterdata/dictionary_forms.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QPointer>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Part = TBaseVoucherForm::NotePart;

// Part numbers of demo-data items that the tests type into the line grid. The names and prices
// expected for them below are those of the demo database that SetUp loads, so changing that data
// changes these expectations.
const QString kScrew = QStringLiteral("0101000000001");
const QString kBolt = QStringLiteral("0101000000002");
const QString kWasher = QStringLiteral("0101000000003");
const QString kTapping = QStringLiteral("0101000000006");
const QString kSocket = QStringLiteral("0202000000002");  // customer 000001's price; a promotion from 100 up

// Runs `act` on the next modal window once it is up (the modal loop of the code under test is
// running then); `act` closes it.
void whenModal(std::function<void(QWidget*)> act)
{
    // The timer has no parent and deletes itself with deleteLater once it stops. whenModal
    // therefore returns at once and must be called before the step that opens the dialog: that
    // step blocks in the dialog's modal loop, and the timer fires inside that loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The counter lives in shared storage because the lambda is not mutable and captures by value,
    // so a plain captured int could not be counted up between timeouts.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        // Polls every 10 ms for up to 500 tries, about five seconds, before giving up. Until a
        // modal widget is up, each timeout returns without doing anything.
        if (!modal && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        // Gave up: `act` never runs. Whatever the caller expected the dialog to do then does not
        // happen, and the caller's own expectations report it.
        if (!modal)
            return;
        // The QPointer turns null if `act` deleted the dialog, so the reject check below never
        // touches a destroyed widget.
        QPointer<QWidget> guard(modal);
        // A failed ASSERT inside `act` only returns from the lambda. The dialog can then still be
        // open, which is why the visibility check follows.
        act(modal);
        // An answer that failed half-way must not leave the dialog open.
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
    // Started only after the connection is made, so the first timeout already carries the lambda.
    timer->start();
}

// Each test runs on a fresh demo company: five stored notes, the Simplified Chinese texts, an
// administrator allowed to draft and audit, and a fixed business date. The proposed number
// 202612130001 that many tests expect matches that date followed by 0001.
class FrmSaleTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // The demo data goes in before the window or the connection is touched, so every test
        // starts from the same five notes.
        loadDemoData();
        // The language is set and loaded before connecting, so every text the tests compare
        // through TextByKey is already in Simplified Chinese.
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        // The options go back to their defaults before connecting. bCopyVoucherTitle is cleared
        // afterwards; NewNotePricesItsLinesWithTheRatesItsHeaderShows sets it per case to cover
        // both ways.
        Options() = ProcessOptions{};
        ASSERT_TRUE(connectCompany());
        Options().bCopyVoucherTitle = false;
        // In test mode, message boxes are answered from ui::TestAnswers instead of waiting for a
        // person. The tests read the shown texts from `.shown` and queue replies in `.answers` and
        // `.messages`.
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        // A fixed business date keeps the proposed note numbers and the stored operator date
        // (2026-12-13 10:15:00, checked by the copy test) the same on every run.
        BusinessDate() = QDateTime(QDate(2026, 12, 13), QTime(10, 15, 0));
        CurrentUser() = RecUSER{};
        // RecUSER is reset first, so only the name and the two rights set here differ from its
        // defaults. Tests that need other rights change CurrentUser() before calling open().
        CurrentUser().UserName = QStringLiteral("Administrator");
        CurrentUser().DraftSellingBill = true;
        CurrentUser().KeepingAccountsOfSBill = true;
        // A dialog nobody answers fails the test instead of hanging it.
        watchdog = std::make_unique<QTimer>();
        // The watchdog polls every 100 ms. It records a modal window that stays up for more than
        // four seconds and rejects it if it is a QDialog. The test then goes on instead of
        // hanging, and TearDown fails it, naming the class and title.
        QObject::connect(watchdog.get(), &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Each change of the modal widget restarts the clock, so the four seconds count for
            // each dialog on its own, not from the start of the test.
            if (modal != lastModal) {
                lastModal = modal;
                modalSince.restart();
            } else if (modal && modalSince.elapsed() > 4000) {
                // Records the class name and title, so the failure message tells which dialog
                // nobody answered.
                unanswered << QString::fromLatin1(modal->metaObject()->className()) + u' ' + modal->windowTitle();
                // Only a QDialog can be rejected. Any other modal widget is only recorded and
                // stays up.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        // Polls every 100 ms. A watchdog tick can fall inside a test's own modal loop, because
        // timers still run there.
        watchdog->start(100);
        // Started here so elapsed() is valid before the first change of the modal widget is seen.
        modalSince.start();
    }
    // Teardown order matters. The watchdog goes first so it cannot fire while the window is
    // destroyed. The window goes before the global pickers, answers and the data module are reset,
    // because it may still use them while it closes.
    void TearDown() override
    {
        watchdog.reset();
        // Dialogs the watchdog had to reject fail the test here, after it ran to its end.
        EXPECT_TRUE(unanswered.isEmpty()) << unanswered.join(u'\n').toStdString();
        window.reset();
        // The picker hooks, the input-query answer and test mode are process-wide. They are
        // cleared so the next test of the program starts without them.
        TBaseVoucherForm::SetItemsPicker(nullptr);
        SetInputQueryAnswer(nullptr);
        ui::SetTestMode(false);
        SetDM(nullptr);
        Options() = ProcessOptions{};
        CurrentUser() = RecUSER{};
    }

    // Opens the delivery-note window; any window from an earlier call is destroyed by the reset.
    // `perLine` picks the variant with a tax rate per line. `command` is passed to the
    // constructor: with CMD::cmdADD the window opens already adding a new note, as the pricing
    // test checks.
    TFrmSale* open(bool perLine = false, CMD command = CMD::cmdNONE)
    {
        // The per-line window is built as a TFrmSale_multtaxrate but held as a TFrmSale, so every
        // helper works on both.
        window.reset(perLine ? new TFrmSale_multtaxrate(nullptr, command) : new TFrmSale(nullptr, command));
        // A fixed size keeps the column layout, and the cut-text check in the first test, the same
        // on every run.
        window->resize(1280, 720);
        window->show();
        // Offscreen there is no window manager to activate the window. It is activated by hand and
        // then awaited, so that key clicks reach the focus widget.
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window.get();
    }
    // A short cut as the user presses it where the focus is.
    void shortcut(int key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        // The key goes to the focus widget, as a real key press would. Which shortcut answers
        // therefore depends on where the focus is; the window is the fallback when nothing has the
        // focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), mods);
    }
    // Clicks the toolbar button that carries the action, as the operator would, instead of
    // triggering the action directly. Clicking a button whose action is disabled does nothing, so
    // such a click does not run the action.
    void click(QAction* action)
    {
        QWidget* button = nullptr;
        // If several tool buttons carry the action, the last one found is clicked.
        for (QToolButton* b : window->findChildren<QToolButton*>())
            if (b->defaultAction() == action)
                button = b;
        // Falls back to the button the toolbar made for the action when no tool button has it as
        // default action.
        if (!button)
            button = window->part<QToolBar>(Part::ToolBar)->widgetForAction(action);
        // A missing button stops the test and names the action's object name.
        ASSERT_NE(button, nullptr) << action->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Chooses an entry of a header selector by typing and Enter.
    void choose(QLineEdit* box, const QString& typed)
    {
        // insert() adds at the cursor and does not replace, so a box that already holds text keeps
        // it. The pricing test clears the customer box before choosing for this reason.
        box->setFocus();
        box->insert(typed);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Returns null while no cell editor is open. typeCell asserts that it exists; other callers
    // expect an editor to be open at that point.
    QLineEdit* editor() const { return window->lineGrid()->inplaceEditor(); }
    // After a dialog closed the window manager activates the window again; offscreen there is none.
    void reactivate()
    {
        // Activates the window only when nothing else is active, then waits until the window is
        // active.
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // After a dialog closed: the window is active again (offscreen there is no window manager to
    // activate it) and the cell editor has the focus.
    void backInTheGrid()
    {
        reactivate();
        // Waits up to two seconds, because the cell editor opens again only after the dialog's
        // modal loop has ended. The failure message names the widget that has the focus instead.
        EXPECT_TRUE(QTest::qWaitFor([this] { return editor() && editor()->hasFocus(); }, 2000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
    }
    // A click on a cell of the line grid, as the operator makes it.
    void clickCell(const char* field, int row)
    {
        // `row` counts lines from 1, as the grid's own row numbers do: row 0 is the title row, so
        // the model row is one less. Scrolling first makes visualRect valid for a cell that is off
        // screen.
        TImpStringgrid* g = window->lineGrid();
        const QModelIndex index = g->model()->index(row - 1, col(field));
        g->scrollTo(index);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
        // The asserts make sure the click landed on the asked cell before anything is typed into
        // it.
        ASSERT_EQ(g->currentCol(), col(field));
        ASSERT_EQ(g->currentRow(), row);
    }
    // Types into the open cell editor and presses Enter.
    void typeCell(const QString& text)
    {
        QLineEdit* e = editor();
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(e->hasFocus());
        // The cell's old text is selected so the typed text replaces it and is not appended.
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    QString cell(const char* field, int row) const
    {
        // Reads by field name and grid row. Row 1 is the first line, because row 0 holds the
        // titles.
        return window->lineGrid()->value(QLatin1String(field), row);
    }
    QString total(const char* lineField) const
    {
        // The totals grid has the same columns as the line grid; its row 1 holds the totals.
        return window->totalsGrid()->cell(window->colOf(QLatin1String(lineField)), 1);
    }
    int col(const char* field) const { return window->colOf(QLatin1String(field)); }
    QString text(const QString& sql) { auto rs = company.connection().query(sql); return rs.next() ? rs.text(0) : QStringLiteral("<none>"); }
    qint64 count(const QString& sql) { auto rs = company.connection().query(sql); return rs.next() ? rs.toInt64(0) : -1; }
    // The form in which test mode records a message: the information caption, '|', and the message
    // text. Expectations compare it with TestAnswers().shown.
    static QString shown(const QString& key) { return TextByKey(QStringLiteral("MTInformation")) + u'|' + StorageTextOf(key); }
    static QString StorageTextOf(const QString& key)
    {
        // Falls back to the key when the language has no text for it, so comparisons still hold
        // for a key without a translation.
        const QString t = TextByKey(key);
        return t.isEmpty() ? key : t;
    }
    // Starts a note for customer 000001 with tax rate 0.13.
    void startNote()
    {
        // Ctrl+N must put the window in add mode before the header is filled; otherwise the
        // selectors below would type into a browse window.
        shortcut(Qt::Key_N);
        ASSERT_EQ(window->session().status(), TEditStatus::desAdd);
        choose(window->part<TSelectorEdit>(Part::Customer), QStringLiteral("000001"));
        choose(window->part<TSelectorEdit>(Part::TaxRate), QStringLiteral("0.13"));
        // Ends with the focus in the line grid, so the next typeCell finds an open cell editor.
        window->lineGrid()->setFocus();
    }

    // Owned by the fixture, so TearDown can destroy the window before resetting the global hooks
    // it uses.
    std::unique_ptr<TFrmSale> window;
    std::unique_ptr<QTimer> watchdog;
    // The watchdog's memory of the last modal widget. A QPointer turns null when that widget is
    // destroyed, so a later dialog at the same address still counts as a change.
    QPointer<QWidget> lastModal;
    // Time since the modal widget last changed; the watchdog compares it with its four-second
    // limit.
    QElapsedTimer modalSince;
    // Dialogs the watchdog rejected, one entry each; TearDown fails the test when this is not
    // empty.
    QStringList unanswered;
};

}  // namespace

// The end-to-end path: a new note typed by keys, saved, and what the database holds compared with
// what the window showed.
TEST_F(FrmSaleTest, NewNoteTypedSavedAndStoredAsShown)
{
    Options().bqtyCRLF = true;
    TFrmSale* w = open();
    // The window opens on the last stored note.
    EXPECT_EQ(w->session().recordNo(), 4);
    EXPECT_EQ(w->snapshot().voucherNo, QStringLiteral("202612100001"));
    EXPECT_FALSE(w->Action_Next->isEnabled());
    EXPECT_TRUE(w->Action_Prior->isEnabled());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("送货单编制"));

    // Ctrl+N is pressed while the focus is wherever the window put it on opening.
    shortcut(Qt::Key_N);
    ASSERT_EQ(w->session().status(), TEditStatus::desAdd);
    // The proposed number is built for the business date 2026-12-13, the first note of that day.
    EXPECT_EQ(w->snapshot().voucherNo, QStringLiteral("202612130001"));
    EXPECT_TRUE(w->part<QLineEdit>(Part::NoteNumber)->hasFocus());
    EXPECT_EQ(w->snapshot().customer, QString());
    // A note that has not been audited shows the "notka" text in the audit-date field.
    EXPECT_EQ(w->snapshot().auditDate, StorageTextOf(QStringLiteral("notka")));
    EXPECT_FALSE(w->Action_Top->isEnabled());
    EXPECT_FALSE(w->Action_New->isEnabled());
    EXPECT_TRUE(w->Action_Save->isEnabled());

    // Choosing the customer also fills the delivery address from the customer's data.
    choose(w->part<TSelectorEdit>(Part::Customer), QStringLiteral("000001"));
    EXPECT_EQ(w->snapshot().customer, QStringLiteral("000001 - 上海宏达建材有限公司"));
    EXPECT_FALSE(w->snapshot().address.isEmpty());
    choose(w->part<TSelectorEdit>(Part::Salesman), QStringLiteral("0002"));
    EXPECT_TRUE(w->snapshot().salesman.startsWith(QStringLiteral("0002 - 王芳")));
    choose(w->part<TSelectorEdit>(Part::ShipType), QStringLiteral("快递"));
    choose(w->part<TSelectorEdit>(Part::WayOfSale), QStringLiteral("批发"));
    choose(w->part<TSelectorEdit>(Part::Currency), QStringLiteral("人民币"));
    w->part<QLineEdit>(Part::ExchangeRate)->setFocus();
    // The exchange rate box is a plain line edit and not a selector, so it is typed with key
    // clicks and confirmed with Enter.
    QTest::keyClicks(w->part<QLineEdit>(Part::ExchangeRate), QStringLiteral("1"));
    QTest::keyClick(w->part<QLineEdit>(Part::ExchangeRate), Qt::Key_Return);
    choose(w->part<TSelectorEdit>(Part::TaxRate), QStringLiteral("0.13"));
    // The header shows the tax rate as text; ParseNumberLenient reads it back as a number.
    EXPECT_DOUBLE_EQ(ParseNumberLenient(w->snapshot().taxRate), 0.13);

    w->lineGrid()->setFocus();
    // Line 1: a part of a name that several items have opens the picker with it; the second
    // item of the list is chosen with the keyboard.
    ASSERT_EQ(w->lineGrid()->currentCol(), col("PartNumber"));
    // Start values that cannot come from a real picker, so a picker that never opened shows up in
    // the expectations.
    QString pickerSearch;
    int pickerRows = -1;
    // Registered before Enter, because Enter on a name that several items share opens the picker
    // modally and blocks until it closes.
    whenModal([&](QWidget* modal) {
        auto* picker = qobject_cast<TFrmPickItems*>(modal);
        ASSERT_NE(picker, nullptr);
        pickerSearch = picker->searchEdit()->text();
        pickerRows = picker->model()->rowCount();
        // Down moves from the search box to the second row of the three items listed; Return
        // chooses it. The expectations show that it is kTapping.
        QTest::keyClick(picker->searchEdit(), Qt::Key_Down);
        QTest::keyClick(picker->searchEdit(), Qt::Key_Return);
    });
    // The editor is already open because the grid has the focus. The text is inserted and not
    // typed key by key.
    editor()->insert(QStringLiteral("螺丝"));
    QTest::keyClick(editor(), Qt::Key_Return);
    backInTheGrid();
    EXPECT_EQ(pickerSearch, QStringLiteral("螺丝"));
    EXPECT_EQ(pickerRows, 3);
    EXPECT_EQ(cell("PartNumber", 1), kTapping);
    EXPECT_EQ(cell("Name", 1), QStringLiteral("自攻螺丝"));
    EXPECT_EQ(w->lineGrid()->currentCol(), col("Quantity"));
    typeCell(QStringLiteral("100"));
    // Line 2, then a chain of discounts on it from the discount cell's button (Ctrl+Enter).
    ASSERT_EQ(w->lineGrid()->currentRow(), 2);
    typeCell(kBolt);
    typeCell(QStringLiteral("50"));
    clickCell("DR", 2);
    whenModal([](QWidget* modal) {
        auto* chain = qobject_cast<TFrmDRInput*>(modal);
        ASSERT_NE(chain, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(chain));
        // The first step is typed into column 0 of the chain grid and Tab goes to column 1 for the
        // second. The chain -10% then -20% gives 0.90 × 0.80 = 0.72, shown as 72.00 below.
        chain->stepGrid()->setFocus();
        // The cell editor opens as the grid takes the focus.
        ASSERT_TRUE(QTest::qWaitFor([chain] { return chain->stepGrid()->inplaceEditor() != nullptr; }, 2000));
        QTest::keyClicks(chain->stepGrid()->inplaceEditor(), QStringLiteral("-10"));
        QTest::keyClick(chain->stepGrid()->inplaceEditor(), Qt::Key_Tab);
        ASSERT_TRUE(QTest::qWaitFor([chain] { return chain->stepGrid()->inplaceEditor() && chain->stepGrid()->currentCol() == 1; }, 2000));
        QTest::keyClicks(chain->stepGrid()->inplaceEditor(), QStringLiteral("-20"));
        QTest::mouseClick(chain->m_okButton, Qt::LeftButton);
    });
    // Ctrl+Enter is the cell's button. It opens the chain dialog, which whenModal above answers.
    QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    backInTheGrid();
    EXPECT_EQ(cell("DR", 2), QStringLiteral("72.00"));
    EXPECT_EQ(cell("DRDesc", 2), QStringLiteral(" -10% -20%"));
    // Enter commits the rate. The line's amount, 50 × 0.60 = 30.00, loses 28% = 8.40 as discount
    // and leaves 21.60.
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(cell("DA", 2), QStringLiteral("8.40"));  // 28 % of 50 × 0.60
    EXPECT_EQ(cell("ActualAmount", 2), QStringLiteral("21.60"));
    // Line 3: the customer's price, then a quantity over the promotion's threshold of 100.
    clickCell("PartNumber", 3);
    typeCell(kSocket);
    // Without the promotion the customer's own price applies, and the line carries no '*' mark in
    // column 0.
    EXPECT_EQ(cell("SalePrice", 3), QStringLiteral("10.80"));
    EXPECT_FALSE(w->lineGrid()->cell(0, 3).startsWith(u'*'));
    // 120 exceeds the promotion's threshold of 100: the price drops to 9.80, column 0 gets the '*'
    // mark, and the amount is 120 × 9.80 = 1,176.00.
    typeCell(QStringLiteral("120"));
    EXPECT_EQ(cell("SalePrice", 3), QStringLiteral("9.80"));
    EXPECT_EQ(w->lineGrid()->cell(0, 3), QStringLiteral("*3"));
    EXPECT_EQ(cell("ActualAmount", 3), QStringLiteral("1,176.00"));
    EXPECT_EQ(w->lineGrid()->currentRow(), 4);

    EXPECT_EQ(cell("ActualAmount", 1), QStringLiteral("12.00"));
    EXPECT_EQ(total("Quantity"), QStringLiteral("270.00"));
    EXPECT_EQ(total("DA"), QStringLiteral("8.40"));
    EXPECT_EQ(total("ActualAmount"), QStringLiteral("1,209.60"));
    // The part-number column of the totals row shows the totals caption with a count in brackets.
    EXPECT_EQ(w->totalsGrid()->cell(col("PartNumber"), 1), QStringLiteral("合计(4)"));

    // What the window shows, header and lines, before saving.
    const char* lineFields[] = {"PartNumber", "Quantity", "SalePrice", "NoTaxSalePrice", "DR", "DRDesc",
                                "DA",         "NoTaxAmount", "Tax",   "ActualAmount"};
    // Each line's shown cells are joined with '|' into one text, in the same order as the stored
    // columns read below. The two sides are then compared as plain strings.
    QStringList shownLines;
    for (int r = 1; r <= 3; ++r) {
        // Column 0 holds the line number and the promotion mark, for example "*3"; the stored side
        // builds the same text from Promotioned and No.
        QStringList cells{w->lineGrid()->cell(0, r)};
        // A new line's rate reads "100" until the rate cell is edited; the storage keeps the number.
        for (const char* f : lineFields)
            cells << (qstrcmp(f, "DR") == 0 ? FormatNumber(ParseNumberLenient(cell(f, r)), NumberKind::DiscountRate)
                                            : cell(f, r));
        shownLines << cells.join(u'|');
    }
    // The totals are kept in the order of the xsdhz columns selected below.
    const QString shownTotals = QStringList{total("Quantity"), total("DA"), total("NoTaxAmount"), total("Tax"),
                                            total("ActualAmount")}
                                    .join(u'|');

    // The failure message lists every text shown, so the reason for a refused save is visible.
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    // Browse shows the title row and the three lines only.
    EXPECT_EQ(w->lineGrid()->rowCount(), 4);  // the trailing blank row is gone
    // Header fields joined with '|'. The tax rate comes from the lines, because the header window
    // keeps one rate for all of them, and trailing zeros are trimmed so a stored decimal such as
    // 0.1300 reads 0.13.
    EXPECT_EQ(text(QStringLiteral("select concat_ws('|',CustomerNO,Saler,ShipType,WayOfSale,Currency,Operator,TaxRate)"
                                  " from xsdhz h join (select VoucherNO, trim(trailing '0' from max(TaxRate)) TaxRate from xsd group by VoucherNO) l"
                                  " using (VoucherNO) where VoucherNO='202612130001'")),
              QStringLiteral("000001|0002|快递|批发|人民币|Administrator|0.13"));
    {
        auto rs = company.connection().query(QStringLiteral(
            "select TotalQuantity, TotalDA, NoTaxTotalAmount, TotalTax, TotalAmount from xsdhz where VoucherNO='202612130001'"));
        ASSERT_TRUE(rs.next());
        // The stored numbers are formatted with the same kinds the window uses, so they compare as
        // the texts the window showed.
        EXPECT_EQ(QStringList({FormatNumber(rs.toDouble(0), NumberKind::Quantity), FormatNumber(rs.toDouble(1), NumberKind::Amount),
                               FormatNumber(rs.toDouble(2), NumberKind::Amount), FormatNumber(rs.toDouble(3), NumberKind::Amount),
                               FormatNumber(rs.toDouble(4), NumberKind::Amount)})
                      .join(u'|'),
                  shownTotals);
    }
    {
        // ifnull keeps an unpromoted line's mark empty, so concat gives "1", "2" and "*3" as
        // column 0 showed them.
        auto rs = company.connection().query(QStringLiteral(
            "select concat(ifnull(Promotioned,''),No), PartNumber, Quantity, SalePrice, NoTaxSalePrice, DR, DRDesc, DA,"
            " NoTaxAmount, Tax, ActualAmount from xsd where VoucherNO='202612130001' order by No"));
        QStringList stored;
        while (rs.next())
            stored << QStringList{rs.text(0), rs.text(1), FormatNumber(rs.toDouble(2), NumberKind::Quantity),
                                  FormatNumber(rs.toDouble(3), NumberKind::Price), FormatNumber(rs.toDouble(4), NumberKind::Price),
                                  FormatNumber(rs.toDouble(5), NumberKind::DiscountRate), rs.text(6),
                                  FormatNumber(rs.toDouble(7), NumberKind::Amount), FormatNumber(rs.toDouble(8), NumberKind::Amount),
                                  FormatNumber(rs.toDouble(9), NumberKind::Amount), FormatNumber(rs.toDouble(10), NumberKind::Amount)}
                          .join(u'|');
        // Lines are compared in No order, which is the order the grid showed them.
        EXPECT_EQ(stored, shownLines);
    }

    // Lets pending layout events run, so the cut-text check measures the final geometry.
    QApplication::processEvents();
    // Known short: the delivery-address line (contact - address - telephones - e-mail) needs more
    // than its cell of the head's four columns at this window width; a wider box needs the head
    // laid out anew. Every other text of the window shows whole.
    QStringList cut = testenv::TextsCutShort(w);
    cut.removeIf([](const QString& entry) { return entry.startsWith(QLatin1String("EdtDhdz ")); });
    EXPECT_EQ(cut, QStringList());
    // A picture of the finished window is written into the scratch program folder; the check is
    // only that the save worked.
    EXPECT_TRUE(w->grab().save(folder.path() + QStringLiteral("frmsale.png")));
}

TEST_F(FrmSaleTest, AuditShowsWhoAndWhenAndRefusesEditingAfterwards)
{
    // Opens on 202612100001, the last stored note, which is not audited.
    TFrmSale* w = open();
    const QString no = QStringLiteral("202612100001");  // not audited yet
    ASSERT_EQ(w->snapshot().voucherNo, no);
    ASSERT_EQ(w->snapshot().auditDate, StorageTextOf(QStringLiteral("notka")));
    // Audit: the foot shows who and when; editing is refused afterwards.
    click(w->Action_KeepAccount);
    // Auditing writes the user's name into the foot and the audit date in place of the "notka"
    // text.
    EXPECT_EQ(w->snapshot().auditor, QStringLiteral("Administrator"));
    EXPECT_NE(w->snapshot().auditDate, StorageTextOf(QStringLiteral("notka")));
    // KAName set in xsdhz shows that the audit reached the database.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz where VoucherNO='%1' and KAName is not null").arg(no)), 1);
    // The focus is moved into the grid so Ctrl+E arrives the way the operator presses it.
    w->lineGrid()->setFocus();
    shortcut(Qt::Key_E);
    EXPECT_EQ(w->session().status(), TEditStatus::desBrow);
    // Edit stays in browse and tells why with the VoucherCannotBeModify message.
    EXPECT_TRUE(ui::TestAnswers().shown.contains(shown(QStringLiteral("VoucherCannotBeModify"))));
}

TEST_F(FrmSaleTest, MemoOfAnAuditedNoteChanges)
{
    TFrmSale* w = open();
    // Top shows the first stored note, which is the audited one.
    click(w->Action_Top);
    const QString no = QStringLiteral("202612010001");  // audited
    ASSERT_EQ(w->snapshot().voucherNo, no);
    ASSERT_TRUE(w->isKept());
    // Replaces the memo prompt's answer: the callback writes into the dialog's plain-text edit and
    // returns Accepted, as an operator pressing OK would.
    SetInputQueryAnswer([](QDialog* dialog) {
        auto* memo = dialog->findChild<QPlainTextEdit*>();
        EXPECT_NE(memo, nullptr);
        if (memo)
            memo->setPlainText(QStringLiteral("改过的备注 \"引号\""));
        // The text holds double quotes, so the stored memo must match it character for character.
        return int(QDialog::Accepted);
    });
    click(w->Action_memo);
    EXPECT_EQ(w->snapshot().memo, QStringLiteral("改过的备注 \"引号\""));
    // Changing the memo is allowed even though the note is audited; both the window and xsdhz show
    // the new text.
    EXPECT_EQ(text(QStringLiteral("select Memo from xsdhz where VoucherNO='%1'").arg(no)), QStringLiteral("改过的备注 \"引号\""));
}

TEST_F(FrmSaleTest, OffsetOfAnAuditedNoteIsANewNoteWithTheSameLines)
{
    TFrmSale* w = open();
    click(w->Action_Top);
    const QString no = QStringLiteral("202612010001");  // audited, customer 000001
    ASSERT_EQ(w->snapshot().voucherNo, no);
    // Offset: a new note with the same lines.
    click(w->Action_red);
    // The offset opens a new note in add mode with the next proposed number, not yet audited.
    ASSERT_EQ(w->session().status(), TEditStatus::desAdd);
    EXPECT_EQ(w->snapshot().voucherNo, QStringLiteral("202612130001"));
    EXPECT_EQ(w->snapshot().auditDate, StorageTextOf(QStringLiteral("notka")));
    w->lineGrid()->setFocus();
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    // The lines of a note as one text, joined in No order. The offset and the original note
    // compare equal only if every line matches.
    const QString linesOf = QStringLiteral(
        "select group_concat(concat_ws('|',No,PartNumber,Quantity,SalePrice,ActualAmount) order by No) from xsd where VoucherNO='%1'");
    EXPECT_EQ(text(linesOf.arg(QStringLiteral("202612130001"))), text(linesOf.arg(no)));
    // The new note is stored for the same customer and is not audited.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz where VoucherNO='202612130001' and KAName is null and CustomerNO='000001'")), 1);
}

TEST_F(FrmSaleTest, NavigationStepsThroughTheStoredNotes)
{
    TFrmSale* w = open();
    // Navigation over the five stored notes.
    const struct {
        // Each step names the action, the record number it leads to (from 0), the note shown
        // there, and whether Top/Prior and Next/Bottom are enabled afterwards. The two pairs are
        // always enabled together.
        QAction* action;
        qint64 position;
        const char* number;
        bool firstPrior, nextLast;
    } steps[] = {
        {w->Action_Top, 0, "202612010001", false, true},
        {w->Action_Next, 1, "202612030001", true, true},
        {w->Action_Prior, 0, "202612010001", false, true},
        {w->Action_Bottom, 4, "202612100001", true, false},
        {w->Action_Prior, 3, "202612080001", true, true},
        {w->Action_Next, 4, "202612100001", true, false},
    };
    // The steps run in order, and each starts from where the previous one left the window.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.number);
        click(s.action);
        EXPECT_EQ(w->session().recordNo(), s.position);
        EXPECT_EQ(w->snapshot().voucherNo, QLatin1String(s.number));
        EXPECT_EQ(w->Action_Top->isEnabled(), s.firstPrior);
        EXPECT_EQ(w->Action_Prior->isEnabled(), s.firstPrior);
        EXPECT_EQ(w->Action_Next->isEnabled(), s.nextLast);
        EXPECT_EQ(w->Action_Bottom->isEnabled(), s.nextLast);
    }
    // Top again, to check the first note's header, its three lines (the grid also counts its title
    // row) and its total.
    click(w->Action_Top);
    EXPECT_EQ(w->snapshot().customer, QStringLiteral("000001 - 上海宏达建材有限公司"));
    EXPECT_EQ(w->lineGrid()->rowCount(), 4);
    EXPECT_EQ(total("ActualAmount"), QStringLiteral("2,228.00"));
    EXPECT_EQ(w->snapshot().auditor, QStringLiteral("Administrator"));
}

TEST_F(FrmSaleTest, EnterConventionsOfFastEntry)
{
    // Each case sets the two Enter options and says where the cursor must be after a part number
    // and after a quantity. nullptr means no quantity is typed.
    const struct Case {
        const char* name;
        bool qtyCRLF, barcode;
        // After typing a part number and Enter: where the cursor is (field, row).
        const char* afterPart;
        int afterPartRow;
        // After typing a quantity there and Enter.
        const char* afterQty;
        int afterQtyRow;
    } cases[] = {
        {"plain", false, false, "Quantity", 1, "FCNoTaxSalePrice", 1},
        {"quantity Enter to the next line", true, false, "Quantity", 1, "PartNumber", 2},
        {"scanning", false, true, "PartNumber", 2, nullptr, 0},
    };
    // Each case opens a fresh window, so the options of the previous case have no effect on it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The options are set before open(), so the window starts with this case's settings.
        Options().bqtyCRLF = c.qtyCRLF;
        Options().bbarcode = c.barcode;
        TFrmSale* w = open();
        startNote();
        typeCell(kScrew);
        EXPECT_EQ(cell("Name", 1), QStringLiteral("螺丝钉"));
        // In the scanning case, Enter after a part number goes straight to the next line's part
        // number, so no quantity is typed there.
        EXPECT_EQ(w->lineGrid()->currentCol(), col(c.afterPart));
        EXPECT_EQ(w->lineGrid()->currentRow(), c.afterPartRow);
        // For the two cases with a quantity: a plain Enter goes on to the foreign-currency price
        // of the same line, and with bqtyCRLF it goes to the next line.
        if (c.afterQty) {
            typeCell(QStringLiteral("12"));
            EXPECT_EQ(cell("Quantity", 1), QStringLiteral("12.00"));
            EXPECT_EQ(w->lineGrid()->currentCol(), col(c.afterQty));
            EXPECT_EQ(w->lineGrid()->currentRow(), c.afterQtyRow);
        }
    }

    // A part number corrected in a filled cell moves on to the quantity even when scanning.
    Options().bbarcode = true;
    // Scanning stays on for this last part, to show that correcting a filled cell takes precedence
    // over it.
    TFrmSale* w = open();
    startNote();
    typeCell(kScrew);
    w->lineGrid()->setCurrentCell(col("PartNumber"), 1);
    typeCell(kBolt);
    EXPECT_EQ(cell("Name", 1), QStringLiteral("六角螺栓"));
    // Replacing a filled part number moves on to the quantity, even though scanning would
    // otherwise go to the next line.
    EXPECT_EQ(w->lineGrid()->currentCol(), col("Quantity"));
    EXPECT_EQ(w->lineGrid()->currentRow(), 1);
    // Number columns take number keys only.
    QTest::keyClicks(editor(), QStringLiteral("7x"));
    // The x is dropped and only the digit stays.
    EXPECT_EQ(editor()->text(), QStringLiteral("7"));
}

TEST_F(FrmSaleTest, EnterOnAnEmptyPartNumberPicksSeveralItems)
{
    // Where the cursor ends after the picker filled three lines: without scanning on the quantity
    // of the last filled line, with scanning on the part number of the blank line after it.
    const struct {
        bool barcode;
        const char* endField;
        int endRow;
    } cases[] = {{false, "Quantity", 3}, {true, "PartNumber", 4}};
    // The picker hook is replaced by one that returns three items without showing a window.
    TBaseVoucherForm::SetItemsPicker([](QWidget*, const QString&) { return QStringList{kScrew, kBolt, kWasher}; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.barcode);
        Options().bbarcode = c.barcode;
        TFrmSale* w = open();
        startNote();
        QTest::keyClick(editor(), Qt::Key_Return);
        EXPECT_EQ(cell("PartNumber", 1), kScrew);
        EXPECT_EQ(cell("PartNumber", 2), kBolt);
        EXPECT_EQ(cell("PartNumber", 3), kWasher);
        EXPECT_EQ(cell("Name", 2), QStringLiteral("六角螺栓"));
        EXPECT_EQ(w->lineGrid()->currentCol(), col(c.endField));
        EXPECT_EQ(w->lineGrid()->currentRow(), c.endRow);
    }
    // Nothing picked: Enter moves on as in any cell.
    TBaseVoucherForm::SetItemsPicker([](QWidget*, const QString&) { return QStringList{}; });
    // The empty picker runs in a fresh window without scanning. The window's last picker hook is
    // still the empty one.
    TFrmSale* w = open();
    startNote();
    // Enter goes on to the quantity and the part number stays empty.
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(w->lineGrid()->currentCol(), col("Quantity"));
    EXPECT_EQ(cell("PartNumber", 1), QString());
}

TEST_F(FrmSaleTest, SaveRefusalsKeepTheInputAndStoreNothing)
{
    // Each case leaves out one thing a save needs: the customer, the note number, or a line with
    // an item. The key names the message, and `balloon` says whether it is shown as a balloon or
    // as a message box.
    const struct {
        const char* name;
        bool customer, number, line;
        const char* key;
        bool balloon;
    } cases[] = {
        {"no customer", false, true, true, "CustomerCodeEmpty", true},
        {"no number", true, false, true, "VoucherNOEmpty", true},
        {"no line with an item", true, true, false, "RowEmpty", false},
    };
    // Each case starts in a fresh window with the recorded texts cleared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the message-box check sees only the texts of this case.
        ui::TestAnswers() = ui::Answers{};
        TFrmSale* w = open();
        shortcut(Qt::Key_N);
        if (c.customer)
            choose(w->part<TSelectorEdit>(Part::Customer), QStringLiteral("000001"));
        // The proposed number is cleared by hand to leave the number empty.
        if (!c.number)
            w->part<QLineEdit>(Part::NoteNumber)->clear();
        w->lineGrid()->setFocus();
        if (c.line) {
            typeCell(kScrew);
            typeCell(QStringLiteral("3"));
        }
        // Ctrl+S is pressed with the focus in the line grid.
        shortcut(Qt::Key_S);
        // The refused save leaves the window in add mode with the typed input in place.
        EXPECT_EQ(w->session().status(), TEditStatus::desAdd);
        if (c.balloon) {
            EXPECT_EQ(w->lastBalloon(), StorageTextOf(QLatin1String(c.key)));
        } else {
            EXPECT_TRUE(ui::TestAnswers().shown.contains(shown(QLatin1String(c.key))));
        }
        // The count stays at the five demo notes, so nothing of the refused note was written.
        EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz")), 5);
        if (c.line) {
            EXPECT_EQ(cell("PartNumber", 1), kScrew);
        }
        // Abandons the unsaved note before the next case opens a new window.
        w->Action_UndoExecute();
    }
}

TEST_F(FrmSaleTest, EditSavesOverTheStoredNoteAndUndoShowsItAgain)
{
    TFrmSale* w = open();
    // Prior from the last note shows 202612080001.
    click(w->Action_Prior);  // 202612080001, not audited
    ASSERT_EQ(w->snapshot().voucherNo, QStringLiteral("202612080001"));
    // The grid's row count includes the title row, so one less is the number of lines.
    const int lines = w->lineGrid()->rowCount() - 1;
    w->lineGrid()->setFocus();
    shortcut(Qt::Key_E);
    ASSERT_EQ(w->session().status(), TEditStatus::desEdit);
    // Edit adds a blank row for new lines, one more than in browse.
    EXPECT_EQ(w->lineGrid()->rowCount() - 1, lines + 1);  // a blank row to add lines
    const QString before = cell("Quantity", 1);
    w->lineGrid()->setFocus();
    w->lineGrid()->setCurrentCell(col("Quantity"), 1);
    // The quantity is shown as 7.00 once committed.
    typeCell(QStringLiteral("7"));
    EXPECT_EQ(cell("Quantity", 1), QStringLiteral("7.00"));
    // Undo leaves edit mode and shows the stored quantity again, with nothing written.
    w->Action_UndoExecute();
    EXPECT_EQ(w->session().status(), TEditStatus::desBrow);
    EXPECT_EQ(cell("Quantity", 1), before);

    // Ctrl+E again, this time to change and save.
    shortcut(Qt::Key_E);
    w->lineGrid()->setFocus();
    w->lineGrid()->setCurrentCell(col("Quantity"), 1);
    typeCell(QStringLiteral("7"));
    // Ctrl+S stores the change; the failure message lists the texts shown if the save is refused.
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    // Only the changed field differs in the stored line.
    EXPECT_EQ(text(QStringLiteral("select Quantity from xsd where VoucherNO='202612080001' and No=1")).toDouble(), 7);
    // The blank row for new lines is not stored: the note keeps its number of lines.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsd where VoucherNO='202612080001'")), lines);
    // The saved record can be edited and saved again.
    shortcut(Qt::Key_E);
    // A note saved from edit can be edited again.
    ASSERT_EQ(w->session().status(), TEditStatus::desEdit);
    // A second save with no change must still succeed and return to browse.
    shortcut(Qt::Key_S);
    EXPECT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
}

TEST_F(FrmSaleTest, CloseAsksWhileEditing)
{
    // The answer to the save question decides what happens on close. Cancel keeps the window with
    // nothing stored. No closes without storing. Yes stores a sixth note and closes.
    const struct {
        const char* name;
        ui::Answer answer;
        bool closed;
        qint64 notes;
    } cases[] = {
        {"cancel", ui::Answer::Cancel, false, 5},
        {"no", ui::Answer::No, true, 5},
        {"yes", ui::Answer::Yes, true, 6},
    };
    // Each case opens a fresh window and starts a new note with one line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFrmSale* w = open();
        startNote();
        typeCell(kScrew);
        // Cleared after the line is typed, so only the close's own question is recorded.
        ui::TestAnswers() = ui::Answers{};
        // Queues the reply to the save question.
        ui::TestAnswers().answers = {c.answer};
        w->close();
        // Exactly one question, the save question.
        EXPECT_EQ(ui::TestAnswers().shown, QStringList{shown(QStringLiteral("AskSave"))});
        EXPECT_EQ(!w->isVisible(), c.closed);
        // Five demo notes, six when the answer stored the new one.
        EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz")), c.notes);
    }
    // In browse nothing is asked.
    TFrmSale* w = open();
    // Cleared after opening, so the check below sees only what closing showed.
    ui::TestAnswers() = ui::Answers{};
    // The new window is in browse, so closing shows no question.
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty());
}

TEST_F(FrmSaleTest, DeleteAsksAndStepsToThePriorNote)
{
    // The shown note is 202612100001, the last and unaudited.
    TFrmSale* w = open();
    ASSERT_EQ(w->snapshot().voucherNo, QStringLiteral("202612100001"));
    // The delete confirmation is answered No, and all five notes stay.
    ui::TestAnswers().messages = {false};
    w->Action_DelExecute();
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz")), 5);
    // Yes this time: the header and its lines are gone.
    ui::TestAnswers().messages = {true};
    w->Action_DelExecute();
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz where VoucherNO='202612100001'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsd where VoucherNO='202612100001'")), 0);
    // After deleting, the window shows the note before it, at record 3.
    EXPECT_EQ(w->session().recordNo(), 3);
    EXPECT_EQ(w->snapshot().voucherNo, QStringLiteral("202612080001"));
    // An audited note is refused with the storage's reason.
    click(w->Action_Top);
    // The confirmation is answered Yes, but the audited note stays stored.
    ui::TestAnswers().messages = {true};
    w->Action_DelExecute();
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz where VoucherNO='202612010001'")), 1);
}

TEST_F(FrmSaleTest, NoStoredNotesNavigationStaysAtTheStart)
{
    // The lines are deleted before the headers, leaving the company without any note.
    company.connection().exec(QStringLiteral("delete from xsd"));
    company.connection().exec(QStringLiteral("delete from xsdhz"));
    TFrmSale* w = open();
    // With no notes the window disables the navigation actions. They are enabled by hand so each
    // trigger really runs against the empty list.
    for (QAction* a : {w->Action_Top, w->Action_Bottom, w->Action_Prior, w->Action_Next}) {
        // Enabled by hand, because a disabled action's trigger does nothing.
        a->setEnabled(true);
        a->trigger();
        // Position 0, no number, and a grid of only the title row and one blank row after every
        // action.
        EXPECT_EQ(w->session().recordNo(), 0);
        EXPECT_EQ(w->snapshot().voucherNo, QString());
        EXPECT_EQ(w->lineGrid()->rowCount(), 2);
    }
    // Edit without a shown note starts a new one.
    w->Action_EditExecute();
    // With no note shown, Edit falls back to a new note.
    EXPECT_EQ(w->session().status(), TEditStatus::desAdd);
}

TEST_F(FrmSaleTest, ColumnsOfBothWindowsAndPriceMasking)
{
    // Two rights for the first part: prices hidden and rates not editable.
    CurrentUser().HideSellingPrice = true;
    CurrentUser().NoEditDR = true;
    // Column indices are listed for both windows. The per-line window has one more column (35
    // against 34), and from index 15 on every index is one higher than in the header window.
    const struct {
        bool perLine;
        int columns;
        QList<int> readOnly, masked;
        QString section;
    } cases[] = {
        {false, 34, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 19, 22, 25, 26, 27, 28}, {15, 16, 17, 21, 22, 23}, QStringLiteral("FrmSale")},
        {true, 35, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 20, 23, 26, 27, 28, 29}, {16, 17, 18, 22, 23, 24},
         QStringLiteral("FrmSale_multtaxrate")},
    };
    // Each case opens the window type named by `perLine`.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        TFrmSale* w = open(c.perLine);
        // Section() names the window type: FrmSale, or FrmSale_multtaxrate for the per-line
        // window.
        EXPECT_EQ(w->Section(), c.section);
        // The totals grid has exactly the columns of the line grid.
        ASSERT_EQ(w->lineGrid()->colCount(), c.columns);
        EXPECT_EQ(w->totalsGrid()->colCount(), c.columns);
        EXPECT_EQ(w->lineGrid()->column(col("PartNumber")).FieldName, QStringLiteral("PartNumber"));
        // Indices of columns that are read-only whatever the rights.
        for (int i : c.readOnly)
            EXPECT_TRUE(w->lineGrid()->column(i).ReadOnly) << i;
        // Price and amount columns are shown with '*' because HideSellingPrice is set.
        for (int i : c.masked)
            EXPECT_EQ(w->lineGrid()->column(i).PasswordChar, QChar(u'*')) << i;
        // NoEditDR closes the rate and discount columns; the quantity stays editable.
        EXPECT_FALSE(w->lineGrid()->isColumnEditable(col("DR")));
        EXPECT_FALSE(w->lineGrid()->isColumnEditable(col("DA")));
        EXPECT_TRUE(w->lineGrid()->isColumnEditable(col("Quantity")));
        // The invoice amount in the header is hidden the same way.
        EXPECT_EQ(w->part<QLineEdit>(Part::InvoiceAmount)->echoMode(), QLineEdit::Password);
        // The header's tax-rate box is hidden only in the per-line window, where each line has its
        // own rate.
        EXPECT_EQ(w->part(Part::TaxRate)->parentWidget()->isHidden(), c.perLine);
        // The totals of the masked amounts are masked too; the quantity total is not.
        for (const char* f : {"NoTaxAmount", "Tax", "ActualAmount"}) {
            EXPECT_EQ(w->totalsGrid()->column(col(f)).PasswordChar, QChar(u'*')) << f;
            EXPECT_FALSE(w->totalsGrid()->cell(col(f), 1).isEmpty()) << f;
            // The total is computed, since its cell is not empty, and only shown masked: one '*'
            // for each character of the real text.
            EXPECT_EQ(w->totalsGrid()->shownText(col(f), 1), QString(w->totalsGrid()->cell(col(f), 1).size(), u'*')) << f;
        }
        // The quantity total is shown unmasked.
        EXPECT_EQ(w->totalsGrid()->shownText(col("Quantity"), 1), total("Quantity"));
    }

    // The price and amount cells cannot be entered with NoEditSalePrice, the discount cells with
    // NoEditDR; the quantity stays open.
    CurrentUser().HideSellingPrice = false;
    // The price rights and the discount rights each close only their own columns.
    const struct {
        bool noEditPrice, noEditDR;
        QStringList closed, open;
    } rights[] = {
        {true, false, {"FCNoTaxSalePrice", "SalePrice", "NoTaxSalePrice", "NoTaxAmount", "ActualAmount"}, {"DR", "DA", "Quantity"}},
        {false, true, {"DR", "DA"}, {"SalePrice", "NoTaxAmount", "ActualAmount", "Quantity"}},
    };
    // Each case opens a fresh window with the rights it sets.
    for (const auto& r : rights) {
        SCOPED_TRACE(r.noEditPrice);
        CurrentUser().NoEditSalePrice = r.noEditPrice;
        CurrentUser().NoEditDR = r.noEditDR;
        // open() comes after the rights are set, so the window reads this case's rights.
        TFrmSale* w = open();
        for (const QString& f : r.closed)
            EXPECT_FALSE(w->lineGrid()->isColumnEditable(w->colOf(f))) << f.toStdString();
        for (const QString& f : r.open)
            EXPECT_TRUE(w->lineGrid()->isColumnEditable(w->colOf(f))) << f.toStdString();
        // With HideSellingPrice off, the price column has no mask character.
        EXPECT_TRUE(w->lineGrid()->column(w->colOf(QStringLiteral("SalePrice"))).PasswordChar.isNull());
    }
}

TEST_F(FrmSaleTest, GridTitlesAndTotalsFollowALanguageSwitch)
{
    // Opens in Simplified Chinese, the fixture's language.
    TFrmSale* w = open();
    const int part = col("PartNumber");
    // Row 0 of the line grid holds the column titles as ordinary cells.
    EXPECT_EQ(w->lineGrid()->cell(part, 0), QStringLiteral("物品编号"));
    // The totals caption sits in column 1 of the totals row.
    EXPECT_TRUE(w->totalsGrid()->cell(1, 1).startsWith(QStringLiteral("合计"))) << w->totalsGrid()->cell(1, 1).toStdString();
    // Switches the language while the window stays open.
    SetCurrentLanguage(QStringLiteral("ENGLISH"));
    InitLanguage();
    // The notifier tells the open window to take the new texts, without reopening it.
    LanguageNotifier::instance().notify();
    EXPECT_EQ(w->lineGrid()->cell(part, 0), QStringLiteral("Part number"));
    // The header view of the grid is renamed as well as its title row.
    EXPECT_EQ(w->lineGrid()->horizontalHeaderItem(part)->text(), QStringLiteral("Part number"));
    EXPECT_TRUE(w->totalsGrid()->cell(1, 1).startsWith(QStringLiteral("Total"))) << w->totalsGrid()->cell(1, 1).toStdString();
    // Switches back to Simplified Chinese.
    SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    InitLanguage();
    LanguageNotifier::instance().notify();
    // The title follows the switch back.
    EXPECT_EQ(w->lineGrid()->cell(part, 0), QStringLiteral("物品编号"));
}

TEST_F(FrmSaleTest, PerLineTaxRateComesFromTheItemAndIsSaved)
{
    // The item master gives kBolt its own rate of 0.09, while kScrew's line shows 0.13 below. The
    // per-line window takes each line's rate from its item.
    company.connection().exec(QStringLiteral("update wz set TaxRate=0.09 where PartNumber='0101000000002'"));
    // open(true) gives the per-line window, where each line has its own rate.
    TFrmSale* w = open(true);
    shortcut(Qt::Key_N);
    choose(w->part<TSelectorEdit>(Part::Customer), QStringLiteral("000001"));
    w->lineGrid()->setFocus();
    typeCell(kScrew);
    typeCell(QStringLiteral("10"));
    w->lineGrid()->setCurrentCell(col("PartNumber"), 2);
    typeCell(kBolt);
    typeCell(QStringLiteral("10"));
    EXPECT_EQ(cell("TaxRate", 1), QStringLiteral("0.13"));
    EXPECT_EQ(cell("TaxRate", 2), QStringLiteral("0.09"));
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    // Trailing zeros are trimmed and the rates joined in No order, so the two rates compare as
    // "0.13,0.09".
    EXPECT_EQ(text(QStringLiteral("select group_concat(trim(trailing '0' from TaxRate) order by No) from xsd where VoucherNO='202612130001'")),
              QStringLiteral("0.13,0.09"));
}

TEST_F(FrmSaleTest, CopyStartsANewNoteFromTheShownOne)
{
    // A different user name, so the copy's operator can be told apart from the original's
    // Administrator.
    CurrentUser().UserName = QStringLiteral("operator2");
    TFrmSale* w = open();
    // Top shows the first note, which has an invoice.
    click(w->Action_Top);  // 202612010001: audited, with an invoice
    ASSERT_FALSE(w->snapshot().invoiceNo.isEmpty());
    // Copy opens a new note in add mode.
    click(w->Action_Copy);
    ASSERT_EQ(w->session().status(), TEditStatus::desAdd);
    // The copy gets the next proposed number, not the original's.
    EXPECT_EQ(w->snapshot().voucherNo, QStringLiteral("202612130001"));
    EXPECT_EQ(w->snapshot().operatorName, QStringLiteral("operator2"));
    // The operator date is the business date of SetUp.
    EXPECT_EQ(w->snapshot().operatDate, QStringLiteral("2026-12-13 10:15:00"));
    // The audit and the invoice number are not copied.
    EXPECT_EQ(w->snapshot().auditor, StorageTextOf(QStringLiteral("notka")));
    // The copy starts without an invoice number.
    EXPECT_EQ(w->snapshot().invoiceNo, QString());
    w->lineGrid()->setFocus();
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    // Lines as one text in No order, as in the offset test.
    const QString linesOf = QStringLiteral(
        "select group_concat(concat_ws('|',No,PartNumber,Quantity,SalePrice,ActualAmount) order by No) from xsd where VoucherNO='%1'");
    // The copy stores the same lines as the original.
    EXPECT_EQ(text(linesOf.arg(QStringLiteral("202612130001"))), text(linesOf.arg(QStringLiteral("202612010001"))));
    // ifnull turns missing values into '-', so "no audit" and "no invoice" show in the single
    // compared text.
    EXPECT_EQ(text(QStringLiteral("select concat_ws('|',CustomerNO,Operator,ifnull(KAName,'-'),ifnull(InvoiceNO,'-')) from xsdhz where VoucherNO='202612130001'")),
              QStringLiteral("000001|operator2|-|-"));
}

TEST_F(FrmSaleTest, GridSearchBarFindsNextAndPriorAndSaysWhenNothingIsFound)
{
    // Prices are masked, so the last step can check that masked cells are not searched.
    CurrentUser().HideSellingPrice = true;
    TFrmSale* w = open();  // 202612100001: 安全帽, 反光背心, 劳保手套
    // The search bar starts hidden.
    TGridSearchBar* bar = w->part<TGridSearchBar>(Part::SearchBar);
    EXPECT_TRUE(bar->isHidden());
    w->lineGrid()->setFocus();
    // Ctrl+F shows the bar with the focus in its text box; Next is disabled while the text is
    // empty.
    shortcut(Qt::Key_F);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->searchTextEdit()->hasFocus());
    // Next stays disabled until text is typed.
    EXPECT_FALSE(bar->nextButton()->isEnabled());
    // The three possible result notes, read in the current language.
    const QString endOfGrid = TextByKey(QStringLiteral("EndOfGrid")), beginOfGrid = TextByKey(QStringLiteral("BeginOfGrid"));
    const QString notFound = TextByKey(QStringLiteral("NotFound"));
    const struct {
        const char* name;
        QString typed;  // empty: the text stays
        bool caseSensitive;
        int key;        // Enter in the text, or a click on Next / Prior
        const char* field;
        int row;
        QString note;
    } steps[] = {
        {"next", QStringLiteral("0300"), false, Qt::Key_Return, "PartNumber", 2, QString()},
        {"next again", QString(), false, Qt::Key_Return, "PartNumber", 3, QString()},
        {"past the end", QString(), false, Qt::Key_Return, "PartNumber", 1, endOfGrid},
        {"prior past the beginning", QString(), false, Qt::Key_Up, "PartNumber", 3, beginOfGrid},
        {"case ignored", QStringLiteral("abs"), false, Qt::Key_Return, "Specification", 1, endOfGrid},
        {"case counts", QStringLiteral("abs"), true, Qt::Key_Return, nullptr, 0, notFound},
        {"masked prices are not searched", QStringLiteral("1,000"), false, Qt::Key_Return, nullptr, 0, notFound},
    };
    // Each step is traced by its name.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        // The case box is set on every step; an empty `typed` keeps the previous text.
        bar->caseSensitiveCheck()->setChecked(s.caseSensitive);
        // The text is typed only when the step gives one.
        if (!s.typed.isEmpty()) {
            bar->searchTextEdit()->setFocus();
            bar->searchTextEdit()->selectAll();
            QTest::keyClicks(bar->searchTextEdit(), s.typed);
        }
        // Next is enabled once the box holds text.
        EXPECT_TRUE(bar->nextButton()->isEnabled());
        // The cursor is remembered, so a failed search can be checked to leave it where it was.
        const int row = w->lineGrid()->currentRow(), column = w->lineGrid()->currentCol();
        // Return in the text box searches forward; otherwise the Prior button is clicked.
        if (s.key == Qt::Key_Return)
            QTest::keyClick(bar->searchTextEdit(), Qt::Key_Return);
        else
            QTest::mouseClick(bar->priorButton(), Qt::LeftButton);
        // The note is visible only when there is something to say.
        EXPECT_EQ(bar->resultNote()->isVisible(), !s.note.isEmpty());
        EXPECT_EQ(bar->resultNote()->text(), s.note);
        // The not-found state is shown exactly for the steps without a target field.
        EXPECT_EQ(bar->notFoundShown(), !s.field);
        // A hit moves the grid's cursor to the found cell and gives the grid the focus.
        if (s.field) {
            EXPECT_EQ(w->lineGrid()->currentCol(), col(s.field));
            EXPECT_EQ(w->lineGrid()->currentRow(), s.row);
            EXPECT_TRUE(w->lineGrid()->hasFocus());
        } else {
            // Nothing found: the cursor stays, the text is selected for another try.
            EXPECT_EQ(w->lineGrid()->currentRow(), row);
            // The column stays too.
            EXPECT_EQ(w->lineGrid()->currentCol(), column);
            EXPECT_TRUE(bar->searchTextEdit()->hasFocus());
            // The whole text is selected, so typing replaces it.
            EXPECT_EQ(bar->searchTextEdit()->selectedText(), bar->searchTextEdit()->text());
        }
    }
    // Emptying the text restores it; Escape closes the bar and not the window.
    bar->searchTextEdit()->clear();
    // Emptying the text clears the not-found state and the note, and disables Prior.
    EXPECT_FALSE(bar->notFoundShown());
    EXPECT_FALSE(bar->resultNote()->isVisible());
    // Prior is disabled once the box is empty.
    EXPECT_FALSE(bar->priorButton()->isEnabled());
    // Escape in the bar's text box hides the bar and not the window.
    QTest::keyClick(bar->searchTextEdit(), Qt::Key_Escape);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(FrmSaleTest, SortAndMoveRowsThenSaveInTheNewOrder)
{
    // Opens on the last note.
    TFrmSale* w = open();
    // The '*' marks the promoted line, which is the first of the three.
    click(w->Action_Prior);  // 202612080001: *0202000000002, 0202000000003, 0202000000004
    // Sort is offered only while the note is edited.
    EXPECT_FALSE(w->Action_Sort->isEnabled());
    w->lineGrid()->setFocus();
    shortcut(Qt::Key_E);
    ASSERT_EQ(w->session().status(), TEditStatus::desEdit);
    // Column 0 and the part number of every row after the titles, including the blank row, which
    // shows as "4 ".
    auto column0 = [&] {
        QStringList rows;
        // Every row after the title row, the blank one included.
        for (int r = 1; r < w->lineGrid()->rowCount(); ++r)
            rows << w->lineGrid()->cell(0, r) + u' ' + cell("PartNumber", r);
        return rows;
    };
    // Part number, descending; the blank row for new lines stays last.
    whenModal([](QWidget* modal) {
        // The sort dialog is answered from whenModal, because Action_Sort opens it modally.
        auto* sort = qobject_cast<TfrmSort*>(modal);
        ASSERT_NE(sort, nullptr);
        // The first key is chosen by its title text, with descending order.
        sort->keyCombo(0)->setCurrentIndex(sort->keyCombo(0)->findText(QStringLiteral("物品编号")));
        // The descending radio button of the first key.
        QTest::mouseClick(sort->descendingRadio(0), Qt::LeftButton);
        QTest::mouseClick(sort->m_okButton, Qt::LeftButton);
    });
    // Clicking Sort opens the dialog answered above.
    click(w->Action_Sort);
    // Offscreen, the window is activated again by hand after the dialog.
    reactivate();
    // The lines are numbered 1 to 3 again in their new order. The promotion mark travels with its
    // line, and the blank row stays last.
    EXPECT_EQ(column0(), (QStringList{"1 0202000000004", "2 0202000000003", "*3 0202000000002", "4 "}));
    // Cancelled, or without a first key: nothing moves.
    for (bool chooseKey : {false, true}) {
        // One round sets only the second key and presses OK, the other picks a first key and
        // cancels. Neither may change the order.
        whenModal([chooseKey](QWidget* modal) {
            auto* sort = qobject_cast<TfrmSort*>(modal);
            ASSERT_NE(sort, nullptr);
            // Picks a first key and then cancels.
            if (chooseKey) {
                sort->keyCombo(0)->setCurrentIndex(1);
                QTest::mouseClick(sort->m_cancelButton, Qt::LeftButton);
            } else {
                // A second key without a first one.
                sort->keyCombo(1)->setCurrentIndex(1);
                QTest::mouseClick(sort->m_okButton, Qt::LeftButton);
            }
        });
        // Sort again, answered by the round's whenModal.
        click(w->Action_Sort);
        reactivate();
        // The order after the first sort is unchanged.
        EXPECT_EQ(column0(), (QStringList{"1 0202000000004", "2 0202000000003", "*3 0202000000002", "4 "}));
    }

    clickCell("Quantity", 3);
    EXPECT_TRUE(w->Action_MoveUp->isEnabled());
    // Each move renumbers the lines, and the cursor follows its line.
    click(w->Action_MoveUp);
    EXPECT_EQ(column0(), (QStringList{"1 0202000000004", "*2 0202000000002", "3 0202000000003", "4 "}));
    EXPECT_EQ(w->lineGrid()->currentRow(), 2);
    click(w->Action_MoveUp);
    EXPECT_EQ(column0(), (QStringList{"*1 0202000000002", "2 0202000000004", "3 0202000000003", "4 "}));
    // Move up is disabled on the first line.
    EXPECT_FALSE(w->Action_MoveUp->isEnabled());
    click(w->Action_MoveDown);
    EXPECT_EQ(column0(), (QStringList{"1 0202000000004", "*2 0202000000002", "3 0202000000003", "4 "}));
    EXPECT_EQ(cell("Quantity", 2), QStringLiteral("120.00"));  // the cursor went with its line

    // Saving stores the lines in their new order; the failure message also shows the last balloon.
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString()
                                                  << w->lastBalloon().toStdString();
    // The stored No and promotion mark match what column 0 showed.
    EXPECT_EQ(text(QStringLiteral("select group_concat(concat(ifnull(Promotioned,''),No,' ',PartNumber) order by No separator ',')"
                                  " from xsd where VoucherNO='202612080001'")),
              QStringLiteral("1 0202000000004,*2 0202000000002,3 0202000000003"));
}

TEST_F(FrmSaleTest, FindShowsAStoredNoteByItsNumber)
{
    // Opens on the last note.
    TFrmSale* w = open();
    // The record position before any find.
    const qint64 position = w->session().recordNo();
    // The cases run in order. "cancelled" still shows the note found by the first case. The third
    // typed text holds quotes: it must be looked up as a literal number, find nothing, and be
    // repeated as typed in the message.
    const struct {
        const char* name;
        QString typed;
        bool ok;
        QString shownAfter;
        QString message;
    } cases[] = {
        {"a stored note", QStringLiteral(" 202612030001 "), true, QStringLiteral("202612030001"), QString()},
        {"cancelled", QStringLiteral("202612050001"), false, QStringLiteral("202612030001"), QString()},
        {"no such note", QStringLiteral("2026' or '1'='1"), true, QStringLiteral("202612030001"),
         shown(QStringLiteral("VoucherNumberNotFound")).replace(QStringLiteral("%s"), QStringLiteral("2026' or '1'='1"))},
    };
    // Each case clears the recorded texts and sets its own answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each case sees only its own message.
        ui::TestAnswers() = ui::Answers{};
        // The callback fills the prompt's line edit "Edit1" and returns Accepted or Rejected, as
        // pressing OK or Cancel would. It captures the case by reference, which holds because the
        // prompt runs within this loop round.
        SetInputQueryAnswer([&c](QDialog* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1"));
            EXPECT_NE(edit, nullptr);
            if (edit)
                edit->setText(c.typed);
            // Accepted or Rejected, as the case says.
            return int(c.ok ? QDialog::Accepted : QDialog::Rejected);
        });
        // Find opens the prompt that the callback answers.
        click(w->Action_Find);
        EXPECT_EQ(w->snapshot().voucherNo, c.shownAfter);
        // No message for a found or cancelled lookup; exactly the not-found message otherwise.
        EXPECT_EQ(ui::TestAnswers().shown, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
    // Showing a found note leaves the navigation position where it was.
    EXPECT_EQ(w->session().recordNo(), position);
    EXPECT_EQ(cell("PartNumber", 4), QStringLiteral("0102000000006"));
    // The note picker, once there is one, chooses instead of the prompt.
    TBaseVoucherForm::SetVoucherPicker([](QWidget*) { return QStringLiteral("202612050001"); });
    // With a note picker set, Find uses it instead of the prompt.
    click(w->Action_Find);
    // The hook is cleared right away, so later tests see none.
    TBaseVoucherForm::SetVoucherPicker(nullptr);
    EXPECT_EQ(w->snapshot().voucherNo, QStringLiteral("202612050001"));
}

// A lookup that fails is no "not found": the operator must learn that the database did not answer,
// not that the note does not exist.
TEST_F(FrmSaleTest, FindShowsTheDatabaseErrorInsteadOfNotFoundWhenTheLookupFails)
{
    // The shown note is remembered to check that a failed lookup keeps it.
    TFrmSale* w = open();
    const QString before = w->snapshot().voucherNo;
    // With the header table renamed, the lookup itself fails. MySQL reports a missing table as
    // error 1146.
    company.connection().exec(QStringLiteral("rename table xsdhz to xsdhz_away"));
    // Cleared so only the lookup's message is recorded.
    ui::TestAnswers() = ui::Answers{};
    // The prompt is answered with a number that does exist.
    SetInputQueryAnswer([](QDialog* dialog) {
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit1")))
            edit->setText(QStringLiteral("202612030001"));
        return int(QDialog::Accepted);
    });
    // Find runs against the renamed table.
    click(w->Action_Find);
    // The table gets its name back before any expectation, so a failing expectation cannot leave
    // the database without it for teardown.
    company.connection().exec(QStringLiteral("rename table xsdhz_away to xsdhz"));
    const QStringList shownTexts = ui::TestAnswers().shown;
    // Exactly one text was shown.
    ASSERT_EQ(shownTexts.size(), 1) << shownTexts.join(u'\n').toStdString();
    // The text shown is not the not-found message.
    EXPECT_NE(shownTexts[0],
              shown(QStringLiteral("VoucherNumberNotFound")).replace(QStringLiteral("%s"), QStringLiteral("202612030001")));
    // The text carries the database's error code after the caption separator.
    EXPECT_TRUE(shownTexts[0].contains(QStringLiteral("|ERROR 1146"))) << shownTexts[0].toStdString();
    // The window still shows the note it showed before.
    EXPECT_EQ(w->snapshot().voucherNo, before);
}

TEST_F(FrmSaleTest, EntriesWhoseWindowsAreMissingSaySo)
{
    // The two messages the cases expect besides the attachment one: not available, and no right.
    const QString notAvailable = shown(QStringLiteral("ModeNotAvailable"));
    const QString noRight = shown(QStringLiteral("NoRightPlsContactAdmin"));
    // Each case may take one right from the user, optionally starts editing, and triggers one
    // action that must answer with exactly one message.
    const struct {
        const char* name;
        bool editing;
        // Takes one right away from the user; null for cases that need none.
        void (*restrict)(RecUSER&);
        // A pointer to member names the action, so the table can be built before any window exists
        // and applied to each fresh one.
        QAction* TBaseVoucherForm::*action;
        QString message;
    } cases[] = {
        {"import without the right", true, [](RecUSER& u) { u.NoImporting = true; }, &TBaseVoucherForm::Action_Import, noRight},
        {"export without the right", false, [](RecUSER& u) { u.NoExporting = true; }, &TBaseVoucherForm::Action_Outport, noRight},
        {"invoice without the right", false, [](RecUSER& u) { u.Invoice = false; }, &TBaseVoucherForm::Action_Invoice, noRight},
        {"attachments while editing", true, nullptr, &TBaseVoucherForm::Action_Attachment, shown(QStringLiteral("qxbc"))},
        {"item properties", false, nullptr, &TBaseVoucherForm::MenuItem_ItemProperty, notAvailable},
    };
    // Each case opens a fresh window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rights are reset on every round, so each case sees only its own restriction.
        CurrentUser().NoImporting = CurrentUser().NoExporting = false;
        if (c.restrict)
            c.restrict(CurrentUser());
        TFrmSale* w = open();
        // Cases marked `editing` start a new note first and undo it at the end.
        if (c.editing)
            startNote();
        // Cleared after opening, so only the action's answer is recorded.
        ui::TestAnswers() = ui::Answers{};
        // Picks the case's action from the fresh window.
        QAction* action = w->*c.action;
        // The action is enabled: the refusal comes from its message, not from a disabled action.
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        // Exactly one message, the expected one.
        EXPECT_EQ(ui::TestAnswers().shown, QStringList{c.message});
        if (c.editing)
            w->Action_UndoExecute();
    }
}

TEST_F(FrmSaleTest, StylePanelSwitchesAreWrittenAndAStyleChangeOffersToReopen)
{
    // The style panel shows because the default options show it.
    TFrmSale* w = open();
    // Visible by default.
    ASSERT_TRUE(w->part<QWidget>(Part::StylePanel)->isVisible());
    // Four switches apply to this window; the warehouse, batch and match switches are hidden here.
    for (QCheckBox* b : {w->part<QCheckBox>(Part::MultiTaxRateSwitch), w->part<QCheckBox>(Part::ReverseDiscountSwitch), w->part<QCheckBox>(Part::BarcodeSwitch), w->part<QCheckBox>(Part::QtyEnterSwitch)})
        EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    // The switches that do not apply here stay hidden.
    for (QCheckBox* b : {w->part<QCheckBox>(Part::WarehouseSwitch), w->part<QCheckBox>(Part::BatchSwitch), w->part<QCheckBox>(Part::MatchWarehouseSwitch)})
        EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
    // The cases run in order on the same window. Each switch sets its option and writes its ini
    // key. Only the reverse-discount and per-line tax switches ask about changing the window
    // style. Answering No keeps the window, Yes closes it to reopen.
    const struct {
        const char* name;
        QCheckBox* box;
        const char* key;
        // Points into Options(), so the global flag itself is checked after the click.
        bool* option;
        QList<bool> answers;  // the question of the window style
        bool asked, closed;
    } cases[] = {
        {"bar codes", w->part<QCheckBox>(Part::BarcodeSwitch), "bbarcode", &Options().bbarcode, {}, false, false},
        {"quantity Enter", w->part<QCheckBox>(Part::QtyEnterSwitch), "bqtyCRLF", &Options().bqtyCRLF, {}, false, false},
        {"reverse discount, not now", w->part<QCheckBox>(Part::ReverseDiscountSwitch), "bdrat", &Options().bdrat, {false}, true, false},
        {"tax rate per line, reopen", w->part<QCheckBox>(Part::MultiTaxRateSwitch), "bmulttaxrate", &Options().bmulttaxrate, {true}, true, true},
    };
    // The cases run in order on the same window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TestAnswers() = ui::Answers{};
        // Queues the answer to the style question, if it is asked.
        ui::TestAnswers().messages = c.answers;
        // Every switch starts off.
        ASSERT_FALSE(c.box->isChecked());
        // A mouse click, as the operator makes it.
        QTest::mouseClick(c.box, Qt::LeftButton);
        // The click sets the global option.
        EXPECT_TRUE(*c.option);
        // Written under the [switch] section of the stock ini file.
        EXPECT_TRUE(IniReadBool(StockIniPath(), QStringLiteral("switch"), QLatin1String(c.key), false));
        // The style question is shown only for the two cases that change the window's layout.
        EXPECT_EQ(ui::TestAnswers().shown.contains(shown(QStringLiteral("SureUpdateVoucherStyle"))), c.asked);
        // Only the Yes answer of the last case closes the window.
        EXPECT_EQ(!w->isVisible(), c.closed);
    }
    // The option decides whether the panel is there; its close button hides it.
    Options().bShowUpdVoucherStylePanel = false;
    // With the option off, a fresh window opens without the panel.
    EXPECT_FALSE(open()->part(Part::StylePanel)->isVisible());
    Options().bShowUpdVoucherStylePanel = true;
    // A fresh window with the panel.
    w = open();
    // The new window reads bmulttaxrate, turned on by the last case, so its switch is checked even
    // though a header window was opened.
    EXPECT_TRUE(w->part<QCheckBox>(Part::MultiTaxRateSwitch)->isChecked());
    // The panel's close button hides it.
    QTest::mouseClick(w->part<QToolButton>(Part::StyleClose), Qt::LeftButton);
    EXPECT_FALSE(w->part<QWidget>(Part::StylePanel)->isVisible());
}

TEST_F(FrmSaleTest, DiscountChainInReverseModeAndThePartNumberButton)
{
    // Reverse mode: the rate cell holds the part taken off rather than the part charged.
    Options().bdrat = true;
    // Every search text the picker receives, in order.
    QStringList searches;
    TFrmSale* w = open();
    startNote();
    typeCell(kBolt);
    typeCell(QStringLiteral("50"));
    clickCell("DR", 1);
    whenModal([](QWidget* modal) {
        auto* chain = qobject_cast<TFrmDRInput*>(modal);
        ASSERT_NE(chain, nullptr);
        // setDRS hands the chain straight to the dialog, and accept() closes it with OK.
        chain->setDRS(QStringLiteral("-10% -20%"));
        chain->accept();
    });
    // Ctrl+Enter opens the chain dialog.
    QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    backInTheGrid();
    // With the reverse discount the cell holds the part taken off.
    EXPECT_EQ(cell("DR", 1), QStringLiteral("28.00"));
    // Enter commits the rate. The discount is 28% of 50 × 0.60 = 30.00, that is 8.40, leaving
    // 21.60, the same as in normal mode.
    QTest::keyClick(editor(), Qt::Key_Return);
    // The discount is the same as in normal mode.
    EXPECT_EQ(cell("DA", 1), QStringLiteral("8.40"));
    EXPECT_EQ(cell("ActualAmount", 1), QStringLiteral("21.60"));

    // The part-number button searches for the text in the cell; several chosen items fill the
    // lines from there on.
    TBaseVoucherForm::SetItemsPicker([&searches](QWidget*, const QString& search) {
        // Records each search text and returns two items.
        searches << search;
        return QStringList{kScrew, kWasher};
    });
    clickCell("PartNumber", 2);
    editor()->insert(QStringLiteral("垫"));
    QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    // The picker got exactly the cell's text.
    EXPECT_EQ(searches, QStringList{QStringLiteral("垫")});
    EXPECT_EQ(cell("PartNumber", 2), kScrew);
    EXPECT_EQ(cell("PartNumber", 3), kWasher);
    EXPECT_EQ(cell("Name", 3), QStringLiteral("平垫圈"));
    EXPECT_EQ(w->lineGrid()->currentCol(), col("Quantity"));
    EXPECT_EQ(w->lineGrid()->currentRow(), 3);
    // Tab after a text that is no part number: the first item takes the line, the others follow.
    clickCell("PartNumber", 4);
    editor()->insert(QStringLiteral("螺"));
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(searches.last(), QStringLiteral("螺"));
    EXPECT_EQ(cell("PartNumber", 4), kScrew);
    EXPECT_EQ(cell("PartNumber", 5), kWasher);
    // Seven rows: the title row, five lines and the blank row.
    EXPECT_EQ(w->lineGrid()->rowCount(), 7);  // and a blank row for the next line
    EXPECT_EQ(total("Quantity"), QStringLiteral("54.00"));
}

// A chain of -25 and -15 charges 63.75 per cent (63.749999… in binary): with one rate decimal the
// cell shows 63.8, as the amounts are rounded.
TEST_F(FrmSaleTest, DiscountChainRateRoundsItsHalfUp)
{
    // One decimal for discount rates.
    Options().FormatDRFloat = 1;
    open();
    startNote();
    typeCell(kBolt);
    typeCell(QStringLiteral("50"));
    clickCell("DR", 1);
    whenModal([](QWidget* modal) {
        auto* chain = qobject_cast<TFrmDRInput*>(modal);
        ASSERT_NE(chain, nullptr);
        // The two steps give 0.75 × 0.85 = 0.6375. The dialog is closed with accept().
        chain->setDRS(QStringLiteral("-25% -15%"));
        chain->accept();
    });
    // Ctrl+Enter opens the chain dialog.
    QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    backInTheGrid();
    // 63.75 rounds half up to 63.8 at one decimal.
    EXPECT_EQ(cell("DR", 1), QStringLiteral("63.8"));
}

// New starts from what the header shows. After a note at tax rate 0.13 and exchange rate 6.5 a new
// note with an empty header prices its lines without tax and without an exchange rate, whether
// New is pressed or the window opens with a new note (bAutoNewVoucher); with the header copied the
// copied rates count. What is stored is what the lines show.
TEST_F(FrmSaleTest, NewNotePricesItsLinesWithTheRatesItsHeaderShows)
{
    // At 22.00 each, ten helmets come to 220.00 including tax.
    const QString kHelmet = QStringLiteral("0300000000002");  // selling price 22.00
    db::Connection& c = company.connection();
    // An exchange rate of 6.5 on the last note, which a copied header takes over.
    c.exec(QStringLiteral("update xsdhz set ExchangeRate=6.5 where VoucherNO='202612100001'"));
    // Customer 000001 gets a foreign-currency price of 2 for washers. With the copied rate of 6.5
    // it shows as a no-tax price of 13.00 (2 × 6.5); with no exchange rate it shows 0.00.
    c.exec(QStringLiteral("insert into cus_wz (CustomerNO, PartNumber, FCSalePrice, SalePrice, ProfitRate)"
                          " values ('000001', '%1', 2, 0, 0)")
               .arg(kWasher));
    // Empty header: no tax, so the no-tax amount is the whole 220.00. Copied header: the expected
    // values fit a no-tax price of 22.00 / 1.13 ≈ 19.47, times 10 = 194.70, and a tax of 194.70 ×
    // 0.13 ≈ 25.31.
    const struct {
        const char* name;
        bool copyTitle;
        CMD command;
        const char* headerTaxRate;
        const char* noTaxAmount, *tax, *washerNoTaxPrice;
        double storedTaxRate, storedTax;
    } cases[] = {
        {"empty header, New", false, CMD::cmdNONE, "", "220.00", "0.00", "0.00", 0, 0},
        {"empty header, opened with a new note", false, CMD::cmdADD, "", "220.00", "0.00", "0.00", 0, 0},
        {"copied header, New", true, CMD::cmdNONE, "0.13", "194.70", "25.31", "13.00", 0.13, 25.31},
        {"copied header, opened with a new note", true, CMD::cmdADD, "0.13", "194.70", "25.31", "13.00", 0.13, 25.31},
    };
    // Each case opens a fresh window.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Set before open(), since opening with CMD::cmdADD starts the note at once.
        Options().bCopyVoucherTitle = k.copyTitle;
        // CMD::cmdADD opens straight into a new note; CMD::cmdNONE opens on the last note.
        TFrmSale* w = open(false, k.command);
        // Without a command, the window first shows the last note with its rate of 6.5, and New is
        // pressed from there.
        if (k.command == CMD::cmdNONE) {
            ASSERT_EQ(w->snapshot().voucherNo, QStringLiteral("202612100001"));
            ASSERT_DOUBLE_EQ(ParseNumberLenient(w->snapshot().exchangeRate), 6.5);
            w->lineGrid()->setFocus();
            // New is pressed from the last note.
            shortcut(Qt::Key_N);
        }
        ASSERT_EQ(w->session().status(), TEditStatus::desAdd);
        EXPECT_EQ(w->snapshot().taxRate, QLatin1String(k.headerTaxRate));
        // choose() inserts rather than replaces, so a copied customer is cleared first.
        w->part<TSelectorEdit>(Part::Customer)->clear();
        // The customer is chosen again.
        choose(w->part<TSelectorEdit>(Part::Customer), QStringLiteral("000001"));
        w->lineGrid()->setFocus();
        typeCell(kHelmet);
        typeCell(QStringLiteral("10"));
        clickCell("PartNumber", 2);
        typeCell(kWasher);
        // The amount including tax is the same in every case: 10 × 22.00.
        EXPECT_EQ(cell("ActualAmount", 1), QStringLiteral("220.00"));
        // The no-tax amount and tax of the case.
        EXPECT_EQ(cell("NoTaxAmount", 1), QLatin1String(k.noTaxAmount));
        EXPECT_EQ(cell("Tax", 1), QLatin1String(k.tax));
        // The washer's no-tax price follows the exchange rate the header shows.
        EXPECT_EQ(cell("NoTaxSalePrice", 2), QLatin1String(k.washerNoTaxPrice));
        const QString number = w->snapshot().voucherNo;
        // The number is taken before saving, for the query below.
        shortcut(Qt::Key_S);
        ASSERT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
        auto rs = c.query(QStringLiteral("select TaxRate, Tax from xsd where VoucherNO='%1' and No=1").arg(number));
        ASSERT_TRUE(rs.next());
        EXPECT_DOUBLE_EQ(rs.toDouble(0), k.storedTaxRate);
        EXPECT_DOUBLE_EQ(rs.toDouble(1), k.storedTax);
        // The new note is deleted, so the next case proposes and stores the same number again.
        c.exec(QStringLiteral("delete from xsd where VoucherNO='%1'").arg(number));
        c.exec(QStringLiteral("delete from xsdhz where VoucherNO='%1'").arg(number));
    }
}

// A note window reads and writes its discount rates in the mode it was opened with, also after
// the reverse-discount setting was switched while it is open (the switch asks to reopen the
// window; the operator declines): stepping through the notes, a new line's rate, the rule of the
// rate cell and the rates stored on saving stay those of the opening mode.
TEST_F(FrmSaleTest, ANoteWindowKeepsTheDiscountModeItWasOpenedWith)
{
    const struct {
        bool openedReverse;
        const char* shownRate;  // line 2 of 202612100001, stored at 95
        const char* tenOff;
        const char* newLineRate;
        const char* chainRate;  // the discount chain "-10%" on line 3
    } cases[] = {{false, "95.00", "90", "100", "90.00"}, {true, "5.00", "10", "", "10.00"}};
    // One round per mode the window is opened in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.openedReverse);
        // Set before open(), so it is the mode the window opens with.
        Options().bdrat = c.openedReverse;
        TFrmSale* w = open();
        ASSERT_EQ(w->snapshot().voucherNo, QStringLiteral("202612100001"));
        EXPECT_EQ(cell("DR", 2), QLatin1String(c.shownRate));
        ui::TestAnswers() = ui::Answers{};
        // The style question is answered No, so the window stays open.
        ui::TestAnswers().messages = {false};
        // Flips the global option while the window is open.
        QTest::mouseClick(w->part<QCheckBox>(Part::ReverseDiscountSwitch), Qt::LeftButton);
        // The option has flipped, yet the window stays open and, as checked below, keeps its
        // opening mode.
        ASSERT_EQ(Options().bdrat, !c.openedReverse);
        ASSERT_TRUE(w->isVisible());

        // Prior then Next reloads the note under the flipped option.
        click(w->Action_Prior);
        // Back to the note under test.
        click(w->Action_Next);
        ASSERT_EQ(w->snapshot().voucherNo, QStringLiteral("202612100001"));
        // The reloaded rates are still shown in the opening mode.
        EXPECT_EQ(cell("DR", 2), QLatin1String(c.shownRate));
        w->lineGrid()->setFocus();
        shortcut(Qt::Key_E);
        ASSERT_EQ(w->session().status(), TEditStatus::desEdit);
        clickCell("DR", 1);
        // Ten per cent off, written in the window's mode.
        typeCell(QLatin1String(c.tenOff));
        // 50 × 20.00 = 1,000.00; ten per cent of that is 100.00, leaving 900.00.
        EXPECT_EQ(cell("DA", 1), QStringLiteral("100.00"));  // ten per cent of 50 × 20.00
        EXPECT_EQ(cell("ActualAmount", 1), QStringLiteral("900.00"));
        // The discount-chain button writes the rate in the window's mode too.
        clickCell("DR", 3);
        // The chain dialog is answered from whenModal.
        whenModal([](QWidget* modal) {
            auto* chain = qobject_cast<TFrmDRInput*>(modal);
            ASSERT_NE(chain, nullptr);
            chain->setDRS(QStringLiteral("-10%"));
            chain->accept();
        });
        QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
        backInTheGrid();
        // The chain's rate is written in the window's mode.
        EXPECT_EQ(cell("DR", 3), QLatin1String(c.chainRate));
        QTest::keyClick(editor(), Qt::Key_Return);
        // 240 × 2.20 = 528.00; ten per cent is 52.80.
        EXPECT_EQ(cell("DA", 3), QStringLiteral("52.80"));  // ten per cent of 240 × 2.20
        clickCell("PartNumber", 4);
        typeCell(kScrew);
        // A new line starts with the opening mode's rate.
        EXPECT_EQ(cell("DR", 4), QLatin1String(c.newLineRate));
        shortcut(Qt::Key_S);
        ASSERT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
        // The stored rates are the same in both modes: 90, the untouched 95, 90 from the chain,
        // and 100 for the new line.
        EXPECT_EQ(text(QStringLiteral("select group_concat(concat(No,':',round(DR)) order by No) from xsd"
                                      " where VoucherNO='202612100001'")),
                  QStringLiteral("1:90,2:95,3:90,4:100"));
        // After saving, the window still shows the opening mode.
        EXPECT_EQ(cell("DR", 2), QLatin1String(c.shownRate));
        // The next test round starts from the demo note again.
        db::ScriptRunner(company.connection()).runFile(testenv::ResourcesDir() + QStringLiteral("demo/demo_data.sql"));
    }
}

// Leaving the part-number cell with a text that is no item and choosing nothing in the picker puts
// the line's code back, as Enter does: the line keeps its item and is saved with it.
TEST_F(FrmSaleTest, LeavingAnUnknownPartNumberWithNothingPickedPutsTheCodeBack)
{
    // Every search text the picker receives.
    QStringList searches;
    // A picker that chooses nothing.
    TBaseVoucherForm::SetItemsPicker([&searches](QWidget*, const QString& search) {
        searches << search;
        return QStringList{};
    });
    // The ways of leaving the cell: Tab, and a click on another cell.
    const struct {
        const char* name;
        std::function<void()> leave;
    } cases[] = {
        {"Tab", [this] { QTest::keyClick(editor(), Qt::Key_Tab); }},
        {"a click on another cell", [this] { clickCell("Memo", 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each way of leaving.
        searches.clear();
        // Each way starts in a fresh window.
        TFrmSale* w = open();
        startNote();
        typeCell(kScrew);
        typeCell(QStringLiteral("3"));
        // Remembered to check that the line's amount survives.
        const QString amount = cell("ActualAmount", 1);
        clickCell("PartNumber", 1);
        editor()->selectAll();
        // The item's code is replaced by a text that matches no item.
        QTest::keyClicks(editor(), QStringLiteral("no such item"));
        // Leaving the cell runs the search.
        c.leave();
        // The picker was asked exactly once, with the typed text.
        EXPECT_EQ(searches, QStringList{QStringLiteral("no such item")});
        // The line's code, name, quantity and amount are back as they were.
        EXPECT_EQ(cell("PartNumber", 1), kScrew);
        EXPECT_EQ(cell("Name", 1), QStringLiteral("螺丝钉"));
        EXPECT_EQ(cell("Quantity", 1), QStringLiteral("3.00"));
        EXPECT_EQ(cell("ActualAmount", 1), amount);
        const QString number = w->snapshot().voucherNo;
        shortcut(Qt::Key_S);
        ASSERT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
        // The line is saved with the item it had.
        EXPECT_EQ(text(QStringLiteral("select group_concat(PartNumber) from xsd where VoucherNO='%1'").arg(number)), kScrew);
    }
}

// With bAutoShowHideByItem the attribute columns are hidden for a new note and each shows as soon
// as an entered item fills it (a size or weight with its total column, also when the column itself
// was already shown), whether the item is typed or chosen in the picker; the totals row follows.
TEST_F(FrmSaleTest, AttributeColumnsShowAsSoonAsAnEnteredItemFillsThem)
{
    // The item master is changed so each item fills different attribute columns.
    db::Connection& c = company.connection();
    // The screw and the bolt get zero weights, so their weight columns stay empty.
    c.exec(QStringLiteral("update wz set GrossWeight=0, NetWeight=0 where PartNumber in ('%1','%2')").arg(kScrew, kBolt));
    // The bolt gets a description and a size.
    c.exec(QStringLiteral("update wz set description1='镀锌', CSize=0.5 where PartNumber='%1'").arg(kBolt));
    // The washer gets only a size.
    c.exec(QStringLiteral("update wz set GrossWeight=0, NetWeight=0, BSize=0.2 where PartNumber='%1'").arg(kWasher));
    // The tapping screw gets a net weight and zero sizes.
    c.exec(QStringLiteral("update wz set GrossWeight=0, NetWeight=0.01, CSize=0, BSize=0 where PartNumber='%1'").arg(kTapping));
    // Every picker search returns the washer.
    TBaseVoucherForm::SetItemsPicker([](QWidget*, const QString&) { return QStringList{kWasher}; });
    // The attribute columns and their total columns. They are listed in column order, because the
    // shown list below is gathered in this order and compared with a list sorted by column.
    const char* attributes[] = {"Description1", "Description2", "Description3", "CSize",        "BSize",      "GrossWeight",
                                "NetWeight",    "ProducingArea", "TCSize",      "TBSize",       "TGrossWeight", "TNetWeight"};
    // One window for all steps, so each step adds to what is already shown.
    TFrmSale* w = open();
    startNote();
    const struct {
        const QString part;
        bool picked;            // chosen in the picker for a typed text
        const char* shownBefore;  // a column the operator had shown already (its total stays hidden)
        QStringList shown;
    } steps[] = {
        {kScrew, false, nullptr, {QStringLiteral("ProducingArea")}},
        {kBolt, false, nullptr, {QStringLiteral("ProducingArea"), QStringLiteral("Description1"), QStringLiteral("CSize"), QStringLiteral("TCSize")}},
        {kWasher, true, nullptr,
         {QStringLiteral("ProducingArea"), QStringLiteral("Description1"), QStringLiteral("CSize"), QStringLiteral("TCSize"),
          QStringLiteral("BSize"), QStringLiteral("TBSize")}},
        {kTapping, false, "NetWeight",
         {QStringLiteral("ProducingArea"), QStringLiteral("Description1"), QStringLiteral("CSize"), QStringLiteral("TCSize"),
          QStringLiteral("BSize"), QStringLiteral("TBSize"), QStringLiteral("NetWeight"), QStringLiteral("TNetWeight")}},
    };
    // The shown attribute columns before any line is entered.
    QStringList shownAtStart;
    // A column counts as shown when its width is above zero.
    for (const char* a : attributes)
        if (w->lineGrid()->colWidth(col(a)) > 0)
            shownAtStart << QLatin1String(a);
    // With bAutoShowHideByItem a new note starts with every attribute column hidden.
    EXPECT_EQ(shownAtStart, QStringList{});
    // Each step fills the next line.
    int row = 1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.part.toStdString());
        // The operator widens the column in both grids before the item is entered.
        if (step.shownBefore) {
            // A width of 70 stands for the operator having shown the column.
            w->lineGrid()->setColWidth(col(step.shownBefore), 70);
            w->totalsGrid()->setColWidth(col(step.shownBefore), 70);
        }
        // The line is counted up after the click.
        clickCell("PartNumber", row++);
        // The picked step types a text and chooses through the picker.
        if (step.picked) {
            editor()->selectAll();
            editor()->insert(QStringLiteral("垫"));
            QTest::keyClick(editor(), Qt::Key_Return);
            // The picker put the washer on the line.
            ASSERT_EQ(cell("PartNumber", row - 1), step.part);
        } else {
            typeCell(step.part);
        }
        // The attribute columns shown after this step.
        QStringList shown;
        for (const char* a : attributes) {
            if (w->lineGrid()->colWidth(col(a)) > 0)
                shown << QLatin1String(a);
            // The totals grid hides and shows the same columns as the line grid.
            EXPECT_EQ(w->totalsGrid()->colWidth(col(a)), w->lineGrid()->colWidth(col(a))) << a;
        }
        // The expected list is sorted into column order before comparing.
        QStringList expected = step.shown;
        // Sorts by column index, the order in which the loop above gathered the shown columns.
        std::sort(expected.begin(), expected.end(), [&](const QString& x, const QString& y) {
            return col(x.toLatin1().constData()) < col(y.toLatin1().constData());
        });
        // Shown after this step are exactly the expected columns.
        EXPECT_EQ(shown, expected);
    }
}

// When the focus leaves the line grid, the cell being edited is finished: its text is taken, the
// rule of its column runs and the totals follow, while the focus stays where the operator put it;
// whether he went on in the window's header, in a box of the main window's bars (a widget of the
// same top-level window outside the note window) or in another window.
TEST_F(FrmSaleTest, LeavingTheGridFinishesTheCellBeingEdited)
{
    // Each case leaves a different cell unfinished. The expected totals fit one piece for each
    // line without a typed quantity: 12 screws come to 1.20, and one screw plus one bolt come to
    // 2.00 pieces and 0.70.
    const struct {
        const char* name;
        const char* field;
        int row;
        QString typed;
        const char* checkedField;
        const char* checked;
        const char* totalQuantity;
        const char* totalAmount;
    } cases[] = {
        {"quantity", "Quantity", 1, QStringLiteral("12"), "Quantity", "12.00", "12.00", "1.20"},
        {"part number", "PartNumber", 2, kBolt, "Name", "六角螺栓", "2.00", "0.70"},
    };
    // Where the focus goes when it leaves the grid.
    enum class To { HeaderEditor, BarOutsideTheWindow, AnotherWindow };
    // Each case is run with each destination.
    const std::pair<To, const char*> destinations[] = {
        {To::HeaderEditor, "a header editor"},
        {To::BarOutsideTheWindow, "a box outside the note window"},
        {To::AnotherWindow, "another window"},
    };
    // Every case with every destination.
    for (const auto& c : cases)
        for (const auto& [to, where] : destinations) {
            SCOPED_TRACE(std::string(c.name) + " to " + where);
            // The host plays a main window with a bar. It is declared before the window is
            // embedded, and `other` plays a separate top-level window.
            QWidget host;
            // The bar sits in the host's layout.
            auto* rows = new QVBoxLayout(&host);
            auto* bar = new QLineEdit(&host);
            bar->setObjectName(QStringLiteral("bar"));
            rows->addWidget(bar);
            // A separate top-level window.
            QLineEdit other;
            other.setObjectName(QStringLiteral("other"));
            // A fresh window for each combination.
            TFrmSale* w = open();
            // The host goes first; the window is the fixture's to delete.
            const auto unembed = qScopeGuard([this] {
                // The guard is declared after `host`, so it runs before `host` is destroyed and
                // takes the window out first. Otherwise the host would delete the window that the
                // fixture's unique_ptr still owns.
                if (window && window->parentWidget())
                    window->setParent(nullptr);
            });
            // Only the bar destination embeds the window in the host.
            if (to == To::BarOutsideTheWindow) {
                // Adding the window to the host's layout makes the host its parent.
                rows->addWidget(w);
                host.resize(1280, 760);
                host.show();
                // The embedded window is shown with its host.
                w->show();
                // The host is now the active top-level window.
                QApplication::setActiveWindow(&host);
                ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
                // The focus goes back into the grid inside the host.
                w->lineGrid()->setFocus();
            }
            // The case's line is filled.
            startNote();
            typeCell(kScrew);
            // The cell is opened and typed into without Enter, so it is still being edited when
            // the focus leaves.
            clickCell(c.field, c.row);
            // The old text is selected so the typed text replaces it.
            editor()->selectAll();
            // Typed without Enter.
            QTest::keyClicks(editor(), c.typed);
            QWidget* target = nullptr;
            // Moves the focus to the destination.
            switch (to) {
            // A click on the header's contract box.
            case To::HeaderEditor:
                target = w->part<QLineEdit>(Part::ContractNo);
                QTest::mouseClick(target, Qt::LeftButton);
                break;
            // A click on the bar outside the note window.
            case To::BarOutsideTheWindow:
                target = bar;
                QTest::mouseClick(target, Qt::LeftButton);
                break;
            // Activates another window and gives it the focus.
            case To::AnotherWindow:
                target = &other;
                // The other window is shown and made active.
                other.show();
                QApplication::setActiveWindow(&other);
                ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
                // The focus goes to the other window's line edit.
                other.setFocus();
                break;
            }
            // Lets the focus-out handling run before checking.
            QApplication::processEvents();
            // The focus stayed where it was put.
            EXPECT_TRUE(target->hasFocus());
            // The cell's text was taken and its column's rule ran.
            EXPECT_EQ(cell(c.checkedField, c.row), QString::fromUtf8(c.checked));
            // The totals include the finished cell.
            EXPECT_EQ(total("Quantity"), QLatin1String(c.totalQuantity));
            EXPECT_EQ(total("ActualAmount"), QLatin1String(c.totalAmount));
        }
}

// A dialog opened from the cell being edited (the item picker, the discount chain) takes the
// focus without finishing the cell: the picker is asked once, for the typed text, and what the
// dialog gives is what the line shows afterwards.
TEST_F(FrmSaleTest, ADialogOpenedFromTheCellLeavesItOpen)
{
    // Every search text the picker receives.
    QStringList searches;
    // The fake picker runs a real modal dialog, which whenModal accepts at once, so the focus
    // leaves the cell editor as it does with the real picker.
    TBaseVoucherForm::SetItemsPicker([&searches](QWidget* parent, const QString& search) {
        searches << search;
        // The picker is a modal window like the real one.
        QDialog picker(parent);
        // Accepts the modal dialog as soon as it is up.
        whenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
        // Blocks in the modal loop until whenModal accepts.
        picker.exec();
        // Returns the washer once the dialog has closed.
        return QStringList{kWasher};
    });
    // For the picker the typed text is searched. For the discount chain the typed 80 is overridden
    // by the dialog's -10%, which gives 90.00.
    const struct {
        const char* name;
        const char* field;
        QString typed;
        std::function<void()> answer;
        const char* checkedField;
        const char* checked;
    } cases[] = {
        {"item picker", "PartNumber", QStringLiteral("垫"), [] {}, "Name", "平垫圈"},
        {"discount chain", "DR", QStringLiteral("80"),
         [] {
             whenModal([](QWidget* modal) {
                 auto* chain = qobject_cast<TFrmDRInput*>(modal);
                 ASSERT_NE(chain, nullptr);
                 chain->setDRS(QStringLiteral("-10%"));
                 chain->accept();
             });
         },
         "DR", "90.00"},
    };
    // Each case starts a fresh window with a bolt line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case.
        searches.clear();
        // A fresh window for each case.
        open();
        startNote();
        typeCell(kBolt);
        typeCell(QStringLiteral("50"));
        clickCell(c.field, 1);
        // The old text is selected.
        editor()->selectAll();
        // Inserted without Enter, so the cell stays open.
        editor()->insert(c.typed);
        // Sets up the dialog's answer before Ctrl+Enter opens it; the picker case needs none,
        // since the fake answers itself.
        c.answer();
        // Ctrl+Enter opens the cell's dialog.
        QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
        backInTheGrid();
        EXPECT_EQ(cell(c.checkedField, 1), QString::fromUtf8(c.checked));
        // The picker case is told apart from the discount-chain case by its field.
        if (QLatin1String(c.field) == QLatin1String("PartNumber")) {
            // One search only, for the typed text: the dialog taking the focus did not finish the
            // cell first.
            EXPECT_EQ(searches, QStringList{c.typed});
            EXPECT_EQ(cell("PartNumber", 1), kWasher);
        } else {
            EXPECT_EQ(searches, QStringList{});
            // Enter commits the chain's rate.
            QTest::keyClick(editor(), Qt::Key_Return);
            // Ten per cent off: 50 × 0.60 = 30.00, discount 3.00, amount 27.00.
            EXPECT_EQ(cell("DA", 1), QStringLiteral("3.00"));  // ten per cent of 50 × 0.60
            EXPECT_EQ(cell("ActualAmount", 1), QStringLiteral("27.00"));
        }
    }
}

// A stored note shown in browse: its header editors are disabled, so neither typing nor a
// selector list can change what the window shows; Edit enables them and Save disables them again.
TEST_F(FrmSaleTest, HeaderEditorsOfAStoredNoteTakeNoInputInBrowse)
{
    // Opens a stored note to browse.
    TFrmSale* w = open();
    click(w->Action_Prior);  // 202612080001, not audited
    ASSERT_EQ(w->snapshot().voucherNo, QStringLiteral("202612080001"));
    // Every header editor that browse must disable.
    const QList<QWidget*> editors = {w->part<QLineEdit>(Part::NoteNumber), w->part<QLineEdit>(Part::Memo), w->part<TSelectorEdit>(Part::Customer), w->part<QLineEdit>(Part::ContractNo), w->part<TSelectorEdit>(Part::Salesman), w->part<TSelectorEdit>(Part::ShipType),
                                     w->part<QComboBox>(Part::Address), w->part<QComboBox>(Part::ContactTel), w->part<QComboBox>(Part::Contact), w->part<QComboBox>(Part::WagonNo), w->part<QDateEdit>(Part::DeliveryDate),
                                     w->part<QTimeEdit>(Part::DeliveryTime), w->part<TSelectorEdit>(Part::WayOfSale), w->part<TSelectorEdit>(Part::Currency), w->part<QLineEdit>(Part::ExchangeRate), w->part<TSelectorEdit>(Part::TaxRate)};
    // Checks every header editor against the expected state.
    auto expectEnabled = [&](bool on) {
        for (QWidget* e : editors)
            EXPECT_EQ(e->isEnabled(), on) << e->objectName().toStdString();
    };
    // In browse all of them are disabled.
    expectEnabled(false);

    // Neither a click nor the keys of a selector list reach the customer box.
    const QString customer = w->snapshot().customer;
    // The selector list that belongs to the customer box.
    TFrameSelector* list = nullptr;
    // The list is found by the box it belongs to.
    for (TFrameSelector* f : w->findChildren<TFrameSelector*>())
        if (f->edit() == w->part<TSelectorEdit>(Part::Customer))
            list = f;
    // The list exists.
    ASSERT_NE(list, nullptr);
    // Neither a click nor setFocus gives a disabled widget the focus.
    QTest::mouseClick(w->part<TSelectorEdit>(Part::Customer), Qt::LeftButton);
    // setFocus on a disabled box.
    w->part<TSelectorEdit>(Part::Customer)->setFocus();
    // The box did not take the focus.
    EXPECT_FALSE(w->part<TSelectorEdit>(Part::Customer)->hasFocus());
    // The selector list stayed closed.
    EXPECT_TRUE(list->isHidden());
    // Keys sent straight to the disabled box change nothing.
    QTest::keyClick(w->part<TSelectorEdit>(Part::Customer), Qt::Key_Down);
    QTest::keyClick(w->part<TSelectorEdit>(Part::Customer), Qt::Key_Down);
    QTest::keyClick(w->part<TSelectorEdit>(Part::Customer), Qt::Key_Return);
    // Typing into the disabled contract box.
    QTest::keyClicks(w->part<QLineEdit>(Part::ContractNo), QStringLiteral("X1"));
    // The shown customer is unchanged.
    EXPECT_EQ(w->snapshot().customer, customer);
    // The contract shown still equals the one of the loaded note.
    EXPECT_EQ(w->snapshot().contractNo, w->session().note().XSDHZ.ContractNo);

    // Edit is pressed from the grid.
    w->lineGrid()->setFocus();
    shortcut(Qt::Key_E);
    ASSERT_EQ(w->session().status(), TEditStatus::desEdit);
    // Edit enables every header editor.
    expectEnabled(true);
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    // After saving, all of them are disabled again.
    expectEnabled(false);
    // The focus is no longer inside the head.
    EXPECT_FALSE(w->part<QWidget>(Part::Head)->isAncestorOf(QApplication::focusWidget()));
}

// Del deletes the shown note wherever the focus is in the window, the line grid included, but a
// line edit that takes the key (the search bar's, a cell editor) keeps it.
TEST_F(FrmSaleTest, DelDeletesTheNoteFromTheGridButEditorsKeepTheKey)
{
    // Opens a stored note.
    TFrmSale* w = open();
    click(w->Action_Prior);  // 202612080001, not audited
    // The focus is put into the line grid.
    w->lineGrid()->setFocus();
    ASSERT_TRUE(w->lineGrid()->hasFocus());
    ui::TestAnswers() = ui::Answers{};
    // The delete confirmation is answered No.
    ui::TestAnswers().messages = {false};
    // Del in the grid asks to delete the note.
    QTest::keyClick(w->lineGrid(), Qt::Key_Delete);
    EXPECT_EQ(ui::TestAnswers().shown, QStringList{shown(QStringLiteral("SureDelete"))});
    // Answered No, so the note stays.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz where VoucherNO='202612080001'")), 1);

    // The grid's search edit.
    ui::TestAnswers() = ui::Answers{};
    // Ctrl+F opens the search bar with the focus in its text box.
    shortcut(Qt::Key_F);
    // The focus widget is the bar's line edit.
    QLineEdit* search = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(search, nullptr);
    // Sample text to delete from.
    search->setText(QStringLiteral("abc"));
    // Cursor before the first character.
    search->setCursorPosition(0);
    // Del removes the character after the cursor.
    QTest::keyClick(search, Qt::Key_Delete);
    EXPECT_EQ(search->text(), QStringLiteral("bc"));
    // Del in the text box asks nothing.
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();

    // A cell editor while the note is edited.
    w->lineGrid()->setFocus();
    // Edit, to get cell editors.
    shortcut(Qt::Key_E);
    ASSERT_EQ(w->session().status(), TEditStatus::desEdit);
    clickCell("Memo", 1);
    ASSERT_NE(editor(), nullptr);
    // Sample text in the cell editor.
    editor()->setText(QStringLiteral("xyz"));
    editor()->setCursorPosition(0);
    QTest::keyClick(editor(), Qt::Key_Delete);
    // Del in the cell editor deletes a character.
    EXPECT_EQ(editor()->text(), QStringLiteral("yz"));
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();
    // The window is still editing.
    EXPECT_EQ(w->session().status(), TEditStatus::desEdit);
    // Leaves edit without saving.
    w->Action_UndoExecute();
}

// Once the memo column's pick list has been filled, a saved note's new memos join it.
TEST_F(FrmSaleTest, MemoPickListTakesTheMemosOfASavedNote)
{
    // Gives the first note's lines the memo SAMPLE, which the column's pick list should then
    // offer.
    company.connection().exec(QStringLiteral("update xsd set Memo='SAMPLE' where VoucherNO='202612010001'"));
    // Opens the window after the memos are stored.
    TFrmSale* w = open();
    startNote();
    typeCell(kScrew);
    typeCell(QStringLiteral("10"));
    clickCell("Memo", 1);
    // Opening the pick list fills it.
    w->lineGrid()->openPickList();
    // A reference to the column's own list, so the checks after saving see the updated list.
    const QStringList& list = w->lineGrid()->column(col("Memo")).PickList;
    ASSERT_TRUE(list.contains(QStringLiteral("SAMPLE"))) << list.join(u',').toStdString();
    // Escape closes the pick list before typing.
    QTest::keyClick(editor(), Qt::Key_Escape);
    // A memo that is new to the list.
    typeCell(QStringLiteral("RUSH"));
    clickCell("PartNumber", 2);
    typeCell(kBolt);
    typeCell(QStringLiteral("5"));
    clickCell("Memo", 2);
    // A memo the list already holds.
    typeCell(QStringLiteral("SAMPLE"));
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    // RUSH joined the list once; SAMPLE was not added a second time.
    EXPECT_EQ(list.count(QStringLiteral("RUSH")), 1) << list.join(u',').toStdString();
    EXPECT_EQ(list.count(QStringLiteral("SAMPLE")), 1) << list.join(u',').toStdString();
}

// The per-line tax-rate list ends with the custom entry, which opens the tax-rate picker of the
// master data, however the entry arrives: a click or Enter in the list, the list after the
// interface language changed (it is filled again in the new language), or the entry's text written
// into a line that is not the current one. A rate added and chosen there becomes the line's rate
// and its tax follows; the list is filled again with it. Cancelling the picker keeps the line's
// rate; without a picker installed the operator is told that it is not available.
TEST_F(FrmSaleTest, TaxRatePickListEndsWithTheCustomEntry)
{
    // The ways the custom entry reaches a line.
    enum class Way { Mouse, Keyboard, MouseAfterALanguageSwitch, IntoAnotherLine, Cancelled, NoPicker };
    // Each way with the rate added in the picker, or null when nothing is chosen.
    const struct {
        Way way;
        const char* name;
        const char* added;  // the rate added in the picker and chosen; null: none chosen
    } ways[] = {
        {Way::Mouse, "mouse", "0.05"},
        {Way::Keyboard, "keyboard", "0.110"},
        {Way::MouseAfterALanguageSwitch, "mouse after a language switch", "0.07"},
        {Way::IntoAnotherLine, "written into another line", "0.08"},
        {Way::Cancelled, "picker cancelled", nullptr},
        {Way::NoPicker, "no picker installed", nullptr},
    };
    // The master data's pickers are installed for this test only: later tests of this program
    // expect none.
    const auto restore = qScopeGuard([] {
        // Clears the master-data pickers and the input-query answer at the end of the test.
        SetValuePicker(PickedValue::TaxRate, nullptr);
        SetValuePicker(PickedValue::InvoiceType, nullptr);
        for (Dictionary d : {Dictionary::Unit, Dictionary::TaxRate, Dictionary::WayOfDispatch, Dictionary::WayOfSale,
                             Dictionary::Currency})
            TFrameSelector::SetPicker(d, {});
        SetInputQueryAnswer(nullptr);
    });
    // Each way starts from Simplified Chinese in a fresh per-line window.
    for (const auto& c : ways) {
        SCOPED_TRACE(c.name);
        // The language is reset on every round, since the language-switch case changes it.
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        // The no-picker case takes the tax-rate picker away; the others install the master data's
        // pickers.
        if (c.way == Way::NoPicker)
            SetValuePicker(PickedValue::TaxRate, nullptr);
        else
            RegisterDictionaryPickers();
        // The per-line window.
        TFrmSale* w = open(true);
        shortcut(Qt::Key_N);
        choose(w->part<TSelectorEdit>(Part::Customer), QStringLiteral("000001"));
        w->lineGrid()->setFocus();
        typeCell(kScrew);
        typeCell(QStringLiteral("10"));
        const int line = c.way == Way::IntoAnotherLine ? 2 : 1;
        // A second line, for the entry written into another line.
        if (c.way == Way::IntoAnotherLine) {
            clickCell("PartNumber", 2);
            typeCell(kScrew);
            typeCell(QStringLiteral("10"));
        }
        clickCell("TaxRate", 1);
        // Every line starts at 0.13.
        ASSERT_EQ(cell("TaxRate", line), QStringLiteral("0.13"));
        // The line's tax before the change.
        const QString tax = cell("Tax", line);
        // Opens the rate list.
        w->lineGrid()->openPickList();
        // The popup list of the rate column.
        TPopupListbox* list = w->lineGrid()->pickListWidget();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible());
        // At least one rate and the custom entry.
        ASSERT_GE(list->count(), 2);
        // The language-switch case closes the list, switches, and opens it again.
        if (c.way == Way::MouseAfterALanguageSwitch) {
            // Escape closes the list before the language is switched.
            QTest::keyClick(editor(), Qt::Key_Escape);
            ASSERT_FALSE(list->isVisible());
            // Switches to English.
            SetCurrentLanguage(QStringLiteral("ENGLISH"));
            InitLanguage();
            LanguageNotifier::instance().notify();
            // Opening the list again fills it in English.
            w->lineGrid()->openPickList();
            ASSERT_TRUE(list->isVisible());
        }
        // The custom entry is the last of the list.
        QListWidgetItem* custom = list->item(list->count() - 1);
        EXPECT_EQ(custom->text(), TextByKey(QStringLiteral("zdy")));
        // The first entry matches the first of dm's tax-rate list.
        EXPECT_EQ(list->item(0)->text(), dm.GetTaxRateList().value(0));
        // Cleared so only this round's messages are recorded.
        ui::TestAnswers() = ui::Answers{};

        // The picker: a new rate is added there and chosen, or the picker is closed.
        bool pickerOpened = false;
        // The picker's window title, to check its language.
        QString pickerTitle;
        // Answers the prompt that the picker's Action_New opens, typing the new rate into its
        // value edit.
        if (c.added)
            SetInputQueryAnswer([added = QString::fromLatin1(c.added)](QDialog* dialog) {
                // The new rate goes into the prompt's value edit.
                qobject_cast<TFrmInputQuery*>(dialog)->m_valueEdit->setText(added);
                return int(QDialog::Accepted);
            });
        // Waits for the picker, which opens once the entry has reached the line.
        QTimer waitForPicker;
        // Starts polling for the picker, which opens only after the entry has reached the line.
        const auto actInPicker = [&] {
            // Polls every 10 ms.
            waitForPicker.setInterval(10);
            waitForPicker.callOnTimeout([&] {
                auto* picker = QApplication::activeModalWidget();
                if (!picker)
                    return;
                // Stops polling once the picker is up.
                waitForPicker.stop();
                pickerOpened = true;
                pickerTitle = picker->windowTitle();
                if (c.added) {
                    // Adds the new rate through the prompt answered above.
                    picker->findChild<QAction*>(QStringLiteral("Action_New"))->trigger();
                    // Chooses the added rate.
                    picker->findChild<QAbstractButton*>(QStringLiteral("btnSelect"))->click();
                } else {
                    // Escape closes the picker without choosing.
                    QTest::keyClick(picker, Qt::Key_Escape);
                }
            });
            // Without a picker nothing would open, so no polling is started.
            if (c.way != Way::NoPicker)
                waitForPicker.start();
        };
        // Brings the custom entry to the line by the case's way.
        switch (c.way) {
        case Way::Mouse:
        case Way::MouseAfterALanguageSwitch:
        case Way::Cancelled:
        case Way::NoPicker:
            actInPicker();
            list->scrollToItem(custom);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(custom).center());
            break;
        // Enter on the list's current item.
        case Way::Keyboard:
            actInPicker();
            // The custom entry becomes the list's current item.
            list->setCurrentItem(custom);
            QTest::keyClick(editor(), Qt::Key_Return);
            break;
        case Way::IntoAnotherLine:
            // As an editor's commit reaches a line the cursor has left.
            QTest::keyClick(editor(), Qt::Key_Escape);
            // Polling starts before the entry is written.
            actInPicker();
            w->lineGrid()->item(1, col("TaxRate"))->setText(TextByKey(QStringLiteral("zdy")));
            break;
        }
        // Without a picker the operator is told, with no picker window.
        if (c.way == Way::NoPicker) {
            // Waits up to two seconds for the message.
            EXPECT_TRUE(QTest::qWaitFor([] { return !ui::TestAnswers().shown.isEmpty(); }, 2000));
            EXPECT_EQ(ui::TestAnswers().shown, QStringList{shown(QStringLiteral("ModeNotAvailable"))});
        } else {
            // Waits up to five seconds for the picker to open and close again.
            EXPECT_TRUE(QTest::qWaitFor([&] { return pickerOpened && !QApplication::activeModalWidget(); }, 5000));
            // Stops polling if it still runs.
            waitForPicker.stop();
            // The picker's title follows the interface language.
            EXPECT_EQ(pickerTitle, c.way == Way::MouseAfterALanguageSwitch ? QStringLiteral("Choose a tax rate")
                                                                          : QStringLiteral("选择税率"));
            // A working picker shows no message.
            EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'|').toStdString();
        }
        // The keyboard case adds "0.110", so the expected text goes through ShortestNumberText and
        // not the typed text. Without a chosen rate, the line keeps 0.13.
        const QString expected = c.added ? ShortestNumberText(QString::fromLatin1(c.added).toDouble()) : QStringLiteral("0.13");
        // The line shows the chosen rate, or 0.13 without one.
        EXPECT_EQ(cell("TaxRate", line), expected);
        if (editor() && line == 1) {
            EXPECT_EQ(editor()->text(), expected);
        }
        // Leaving for the quantity commits the cell, and the rate must stay.
        clickCell("Quantity", line);
        EXPECT_EQ(cell("TaxRate", line), expected);
        // A chosen rate changes the tax; otherwise the tax stays.
        if (c.added) {
            EXPECT_NE(cell("Tax", line), tax) << "the tax follows the chosen rate";
            // The list is filled again and holds the new rate (in the list's own number format).
            clickCell("TaxRate", line);
            // The rate list is opened again.
            w->lineGrid()->openPickList();
            QStringList listed;
            // Reads every listed rate.
            for (int i = 0; i < list->count(); ++i)
                listed << ShortestNumberText(ParseNumberLenient(list->item(i)->text()));
            // The new rate is in the refilled list.
            EXPECT_TRUE(listed.contains(expected)) << listed.join(u' ').toStdString();
            QTest::keyClick(editor(), Qt::Key_Escape);
        } else {
            // Without a chosen rate the tax is unchanged.
            EXPECT_EQ(cell("Tax", line), tax);
        }
        // Leaves the round's note unsaved.
        w->Action_UndoExecute();
    }
}

// The numbering dialog's OK changes the rule for the next new note: the number of the note being
// entered stays as it is, typed or proposed; the next New proposes by the new rule.
TEST_F(FrmSaleTest, NumberingDialogKeepsATypedNumber)
{
    // The number of the open note is either the untouched proposal or a typed one; both must
    // survive the dialog's OK.
    const struct {
        const char* name;
        QString typed;
        QString expected;
    } cases[] = {
        {"untouched proposal", QString(), QStringLiteral("202612130001")},
        {"typed number", QStringLiteral("MY-001"), QStringLiteral("MY-001")},
    };
    // Each case starts a fresh window.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The numbering rule in force before the dialog.
        Options().AutoVoucherNO_XSCKD = 1;
        TFrmSale* w = open();
        shortcut(Qt::Key_N);
        // The proposal under the old rule.
        ASSERT_EQ(w->snapshot().voucherNo, QStringLiteral("202612130001"));
        // A typed number replaces the proposal.
        if (!c.typed.isEmpty()) {
            w->part<QLineEdit>(Part::NoteNumber)->setFocus();
            w->part<QLineEdit>(Part::NoteNumber)->selectAll();
            QTest::keyClicks(w->part<QLineEdit>(Part::NoteNumber), c.typed);
        }
        // The dialog is answered from whenModal.
        whenModal([](QWidget* modal) {
            auto* dialog = qobject_cast<TFrmAutoVoucherNO*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Picks the fourth rule button and the prefix SH; the next New proposes SH0000000001.
            dialog->ruleButtons().at(3)->setChecked(true);
            // The prefix of the new rule.
            dialog->prefixEdit()->setText(QStringLiteral("SH"));
            dialog->accept();
        });
        // The numbering button opens the dialog.
        QTest::mouseClick(w->part<QToolButton>(Part::NumberingButton), Qt::LeftButton);
        // Offscreen, the window is activated again by hand.
        reactivate();
        // The open note keeps its number.
        EXPECT_EQ(w->snapshot().voucherNo, c.expected);
        // Leaves the note without saving.
        w->Action_UndoExecute();
        w->lineGrid()->setFocus();
        // The next New follows the new rule.
        shortcut(Qt::Key_N);
        ASSERT_EQ(w->session().status(), TEditStatus::desAdd);
        // The proposal under the new rule.
        EXPECT_EQ(w->snapshot().voucherNo, QStringLiteral("SH0000000001"));
        w->Action_UndoExecute();
    }
}

// A line whose item was deleted from the item master is still loaded; the operator is told.
TEST_F(FrmSaleTest, LoadingANoteWhoseItemIsGoneTellsTheOperator)
{
    company.connection().exec(QStringLiteral("delete from wz where PartNumber='%1'").arg(kSocket));
    const QString told =
        shown(FormatText(StorageTextOf(QStringLiteral("LineItemMissing")), {QStringLiteral("1"), kSocket}));
    // One window for both ways of loading.
    TFrmSale* w = open();
    // The note is loaded by number and by navigation.
    const struct {
        const char* name;
        std::function<void()> load;
    } cases[] = {
        {"by number", [w] { w->LoadVoucher(QStringLiteral("202612010001")); }},
        {"by navigation", [this, w] { click(w->Action_Top); }},
    };
    // Each case starts from another note.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another note is loaded first, so each case really loads 202612010001 anew.
        w->LoadVoucher(QStringLiteral("202612080001"));
        ui::TestAnswers() = ui::Answers{};
        // Loads the note by the case's way.
        c.load();
        ASSERT_EQ(w->snapshot().voucherNo, QStringLiteral("202612010001"));
        // The line is loaded with its part number although the item is gone.
        EXPECT_EQ(cell("PartNumber", 1), kSocket);
        // Exactly the one message.
        EXPECT_EQ(ui::TestAnswers().shown, QStringList{told});
    }

    // A window opened to show or edit one note is told about that note only, not about the last
    // stored note it passes on its way (whose second item is gone too).
    company.connection().exec(QStringLiteral("delete from wz where PartNumber='0300000000003'"));
    // A window opened to view or to edit the first note.
    for (CMD command : {CMD::cmdVIEW, CMD::cmdEDIT}) {
        SCOPED_TRACE(int(command));
        // The old window is destroyed before the answers are cleared, so its closing adds nothing.
        window.reset();
        ui::TestAnswers() = ui::Answers{};
        // The window opens straight on the given note.
        window.reset(new TFrmSale(nullptr, command, QStringLiteral("202612010001")));
        window->show();
        ASSERT_EQ(window->snapshot().voucherNo, QStringLiteral("202612010001"));
        // Only the opened note's missing item is reported.
        EXPECT_EQ(ui::TestAnswers().shown, QStringList{told});
    }
}

// Both windows take their column titles and field names from the language file, in either language.
TEST_F(FrmSaleTest, BothWindowsTakeTheirColumnTitlesFromTheLanguageFile)
{
    // Each language with both windows.
    for (const char* language : {"ENGLISH", "CHINESE_SIMPLIFIED"}) {
        SetCurrentLanguage(QString::fromLatin1(language));
        InitLanguage();
        // The header window and the per-line window.
        for (bool perLine : {false, true}) {
            SCOPED_TRACE(std::string(language) + (perLine ? " per line" : " header"));
            TFrmSale* w = open(perLine);
            // The language key holding the column titles.
            const QString key = perLine ? QStringLiteral("xsdcolumn_multtaxrate") : QStringLiteral("xsdcolumn");
            // The titles come from the key, and the field names from the key with a trailing '_'.
            const QStringList titles = ParseCommaText(TextByKey(key));
            // The field list the window is built from.
            const QStringList fields = DeliveryNoteLineFields(perLine ? TaxRateLayout::PerLine : TaxRateLayout::Header);
            // One title per column.
            ASSERT_EQ(titles.size(), w->lineGrid()->colCount());
            // The language file's field names equal the window's field list.
            EXPECT_EQ(ParseCommaText(TextByKey(key + u'_')), fields);
            for (int c = 0; c < titles.size(); ++c) {
                // Each title and field name sits in its column.
                EXPECT_EQ(w->lineGrid()->cell(c, 0), titles.at(c)) << c;
                EXPECT_EQ(w->lineGrid()->column(c).FieldName, fields.at(c)) << c;
            }
        }
    }
}

// Esc closes the window from wherever the focus is, as the Exit action's key: from the open cell
// editor of the grid and from a header box it brings the save question (answered Cancel here, so
// the window stays).
TEST_F(FrmSaleTest, EscapeWhereTheFocusIsAsksToCloseTheWindow)
{
    // Opens a window.
    TFrmSale* w = open();
    startNote();
    clickCell("PartNumber", 1);
    typeCell(QStringLiteral("0101000000001"));
    // Two places for the focus: the open cell editor of the grid, and a header box.
    const struct {
        const char* where;
        std::function<QWidget*()> focus;
    } cases[] = {
        {"cell editor", [this] { clickCell("Memo", 1); return static_cast<QWidget*>(editor()); }},
        {"header box", [w] { w->part<QLineEdit>(Part::ContractNo)->setFocus(); return static_cast<QWidget*>(w->part<QLineEdit>(Part::ContractNo)); }},
    };
    // Each place in turn.
    for (const auto& c : cases) {
        // Puts the focus there.
        QWidget* target = c.focus();
        // Lets the focus settle.
        QApplication::processEvents();
        ASSERT_TRUE(target && target->hasFocus()) << c.where;
        // Only this press's texts are recorded.
        ui::TestAnswers().shown.clear();
        // The save question is answered Cancel, so the window stays.
        ui::TestAnswers().answers = {ui::Answer::Cancel};
        // Escape is sent where the focus is.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(ui::TestAnswers().shown.size(), 1) << c.where;
        EXPECT_TRUE(w->isVisible()) << c.where;
        EXPECT_EQ(cell("PartNumber", 1), QStringLiteral("0101000000001")) << c.where;
    }
}

// An attribute column shown because an entered item fills it is wide enough for its title in the
// interface language ("Gross weight" was cut to "ross weight" in English).
TEST_F(FrmSaleTest, AttributeColumnsShownWhileEnteringFitTheirTitles)
{
    // The bolt fills every attribute column checked below.
    company.connection().exec(QStringLiteral("update wz set description1='zinc', CSize=0.5, BSize=0.2, GrossWeight=1.5, "
                                             "NetWeight=1.2, ProducingArea='Foshan' where PartNumber='%1'")
                                  .arg(kBolt));
    // English titles.
    SetCurrentLanguage(QStringLiteral("ENGLISH"));
    InitLanguage();
    TFrmSale* w = open();
    startNote();
    typeCell(kBolt);
    TImpStringgrid* g = w->lineGrid();
    // The header's font, used to measure each title.
    const QFontMetrics metrics = g->horizontalHeader()->fontMetrics();
    // Counts the columns checked.
    int checked = 0;
    for (const char* a : {"Description1", "ProducingArea", "CSize", "BSize", "GrossWeight", "NetWeight", "TCSize", "TBSize",
                          "TGrossWeight", "TNetWeight"}) {
        const int c = col(a);
        // The column is shown.
        ASSERT_GT(g->colWidth(c), 0) << a;
        // Each shown column is at least as wide as its title plus 8 pixels.
        EXPECT_GE(g->colWidth(c), metrics.horizontalAdvance(g->cell(c, 0)) + 8) << a << ' ' << g->cell(c, 0).toStdString();
        ++checked;
    }
    // All ten columns were checked; an assert failing inside the loop would end the test early.
    EXPECT_EQ(checked, 10);
}
