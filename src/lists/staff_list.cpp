/*
 * Reads and writes the staff side of the database: the single company row, departments (`bm`) and
 * employees (`person`), along with the grid statements for the employee list. Each save or delete
 * runs in its own transaction and takes row locks before it checks anything, so a concurrent save
 * or delete is waited for rather than missed. An employee's save compares the row with the version
 * the editor loaded, checks the number, name and department in that order, and writes the row.
 * When the number changes, it also moves the attachments and the salesman references. Deletes are
 * refused while other rows still name the record.
 */
#include "lists/staff_list.h"

#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/db_error.h"
#include "core/db/result_set.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists/stored_version.h"

namespace {

// Quotes a column or table name for SQL via the shared sql helper.
QString id(const QString& name)
{
    return db::sql::identifier(name);
}

// Escapes an operator value as an SQL text literal for this connection. Every value built into a
// statement here passes through it.
QString q(const db::Connection& c, const QString& text)
{
    return db::sql::text(c, text);
}

// Logs the operation, the error code, the message and the statement that failed. It then returns a
// Failed result carrying the operator's text for the error. Functions that return bool reuse its
// message.
StaffSaveResult failure(const char* what, const db::DbError& e, const QString& sql)
{
    WriteLog(QStringLiteral("%1 failed %2: %3\n%4").arg(QLatin1String(what)).arg(e.code()).arg(e.message(), sql));
    return {StaffCheck::Failed, TDM::ShowDbError(e)};
}

// The header tables naming an employee as salesman, with the language key of their name: they
// follow his number change and keep him from being deleted (one list for both).
struct SalesmanUse {
    const char* table;
    const char* textKey;
};
// The order of this list decides which use EmployeeUseRefusal names when the employee appears in
// several tables.
constexpr SalesmanUse kSalesmanUses[] = {
    {"xsdhz", "xsd"}, {"orderhz", "orderhz"}, {"quotationhz", "quotationhz"}, {"skdhz", "skdhz"}};

// Whether the department is there, read under a shared lock inside the caller's transaction: a
// delete of it in progress is waited for, and none can follow until the transaction ends.
bool departmentExists(db::Connection& c, const QString& number)
{
    // A count above zero means the department is there; the value 0 passed to scalar is what an
    // empty result reads as.
    return c.scalar(QStringLiteral("select count(*) from bm where DepartmentNO=%1 lock in share mode").arg(q(c, number)),
                    QStringLiteral("0"))
               .toLongLong()
           > 0;
}

QString departmentGone(const QString& number)
{
    // Fills the department's number into the DepartmentGone text. Saves and moves use it to report
    // a department that is missing.
    return FormatText(TextByKey(QStringLiteral("DepartmentGone")), {number});
}

// The grid's row statements for `person`, differing only in refusing to delete an employee who is
// still named as salesman.
class EmployeeRowStatementsImpl : public TableRowStatements {
public:
    using TableRowStatements::TableRowStatements;
    QString deleteRefusal(db::Connection& connection, const ListRowValues& oldValues) const override
    {
        // The key is read from the row's old values, so the check applies to the stored number
        // even if the grid cell was edited.
        return EmployeeUseRefusal(connection, oldValues.value(QStringLiteral("WorkingNO")).toString());
    }
};

}  // namespace

QStringList EmployeeListColumns()
{
    // The grid order; EmployeeRecordColumns returns this same list, and LoadEmployee reads cells
    // by position in it.
    return {QStringLiteral("WorkingNO"), QStringLiteral("Name"),  QStringLiteral("Sex"),          QStringLiteral("Position"),
            QStringLiteral("addess"),    QStringLiteral("phone"), QStringLiteral("idcard"),       QStringLiteral("Memo"),
            QStringLiteral("email"),     QStringLiteral("DepartmentNO"), QStringLiteral("block")};
}

QStringList EmployeePersonalColumns()
{
    // The columns hidden from operators without the details right; they are a subset of
    // EmployeeListColumns.
    return {QStringLiteral("addess"), QStringLiteral("phone"), QStringLiteral("idcard"), QStringLiteral("Memo"),
            QStringLiteral("email")};
}

bool MaySeeEmployeeDetails(const RecUSER& user)
{
    // Either the maintenance right or the read-only right lets the operator see personal columns.
    return user.DepAndStaffMaintenance || user.DepAndStaffMaintenanceRead;
}

ListStatement EmployeeListStatement(bool personal)
{
    QStringList columns;
    // Hidden columns keep their place and name as "NULL as <name>", so the grid's columns line up
    // whatever the right. For example, with personal false, "phone" is selected as NULL under the
    // quoted name phone.
    for (const QString& c : EmployeeListColumns())
        columns.append(!personal && EmployeePersonalColumns().contains(c) ? QStringLiteral("NULL as ") + id(c) : id(c));
    return {QStringLiteral("select %1 from person").arg(columns.join(u',')), QStringLiteral("person.WorkingNO")};
}

QString EmployeeDepartmentCondition(const db::Connection& connection, const QString& departmentNo, bool root)
{
    // The root of the department tree means no filter, so every employee is listed; any other node
    // limits the list to its DepartmentNO.
    return root ? QString() : QStringLiteral("DepartmentNO=") + q(connection, departmentNo);
}

std::unique_ptr<ListRowStatements> EmployeeRowStatements()
{
    // Rows are keyed by WorkingNO in `person` and offer every list column to the row statements.
    return std::make_unique<EmployeeRowStatementsImpl>(QStringLiteral("person"), QStringList{QStringLiteral("WorkingNO")},
                                                       EmployeeListColumns(), QStringList{QStringLiteral("block")});
}

bool ReadDepartments(db::Connection& connection, QList<Department>* departments, QString* error)
{
    try {
        // The query runs before the list is cleared, so a query that fails leaves the caller's
        // list as it was.
        db::ResultSet rs = connection.query(QStringLiteral("select DepartmentNO,DepartmentName from bm order by DepartmentNO"));
        departments->clear();
        while (rs.next())
            departments->append({rs.text(0), rs.text(1)});
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("ReadDepartments: ") + e.message());
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}

QStringList CompanyColumns()
{
    return {QStringLiteral("CropName"), QStringLiteral("Tel"),     QStringLiteral("Email"),       QStringLiteral("ZIPCode"),
            QStringLiteral("Address"),  QStringLiteral("BankOfDeposit"), QStringLiteral("AccountNo"), QStringLiteral("TaxNo"),
            QStringLiteral("Memo"),     QStringLiteral("Contact"), QStringLiteral("Contact_Tel"), QStringLiteral("Fax"),
            QStringLiteral("QQ")};
}

bool ReadCompany(db::Connection& connection, CompanyRecord* company, QString* error)
{
    try {
        QStringList names;
        for (const QString& c : CompanyColumns())
            names.append(id(c));
        // Only the row with the lowest ID is read, and SaveCompany writes to that same row.
        db::ResultSet rs = connection.query(QStringLiteral("select %1 from ourcompany order by ID limit 1").arg(names.join(u',')));
        company->clear();
        const bool found = rs.next();
        // With no row, every column is still inserted with an empty string, so the editor always
        // receives all keys.
        for (int i = 0; i < CompanyColumns().size(); ++i)
            company->insert(CompanyColumns().at(i), found ? rs.text(i) : QString());
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("ReadCompany: ") + e.message());
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}

bool SaveCompany(db::Connection& connection, const CompanyRecord& company, QString* error)
{
    // A blank company name is refused before any database work is done.
    if (company.value(QStringLiteral("CropName")).toString().trimmed().isEmpty()) {
        if (error)
            *error = TextByKey(QStringLiteral("CompanyNameEmpty"));
        return false;
    }
    QString sql;
    try {
        db::Transaction transaction(connection);
        // Locks the row that will be updated; an empty result means the table has no row yet, so
        // the save inserts one instead.
        const QString first = connection.scalar(QStringLiteral("select ID from ourcompany order by ID limit 1 for update"));
        QStringList sets, names, values;
        for (const QString& c : CompanyColumns()) {
            // A column missing from the record is written as an empty string, not left unchanged.
            const QString v = q(connection, company.value(c).toString());
            sets.append(id(c) + u'=' + v);
            names.append(id(c));
            values.append(v);
        }
        sql = first.isEmpty() ? QStringLiteral("insert into ourcompany (%1) values (%2)").arg(names.join(u','), values.join(u','))
                              : QStringLiteral("update ourcompany set %1 where ID=%2").arg(sets.join(u','), db::sql::number(first.toLongLong()));
        connection.exec(sql);
        transaction.commit();
        return true;
    } catch (const db::DbError& e) {
        const StaffSaveResult r = failure("SaveCompany", e, sql);
        if (error)
            *error = r.message;
        return false;
    }
}

StaffSaveResult SaveDepartment(db::Connection& connection, const QString& originalNumber, const Department& department)
{
    // The number is stored trimmed; originalNumber is used as given to find the stored row.
    const QString number = department.number.trimmed();
    if (number.isEmpty())
        return {StaffCheck::NumberEmpty, TextByKey(QStringLiteral("DepartmentNOEmpty"))};
    const bool adding = originalNumber.isEmpty();
    // Numbers that differ only in letter case count as the same number: there is no duplicate
    // check and nothing is moved, and the update simply writes the new spelling.
    const bool renamed = !adding && number.compare(originalNumber, Qt::CaseInsensitive) != 0;
    QString sql;
    try {
        db::Transaction transaction(connection);
        if (adding || renamed) {
            // The locking count makes a concurrent insert of the same number wait, so the check
            // and the write see the same state.
            sql = QStringLiteral("select count(*) from bm where DepartmentNO=%1 for update").arg(q(connection, number));
            if (connection.scalar(sql, QStringLiteral("0")).toLongLong() > 0)
                return {StaffCheck::NumberExists, FormatText(TextByKey(QStringLiteral("DepExists")), {number})};
        }
        // The operator corrects the fields in the editor's order: number, then name.
        if (department.name.trimmed().isEmpty())
            return {StaffCheck::NameEmpty, TextByKey(QStringLiteral("DepartmentNameEmpty"))};
        if (adding) {
            sql = QStringLiteral("insert into bm (DepartmentNO,DepartmentName) values (%1,%2)")
                      .arg(q(connection, number), q(connection, department.name));
            connection.exec(sql);
        } else {
            // The number and name are written together, so a rename is one update of the
            // department's own row.
            sql = QStringLiteral("update bm set DepartmentNO=%1,DepartmentName=%2 where DepartmentNO=%3")
                      .arg(q(connection, number), q(connection, department.name), q(connection, originalNumber));
            // No row changed: the same values, or the department was deleted meanwhile.
            if (connection.exec(sql) == 0 && !departmentExists(connection, originalNumber))
                return {StaffCheck::DepartmentGone, departmentGone(originalNumber)};
            if (renamed) {
                // Moves the department's employees to the new number within the same transaction,
                // so none is left pointing at the old one.
                sql = QStringLiteral("update person set DepartmentNO=%1 where DepartmentNO=%2")
                          .arg(q(connection, number), q(connection, originalNumber));
                connection.exec(sql);
            }
        }
        transaction.commit();
        return {};
    } catch (const db::DbError& e) {
        // A duplicate key (1062) that still reaches the insert or update is reported like the
        // counted duplicate.
        if (e.code() == 1062)
            return {StaffCheck::NumberExists, FormatText(TextByKey(QStringLiteral("DepExists")), {number})};
        if (e.code() == 1406)  // longer than the column: the number is two characters
            return {StaffCheck::NumberEmpty, TDM::ShowDbError(e)};
        return failure("SaveDepartment", e, sql);
    }
}

bool DeleteDepartment(db::Connection& connection, const QString& number, QString* error)
{
    QString sql;
    try {
        db::Transaction transaction(connection);
        // The department first, as an employee's save does: one being filed in it meanwhile is
        // waited for and then counted below.
        sql = QStringLiteral("select count(*) from bm where DepartmentNO=%1 for update").arg(q(connection, number));
        // The count is discarded; the statement is run only for its lock on the department row.
        connection.scalar(sql, QStringLiteral("0"));
        sql = QStringLiteral("select count(*) from person where DepartmentNO=%1 for update").arg(q(connection, number));
        // Any employee still in the department blocks the delete, and the message asks for them to
        // be dealt with first.
        if (connection.scalar(sql, QStringLiteral("0")).toLongLong() > 0) {
            if (error)
                *error = TextByKey(QStringLiteral("delygfirst"));
            return false;
        }
        // A number that no longer exists deletes nothing and still returns true.
        sql = QStringLiteral("delete from bm where DepartmentNO=%1").arg(q(connection, number));
        connection.exec(sql);
        transaction.commit();
        return true;
    } catch (const db::DbError& e) {
        const StaffSaveResult r = failure("DeleteDepartment", e, sql);
        if (error)
            *error = r.message;
        return false;
    }
}

QStringList EmployeeRecordColumns()
{
    return EmployeeListColumns();
}

namespace {

// What an editor's save would overwrite: the employee's row.
QList<StoredRows> employeeVersionParts(const db::Connection& c, const QString& number)
{
    // One part: the `person` row's record columns for this number. Load, the save check and the
    // saved version all use it, so they compare the same cells.
    return {{QStringLiteral("person"), EmployeeRecordColumns(), QStringLiteral("WorkingNO=") + q(c, number)}};
}

}  // namespace

bool LoadEmployee(db::Connection& connection, const QString& number, ListRowValues* record, QString* error,
                  QString* loadedVersion)
{
    try {
        // The version is read before the row. A change between the two reads then makes the later
        // save be refused, instead of letting stale values overwrite the change.
        if (loadedVersion)
            *loadedVersion = StoredVersion(connection, employeeVersionParts(connection, number));
        // Cells are taken by position, since the statement selects exactly EmployeeRecordColumns
        // in order.
        db::ResultSet rs = connection.query(EmployeeListStatement().sql + QStringLiteral(" where WorkingNO=") + q(connection, number));
        // No row means the employee is gone; false is returned without an error text.
        if (!rs.next())
            return false;
        record->clear();
        for (int i = 0; i < EmployeeRecordColumns().size(); ++i)
            record->insert(EmployeeRecordColumns().at(i), rs.text(i));
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("LoadEmployee: ") + e.message());
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}

StaffSaveResult SaveEmployee(db::Connection& connection, const QString& originalNumber, const ListRowValues& record,
                             const std::function<bool(const QString& number, QString* error)>& alsoStore,
                             const QString& loadedVersion)
{
    const QString number = record.value(QStringLiteral("WorkingNO")).toString().trimmed();
    if (number.isEmpty())
        return {StaffCheck::NumberEmpty, TextByKey(QStringLiteral("WorkingNOEmpty"))};
    const QString department = record.value(QStringLiteral("DepartmentNO")).toString().trimmed();
    // SaveEmployee needs a transaction of its own: the version check, the writes and alsoStore
    // must commit or roll back together.
    if (connection.inTransaction())
        return {StaffCheck::Failed, TextByKey(QStringLiteral("InTransaction"))};
    const bool adding = originalNumber.isEmpty();
    const bool renamed = !adding && number.compare(originalNumber, Qt::CaseInsensitive) != 0;
    QString sql;
    try {
        db::Transaction transaction(connection);
        // The employee as loaded is locked before anything else is read, so no other save can
        // come between this check and the writes.
        if (!adding && !loadedVersion.isEmpty()) {
            // Skipped for a new employee and when the editor kept no version; then the save writes
            // over whatever is stored.
            switch (CheckStoredVersion(connection, employeeVersionParts(connection, originalNumber), loadedVersion)) {
            case VersionCheck::Unchanged:
                break;
            case VersionCheck::Gone:
                return {StaffCheck::Failed, TextByKey(QStringLiteral("ListRowGone"))};
            case VersionCheck::Changed:
                return {StaffCheck::ChangedMeanwhile, TextByKey(QStringLiteral("RecordChangedMeanwhile"))};
            }
        }
        if (adding || renamed) {
            // Only a new or changed number needs the duplicate check; the lock keeps another save
            // from taking the number before the insert.
            sql = QStringLiteral("select count(*) from person where WorkingNO=%1 for update").arg(q(connection, number));
            if (connection.scalar(sql, QStringLiteral("0")).toLongLong() > 0)
                return {StaffCheck::NumberExists, FormatText(TextByKey(QStringLiteral("PersonExists")), {number})};
        }
        // The operator corrects the fields in the editor's order: number, name, department.
        if (record.value(QStringLiteral("Name")).toString().trimmed().isEmpty())
            return {StaffCheck::NameEmpty, TextByKey(QStringLiteral("PersonNameEmpty"))};
        if (department.isEmpty())
            return {StaffCheck::DepartmentEmpty, TextByKey(QStringLiteral("DepartmentNOEmpty"))};
        // Read under a shared lock, so a department being deleted at the same time cannot vanish
        // before the employee is filed in it.
        if (!departmentExists(connection, department))
            return {StaffCheck::DepartmentGone, departmentGone(department)};
        // Builds the SQL value for one column. block becomes an unquoted 1 only for the text "1"
        // after trimming, and 0 otherwise: " 1 " gives 1, "yes" gives 0. The number and the
        // department use their trimmed forms.
        auto value = [&](const QString& column) {
            if (column == QLatin1String("block"))
                return record.value(column).toString().trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
            if (column == QLatin1String("WorkingNO"))
                return q(connection, number);
            if (column == QLatin1String("DepartmentNO"))
                return q(connection, department);
            return q(connection, record.value(column).toString());
        };
        QStringList names, values, sets;
        for (const QString& c : EmployeeRecordColumns()) {
            names.append(id(c));
            values.append(value(c));
            sets.append(id(c) + u'=' + value(c));
        }
        if (adding) {
            sql = QStringLiteral("insert into person (%1) values (%2)").arg(names.join(u','), values.join(u','));
            connection.exec(sql);
        } else {
            sql = QStringLiteral("update person set %1 where WorkingNO=%2").arg(sets.join(u','), q(connection, originalNumber));
            // An update that changes nothing also reports zero rows, so zero alone is not an
            // error. Only when no row carries the saved number is the employee treated as gone.
            if (connection.exec(sql) == 0
                && connection.scalar(QStringLiteral("select count(*) from person where WorkingNO=") + q(connection, number),
                                     QStringLiteral("0"))
                           .toLongLong()
                       == 0)
                return {StaffCheck::Failed, TextByKey(QStringLiteral("ListRowGone"))};
            if (renamed) {
                // Attachments and every salesman column follow the new number, using the same
                // table list as the delete check.
                QList<std::pair<QString, QString>> moved{{QStringLiteral("attachments_person"), QStringLiteral("WorkingNO")}};
                for (const SalesmanUse& use : kSalesmanUses)
                    moved.append({QLatin1String(use.table), QStringLiteral("Saler")});
                for (const auto& [table, column] : moved) {
                    sql = QStringLiteral("update %1 set %2=%3 where %2=%4")
                              .arg(id(table), id(column), q(connection, number), q(connection, originalNumber));
                    connection.exec(sql);
                }
            }
        }
        // Runs under the saved number, after the row exists and before the commit, so its writes
        // share the transaction.
        if (alsoStore) {
            QString error;
            if (!alsoStore(number, &error))
                return {StaffCheck::Failed, error};  // the transaction rolls back
        }
        StaffSaveResult saved;
        // The version is read after the writes under the new number, so the editor can save again
        // without a false conflict.
        saved.savedVersion = StoredVersion(connection, employeeVersionParts(connection, number));
        transaction.commit();
        return saved;
    } catch (const db::DbError& e) {
        // A duplicate key reaching the insert or update is reported as an existing number.
        if (e.code() == 1062)
            return {StaffCheck::NumberExists, FormatText(TextByKey(QStringLiteral("PersonExists")), {number})};
        return failure("SaveEmployee", e, sql);
    }
}

QString EmployeeUseRefusal(db::Connection& connection, const QString& number)
{
    // A blank number names no one, so nothing is refused.
    if (number.trimmed().isEmpty())
        return QString();
    // Locking reads inside the caller's transaction: they wait for a note being saved with him as
    // salesman and keep new ones out until the delete commits (a plain read would miss both).
    const char* lock = connection.inTransaction() ? " lock in share mode" : "";
    // Stops at the first table that names the employee as Saler, and its language key goes into
    // the message.
    for (const SalesmanUse& use : kSalesmanUses) {
        const QString sql = QStringLiteral("select count(*) from %1 where Saler=%2%3")
                                .arg(QLatin1String(use.table), q(connection, number.trimmed()), QLatin1String(lock));
        if (connection.scalar(sql, QStringLiteral("0")).toLongLong() > 0)
            return FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(QLatin1String(use.textKey))});
    }
    return QString();
}

bool DeleteEmployee(db::Connection& connection, const QString& number, QString* error)
{
    QString sql;
    try {
        db::Transaction transaction(connection);
        // Locks the employee row first. A missing row is reported as gone before the use checks
        // run.
        sql = QStringLiteral("select count(*) from person where WorkingNO=%1 for update").arg(q(connection, number));
        if (connection.scalar(sql, QStringLiteral("0")).toLongLong() == 0) {
            if (error)
                *error = TextByKey(QStringLiteral("ListRowGone"));
            return false;
        }
        // Runs inside this transaction, so its reads take shared locks and no note naming him can
        // be saved before the delete commits.
        if (const QString refusal = EmployeeUseRefusal(connection, number); !refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return false;
        }
        // Attachments are deleted before the employee, in the same transaction.
        for (const char* table : {"attachments_person", "person"}) {
            sql = QStringLiteral("delete from %1 where WorkingNO=%2").arg(QLatin1String(table), q(connection, number));
            connection.exec(sql);
        }
        transaction.commit();
        return true;
    } catch (const db::DbError& e) {
        const StaffSaveResult r = failure("DeleteEmployee", e, sql);
        if (error)
            *error = r.message;
        return false;
    }
}

bool MoveEmployee(db::Connection& connection, const QString& number, const QString& departmentNo, QString* error)
{
    // Built before the try block, so the failure log can show it.
    const QString sql = QStringLiteral("update person set DepartmentNO=%1 where WorkingNO=%2")
                            .arg(q(connection, departmentNo), q(connection, number));
    try {
        db::Transaction transaction(connection);
        QString refusal;
        // kNoDepartment skips the check. Any other target must exist; it is read under a shared
        // lock so it cannot be deleted before the move commits.
        if (departmentNo != kNoDepartment && !departmentExists(connection, departmentNo))
            refusal = departmentGone(departmentNo);
        else if (connection.exec(sql) == 0
                 && connection.scalar(QStringLiteral("select count(*) from person where WorkingNO=") + q(connection, number),
                                      QStringLiteral("0"))
                            .toLongLong()
                        == 0)
            refusal = TextByKey(QStringLiteral("ListRowGone"));
        if (!refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return false;  // the transaction rolls back
        }
        transaction.commit();
        return true;
    } catch (const db::DbError& e) {
        const StaffSaveResult r = failure("MoveEmployee", e, sql);
        if (error)
            *error = r.message;
        return false;
    }
}

bool SaveEmployeePhoto(db::Connection& connection, const QString& number, const QByteArray& photo,
                       const QByteArray& thumbnail, QString* error)
{
    // An empty photo clears both the picture and the thumbnail; otherwise both are written as blob
    // literals.
    const QString sql = photo.isEmpty()
                            ? QStringLiteral("update person set photograph=NULL,photograph_thumb=NULL where WorkingNO=%1").arg(q(connection, number))
                            : QStringLiteral("update person set photograph=%1,photograph_thumb=%2 where WorkingNO=%3")
                                  .arg(db::sql::blob(photo), db::sql::blob(thumbnail), q(connection, number));
    try {
        // A single statement with no transaction of its own; it updates only the row with this
        // number.
        connection.exec(sql);
        return true;
    } catch (const db::DbError& e) {
        // Only the first 200 characters of the statement are logged, so the blob data stays out of
        // the log.
        const StaffSaveResult r = failure("SaveEmployeePhoto", e, sql.left(200));
        if (error)
            *error = r.message;
        return false;
    }
}
