// Customers, suppliers and the one-column dictionaries on the demo company: the list statement
// under the operator's rights, saving a record with its lists in one transaction (a changed
// number takes everything naming the record along, an existing number is refused), deleting with
// the use checks and the dependent rows, the safe addresses of the e-mail and web buttons, and
// dictionary values written once each.
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists/dictionary_list.h"
#include "lists/party_list.h"
#include "support/test_env.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class PartyListTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("ENGLISH"));
        ASSERT_TRUE(connectCompany());
        loadDemoData();
        full.edit = full.read = true;
    }
    void TearDown() override { SetDM(nullptr); }

    db::Connection& c() { return dm.dmglobal; }
    QString q(const QString& text) { return db::sql::text(c(), text); }
    qint64 count(const QString& sql) { return c().scalar(sql, QStringLiteral("-1")).toLongLong(); }
    QStringList column(const QString& sql)
    {
        QStringList out;
        db::ResultSet rs = c().query(sql);
        while (rs.next())
            out.append(rs.text(0));
        return out;
    }
    PartyData customer(const QString& number, const QString& name)
    {
        PartyData d;
        for (const QString& col : PartyRecordColumns(PartyKind::Customer))
            d.record.insert(col, QString());
        d.record[QStringLiteral("CustomerNO")] = number;
        d.record[QStringLiteral("CropName")] = name;
        d.record[QStringLiteral("RegionalCode")] = QStringLiteral("0101000000");
        d.record[QStringLiteral("Owner")] = QStringLiteral("Administrator");
        d.record[QStringLiteral("RegistDate")] = QDateTime(QDate(2026, 5, 1), QTime(9, 30));
        d.record[QStringLiteral("Block")] = QStringLiteral("0");
        return d;
    }
    PartyRights full;
};

TEST_F(PartyListTest, ListStatementFollowsTheRights)
{
    // Neither right: number and name only, every other column read as NULL.
    PartyRights none;
    const QString masked = PartyListStatement(c(), PartyKind::Customer, none).sql;
    db::ResultSet rs = c().query(masked + QStringLiteral(" order by CustomerNO"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("000001"));
    EXPECT_FALSE(rs.text(1).isEmpty());
    for (int i = 2; i < rs.fieldCount(); ++i)
        EXPECT_TRUE(rs.isNull(i)) << rs.fieldName(i).toStdString();
    EXPECT_EQ(PartyMaskedFields(PartyKind::Customer, none).size(), 15);
    EXPECT_TRUE(PartyMaskedFields(PartyKind::Customer, full).isEmpty());

    // Own records: only his rows, whatever condition the tree or a search adds after the base.
    PartyRights own = full;
    own.ownerOnly = QStringLiteral("operator1");
    const QString sql = PartyListStatement(c(), PartyKind::Customer, own).sql;
    EXPECT_EQ(column(sql + QStringLiteral(" order by CustomerNO")), (QStringList{"000003", "000006", "000010"}));
    EXPECT_EQ(column(sql + QStringLiteral(" and RegionalCode like '01%' order by CustomerNO")),
              (QStringList{"000003", "000006"}));
    EXPECT_TRUE(column(sql + QStringLiteral(" and CustomerNO='000001'")).isEmpty());
    // An owner name cannot break out of its literal.
    own.ownerOnly = QStringLiteral("x\" or \"1\"=\"1");
    EXPECT_TRUE(column(PartyListStatement(c(), PartyKind::Customer, own).sql).isEmpty());
    // Loading another operator's record under the restriction finds nothing.
    own.ownerOnly = QStringLiteral("operator1");
    PartyData data;
    EXPECT_FALSE(LoadParty(c(), PartyKind::Customer, QStringLiteral("000001"), own, &data));
    EXPECT_TRUE(LoadParty(c(), PartyKind::Customer, QStringLiteral("000003"), own, &data));
}

// The selectors and the code validations of the notes read the data module's caches: an operator
// restricted to his own customers or suppliers meets only those there too.
TEST_F(PartyListTest, DataModuleCachesKeepTheOwnRecordsRestriction)
{
    CurrentUser() = RecUSER{};
    CurrentUser().UserName = QStringLiteral("operator1");
    CurrentUser().CustomerInfo = true;
    CurrentUser().ViewSelfCustomer = true;
    dm.LoadCustomer(true);
    QStringList numbers;
    for (const QString& entry : dm.cache(Dictionary::Customer).names)
        numbers.append(entry.section(QStringLiteral(" - "), 0, 0));
    EXPECT_EQ(numbers, (QStringList{"000003", "000006", "000010"}));
    QString name;
    EXPECT_FALSE(dm.IsValidCustomer(QStringLiteral("000001"), &name));
    EXPECT_TRUE(dm.IsValidCustomer(QStringLiteral("000003"), &name));
    // A note naming another operator's customer still shows its number, without the details.
    RecCustomer record;
    EXPECT_TRUE(dm.GetCustomer(QStringLiteral("000001"), &record));
    EXPECT_TRUE(record.Address.isEmpty() || record.Address.startsWith(u'*'));
    record = RecCustomer{};
    EXPECT_TRUE(dm.GetCustomer(QStringLiteral("000003"), &record));
    EXPECT_FALSE(record.Address.isEmpty());
    // The supplier cache is not restricted without the supplier restriction.
    dm.LoadSupplier(true);
    EXPECT_EQ(dm.cache(Dictionary::Supplier).names.size(), count(QStringLiteral("select count(*) from gfdw")));
    // The read right alone shows the customer's details.
    CurrentUser().CustomerInfo = false;
    CurrentUser().CustomerInfoRead = true;
    record = RecCustomer{};
    EXPECT_TRUE(dm.GetCustomer(QStringLiteral("000003"), &record));
    EXPECT_FALSE(record.Address.isEmpty());
    CurrentUser() = RecUSER{};
}

TEST_F(PartyListTest, SaveWritesRecordAndListsInOneTransaction)
{
    PartyData d = customer(QStringLiteral("C0100"), QStringLiteral("新客户"));
    d.contacts = {{"张三", "139", "", "", "", "", "", ""}, {"", "", "", "", "", "", "", ""}, {"李四", "", "", "", "", "", "", "l@x.cn"}};
    d.accounts = {{"工行", "6222", "新客户"}};
    ASSERT_TRUE(SaveParty(c(), PartyKind::Customer, d, QString(), full).ok());
    EXPECT_EQ(column(QStringLiteral("select Contact from other_contact_customer where CustomerNO='C0100' order by ID")),
              (QStringList{"张三", "李四"}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from other_account_customer where CustomerNO='C0100'")), 1);

    PartyData loaded;
    ASSERT_TRUE(LoadParty(c(), PartyKind::Customer, QStringLiteral("C0100"), full, &loaded));
    EXPECT_EQ(loaded.contacts.size(), 2);
    EXPECT_EQ(loaded.record.value(QStringLiteral("RegistDate")).toDateTime(), QDateTime(QDate(2026, 5, 1), QTime(9, 30)));

    // A contact list whose rows are all empty deletes every stored contact.
    loaded.contacts = {{"", "", "", "", "", "", "", ""}};
    ASSERT_TRUE(SaveParty(c(), PartyKind::Customer, loaded, QStringLiteral("C0100"), full).ok());
    EXPECT_EQ(count(QStringLiteral("select count(*) from other_contact_customer where CustomerNO='C0100'")), 0);

    // Validation in the order of the editor; nothing written.
    const struct {
        QString number, name, original;
        PartyCheck check;
    } cases[] = {
        {QStringLiteral("  "), QStringLiteral("x"), QString(), PartyCheck::NumberEmpty},
        {QStringLiteral("000001"), QStringLiteral("x"), QString(), PartyCheck::NumberExists},
        {QStringLiteral("000002"), QStringLiteral("x"), QStringLiteral("C0100"), PartyCheck::NumberExists},
        {QStringLiteral("C0101"), QStringLiteral(" "), QString(), PartyCheck::NameEmpty},
        {QStringLiteral("000001"), QStringLiteral(" "), QString(), PartyCheck::NumberExists},  // the number first
    };
    for (const auto& t : cases) {
        PartyData bad = customer(t.number, t.name);
        const PartySaveResult r = SaveParty(c(), PartyKind::Customer, bad, t.original, full);
        EXPECT_EQ(r.check, t.check) << t.number.toStdString();
        EXPECT_FALSE(r.message.isEmpty());
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from customer where CustomerNO='C0100' and CropName='新客户'")), 1);
    // Keeping the number is allowed (an editor opened again: it saves over what it loaded).
    ASSERT_TRUE(LoadParty(c(), PartyKind::Customer, QStringLiteral("C0100"), full, &loaded));
    loaded.record[QStringLiteral("CropName")] = QStringLiteral("改名");
    EXPECT_TRUE(SaveParty(c(), PartyKind::Customer, loaded, QStringLiteral("C0100"), full).ok());

    // A failing list insert leaves the record as it was (one transaction).
    ASSERT_TRUE(LoadParty(c(), PartyKind::Customer, QStringLiteral("C0100"), full, &loaded));
    loaded.record[QStringLiteral("CropName")] = QStringLiteral("不应保存");
    loaded.accounts = {{QString(300, u'x'), "1", "2"}};
    c().exec(QStringLiteral("set session sql_mode='STRICT_ALL_TABLES'"));
    const PartySaveResult failed = SaveParty(c(), PartyKind::Customer, loaded, QStringLiteral("C0100"), full);
    EXPECT_EQ(failed.check, PartyCheck::Failed);
    EXPECT_EQ(c().scalar(QStringLiteral("select CropName from customer where CustomerNO='C0100'")), QStringLiteral("改名"));
}

TEST_F(PartyListTest, NumberChangeMovesEverythingThatNamesTheRecord)
{
    PartyData d;
    ASSERT_TRUE(LoadParty(c(), PartyKind::Customer, QStringLiteral("000001"), full, &d));
    d.contacts = {{"王五", "", "", "", "", "", "", ""}};
    ASSERT_TRUE(SaveParty(c(), PartyKind::Customer, d, QStringLiteral("000001"), full).ok());
    c().exec(QStringLiteral("insert into attachments_customer (CustomerNO,FileName) values ('000001','a.txt')"));
    const qint64 notes = count(QStringLiteral("select count(*) from xsdhz where CustomerNO='000001'"));
    const qint64 prices = count(QStringLiteral("select count(*) from cus_wz where CustomerNO='000001'"));

    ASSERT_TRUE(LoadParty(c(), PartyKind::Customer, QStringLiteral("000001"), full, &d));
    d.record[QStringLiteral("CustomerNO")] = QStringLiteral("K0001");
    ASSERT_TRUE(SaveParty(c(), PartyKind::Customer, d, QStringLiteral("000001"), full).ok());
    for (const char* table : {"xsdhz", "cus_wz", "other_contact_customer", "attachments_customer"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where CustomerNO='000001'").arg(QLatin1String(table))), 0) << table;
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz where CustomerNO='K0001'")), notes);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cus_wz where CustomerNO='K0001'")), prices);
    EXPECT_EQ(count(QStringLiteral("select count(*) from other_contact_customer where CustomerNO='K0001'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from attachments_customer where CustomerNO='K0001'")), 1);

    // Suppliers: their items follow.
    const qint64 items = count(QStringLiteral("select count(*) from wz where SupplierNO='000001'"));
    ASSERT_GT(items, 0);
    PartyData s;
    ASSERT_TRUE(LoadParty(c(), PartyKind::Supplier, QStringLiteral("000001"), full, &s));
    s.record[QStringLiteral("SupplierNo")] = QStringLiteral("G0001");
    ASSERT_TRUE(SaveParty(c(), PartyKind::Supplier, s, QStringLiteral("000001"), full).ok());
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where SupplierNO='G0001'")), items);
}

// Orders, quotations and receipts name a customer as notes do: they follow his number change
// and keep him from being deleted, with the message naming them.
TEST_F(PartyListTest, EveryHeaderTableNamingACustomerFollowsAndKeepsHim)
{
    for (const char* table : {"orderhz", "quotationhz", "skdhz"}) {
        const QString t = QLatin1String(table);
        ASSERT_TRUE(SaveParty(c(), PartyKind::Customer, customer(QStringLiteral("H0001"), QStringLiteral("h")), QString(), full).ok());
        c().exec(QStringLiteral("insert into %1 (VoucherNO, CustomerNO) values ('V1','H0001')").arg(t));
        PartyData d = customer(QStringLiteral("H0002"), QStringLiteral("h"));
        ASSERT_TRUE(SaveParty(c(), PartyKind::Customer, d, QStringLiteral("H0001"), full).ok()) << table;
        EXPECT_EQ(column(QStringLiteral("select CustomerNO from %1").arg(t)), QStringList{QStringLiteral("H0002")}) << table;
        QString error;
        EXPECT_FALSE(DeleteParty(c(), PartyKind::Customer, QStringLiteral("H0002"), full, &error)) << table;
        EXPECT_EQ(error, FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(t)})) << table;
        c().exec(QStringLiteral("delete from %1").arg(t));
        ASSERT_TRUE(DeleteParty(c(), PartyKind::Customer, QStringLiteral("H0002"), full, &error)) << error.toStdString();
    }
}

// What the editor stores besides the record (its added files) runs inside the record's
// transaction under the saved number: its failure takes the record and its lists back.
TEST_F(PartyListTest, WhatIsSavedAlongsideSharesTheRecordsTransaction)
{
    PartyData d = customer(QStringLiteral("T0001"), QStringLiteral("t"));
    d.contacts = {{"a", "", "", "", "", "", "", ""}};
    QString seen;
    const PartySaveResult failed = SaveParty(c(), PartyKind::Customer, d, QString(), full, [&](const QString& number, QString* error) {
        seen = number;
        c().exec(QStringLiteral("insert into attachments_customer (CustomerNO,FileName) values (%1,'x')").arg(q(number)));
        *error = QStringLiteral("disk gone");
        return false;
    });
    EXPECT_EQ(failed.check, PartyCheck::Failed);
    EXPECT_EQ(failed.message, QStringLiteral("disk gone"));
    EXPECT_EQ(seen, QStringLiteral("T0001"));
    EXPECT_FALSE(c().inTransaction());
    for (const char* table : {"customer", "other_contact_customer", "attachments_customer"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where CustomerNO='T0001'").arg(QLatin1String(table))), 0) << table;

    ASSERT_TRUE(SaveParty(c(), PartyKind::Customer, d, QString(), full, [&](const QString& number, QString*) {
                    c().exec(QStringLiteral("insert into attachments_customer (CustomerNO,FileName) values (%1,'x')").arg(q(number)));
                    return true;
                }).ok());
    EXPECT_EQ(count(QStringLiteral("select count(*) from attachments_customer where CustomerNO='T0001'")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from other_contact_customer where CustomerNO='T0001'")), 1);
}

TEST_F(PartyListTest, DeleteChecksUsesAndTakesDependentRows)
{
    // A customer with a per-customer price but no note cannot be deleted; the message names the list.
    const QString priced = c().scalar(QStringLiteral(
        "select c.CustomerNO from customer c where exists (select 1 from cus_wz w where w.CustomerNO=c.CustomerNO) "
        "and not exists (select 1 from xsdhz h where h.CustomerNO=c.CustomerNO) limit 1"));
    QString withPrice = priced;
    if (withPrice.isEmpty()) {
        withPrice = QStringLiteral("P0001");
        ASSERT_TRUE(SaveParty(c(), PartyKind::Customer, customer(withPrice, QStringLiteral("p")), QString(), full).ok());
        c().exec(QStringLiteral("insert into cus_wz (CustomerNO,PartNumber) select 'P0001',PartNumber from wz limit 1"));
    }
    QString error;
    EXPECT_FALSE(DeleteParty(c(), PartyKind::Customer, withPrice, full, &error));
    EXPECT_TRUE(error.contains(TextByKey(QStringLiteral("cus_wz")))) << error.toStdString();

    // A supplier named by any item cannot be deleted.
    EXPECT_FALSE(DeleteParty(c(), PartyKind::Supplier, QStringLiteral("000001"), full, &error));
    EXPECT_TRUE(error.contains(TextByKey(QStringLiteral("wz"))));

    // An unused customer goes with its contacts, accounts and attachments.
    PartyData d = customer(QStringLiteral("D0001"), QStringLiteral("待删"));
    d.contacts = {{"a", "", "", "", "", "", "", ""}};
    d.accounts = {{"b", "c", "d"}};
    ASSERT_TRUE(SaveParty(c(), PartyKind::Customer, d, QString(), full).ok());
    c().exec(QStringLiteral("insert into attachments_customer (CustomerNO,FileName) values ('D0001','a.txt')"));
    // Not for an operator restricted to someone else's records.
    PartyRights other = full;
    other.ownerOnly = QStringLiteral("operator1");
    EXPECT_FALSE(DeleteParty(c(), PartyKind::Customer, QStringLiteral("D0001"), other, &error));
    // Nor without the edit right, whoever calls.
    PartyRights reader = full;
    reader.edit = false;
    EXPECT_FALSE(DeleteParty(c(), PartyKind::Customer, QStringLiteral("D0001"), reader, &error));
    EXPECT_EQ(error, TextByKey(QStringLiteral("NoRightPlsContactAdmin")));
    EXPECT_EQ(SaveParty(c(), PartyKind::Customer, d, QStringLiteral("D0001"), reader).message,
              TextByKey(QStringLiteral("NoRightPlsContactAdmin")));
    ASSERT_TRUE(DeleteParty(c(), PartyKind::Customer, QStringLiteral("D0001"), full, &error)) << error.toStdString();
    for (const char* table : {"customer", "other_contact_customer", "other_account_customer", "attachments_customer"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where CustomerNO='D0001'").arg(QLatin1String(table))), 0) << table;
}

// Another workstation is saving a note or an item that names the record (its row written, not
// committed yet) as the record is deleted, in the editor or in the list: the delete must wait for
// that save and then refuse, not take the record from under it.
TEST_F(PartyListTest, DeleteWaitsForANoteOrItemBeingSavedWithTheRecord)
{
    const struct {
        const char* what;
        PartyKind kind;
        const char* save;     // the other workstation's statement, naming R0001
        const char* textKey;  // the list named in the refusal
        bool inList;          // deleted as a row of the list instead of in the editor
    } cases[] = {
        {"delivery note", PartyKind::Customer, "insert into xsdhz (VoucherNO, CustomerNO) values ('RACE1','R0001')", "xsd", false},
        {"order", PartyKind::Customer, "insert into orderhz (VoucherNO, CustomerNO) values ('RACE1','R0001')", "orderhz", false},
        {"receipt", PartyKind::Customer, "insert into skdhz (VoucherNO, CustomerNO) values ('RACE1','R0001')", "skdhz", false},
        {"item with a price for him", PartyKind::Customer,
         "insert into cus_wz (CustomerNO, PartNumber) values ('R0001','RACE1')", "cus_wz", false},
        {"delivery note, deleted in the list", PartyKind::Customer,
         "insert into xsdhz (VoucherNO, CustomerNO) values ('RACE1','R0001')", "xsd", true},
        {"item from the supplier", PartyKind::Supplier,
         "insert into wz (PartNumber, Name, SupplierNO) values ('RACE1','x','R0001')", "wz", false},
        {"item from the supplier, deleted in the list", PartyKind::Supplier,
         "insert into wz (PartNumber, Name, SupplierNO) values ('RACE1','x','R0001')", "wz", true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        const PartyParams& p = PartyOf(t.kind);
        PartyData d = customer(QStringLiteral("R0001"), QStringLiteral("race"));
        d.record.remove(QStringLiteral("CustomerNO"));
        d.record[p.key] = QStringLiteral("R0001");
        ASSERT_TRUE(SaveParty(c(), t.kind, d, QString(), full).ok());
        db::Connection saver;
        saver.open(c().params());
        saver.exec(QStringLiteral("start transaction"));
        saver.exec(QLatin1String(t.save));
        std::atomic<int> outcome{-1};
        QString error;
        std::thread deleter([&] {
            db::Connection other;
            other.open(c().params());
            if (t.inList) {
                ListRowChange change;
                change.kind = ListRowChange::Delete;
                change.oldValues.insert(p.key, QStringLiteral("R0001"));
                outcome = ApplyListChanges(other, *PartyRowStatements(t.kind, full), {change}, &error) ? 1 : 0;
            } else {
                outcome = DeleteParty(other, t.kind, QStringLiteral("R0001"), full, &error) ? 1 : 0;
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        saver.exec(QStringLiteral("commit"));
        deleter.join();
        EXPECT_EQ(outcome.load(), 0) << "the record is in use by what was just saved";
        EXPECT_EQ(error, FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(QLatin1String(t.textKey))}));
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2='R0001'").arg(p.table, p.key)), 1);
        // Cleared for the next case.
        const QString use = QString::fromLatin1(t.save).section(u' ', 2, 2);
        c().exec(QStringLiteral("delete from %1 where %2").arg(use, use == QLatin1String("cus_wz") || use == QLatin1String("wz")
                                                                       ? QStringLiteral("PartNumber='RACE1'")
                                                                       : QStringLiteral("VoucherNO='RACE1'")));
        c().exec(QStringLiteral("delete from %1 where %2='R0001'").arg(p.table, p.key));
    }
}

TEST_F(PartyListTest, OnlyWebAndMailAddressesAreOpened)
{
    const struct {
        const char* text;
        const char* web;   // nullptr: refused
    } webCases[] = {
        {"www.example.com", "https://www.example.com"},
        {"http://example.com/a?b=1", "http://example.com/a?b=1"},
        {"HTTPS://Example.com", "https://example.com"},
        {"file:///C:/Windows/system32/cmd.exe", nullptr},
        {"C:\\Windows\\notepad.exe", nullptr},
        {"\\\\server\\share\\x.exe", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.com", nullptr},
        {"", nullptr},
    };
    for (const auto& t : webCases) {
        QString url;
        const bool ok = SafeWebAddress(QString::fromUtf8(t.text), &url);
        EXPECT_EQ(ok, t.web != nullptr) << t.text;
        if (t.web && ok) {
            EXPECT_EQ(url, QString::fromUtf8(t.web)) << t.text;
        }
    }
    QString url;
    EXPECT_TRUE(SafeMailAddress(QStringLiteral(" sales@example.com "), &url));
    EXPECT_EQ(url, QStringLiteral("mailto:sales@example.com"));
    for (const char* bad : {"C:\\x.exe", "a@b", "x@example.com?attach=C:\\x", "a b@example.com", "file:///x"})
        EXPECT_FALSE(SafeMailAddress(QString::fromUtf8(bad), &url)) << bad;
}

TEST_F(PartyListTest, DictionaryValuesAreWrittenOnce)
{
    QString error;
    ASSERT_TRUE(WriteDictionaryValue(c(), DictionaryKind::Unit, QString(), QStringLiteral(" 箱子 "), &error)) << error.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from dw where Unit='箱子'")), 1);
    EXPECT_FALSE(WriteDictionaryValue(c(), DictionaryKind::Unit, QString(), QStringLiteral("箱子"), &error));
    EXPECT_EQ(error, FormatText(TextByKey(QStringLiteral("DictValueExists")), {QStringLiteral("箱子")}));
    // Changing a value onto another existing one is refused too; onto itself it is no change.
    ASSERT_TRUE(WriteDictionaryValue(c(), DictionaryKind::Unit, QString(), QStringLiteral("盒子"), &error));
    EXPECT_FALSE(WriteDictionaryValue(c(), DictionaryKind::Unit, QStringLiteral("盒子"), QStringLiteral("箱子"), &error));
    EXPECT_TRUE(WriteDictionaryValue(c(), DictionaryKind::Unit, QStringLiteral("盒子"), QStringLiteral("盒子"), &error));
    EXPECT_TRUE(WriteDictionaryValue(c(), DictionaryKind::Unit, QStringLiteral("盒子"), QStringLiteral("小盒"), &error));
    EXPECT_EQ(count(QStringLiteral("select count(*) from dw where Unit in ('盒子','小盒')")), 1);

    // Tax rates: numbers only; the same rate written differently is a duplicate.
    EXPECT_FALSE(WriteDictionaryValue(c(), DictionaryKind::TaxRate, QString(), QStringLiteral("0,13x"), &error));
    EXPECT_EQ(error, TextByKey(QStringLiteral("DictValueNotNumber")));
    EXPECT_FALSE(WriteDictionaryValue(c(), DictionaryKind::TaxRate, QString(), QStringLiteral("1) or (1=1"), &error));
    ASSERT_TRUE(WriteDictionaryValue(c(), DictionaryKind::TaxRate, QString(), QStringLiteral("0.21"), &error));
    EXPECT_FALSE(WriteDictionaryValue(c(), DictionaryKind::TaxRate, QString(), QStringLiteral("0.210"), &error));
    // A rate is a fraction: 17 or 1 would be 1700 % or 100 %, a negative one no rate.
    for (const char* typed : {"17", "1", "-0.1"}) {
        EXPECT_FALSE(WriteDictionaryValue(c(), DictionaryKind::TaxRate, QString(), QLatin1String(typed), &error)) << typed;
        EXPECT_EQ(error, TextByKey(QStringLiteral("DictTaxRateFraction"))) << typed;
    }
    EXPECT_TRUE(WriteDictionaryValue(c(), DictionaryKind::TaxRate, QString(), QStringLiteral("0.005"), &error)) << error.toStdString();

    // A duplicate typed into the list's grid is told in the operator's words, not the server's.
    const ListRowChange duplicate{ListRowChange::Insert, {}, {{QStringLiteral("Unit"), QStringLiteral("crate")}}};
    ASSERT_TRUE(ApplyListChanges(c(), *DictionaryRowStatements(DictionaryKind::Unit), {duplicate}, &error)) << error.toStdString();
    EXPECT_FALSE(ApplyListChanges(c(), *DictionaryRowStatements(DictionaryKind::Unit), {duplicate}, &error));
    EXPECT_EQ(error, FormatText(TextByKey(QStringLiteral("DictValueExists")), {QStringLiteral("crate")}));

    // Deleting a unit that items still use succeeds; the items keep their unit text.
    const QString used = c().scalar(QStringLiteral("select Unit from wz where Unit in (select Unit from dw) limit 1"));
    ASSERT_FALSE(used.isEmpty());
    const qint64 items = count(QStringLiteral("select count(*) from wz where Unit=") + q(used));
    ListRowChange del{ListRowChange::Delete, {{QStringLiteral("Unit"), used}}, {}};
    ASSERT_TRUE(ApplyListChanges(c(), *DictionaryRowStatements(DictionaryKind::Unit), {del}, &error)) << error.toStdString();
    EXPECT_EQ(count(QStringLiteral("select count(*) from dw where Unit=") + q(used)), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where Unit=") + q(used)), items);
}

}  // namespace

// An editor saves only over the record as it loaded it: a change another workstation made
// meanwhile, to the record or to its other contacts or accounts, is refused and kept; a record
// deleted meanwhile is reported as gone.
TEST_F(PartyListTest, SaveRefusesWhatAnotherWorkstationChangedMeanwhile)
{
    const struct {
        PartyKind kind;
        const char* table;
        const char* key;
        const char* contacts;
        const char* accounts;
    } kinds[] = {
        {PartyKind::Customer, "customer", "CustomerNO", "other_contact_customer", "other_account_customer"},
        {PartyKind::Supplier, "gfdw", "SupplierNo", "other_contact_supplier", "other_account_supplier"},
    };
    const struct {
        const char* what;
        const char* sql;  // <table>, <key>, <number>, <contacts>, <accounts>
    } changes[] = {
        {"the name", "update <table> set CropName='theirs' where <key>=<number>"},
        {"the remark set to NULL", "update <table> set Memo=NULL where <key>=<number>"},
        {"a contact's phone", "update <contacts> set Tel='110' where <key>=<number>"},
        {"a contact added", "insert into <contacts> (<key>,Contact) values (<number>,'new')"},
        {"an account removed", "delete from <accounts> where <key>=<number>"},
    };
    const QString number = QStringLiteral("M0001");
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.table);
        PartyData original = customer(number, QStringLiteral("shared"));
        original.record.remove(QStringLiteral("CustomerNO"));
        for (const QString& col : PartyRecordColumns(k.kind))
            if (!original.record.contains(col))
                original.record.insert(col, QString());
        original.record[QLatin1String(k.key)] = number;
        original.record[QStringLiteral("Memo")] = QStringLiteral("remark");
        original.contacts = {{"张三", "139", "", "", "", "", "", ""}};
        original.accounts = {{"工行", "6222", "shared"}};
        ASSERT_TRUE(SaveParty(c(), k.kind, original, QString(), full).ok());
        const auto stored = [&] {
            QString text;
            for (const char* table : {k.table, k.contacts, k.accounts}) {
                db::ResultSet rs = c().query(QStringLiteral("select * from %1 where %2=%3 order by 1")
                                                 .arg(QLatin1String(table), QLatin1String(k.key), q(number)));
                while (rs.next())
                    for (int i = 0; i < rs.fieldCount(); ++i)
                        text += (rs.isNull(i) ? QStringLiteral("<null>") : rs.text(i)) + u'|';
                text += u'\n';
            }
            return text;
        };
        for (const auto& change : changes) {
            SCOPED_TRACE(change.what);
            ASSERT_TRUE(SaveParty(c(), k.kind, original, number, full).ok());
            PartyData mine;
            ASSERT_TRUE(LoadParty(c(), k.kind, number, full, &mine));
            c().exec(QString::fromLatin1(change.sql)
                         .replace(QStringLiteral("<table>"), QLatin1String(k.table))
                         .replace(QStringLiteral("<key>"), QLatin1String(k.key))
                         .replace(QStringLiteral("<number>"), q(number))
                         .replace(QStringLiteral("<contacts>"), QLatin1String(k.contacts))
                         .replace(QStringLiteral("<accounts>"), QLatin1String(k.accounts)));
            const QString theirs = stored();
            mine.record[QStringLiteral("CropName")] = QStringLiteral("mine");
            const PartySaveResult r = SaveParty(c(), k.kind, mine, number, full);
            EXPECT_EQ(r.check, PartyCheck::ChangedMeanwhile) << r.message.toStdString();
            EXPECT_EQ(r.message, TextByKey(QStringLiteral("RecordChangedMeanwhile")));
            EXPECT_EQ(stored(), theirs);
        }
        // Nothing changed meanwhile: saved.
        PartyData mine;
        ASSERT_TRUE(LoadParty(c(), k.kind, number, full, &mine));
        mine.record[QStringLiteral("CropName")] = QStringLiteral("mine");
        EXPECT_TRUE(SaveParty(c(), k.kind, mine, number, full).ok());
        // Deleted meanwhile: gone, not written anew.
        ASSERT_TRUE(LoadParty(c(), k.kind, number, full, &mine));
        ASSERT_TRUE(DeleteParty(c(), k.kind, number, full));
        const PartySaveResult gone = SaveParty(c(), k.kind, mine, number, full);
        EXPECT_EQ(gone.check, PartyCheck::Failed);
        EXPECT_EQ(gone.message, TextByKey(QStringLiteral("ListRowGone")));
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2=%3").arg(QLatin1String(k.table), QLatin1String(k.key), q(number))), 0);
    }
}
