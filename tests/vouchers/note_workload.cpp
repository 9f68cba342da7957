/*
 * Builds the delivery notes, operator and item data for a random workload run by several
 * workstations, and checks afterwards that each note stored in the database is consistent.
 * MakeWorkloadNote builds a header whose totals are the sums of its lines, and stamps the header
 * and every line with one save token. ReplaceWorkloadLines rebuilds a loaded note in the same way
 * but keeps the fields that identify the stored version. NoteWorkload::step picks a note and an
 * operation at random, and keeps each successfully edited copy in `held`, so a later edit may
 * start from a stale copy. expectedRefusals lists the error texts that concurrent work may
 * produce, and problems reads one note back from the database and reports what is inconsistent.
 */
#include "note_workload.h"

#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/texts.h"

#include <cmath>

namespace {

// Rounds to cents with std::round, for example 1.234 → 123.4 → 123 → 1.23. Lines built here have
// price 2.5 and whole quantities, so their amounts round exactly: 3 × 2.5 gives 7.5.
double cents(double v)
{
    return std::round(v * 100) / 100;
}

// The refusal text for one note is its number in single quotes, followed by the storage text for
// `key`, for example 'R03' followed by the VoucherNotExist text.
QString quoted(const QString& number, const char* key)
{
    return u'\'' + number + u'\'' + StorageText(QLatin1String(key));
}

}  // namespace

AXSCKD MakeWorkloadNote(const QString& number, int lineCount, double quantityBase, const QString& token)
{
    AXSCKD note;
    RecXSDHZ& h = note.XSDHZ;
    h.VoucherNo = number;
    h.SaleDate = QStringLiteral("2026-04-01 10:00:00");
    h.OperatDate = QStringLiteral("2026-04-01 10:00:00");
    h.Currency = QStringLiteral("人民币");
    h.ExchangeRate = 1;
    h.CustomerNo = QStringLiteral("C1");
    h.Operator = QStringLiteral("alice");
    // The line count is stored as text in Reserved0, and problems compares it with the number of
    // stored lines to spot a half-written note.
    h.Reserved0 = QString::number(lineCount);
    h.Reserved1 = token;
    static const QString parts[] = {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};
    for (int i = 0; i < lineCount; ++i) {
        RecXSD l;
        l.VoucherNO = number;
        l.NO = quint16(i + 1);
        l.PartNumber = parts[i % 3];
        l.Quantity = quantityBase + i;
        l.SalePrice = 2.5;
        l.NoTaxSalePrice = 2.5;
        l.DR = 100;
        // The line amount is rounded before it is added, so the header total equals the SQL sum of
        // the stored line amounts that problems compares it with.
        l.ActualAmount = cents(l.Quantity * l.SalePrice);
        l.NoTaxAmount = l.ActualAmount;
        l.Reserved1 = token;
        h.TotalQuantity += l.Quantity;
        h.TotalAmount += l.ActualAmount;
        h.NoTaxTotalAmount += l.NoTaxAmount;
        note.XSDS.append(l);
    }
    return note;
}

// Only OldVoucherNO, StoredFingerprint and Memo survive from the loaded note. Everything else,
// including the token, the line count in Reserved0 and the header totals, comes from the freshly
// built note.
void ReplaceWorkloadLines(AXSCKD& note, int lineCount, double quantityBase, const QString& token)
{
    AXSCKD fresh = MakeWorkloadNote(note.XSDHZ.VoucherNo, lineCount, quantityBase, token);
    fresh.OldVoucherNO = note.OldVoucherNO;
    fresh.StoredFingerprint = note.StoredFingerprint;
    fresh.XSDHZ.Memo = note.XSDHZ.Memo;
    // The whole note is replaced, so header and lines of the old copy are both dropped.
    note = fresh;
}

// ID 1 and name alice match the Operator written into each note header by MakeWorkloadNote.
RecUSER WorkloadUser()
{
    RecUSER u;
    u.ID = 1;
    u.UserName = QStringLiteral("alice");
    u.DraftSellingBill = u.SellingBillManagement = u.KeepingAccountsOfSBill = true;
    return u;
}

// The item unit prices 1.5, 2 and 0.25 are what problems expects as the CostPrice of every line of
// an audited note.
void InsertWorkloadMasterData(db::Connection& connection)
{
    connection.exec(QStringLiteral("insert into customer (CustomerNO, CropName, Block) values ('C1', '一号客户', 0)"));
    connection.exec(QStringLiteral("insert into wz (PartNumber, Name, Unit, UnitPrice) values ('P1', '螺丝', '个', 1.5),"
                                   " ('P2', '螺母', '个', 2), ('P3', '垫片', '个', 0.25)"));
}

// Zero-pads the index to a minimum width of two, so prefix R with i = 3 gives R03 and i = 100
// gives R100.
QString NoteWorkload::number(int i) const
{
    return m_prefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

// m_notes must be positive, because it is the modulus. kind splits the 20 values three ways: 0–11
// load and save, 12–14 audit (KeepingAccount) and 15–19 delete. Only the edit branch touches
// `held`.
NoteWorkload::Outcome NoteWorkload::step(TDM& dm, std::mt19937& random, std::map<int, AXSCKD>& held, const QString& token) const
{
    const int i = int(random() % unsigned(m_notes));
    Outcome out;
    out.note = number(i);
    const int kind = int(random() % 20);
    if (kind < 12) {
        AXSCKD note;
        // When a copy is held, a coin toss decides whether to reuse it instead of reloading. The
        // edit may then rest on a version that another workstation has since changed, audited or
        // deleted.
        if (held.count(i) && random() % 2) {
            note = held[i];  // a copy loaded some time ago
        } else if (!GetAXSCKD(dm, out.note, note, &out.error)) {
            if (!out.error.isEmpty()) {
                out.operation = "load";
                return out;
            }
            // Creates 1–5 lines with quantity base 1–9 and saves with the third argument true,
            // where an edit passes false. A newly created note is not put into `held`.
            note = MakeWorkloadNote(out.note, 1 + int(random() % 5), 1 + random() % 9, token);
            out.operation = "new";
            out.ok = SaveXSCKD(dm, note, true, &out.error);
            return out;
        }
        // The edit writes 1–6 lines, so the stored line count often changes between saves, and a
        // partly applied save shows up in problems.
        ReplaceWorkloadLines(note, 1 + int(random() % 6), 1 + random() % 9, token);
        out.operation = "edit";
        out.ok = SaveXSCKD(dm, note, false, &out.error);
        // A successful save replaces the held copy. A refused save drops it, so this workstation's
        // next edit of that note reloads it.
        if (out.ok)
            held[i] = note;
        else
            held.erase(i);
    } else if (kind < 15) {
        out.operation = "audit";
        out.ok = KeepingAccount(dm, kDeliveryNote, out.note, &out.error);
    } else {
        out.operation = "delete";
        out.ok = DeleteVoucher(dm, kDeliveryNote, out.note, &out.error);
    }
    return out;
}

// Holds three texts without a number plus four texts per note, quoted with the note's number. With
// 5 notes the set has 3 + 5 × 4 = 23 entries.
std::set<QString> NoteWorkload::expectedRefusals() const
{
    std::set<QString> refusals = {StorageText(QStringLiteral("VoucherAlreadyExist")), StorageText(QStringLiteral("VoucherCannotBeDelete")),
                                  StorageText(QStringLiteral("DbLockConflict"))};
    for (int i = 0; i < m_notes; ++i)
        for (const char* key : {"VoucherKeepedAccount", "VoucherNotExist", "VoucherChangedMeanwhile", "VoucherDeletedMeanwhile"})
            refusals.insert(quoted(number(i), key));
    return refusals;
}

QString NoteWorkload::problems(db::Connection& c, const QString& number, bool audited) const
{
    // The number is embedded in the SQL below as the text literal that db::sql::text builds for
    // this connection.
    const QString n = db::sql::text(c, number);
    // Lines counted against Reserved0, lines of another save, totals against the sums.
    const QString whole = c.scalar(QStringLiteral(
                                       "select concat(ifnull(sum(h.Reserved0<>(select count(*) from xsd where VoucherNO=h.VoucherNO)),0),'/',"
                                       "ifnull(sum(l.Reserved1<>h.Reserved1),0),'/',"
                                       "ifnull(max(h.TotalQuantity<>(select sum(Quantity) from xsd where VoucherNO=h.VoucherNO)),0),'/',"
                                       "ifnull(max(h.TotalAmount<>(select sum(ActualAmount) from xsd where VoucherNO=h.VoucherNO)),0))"
                                       " from xsdhz h left join xsd l on l.VoucherNO=h.VoucherNO where h.VoucherNO=")
                                   + n);
    // The query joins one row per line, so a mismatched Reserved0 is counted once per line. For
    // example, 3 stored lines against Reserved0 2 gives 3/0/0/0. When there is no header row,
    // every aggregate is null and ifnull turns the result into 0/0/0/0.
    if (whole != QLatin1String("0/0/0/0"))
        return QStringLiteral("half-written (lines/other save/quantity/amount: %1)").arg(whole);
    // A note is present only when exactly one header row has the number.
    const bool present = c.scalar(QStringLiteral("select count(*) from xsdhz where VoucherNO=") + n) == QLatin1String("1");
    // Lines are checked separately here, because the joined query above finds no row without a
    // header.
    if (!present && c.scalar(QStringLiteral("select count(*) from xsd where VoucherNO=") + n) != QLatin1String("0"))
        return QStringLiteral("lines left without their note");
    // An unaudited note passes both when it is whole and when it is absent with no lines left.
    if (!audited)
        return QString();
    // An audited note is neither deleted nor saved over afterwards (a save would clear its audit
    // and its costs).
    if (!present)
        return QStringLiteral("audited, then deleted");
    // An empty KeepingAccountDate is read as the audit having been cleared by a later save.
    if (c.scalar(QStringLiteral("select KeepingAccountDate from xsdhz where VoucherNO=") + n).isEmpty())
        return QStringLiteral("audited, then saved over");
    // Each line's CostPrice must equal its item's UnitPrice, and its CostAmount must equal the
    // price times quantity rounded to 8 places, for example P3 at 0.25 × 3 = 0.75. Because of the
    // inner join, lines whose item is missing from wz are not counted.
    const QString costs = c.scalar(QStringLiteral("select count(*) from xsd join wz on wz.PartNumber=xsd.PartNumber where xsd.VoucherNO=") + n
                                   + QStringLiteral(" and (xsd.CostPrice<>wz.UnitPrice or xsd.CostAmount<>round(wz.UnitPrice*xsd.Quantity,8))"));
    if (costs != QLatin1String("0"))
        return QStringLiteral("audited with %1 lines of wrong cost").arg(costs);
    return QString();
}
