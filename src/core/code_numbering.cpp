#include "core/code_numbering.h"

#include "core/data_module.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/settings.h"

namespace codes {

namespace {

bool allDigits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

// GetNewNO with its database error turned into the user's text and a log line.
QString nextSerial(TDM& dm, const char* what, const QString& table, const QString& column, bool fixedLength,
                   const QString& head, QString* error)
{
    try {
        return dm.GetNewNO(table, column, fixedLength, head);
    } catch (const db::DbError& e) {
        WriteLog(QLatin1String(what) + QLatin1Char(' ') + e.message());
        if (error)
            *error = TDM::ShowDbError(e);
        return QString();
    }
}

// A successor rule counts on from a row of the list, which may be sorted by anything but the code
// (or by the code as text, where C9999 stays after C10000) and may show one region or class only:
// the successor of its row can be a record that exists. Count on past the codes in use (a bounded
// number of steps) so the operator is not offered a code that OK would refuse.
template <typename Next>
QString firstFreeCode(TDM& dm, const char* what, const QString& table, const QString& column, QString code, Next next,
                      QString* error)
{
    try {
        for (int step = 0; step < 1000 && !code.isEmpty(); ++step) {
            if (dm.dmglobal.scalar(QStringLiteral("select count(*) from ") + db::sql::identifier(table) + QStringLiteral(" where ")
                                   + db::sql::identifier(column) + u'=' + db::sql::text(dm.dmglobal, code))
                == QLatin1String("0"))
                return code;
            code = next(code);
        }
    } catch (const db::DbError& e) {
        WriteLog(QLatin1String(what) + QLatin1Char(' ') + e.message());
        if (error)
            *error = TDM::ShowDbError(e);
    }
    return QString();
}

QString proposePartner(TDM& dm, bool enabled, int rule, const QString& table, const QString& column,
                       const QString& lastListedNo, const char* what, QString* error)
{
    if (!enabled)
        return QString();
    switch (rule) {
    case PartnerSerial:
        return nextSerial(dm, what, table, column, true, QString(), error);
    case PartnerSuccessor:
        return firstFreeCode(dm, what, table, column, TDM::GetNewSN(lastListedNo), &TDM::GetNewSN, error);
    default:
        return QString();
    }
}

}  // namespace

int Ean13CheckDigit(const QString& digits)
{
    if (digits.size() != 12 || !allDigits(digits))
        return -1;
    int odd = 0, even = 0;  // positions 1, 3, … 11 and 2, 4, … 12 from the left
    for (int i = 0; i < 12; ++i)
        (i % 2 == 0 ? odd : even) += digits.at(i).unicode() - u'0';
    return (10 - (3 * even + odd) % 10) % 10;
}

QString Ean13Successor(const QString& seed)
{
    if (seed.size() < 12 || !allDigits(seed))
        return TDM::GetNewSN(seed);
    // The thirteenth and later characters (the old check digit) are dropped.
    const QString next = TDM::GetNewSN(seed.left(12));
    if (next.size() != 12)
        return QString();  // 999999999999 has no twelve-digit successor
    return next + QString::number(Ean13CheckDigit(next));
}

QString ItemSeed(const ProcessOptions& options, const ItemCodeContext& context)
{
    return options.AutoPartNumberIncBy == SeedLastRow ? context.lastRowCode : context.currentRowCode;
}

QString ProposeItemCode(TDM& dm, const ProcessOptions& options, const ItemCodeContext& context, QString* error)
{
    if (!options.AutoPartNumber)
        return QString();
    switch (options.AutoPartNumberMode) {
    case ItemClassFixed:
    case ItemClassFree:
        return nextSerial(dm, "ProposeItemCode", QStringLiteral("wz"), QStringLiteral("PartNumber"),
                          options.AutoPartNumberMode == ItemClassFixed, context.classCode, error);
    case ItemSuccessor:
        return firstFreeCode(dm, "ProposeItemCode", QStringLiteral("wz"), QStringLiteral("PartNumber"),
                             TDM::GetNewSN(ItemSeed(options, context)), &TDM::GetNewSN, error);
    case ItemEan13:
        return firstFreeCode(dm, "ProposeItemCode", QStringLiteral("wz"), QStringLiteral("PartNumber"),
                             Ean13Successor(ItemSeed(options, context)), &Ean13Successor, error);
    default:
        return QString();
    }
}

QString ProposeCustomerNo(TDM& dm, const ProcessOptions& options, const QString& lastListedNo, QString* error)
{
    return proposePartner(dm, options.AutoCustomerNO, options.AutoCustomerNOMode, QStringLiteral("customer"),
                          QStringLiteral("CustomerNO"), lastListedNo, "ProposeCustomerNo", error);
}

QString ProposeSupplierNo(TDM& dm, const ProcessOptions& options, const QString& lastListedNo, QString* error)
{
    return proposePartner(dm, options.AutoSupplierNO, options.AutoSupplierNOMode, QStringLiteral("gfdw"),
                          QStringLiteral("SupplierNo"), lastListedNo, "ProposeSupplierNo", error);
}

QString ProposeDepartmentNo(TDM& dm, QString* error)
{
    return nextSerial(dm, "ProposeDepartmentNo", QStringLiteral("bm"), QStringLiteral("DepartmentNO"), true, QString(),
                      error);
}

QString ProposeWorkingNo(TDM& dm, QString* error)
{
    return nextSerial(dm, "ProposeWorkingNo", QStringLiteral("person"), QStringLiteral("WorkingNO"), true, QString(),
                      error);
}

bool RuleUsesSeed(int itemRule)
{
    return itemRule == ItemSuccessor || itemRule == ItemEan13;
}

namespace {

bool saveAndReload(SettingsWriter& writer, QString* error)
{
    const bool saved = writer.save(error);
    // Read back in both cases: after a failure the options are what the file still says.
    LoadNumberingOptions();
    return saved;
}

}  // namespace

bool SaveItemNumbering(int rule, int seedRow, QString* error)
{
    SettingsWriter writer;
    writer.setInteger(ini::Switch, QStringLiteral("AutoPartNumberMode"), rule);
    writer.setInteger(ini::Switch, QStringLiteral("AutoPartNumberIncBy"), seedRow);
    return saveAndReload(writer, error);
}

bool SaveCustomerNumbering(int rule, QString* error)
{
    SettingsWriter writer;
    writer.setInteger(ini::Switch, QStringLiteral("AutoCustomerNOMode"), rule);
    return saveAndReload(writer, error);
}

bool SaveSupplierNumbering(int rule, QString* error)
{
    SettingsWriter writer;
    writer.setInteger(ini::Switch, QStringLiteral("AutoSupplierNOMode"), rule);
    return saveAndReload(writer, error);
}

}  // namespace codes
