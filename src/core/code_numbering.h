#pragma once
// The codes proposed for new master-data records: items by the rule chosen in the item numbering
// options (class code + serial, successor of a seed, EAN-13 successor), customers and suppliers
// by theirs (fixed-length serial or successor of the last listed number), departments and
// employees always by the fixed-length serial. A proposal is only that: the editor shows it and
// refuses a code that exists. An empty proposal means the user types the code.
//
// The options live in stock.ini [switch]; the three numbering dialogs write them through
// SaveItemNumbering / SaveCustomerNumbering / SaveSupplierNumbering, which read them back at once.
#include <QString>

class TDM;
struct ProcessOptions;

namespace codes {

// Item rules (AutoPartNumberMode).
enum ItemRule { ItemNone = -1, ItemClassFixed = 0, ItemClassFree = 1, ItemSuccessor = 2, ItemEan13 = 3 };
// Customer and supplier rules (AutoCustomerNOMode, AutoSupplierNOMode).
enum PartnerRule { PartnerNone = -1, PartnerSerial = 0, PartnerSuccessor = 1 };
// Seeds of item rules 2 and 3 (AutoPartNumberIncBy).
enum SeedRow { SeedLastRow = 0, SeedCurrentRow = 1 };

// The EAN-13 check digit of twelve digits; -1 when `digits` is not twelve ASCII digits.
int Ean13CheckDigit(const QString& digits);
// The EAN-13 successor of a seed: a seed of at least 12 digits (and nothing else) gives the
// successor of its first 12 digits followed by their check digit (6901234567892 → 6901234567908);
// any other seed its plain successor (A100 → A101). Empty when the seed has no digit, and when
// the 12 digits are all nines (a thirteenth digit would be no EAN-13 code any more).
QString Ean13Successor(const QString& seed);

// What the item list knows when New is pressed: the selected class's code and the codes of the
// list's last row and current row (empty when the list is empty).
struct ItemCodeContext {
    QString classCode;
    QString lastRowCode;
    QString currentRowCode;
};

// The seed the options choose (rules 2 and 3 only): the last row's code or the current row's.
QString ItemSeed(const ProcessOptions& options, const ItemCodeContext& context);

// The proposed item code; empty when the options propose none (AutoPartNumber off, rule -1 or
// unknown, no usable seed). A database error gives an empty code with the user's text in *error
// (and a log line).
QString ProposeItemCode(TDM& dm, const ProcessOptions& options, const ItemCodeContext& context,
                        QString* error = nullptr);
// The proposed customer / supplier number after the list's last listed number (the successor
// rule passes over numbers in use).
QString ProposeCustomerNo(TDM& dm, const ProcessOptions& options, const QString& lastListedNo,
                          QString* error = nullptr);
QString ProposeSupplierNo(TDM& dm, const ProcessOptions& options, const QString& lastListedNo,
                          QString* error = nullptr);
// The next department and employee codes: fixed-length serials.
QString ProposeDepartmentNo(TDM& dm, QString* error = nullptr);
QString ProposeWorkingNo(TDM& dm, QString* error = nullptr);

// --- The options dialogs

// Writes the rule (and the item seed row) to stock.ini [switch] through the settings writer and
// reads the numbering options back into Options(). False with the user's text in *error when the
// file cannot be written; the options then stay as the file has them.
bool SaveItemNumbering(int rule, int seedRow, QString* error = nullptr);
bool SaveCustomerNumbering(int rule, QString* error = nullptr);
bool SaveSupplierNumbering(int rule, QString* error = nullptr);
// Whether the item dialog's seed choice applies to a rule (only rules 2 and 3 use a seed).
bool RuleUsesSeed(int itemRule);

}  // namespace codes
