#pragma once
// Files attached to a note, an item, a customer, a supplier or an employee, kept in the company
// database, one row per file, in the attachment table of the owner's kind. Files travel as binary
// parameters of prepared statements in pieces and come back streamed to disk, so a file is never
// held as statement text. Every operation runs under the data module's lock; a failure returns
// false with a text for the user (and a log line).
#include "core/data_module.h"

#include <QList>
#include <QString>

// The kind of an owner without a voucher table name (items, customers, suppliers, employees).
constexpr int kMasterDataAttachments = 20;

// Whose files: the attachment table, its column holding the owner's key, the kind (a voucher kind
// for attachments_voucher, kMasterDataAttachments otherwise) and the owner's key.
struct AttachmentOwner {
    QString table;
    QString keyColumn;
    int kind = kMasterDataAttachments;
    QString keyValue;
};

// The owners the program knows: the table, key column and kind of every attachment table.
AttachmentOwner VoucherAttachments(int kind, const QString& voucherNo);
AttachmentOwner ItemAttachments(const QString& partNumber);
AttachmentOwner CustomerAttachments(const QString& customerNo);
AttachmentOwner SupplierAttachments(const QString& supplierNo);
AttachmentOwner EmployeeAttachments(const QString& workingNo);
// Whether `table` is one of the attachment tables (only those are read or written here).
bool IsAttachmentTable(const QString& table);

struct StoredAttachment {
    qint64 id = 0;
    QString fileName;
};

// The stored files of the owner in the server's order. On a database error the rows read so far
// stay in *files and false is returned.
bool LoadAttachments(TDM& dm, const AttachmentOwner& owner, QList<StoredAttachment>* files, QString* error);
// Number of stored files of the owner; -1 after an error (logged).
qint64 CountAttachments(TDM& dm, const AttachmentOwner& owner);

// The largest file the server accepts (its max_allowed_packet); -1 when it cannot be read.
qint64 AttachmentSizeLimit(TDM& dm);

// Stores the local file `localFile` under the name `fileName` for the owner. A file larger than
// the server accepts is refused before it is read. The statement runs inside the caller's open
// transaction when there is one (a host window saving its record and its files together).
bool StoreAttachment(TDM& dm, const AttachmentOwner& owner, const QString& localFile, const QString& fileName,
                     QString* error, qint64* newId = nullptr);
// Deletes one stored file.
bool DeleteAttachment(TDM& dm, const QString& table, qint64 id, QString* error);

// Writes the stored file to `target`, replacing an existing file only when all of it was written
// (a temporary file beside it, then renamed). The copy is readable and writable by its owner and
// never executable. False when the row is gone or its body is NULL (*error says which).
bool SaveAttachmentTo(TDM& dm, const QString& table, qint64 id, const QString& target, QString* error);
// Copies a local file to `target` the same way (replacing it as a whole or not at all).
bool CopyFileReplacing(const QString& source, const QString& target, QString* error);

// --- Opening a file with the desktop's program
// The program's private folder for opened copies: created owner-only, never a link, never the
// program folder. Empty (with *error) when it cannot be made safe.
QString PrivateOpenFolder(QString* error);
// A name taken from the database made safe as a file name in one folder: the last path part
// only (after "/" and "\"), reserved characters and controls replaced by "_", no leading dots or
// blanks, no trailing dots or blanks, at most 120 characters (the extension kept), a device
// name ("con", "nul", "COM1", "lpt9", …, with any extension) given a leading "_", and
// "attachment" when nothing is left.
QString SafeAttachmentFileName(const QString& stored);
// Whether a file is a program or script by its name (.exe, .sh, .desktop, .js, .jar, .py, …) or
// by its first bytes (ELF, PE "MZ", "#!"). `localFile` may be empty (name only).
bool IsProgramFile(const QString& fileName, const QString& localFile = QString());
// Writes the stored file as SafeAttachmentFileName(fileName) into the private folder and
// returns its path in *path. Refuses (AttachmentRefusedProgram) when it is a program or script;
// the copy is then removed.
enum class OpenCheck { Ready, RefusedProgram, Failed };
OpenCheck ExtractForOpening(TDM& dm, const QString& table, qint64 id, const QString& fileName, QString* path,
                            QString* error);
