#pragma once
// The search of the item picker: one typed text looked for in the item's codes, names,
// descriptions, prices, unit, producing area, supplier and pinyin code.
#include <QString>

class TDM;

// The where-condition over "wz LEFT JOIN gfdw" that finds `text` as a substring of any search
// column; empty for a blank text. The text is escaped; "%" and "_" in it act as wildcards.
QString ItemSearchCondition(const QString& text);

// The picker's list: part number, name, specification, description 1, unit, selling and purchase
// price, producing area, supplier name, pinyin code and the confidential flag, ordered by part
// number, narrowed by the condition of `text`.
QString ItemSearchQuery(const QString& text);

// The item a text stands for when exactly one item matches it: true with its part number. False
// when none or several match, or on a database error (then *error holds the message).
bool UniqueItemMatch(TDM& dm, const QString& text, QString* partNumber, QString* error = nullptr);
