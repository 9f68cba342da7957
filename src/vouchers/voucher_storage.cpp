#include "vouchers/voucher_storage.h"

#include "core/db/conflict_retry.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <future>

namespace {

// ---------------------------------------------------------------- fingerprint of a stored note
//
// A note's fingerprint identifies the stored version it was loaded from: every header column a save
// writes or an audit sets, and every column of every line. It is "header digest|line count|line
// digest". The header digest is taken over the header's values in a canonical text, so the values
// as a save sends them and as the server returns them agree. Each line's digest is the first 64
// bits of the MD5 the server computes over the line's columns as text (joined by a unit separator);
// the line digest is their sum. (A CRC combined by XOR is linear: two lines of the same length
// exchanging an item, a quantity or their places kept the digest, and a stale save overwrote the
// change.) The server gives a line's digest with every line a load reads and every line a save
// deletes, and a save computes it for the lines it writes without asking the server.

const char* const kHeaderFingerprintColumns[] = {
    "VoucherNO", "ContractNo", "SaleDate", "OperatDate", "Currency", "ExchangeRate", "TotalQuantity", "TotalDA",
    "NoTaxTotalAmount", "TotalTax", "TotalAmount", "CustomerNO", "Address", "Contact", "Contact_Tel", "WagonNo",
    "Saler", "WayOfSale", "ShipType", "Operator", "KAName", "KeepingAccountDate", "Memo", "Reserved0",
    "Reserved1", "Reserved2", "Reserved3", "Reserved4"};
constexpr int kHeaderFingerprintSize = int(std::size(kHeaderFingerprintColumns));
// Columns that hold dates or numbers, whose text differs between what is sent and what is read.
const QSet<QString> kHeaderDateColumns = {QStringLiteral("SaleDate"), QStringLiteral("OperatDate"),
                                          QStringLiteral("KeepingAccountDate")};
const QSet<QString> kHeaderNumberColumns = {QStringLiteral("ExchangeRate"), QStringLiteral("TotalQuantity"),
                                            QStringLiteral("TotalDA"), QStringLiteral("NoTaxTotalAmount"),
                                            QStringLiteral("TotalTax"), QStringLiteral("TotalAmount")};

// The server's digest of one line (`prefix` qualifies the columns). The text is converted to
// utf8mb4 so that the digest does not depend on the table's character set.
QString lineDigest(const QString& prefix)
{
    static const char* const columns[] = {"No", "PartNumber", "Quantity", "FCNoTaxSalePrice", "SalePrice",
                                          "NoTaxSalePrice", "TaxRate", "DR", "DRDesc", "DA", "NoTaxAmount", "Tax",
                                          "ActualAmount", "CostPrice", "CostAmount", "Promotioned", "Memo",
                                          "Reserved0", "Reserved1", "Reserved2", "Reserved3", "Reserved4"};
    QString sql = QStringLiteral("conv(left(md5(convert(concat_ws(char(31 using utf8mb4)");
    for (const char* column : columns)
        sql += u',' + prefix + QLatin1String(column);
    return sql + QStringLiteral(") using utf8mb4)),16),16,10)");
}

// The first 64 bits of the MD5 of a line's text, as the server gives them (see lineDigest).
quint64 md5Prefix(QByteArrayView bytes)
{
    return qFromBigEndian<quint64>(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).constData());
}

// A decimal in its shortest form: "12.50000000", "12.50" and "+12.5" all give "12.5"; zero is "0".
QString canonicalNumber(const QString& text)
{
    QStringView t = QStringView(text).trimmed();
    QString sign;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        if (t.front() == u'-')
            sign = QStringLiteral("-");
        t = t.sliced(1);
    }
    for (QChar ch : t)
        if (!ch.isDigit() && ch != u'.')
            return text;  // not a plain decimal: compared as it is
    const qsizetype point = t.indexOf(u'.');
    QStringView whole = point < 0 ? t : t.first(point);
    QStringView fraction = point < 0 ? QStringView() : t.sliced(point + 1);
    while (whole.size() > 1 && whole.front() == u'0')
        whole = whole.sliced(1);
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    if (whole.isEmpty())
        whole = u"0";
    if (whole == u"0" && fraction.isEmpty())
        return QStringLiteral("0");
    QString out = sign + whole.toString();
    if (!fraction.isEmpty())
        out += u'.' + fraction.toString();
    return out;
}

QString canonicalDateTime(const QString& text)
{
    const QDateTime value = ParseSQLDateTime(text);
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : text.trimmed();
}

// Digest of the header values (in the order of kHeaderFingerprintColumns, NULL as empty text).
QString headerDigest(const QStringList& values)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int i = 0; i < kHeaderFingerprintSize && i < values.size(); ++i) {
        const QString column = QLatin1String(kHeaderFingerprintColumns[i]);
        const QByteArray bytes = (kHeaderNumberColumns.contains(column) ? canonicalNumber(values.at(i))
                                  : kHeaderDateColumns.contains(column) ? canonicalDateTime(values.at(i))
                                                                        : values.at(i))
                                     .toUtf8();
        // Length-prefixed, so no text can pass for two fields.
        hash.addData(QByteArray(QByteArray::number(bytes.size()) + ':'));
        hash.addData(bytes);
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString fingerprintText(const QString& headerDigest, qint64 lineCount, quint64 lineDigest)
{
    return headerDigest + u'|' + QString::number(lineCount) + u'|' + QString::number(lineDigest);
}

QStringList headerValuesOf(const db::ResultSet& rs)
{
    QStringList values;
    for (const char* column : kHeaderFingerprintColumns) {
        const int i = rs.fieldIndex(QLatin1String(column));
        values.append(i < 0 ? QString() : rs.text(i));
    }
    return values;
}

// The text the server gives for a decimal(48,8) value written as `text` (at most eight decimals):
// "12.5" → "12.50000000", "-0.00" → "0.00000000".
void appendStoredDecimal(QByteArray& out, QByteArrayView text)
{
    bool zero = true;
    qsizetype point = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char ch = text.at(i);
        if (ch >= '1' && ch <= '9')
            zero = false;
        else if (ch == '.')
            point = i;
    }
    if (zero) {
        out += "0.00000000";
        return;
    }
    out += text;
    qsizetype places = 0;
    if (point < 0)
        out += '.';
    else
        places = text.size() - point - 1;
    for (; places < 8; ++places)
        out += '0';
}

// ---------------------------------------------------------------- helpers

// Header columns that no save writes but that belong to the stored note: the registered invoice,
// the print stamp and the rest. An edit carries them over from the stored row.
const char* const kKeptHeaderColumns[] = {"InvoiceType", "InvoiceDate", "InvoiceNO",    "InvoiceAmount",
                                          "InvoiceMemo", "printdate",   "ArrivalsAddr", "TotalCostAmount"};

// Statements longer than this are split, so a very long note stays below the server's packet limit.
constexpr qsizetype kMaxStatementBytes = 4 << 20;

QString quotedNumber(const QString& voucherNo)
{
    return u'\'' + voucherNo + u'\'';
}

// A lock-wait timeout or deadlock has its own text: nothing was changed and trying again helps.
QString dbErrorText(const db::DbError& e)
{
    if (e.isLockConflict())
        return StorageText(QStringLiteral("DbLockConflict"));
    const QString text = TDM::ShowDbError(e);
    return text.isEmpty() ? e.message() : text;
}

void fail(QString* errorMessage, const QString& text)
{
    if (errorMessage)
        *errorMessage = text;
}

// The log line of an operation that failed for good: "<operation> <code>: <server's text>".
void logFailure(const char* operation, const db::DbError& e)
{
    WriteLog(QLatin1String(operation) + u' ' + QString::number(e.code()) + QStringLiteral(": ") + e.message());
}

// The storage's statements on one connection, or on none (line inserts written on another
// thread for a UTF-8 connection): db::sql with the connection bound.
class Sql {
public:
    explicit Sql(db::Connection& c) : m_c(&c), m_utf8(c.characterSet().startsWith(QLatin1String("utf8"))) {}
    // Literals for a UTF-8 connection written without touching it (from another thread).
    static Sql utf8WithoutConnection() { return Sql(); }
    bool utf8() const { return m_utf8; }
    QString text(const QString& value) const { return db::sql::text(*m_c, value); }
    QString textOrNull(const QString& value) const { return db::sql::textOrNull(*m_c, value); }
    // Appends `encoded` (in the connection's character set) as a literal.
    void appendText(QByteArray& sql, const QByteArray& encoded) const { db::sql::appendText(sql, m_c, encoded); }
    QByteArray encode(const QString& value) const { return m_c ? m_c->encode(value) : value.toUtf8(); }
    // The UTF-8 form of a value already encoded for the connection.
    QByteArray utf8(const QByteArray& encoded, const QString& value) const { return m_utf8 ? encoded : value.toUtf8(); }

private:
    Sql() : m_c(nullptr), m_utf8(true) {}
    db::Connection* m_c;
    bool m_utf8;
};

// `other`: a note that does not count (the one being renamed). The server compares numbers
// ignoring case and trailing spaces, so a note renamed to its own number spelled otherwise finds
// only itself.
bool noteExists(db::Connection& c, const QString& table, const QString& voucherNo, const QString& other = QString())
{
    db::ResultSet rs = c.query(QStringLiteral("select count(*) from `") + table + QStringLiteral("` where VoucherNO=")
                               + db::sql::text(c, voucherNo)
                               + (other.isNull() ? QString() : QStringLiteral(" and VoucherNO<>") + db::sql::text(c, other)));
    return rs.next() && rs.toInt64(0) > 0;
}

// The stored header row of a note, read with a row lock, and whether the codes the new version
// refers to are blocked: its customer, its salesman, and whether any item or supplier is blocked
// at all (only then are the lines looked up after they are written).
struct LockedHeader {
    bool exists = false;
    bool kept = false;
    QString operatorName;
    QString customerNo;
    QString digest;
    QStringList keptColumnLiterals;  // literals of kKeptHeaderColumns, in that order
    bool customerBlocked = false;
    bool staffBlocked = false;
    bool itemsMayBeBlocked = true;
};

// Extra columns of the header read: the blocked flags of LockedHeader.
QString blockedColumns(const Sql& s, const RecXSDHZ& h);

LockedHeader readHeader(db::Connection& c, db::ResultSet& rs)
{
    LockedHeader h;
    if (!rs.next())
        return h;
    h.exists = true;
    h.kept = !rs.isNull(QStringLiteral("KeepingAccountDate"));
    h.operatorName = rs.text(QStringLiteral("Operator"));
    h.customerNo = rs.text(QStringLiteral("CustomerNO"));
    h.digest = headerDigest(headerValuesOf(rs));
    for (const char* column : kKeptHeaderColumns) {
        const int i = rs.fieldIndex(QLatin1String(column));
        h.keptColumnLiterals.append(i < 0 || rs.isNull(i) ? QStringLiteral("NULL") : db::sql::text(c, rs.text(i)));
    }
    if (const int i = rs.fieldIndex(QStringLiteral("AnyBlockedItem")); i >= 0) {
        h.customerBlocked = rs.toInt64(QStringLiteral("BlockedCustomer")) != 0;
        h.staffBlocked = rs.toInt64(QStringLiteral("BlockedStaff")) != 0;
        h.itemsMayBeBlocked = rs.toInt64(i) != 0;
    }
    return h;
}

LockedHeader lockHeader(db::Connection& c, const QString& voucherNo)
{
    db::ResultSet rs = c.query(QStringLiteral("select * from `xsdhz` where VoucherNO=") + db::sql::text(c, voucherNo)
                               + QStringLiteral(" for update"));
    return readHeader(c, rs);
}

// Deletes the header row of a note and gives it as it was: the same row lock as the kept test,
// and the row to check, in one statement. A refusal rolls the delete back.
LockedHeader deleteHeader(db::Connection& c, const RecXSDHZ& note, const QString& voucherNo)
{
    db::ResultSet rs = c.query(QStringLiteral("delete from `xsdhz` where VoucherNO=") + db::sql::text(c, voucherNo)
                               + QStringLiteral(" returning *,") + blockedColumns(Sql(c), note));
    return readHeader(c, rs);
}

// The kept test inside an operation: unlike IsVoucherKeepedAccount it lets a database error
// through, since after a deadlock the server has already ended the transaction and going on would
// run the following statements outside of it.
bool keptLocked(db::Connection& c, const QString& table, const QString& voucherNo, bool* exists = nullptr,
                QString* operatorName = nullptr)
{
    db::ResultSet rs = c.query(QStringLiteral("select KeepingAccountDate,Operator from `") + table
                               + QStringLiteral("` where VoucherNO=") + db::sql::text(c, voucherNo) + QStringLiteral(" for update"));
    const bool found = rs.next();
    if (exists)
        *exists = found;
    if (operatorName)
        *operatorName = found ? rs.text(1) : QString();
    return found && !rs.isNull(0);
}

// Operators restricted to their own notes (viewself) may not touch another operator's note.
bool othersNoteForbidden(const QString& storedOperator)
{
    const RecUSER& user = CurrentUser();
    return user.viewself && storedOperator.compare(user.UserName, Qt::CaseInsensitive) != 0;
}

// Deletes the stored lines of a note and gives their number and digest, read from the rows as
// they are deleted (so always the latest version, whatever the transaction has read before).
struct DeletedLines {
    qint64 count = 0;
    quint64 digest = 0;
};

DeletedLines deleteLines(db::Connection& c, const QString& voucherNo)
{
    db::ResultSet rs = c.query(QStringLiteral("delete from `xsd` where VoucherNO=") + db::sql::text(c, voucherNo)
                               + QStringLiteral(" returning ") + lineDigest(QString()));
    DeletedLines deleted;
    while (rs.next()) {
        ++deleted.count;
        deleted.digest += rs.raw(0).toULongLong();
    }
    return deleted;
}

// An item is blocked, or its supplier is (the few blocked suppliers are looked up once, not per line).
const QString kItemBlocked = QStringLiteral(
    "(wz.block<>0 or wz.SupplierNO in (select SupplierNo from gfdw where Block<>0 and SupplierNo<>\"\"))");
// Whether any item or supplier is blocked at all: blocked ones are few and both flags are indexed,
// so this costs the server two index probes.
const QString kAnyItemBlocked =
    QStringLiteral("(exists(select 1 from wz where block<>0) or exists(select 1 from gfdw where Block<>0))");

// The blocked flag of the note's customer and of its salesman (NULL for an empty code).
QString customerBlocked(const Sql& s, const RecXSDHZ& h)
{
    return h.CustomerNo.isEmpty() ? QStringLiteral("NULL")
                                  : QStringLiteral("(select block from customer where customerno=") + s.text(h.CustomerNo) + u')';
}

QString staffBlocked(const Sql& s, const RecXSDHZ& h)
{
    return h.Saler.isEmpty() ? QStringLiteral("NULL")
                             : QStringLiteral("(select block from person where WorkingNO=") + s.text(h.Saler) + u')';
}

QString customerAndStaffBlocked(const Sql& s, const RecXSDHZ& h)
{
    return customerBlocked(s, h) + u',' + staffBlocked(s, h);
}

QString blockedColumns(const Sql& s, const RecXSDHZ& h)
{
    return customerBlocked(s, h) + QStringLiteral(" as BlockedCustomer,") + staffBlocked(s, h)
           + QStringLiteral(" as BlockedStaff,") + kAnyItemBlocked + QStringLiteral(" as AnyBlockedItem");
}

// The first fault among the codes a note refers to: its customer, its salesman, then its lines in
// order, as the refusal text; empty when none.
QString blockedText(const RecXSDHZ& h, const QList<RecXSD>& lines, bool customer, bool staff, int line)
{
    if (customer)
        return FormatText(StorageText(QStringLiteral("customerblocked")), {h.CustomerNo});
    if (staff)
        return FormatText(StorageText(QStringLiteral("staffblocked")), {h.Saler});
    if (line >= 0 && line < lines.size())
        return FormatText(StorageText(QStringLiteral("itemblocked")), {QString::number(line + 1), lines.at(line).PartNumber});
    return QString();
}

// Blocked customer, salesman or item of the note just written under `voucherNo`, in one statement.
// Blocked items and suppliers are few (both flags are indexed), so the server first asks whether
// there are any at all and joins the note's lines with the items only when there are.
QString writtenNoteBlocked(db::Connection& c, const RecXSDHZ& h, const QList<RecXSD>& lines)
{
    const Sql s(c);
    db::ResultSet rs = c.query(
        QStringLiteral("select ") + customerAndStaffBlocked(s, h)
        + QStringLiteral(",if(") + kAnyItemBlocked + QStringLiteral(",(select group_concat(`xsd`.No) from `xsd` join wz on wz.PartNumber=`xsd`.PartNumber where ")
        + kItemBlocked + QStringLiteral(" and `xsd`.VoucherNO=") + s.text(h.VoucherNo) + QStringLiteral("),NULL)"));
    if (!rs.next())
        return QString();
    QSet<int> blocked;
    for (const QString& no : rs.text(2).split(u',', Qt::SkipEmptyParts))
        blocked.insert(no.toInt());
    int line = -1;
    for (int i = 0; i < lines.size() && line < 0; ++i)
        if (blocked.contains(lines.at(i).NO))
            line = i;
    return blockedText(h, lines, rs.toInt64(0) != 0, rs.toInt64(1) != 0, line);
}

// The same for a note that could not be written: blocked customer or salesman, or a blocked item
// among the first `lineCount` lines (those before the one that failed). FIELD gives the first
// position of a code among the lines, compared as the server compares codes.
QString unwrittenNoteBlocked(db::Connection& c, const RecXSDHZ& h, const QList<RecXSD>& lines, int lineCount)
{
    const Sql s(c);
    QString list;
    for (int i = 0; i < lineCount && i < lines.size(); ++i)
        list += u',' + s.text(lines.at(i).PartNumber);
    QString sql = QStringLiteral("select ") + customerAndStaffBlocked(s, h) + u',';
    sql += list.isEmpty() ? QStringLiteral("NULL")
                          : QStringLiteral("(select min(field(wz.PartNumber") + list + QStringLiteral(")) from wz where ")
                                + kItemBlocked + QStringLiteral(" and wz.PartNumber in (") + list.mid(1) + QStringLiteral("))");
    db::ResultSet rs = c.query(sql);
    if (!rs.next())
        return QString();
    return blockedText(h, lines, rs.toInt64(0) != 0, rs.toInt64(1) != 0, rs.isNull(2) ? -1 : int(rs.toInt64(2)) - 1);
}

// The stored discount rate: the direct form, so an entered reverse rate becomes 100 − rate.
double storedDR(double entered)
{
    return Options().bdrat ? 100 - entered : entered;
}

// Numbers are written with at most the column's eight decimals, so what is stored is exactly what
// was written.
int decimals(int configured)
{
    return qBound(0, configured, 8);
}

const QByteArray kLineInsert =
    "insert into `xsd` (VoucherNo,No,PartNumber,Quantity,FCNoTaxSalePrice,SalePrice,NoTaxSalePrice,DR,DA,NoTaxAmount,Tax,"
    "ActualAmount,Memo,TaxRate,Promotioned,DRDesc,Reserved0,Reserved1,Reserved2,Reserved3,Reserved4) values ";

// Appends one line to a multi-row insert and returns the digest the server will compute for it.
// `shown` is scratch space kept between the lines.
quint64 appendLine(QByteArray& sql, QByteArray& shown, const Sql& s, const QByteArray& voucherLiteral, const RecXSD& line)
{
    const ProcessOptions& o = Options();
    const int price = decimals(o.FormatPriceFloat), amount = decimals(o.FormatAmountFloat);
    enum { Quantity, FCPrice, Price, NoTaxPrice, TaxRate, DR, DA, NoTaxAmount, Tax, Amount };
    const db::sql::NumberBytes numbers[] = {
        db::sql::numberBytes(line.Quantity, decimals(o.FormatQtyFloat)),
        db::sql::numberBytes(line.FCNoTaxSalePrice, price),
        db::sql::numberBytes(line.SalePrice, price),
        db::sql::numberBytes(line.NoTaxSalePrice, price),
        // The column keeps eight decimals; a rate such as 0.175 must survive unrounded.
        db::sql::numberBytes(line.TaxRate, 8),
        db::sql::numberBytes(storedDR(line.DR), decimals(o.FormatDRFloat)),
        db::sql::numberBytes(line.DA, amount),
        db::sql::numberBytes(line.NoTaxAmount, amount),
        db::sql::numberBytes(line.Tax, amount),
        db::sql::numberBytes(line.ActualAmount, amount),
    };
    enum { Part, Memo, Promotioned, DRDesc, R0, R1, R2, R3, R4 };
    const QString* texts[] = {&line.PartNumber, &line.Memo,      &line.Promotioned, &line.DRDesc,   &line.Reserved0,
                              &line.Reserved1,  &line.Reserved2, &line.Reserved3,   &line.Reserved4};
    QByteArray encoded[std::size(texts)];
    for (size_t i = 0; i < std::size(texts); ++i)
        if (!texts[i]->isEmpty())
            encoded[i] = s.encode(*texts[i]);
    const QByteArray no = QByteArray::number(line.NO);

    sql += '(';
    sql += voucherLiteral;
    sql += ',';
    sql += no;
    sql += ',';
    s.appendText(sql, encoded[Part]);
    for (int i : {Quantity, FCPrice, Price, NoTaxPrice, DR, DA, NoTaxAmount, Tax, Amount}) {
        sql += ',';
        sql += numbers[i].view();
    }
    sql += ',';
    s.appendText(sql, encoded[Memo]);
    sql += ',';
    sql += numbers[TaxRate].view();
    for (int i : {Promotioned, DRDesc, R0, R1, R2, R3, R4}) {
        sql += ',';
        s.appendText(sql, encoded[i]);
    }
    sql += ')';

    // The line as the server will show it (in UTF-8): decimals with eight places, a new line
    // without cost.
    const char separator = 31;
    auto text = [&](int i) { shown += s.utf8(encoded[i], *texts[i]); };
    shown.resize(0);
    shown += no;
    shown += separator;
    text(Part);
    for (int i : {Quantity, FCPrice, Price, NoTaxPrice, TaxRate, DR}) {
        shown += separator;
        appendStoredDecimal(shown, numbers[i].view());
    }
    shown += separator;
    text(DRDesc);
    for (int i : {DA, NoTaxAmount, Tax, Amount}) {
        shown += separator;
        appendStoredDecimal(shown, numbers[i].view());
    }
    shown += "\x1f" "0.00000000" "\x1f" "0.00000000" "\x1f";
    text(Promotioned);
    shown += separator;
    text(Memo);
    for (int i : {R0, R1, R2, R3, R4}) {
        shown += separator;
        text(i);
    }
    return md5Prefix(shown);
}

// The multi-row inserts of a note's lines (one, unless the note is too long for one packet), with
// the first line of each and the digest of the lines as the server will store them. Every line is
// stored under the note's number.
struct LineStatements {
    QList<QByteArray> sql;
    QList<int> firstLine;
    quint64 digest = 0;
};

LineStatements buildLineStatements(const Sql& s, const QString& voucherNo, const QList<RecXSD>& lines)
{
    LineStatements out;
    QByteArray voucherLiteral;
    s.appendText(voucherLiteral, s.encode(voucherNo));
    QByteArray shown;
    shown.reserve(512);
    QByteArray sql;
    for (int i = 0; i < lines.size(); ++i) {
        if (sql.isEmpty()) {
            sql = kLineInsert;
            sql.reserve(qsizetype(lines.size() - i) * 256 + kLineInsert.size());
            out.firstLine.append(i);
        } else {
            sql += ',';
        }
        out.digest += appendLine(sql, shown, s, voucherLiteral, lines.at(i));
        if (sql.size() > kMaxStatementBytes || i + 1 == lines.size()) {
            out.sql.append(sql);
            sql.clear();
        }
    }
    return out;
}

// Below this many lines handing the work to another thread costs more than it saves.
constexpr int kLinesWorthABackgroundBuild = 32;

// buildLineStatements for a UTF-8 connection on a pool thread. The lines and the number must stay
// unchanged until result() has returned; the destructor waits for a build still running.
class LineStatementsInBackground {
public:
    LineStatementsInBackground() = default;
    LineStatementsInBackground(const LineStatementsInBackground&) = delete;
    LineStatementsInBackground& operator=(const LineStatementsInBackground&) = delete;
    ~LineStatementsInBackground()
    {
        if (m_future.valid())
            m_future.wait();
    }

    void start(const QString& voucherNo, const QList<RecXSD>& lines)
    {
        auto promise = std::make_shared<std::promise<LineStatements>>();
        m_future = promise->get_future();
        QThreadPool::globalInstance()->start([promise, &voucherNo, &lines] {
            try {
                promise->set_value(buildLineStatements(Sql::utf8WithoutConnection(), voucherNo, lines));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
    }
    bool started() const { return m_future.valid(); }
    LineStatements result() { return m_future.get(); }

private:
    std::future<LineStatements> m_future;
};

// The header's values as a save writes them, in the order of the header fingerprint. The audit
// columns are NULL after a save.
QStringList writtenHeaderValues(const RecXSDHZ& h)
{
    const ProcessOptions& o = Options();
    const int amount = decimals(o.FormatAmountFloat);
    return {h.VoucherNo,
            h.ContractNo,
            h.SaleDate,
            h.OperatDate,
            h.Currency,
            FormatSQLFloat(h.ExchangeRate, decimals(o.FormatExchangeRateFloat)),
            FormatSQLFloat(h.TotalQuantity, decimals(o.FormatQtyFloat)),
            FormatSQLFloat(h.TotalDA, amount),
            FormatSQLFloat(h.NoTaxTotalAmount, amount),
            FormatSQLFloat(h.TotalTax, amount),
            FormatSQLFloat(h.TotalAmount, amount),
            h.CustomerNo,
            h.Address,
            h.Contact,
            h.Contact_Tel,
            h.WagonNo,
            h.Saler,
            h.WayOfSale,
            h.ShipType,
            h.Operator,
            QString(),
            QString(),
            h.Memo,
            h.Reserved0,
            h.Reserved1,
            h.Reserved2,
            h.Reserved3,
            h.Reserved4};
}

QString headerInsert(const Sql& s, const RecXSDHZ& h, const QStringList& keptLiterals)
{
    const ProcessOptions& o = Options();
    const int amount = decimals(o.FormatAmountFloat);
    QString sql = QStringLiteral(
        "insert into `xsdhz` (VoucherNo,ContractNo,SaleDate,OperatDate,Currency,ExchangeRate,TotalQuantity,TotalDA,"
        "NoTaxTotalAmount,TotalTax,TotalAmount,CustomerNo,Address,Contact,Contact_Tel,WagonNo,Saler,Operator,Memo,ShipType,"
        "WayOfSale,Reserved0,Reserved1,Reserved2,Reserved3,Reserved4");
    if (!keptLiterals.isEmpty())
        for (const char* column : kKeptHeaderColumns)
            sql += u',' + QLatin1String(column);
    sql += QStringLiteral(") values (");
    sql += s.text(h.VoucherNo);
    sql += u',' + s.text(h.ContractNo);
    // A date-time the window left empty is stored as no date rather than refused by the server.
    sql += u',' + s.textOrNull(h.SaleDate);
    sql += u',' + s.textOrNull(h.OperatDate);
    sql += u',' + s.text(h.Currency);
    sql += u',' + FormatSQLFloat(h.ExchangeRate, decimals(o.FormatExchangeRateFloat));
    sql += u',' + FormatSQLFloat(h.TotalQuantity, decimals(o.FormatQtyFloat));
    sql += u',' + FormatSQLFloat(h.TotalDA, amount);
    sql += u',' + FormatSQLFloat(h.NoTaxTotalAmount, amount);
    sql += u',' + FormatSQLFloat(h.TotalTax, amount);
    sql += u',' + FormatSQLFloat(h.TotalAmount, amount);
    // Only these two codes become NULL when empty (they refer to other tables); every other text
    // is stored exactly as typed, also one that reads "null".
    sql += u',' + s.textOrNull(h.CustomerNo);
    sql += u',' + s.text(h.Address);
    sql += u',' + s.text(h.Contact);
    sql += u',' + s.text(h.Contact_Tel);
    sql += u',' + s.text(h.WagonNo);
    sql += u',' + s.textOrNull(h.Saler);
    sql += u',' + s.text(h.Operator);
    sql += u',' + s.text(h.Memo);
    sql += u',' + s.text(h.ShipType);
    sql += u',' + s.text(h.WayOfSale);
    sql += u',' + s.text(h.Reserved0);
    sql += u',' + s.text(h.Reserved1);
    sql += u',' + s.text(h.Reserved2);
    sql += u',' + s.text(h.Reserved3);
    sql += u',' + s.text(h.Reserved4);
    for (const QString& literal : keptLiterals)
        sql += u',' + literal;
    sql += u')';
    return sql;
}

// The 0-based line of a failed multi-row insert: the server names the row for values that do not
// fit; a repeated line number is found in the lines. -1 when unknown.
int failedLineOfInsert(const db::DbError& e, const QList<RecXSD>& lines, int firstLine)
{
    static const QRegularExpression atRow(QStringLiteral("at row (\\d+)"));
    const QRegularExpressionMatch m = atRow.match(e.message());
    if (m.hasMatch())
        return firstLine + m.captured(1).toInt() - 1;
    if (e.code() == 1062) {
        QSet<quint16> seen;
        for (int i = 0; i < lines.size(); ++i) {
            if (seen.contains(lines.at(i).NO))
                return i;
            seen.insert(lines.at(i).NO);
        }
    }
    return -1;
}

}  // namespace

QString StorageText(const QString& key)
{
    const QString text = TextByKey(key);
    return text.isEmpty() ? key : text;
}

// ---------------------------------------------------------------- reading

bool GetAXSCKD(TDM& dm, const QString& voucherNo, AXSCKD& note, QString* message)
{
    note = AXSCKD{};
    if (message)
        message->clear();
    if (voucherNo.isEmpty())
        return false;
    QMutexLocker locker(&dm.mutex);
    db::Connection& c = dm.dmglobal;
    // Header and lines are read from one snapshot, so a save committed between the two reads
    // cannot mix two versions of the note.
    db::Transaction snapshot(c, db::Transaction::Join | db::Transaction::Deferred);
    try {
        snapshot.begin();
        const QString number = db::sql::text(c, voucherNo);
        db::ResultSet h = c.query(QStringLiteral("select * from `xsdhz` where VoucherNO=") + number);
        if (!h.next())
            return false;
        const RecUSER& user = CurrentUser();
        if (othersNoteForbidden(h.text(QStringLiteral("Operator"))))
            return false;

        RecXSDHZ& hz = note.XSDHZ;
        auto t = [&h](const char* f) { return h.text(QLatin1String(f)); };
        auto n = [&h](const char* f) { return h.toDouble(QLatin1String(f)); };
        auto dt = [&h](const char* f) -> QString {
            const QDateTime v = h.toDateTime(h.fieldIndex(QLatin1String(f)));
            return v.isValid() ? FormatSQLDateTime(v) : QString();
        };
        hz.VoucherNo = voucherNo;
        hz.ContractNo = t("ContractNo");
        hz.SaleDate = dt("SaleDate");
        hz.OperatDate = dt("OperatDate");
        hz.Currency = t("Currency");
        hz.ExchangeRate = n("ExchangeRate");
        hz.TotalQuantity = n("TotalQuantity");
        hz.TotalDA = n("TotalDA");
        hz.NoTaxTotalAmount = n("NoTaxTotalAmount");
        hz.TotalTax = n("TotalTax");
        hz.TotalAmount = n("TotalAmount");
        hz.TotalCostAmount = n("TotalCostAmount");
        hz.CustomerNo = t("CustomerNo");
        hz.Address = t("Address");
        hz.Contact = t("Contact");
        hz.Contact_Tel = t("Contact_Tel");
        hz.WagonNo = t("WagonNo");
        hz.Saler = t("Saler");
        hz.WayOfSale = t("WayOfSale");
        hz.ShipType = t("ShipType");
        hz.Operator = t("Operator");
        hz.KAName = t("KAName");
        hz.KeepingAccountDate = dt("KeepingAccountDate");
        hz.Memo = t("Memo");
        const QDate invoiceDate = h.toDate(h.fieldIndex(QStringLiteral("InvoiceDate")));
        hz.InvoiceDate = invoiceDate.isValid() ? FormatSQLDate(invoiceDate) : QString();
        hz.InvoiceType = t("InvoiceType");
        hz.InvoiceNO = t("InvoiceNO");
        hz.InvoiceAmount = n("InvoiceAmount");
        hz.InvoiceMemo = t("InvoiceMemo");
        hz.Reserved0 = t("Reserved0");
        hz.Reserved1 = t("Reserved1");
        hz.Reserved2 = t("Reserved2");
        hz.Reserved3 = t("Reserved3");
        hz.Reserved4 = t("Reserved4");
        const QString storedHeader = headerDigest(headerValuesOf(h));

        // Lines whose item was deleted or renamed are loaded too (with empty item attributes), so
        // that saving the note again does not drop them.
        db::ResultSet l = c.query(
            QStringLiteral("select `xsd`.*,wz.QtyDescMode,wz.Name,wz.Specification,wz.description1,wz.description2,"
                           "wz.description3,wz.csize,wz.bsize,wz.GrossWeight,wz.NetWeight,wz.producingarea,wz.Unit,"
                           "wz.encrypt,wz.PartNumber as ItemPartNumber,"
                           "exists(select 1 from uomtrans where uomtrans.PartNumber=`xsd`.PartNumber) as HasUnits,")
            + lineDigest(QStringLiteral("`xsd`."))
            + QStringLiteral(" as LineDigest from `xsd` left join wz on `xsd`.PartNumber=wz.PartNumber where `xsd`.VoucherNO=")
            + number + QStringLiteral(" order by `xsd`.No"));
        auto col = [&l](const char* f) { return l.fieldIndex(QLatin1String(f)); };
        const int cNo = col("No"), cPart = col("PartNumber"), cMode = col("QtyDescMode"), cName = col("Name"),
                  cSpec = col("Specification"), cD1 = col("description1"), cD2 = col("description2"),
                  cD3 = col("description3"), cCSize = col("csize"), cBSize = col("bsize"), cGross = col("GrossWeight"),
                  cNet = col("NetWeight"), cArea = col("producingarea"), cUnit = col("Unit"), cEncrypt = col("encrypt"),
                  cItem = col("ItemPartNumber"), cHasUnits = col("HasUnits"), cDigest = col("LineDigest"),
                  cQty = col("Quantity"), cTaxRate = col("TaxRate"), cFC = col("FCNoTaxSalePrice"),
                  cPrice = col("SalePrice"), cNoTaxPrice = col("NoTaxSalePrice"), cDR = col("DR"), cDA = col("DA"),
                  cNoTaxAmount = col("NoTaxAmount"), cTax = col("Tax"), cActual = col("ActualAmount"),
                  cMemo = col("Memo"), cProm = col("Promotioned"), cDRDesc = col("DRDesc"), cCost = col("CostPrice"),
                  cCostAmount = col("CostAmount"), cR0 = col("Reserved0"), cR1 = col("Reserved1"),
                  cR2 = col("Reserved2"), cR3 = col("Reserved3"), cR4 = col("Reserved4");
        const int qtyDescDecimals = Options().FormatQTYDESCFloat;
        const bool bdrat = Options().bdrat;
        quint64 lineDigest = 0;
        QStringList missing;
        note.XSDS.reserve(l.rowCount());
        while (l.next()) {
            lineDigest += l.raw(cDigest).toULongLong();
            RecXSD line;
            line.VoucherNO = voucherNo;
            line.NO = quint16(l.toInt64(cNo));
            line.PartNumber = l.text(cPart);
            const bool itemExists = !l.isNull(cItem);
            if (itemExists && user.HideEncryptGoods && l.toInt64(cEncrypt) != 0) {
                const QString mask = QStringLiteral("***");
                line.Name = line.Specification = line.description1 = line.description2 = line.description3 =
                    line.producingarea = mask;
            } else {
                line.Name = l.text(cName);
                line.Specification = l.text(cSpec);
                line.description1 = l.text(cD1);
                line.description2 = l.text(cD2);
                line.description3 = l.text(cD3);
                line.producingarea = l.text(cArea);
            }
            line.CSize = l.toDouble(cCSize);
            line.BSize = l.toDouble(cBSize);
            line.GrossWeight = l.toDouble(cGross);
            line.NetWeight = l.toDouble(cNet);
            line.sunit = l.text(cUnit);
            line.Quantity = l.toDouble(cQty);
            if (l.toInt64(cHasUnits) != 0)
                line.QtyDesc = itemExists ? dm.GetQtyDesc(line.PartNumber, line.Quantity, line.sunit, int(l.toInt64(cMode)))
                                          : dm.GetQtyDesc(line.PartNumber, line.Quantity, QString(), -1);
            else if (std::fabs(line.Quantity) >= 1e-10)
                // An item without a unit chain is described by its quantity and main unit; asking
                // the server for the empty chain of every line would cost a round trip per line.
                line.QtyDesc = FormatSQLFloat(line.Quantity, qtyDescDecimals) + line.sunit;
            line.TaxRate = l.toDouble(cTaxRate);
            line.FCNoTaxSalePrice = l.toDouble(cFC);
            line.SalePrice = l.toDouble(cPrice);
            line.NoTaxSalePrice = l.toDouble(cNoTaxPrice);
            line.DR = bdrat ? 100 - l.toDouble(cDR) : l.toDouble(cDR);
            line.DA = l.toDouble(cDA);
            line.NoTaxAmount = l.toDouble(cNoTaxAmount);
            line.Tax = l.toDouble(cTax);
            line.ActualAmount = l.toDouble(cActual);
            line.CostPrice = l.toDouble(cCost);
            line.CostAmount = l.toDouble(cCostAmount);
            line.Memo = l.text(cMemo);
            line.Promotioned = l.text(cProm);
            line.DRDesc = l.text(cDRDesc);
            line.TCSize = line.CSize * line.Quantity;
            line.TBSize = line.BSize * line.Quantity;
            line.TGrossWeight = line.GrossWeight * line.Quantity;
            line.TNetWeight = line.NetWeight * line.Quantity;
            hz.TotalCSize += line.TCSize;
            hz.TotalBSize += line.TBSize;
            hz.TotalGrossWeight += line.TGrossWeight;
            hz.TotalNetWeight += line.TNetWeight;
            line.Reserved0 = l.text(cR0);
            line.Reserved1 = l.text(cR1);
            line.Reserved2 = l.text(cR2);
            line.Reserved3 = l.text(cR3);
            line.Reserved4 = l.text(cR4);
            if (!itemExists)
                missing.append(FormatText(StorageText(QStringLiteral("LineItemMissing")),
                                          {QString::number(note.XSDS.size() + 1), line.PartNumber}));
            note.XSDS.append(line);
        }
        snapshot.commit();
        note.OldVoucherNO = voucherNo;
        note.StoredFingerprint = fingerprintText(storedHeader, note.XSDS.size(), lineDigest);
        if (!missing.isEmpty()) {
            WriteLog(QStringLiteral("TDM.GetAXSCKD ") + voucherNo + u' ' + missing.join(u' '));
            if (message)
                *message = missing.join(u'\n');
        }
        return true;
    } catch (const db::DbError& e) {
        snapshot.rollback();
        note = AXSCKD{};
        logFailure("TDM.GetAXSCKD", e);
        if (message)
            *message = dbErrorText(e);
        return false;
    }
}

bool GetAXSCKD(TDM& dm, qint64 recordNo, AXSCKD& note, QString* message)
{
    QString error;
    const QString number = GetVoucherNOByRecordNO(dm, recordNo, kDeliveryNote, &error);
    if (number.isEmpty()) {
        note = AXSCKD{};
        if (message)
            *message = error;
        return false;
    }
    return GetAXSCKD(dm, number, note, message);
}

QString GetVoucherNOByRecordNO(TDM& dm, qint64 recordNo, int kind, QString* error)
{
    const QString table = VoucherHeaderTable(kind);
    if (table.isEmpty() || recordNo < 0)
        return QString();
    QMutexLocker locker(&dm.mutex);
    try {
        // Notes entered in the same second keep a fixed order, so stepping through them neither
        // skips nor repeats one.
        db::ResultSet rs = dm.dmglobal.query(
            QStringLiteral("select VoucherNO from `%1` order by OperatDate,VoucherNO limit %2,1").arg(table).arg(recordNo));
        return rs.next() ? rs.text(0) : QString();
    } catch (const db::DbError& e) {
        logFailure("TDM.GetVoucherNOByRecordNO", e);
        if (error)
            *error = dbErrorText(e);
        return QString();
    }
}

bool IsVoucherExist(TDM& dm, int kind, const QString& voucherNo)
{
    const QString table = VoucherHeaderTable(kind);
    if (table.isEmpty())
        return false;
    return FindVoucher(dm, kind, voucherNo) == VoucherLookup::Found;
}

VoucherLookup FindVoucher(TDM& dm, int kind, const QString& voucherNo, QString* errorMessage)
{
    const QString table = VoucherHeaderTable(kind);
    if (table.isEmpty())
        return VoucherLookup::NotFound;
    QMutexLocker locker(&dm.mutex);
    try {
        return noteExists(dm.dmglobal, table, voucherNo) ? VoucherLookup::Found : VoucherLookup::NotFound;
    } catch (const db::DbError& e) {
        logFailure("TDM.FindVoucher", e);
        if (errorMessage)
            *errorMessage = TDM::ShowDbError(e);
        return VoucherLookup::Failed;
    }
}

bool UpdateVoucherHeader(TDM& dm, int kind, const QString& voucherNo, const QString& assignments, QString* errorMessage)
{
    const QString table = VoucherHeaderTable(kind);
    if (table.isEmpty())
        return false;
    QMutexLocker locker(&dm.mutex);
    if (!dm.ExecSQL(QStringLiteral("update %1 set %2 where voucherno=%3")
                        .arg(db::sql::identifier(table), assignments, db::sql::text(dm.dmglobal, voucherNo)),
                    errorMessage))
        return false;
    // The server counts changed rows only, so values written again change none: whether the note
    // is still there is asked, not taken from the count (a note deleted meanwhile is no success).
    try {
        if (noteExists(dm.dmglobal, table, voucherNo))
            return true;
        if (errorMessage)
            *errorMessage = u'\'' + voucherNo.trimmed() + u'\'' + StorageText(QStringLiteral("VoucherNotExist"));
        return false;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("UpdateVoucherHeader ") + e.message());
        if (errorMessage)
            *errorMessage = TDM::ShowDbError(e);
        return false;
    }
}

bool UpdateVoucherMemo(TDM& dm, int kind, const QString& voucherNo, const QString& memo, QString* errorMessage)
{
    QMutexLocker locker(&dm.mutex);
    return UpdateVoucherHeader(dm, kind, voucherNo, QStringLiteral("memo=") + db::sql::text(dm.dmglobal, memo), errorMessage);
}

std::optional<qint64> CountVoucherAttachments(TDM& dm, int kind, const QString& voucherNo)
{
    QMutexLocker locker(&dm.mutex);
    try {
        db::ResultSet rs = dm.dmglobal.query(
            QStringLiteral("select count(*) from attachments_voucher where TableName=%1 and VoucherNO=%2")
                .arg(db::sql::text(dm.dmglobal, VoucherHeaderTable(kind)), db::sql::text(dm.dmglobal, voucherNo)));
        return rs.next() ? rs.toInt64(0) : 0;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.CountVoucherAttachments ") + QString::number(e.code()) + QStringLiteral(": ")
                 + e.message());
        return std::nullopt;
    }
}

bool IsVoucherKeepedAccount(TDM& dm, int kind, const QString& voucherNo)
{
    const QString table = VoucherHeaderTable(kind);
    if (table.isEmpty())
        return false;
    QMutexLocker locker(&dm.mutex);
    try {
        return keptLocked(dm.dmglobal, table, voucherNo);
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.IsVoucherKeepedAccount ") + e.message());
        return false;
    }
}

// ---------------------------------------------------------------- saving

bool SaveXSCKD(TDM& dm, AXSCKD& note, bool bFailIfExists, QString* errorMessage, bool bTransactionOutSide)
{
    QMutexLocker locker(&dm.mutex);
    if (!CurrentUser().DraftSellingBill) {
        fail(errorMessage, StorageText(QStringLiteral("NoRightPlsContactAdmin")));
        return false;
    }
    const RecXSDHZ& h = note.XSDHZ;
    const QString newNo = h.VoucherNo;
    const QString oldNo = note.OldVoucherNO;
    // Replacing a stored note; an "edit" without a stored number simply adds the note.
    const bool replacing = !bFailIfExists && !oldNo.isEmpty();
    if (newNo.isEmpty()) {
        fail(errorMessage, StorageText(QStringLiteral("VoucherNOEmpty")));
        return false;
    }
    db::Connection& c = dm.dmglobal;
    const Sql s(c);

    try {
        if ((bFailIfExists && noteExists(c, QStringLiteral("xsdhz"), newNo))
            || (!bFailIfExists && oldNo != newNo && noteExists(c, QStringLiteral("xsdhz"), newNo, oldNo))) {
            fail(errorMessage, StorageText(QStringLiteral("VoucherAlreadyExist")));
            return false;
        }
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.SaveXSCKD ") + e.message());
        fail(errorMessage, dbErrorText(e));
        return false;
    }

    if (!bTransactionOutSide && c.inTransaction()) {
        fail(errorMessage, StorageText(QStringLiteral("InTransaction")));
        return false;
    }
    // The lines' statements are written while the server deletes the stored version (on a UTF-8
    // connection, the usual case, they need nothing of it); otherwise before the transaction
    // starts, so that it holds its locks only while the server works.
    LineStatementsInBackground background;
    LineStatements lineStatements;
    if (s.utf8() && note.XSDS.size() >= kLinesWorthABackgroundBuild)
        background.start(newNo, note.XSDS);
    else
        lineStatements = buildLineStatements(s, newNo, note.XSDS);
    // A deadlock or a cluster's certification conflict runs the whole save again, from reading the
    // stored version on: what another workstation did meanwhile is checked again.
    db::ConflictRetry retry(c, QStringLiteral("TDM.SaveXSCKD"));
    for (;;) {
        // A caller that claims an outer transaction without having opened one still gets an atomic save.
        db::Transaction tx(c, (bTransactionOutSide ? db::Transaction::Join | db::Transaction::Savepoint : 0)
                                     | db::Transaction::Deferred);
        auto refuse = [&](const QString& text) {
            tx.rollback();
            fail(errorMessage, text);
            return false;
        };

        // What was being written when a statement failed: 0 nothing yet, 1 the header, 2 the lines.
        int writing = 0;
        int chunkFirstLine = 0;
        try {
            tx.begin();
            QStringList keptLiterals;
            // Cleared when reading the stored header showed that no item or supplier is blocked.
            bool itemsMayBeBlocked = true;
            if (replacing) {
                // The header first, as every writer of a note locks it first; the save reads the row as
                // it deletes it (a refusal rolls that back, in a caller's transaction to where it joined).
                const LockedHeader stored = deleteHeader(c, h, oldNo);
                // A note deleted by another workstation meanwhile is not brought back by this save.
                if (!stored.exists)
                    return refuse(quotedNumber(oldNo) + StorageText(QStringLiteral("VoucherDeletedMeanwhile")));
                if (stored.kept)
                    return refuse(quotedNumber(oldNo) + StorageText(QStringLiteral("VoucherKeepedAccount")));
                if (othersNoteForbidden(stored.operatorName))
                    return refuse(StorageText(QStringLiteral("NoRightPlsContactAdmin")));
                keptLiterals = stored.keptColumnLiterals;
                if (stored.customerBlocked || stored.staffBlocked)
                    return refuse(blockedText(h, note.XSDS, stored.customerBlocked, stored.staffBlocked, -1));
                itemsMayBeBlocked = stored.itemsMayBeBlocked;

                const DeletedLines deleted = deleteLines(c, oldNo);
                // Another workstation changed the note since it was loaded: its work is not overwritten.
                if (!note.StoredFingerprint.isEmpty()
                    && fingerprintText(stored.digest, deleted.count, deleted.digest) != note.StoredFingerprint)
                    return refuse(quotedNumber(oldNo) + StorageText(QStringLiteral("VoucherChangedMeanwhile")));
                if (oldNo != newNo)
                    c.exec(QStringLiteral("update attachments_voucher set VoucherNO=") + s.text(newNo)
                           + QStringLiteral(" where TableName=\"xsdhz\" and VoucherNO=") + s.text(oldNo));
            }

            writing = 1;
            try {
                c.exec(headerInsert(s, h, keptLiterals));
            } catch (const db::DbError& e) {
                // Another workstation stored a note of this number after the check above.
                if (e.code() == 1062)
                    return refuse(StorageText(QStringLiteral("VoucherAlreadyExist")));
                throw;
            }

            // All lines in one statement (split only for a note too long for one packet); written once,
            // a rerun sends the same statements.
            if (background.started())
                lineStatements = background.result();
            writing = 2;
            for (int i = 0; i < lineStatements.sql.size(); ++i) {
                chunkFirstLine = lineStatements.firstLine.at(i);
                c.execRaw(lineStatements.sql.at(i));
            }
            writing = 0;

            // Blocked customer, salesman and items refuse the save; the whole of it is rolled back.
            if (itemsMayBeBlocked)
                if (const QString blocked = writtenNoteBlocked(c, h, note.XSDS); !blocked.isEmpty())
                    return refuse(blocked);

            tx.commit();
            note.OldVoucherNO = newNo;
            note.StoredFingerprint = fingerprintText(headerDigest(writtenHeaderValues(h)), note.XSDS.size(), lineStatements.digest);
            return true;
        } catch (const db::DbError& e) {
            QString text = dbErrorText(e);
            const int line = writing == 2 ? failedLineOfInsert(e, note.XSDS, chunkFirstLine) : -1;
            // A blocked code met before the failing statement is the note's first fault, as when the
            // codes are checked before the header and each line before it is written.
            if (writing > 0 && !e.isLockConflict() && !e.isConnectionLost()) {
                try {
                    if (const QString blocked = unwrittenNoteBlocked(c, h, note.XSDS, std::max(line, 0)); !blocked.isEmpty())
                        return refuse(blocked);
                } catch (const db::DbError&) {
                    // Reported as the original error below.
                }
            }
            tx.rollback();
            if (retry.again(e))
                continue;
            if (line >= 0) {
                WriteLog(QStringLiteral("TDM.SaveXSCKD ") + e.message() + QStringLiteral("  Line NO:") + QString::number(line + 1));
                text += FormatText(StorageText(QStringLiteral("lineno")), {QString::number(line + 1)});
            } else {
                logFailure("TDM.SaveXSCKD", e);
            }
            fail(errorMessage, text);
            return false;
        }
    }
}

// ---------------------------------------------------------------- deleting

void ConvertDiscountRates(AXSCKD& note, bool fromReverse, bool toReverse)
{
    if (fromReverse == toReverse)
        return;
    for (RecXSD& line : note.XSDS)
        line.DR = 100 - line.DR;
}

bool DeleteVoucher(TDM& dm, int kind, const QString& voucherNo, QString* errorMessage)
{
    const QString header = VoucherHeaderTable(kind);
    const QString lines = VoucherLineTable(kind);
    if (header.isEmpty() || lines.isEmpty()) {
        fail(errorMessage, QString());
        return false;
    }
    QMutexLocker locker(&dm.mutex);
    if (!CurrentUser().DraftSellingBill) {
        fail(errorMessage, StorageText(QStringLiteral("NoRightPlsContactAdmin")));
        return false;
    }
    db::Connection& c = dm.dmglobal;
    if (c.inTransaction()) {
        fail(errorMessage, StorageText(QStringLiteral("InTransaction")));
        return false;
    }
    db::ConflictRetry retry(c, QStringLiteral("TDM.DeleteVoucher"));
    for (;;) {
        db::Transaction tx(c, db::Transaction::Deferred);
        auto refuse = [&](const QString& text) {
            tx.rollback();
            fail(errorMessage, text);
            return false;
        };
        try {
            tx.begin();
            bool exists = false;
            QString operatorName;
            if (keptLocked(c, header, voucherNo, &exists, &operatorName))
                return refuse(StorageText(QStringLiteral("VoucherCannotBeDelete")));
            if (exists && othersNoteForbidden(operatorName))
                return refuse(StorageText(QStringLiteral("NoRightPlsContactAdmin")));
            const QString number = db::sql::text(c, voucherNo);
            c.exec(QStringLiteral("delete from `") + lines + QStringLiteral("` where VoucherNO=") + number);
            c.exec(QStringLiteral("delete from `") + header + QStringLiteral("` where VoucherNO=") + number);
            c.exec(QStringLiteral("delete from attachments_voucher where TableName=") + db::sql::text(c, header)
                   + QStringLiteral(" and VoucherNO=") + number);
            tx.commit();
            return true;
        } catch (const db::DbError& e) {
            tx.rollback();
            if (retry.again(e))
                continue;
            logFailure("TDM.DeleteVoucher", e);
            fail(errorMessage, dbErrorText(e));
            return false;
        }
    }
}

// ---------------------------------------------------------------- auditing

bool KeepingAccount(TDM& dm, int kind, const QString& voucherNo, QString* errorMessage)
{
    if (kind == kDeliveryNote)
        return KeepingAccount_XSCKD(dm, voucherNo, errorMessage, false);
    fail(errorMessage, QString());
    return false;
}

bool KeepingAccount_XSCKD(TDM& dm, const QString& voucherNo, QString* errorMessage, bool bTransactionOutSide)
{
    QMutexLocker locker(&dm.mutex);
    if (!CurrentUser().KeepingAccountsOfSBill) {
        fail(errorMessage, StorageText(QStringLiteral("NoRightPlsContactAdmin")));
        return false;
    }
    db::Connection& c = dm.dmglobal;
    const Sql s(c);
    const QString notExist = quotedNumber(voucherNo) + StorageText(QStringLiteral("VoucherNotExist"));
    try {
        if (!noteExists(c, QStringLiteral("xsdhz"), voucherNo)) {
            fail(errorMessage, notExist);
            return false;
        }
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.KeepingAccount ") + e.message());
        fail(errorMessage, dbErrorText(e));
        return false;
    }
    if (!bTransactionOutSide && c.inTransaction()) {
        fail(errorMessage, StorageText(QStringLiteral("InTransaction")));
        return false;
    }
    // A deadlock or a cluster's certification conflict runs the whole audit again, from locking the
    // note on: a note audited or deleted meanwhile is then refused as such.
    db::ConflictRetry retry(c, QStringLiteral("TDM.KeepingAccount_XSCKD"));
    for (;;) {
        db::Transaction tx(c, (bTransactionOutSide ? db::Transaction::Join | db::Transaction::Savepoint : 0)
                                     | db::Transaction::Deferred);
        auto refuse = [&](const QString& text) {
            tx.rollback();
            fail(errorMessage, text);
            return false;
        };
        try {
            tx.begin();
            const LockedHeader stored = lockHeader(c, voucherNo);
            // Deleted by another workstation since the test above: nothing to audit.
            if (!stored.exists)
                return refuse(notExist);
            if (stored.kept)
                return refuse(quotedNumber(voucherNo) + StorageText(QStringLiteral("VoucherKeepedAccount")));
            if (othersNoteForbidden(stored.operatorName))
                return refuse(StorageText(QStringLiteral("NoRightPlsContactAdmin")));
            const QString number = db::sql::text(c, voucherNo);
            const ProcessOptions& o = Options();

            if (o.bAutoCusPrice && !stored.customerNo.isEmpty()) {
                // The customer's remembered price of each item becomes this note's price; of an item on
                // several lines the last line's price, as if the lines were remembered one by one.
                db::ResultSet rs = c.query(QStringLiteral("select PartNumber,SalePrice from xsd where VoucherNO=") + number
                                           + QStringLiteral(" order by NO"));
                const QString customer = s.text(stored.customerNo);
                QStringList parts;
                QStringList values;
                while (rs.next()) {
                    const QString part = s.text(rs.text(0));
                    parts.append(part);
                    values.append(u'(' + customer + u',' + part + u','
                                  + FormatSQLFloat(rs.toDouble(1), decimals(o.FormatPriceFloat)) + u')');
                }
                if (!parts.isEmpty()) {
                    c.exec(QStringLiteral("delete from cus_wz where customerno=") + customer + QStringLiteral(" and partnumber in (")
                           + parts.join(u',') + u')');
                    c.exec(QStringLiteral("insert into cus_wz (CustomerNo,PartNumber,SalePrice) values ") + values.join(u',')
                           + QStringLiteral(" on duplicate key update SalePrice=values(SalePrice)"));
                }
            }

            QDateTime when = BusinessDate();
            if (!when.isValid())
                when = QDateTime::currentDateTime();
            c.exec(QStringLiteral("update xsdhz set KAName=") + s.text(CurrentUser().UserName)
                   + QStringLiteral(",KeepingAccountDate=") + s.text(FormatSQLDateTime(when))
                   + QStringLiteral(" where VoucherNO=") + s.text(voucherNo));
            // The cost amount is computed from the item's price itself: the server does not promise
            // the order in which a multi-table update assigns its columns.
            c.exec(QStringLiteral("update xsd,wz set xsd.CostPrice=wz.UnitPrice,xsd.CostAmount=wz.UnitPrice*xsd.Quantity"
                                  " where xsd.PartNumber=wz.PartNumber and xsd.VoucherNO=")
                   + s.text(voucherNo));
            tx.commit();
            return true;
        } catch (const db::DbError& e) {
            tx.rollback();
            if (retry.again(e))
                continue;
            logFailure("TDM.KeepingAccount_XSCKD", e);
            fail(errorMessage, dbErrorText(e));
            return false;
        }
    }
}
