#pragma once
// Office Open XML workbooks (.xlsx, .xlsm): the zip package's workbook, relationship, shared
// string, style and sheet parts read with QXmlStreamReader. Numbers whose cell style has a date or
// time format become dates and times, as the spreadsheet shows them.
#include "sheets/sheet_data.h"

#include <optional>

namespace sheets {

std::optional<QList<Sheet>> ReadXlsxFile(const QString& path, const ReadLimits& limits, ReadError* error);

// What a number format code shows: a plain number, a date, a time of day or both. Public for the
// tests of the format codes spreadsheet programs write.
enum class FormatShows { Number, Date, Time, DateTime };
FormatShows ClassifyNumberFormat(int builtinId, const QString& code);

// A spreadsheet serial day number (days since 1899-12-30, or since 1904-01-01 in 1904 workbooks)
// as the cell of the kind the format shows.
Cell SerialToCell(double serial, FormatShows shows, bool date1904);

}  // namespace sheets
