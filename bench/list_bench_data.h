#pragma once
// The item table of the list benchmarks: a company database "songda_bench_lists" whose wz holds
// `rows` items, made once and reused while it holds that many.
#include "bench_support.h"
#include "core/db/connection.h"

#include <QElapsedTimer>

#include <functional>
#include <optional>

// The columns the item list shows.
inline const QString kBenchItemList = QStringLiteral(
    "select PartNumber, Name, Specification, Unit, UnitPrice, SellingPrice, ProducingArea, Memo from wz");

// Connection parameters of the company, or none after a message naming `bench` on stderr.
std::optional<db::ConnectParams> PrepareBenchItems(const char* bench, qint64 rows);

// The item count of the benchmarks: 1,000,000 unless BENCH_LIST_ROWS says otherwise.
qint64 BenchItemRows();

// Prepares the items and opens `connection` on them; false after a message on stderr.
bool OpenBenchItems(const char* bench, qint64 rows, db::Connection& connection);

// The server's plan of a statement, one line per table.
void PrintPlan(db::Connection& connection, const QString& sql);
