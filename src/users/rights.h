#pragma once
// Rights of the current operator: the flags of CurrentUser(), the hash of the master-data windows
// to their rights (for closing windows at a re-login), the right each function of the main window
// needs and the administrator tests. Nothing here shows a window: a missing right is returned, and
// the window that asked tells the user (users/right_check.h, the main window).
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
// May `user` use the main-window function `action` ("gfdw", "xsckd", "usermanagement" …)?
// Functions without a right of their own are open to everybody.
bool ActionGranted(const QString& action, const RecUSER& user);
// What the user is told when a right is missing: title and text in the interface language.
struct RightRefusal {
    QString title;
    QString text;
};
RightRefusal NoRightRefusal();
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
