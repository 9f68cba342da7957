/*
 * Checks and derives ten-digit classification codes from their text alone. Level validates a code
 * and counts its leading non-"00" pairs. The other functions call Level first and return empty or
 * false for an invalid code. They then build parents, children and ranges from the first 2 × level
 * characters.
 */
#include "core/class_codes.h"

namespace classcode {

namespace {

bool isDigits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString group(const QString& code, int level)
{
    // Level 1 is characters 0–1 and level 5 is characters 8–9.
    return code.mid((level - 1) * 2, 2);
}

}  // namespace

int Level(const QString& code)
{
    if (code.size() != kLength || !isDigits(code))
        return -1;
    // Example: in "0103000000" the groups "01" and "03" set level 2 and "00" stops the scan; the
    // zero-tail check below then passes.
    int level = 0;
    for (int k = 1; k <= kLevels; ++k) {
        if (group(code, k) == QLatin1String("00"))
            break;
        level = k;
    }
    // Everything after the last used group must be zeros: "0100010000" skips a level.
    for (int i = level * 2; i < kLength; ++i)
        if (code.at(i) != u'0')
            return -1;
    return level;
}

bool IsValid(const QString& code)
{
    return Level(code) >= 0;
}

bool CanHaveChildren(const QString& code)
{
    const int level = Level(code);
    return level >= 0 && level < kLevels;
}

QString Prefix(const QString& code)
{
    const int level = Level(code);
    return level < 0 ? QString() : code.left(level * 2);
}

QString Parent(const QString& code)
{
    const int level = Level(code);
    if (level <= 0)
        return QString();
    // Example: "0103000000" keeps "01" and pads it to "0100000000"; a level-1 code gives the root.
    return code.left((level - 1) * 2).leftJustified(kLength, u'0');
}

bool IsDirectChild(const QString& parent, const QString& candidate)
{
    const int parentLevel = Level(parent);
    // For the root as parent the prefix is empty, so every level-1 code counts as its direct
    // child.
    return parentLevel >= 0 && parentLevel < kLevels && Level(candidate) == parentLevel + 1
           && candidate.startsWith(parent.left(parentLevel * 2));
}

bool IsDescendant(const QString& ancestor, const QString& code)
{
    const int ancestorLevel = Level(ancestor);
    const int level = Level(code);
    return ancestorLevel >= 0 && level > ancestorLevel && code.startsWith(ancestor.left(ancestorLevel * 2));
}

QString Child(const QString& parent, int n)
{
    if (!CanHaveChildren(parent) || n < 1 || n > kMaxChildren)
        return QString();
    const QString prefix = Prefix(parent);
    // Example: parent "0100000000" with n = 7 joins prefix "01" and "07", padded to "0107000000".
    return QString(prefix + QString::number(n).rightJustified(2, u'0')).leftJustified(kLength, u'0');
}

QStringList ChildCandidates(const QString& parent)
{
    QStringList out;
    if (!CanHaveChildren(parent))
        return out;
    out.reserve(kMaxChildren);
    for (int n = 1; n <= kMaxChildren; ++n)
        out.append(Child(parent, n));
    return out;
}

QString UpperBound(const QString& code)
{
    const int level = Level(code);
    if (level < 0)
        return QString();
    // Example: "0100000000" gives "0199999999", and the root gives ten nines.
    return code.left(level * 2).leftJustified(kLength, u'9');
}

}  // namespace classcode
