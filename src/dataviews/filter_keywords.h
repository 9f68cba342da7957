#pragma once
// The conditions the filter frames of the data views produce: a customer or supplier category
// (with the prefix that narrows the frame's picker), and a chosen customer, supplier, department
// or employee. Column names are the program's own; every value is quoted and escaped here.
#include <QString>

namespace db {
class Connection;
}

struct CategoryKeyword {
    QString keyword;       // the condition; empty for the root (all categories)
    QString regionalPart;  // the code prefix the picker is narrowed to; empty for the root and level 5
    bool operator==(const CategoryKeyword&) const = default;
};

// For category code `code` in column `field`: the root gives nothing; a class of level 1 to 4
// gives `field like "<prefix>%"` with its 2, 4, 6 or 8 significant digits; a level-5 class gives
// `field="<code>"`. A text that is no classification code gives a condition that holds for no
// row (never a condition built from it). `connection` may be null (connection-less escaping).
CategoryKeyword CategoryCondition(const db::Connection* connection, const QString& field, const QString& code);

// `field="key"` for a chosen key; empty when none is chosen.
QString KeyCondition(const db::Connection* connection, const QString& field, const QString& key);
