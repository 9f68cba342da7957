// The department and employee window offscreen on the demo company: the company root listing
// every employee, departments added with the next serial, a department with employees kept, an
// employee moved by dropping him on a department, the employee editor's checks, the picker; and
// the way a company starts: a customer with two contacts, a supplier and an employee typed into
// their editors, then used at once in a new delivery note.
#include "attachments_ui/frame_attachs.h"
#include "core/db/sql.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "masterdata/party_forms.h"
#include "masterdata/staff_forms.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "users/balloon_tip.h"
#include "vouchers/delivery_note_window.h"
#include "vouchers/frame_selector.h"
#include "vouchers/voucher_session.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture for the staff window tests. SetUp loads the demo company in the simplified Chinese
// interface and puts dialogs in test mode, so messages are recorded in ui::TestAnswers() and do
// not block. The current user is an administrator with the department and staff maintenance right.
// `window` holds the window made by open(); each test reaches it through this field.
class StaffWindowsTest : public testenv::CompanyDatabaseTest {
protected:
    // Order matters: the language is chosen before anything is built. The recorded answers are
    // reset, so lastShown() only sees this test's messages. The user is reset before the rights
    // are set, so no right from an earlier test remains.
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        // ASSERT_TRUE ends the test here if the company cannot be reached, so loadDemoData never
        // runs on a missing connection.
        ASSERT_TRUE(connectCompany());
        loadDemoData();
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("Administrator");
        CurrentUser().DepAndStaffMaintenance = true;
    }
    // The window is destroyed first, while test mode and the hooks are still in place. The hooks
    // are then cleared, because the lambdas the tests install capture locals of the test body that
    // no longer exist afterwards.
    void TearDown() override
    {
        window.reset();
        SetStaffEditorHook({});
        SetPartyEditorHook({});
        ui::SetTestMode(false);
        SetDM(nullptr);
        CurrentUser() = RecUSER{};
    }
    // Replaces any window from an earlier call. A fixed 1000x480 size keeps layouts comparable.
    // EXPECT_TRUE is used, not ASSERT_TRUE, because gtest's ASSERT macros only work in functions
    // returning void.
    TFrmBmYg* open()
    {
        window = std::make_unique<TFrmBmYg>();
        window->resize(1000, 480);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }
    // Runs a one-value query and converts the text it returns. toLongLong gives 0 for text that is
    // not a number.
    qint64 count(const QString& sql) { return company.connection().scalar(sql, QStringLiteral("-1")).toLongLong(); }
    // Returns an empty string when nothing was shown, so callers never call last() on an empty
    // list.
    QString lastShown() const { return ui::TestAnswers().shown.isEmpty() ? QString() : ui::TestAnswers().shown.last(); }
    // WorkingNO of every row in the grid's query, sorted so the result does not depend on grid
    // order.
    QStringList numbers()
    {
        QStringList out;
        for (int row = 0; row < window->Query1->rowCount(); ++row)
            out.append(window->Query1->rowValues(row).value(QStringLiteral("WorkingNO")).toString());
        out.sort();
        return out;
    }
    std::unique_ptr<TFrmBmYg> window;
};

TEST_F(StaffWindowsTest, TreeListsDepartmentsAndRootListsEveryone)
{
    open();
    // Takes employee 0004 out of every department. The root must still list him, so the root shows
    // all of person, not just the union of the departments. RefreshTree reloads after the change
    // made directly in SQL.
    company.connection().exec(QStringLiteral("update person set DepartmentNO='' where WorkingNO='0004'"));
    window->RefreshTree();
    QTreeWidgetItem* root = window->TreeView1->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    // The root node is named after the trimmed CropName of the first ourcompany row by ID.
    EXPECT_EQ(root->text(0), company.connection().scalar(QStringLiteral("select trim(CropName) from ourcompany order by ID limit 1")));
    // The demo data has four departments. Each node reads "[number]name", and the first is 01.
    EXPECT_EQ(root->childCount(), 4);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("[01]销售部"));
    // After opening, the root is selected and the grid holds one row per person row.
    EXPECT_TRUE(window->rootSelected());
    EXPECT_EQ(numbers().size(), count(QStringLiteral("select count(*) from person")));
    EXPECT_TRUE(numbers().contains(QStringLiteral("0004")));
    // Selecting a department narrows the grid to that department's people.
    window->TreeView1->setCurrentItem(window->nodeOf(QStringLiteral("01")));
    EXPECT_EQ(qint64(numbers().size()), count(QStringLiteral("select count(*) from person where DepartmentNO='01'")));

    // New on the root asks for a department first.
    window->TreeView1->setCurrentItem(root);
    // New with the root selected opens no editor; it shows the message ending in the "plsseldep"
    // text.
    window->Action_New->trigger();
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("plsseldep"))));
}

TEST_F(StaffWindowsTest, DepartmentsAreAddedNumberedAndKeptWhileStaffed)
{
    open();
    // One trigger of N_AddDep keeps opening the editor until it is rejected. The hook accepts the
    // first two runs, naming each "Dept " plus the proposed number, and rejects the third, which
    // ends the loop.
    QStringList proposed;
    int runs = 0;
    SetStaffEditorHook([&](QDialog& dialog) {
        auto* editor = qobject_cast<TFrmBmwfInput*>(&dialog);
        EXPECT_NE(editor, nullptr);
        if (++runs > 2)
            return int(QDialog::Rejected);
        proposed.append(editor->EdtDepartmentNO->text());
        editor->EdtDepartmentName->setText(QStringLiteral("Dept ") + editor->EdtDepartmentNO->text());
        editor->accept();
        return editor->result();
    });
    window->N_AddDep->trigger();
    // Each proposal follows the existing numbers: 05 after the demo departments, then 06 after the
    // one just saved.
    EXPECT_EQ(proposed, (QStringList{"05", "06"}));
    // The last department saved becomes the selected node.
    EXPECT_EQ(window->selectedDepartment(), QStringLiteral("06"));
    EXPECT_EQ(window->nodeOf(QStringLiteral("06"))->text(0), QStringLiteral("[06]Dept 06"));

    // A staffed department is kept; an empty one goes.
    window->TreeView1->setCurrentItem(window->nodeOf(QStringLiteral("01")));
    // Department 01 has employees, so the delete is refused with the "delygfirst" message and its
    // bm row stays.
    window->N_DelDep->trigger();
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("delygfirst"))));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bm where DepartmentNO='01'")), 1);
    window->TreeView1->setCurrentItem(window->nodeOf(QStringLiteral("06")));
    // Queues the answer true for the question the delete asks. Department 06 has no employees, so
    // both its bm row and its node go.
    ui::TestAnswers().messages = {true};
    window->N_DelDep->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from bm where DepartmentNO='06'")), 0);
    EXPECT_EQ(window->nodeOf(QStringLiteral("06")), nullptr);
}

TEST_F(StaffWindowsTest, EmployeesAreEditedMovedAndRefused)
{
    open();
    // The grid's sex column offers the two words of the interface language.
    {
        // The Sex column's delegate makes a combo of three items. Items 1 and 2 carry the
        // interface language's texts for male and female; item 0 is not checked here.
        const int sex = window->Query1->fieldIndex(QStringLiteral("Sex"));
        ASSERT_GE(sex, 0);
        QAbstractItemDelegate* delegate = window->DBGrid1->itemDelegateForColumn(sex);
        ASSERT_NE(delegate, nullptr);
        // createEditor parents the widget to the viewport. The unique_ptr still deletes it at the
        // end of the block, and Qt removes a deleted child from its parent.
        std::unique_ptr<QWidget> editor(delegate->createEditor(window->DBGrid1->viewport(), {}, window->Query1->index(0, sex)));
        auto* combo = qobject_cast<QComboBox*>(editor.get());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(1), TextByKey(QStringLiteral("Male")));
        EXPECT_EQ(combo->itemText(2), TextByKey(QStringLiteral("Female")));
    }
    // With department 02 selected, New proposes 02 in the editor's department box; the hook checks
    // this.
    window->TreeView1->setCurrentItem(window->nodeOf(QStringLiteral("02")));
    // A file with the body "curriculum" in a temporary folder, removed when `folder` is destroyed
    // at the end of the test.
    QTemporaryDir folder;
    QFile cv(folder.filePath(QStringLiteral("cv.pdf")));
    ASSERT_TRUE(cv.open(QIODevice::WriteOnly));
    cv.write("curriculum");
    cv.close();
    // The editor: an existing number is refused with the balloon, then a new one is saved with
    // his photograph and a file on the attachment tab.
    SetStaffEditorHook([&](QDialog& dialog) {
        auto* editor = qobject_cast<TFrmPersonInput*>(&dialog);
        if (!editor || editor->EdtName->text() == QStringLiteral("done"))
            return int(QDialog::Rejected);
        EXPECT_EQ(editor->cboDepartment->currentText().left(2), QStringLiteral("02"));
        // 0001 already exists. The first accept must keep the editor open and show the
        // PersonExists balloon formatted with that number.
        editor->EdtWorkingNO->setText(QStringLiteral("0001"));
        QTest::keyClicks(editor->EdtName, QStringLiteral("Sun"));
        editor->accept();
        EXPECT_EQ(LastBalloonTip().text, FormatText(TextByKey(QStringLiteral("PersonExists")), {QStringLiteral("0001")}));
        // The second attempt uses a new number, the second sex item, a 640x480 photograph and one
        // attached file; this accept saves.
        editor->EdtWorkingNO->setText(QStringLiteral("0200"));
        editor->cboSex->setCurrentIndex(2);
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        editor->setPicture(photo);
        editor->FrameAttachs1->addFiles({cv.fileName()});
        editor->accept();
        editor->EdtName->setText(QStringLiteral("done"));
        return editor->result();
    });
    window->Action_New->trigger();
    // One row was saved with department 02, the typed name, and both the photograph and its
    // thumbnail filled.
    EXPECT_EQ(count(QStringLiteral("select count(*) from person where WorkingNO='0200' and DepartmentNO='02' and Name='Sun' "
                                   "and photograph is not null and photograph_thumb is not null")),
              1);
    // After saving, the window is positioned on the new employee.
    EXPECT_EQ(window->currentNumber(), QStringLiteral("0200"));
    // The attachment is stored under the file name alone, with the file's bytes as FileBody.
    EXPECT_EQ(count(QStringLiteral("select count(*) from attachments_person where WorkingNO='0200' and FileName='cv.pdf' "
                                   "and FileBody='curriculum'")),
              1);
    // Editing him lists the file.
    SetStaffEditorHook([&](QDialog& dialog) {
        auto* editor = qobject_cast<TFrmPersonInput*>(&dialog);
        EXPECT_EQ(editor ? editor->FrameAttachs1->count() : -1, 1);
        return int(QDialog::Rejected);
    });
    window->Action_Edit->trigger();

    // Dropped on department 03 he is filed there.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-songda-employee"), QByteArrayLiteral("0200"));
    std::unique_ptr<QMimeData> owned(data);
    QTreeWidgetItem* target = window->nodeOf(QStringLiteral("03"));
    // The centre of department 03's node in viewport coordinates. The drag-enter is sent before
    // the drop so the view sees a drag that entered first.
    const QPointF at = window->TreeView1->visualItemRect(target).center();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->TreeView1->viewport(), &enter);
    QDropEvent drop(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->TreeView1->viewport(), &drop);
    // The drop rewrites the employee's DepartmentNO in the database.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select DepartmentNO from person where WorkingNO='0200'")), QStringLiteral("03"));

    // A salesman of notes is not deleted; without the right nothing is changed.
    const QString salesman = company.connection().scalar(QStringLiteral("select Saler from xsdhz where Saler<>'' limit 1"));
    window->TreeView1->setCurrentItem(window->TreeView1->topLevelItem(0));
    ASSERT_TRUE(window->locateNumber(salesman));
    // Even with the answer true queued, the delete is refused: the message contains the "xsd" text
    // and his person row stays. db::sql::text quotes the number for this connection.
    ui::TestAnswers().messages = {true};
    window->Action_Delete->trigger();
    EXPECT_TRUE(lastShown().contains(TextByKey(QStringLiteral("xsd"))));
    EXPECT_EQ(count(QStringLiteral("select count(*) from person where WorkingNO=") + db::sql::text(company.connection(), salesman)), 1);
    // Without the maintenance right, adding a department is refused with the
    // "NoRightPlsContactAdmin" message.
    CurrentUser().DepAndStaffMaintenance = false;
    window->N_AddDep->trigger();
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
    // With the read right a department opens to be looked at, not changed.
    CurrentUser().DepAndStaffMaintenanceRead = true;
    // With only the read right, the department editor opens once with its OK button disabled.
    // Rejecting it changes nothing.
    int looked = 0;
    SetStaffEditorHook([&](QDialog& dialog) {
        auto* editor = qobject_cast<TFrmBmwfInput*>(&dialog);
        EXPECT_NE(editor, nullptr);
        if (editor)
            EXPECT_FALSE(editor->m_okButton->isEnabled());
        ++looked;
        return int(QDialog::Rejected);
    });
    window->TreeView1->setCurrentItem(window->nodeOf(QStringLiteral("01")));
    window->N_EditDep->trigger();
    EXPECT_EQ(looked, 1);
}

TEST_F(StaffWindowsTest, PickerChoosesAnEmployee)
{
    // Runs once PickEmployee's modal loop processes events. It expects the picker to be the active
    // modal widget with its root selected, then selects 0002 and clicks Select. An ASSERT inside
    // the lambda only returns from the lambda.
    QTimer::singleShot(0, [] {
        auto* picker = qobject_cast<TFrmGetEmployee*>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->rootSelected());
        ASSERT_TRUE(picker->locateNumber(QStringLiteral("0002")));
        picker->btnSelect->click();
    });
    QString number;
    // Starts as true, so the false checked below must have been written by PickEmployee.
    bool changed = true;
    ASSERT_TRUE(PickEmployee(nullptr, &number, &changed));
    EXPECT_EQ(number, QStringLiteral("0002"));
    EXPECT_FALSE(changed);

    // A note clerk without the staff rights picks by number and name: the personal columns are
    // masked (not even read), and the editor, which would show them, does not open.
    company.connection().exec(QStringLiteral("update person set idcard='110101199001011234', phone='555' where WorkingNO='0002'"));
    CurrentUser() = RecUSER{};
    CurrentUser().UserName = QStringLiteral("clerk");
    TFrmGetEmployee picker;
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    ASSERT_TRUE(picker.locateNumber(QStringLiteral("0002")));
    const int row = picker.DBGrid1->GetRow();
    // Name stays readable. Each column of EmployeePersonalColumns() is empty in the row's values
    // and displays "***".
    EXPECT_EQ(picker.Query1->rowValues(row).value(QStringLiteral("Name")).toString().isEmpty(), false);
    for (const QString& field : EmployeePersonalColumns()) {
        EXPECT_TRUE(picker.Query1->rowValues(row).value(field).toString().isEmpty()) << field.toStdString();
        EXPECT_EQ(picker.Query1->data(picker.Query1->index(row, picker.Query1->fieldIndex(field))).toString(), QStringLiteral("***"))
            << field.toStdString();
    }
    int editors = 0;
    SetStaffEditorHook([&](QDialog&) {
        ++editors;
        return int(QDialog::Rejected);
    });
    // Cleared so lastShown() reflects only this Edit. The refusal opens no editor, so the hook
    // counts zero.
    ui::TestAnswers().shown.clear();
    picker.Action_Edit->trigger();
    EXPECT_EQ(editors, 0);
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
}

TEST_F(StaffWindowsTest, NoTextIsCutShortInEitherLanguage)
{
    // Optional. When SONGDA_RENDER_DIR is set, each checked window is also saved there as a PNG
    // named after the window and the language.
    const QString out = qEnvironmentVariable("SONGDA_RENDER_DIR");
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SCOPED_TRACE(language);
        // The language is set before open() so every widget is built in it. `window` is reset at
        // the end of each pass, so the next pass builds a fresh window.
        testenv::UseLanguage(QString::fromLatin1(language));
        open();
        window->TreeView1->setCurrentItem(window->nodeOf(QStringLiteral("01")));
        // TextsCutShort returns the texts that do not fit their widgets; an empty list means none
        // is cut.
        EXPECT_EQ(testenv::TextsCutShort(window.get()), QStringList());
        if (!out.isEmpty())
            window->grab().save(out + QStringLiteral("/FrmBmYg_") + QLatin1String(language) + QStringLiteral(".png"));
        TFrmPersonInput person(QStringLiteral("0001"), QString(), QString());
        person.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&person));
        EXPECT_EQ(testenv::TextsCutShort(&person), QStringList());
        if (!out.isEmpty())
            person.grab().save(out + QStringLiteral("/FrmPersonInput_") + QLatin1String(language) + QStringLiteral(".png"));
        person.PageControl1->setCurrentIndex(1);  // the attachment tab
        EXPECT_EQ(testenv::TextsCutShort(&person), QStringList());
        if (!out.isEmpty())
            person.grab().save(out + QStringLiteral("/FrmPersonInput_files_") + QLatin1String(language) + QStringLiteral(".png"));
        person.close();
        TFrmBmwfInput department(QStringLiteral("01"), QStringLiteral("x"), QString());
        department.show();
        EXPECT_EQ(testenv::TextsCutShort(&department), QStringList());
        department.close();
        TFrmOurCompany ours;
        ours.show();
        EXPECT_EQ(testenv::TextsCutShort(&ours), QStringList());
        ours.close();
        window.reset();
    }
}

// The first day of a company: the master data typed into the editors is found at once by the
// delivery note's selectors.
TEST_F(StaffWindowsTest, NewMasterDataIsUsedInANewDeliveryNote)
{
    // Grants the customer, supplier and draft selling bill rights this test uses. Options are
    // reset to defaults here and again at the end.
    CurrentUser().CustomerInfo = CurrentUser().SupplierInfo = true;
    CurrentUser().DraftSellingBill = true;
    Options() = ProcessOptions{};
    Options().bCopyVoucherTitle = false;
    // Keys reach the widget with the focus, as the operator's keyboard would.
    auto press = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr) << "no widget has the focus";
        QTest::keyClick(to, Qt::Key(key), mods);
    };
    auto type = [](const QString& text) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr) << "no widget has the focus";
        QTest::keyClicks(to, text);
    };
    auto activate = [](QWidget* w) {
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    };
    // Types the rows into a contact grid: each cell typed, Return moves to the next; a row
    // after the first one is added by the grid's add button.
    auto typeRows = [&](TFrmPartyInput& editor, const QList<QStringList>& rows) {
        editor.PageControl1->setCurrentIndex(1);
        for (int r = 0; r < rows.size(); ++r) {
            if (r > 0)
                editor.findChild<QPushButton*>(QStringLiteral("btnContactAdd"))->click();
            editor.sgContact->setFocus();
            editor.sgContact->setCurrentCell(0, r + 1);
            for (const QString& cell : rows[r]) {
                ASSERT_NE(editor.sgContact->inplaceEditor(), nullptr);
                editor.sgContact->inplaceEditor()->setFocus();
                type(cell);
                press(Qt::Key_Return);
            }
        }
        editor.PageControl1->setCurrentIndex(0);
    };
    // A new record typed into the editor that Ctrl+N opens, confirmed with Return on OK; the loop
    // of New ends with Escape on the next empty editor.
    auto newByKeys = [&](TFrmPartyList& list, const QString& number, const QString& name, const QList<QStringList>& contacts) {
        activate(&list);
        list.DBGrid1->setFocus();
        int runs = 0;
        SetPartyEditorHook([&](TFrmPartyInput& editor) {
            activate(&editor);
            if (++runs > 1) {
                press(Qt::Key_Escape);
                return editor.result();
            }
            editor.EdtNO->setFocus();
            editor.EdtNO->selectAll();
            type(number);
            editor.EdtName->setFocus();
            type(name);
            typeRows(editor, contacts);
            // Return moves from box to box; on the OK button it confirms.
            editor.m_okButton->setFocus();
            press(Qt::Key_Return);
            EXPECT_TRUE(editor.isHidden()) << ui::TestAnswers().shown.join(u'\n').toStdString();
            return editor.result();
        });
        // Ctrl+N goes to the focused grid. The hook is cleared straight after, since it captures
        // `runs`, which is local to this lambda.
        press(Qt::Key_N, Qt::ControlModifier);
        SetPartyEditorHook({});
        EXPECT_EQ(runs, 2);
    };
    {
        TFrmCustomer customers;
        customers.resize(1000, 480);
        customers.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&customers));
        // The customer is added with this class selected. The second contact has only a name, so
        // it is stored later as "Niu|" with an empty mobile.
        ASSERT_TRUE(customers.selectClass(QStringLiteral("0101000000")));
        newByKeys(customers, QStringLiteral("K0001"), QStringLiteral("Kunlun Trading"),
                  {{QStringLiteral("Ma"), QStringLiteral("13900000001")}, {QStringLiteral("Niu")}});
    }
    {
        TFrmGfdw suppliers;
        suppliers.resize(1000, 480);
        suppliers.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&suppliers));
        ASSERT_TRUE(suppliers.selectClass(QStringLiteral("0000000000")));
        newByKeys(suppliers, QStringLiteral("G0001"), QStringLiteral("Gobi Supply"), {});
    }
    open();
    window->TreeView1->setCurrentItem(window->nodeOf(QStringLiteral("01")));
    activate(window.get());
    window->DBGrid1->setFocus();
    int runs = 0;
    // The same key-driven loop for an employee in department 01. Dialogs that are not person
    // editors, and the second run, are closed with Escape.
    SetStaffEditorHook([&](QDialog& dialog) {
        activate(&dialog);
        auto* editor = qobject_cast<TFrmPersonInput*>(&dialog);
        if (!editor || ++runs > 1) {
            press(Qt::Key_Escape);
            return dialog.result();
        }
        editor->EdtWorkingNO->setFocus();
        editor->EdtWorkingNO->selectAll();
        type(QStringLiteral("0300"));
        editor->EdtName->setFocus();
        type(QStringLiteral("Qian"));
        editor->m_okButton->setFocus();
        press(Qt::Key_Return);
        return dialog.result();
    });
    press(Qt::Key_N, Qt::ControlModifier);
    SetStaffEditorHook({});
    window.reset();
    EXPECT_EQ(runs, 2);
    {
        // concat_ws joins Contact and Mobile with '|'. Ordering by ID gives the rows in the order
        // they were typed.
        db::ResultSet rs = company.connection().query(QStringLiteral(
            "select concat_ws('|',Contact,Mobile) from other_contact_customer where CustomerNO='K0001' order by ID"));
        QStringList contacts;
        while (rs.next())
            contacts.append(rs.text(0));
        EXPECT_EQ(contacts, (QStringList{QStringLiteral("Ma|13900000001"), QStringLiteral("Niu|")}));
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from gfdw where SupplierNo='G0001' and CropName='Gobi Supply'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from person where WorkingNO='0300' and Name='Qian'")), 1);

    // The new supplier delivers an item; a new note for the new customer, sold by the new
    // employee, takes that item and is saved.
    const QString item = company.connection().scalar(QStringLiteral("select PartNumber from wz where Block=0 order by PartNumber limit 1"));
    ASSERT_FALSE(item.isEmpty());
    company.connection().exec(QStringLiteral("update wz set SupplierNO='G0001' where PartNumber=") + db::sql::text(company.connection(), item));
    auto note = std::make_unique<TFrmSale>(nullptr, CMD::cmdNONE);
    note->resize(1280, 720);
    activate(note.get());
    // Ctrl+N goes to the focused widget, or to the note itself when nothing has focus, and must
    // start a new note (desAdd).
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : note.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(note->session().status(), TEditStatus::desAdd);
    // A selector takes the code as typed and looks it up on Return.
    auto choose = [&](QLineEdit* box, const QString& typed) {
        box->setFocus();
        box->insert(typed);
        QTest::keyClick(box, Qt::Key_Return);
    };
    auto* customer = note->part<QLineEdit>(TFrmSale::NotePart::Customer);
    auto* salesman = note->part<QLineEdit>(TFrmSale::NotePart::Salesman);
    choose(customer, QStringLiteral("K0001"));
    EXPECT_EQ(customer->text(), QStringLiteral("K0001 - Kunlun Trading"));
    choose(salesman, QStringLiteral("0300"));
    EXPECT_TRUE(salesman->text().startsWith(QStringLiteral("0300 - Qian"))) << salesman->text().toStdString();
    TImpStringgrid* lines = note->lineGrid();
    lines->setFocus();
    // Row 1, PartNumber column. After Return fills the part, the in-place editor moves on. The "3"
    // typed next is read back below as the line's quantity.
    lines->setCurrentCell(note->colOf(QStringLiteral("PartNumber")), 1);
    ASSERT_NE(lines->inplaceEditor(), nullptr);
    QTest::keyClicks(lines->inplaceEditor(), item);
    QTest::keyClick(lines->inplaceEditor(), Qt::Key_Return);
    ASSERT_EQ(lines->value(QStringLiteral("PartNumber"), 1), item);
    ASSERT_NE(lines->inplaceEditor(), nullptr);
    lines->inplaceEditor()->selectAll();
    QTest::keyClicks(lines->inplaceEditor(), QStringLiteral("3"));
    QTest::keyClick(lines->inplaceEditor(), Qt::Key_Return);
    // Ctrl+S saves and returns the note to desBrow; any shown messages are printed on failure. The
    // note's number comes from its snapshot before the window is destroyed.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : note.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(note->session().status(), TEditStatus::desBrow) << ui::TestAnswers().shown.join(u'\n').toStdString();
    const QString number = note->snapshot().voucherNo;
    note.reset();
    // Joins the header and its line by VoucherNO. The note must carry the new customer, the new
    // salesman, the item and quantity 3.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select concat_ws('|',h.CustomerNO,h.Saler,l.PartNumber,round(l.Quantity)) "
                                                         "from xsdhz h join xsd l using (VoucherNO) where VoucherNO=")
                                          + db::sql::text(company.connection(), number)),
              QStringLiteral("K0001|0300|") + item + QStringLiteral("|3"));
    Options() = ProcessOptions{};
}

}  // namespace

// An employee's editor open while another workstation moves him to another department does not
// move him back: it says so and keeps what was typed.
TEST_F(StaffWindowsTest, EditorDoesNotSaveOverAChangeMadeMeanwhile)
{
    // The editor is built on 0001 but never shown. The name is typed first, then the department is
    // changed behind it.
    TFrmPersonInput person(QStringLiteral("0001"), QString(), QString());
    person.EdtName->setText(QStringLiteral("mine"));
    const QString before = company.connection().scalar(QStringLiteral("select DepartmentNO from person where WorkingNO='0001'"));
    // Any department in bm other than the employee's current one.
    const QString other = company.connection().scalar(
        QStringLiteral("select DepartmentNO from bm where DepartmentNO<>'%1' limit 1").arg(before));
    ASSERT_FALSE(other.isEmpty());
    company.connection().exec(QStringLiteral("update person set DepartmentNO='%1' where WorkingNO='0001'").arg(other));
    // Accepting gives result 0. The RecordChangedMeanwhile message is shown, the typed name stays
    // in the box, and the row keeps the other department and its old name.
    person.accept();
    EXPECT_EQ(person.result(), 0);
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("RecordChangedMeanwhile"))));
    EXPECT_EQ(person.EdtName->text(), QStringLiteral("mine"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from person where WorkingNO='0001' and DepartmentNO='%1' and Name<>'mine'").arg(other)), 1);
}
