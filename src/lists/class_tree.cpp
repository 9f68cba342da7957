/*
 * Keeps the classification trees of three lists (items, suppliers, customers) in their class
 * tables and changes them together with the records filed under each class. Each list is described
 * by a static ClassListParams, chosen by ClassListOf, that names its tables, columns and message
 * keys. ClassTree reads the tree either lazily (the root, then children with a probe for
 * grandchildren) or whole (allClasses). It caches a name and pinyin index for search, which root()
 * and every change discard. Each change runs in one transaction that locks the class row before it
 * touches member rows, the same order LockClassForMember gives a member's save.
 */
#include "lists/class_tree.h"

#include "core/class_codes.h"
#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/texts.h"
#include "lists/item_record.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace {

// The two trailing pair lists name, first, the tables whose rows refer to a member by its key,
// which keeps that member from deletion, and second, the tables of the member's own rows, which
// are deleted with it. Items take their own-row tables from ItemOwnRowTables.
const ClassListParams& itemsParams()
{
    static const ClassListParams p{
        QStringLiteral("fl"),
        QStringLiteral("ClassificationCode"),
        QStringLiteral("ClassificationName"),
        QStringLiteral("wz"),
        QStringLiteral("PartNumber"),
        QStringLiteral("ClassificationCode"),
        QStringLiteral("wz.ClassificationCode"),
        false,
        QStringLiteral("PlsSelectClassBeforAdd"),
        QStringLiteral("HasChildClass"),
        QStringLiteral("ClassCannnotBeDeleteForGoods"),
        {{QStringLiteral("xsd"), QStringLiteral("PartNumber")}, {QStringLiteral("cus_wz"), QStringLiteral("PartNumber")}},
        ItemOwnRowTables(),
    };
    return p;
}

const ClassListParams& suppliersParams()
{
    static const ClassListParams p{
        QStringLiteral("dqfl"),
        QStringLiteral("RegionalCode"),
        QStringLiteral("RegionName"),
        QStringLiteral("gfdw"),
        QStringLiteral("SupplierNo"),
        QStringLiteral("RegionalCode"),
        QStringLiteral("RegionalCode"),
        true,
        QStringLiteral("PlsSelectAreaBeforAdd"),
        QStringLiteral("HasChildArea"),
        QStringLiteral("AreaCannnotBeDeleteForSupplier"),
        {{QStringLiteral("wz"), QStringLiteral("SupplierNO")}},
        {{QStringLiteral("other_contact_supplier"), QStringLiteral("SupplierNo")},
         {QStringLiteral("other_account_supplier"), QStringLiteral("SupplierNo")},
         {QStringLiteral("attachments_supplier"), QStringLiteral("SupplierNo")}},
    };
    return p;
}

const ClassListParams& customersParams()
{
    static const ClassListParams p{
        QStringLiteral("dqfl_cus"),
        QStringLiteral("RegionalCode"),
        QStringLiteral("RegionName"),
        QStringLiteral("customer"),
        QStringLiteral("CustomerNO"),
        QStringLiteral("RegionalCode"),
        QStringLiteral("RegionalCode"),
        true,
        QStringLiteral("PlsSelectAreaBeforAdd"),
        QStringLiteral("HasChildArea"),
        QStringLiteral("AreaCannnotBeDeleteForCustomer"),
        {{QStringLiteral("xsdhz"), QStringLiteral("CustomerNO")},
         {QStringLiteral("cus_wz"), QStringLiteral("CustomerNO")},
         {QStringLiteral("orderhz"), QStringLiteral("CustomerNO")},
         {QStringLiteral("quotationhz"), QStringLiteral("CustomerNO")},
         {QStringLiteral("skdhz"), QStringLiteral("CustomerNO")}},
        {{QStringLiteral("other_contact_customer"), QStringLiteral("CustomerNO")},
         {QStringLiteral("other_account_customer"), QStringLiteral("CustomerNO")},
         {QStringLiteral("attachments_customer"), QStringLiteral("CustomerNO")}},
    };
    return p;
}

// Display order of siblings: by name, then by code so that equal names keep one order.
void sortSiblings(QList<ClassNode>& nodes)
{
    // The stable sort with a code tiebreak keeps two classes both named "Bolts" in code order,
    // whatever order the query returned them in.
    std::stable_sort(nodes.begin(), nodes.end(), [](const ClassNode& a, const ClassNode& b) {
        const int byName = a.name.localeAwareCompare(b.name);
        return byName != 0 ? byName < 0 : a.code < b.code;
    });
}

// addClass compares a failed insert's error code with this value and treats a match as losing a
// free code to another session.
constexpr unsigned int kDuplicateKey = 1062;

}  // namespace

// Any value other than Suppliers or Customers falls back to the items list.
const ClassListParams& ClassListOf(ClassListKind kind)
{
    switch (kind) {
    case ClassListKind::Suppliers:
        return suppliersParams();
    case ClassListKind::Customers:
        return customersParams();
    case ClassListKind::Items:
    default:
        return itemsParams();
    }
}

// The params come from a static table, so every tree of one kind shares the same parameters.
ClassTree::ClassTree(db::Connection& connection, ClassListKind kind)
    : m_connection(connection), m_params(ClassListOf(kind))
{
}

// These helpers quote the list's table and column names on every call, for use inside statements.
QString ClassTree::table() const
{
    return db::sql::identifier(m_params.classTable);
}

QString ClassTree::code() const
{
    return db::sql::identifier(m_params.codeColumn);
}

QString ClassTree::name() const
{
    return db::sql::identifier(m_params.nameColumn);
}

// The result carries only the error and its message; code and counts stay at their defaults.
ClassResult ClassTree::fail(ClassError error, const QString& message) const
{
    ClassResult r;
    r.error = error;
    r.message = message;
    return r;
}

// The user sees the database module's wording of the error when it has one, else the exception's
// own text. The log always gets the raw text together with the operation and the class table.
ClassResult ClassTree::databaseFailure(const char* operation, const std::exception& e) const
{
    ClassResult r;
    r.error = ClassError::Database;
    r.message = TDM::ShowDbError(e);
    if (r.message.isEmpty())
        r.message = QString::fromUtf8(e.what());
    WriteLog(QStringLiteral("ClassTree.") + QLatin1String(operation) + u' ' + m_params.classTable + u' '
             + QString::fromUtf8(e.what()));
    return r;
}

// ---------------------------------------------------------------- reading

namespace {

// Always returns false so that readers can return it directly; `error` may be null when the caller
// only needs the flag.
bool reportReadError(const char* operation, const QString& table, const std::exception& e, QString* error)
{
    WriteLog(QStringLiteral("ClassTree.") + QLatin1String(operation) + u' ' + table + u' ' + QString::fromUtf8(e.what()));
    if (error) {
        *error = TDM::ShowDbError(e);
        if (error->isEmpty())
            *error = QString::fromUtf8(e.what());
    }
    return false;
}

}  // namespace

bool ClassTree::root(ClassNode* node, QString* error)
{
    // Reading the root starts a fresh view of the tree, so a later search rebuilds its index from
    // the current rows.
    m_searchIndex.reset();
    try {
        // The root is the row with the lowest code, whatever its name.
        db::ResultSet rs = m_connection.query(QStringLiteral("select ") + code() + u',' + name() + QStringLiteral(" from ")
                                             + table() + QStringLiteral(" order by ") + code() + QStringLiteral(" limit 1"));
        if (!rs.next()) {
            if (error)
                *error = TextByKey(QStringLiteral("ClassNotFound"));
            return false;
        }
        // Only the name is trimmed; the code is kept exactly as stored, because later statements
        // compare against it.
        node->code = rs.text(0);
        node->name = rs.text(1).trimmed();
        // One probe: does the root have a child at all?
        db::ResultSet probe = m_connection.query(
            QStringLiteral("select 1 from ") + table() + QStringLiteral(" where ") + code() + QStringLiteral(" in ")
            + db::sql::list(m_connection, classcode::ChildCandidates(node->code)) + QStringLiteral(" limit 1"));
        node->hasChildren = probe.next();
        return true;
    } catch (const db::DbError& e) {
        return reportReadError("root", m_params.classTable, e, error);
    }
}

bool ClassTree::children(const QString& parent, QList<ClassNode>* nodes, QString* error)
{
    nodes->clear();
    const QStringList candidates = classcode::ChildCandidates(parent);
    // A code with no possible child codes gets an empty list and success, without any query.
    if (candidates.isEmpty())
        return true;
    try {
        db::ResultSet rs = m_connection.query(QStringLiteral("select ") + code() + u',' + name() + QStringLiteral(" from ")
                                             + table() + QStringLiteral(" where ") + code() + QStringLiteral(" in ")
                                             + db::sql::list(m_connection, candidates));
        // hasChildren starts false here and is set below only for the children the probe finds.
        while (rs.next())
            nodes->append(ClassNode{rs.text(0), rs.text(1).trimmed(), false});

        // Which children have children of their own: per child one probe of the index range of
        // its descendants for the first code that uses the next level. A child's direct children
        // come first in that range, so the probe stops at once when there is one.
        QStringList probes;
        for (const ClassNode& child : std::as_const(*nodes)) {
            if (!classcode::CanHaveChildren(child.code))
                continue;
            const int level = classcode::Level(child.code);
            // The substring starts at level*2+1, so for a child at level 1 the probe reads
            // characters 3 and 4 of each code in the child's range. A hit returns the child's own
            // code as a marker.
            probes.append(QStringLiteral("(select ") + db::sql::text(m_connection, child.code) + QStringLiteral(" from ")
                          + table() + QStringLiteral(" where ") + code() + QStringLiteral(" > ")
                          + db::sql::text(m_connection, child.code) + QStringLiteral(" and ") + code() + QStringLiteral(" <= ")
                          + db::sql::text(m_connection, classcode::UpperBound(child.code)) + QStringLiteral(" and substring(")
                          + code() + u',' + db::sql::number(level * 2 + 1) + QStringLiteral(",2) <> \"00\" limit 1)"));
        }
        if (!probes.isEmpty()) {
            QHash<QString, bool> withChildren;
            // All probes go into one union-all statement, one round trip however many children
            // there are; a child missing from the result has no children.
            db::ResultSet has = m_connection.query(probes.join(QStringLiteral(" union all ")));
            while (has.next())
                withChildren.insert(has.text(0), true);
            for (ClassNode& child : *nodes)
                child.hasChildren = withChildren.contains(child.code);
        }
        sortSiblings(*nodes);
        return true;
    } catch (const db::DbError& e) {
        // The list is cleared again, so a failed probe never leaves rows without their hasChildren
        // flags.
        nodes->clear();
        return reportReadError("children", m_params.classTable, e, error);
    }
}

bool ClassTree::allClasses(QList<ClassNode>* nodes, QString* error)
{
    nodes->clear();
    QList<ClassNode> rows;
    try {
        db::ResultSet rs = m_connection.query(QStringLiteral("select ") + code() + u',' + name() + QStringLiteral(" from ")
                                             + table() + QStringLiteral(" order by ") + code());
        while (rs.next())
            rows.append(ClassNode{rs.text(0), rs.text(1).trimmed(), false});
    } catch (const db::DbError& e) {
        // Unlike children(), a failed read returns before any tree is built, with nodes still
        // empty.
        return reportReadError("allClasses", m_params.classTable, e, error);
    }
    // An empty table gives an empty list and success.
    if (rows.isEmpty())
        return true;

    // The tree as the window shows it: from the first row (the root) through direct children
    // only; rows that no chain of classes reaches are not shown and not searched.
    QHash<QString, QList<int>> childrenOf;
    QHash<QString, int> indexOf;
    for (int i = 0; i < rows.size(); ++i)
        indexOf.insert(rows[i].code, i);
    // Row 0 is the root (the lowest code), so the loop starts at 1. A row whose parent code is not
    // in the table is attached to nothing and never visited.
    for (int i = 1; i < rows.size(); ++i) {
        const QString parent = classcode::Parent(rows[i].code);
        if (!parent.isEmpty() && indexOf.contains(parent))
            childrenOf[parent].append(i);
    }
    // The walk is pre-order: each node is emitted before its sorted children, which gives the
    // window's top-down order. hasChildren counts only rows reachable this way.
    std::function<void(int)> visit = [&](int i) {
        ClassNode node = rows[i];
        const QList<int> kids = childrenOf.value(node.code);
        node.hasChildren = !kids.isEmpty();
        nodes->append(node);
        QList<ClassNode> siblings;
        for (int k : kids)
            siblings.append(rows[k]);
        sortSiblings(siblings);
        for (const ClassNode& s : std::as_const(siblings))
            visit(indexOf.value(s.code));
    };
    visit(0);
    return true;
}

bool ClassTree::search(const QString& text, ClassSearchHit* hit, QString* error)
{
    *hit = ClassSearchHit();
    // Upper-cased text is matched against upper-cased names and pinyin, so case is ignored. Blank
    // text returns false and leaves `error` untouched.
    const QString wanted = text.trimmed().toUpper();
    if (wanted.isEmpty())
        return false;
    // The index lives until root() or a change resets it. A failed build leaves it unset, so the
    // next search tries again.
    if (!m_searchIndex) {
        QList<ClassNode> nodes;
        if (!allClasses(&nodes, error))
            return false;
        QList<SearchEntry> index;
        index.reserve(nodes.size());
        for (const ClassNode& n : std::as_const(nodes))
            index.append(SearchEntry{n, n.name.toUpper(), TDM::GetPinyin(n.name).toUpper()});
        m_searchIndex = std::move(index);
    }
    const QList<SearchEntry>& entries = *m_searchIndex;
    int match = -1;
    int leaf = -1;
    // A leaf is preferred: the loop ends at the first matching leaf, and only when none matches
    // does the first match of any kind win. For "BOLT", a parent "Bolts" at entry 3 and a leaf
    // "Hex bolt" at entry 5 give 5.
    for (int i = 0; i < entries.size() && leaf < 0; ++i) {
        if (!entries[i].upperName.contains(wanted) && !entries[i].upperPinyin.contains(wanted))
            continue;
        if (match < 0)
            match = i;
        if (!entries[i].node.hasChildren)
            leaf = i;
    }
    const int chosen = leaf >= 0 ? leaf : match;
    if (chosen < 0)
        return false;
    hit->code = entries[chosen].node.code;
    // The path from the root: every ancestor code that the tree holds.
    QStringList path{hit->code};
    for (QString p = classcode::Parent(hit->code); !p.isEmpty(); p = classcode::Parent(p))
        path.prepend(p);
    if (!entries.isEmpty() && path.first() != entries.first().node.code)
        path.prepend(entries.first().node.code);
    path.removeDuplicates();
    hit->path = path;
    return true;
}

// ---------------------------------------------------------------- changes

ClassResult ClassTree::addSubclass(const QString& parent, const QString& name)
{
    // An empty parent means nothing is selected; the prompt's key comes from the list's
    // parameters.
    if (parent.isEmpty())
        return fail(ClassError::NoSelection, TextByKey(m_params.addMessageKey));
    return addClass(parent, name);
}

ClassResult ClassTree::addSibling(const QString& code, const QString& name)
{
    if (code.isEmpty())
        return fail(ClassError::NoSelection, TextByKey(m_params.addMessageKey));
    const QString parent = classcode::Parent(code);
    // Only the root has no parent, but an invalid code yields none too; IsValid tells the two
    // errors apart.
    if (parent.isEmpty())
        return fail(classcode::IsValid(code) ? ClassError::IsRoot : ClassError::InvalidCode,
                    TextByKey(QStringLiteral("RootHasNoSibling")));
    return addClass(parent, name);
}

ClassResult ClassTree::addClass(const QString& parent, const QString& newName)
{
    // The index is dropped before the checks, so even a refused add makes the next search reread
    // the rows.
    m_searchIndex.reset();
    const int level = classcode::Level(parent);
    // A level below 0 marks an invalid parent code; a parent at kLevels sits at the deepest level
    // and cannot take children.
    if (level < 0)
        return fail(ClassError::InvalidCode, TextByKey(QStringLiteral("ClassNotFound")));
    if (level >= classcode::kLevels)
        return fail(ClassError::LevelFull, TextByKey(QStringLiteral("ClassLevelIsFull")));
    const QStringList candidates = classcode::ChildCandidates(parent);
    // Another workstation may take the same free code between our look-up and our insert; the
    // primary key refuses the second one, which then looks again.
    for (int attempt = 0;; ++attempt) {
        // After a duplicate-key failure the whole transaction runs again with a fresh look-up, up
        // to four tries in all.
        try {
            db::Transaction tx(m_connection);
            // The parent stays while the child is written (a delete of it elsewhere waits).
            db::ResultSet p = m_connection.query(QStringLiteral("select 1 from ") + table() + QStringLiteral(" where ") + code()
                                                + u'=' + db::sql::text(m_connection, parent) + QStringLiteral(" lock in share mode"));
            // The share lock checks that the parent still exists and makes another session's
            // delete of it wait until this commit.
            if (!p.next())
                return fail(ClassError::ClassGone, TextByKey(QStringLiteral("ClassNotFound")));
            QStringList used;
            db::ResultSet rs = m_connection.query(QStringLiteral("select ") + code() + QStringLiteral(" from ") + table()
                                                 + QStringLiteral(" where ") + code() + QStringLiteral(" in ")
                                                 + db::sql::list(m_connection, candidates));
            while (rs.next())
                used.append(rs.text(0));
            QString free;
            // The free code is the first candidate, in ChildCandidates order, not yet in the
            // table, so gaps left by deletes are filled before later codes.
            for (const QString& c : candidates)
                if (!used.contains(c)) {
                    free = c;
                    break;
                }
            if (free.isEmpty())
                return fail(ClassError::MaxChildren, TextByKey(QStringLiteral("MaxClassIs99")));
            m_connection.exec(QStringLiteral("insert into ") + table() + QStringLiteral(" (") + code() + u',' + name()
                             + QStringLiteral(") values (") + db::sql::text(m_connection, free) + u','
                             + db::sql::text(m_connection, newName) + u')');
            tx.commit();
            ClassResult r;
            r.code = free;
            return r;
        } catch (const db::DbError& e) {
            // Only the duplicate-key error is retried; any other error, or a fourth duplicate,
            // becomes a Database result.
            if (e.code() == kDuplicateKey && attempt < 3)
                continue;
            return databaseFailure("add", e);
        }
    }
}

ClassResult ClassTree::rename(const QString& classCode, const QString& newName)
{
    m_searchIndex.reset();
    if (classCode.isEmpty())
        return fail(ClassError::NoSelection, TextByKey(QStringLiteral("PlsSelectNodeBeforDelete")));
    try {
        db::Transaction tx(m_connection);
        // The row is locked for update before the rename, so a concurrent delete or move of the
        // class must wait, or this rename finds the class gone.
        db::ResultSet rs = m_connection.query(QStringLiteral("select 1 from ") + table() + QStringLiteral(" where ") + code()
                                             + u'=' + db::sql::text(m_connection, classCode) + QStringLiteral(" for update"));
        if (!rs.next())
            return fail(ClassError::ClassGone, TextByKey(QStringLiteral("ClassNotFound")));
        m_connection.exec(QStringLiteral("update ") + table() + QStringLiteral(" set ") + name() + u'='
                         + db::sql::text(m_connection, newName) + QStringLiteral(" where ") + code() + u'='
                         + db::sql::text(m_connection, classCode));
        tx.commit();
        ClassResult r;
        r.code = classCode;
        return r;
    } catch (const db::DbError& e) {
        return databaseFailure("rename", e);
    }
}

ClassResult ClassTree::deleteClass(const QString& classCode)
{
    m_searchIndex.reset();
    if (classCode.isEmpty())
        return fail(ClassError::NoSelection, TextByKey(QStringLiteral("PlsSelectNodeBeforDelete")));
    // The root is refused before any query. Other codes are checked in order: the row exists, its
    // descendant range is empty, it has no members.
    if (classCode == classcode::kRoot)
        return fail(ClassError::IsRoot, TextByKey(QStringLiteral("RootCannotBeDelete")));
    try {
        db::Transaction tx(m_connection);
        const QString c = db::sql::text(m_connection, classCode);
        db::ResultSet row = m_connection.query(QStringLiteral("select 1 from ") + table() + QStringLiteral(" where ") + code()
                                              + u'=' + c + QStringLiteral(" for update"));
        if (!row.next())
            return fail(ClassError::ClassGone, TextByKey(QStringLiteral("ClassNotFound")));
        // The descendant range runs from just above this code up to UpperBound, so any row in it
        // refuses the delete, reachable in the tree or not. An invalid code skips this probe.
        if (classcode::IsValid(classCode)) {
            db::ResultSet below = m_connection.query(
                QStringLiteral("select 1 from ") + table() + QStringLiteral(" where ") + code() + QStringLiteral(" > ") + c
                + QStringLiteral(" and ") + code() + QStringLiteral(" <= ")
                + db::sql::text(m_connection, classcode::UpperBound(classCode)) + QStringLiteral(" limit 1"));
            if (below.next())
                return fail(ClassError::HasChildren, TextByKey(m_params.hasChildrenKey));
        }
        // A locking count: it sees members committed a moment ago and keeps new ones out of the
        // class until this transaction ends.
        const qint64 members =
            m_connection
                .scalar(QStringLiteral("select count(*) from ") + db::sql::identifier(m_params.memberTable)
                        + QStringLiteral(" where ") + db::sql::identifier(m_params.memberClassColumn) + u'=' + c
                        + QStringLiteral(" lock in share mode"),
                        QStringLiteral("0"))
                .toLongLong();
        if (members > 0)
            return fail(ClassError::HasMembers, TextByKey(m_params.hasMembersKey));
        // The delete runs in the same transaction as every check, so the locks taken above still
        // hold when the row goes.
        m_connection.exec(QStringLiteral("delete from ") + table() + QStringLiteral(" where ") + code() + u'=' + c);
        tx.commit();
        ClassResult r;
        r.code = classCode;
        return r;
    } catch (const db::DbError& e) {
        return databaseFailure("delete", e);
    }
}

ClassResult ClassTree::deleteMembers(const QString& classCode, const QString& operatorName)
{
    if (classCode.isEmpty())
        return fail(ClassError::NoSelection, TextByKey(QStringLiteral("PlsSelectNodeBeforDelete")));
    // Only an operator named exactly "Administrator" may delete members; the comparison is
    // case-sensitive.
    if (operatorName != QLatin1String("Administrator"))
        return fail(ClassError::NoRight, TextByKey(QStringLiteral("NoRightPlsContactAdmin")));
    if (classCode == classcode::kRoot)
        return fail(ClassError::IsRoot, TextByKey(QStringLiteral("RootMembersCannotBeDeleted")));
    const QString members = db::sql::identifier(m_params.memberTable);
    const QString classColumn = db::sql::identifier(m_params.memberClassColumn);
    const QString key = db::sql::identifier(m_params.memberKey);
    try {
        db::Transaction tx(m_connection);
        const QString c = db::sql::text(m_connection, classCode);
        // The class row is locked first, as a member's save locks it (LockClassForMember).
        m_connection.query(QStringLiteral("select 1 from ") + table() + QStringLiteral(" where ") + code() + u'=' + c
                          + QStringLiteral(" for update"));
        // `filed` counts every member of the class, used or not, under an update lock, so the
        // count and the deletes below see the same rows.
        const qint64 filed = m_connection
                                 .scalar(QStringLiteral("select count(*) from ") + members + QStringLiteral(" where ")
                                             + classColumn + u'=' + c + QStringLiteral(" for update"),
                                         QStringLiteral("0"))
                                 .toLongLong();
        // The members that go: those of the class that nothing uses.
        QString which = members + u'.' + classColumn + u'=' + c;
        // Each usedBy pair adds a not-exists test, so a member referenced by a row in any of those
        // tables stays.
        for (const auto& [usingTable, usingColumn] : m_params.usedBy)
            which += QStringLiteral(" and not exists (select 1 from ") + db::sql::identifier(usingTable) + QStringLiteral(" u where u.")
                     + db::sql::identifier(usingColumn) + u'=' + members + u'.' + key + u')';
        // Their own lists first, while the members still say which rows are theirs.
        for (const auto& [dependentTable, dependentColumn] : m_params.dependents)
            m_connection.exec(QStringLiteral("delete d from ") + db::sql::identifier(dependentTable) + QStringLiteral(" d join ")
                              + members + QStringLiteral(" on d.") + db::sql::identifier(dependentColumn) + u'=' + members
                              + u'.' + key + QStringLiteral(" where ") + which);
        const qint64 deleted = qint64(m_connection.exec(QStringLiteral("delete from ") + members + QStringLiteral(" where ") + which));
        tx.commit();
        ClassResult r;
        r.code = classCode;
        r.count = deleted;
        // `kept` is what was counted but not deleted: 10 filed and 7 deleted give 3, and the
        // message reports 3.
        r.kept = filed - deleted;
        if (r.kept > 0)
            r.message = FormatText(TextByKey(QStringLiteral("ClassMembersInUseKept")), {QString::number(r.kept)});
        return r;
    } catch (const db::DbError& e) {
        return databaseFailure("deleteMembers", e);
    }
}

// level > 0 excludes both the root and invalid codes. A drop on the class itself, on one of its
// descendants or on its current parent is refused, the last because nothing would change.
bool CanDropClass(const QString& dragged, const QString& target)
{
    const int level = classcode::Level(dragged);
    return level > 0 && classcode::CanHaveChildren(target) && target != dragged
           && !classcode::IsDescendant(dragged, target) && target != classcode::Parent(dragged);
}

ClassResult ClassTree::moveClass(const QString& classCode, const QString& target)
{
    m_searchIndex.reset();
    if (classCode.isEmpty())
        return fail(ClassError::NoSelection, TextByKey(QStringLiteral("PlsSelectNodeBeforDelete")));
    if (classCode == classcode::kRoot)
        return fail(ClassError::IsRoot, TextByKey(QStringLiteral("RootCannotBeMoved")));
    // The checks run in order: root, invalid codes, a target at the deepest level, then the drop
    // rules of CanDropClass, each with its own message.
    if (!classcode::IsValid(classCode) || !classcode::IsValid(target))
        return fail(ClassError::InvalidCode, TextByKey(QStringLiteral("ClassNotFound")));
    if (!classcode::CanHaveChildren(target))
        return fail(ClassError::LevelFull, TextByKey(QStringLiteral("ClassLevelIsFull")));
    if (!CanDropClass(classCode, target))
        return fail(ClassError::BadTarget, TextByKey(QStringLiteral("ClassCannotMoveThere")));

    try {
        db::Transaction tx(m_connection);
        // The target is share-locked, so it cannot be deleted before this commit.
        db::ResultSet t = m_connection.query(QStringLiteral("select 1 from ") + table() + QStringLiteral(" where ") + code()
                                            + u'=' + db::sql::text(m_connection, target) + QStringLiteral(" lock in share mode"));
        if (!t.next())
            return fail(ClassError::ClassGone, TextByKey(QStringLiteral("ClassNotFound")));

        // The subtree, locked: the moved class and every class below it.
        QList<ClassNode> rows;
        // The range from the code itself to UpperBound covers the class and every descendant.
        // Ordering by code puts the moved class first, which the next check needs.
        db::ResultSet rs = m_connection.query(
            QStringLiteral("select ") + code() + u',' + name() + QStringLiteral(" from ") + table() + QStringLiteral(" where ")
            + code() + QStringLiteral(" >= ") + db::sql::text(m_connection, classCode) + QStringLiteral(" and ") + code()
            + QStringLiteral(" <= ") + db::sql::text(m_connection, classcode::UpperBound(classCode)) + QStringLiteral(" order by ")
            + code() + QStringLiteral(" for update"));
        while (rs.next())
            rows.append(ClassNode{rs.text(0), rs.text(1).trimmed(), false});
        // If the first row is not the class itself, the class was deleted and at most stray rows
        // of its range remain.
        if (rows.isEmpty() || rows.first().code != classCode)
            return fail(ClassError::ClassGone, TextByKey(QStringLiteral("ClassNotFound")));

        // The reachable subtree in display order, and how deep it goes below the moved class.
        QHash<QString, QList<ClassNode>> childrenOf;
        QHash<QString, bool> present;
        for (const ClassNode& r : std::as_const(rows))
            present.insert(r.code, true);
        for (const ClassNode& r : std::as_const(rows)) {
            const QString p = classcode::Parent(r.code);
            // Only rows whose parent is also in the range are linked, and the moved class is never
            // linked as a child. Rows that no chain reaches are therefore left out of the
            // renumbering.
            if (r.code != classCode && present.contains(p))
                childrenOf[p].append(r);
        }
        for (auto it = childrenOf.begin(); it != childrenOf.end(); ++it)
            sortSiblings(it.value());
        std::function<int(const QString&)> depth = [&](const QString& c) {
            int d = 0;
            for (const ClassNode& child : childrenOf.value(c))
                d = std::max(d, 1 + depth(child.code));
            return d;
        };
        // The new depth is the target's level, plus one for the moved class, plus the subtree's
        // depth below it. A level-2 target and a subtree one level deep need 4, which must not
        // exceed kLevels.
        if (classcode::Level(target) + 1 + depth(classCode) > classcode::kLevels)
            return fail(ClassError::TooDeep, TextByKey(QStringLiteral("ClassTreeTooDeep")));

        // The first child code of the target that is free together with its whole range, so that
        // no stray row below it can collide with the renumbered subtree.
        const QStringList candidates = classcode::ChildCandidates(target);
        QStringList used;
        db::ResultSet u = m_connection.query(QStringLiteral("select ") + code() + QStringLiteral(" from ") + table()
                                            + QStringLiteral(" where ") + code() + QStringLiteral(" in ")
                                            + db::sql::list(m_connection, candidates));
        while (u.next())
            used.append(u.text(0));
        QString newCode;
        // Each candidate not in use is also probed over its whole range, and the first one with no
        // row at all is taken.
        for (const QString& c : candidates) {
            if (used.contains(c))
                continue;
            db::ResultSet stray = m_connection.query(
                QStringLiteral("select 1 from ") + table() + QStringLiteral(" where ") + code() + QStringLiteral(" >= ")
                + db::sql::text(m_connection, c) + QStringLiteral(" and ") + code() + QStringLiteral(" <= ")
                + db::sql::text(m_connection, classcode::UpperBound(c)) + QStringLiteral(" limit 1"));
            if (!stray.next()) {
                newCode = c;
                break;
            }
        }
        if (newCode.isEmpty())
            return fail(ClassError::MaxChildren, TextByKey(QStringLiteral("MaxClassIs99")));

        // Old code → new code, depth first: children numbered 01, 02, … in display order.
        QList<std::pair<QString, QString>> renamed;
        // Renumbering runs depth first: the moved class takes newCode, and its children, in
        // display order, take Child(newCode, 1), Child(newCode, 2) and so on, down to every level.
        std::function<void(const QString&, const QString&)> renumber = [&](const QString& oldCode, const QString& to) {
            renamed.append({oldCode, to});
            int n = 0;
            for (const ClassNode& child : childrenOf.value(oldCode))
                renumber(child.code, classcode::Child(to, ++n));
        };
        renumber(classCode, newCode);
        // Sorting by old code gives the case list and the in-list a fixed order.
        std::sort(renamed.begin(), renamed.end());

        QString cases;
        QStringList olds;
        for (const auto& [from, to] : std::as_const(renamed)) {
            cases += QStringLiteral(" when ") + db::sql::text(m_connection, from) + QStringLiteral(" then ")
                     + db::sql::text(m_connection, to);
            olds.append(from);
        }
        // One update maps every old code to its new one through a case expression; the in-list
        // limits it to the old codes, so no other row is touched.
        m_connection.exec(QStringLiteral("update ") + table() + QStringLiteral(" set ") + code() + QStringLiteral(" = case ")
                         + code() + cases + QStringLiteral(" end where ") + code() + QStringLiteral(" in ")
                         + db::sql::list(m_connection, olds));

        // The records follow their classes; a record under the old prefix whose class row is
        // missing goes to the moved class, so nothing is left behind in the freed code range.
        const QString memberColumn = db::sql::identifier(m_params.memberClassColumn);
        // Members whose class code starts with the old prefix get the mapped code, or newCode when
        // their code has no mapping. The prefix is matched literally, and `moved` is the update's
        // result.
        const qint64 moved = qint64(m_connection.exec(
            QStringLiteral("update ") + db::sql::identifier(m_params.memberTable) + QStringLiteral(" set ") + memberColumn
            + QStringLiteral(" = case ") + memberColumn + cases + QStringLiteral(" else ") + db::sql::text(m_connection, newCode)
            + QStringLiteral(" end where ") + memberColumn + QStringLiteral(" like ")
            + db::sql::like(&m_connection, classcode::Prefix(classCode), db::sql::LikeShape::StartsWith,
                            db::sql::Wildcards::Literal)));
        tx.commit();

        ClassResult r;
        r.code = newCode;
        r.renamed = renamed;
        r.count = moved;
        return r;
    } catch (const db::DbError& e) {
        return databaseFailure("move", e);
    }
}

ClassResult ClassTree::moveRecords(const QStringList& keys, const QString& classCode)
{
    // An empty key list or target class means there is nothing to move; the prompt is the list's
    // add message.
    if (keys.isEmpty() || classCode.isEmpty())
        return fail(ClassError::NoSelection, TextByKey(m_params.addMessageKey));
    try {
        db::Transaction tx(m_connection);
        // The target is share-locked, so it cannot be deleted while records move into it.
        db::ResultSet t = m_connection.query(QStringLiteral("select 1 from ") + table() + QStringLiteral(" where ") + code()
                                            + u'=' + db::sql::text(m_connection, classCode) + QStringLiteral(" lock in share mode"));
        if (!t.next())
            return fail(ClassError::ClassGone, TextByKey(QStringLiteral("ClassNotFound")));
        // All keys move in one update. The search index is kept, because no class row changes.
        const qint64 moved = qint64(m_connection.exec(
            QStringLiteral("update ") + db::sql::identifier(m_params.memberTable) + QStringLiteral(" set ")
            + db::sql::identifier(m_params.memberClassColumn) + u'=' + db::sql::text(m_connection, classCode)
            + QStringLiteral(" where ") + db::sql::identifier(m_params.memberKey) + QStringLiteral(" in ")
            + db::sql::list(m_connection, keys)));
        tx.commit();
        ClassResult r;
        r.code = classCode;
        r.count = moved;
        return r;
    } catch (const db::DbError& e) {
        return databaseFailure("moveRecords", e);
    }
}

// ---------------------------------------------------------------- filter and member saves

QString ClassFilterCondition(const db::Connection& connection, ClassListKind kind, const QString& classCode,
                             bool includeSubclasses, const QString& ownerName)
{
    const ClassListParams& p = ClassListOf(kind);
    QString condition;
    const int level = classcode::Level(classCode);
    // Equality is used when subclasses are not wanted, when the code is invalid, or at the deepest
    // level, where none can exist. Otherwise a class below the root matches by literal code
    // prefix, and the root (level 0) adds no class condition at all, so every record passes.
    if (!includeSubclasses || level < 0 || level == classcode::kLevels)
        condition = p.filterColumn + u'=' + db::sql::text(connection, classCode);
    else if (level > 0)
        condition = p.filterColumn + QStringLiteral(" like ")
                    + db::sql::like(&connection, classcode::Prefix(classCode), db::sql::LikeShape::StartsWith,
                                    db::sql::Wildcards::Literal);
    // An owner restriction is joined with "and"; for the root with subclasses and no owner, the
    // result is empty.
    if (!ownerName.isEmpty()) {
        const QString owner = QStringLiteral("Owner=") + db::sql::text(connection, ownerName);
        condition = condition.isEmpty() ? owner : QString(condition + QStringLiteral(" and ") + owner);
    }
    return condition;
}

// The share lock holds only until the caller's transaction ends, so a member save calls this
// inside its transaction. The result is false when the class row is gone.
bool LockClassForMember(db::Connection& connection, ClassListKind kind, const QString& classCode)
{
    const ClassListParams& p = ClassListOf(kind);
    db::ResultSet rs = connection.query(QStringLiteral("select 1 from ") + db::sql::identifier(p.classTable)
                                        + QStringLiteral(" where ") + db::sql::identifier(p.codeColumn) + u'='
                                        + db::sql::text(connection, classCode) + QStringLiteral(" lock in share mode"));
    return rs.next();
}
