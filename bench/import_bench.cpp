// The table import of 100,000 items from a .csv file into wz: the file read by the import's reader
// and written by its table import (multi-row inserts in transactions), against the server loading
// the same file with LOAD DATA LOCAL INFILE through the mariadb client, on an emptied table each
// time. Also prints the longest pause between two progress calls (what a window would repaint on).
// Prints "import: ratio=R" (lower is better). SONGDA_DB_HOST/PORT/PASSWORD: see scripts/bench;
// BENCH_IMPORT_ROWS overrides the row count.
#include "bench_support.h"
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "sheets/csv_reader.h"
#include "sheets/export.h"
#include "sheets/table_import.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Each side is timed three times, taking turns with the other, and main prints the median of each
// side.
constexpr int kRuns = 3;
// One column order serves the file's header, the values `writeSource` writes, the import's mapping
// and the column list of LOAD DATA, so both ways fill the same columns of wz.
const QStringList kFields = {"PartNumber", "Name", "Specification", "Unit", "UnitPrice", "SellingPrice", "Memo"};

// The file an operator would import: Chinese names, quoted fields with commas and quotes.
bool writeSource(const QString& path, qint64 rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The UTF-8 byte order mark sits on the header line, which LOAD DATA skips with IGNORE 1
    // LINES.
    QByteArray out("\xEF\xBB\xBF");
    // Every line ends in CRLF, to match LINES TERMINATED BY '\r\n' in the bare statement.
    out += sheets::CsvLine(kFields).toUtf8() + "\r\n";
    for (qint64 i = 0; i < rows; ++i) {
        // Part numbers are padded to seven digits (i=42 gives P0000042). Every tenth row has a
        // specification with a comma and quotes (i=10 gives `3 x 10, "big"`), and every third row
        // has an empty memo. The unit price takes two fraction digits (i=1234 gives 234.34, i=5
        // gives 5.05).
        const QStringList values = {QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0')),
                                    QStringLiteral("螺丝 M%1 镀锌").arg(i % 50),
                                    i % 10 == 0 ? QStringLiteral("%1 x %2, \"big\"").arg(i % 7).arg(i % 13) : QStringLiteral("std"),
                                    QStringLiteral("个"),
                                    QStringLiteral("%1.%2").arg(i % 1000).arg(i % 100, 2, 10, QLatin1Char('0')),
                                    QStringLiteral("%1.5").arg(i % 2000),
                                    i % 3 == 0 ? QString() : QStringLiteral("memo %1").arg(i)};
        out += sheets::CsvLine(values).toUtf8() + "\r\n";
    }
    // The whole file is built in memory and written at once; a short write counts as failure.
    return file.write(out) == out.size();
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 rows = qEnvironmentVariableIsSet("BENCH_IMPORT_ROWS") ? qEnvironmentVariableIntValue("BENCH_IMPORT_ROWS") : 100000;
    // The temporary folder and the csv file in it are removed when `dir` goes out of scope at the
    // end of main.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("items.csv"));
    if (!writeSource(source, rows)) {
        std::fprintf(stderr, "import: cannot write %s\n", qPrintable(source));
        return 1;
    }
    // No rows are seeded, because each run empties wz itself.
    const auto params = CreateBenchCompany("import", QStringLiteral("songda_bench_import"), [](db::Connection&) {});
    if (!params)
        return 1;
    db::Connection c;
    try {
        c.open(*params);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "import: %s\n", qPrintable(e.message()));
        return 1;
    }

    auto ours = [&]() -> double {
        // The table is emptied before the clock starts, so every run inserts into an empty table
        // and the inserted count can be compared with `rows`.
        c.exec(QStringLiteral("truncate table wz"));
        QElapsedTimer t;
        t.start();
        sheets::ReadError error;
        // The clock covers both the reading of the file and the import.
        const auto sheet = sheets::ReadCsvFile(source, {}, &error);
        if (!sheet) {
            std::fprintf(stderr, "import: %s\n", qPrintable(error.reason));
            return -1;
        }
        QList<sheets::TargetColumn> columns;
        for (const QString& f : kFields)
            columns.append({f, f, false});
        sheets::TableImportJob job;
        job.table = QStringLiteral("wz");
        job.mapping = sheets::BuildMappingRows(columns);
        // `AutoMap` matches the mapping rows to the header names of the read sheet.
        sheets::AutoMap(job.mapping, sheets::FieldNames(*sheet));
        QElapsedTimer gap;
        gap.start();
        qint64 longestGap = 0;
        // The `gap` timer starts before the import, so the first pause includes the time until the
        // first progress call. Each `restart()` returns the time since the previous call, and the
        // largest such time is kept.
        const sheets::ImportReport report = sheets::RunTableImport(c, *sheet, job, [&](qint64, qint64) {
            longestGap = std::max(longestGap, gap.restart());
            return true;
        });
        // Nanoseconds divided by 1e6 give milliseconds with a fraction.
        const double ms = t.nsecsElapsed() / 1e6;
        // Every row of the file must land in wz; otherwise the report's lines, cut to 2000
        // characters, go to stderr and -1 is returned in place of a time.
        if (report.inserted != rows) {
            std::fprintf(stderr, "import: %lld of %lld rows inserted: %s\n", static_cast<long long>(report.inserted),
                         static_cast<long long>(rows), qPrintable(report.lines.join(u'\n').left(2000)));
            return -1;
        }
        std::printf("  import %.0f ms, longest pause between progress calls %lld ms\n", ms, static_cast<long long>(longestGap));
        return ms;
    };
    auto bare = [&]() -> double {
        c.exec(QStringLiteral("truncate table wz"));
        // The options mirror `writeSource`: comma-separated fields, optional double quotes, and
        // ESCAPED BY '' so a quote inside a field is only doubled, as CsvLine writes it.
        // `db::sql::text` turns the path into a literal.
        const QString sql = QStringLiteral("LOAD DATA LOCAL INFILE ") + db::sql::text(c, source)
                            + QStringLiteral(" INTO TABLE wz CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"'"
                                             " ESCAPED BY '' LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES (")
                            + kFields.join(u',') + u')';
        QProcess client;
        QElapsedTimer t;
        t.start();
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--no-defaults"), QStringLiteral("--local-infile=1"), QStringLiteral("-h"), params->host,
                      QStringLiteral("-P"), QString::number(params->port), QStringLiteral("-uroot"),
                      QStringLiteral("--password=") + params->password, params->database, QStringLiteral("-e"), sql});
        // There is no timeout, and the time includes starting the client process and its
        // connection.
        client.waitForFinished(-1);
        const double ms = t.nsecsElapsed() / 1e6;
        // The rows are counted through the bench's own connection, after the clock stops.
        const QString count = c.scalar(QStringLiteral("select count(*) from wz"));
        if (client.exitCode() != 0 || count.toLongLong() != rows) {
            std::fprintf(stderr, "import: LOAD DATA gave %s rows: %s\n", qPrintable(count), client.readAllStandardError().constData());
            return -1;
        }
        std::printf("  LOAD DATA %.0f ms\n", ms);
        return ms;
    };

    double o = 0, b = 0;
    if (!RunAlternating(kRuns, ours, bare, &o, &b))
        return 1;
    std::printf("median of %d runs over %lld rows: import %.0f ms, LOAD DATA LOCAL INFILE %.0f ms\n", kRuns,
                static_cast<long long>(rows), o, b);
    // The database is dropped only when both sides succeeded.
    c.exec(QStringLiteral("DROP DATABASE songda_bench_import"));
    // Above 1 means the import is slower than LOAD DATA.
    std::printf("import: ratio=%.2f\n", o / b);
    return 0;
}
