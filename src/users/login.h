#pragma once
// Signing in: checks an operator's name and password against table `user` and makes him the
// current operator (CurrentUser(): identity and rights, never the stored password).
#include <QString>

class TDM;

// True and the current operator set on success; otherwise false with the user's text of the
// reason (InvalidUserName, InvalidPassWord or the database error) in *errorMessage.
bool Login(TDM& dm, const QString& userName, const QString& password, QString* errorMessage);
// The operator record is simply replaced at the next login.
void LogOut();
// Whether an operator has logged in during this process.
bool IsLoggedIn();
