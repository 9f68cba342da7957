// The delivery-note window on real widgets, offscreen, against the demo company database: keys
// typed into the header editors and the line grid, the toolbar's actions and short cuts, and what
// the database holds afterwards.
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/db/script_runner.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/imp_stringgrid.h"
#include "shell/input_query.h"
#include "shell/selector_edit.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "vouchers/frm_sale.h"
#include "vouchers/voucher_pricing.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Part numbers of three demo items; the tests check the names looked up for them.
const QString kScrew = QStringLiteral("0101000000001");
const QString kBolt = QStringLiteral("0101000000002");
const QString kWasher = QStringLiteral("0101000000003");

// Fixture for the delivery-note window. Each test gets a scratch program folder and a scratch
// database filled from the demo script, and the stock ini is written from that database's
// parameters before the data module connects. The options, the business date and the current user
// are reset, so note numbers and labels come out the same in every test.
class FrmSaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The demo data must be in place before ConnectDB, which connects through the ini written
        // on the next line.
        db::ScriptRunner(company.connection()).runFile(testenv::ResourcesDir() + QStringLiteral("demo/demo_data.sql"));
        folder.writeStockIni(company.params());
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        // The options are reset before connecting, so flags left by a previous test cannot affect
        // the connection or the window.
        Options() = ProcessOptions{};
        QString error;
        ASSERT_TRUE(dm.ConnectDB(&error)) << error.toStdString();
        Options().bCopyVoucherTitle = false;
        SetDM(&dm);
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        // New note numbers and the operator date come from this fixed business date, as the
        // expected numbers in the tests show.
        BusinessDate() = QDateTime(QDate(2026, 12, 13), QTime(10, 15, 0));
        // The user record is rebuilt from empty; only the name and these two flags are set for
        // every test, and some tests add more.
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("Administrator");
        CurrentUser().DraftSellingBill = true;
        CurrentUser().KeepingAccountsOfSBill = true;
    }
    void TearDown() override
    {
        // The window goes first, while the data module is still set. The picker and the
        // input-query hook are static, so they are cleared here so that later tests don't see
        // them.
        window.reset();
        TBaseVoucherForm::SetItemsPicker(nullptr);
        SetInputQueryAnswer(nullptr);
        ui::SetTestMode(false);
        SetDM(nullptr);
        Options() = ProcessOptions{};
        CurrentUser() = RecUSER{};
    }

    TFrmSale* open(bool perLine = false)
    {
        // Resetting destroys any window a previous loop round opened. perLine chooses the variant
        // with a tax rate on each line.
        window.reset(perLine ? new TFrmSale_multtaxrate(nullptr) : new TFrmSale(nullptr));
        window->resize(1280, 720);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Key shortcuts are sent to the focus widget, so the window must be active before the
        // tests type.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window.get();
    }
    // A short cut as the user presses it where the focus is.
    void shortcut(int key, Qt::KeyboardModifiers mods = Qt::ControlModifier)
    {
        // The window itself is the target when nothing has the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), mods);
    }
    void click(QAction* action)
    {
        QWidget* button = nullptr;
        // A tool button carrying the action as its default action wins, and the last one found is
        // kept; only when there is none is the ToolBar1 widget for the action used.
        for (QToolButton* b : window->findChildren<QToolButton*>())
            if (b->defaultAction() == action)
                button = b;
        if (!button)
            button = window->ToolBar1->widgetForAction(action);
        ASSERT_NE(button, nullptr) << action->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Chooses an entry of a header selector by typing and Enter.
    void choose(QLineEdit* box, const QString& typed)
    {
        box->setFocus();
        // Typing a code into the selector, then Enter, chooses its only matching entry, so the
        // header field gets the full "code - name" text.
        box->insert(typed);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The grid's in-place editor; it is null when no cell is being edited, which typeCell asserts
    // against.
    QLineEdit* editor() const { return window->sgVoucherDetail->inplaceEditor(); }
    // Types into the open cell editor and presses Enter.
    void typeCell(const QString& text)
    {
        QLineEdit* e = editor();
        ASSERT_NE(e, nullptr);
        ASSERT_TRUE(e->hasFocus());
        // The cell's old text is selected, so the typed keys replace it rather than append to it.
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Rows count from 1; row 0 is the title row, which is why a note with three lines has a row
    // count of 4.
    QString cell(const char* field, int row) const
    {
        return window->sgVoucherDetail->value(QLatin1String(field), row);
    }
    QString total(const char* lineField) const
    {
        // The totals grid lines up with the line grid, so the same column index gives the total of
        // a line field in its row 1.
        return window->sgTotal->cell(window->colOf(QLatin1String(lineField)), 1);
    }
    int col(const char* field) const { return window->colOf(QLatin1String(field)); }
    QString text(const QString& sql) { auto rs = company.connection().query(sql); return rs.next() ? rs.text(0) : QStringLiteral("<none>"); }
    qint64 count(const QString& sql) { auto rs = company.connection().query(sql); return rs.next() ? rs.toInt64(0) : -1; }
    static QString shown(const QString& key) { return TextByKey(QStringLiteral("MTInformation")) + u'|' + StorageTextOf(key); }
    // A key without text is shown as the key itself, so expectations still match when the texts
    // table lacks it.
    static QString StorageTextOf(const QString& key)
    {
        const QString t = TextByKey(key);
        return t.isEmpty() ? key : t;
    }
    // Starts a note for customer 000001 with tax rate 0.13.
    void startNote()
    {
        shortcut(Qt::Key_N);
        ASSERT_EQ(window->nowStatus, TEditStatus::desAdd);
        choose(window->edtCustomer, QStringLiteral("000001"));
        choose(window->edtTaxRate, QStringLiteral("0.13"));
        window->sgVoucherDetail->setFocus();
    }

    testenv::ScratchProgramFolder folder;
    testenv::ScratchDatabase company;
    TDM dm;
    std::unique_ptr<TFrmSale> window;
};

}  // namespace

TEST_F(FrmSaleTest, NewNoteTypedSavedAuditedMemoOffsetAndNavigated)
{
    // With bqtyCRLF, Enter after a quantity moves to the next line's part number, which the typing
    // loop below relies on.
    Options().bqtyCRLF = true;
    TFrmSale* w = open();
    // The window opens on the last stored note.
    EXPECT_EQ(w->FRecordNO, 4);
    EXPECT_EQ(w->EdtDjbh->text(), QStringLiteral("202612100001"));
    EXPECT_FALSE(w->Action_Next->isEnabled());
    EXPECT_TRUE(w->Action_Prior->isEnabled());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("送货单编制"));

    shortcut(Qt::Key_N);
    ASSERT_EQ(w->nowStatus, TEditStatus::desAdd);
    // The number is the business date followed by sequence 0001, and the cursor starts in the
    // number field.
    EXPECT_EQ(w->EdtDjbh->text(), QStringLiteral("202612130001"));
    EXPECT_TRUE(w->EdtDjbh->hasFocus());
    EXPECT_EQ(w->edtCustomer->text(), QString());
    EXPECT_EQ(w->LbKADate->text(), StorageTextOf(QStringLiteral("notka")));
    EXPECT_FALSE(w->Action_Top->isEnabled());
    EXPECT_FALSE(w->Action_New->isEnabled());
    EXPECT_TRUE(w->Action_Save->isEnabled());

    // Choosing the customer also fills the delivery address list.
    choose(w->edtCustomer, QStringLiteral("000001"));
    EXPECT_EQ(w->edtCustomer->text(), QStringLiteral("000001 - 上海宏达建材有限公司"));
    EXPECT_FALSE(w->EdtDhdz->currentText().isEmpty());
    choose(w->edtEE, QStringLiteral("0002"));
    EXPECT_TRUE(w->edtEE->text().startsWith(QStringLiteral("0002 - 王芳")));
    choose(w->edtFyfs, QStringLiteral("快递"));
    choose(w->edtXsfs, QStringLiteral("批发"));
    choose(w->edtCurrency, QStringLiteral("人民币"));
    w->edtExchangeRate->setFocus();
    QTest::keyClicks(w->edtExchangeRate, QStringLiteral("1"));
    QTest::keyClick(w->edtExchangeRate, Qt::Key_Return);
    choose(w->edtTaxRate, QStringLiteral("0.13"));
    EXPECT_DOUBLE_EQ(ParseNumberLenient(w->edtTaxRate->text()), 0.13);

    w->sgVoucherDetail->setFocus();
    const struct {
        QString part;
        QString qty;
    } lines[] = {{kScrew, QStringLiteral("100")}, {kBolt, QStringLiteral("50")}, {kWasher, QStringLiteral("200")}};
    int row = 1;
    for (const auto& l : lines) {
        SCOPED_TRACE(l.part.toStdString());
        ASSERT_EQ(w->sgVoucherDetail->currentRow(), row);
        ASSERT_EQ(w->sgVoucherDetail->currentCol(), col("PartNumber"));
        // Enter on a part number looks the item up, filling its name, and moves to Quantity on the
        // same row.
        typeCell(l.part);
        EXPECT_EQ(w->sgVoucherDetail->currentCol(), col("Quantity"));
        EXPECT_FALSE(cell("Name", row).isEmpty());
        typeCell(l.qty);
        ++row;
    }
    // Every line follows its quantity; the totals row follows every line.
    for (int r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        // Each amount is quantity times the matching price, formatted as an amount; for example,
        // row 1 shows a quantity of 100 as "100.00". The total row sums the lines: 100 + 50 + 200
        // = 350.
        const double q = ParseNumberLenient(cell("Quantity", r)), p = ParseNumberLenient(cell("SalePrice", r));
        EXPECT_GT(p, 0);
        EXPECT_EQ(cell("ActualAmount", r), FormatNumber(q * p, NumberKind::Amount));
        EXPECT_EQ(cell("NoTaxAmount", r), FormatNumber(q * ParseNumberLenient(cell("NoTaxSalePrice", r)), NumberKind::Amount));
        EXPECT_FALSE(cell("Tax", r).isEmpty());
    }
    EXPECT_EQ(cell("Quantity", 1), QStringLiteral("100.00"));
    EXPECT_EQ(total("Quantity"), QStringLiteral("350.00"));
    const double sum = ParseNumberLenient(cell("ActualAmount", 1)) + ParseNumberLenient(cell("ActualAmount", 2))
        + ParseNumberLenient(cell("ActualAmount", 3));
    EXPECT_EQ(total("ActualAmount"), FormatNumber(sum, NumberKind::Amount));

    // What the grid shows, line by line, before saving.
    QStringList shownLines;
    for (int r = 1; r <= 3; ++r)
        shownLines << QStringList{cell("PartNumber", r), cell("Quantity", r), cell("SalePrice", r), cell("NoTaxSalePrice", r),
                                  cell("NoTaxAmount", r), cell("Tax", r), cell("ActualAmount", r)}
                          .join(u'|');
    const QString shownTotal = total("ActualAmount");

    shortcut(Qt::Key_S);
    // On a refused save, the recorded messages are printed with the failure.
    ASSERT_EQ(w->nowStatus, TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    EXPECT_EQ(w->sgVoucherDetail->rowCount(), 4);  // the trailing blank row is gone
    const QString no = QStringLiteral("202612130001");
    // The tax rate is read from the lines with trailing zeros trimmed, so a stored 0.1300 compares
    // as 0.13.
    EXPECT_EQ(text(QStringLiteral("select concat_ws('|',CustomerNO,Saler,ShipType,WayOfSale,Currency,Operator,TaxRate)"
                                  " from xsdhz h join (select VoucherNO, trim(trailing '0' from max(TaxRate)) TaxRate from xsd group by VoucherNO) l"
                                  " using (VoucherNO) where VoucherNO='202612130001'")),
              QStringLiteral("000001|0002|快递|批发|人民币|Administrator|0.13"));
    EXPECT_EQ(FormatNumber(text(QStringLiteral("select TotalAmount from xsdhz where VoucherNO='202612130001'")).toDouble(),
                           NumberKind::Amount),
              shownTotal);
    {
        auto rs = company.connection().query(QStringLiteral(
            "select PartNumber, Quantity, SalePrice, NoTaxSalePrice, NoTaxAmount, Tax, ActualAmount from xsd"
            " where VoucherNO='202612130001' order by No"));
        QStringList stored;
        while (rs.next())
            stored << QStringList{rs.text(0), FormatNumber(rs.toDouble(1), NumberKind::Quantity),
                                  FormatNumber(rs.toDouble(2), NumberKind::Price), FormatNumber(rs.toDouble(3), NumberKind::Price),
                                  FormatNumber(rs.toDouble(4), NumberKind::Amount), FormatNumber(rs.toDouble(5), NumberKind::Amount),
                                  FormatNumber(rs.toDouble(6), NumberKind::Amount)}
                          .join(u'|');
        EXPECT_EQ(stored, shownLines);
    }

    // Audit: the foot shows who and when; editing is refused afterwards.
    click(w->Action_KeepAccount);
    EXPECT_EQ(w->lbKAName->text(), QStringLiteral("Administrator"));
    EXPECT_NE(w->LbKADate->text(), StorageTextOf(QStringLiteral("notka")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz where VoucherNO='202612130001' and KAName is not null")), 1);
    w->sgVoucherDetail->setFocus();
    shortcut(Qt::Key_E);
    EXPECT_EQ(w->nowStatus, TEditStatus::desBrow);
    EXPECT_TRUE(ui::TestAnswers().shown.contains(shown(QStringLiteral("VoucherCannotBeModify"))));

    // The memo of the audited note changes.
    SetInputQueryAnswer([](QDialog* dialog) {
        auto* memo = dialog->findChild<QPlainTextEdit*>();
        EXPECT_NE(memo, nullptr);
        if (memo)
            memo->setPlainText(QStringLiteral("改过的备注 \"引号\""));
        return int(QDialog::Accepted);
    });
    click(w->Action_memo);
    EXPECT_EQ(w->EdtBZ->text(), QStringLiteral("改过的备注 \"引号\""));
    EXPECT_EQ(text(QStringLiteral("select Memo from xsdhz where VoucherNO='202612130001'")), QStringLiteral("改过的备注 \"引号\""));

    // Offset: a new note with the same lines.
    click(w->Action_red);
    ASSERT_EQ(w->nowStatus, TEditStatus::desAdd);
    EXPECT_EQ(w->EdtDjbh->text(), QStringLiteral("202612130002"));
    EXPECT_EQ(w->LbKADate->text(), StorageTextOf(QStringLiteral("notka")));
    w->sgVoucherDetail->setFocus();
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->nowStatus, TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    const QString linesOf = QStringLiteral(
        "select group_concat(concat_ws('|',No,PartNumber,Quantity,SalePrice,ActualAmount) order by No) from xsd where VoucherNO='%1'");
    EXPECT_EQ(text(linesOf.arg(QStringLiteral("202612130002"))), text(linesOf.arg(no)));
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz where VoucherNO='202612130002' and KAName is null and CustomerNO='000001'")), 1);

    // Navigation over the seven stored notes.
    const struct {
        QAction* action;
        qint64 position;
        const char* number;
        bool firstPrior, nextLast;
    } steps[] = {
        {w->Action_Top, 0, "202612010001", false, true},
        {w->Action_Next, 1, "202612030001", true, true},
        {w->Action_Prior, 0, "202612010001", false, true},
        {w->Action_Bottom, 6, "202612130002", true, false},
        {w->Action_Prior, 5, "202612130001", true, true},
        {w->Action_Next, 6, "202612130002", true, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.number);
        click(s.action);
        EXPECT_EQ(w->FRecordNO, s.position);
        EXPECT_EQ(w->EdtDjbh->text(), QLatin1String(s.number));
        EXPECT_EQ(w->Action_Top->isEnabled(), s.firstPrior);
        EXPECT_EQ(w->Action_Prior->isEnabled(), s.firstPrior);
        EXPECT_EQ(w->Action_Next->isEnabled(), s.nextLast);
        EXPECT_EQ(w->Action_Bottom->isEnabled(), s.nextLast);
    }
    click(w->Action_Top);
    EXPECT_EQ(w->edtCustomer->text(), QStringLiteral("000001 - 上海宏达建材有限公司"));
    EXPECT_EQ(w->sgVoucherDetail->rowCount(), 4);
    // The first demo note reloads with its customer, its lines, its audit name and a total of
    // 2,228.00.
    EXPECT_EQ(total("ActualAmount"), QStringLiteral("2,228.00"));
    EXPECT_EQ(w->lbKAName->text(), QStringLiteral("Administrator"));

    QApplication::processEvents();
    w->grab().save(QStringLiteral("/tmp/frmsale.png"));
}

TEST_F(FrmSaleTest, EnterConventionsOfFastEntry)
{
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options().bqtyCRLF = c.qtyCRLF;
        Options().bbarcode = c.barcode;
        // Each case opens a fresh window, so the options set just above are the ones it reads.
        TFrmSale* w = open();
        startNote();
        typeCell(kScrew);
        EXPECT_EQ(cell("Name", 1), QStringLiteral("螺丝钉"));
        EXPECT_EQ(w->sgVoucherDetail->currentCol(), col(c.afterPart));
        EXPECT_EQ(w->sgVoucherDetail->currentRow(), c.afterPartRow);
        if (c.afterQty) {
            typeCell(QStringLiteral("12"));
            EXPECT_EQ(cell("Quantity", 1), QStringLiteral("12.00"));
            EXPECT_EQ(w->sgVoucherDetail->currentCol(), col(c.afterQty));
            EXPECT_EQ(w->sgVoucherDetail->currentRow(), c.afterQtyRow);
        }
    }

    // A part number corrected in a filled cell moves on to the quantity even when scanning.
    Options().bbarcode = true;
    TFrmSale* w = open();
    startNote();
    typeCell(kScrew);
    // Row 1 already holds an item, and retyping its part number replaces the item and still moves
    // to Quantity, even when scanning.
    w->sgVoucherDetail->setCurrentCell(col("PartNumber"), 1);
    typeCell(kBolt);
    EXPECT_EQ(cell("Name", 1), QStringLiteral("六角螺栓"));
    EXPECT_EQ(w->sgVoucherDetail->currentCol(), col("Quantity"));
    EXPECT_EQ(w->sgVoucherDetail->currentRow(), 1);
    // Number columns take number keys only.
    QTest::keyClicks(editor(), QStringLiteral("7x"));
    EXPECT_EQ(editor()->text(), QStringLiteral("7"));
}

TEST_F(FrmSaleTest, EnterOnAnEmptyPartNumberPicksSeveralItems)
{
    const struct {
        bool barcode;
        const char* endField;
        int endRow;
    } cases[] = {{false, "Quantity", 3}, {true, "PartNumber", 4}};
    // Enter on an empty part number calls the items picker; each chosen item fills its own line.
    // Afterwards the cursor stands on the last line's Quantity, or, when scanning, on the part
    // number of the next blank line.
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
        EXPECT_EQ(w->sgVoucherDetail->currentCol(), col(c.endField));
        EXPECT_EQ(w->sgVoucherDetail->currentRow(), c.endRow);
    }
    // Nothing picked: Enter moves on as in any cell.
    TBaseVoucherForm::SetItemsPicker([](QWidget*, const QString&) { return QStringList{}; });
    TFrmSale* w = open();
    startNote();
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(w->sgVoucherDetail->currentCol(), col("Quantity"));
    EXPECT_EQ(cell("PartNumber", 1), QString());
}

TEST_F(FrmSaleTest, SaveRefusalsKeepTheInputAndStoreNothing)
{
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TestAnswers() = ui::Answers{};
        TFrmSale* w = open();
        shortcut(Qt::Key_N);
        if (c.customer)
            choose(w->edtCustomer, QStringLiteral("000001"));
        if (!c.number)
            w->EdtDjbh->clear();
        w->sgVoucherDetail->setFocus();
        if (c.line) {
            typeCell(kScrew);
            typeCell(QStringLiteral("3"));
        }
        shortcut(Qt::Key_S);
        EXPECT_EQ(w->nowStatus, TEditStatus::desAdd);
        if (c.balloon) {
            EXPECT_EQ(w->lastBalloon(), StorageTextOf(QLatin1String(c.key)));
        } else {
            EXPECT_TRUE(ui::TestAnswers().shown.contains(shown(QLatin1String(c.key))));
        }
        // Nothing was stored: the demo's five notes remain, the window stays in add mode and the
        // typed line is kept.
        EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz")), 5);
        if (c.line) {
            EXPECT_EQ(cell("PartNumber", 1), kScrew);
        }
        // Undo leaves add mode before the next round opens a new window.
        w->Action_UndoExecute();
    }
}

TEST_F(FrmSaleTest, EditSavesOverTheStoredNoteAndUndoShowsItAgain)
{
    TFrmSale* w = open();
    click(w->Action_Prior);  // 202612080001, not audited
    ASSERT_EQ(w->EdtDjbh->text(), QStringLiteral("202612080001"));
    // The title row is not counted; edit mode then adds one blank row for new lines.
    const int lines = w->sgVoucherDetail->rowCount() - 1;
    w->sgVoucherDetail->setFocus();
    shortcut(Qt::Key_E);
    ASSERT_EQ(w->nowStatus, TEditStatus::desEdit);
    EXPECT_EQ(w->sgVoucherDetail->rowCount() - 1, lines + 1);  // a blank row to add lines
    const QString before = cell("Quantity", 1);
    w->sgVoucherDetail->setFocus();
    w->sgVoucherDetail->setCurrentCell(col("Quantity"), 1);
    typeCell(QStringLiteral("7"));
    EXPECT_EQ(cell("Quantity", 1), QStringLiteral("7.00"));
    // Undo drops the change and reloads the stored note, so the quantity goes back.
    w->Action_UndoExecute();
    EXPECT_EQ(w->nowStatus, TEditStatus::desBrow);
    EXPECT_EQ(cell("Quantity", 1), before);

    shortcut(Qt::Key_E);
    w->sgVoucherDetail->setFocus();
    w->sgVoucherDetail->setCurrentCell(col("Quantity"), 1);
    typeCell(QStringLiteral("7"));
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->nowStatus, TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    EXPECT_EQ(text(QStringLiteral("select Quantity from xsd where VoucherNO='202612080001' and No=1")).toDouble(), 7);
    // The blank row added for editing is not stored, so the line count is unchanged.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsd where VoucherNO='202612080001'")), lines);
    // The saved record can be edited and saved again.
    shortcut(Qt::Key_E);
    ASSERT_EQ(w->nowStatus, TEditStatus::desEdit);
    shortcut(Qt::Key_S);
    EXPECT_EQ(w->nowStatus, TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
}

TEST_F(FrmSaleTest, CloseAsksWhileEditing)
{
    const struct {
        const char* name;
        QMessageBox::StandardButton answer;
        bool closed;
        qint64 notes;
    } cases[] = {
        {"cancel", QMessageBox::Cancel, false, 5},
        {"no", QMessageBox::No, true, 5},
        {"yes", QMessageBox::Yes, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFrmSale* w = open();
        startNote();
        typeCell(kScrew);
        QString question;
        // close() opens a modal box, and this zero timer runs inside its loop to read the question
        // and press the answer. The ASSERT only leaves the lambda.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            question = box->text();
            // The default button is Cancel, so a stray Enter loses nothing.
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
            box->button(c.answer)->click();
        });
        w->close();
        EXPECT_EQ(question, StorageTextOf(QStringLiteral("AskSave")));
        EXPECT_EQ(!w->isVisible(), c.closed);
        EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz")), c.notes);
    }
}

TEST_F(FrmSaleTest, DeleteAsksAndStepsToThePriorNote)
{
    TFrmSale* w = open();
    ASSERT_EQ(w->EdtDjbh->text(), QStringLiteral("202612100001"));
    // Answers are taken in order from this list; false refuses the deletion and nothing is
    // removed.
    ui::TestAnswers().messages = {false};
    w->Action_DelExecute();
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz")), 5);
    ui::TestAnswers().messages = {true};
    w->Action_DelExecute();
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz where VoucherNO='202612100001'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsd where VoucherNO='202612100001'")), 0);
    // Deleting the note at position 4 removes its header and lines and shows the prior note at
    // position 3.
    EXPECT_EQ(w->FRecordNO, 3);
    EXPECT_EQ(w->EdtDjbh->text(), QStringLiteral("202612080001"));
    // An audited note is refused with the storage's reason.
    click(w->Action_Top);
    ui::TestAnswers().messages = {true};
    w->Action_DelExecute();
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz where VoucherNO='202612010001'")), 1);
}

TEST_F(FrmSaleTest, NoStoredNotesNavigationStaysAtTheStart)
{
    company.connection().exec(QStringLiteral("delete from xsd"));
    company.connection().exec(QStringLiteral("delete from xsdhz"));
    TFrmSale* w = open();
    // Each action is forced on and triggered, yet the window stays at position 0 with an empty
    // number, a title row and one blank row.
    for (QAction* a : {w->Action_Top, w->Action_Bottom, w->Action_Prior, w->Action_Next}) {
        a->setEnabled(true);
        a->trigger();
        EXPECT_EQ(w->FRecordNO, 0);
        EXPECT_EQ(w->EdtDjbh->text(), QString());
        EXPECT_EQ(w->sgVoucherDetail->rowCount(), 2);
    }
    // Edit without a shown note starts a new one.
    w->Action_EditExecute();
    EXPECT_EQ(w->nowStatus, TEditStatus::desAdd);
}

TEST_F(FrmSaleTest, ColumnsOfBothWindowsAndPriceMasking)
{
    CurrentUser().HideSellingPrice = true;
    CurrentUser().NoEditDR = true;
    const struct {
        bool perLine;
        int columns;
        // Column indices of the line grid. The per-line window has one more column, so indices
        // after 14 are one higher. With HideSellingPrice set, the masked columns show '*', and
        // with NoEditDR set, DR and DA cannot be edited.
        QList<int> readOnly, masked;
        QString section;
    } cases[] = {
        {false, 34, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 19, 22, 25, 26, 27, 28}, {15, 16, 17, 21, 22, 23}, QStringLiteral("FrmSale")},
        {true, 35, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 20, 23, 26, 27, 28, 29}, {16, 17, 18, 22, 23, 24},
         QStringLiteral("FrmSale_multtaxrate")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        TFrmSale* w = open(c.perLine);
        EXPECT_EQ(w->Section(), c.section);
        ASSERT_EQ(w->sgVoucherDetail->colCount(), c.columns);
        EXPECT_EQ(w->sgTotal->colCount(), c.columns);
        EXPECT_EQ(w->sgVoucherDetail->column(col("PartNumber")).FieldName, QStringLiteral("PartNumber"));
        for (int i : c.readOnly)
            EXPECT_TRUE(w->sgVoucherDetail->column(i).ReadOnly) << i;
        for (int i : c.masked)
            EXPECT_EQ(w->sgVoucherDetail->column(i).PasswordChar, QChar(u'*')) << i;
        EXPECT_FALSE(w->sgVoucherDetail->isColumnEditable(col("DR")));
        EXPECT_FALSE(w->sgVoucherDetail->isColumnEditable(col("DA")));
        EXPECT_TRUE(w->sgVoucherDetail->isColumnEditable(col("Quantity")));
        EXPECT_EQ(w->edtInvoiceAmount->echoMode(), QLineEdit::Password);
        // The per-line window hides the header tax rate panel, since each line carries its own
        // rate.
        EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("PanelTaxRate"))->isHidden(), c.perLine);
    }
}

TEST_F(FrmSaleTest, PerLineTaxRateComesFromTheItemAndIsSaved)
{
    // Only the bolt gets 0.09; the screw keeps the rate the test expects, 0.13, on its line.
    company.connection().exec(QStringLiteral("update wz set TaxRate=0.09 where PartNumber='0101000000002'"));
    TFrmSale* w = open(true);
    shortcut(Qt::Key_N);
    choose(w->edtCustomer, QStringLiteral("000001"));
    w->sgVoucherDetail->setFocus();
    typeCell(kScrew);
    typeCell(QStringLiteral("10"));
    w->sgVoucherDetail->setCurrentCell(col("PartNumber"), 2);
    typeCell(kBolt);
    typeCell(QStringLiteral("10"));
    EXPECT_EQ(cell("TaxRate", 1), QStringLiteral("0.13"));
    EXPECT_EQ(cell("TaxRate", 2), QStringLiteral("0.09"));
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->nowStatus, TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    // The stored rates, with trailing zeros trimmed, follow the line order.
    EXPECT_EQ(text(QStringLiteral("select group_concat(trim(trailing '0' from TaxRate) order by No) from xsd where VoucherNO='202612130001'")),
              QStringLiteral("0.13,0.09"));
}

TEST_F(FrmSaleTest, CopyStartsANewNoteFromTheShownOne)
{
    CurrentUser().UserName = QStringLiteral("operator2");
    TFrmSale* w = open();
    click(w->Action_Top);  // 202612010001: audited, with an invoice
    ASSERT_FALSE(w->edtInvoiceNO->text().isEmpty());
    // Copy starts a new note from the shown one: it takes the next number, the current user as
    // operator and the business date, clears the audit and the invoice number, and keeps the
    // lines.
    click(w->Action_Copy);
    ASSERT_EQ(w->nowStatus, TEditStatus::desAdd);
    EXPECT_EQ(w->EdtDjbh->text(), QStringLiteral("202612130001"));
    EXPECT_EQ(w->LbOperator->text(), QStringLiteral("operator2"));
    EXPECT_EQ(w->LbOpDate->text(), QStringLiteral("2026-12-13 10:15:00"));
    EXPECT_EQ(w->lbKAName->text(), StorageTextOf(QStringLiteral("notka")));
    EXPECT_EQ(w->edtInvoiceNO->text(), QString());
    w->sgVoucherDetail->setFocus();
    shortcut(Qt::Key_S);
    ASSERT_EQ(w->nowStatus, TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    const QString linesOf = QStringLiteral(
        "select group_concat(concat_ws('|',No,PartNumber,Quantity,SalePrice,ActualAmount) order by No) from xsd where VoucherNO='%1'");
    // The copied lines are stored the same as the source note's.
    EXPECT_EQ(text(linesOf.arg(QStringLiteral("202612130001"))), text(linesOf.arg(QStringLiteral("202612010001"))));
    EXPECT_EQ(text(QStringLiteral("select concat_ws('|',CustomerNO,Operator,ifnull(KAName,'-'),ifnull(InvoiceNO,'-')) from xsdhz where VoucherNO='202612130001'")),
              QStringLiteral("000001|operator2|-|-"));
}
