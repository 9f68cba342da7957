/*
 * Holds the delivery note's numbering rule and prefixes while the dialog edits them. Each setter
 * writes the choice straight into the process options, so example() asks GetNewDJBH with the
 * choice in force. accept() saves the three keys to stock.ini. finish() reloads them from the
 * file, which undoes any change that was not saved.
 */
#include "vouchers/voucher_numbering.h"

#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/settings.h"

namespace {

const QString kRuleKey = QStringLiteral("AutoVoucherNO_XSCKD");
const QString kPrefixKey = QStringLiteral("AutoVoucherPrefix_XSCKD");
const QString kPrefix1Key = QStringLiteral("AutoVoucherPrefix1_XSCKD");

}  // namespace

QString ProposedVoucherNumber(TDM& dm, VoucherStart start, const QString& storedNumber, int kind)
{
    // An edited note keeps its stored number; only a new note asks the data module for a fresh
    // one.
    if (start == VoucherStart::Edit)
        return storedNumber;
    return dm.GetNewDJBH(kind, -1);
}

VoucherNumberingDialogLogic::VoucherNumberingDialogLogic(TDM& dm) : m_dm(dm)
{
    const ProcessOptions& o = Options();
    // Starts from the options in force, not from the file.
    m_choice.rule = o.AutoVoucherNO_XSCKD;
    m_choice.prefix = o.AutoVoucherPrefix_XSCKD;
    m_choice.prefix1 = o.AutoVoucherPrefix1_XSCKD;
}

void VoucherNumberingDialogLogic::apply()
{
    ProcessOptions& o = Options();
    o.AutoVoucherNO_XSCKD = m_choice.rule;
    o.AutoVoucherPrefix_XSCKD = m_choice.prefix;
    o.AutoVoucherPrefix1_XSCKD = m_choice.prefix1;
}

void VoucherNumberingDialogLogic::setRule(int rule)
{
    m_choice.rule = rule;
    apply();
}

void VoucherNumberingDialogLogic::setPrefix(const QString& prefix)
{
    m_choice.prefix = prefix;
    apply();
}

void VoucherNumberingDialogLogic::setPrefix1(const QString& prefix1)
{
    m_choice.prefix1 = prefix1;
    apply();
}

QString VoucherNumberingDialogLogic::example() const
{
    // Uses the options the setters have just applied, so the example follows every edit.
    return m_dm.GetNewDJBH(kDeliveryNote, -1);
}

bool VoucherNumberingDialogLogic::accept(QString* error)
{
    // Applied again so the options match what is saved, even when no setter ran.
    apply();
    IniFile file(StockIniPath());
    // stock.ini also holds the enciphered database password.
    file.setOwnerOnly(true);
    file.writeInteger(ini::Format, kRuleKey, m_choice.rule);
    file.writeString(ini::Format, kPrefixKey, m_choice.prefix);
    file.writeString(ini::Format, kPrefix1Key, m_choice.prefix1);
    return file.save(error);
}

// Only the numbering keys are read back: the rest of the options did not change here, and
// reloading them all would also resolve the database host again.
void VoucherNumberingDialogLogic::finish()
{
    const IniFile file(StockIniPath());
    ProcessOptions& o = Options();
    // Missing keys give rule 1 and empty prefixes; m_choice is set again afterwards, so a later
    // example matches the file.
    o.AutoVoucherNO_XSCKD = file.readInteger(ini::Format, kRuleKey, 1);
    o.AutoVoucherPrefix_XSCKD = file.readString(ini::Format, kPrefixKey, QString());
    o.AutoVoucherPrefix1_XSCKD = file.readString(ini::Format, kPrefix1Key, QString());
    m_choice.rule = o.AutoVoucherNO_XSCKD;
    m_choice.prefix = o.AutoVoucherPrefix_XSCKD;
    m_choice.prefix1 = o.AutoVoucherPrefix1_XSCKD;
}
