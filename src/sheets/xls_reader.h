#pragma once
// Excel 97–2003 workbooks (.xls) and WPS workbooks saved in that format (.et), read with FreeXL.
// FreeXL crashes on some damaged files (an over-read, an endless recursion), so the program reads
// them in the separate reader songda-xls beside its executable: a crash there, a read that runs
// past its time, or an answer that makes no sense becomes a reason and a log line.
#include "sheets/sheet_data.h"

#include <optional>

namespace sheets {

// Through songda-xls; waits at most limits.maxSeconds.
std::optional<QList<Sheet>> ReadXlsFile(const QString& path, const ReadLimits& limits, ReadError* error);

// In this process: what songda-xls runs, and the fuzz target (which wants FreeXL's faults itself).
std::optional<QList<Sheet>> ReadXlsFileInProcess(const QString& path, const ReadLimits& limits, ReadError* error);

// Points ReadXlsFile at another reader (tests: the build's songda-xls, stand-ins that crash). An
// empty text restores the default, songda-xls beside the executable.
void SetXlsReaderProgram(const QString& program);

}  // namespace sheets
