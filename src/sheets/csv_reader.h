#pragma once
// Comma-separated text (.csv, .txt) as RFC 4180 writes it: fields in double quotes may hold commas,
// line breaks and doubled quotes. The encoding is found from the bytes: a UTF-8 or UTF-16 byte
// order mark, else UTF-8 when the bytes are valid UTF-8, else GB18030 (the Chinese code page of
// files saved by older desktop programs).
#include "sheets/sheet_data.h"

#include <QByteArray>

#include <optional>

namespace sheets {

// The text of a file's bytes by the rule above.
QString DecodeText(const QByteArray& bytes);

// One sheet named after the file (without folder and extension). Every cell is Text or Empty.
std::optional<Sheet> ReadCsvText(const QString& text, const QString& sheetName, const ReadLimits& limits, ReadError* error);
std::optional<Sheet> ReadCsvFile(const QString& path, const ReadLimits& limits, ReadError* error);

}  // namespace sheets
