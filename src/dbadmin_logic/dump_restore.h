#pragma once
// Backup and restore of a company database as SQL dump files (the console's backup and restore
// pages). A backup is written to a temporary file renamed on success; a restore first checks that
// the whole file is SQL text the program can restore and finds its character set, and reports the
// first failing statement with its line in the file.
#include "core/db/db_error.h"

#include <QString>

#include <functional>

namespace db {
class Connection;
}

namespace dbadmin {

struct DumpFileCheck {
    bool ok = false;
    QString charset;  // the character set to read the file in (utf8mb4, gbk, latin1, ...)
    QString error;    // the user's text of what is wrong
};

// Whether `path` is a dump the restore can read, checked whole before anything is dropped: an
// existing, non-empty text file (no NUL bytes) that begins with SQL. Its character set comes from
// a SET NAMES near the beginning, else UTF-8 when the text is valid UTF-8, else GBK (the older
// programs' Chinese Windows dumps). Refused are:
// - a backup of this program without its end line: it was cut off, even where its last statement
//   is whole;
// - any file that ends inside a statement (text after the last ";"): cut off as well;
// - a file with a statement longer than `maxStatementBytes` (the server's max_allowed_packet, see
//   MaxStatementBytes(); 0: not checked), which the server would refuse halfway through, or with
//   a value a backup builds up in pieces that grows longer than that, which the server would
//   turn into NULL;
// - a dump that creates, drops or switches to another database (mysqldump --databases or
//   --all-databases): the restore follows those statements and would overwrite other databases.
//   A USE of `database` itself is allowed.
DumpFileCheck CheckDumpFile(const QString& path, const QString& database = QString(), qint64 maxStatementBytes = 0);

// The longest statement the connection's server takes (max_allowed_packet), 0 when it cannot be
// read.
qint64 MaxStatementBytes(db::Connection& connection);

// The character set a script file is written in, found as for a dump (SET NAMES, else UTF-8
// when valid, else GBK): the console runs the user's scripts on a connection in that set.
QString ScriptFileCharset(const QString& path);

// Dumps the connection's database to `path` (temporary file, renamed on success). `onProgress`
// after each object; false cancels (the target is then left as it was). Throws DbError or
// std::runtime_error.
void BackupDatabase(db::Connection& connection, const QString& path,
                    const std::function<bool(int index, int count)>& onProgress = {});

// Runs the dump file against the connection's database. `onProgress` with the bytes read and the
// file's size after each statement; false stops the restore (returns false then). However it
// ends (finished, stopped or failed), the statements that ran are committed and stay applied,
// also where the file turned autocommit off. A failing statement throws a DbError whose message
// starts with its line in the file; text the file ends inside of is such an error and does not
// run.
bool RestoreDatabase(db::Connection& connection, const QString& path,
                     const std::function<bool(qint64 done, qint64 total)>& onProgress = {});

// The progress of the pages: the percentage of `done` in `total` (0..100).
int Percent(qint64 done, qint64 total);

}  // namespace dbadmin
