#pragma once
// The operator rows of table `user` as the operator window reads and changes them. Every change
// checks the current operator's right itself (only the administrator manages operators; everyone
// may change his own password), whatever the window shows or disables, and keeps the
// administrator row: it can be neither deleted nor renamed. Stored passwords never leave this
// file and login.cpp: a row carries only whether it has one.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TDM;

struct OperatorRow {
    int ID = 0;  // 0: not stored yet
    QString UserName;
    bool HasPassword = false;     // the row has a non-empty password
    bool PasswordChanged = false;  // a new password was chosen while the row was edited
    QString NewStoredPassword;     // its stored form (MakeStoredPassword) when PasswordChanged
    QHash<QString, bool> Flags;    // right column (as RightColumns() spells it) → ticked

    bool flag(const QString& column) const { return Flags.value(column, false); }
    void setFlag(const QString& column, bool on) { Flags.insert(column, on); }
    // The row will have a password once saved.
    bool willHavePassword() const { return PasswordChanged ? !NewStoredPassword.isEmpty() : HasPassword; }
};

// The right boxes of the operator window's group, in their order there. The last two
// (OperatingLog, LogManage) are stored only and their boxes stay hidden.
const QStringList& RightBoxColumns();
const QStringList& HiddenRightBoxColumns();
// The restrictions: flags that take something away. Select-all clears them.
const QStringList& RestrictionColumns();

// Every right box set to `on`, then every restriction cleared: all functions, no restrictions.
void SelectAllRights(OperatorRow& row, bool on);
// The ticks of the visible right boxes by position, and writing them back at the same positions.
QList<bool> CopyRights(const OperatorRow& row);
void PasteRights(OperatorRow& row, const QList<bool>& ticks);

// The operators the current one may see, ordered by ID: all of them for the administrator, his
// own row for anybody else, none before a login. False with *error on a database error.
bool LoadOperators(TDM& dm, QList<OperatorRow>* rows, QString* error);

// The statement of the online-user list of the user manager: user name, login time, program
// version and the login flag (read but not shown), one row per operator ordered by ID. Running
// it fails on a database error; an empty result is no operator.
QString OnlineOperatorsQuery();

// Stores an operator (inserts it when ID is 0 and sets its ID). Refused without the right, for
// an empty name, for a row left without password, and for a new name of the administrator row.
// Saving the current operator's own row applies its rights at once (AssignRight).
bool SaveOperator(TDM& dm, OperatorRow& row, QString* error);
// Deletes an operator; refused without the right and for the administrator row.
bool DeleteOperator(TDM& dm, int id, QString* error);

enum class PasswordCheck { Match, Wrong, Failed };
// Checks a typed password against an operator's stored one (slowed down after failures, as at
// login). Failed: no such row or a database error (*error).
PasswordCheck VerifyOperatorPassword(TDM& dm, int id, const QString& password, QString* error = nullptr);
// Changes a stored operator's password: the administrator for anyone, everybody else only his
// own. `oldPassword` must match the stored one (any text when none is stored); an empty new
// password leaves the row without one. Wrong when the old password does not match.
PasswordCheck SetOperatorPassword(TDM& dm, int id, const QString& oldPassword, const QString& newPassword,
                                  QString* error);
