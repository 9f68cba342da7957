#pragma once
// The delivery-note list without windows: its statement by period, audit state and the operator's
// own notes, the size and weight totals of each note from one grouped join over the notes' lines,
// the lines of one note, the columns an operator may not see, the batch audit and the rules of
// the list's cells.
#include "core/rec_user.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class TDM;
namespace db {
class Connection;
}

// What the date frame and the operator contribute to the list's base statement.
struct NoteListPeriod {
    int dateType = 0;    // 0 sale date, 1 keep-account date
    QDateTime from, to;  // the bounds
    int auditState = 0;  // 0 all, 1 kept, 2 not kept
};

// Characters a note's memo holds (its column), the limit of the list's memo prompt.
constexpr int kNoteMemoLength = 50;

// The columns of the list in grid order (the language files title them by position).
QStringList NoteListColumns();
// The columns of the detail grid in grid order.
QStringList NoteDetailColumns();

// Columns `user` may not see in the list and in the detail grid: the statements read NULL for them
// and the grids show "*****". Selling amounts and prices with HideSellingPrice, costs with HidePrice.
QStringList NoteListMaskedFields(const RecUSER& user);

// The base statement: the headers of the period (and audit state; with `viewself` only the
// operator's own notes) with salesman and customer, and per note the carton and box sizes and
// the gross and net weights of its lines (item value × quantity; lines of vanished items count
// as nothing). Ends in "where 1=1" so that the list's condition slots follow with "and".
// Page: the lines' sums as empty places, filled for each page's notes by NoteListSizesOfNotes (the
// list's model does it; sorts on them use NoteListSortExpressions); Totals: the same columns for
// summing the whole period (ListQuery::setTotalsBaseStatement).
enum class NoteListShape { Page, Totals };
QString NoteListBaseStatement(const db::Connection* connection, const NoteListPeriod& period, const RecUSER& user,
                              NoteListShape shape = NoteListShape::Page);
// The lines' sums of the notes whose quoted numbers stand in for "%1": the note number, then the
// four sums by their list column names.
QString NoteListSizesOfNotes();
// The list columns the page statement only holds a place for, with the expression a sort uses.
QHash<QString, QString> NoteListSortExpressions();

// The order that makes the list's pages repeatable: the period's date column, then what makes
// it unique, as the date's index holds them (so the server reads the period in this order).
QString NoteListStableOrder(int dateType);
// Appended after an operator's sort keys so that equal keys keep one order.
QString NoteListTieBreaker();

// The lines of note `voucherNo` with their items (a line whose item is gone keeps its place with
// empty item texts), by line number.
QString NoteDetailStatement(const db::Connection* connection, const QString& voucherNo, const RecUSER& user);

// The columns a search condition names by their source ("Memo" → "tmpxsdhz.Memo"): every column
// of the list, so no name is ambiguous among the joined tables; a column hidden from `user` is
// searched as the text the operator sees.
QList<std::pair<QString, QString>> NoteListQualifiedColumns(const RecUSER& user);

// The totals row: counted in VoucherNO, summed in these columns.
QStringList NoteListCountColumns();
QStringList NoteListSumColumns();

// The slots of the list's condition array the filter frames write.
namespace noteslots {
inline constexpr int Department = 4;
inline constexpr int Employee = 5;
inline constexpr int Customer = 6;
inline constexpr int CustomerCategory = 8;
}  // namespace noteslots
// The columns the filter frames of the note list bind to.
inline const char* const kNoteCustomerCategoryField = "customer.RegionalCode";
inline const char* const kNoteCustomerField = "tmpxsdhz.CustomerNO";
inline const char* const kNoteDepartmentField = "person.DepartmentNO";
inline const char* const kNoteEmployeeField = "tmpxsdhz.Saler";

// Whether a row with this note number is the totals row (it begins with the text of Total).
bool IsTotalsRow(const QString& voucherNo);

// The customer name of another operator's customer shows "***" to an operator with
// ViewSelfCustomer, and the texts of an encrypted item show "***" to one with HideEncryptGoods:
// the statements read "***" in their place, so the hidden texts never leave the server.

// The result of auditing several notes: each in its own transaction; the failures with their
// reasons, the others audited.
struct BatchAuditResult {
    QStringList audited;
    QList<std::pair<QString, QString>> failures;  // note number, reason
};
BatchAuditResult KeepAccounts(TDM& dm, int kind, const QStringList& voucherNos);
// "n audited, m failed" followed by one line per failure (number: reason); the reason alone when
// only one note was asked for.
QString BatchAuditMessage(const BatchAuditResult& result);

// The amount proposed when an invoice is registered from the list: the registered amount, or the
// note's total when none is.
double NoteInvoiceProposal(double invoiceAmount, double totalAmount);

// Databases created before the note list filtered by customer and period together have the
// customer index of the headers without the sale date: a month of one customer category then
// reads every note of those customers. Adds the date to that index when it lacks it (once; the
// server builds it while others keep working). False with the server's text after a failure
// (logged); the list works without it, only slower.
bool EnsureNoteListIndexes(db::Connection& connection, QString* error = nullptr);
