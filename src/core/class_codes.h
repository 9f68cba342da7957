#pragma once
// Classification codes of the filed master data (item classes, supplier and customer regions):
// ten decimal digits in five levels of two digits, "0000000000" the root, at most 99 children
// (groups "01" to "99") under one class. Pure arithmetic on the code text; no database.
#include <QString>
#include <QStringList>

namespace classcode {

inline constexpr int kLength = 10;
inline constexpr int kLevels = 5;
inline constexpr int kMaxChildren = 99;
inline const QString kRoot = QStringLiteral("0000000000");

// Ten ASCII digits whose non-zero groups come first: no group "00" before a used one.
bool IsValid(const QString& code);
// 0 for the root, 1 to 5 for a class, -1 for a text that is no valid code.
int Level(const QString& code);
// Whether a class of this code may get subclasses: valid and above level 5.
bool CanHaveChildren(const QString& code);
// The significant digits of a code: the first 2 × level characters ("0103000000" → "0103").
QString Prefix(const QString& code);
// The parent's code; empty for the root and for an invalid code.
QString Parent(const QString& code);
// Whether `candidate` is a direct child of `parent` (both ten digits).
bool IsDirectChild(const QString& parent, const QString& candidate);
// Whether `code` lies below `ancestor` (at any depth; not the ancestor itself).
bool IsDescendant(const QString& ancestor, const QString& code);
// The child number `n` (1 to 99) of `parent`: its prefix, n as two digits, zeros. Empty when the
// parent cannot have children or n is out of range.
QString Child(const QString& parent, int n);
// All 99 possible children of a parent in code order; empty when it cannot have any.
QStringList ChildCandidates(const QString& parent);
// The highest code that can lie below `code`: its prefix followed by nines. Every descendant is
// in (code, UpperBound(code)] in text order, so a range on the code column's index finds them.
QString UpperBound(const QString& code);

}  // namespace classcode
