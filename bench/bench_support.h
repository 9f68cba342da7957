#pragma once
// What every benchmark needs: the private server started by scripts/bench and the median of runs.
#include "core/db/connection.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QTemporaryDir;
class TDM;

// The server of scripts/bench (SONGDA_DB_HOST/PORT/PASSWORD, root), without compression: both
// sides of a comparison talk over loopback.
db::ConnectParams BenchServerParams();

double MedianOf(std::vector<double> values);
// Milliseconds since `timer` started.
double MsSince(const QElapsedTimer& timer);
// Runs both sides `runs` times, alternating which goes first so that neither always meets the
// warmer server, and gives the medians. False when a side returned a negative time (a failure).
bool RunAlternating(int runs, const std::function<double()>& ours, const std::function<double()>& bare,
                    double* oursMedian, double* bareMedian);


// Connects `dm` as the workstation does, through a stock.ini in the program folder `folder` that
// names `params`; makes it the process's data module. False (and a message on stderr) on failure.
bool ConnectBenchDataModule(TDM& dm, const db::ConnectParams& params, const QTemporaryDir& folder, const char* bench);

// A fresh company database `database` made by the creation script of the bench build, filled by
// `fill` on a connection that uses it. The company's connection parameters, or none (after a
// message naming the bench on stderr) on failure.
std::optional<db::ConnectParams> CreateBenchCompany(const char* bench, const QString& database,
                                                    const std::function<void(db::Connection&)>& fill);

// The benchmarks work as an operator who may write and audit notes, on 2026-05-01 at noon.
void UseBenchOperator();
