#pragma once
// The unattended backup run by "songda -bak FILE": dumps the database configured in stock.ini
// into FILE. Quiet on screen; failures are logged and reported through the exit status, and a
// failed run leaves no file under the target name.
#include <QString>

// Returns the process exit status: 0 on success, 1 on failure.
int RunUnattendedBackup(const QString& targetFile);

// The character-set name in a "SHOW CREATE DATABASE" statement: the word after
// "DEFAULT CHARACTER SET" (servers add "COLLATE …" and the closing comment after it).
// Empty when the statement names none.
QString CharsetFromCreateDatabase(const QString& statement);
