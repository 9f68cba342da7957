#pragma once
// Voucher numbers proposed when a note is started, and the choice of the rule that proposes them.
// The number is only a proposal: the user may overwrite it, and the save refuses a number that
// already exists.
#include "core/data_module.h"

#include <QString>

// The rules, in the order the user chooses them (the value is stored in stock.ini).
enum class VoucherNumberRule {
    Manual = 0,            // nothing proposed; the user types the number
    DateSerial = 1,        // business date yyyyMMdd + serial, filling the column
    SuccessorOfLast = 2,   // the last entered number with its last run of digits increased
    PrefixSerial = 3,      // prefix + serial, filling the column
    PrefixDateSerial = 4,  // prefix + business date yyyyMMdd + serial, filling the column
};

// How a note is started. New, Copy and Offset propose a number; Edit keeps the stored one.
enum class VoucherStart { New, Copy, Offset, Edit };

// The number the number editor receives when a note of `kind` is started the way `start` says:
// the proposal of the configured rule for New, Copy and Offset; for Edit `storedNumber`.
// Empty when the rule leaves the number to the user or the proposal could not be computed.
QString ProposedVoucherNumber(TDM& dm, VoucherStart start, const QString& storedNumber = QString(),
                              int kind = kDeliveryNote);

// The numbering rule of the delivery note with its two prefixes.
struct VoucherNumberingChoice {
    int rule = 1;         // a VoucherNumberRule value
    QString prefix;       // of PrefixSerial
    QString prefix1;      // of PrefixDateSerial
};

// The logic of the numbering dialog: it starts from the configured choice; every change is put
// into the program's options at once so that example() shows what the next New would propose;
// accept() writes the choice to stock.ini; finish() (on OK and on Cancel) reads the choice back
// from stock.ini, so a cancelled dialog leaves the rule in force that was stored before.
class VoucherNumberingDialogLogic {
public:
    explicit VoucherNumberingDialogLogic(TDM& dm);

    const VoucherNumberingChoice& choice() const { return m_choice; }
    void setRule(int rule);
    void setPrefix(const QString& prefix);
    void setPrefix1(const QString& prefix1);
    // The number New would propose now.
    QString example() const;
    // Writes the three keys to stock.ini [format]; false with the reason on failure.
    bool accept(QString* error = nullptr);
    // Reads the three keys back from stock.ini into the options.
    void finish();

private:
    void apply();

    TDM& m_dm;
    VoucherNumberingChoice m_choice;
};
