// The arithmetic of classification codes and the rules of the EAN-13 successor, without a database.
#include "core/class_codes.h"
#include "core/code_numbering.h"
#include "core/settings.h"
#include "lists/class_tree.h"

#include <gtest/gtest.h>

// Each row pairs a parent with a candidate. A direct child keeps the parent's significant
// two-digit pairs and sets only the next pair, so 0103000000 at level 2 takes 0103070000.
// 0103070000 under 0100000000 is two levels down and fails, and so does a code equal to its
// parent.
TEST(ClassCodes, DirectChildTable)
{
    struct Case {
        const char* parent;
        const char* candidate;
        bool direct;
    } cases[] = {
        {"0000000000", "0100000000", true},
        {"0000000000", "9900000000", true},
        {"0000000000", "0101000000", false},  // grandchild
        {"0000000000", "0000000000", false},  // itself
        {"0100000000", "0103000000", true},
        {"0100000000", "0203000000", false},  // another parent
        {"0100000000", "0100000000", false},
        {"0100000000", "0103070000", false},
        {"0103000000", "0103070000", true},
        {"0103070000", "0103070100", true},
        {"0103070100", "0103070199", true},
        {"0103070100", "0103070200", false},  // a sibling of the parent
        {"0101010101", "0101010101", false},  // level 5 has no children
        {"0101010101", "0101010102", false},
        {"0100000000", "0100010000", false},  // skips a level: no valid code
        {"0100000000", "01AB000000", false},
        {"", "0100000000", false},
    };
    // The two codes are streamed into the failure message so that a failing row can be picked out
    // of the table.
    for (const Case& c : cases)
        EXPECT_EQ(classcode::IsDirectChild(QLatin1String(c.parent), QLatin1String(c.candidate)), c.direct)
            << c.parent << " " << c.candidate;
}

// The level counts the leading nonzero pairs: 0103070000 has 01, 03 and 07, so it is level 3.
// Parent zeroes the last of those pairs, giving 0103000000. Child(code, 1) writes 01 into the next
// pair, and UpperBound fills the free pairs with 9s, giving 0103079999. A zero pair before a
// nonzero one, a short code or a letter makes the level -1 and every derived code empty.
TEST(ClassCodes, LevelsParentsAndChildren)
{
    struct Case {
        const char* code;
        int level;
        const char* parent;
        const char* firstChild;
        const char* upper;
    } cases[] = {
        {"0000000000", 0, "", "0100000000", "9999999999"},
        {"0100000000", 1, "0000000000", "0101000000", "0199999999"},
        {"0103000000", 2, "0100000000", "0103010000", "0103999999"},
        {"0103070000", 3, "0103000000", "0103070100", "0103079999"},
        {"0103070100", 4, "0103070000", "0103070101", "0103070199"},
        {"0103070105", 5, "0103070100", "", "0103070105"},
        {"0100010000", -1, "", "", ""},
        {"01000000", -1, "", "", ""},
        {"01000000x0", -1, "", "", ""},
    };
    for (const Case& c : cases) {
        const QString code = QLatin1String(c.code);
        SCOPED_TRACE(c.code);
        EXPECT_EQ(classcode::Level(code), c.level);
        EXPECT_EQ(classcode::Parent(code), QLatin1String(c.parent));
        EXPECT_EQ(classcode::Child(code, 1), QLatin1String(c.firstChild));
        EXPECT_EQ(classcode::UpperBound(code), QLatin1String(c.upper));
        // Only levels 0 to 4 may have children, so this is false both for fifth-level codes and
        // for invalid ones.
        EXPECT_EQ(classcode::CanHaveChildren(code), c.level >= 0 && c.level < 5);
    }
    // The next pair runs from 01 to 99, hence 99 candidates, the last being 0199000000. Index 100
    // would need three digits, so Child returns an empty string.
    const QStringList all = classcode::ChildCandidates(QStringLiteral("0100000000"));
    ASSERT_EQ(all.size(), 99);
    EXPECT_EQ(all.last(), QStringLiteral("0199000000"));
    EXPECT_TRUE(classcode::ChildCandidates(QStringLiteral("0101010101")).isEmpty());
    EXPECT_EQ(classcode::Child(QStringLiteral("0100000000"), 100), QString());
}

// A drop is refused when it changes nothing (the target is the current parent or the class
// itself), when it puts a class inside its own subtree, when the target is at the fifth level, or
// when the dragged class is the root. 0201000000 may go to the root because its parent is
// 0200000000.
TEST(ClassCodes, WhereAClassMayBeDropped)
{
    struct Case {
        const char* dragged;
        const char* target;
        bool allowed;
    } cases[] = {
        {"0200000000", "0100000000", true},
        {"0200000000", "0000000000", false},  // its current parent
        {"0201000000", "0000000000", true},
        {"0200000000", "0200000000", false},  // itself
        {"0200000000", "0201000000", false},  // its own subclass
        {"0200000000", "0101010101", false},  // a fifth-level class takes no subclasses
        {"0000000000", "0100000000", false},  // the root stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanDropClass(QLatin1String(c.dragged), QLatin1String(c.target)), c.allowed) << c.dragged << " → " << c.target;
}

// When the first twelve characters are digits, they are incremented as one number and a check
// digit is appended. 690123456789 becomes 690123456790, whose check digit is 8, so the result is
// 6901234567908. Shorter or mixed seeds only have their digits incremented in place, and a
// twelve-digit overflow gives an empty result.
TEST(CodeNumbering, Ean13AndSuccessorOfASeed)
{
    struct Case {
        const char* seed;
        const char* ean13;
    } cases[] = {
        {"6901234567892", "6901234567908"},
        {"000000000009", "0000000000109"},
        {"A100", "A101"},                    // shorter than 12: plain successor
        {"69012345678AB", "69012345679AB"},  // not digits only: plain successor
        {"4006381333931", "4006381333948"},
        {"69012345678921234", "6901234567908"},  // everything after the twelfth digit is dropped
        {"999999999999", ""},                    // no twelve-digit successor
        {"", ""},                                // empty list
        {"ABC", ""},                             // seed without digits
    };
    for (const Case& c : cases)
        EXPECT_EQ(codes::Ean13Successor(QLatin1String(c.seed)), QLatin1String(c.ean13)) << c.seed;
    // Weights 1 and 3 alternate from the left: 6+0+2+4+6+8=26 and (9+1+3+5+7+9)×3=102, a total of
    // 128, so the check digit is (10−8)%10=2. Eleven digits give -1.
    EXPECT_EQ(codes::Ean13CheckDigit(QStringLiteral("690123456789")), 2);
    EXPECT_EQ(codes::Ean13CheckDigit(QStringLiteral("69012345678")), -1);
}

// AutoPartNumberIncBy decides whether the code of the last row or the code of the current row
// seeds the next number.
TEST(CodeNumbering, SeedRowAndRulesThatUseIt)
{
    ProcessOptions o;
    const codes::ItemCodeContext context{QStringLiteral("0100000000"), QStringLiteral("LAST9"), QStringLiteral("CUR1")};
    o.AutoPartNumberIncBy = codes::SeedLastRow;
    EXPECT_EQ(codes::ItemSeed(o, context), QStringLiteral("LAST9"));
    o.AutoPartNumberIncBy = codes::SeedCurrentRow;
    EXPECT_EQ(codes::ItemSeed(o, context), QStringLiteral("CUR1"));
    // Rules -1 to 4 are checked, so rule values just outside 2 and 3 are also shown not to use the
    // seed.
    for (int rule = -1; rule <= 4; ++rule)
        EXPECT_EQ(codes::RuleUsesSeed(rule), rule == 2 || rule == 3) << rule;
}
