#pragma once
// The run mode chosen by the first command-line argument (compared exactly, case-sensitively).
#include <QString>
#include <QStringList>

enum class RunMode { Workstation, Administration, Backup, DynamicServer, Version, Unknown };

// `arguments` without the program name. For Backup, *backupFile receives the second argument
// (empty when missing: the backup then does nothing).
RunMode ParseRunMode(const QStringList& arguments, QString* backupFile);
