#pragma once
// The rules around printing a note, without windows: whether the operator may print it now (rights,
// audit, reprint) and the record of when it was printed.
#include "core/rec_user.h"

#include <QString>

class TDM;

// What may happen when a note is about to be printed.
struct PrintCheck {
    enum class Outcome { Print, Refuse, Ask };
    Outcome outcome = Outcome::Print;
    QString messageKey;  // Refuse and Ask: the message to show
    QString message;     // Refuse: the text itself, when it is no key's (a database error)
    QString printTime;   // when the note was printed before (empty when never)
};
// The rules before printing: CannotPrint refuses; PrintAfterKA refuses a note that is not kept; a
// note printed before is, with `reprint` (stock.ini bReprint) on, refused for operators with
// NoDuplicatePrint and otherwise asked about; with `reprint` off it prints without asking. A print
// time that cannot be read refuses an operator with NoDuplicatePrint (with the database's text).
PrintCheck CheckVoucherPrint(TDM& dm, const RecUSER& user, int kind, const QString& voucherNo, bool reprint);
// Records the database server's time as the note's print time. A failure is only logged.
bool StampPrintDate(TDM& dm, int kind, const QString& voucherNo);
