#pragma once
// The delivery lines of the statistics benchmarks: 1,000,000 notes of 2025 with two lines each
// (2,000,000 lines), 2,000 customers, 10,000 items, each customer buying from twenty items.
// Made once and kept while it holds as many lines.
#include "core/db/connection.h"

#include <optional>

std::optional<db::ConnectParams> PrepareStatisticsLines(const char* bench);
// Reads every row of `sql`; the row count, -1 on failure (message on stderr).
qint64 ReadAll(db::Connection& c, const QString& sql, const char* bench);
