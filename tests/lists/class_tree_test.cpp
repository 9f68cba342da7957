// The classification tree against a real company database: reading level by level, the tree
// search, the class filter of a list, and every class change with its transaction.
#include "core/db/sql.h"
#include "core/texts.h"
#include "lists/class_tree.h"
#include "support/test_env.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Each test connects to a company database. It runs raw SQL through c() and exec, and reads single
// columns back as string lists so that a whole table can be compared in one assertion.
class ClassTreeTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // The language is chosen before connecting, so root names and message texts are expected
        // in their Chinese form.
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ASSERT_TRUE(connectCompany());
    }
    void TearDown() override { SetDM(nullptr); }

    db::Connection& c() { return dm.dmglobal; }
    void exec(const QString& sql) { c().exec(sql); }
    // Collects the first column of each row as text, in the query's order. A query with no rows
    // gives an empty list.
    QStringList column(const QString& sql)
    {
        QStringList out;
        db::ResultSet rs = c().query(sql);
        while (rs.next())
            out.append(rs.text(0));
        return out;
    }
    // "code=name" of every item class in code order.
    QStringList classes() { return column(QStringLiteral("select concat(ClassificationCode,'=',ClassificationName) from fl order by 1")); }
    // "partnumber@class" of every item in code order.
    QStringList items() { return column(QStringLiteral("select concat(PartNumber,'@',ClassificationCode) from wz order by 1")); }
    // A trailing "+" marks hasChildren, so one list comparison checks both the order and each
    // child flag.
    static QStringList codesOf(const QList<ClassNode>& nodes)
    {
        QStringList out;
        for (const ClassNode& n : nodes)
            out.append(n.code + (n.hasChildren ? QStringLiteral("+") : QString()));
        return out;
    }
};

// A few classes: two top classes with subclasses down to the fifth level, and a row that no
// chain of classes reaches (its parent 0300000000 is missing).
void fillClasses(db::Connection& c)
{
    // The names mix CJK and Latin text for the ordering cases. The 0101 chain reaches the fifth
    // level at 0101010101, which lets the tests check the level limits.
    c.exec(QStringLiteral(
        "insert into fl values ('0100000000','螺丝'),('0101000000','Bolts'),('0102000000','垫片'),"
        "('0101010000','Zinc'),('0101010100','Deep'),('0101010101','Deepest'),"
        "('0200000000','工具'),('0201000000','扳手'),('0203000000','Alpha tools'),('0203010000','Sub'),"
        "('0301000000','Orphan')"));
}

}  // namespace

// The root's code is all zeros and its name comes from the language file. hasChildren is true
// because fillClasses added top classes.
TEST_F(ClassTreeTest, ReadsOneLevelAtATimeInDisplayOrder)
{
    fillClasses(c());
    ClassTree tree(c(), ClassListKind::Items);
    ClassNode root;
    QString error;
    // root reports failure through its return value and fills the error text.
    ASSERT_TRUE(tree.root(&root, &error)) << error.toStdString();
    EXPECT_EQ(root.code, QStringLiteral("0000000000"));
    EXPECT_EQ(root.name, QStringLiteral("全部类别"));
    EXPECT_TRUE(root.hasChildren);

    // The orphan 0301000000 appears in none of these lists, because it is a direct child of none
    // of the listed parents.
    struct Case {
        const char* parent;
        QStringList children;  // in display order, "+" when the child has children
    } cases[] = {
        {"0000000000", {QStringLiteral("0200000000+"), QStringLiteral("0100000000+")}},  // 工具 before 螺丝
        {"0100000000", {QStringLiteral("0101000000+"), QStringLiteral("0102000000")}},
        {"0200000000", {QStringLiteral("0203000000+"), QStringLiteral("0201000000")}},  // Latin before CJK
        {"0101010000", {QStringLiteral("0101010100+")}},
        {"0101010100", {QStringLiteral("0101010101")}},
        {"0101010101", {}},  // fifth level
        {"0102000000", {}},
    };
    // Each call returns only the direct children of one parent. The "+" marks show whether reading
    // one level further down would find rows.
    for (const Case& k : cases) {
        QList<ClassNode> nodes;
        ASSERT_TRUE(tree.children(QLatin1String(k.parent), &nodes, &error)) << error.toStdString();
        EXPECT_EQ(codesOf(nodes), k.children) << k.parent;
    }

    // Suppliers and customers read their own tables.
    c().exec(QStringLiteral("insert into dqfl_cus values ('0500000000','华东')"));
    // Customers read their regions from dqfl_cus and show their own root name. The region added
    // just before the call is listed under the root.
    ClassTree customers(c(), ClassListKind::Customers);
    ASSERT_TRUE(customers.root(&root));
    EXPECT_EQ(root.name, QStringLiteral("全部地区"));
    QList<ClassNode> regions;
    ASSERT_TRUE(customers.children(root.code, &regions));
    EXPECT_EQ(codesOf(regions), QStringList{QStringLiteral("0500000000")});
    // The suppliers' region table has no rows here, so their root has no children even though fl
    // and dqfl_cus have rows.
    ClassTree suppliers(c(), ClassListKind::Suppliers);
    ASSERT_TRUE(suppliers.root(&root));
    EXPECT_FALSE(root.hasChildren);

    // A broken table gives the user's text, not an exception.
    c().exec(QStringLiteral("drop table dqfl"));
    // After dqfl is dropped, the suppliers' root read fails with a non-empty error text, which
    // shows that suppliers read that table.
    EXPECT_FALSE(suppliers.root(&root, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A new class takes the lowest free pair under its parent. The root already has 01 and 02, so the
// new class is 0300000000; the orphan 0301000000 does not occupy 03. Under 0200000000 the pairs 01
// and 03 are taken, so 02 fills the gap. Under the level-4 class 0101010100 the pair 01 is taken,
// so the new class is 0101010102.
TEST_F(ClassTreeTest, NewClassesTakeTheFirstFreeCode)
{
    fillClasses(c());
    ClassTree tree(c(), ClassListKind::Items);
    // The cases run in order on one database, so each sees what the earlier ones added. The
    // sibling case gets 04 only because "gap filled" already took 02.
    struct Case {
        const char* name;
        bool sibling;
        const char* selected;
        ClassError error;
        const char* code;
    } cases[] = {
        {"new top class", false, "0000000000", ClassError::None, "0300000000"},
        {"gap filled", false, "0200000000", ClassError::None, "0202000000"},
        {"sibling", true, "0201000000", ClassError::None, "0204000000"},
        {"under level 4", false, "0101010100", ClassError::None, "0101010102"},
        {"fifth level", false, "0101010101", ClassError::LevelFull, ""},
        {"root sibling", true, "0000000000", ClassError::IsRoot, ""},
        {"no selection", false, "", ClassError::NoSelection, ""},
        {"parent gone", false, "0400000000", ClassError::ClassGone, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // addSibling adds under the parent of the selected class, so the root, which has no
        // parent, is refused with IsRoot.
        const ClassResult r = k.sibling ? tree.addSibling(QLatin1String(k.selected), QString::fromUtf8(k.name))
                                        : tree.addSubclass(QLatin1String(k.selected), QString::fromUtf8(k.name));
        EXPECT_EQ(r.error, k.error);
        EXPECT_EQ(r.code, QLatin1String(k.code));
        // A result is ok exactly when its message is empty, both for additions and for refusals.
        EXPECT_EQ(r.ok(), r.message.isEmpty()) << r.message.toStdString();
    }
    // The name given to addSubclass is stored with the code it received.
    EXPECT_TRUE(classes().contains(QStringLiteral("0202000000=gap filled")));
    // The refusal for an empty selection depends on the list kind: items ask for a class and
    // customers ask for an area.
    EXPECT_EQ(tree.addSubclass(QString()).message, TextByKey(QStringLiteral("PlsSelectClassBeforAdd")));
    EXPECT_EQ(ClassTree(c(), ClassListKind::Customers).addSubclass(QString()).message,
              TextByKey(QStringLiteral("PlsSelectAreaBeforAdd")));

    // All 99 children taken: nothing is added.
    exec(QStringLiteral("insert into fl select concat('04', lpad(seq, 2, '0'), '000000'), 'x' from seq_1_to_99"));
    // The parent row is added after its 99 children, which come from the 1-to-99 sequence table,
    // so every pair from 01 to 99 is already taken.
    exec(QStringLiteral("insert into fl values ('0400000000','full')"));
    const int before = classes().size();
    // With no free pair the call returns MaxChildren, and the class count shows that no row was
    // written.
    const ClassResult full = tree.addSubclass(QStringLiteral("0400000000"));
    EXPECT_EQ(full.error, ClassError::MaxChildren);
    EXPECT_EQ(full.message, TextByKey(QStringLiteral("MaxClassIs99")));
    EXPECT_EQ(classes().size(), before);
}

// Each typed name contains quotes, backslashes, comment markers, LIKE wildcards or a statement
// terminator. Each must be stored exactly as typed and found by search under its own code.
TEST_F(ClassTreeTest, RenameStoresTheTypedTextAndSearchFindsIt)
{
    fillClasses(c());
    ClassTree tree(c(), ClassListKind::Items);
    // What an operator may type, each a name of its own class.
    const QStringList typed = {QStringLiteral("a'b"),  QStringLiteral("c\"d"),  QStringLiteral("e\\f"),
                               QStringLiteral("\\'"),  QStringLiteral("x' --"), QStringLiteral("/*y"),
                               QStringLiteral("#z"),   QStringLiteral("%_"),    QStringLiteral("中'文"),
                               QStringLiteral("\");drop table wz;--")};
    for (const QString& name : typed) {
        // Each name gets a fresh top class, so a search can only succeed by finding that name.
        const ClassResult added = tree.addSubclass(QStringLiteral("0000000000"));
        ASSERT_TRUE(added.ok()) << added.message.toStdString();
        const ClassResult renamed = tree.rename(added.code, name);
        ASSERT_TRUE(renamed.ok()) << renamed.message.toStdString();
        // The code is quoted through db::sql::text, so the stored name is read back for exactly
        // that class.
        EXPECT_EQ(c().scalar(QStringLiteral("select ClassificationName from fl where ClassificationCode=")
                             + db::sql::text(c(), added.code)),
                  name);
        ClassSearchHit hit;
        // Even when the name contains % or _, the search must land on this class and not on one
        // that merely matches a pattern.
        ASSERT_TRUE(tree.search(name, &hit)) << name.toStdString();
        EXPECT_EQ(hit.code, added.code) << name.toStdString();
    }
    // wz must still exist after the name that ends a statement and then drops that table.
    EXPECT_EQ(c().scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema=database()"
                                        " and table_name='wz'")),
              QStringLiteral("1"));
    // Renaming a code that has no row gives ClassGone rather than success.
    EXPECT_EQ(tree.rename(QStringLiteral("9900000000"), QStringLiteral("x")).error, ClassError::ClassGone);
    // A name longer than the column is refused with the user's text; the old name stays.
    const ClassResult tooLong = tree.rename(QStringLiteral("0100000000"), QString(21, u'长'));
    EXPECT_EQ(tooLong.error, ClassError::Database);
    EXPECT_TRUE(tooLong.message.contains(QStringLiteral("ClassificationName"))) << tooLong.message.toStdString();
    EXPECT_TRUE(classes().contains(QStringLiteral("0100000000=螺丝")));
}

// The search matches names or their pinyin initials. When several classes match, a leaf wins.
// hit.path lists the codes from the root down to the hit.
TEST_F(ClassTreeTest, SearchSelectsTheLeafByNameOrPinyinInitials)
{
    fillClasses(c());
    // This leaf under 0200000000 contains the name of 0100000000, which has subclasses. That gives
    // the "leaf wins" case two candidates in different branches.
    exec(QStringLiteral("insert into fl values ('0202000000','螺丝刀')"));
    ClassTree tree(c(), ClassListKind::Items);
    struct Case {
        const char* text;
        const char* code;  // empty: no match
        QStringList path;
    } cases[] = {
        // 螺丝 (with subclasses) and 螺丝刀 (a leaf) both match: the leaf wins.
        {"螺丝", "0202000000", {QStringLiteral("0000000000"), QStringLiteral("0200000000"), QStringLiteral("0202000000")}},
        {"ls", "0202000000", {}},  // pinyin initials of 螺丝, letter case ignored
        {"gj", "0200000000", {QStringLiteral("0000000000"), QStringLiteral("0200000000")}},  // 工具 only, not a leaf
        {"deep", "0101010101", {QStringLiteral("0000000000"), QStringLiteral("0100000000"), QStringLiteral("0101000000"),
                                QStringLiteral("0101010000"), QStringLiteral("0101010100"), QStringLiteral("0101010101")}},
        {"alpha", "0203000000", {}},
        {"orphan", "", {}},  // not in the tree
        {"nothing like it", "", {}},
        {"  ", "", {}},
    };
    for (const Case& k : cases) {
        ClassSearchHit hit;
        QString error;
        // The search returns true exactly when a code is expected. *k.code != 0 tests whether the
        // expected code is non-empty.
        EXPECT_EQ(tree.search(QString::fromUtf8(k.text), &hit, &error), *k.code != 0) << k.text;
        EXPECT_EQ(hit.code, QLatin1String(k.code)) << k.text;
        // An empty path in a case means the path is not checked, not that it is expected to be
        // empty.
        if (!k.path.isEmpty())
            EXPECT_EQ(hit.path, k.path) << k.text;
        // Finding nothing is not an error, so the error text stays empty for every case, including
        // the blank search.
        EXPECT_TRUE(error.isEmpty());
    }
}

// Without subclasses the condition is an equality. With subclasses it is a LIKE on the significant
// prefix: 0101010100 is level 4, so the prefix is 01010101%. A fifth-level class falls back to
// equality, and the root with subclasses needs no code condition at all. An owner is added with
// "and", and its quotes are escaped with a backslash.
TEST_F(ClassTreeTest, ClassFilterWithAndWithoutSubclassesAndOwner)
{
    fillClasses(c());
    // R sits in the root class itself, so it appears only when the root's condition is empty or an
    // equality on the root.
    exec(QStringLiteral("insert into wz (PartNumber, ClassificationCode) values ('R','0000000000'),('A','0100000000'),"
                        "('B','0101000000'),('C','0101010101'),('D','0200000000'),('E','0203010000')"));
    exec(QStringLiteral("insert into customer (CustomerNO, RegionalCode, Owner) values ('K1','0100000000','alice'),"
                        "('K2','0101000000','bob'),('K3','0101000000','alice'),('K4','0000000000','o\"ne')"));
    struct Case {
        ClassListKind kind;
        const char* code;
        bool subclasses;
        const char* owner;
        const char* condition;
        const char* rows;
    } cases[] = {
        {ClassListKind::Items, "0000000000", false, "", "wz.ClassificationCode=\"0000000000\"", "R"},
        {ClassListKind::Items, "0000000000", true, "", "", "A B C D E R"},
        {ClassListKind::Items, "0100000000", false, "", "wz.ClassificationCode=\"0100000000\"", "A"},
        {ClassListKind::Items, "0100000000", true, "", "wz.ClassificationCode like \"01%\"", "A B C"},
        {ClassListKind::Items, "0101000000", true, "", "wz.ClassificationCode like \"0101%\"", "B C"},
        {ClassListKind::Items, "0101010100", true, "", "wz.ClassificationCode like \"01010101%\"", "C"},
        {ClassListKind::Items, "0101010101", true, "", "wz.ClassificationCode=\"0101010101\"", "C"},
        {ClassListKind::Items, "0203000000", true, "", "wz.ClassificationCode like \"0203%\"", "E"},
        {ClassListKind::Customers, "0100000000", true, "alice", "RegionalCode like \"01%\" and Owner=\"alice\"", "K1 K3"},
        {ClassListKind::Customers, "0101000000", false, "bob", "RegionalCode=\"0101000000\" and Owner=\"bob\"", "K2"},
        {ClassListKind::Customers, "0000000000", true, "o\"ne", "Owner=\"o\\\"ne\"", "K4"},
        {ClassListKind::Customers, "0000000000", true, "x\" or \"1\"=\"1", "Owner=\"x\\\" or \\\"1\\\"=\\\"1\"", ""},
    };
    for (const Case& k : cases) {
        // The condition is compared as text and then run, so both its form and the rows it selects
        // are checked.
        const QString condition = ClassFilterCondition(c(), k.kind, QLatin1String(k.code), k.subclasses, QString::fromUtf8(k.owner));
        EXPECT_EQ(condition, QString::fromUtf8(k.condition)) << k.code;
        const bool items = k.kind == ClassListKind::Items;
        // An empty condition means that no where clause is added, which selects every row.
        const QString sql = (items ? QStringLiteral("select PartNumber from wz") : QStringLiteral("select CustomerNO from customer"))
                            + (condition.isEmpty() ? QString() : QString(QStringLiteral(" where ") + condition))
                            + QStringLiteral(" order by 1");
        EXPECT_EQ(column(sql).join(u' '), QString::fromUtf8(k.rows)) << sql.toStdString();
    }

    // On a table of some size the class condition reads the class index, not the table.
    exec(QStringLiteral("insert into wz (PartNumber, ClassificationCode) select concat('N', seq),"
                        " concat(lpad(seq % 90 + 1, 2, '0'), '00000000') from seq_1_to_5000"));
    // ANALYZE TABLE refreshes the statistics that the planner uses to choose an index.
    exec(QStringLiteral("analyze table wz"));
    // Both the equality and the prefix LIKE must use the class index. Sequence values modulo 90
    // spread the 5000 rows over 90 top classes, about 55 each, so one class is a small share of
    // the table.
    for (bool subclasses : {false, true}) {
        db::ResultSet plan = c().query(QStringLiteral("explain select PartNumber from wz where ")
                                       + ClassFilterCondition(c(), ClassListKind::Items, QStringLiteral("0500000000"), subclasses));
        ASSERT_TRUE(plan.next());
        // The key column of the first EXPLAIN row names the index that the query reads.
        EXPECT_EQ(plan.text(plan.fieldIndex(QStringLiteral("key"))), QStringLiteral("idx_wz_class")) << subclasses;
    }
}

// One refusal is tested per reason: empty selection, root, subclasses, members and missing row.
// Each refusal returns the text of its language key.
TEST_F(ClassTreeTest, DeleteRefusesRootSubclassesAndMembers)
{
    fillClasses(c());
    exec(QStringLiteral("insert into wz (PartNumber, ClassificationCode) values ('A','0102000000')"));
    ClassTree tree(c(), ClassListKind::Items);
    struct Case {
        const char* code;
        ClassError error;
        const char* key;
    } cases[] = {
        {"", ClassError::NoSelection, "PlsSelectNodeBeforDelete"},
        {"0000000000", ClassError::IsRoot, "RootCannotBeDelete"},
        {"0100000000", ClassError::HasChildren, "HasChildClass"},
        {"0102000000", ClassError::HasMembers, "ClassCannnotBeDeleteForGoods"},
        {"0900000000", ClassError::ClassGone, "ClassNotFound"},
    };
    // The class list is taken before the cases, so the check after them shows that no refusal
    // changed a row.
    const QStringList before = classes();
    for (const Case& k : cases) {
        const ClassResult r = tree.deleteClass(QLatin1String(k.code));
        EXPECT_EQ(r.error, k.error) << k.code;
        EXPECT_EQ(r.message, TextByKey(QLatin1String(k.key))) << k.code;
        EXPECT_FALSE(r.message.isEmpty());
    }
    EXPECT_EQ(classes(), before);

    // A member saved a moment ago at another workstation counts, whatever the tree showed.
    db::Connection other;
    other.open(company.params());
    // 0201000000 has neither subclasses nor members, so it is deleted.
    EXPECT_TRUE(tree.deleteClass(QStringLiteral("0201000000")).ok());
    other.exec(QStringLiteral("insert into wz (PartNumber, ClassificationCode) values ('W','0101010101')"));
    // Members are counted in the database when the delete is called, so the member inserted
    // through the other connection blocks it.
    EXPECT_EQ(tree.deleteClass(QStringLiteral("0101010101")).error, ClassError::HasMembers);
    EXPECT_FALSE(classes().contains(QStringLiteral("0201000000=扳手")));

    // Regions name their own messages.
    exec(QStringLiteral("insert into dqfl values ('0100000000','华北')"));
    // Supplier S1 sits in region 0100000000, so the refusal uses the suppliers' own members key.
    exec(QStringLiteral("insert into gfdw (SupplierNo, RegionalCode) values ('S1','0100000000')"));
    EXPECT_EQ(ClassTree(c(), ClassListKind::Suppliers).deleteClass(QStringLiteral("0100000000")).message,
              TextByKey(QStringLiteral("AreaCannnotBeDeleteForSupplier")));
}

// A member's save that locks its class (LockClassForMember) and a delete of the class running at
// the same time: the delete waits for the save and then refuses, so the member is not orphaned.
TEST_F(ClassTreeTest, DeleteWaitsForAMemberBeingSavedElsewhere)
{
    fillClasses(c());
    db::Connection other;
    other.open(company.params());
    // The transaction on the other connection stays open until commit, holding the lock that
    // LockClassForMember takes.
    db::Transaction save(other);
    ASSERT_TRUE(LockClassForMember(other, ClassListKind::Items, QStringLiteral("0102000000")));
    other.exec(QStringLiteral("insert into wz (PartNumber, ClassificationCode) values ('NEW','0102000000')"));

    ClassResult result;
    // The delete runs on its own thread because it is expected to block on the lock; on this
    // thread it would wait for a commit that could never come.
    std::thread deleting([&] { result = ClassTree(c(), ClassListKind::Items).deleteClass(QStringLiteral("0102000000")); });
    // The pause gives the delete time to reach the lock before the commit. Without it the commit
    // could come first, and the test would pass without any waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The commit releases the lock and makes NEW visible, so the waiting delete finds a member.
    save.commit();
    deleting.join();
    EXPECT_EQ(result.error, ClassError::HasMembers) << result.message.toStdString();
    EXPECT_TRUE(classes().contains(QStringLiteral("0102000000=垫片")));
    // Locking a class that has no row fails, so a member cannot be saved into a missing class.
    EXPECT_FALSE(LockClassForMember(other, ClassListKind::Items, QStringLiteral("0900000000")));
}

// Only members of the class itself are deleted, so S1 in the subclass stays. A2 is on a sales line
// and A3 has a customer row, so both are kept, A1 is the only one deleted, and the result reports
// count 1 and kept 2.
TEST_F(ClassTreeTest, DeleteMembersKeepsThoseInUseAndSubclassMembers)
{
    fillClasses(c());
    exec(QStringLiteral("insert into wz (PartNumber, ClassificationCode) values ('A1','0100000000'),('A2','0100000000'),"
                        "('A3','0100000000'),('S1','0101000000')"));
    exec(QStringLiteral("insert into xsd (VoucherNO, No, PartNumber, Quantity) values ('N1', 1, 'A2', 1)"));
    exec(QStringLiteral("insert into cus_wz (CustomerNO, PartNumber) values ('K1','A3')"));
    ClassTree tree(c(), ClassListKind::Items);

    // A user other than Administrator is refused with NoRight, and the root class is refused with
    // IsRoot. The item count shows that neither refusal deleted anything.
    EXPECT_EQ(tree.deleteMembers(QStringLiteral("0100000000"), QStringLiteral("alice")).error, ClassError::NoRight);
    EXPECT_EQ(tree.deleteMembers(QStringLiteral("0000000000"), QStringLiteral("Administrator")).error, ClassError::IsRoot);
    EXPECT_EQ(items().size(), 4);

    const ClassResult r = tree.deleteMembers(QStringLiteral("0100000000"), QStringLiteral("Administrator"));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.kept, 2);
    // The kept count is formatted into the message, so the user learns how many members stayed.
    EXPECT_EQ(r.message, FormatText(TextByKey(QStringLiteral("ClassMembersInUseKept")), {QStringLiteral("2")}));
    EXPECT_EQ(items(), (QStringList{QStringLiteral("A2@0100000000"), QStringLiteral("A3@0100000000"),
                                    QStringLiteral("S1@0101000000")}));

    // Customers used by a note are kept too.
    exec(QStringLiteral("insert into customer (CustomerNO, RegionalCode) values ('K1','0000000000'),('K2','0000000000')"));
    // Both customers start in the root and are then moved into the new region 0100000000. The
    // cus_wz row from earlier still refers to K1.
    exec(QStringLiteral("insert into dqfl_cus values ('0100000000','华东')"));
    exec(QStringLiteral("update customer set RegionalCode='0100000000'"));
    // The note refers to K2, so both customers are in use and none is deleted.
    exec(QStringLiteral("insert into xsdhz (VoucherNO, CustomerNO) values ('N1','K2')"));
    const ClassResult customers =
        ClassTree(c(), ClassListKind::Customers).deleteMembers(QStringLiteral("0100000000"), QStringLiteral("Administrator"));
    EXPECT_EQ(customers.count, 0);  // K1 has a price, K2 a note
    EXPECT_EQ(customers.kept, 2);
}

// Deleting the members of a region takes their contacts, accounts and files along: a customer
// given a freed number later must not inherit them. Members kept for their use keep theirs.
TEST_F(ClassTreeTest, DeleteMembersTakesTheirOwnListsAlong)
{
    // For each kind: the class table, the member table, the member key column, and a statement
    // that puts M2 in use.
    struct Case {
        ClassListKind kind;
        const char *classTable, *members, *key, *used;
    };
    // M1 and M2 are in region 0100000000 and M3 is in 0200000000. The same steps run for customers
    // and for suppliers.
    for (const Case& k : {Case{ClassListKind::Customers, "dqfl_cus", "customer", "CustomerNO",
                               "insert into orderhz (VoucherNO, CustomerNO) values ('O1','M2')"},
                          Case{ClassListKind::Suppliers, "dqfl", "gfdw", "SupplierNo",
                               "insert into wz (PartNumber, SupplierNO) values ('P1','M2')"}}) {
        const QString members = QLatin1String(k.members), key = QLatin1String(k.key);
        // The suffix picks the side tables of each kind, such as other_contact_customer or
        // attachments_supplier.
        const QString suffix = k.kind == ClassListKind::Customers ? QStringLiteral("customer") : QStringLiteral("supplier");
        exec(QStringLiteral("insert into %1 values ('0100000000','r')").arg(QLatin1String(k.classTable)));
        exec(QStringLiteral("insert into %1 (%2, RegionalCode) values ('M1','0100000000'),('M2','0100000000'),"
                            "('M3','0200000000')").arg(members, key));
        exec(QLatin1String(k.used));
        // Each member gets one contact, one account and one attachment, so every side table holds
        // all three owners before the delete.
        for (const QString& owner : {QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")}) {
            exec(QStringLiteral("insert into other_contact_%1 (%2, Contact) values ('%3','c')").arg(suffix, key, owner));
            exec(QStringLiteral("insert into other_account_%1 (%2, AccountNo) values ('%3','a')").arg(suffix, key, owner));
            exec(QStringLiteral("insert into attachments_%1 (%2, FileName, FileBody) values ('%3','f','x')").arg(suffix, key, owner));
        }
        const ClassResult r = ClassTree(c(), k.kind).deleteMembers(QStringLiteral("0100000000"), QStringLiteral("Administrator"));
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        // Only M1 is deleted: M2 is in use and M3 belongs to another region.
        EXPECT_EQ(r.count, 1) << k.members;
        for (const QString& table : {QStringLiteral("other_contact_"), QStringLiteral("other_account_"), QStringLiteral("attachments_")}) {
            // The owners are concatenated in key order, so the expected string is the same on
            // every run.
            const QString owners = c().scalar(QStringLiteral("select group_concat(%1 order by %1) from %2%3").arg(key, table, suffix),
                                              QString());
            EXPECT_EQ(owners, QStringLiteral("M2,M3")) << QString(table + suffix).toStdString();  // M2 in use, M3 elsewhere
        }
    }
}

// The example of moving a class: 0200000000 with the children 0201000000 and 0203000000 under
// 0100000000, where 0101000000 exists, becomes 0102000000 with 0102010000 and 0102020000, and
// the records filed in them follow.
TEST_F(ClassTreeTest, MovingAClassRenumbersItsSubtreeAndItsRecordsFollow)
{
    // The target 0100000000 already has 0101000000, so the moved class takes 0102000000. Its
    // children get consecutive pairs: 0201 becomes 010201 and 0203 becomes 010202, closing the gap
    // at 02. The grandchild 0203010000 follows its parent to 0102020100.
    exec(QStringLiteral("insert into fl values ('0100000000','a'),('0101000000','aa'),('0200000000','b'),"
                        "('0201000000','b1'),('0203000000','b3'),('0203010000','b31'),('0300000000','c')"));
    exec(QStringLiteral("insert into wz (PartNumber, ClassificationCode) values ('P0','0200000000'),('P1','0201000000'),"
                        "('P3','0203000000'),('P31','0203010000'),('PX','0205000000'),('Q','0300000000'),('R','0101000000')"));
    ClassTree tree(c(), ClassListKind::Items);
    // The result carries the moved class's new code and an old-to-new pair for each class in the
    // subtree, in code order.
    const ClassResult r = tree.moveClass(QStringLiteral("0200000000"), QStringLiteral("0100000000"));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.code, QStringLiteral("0102000000"));
    const QList<std::pair<QString, QString>> renamed = {
        {QStringLiteral("0200000000"), QStringLiteral("0102000000")},
        {QStringLiteral("0201000000"), QStringLiteral("0102010000")},
        {QStringLiteral("0203000000"), QStringLiteral("0102020000")},
        {QStringLiteral("0203010000"), QStringLiteral("0102020100")},
    };
    EXPECT_EQ(r.renamed, renamed);
    // Five records change: P0, P1, P3, P31 and PX. Q in another class and R already under the
    // target keep their codes.
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(classes(), (QStringList{QStringLiteral("0000000000=全部类别"), QStringLiteral("0100000000=a"),
                                      QStringLiteral("0101000000=aa"), QStringLiteral("0102000000=b"),
                                      QStringLiteral("0102010000=b1"), QStringLiteral("0102020000=b3"),
                                      QStringLiteral("0102020100=b31"), QStringLiteral("0300000000=c")}));
    // PX was filed under a class that has no row: it stays in the moved class.
    EXPECT_EQ(items(), (QStringList{QStringLiteral("P0@0102000000"), QStringLiteral("P1@0102010000"),
                                    QStringLiteral("P31@0102020100"), QStringLiteral("P3@0102020000"),
                                    QStringLiteral("PX@0102000000"), QStringLiteral("Q@0300000000"),
                                    QStringLiteral("R@0101000000")}));

    // Regions move the same way, their customers with them.
    exec(QStringLiteral("insert into dqfl_cus values ('0100000000','华北'),('0200000000','华东'),('0201000000','上海')"));
    exec(QStringLiteral("insert into customer (CustomerNO, RegionalCode) values ('K1','0200000000'),('K2','0201000000'),"
                        "('K3','0100000000')"));
    const ClassResult regions =
        ClassTree(c(), ClassListKind::Customers).moveClass(QStringLiteral("0200000000"), QStringLiteral("0100000000"));
    ASSERT_TRUE(regions.ok()) << regions.message.toStdString();
    // The customers' region 0100000000 has no children, so 0200000000 becomes 0101000000 and
    // 0201000000 becomes 0101010000. K1 and K2 follow their regions.
    EXPECT_EQ(regions.code, QStringLiteral("0101000000"));
    EXPECT_EQ(column(QStringLiteral("select concat(CustomerNO,'@',RegionalCode) from customer order by 1")),
              (QStringList{QStringLiteral("K1@0101000000"), QStringLiteral("K2@0101010000"), QStringLiteral("K3@0100000000")}));
}

// Each refusal returns a message and leaves the class table as it was.
TEST_F(ClassTreeTest, RefusedOrFailedMovesChangeNothing)
{
    fillClasses(c());
    exec(QStringLiteral("insert into wz (PartNumber, ClassificationCode) values ('A','0101000000'),('B','0203010000')"));
    ClassTree tree(c(), ClassListKind::Items);
    const QStringList classesBefore = classes();
    const QStringList itemsBefore = items();
    struct Case {
        const char* code;
        const char* target;
        ClassError error;
    } cases[] = {
        {"0000000000", "0100000000", ClassError::IsRoot},
        {"0100000000", "0100000000", ClassError::BadTarget},
        {"0100000000", "0101010000", ClassError::BadTarget},  // its own subclass
        {"0201000000", "0200000000", ClassError::BadTarget},  // already there
        {"0201000000", "0101010101", ClassError::LevelFull},
        {"0100000000", "0203000000", ClassError::TooDeep},  // five levels below 0100000000 would need seven
        {"0900000000", "0200000000", ClassError::ClassGone},
        {"0201000000", "0500000000", ClassError::ClassGone},
        {"", "0100000000", ClassError::NoSelection},
    };
    // TooDeep: 0100000000 would become level 3 under the level-2 target. Its deepest descendant
    // 0101010101 is four levels below it, which would put that descendant at level 7, beyond the
    // fifth level.
    for (const Case& k : cases) {
        const ClassResult r = tree.moveClass(QLatin1String(k.code), QLatin1String(k.target));
        EXPECT_EQ(r.error, k.error) << k.code << " → " << k.target;
        EXPECT_FALSE(r.message.isEmpty()) << k.code << " → " << k.target;
    }
    EXPECT_EQ(classes(), classesBefore);

    // A move that fails after the class rows were renumbered (the records cannot be updated)
    // leaves classes and records as they were.
    exec(QStringLiteral("create trigger refuse_moves before update on wz for each row"
                        " signal sqlstate '45000' set message_text = 'records locked'"));
    // The trigger rejects every update of wz, so the move fails at the records after the class
    // rows were renumbered.
    const ClassResult failed = tree.moveClass(QStringLiteral("0200000000"), QStringLiteral("0100000000"));
    // The database error comes back as Database and carries the trigger's message text.
    EXPECT_EQ(failed.error, ClassError::Database);
    EXPECT_TRUE(failed.message.contains(QStringLiteral("records locked"))) << failed.message.toStdString();
    // Classes and items match the copies taken before the cases, so the renumbered class rows were
    // rolled back with the failed record update.
    EXPECT_EQ(classes(), classesBefore);
    EXPECT_EQ(items(), itemsBefore);
    // The failure leaves no transaction open on the connection.
    EXPECT_FALSE(c().inTransaction());
}

// Records move into any class with a row, including the root. Keys containing quotes are matched
// exactly.
TEST_F(ClassTreeTest, RecordsMoveIntoAnyClass)
{
    fillClasses(c());
    exec(QStringLiteral("insert into wz (PartNumber, ClassificationCode) values ('A''1','0100000000'),('B\"2','0100000000'),"
                        "('C','0100000000')"));
    ClassTree tree(c(), ClassListKind::Items);
    // count is the number of records that were moved.
    ClassResult r = tree.moveRecords({QStringLiteral("A'1"), QStringLiteral("B\"2")}, QStringLiteral("0000000000"));
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(items(), (QStringList{QStringLiteral("A'1@0000000000"), QStringLiteral("B\"2@0000000000"),
                                    QStringLiteral("C@0100000000")}));
    // A target without a row is refused with ClassGone, and the record keeps its class.
    r = tree.moveRecords({QStringLiteral("C")}, QStringLiteral("0900000000"));
    EXPECT_EQ(r.error, ClassError::ClassGone);
    EXPECT_EQ(items().last(), QStringLiteral("C@0100000000"));
    // An empty record list is refused with NoSelection.
    EXPECT_EQ(tree.moveRecords({}, QStringLiteral("0100000000")).error, ClassError::NoSelection);
}

// An operation started while the connection is inside another transaction is refused with a
// message, and that transaction is left alone.
TEST_F(ClassTreeTest, ChangesRefuseToRunInsideAnotherTransaction)
{
    fillClasses(c());
    // The outer transaction is opened on the same connection that the tree uses.
    db::Transaction outer(c());
    const ClassResult r = ClassTree(c(), ClassListKind::Items).addSubclass(QStringLiteral("0000000000"));
    EXPECT_EQ(r.error, ClassError::Database);
    EXPECT_FALSE(r.message.isEmpty());
    // The refused operation neither commits nor rolls back the outer transaction, so it is still
    // open.
    EXPECT_TRUE(c().inTransaction());
}

// Every message the class tree can give exists in both language files.
TEST_F(ClassTreeTest, EveryMessageKeyIsInBothLanguages)
{
    // These keys are shared by all list kinds. The kind-specific add, children and members keys
    // come from ClassListOf.
    QStringList keys = {QStringLiteral("PlsSelectNodeBeforDelete"), QStringLiteral("RootCannotBeDelete"),
                        QStringLiteral("RootCannotBeMoved"), QStringLiteral("RootHasNoSibling"),
                        QStringLiteral("RootMembersCannotBeDeleted"), QStringLiteral("ClassNotFound"),
                        QStringLiteral("ClassLevelIsFull"), QStringLiteral("ClassCannotMoveThere"),
                        QStringLiteral("ClassTreeTooDeep"), QStringLiteral("ClassMembersInUseKept"),
                        QStringLiteral("MaxClassIs99"), QStringLiteral("NoRightPlsContactAdmin")};
    for (ClassListKind kind : {ClassListKind::Items, ClassListKind::Suppliers, ClassListKind::Customers}) {
        const ClassListParams& p = ClassListOf(kind);
        keys << p.addMessageKey << p.hasChildrenKey << p.hasMembersKey;
    }
    // Each key must give a non-empty text in both languages, so a key missing from either file
    // fails with its language named.
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        testenv::UseLanguage(QLatin1String(language));
        for (const QString& key : keys)
            EXPECT_FALSE(TextByKey(key).isEmpty()) << language << " " << key.toStdString();
    }
}
