#pragma once
// The classification tree of a filed list (items in item classes, suppliers and customers in
// regions) without any widget: reading the class table one level at a time, the tree search, the
// class filter of the list, and the class maintenance (new, rename, delete, delete members, move
// a class, move records), each change in one transaction.
//
// How a tree window drives it:
//   ClassTree tree(DM()->dmglobal, ClassListKind::Items);
//   tree.root(&node)                     → the root node; node.hasChildren gives it an expand button
//   tree.children(code, &nodes)          → on expanding a node: its direct children in display
//                                          order (by name), each telling whether it has children
//   tree.search(text, &hit)              → the class to select and the path of codes to expand
//   ClassFilterCondition(...)            → slot 0 of the list's conditions for the selected class
//   tree.addSubclass / addSibling / rename / deleteClass / deleteMembers / moveClass / moveRecords
//                                        → a ClassResult: ok(), or message() in the user's
//                                          language (and a log line for database errors)
//   CanDropClass(dragged, target)        → whether a dragged class may be dropped on a node
// Nothing here throws to the window; every operator value reaches SQL escaped on the connection.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace db {
class Connection;
}

enum class ClassListKind { Items, Suppliers, Customers };

// The tables and texts of one kind of filed list.
struct ClassListParams {
    QString classTable;         // fl, dqfl, dqfl_cus
    QString codeColumn;         // ClassificationCode / RegionalCode
    QString nameColumn;         // ClassificationName / RegionName
    QString memberTable;        // wz, gfdw, customer
    QString memberKey;          // PartNumber, SupplierNo, CustomerNO
    QString memberClassColumn;  // the member's class code column
    QString filterColumn;       // the class column as the list's statement names it
    bool hasOwner = false;      // members carry the user name of the operator who registered them
    QString addMessageKey;      // nothing selected on add
    QString hasChildrenKey;     // delete refused: subclasses
    QString hasMembersKey;      // delete refused: members
    // Columns that refer to a member: a member used there is kept by "delete all members".
    QList<std::pair<QString, QString>> usedBy;
    // The members' own lists, keyed by the member's key in the named column: deleted together
    // with the members, so that a later member given a freed number inherits nothing.
    QList<std::pair<QString, QString>> dependents = {};
};
const ClassListParams& ClassListOf(ClassListKind kind);

struct ClassNode {
    QString code;
    QString name;  // trimmed
    bool hasChildren = false;
};

// What a tree search found: the class to select and the codes from the root down to it (the
// nodes to expand, the root first, the found class last).
struct ClassSearchHit {
    QString code;
    QStringList path;
};

enum class ClassError {
    None,
    NoSelection,    // no class (or no record) given
    InvalidCode,    // not a classification code
    ClassGone,      // the class no longer exists (changed at another workstation)
    LevelFull,      // a fifth-level class takes no subclasses
    MaxChildren,    // all 99 child codes are taken
    IsRoot,         // the root cannot be deleted or moved
    HasChildren,    // delete refused
    HasMembers,     // delete refused
    BadTarget,      // a class dropped on itself, its descendant or its current parent
    TooDeep,        // the moved subclasses would go below the fifth level
    NoRight,        // delete members is for the administrator
    Database,       // the statement failed; nothing was changed
};

struct ClassResult {
    ClassError error = ClassError::None;
    // The user's text: the reason of a failure, or a notice after success (records kept).
    QString message;
    // add: the new class's code; move: the moved class's new code.
    QString code;
    // move: every class code of the moved subtree, old → new, in old code order.
    QList<std::pair<QString, QString>> renamed;
    // deleteMembers: records deleted; moveClass / moveRecords: records moved.
    qint64 count = 0;
    // deleteMembers: records kept because other data uses them.
    qint64 kept = 0;

    bool ok() const { return error == ClassError::None; }
};

class ClassTree {
public:
    ClassTree(db::Connection& connection, ClassListKind kind);
    const ClassListParams& params() const { return m_params; }

    // --- Reading. False with the user's text in *error (and a log line) on a database error.

    // The root: the first row of the class table in code order.
    bool root(ClassNode* node, QString* error = nullptr);
    // The direct children of `parent`, sorted by name (then code) as the tree shows them. Reads at
    // most the 99 possible child rows through the primary key, and one index probe per child.
    bool children(const QString& parent, QList<ClassNode>* nodes, QString* error = nullptr);
    // Every class reachable from the root, parents before children, siblings in display order.
    bool allClasses(QList<ClassNode>* nodes, QString* error = nullptr);
    // The tree search: a class matches when its name contains the text or its pinyin initials do
    // (letter case ignored). The first matching class without subclasses in tree order is chosen,
    // else the first match. True with *hit set on a match; false without one (hit->code empty and
    // no error) or on a database error. A blank text matches nothing. The classes, their upper-case
    // names and pinyin initials are read once and kept for the next keystrokes, until the tree is
    // read anew (root()) or changed through this object.
    bool search(const QString& text, ClassSearchHit* hit, QString* error = nullptr);

    // --- Changes, each in one transaction of its own (refused when one is open).

    // A new class under `parent` (new subclass) or beside `code` (new sibling) with the first free
    // child code; `name` may be empty (the window lets the user type it next).
    ClassResult addSubclass(const QString& parent, const QString& name = QString());
    ClassResult addSibling(const QString& code, const QString& name = QString());
    ClassResult rename(const QString& code, const QString& name);
    // Refused for the root, a class with subclasses and a class with members; the members are
    // counted inside the transaction, locking their range, so one saved meanwhile elsewhere is
    // either counted or waits for the delete and then finds its class gone (LockClassForMember).
    ClassResult deleteClass(const QString& code);
    // Deletes the records filed directly in the class (not in its subclasses). Only the user
    // "Administrator" may. Records that other data uses (note lines, customer prices, items of a
    // supplier) are kept and counted in `kept`, with a notice in `message`.
    ClassResult deleteMembers(const QString& code, const QString& operatorName);
    // Moves a class with its subclasses below `target`: the class gets the first free child code
    // of the target, its subclasses are renumbered 01, 02, … in display order, level by level, and
    // every record filed in the subtree follows its class (records under the old code prefix whose
    // class row is missing go to the moved class). All or nothing.
    ClassResult moveClass(const QString& code, const QString& target);
    // Files the records with these keys in the class.
    ClassResult moveRecords(const QStringList& keys, const QString& classCode);

private:
    ClassResult fail(ClassError error, const QString& message) const;
    ClassResult databaseFailure(const char* operation, const std::exception& e) const;
    ClassResult addClass(const QString& parent, const QString& name);
    QString table() const;
    QString code() const;
    QString name() const;

    struct SearchEntry {
        ClassNode node;
        QString upperName, upperPinyin;
    };

    db::Connection& m_connection;
    const ClassListParams& m_params;
    std::optional<QList<SearchEntry>> m_searchIndex;
};

// Whether a class may be dropped on `target`: not the root, not onto itself, one of its
// descendants or its current parent, and the target takes subclasses. (The depth of the moved
// subtree is checked by moveClass.)
bool CanDropClass(const QString& dragged, const QString& target);

// Slot 0 of a filed list's conditions for the selected class. Without subclasses: the records
// filed directly in the class (for the root too); with subclasses: the root gives no condition,
// levels 1 to 4 a prefix match on the class column (an index range), level 5 equality. A
// non-empty `ownerName` restricts the list to that operator's records.
QString ClassFilterCondition(const db::Connection& connection, ClassListKind kind, const QString& classCode,
                             bool includeSubclasses, const QString& ownerName = QString());

// For the transaction that saves a member: locks the class row for reading so that a concurrent
// delete of the class waits, and tells whether the class exists. Throws db::DbError.
bool LockClassForMember(db::Connection& connection, ClassListKind kind, const QString& classCode);
