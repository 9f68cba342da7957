#pragma once
// Signing in: checks an operator's name and password against table `user` and makes him the
// current operator (CurrentUser(): identity and rights, never the stored password).
#include <QString>
#include <QStringList>

class TDM;
namespace db {
class Connection;
}

// True and the current operator set on success; otherwise false with the user's text of the
// reason (InvalidUserName, InvalidPassWord or the database error) in *errorMessage.
// A row still holding its password as plain text is rewritten with the hash on success.
// Repeated failures of one name make its next attempts wait (LoginDelayMs); never a lock-out.
bool Login(TDM& dm, const QString& userName, const QString& password, QString* errorMessage);
// Replaces an operator's stored password (plain text or a weaker hash) by a fresh hash of the
// password that just matched it, unless the row changed in the meantime. A failure is logged only:
// the login stands and the next one tries again.
void UpgradeStoredPassword(db::Connection& connection, int id, const QString& oldStored, const QString& password);
// The operators' names in alphabetical order, for the login box (empty when the database fails;
// the failure is in the log).
QStringList LoginNames(TDM& dm);
// The operator record is simply replaced at the next login.
void LogOut();
// Whether an operator has logged in during this process.
bool IsLoggedIn();

// The wait before an attempt of a name that failed `failures` times in a row: none at first,
// then 0.25 s doubling up to 4 s.
int LoginDelayMs(int failures);
// The wait the next attempt of `userName` will have (0 for a name without recent failures).
int PendingLoginDelayMs(const QString& userName);
// A failed or successful password check of `userName` (login, password dialog).
void NoteLoginFailure(const QString& userName);
void NoteLoginSuccess(const QString& userName);
// Waits PendingLoginDelayMs(userName), keeping the windows painted.
void WaitBeforeAttempt(const QString& userName);
// Forgets every failure (tests).
void ResetLoginThrottle();
