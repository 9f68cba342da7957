/*
 * Reads and writes operator rows of table user through the global connection, holding dm.mutex
 * around each database use. LoadOperators and SaveOperator convert between result columns and
 * OperatorRow.Flags, keyed by RightColumns(). The three right lists here drive the window's boxes,
 * select-all and copy/paste. Each writing function checks the current operator's right first, then
 * works in a transaction with the row locked for update. Failures go through refuse or dbFailure,
 * which fill *error. Password checks pass through the login throttle, so repeated wrong old
 * passwords are slowed down the same way as logins.
 */
#include "users/operator_store.h"

#include "core/data_module.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/db/sql.h"
#include "core/texts.h"
#include "users/login.h"
#include "users/password_hash.h"
#include "users/rights.h"

#include <QMutexLocker>

namespace {

// Builds a QStringList from ASCII names; used only to fill the function-local statics below.
QStringList latin1List(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* n : names)
        list.append(QString::fromLatin1(n));
    return list;
}

// Stores the message only when the caller passed an error pointer, and always returns false so
// callers can return it directly.
bool refuse(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

// Logs the operation together with the driver code and message for a db::DbError, or what() for
// any other exception. It then returns false with the text from TDM::ShowDbError.
bool dbFailure(const char* operation, const std::exception& e, QString* error)
{
    const auto* dbError = dynamic_cast<const db::DbError*>(&e);
    WriteLog(QString::fromLatin1(operation) + QStringLiteral(": ")
             + (dbError ? QString::number(dbError->code()) + QStringLiteral(" ") + dbError->message() : QString::fromUtf8(e.what())));
    return refuse(error, TDM::ShowDbError(e));
}

// The right columns as a select list.
QString rightColumnList()
{
    // LoadOperators appends this list after three fixed fields and relies on its order to map
    // field i to RightColumns().at(i - 3).
    return RightColumns().join(u',');
}

}  // namespace

const QStringList& RightBoxColumns()
{
    static const QStringList columns = latin1List({
        "GoodsInfo", "GoodsInfoRead", "SupplierInfo", "SupplierInfoRead", "CustomerInfo", "CustomerInfoRead",
        "DepAndStaffMaintenance", "DepAndStaffMaintenanceRead", "SystemSetup", "DraftSellingBill", "SellingBillManagement",
        "KeepingAccountsOfSBill", "SellingDetail", "SellingSummary", "CusSaleTotal", "xsckflhz", "Invoice",
        "HideSellingPrice", "HidePrice", "CannotPrint", "NoImporting", "NoExporting", "NoReportDesign", "NoDuplicatePrint",
        "PrintAfterKA", "NoEditSalePrice", "NoEditDR", "viewself", "ViewSelfSupplier", "ViewSelfCustomer",
        "HideEncryptGoods", "OperatingLog", "LogManage",
    });
    return columns;
}

const QStringList& HiddenRightBoxColumns()
{
    static const QStringList columns = latin1List({"OperatingLog", "LogManage"});
    return columns;
}

// A subset of RightBoxColumns that SelectAllRights always clears.
const QStringList& RestrictionColumns()
{
    static const QStringList columns = latin1List({
        "HidePrice", "HideSellingPrice", "viewself", "CannotPrint", "NoImporting", "NoExporting", "PrintAfterKA",
        "NoDuplicatePrint", "ViewSelfSupplier", "ViewSelfCustomer", "HideEncryptGoods", "NoReportDesign", "LogManage",
        "NoEditSalePrice", "NoEditDR",
    });
    return columns;
}

// Sets every box, then clears the restrictions, so both on and off leave every restriction
// unticked. Columns that appear only in RightColumns are left untouched. Example: on=true ticks
// GoodsInfo but leaves HidePrice false.
void SelectAllRights(OperatorRow& row, bool on)
{
    for (const QString& column : RightBoxColumns())
        row.setFlag(column, on);
    for (const QString& column : RestrictionColumns())
        row.setFlag(column, false);
}

// Skips the two hidden columns, so there is one tick per visible box: 33 columns minus 2 gives 31
// ticks, in group order.
QList<bool> CopyRights(const OperatorRow& row)
{
    QList<bool> ticks;
    for (const QString& column : RightBoxColumns())
        if (!HiddenRightBoxColumns().contains(column))
            ticks.append(row.flag(column));
    return ticks;
}

void PasteRights(OperatorRow& row, const QList<bool>& ticks)
{
    int position = 0;
    for (const QString& column : RightBoxColumns()) {
        if (HiddenRightBoxColumns().contains(column))
            continue;
        if (position >= ticks.size())
            break;
        row.setFlag(column, ticks.at(position++));
    }
}

QString OnlineOperatorsQuery()
{
    // The fourth column, login, is selected for the model, but the dialog hides it.
    return QStringLiteral("select username,LoginDateTime,Version,login from user order by ID");
}

bool LoadOperators(TDM& dm, QList<OperatorRow>* rows, QString* error)
{
    // The output is emptied first, so a database error leaves no rows. A call before login, or
    // with an ID of 0 or less, returns true with no rows.
    rows->clear();
    const RecUSER& me = CurrentUser();
    if (!me.Login || me.ID <= 0)
        return true;
    // HasPassWord is computed in SQL as a 0/1 field, so the stored password text never reaches the
    // row.
    QString sql = QStringLiteral("select ID,UserName,(PassWord is not null and PassWord<>\"\") as HasPassWord,")
                  + rightColumnList() + QStringLiteral(" from user");
    // An operator other than the administrator gets only his own row through the ID filter.
    if (!CurrentUserIsAdministrator())
        sql += QStringLiteral(" where ID=") + QString::number(me.ID);
    sql += QStringLiteral(" order by ID");
    QMutexLocker lock(&dm.mutex);
    try {
        db::ResultSet rs = dm.dmglobal.query(sql);
        while (rs.next()) {
            OperatorRow row;
            row.ID = int(rs.toInt64(0));
            row.UserName = rs.text(1);
            row.HasPassword = rs.toInt64(2) != 0;
            // Field i, from 3 on, is RightColumns().at(i - 3); a NULL value reads as unticked.
            for (int i = 3; i < rs.fieldCount(); ++i)
                row.setFlag(RightColumns().at(i - 3), !rs.isNull(i) && rs.toInt64(i) != 0);
            rows->append(row);
        }
        return true;
    } catch (const std::exception& e) {
        return dbFailure("LoadOperators", e, error);
    }
}

// The checks before the database are the right, a trimmed non-empty name and, for a changed
// password, an empty or hashed stored form. Inside the transaction an existing row is locked and
// read again, so the administrator-name rule and the presence of a password are tested against the
// stored values. A new row must satisfy willHavePassword. The in-memory row is updated only after
// the commit.
bool SaveOperator(TDM& dm, OperatorRow& row, QString* error)
{
    if (!CurrentUserIsAdministrator())
        return refuse(error, TextByKey(QStringLiteral("NoRightPlsContactAdmin")));
    const QString name = row.UserName.trimmed();
    if (name.isEmpty())
        return refuse(error, TextByKey(QStringLiteral("NameEmpty")));
    if (row.PasswordChanged) {
        // Only hashes (or no password) are ever written.
        const StoredPasswordKind kind = KindOfStoredPassword(row.NewStoredPassword);
        if (kind != StoredPasswordKind::Empty && kind != StoredPasswordKind::Hash)
            return refuse(error, TextByKey(QStringLiteral("shouldsetpasswd")));
    }

    QMutexLocker lock(&dm.mutex);
    try {
        db::Transaction transaction(dm.dmglobal);
        QString flags;
        for (const QString& column : RightColumns())
            flags += u',' + column + u'=' + (row.flag(column) ? u'1' : u'0');
        if (row.ID > 0) {
            db::ResultSet current = dm.dmglobal.query(
                QStringLiteral("select UserName,PassWord<>\"\" from user where ID=%1 for update").arg(row.ID));
            // Returning here leaves the transaction without a commit.
            if (!current.next())
                return refuse(error, TextByKey(QStringLiteral("InvalidUserName")));
            const QString storedName = current.text(0);
            // PassWord<>"" yields NULL for a NULL password, which is read as no password.
            const bool storedHasPassword = !current.isNull(1) && current.toInt64(1) != 0;
            if (IsAdministratorRow(storedName) && name != storedName)
                return refuse(error, TextByKey(QStringLiteral("AdminCannotBeRenamed")));
            // The row must have a password after saving: the new one if it changed, otherwise the
            // stored one.
            if (!(row.PasswordChanged ? !row.NewStoredPassword.isEmpty() : storedHasPassword))
                return refuse(error, TextByKey(QStringLiteral("shouldsetpasswd")));
            QString sql = QStringLiteral("update user set UserName=") + db::sql::text(dm.dmglobal, name);
            // The password column is written only when it changed, so an edit keeps the stored
            // hash.
            if (row.PasswordChanged)
                sql += QStringLiteral(",PassWord=") + db::sql::text(dm.dmglobal, row.NewStoredPassword);
            sql += flags + QStringLiteral(" where ID=") + QString::number(row.ID);
            dm.dmglobal.exec(sql);
        } else {
            if (!row.willHavePassword())
                return refuse(error, TextByKey(QStringLiteral("shouldsetpasswd")));
            dm.dmglobal.exec(QStringLiteral("insert into user set UserName=") + db::sql::text(dm.dmglobal, name) + QStringLiteral(",PassWord=")
                             + db::sql::text(dm.dmglobal, row.PasswordChanged ? row.NewStoredPassword : QString()) + flags);
            // The new row's ID comes from lastInsertId; the window later uses it to select the
            // saved row again.
            row.ID = int(dm.dmglobal.lastInsertId());
        }
        transaction.commit();
    } catch (const std::exception& e) {
        return dbFailure("SaveOperator", e, error);
    }
    // The in-memory row is brought in line with what was stored: the trimmed name, whether it has
    // a password, and the pending password cleared.
    row.UserName = name;
    row.HasPassword = row.willHavePassword();
    row.PasswordChanged = false;
    row.NewStoredPassword.clear();

    // The current operator's own rights take effect at once.
    if (row.ID == CurrentUser().ID) {
        // Runs after the commit, so a failure here returns false although the row is already
        // saved.
        try {
            db::ResultSet rs = dm.dmglobal.query(QStringLiteral("select ID,") + rightColumnList()
                                                 + QStringLiteral(" from user where ID=") + QString::number(row.ID));
            if (rs.next())
                AssignRight(rs);
        } catch (const std::exception& e) {
            return dbFailure("SaveOperator", e, error);
        }
    }
    return true;
}

// Refuses the administrator row and the current operator's own row, both with the
// AdminCannotBeDeleted text. A row that no longer exists counts as success.
bool DeleteOperator(TDM& dm, int id, QString* error)
{
    if (!CurrentUserIsAdministrator())
        return refuse(error, TextByKey(QStringLiteral("NoRightPlsContactAdmin")));
    QMutexLocker lock(&dm.mutex);
    try {
        db::Transaction transaction(dm.dmglobal);
        db::ResultSet rs = dm.dmglobal.query(QStringLiteral("select UserName from user where ID=%1 for update").arg(id));
        if (!rs.next())
            return true;  // already gone
        if (IsAdministratorRow(rs.text(0)) || id == CurrentUser().ID)
            return refuse(error, TextByKey(QStringLiteral("AdminCannotBeDeleted")));
        dm.dmglobal.exec(QStringLiteral("delete from user where ID=%1").arg(id));
        transaction.commit();
        return true;
    } catch (const std::exception& e) {
        return dbFailure("DeleteOperator", e, error);
    }
}

namespace {

// Name and stored password of a row; false when there is none.
bool readStored(TDM& dm, int id, QString* name, QString* stored)
{
    // The mutex is held only for this read, so throttledCheck below runs without it.
    QMutexLocker lock(&dm.mutex);
    db::ResultSet rs = dm.dmglobal.query(QStringLiteral("select UserName,PassWord from user where ID=%1").arg(id));
    if (!rs.next())
        return false;
    *name = rs.text(0);
    *stored = rs.text(1);
    return true;
}

// The typed password against the stored one, counted like a login attempt of that name.
bool throttledCheck(const QString& name, const QString& password, const QString& stored)
{
    // The wait and the failure count go by name, so checks made here share one count with logins
    // of that name.
    WaitBeforeAttempt(name);
    if (!CheckPassword(password, stored)) {
        NoteLoginFailure(name);
        return false;
    }
    NoteLoginSuccess(name);
    return true;
}

}  // namespace

// Only reads. Returns Failed for a missing row or an exception, Wrong for a mismatch and Match
// otherwise.
PasswordCheck VerifyOperatorPassword(TDM& dm, int id, const QString& password, QString* error)
{
    try {
        QString name, stored;
        if (!readStored(dm, id, &name, &stored)) {
            refuse(error, TextByKey(QStringLiteral("InvalidUserName")));
            return PasswordCheck::Failed;
        }
        return throttledCheck(name, password, stored) ? PasswordCheck::Match : PasswordCheck::Wrong;
    } catch (const std::exception& e) {
        dbFailure("VerifyOperatorPassword", e, error);
        return PasswordCheck::Failed;
    }
}

// The right comes first: someone not logged in, or an operator other than the administrator asking
// about another row, gets Failed. An empty stored password skips the old-password check. The new
// stored form is built before the lock is taken; the row is then locked in a transaction and its
// password compared again with the one that was checked, before it is written.
PasswordCheck SetOperatorPassword(TDM& dm, int id, const QString& oldPassword, const QString& newPassword, QString* error)
{
    const RecUSER& me = CurrentUser();
    if (!me.Login || (!CurrentUserIsAdministrator() && id != me.ID)) {
        refuse(error, TextByKey(QStringLiteral("NoRightPlsContactAdmin")));
        return PasswordCheck::Failed;
    }
    try {
        QString name, stored;
        if (!readStored(dm, id, &name, &stored)) {
            refuse(error, TextByKey(QStringLiteral("InvalidUserName")));
            return PasswordCheck::Failed;
        }
        if (!stored.isEmpty() && !throttledCheck(name, oldPassword, stored)) {
            refuse(error, TextByKey(QStringLiteral("incorrectOldPassword")));
            return PasswordCheck::Wrong;
        }
        const QString newStored = MakeStoredPassword(newPassword);
        QMutexLocker lock(&dm.mutex);
        db::Transaction transaction(dm.dmglobal);
        db::ResultSet rs = dm.dmglobal.query(QStringLiteral("select PassWord from user where ID=%1 for update").arg(id));
        if (!rs.next()) {
            refuse(error, TextByKey(QStringLiteral("InvalidUserName")));
            return PasswordCheck::Failed;
        }
        if (rs.text(0) != stored) {
            // Changed by someone else since it was checked: the typed old password is no proof.
            refuse(error, TextByKey(QStringLiteral("incorrectOldPassword")));
            return PasswordCheck::Wrong;
        }
        dm.dmglobal.exec(QStringLiteral("update user set PassWord=%1 where ID=%2").arg(db::sql::text(dm.dmglobal, newStored)).arg(id));
        transaction.commit();
        return PasswordCheck::Match;
    } catch (const std::exception& e) {
        dbFailure("SetOperatorPassword", e, error);
        return PasswordCheck::Failed;
    }
}
