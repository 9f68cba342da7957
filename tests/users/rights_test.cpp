// Rights of the current operator, password hashing and the operator rows with their
// administrator rules.
#include "core/rec_user.h"
#include "users/operator_store.h"
#include "users/password_hash.h"
#include "users_fixture.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <vector>

// ---------------------------------------------------------------- passwords at rest

TEST(PasswordHash, StoredFormIsSelfDescribingAndSalted)
{
    const QString a = MakeStoredPassword(QStringLiteral("Geheim 密码"));
    const QString b = MakeStoredPassword(QStringLiteral("Geheim 密码"));
    // The expected form is the scheme, the current iteration count and two base64 fields of 22 and
    // 43 characters without '=' padding, all separated by '$'.
    const QRegularExpression form(QStringLiteral("^pbkdf2-sha256\\$%1\\$[A-Za-z0-9+/]{22}\\$[A-Za-z0-9+/]{43}$").arg(kPasswordIterations));
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    // The same password hashed twice gives different texts, which shows that each call draws a new
    // salt.
    EXPECT_NE(a, b) << "every hash has its own salt";
    EXPECT_FALSE(a.contains(QStringLiteral("Geheim")));
    // An empty password maps to an empty stored text and not to a hash of the empty string.
    EXPECT_EQ(MakeStoredPassword(QString()), QString()) << "no password is stored as none";

    // rehash starts as true so that the check below shows CheckPassword actively clearing it for a
    // hash that is already current.
    bool rehash = true;
    EXPECT_TRUE(CheckPassword(QStringLiteral("Geheim 密码"), b, &rehash));
    EXPECT_FALSE(rehash) << "a hash with the current iterations stays";
}

TEST(PasswordHash, CheckPasswordAgainstEveryKindOfStoredText)
{
    // 1000 iterations is below kPasswordIterations, which is why the right password against this
    // hash expects rehash to be true.
    const QString fast = HashPassword(QStringLiteral("s3cret"), 1000);  // an older, weaker hash
    QString tampered = fast;
    // Only one character near the end of the hash field is changed, and always to a different
    // letter, so the text keeps its form and stays Hash while the comparison must fail.
    tampered[tampered.size() - 2] = tampered.at(tampered.size() - 2) == u'A' ? u'B' : u'A';
    // section(u'$', 2) keeps everything from the third field onward, so this has the same salt and
    // hash as fast with a huge iteration count. The case expects it to be judged Malformed instead
    // of being computed.
    const QString greedy = QStringLiteral("pbkdf2-sha256$2000000000$") + fast.section(u'$', 2);
    struct Case {
        const char* what;
        QString typed;
        QString stored;
        StoredPasswordKind kind;
        bool match;
        bool rehash;
    } cases[] = {
        {"empty stored, empty typed", {}, {}, StoredPasswordKind::Empty, true, false},
        {"empty stored, something typed", "x", {}, StoredPasswordKind::Empty, false, false},
        {"hash, right password", "s3cret", fast, StoredPasswordKind::Hash, true, true},
        {"hash, letter case differs", "S3cret", fast, StoredPasswordKind::Hash, false, false},
        {"hash, empty typed", {}, fast, StoredPasswordKind::Hash, false, false},
        {"hash, one character changed", "s3cret", tampered, StoredPasswordKind::Hash, false, false},
        {"plain text, right password", "old pass", "old pass", StoredPasswordKind::PlainText, true, true},
        {"plain text, letter case differs", "OLD PASS", "old pass", StoredPasswordKind::PlainText, false, false},
        {"plain text, prefix only", "old", "old pass", StoredPasswordKind::PlainText, false, false},
        {"scheme without parts", "x", "pbkdf2-sha256$x", StoredPasswordKind::Malformed, false, false},
        {"absurd iterations", "s3cret", greedy, StoredPasswordKind::Malformed, false, false},
        {"bad base64", "x", "pbkdf2-sha256$1000$!!!!$!!!!", StoredPasswordKind::Malformed, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KindOfStoredPassword(c.stored), c.kind);
        // rehash starts at the opposite of the expected value, so every case proves that
        // CheckPassword writes the flag, including when it writes false.
        bool rehash = !c.rehash;
        EXPECT_EQ(CheckPassword(c.typed, c.stored, &rehash), c.match);
        EXPECT_EQ(rehash, c.rehash);
    }
}

// ---------------------------------------------------------------- rights of the current operator

TEST(Administrator, NameComparisons)
{
    // exact, anyCase and row are the expected answers of the three functions, in call order. Only
    // the row check accepts blanks around the name, and none of them accepts a prefix or an
    // extension of the name.
    struct Case { const char* name; bool exact, anyCase, row; } cases[] = {
        {"Administrator", true, true, true},
        {"administrator", false, true, true},
        {"ADMINISTRATOR", false, true, true},
        {" Administrator ", false, false, true},
        {"Admin", false, false, false},
        {"Administrators", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(IsAdministrator(name), c.exact);
        EXPECT_EQ(IsAdministratorIgnoringCase(name), c.anyCase);
        EXPECT_EQ(IsAdministratorRow(name), c.row);
    }
}

// Each function of the main window opens with its own right (or either of a write and read right)
// and with no other; functions without a right of their own are open to everybody.
TEST(ActionRights, EachFunctionOfTheMainWindowNeedsItsRight)
{
    // Each case lists, as pointers to bool members, the rights that each open the action on their
    // own. For the master-data windows these are a write and a read right.
    struct Case { const char* action; std::vector<bool RecUSER::*> enough; } cases[] = {
        {"gfdw", {&RecUSER::SupplierInfo, &RecUSER::SupplierInfoRead}},
        {"customer", {&RecUSER::CustomerInfo, &RecUSER::CustomerInfoRead}},
        {"bmyg", {&RecUSER::DepAndStaffMaintenance, &RecUSER::DepAndStaffMaintenanceRead}},
        {"wzwf", {&RecUSER::GoodsInfo, &RecUSER::GoodsInfoRead}},
        {"xsckd", {&RecUSER::DraftSellingBill}},
        {"xsckdgl", {&RecUSER::SellingBillManagement}},
        {"setup", {&RecUSER::SystemSetup}},
        {"xsckmx", {&RecUSER::SellingDetail}},
        {"xsckhz", {&RecUSER::SellingSummary}},
        {"xskfwzhz", {&RecUSER::CusSaleTotal}},
        {"xsckflhz", {&RecUSER::xsckflhz}},
    };
    // all ends up with every right column set, through RightFlag, and serves as the base for the
    // all-but checks below.
    RecUSER all;
    for (const QString& column : RightColumns())
        *RightFlag(all, column) = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const QString action = QString::fromLatin1(c.action);
        // A default-constructed RecUSER has no flags set and must open none of the listed actions.
        EXPECT_FALSE(ActionGranted(action, RecUSER{}));
        for (bool RecUSER::*flag : c.enough) {
            RecUSER one;
            one.*flag = true;
            EXPECT_TRUE(ActionGranted(action, one));
            // allBut clears only the rights listed for this action, so any success would come from
            // some unrelated right.
            RecUSER allBut = all;
            for (bool RecUSER::*other : c.enough)
                allBut.*other = false;
            EXPECT_FALSE(ActionGranted(action, allBut)) << "no other right opens it";
        }
    }
    // Actions without a right of their own, including the empty name, are granted with no flags at
    // all.
    for (const char* open : {"Logout", "exitsystem", "AdjustDateTime", "optinfo", "About", ""})
        EXPECT_TRUE(ActionGranted(QString::fromLatin1(open), RecUSER{})) << open;

    // The online users: the administrator by name in any letter case, whatever his flags.
    RecUSER admin;
    // admin has no flags set, so only the name decides. The three spellings cover exact, upper and
    // lower case.
    for (const char* name : {"Administrator", "ADMINISTRATOR", "administrator"}) {
        admin.UserName = QString::fromLatin1(name);
        EXPECT_TRUE(ActionGranted(QStringLiteral("usermanagement"), admin)) << name;
    }
    // Every flag is set but the name only starts like the administrator's, and usermanagement is
    // still refused, so flags never stand in for the name.
    all.UserName = QStringLiteral("Admin");
    EXPECT_FALSE(ActionGranted(QStringLiteral("usermanagement"), all));

    // The master-data windows open with either their write or their read right.
    RecUSER reader;
    // One read right and one write right of different windows: each opens only its own window, and
    // the other two master-data windows stay closed.
    reader.GoodsInfoRead = true;
    reader.SupplierInfo = true;
    EXPECT_TRUE(ActionGranted(QStringLiteral("wzwf"), reader));
    EXPECT_TRUE(ActionGranted(QStringLiteral("gfdw"), reader));
    EXPECT_FALSE(ActionGranted(QStringLiteral("customer"), reader));
    EXPECT_FALSE(ActionGranted(QStringLiteral("bmyg"), reader));
}

using Rights = UsersDatabase;

TEST_F(Rights, AssignRightCopiesTheFlagsAndBuildsTheRightHash)
{
    // Every right column set in a pattern: each flag must land in its own field.
    QMap<QString, int> flags;
    // Every third right column, counting from index 0, is set, for example indices 0, 3 and 6, so
    // a flag copied into a neighbouring field would show up as a mismatch.
    for (int i = 0; i < RightColumns().size(); ++i)
        flags.insert(RightColumns().at(i), i % 3 == 0 ? 1 : 0);
    // The four window pairs are then set by hand. In the expected values below, each window's
    // number equals how many of its pair's two flags are set: items 1, suppliers 1, customers 0
    // and departments 2.
    flags[QStringLiteral("GoodsInfo")] = 0;
    flags[QStringLiteral("GoodsInfoRead")] = 1;  // items: 1
    flags[QStringLiteral("SupplierInfo")] = 1;
    flags[QStringLiteral("SupplierInfoRead")] = 0;  // suppliers: 1
    flags[QStringLiteral("CustomerInfo")] = 0;
    flags[QStringLiteral("CustomerInfoRead")] = 0;  // customers: 0
    flags[QStringLiteral("DepAndStaffMaintenance")] = 1;
    flags[QStringLiteral("DepAndStaffMaintenanceRead")] = 1;  // departments: 2
    for (const char* storedOnly : {"Measurement", "OperatingLog", "LogManage"})
        flags[QString::fromLatin1(storedOnly)] = 1;
    const int id = addOperator(QStringLiteral("pattern"), QString(), flags);

    // Before any login, no hash entries exist.
    EXPECT_TRUE(RightHashIsEmpty()) << "nobody has logged in yet";
    // The spy is attached before AssignRight, so it counts exactly the emissions that call causes.
    QSignalSpy changed(&RightsNotifier::instance(), &RightsNotifier::rightsChanged);
    // The row is read straight from the user table so that AssignRight gets the same kind of
    // result set the login code would pass it.
    db::ResultSet rs = dm.dmglobal.query(QStringLiteral("select * from user where ID=%1").arg(id));
    ASSERT_TRUE(rs.next());
    AssignRight(rs);
    // One AssignRight emits rightsChanged exactly once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(RightHashIsEmpty());

    RecUSER& user = CurrentUser();
    for (const QString& column : RightColumns()) {
        SCOPED_TRACE(column.toStdString());
        const bool storedOnly = column == QLatin1String("Measurement") || column == QLatin1String("OperatingLog")
                                || column == QLatin1String("LogManage");
        // Each right field must equal its own column in the row, except the stored-only columns,
        // which always read false.
        EXPECT_EQ(*RightFlag(user, column), storedOnly ? false : flags.value(column) != 0);
    }
    // A window that has no right pair, and the empty name, both read -1, which keeps them apart
    // from the 0 of a pair with no flag set.
    const struct { const char* window; int value; } hash[] = {
        {"TFrmwz", 1}, {"TFrmGfdw", 1}, {"TFrmCustomer", 0}, {"TFrmBmYg", 2}, {"TFrmSale", -1}, {"", -1},
    };
    for (const auto& h : hash)
        EXPECT_EQ(RightHashValue(QString::fromLatin1(h.window)), h.value) << h.window;
}

TEST_F(Rights, CheckRightTellsTheUserOnlyWhenTheFlagIsMissing)
{
    // With the flag present, CheckRight returns true and shows no message.
    EXPECT_TRUE(CheckRight(true));
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(CheckRight(false));
    // With the flag missing, it returns false and shows exactly one message, the one msg forms
    // from those two keys.
    EXPECT_EQ(shown(), QStringList{msg("MTInformation", "NoRightPlsContactAdmin")});
}

// ---------------------------------------------------------------- operator rows

namespace {

// Builds a new operator row with its default ID, marked as having a changed password. An empty
// password gives an empty stored text, as the hashing test shows.
OperatorRow newOperator(const QString& name, const QString& password)
{
    OperatorRow row;
    row.UserName = name;
    row.PasswordChanged = true;
    row.NewStoredPassword = MakeStoredPassword(password);
    return row;
}

}  // namespace

using OperatorStore = UsersDatabase;

TEST_F(OperatorStore, OnlyTheAdministratorChangesOperators)
{
    const int clerk = addOperator(QStringLiteral("clerk"), MakeStoredPassword(QStringLiteral("pw")), {{"GoodsInfo", 1}});
    const int other = addOperator(QStringLiteral("other"), QString());
    const QString noRight = TextByKey(QStringLiteral("NoRightPlsContactAdmin"));

    // Before any login, as an ordinary operator, and as the administrator row stored under
    // another letter case: that is not the administrator of the operator window.
    const struct { const char* name; const char* password; int rowsSeen; } whos[] = {
        {"", "", 0}, {"clerk", "pw", 1}, {"administrator", "", 1},
    };
    for (const auto& who : whos) {
        SCOPED_TRACE(who.name);
        // The login keeps the name as stored, so the row itself holds the other letter case.
        if (QLatin1String(who.name) == QLatin1String("administrator"))
            company.connection().exec(QStringLiteral("update user set UserName=\"administrator\" where ID=1"));
        // An empty name means no login, which tests the state before anyone has signed in.
        if (*who.name)
            loginAs(QString::fromLatin1(who.name), QString::fromLatin1(who.password));
        QString error;
        OperatorRow row = newOperator(QStringLiteral("intruder"), QStringLiteral("x"));
        EXPECT_FALSE(SaveOperator(dm, row, &error));
        EXPECT_EQ(error, noRight);
        OperatorRow own;
        // Before any login the current ID is not above 0, so the clerk's row stands in as the row
        // to overwrite.
        own.ID = CurrentUser().ID > 0 ? CurrentUser().ID : clerk;
        own.UserName = QString::fromLatin1(who.name);
        own.HasPassword = true;
        SelectAllRights(own, true);
        // SelectAllRights on his own row is refused too, so no operator can raise his own rights.
        EXPECT_FALSE(SaveOperator(dm, own, &error)) << "not even his own rights";
        EXPECT_FALSE(DeleteOperator(dm, other, &error));
        EXPECT_EQ(error, noRight);
        // A refused password change returns Failed and sets the no-right text, the same as the
        // refused save and delete.
        EXPECT_EQ(SetOperatorPassword(dm, other, QString(), QStringLiteral("taken"), &error), PasswordCheck::Failed);
        EXPECT_EQ(error, noRight);
        QList<OperatorRow> rows;
        // LoadOperators itself succeeds for everyone and only narrows the rows it returns.
        ASSERT_TRUE(LoadOperators(dm, &rows, &error));
        EXPECT_EQ(rows.size(), who.rowsSeen) << "an operator sees his own row only";
    }
    loginAs(QStringLiteral("clerk"), QStringLiteral("pw"));
    // After all three attempts nothing has changed: there are still three rows, the other operator
    // still has an empty password, the clerk has not gained SystemSetup and the administrator row
    // keeps it.
    EXPECT_EQ(operatorCount(), 3);
    EXPECT_EQ(stored(QStringLiteral("PassWord"), other), QString());
    EXPECT_EQ(flagOf(QStringLiteral("SystemSetup"), clerk), 0);
    EXPECT_EQ(flagOf(QStringLiteral("SystemSetup"), 1), 1);

    // His own password he may change, knowing the old one.
    QString error;
    // The old password is compared with letter case, so "PW" for "pw" returns Wrong together with
    // the incorrect-old-password text.
    EXPECT_EQ(SetOperatorPassword(dm, clerk, QStringLiteral("PW"), QStringLiteral("new"), &error), PasswordCheck::Wrong);
    EXPECT_EQ(error, TextByKey(QStringLiteral("incorrectOldPassword")));
    // With the right old password the change succeeds, and the new password is stored as text that
    // CheckPassword accepts.
    EXPECT_EQ(SetOperatorPassword(dm, clerk, QStringLiteral("pw"), QStringLiteral("new"), &error), PasswordCheck::Match);
    EXPECT_TRUE(CheckPassword(QStringLiteral("new"), stored(QStringLiteral("PassWord"), clerk)));
}

TEST_F(OperatorStore, TheAdministratorRowCanBeNeitherDeletedNorRenamed)
{
    loginAs(QStringLiteral("Administrator"));
    ASSERT_TRUE(CurrentUserIsAdministrator());
    QString error;
    // Deleting row 1 is refused even by the administrator, with its own message instead of the
    // no-right one.
    EXPECT_FALSE(DeleteOperator(dm, 1, &error));
    EXPECT_EQ(error, TextByKey(QStringLiteral("AdminCannotBeDeleted")));

    OperatorRow admin;
    admin.ID = 1;
    admin.PasswordChanged = true;
    admin.NewStoredPassword = MakeStoredPassword(QStringLiteral("adm"));
    // Each name is refused: one unrelated, one the same name in lower case, one a prefix. All give
    // the rename message, so letter case counts here.
    for (const char* name : {"Boss", "administrator", "Admin"}) {
        admin.UserName = QString::fromLatin1(name);
        EXPECT_FALSE(SaveOperator(dm, admin, &error)) << name;
        EXPECT_EQ(error, TextByKey(QStringLiteral("AdminCannotBeRenamed")));
    }
    // The name and the empty password of row 1 both survive, although the refused save also
    // carried a new password.
    EXPECT_EQ(stored(QStringLiteral("UserName"), 1), QStringLiteral("Administrator"));
    EXPECT_EQ(stored(QStringLiteral("PassWord"), 1), QString()) << "a refused save changes nothing";

    // Under its own name (blanks around are dropped) it saves.
    admin.UserName = QStringLiteral(" Administrator ");
    // The blanks are trimmed before comparing, so this counts as the exact name. The trimmed name
    // is what gets stored.
    ASSERT_TRUE(SaveOperator(dm, admin, &error)) << error.toStdString();
    EXPECT_EQ(stored(QStringLiteral("UserName"), 1), QStringLiteral("Administrator"));

    // A row that is the administrator in another letter case or with blanks is protected too.
    dm.dmglobal.exec(QStringLiteral("update user set UserName=\" ADMINISTRATOR\" where ID=1"));
    const int clerk = addOperator(QStringLiteral("clerk"), QString());
    EXPECT_FALSE(DeleteOperator(dm, 1, &error));
    EXPECT_TRUE(DeleteOperator(dm, clerk, &error)) << error.toStdString();
    // Only the administrator row remains after the clerk's delete.
    EXPECT_EQ(operatorCount(), 1);
}

TEST_F(OperatorStore, SaveNeedsANameAndAPassword)
{
    loginAs(QStringLiteral("Administrator"));
    struct Case { const char* what; OperatorRow row; const char* key; } cases[] = {
        {"blank name", newOperator(QStringLiteral("   "), QStringLiteral("x")), "NameEmpty"},
        {"no password", newOperator(QStringLiteral("nopass"), QString()), "shouldsetpasswd"},
        {"plain text offered as stored password", [] {
             // The lambda starts from a row with no password and then puts plain text where a
             // stored hash belongs. It gets the same refusal as a missing password.
             OperatorRow r = newOperator(QStringLiteral("plain"), QString());
             r.NewStoredPassword = QStringLiteral("plain text");
             return r;
         }(), "shouldsetpasswd"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(SaveOperator(dm, c.row, &error));
        EXPECT_EQ(error, TextByKey(QLatin1String(c.key)));
    }
    // None of the refused saves inserted a row.
    EXPECT_EQ(operatorCount(), 1);
    // A duplicate name is the database's refusal, told as its error text.
    OperatorRow twin = newOperator(QStringLiteral("ADMINISTRATOR"), QStringLiteral("x"));
    QString error;
    EXPECT_FALSE(SaveOperator(dm, twin, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(operatorCount(), 1);
}

TEST_F(OperatorStore, SelectAllGrantsEveryFunctionAndNoRestriction)
{
    loginAs(QStringLiteral("Administrator"));
    OperatorRow row = newOperator(QStringLiteral("全能"), QStringLiteral("x"));
    for (const QString& column : RestrictionColumns())
        row.setFlag(column, true);  // restrictions ticked before select-all are cleared too
    SelectAllRights(row, true);
    QString error;
    ASSERT_TRUE(SaveOperator(dm, row, &error)) << error.toStdString();
    // A successful insert writes the new ID back into row, and it must be above the
    // administrator's ID of 1.
    ASSERT_GT(row.ID, 1);
    for (const QString& column : RightBoxColumns()) {
        SCOPED_TRACE(column.toStdString());
        // Every right box reads 1 except the restriction boxes, which read 0.
        EXPECT_EQ(flagOf(column, row.ID), RestrictionColumns().contains(column) ? 0 : 1);
    }
    EXPECT_EQ(flagOf(QStringLiteral("HideProhibited"), row.ID), 0) << "not a right box of the group";

    // Deselecting clears every right box of the saved row, restrictions included.
    SelectAllRights(row, false);
    ASSERT_TRUE(SaveOperator(dm, row, &error)) << error.toStdString();
    for (const QString& column : RightBoxColumns())
        EXPECT_EQ(flagOf(column, row.ID), 0) << column.toStdString();
}

TEST_F(OperatorStore, PastedRightsEqualTheCopiedOnes)
{
    QMap<QString, int> pattern;
    // Since 7 % 3 is 1, this sets the boxes whose index leaves 1 when divided by 3, for example
    // indices 1, 4 and 7.
    for (int i = 0; i < RightBoxColumns().size(); ++i)
        pattern.insert(RightBoxColumns().at(i), (i * 7) % 3 == 1 ? 1 : 0);
    pattern[QStringLiteral("OperatingLog")] = 1;  // hidden box: not copied
    addOperator(QStringLiteral("model"), MakeStoredPassword(QStringLiteral("x")), pattern);
    loginAs(QStringLiteral("Administrator"));

    QList<OperatorRow> rows;
    QString error;
    ASSERT_TRUE(LoadOperators(dm, &rows, &error));
    // Two rows are loaded, and the test takes the administrator as the first and the model as the
    // second.
    ASSERT_EQ(rows.size(), 2);
    const OperatorRow& model = rows.at(1);
    const QList<bool> copied = CopyRights(model);
    // The copy holds one bool per right box, leaving out the hidden boxes.
    EXPECT_EQ(copied.size(), RightBoxColumns().size() - HiddenRightBoxColumns().size());

    OperatorRow copy = newOperator(QStringLiteral("copy"), QStringLiteral("y"));
    PasteRights(copy, copied);
    ASSERT_TRUE(SaveOperator(dm, copy, &error)) << error.toStdString();
    for (const QString& column : RightBoxColumns()) {
        SCOPED_TRACE(column.toStdString());
        // The pasted and saved row equals the model in every visible box. Each hidden box stays 0,
        // including OperatingLog, which the model had set.
        EXPECT_EQ(flagOf(column, copy.ID), HiddenRightBoxColumns().contains(column) ? 0 : pattern.value(column));
    }
}

TEST_F(OperatorStore, SavingOnesOwnRowAppliesTheRightsAtOnce)
{
    loginAs(QStringLiteral("Administrator"));
    // As loaded, the administrator holds both item rights, which gives the hash value 2.
    ASSERT_EQ(RightHashValue(QStringLiteral("TFrmwz")), 2);
    ASSERT_TRUE(CurrentUser().GoodsInfo);
    QList<OperatorRow> rows;
    QString error;
    ASSERT_TRUE(LoadOperators(dm, &rows, &error));
    OperatorRow own = rows.at(0);
    own.setFlag(QStringLiteral("GoodsInfo"), false);
    // Turning GoodsInfo off and HidePrice on changes both a right and a restriction in one save.
    own.setFlag(QStringLiteral("HidePrice"), true);
    own.PasswordChanged = true;
    own.NewStoredPassword = MakeStoredPassword(QStringLiteral("adm"));
    QSignalSpy changed(&RightsNotifier::instance(), &RightsNotifier::rightsChanged);
    ASSERT_TRUE(SaveOperator(dm, own, &error)) << error.toStdString();
    // Saving the current operator's own row applies the rights at once: one signal, the new flags,
    // and TFrmwz falling from 2 to 1 because the read right remains.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(CurrentUser().GoodsInfo);
    EXPECT_TRUE(CurrentUser().HidePrice);
    EXPECT_EQ(RightHashValue(QStringLiteral("TFrmwz")), 1);
    // The name in memory stays as stored.
    EXPECT_EQ(CurrentUser().UserName, QStringLiteral("Administrator"));

    // Another operator's row leaves the current rights alone.
    OperatorRow other = newOperator(QStringLiteral("other"), QStringLiteral("x"));
    SelectAllRights(other, true);
    ASSERT_TRUE(SaveOperator(dm, other, &error)) << error.toStdString();
    // Saving another operator's row emits nothing more, so the count is still 1 and the current
    // flags are untouched.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(CurrentUser().GoodsInfo);
}
