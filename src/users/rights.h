#pragma once
// Rights of the current operator: the flags of CurrentUser(), the hash of the master-data windows
// to their rights (for closing windows at a re-login) and the right check before a function.
#include <QObject>
#include <QString>
#include <QStringList>

struct RecUSER;

namespace db {
class ResultSet;
}

// Copies the right columns of the current row of a `user` result into CurrentUser() and rebuilds
// the right hash.
void AssignRight(const db::ResultSet& row);
// Window class name ("TFrmwz") → write right + read right (0, 1 or 2); -1 for other names.
int RightHashValue(const QString& className);
// No entries yet: no operator has logged in during this process.
bool RightHashIsEmpty();
// The flag; when it is not set, tells the user NoRightPlsContactAdmin first.
bool CheckRight(bool flag);
// The built-in operator "Administrator" (exact comparison, as the operator window makes it).
bool IsAdministrator(const QString& userName);
// "Administrator" in any letter case (the online-user function of the main window).
bool IsAdministratorIgnoringCase(const QString& userName);
// The protected administrator row: trimmed, any letter case. It can be neither deleted nor renamed.
bool IsAdministratorRow(const QString& userName);
// The current operator may manage operators (add, change, delete them and grant rights).
bool CurrentUserIsAdministrator();

// The right columns of table `user`, in table order (HideProhibited … LogManage).
const QStringList& RightColumns();
// The flag of `user` that a right column feeds; nullptr for other names (letter case ignored).
bool* RightFlag(RecUSER& user, const QString& column);

// Forgets the current operator's rights and the right hash (a process that starts over; tests).
void ResetRights();

// Announces that the current operator's rights changed (his own row saved, or a new login).
class RightsNotifier : public QObject {
    Q_OBJECT
public:
    static RightsNotifier& instance();
    void notify() { Q_EMIT rightsChanged(); }
Q_SIGNALS:
    void rightsChanged();
};
