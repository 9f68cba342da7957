#pragma once
// Reading, writing, deleting and auditing ("keeping the account of") delivery notes on the data
// module's connection. Every operation runs under the data module's lock; the ones that change a
// note run in one short transaction that first locks the note's header row, so saves, deletes and
// audits of the same note from several workstations are serialised and a note is never left
// half-written. Failures return false and hand back a text for the user.
#include "core/data_module.h"
#include "vouchers/voucher_records.h"

#include <QString>

#include <optional>

// Loads note `voucherNo` into `note` (cleared first). False when the number is empty, when there
// is no such note, when the operator may only see his own notes (viewself) and the note is
// another's, and after a database error. Lines whose item no longer exists in the item master are
// loaded with empty item attributes; `message` (optional) then names them, and after a database
// error it holds the error text. A note without lines loads successfully.
bool GetAXSCKD(TDM& dm, const QString& voucherNo, AXSCKD& note, QString* message = nullptr);
// Loads the note at 0-based position `recordNo` of the list of notes ordered by OperatDate. False
// with an empty message when there is none there, with the reason when the database failed.
bool GetAXSCKD(TDM& dm, qint64 recordNo, AXSCKD& note, QString* message = nullptr);

// Number of the note at 0-based position `recordNo` of the header table ordered by OperatDate
// (notes entered in the same second by number); empty when there is none, or when the database
// failed (then `error` says why).
QString GetVoucherNOByRecordNO(TDM& dm, qint64 recordNo, int kind = kDeliveryNote, QString* error = nullptr);

// Whether a note of that number exists.
bool IsVoucherExist(TDM& dm, int kind, const QString& voucherNo);

// What looking a note up by its number found. A lookup the database did not answer is Failed,
// never NotFound: the operator must not be told a note is missing when the server is.
enum class VoucherLookup { Found, NotFound, Failed };
// Looks note `voucherNo` up; after a database error the user text is in *errorMessage (and the log).
VoucherLookup FindVoucher(TDM& dm, int kind, const QString& voucherNo, QString* errorMessage = nullptr);

// Sets header columns of stored note `voucherNo` ("column=value,…", values escaped by the caller)
// in a statement of its own. False with the user text in *errorMessage when the database fails or
// the note is not there (deleted or renamed meanwhile).
bool UpdateVoucherHeader(TDM& dm, int kind, const QString& voucherNo, const QString& assignments, QString* errorMessage);
// Stores `memo` as the memo of stored note `voucherNo`, as UpdateVoucherHeader.
bool UpdateVoucherMemo(TDM& dm, int kind, const QString& voucherNo, const QString& memo, QString* errorMessage);

// Number of files attached to the note; empty after a database error (logged).
std::optional<qint64> CountVoucherAttachments(TDM& dm, int kind, const QString& voucherNo);

// Whether the note is audited. Locks the note's header row ("for update") until the surrounding
// transaction ends. A database error is logged and gives false.
bool IsVoucherKeepedAccount(TDM& dm, int kind, const QString& voucherNo);

// Stores `note`. With `bFailIfExists` it is a new note and an existing number is refused;
// otherwise it replaces the stored note `note.OldVoucherNO` (renaming it, with its attachments,
// when the number changed) provided that note still exists, is not audited and, when the record
// carries a fingerprint, was not changed by anyone since it was loaded. The registered invoice and
// print date of the stored note are kept. Blocked customers, salesmen and items are refused.
// On success `note.OldVoucherNO` becomes the new number and `note.StoredFingerprint` that of the
// stored version, so the same record can be edited and saved again; on failure `note` is unchanged
// and nothing is stored. With `bTransactionOutSide` the caller's open transaction is used and never
// committed or rolled back here (without an open transaction the save uses its own).
bool SaveXSCKD(TDM& dm, AXSCKD& note, bool bFailIfExists, QString* errorMessage, bool bTransactionOutSide = false);

// Discount rates of a note's lines are held as they are entered: with the reverse discount
// (bdrat) the part taken off, otherwise the part charged. GetAXSCKD and SaveXSCKD follow the
// setting at the moment of the call; a window that keeps the mode it was opened with turns a note
// from the one form into the other with this (100 − rate; nothing when both modes are the same).
void ConvertDiscountRates(AXSCKD& note, bool fromReverse, bool toReverse);

// Deletes a note with its lines and attachments. Audited notes are refused.
bool DeleteVoucher(TDM& dm, int kind, const QString& voucherNo, QString* errorMessage);

// Audits a note: remembers its prices as the customer's prices (bAutoCusPrice), records the
// operator and business date and fixes the lines' cost from the items' purchase prices.
bool KeepingAccount(TDM& dm, int kind, const QString& voucherNo, QString* errorMessage);
bool KeepingAccount_XSCKD(TDM& dm, const QString& voucherNo, QString* errorMessage, bool bTransactionOutSide = false);

// The text of a message key, or the key itself where the language file lacks it, so that a refusal
// is never shown as an empty box.
QString StorageText(const QString& key);
