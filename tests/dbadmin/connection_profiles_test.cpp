// Connection profiles in stock.ini: the manager's list, the saved layout, MoreConnections, the
// host history, and the server-side helpers of the connection frame; then the profile manager
// window on real profiles of the test server.
#include "core/db/sql.h"
#include "dbadmin/connection_profiles.h"
#include "dbadmin/profile_manager_dialog.h"
#include "profile_fixture.h"
#include "support/widget_checks.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace profiletest;

namespace {

class ConnectionProfiles : public ProfileTest {
protected:
    // stock.ini with [Database] = current and the further profiles in [Database1] … .
    void writeProfiles(const DatabaseSettings& current, const QList<DatabaseSettings>& further, int defaultIndex,
                       const QString& moreConnections = QStringLiteral("1"))
    {
        // Opens stock.ini, writes current to [Database] with ConnCount equal to the number of
        // further profiles, then writes each further profile i to ProfileSection(i + 1), so the
        // first further profile lands in [Database1]. The ASSERT on save ends only this helper,
        // not the calling test.
        IniFile ini(StockIniPath());
        WriteSection(ini, ini::Database, current);
        ini.writeInteger(ini::Database, QStringLiteral("ConnCount"), int(further.size()));
        ini.writeInteger(ini::Database, QStringLiteral("DefaultConnIndex"), defaultIndex);
        // An empty value leaves the MoreConnections key unwritten, which the MoreConnections test
        // uses as its missing-key case.
        if (!moreConnections.isEmpty())
            ini.writeString(ini::Database, QStringLiteral("MoreConnections"), moreConnections);
        for (int i = 0; i < further.size(); ++i)
            WriteSection(ini, ProfileSection(i + 1), further[i]);
        ASSERT_TRUE(ini.save());
    }
    // Database names in list order, so lists of profiles can be compared by name alone.
    static QStringList names(const QList<DatabaseSettings>& list)
    {
        QStringList n;
        for (const DatabaseSettings& p : list)
            n.append(p.databaseName);
        return n;
    }
    // The profiles as the file holds them after a save: [Database], then [Database1] … [DatabaseN].
    QStringList savedLayout() const
    {
        // Follows ConnCount from [Database] through [Database1] … [DatabaseN] and ignores sections
        // beyond the count. With ConnCount 2 it gives three names, so the tests check leftover
        // sections separately with sectionExists.
        QStringList layout{readDb(ini::Database, QStringLiteral("DatabaseName"))};
        const int count = readDb(ini::Database, QStringLiteral("ConnCount")).toInt();
        for (int n = 1; n <= count; ++n)
            layout.append(readDb(ProfileSection(n), QStringLiteral("DatabaseName")));
        return layout;
    }

    // Three profiles that differ in name, host, port, user and password; c has an empty password.
    const DatabaseSettings a = Profile("acct_a", "10.0.0.1", 3307, "alice", "pa55-a");
    const DatabaseSettings b = Profile("acct_b", "server-b", 3306, "bob", "pw-b");
    const DatabaseSettings c = Profile("acct_c", "10.0.0.3", 3310, "carol", "");
};

}  // namespace

TEST_F(ConnectionProfiles, ListPutsTheProfileInUseAtDefaultConnIndex)
{
    // Stored as [Database2] among the further profiles; the loader is expected to drop it, so the
    // list holds a, b and c only.
    DatabaseSettings unnamed = Profile("", "ghost", 3306, "root", "x");
    // Each case gives a DefaultConnIndex, the expected name order and the expected current index.
    // The further profiles that are kept are a and c, and [Database] (b) is inserted at
    // DefaultConnIndex. So 0 puts b in front, 1 puts it between a and c, and 2 equals the count
    // and appends it. 3 and -1 are out of range and put b in front with current 0.
    struct Case {
        int defaultIndex;
        QStringList order;
        int current;
    } cases[] = {
        {0, {"acct_b", "acct_a", "acct_c"}, 0},
        {1, {"acct_a", "acct_b", "acct_c"}, 1},
        {2, {"acct_a", "acct_c", "acct_b"}, 2},  // equal to the number listed: appended
        {3, {"acct_b", "acct_a", "acct_c"}, 0},  // larger: first
        {-1, {"acct_b", "acct_a", "acct_c"}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.defaultIndex);
        // Each case starts from a missing file so no keys of the previous case remain.
        QFile::remove(StockIniPath());
        writeProfiles(b, {a, unnamed, c}, k.defaultIndex);
        const ProfileList list = LoadProfileList();
        EXPECT_EQ(names(list.profiles), k.order) << "the profile without a database name is left out";
        EXPECT_EQ(list.current, k.current);
        ASSERT_EQ(list.profiles.size(), 3);
        // The size ASSERT above ends the whole test before k.current could index past the list.
        EXPECT_TRUE(SameProfile(list.profiles[k.current], b)) << Describe(list.profiles[k.current]).toStdString();
    }

    // Without a database in [Database] only the further profiles are listed; a profile without a
    // port gets 3306.
    QFile::remove(StockIniPath());
    // [Database] has no database name, so it is not listed and current is -1.
    writeProfiles(Profile("", "", 3306, "root", ""), {a, c}, 0);
    IniFile ini(StockIniPath());
    // [Database2] holds c, whose port is 3310. After the key is removed, the loaded list is {a,
    // c}, so profiles[1] is c and must read back with the default 3306.
    ini.deleteKey(ProfileSection(2), QStringLiteral("port"));
    ASSERT_TRUE(ini.save());
    const ProfileList list = LoadProfileList();
    EXPECT_EQ(names(list.profiles), (QStringList{"acct_a", "acct_c"}));
    EXPECT_EQ(list.current, -1);
    EXPECT_EQ(list.profiles[1].port, 3306);
}

// Three profiles with the second in use: the chosen one sits in [Database], the others follow in
// list order from [Database1]; the counters and MoreConnections follow the choice.
TEST_F(ConnectionProfiles, SaveLayoutOfThreeProfiles)
{
    // Each case gives the index selected in {a, b, c} and the fixed flag. The selected profile
    // moves to [Database] and the others keep list order. DefaultConnIndex is the selected index,
    // or 0 when nothing is selected. MoreConnections is 0 when fixed and 1 otherwise.
    struct Case {
        int selected;
        bool fixed;
        QStringList layout;  // [Database], [Database1], [Database2]
        int defaultIndex;
        int moreConnections;
    } cases[] = {
        {1, false, {"acct_b", "acct_a", "acct_c"}, 1, 1},
        {2, true, {"acct_c", "acct_a", "acct_b"}, 2, 0},
        {0, false, {"acct_a", "acct_b", "acct_c"}, 0, 1},
        {-1, true, {"acct_a", "acct_b", "acct_c"}, 0, 0},  // nothing selected: item 0
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.selected);
        QFile::remove(StockIniPath());
        // Leftovers of a longer list: four further profiles before the save.
        writeProfiles(b, {a, c, Profile("old_1", "h", 1, "u", "p"), Profile("old_2", "h", 1, "u", "p")}, 1);
        // A failed save ends the whole test, since the layout checks would be meaningless.
        ASSERT_TRUE(SaveProfileList({a, b, c}, k.selected, k.fixed));

        EXPECT_EQ(savedLayout(), k.layout);
        // Three profiles with one in [Database] leave two further ones.
        EXPECT_EQ(readDb(ini::Database, QStringLiteral("ConnCount")), QStringLiteral("2"));
        EXPECT_EQ(readDb(ini::Database, QStringLiteral("DefaultConnIndex")).toInt(), k.defaultIndex);
        EXPECT_EQ(readDb(ini::Database, QStringLiteral("MoreConnections")).toInt(), k.moreConnections);
        EXPECT_FALSE(IniFile(StockIniPath()).sectionExists(ProfileSection(3))) << "profiles beyond the count are removed";
        EXPECT_FALSE(IniFile(StockIniPath()).sectionExists(ProfileSection(4)));

        // Every profile keeps all five values, the password exactly as enciphered before.
        const QList<DatabaseSettings> byName = {a, b, c};
        const QStringList sections = {ini::Database, ProfileSection(1), ProfileSection(2)};
        for (int i = 0; i < 3; ++i) {
            const DatabaseSettings stored = readProfile(sections[i]);
            // Finds the expected profile by the name the layout puts in this section, so each
            // section is checked against the profile that should be there.
            const DatabaseSettings& expected = byName[names(byName).indexOf(k.layout[i])];
            EXPECT_TRUE(SameProfile(stored, expected)) << Describe(stored).toStdString();
        }

        // Read back, the list is the same and the chosen profile is selected again.
        const ProfileList again = LoadProfileList();
        EXPECT_EQ(names(again.profiles), (QStringList{"acct_a", "acct_b", "acct_c"}));
        // The save and the load agree: with selected 2 the file holds c, a, b with
        // DefaultConnIndex 2, and loading inserts c at index 2 after a and b, which gives a, b, c
        // again.
        EXPECT_EQ(again.current, k.defaultIndex);
    }
    EXPECT_FALSE(stockIniText().contains(QStringLiteral("pa55-a"))) << "passwords are stored enciphered only";

    // An empty list writes nothing.
    const QString before = stockIniText();
    EXPECT_TRUE(SaveProfileList({}, 0, false));
    EXPECT_EQ(stockIniText(), before);
}

// Only the exact value "1" shows the manager; a missing key, 0, 2 and a non-number all leave it
// hidden.
TEST_F(ConnectionProfiles, MoreConnectionsDecidesWhetherTheManagerIsShown)
{
    const struct {
        QString value;  // empty: key missing
        bool shown;
    } cases[] = {{"", false}, {"0", false}, {"1", true}, {"2", false}, {"x", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value.toStdString());
        QFile::remove(StockIniPath());
        writeProfiles(b, {}, 0, k.value);
        EXPECT_EQ(MoreConnectionsAtStart(), k.shown);
        // ChooseConnectionProfile is called only where the manager stays hidden; in the shown case
        // it would open the window, which StartChoice handles with OnNextDialog.
        if (!k.shown) {
            EXPECT_TRUE(ChooseConnectionProfile()) << "no manager: the start goes on";
        }
    }
}

TEST_F(ConnectionProfiles, HostHistoryFromTheProfiles)
{
    writeProfiles(Profile("d", "Server-1", 3306, "root", ""),
                  {Profile("x", "10.0.0.9", 3306, "root", ""), Profile("y", "", 3306, "root", ""),
                   Profile("z", "server-1", 3306, "root", ""), Profile("w", "10.0.0.9", 3306, "root", "")},
                  0);
    EXPECT_EQ(ProfileHosts(), (QStringList{"10.0.0.9", "server-1"}))
        << "each non-empty host once, in order; [Database]'s host (same name, other case) not again";
    // Once [Database]'s host is a name no further profile has, it appears after the further hosts.
    IniWriteStringIfChanged(StockIniPath(), ini::Database, QStringLiteral("host"), QStringLiteral("db.example"));
    EXPECT_EQ(ProfileHosts(), (QStringList{"10.0.0.9", "server-1", "db.example"}));
}

TEST_F(ConnectionProfiles, NewDatabaseNamesAreValidatedAndQuoted)
{
    const struct {
        QString name;
        bool valid;
    } names[] = {
        {"company2026", true},  {"送达_帐套", true},     {"it`s", false},         {"a b", false},
        {"x$1", true},          {"a;drop", false},       {"a'b", false},          {"a\"b", false},
        {"", false},            {" lead", false},        {"trail ", false},       {"a/b", false},
        {"a\\b", false},        {"a.b", false},          {"tab\there", false},    {QString(65, u'x'), false},
        {QString(64, u'x'), true}, {"mysql", false},     {"Information_Schema", false}, {"sys", false},
        {"performance_schema", false},
    };
    for (const auto& k : names)
        EXPECT_EQ(IsValidNewDatabaseName(k.name), k.valid) << k.name.toStdString();

    EXPECT_EQ(db::sql::chosenName(QStringLiteral("plain")), QStringLiteral("`plain`"));
    // chosenName wraps the name in backquotes and doubles each backquote inside. "a`b``c" has
    // three, which become six, giving `a``b````c`.
    EXPECT_EQ(db::sql::chosenName(QStringLiteral("a`b``c")), QStringLiteral("`a``b````c`"));
    // System schema names match whole and without regard to case: MYSQL matches, and sysdata,
    // which only starts with sys, does not.
    for (const char* system : {"information_schema", "MYSQL", "performance_schema", "sys"})
        EXPECT_TRUE(IsSystemSchema(QLatin1String(system))) << system;
    EXPECT_FALSE(IsSystemSchema(QStringLiteral("sysdata")));
}

TEST_F(ConnectionProfiles, ServerSideHelpers)
{
    // A live test server is needed; the scratch database starts in latin1 so the Unicode
    // conversion below has something to change.
    testenv::ScratchDatabase scratch(QStringLiteral("latin1"), false);
    db::Connection server;
    server.open(testenv::ServerParams());

    // The listing must include the scratch database and must leave out every system schema.
    const QStringList listed = ListCompanyDatabases(server);
    EXPECT_TRUE(listed.contains(scratch.name()));
    for (const QString& name : listed)
        EXPECT_FALSE(IsSystemSchema(name)) << name.toStdString();

    EXPECT_EQ(DatabaseCharset(server, scratch.name()), QStringLiteral("latin1"));
    ConvertDatabaseToUnicode(server, scratch.name());
    EXPECT_EQ(DatabaseCharset(server, scratch.name()), QStringLiteral("utf8mb4"));

    // A typed name with a backquote is created exactly as typed and filled from the script.
    const QString typed = testenv::UniqueName(QStringLiteral("songda_t`q"));
    DropDatabaseGuard drop(typed);
    CreateCompanyDatabase(server, typed, CreationScriptPath());
    EXPECT_TRUE(ListCompanyDatabases(server).contains(typed));
    // After the create, the connection is using the new database.
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT DATABASE()")), typed);
    // The name is escaped for a string literal here, not backquoted, because it is compared as a
    // value in information_schema.
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '")
                            + server.escape(typed) + QStringLiteral("' AND table_name IN ('xsdhz','wz','customer')")),
              QStringLiteral("3"));
    // Every table of a new company has a primary key: a Galera cluster replicates rows by it.
    EXPECT_EQ(server.scalar(QStringLiteral("SELECT IFNULL(GROUP_CONCAT(t.table_name), '') FROM information_schema.tables t"
                                           " WHERE t.table_schema = '")
                            + server.escape(typed)
                            + QStringLiteral("' AND NOT EXISTS (SELECT 1 FROM information_schema.table_constraints k"
                                             " WHERE k.table_schema = t.table_schema AND k.table_name = t.table_name"
                                             " AND k.constraint_type = 'PRIMARY KEY')")),
              QString());
    // A second create with the same name must throw rather than fill the existing database again.
    EXPECT_THROW(CreateCompanyDatabase(server, typed, CreationScriptPath()), db::DbError) << "it exists already";
}

TEST_F(ConnectionProfiles, TestProfileConnectsWithTheDecipheredPassword)
{
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    QString error;
    // ServerProfile holds the enciphered server password, so success shows TestProfile deciphers
    // it before connecting.
    EXPECT_TRUE(TestProfile(ServerProfile(scratch.name()), &error)) << error.toStdString();

    const struct {
        const char* what;
        DatabaseSettings profile;
        const char* errorStart;
    } failures[] = {
        {"wrong password", Profile(scratch.name(), testenv::ServerParams().host, int(testenv::ServerParams().port), "root", "wrong"),
         "ERROR 1045"},
        {"no such database", ServerProfile(scratch.name() + QStringLiteral("_gone")), "ERROR 1049"},
    };
    for (const auto& k : failures) {
        SCOPED_TRACE(k.what);
        error.clear();
        EXPECT_FALSE(TestProfile(k.profile, &error));
        EXPECT_TRUE(error.startsWith(QLatin1String(k.errorStart))) << error.toStdString();
    }
    // The password field is set to a literal rather than an enciphered value. Only failure and
    // some message are required, not a particular error code.
    DatabaseSettings garbled = ServerProfile(scratch.name());
    garbled.password = QStringLiteral("XYZ");
    EXPECT_FALSE(TestProfile(garbled, &error));
    EXPECT_FALSE(error.isEmpty());
}

// ---------------------------------------------------------------- the manager window

namespace {

// Runs the real window on three scratch databases. The members dbA, dbB and dbC are built before
// SetUp runs, so their names exist when stock.ini is written. With second in [Database] and
// DefaultConnIndex 1, the list shows A, B, C with B selected.
class ProfileManager : public ConnectionProfiles {
protected:
    void SetUp() override
    {
        ConnectionProfiles::SetUp();
        // Three profiles on the test server, the second in use.
        first = ServerProfile(dbA.name());
        second = ServerProfile(dbB.name());
        third = ServerProfile(dbC.name());
        writeProfiles(second, {first, third}, 1);
    }
    // Column 1 holds the database name, as the header check in
    // ShowsTheProfilesWithTheOneInUseSelected confirms.
    QStringList listedNames(const TFrmConnections& form) const
    {
        QStringList n;
        for (int i = 0; i < form.m_connectionList->topLevelItemCount(); ++i)
            n.append(form.m_connectionList->topLevelItem(i)->text(1));
        return n;
    }
    // Clears the selection first, so row -1 leaves nothing selected. For other rows it sets both
    // the current item and the selection so they agree.
    void select(TFrmConnections& form, int row)
    {
        form.m_connectionList->clearSelection();
        if (row >= 0) {
            form.m_connectionList->setCurrentItem(form.m_connectionList->topLevelItem(row));
            form.m_connectionList->topLevelItem(row)->setSelected(true);
        }
    }

    testenv::ScratchDatabase dbA{QStringLiteral("utf8mb4"), false};
    testenv::ScratchDatabase dbB{QStringLiteral("utf8mb4"), false};
    testenv::ScratchDatabase dbC{QStringLiteral("utf8mb4"), false};
    DatabaseSettings first, second, third;
};

}  // namespace

TEST_F(ProfileManager, ShowsTheProfilesWithTheOneInUseSelected)
{
    TFrmConnections form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("帐套（连接）管理"));
    EXPECT_EQ(listedNames(form), (QStringList{dbA.name(), dbB.name(), dbC.name()}));
    // The selection comes from DefaultConnIndex 1 in the file written by SetUp.
    EXPECT_EQ(form.selectedIndex(), 1);
    EXPECT_FALSE(form.m_asDefaultCheck->isChecked()) << "MoreConnections = 1";
    EXPECT_TRUE(form.m_connectionList->isColumnHidden(4));
    EXPECT_TRUE(form.m_connectionList->isColumnHidden(5));
    EXPECT_FALSE(form.m_connectionList->isColumnHidden(1));

    // The password is never shown: not in clear, not enciphered; the item keeps the cipher.
    const QString plain = testenv::ServerParams().password;
    // No column may show the plain password or the cipher. The profiles still keep the cipher,
    // which must decipher to the server password.
    for (int i = 0; i < form.m_connectionList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = form.m_connectionList->topLevelItem(i);
        for (int col = 0; col < form.m_connectionList->columnCount(); ++col) {
            EXPECT_NE(item->text(col), plain);
            EXPECT_NE(item->text(col), form.profiles()[i].password);
        }
        EXPECT_EQ(PlainPassword(form.profiles()[i].password), plain);
    }

    // Pending events are processed so layout is done before texts are measured and the window is
    // grabbed.
    QApplication::processEvents();
    // What the picture shows: the column titles of the language file, no caption cut short.
    EXPECT_EQ(form.m_connectionList->headerItem()->text(1), QStringLiteral("数据库名"));
    EXPECT_EQ(form.m_connectionList->headerItem()->text(2), QStringLiteral("主机"));
    EXPECT_EQ(testenv::TextsCutShort(&form), QStringList());
    // The screenshot goes into a temporary directory, which is removed with out at the end of the
    // test.
    QTemporaryDir out;
    EXPECT_TRUE(form.grab().save(out.filePath(QStringLiteral("profile_manager.png"))));

    // Edit, delete and test need a selected profile.
    for (const QAction* action : {form.m_editAction, form.m_deleteAction, form.m_testAction})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    // With nothing selected, the three actions that work on a profile turn off while New stays on.
    select(form, -1);
    for (const QAction* action : {form.m_editAction, form.m_deleteAction, form.m_testAction})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    EXPECT_TRUE(form.m_newAction->isEnabled());

}

TEST_F(ProfileManager, OkTestsAndSavesTheChosenProfile)
{
    const struct {
        const char* what;
        int row;
        bool fixed;
        QStringList layout;
        int moreConnections;
    } cases[] = {
        {"second kept", 1, false, {dbB.name(), dbA.name(), dbC.name()}, 1},
        {"third chosen, always this one", 2, true, {dbC.name(), dbA.name(), dbB.name()}, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case rewrites stock.ini, because the previous case's OK changed the layout.
        writeProfiles(second, {first, third}, 1);
        TFrmConnections form;
        form.show();
        select(form, k.row);
        form.m_asDefaultCheck->setChecked(k.fixed);
        // Recorded messages are cleared so any message raised by OK fails the emptiness check
        // below.
        ui::TestAnswers().shown.clear();
        form.m_okButton->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();
        EXPECT_EQ(savedLayout(), k.layout);
        EXPECT_EQ(readDb(ini::Database, QStringLiteral("ConnCount")), QStringLiteral("2"));
        // DefaultConnIndex equals the chosen row, so the next load puts the chosen profile back at
        // the same place in the list.
        EXPECT_EQ(readDb(ini::Database, QStringLiteral("DefaultConnIndex")).toInt(), k.row);
        EXPECT_EQ(readDb(ini::Database, QStringLiteral("MoreConnections")).toInt(), k.moreConnections);
        EXPECT_EQ(MoreConnectionsAtStart(), !k.fixed) << "the next start skips the manager when fixed";
    }
    EXPECT_FALSE(stockIniText().contains(testenv::ServerParams().password));
}

TEST_F(ProfileManager, OkRefusesWithoutAChoiceOrAWorkingProfile)
{
    // The third profile's database is gone; the first has a wrong password.
    IniWriteStringIfChanged(StockIniPath(), ProfileSection(2), QStringLiteral("DatabaseName"), dbC.name() + QStringLiteral("_gone"));
    IniWriteStringIfChanged(StockIniPath(), ProfileSection(1), QStringLiteral("Password"), EncryptPassword(QStringLiteral("wrong")));
    // The file text is kept so the check after the loop shows no failed OK wrote anything.
    const QString before = stockIniText();

    TFrmConnections form;
    form.show();
    const struct {
        int row;
        QString startOfMessage;
    } cases[] = {
        {-1, message("MTInformation", TextByKey(QStringLiteral("PlsSelDB")))},
        {0, message("MTInformation", QStringLiteral("ERROR 1045"))},
        {2, message("MTInformation", QStringLiteral("ERROR 1049"))},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.row);
        select(form, k.row);
        ui::TestAnswers().shown.clear();
        form.m_okButton->click();
        // A refused OK leaves the dialog open with no accepted result and exactly one message.
        EXPECT_NE(form.result(), QDialog::Accepted);
        ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
        EXPECT_TRUE(ui::TestAnswers().shown[0].startsWith(k.startOfMessage)) << ui::TestAnswers().shown[0].toStdString();
    }
    EXPECT_EQ(stockIniText(), before) << "nothing saved while the manager stays open";

    // The test action reports the same way, and success with the text of testsucc.
    select(form, 1);
    ui::TestAnswers().shown.clear();
    form.m_testAction->trigger();
    EXPECT_EQ(ui::TestAnswers().shown, QStringList{message("MTInformation", TextByKey(QStringLiteral("testsucc")))});
}

TEST_F(ProfileManager, DeleteSavesAndProfilesWithoutDatabaseVanish)
{
    // A fourth further profile without a database name is not listed.
    IniFile ini(StockIniPath());
    // [Database3] is an unnamed fourth further profile, and ConnCount is raised to 3 so the loader
    // reads it.
    WriteSection(ini, ProfileSection(3), Profile("", "ghost", 3306, "root", "x"));
    ini.writeInteger(ini::Database, QStringLiteral("ConnCount"), 3);
    ASSERT_TRUE(ini.save());

    TFrmConnections form;
    form.show();
    EXPECT_EQ(listedNames(form), (QStringList{dbA.name(), dbB.name(), dbC.name()}));
    select(form, 0);
    form.m_deleteAction->trigger();
    EXPECT_EQ(listedNames(form), (QStringList{dbB.name(), dbC.name()}));
    // After the delete nothing is selected.
    EXPECT_EQ(form.selectedIndex(), -1);
    // Saved at once: nothing selected, so the first item is the one in use.
    EXPECT_EQ(savedLayout(), (QStringList{dbB.name(), dbC.name()}));
    EXPECT_EQ(readDb(ini::Database, QStringLiteral("DefaultConnIndex")), QStringLiteral("0"));
    // With two profiles only [Database1] remains. The unnamed profile was never listed, so the
    // save drops it too.
    EXPECT_FALSE(IniFile(StockIniPath()).sectionExists(ProfileSection(2)));
    EXPECT_FALSE(IniFile(StockIniPath()).sectionExists(ProfileSection(3))) << "the unnamed profile is gone";
}

// At start the manager runs only when asked for; leaving it ends the start, OK goes on with the
// chosen profile in [Database].
TEST_F(ProfileManager, StartChoice)
{
    // MoreConnections is 1 from SetUp, so the manager opens; the callback cancels it, and
    // [Database] must still hold dbB.
    OnNextDialog<TFrmConnections>([](TFrmConnections* form) { form->m_cancelButton->click(); });
    EXPECT_FALSE(ChooseConnectionProfile());
    EXPECT_EQ(readDb(ini::Database, QStringLiteral("DatabaseName")), dbB.name());

    // If OK is refused the window stays visible. The callback records a failure and cancels so
    // ChooseConnectionProfile can return.
    OnNextDialog<TFrmConnections>([this](TFrmConnections* form) {
        select(*form, 2);
        form->m_okButton->click();
        if (form->isVisible()) {
            ADD_FAILURE() << "the manager refused OK: " << ui::TestAnswers().shown.join(u'\n').toStdString();
            form->m_cancelButton->click();
        }
    });
    EXPECT_TRUE(ChooseConnectionProfile());
    // Row 2 was chosen, so dbC moves to [Database] and the others follow in list order.
    EXPECT_EQ(savedLayout(), (QStringList{dbC.name(), dbA.name(), dbB.name()}));

    // With MoreConnections 0 no window opens, so no OnNextDialog callback is registered for this
    // call.
    IniWriteIntegerIfChanged(StockIniPath(), ini::Database, QStringLiteral("MoreConnections"), 0);
    EXPECT_TRUE(ChooseConnectionProfile()) << "not asked for: no window, the start goes on";
}
