/*
 * Stores, lists, counts, deletes and extracts files attached to notes and master records in the
 * company database, each file one row of one of five fixed attachment tables. An AttachmentOwner
 * built by the factories names table, key column, kind and key, and ownerCondition turns it into
 * the where clause the owner queries use. Database work holds dm.mutex and reports failures
 * through fail or dbFail, which log and fill the optional error text. Opening a file goes
 * PrivateOpenFolder, a name check, SaveAttachmentTo into a per-row folder, then a content check.
 */
#include "attachments/attachment_store.h"

#include "core/app_paths.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/save_file.h"
#include "core/texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Looks up a user text by key; when the key has no text, the key itself is used as the pattern, so
// a missing entry still shows something readable.
QString text(const QString& key, const QStringList& args = {})
{
    const QString found = TextByKey(key);
    return FormatText(found.isEmpty() ? key : found, args);
}

// Every failure is logged with its context first; error may be null, as CountAttachments passes
// it, and is then left alone.
void fail(QString* error, const QString& context, const QString& message)
{
    WriteLog(context + QStringLiteral(": ") + message);
    if (error)
        *error = message;
}

QString dbFail(QString* error, const QString& context, const std::exception& e)
{
    // The data module's wording of the database error is preferred; the exception's own what()
    // text is used only when that wording is empty.
    QString message = TDM::ShowDbError(e);
    if (message.isEmpty())
        message = QString::fromUtf8(e.what());
    fail(error, context, message);
    return message;
}

// The owner's condition: the key and, for a voucher kind, the header table the rows belong to.
QString ownerCondition(const db::Connection& c, const AttachmentOwner& owner)
{
    // Key column and value are quoted through db::sql, never pasted raw. For a voucher kind the
    // condition becomes TableName=<header table of the kind> and <key>, since attachments_voucher
    // holds files of several voucher kinds.
    QString where = db::sql::identifier(owner.keyColumn) + u'=' + db::sql::text(c, owner.keyValue);
    if (owner.kind != kMasterDataAttachments)
        where = QStringLiteral("TableName=") + db::sql::text(c, VoucherHeaderTable(owner.kind)) + QStringLiteral(" and ")
                + where;
    return where;
}

// The copy's permissions: read and write for its owner, nothing executable.
void ownerReadWrite(const QString& file)
{
    // setPermissions sets the whole mode, so any group, other or execute bits the copy got on
    // creation are dropped; its result is not checked.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

// Voucher files share attachments_voucher and are told apart by kind; the four master-data
// factories below each use a table of their own with kMasterDataAttachments.
AttachmentOwner VoucherAttachments(int kind, const QString& voucherNo)
{
    return {QStringLiteral("attachments_voucher"), QStringLiteral("VoucherNO"), kind, voucherNo};
}
AttachmentOwner ItemAttachments(const QString& partNumber)
{
    return {QStringLiteral("attachments"), QStringLiteral("partnumber"), kMasterDataAttachments, partNumber};
}
AttachmentOwner CustomerAttachments(const QString& customerNo)
{
    return {QStringLiteral("attachments_customer"), QStringLiteral("CustomerNO"), kMasterDataAttachments, customerNo};
}
AttachmentOwner SupplierAttachments(const QString& supplierNo)
{
    return {QStringLiteral("attachments_supplier"), QStringLiteral("SupplierNO"), kMasterDataAttachments, supplierNo};
}
AttachmentOwner EmployeeAttachments(const QString& workingNo)
{
    return {QStringLiteral("attachments_person"), QStringLiteral("WorkingNO"), kMasterDataAttachments, workingNo};
}

bool IsAttachmentTable(const QString& table)
{
    static const QSet<QString> tables = {QStringLiteral("attachments"), QStringLiteral("attachments_voucher"),
                                         QStringLiteral("attachments_customer"), QStringLiteral("attachments_supplier"),
                                         QStringLiteral("attachments_person")};
    // The name is lower-cased first, so Attachments_Voucher passes too. Each function here that
    // takes a table checks it before building SQL, because the name goes into the statement text.
    return tables.contains(table.toLower());
}

bool LoadAttachments(TDM& dm, const AttachmentOwner& owner, QList<StoredAttachment>* files, QString* error)
{
    if (!IsAttachmentTable(owner.table)) {
        fail(error, QStringLiteral("LoadAttachments"), QStringLiteral("not an attachment table: ") + owner.table);
        return false;
    }
    QMutexLocker locker(&dm.mutex);
    try {
        // The list is appended to, never cleared, so a caller passing a filled list keeps its
        // earlier entries.
        db::ResultSet rows = dm.dmglobal.queryStreaming(QStringLiteral("select ID,FileName from %1 where %2")
                                                            .arg(db::sql::identifier(owner.table),
                                                                 ownerCondition(dm.dmglobal, owner)));
        while (rows.next())
            files->append({rows.toInt64(0), rows.text(1)});
        return true;
    } catch (const std::exception& e) {
        dbFail(error, QStringLiteral("LoadAttachments"), e);
        return false;
    }
}

qint64 CountAttachments(TDM& dm, const AttachmentOwner& owner)
{
    // A table outside the set gives -1 without a log line, unlike a database error.
    if (!IsAttachmentTable(owner.table))
        return -1;
    QMutexLocker locker(&dm.mutex);
    try {
        db::ResultSet rows = dm.dmglobal.query(QStringLiteral("select count(*) from %1 where %2")
                                                   .arg(db::sql::identifier(owner.table), ownerCondition(dm.dmglobal, owner)));
        // count(*) yields one row; the 0 covers a result set that still comes back empty.
        return rows.next() ? rows.toInt64(0) : 0;
    } catch (const std::exception& e) {
        dbFail(nullptr, QStringLiteral("CountAttachments"), e);
        return -1;
    }
}

qint64 AttachmentSizeLimit(TDM& dm)
{
    QMutexLocker locker(&dm.mutex);
    try {
        bool ok = false;
        // A value that does not convert to a number leaves ok false and gives -1, which
        // StoreAttachment treats as no known limit.
        const qint64 limit = dm.dmglobal.scalar(QStringLiteral("select @@max_allowed_packet")).toLongLong(&ok);
        return ok ? limit : -1;
    } catch (const std::exception& e) {
        dbFail(nullptr, QStringLiteral("AttachmentSizeLimit"), e);
        return -1;
    }
}

bool StoreAttachment(TDM& dm, const AttachmentOwner& owner, const QString& localFile, const QString& fileName,
                     QString* error, qint64* newId)
{
    const QString context = QStringLiteral("StoreAttachment ") + localFile;
    if (!IsAttachmentTable(owner.table)) {
        fail(error, context, QStringLiteral("not an attachment table: ") + owner.table);
        return false;
    }
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, context, text(QStringLiteral("attachreadfailed"), {localFile, file.errorString()}));
        return false;
    }
    // The size is taken from the open file before the lock and the limit query, so a file refused
    // as too big is never read.
    const qint64 size = file.size();
    QMutexLocker locker(&dm.mutex);
    const qint64 limit = AttachmentSizeLimit(dm);
    // A limit of -1 skips the check. Sizes are shown in MiB with one decimal: 5767168 bytes
    // against a 4194304 limit read 5.5 and 4.0.
    if (limit >= 0 && size > limit) {
        fail(error, context,
             text(QStringLiteral("attachtoobig"),
                  {localFile, QString::number(double(size) / (1024 * 1024), 'f', 1),
                   QString::number(double(limit) / (1024 * 1024), 'f', 1)}));
        return false;
    }
    try {
        db::Connection& c = dm.dmglobal;
        db::Transaction tx(c, db::Transaction::Join);
        // A note deleted at another workstation while its dialog was open takes no files: they
        // would belong to nothing (or to a later note given its number). The note's row stays
        // share-locked until the file is in, so it is not deleted or renamed in between either.
        if (owner.kind != kMasterDataAttachments
            && c.scalar(QStringLiteral("select count(*) from %1 where VoucherNO=%2 lock in share mode")
                            .arg(db::sql::identifier(VoucherHeaderTable(owner.kind)), db::sql::text(c, owner.keyValue)),
                        QStringLiteral("0"))
                       .toLongLong()
                   == 0) {
            fail(error, context, u'\'' + owner.keyValue + u'\'' + text(QStringLiteral("VoucherNotExist")));
            return false;
        }
        // Only the body is a bound parameter; table, key column, key and file name are quoted into
        // the text. Master-data inserts set no TableName, voucher inserts set the header table
        // name.
        QString sql;
        if (owner.kind == kMasterDataAttachments)
            sql = QStringLiteral("insert into %1 (%2,FileName,FileBody) values (%3,%4,?)")
                      .arg(db::sql::identifier(owner.table), db::sql::identifier(owner.keyColumn),
                           db::sql::text(c, owner.keyValue), db::sql::text(c, fileName));
        else
            sql = QStringLiteral("insert into %1 (TableName,%2,FileName,FileBody) values (%3,%4,%5,?)")
                      .arg(db::sql::identifier(owner.table), db::sql::identifier(owner.keyColumn),
                           db::sql::text(c, VoucherHeaderTable(owner.kind)), db::sql::text(c, owner.keyValue),
                           db::sql::text(c, fileName));
        // The open file and its size go to execWithBlob, which fills the single ? from the file.
        c.execWithBlob(sql, file, size);
        // The new row's ID is read right after the insert, before commit; newId is written only
        // once the commit has returned.
        const qint64 id = qint64(c.lastInsertId());
        tx.commit();
        if (newId)
            *newId = id;
        return true;
    } catch (const std::exception& e) {
        dbFail(error, context, e);
        return false;
    }
}

bool DeleteAttachment(TDM& dm, const QString& table, qint64 id, QString* error)
{
    if (!IsAttachmentTable(table)) {
        fail(error, QStringLiteral("DeleteAttachment"), QStringLiteral("not an attachment table: ") + table);
        return false;
    }
    QMutexLocker locker(&dm.mutex);
    // The table was checked above and the ID goes in through db::sql::number; success and the
    // error text come from dm.ExecSQL.
    return dm.ExecSQL(QStringLiteral("delete from %1 where ID=%2").arg(db::sql::identifier(table), db::sql::number(id)),
                      error);
}

bool SaveAttachmentTo(TDM& dm, const QString& table, qint64 id, const QString& target, QString* error)
{
    const QString context = QStringLiteral("SaveAttachmentTo ") + target;
    if (!IsAttachmentTable(table)) {
        fail(error, context, QStringLiteral("not an attachment table: ") + table);
        return false;
    }
    // The target is opened before the database lock, so an unwritable path fails without a query.
    // QSaveFile writes beside the target and leaves it untouched until committed.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        fail(error, context, text(QStringLiteral("attachwritefailed"), {target, out.errorString()}));
        return false;
    }
    QMutexLocker locker(&dm.mutex);
    try {
        if (!dm.dmglobal.readBlob(QStringLiteral("select FileBody from %1 where ID=%2")
                                      .arg(db::sql::identifier(table), db::sql::number(id)),
                                  out)) {
            // cancelWriting drops the partial temporary file, so an existing target stays as it
            // was.
            out.cancelWriting();
            fail(error, context, text(QStringLiteral("attachnotstored")));
            return false;
        }
    } catch (const std::exception& e) {
        out.cancelWriting();
        dbFail(error, context, e);
        return false;
    }
    if (!CommitSaveFile(out)) {
        fail(error, context, text(QStringLiteral("attachwritefailed"), {target, out.errorString()}));
        return false;
    }
    // Permissions are set only after the rename, on the final file.
    ownerReadWrite(target);
    return true;
}

bool CopyFileReplacing(const QString& source, const QString& target, QString* error)
{
    const QString context = QStringLiteral("CopyFileReplacing ") + target;
    // Same replace-whole-or-nothing pattern as SaveAttachmentTo, with a local file as source and
    // no database lock.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        fail(error, context, text(QStringLiteral("attachreadfailed"), {source, in.errorString()}));
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        fail(error, context, text(QStringLiteral("attachwritefailed"), {target, out.errorString()}));
        return false;
    }
    QByteArray piece;
    bool written = true;
    while (written && !in.atEnd()) {
        // Copies in 1 MiB pieces (1 << 20 bytes), so a large file is never held whole in memory.
        piece = in.read(1 << 20);
        // An empty read with an error ends the loop; an empty read without one only means the data
        // is done.
        if (piece.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        written = WriteAll(out, piece);
    }
    // One check covers a read error, a short write and a failed rename; the message names the read
    // error when there is one, otherwise the write side's.
    if (in.error() != QFileDevice::NoError || !written || !CommitSaveFile(out)) {
        out.cancelWriting();
        fail(error, context,
             text(QStringLiteral("attachwritefailed"),
                  {target, in.error() != QFileDevice::NoError ? in.errorString() : out.errorString()}));
        return false;
    }
    ownerReadWrite(target);
    return true;
}

// ---------------------------------------------------------------- opening

QString PrivateOpenFolder(QString* error)
{
    // One folder per operating-system user below the temporary folder: the program folder holds
    // the settings, templates and language files, which a copy must never replace.
    QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME", QStringLiteral("user")));
#ifdef Q_OS_UNIX
    // On Unix the effective user ID replaces the environment name, so the folder name follows the
    // same ID the owner check below tests.
    user = QString::number(geteuid());
#endif
    // The user part passes through SafeAttachmentFileName, so slashes in it cannot move the folder
    // elsewhere.
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("songda-open-") + SafeAttachmentFileName(user));
    // mkpath's result is not used; the checks below decide whether a real directory now exists.
    QDir().mkpath(folder);
    const QFileInfo info(folder);
    bool safe = info.isDir() && !info.isSymLink();
#ifdef Q_OS_UNIX
    struct stat st {};
    // lstat does not follow a link, so a link under this name fails S_ISDIR, and a folder owned by
    // another user fails the uid test.
    safe = safe && lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    // Any group or other bit, as in mode 0755, is cleared to 0700; a failed chmod makes the folder
    // unsafe.
    if (safe && (st.st_mode & 077) != 0)
        safe = chmod(QFile::encodeName(folder).constData(), 0700) == 0;
#endif
    const QString program = QDir::cleanPath(AppPath());
    // Compared on cleaned paths with a trailing slash, so a sibling such as <program>-x is not
    // taken for a folder inside the program folder.
    if (safe && (QDir::cleanPath(folder) == program || QDir::cleanPath(folder).startsWith(program + u'/')))
        safe = false;
    if (!safe) {
        fail(error, QStringLiteral("PrivateOpenFolder"), text(QStringLiteral("attachfolderunsafe"), {folder}));
        return QString();
    }
    return folder;
}

QString SafeAttachmentFileName(const QString& stored)
{
    QString name = stored;
    // Everything up to the last slash or backslash goes: C:\docs\a.pdf and ../a.pdf both become
    // a.pdf.
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (cut >= 0)
        name = name.mid(cut + 1);
    static const QString reserved = QStringLiteral("<>:\"|?*");
    // Controls, DEL and each reserved character become _, so re:port?.pdf turns into re_port_.pdf.
    for (QChar& ch : name)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f || reserved.contains(ch))
            ch = u'_';
    // Leading dots and blanks go, so ..hidden becomes hidden; trailing ones go too, so a.pdf.
    // becomes a.pdf.
    while (!name.isEmpty() && (name.front() == u'.' || name.front().isSpace()))
        name.remove(0, 1);
    while (!name.isEmpty() && (name.back() == u'.' || name.back().isSpace()))
        name.chop(1);
    // File systems count a name's bytes (255 at most): 120 characters and 200 bytes leave room.
    constexpr qsizetype kMaxLength = 120, kMaxBytes = 200;
    // The extension is kept only when its dot is past the first character and it is at most 16
    // characters with the dot. 150 letters plus .pdf keep 116 letters, 120 in all; 100 three-byte
    // characters plus .txt keep 65 of them, 199 bytes.
    if (name.size() > kMaxLength || name.toUtf8().size() > kMaxBytes) {
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString suffix = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
        QString base = name.left(std::min(name.size() - suffix.size(), kMaxLength - suffix.size()));
        while (!base.isEmpty() && (base + suffix).toUtf8().size() > kMaxBytes)
            base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
        name = base + suffix;
    }
    // Names the system keeps for devices, with any extension and blanks before it ("COM1.pdf",
    // "nul .txt"): such a file would be the serial port or nothing at all.
    static const QSet<QString> devices = [] {
        // Each port name gets ten digits and three further characters appended, thirteen names per
        // port.
        QSet<QString> names = {QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"), QStringLiteral("nul"),
                               QStringLiteral("conin$"), QStringLiteral("conout$")};
        for (const QString& port : {QStringLiteral("com"), QStringLiteral("lpt")}) {
            for (char digit = '0'; digit <= '9'; ++digit)
                names.insert(port + QLatin1Char(digit));
            for (const QChar superscript : {QChar(0xb9), QChar(0xb2), QChar(0xb3)})
                names.insert(port + superscript);
        }
        return names;
    }();
    // Only the part before the first dot is checked, trimmed and lower-cased: COM1.pdf and nul
    // .txt both match and get the prefix.
    if (devices.contains(name.section(u'.', 0, 0).trimmed().toLower()))
        name.prepend(u'_');
    // A name emptied by the steps above, such as ... or a lone slash, becomes attachment.
    return name.isEmpty() ? QStringLiteral("attachment") : name;
}

bool IsProgramFile(const QString& fileName, const QString& localFile)
{
    static const QSet<QString> programs = {
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("scr"),
        QStringLiteral("pif"), QStringLiteral("msi"), QStringLiteral("msp"), QStringLiteral("cpl"), QStringLiteral("dll"),
        QStringLiteral("vbs"), QStringLiteral("vbe"), QStringLiteral("js"), QStringLiteral("jse"), QStringLiteral("wsf"),
        QStringLiteral("wsh"), QStringLiteral("hta"), QStringLiteral("ps1"), QStringLiteral("psm1"), QStringLiteral("lnk"),
        QStringLiteral("reg"), QStringLiteral("jar"), QStringLiteral("py"), QStringLiteral("pyw"), QStringLiteral("pl"),
        QStringLiteral("rb"), QStringLiteral("php"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("csh"), QStringLiteral("ksh"), QStringLiteral("command"), QStringLiteral("desktop"),
        QStringLiteral("appimage"), QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("elf"),
        QStringLiteral("so"), QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("app"), QStringLiteral("apk"),
        QStringLiteral("url"), QStringLiteral("scf"), QStringLiteral("inf"), QStringLiteral("gadget"),
        QStringLiteral("application"), QStringLiteral("msc"), QStringLiteral("xbap"), QStringLiteral("ws"),
        QStringLiteral("sct"), QStringLiteral("chm"),
        // Files the desktop hands to a program that runs what they hold: ClickOnce and Java
        // launchers, settings shortcuts, Excel add-ins, more script kinds, macOS terminal
        // sessions, scripts and installers, zipped Python programs.
        QStringLiteral("appref-ms"), QStringLiteral("settingcontent-ms"), QStringLiteral("jnlp"), QStringLiteral("xll"),
        QStringLiteral("vb"), QStringLiteral("vbscript"), QStringLiteral("wsc"), QStringLiteral("psc1"),
        QStringLiteral("psc2"), QStringLiteral("psd1"), QStringLiteral("ps1xml"), QStringLiteral("ps2"),
        QStringLiteral("ps2xml"), QStringLiteral("msh"), QStringLiteral("msh1"), QStringLiteral("msh2"),
        QStringLiteral("mshxml"), QStringLiteral("terminal"), QStringLiteral("tool"), QStringLiteral("scpt"),
        QStringLiteral("pkg"), QStringLiteral("mpkg"), QStringLiteral("workflow"), QStringLiteral("pyz"),
        QStringLiteral("pyzw"), QStringLiteral("pyc"), QStringLiteral("flatpakref")};
    // The name is cleaned first, so only the last path part and its final extension count:
    // a.pdf.exe is a program.
    const QString base = SafeAttachmentFileName(fileName);
    const qsizetype dot = base.lastIndexOf(u'.');
    // Without a local file an extensionless name is refused here; with one, the content check runs
    // and still refuses it at the end.
    if (dot < 0 && localFile.isEmpty())
        return true;  // no type at all: the desktop would guess, possibly "run it"
    if (dot >= 0 && programs.contains(base.mid(dot + 1).toLower()))
        return true;
    if (localFile.isEmpty())
        return false;
    QFile file(localFile);
    if (!file.open(QIODevice::ReadOnly))
        return true;  // what cannot be inspected is not handed on
    const QByteArray head = file.read(4);
    // Four bytes cover the ELF, MZ and #! markers; a file without an extension is refused whatever
    // its bytes.
    return head.startsWith("\x7f" "ELF") || head.startsWith("MZ") || head.startsWith("#!") || (dot < 0);
}

OpenCheck ExtractForOpening(TDM& dm, const QString& table, qint64 id, const QString& fileName, QString* path,
                            QString* error)
{
    // The folder is prepared before the table check, so an unsafe folder is reported first.
    const QString folder = PrivateOpenFolder(error);
    if (folder.isEmpty())
        return OpenCheck::Failed;
    if (!IsAttachmentTable(table)) {
        fail(error, QStringLiteral("ExtractForOpening"), QStringLiteral("not an attachment table: ") + table);
        return OpenCheck::Failed;
    }
    // The name alone is checked before anything is written, so a file named as a program never
    // reaches the disk; the content check after extraction catches the rest.
    if (IsProgramFile(fileName)) {
        if (error)
            *error = text(QStringLiteral("attachprogramrefused"), {SafeAttachmentFileName(fileName)});
        return OpenCheck::RefusedProgram;
    }
    // Each stored file gets a folder of its own (named after its table and row), so two files of
    // one name (two scans of a note, or files of two notes) never share a copy: the viewer of
    // the first may still hold it open when the second is opened.
    const QString own = table.toLower() + u'-' + QString::number(id);
    // Row 42 of Attachments_Voucher, for example, is extracted into attachments_voucher-42 under
    // the private folder.
    if (!QDir(folder).mkpath(own)) {
        fail(error, QStringLiteral("ExtractForOpening"),
             text(QStringLiteral("attachwritefailed"), {QDir(folder).filePath(own), QString()}));
        return OpenCheck::Failed;
    }
    const QString target = QDir(QDir(folder).filePath(own)).filePath(SafeAttachmentFileName(fileName));
    if (!SaveAttachmentTo(dm, table, id, target, error))
        return OpenCheck::Failed;
    if (IsProgramFile(fileName, target)) {
        // Only the refused copy is removed; the folder made for it stays.
        QFile::remove(target);
        if (error)
            *error = text(QStringLiteral("attachprogramrefused"), {SafeAttachmentFileName(fileName)});
        return OpenCheck::RefusedProgram;
    }
    *path = target;
    // *path is set only on Ready; after a refusal or a failure it is left untouched.
    return OpenCheck::Ready;
}
