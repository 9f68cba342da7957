// Proposed codes: the next serial of a column, the successor of a code, the next delivery-note
// number and the next free class code.
#include "core/data_module.h"

#include "core/class_codes.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "core/user_messages.h"

#include <QSet>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

// The highest serial among the codes of the column that start with `head` (and, for fixed
// length, fill the column's width exactly), plus one; a fixed-length result is padded with zeros
// to the width. Codes whose serial does not start with a digit count as 0.
// The LIKE condition on the head lets the server read only the matching range of the column's
// index instead of the whole table; it selects the same rows as the left() comparison.
// Database errors reach the caller.
QString TDM::GetNewNO(const QString& table, const QString& field, bool fixedLength, const QString& head)
{
    const int width = GetFieldLength(table, field);
    const int headLength = int(head.size());
    const int serialLength = width - headLength;

    QString where;
    if (!head.isEmpty())
        where = QString(field + QStringLiteral(" like ") + db::sql::like(&dmglobal, head, db::sql::LikeShape::StartsWith, db::sql::Wildcards::Literal) + QStringLiteral(" and left(")
                        + field + u',' + QString::number(headLength) + QStringLiteral(")=") + db::sql::text(dmglobal, head));
    if (fixedLength) {
        // char_length: the width of varchar(n) counts characters, and so must the comparison.
        const QString exact = QString(QStringLiteral("char_length(") + field + QStringLiteral(")=") + QString::number(width));
        where = where.isEmpty() ? exact : QString(where + QStringLiteral(" and ") + exact);
    }
    // The serial is what follows the head; for codes of the full width that is the right-hand
    // part of the column's width minus the head's.
    const QString number = head.isEmpty()
                               ? field
                               : QString(QStringLiteral("substring(") + field + u',' + QString::number(headLength + 1) + u')');
    // Only a serial that starts with a digit is a number: the server's cast reads a sign or blanks
    // before the digits too, and "-002" as 2^64 - 2.
    const QString digitFirst = number + QStringLiteral(" regexp '^[0-9]'");
    where = where.isEmpty() ? digitFirst : QString(where + QStringLiteral(" and ") + digitFirst);
    const QString sql = QStringLiteral("select max(cast(") + number + QStringLiteral(" as unsigned)) from ") + table
                        + QStringLiteral(" where ") + where;

    db::ResultSet rs = dmglobal.query(sql);
    QString highest = QStringLiteral("0");
    if (rs.next() && !rs.isNull(0))
        highest = rs.text(0);
    // Counted on as text: a serial beyond 64 bits (the cast stops at 2^64 - 1) goes on from
    // there instead of wrapping round to 1.
    const QString next = GetNewSN(highest);
    if (fixedLength)
        return head + next.rightJustified(qMax(serialLength, 0), u'0');
    return head + next;
}

// The last run of digits of the seed, increased by one and kept at least as wide as it was:
// A0099 → A0100, X9 → X10, 2024-007-B → 2024-008-B. Empty when the seed holds no digit.
// The run is counted up as decimal text, so runs longer than a 64-bit number work as well.
QString TDM::GetNewSN(const QString& seed)
{
    qsizetype end = seed.size();
    while (end > 0 && !isAsciiDigit(seed.at(end - 1)))
        --end;
    if (end == 0)
        return QString();
    qsizetype begin = end;
    while (begin > 0 && isAsciiDigit(seed.at(begin - 1)))
        --begin;

    QString digits = seed.mid(begin, end - begin);
    qsizetype i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits[i] == u'9') {
            digits[i] = u'0';
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            break;
        }
    }
    if (i < 0)
        digits.prepend(u'1');
    return seed.left(begin) + digits + seed.mid(end);
}

// Mode 2: the successor of the most recently entered note's number. Notes entered in the same
// second (two workstations, or one saving quickly) share the latest time; of them the longest
// number, then the highest as text, is continued (A-10 rather than A-9, whose successor A-10 is in
// use), and a successor that is one of them is passed over. Only the notes of that second are
// read, through the index on the entry time; notes without a time count only when no note has one
// (then the highest number as text, in the index's order).
QString TDM::successorOfLatestNote(const QString& table)
{
    QStringList latest;
    db::ResultSet rs = dmglobal.query(QStringLiteral("select VoucherNO from %1 where OperatDate=(select max(OperatDate) from %1)"
                                                     " order by char_length(VoucherNO) desc, VoucherNO desc limit 1000")
                                          .arg(table));
    while (rs.next())
        latest << rs.text(0);
    if (latest.isEmpty()) {
        db::ResultSet untimed = dmglobal.query(
            QStringLiteral("select VoucherNO from %1 order by OperatDate desc, VoucherNO desc limit 1").arg(table));
        return untimed.next() ? GetNewSN(untimed.text(0)) : QString();
    }
    for (const QString& number : latest) {
        const QString next = GetNewSN(number);
        if (!latest.contains(next, Qt::CaseInsensitive))
            return next;
    }
    return GetNewSN(latest.first());
}

// The proposed number of a new voucher. Modes: 1 date + serial, 2 successor of the most recently
// entered number, 3 fixed prefix + serial, 4 prefix + date + serial; 0 and any other mode give
// nothing (the user types the number); -1 is the configured mode of the voucher kind.
// A database error is logged and gives nothing.
QString TDM::GetNewDJBH(int kind, int mode)
{
    if (mode == -1)
        mode = kind == kDeliveryNote ? Options().AutoVoucherNO_XSCKD : 0;
    const QString table = VoucherHeaderTable(kind);
    if (table.isEmpty())
        return QString();
    const QString date = BusinessDate().toString(QStringLiteral("yyyyMMdd"));
    try {
        switch (mode) {
        case 1:
            return GetNewNO(table, QStringLiteral("VoucherNO"), true, date);
        case 3:
            return GetNewNO(table, QStringLiteral("VoucherNO"), true, Options().AutoVoucherPrefix_XSCKD);
        case 4:
            return GetNewNO(table, QStringLiteral("VoucherNO"), true, Options().AutoVoucherPrefix1_XSCKD + date);
        case 2:
            return successorOfLatestNote(table);
        default:
            return QString();
        }
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetNewDJBH ") + e.message());
        return QString();
    }
}

// The first free child code below `parentCode` in a class table (fl, dqfl, dqfl_cus): codes have
// five levels of two digits, "0000000000" is the root. Empty when the parent is on the fifth
// level, when the table is not a class table, after a database error (logged) and when all 99
// children are taken (the user is told). Only the 99 possible child codes are looked up (by the
// primary key), so a big class table is not read to find one free code.
QString TDM::GetNewChildCode(const QString& table, const QString& parentCode)
{
    const QString name = table.toLower();
    QString column;
    if (name == QLatin1String("fl"))
        column = QStringLiteral("ClassificationCode");
    else if (name == QLatin1String("dqfl") || name == QLatin1String("dqfl_cus"))
        column = QStringLiteral("RegionalCode");
    else
        return QString();

    const QStringList candidates = classcode::ChildCandidates(parentCode);
    if (candidates.isEmpty())
        return QString();

    QSet<QString> used;
    try {
        db::ResultSet rs = dmglobal.query(QStringLiteral("select ") + db::sql::identifier(column) + QStringLiteral(" from ")
                                          + db::sql::identifier(name) + QStringLiteral(" where ") + db::sql::identifier(column)
                                          + QStringLiteral(" in ") + db::sql::list(dmglobal, candidates));
        while (rs.next())
            used.insert(rs.text(0));
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("TDM.GetNewChildCode ") + e.message());
        return QString();
    }

    for (const QString& candidate : candidates)
        if (!used.contains(candidate))
            return candidate;
    ShowUserMessage(MessageKind::Information, InformationTitle(),
                    TextByKey(QStringLiteral("MaxClassIs99")));
    return QString();
}
