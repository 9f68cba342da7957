// The dictionary windows and the customer and supplier windows offscreen on the demo company:
// values asked in the one-line prompt (cancel changes nothing, tax rates take numbers only, a
// duplicate is refused and asked again), the pickers choosing and reporting changes; the customer
// list under the operator's rights, the editor saving a customer with two contacts, the delete
// checks, the web and e-mail buttons; no text cut short in either language.
#include "attachments_ui/frame_attachs.h"
#include "core/db/sql.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "masterdata/dictionary_forms.h"
#include "masterdata/party_forms.h"
#include "masterdata/staff_forms.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/input_query.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "users/balloon_tip.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class PartyWindowsTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ASSERT_TRUE(connectCompany());
        loadDemoData();
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("Administrator");
        CurrentUser().CustomerInfo = CurrentUser().SupplierInfo = true;
    }
    void TearDown() override
    {
        SetInputQueryAnswer({});
        SetPartyEditorHook({});
        SetPartyAddressOpener({});
        ui::SetTestMode(false);
        SetDM(nullptr);
        CurrentUser() = RecUSER{};
    }
    template <typename W>
    std::unique_ptr<W> open(std::unique_ptr<W> window)
    {
        window->resize(1000, 480);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    qint64 count(const QString& sql) { return company.connection().scalar(sql, QStringLiteral("-1")).toLongLong(); }
    QString lastShown() const { return ui::TestAnswers().shown.isEmpty() ? QString() : ui::TestAnswers().shown.last(); }
    static QStringList cells(TBaseDataForm* list, const QString& field)
    {
        QStringList out;
        const int col = list->Query1->fieldIndex(field);
        for (int row = 0; row < list->Query1->rowCount(); ++row)
            out.append(list->Query1->data(list->Query1->index(row, col)).toString());
        return out;
    }
};

// Each prompt answered by the next entry: the text to type (keys), or nullptr to cancel.
void answerPrompts(QList<const char*> answers, QStringList* prompts = nullptr)
{
    SetInputQueryAnswer([answers, prompts](QDialog* dialog) mutable {
        auto* query = qobject_cast<TFrmInputQuery*>(dialog);
        if (prompts)
            prompts->append(query->m_valueEdit->text());
        if (answers.isEmpty() || !answers.first()) {
            if (!answers.isEmpty())
                answers.removeFirst();
            return int(QDialog::Rejected);
        }
        query->m_valueEdit->clear();
        QTest::keyClicks(query->m_valueEdit, QString::fromUtf8(answers.takeFirst()));
        if (query->m_valueEdit->text().isEmpty())
            query->m_valueEdit->insert(QStringLiteral("箱装"));  // the test keyboard types no Chinese
        return int(QDialog::Accepted);
    });
}

TEST_F(PartyWindowsTest, DictionaryListAddsChangesAndRefusesDuplicates)
{
    auto units = open(std::make_unique<TFrmJldw>());
    const qint64 before = count(QStringLiteral("select count(*) from dw"));
    ASSERT_EQ(units->Query1->rowCount(), before);

    // Cancel changes nothing.
    answerPrompts({nullptr});
    units->Action_New->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from dw")), before);
    EXPECT_FALSE(units->bUpdate);

    // A new value; then the same again: refused with the message and asked again with the input kept.
    QStringList prompts;
    answerPrompts({"roll", "roll", nullptr}, &prompts);
    units->Action_New->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from dw where Unit='roll'")), 1);
    EXPECT_TRUE(units->bUpdate);
    EXPECT_EQ(units->currentValue(), QStringLiteral("roll"));
    ui::TestAnswers().shown.clear();
    units->Action_New->trigger();
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(lastShown().endsWith(FormatText(TextByKey(QStringLiteral("DictValueExists")), {QStringLiteral("roll")})));
    EXPECT_EQ(prompts.value(2), QStringLiteral("roll")) << "the refused input is offered again";
    EXPECT_EQ(count(QStringLiteral("select count(*) from dw")), before + 1);

    // Edit changes the current value.
    prompts.clear();
    answerPrompts({"rolls"}, &prompts);
    units->Action_Edit->trigger();
    EXPECT_EQ(prompts, QStringList{QStringLiteral("roll")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from dw where Unit in ('roll','rolls')")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from dw where Unit='rolls'")), 1);

    // Delete of a unit items use: it goes, the items keep their unit.
    const QString used = company.connection().scalar(QStringLiteral("select Unit from wz where Unit in (select Unit from dw) limit 1"));
    const qint64 items = count(QStringLiteral("select count(*) from wz where Unit=") + db::sql::text(company.connection(), used));
    units->RefreshSearch();
    const int row = int(cells(units.get(), QStringLiteral("Unit")).indexOf(used));
    ASSERT_GE(row, 0);
    units->DBGrid1->setCurrentIndex(units->Query1->index(row, 0));
    ui::TestAnswers().messages = {true};
    units->Action_Delete->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from dw where Unit=") + db::sql::text(company.connection(), used)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where Unit=") + db::sql::text(company.connection(), used)), items);
}

TEST_F(PartyWindowsTest, TaxRatePromptTakesOnlyNumbers)
{
    auto rates = open(std::make_unique<TFrmTaxRate>());
    const qint64 before = count(QStringLiteral("select count(*) from taxrate"));
    answerPrompts({"x0.1y9%"});
    rates->Action_New->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from taxrate where TaxRate=0.19")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from taxrate")), before + 1);

    // A rate of 0 is a rate like any other: the list shows it (other lists leave zeros empty).
    answerPrompts({"0"});
    rates->Action_New->trigger();
    ASSERT_EQ(count(QStringLiteral("select count(*) from taxrate where TaxRate=0")), 1);
    rates->RefreshSearch();
    QStringList shown;
    const int col = rates->Query1->fieldIndex(QStringLiteral("TaxRate"));
    for (int row = 0; row < rates->Query1->rowCount(); ++row)
        shown.append(rates->DBGrid1->model()->index(row, col).data(Qt::DisplayRole).toString());
    EXPECT_TRUE(shown.contains(QStringLiteral("0.00"))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.contains(QString())) << shown.join(u'|').toStdString();
}

TEST_F(PartyWindowsTest, PickerChoosesAndReloadsTheCache)
{
    dm.LoadUnit(true);
    const qsizetype cached = dm.cache(Dictionary::Unit).names.size();
    // Opened from a window (as the note window and the selectors do), a picker is a modal window
    // of its own, not a part of that window (where it would block its owner's caller unseen).
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    const auto modalPicker = [&owner]<typename Picker>(Picker*) {
        auto* picker = qobject_cast<Picker*>(QApplication::activeModalWidget());
        if (!picker) {
            ADD_FAILURE() << "the picker is not a modal window";
            picker = owner.findChild<Picker*>();
        }
        return picker;
    };
    // The picker adds a value, then chooses the current row.
    answerPrompts({"crate"});
    QTimer::singleShot(0, [&] {
        auto* picker = modalPicker(static_cast<TFrmDictionary*>(nullptr));
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->isWindow());
        EXPECT_EQ(picker->btnSelect->text(), QStringLiteral("选择(&S)"));
        picker->Action_New->trigger();
        picker->btnSelect->click();
    });
    QString value;
    bool changed = false;
    ASSERT_TRUE(PickDictionaryValue(DictionaryKind::Unit, &owner, &value, &changed));
    EXPECT_EQ(value, QStringLiteral("crate"));
    EXPECT_TRUE(changed);
    EXPECT_EQ(dm.cache(Dictionary::Unit).names.size(), cached + 1);

    // The customer picker: Return in the grid chooses. The size the operator gave it comes back
    // the next time it opens.
    QSize given;
    QTimer::singleShot(0, [&] {
        auto* picker = modalPicker(static_cast<TFrmPartyList*>(nullptr));
        ASSERT_NE(picker, nullptr);
        given = picker->size() + QSize(120, 80);
        picker->resize(given);
        ASSERT_TRUE(picker->locateNumber(QStringLiteral("000003")));
        QTest::keyClick(picker->DBGrid1, Qt::Key_Return);
    });
    QString number;
    ASSERT_TRUE(PickParty(PartyKind::Customer, &owner, &number, &changed));
    EXPECT_EQ(number, QStringLiteral("000003"));
    EXPECT_FALSE(changed);
    QSize reopened;
    QTimer::singleShot(0, [&] {
        auto* picker = modalPicker(static_cast<TFrmPartyList*>(nullptr));
        ASSERT_NE(picker, nullptr);
        reopened = picker->size();
        QTest::keyClick(picker->DBGrid1, Qt::Key_Escape);
    });
    EXPECT_FALSE(PickParty(PartyKind::Customer, &owner, &number, &changed));
    EXPECT_EQ(reopened, given);
}

TEST_F(PartyWindowsTest, CustomerListFollowsTheRights)
{
    // Neither right: number and name only, and not the customers' files in the attachment pane.
    company.connection().exec(QStringLiteral("insert into attachments_customer (CustomerNO,FileName,FileBody) "
                                             "select CustomerNO,'contract.pdf','x' from customer"));
    CurrentUser().CustomerInfo = false;
    auto list = open(std::make_unique<TFrmCustomer>());
    list->DBGrid1->setCurrentIndex(list->Query1->index(1, 0));
    list->DBGrid1->setCurrentIndex(list->Query1->index(0, 0));
    EXPECT_FALSE(list->PanelAttachments->isVisible());
    EXPECT_EQ(list->lvAttachments->topLevelItemCount(), 0);
    ASSERT_GT(list->Query1->rowCount(), 0);
    EXPECT_FALSE(cells(list.get(), QStringLiteral("CropName")).first().isEmpty());
    EXPECT_NE(cells(list.get(), QStringLiteral("CropName")).first(), QStringLiteral("***"));
    for (const char* field : {"Contact", "Tel", "Address", "Email", "Owner"})
        EXPECT_EQ(cells(list.get(), QString::fromLatin1(field)).first(), QStringLiteral("***")) << field;
    // New is refused.
    ui::TestAnswers().shown.clear();
    list->Action_New->trigger();
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
    // Nor does the editor show what the list hides.
    ui::TestAnswers().shown.clear();
    int editorsOpened = 0;
    SetPartyEditorHook([&](TFrmPartyInput&) {
        ++editorsOpened;
        return int(QDialog::Rejected);
    });
    list->DBGrid1->setCurrentIndex(list->Query1->index(0, 0));
    list->Action_Edit->trigger();
    SetPartyEditorHook(nullptr);
    EXPECT_EQ(editorsOpened, 0);
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
    list.reset();

    // Own records only, whatever region is selected.
    CurrentUser().CustomerInfo = true;
    CurrentUser().UserName = QStringLiteral("operator1");
    CurrentUser().ViewSelfCustomer = true;
    list = open(std::make_unique<TFrmCustomer>());
    // With the right the pane shows them.
    list->DBGrid1->setCurrentIndex(list->Query1->index(1, 0));
    list->DBGrid1->setCurrentIndex(list->Query1->index(0, 0));
    EXPECT_TRUE(list->PanelAttachments->isVisible());
    for (const char* region : {"0000000000", "0100000000", "0102000000", "0200000000"}) {
        list->selectClass(QString::fromLatin1(region));
        for (const QString& owner : cells(list.get(), QStringLiteral("Owner")))
            EXPECT_EQ(owner, QStringLiteral("operator1")) << region;
    }
    list->selectClass(QStringLiteral("0000000000"));
    EXPECT_EQ(cells(list.get(), QStringLiteral("CustomerNO")), (QStringList{"000003", "000006", "000010"}));
}

// Every master-data list ends its order with its key, unsorted and sorted by a column title, so
// rows sharing the sorted value keep their places from page to page.
TEST_F(PartyWindowsTest, EveryListEndsItsOrderWithItsKey)
{
    CurrentUser().DepAndStaffMaintenance = true;
    const struct {
        const char* name;
        std::function<std::unique_ptr<TBaseDataForm>()> make;
        QString key, sortField, sortedOrder;
    } cases[] = {
        {"customers", [] { return std::make_unique<TFrmCustomer>(); }, QStringLiteral("`customer`.`CustomerNO`"),
         QStringLiteral("CropName"), QStringLiteral("order by `CropName` asc,`customer`.`CustomerNO`")},
        {"suppliers", [] { return std::make_unique<TFrmGfdw>(); }, QStringLiteral("`gfdw`.`SupplierNo`"),
         QStringLiteral("Contact"), QStringLiteral("order by `Contact` asc,`gfdw`.`SupplierNo`")},
        {"employees", [] { return std::make_unique<TFrmBmYg>(); }, QStringLiteral("person.WorkingNO"),
         QStringLiteral("Sex"), QStringLiteral("order by `Sex` asc,person.WorkingNO")},
        // Sorted by its only column, which is the key: nothing to add.
        {"units", [] { return std::make_unique<TFrmJldw>(); }, QStringLiteral("`dw`.`Unit`"), QStringLiteral("Unit"),
         QStringLiteral("order by `Unit` asc")},
        {"ways of sale", [] { return std::make_unique<TFrmXsfs>(); }, QStringLiteral("`xsfs`.`WayOfSale`"),
         QStringLiteral("WayOfSale"), QStringLiteral("order by `WayOfSale` asc")},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        std::unique_ptr<TBaseDataForm> list = open(t.make());
        ASSERT_GT(list->Query1->rowCount(), 0);
        EXPECT_TRUE(list->Query1->query().endsWith(QStringLiteral(" order by ") + t.key)) << list->Query1->query().toStdString();
        QHeaderView* header = list->DBGrid1->horizontalHeader();
        const int col = list->Query1->fieldIndex(t.sortField);
        ASSERT_GE(col, 0);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2));
        EXPECT_TRUE(list->Query1->query().endsWith(u' ' + t.sortedOrder)) << list->Query1->query().toStdString();
    }
}

TEST_F(PartyWindowsTest, EditorSavesCustomerWithContactsAndRefusesBadInput)
{
    auto list = open(std::make_unique<TFrmCustomer>());
    ASSERT_TRUE(list->selectClass(QStringLiteral("0101000000")));
    int runs = 0;
    QString proposed;
    SetPartyEditorHook([&](TFrmPartyInput& editor) {
        ++runs;
        if (runs > 1)
            return int(QDialog::Rejected);  // New asks for the next record: cancelled
        proposed = editor.EdtNO->text();
        EXPECT_TRUE(editor.windowTitle().endsWith(TextByKey(QStringLiteral("zj"))));
        // Without a name: the balloon on the name box, the dialog stays.
        editor.EdtNO->setText(QStringLiteral("C0100"));
        editor.accept();
        EXPECT_EQ(editor.result(), 0);
        EXPECT_EQ(LastBalloonTip().editor, editor.EdtName);
        editor.EdtName->setText(QStringLiteral("Neue Kunde"));
        // An existing number: the balloon on the number box.
        editor.EdtNO->setText(QStringLiteral("000001"));
        editor.accept();
        EXPECT_EQ(LastBalloonTip().editor, editor.EdtNO);
        EXPECT_EQ(LastBalloonTip().text, FormatText(TextByKey(QStringLiteral("CustomerExists")), {QStringLiteral("000001")}));
        editor.EdtNO->setText(QStringLiteral("C0100"));
        editor.EdtContact->setText(QStringLiteral("Zhou"));
        editor.sgContact->setCell(0, 1, QStringLiteral("Wang"));
        editor.sgContact->setCell(1, 1, QStringLiteral("139"));
        editor.sgContact->AppendRow();
        editor.sgContact->setCell(0, 2, QStringLiteral("Li"));
        editor.sgAccount->setCell(0, 1, QStringLiteral("ICBC"));
        editor.chkBlock->setChecked(true);
        editor.accept();
        return editor.result();
    });
    list->Action_New->trigger();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(proposed.isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from customer where CustomerNO='C0100' and RegionalCode='0101000000' "
                                   "and Owner='Administrator' and Block=1 and RegistDate is not null")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from other_contact_customer where CustomerNO='C0100'")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from other_account_customer where CustomerNO='C0100'")), 1);
    EXPECT_EQ(list->currentNumber(), QStringLiteral("C0100"));
    EXPECT_TRUE(list->bUpdate);

    // Edit shows the lists with their counts; changing the number moves them.
    SetPartyEditorHook([&](TFrmPartyInput& editor) {
        EXPECT_EQ(editor.sgContact->cell(0, 2), QStringLiteral("Li"));
        EXPECT_TRUE(editor.PageControl1->tabText(1).endsWith(QStringLiteral("(2)")));
        EXPECT_TRUE(editor.chkBlock->isChecked());
        editor.EdtNO->setText(QStringLiteral("C0200"));
        editor.accept();
        return editor.result();
    });
    list->Action_Edit->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from other_contact_customer where CustomerNO='C0200'")), 2);

    // Delete: a customer with notes is refused with the message; the new one goes.
    ASSERT_TRUE(list->locateNumber(QStringLiteral("000001")) || (list->selectClass(QStringLiteral("0000000000")),
                                                                   list->locateNumber(QStringLiteral("000001"))));
    ui::TestAnswers().messages = {true};
    ui::TestAnswers().shown.clear();
    list->Action_Delete->trigger();
    EXPECT_TRUE(lastShown().contains(TextByKey(QStringLiteral("DeleteTigerError")).section(u'%', 0, 0)));
    EXPECT_EQ(count(QStringLiteral("select count(*) from customer where CustomerNO='000001'")), 1);
    DM()->LoadCustomer(true);
    ASSERT_TRUE(DM()->IsValidCustomer(QStringLiteral("C0200")));
    ASSERT_TRUE(list->locateNumber(QStringLiteral("C0200")));
    ui::TestAnswers().messages = {true};
    list->Action_Delete->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from customer where CustomerNO='C0200'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from other_contact_customer where CustomerNO='C0200'")), 0);
    // Closing the list brings the selectors' cache up to date: the deleted customer is gone there.
    list->close();
    EXPECT_FALSE(DM()->IsValidCustomer(QStringLiteral("C0200")));
}

// The attachment tab: files added in the editor are stored with the record, in its transaction
// (a file that cannot be read stores neither the record nor the other files, and the next OK
// stores them all); editing lists them and a number change takes them along; without the edit
// right they can be opened but not added or deleted.
TEST_F(PartyWindowsTest, EditorStoresItsFilesWithTheRecord)
{
    QTemporaryDir folder;
    auto file = [&](const char* name) {
        QFile f(folder.filePath(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("content of ") + name);
        return f.fileName();
    };
    auto stored = [&](const QString& number) {
        QStringList names;
        db::ResultSet rs = company.connection().query(
            QStringLiteral("select FileName from attachments_supplier where SupplierNo=%1 order by FileName")
                .arg(db::sql::text(company.connection(), number)));
        while (rs.next())
            names.append(rs.text(0));
        return names;
    };
    auto list = open(std::make_unique<TFrmGfdw>());
    ASSERT_TRUE(list->selectClass(QStringLiteral("0000000000")));
    int runs = 0;
    SetPartyEditorHook([&](TFrmPartyInput& editor) {
        if (++runs > 1)
            return int(QDialog::Rejected);
        TFrameAttachs* frame = editor.FrameAttachs1;
        EXPECT_EQ(frame->count(), 0);
        EXPECT_TRUE(frame->btnAtAdd->isEnabled());
        editor.EdtNO->setText(QStringLiteral("F0001"));
        editor.EdtName->setText(QStringLiteral("Files Ltd"));
        const QString gone = file("gone.txt");
        frame->addFiles({file("contract.pdf"), file("photo.jpg"), gone});
        frame->lvAttachments->item(1)->setText(QStringLiteral("goods.jpg"));  // renamed before OK
        QFile::remove(gone);
        ui::TestAnswers().shown.clear();
        editor.accept();
        EXPECT_EQ(editor.result(), 0);
        EXPECT_TRUE(lastShown().contains(QStringLiteral("gone.txt"))) << lastShown().toStdString();
        EXPECT_EQ(count(QStringLiteral("select count(*) from gfdw where SupplierNo='F0001'")), 0);
        EXPECT_EQ(stored(QStringLiteral("F0001")), QStringList());
        for (int i = 0; i < frame->count(); ++i)
            EXPECT_EQ(TFrameAttachs::entryId(frame->lvAttachments->item(i)), 0) << i;  // listed as not stored again
        frame->lvAttachments->clearSelection();
        frame->lvAttachments->item(2)->setSelected(true);
        frame->deleteSelected();
        editor.accept();
        return editor.result();
    });
    list->Action_New->trigger();
    EXPECT_EQ(stored(QStringLiteral("F0001")), (QStringList{QStringLiteral("contract.pdf"), QStringLiteral("goods.jpg")}));

    // Editing lists them; a new number takes them along, with a file added meanwhile.
    ASSERT_TRUE(list->locateNumber(QStringLiteral("F0001")));
    SetPartyEditorHook([&](TFrmPartyInput& editor) {
        EXPECT_EQ(editor.FrameAttachs1->count(), 2);
        editor.FrameAttachs1->addFiles({file("invoice.pdf")});
        editor.EdtNO->setText(QStringLiteral("F0002"));
        editor.accept();
        return editor.result();
    });
    list->Action_Edit->trigger();
    EXPECT_EQ(stored(QStringLiteral("F0001")), QStringList());
    EXPECT_EQ(stored(QStringLiteral("F0002")),
              (QStringList{QStringLiteral("contract.pdf"), QStringLiteral("goods.jpg"), QStringLiteral("invoice.pdf")}));
    list.reset();

    // The read right alone: the files are shown, nothing can be added, deleted or renamed.
    CurrentUser().SupplierInfo = false;
    CurrentUser().SupplierInfoRead = true;
    TFrmGfdwInput reader(PartyRightsOf(PartyKind::Supplier, CurrentUser()), QStringLiteral("F0002"), QString(), QString());
    ASSERT_EQ(reader.FrameAttachs1->count(), 3);
    reader.FrameAttachs1->lvAttachments->item(0)->setSelected(true);
    EXPECT_FALSE(reader.FrameAttachs1->btnAtAdd->isEnabled());
    EXPECT_FALSE(reader.FrameAttachs1->btnAtDelete->isEnabled());
    EXPECT_FALSE(reader.FrameAttachs1->btnAtRename->isEnabled());
    EXPECT_TRUE(reader.FrameAttachs1->btnAtSaveAs->isEnabled());
    reader.FrameAttachs1->deleteSelected();
    EXPECT_EQ(stored(QStringLiteral("F0002")).size(), 3);
}

TEST_F(PartyWindowsTest, WebAndMailButtonsOpenOnlySuchAddresses)
{
    QStringList opened;
    SetPartyAddressOpener([&](const QString& url) {
        opened.append(url);
        return true;
    });
    TFrmCustomerInput editor(PartyRightsOf(PartyKind::Customer, CurrentUser()), QStringLiteral("000001"), QString(), QString());
    editor.EdtWeb->setText(QStringLiteral("www.example.com"));
    editor.btnWeb->click();
    editor.EdtEmail->setText(QStringLiteral("a@example.com"));
    editor.btnEmail->click();
    EXPECT_EQ(opened, (QStringList{"https://www.example.com", "mailto:a@example.com"}));
    ui::TestAnswers().shown.clear();
    editor.EdtWeb->setText(QStringLiteral("C:\\Windows\\System32\\calc.exe"));
    editor.btnWeb->click();
    editor.EdtEmail->setText(QStringLiteral("file:///etc/passwd"));
    editor.btnEmail->click();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(ui::TestAnswers().shown.size(), 2);
}

// With the successor rule the new number continues the list's last row, also when the list has
// more rows than its first page: C0099 is last, so C0100 is proposed.
TEST_F(PartyWindowsTest, NewNumberContinuesTheLastRowOfTheWholeList)
{
    company.connection().exec(QStringLiteral(
        "insert into customer (CustomerNO,CropName,RegionalCode,Owner) select concat('C', lpad(seq, 4, '0')), concat('n', seq),"
        " '0101000000', 'Administrator' from seq_1_to_99"));
    Options().AutoCustomerNO = true;
    Options().AutoCustomerNOMode = 1;
    auto list = open(std::make_unique<TFrmCustomer>());
    ASSERT_TRUE(list->selectClass(QStringLiteral("0101000000")));
    ASSERT_TRUE(list->Query1->canFetchMore(QModelIndex()));
    QString proposed;
    SetPartyEditorHook([&](TFrmPartyInput& editor) {
        proposed = editor.EdtNO->text();
        return int(QDialog::Rejected);
    });
    list->Action_New->trigger();
    EXPECT_EQ(proposed, QStringLiteral("C0100"));
    Options() = ProcessOptions{};
}

// Editing a customer registered by an operator who is gone keeps him as the registering operator.
TEST_F(PartyWindowsTest, EditorKeepsAnOwnerWhoIsNoOperator)
{
    company.connection().exec(QStringLiteral("update customer set Owner='ghost' where CustomerNO='000003'"));
    TFrmCustomerInput editor(PartyRightsOf(PartyKind::Customer, CurrentUser()), QStringLiteral("000003"), QString(), QString());
    EXPECT_EQ(editor.cboOwner->currentText(), QStringLiteral("ghost"));
    EXPECT_EQ(editor.input().record.value(QStringLiteral("Owner")).toString(), QStringLiteral("ghost"));
    // The number box takes no more characters than the column holds.
    EXPECT_EQ(editor.EdtNO->maxLength(), 6);
}

TEST_F(PartyWindowsTest, NoTextIsCutShortInEitherLanguage)
{
    const QString out = qEnvironmentVariable("SONGDA_RENDER_DIR");
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SCOPED_TRACE(language);
        testenv::UseLanguage(QString::fromLatin1(language));
        const bool english = QString::fromLatin1(language) == QLatin1String("ENGLISH");
        {
            auto list = open(std::make_unique<TFrmCustomer>());
            EXPECT_EQ(list->windowTitle(), english ? QStringLiteral("Customers") : QStringLiteral("客户信息"));
            EXPECT_EQ(list->DBGrid1->columnTitle(0), english ? QStringLiteral("Customer code") : QStringLiteral("客户编号"));
            EXPECT_EQ(testenv::TextsCutShort(list.get()), QStringList());
            if (!out.isEmpty())
                list->grab().save(out + QStringLiteral("/FrmCustomer_") + QLatin1String(language) + QStringLiteral(".png"));
        }
        {
            auto list = open(std::make_unique<TFrmGfdw>());
            EXPECT_EQ(testenv::TextsCutShort(list.get()), QStringList());
        }
        for (auto kind : {PartyKind::Customer, PartyKind::Supplier}) {
            std::unique_ptr<TFrmPartyInput> editor;
            if (kind == PartyKind::Customer)
                editor = std::make_unique<TFrmCustomerInput>(PartyRightsOf(kind, CurrentUser()), QStringLiteral("000001"), QString(), QString());
            else
                editor = std::make_unique<TFrmGfdwInput>(PartyRightsOf(kind, CurrentUser()), QStringLiteral("000001"), QString(), QString());
            editor->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
            EXPECT_EQ(testenv::TextsCutShort(editor.get()), QStringList());
            if (!out.isEmpty() && kind == PartyKind::Customer)
                editor->grab().save(out + QStringLiteral("/FrmCustomerInput_") + QLatin1String(language) + QStringLiteral(".png"));
            for (int tab : {1, 3}) {  // contacts, files
                editor->PageControl1->setCurrentIndex(tab);
                EXPECT_EQ(testenv::TextsCutShort(editor.get()), QStringList()) << tab;
                if (!out.isEmpty() && kind == PartyKind::Customer && tab == 3)
                    editor->grab().save(out + QStringLiteral("/FrmCustomerInput_files_") + QLatin1String(language) + QStringLiteral(".png"));
            }
            editor->close();
        }
        for (DictionaryKind kind : {DictionaryKind::Unit, DictionaryKind::TaxRate, DictionaryKind::WayOfDispatch,
                                    DictionaryKind::WayOfSale, DictionaryKind::Currency, DictionaryKind::InvoiceType}) {
            std::unique_ptr<TFrmDictionary> list(CreateDictionaryList(kind));
            list = open(std::move(list));
            EXPECT_EQ(testenv::TextsCutShort(list.get()), QStringList()) << list->windowTitle().toStdString();
            EXPECT_FALSE(list->promptTitle().isEmpty());
            // The invoice types have nothing to print.
            if (kind == DictionaryKind::InvoiceType)
                for (QPushButton* b : {list->BtnPrint, list->BtnPreview, list->BtnReportDesign})
                    EXPECT_FALSE(b->isVisibleTo(list.get())) << b->objectName().toStdString();
        }
    }
}

}  // namespace
