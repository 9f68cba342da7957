// The delivery-note list offscreen on a company database, as an operator works it: opened from
// the main window, filtered to a customer and last month, two notes audited at once, an invoice
// registered, a memo edited in place, a note opened by a double click, two notes printed to PDF and
// read back; the detail grid that costs nothing while hidden; the export of both grids; the note
// picker of the note window's Find; pictures in both languages.
#include "app/register_windows.h"
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "dataviews/note_list.h"
#include "dataviews_ui/base_data_fl_view_form.h"
#include "dataviews_ui/filter_frames.h"
#include "dataviews_ui/note_list_form.h"
#include "lists_ui/list_model.h"
#include "reports/report_preview.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/input_query.h"
#include "shell/key_combo_box.h"
#include "shell/main_window.h"
#include "shell/selector_edit.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "vouchers/delivery_note_window.h"
#include "vouchers/invoice_input_dialog.h"
#include "vouchers/voucher_report.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QLineEdit>
#include <QTest>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <memory>

namespace {

// Runs `act` on the next modal window once it is up; a dialog left open afterwards is cancelled.
void whenModal(std::function<void(QWidget*)> act)
{
    // Polls for the modal window every 10 ms instead of waiting on a signal, because the caller's
    // next call opens the dialog and blocks in its event loop; the timer must therefore be armed
    // before that call. The timer has no parent and removes itself with deleteLater once it stops.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The counter is shared through a pointer because the lambda captures by value and is not
    // mutable, so a plain int could not be incremented across ticks.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        // Gives up after 500 ticks, about five seconds. On the 500th tick with still no modal
        // window, the timer stops and `act` never runs.
        if (!modal && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (!modal)
            return;
        // `act` may accept or close the dialog itself, and a closed dialog may then be deleted;
        // the QPointer turns null in that case, so the check below never touches a freed widget.
        QPointer<QWidget> guard(modal);
        act(modal);
        // Rejecting a dialog still showing ends the blocking call in the test body even when `act`
        // failed an assertion partway, so a failed check cannot hang the run.
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

// Extracts the text of a PDF with the pdftotext tool; "-layout" keeps the page's columns and "-"
// sends the text to standard output. If the tool is absent or runs longer than 60 s, the
// expectation fails and the return is whatever output arrived, possibly empty.
QString PdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

class NoteListWindowTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // The language is chosen before anything reads texts, so the grid titles checked later are
        // the Chinese ones.
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        // Options, test answers and the current user are reset at the start of every test, so
        // nothing set by an earlier test carries over.
        Options() = ProcessOptions{};
        Options().bAskExit = false;
        // A failed connection stops the test here, before any table is written.
        ASSERT_TRUE(connectCompany());
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        // The user gets the rights to draft, manage and audit delivery notes and to register
        // invoices; single tests withdraw one of them to check the refusal.
        CurrentUser() = RecUSER{};
        CurrentUser().ID = 1;
        CurrentUser().UserName = QStringLiteral("alice");
        CurrentUser().DraftSellingBill = CurrentUser().SellingBillManagement = CurrentUser().KeepingAccountsOfSBill = true;
        CurrentUser().Invoice = true;
        // With the business date on 15 March 2026, "this month" covers only N04 (2 March), and
        // "last month" covers N01 to N03 in February.
        BusinessDate() = QDateTime(QDate(2026, 3, 15), QTime(10, 0));
        exec("insert into bm (DepartmentNO, DepartmentName) values (\"01\", \"销售部\")");
        exec("insert into person (WorkingNO, Name, DepartmentNO, block) values (\"0001\", \"张三\", \"01\", 0)");
        exec("insert into dqfl_cus (RegionalCode, RegionName) values (\"0100000000\", \"华东\"), (\"0200000000\", \"华南\")");
        // Both customers belong to alice, the current user, and they lie in different regions.
        exec("insert into customer (CustomerNO, CropName, RegionalCode, Owner, Block) values"
             " (\"C1\", \"一号客户\", \"0100000000\", \"alice\", 0), (\"C2\", \"二号客户\", \"0200000000\", \"alice\", 0)");
        // P1 has a size of 0.5 and P2 has a size of 0; the size totals of the list are derived
        // from these.
        exec("insert into wz (PartNumber, Name, Specification, Unit, UnitPrice, CSize, GrossWeight, encrypt) values"
             " (\"P1\", \"螺丝\", \"M3\", \"个\", 7, 0.5, 2, 0), (\"P2\", \"螺母\", \"M4\", \"个\", 9, 0, 0, 0)");
        // The last argument is the quantity of P1 on the note. N01 (2) and N02 (3) belong to C1
        // and are worth 20 and 30; N03 (4) belongs to C2; N04 (5) falls in March.
        note("N01", "2026-02-03 09:00:00", "C1", 2);
        note("N02", "2026-02-14 09:00:00", "C1", 3);
        note("N03", "2026-02-20 09:00:00", "C2", 4);
        note("N04", "2026-03-02 09:00:00", "C1", 5);
        RegisterWindows();
        // The shipped report templates in the program folder: the notes print with the standard one.
        const QDir source(testenv::ResourcesDir() + QStringLiteral("report"));
        // The templates are copied recursively; relativeFilePath keeps their subfolders, and
        // mkpath creates each target folder before the copy.
        QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = folder.path() + QStringLiteral("report/") + source.relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(from, to);
        }
    }
    void TearDown() override
    {
        // The print and input hooks are process-wide, so each test clears them here; otherwise a
        // hook capturing a finished test's locals would run in the next test.
        SetVoucherReportOutputHook(nullptr);
        SetInputQueryAnswer(nullptr);
        ui::SetTestMode(false);
    }
    // The result of the statement is ignored; the tests check the outcome through later reads.
    void exec(const char* sql) { company.connection().exec(QString::fromUtf8(sql)); }
    // The tests compare the returned text and take an empty text to mean a column that is not set.
    QString value(const QString& sql) { return company.connection().scalar(sql); }
    // Writes one note header and its two lines. The header's TotalQuantity is quantity + 1,
    // counting the one P2. Its amounts are quantity × 8.85 without tax, quantity × 1.15 tax and
    // quantity × 10 in all; for quantity 3 that gives 26.55 + 3.45 = 30.
    void note(const char* number, const char* date, const char* customer, int quantity)
    {
        company.connection().exec(QStringLiteral("insert into xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, Saler, Operator,"
                                                 " Currency, ExchangeRate, TotalQuantity, NoTaxTotalAmount, TotalTax, TotalAmount, Memo)"
                                                 " values (\"%1\", \"%2\", \"%2\", \"%3\", \"0001\", \"alice\", \"人民币\", 1, %4, %5, %6, %7, \"原备注\")")
                                      .arg(QLatin1String(number), QLatin1String(date), QLatin1String(customer))
                                      .arg(quantity + 1)
                                      .arg(quantity * 8.85)
                                      .arg(quantity * 1.15)
                                      .arg(quantity * 10));
        company.connection().exec(QStringLiteral("insert into xsd (VoucherNO, No, PartNumber, Quantity, SalePrice, NoTaxSalePrice,"
                                                 " TaxRate, DR, NoTaxAmount, Tax, ActualAmount) values"
                                                 " (\"%1\", 1, \"P1\", %2, 10, 8.85, 0.13, 100, %3, %4, %5),"
                                                 " (\"%1\", 2, \"P2\", 1, 0, 0, 0.13, 100, 0, 0, 0)")
                                      .arg(QLatin1String(number))
                                      .arg(quantity)
                                      .arg(quantity * 8.85)
                                      .arg(quantity * 1.15)
                                      .arg(quantity * 10));
    }
    // Reads only the rows the model has fetched so far, and sorts them, so the result ignores the
    // grid's order. A long list must be fetched fully first.
    static QStringList shownNotes(TFrmXsdgl* list)
    {
        QStringList out;
        const int col = list->Query1->fieldIndex(QStringLiteral("VoucherNO"));
        for (int r = 0; r < list->Query1->rowCount(); ++r)
            out.append(list->Query1->value(r, col).toString());
        out.sort();
        return out;
    }
    // Returns the first row holding the number, or -1 if no fetched row holds it.
    static int rowOf(TFrmXsdgl* list, const QString& number)
    {
        const int col = list->Query1->fieldIndex(QStringLiteral("VoucherNO"));
        for (int r = 0; r < list->Query1->rowCount(); ++r)
            if (list->Query1->value(r, col).toString() == number)
                return r;
        return -1;
    }
    // Replaces the whole selection. The last number given becomes the current row, which is the
    // row the single-note commands act on.
    static void select(TFrmXsdgl* list, const QStringList& numbers)
    {
        list->DBGrid1->clearSelection();
        for (const QString& n : numbers) {
            const int r = rowOf(list, n);
            // A failed assertion returns only from this helper; the test goes on, and its later
            // checks then fail as well.
            ASSERT_GE(r, 0) << n.toStdString();
            // As a control-click: the row becomes current and joins the selection.
            const QModelIndex index = list->DBGrid1->model()->index(r, 0);
            list->DBGrid1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            list->DBGrid1->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    static void chooseCustomer(TFrmXsdgl* list, const QString& text)
    {
        // Setting the text alone does not filter; the signal is emitted by hand, as the edit does
        // when a customer is picked.
        list->FrameCustomerFilter1->partyEdit->setText(text);
        Q_EMIT list->FrameCustomerFilter1->partyEdit->OnSetValue();
    }
};

}  // namespace

TEST_F(NoteListWindowTest, AnOperatorsDayOnTheNoteList)
{
    // A full main window on the test's data module, shown so that MDI activation and focus behave
    // as in use.
    TFrmMain main(*DM());
    main.resize(1400, 900);
    main.show();
    // Opens the note list as an MDI child, and it becomes the active subwindow, whose widget is
    // taken below.
    main.runAction(QStringLiteral("xsckdgl"));
    auto* list = qobject_cast<TFrmXsdgl*>(main.mdiArea()->activeSubWindow()->widget());
    ASSERT_NE(list, nullptr);
    // Lets the list finish the work posted while it opened, including its first read, before the
    // rows are checked.
    QApplication::processEvents();
    EXPECT_EQ(shownNotes(list), (QStringList{"N04"})) << "this month by default";
    // The pop-up menu opens the customer of the row; the note list has no item or supplier column.
    EXPECT_NE(list->findChild<QAction*>(QStringLiteral("MenuItemProperty13")), nullptr);
    EXPECT_EQ(list->findChild<QAction*>(QStringLiteral("MenuItemProperty12")), nullptr);
    // Every use opens another list.
    main.runAction(QStringLiteral("xsckdgl"));
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 2);
    // The second run left the new list active; the first list is made active again, since `list`
    // still points at it.
    main.mdiArea()->setActiveSubWindow(main.mdiArea()->subWindowList().first());

    // Last month, then one customer.
    list->FrameDateTimeSearch1->cboDateRange->setCurrentIndex(3);
    EXPECT_EQ(list->FrameDateTimeSearch1->dtpDateFrom->date(), QDate(2026, 2, 1));
    EXPECT_EQ(shownNotes(list), (QStringList{"N01", "N02", "N03"}));
    chooseCustomer(list, QStringLiteral("C1 - 一号客户"));
    EXPECT_EQ(shownNotes(list), (QStringList{"N01", "N02"}));
    // The totals grid sums the two C1 notes still shown: 20 for N01 plus 30 for N02 gives 50.00.
    EXPECT_EQ(list->sgTotal->cell(list->DBGrid1->ToColIdx(QStringLiteral("TotalAmount")), 1), QStringLiteral("50.00"))
        << "totals of the filtered notes";

    // Both audited with one command and one message.
    select(list, {QStringLiteral("N01"), QStringLiteral("N02")});
    EXPECT_EQ(list->selectedVoucherNos(), (QStringList{"N01", "N02"}));
    // Earlier messages are cleared so the count below covers only this command.
    ui::TestAnswers().shown.clear();
    list->Action_KeepAccount->trigger();
    EXPECT_EQ(value(QStringLiteral("select count(*) from xsdhz where KeepingAccountDate is not null")), QStringLiteral("2"));
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    // Only the end of the message is compared, so text before the formatted result does not
    // matter. The arguments are the counts 2 and 0.
    EXPECT_TRUE(ui::TestAnswers().shown.first().endsWith(FormatText(TextByKey(QStringLiteral("BatchAuditResult")), {"2", "0"})));
    // After the audit the list is read again, so the auditor's name appears in the row without
    // reopening the window.
    const int kaCol = list->Query1->fieldIndex(QStringLiteral("KAName"));
    EXPECT_EQ(list->Query1->value(rowOf(list, QStringLiteral("N01")), kaCol).toString(), QStringLiteral("alice")) << "refreshed";

    // An invoice on N02.
    select(list, {QStringLiteral("N02")});
    // Armed before the click, because the click blocks in the dialog until the dialog closes.
    whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TFrmInvoiceInput*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Group separators are removed before parsing; 30 is N02's total, 3 × 10.
        EXPECT_EQ(dialog->lbeInvoiceAmount->text().remove(u',').toDouble(), 30) << "the note's total is proposed";
        dialog->lbeInvoiceNO->setText(QStringLiteral("FP-0002"));
        dialog->accept();
    });
    list->btnInvoice->click();
    EXPECT_EQ(value(QStringLiteral("select InvoiceNO from xsdhz where VoucherNO=\"N02\"")), QStringLiteral("FP-0002"));
    EXPECT_EQ(list->currentVoucherNo(), QStringLiteral("N02")) << "back on the note after the refresh";

    // The memo of N01 edited in place.
    SetInputQueryAnswer([](QDialog* dialog) {
        auto* prompt = static_cast<TFrmInputQuery*>(dialog);
        prompt->m_valueEdit->setText(QStringLiteral("改过的\"备注\""));
        return int(QDialog::Accepted);
    });
    // The row is taken before the edit, and the same index is read back afterwards, so the edit
    // must leave the note on its row.
    const int n01 = rowOf(list, QStringLiteral("N01"));
    list->editMemo(n01);
    EXPECT_EQ(value(QStringLiteral("select Memo from xsdhz where VoucherNO=\"N01\"")), QStringLiteral("改过的\"备注\""));
    const int memoCol = list->Query1->fieldIndex(QStringLiteral("Memo"));
    // Read through data(), the text the grid displays, rather than the stored value.
    EXPECT_EQ(list->Query1->data(list->Query1->index(n01, memoCol)).toString(), QStringLiteral("改过的\"备注\""));

    // A double click opens the note in the note window.
    const QModelIndex cell = list->DBGrid1->model()->index(rowOf(list, QStringLiteral("N02")), 2);
    list->DBGrid1->setCurrentIndex(cell);
    // The signal is emitted as the view emits it on a double click, after the cell has been made
    // current.
    Q_EMIT list->DBGrid1->doubleClicked(cell);
    QApplication::processEvents();
    TFrmSale* noteWindow = nullptr;
    // Takes the last note window among the subwindows; only one is expected.
    for (QMdiSubWindow* w : main.mdiArea()->subWindowList())
        if (auto* sale = qobject_cast<TFrmSale*>(w->widget()))
            noteWindow = sale;
    ASSERT_NE(noteWindow, nullptr);
    EXPECT_EQ(noteWindow->currentVoucherNo(), QStringLiteral("N02"));
    EXPECT_FALSE(noteWindow->isEditing()) << "an audited note opens to be looked at";
    main.mdiArea()->setActiveSubWindow(main.mdiArea()->subWindowList().first());

    // Two notes printed with the note window's template, each to its PDF.
    QTemporaryDir dir;
    int printed = 0;
    // Called once per note in the batch. Each call points the print output at its own numbered
    // PDF, prints, then clears the file name; the hook's result tells the list whether that note
    // printed.
    SetVoucherReportOutputHook([&](int mode, const QString&, const reports::RenderedReport& report, const reports::PrintHooks& hooks) {
        EXPECT_EQ(mode, 0);
        reports::SetTestPrintFile(dir.filePath(QStringLiteral("note%1.pdf").arg(++printed)));
        const bool ok = reports::PrintWithDialog(nullptr, report, hooks);
        reports::SetTestPrintFile(QString());
        return ok;
    });
    select(list, {QStringLiteral("N01"), QStringLiteral("N02")});
    list->Action_Print->trigger();
    ASSERT_EQ(printed, 2);
    // Numbering follows the order of printing, so N01 lands in the first file and N02 in the
    // second.
    EXPECT_TRUE(PdfText(dir.filePath(QStringLiteral("note1.pdf"))).contains(QStringLiteral("N01")));
    EXPECT_TRUE(PdfText(dir.filePath(QStringLiteral("note2.pdf"))).contains(QStringLiteral("N02")));
    EXPECT_FALSE(value(QStringLiteral("select printdate from xsdhz where VoucherNO=\"N02\"")).isEmpty()) << "print recorded";
    // N03 was not selected, so it keeps no print date.
    EXPECT_TRUE(value(QStringLiteral("select printdate from xsdhz where VoucherNO=\"N03\"")).isEmpty());
}

TEST_F(NoteListWindowTest, DateFrameKeepsItsChoiceUnderTheListsOwnSection)
{
    // Opened inside the main window, the list is no longer a window of its own; its date frame
    // must still write under the list's section, not the main window's.
    {
        // The block ends the main window's life, so what it writes on closing is on disk before
        // the INI file is read.
        TFrmMain main(*DM());
        main.resize(1400, 900);
        main.show();
        main.runAction(QStringLiteral("xsckdgl"));
        auto* list = qobject_cast<TFrmXsdgl*>(main.mdiArea()->activeSubWindow()->widget());
        ASSERT_NE(list, nullptr);
        QApplication::processEvents();
        list->FrameDateTimeSearch1->cboDateRange->setCurrentIndex(3);
        // Closing the subwindow makes the list save its settings; processEvents runs the work that
        // the close posts.
        main.mdiArea()->activeSubWindow()->close();
        QApplication::processEvents();
    }
    const IniFile ini(ColWidthIniPath());
    // A default of -1 marks a key that is absent. Entry 3 must sit under the list's section, and
    // no such key may sit under the main window's.
    EXPECT_EQ(ini.readInteger(QStringLiteral("FrmXsdgl"), QStringLiteral("FrameDateTimeSearch.cboDateRange.ItemIndex"), -1), 3);
    EXPECT_EQ(ini.readInteger(QStringLiteral("FrmMain"), QStringLiteral("FrameDateTimeSearch.cboDateRange.ItemIndex"), -1), -1);
}

TEST_F(NoteListWindowTest, AuditDeepInTheListStaysOnTheSameNote)
{
    // 150 notes this month: the one audited lies beyond the first page of 100 rows.
    exec("insert into xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, Saler, Operator, Currency, ExchangeRate,"
         " TotalQuantity, TotalAmount) select concat(\"M\", lpad(seq, 3, \"0\")), \"2026-03-05 09:00:00\","
         " \"2026-03-05 09:00:00\", \"C1\", \"0001\", \"alice\", \"人民币\", 1, 1, seq from seq_1_to_150");
    // A list built on its own, not inside the main window.
    TFrmXsdgl list(nullptr, true);
    list.resize(1300, 800);
    list.show();
    QApplication::processEvents();
    // Fetches every page, so row 130 exists in the model before it is selected.
    while (list.Query1->canFetchMore(QModelIndex()))
        list.Query1->fetchMore(QModelIndex());
    // 151 rows are expected: the 150 March notes plus N04.
    ASSERT_GT(list.Query1->rowCount(), 140);
    const int row = 130;
    const QString number = list.Query1->value(row, list.Query1->fieldIndex(QStringLiteral("VoucherNO"))).toString();
    select(&list, {number});
    ASSERT_EQ(list.currentVoucherNo(), number);
    list.Action_KeepAccount->trigger();
    EXPECT_FALSE(value(QStringLiteral("select KeepingAccountDate from xsdhz where VoucherNO=\"%1\"").arg(number)).isEmpty());
    // The refresh rereads the rows; the current row must be found again by number, not by
    // position.
    EXPECT_EQ(list.currentVoucherNo(), number) << "the refresh must not move to another note";
}

TEST_F(NoteListWindowTest, SmallRulesOfTheListAndItsPicker)
{
    TFrmXsdgl list(nullptr, true);
    list.resize(1300, 800);
    list.show();
    QApplication::processEvents();
    // The range is widened to this year, so all four notes are listed.
    list.FrameDateTimeSearch1->cboDateRange->setCurrentIndex(4);  // this year
    ASSERT_EQ(shownNotes(&list), (QStringList{"N01", "N02", "N03", "N04"}));

    // The memo prompt holds what the column holds.
    int promptLimit = -1;
    // The answer only records the edit's length limit and cancels, so the memo is left as it was.
    SetInputQueryAnswer([&](QDialog* dialog) {
        promptLimit = static_cast<TFrmInputQuery*>(dialog)->m_valueEdit->maxLength();
        return int(QDialog::Rejected);
    });
    list.editMemo(0);
    EXPECT_EQ(promptLimit, 50);

    // The detail grid's "item properties" opens the item of the current line.
    QList<std::pair<int, QString>> opened;
    // The opener records the kind and key it is asked for instead of opening anything, and it is
    // cleared right after the trigger.
    TBaseDataViewForm::SetPropertyOpener([&](QWidget*, int kind, const QString& key) { opened.append({kind, key}); });
    select(&list, {QStringLiteral("N03")});
    // Detail row 1 is the second line of N03, which is P2.
    list.DBGridDetail->setCurrentIndex(list.DBGridDetail->model()->index(1, 0));
    list.Menu_ItemProperties->trigger();
    TBaseDataViewForm::SetPropertyOpener(nullptr);
    EXPECT_EQ(opened, (QList<std::pair<int, QString>>{{12, QStringLiteral("P2")}}));

    // Without the audit right, a batch gets one message, not one line per note.
    CurrentUser().KeepingAccountsOfSBill = false;
    select(&list, {QStringLiteral("N01"), QStringLiteral("N02"), QStringLiteral("N03")});
    ui::TestAnswers().shown.clear();
    list.Action_KeepAccount->trigger();
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown.first().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
    CurrentUser().KeepingAccountsOfSBill = true;

    // A cancelled print stops the batch.
    int asked = 0;
    // Returning false reports the print as not done. After that the list must not go on to N02 and
    // N03, so the hook is reached only once.
    SetVoucherReportOutputHook([&](int, const QString&, const reports::RenderedReport&, const reports::PrintHooks&) {
        ++asked;
        return false;
    });
    select(&list, {QStringLiteral("N01"), QStringLiteral("N02"), QStringLiteral("N03")});
    list.Action_Print->trigger();
    EXPECT_EQ(asked, 1);

    // The picker keeps none of the hidden commands' keys.
    TFrmGetXsdgl picker;
    for (QAction* a : {picker.Action_Print, picker.Action_New, picker.Action_Edit, picker.Action_Delete, picker.Action_KeepAccount,
                       picker.Action_Preview, picker.Action_Design, picker.Action_SaveAs, picker.Action_Invoice})
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
}

namespace {

// A data view with a quantity-description column, as the statistics views have.
class TFrmQuantityView : public TBaseDataViewForm {
public:
    // The constructor arguments are the same as those given to the lists built in the tests.
    TFrmQuantityView() : TBaseDataViewForm(nullptr, true) {}

protected:
    void BuildBaseSQL() override
    {
        // Every row has the quantity 14 and an empty QtyDesc. The view must fill that column from
        // each item's units, and QtyDescMode is selected alongside for that.
        FBaseSQLStr = QStringLiteral("select wz.PartNumber,wz.Unit,14 as Quantity,\"\" as QtyDesc,wz.QtyDescMode from wz where 1=1");
    }
};

}  // namespace

TEST_F(NoteListWindowTest, QuantityDescriptionsShowTheItemsUnits)
{
    // P1 gets two units: its main unit 个 with rate 1, and 盒 with rate 12.
    exec("insert into uomtrans (PartNumber, ID, MainUOM, MainDescUOM, UOMDescribe, TransRate) values"
         " (\"P1\", 1, 1, 1, \"个\", 1), (\"P1\", 2, 0, 1, \"盒\", 12)");
    exec("update wz set QtyDescMode=1 where PartNumber=\"P1\"");
    // The expected text comes from the data module's own rule for 14 of P1, so the test checks
    // that the view uses that rule and does not fix its wording.
    const QString expected = DM()->GetQtyDesc(QStringLiteral("P1"), 14);
    ASSERT_FALSE(expected.isEmpty());
    TFrmQuantityView view;
    view.resize(900, 500);
    view.show();
    QApplication::processEvents();
    const int desc = view.Query1->fieldIndex(QStringLiteral("QtyDesc"));
    const int item = view.Query1->fieldIndex(QStringLiteral("PartNumber"));
    // Each item is checked against its own description; P2 has no units and no QtyDescMode.
    for (int r = 0; r < view.Query1->rowCount(); ++r) {
        const QString shown = view.Query1->data(view.Query1->index(r, desc)).toString();
        if (view.Query1->value(r, item).toString() == QLatin1String("P1"))
            EXPECT_EQ(shown, expected);
        else
            EXPECT_EQ(shown, DM()->GetQtyDesc(QStringLiteral("P2"), 14)) << "an item without units";
    }
    // The pop-up entries appear for a view whatever the moment its rows were read.
    EXPECT_NE(view.findChild<QAction*>(QStringLiteral("MenuItemProperty12")), nullptr);
}

TEST_F(NoteListWindowTest, HiddenDetailReadsNothingAndExportWritesBothGrids)
{
    TFrmXsdgl list(nullptr, true);
    list.resize(1300, 800);
    list.show();
    QApplication::processEvents();
    list.FrameDateTimeSearch1->cboDateRange->setCurrentIndex(4);  // this year
    ASSERT_EQ(shownNotes(&list), (QStringList{"N01", "N02", "N03", "N04"}));
    select(&list, {QStringLiteral("N03")});
    // N03 has two lines, and the first line is P1.
    ASSERT_EQ(list.QueryDetail->rowCount(), 2);
    EXPECT_EQ(list.QueryDetail->value(0, 1).toString(), QStringLiteral("P1"));
    // The size total of a note: its items' sizes times the quantities; none gives an empty cell.
    const int csize = list.Query1->fieldIndex(QStringLiteral("TotalCSize"));
    // N03's size total: 0.5 × 4 for P1 plus 0 × 1 for P2 gives 2.00.
    EXPECT_EQ(list.Query1->data(list.Query1->index(rowOf(&list, QStringLiteral("N03")), csize)).toString(), QStringLiteral("2.00"));
    // A click on its title sorts by the sums themselves (the list's statement only holds their place).
    list.DBGrid1->horizontalHeader()->sectionClicked(csize);
    list.DBGrid1->horizontalHeader()->sectionClicked(csize);
    QStringList bySize;
    for (int r = 0; r < list.Query1->rowCount(); ++r)
        bySize.append(list.Query1->value(r, csize).isNull() ? QStringLiteral("-") : list.Query1->value(r, csize).toString());
    // A non-increasing order is expected. An empty sum counts as -1, so such rows may only come
    // last.
    EXPECT_TRUE(std::is_sorted(bySize.begin(), bySize.end(), [](const QString& a, const QString& b) {
        return (a == QLatin1String("-") ? -1 : a.toDouble()) > (b == QLatin1String("-") ? -1 : b.toDouble());
    })) << bySize.join(u' ').toStdString();
    EXPECT_NE(bySize.first(), QStringLiteral("-"));
    // A third emission of the same signal returns the rows to the statement's order.
    list.DBGrid1->horizontalHeader()->sectionClicked(csize);  // unsorted again

    list.Action_SHDetail->trigger();
    ASSERT_TRUE(list.DBGridDetail->isHidden());
    // detailReads counts the statements run for the detail grid.
    const int reads = list.detailReads();
    select(&list, {QStringLiteral("N01")});
    select(&list, {QStringLiteral("N02")});
    EXPECT_EQ(list.detailReads(), reads) << "no statement for a hidden detail grid";
    list.Action_SHDetail->trigger();
    EXPECT_EQ(list.detailReads(), reads + 1) << "shown again: the current note's lines at once";
    EXPECT_EQ(list.QueryDetail->rowCount(), 2);

    // Export with the detail shown: one file with both grids.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.csv"));
    // The file dialog is answered with this path.
    ui::TestAnswers().files = {file};
    list.Action_SaveAs->trigger();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The titles are Chinese because SetUp chose that language.
    EXPECT_TRUE(text.contains(QStringLiteral("送货单编号"))) << "the list's titles";
    EXPECT_TRUE(text.contains(QStringLiteral("物品代码"))) << "the detail's titles";
    EXPECT_TRUE(text.contains(QStringLiteral("N04")));
    // 螺母 is P2's name, so it can only come from the detail grid, which holds the lines of N02.
    EXPECT_TRUE(text.contains(QStringLiteral("螺母")));
}

TEST_F(NoteListWindowTest, MasksByRights)
{
    // The right is withdrawn before the list is built, so the masking applies from the first read.
    CurrentUser().HideSellingPrice = true;
    TFrmXsdgl list(nullptr, true);
    list.resize(1300, 800);
    list.show();
    QApplication::processEvents();
    const int amount = list.Query1->fieldIndex(QStringLiteral("TotalAmount"));
    const int cost = list.Query1->fieldIndex(QStringLiteral("TotalCostAmount"));
    ASSERT_GT(list.Query1->rowCount(), 0);
    EXPECT_EQ(list.Query1->data(list.Query1->index(0, amount)).toString(), QStringLiteral("*****"));
    // Only selling values are masked; the cost column still shows its value.
    EXPECT_NE(list.Query1->data(list.Query1->index(0, cost)).toString(), QStringLiteral("*****"));
    const int price = list.QueryDetail->fieldIndex(QStringLiteral("SalePrice"));
    ASSERT_GE(price, 0);
    // The detail grid of the current note masks its selling price in the same way.
    EXPECT_EQ(list.QueryDetail->data(list.QueryDetail->index(0, price)).toString(), QStringLiteral("*****"));
}

TEST_F(NoteListWindowTest, FindOfTheNoteWindowPicksFromTheList)
{
    // PickDeliveryNote shows the picker modally, so the picker is driven from the poll armed
    // before that call.
    whenModal([](QWidget* modal) {
        auto* picker = qobject_cast<TFrmGetXsdgl*>(modal);
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->BtnPrint->isHidden());
        EXPECT_TRUE(picker->BtnNew->isHidden());
        EXPECT_FALSE(picker->BtnSHDetail->isHidden());
        picker->FrameDateTimeSearch1->cboDateRange->setCurrentIndex(3);
        // N03 lies in February, so the range is switched to last month first.
        select(qobject_cast<TFrmXsdgl*>(picker), {QStringLiteral("N03")});
        const QModelIndex cell = picker->DBGrid1->currentIndex();
        // The double click chooses the note and closes the picker, and its number becomes the
        // result below.
        Q_EMIT picker->DBGrid1->doubleClicked(cell);
    });
    EXPECT_EQ(PickDeliveryNote(nullptr), QStringLiteral("N03"));
}

TEST_F(NoteListWindowTest, PicturesInBothLanguages)
{
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SCOPED_TRACE(language);
        // Switched before the list is built, so the list takes its texts in that language.
        testenv::UseLanguage(QLatin1String(language));
        TFrmXsdgl list(nullptr, true);
        list.resize(1280, 720);
        list.show();
        QApplication::processEvents();
        list.FrameDateTimeSearch1->cboDateRange->setCurrentIndex(4);
        select(&list, {QStringLiteral("N02")});
        QApplication::processEvents();
        // Returns the texts that do not fit their widgets; an empty list means nothing is cut off.
        const QStringList cut = testenv::TextsCutShort(&list);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u' ').toStdString();
        // The picture is saved only when this variable names a path prefix; the files end in
        // _CHINESE_SIMPLIFIED.png and _ENGLISH.png.
        const QString out = qEnvironmentVariable("SONGDA_NOTE_LIST_PNG");
        if (!out.isEmpty())
            list.grab().save(out + u'_' + QLatin1String(language) + QStringLiteral(".png"));
        if (QLatin1String(language) == QLatin1String("ENGLISH")) {
            EXPECT_EQ(list.windowTitle(), QStringLiteral("Delivery-note list"));
            EXPECT_EQ(list.DBGrid1->columnTitle(0), QStringLiteral("Note number"));
            EXPECT_EQ(list.DBGridDetail->columnTitle(1), QStringLiteral("Part number"));
            EXPECT_EQ(list.FrameDateTimeSearch1->cboDateRange->currentText(), QStringLiteral("This year"));
        } else {
            EXPECT_EQ(list.DBGrid1->columnTitle(0), QStringLiteral("送货单编号"));
        }
    }
}

namespace {

// The smallest data view over items: what a statistics view of the item classes stands on.
class TFrmItemClassView : public TBaseDataFLViewForm {
public:
    TFrmItemClassView() : TBaseDataFLViewForm(nullptr, true) {}

protected:
    // Columns 0 and 1 are the item number and the name, and the test reads column 0.
    void BuildBaseSQL() override { FBaseSQLStr = QStringLiteral("select wz.PartNumber,wz.Name from wz where 1=1"); }
};

}  // namespace

TEST_F(NoteListWindowTest, ItemClassTreeFiltersTheViewLazilyAndBySearch)
{
    // 紧固件 sits under 五金 by its code, and 电料 is a second top-level class. P1 goes to the subclass
    // and P2 to 电料.
    exec("insert into fl (ClassificationCode, ClassificationName) values"
         " (\"0100000000\", \"五金\"), (\"0101000000\", \"紧固件\"), (\"0200000000\", \"电料\")");
    exec("update wz set ClassificationCode=\"0101000000\" where PartNumber=\"P1\"");
    exec("update wz set ClassificationCode=\"0200000000\" where PartNumber=\"P2\"");
    TFrmItemClassView view;
    view.resize(1000, 600);
    view.show();
    QApplication::processEvents();
    ASSERT_EQ(view.TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem* root = view.TreeView1->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 2) << "the root's classes, read when it opened";
    // The order of the two classes is not assumed; 五金 is picked by its name.
    QTreeWidgetItem* hardware = root->child(0)->text(0) == QStringLiteral("五金") ? root->child(0) : root->child(1);
    EXPECT_EQ(hardware->childCount(), 1) << "a placeholder until opened";
    view.TreeView1->setCurrentItem(hardware);
    // Applies the current tree node to the view's rows. Setting the current item alone does not
    // refresh them in this test.
    view.applyNode();
    const auto parts = [&] {
        QStringList out;
        for (int r = 0; r < view.Query1->rowCount(); ++r)
            out.append(view.Query1->value(r, 0).toString());
        return out;
    };
    EXPECT_EQ(parts(), (QStringList{"P1"})) << "the class with its subclasses";
    // P1 belongs only to the subclass 紧固件, so the class on its own holds no rows.
    view.btnContainChild->setChecked(false);
    EXPECT_TRUE(parts().isEmpty()) << "the class alone";
    view.btnContainChild->setChecked(true);
    // A match becomes the current item and filters the rows, as the next two checks show.
    EXPECT_TRUE(view.searchTree(QStringLiteral("紧固")));
    EXPECT_EQ(view.TreeView1->currentItem()->text(0), QStringLiteral("紧固件"));
    EXPECT_EQ(parts(), (QStringList{"P1"}));
    EXPECT_FALSE(view.searchTree(QStringLiteral("没有这个类别")));
    // Typing in the search box searches as the text changes (no Return), once the typing pauses;
    // leaving the box keeps the text in its history, and a text still waiting is searched then.
    view.TreeView1->setCurrentItem(root);
    view.applyNode();
    // The window must be active for focus to move between the box and the tree, which the history
    // and leaving steps depend on.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QLineEdit* box = view.cboTreeSearchKeyWord->lineEdit();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("jg"));
    // Right after typing, nothing has changed yet.
    EXPECT_EQ(view.TreeView1->currentItem(), root) << "the search waits for a pause in the typing";
    // qWaitFor processes events while polling, so the delayed search can run within the three
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.TreeView1->currentItem() != root; }, 3000));
    ASSERT_NE(view.TreeView1->currentItem(), nullptr);
    EXPECT_EQ(view.TreeView1->currentItem()->text(0), QStringLiteral("紧固件")) << "found by its pinyin initials";
    EXPECT_EQ(parts(), (QStringList{"P1"}));
    // The text is not yet in the history while the box still has focus.
    EXPECT_EQ(view.cboTreeSearchKeyWord->findText(QStringLiteral("jg")), -1);
    view.TreeView1->setFocus();
    QApplication::processEvents();
    EXPECT_GE(view.cboTreeSearchKeyWord->findText(QStringLiteral("jg")), 0) << "kept in the history on leaving the box";
    EXPECT_EQ(view.cboTreeSearchKeyWord->currentText(), QStringLiteral("jg"));
    // A typed text still waiting for the pause (one the history does not complete, too) is
    // searched at once when the box is left, or on Return.
    for (const bool byReturn : {false, true}) {
        SCOPED_TRACE(byReturn ? "Return" : "leaving the box");
        view.TreeView1->setCurrentItem(root);
        view.applyNode();
        view.cboTreeSearchKeyWord->setEditText(QString());
        box->setFocus();
        // Each character is sent as a key event carrying its text, so the box receives the Chinese
        // text as typed input.
        for (const QChar c : QStringLiteral("紧固"))  // (keyClicks knows Latin letters only)
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        ASSERT_EQ(box->text(), QStringLiteral("紧固"));
        // No search has run yet, so the step below must trigger it itself.
        ASSERT_EQ(view.TreeView1->currentItem(), root) << "still waiting";
        if (byReturn)
            QTest::keyClick(box, Qt::Key_Return);
        else
            view.TreeView1->setFocus();
        EXPECT_EQ(view.TreeView1->currentItem()->text(0), QStringLiteral("紧固件"));
    }

    // The current row's item: its attached files listed below the tree; an item without any
    // leaves the pane hidden.
    exec("insert into attachments (partnumber, FileName, FileBody) values (\"P1\", \"图纸.pdf\", \"x\"), (\"P1\", \"说明.txt\", \"y\")");
    // Rereads the view so that the attachments just inserted are picked up.
    view.RefreshTreeListExecute();
    // Makes the row holding the item current, then lets the panes update.
    const auto current = [&](const char* part) {
        for (int r = 0; r < view.Query1->rowCount(); ++r)
            if (view.Query1->value(r, 0).toString() == QLatin1String(part))
                view.DBGrid1->setCurrentIndex(view.DBGrid1->model()->index(r, 0));
        QApplication::processEvents();
    };
    current("P1");
    EXPECT_FALSE(view.SplitterAttach->isHidden());
    EXPECT_EQ(view.lvAttachments->topLevelItemCount(), 2);
    // The header shows the count of P1's attachments, 2, through the "attach" text.
    EXPECT_EQ(view.PanelAttachHeader->text(), FormatText(TextByKey(QStringLiteral("attach")), {QStringLiteral("2")}));
    current("P2");
    EXPECT_TRUE(view.SplitterAttach->isHidden());
    EXPECT_TRUE(view.ScrollBox1->isHidden()) << "no photograph stored";
}
