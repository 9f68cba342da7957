// Storing files in the attachment tables and reading them back, with names and contents that
// come from outside: other operators' names in the database, programs, large files.
#include "attachments/attachment_store.h"
#include "core/app_paths.h"
#include "core/texts.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// Runs each test against a connected company database and a temporary work folder for the local
// files.
class AttachmentStore : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // English is selected so that error texts compared against TextByKey are built from the
        // same language file.
        testenv::UseLanguage(QStringLiteral("ENGLISH"));
        ASSERT_TRUE(connectCompany());
        ASSERT_TRUE(work.isValid());
    }

    // EXPECT rather than ASSERT is used because an ASSERT can only be used in a function returning
    // void. An existing file of that name is overwritten.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = work.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        // A missing file reads as "<unreadable>", so it never compares equal to an expected
        // content, not even an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // The files of that name anywhere in the private folder for opened copies.
    static QStringList copiesNamed(const QString& name)
    {
        QStringList found;
        // Subfolders are searched too, so a copy placed anywhere in the private folder is counted.
        QDirIterator it(PrivateOpenFolder(nullptr), {name}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next());
        // Sorting makes two listings compare equal regardless of the order the directory is walked
        // in.
        found.sort();
        return found;
    }
    qint64 rows(const QString& table)
    {
        // The table argument is pasted into the query after "from", so it may carry a where
        // clause, as at 499.
        return company.connection().scalar(QStringLiteral("select count(*) from ") + table).toLongLong();
    }

    QTemporaryDir work;
};

// Files of two notes and one item are stored under various names. Only the note's own files must
// load back, in the order they were stored, with byte-exact contents.
TEST_F(AttachmentStore, StoredFilesLoadBackPerOwnerWithTheirNamesAndBytes)
{
    // Binary bytes with NUL, quotes and backslashes, and a Chinese name with quotes.
    const QByteArray body("\x00\x01'\"\\\xff PDF", 11);
    const QString file = writeFile(QStringLiteral("a.bin"), body);
    QString error;
    // The header rows must exist, because storing a file for a note that is not there is refused
    // (see 483).
    company.connection().exec(QStringLiteral("insert into xsdhz (VoucherNO) values ('XS-1'),('XS-2')"));
    const AttachmentOwner note = VoucherAttachments(kDeliveryNote, QStringLiteral("XS-1"));
    ASSERT_TRUE(StoreAttachment(dm, note, file, QStringLiteral("签收单 \"1\".pdf"), &error)) << error.toStdString();
    ASSERT_TRUE(StoreAttachment(dm, note, file, QStringLiteral("second.jpg"), &error));
    // Other owners' files are stored as well, so loading XS-1 must filter by owner and find
    // exactly its two files.
    ASSERT_TRUE(StoreAttachment(dm, ItemAttachments(QStringLiteral("P1")), file, QStringLiteral("item.txt"), &error));
    ASSERT_TRUE(StoreAttachment(dm, VoucherAttachments(kDeliveryNote, QStringLiteral("XS-2")), file,
                                QStringLiteral("other.txt"), &error));

    QList<StoredAttachment> files;
    ASSERT_TRUE(LoadAttachments(dm, note, &files, &error));
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].fileName, QStringLiteral("签收单 \"1\".pdf"));
    EXPECT_EQ(files[1].fileName, QStringLiteral("second.jpg"));
    EXPECT_EQ(CountAttachments(dm, note), 2);
    // A note's file row records the header table, xsdhz, of the delivery note kind.
    EXPECT_EQ(company.connection().scalar(QStringLiteral("select TableName from attachments_voucher limit 1")),
              QStringLiteral("xsdhz"));

    const QString back = work.filePath(QStringLiteral("back.bin"));
    ASSERT_TRUE(SaveAttachmentTo(dm, QStringLiteral("attachments_voucher"), files[0].id, back, &error));
    EXPECT_EQ(readAll(back), body);
    // The written copy must carry no execute bit for owner, group or others.
    EXPECT_FALSE(QFileInfo(back).permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));

    // An empty file is an empty value, and reads back as an empty file.
    const QString empty = writeFile(QStringLiteral("empty.txt"), QByteArray());
    qint64 id = 0;
    ASSERT_TRUE(StoreAttachment(dm, ItemAttachments(QStringLiteral("P9")), empty, QStringLiteral("empty.txt"), &error, &id));
    // An item's files live in the table "attachments", not in the voucher table.
    ASSERT_TRUE(SaveAttachmentTo(dm, QStringLiteral("attachments"), id, back, &error));
    EXPECT_EQ(QFileInfo(back).size(), 0);

    // Delete removes the one row.
    ASSERT_TRUE(DeleteAttachment(dm, QStringLiteral("attachments_voucher"), files[0].id, &error));
    EXPECT_EQ(CountAttachments(dm, note), 1);
    // A row that is gone is reported, and the target stays as it was.
    writeFile(QStringLiteral("keep.txt"), "keep");
    // files[0] was deleted at 455, so saving it again must fail with a message and leave keep.txt
    // unchanged.
    EXPECT_FALSE(SaveAttachmentTo(dm, QStringLiteral("attachments_voucher"), files[0].id, work.filePath(QStringLiteral("keep.txt")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(work.filePath(QStringLiteral("keep.txt"))), QByteArray("keep"));
}

// Each failing store must report a text and leave no row behind.
TEST_F(AttachmentStore, FailuresAreReportedAndStoreNothing)
{
    QString error;
    // A missing local file.
    EXPECT_FALSE(StoreAttachment(dm, ItemAttachments(QStringLiteral("P1")), work.filePath(QStringLiteral("gone.pdf")),
                                 QStringLiteral("gone.pdf"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("gone.pdf"))) << error.toStdString();
    // A table that is no attachment table is never written.
    AttachmentOwner wrong = ItemAttachments(QStringLiteral("P1"));
    // The owner is otherwise valid, so only the table name makes the store refuse. The same holds
    // for the delete on "user".
    wrong.table = QStringLiteral("user");
    const QString file = writeFile(QStringLiteral("x.txt"), "x");
    EXPECT_FALSE(StoreAttachment(dm, wrong, file, QStringLiteral("x.txt"), &error));
    EXPECT_FALSE(DeleteAttachment(dm, QStringLiteral("user"), 1, &error));
    // A key longer than the column (strict mode) fails with the server's text.
    EXPECT_FALSE(StoreAttachment(dm, CustomerAttachments(QStringLiteral("TOO-LONG-CODE")), file, QStringLiteral("x.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("attachments")) + rows(QStringLiteral("attachments_customer")), 0);
    // A note deleted meanwhile at another workstation takes no files.
    EXPECT_FALSE(StoreAttachment(dm, VoucherAttachments(kDeliveryNote, QStringLiteral("GONE-1")), file, QStringLiteral("x.txt"), &error));
    // The message is the quoted note number followed by the VoucherNotExist text, with no
    // separator.
    EXPECT_EQ(error, QStringLiteral("'GONE-1'") + TextByKey(QStringLiteral("VoucherNotExist")));
    EXPECT_EQ(rows(QStringLiteral("attachments_voucher")), 0);
}

TEST_F(AttachmentStore, FilesStoredInsideTheHostsTransactionGoWithIt)
{
    // An editor stores its record and its files in one transaction: a rollback takes both.
    const QString file = writeFile(QStringLiteral("contract.pdf"), "contract");
    QString error;
    {
        // The transaction is opened on dm.dmglobal, and StoreAttachment's insert joins it. That is
        // why the rollback also removes the file row.
        db::Transaction tx(dm.dmglobal);
        dm.dmglobal.exec(QStringLiteral("insert into customer (CustomerNO, CropName) values (\"C9\", \"九号\")"));
        ASSERT_TRUE(StoreAttachment(dm, CustomerAttachments(QStringLiteral("C9")), file, QStringLiteral("contract.pdf"), &error));
        tx.rollback();
    }
    EXPECT_EQ(rows(QStringLiteral("attachments_customer")), 0);
    EXPECT_EQ(rows(QStringLiteral("customer where CustomerNO='C9'")), 0);
    {
        db::Transaction tx(dm.dmglobal);
        ASSERT_TRUE(StoreAttachment(dm, CustomerAttachments(QStringLiteral("C9")), file, QStringLiteral("contract.pdf"), &error));
        // After a commit, the file row stays even without a customer row C9.
        tx.commit();
    }
    EXPECT_EQ(rows(QStringLiteral("attachments_customer")), 1);
}

TEST_F(AttachmentStore, AFileOverTheServersLimitIsRefusedBeforeItIsRead)
{
    // The limit is asked from the server, so the test follows whatever size that server accepts.
    const qint64 limit = AttachmentSizeLimit(dm);
    ASSERT_GT(limit, 0);
    // A sparse file just over the limit: refused by its size, with the limit named.
    const QString path = work.filePath(QStringLiteral("huge.iso"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize makes a sparse file of limit + 1 bytes without writing them. The refusal must
        // therefore come from the size, before any reading.
        ASSERT_TRUE(f.resize(limit + 1));
    }
    QString error;
    EXPECT_FALSE(StoreAttachment(dm, ItemAttachments(QStringLiteral("P1")), path, QStringLiteral("huge.iso"), &error));
    // The limit is named in megabytes with one decimal. For example, a limit of 67108864 bytes
    // gives 67108864 / 1048576 = "64.0".
    EXPECT_TRUE(error.contains(QString::number(double(limit) / (1024 * 1024), 'f', 1))) << error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("attachments")), 0);
}

TEST_F(AttachmentStore, AFiftyMegabyteFileRoundTripsByteForByte)
{
    // The buffer is 50 MiB and uninitialised. fillRange overwrites all of it, because 52428800
    // bytes make exactly 13107200 quint32 values.
    QByteArray body(50 * 1024 * 1024, Qt::Uninitialized);
    // A fixed seed makes the content the same on every run.
    QRandomGenerator gen(18);
    gen.fillRange(reinterpret_cast<quint32*>(body.data()), body.size() / 4);
    const QString file = writeFile(QStringLiteral("big.bin"), body);
    QString error;
    qint64 id = 0;
    ASSERT_TRUE(StoreAttachment(dm, EmployeeAttachments(QStringLiteral("0001")), file, QStringLiteral("big.bin"), &error, &id))
        << error.toStdString();
    const QString back = work.filePath(QStringLiteral("big.back"));
    // An employee's files are stored in attachments_person.
    ASSERT_TRUE(SaveAttachmentTo(dm, QStringLiteral("attachments_person"), id, back, &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(back).size(), body.size());
    // The comparison is written with == so that a mismatch does not print two 50 MB arrays.
    EXPECT_TRUE(readAll(back) == body);
}

TEST_F(AttachmentStore, NamesFromTheDatabaseNeverLeaveThePrivateFolder)
{
    const QString folder = PrivateOpenFolder(nullptr);
    ASSERT_FALSE(folder.isEmpty());
    // The private folder must lie outside the program folder, so no extracted file can replace a
    // program file.
    EXPECT_FALSE(QDir::cleanPath(folder).startsWith(QDir::cleanPath(AppPath())));
    // Group and others may not read the folder, and others may not write it.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    const QString longName = QString(250, u'长') + QStringLiteral(".pdf");  // the column holds 255
    const struct {
        QString stored, expected;
    } cases[] = {
        {QStringLiteral("../../stock.ini"), QStringLiteral("stock.ini")},
        {QStringLiteral("/etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("a\\..\\b"), QStringLiteral("b")},
        {QString(), QStringLiteral("attachment")},
        {QStringLiteral(".."), QStringLiteral("attachment")},
        {QStringLiteral(".bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral("a:b?c*.txt"), QStringLiteral("a_b_c_.txt")},
        {QStringLiteral("con.txt"), QStringLiteral("_con.txt")},
        {QStringLiteral("COM1.pdf"), QStringLiteral("_COM1.pdf")},
        {QStringLiteral("lpt9"), QStringLiteral("_lpt9")},
        {QStringLiteral("Nul .tar.gz"), QStringLiteral("_Nul .tar.gz")},
        {QStringLiteral("conin$"), QStringLiteral("_conin$")},
        {QStringLiteral("com10.txt"), QStringLiteral("com10.txt")},
        {QStringLiteral("console.txt"), QStringLiteral("console.txt")},
        {QStringLiteral("合同 2026.pdf"), QStringLiteral("合同 2026.pdf")},
    };
    // The cases show that path parts are cut off at both / and \, that an empty name or ".."
    // becomes "attachment", and that a leading dot is dropped. Characters such as : ? * become _.
    // Reserved device names get a leading _, even with an extension or a trailing space.
    // Near-misses like com10 and console stay as they are.
    for (const auto& c : cases)
        EXPECT_EQ(SafeAttachmentFileName(c.stored), c.expected) << c.stored.toStdString();
    const QString cut = SafeAttachmentFileName(longName);
    // 250 × '长' is 750 UTF-8 bytes, so the name must be shortened to at most 200 bytes. It must
    // still keep more than 40 characters and its ".pdf" extension.
    EXPECT_LE(cut.toUtf8().size(), 200);
    EXPECT_GT(cut.size(), 40);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".pdf")));

    // Stored under hostile names, opened: each copy lands directly in the private folder.
    const QString file = writeFile(QStringLiteral("doc.txt"), "hello");
    // The program's own stock.ini is read before the loop, so extracting a file stored as
    // "../../stock.ini" can be shown not to have touched it (592).
    const QString program = AppPath() + QStringLiteral("stock.ini");
    const QByteArray programBefore = readAll(program);
    for (const QString& name : {QStringLiteral("../../stock.ini"), QStringLiteral("/etc/passwd.txt"), QStringLiteral("a\\..\\b.txt"),
                                longName}) {
        QString error, path;
        qint64 id = 0;
        ASSERT_TRUE(StoreAttachment(dm, ItemAttachments(QStringLiteral("P1")), file, name, &error, &id));
        ASSERT_EQ(ExtractForOpening(dm, QStringLiteral("attachments"), id, name, &path, &error), OpenCheck::Ready)
            << name.toStdString() << error.toStdString();
        // The '/' is appended so that a sibling folder whose name merely starts with the private
        // folder's name does not pass.
        EXPECT_TRUE(QFileInfo(path).absoluteFilePath().startsWith(QFileInfo(folder).absoluteFilePath() + u'/')) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).fileName(), SafeAttachmentFileName(name)) << path.toStdString();
        EXPECT_EQ(readAll(path), QByteArray("hello"));
        EXPECT_FALSE(QFileInfo(path).isExecutable());
    }
    EXPECT_EQ(readAll(program), programBefore);
}

// Three files stored under the same name scan.pdf keep that name on extraction. Their copies still
// end up at different paths, each with its own bytes.
TEST_F(AttachmentStore, FilesOfOneNameOpenedOneAfterTheOtherKeepTheirOwnCopies)
{
    // Two scans of one note, both named scan.pdf, and one of another table: opened one after the
    // other (the viewer of the first still holding its copy), each copy keeps its own bytes.
    company.connection().exec(QStringLiteral("insert into xsdhz (VoucherNO) values ('XS-7')"));
    const AttachmentOwner note = VoucherAttachments(kDeliveryNote, QStringLiteral("XS-7"));
    const struct {
        QString table;
        AttachmentOwner owner;
        QByteArray body;
    } files[] = {{QStringLiteral("attachments_voucher"), note, "first scan"},
                 {QStringLiteral("attachments_voucher"), note, "second scan"},
                 {QStringLiteral("attachments"), ItemAttachments(QStringLiteral("P1")), "item sheet"}};
    QStringList paths;
    for (const auto& f : files) {
        QString error, path;
        qint64 id = 0;
        // local.pdf is rewritten for each file. Each version is stored before the next write, so
        // each row holds its own body.
        ASSERT_TRUE(StoreAttachment(dm, f.owner, writeFile(QStringLiteral("local.pdf"), f.body), QStringLiteral("scan.pdf"), &error, &id))
            << error.toStdString();
        ASSERT_EQ(ExtractForOpening(dm, f.table, id, QStringLiteral("scan.pdf"), &path, &error), OpenCheck::Ready) << error.toStdString();
        EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("scan.pdf"));
        paths.append(path);
    }
    // The copies are compared only after all three have been extracted, so a later extraction that
    // overwrote an earlier copy would be caught here.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(readAll(paths[i]), files[i].body) << "copy " << i << " at " << paths[i].toStdString();
    // Opening the same stored file again writes its one copy again.
    QString error, again;
    QList<StoredAttachment> stored;
    ASSERT_TRUE(LoadAttachments(dm, note, &stored, &error));
    ASSERT_EQ(stored.size(), 2);
    // Re-extracting the first stored file must give its own bytes again, not those of the second
    // scan that has the same name.
    ASSERT_EQ(ExtractForOpening(dm, QStringLiteral("attachments_voucher"), stored[0].id, QStringLiteral("scan.pdf"), &again, &error),
              OpenCheck::Ready);
    EXPECT_EQ(readAll(again), QByteArray("first scan"));
}

TEST_F(AttachmentStore, ProgramsAndScriptsAreNotOpened)
{
    // By name.
    for (const char* name : {"run.exe", "setup.BAT", "x.cmd", "a.js", "tool.jar", "s.py", "start.sh", "app.desktop", "noext",
                             "setup.appref-ms", "x.SettingContent-ms", "launch.jnlp", "addin.xll", "s.vb", "c.wsc",
                             "m.psc1", "t.terminal", "w.scpt", "p.pyz", "i.pkg", "h.vbscript"})
        EXPECT_TRUE(IsProgramFile(QString::fromLatin1(name))) << name;
    for (const char* name : {"report.pdf", "photo.JPG", "list.xlsx", "notes.txt"})
        EXPECT_FALSE(IsProgramFile(QString::fromLatin1(name))) << name;

    // By content under an innocent name: the copy is refused and removed.
    const struct {
        const char* name;
        QByteArray body;
    } disguised[] = {{"invoice.pdf", QByteArray("\x7f" "ELF\x02\x01\x01", 7)},
                     {"photo.jpg", QByteArray("MZ\x90\x00", 4)},
                     {"readme.txt", QByteArray("#!/bin/sh\nrm -rf ~\n")}};
    for (const auto& d : disguised) {
        const QString file = writeFile(QStringLiteral("payload"), d.body);
        QString error, path;
        qint64 id = 0;
        ASSERT_TRUE(StoreAttachment(dm, SupplierAttachments(QStringLiteral("S1")), file, QString::fromLatin1(d.name), &error, &id));
        // The copies already present are listed first, so any copy left behind by the refused
        // extraction shows up as a difference.
        const QStringList before = copiesNamed(QString::fromLatin1(d.name));
        EXPECT_EQ(ExtractForOpening(dm, QStringLiteral("attachments_supplier"), id, QString::fromLatin1(d.name), &path, &error),
                  OpenCheck::RefusedProgram)
            << d.name;
        // A refused extraction returns no path and a message, and it leaves the private folder as
        // it was.
        EXPECT_TRUE(path.isEmpty());
        EXPECT_EQ(copiesNamed(QString::fromLatin1(d.name)), before) << d.name;
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST_F(AttachmentStore, CopyReplacingReplacesAsAWholeOrNotAtAll)
{
    const QString source = writeFile(QStringLiteral("new.txt"), "new contents");
    const QString target = writeFile(QStringLiteral("old.txt"), "old");
    QString error;
    // The target's old content is replaced as a whole by the source's.
    ASSERT_TRUE(CopyFileReplacing(source, target, &error));
    EXPECT_EQ(readAll(target), QByteArray("new contents"));
    // A source that vanished leaves the target as it was, and says why.
    EXPECT_FALSE(CopyFileReplacing(work.filePath(QStringLiteral("vanished.txt")), target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(target), QByteArray("new contents"));
}

}  // namespace
