#pragma once
// What every benchmark needs: the private server started by scripts/bench and the median of runs.
#include "core/db/connection.h"

#include <vector>

// The server of scripts/bench (SONGDA_DB_HOST/PORT/PASSWORD, root), without compression: both
// sides of a comparison talk over loopback.
db::ConnectParams BenchServerParams();

double MedianOf(std::vector<double> values);
