#pragma once
// OpenDocument spreadsheets (.ods): the tables of content.xml. Repeated rows and cells are
// expanded only where data follows them, so the million empty rows a sheet declares cost nothing.
#include "sheets/sheet_data.h"

#include <optional>

namespace sheets {

std::optional<QList<Sheet>> ReadOdsFile(const QString& path, const ReadLimits& limits, ReadError* error);

}  // namespace sheets
