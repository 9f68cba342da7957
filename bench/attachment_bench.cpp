// Storing a 20 MB file as an attachment and reading it back to disk (StoreAttachment and
// SaveAttachmentTo: size check, prepared insert with the file sent in pieces, streamed read into a
// temporary file renamed over the target) against the bare minimum in the same run: the whole
// file read into memory, one prepared insert with it as one binary parameter, one plain query of
// the body written out with one write. Prints "attachment: ratio=R" (ours / bare; lower is
// better) and the peak memory the program gained while storing, against the file's size.
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them).
#include "attachments/attachment_store.h"
#include "bench_support.h"
#include "core/data_module.h"
#include "core/db/connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <mysql.h>

#include <cstdio>
#include <vector>

namespace {

const QString kDatabase = QStringLiteral("songda_bench_attachment");
constexpr qint64 kFileSize = 20 * 1024 * 1024;
constexpr int kRuns = 9;

// Kilobytes of the process's resident memory: now ("VmRSS") or at its peak ("VmHWM").
qint64 residentKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
// Starts a new peak of resident memory from now (Linux: "5" into clear_refs).
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The bare minimum, straight on the client library.
double bareRoundTrip(MYSQL* mysql, const QString& source, const QString& target)
{
    QElapsedTimer t;
    t.start();
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    QByteArray body = in.readAll();
    MYSQL_STMT* stmt = mysql_stmt_init(mysql);
    const char* sql = "insert into attachments (partnumber,FileName,FileBody) values ('BARE','bare.bin',?)";
    MYSQL_BIND bind{};
    bind.buffer_type = MYSQL_TYPE_LONG_BLOB;
    bind.buffer = body.data();
    bind.buffer_length = static_cast<unsigned long>(body.size());
    if (mysql_stmt_prepare(stmt, sql, qstrlen(sql)) || mysql_stmt_bind_param(stmt, &bind) || mysql_stmt_execute(stmt)) {
        std::fprintf(stderr, "attachment: bare insert: %s\n", mysql_stmt_error(stmt));
        mysql_stmt_close(stmt);
        return -1;
    }
    const unsigned long long id = mysql_stmt_insert_id(stmt);
    mysql_stmt_close(stmt);
    body.clear();
    const QByteArray select = "select FileBody from attachments where ID=" + QByteArray::number(id);
    if (mysql_real_query(mysql, select.constData(), select.size()))
        return -1;
    MYSQL_RES* res = mysql_store_result(mysql);
    MYSQL_ROW row = res ? mysql_fetch_row(res) : nullptr;
    QFile out(target);
    if (!row || !out.open(QIODevice::WriteOnly) || out.write(row[0], qint64(mysql_fetch_lengths(res)[0])) != kFileSize) {
        if (res)
            mysql_free_result(res);
        return -1;
    }
    out.close();
    mysql_free_result(res);
    return MsSince(t);
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<db::ConnectParams> company = CreateBenchCompany("attachment", kDatabase, [](db::Connection&) {});
    if (!company)
        return 1;
    QTemporaryDir folder, work;
    TDM dm;
    if (!ConnectBenchDataModule(dm, *company, folder, "attachment"))
        return 1;
    UseBenchOperator();

    const QString source = work.filePath(QStringLiteral("source.bin"));
    {
        QByteArray body(kFileSize, Qt::Uninitialized);
        QRandomGenerator(20).fillRange(reinterpret_cast<quint32*>(body.data()), body.size() / 4);
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly) || f.write(body) != kFileSize) {
            std::fprintf(stderr, "attachment: cannot write %s\n", qPrintable(source));
            return 1;
        }
    }
    const QString oursTarget = work.filePath(QStringLiteral("ours.bin")), bareTarget = work.filePath(QStringLiteral("bare.bin"));

    // The memory the program gains while storing, before anything else has grown the heap.
    const AttachmentOwner owner = ItemAttachments(QStringLiteral("OURS"));
    QString error;
    const qint64 before = residentKb("VmRSS:");
    const bool peakKnown = resetPeak();
    if (!StoreAttachment(dm, owner, source, QStringLiteral("ours.bin"), &error)) {
        std::fprintf(stderr, "attachment: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 peakGain = residentKb("VmHWM:") - before;

    db::Connection plain;
    plain.open(*company);
    MYSQL* bare = plain.handle();

    double oursMedian = 0, bareMedian = 0;
    const bool ok = RunAlternating(
        kRuns,
        [&]() -> double {
            QElapsedTimer t;
            t.start();
            qint64 id = 0;
            if (!StoreAttachment(dm, owner, source, QStringLiteral("ours.bin"), &error, &id)
                || !SaveAttachmentTo(dm, QStringLiteral("attachments"), id, oursTarget, &error)) {
                std::fprintf(stderr, "attachment: %s\n", qPrintable(error));
                return -1;
            }
            return MsSince(t);
        },
        [&]() { return bareRoundTrip(bare, source, bareTarget); }, &oursMedian, &bareMedian);
    if (!ok || QFile(oursTarget).size() != kFileSize) {
        std::fprintf(stderr, "attachment: a round trip failed\n");
        return 1;
    }
    std::printf("attachment: store and read back 20 MB: ours %.1f ms, bare %.1f ms\n", oursMedian, bareMedian);
    if (peakKnown)
        std::printf("attachment: peak memory gained while storing %.1f MB for a %.1f MB file (limit %.1f MB)\n",
                    double(peakGain) / 1024, double(kFileSize) / (1024 * 1024), 2.0 * double(kFileSize) / (1024 * 1024));
    std::printf("attachment: ratio=%.3f\n", oursMedian / bareMedian);
    return 0;
}
