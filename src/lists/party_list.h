#pragma once
// Customers (`customer`) and suppliers (`gfdw`): the statement of their lists as the operator's
// rights allow (cells beyond number and name hidden without the read right; only the operator's
// own records under the own-records restriction), the row statements of the grid, and the
// editor's operations: reading a record with its other contacts and accounts, checking and
// saving them in one transaction (a changed number moves everything that names the record), and
// deleting a record with its dependent rows after the use checks. Safe addresses for the e-mail
// and web buttons. Every operator value reaches SQL escaped on the connection.
#include "lists/list_query.h"
#include "lists/list_writer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace db {
class Connection;
}
struct RecUSER;

enum class PartyKind { Customer, Supplier };

struct PartyParams {
    QString table;            // customer, gfdw
    QString key;              // CustomerNO, SupplierNo
    QString contactTable;     // other_contact_customer, other_contact_supplier
    QString accountTable;     // other_account_customer, other_account_supplier
    QString attachmentTable;  // attachments_customer, attachments_supplier
    QString codeEmptyKey, existsKey, nameEmptyKey;
    // The record's own lists: (table, column). They follow a number change and go with the record.
    QList<std::pair<QString, QString>> namedBy;
    // Tables whose rows name the record and keep it from being deleted: (table, column, language
    // key of their name). They follow a number change too; one list serves both, so a table that
    // names the record can never be moved but not checked, or checked but left behind.
    struct Use {
        QString table, column, textKey;
    };
    QList<Use> uses;
};
const PartyParams& PartyOf(PartyKind kind);

// What the operator may do with the kind's records.
struct PartyRights {
    bool edit = false;       // CustomerInfo / SupplierInfo
    bool read = false;       // CustomerInfoRead / SupplierInfoRead (or edit)
    QString ownerOnly;       // ViewSelfCustomer / ViewSelfSupplier: the operator's user name
};
PartyRights PartyRightsOf(PartyKind kind, const RecUSER& user);

// The list's columns in grid order: number, name, main contact, mobile, phone, fax, address, post
// code, QQ/Skype, e-mail, main bank, account, tax number, web site, remark, registering operator,
// registration date.
QStringList PartyListColumns(PartyKind kind);
// The list statement. Without the read right every column but number and name is read as NULL
// (and shown masked); the own-records restriction filters in the statement itself, so that no
// search, tree filter, export or report of the list can reach another operator's records.
// Keyed by the record's number (customer.CustomerNO, gfdw.SupplierNo).
ListStatement PartyListStatement(const db::Connection& connection, PartyKind kind, const PartyRights& rights);
QStringList PartyMaskedFields(PartyKind kind, const PartyRights& rights);
// The condition "Owner=<name>" (escaped); empty without the restriction.
QString PartyOwnerCondition(const db::Connection& connection, const PartyRights& rights);
// Edits in the grid: every column but the number, the registering operator and date; deleting a
// row in use is refused (the framework's delete of other lists; the party windows delete through
// DeletePartyRecord, which takes the dependent rows along).
std::unique_ptr<ListRowStatements> PartyRowStatements(PartyKind kind, const PartyRights& rights);

// The record's columns (as the editor edits them).
QStringList PartyRecordColumns(PartyKind kind);

using PartyGridRows = QList<QStringList>;
// The other contacts (8 cells: Contact, Mobile, Tel, Fax, Address, ZIPCode, QQ, Email) and the
// other accounts (3 cells: BankOfDeposit, AccountNo, AccountName) in the tables' columns.
QStringList PartyContactColumns();
QStringList PartyAccountColumns();

struct PartyData {
    ListRowValues record;  // PartyRecordColumns
    PartyGridRows contacts, accounts;
    // The stored version LoadParty read (empty for a new record): a save is refused when the
    // record or one of its lists changed since.
    QString loadedVersion;
};

// Reads a record with its lists; false when it is gone (or not the operator's under the
// restriction), with the text in *error on a database error.
bool LoadParty(db::Connection& connection, PartyKind kind, const QString& number, const PartyRights& rights,
               PartyData* data, QString* error = nullptr);

// Why the editor may not save: the field at fault and the message key.
enum class PartyCheck { Ok, NumberEmpty, NumberExists, NameEmpty, ChangedMeanwhile, Failed };
struct PartySaveResult {
    PartyCheck check = PartyCheck::Ok;
    QString message;  // the operator's text (validation or database)
    bool ok() const { return check == PartyCheck::Ok; }
};
// Checks and writes the record and replaces its contact and account lists (rows whose cells are
// all empty are left out), all in one transaction. `originalNumber` is the number the record had
// (empty for a new record); a changed number moves the dependent rows and the rows that name the
// record. Refused when the connection is inside a transaction. `alsoStore` writes what the
// editor keeps besides (its added attachments) under the saved number inside the same
// transaction; its failure (false with the text) rolls everything back. With a `loadedVersion`
// the record is saved only over the version it was loaded from.
using SaveAlongside = std::function<bool(const QString& number, QString* error)>;
PartySaveResult SaveParty(db::Connection& connection, PartyKind kind, const PartyData& data,
                          const QString& originalNumber, const PartyRights& rights,
                          const SaveAlongside& alsoStore = {});

// The use checks of Delete: the message naming the first use, or empty when the record may go.
// Inside a transaction the rows are read under shared locks: a save naming the record that is in
// progress is waited for, and none can start until the transaction ends.
QString PartyUseRefusal(db::Connection& connection, PartyKind kind, const QString& number);
// Deletes the record with its contacts, accounts and attachments after the use checks, in one
// transaction. False with the operator's text (the refusal or the database error).
bool DeleteParty(db::Connection& connection, PartyKind kind, const QString& number, const PartyRights& rights,
                 QString* error = nullptr);

// The address the web button opens: http:// or https:// with a host; a bare host gets https://.
// False for anything else (a local path, a program, another scheme).
bool SafeWebAddress(const QString& text, QString* url);
// "mailto:" + the address when the text is one e-mail address; false otherwise.
bool SafeMailAddress(const QString& text, QString* url);
