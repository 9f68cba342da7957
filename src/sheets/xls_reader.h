#pragma once
// Excel 97–2003 workbooks (.xls) and WPS workbooks saved in that format (.et), read with FreeXL.
#include "sheets/sheet_data.h"

#include <optional>

namespace sheets {

std::optional<QList<Sheet>> ReadXlsFile(const QString& path, const ReadLimits& limits, ReadError* error);

}  // namespace sheets
