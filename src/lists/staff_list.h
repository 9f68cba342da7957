#pragma once
// The own company, its departments and employees: the employee list's statement and row
// statements, the company row, the departments, and the editors' checks and saves, each in one
// transaction. A changed department number takes its employees along; a changed employee number
// takes his attachments and the delivery notes naming him as salesman. An employee named by a
// note as salesman is not deleted; a department with employees is not deleted.
#include "lists/list_query.h"
#include "lists/list_writer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace db {
class Connection;
}
struct RecUSER;

// The code of the company root of the tree: employees filed under no department. (The department
// column holds two characters; "N/A" would not fit and be cut to "N/".)
inline const QString kNoDepartment = QString();

// The list: number, name, sex, position, address, phone, identity card, remark, e-mail, then the
// department and the frozen flag.
// Without `personal` the personal columns (EmployeePersonalColumns) are read as NULL: an operator
// without the staff rights picks a salesman by number and name, not by his address or identity card.
// Keyed by the working number (person.WorkingNO).
ListStatement EmployeeListStatement(bool personal = true);
QStringList EmployeeListColumns();
QStringList EmployeePersonalColumns();
// Whether the operator may see the personal columns (DepAndStaffMaintenance or its read right).
bool MaySeeEmployeeDetails(const RecUSER& user);
// Slot 0 of the list's conditions for a tree node: the department's employees; none for the root.
QString EmployeeDepartmentCondition(const db::Connection& connection, const QString& departmentNo, bool root);
// Edits in the grid (not the number); the framework's delete refuses an employee a note names.
std::unique_ptr<ListRowStatements> EmployeeRowStatements();

struct Department {
    QString number, name;
};
// The departments in number order; false with the text in *error on a database error.
bool ReadDepartments(db::Connection& connection, QList<Department>* departments, QString* error = nullptr);

// The company row (ourcompany, the first by ID): column → value.
using CompanyRecord = ListRowValues;
QStringList CompanyColumns();
bool ReadCompany(db::Connection& connection, CompanyRecord* company, QString* error = nullptr);
// Writes the first row (made when there is none). An empty name is refused (CompanyNameEmpty).
bool SaveCompany(db::Connection& connection, const CompanyRecord& company, QString* error = nullptr);

// Why an editor may not save: the field at fault.
// DepartmentGone: the department (filed in, or changed) was deleted on another workstation.
// ChangedMeanwhile: another workstation changed the employee after the editor loaded him.
enum class StaffCheck { Ok, NumberEmpty, NumberExists, NameEmpty, DepartmentEmpty, DepartmentGone, ChangedMeanwhile, Failed };
struct StaffSaveResult {
    StaffCheck check = StaffCheck::Ok;
    QString message;
    QString savedVersion;  // SaveEmployee: the stored version it left (for a save after it)
    bool ok() const { return check == StaffCheck::Ok; }
};

// Adds (originalNumber empty) or changes a department; one deleted meanwhile is refused
// (DepartmentGone).
StaffSaveResult SaveDepartment(db::Connection& connection, const QString& originalNumber, const Department& department);
// Refused (delygfirst) while employees are filed in it.
bool DeleteDepartment(db::Connection& connection, const QString& number, QString* error = nullptr);

// The employee's columns as the editor edits them (no pictures).
QStringList EmployeeRecordColumns();
// `loadedVersion` receives the stored version read, for the save.
bool LoadEmployee(db::Connection& connection, const QString& number, ListRowValues* record, QString* error = nullptr,
                  QString* loadedVersion = nullptr);
// `alsoStore` writes the editor's added attachments under the saved number inside the same
// transaction; its failure (false with the text) rolls everything back. A department that is not
// there (deleted meanwhile) is refused (DepartmentGone); it is read under a shared lock, so it
// cannot be deleted before the employee is saved in it. With a `loadedVersion` the employee is
// saved only over the version it was loaded from (ChangedMeanwhile otherwise).
StaffSaveResult SaveEmployee(db::Connection& connection, const QString& originalNumber, const ListRowValues& record,
                             const std::function<bool(const QString& number, QString* error)>& alsoStore = {},
                             const QString& loadedVersion = {});
// The use check of Delete: the message naming the notes, or empty. Inside a transaction the rows
// are read under shared locks, so a note being saved with him as salesman is waited for.
QString EmployeeUseRefusal(db::Connection& connection, const QString& number);
// Deletes the employee with his attachments after the use check, in one transaction.
bool DeleteEmployee(db::Connection& connection, const QString& number, QString* error = nullptr);
// Files the employee in the department (kNoDepartment: none), in one transaction: a department
// that is not there (DepartmentGone) or an employee gone meanwhile (ListRowGone) is refused.
bool MoveEmployee(db::Connection& connection, const QString& number, const QString& departmentNo, QString* error = nullptr);
// Stores the photograph and its thumbnail (both empty: removes them).
bool SaveEmployeePhoto(db::Connection& connection, const QString& number, const QByteArray& photo,
                       const QByteArray& thumbnail, QString* error = nullptr);
