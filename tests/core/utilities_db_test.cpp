#include "core/data_module.h"
#include "core/db/sql.h"
#include "media/pictures.h"
#include "core/sql_text.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

std::string S(const QString& text)
{
    return text.toStdString();
}

// The workstation's data module connected to a scratch company database and installed as DM().
class ConnectedDataModule {
public:
    explicit ConnectedDataModule(const QString& charset) : m_db(charset)
    {
        m_folder.writeStockIni(m_db.params());
        QString error;
        m_connected = m_dm.ConnectDB(&error);
        EXPECT_TRUE(m_connected) << S(error);
        SetDM(&m_dm);
    }
    ~ConnectedDataModule() { SetDM(nullptr); }
    bool connected() const { return m_connected; }
    TDM& dm() { return m_dm; }
    testenv::ScratchDatabase& database() { return m_db; }

private:
    testenv::ScratchProgramFolder m_folder;
    testenv::ScratchDatabase m_db;
    TDM m_dm;
    bool m_connected = false;
};

// Texts meant to break out of a double-quoted literal, each at most 20 characters (dw.Unit).
struct Nasty {
    QString text;
    bool gbk;  // representable in the gbk character set
};

std::vector<Nasty> InjectionCorpus()
{
    return {
        {"O'Brien", true},
        {"say \"hi\"", true},
        {"back\\slash", true},
        {"ends with \\", true},
        {"\"); drop table dw;--", true},
        {"\\\"\\' or 1=1 #", true},
        // A lone lead byte before a quote or backslash: the GBK multi-byte trick.
        {QString::fromLatin1("\xbf\x27 or 1=1 -- "), false},
        {QString::fromLatin1("\xbf\x5c\x27"), false},
        {QStringLiteral("縗' or ''='"), true},  // 縗 is 0xBF5C in GBK: its second byte is a backslash
        {QString("a") + QChar(0) + "b\"" + QChar(0), true},
        {"/* c */ x # y", true},
        {"100% _off_", true},
        {"tab\tcr\rlf\n\x1a", true},
        {QStringLiteral("中文\"'\\送达"), true},
    };
}

class EscapeOnDatabase : public ::testing::TestWithParam<const char*> {};

TEST_P(EscapeOnDatabase, LiteralsReadBackUnchanged)
{
    ConnectedDataModule fixture(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(fixture.connected());
    db::Connection& live = fixture.dm().dmglobal;
    // A column in the database's own character set, so the server converts on the way in and out.
    live.exec(QStringLiteral("create table own_charset (id int primary key, v varchar(40))"));

    int id = 0;
    for (const Nasty& nasty : InjectionCorpus()) {
        // Both ways of escaping: through the live connection, and the plain replacement used
        // before the data module connects (statements then run on another connection).
        for (bool withConnection : {true, false}) {
            SetDM(withConnection ? &fixture.dm() : nullptr);
            db::Connection& c = withConnection ? live : fixture.database().connection();
            const QString escaped = EscapeSQL(nasty.text);
            SCOPED_TRACE(S(nasty.text) + (withConnection ? " (connection)" : " (plain)"));
            c.exec(QStringLiteral("delete from dw"));
            EXPECT_EQ(c.exec(QString("insert into dw (Unit) values (\"" + escaped + "\")")), 1u);
            EXPECT_EQ(c.scalar(QStringLiteral("select Unit from dw")), nasty.text);
            EXPECT_EQ(c.scalar(QString("select count(*) from dw where Unit = \"" + escaped + "\"")), "1");
            EXPECT_EQ(c.scalar(QString("select count(*) from dw where Unit = '" + escaped + "'")), "1");
            if (withConnection) {
                // The statement API writes the same literal, quotes included, and lists of them.
                EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from dw where Unit = ") + db::sql::text(c, nasty.text)), "1");
                EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from dw where Unit in ")
                                   + db::sql::list(c, {QStringLiteral("other"), nasty.text})),
                          "1");
            }
            if (nasty.gbk || GetParam() != std::string("gbk")) {
                ++id;
                c.exec(QString("insert into own_charset (id, v) values (" + QString::number(id) + ", \"" + escaped + "\")"));
                EXPECT_EQ(c.scalar(QString("select v from own_charset where id = " + QString::number(id))), nasty.text);
            }
        }
    }
    SetDM(&fixture.dm());
    EXPECT_EQ(live.scalar(QStringLiteral("select count(*) from information_schema.tables where table_schema = database()"
                                         " and table_name = 'dw'")),
              "1");
}

INSTANTIATE_TEST_SUITE_P(Charsets, EscapeOnDatabase, ::testing::Values("utf8mb4", "gbk"));

QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PicturesOnDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.connected());
        m_png = Png(800, 600);
        Exec("insert into wz (PartNumber, Name, Photograph) values (\"" + EscapeSQL(kKey) + "\", \"photo\", "
             + HexLiteral(m_png) + ")");
        Exec(QStringLiteral("insert into wz (PartNumber, Name) values (\"NOPIC\", \"none\")"));
        Exec(QStringLiteral("insert into wz (PartNumber, Name, Photograph) values (\"BAD\", \"bad\", 0x00010203)"));
    }
    void Exec(const QString& sql) { m_fixture.dm().dmglobal.exec(sql); }
    QString Scalar(const QString& sql) { return m_fixture.dm().dmglobal.scalar(sql); }
    QByteArray Thumb(const QString& key)
    {
        db::ResultSet rows = m_fixture.dm().dmglobal.query(
            QString("select Photograph_thumb from wz where PartNumber = \"" + EscapeSQL(key) + "\""));
        return rows.next() && !rows.isNull(0) ? rows.bytes(0) : QByteArray();
    }

    // A key that has to be escaped in every statement of the picture routines.
    const QString kKey = QStringLiteral("P\"1'\\");
    ConnectedDataModule m_fixture{QStringLiteral("utf8mb4")};
    QByteArray m_png;
};

TEST_F(PicturesOnDatabase, LoadingMakesTheThumbnailOnce)
{
    QImage picture;
    ASSERT_TRUE(LoadPicture("wz", "PartNumber", kKey, &picture));
    EXPECT_EQ(picture.size(), QSize(800, 600));

    const QByteArray thumb = Thumb(kKey);
    EXPECT_EQ(S(DetectPictureType(thumb)), "jpg");
    EXPECT_EQ(QImage::fromData(thumb).size(), QSize(320, 240));
    QImage small;
    ASSERT_TRUE(LoadPicture("wz", "PartNumber", kKey, &small, "Photograph_thumb"));
    EXPECT_EQ(small.size(), QSize(320, 240));

    // An existing thumbnail stays as it is.
    Exec(QString("update wz set Photograph = " + HexLiteral(Png(100, 100)) + " where PartNumber = \"" + EscapeSQL(kKey) + "\""));
    ASSERT_TRUE(LoadPicture("wz", "PartNumber", kKey, &picture));
    EXPECT_EQ(picture.size(), QSize(100, 100));
    EXPECT_EQ(Thumb(kKey), thumb);

    // The thumbnail column alone never makes a thumbnail.
    Exec(QStringLiteral("update wz set Photograph_thumb = null"));
    EXPECT_FALSE(LoadPicture("wz", "PartNumber", kKey, &small, "Photograph_thumb"));
    EXPECT_TRUE(Thumb(kKey).isEmpty());
}

TEST_F(PicturesOnDatabase, AThumbnailMadeWhileAnotherWorkstationSavesAPhotoDoesNotReplaceTheNewOne)
{
    // Workstation B saves a new photograph with its thumbnail while workstation A is making the
    // thumbnail of the old one (A's write waits for B's row lock): B's thumbnail stays.
    db::Connection other;
    other.open(m_fixture.database().params());
    const QString key = QStringLiteral(" where PartNumber = \"") + EscapeSQL(kKey) + u'"';
    other.exec(QStringLiteral("begin"));
    other.exec(QStringLiteral("select 1 from wz") + key + QStringLiteral(" for update"));
    std::thread making([this] {
        QImage picture;
        LoadPicture("wz", "PartNumber", kKey, &picture);
    });
    // Until A's update waits for the lock (or A is done without writing, which is right too).
    bool waiting = false;
    for (int i = 0; i < 200 && !waiting; ++i) {
        waiting = other.scalar(QStringLiteral("select count(*) from information_schema.PROCESSLIST where INFO like "
                                              "'update wz set Photograph_thumb%'"))
                  != QLatin1String("0");
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    const QByteArray newThumb = Png(32, 24);
    other.exec(QStringLiteral("update wz set Photograph = ") + HexLiteral(Png(64, 48)) + QStringLiteral(", Photograph_thumb = ")
               + HexLiteral(newThumb) + key);
    other.exec(QStringLiteral("commit"));
    making.join();
    EXPECT_TRUE(waiting) << "A never got to write its thumbnail";
    EXPECT_EQ(Thumb(kKey), newThumb);
}

TEST_F(PicturesOnDatabase, MissingAndUnknownPictures)
{
    QImage picture;
    for (const char* key : {"NOPIC", "BAD", "NO SUCH ROW"}) {
        EXPECT_FALSE(LoadPicture("wz", "PartNumber", QString::fromLatin1(key), &picture)) << key;
        EXPECT_TRUE(Thumb(QString::fromLatin1(key)).isEmpty()) << key;
    }
    EXPECT_TRUE(picture.isNull());

    // A statement error (no such column) is logged and swallowed.
    EXPECT_FALSE(LoadPicture("wz", "PartNumber", kKey, &picture, "NoSuchColumn"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from wz where Photograph_thumb is not null")), "0");
}

TEST_F(PicturesOnDatabase, BlobToFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString name = QStringLiteral("untouched");
    ASSERT_TRUE(SaveBlobToFile("wz", "PartNumber", kKey, &name, "Photograph", dir.filePath("item")));
    EXPECT_EQ(name, dir.filePath("item.png"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), m_png);

    for (const char* key : {"NOPIC", "BAD", "NO SUCH ROW"}) {
        name = QStringLiteral("untouched");
        EXPECT_FALSE(SaveBlobToFile("wz", "PartNumber", QString::fromLatin1(key), &name, "Photograph",
                                    dir.filePath("none")))
                << key;
        EXPECT_TRUE(name.isEmpty()) << key;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"item.png"});
}

}  // namespace
