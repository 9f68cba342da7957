/*
 * Holds the record logic shared by customers and suppliers. PartyOf picks a static PartyParams
 * with the table, the key column, the dependent tables, the text keys and the tables that use a
 * number, and every function builds its SQL from it. The user's rights decide which columns the
 * list shows, whether only the operator's own records are reachable, and whether saves and deletes
 * may run at all. LoadParty reads the record, its contact and account lists and a stored version.
 * SaveParty checks that version, the number and the name inside one transaction, writes the row,
 * carries a renamed number into the dependent tables and replaces both lists. DeleteParty locks
 * the record, checks it is unused and removes its dependents before the row. The two address
 * checks vet web and mail text.
 */
#include "lists/party_list.h"

#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/db_error.h"
#include "core/db/result_set.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists/stored_version.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

namespace {

const PartyParams& customerParams()
{
    // Built once on the first call. The first braced list holds the table and column pairs a
    // rename carries along besides the uses. The second holds the uses that refuse a delete, each
    // with its table, column and the text key that names it in the refusal.
    static const PartyParams p{
        QStringLiteral("customer"),
        QStringLiteral("CustomerNO"),
        QStringLiteral("other_contact_customer"),
        QStringLiteral("other_account_customer"),
        QStringLiteral("attachments_customer"),
        QStringLiteral("CustomerCodeEmpty"),
        QStringLiteral("CustomerExists"),
        QStringLiteral("CustomerNameEmpty"),
        {{QStringLiteral("other_contact_customer"), QStringLiteral("CustomerNO")},
         {QStringLiteral("other_account_customer"), QStringLiteral("CustomerNO")},
         {QStringLiteral("attachments_customer"), QStringLiteral("CustomerNO")}},
        {{QStringLiteral("cus_wz"), QStringLiteral("CustomerNO"), QStringLiteral("cus_wz")},
         {QStringLiteral("xsdhz"), QStringLiteral("CustomerNO"), QStringLiteral("xsd")},
         {QStringLiteral("orderhz"), QStringLiteral("CustomerNO"), QStringLiteral("orderhz")},
         {QStringLiteral("quotationhz"), QStringLiteral("CustomerNO"), QStringLiteral("quotationhz")},
         {QStringLiteral("skdhz"), QStringLiteral("CustomerNO"), QStringLiteral("skdhz")}},
    };
    return p;
}

const PartyParams& supplierParams()
{
    // Same layout as the customer's. The supplier has a single use that blocks a delete, the table
    // wz.
    static const PartyParams p{
        QStringLiteral("gfdw"),
        QStringLiteral("SupplierNo"),
        QStringLiteral("other_contact_supplier"),
        QStringLiteral("other_account_supplier"),
        QStringLiteral("attachments_supplier"),
        QStringLiteral("SupplierNoEmpty"),
        QStringLiteral("SupplierExists"),
        QStringLiteral("SupplierNameEmpty"),
        {{QStringLiteral("other_contact_supplier"), QStringLiteral("SupplierNo")},
         {QStringLiteral("other_account_supplier"), QStringLiteral("SupplierNo")},
         {QStringLiteral("attachments_supplier"), QStringLiteral("SupplierNo")}},
        {{QStringLiteral("wz"), QStringLiteral("SupplierNO"), QStringLiteral("wz")}},
    };
    return p;
}

QString id(const QString& name)
{
    return db::sql::identifier(name);
}

QString keyIs(const db::Connection& c, const PartyParams& p, const QString& number)
{
    // Gives the quoted key column compared with the number as a text literal, for example
    // `CustomerNO`='C1'.
    return id(p.key) + u'=' + db::sql::text(c, number);
}

QString ownerAnd(const db::Connection& c, const PartyRights& rights)
{
    const QString condition = PartyOwnerCondition(c, rights);
    // Empty without the own-records restriction. Otherwise it is " and Owner='name'", ready to
    // append to a key condition.
    return condition.isEmpty() ? QString() : QStringLiteral(" and ") + condition;
}

bool rowIsEmpty(const QStringList& row)
{
    // Cells are trimmed, so a row of spaces counts as empty and is not stored.
    for (const QString& cell : row)
        if (!cell.trimmed().isEmpty())
            return false;
    return true;
}

// delete-then-insert of one dependent list; rows whose cells are all empty are left out.
void replaceList(db::Connection& c, const QString& table, const QString& keyColumn, const QString& number,
                 const QStringList& columns, const PartyGridRows& rows)
{
    // Every stored row for the number is removed first, so saving the grid replaces the whole
    // list. The old rows' IDs are not carried over.
    c.exec(QStringLiteral("delete from %1 where %2=%3").arg(id(table), id(keyColumn), db::sql::text(c, number)));
    QStringList groups;
    for (const QStringList& row : rows) {
        if (rowIsEmpty(row))
            continue;
        // The number leads each value group, matching the key column that leads the names. A row
        // shorter than the columns gives empty text for the missing cells, through value(i).
        QStringList values{db::sql::text(c, number)};
        for (int i = 0; i < columns.size(); ++i)
            values.append(db::sql::text(c, row.value(i)));
        groups.append(u'(' + values.join(u',') + u')');
    }
    // When every row is empty the list is only cleared.
    if (groups.isEmpty())
        return;
    QStringList names{id(keyColumn)};
    for (const QString& column : columns)
        names.append(id(column));
    // One insert with several rows: two rows give values ('C1','a',…),('C1','b',…).
    c.exec(QStringLiteral("insert into %1 (%2) values %3").arg(id(table), names.join(u','), groups.join(u',')));
}

// What an editor's save would overwrite: the record's row (under the own-records restriction
// only the operator's own) and its other contacts and accounts.
QList<StoredRows> versionParts(const db::Connection& c, PartyKind kind, const QString& number, const PartyRights& rights)
{
    const PartyParams& p = PartyOf(kind);
    // Only the record's own row carries the owner restriction. Contact and account rows are
    // matched by number alone, with ID leading their columns.
    const QString listKey = id(p.key) + u'=' + db::sql::text(c, number);
    return {{p.table, PartyRecordColumns(kind), keyIs(c, p, number) + ownerAnd(c, rights)},
            {p.contactTable, QStringList{QStringLiteral("ID")} + PartyContactColumns(), listKey},
            {p.accountTable, QStringList{QStringLiteral("ID")} + PartyAccountColumns(), listKey}};
}

PartyGridRows readList(db::Connection& c, const QString& table, const QString& keyColumn, const QString& number,
                       const QStringList& columns)
{
    QStringList names;
    for (const QString& column : columns)
        names.append(id(column));
    // Ordered by ID, so repeated reads return the rows in the same order.
    db::ResultSet rs = c.query(QStringLiteral("select %1 from %2 where %3=%4 order by ID")
                                   .arg(names.join(u','), id(table), id(keyColumn), db::sql::text(c, number)));
    PartyGridRows rows;
    while (rs.next()) {
        QStringList row;
        for (int i = 0; i < columns.size(); ++i)
            row.append(rs.text(i));
        rows.append(row);
    }
    return rows;
}

class PartyRowStatementsImpl : public TableRowStatements {
public:
    // The key is the party's number alone. No number columns are passed, so every written column
    // goes as a text literal.
    PartyRowStatementsImpl(PartyKind kind, const QStringList& columns)
        : TableRowStatements(PartyOf(kind).table, {PartyOf(kind).key}, columns), m_kind(kind)
    {
    }
    QString deleteRefusal(db::Connection& connection, const ListRowValues& oldValues) const override
    {
        // The number is taken from the row as read, so an edited but unsaved number cell does not
        // change which record is checked.
        return PartyUseRefusal(connection, m_kind, oldValues.value(PartyOf(m_kind).key).toString());
    }

private:
    PartyKind m_kind;
};

}  // namespace

const PartyParams& PartyOf(PartyKind kind)
{
    // Any kind other than Customer gives the supplier's parameters.
    return kind == PartyKind::Customer ? customerParams() : supplierParams();
}

PartyRights PartyRightsOf(PartyKind kind, const RecUSER& user)
{
    PartyRights r;
    const bool customer = kind == PartyKind::Customer;
    r.edit = customer ? user.CustomerInfo : user.SupplierInfo;
    // The edit right implies the read right.
    r.read = r.edit || (customer ? user.CustomerInfoRead : user.SupplierInfoRead);
    if (customer ? user.ViewSelfCustomer : user.ViewSelfSupplier)
        r.ownerOnly = user.UserName;
    return r;
}

QStringList PartyListColumns(PartyKind kind)
{
    return {PartyOf(kind).key,
            QStringLiteral("CropName"),
            QStringLiteral("Contact"),
            QStringLiteral("Contact_Tel"),
            QStringLiteral("Tel"),
            QStringLiteral("Fax"),
            QStringLiteral("Address"),
            QStringLiteral("ZIPCode"),
            QStringLiteral("QQ"),
            QStringLiteral("Email"),
            QStringLiteral("BankOfDeposit"),
            QStringLiteral("AccountNO"),
            QStringLiteral("TaxNo"),
            QStringLiteral("web"),
            QStringLiteral("Memo"),
            QStringLiteral("Owner"),
            QStringLiteral("RegistDate")};
}

QStringList PartyRecordColumns(PartyKind kind)
{
    return PartyListColumns(kind) + QStringList{QStringLiteral("RegionalCode"), QStringLiteral("Block")};
}

QString PartyOwnerCondition(const db::Connection& connection, const PartyRights& rights)
{
    if (rights.ownerOnly.isEmpty())
        return QString();
    return QStringLiteral("Owner=") + db::sql::text(connection, rights.ownerOnly);
}

QStringList PartyMaskedFields(PartyKind kind, const PartyRights& rights)
{
    if (rights.read)
        return {};
    // Without the read right every column after the number and CropName is masked: mid(2) leaves
    // the first two visible.
    return PartyListColumns(kind).mid(2);
}

ListStatement PartyListStatement(const db::Connection& connection, PartyKind kind, const PartyRights& rights)
{
    const QStringList masked = PartyMaskedFields(kind, rights);
    QStringList columns;
    for (const QString& column : PartyListColumns(kind))
        columns.append(masked.contains(column) ? QStringLiteral("NULL as ") + id(column) : id(column));
    QString sql = QStringLiteral("select %1 from %2").arg(columns.join(u','), id(PartyOf(kind).table));
    if (const QString owner = PartyOwnerCondition(connection, rights); !owner.isEmpty())
        sql += QStringLiteral(" where ") + owner;
    // The key is named as table.column, for example `customer`.`CustomerNO`, the form ListQuery
    // appends to every order.
    return {sql, id(PartyOf(kind).table) + u'.' + id(PartyOf(kind).key)};
}

std::unique_ptr<ListRowStatements> PartyRowStatements(PartyKind kind, const PartyRights& rights)
{
    // Rights do not change the writable columns. Owner and RegistDate are never written from the
    // grid.
    Q_UNUSED(rights);
    QStringList columns = PartyListColumns(kind);
    columns.removeAll(QStringLiteral("Owner"));
    columns.removeAll(QStringLiteral("RegistDate"));
    return std::make_unique<PartyRowStatementsImpl>(kind, columns);
}

QStringList PartyContactColumns()
{
    return {QStringLiteral("Contact"), QStringLiteral("Mobile"),  QStringLiteral("Tel"), QStringLiteral("Fax"),
            QStringLiteral("Address"), QStringLiteral("ZIPCode"), QStringLiteral("QQ"),  QStringLiteral("Email")};
}

QStringList PartyAccountColumns()
{
    return {QStringLiteral("BankOfDeposit"), QStringLiteral("AccountNo"), QStringLiteral("AccountName")};
}

bool LoadParty(db::Connection& connection, PartyKind kind, const QString& number, const PartyRights& rights,
               PartyData* data, QString* error)
{
    const PartyParams& p = PartyOf(kind);
    try {
        // The version first: a change committed while the row and lists are read then refuses
        // the save (safe), where a version taken after them would let it be overwritten.
        data->loadedVersion = StoredVersion(connection, versionParts(connection, kind, number, rights));
        QStringList names;
        for (const QString& column : PartyRecordColumns(kind))
            names.append(id(column));
        // Uses the same owner restriction as the list, so under own-records another user's record
        // reads as not found.
        db::ResultSet rs = connection.query(QStringLiteral("select %1 from %2 where %3%4")
                                                .arg(names.join(u','), id(p.table), keyIs(connection, p, number),
                                                     ownerAnd(connection, rights)));
        // No row: false, with *error left untouched and loadedVersion already set.
        if (!rs.next())
            return false;
        data->record.clear();
        const QStringList columns = PartyRecordColumns(kind);
        for (int i = 0; i < columns.size(); ++i)
            data->record.insert(columns[i], columns[i] == QLatin1String("RegistDate") ? rs.value(i) : QVariant(rs.text(i)));
        data->contacts = readList(connection, p.contactTable, p.key, number, PartyContactColumns());
        data->accounts = readList(connection, p.accountTable, p.key, number, PartyAccountColumns());
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("LoadParty %1 %2: %3").arg(p.table, number, e.message()));
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}

QString PartyUseRefusal(db::Connection& connection, PartyKind kind, const QString& number)
{
    const QString trimmed = number.trimmed();
    // A blank number is never reported as in use.
    if (trimmed.isEmpty())
        return QString();
    // Locking reads inside the caller's transaction: they wait for a note or item being saved
    // with the record and keep new ones naming it out until the delete commits (a plain read
    // would miss both).
    const char* lock = connection.inTransaction() ? " lock in share mode" : "";
    for (const PartyParams::Use& use : PartyOf(kind).uses) {
        const QString sql = QStringLiteral("select count(*) from %1 where %2=%3%4")
                                .arg(id(use.table), id(use.column), db::sql::text(connection, trimmed), QLatin1String(lock));
        // The first use with any row decides: its text key fills the placeholder of
        // DeleteTigerError.
        if (connection.scalar(sql, QStringLiteral("0")).toLongLong() > 0)
            return FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(use.textKey)});
    }
    return QString();
}

PartySaveResult SaveParty(db::Connection& connection, PartyKind kind, const PartyData& data,
                          const QString& originalNumber, const PartyRights& rights, const SaveAlongside& alsoStore)
{
    const PartyParams& p = PartyOf(kind);
    PartySaveResult result;
    // The number is trimmed before every check and write, so " C1 " is saved as "C1".
    const QString number = data.record.value(p.key).toString().trimmed();
    if (number.isEmpty())
        return {PartyCheck::NumberEmpty, TextByKey(p.codeEmptyKey)};
    // The windows ask first; a caller that does not must still not write.
    if (!rights.edit)
        return {PartyCheck::Failed, TextByKey(QStringLiteral("NoRightPlsContactAdmin"))};
    // SaveParty opens its own transaction and refuses to run inside a caller's.
    if (connection.inTransaction())
        return {PartyCheck::Failed, TextByKey(QStringLiteral("InTransaction"))};
    // An empty original number means the record is new.
    const bool adding = originalNumber.isEmpty();
    // The key column compares without regard to case: "c1" is the record "C1".
    const bool renamed = !adding && number.compare(originalNumber, Qt::CaseInsensitive) != 0;
    QString sql;
    try {
        db::Transaction transaction(connection);
        // The record as loaded is locked before anything else is read, so no other save can come
        // between this check and the writes.
        if (!adding && !data.loadedVersion.isEmpty()) {
            // The version is checked against the original number, the key the record was loaded
            // under.
            switch (CheckStoredVersion(connection, versionParts(connection, kind, originalNumber, rights), data.loadedVersion)) {
            case VersionCheck::Unchanged:
                break;
            case VersionCheck::Gone:
                return {PartyCheck::Failed, TextByKey(QStringLiteral("ListRowGone"))};
            case VersionCheck::Changed:
                return {PartyCheck::ChangedMeanwhile, TextByKey(QStringLiteral("RecordChangedMeanwhile"))};
            }
        }
        // Only a new number is checked, under for update. Changing "c1" to "C1" is not a rename,
        // so that edit updates in place with no existence check.
        if (adding || renamed) {
            sql = QStringLiteral("select count(*) from %1 where %2 for update").arg(id(p.table), keyIs(connection, p, number));
            if (connection.scalar(sql, QStringLiteral("0")).toLongLong() > 0)
                return {PartyCheck::NumberExists, FormatText(TextByKey(p.existsKey), {number})};
        }
        // The operator corrects the fields in the editor's order: number, then name.
        if (data.record.value(QStringLiteral("CropName")).toString().trimmed().isEmpty())
            return {PartyCheck::NameEmpty, TextByKey(p.nameEmptyKey)};
        QStringList columns = PartyRecordColumns(kind);
        // Turns each column into an SQL literal. Block collapses to 1 or 0, an invalid RegistDate
        // becomes NULL, the key gets the trimmed number, and every other value goes as text, empty
        // text included.
        auto value = [&](const QString& column) -> QString {
            const QVariant v = data.record.value(column);
            if (column == QLatin1String("Block"))
                return v.toString().trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
            if (column == QLatin1String("RegistDate")) {
                const QDateTime t = v.toDateTime();
                return t.isValid() ? db::sql::text(connection, t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                   : QStringLiteral("NULL");
            }
            if (column == p.key)
                return db::sql::text(connection, number);
            return db::sql::text(connection, v.toString());
        };
        if (adding) {
            QStringList names, values;
            for (const QString& column : columns) {
                names.append(id(column));
                values.append(value(column));
            }
            sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(id(p.table), names.join(u','), values.join(u','));
            connection.exec(sql);
        } else {
            QStringList sets;
            for (const QString& column : columns)
                sets.append(id(column) + u'=' + value(column));
            // The where-part names the original number and the owner restriction, so a rename
            // finds the row under its old number.
            sql = QStringLiteral("update %1 set %2 where %3%4")
                      .arg(id(p.table), sets.join(u','), keyIs(connection, p, originalNumber), ownerAnd(connection, rights));
            // No affected row is accepted only when a row with the new number exists within the
            // owner restriction, meaning nothing changed. Otherwise the record is taken as gone.
            if (connection.exec(sql) == 0
                && connection.scalar(QStringLiteral("select count(*) from %1 where %2%3")
                                         .arg(id(p.table), keyIs(connection, p, number), ownerAnd(connection, rights)),
                                     QStringLiteral("0"))
                           .toLongLong()
                       == 0)
                return {PartyCheck::Failed, TextByKey(QStringLiteral("ListRowGone"))};
            // Everything that names the record by its number follows it: its own lists and every
            // table whose rows keep it from being deleted.
            if (renamed) {
                // The named-by tables and the use tables are merged, so both the record's lists
                // and the notes naming it follow the new number.
                QList<std::pair<QString, QString>> moved = p.namedBy;
                for (const PartyParams::Use& use : p.uses)
                    moved.append({use.table, use.column});
                for (const auto& [table, column] : moved) {
                    // For each table: update t set col='new' where col='old'.
                    sql = QStringLiteral("update %1 set %2=%3 where %2=%4")
                              .arg(id(table), id(column), db::sql::text(connection, number),
                                   db::sql::text(connection, originalNumber));
                    connection.exec(sql);
                }
            }
        }
        // Cleared so a failure in the lists or in alsoStore is not logged with the last update's
        // text.
        sql.clear();
        // The lists are written under the new number after a rename has moved the old rows over,
        // and are then replaced as a whole.
        replaceList(connection, p.contactTable, p.key, number, PartyContactColumns(), data.contacts);
        replaceList(connection, p.accountTable, p.key, number, PartyAccountColumns(), data.accounts);
        // alsoStore runs inside the same transaction with the final number, so its writes commit
        // or fail together with the record.
        if (alsoStore) {
            QString error;
            if (!alsoStore(number, &error))
                return {PartyCheck::Failed, error};  // the transaction rolls back
        }
        transaction.commit();
        return result;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("SaveParty %1 %2 failed %3: %4\n%5").arg(p.table, number).arg(e.code()).arg(e.message(), sql));
        // Any duplicate-key error, from whichever statement, is reported as the number existing.
        if (e.code() == 1062)
            return {PartyCheck::NumberExists, FormatText(TextByKey(p.existsKey), {number})};
        return {PartyCheck::Failed, TDM::ShowDbError(e)};
    }
}

bool DeleteParty(db::Connection& connection, PartyKind kind, const QString& number, const PartyRights& rights,
                 QString* error)
{
    const PartyParams& p = PartyOf(kind);
    // The edit right is checked first: without it, the rights text is given even inside a
    // transaction.
    if (!rights.edit || connection.inTransaction()) {
        if (error)
            *error = TextByKey(rights.edit ? QStringLiteral("InTransaction") : QStringLiteral("NoRightPlsContactAdmin"));
        return false;
    }
    QString sql;
    try {
        db::Transaction transaction(connection);
        // The record is locked first, so no note or price list can take it up between the
        // checks and the delete.
        sql = QStringLiteral("select count(*) from %1 where %2%3 for update")
                  .arg(id(p.table), keyIs(connection, p, number), ownerAnd(connection, rights));
        // No row, whether missing or another owner's under own-records, gives ListRowGone.
        if (connection.scalar(sql, QStringLiteral("0")).toLongLong() == 0) {
            if (error)
                *error = TextByKey(QStringLiteral("ListRowGone"));
            return false;
        }
        // The use check runs after the lock and inside the transaction, so its counts take share
        // locks.
        if (const QString refusal = PartyUseRefusal(connection, kind, number); !refusal.isEmpty()) {
            if (error)
                *error = refusal;
            return false;
        }
        // The dependents go before the record. Attachments are removed here too, a table the save
        // never writes.
        for (const QString& table : {p.contactTable, p.accountTable, p.attachmentTable}) {
            sql = QStringLiteral("delete from %1 where %2=%3").arg(id(table), id(p.key), db::sql::text(connection, number));
            connection.exec(sql);
        }
        // The final delete carries no owner condition; the locked count above has already limited
        // it.
        sql = QStringLiteral("delete from %1 where %2").arg(id(p.table), keyIs(connection, p, number));
        connection.exec(sql);
        transaction.commit();
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("DeleteParty %1 %2 failed %3: %4\n%5").arg(p.table, number).arg(e.code()).arg(e.message(), sql));
        if (error)
            *error = TDM::ShowDbError(e);
        return false;
    }
}

bool SafeWebAddress(const QString& text, QString* url)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (!t.contains(QLatin1String("://")))
        t = QStringLiteral("https://") + t;
    const QUrl u(t, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    // Only http and https with a non-empty host pass; any other scheme fails.
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || u.host().isEmpty())
        return false;
    // A host is letters, digits, dots and hyphens (or an IPv6 literal): no path of the local machine.
    static const QRegularExpression host(QStringLiteral("^[A-Za-z0-9.\\-]+$|^\\[[0-9A-Fa-f:.]+\\]$"));
    // The host is checked in its fully encoded form, so a name with non-ASCII letters is matched
    // in its ASCII-compatible form.
    if (!host.match(u.host(QUrl::FullyEncoded)).hasMatch())
        return false;
    if (url)
        *url = u.toString(QUrl::FullyEncoded);
    return true;
}

bool SafeMailAddress(const QString& text, QString* url)
{
    const QString t = text.trimmed();
    // The part before @ may not hold whitespace, quotes, angle brackets, &, ?, ;, comma, colon or
    // slashes. The domain needs at least one dot before its last label.
    static const QRegularExpression mail(QStringLiteral("^[^\\s@<>\"'&?;,:/\\\\]+@[A-Za-z0-9.\\-]+\\.[A-Za-z0-9\\-]+$"));
    if (!mail.match(t).hasMatch())
        return false;
    if (url)
        *url = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(t, "@.+-_"));
    return true;
}
