// Departments and employees on the demo company: department serials, a department with employees
// kept, a renamed department or employee taking along what names it, an employee a note names
// as salesman kept, the company row.
#include "core/code_numbering.h"
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/texts.h"
#include "lists/staff_list.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

class StaffListTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("ENGLISH"));
        ASSERT_TRUE(connectCompany());
        loadDemoData();
    }
    void TearDown() override { SetDM(nullptr); }
    db::Connection& c() { return dm.dmglobal; }
    qint64 count(const QString& sql) { return c().scalar(sql, QStringLiteral("-1")).toLongLong(); }
    QStringList column(const QString& sql)
    {
        QStringList out;
        db::ResultSet rs = c().query(sql);
        while (rs.next())
            out.append(rs.text(0));
        return out;
    }
    ListRowValues employee(const QString& number, const QString& name, const QString& department)
    {
        ListRowValues r;
        for (const QString& col : EmployeeRecordColumns())
            r.insert(col, QString());
        r[QStringLiteral("WorkingNO")] = number;
        r[QStringLiteral("Name")] = name;
        r[QStringLiteral("DepartmentNO")] = department;
        return r;
    }
};

// Departments are numbered one after another, checked before they are saved, and kept while they
// still have employees; a department that is renumbered takes its employees with it.
TEST_F(StaffListTest, DepartmentsNumberOnAndKeepTheirEmployees)
{
    // Added one after another, each gets the next fixed-length serial.
    for (const char* expected : {"05", "06"}) {
        // With the demo data the proposals are "05" and then "06". Each proposal is saved before
        // the next one is asked for, so the next proposal is one higher and keeps the two-digit
        // length.
        const QString number = codes::ProposeDepartmentNo(dm);
        EXPECT_EQ(number, QString::fromLatin1(expected));
        // An empty original means a new department. This save is what makes the second pass
        // propose "06" and not "05" again.
        ASSERT_TRUE(SaveDepartment(c(), QString(), {number, QStringLiteral("New ") + number}).ok());
    }
    // Each case pairs a department with the number it is edited from (empty for a new one). " "
    // shows that a blank number counts as empty. Editing 05 into "02" shows that renumbering onto
    // another department is refused like adding one. The last case shows that the number is
    // checked before the name.
    const struct {
        Department d;
        QString original;
        StaffCheck check;
    } cases[] = {
        {{QStringLiteral(" "), QStringLiteral("x")}, QString(), StaffCheck::NumberEmpty},
        {{QStringLiteral("01"), QStringLiteral("x")}, QString(), StaffCheck::NumberExists},
        {{QStringLiteral("02"), QStringLiteral("x")}, QStringLiteral("05"), StaffCheck::NumberExists},
        {{QStringLiteral("07"), QStringLiteral(" ")}, QString(), StaffCheck::NameEmpty},
        {{QStringLiteral("01"), QStringLiteral(" ")}, QString(), StaffCheck::NumberExists},
    };
    // Only the check is compared here. The department number is streamed out so a failing case can
    // be told apart from the others.
    for (const auto& t : cases)
        EXPECT_EQ(SaveDepartment(c(), t.original, t.d).check, t.check) << t.d.number.toStdString();

    // A department with employees is not deleted; after moving them away it is.
    QString error;
    // The staff of 02 is read before the department is renumbered, so the list can be compared
    // under the new number afterwards.
    const QStringList staff = column(QStringLiteral("select WorkingNO from person where DepartmentNO='02'"));
    ASSERT_FALSE(staff.isEmpty());
    // The delete is refused while employees still name 02, and the reason given is the text under
    // the key delygfirst.
    EXPECT_FALSE(DeleteDepartment(c(), QStringLiteral("02"), &error));
    EXPECT_EQ(error, TextByKey(QStringLiteral("delygfirst")));
    // A renamed department takes its employees along.
    ASSERT_TRUE(SaveDepartment(c(), QStringLiteral("02"), {QStringLiteral("12"), QStringLiteral("Purchase")}).ok());
    // The employees of 02 now appear under 12, which shows the renumbering rewrote their
    // DepartmentNO.
    EXPECT_EQ(column(QStringLiteral("select WorkingNO from person where DepartmentNO='12'")), staff);
    // Each employee is moved to kNoDepartment, which leaves 12 with no employees so the delete
    // below is allowed.
    for (const QString& number : staff)
        ASSERT_TRUE(MoveEmployee(c(), number, kNoDepartment, &error));
    EXPECT_TRUE(DeleteDepartment(c(), QStringLiteral("12"), &error)) << error.toStdString();
}

// Employees are checked like departments. Renumbering one carries his notes and attachments along,
// and deleting him is refused while notes name him as salesman.
TEST_F(StaffListTest, EmployeesAreCheckedRenumberedAndDeletedWithTheirAttachments)
{
    // 0100 is the employee edited in the third case, where he is renumbered onto the existing
    // 0002.
    ASSERT_TRUE(SaveEmployee(c(), QString(), employee(QStringLiteral("0100"), QStringLiteral("Zhao"), QStringLiteral("01"))).ok());
    // Every case fails its check, so none of them adds a row and the cases do not affect one
    // another.
    const struct {
        QString number, name, department, original;
        StaffCheck check;
    } cases[] = {
        {QStringLiteral(""), QStringLiteral("x"), QStringLiteral("01"), QString(), StaffCheck::NumberEmpty},
        {QStringLiteral("0001"), QStringLiteral("x"), QStringLiteral("01"), QString(), StaffCheck::NumberExists},
        {QStringLiteral("0002"), QStringLiteral("x"), QStringLiteral("01"), QStringLiteral("0100"), StaffCheck::NumberExists},
        {QStringLiteral("0101"), QStringLiteral(""), QStringLiteral("01"), QString(), StaffCheck::NameEmpty},
        {QStringLiteral("0101"), QStringLiteral("x"), QStringLiteral(""), QString(), StaffCheck::DepartmentEmpty},
        // In the editor's order: an existing number is told before a missing name.
        {QStringLiteral("0001"), QStringLiteral(""), QStringLiteral(""), QString(), StaffCheck::NumberExists},
    };
    for (const auto& t : cases) {
        const StaffSaveResult r = SaveEmployee(c(), t.original, employee(t.number, t.name, t.department));
        EXPECT_EQ(r.check, t.check) << t.number.toStdString();
    }
    // A message is also returned, not only the check: PersonExists with the clashing number filled
    // in.
    EXPECT_EQ(SaveEmployee(c(), QString(), employee(QStringLiteral("0001"), QStringLiteral("x"), QStringLiteral("01"))).message,
              FormatText(TextByKey(QStringLiteral("PersonExists")), {QStringLiteral("0001")}));

    // A salesman of notes: renaming moves the notes and attachments; deleting is refused.
    const QString salesman = c().scalar(QStringLiteral("select Saler from xsdhz where Saler<>'' limit 1"));
    // The demo data must hold at least one sales note with a salesman. Without one, the rest of
    // the test would prove nothing.
    ASSERT_FALSE(salesman.isEmpty());
    // The salesman's number is quoted through db::sql::text before it goes into the SQL. The note
    // count is taken now so it can be compared after the renumbering.
    const qint64 notes = count(QStringLiteral("select count(*) from xsdhz where Saler=") + db::sql::text(c(), salesman));
    // One attachment row is added so the test can see that renumbering carries attachments too.
    c().exec(QStringLiteral("insert into attachments_person (WorkingNO,FileName) values (%1,'cv.pdf')").arg(db::sql::text(c(), salesman)));
    ListRowValues record;
    // The full stored record is loaded, so the save below changes only WorkingNO.
    ASSERT_TRUE(LoadEmployee(c(), salesman, &record));
    record[QStringLiteral("WorkingNO")] = QStringLiteral("0999");
    // The old number as the original and 0999 in the record make this a renumbering, not an
    // insert.
    ASSERT_TRUE(SaveEmployee(c(), salesman, record).ok());
    // Every note of the old number now names 0999.
    EXPECT_EQ(count(QStringLiteral("select count(*) from xsdhz where Saler='0999'")), notes);
    EXPECT_EQ(count(QStringLiteral("select count(*) from attachments_person where WorkingNO='0999'")), 1);
    QString error;
    // The delete is refused because his notes remain, and the reason contains the text keyed xsd.
    EXPECT_FALSE(DeleteEmployee(c(), QStringLiteral("0999"), &error));
    EXPECT_TRUE(error.contains(TextByKey(QStringLiteral("xsd"))));
    // Without notes he goes with his attachments.
    c().exec(QStringLiteral("update xsdhz set Saler='0001' where Saler='0999'"));
    // The notes were handed to 0001 just before, so 0999 no longer has any and can be deleted.
    ASSERT_TRUE(DeleteEmployee(c(), QStringLiteral("0999"), &error)) << error.toStdString();
    // Deleting the employee also removes his attachment rows.
    EXPECT_EQ(count(QStringLiteral("select count(*) from attachments_person where WorkingNO='0999'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from person where WorkingNO='0999'")), 0);
}

// Every header table with a salesman names the employee: his number change moves them all,
// and any of them keeps him from being deleted. A failure of what is saved alongside (his
// added files) takes the whole save back.
TEST_F(StaffListTest, EveryHeaderTableNamingASalesmanFollowsAndKeepsHim)
{
    // Each round adds 0700, renumbers him to 0701 and ends by deleting him, so every table starts
    // from the same state.
    for (const char* table : {"xsdhz", "orderhz", "quotationhz", "skdhz"}) {
        const QString t = QLatin1String(table);
        ASSERT_TRUE(SaveEmployee(c(), QString(), employee(QStringLiteral("0700"), QStringLiteral("Qian"), QStringLiteral("01"))).ok());
        // The note header is written directly by SQL with just a voucher number and the salesman.
        c().exec(QStringLiteral("insert into %1 (VoucherNO, Saler) values ('VS1','0700')").arg(t));
        ASSERT_TRUE(SaveEmployee(c(), QStringLiteral("0700"), employee(QStringLiteral("0701"), QStringLiteral("Qian"), QStringLiteral("01"))).ok());
        EXPECT_EQ(column(QStringLiteral("select Saler from %1 where VoucherNO='VS1'").arg(t)), QStringList{QStringLiteral("0701")}) << table;
        QString error;
        EXPECT_FALSE(DeleteEmployee(c(), QStringLiteral("0701"), &error)) << table;
        // The reason is DeleteTigerError with the table's text. xsdhz uses the key "xsd", and the
        // other tables use their own name as the key; for example, orderhz gives
        // TextByKey("orderhz").
        EXPECT_EQ(error, FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(t == QLatin1String("xsdhz") ? QStringLiteral("xsd") : t)}));
        // Once the note is removed nothing names 0701 any more, so the delete that follows
        // succeeds.
        c().exec(QStringLiteral("delete from %1 where VoucherNO='VS1'").arg(t));
        ASSERT_TRUE(DeleteEmployee(c(), QStringLiteral("0701"), &error)) << error.toStdString();
    }

    // The last argument is called with the employee number and an error slot. Here it writes an
    // attachment row on the same connection and then reports failure.
    const StaffSaveResult failed = SaveEmployee(c(), QString(), employee(QStringLiteral("0702"), QStringLiteral("Sun"), QStringLiteral("01")),
                                                [&](const QString& number, QString* error) {
                                                    c().exec(QStringLiteral("insert into attachments_person (WorkingNO,FileName) values (%1,'x')")
                                                                 .arg(db::sql::text(c(), number)));
                                                    *error = QStringLiteral("disk gone");
                                                    return false;
                                                });
    // A false return from the callback turns into the check Failed, and its error becomes the
    // message unchanged.
    EXPECT_EQ(failed.check, StaffCheck::Failed);
    EXPECT_EQ(failed.message, QStringLiteral("disk gone"));
    // Neither the employee nor the attachment row the callback wrote survives, so the whole save
    // was undone together.
    EXPECT_EQ(count(QStringLiteral("select count(*) from person where WorkingNO='0702'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from attachments_person where WorkingNO='0702'")), 0);
}

// Another workstation is saving a note naming the employee as salesman (its header written, not
// committed yet) as he is deleted, in the editor or in the list: the delete must wait for that
// save and then refuse.
TEST_F(StaffListTest, DeleteWaitsForANoteBeingSavedWithTheSalesman)
{
    const struct {
        const char* table;
        const char* textKey;
        bool inList;  // deleted as a row of the list instead of in the editor
    } cases[] = {
        {"xsdhz", "xsd", false},
        {"orderhz", "orderhz", false},
        {"quotationhz", "quotationhz", false},
        {"skdhz", "skdhz", false},
        {"xsdhz", "xsd", true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.table) + (t.inList ? " in the list" : " in the editor"));
        ASSERT_TRUE(SaveEmployee(c(), QString(), employee(QStringLiteral("0800"), QStringLiteral("Li"), QStringLiteral("01"))).ok());
        // The saver is a second connection with the same parameters. Its open transaction holds
        // the note header, written but not committed.
        db::Connection saver;
        saver.open(c().params());
        saver.exec(QStringLiteral("start transaction"));
        saver.exec(QStringLiteral("insert into %1 (VoucherNO, Saler) values ('RACE1','0800')").arg(QLatin1String(t.table)));
        std::atomic<int> outcome{-1};
        QString error;
        // The delete runs on its own thread and connection. It can then wait on the saver's
        // uncommitted row while the main thread goes on to commit.
        std::thread deleter([&] {
            db::Connection other;
            other.open(c().params());
            if (t.inList) {
                ListRowChange change;
                change.kind = ListRowChange::Delete;
                change.oldValues.insert(QStringLiteral("WorkingNO"), QStringLiteral("0800"));
                // In the list path, the deleted row is identified only by its old WorkingNO and is
                // applied through the employee row statements.
                outcome = ApplyListChanges(other, *EmployeeRowStatements(), {change}, &error) ? 1 : 0;
            } else {
                outcome = DeleteEmployee(other, QStringLiteral("0800"), &error) ? 1 : 0;
            }
        });
        // The half second lets the delete start before the commit. The test then checks a delete
        // that had to wait, not one that began after the note was already visible.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        saver.exec(QStringLiteral("commit"));
        deleter.join();
        // -1 would mean the thread never stored a result. 1 would mean the delete went ahead
        // despite the note.
        EXPECT_EQ(outcome.load(), 0) << "the employee is the salesman of the note just saved";
        EXPECT_EQ(error, FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(QLatin1String(t.textKey))}));
        // The employee row is still there after the refusal.
        EXPECT_EQ(count(QStringLiteral("select count(*) from person where WorkingNO='0800'")), 1);
        // This cleanup removes the note and the employee so the next case can add 0800 again.
        c().exec(QStringLiteral("delete from %1 where VoucherNO='RACE1'").arg(QLatin1String(t.table)));
        c().exec(QStringLiteral("delete from person where WorkingNO='0800'"));
    }
}

// A department another operator deleted, before or while an employee is filed in it or the
// department is changed: refused with words, nothing filed under it and nothing written.
TEST_F(StaffListTest, ADepartmentDeletedMeanwhileIsRefused)
{
    // 0900 starts in department 01. The cases that change him must leave him there.
    ASSERT_TRUE(SaveEmployee(c(), QString(), employee(QStringLiteral("0900"), QStringLiteral("Wu"), QStringLiteral("01"))).ok());
    using Action = std::function<bool(db::Connection&, QString*)>;
    // This builds an action that saves an employee filed in 05. An empty original adds him; his
    // own number as original edits him.
    const auto staff = [](const QString& original, const QString& number) -> Action {
        return [=](db::Connection& conn, QString* error) {
            ListRowValues r;
            for (const QString& col : EmployeeRecordColumns())
                r.insert(col, QString());
            r[QStringLiteral("WorkingNO")] = number;
            r[QStringLiteral("Name")] = QStringLiteral("Wu");
            r[QStringLiteral("DepartmentNO")] = QStringLiteral("05");
            const StaffSaveResult result = SaveEmployee(conn, original, r);
            *error = result.message;
            return result.ok();
        };
    };
    // This builds an action that edits department 05. "05" keeps the number and changes the name;
    // "06" renumbers it.
    const auto department = [](const char* number) -> Action {
        return [=](db::Connection& conn, QString* error) {
            const StaffSaveResult result = SaveDepartment(conn, QStringLiteral("05"), {QLatin1String(number), QStringLiteral("Renamed")});
            *error = result.message;
            return result.ok();
        };
    };
    const struct {
        const char* what;
        Action action;
    } cases[] = {
        {"a new employee filed in it", staff(QString(), QStringLiteral("0901"))},
        {"an employee changed into it", staff(QStringLiteral("0900"), QStringLiteral("0900"))},
        {"an employee moved into it",
         [](db::Connection& conn, QString* error) { return MoveEmployee(conn, QStringLiteral("0900"), QStringLiteral("05"), error); }},
        {"the department renamed", department("05")},
        {"the department renumbered", department("06")},
    };
    for (const auto& t : cases) {
        // In the false pass the deletion of 05 is committed before the action starts. In the true
        // pass it is committed half a second after the action has begun.
        for (bool meanwhile : {false, true}) {
            SCOPED_TRACE(std::string(t.what) + (meanwhile ? ", deleted while it is done" : ", deleted before"));
            // Department 05 is created again each round, because each round deletes it.
            ASSERT_TRUE(SaveDepartment(c(), QString(), {QStringLiteral("05"), QStringLiteral("Gone")}).ok());
            db::Connection deleter;
            deleter.open(c().params());
            deleter.exec(QStringLiteral("start transaction"));
            // The delete stays uncommitted when meanwhile is true, so the action on the other
            // connection meets a department whose deletion is not yet final.
            deleter.exec(QStringLiteral("delete from bm where DepartmentNO='05'"));
            if (!meanwhile)
                deleter.exec(QStringLiteral("commit"));
            std::atomic<int> outcome{-1};
            QString error;
            std::thread worker([&] {
                db::Connection other;
                other.open(c().params());
                outcome = t.action(other, &error) ? 1 : 0;
            });
            if (meanwhile) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                deleter.exec(QStringLiteral("commit"));
            }
            worker.join();
            // Every action is refused, with DepartmentGone naming 05.
            EXPECT_EQ(outcome.load(), 0);
            EXPECT_EQ(error, FormatText(TextByKey(QStringLiteral("DepartmentGone")), {QStringLiteral("05")}));
            // No employee was filed under 05 or 06, 0900 is still in 01, and renumbering did not
            // bring 05 back as 06.
            EXPECT_EQ(count(QStringLiteral("select count(*) from person where DepartmentNO in ('05','06')")), 0);
            EXPECT_EQ(column(QStringLiteral("select DepartmentNO from person where WorkingNO='0900'")), QStringList{QStringLiteral("01")});
            EXPECT_EQ(count(QStringLiteral("select count(*) from bm where DepartmentNO in ('05','06')")), 0);
            // This cleanup runs even after failed expectations, so the next round starts from the
            // same rows.
            c().exec(QStringLiteral("delete from person where WorkingNO='0901'"));
            c().exec(QStringLiteral("update person set DepartmentNO='01' where WorkingNO='0900'"));
            c().exec(QStringLiteral("delete from bm where DepartmentNO in ('05','06')"));
        }
    }
    // The other way round: an employee being filed in the department (his save has read it and
    // written his row, not committed yet) as it is deleted: the delete waits and then refuses.
    ASSERT_TRUE(SaveDepartment(c(), QString(), {QStringLiteral("05"), QStringLiteral("Busy")}).ok());
    // The saver acts like an employee save that has read the department and written his row but
    // not yet committed.
    db::Connection saver;
    saver.open(c().params());
    saver.exec(QStringLiteral("start transaction"));
    // With InnoDB, LOCK IN SHARE MODE holds a shared lock on the 05 row until commit, so deleting
    // that row has to wait for the saver.
    saver.scalar(QStringLiteral("select count(*) from bm where DepartmentNO='05' lock in share mode"));
    saver.exec(QStringLiteral("insert into person (WorkingNO,Name,DepartmentNO) values ('0902','Zheng','05')"));
    std::atomic<int> deleted{-1};
    QString refusal;
    std::thread deleter([&] {
        db::Connection other;
        other.open(c().params());
        deleted = DeleteDepartment(other, QStringLiteral("05"), &refusal) ? 1 : 0;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    saver.exec(QStringLiteral("commit"));
    deleter.join();
    // After waiting, the delete sees 0902 in the department and refuses with the same text as for
    // any department that has employees.
    EXPECT_EQ(deleted.load(), 0);
    EXPECT_EQ(refusal, TextByKey(QStringLiteral("delygfirst")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from bm where DepartmentNO='05'")), 1);

    // An employee moved to no department needs none.
    QString error;
    // A move to kNoDepartment skips the department check and leaves DepartmentNO empty.
    EXPECT_TRUE(MoveEmployee(c(), QStringLiteral("0900"), kNoDepartment, &error)) << error.toStdString();
    EXPECT_EQ(column(QStringLiteral("select DepartmentNO from person where WorkingNO='0900'")), QStringList{QString()});
}

// The company row can be read and saved back, and a blank company name is refused.
TEST_F(StaffListTest, CompanyRowIsReadAndWritten)
{
    CompanyRecord company;
    ASSERT_TRUE(ReadCompany(c(), &company));
    // The double quotes test that the name is stored exactly as given.
    company[QStringLiteral("CropName")] = QStringLiteral("Songda \"Test\" Ltd.");
    ASSERT_TRUE(SaveCompany(c(), company));
    // The row compared is the first one by ID.
    EXPECT_EQ(c().scalar(QStringLiteral("select CropName from ourcompany order by ID limit 1")), QStringLiteral("Songda \"Test\" Ltd."));
    // A name of only a space counts as empty. SaveCompany returns false and the reason is the text
    // keyed CompanyNameEmpty.
    company[QStringLiteral("CropName")] = QStringLiteral(" ");
    QString error;
    EXPECT_FALSE(SaveCompany(c(), company, &error));
    EXPECT_EQ(error, TextByKey(QStringLiteral("CompanyNameEmpty")));
}

}  // namespace

// An editor saves only over the employee as it loaded him: another workstation's change made
// meanwhile (another editor, a move to another department) is refused and kept; the version a
// save leaves is the one a second save of the same editor goes on from; an employee deleted
// meanwhile is reported as gone.
TEST_F(StaffListTest, SaveRefusesWhatAnotherWorkstationChangedMeanwhile)
{
    // The employee is added once; each round below resets his fields, loads him and changes him
    // behind the editor's back.
    const QString number = QStringLiteral("0950");
    ASSERT_TRUE(SaveEmployee(c(), QString(), employee(number, QStringLiteral("Zhou"), QStringLiteral("01"))).ok());
    // Each change is a different column. Memo set to NULL differs from the loaded '' only by being
    // NULL, so the version must tell NULL apart from an empty text.
    const char* const changes[] = {
        "update person set phone='110' where WorkingNO='0950'",
        "update person set DepartmentNO='02' where WorkingNO='0950'",
        "update person set Memo=NULL where WorkingNO='0950'",
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        // The fields are reset before each load so the change that follows is a real difference
        // from the loaded state.
        c().exec(QStringLiteral("update person set phone='',DepartmentNO='01',Memo='' where WorkingNO='0950'"));
        ListRowValues record;
        QString version;
        // The fifth argument receives the version of the row as it was loaded.
        ASSERT_TRUE(LoadEmployee(c(), number, &record, nullptr, &version));
        c().exec(QString::fromLatin1(change));
        record[QStringLiteral("Name")] = QStringLiteral("mine");
        // The save is given the version from before the change. It is refused with
        // ChangedMeanwhile, and the name stays Zhou.
        const StaffSaveResult r = SaveEmployee(c(), number, record, {}, version);
        EXPECT_EQ(r.check, StaffCheck::ChangedMeanwhile) << r.message.toStdString();
        EXPECT_EQ(r.message, TextByKey(QStringLiteral("RecordChangedMeanwhile")));
        EXPECT_EQ(count(QStringLiteral("select count(*) from person where WorkingNO='0950' and Name='Zhou'")), 1);
    }
    // Nothing changed meanwhile: saved, and saved again from the version the save left.
    ListRowValues record;
    QString version;
    ASSERT_TRUE(LoadEmployee(c(), number, &record, nullptr, &version));
    record[QStringLiteral("Name")] = QStringLiteral("first");
    // With nothing changed since loading, the save is accepted and returns the version it left in
    // savedVersion.
    const StaffSaveResult first = SaveEmployee(c(), number, record, {}, version);
    ASSERT_TRUE(first.ok()) << first.message.toStdString();
    record[QStringLiteral("Name")] = QStringLiteral("second");
    // The second save goes on from first.savedVersion and is accepted, so the row ends up with the
    // second name.
    EXPECT_TRUE(SaveEmployee(c(), number, record, {}, first.savedVersion).ok());
    EXPECT_EQ(count(QStringLiteral("select count(*) from person where WorkingNO='0950' and Name='second'")), 1);
    // Deleted meanwhile: gone, not written anew.
    ASSERT_TRUE(LoadEmployee(c(), number, &record, nullptr, &version));
    ASSERT_TRUE(DeleteEmployee(c(), number));
    // The row was deleted after loading, so the save fails with ListRowGone.
    const StaffSaveResult gone = SaveEmployee(c(), number, record, {}, version);
    EXPECT_EQ(gone.check, StaffCheck::Failed);
    EXPECT_EQ(gone.message, TextByKey(QStringLiteral("ListRowGone")));
    // The employee is not written back as a new row.
    EXPECT_EQ(count(QStringLiteral("select count(*) from person where WorkingNO='0950'")), 0);
}
