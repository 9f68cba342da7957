#include "core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

#include <pwd.h>
#include <unistd.h>

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

}  // namespace

TEST(IniFile, ReadsWithWindowsSemantics)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("a.ini"),
                                   "\xEF\xBB\xBF; a comment\r\n"
                                   "orphan=before any section\r\n"
                                   "[Database]\r\n"
                                   "  Password = 0A1B  \r\n"
                                   "host=\"quoted\\path\"\r\n"
                                   "empty=\r\n"
                                   "dup=first\r\n"
                                   "DUP=second\r\n"
                                   "hex=$1F\r\n"
                                   "hex2=0x10\r\n"
                                   "bad=12abc\r\n"
                                   "flag=7\r\n"
                                   "no equals sign here\r\n"
                                   "[名称]\n"
                                   "键=值\n");
    const IniFile ini(path);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"database", "password", "0A1B"},          // case-insensitive section and key, trimmed
        {"DATABASE", "HOST", "\"quoted\\path\""},  // raw: no unquoting, no escapes
        {"Database", "empty", ""},                 // present but empty is not the default
        {"Database", "dup", "first"},              // the first of equal keys wins
        {"Database", "missing", "<def>"},
        {"Nowhere", "host", "<def>"},
        {"", "orphan", "<def>"},                   // keys before any section belong to none
        {"名称", "键", "值"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<def>")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;

    EXPECT_EQ(ini.readInteger("Database", "hex", 0), 31);
    EXPECT_EQ(ini.readInteger("Database", "hex2", 0), 16);
    EXPECT_EQ(ini.readInteger("Database", "bad", 42), 42);
    EXPECT_EQ(ini.readInteger("Database", "empty", 5), 5);
    EXPECT_TRUE(ini.readBool("Database", "flag", false));  // any non-zero value is true
    EXPECT_FALSE(ini.readBool("Database", "missing", false));
    EXPECT_EQ(ini.keys("Database"), (QStringList{"Password", "host", "empty", "dup", "hex", "hex2", "bad", "flag"}));
}

TEST(IniFile, MissingFileBehavesAsEmptyAndWriterCreatesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/new.ini"));
    EXPECT_EQ(IniReadInteger(path, "switch", "bAskExit", 1), 1);
    EXPECT_EQ(IniReadString(path, "style", "windowcaption", "x"), QStringLiteral("x"));
    EXPECT_TRUE(IniFile(path).readError().isEmpty());  // missing is not unreadable
    EXPECT_FALSE(QFileInfo::exists(path));

    ASSERT_TRUE(IniWriteBoolIfChanged(path, "switch", "bAskExit", false));
    ASSERT_TRUE(IniWriteStringIfChanged(path, "style", "windowcaption", "甲 = 乙"));
    EXPECT_EQ(IniReadInteger(path, "SWITCH", "baskexit", 1), 0);
    EXPECT_EQ(IniReadString(path, "Style", "WindowCaption", ""), QStringLiteral("甲 = 乙"));
    EXPECT_EQ(readFile(path), QByteArray("\n[switch]\nbAskExit=0\n\n[style]\nwindowcaption=甲 = 乙\n").mid(1));
}

TEST(IniFile, WritesOnlyWhenChangedAndKeepsOtherLines)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("b.ini"), "; keep me\n[format]\nFormatQtyFloat=02\nOther=x\n");
    const QDateTime before = QFileInfo(path).lastModified();
    const QByteArray original = readFile(path);

    // Same value (also as the integer 2 stored as "02"): the file is not touched.
    ASSERT_TRUE(IniWriteIntegerIfChanged(path, "FORMAT", "formatqtyfloat", 2));
    ASSERT_TRUE(IniWriteStringIfChanged(path, "format", "Other", "x"));
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(QFileInfo(path).lastModified(), before);

    ASSERT_TRUE(IniWriteIntegerIfChanged(path, "format", "FormatQtyFloat", 3));
    EXPECT_EQ(readFile(path), QByteArray("; keep me\n[format]\nFormatQtyFloat=3\nOther=x\n"));

    IniFile ini(path);
    EXPECT_FALSE(ini.isModified());
    ini.writeString("format", "Multi", "line1\nline2");  // a value stays one line
    ini.eraseSection("nothing");
    ini.deleteKey("format", "Other");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(IniReadString(path, "format", "Multi", ""), QStringLiteral("line1 line2"));
    EXPECT_FALSE(IniFile(path).valueExists("format", "Other"));
}

TEST(IniFile, StockIniIsReadableByItsOwnerOnly)
{
    QTemporaryDir dir;
    for (const char* name : {"stock.ini", "ColWidth.ini"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(IniWriteStringIfChanged(path, "Database", "Password", "00"));
        const auto perms = QFileInfo(path).permissions();
        const bool ownerOnly = !(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                          | QFileDevice::WriteOther));
        EXPECT_EQ(ownerOnly, QString::fromLatin1(name) == QLatin1String("stock.ini")) << name;
    }
}

TEST(IniFile, FailedSaveIsReported)
{
    QTemporaryDir dir;
    // The folder of the target is a regular file: nothing can be written there, not even by root.
    const QString blocker = writeFile(dir, QStringLiteral("blocker"), "x");
    IniFile ini(blocker + QStringLiteral("/c.ini"));
    ini.writeString("a", "k", "new");
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(ini.isModified());
    EXPECT_EQ(readFile(blocker), QByteArray("x"));
}

namespace {

// While alive, the process acts as an ordinary user instead of root, so that file permissions
// apply to it as they do to an operator (root reads a file of mode 000 all the same).
class ActAsOrdinaryUser {
public:
    ActAsOrdinaryUser()
    {
        if (geteuid() != 0)
            return;
        const passwd* nobody = getpwnam("nobody");
        m_changed = seteuid(nobody ? nobody->pw_uid : 65534) == 0;
    }
    ~ActAsOrdinaryUser()
    {
        if (m_changed)
            (void)seteuid(0);
    }
    ActAsOrdinaryUser(const ActAsOrdinaryUser&) = delete;
    ActAsOrdinaryUser& operator=(const ActAsOrdinaryUser&) = delete;

private:
    bool m_changed = false;
};

}  // namespace

// A file that exists but cannot be read is not an empty file: writing one value and saving would
// put a file holding that value alone in its place (a login writing the last user's name would
// lose the database connection). Such a file refuses to be saved, says why, and stays as it was.
TEST(IniFile, UnreadableFileIsNeverOverwritten)
{
    const QByteArray content("[Database]\nhost=db.example\nDatabaseName=stock\n\n[style]\nlastloginuser=alice\n");
    const struct {
        const char* name;
        bool folder;  // a folder in the file's place (which nobody can read as a file, root neither)
    } cases[] = {{"a file its reader may not open", false}, {"a folder in its place", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // The folder is open to everyone (rwx): only the file itself is out of reach.
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
        const QString path = dir.filePath(QStringLiteral("stock.ini"));
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
        } else {
            writeFile(dir, QStringLiteral("stock.ini"), content);
            ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
        }
        {
            ActAsOrdinaryUser ordinary;
            if (!c.folder && QFile(path).open(QIODevice::ReadOnly)) {
                std::cout << "[ SKIPPED  ] " << c.name << ": the file stays readable to this process\n";
                continue;
            }
            IniFile ini(path);
            EXPECT_FALSE(ini.readError().isEmpty());
            EXPECT_EQ(ini.readString("style", "lastloginuser", "-"), QStringLiteral("-"));
            ini.writeString("style", "lastloginuser", "bob");
            QString error;
            EXPECT_FALSE(ini.save(&error));
            EXPECT_TRUE(error.contains(path) && error.contains(ini.readError())) << error.toStdString();
            EXPECT_TRUE(ini.isModified());
            // The one-shot writer the login uses fails the same way.
            EXPECT_FALSE(IniWriteStringIfChanged(path, "style", "lastloginuser", "bob"));
        }
        if (c.folder) {
            EXPECT_TRUE(QFileInfo(path).isDir());
            EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/inside")));
        } else {
            ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            EXPECT_EQ(readFile(path), content);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"stock.ini"});
    }
}

// Files written by the earlier Windows program are in the Chinese code page (GBK), some editors
// save UTF-16 or UTF-8 with a byte-order mark. Every form reads the same values, and the next
// save writes UTF-8 without losing them.
TEST(IniFile, ReadsEveryEncodingOfOlderFilesAndWritesUtf8)
{
    const QString text = QStringLiteral("[style]\r\nwindowcaption=王记五金 送货单\r\n[中文节]\r\n列宽=客户名称\r\n");
    auto encoded = [&text](const char* codec, const QByteArray& bom) -> QByteArray {
        QStringEncoder encoder(codec);
        QByteArray bytes = bom;
        bytes += QByteArray(encoder(text));
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", encoded("UTF-8", QByteArray())},
        {"UTF-8 with BOM", encoded("UTF-8", QByteArray("\xEF\xBB\xBF"))},
        {"UTF-16LE with BOM", encoded("UTF-16LE", QByteArray("\xFF\xFE"))},
        {"UTF-16BE with BOM", encoded("UTF-16BE", QByteArray("\xFE\xFF"))},
        {"GBK", encoded("GBK", QByteArray())},
        {"GB18030", encoded("GB18030", QByteArray())},
    };
    ASSERT_TRUE(QStringEncoder("GB18030").isValid()) << "the Chinese code page must be available";
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("stock.ini"), c.bytes);
        {
            IniFile ini(path);
            EXPECT_EQ(ini.readString("style", "windowcaption", "-"), QStringLiteral("王记五金 送货单")) << c.name;
            EXPECT_EQ(ini.readString("中文节", "列宽", "-"), QStringLiteral("客户名称")) << c.name;
            ini.writeString("switch", "bAskExit", "0");
            ASSERT_TRUE(ini.save()) << c.name;
        }
        const QByteArray saved = readFile(path);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(saved);
        EXPECT_FALSE(utf8.hasError()) << c.name;
        EXPECT_FALSE(saved.startsWith("\xEF\xBB\xBF")) << c.name;
        EXPECT_TRUE(decoded.contains(QStringLiteral("windowcaption=王记五金 送货单"))) << c.name;
        EXPECT_TRUE(decoded.contains(QStringLiteral("列宽=客户名称"))) << c.name;
        EXPECT_EQ(IniFile(path).readString("中文节", "列宽", "-"), QStringLiteral("客户名称")) << c.name;
    }
}
