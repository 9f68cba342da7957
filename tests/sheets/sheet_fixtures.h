#pragma once
// Files the sheet tests read: zip packages built part by part (so a test controls every byte of a
// workbook), the OpenDocument and Office Open XML skeletons around a test's sheet XML, and an
// Excel 97-2003 workbook written by python3-xlwt.
#include "sheets/sheet_data.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace fixtures {

using Parts = QList<std::pair<QString, QByteArray>>;

// A zip package of the parts, compressed (the "mimetype" part of an .ods stored, as the format asks).
bool WriteZip(const QString& path, const Parts& parts);
bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// An .ods whose content.xml body holds `tables` (table:table elements).
bool WriteOds(const QString& path, const QByteArray& tables);

// An .xlsx as spreadsheet programs other than this one write it: one sheet per entry (name, sheet
// XML of the sheetData), shared strings and styles as given (empty: the part is left out).
bool WriteXlsx(const QString& path, const QList<std::pair<QString, QByteArray>>& sheets, const QByteArray& sharedStrings,
               const QByteArray& styles, bool date1904 = false);

// The workbook of make_xls.py; false when python3-xlwt is missing.
bool WriteXlsWithXlwt(const QString& path, QString* error);

// The cells of a sheet as text, for comparisons in failure messages.
QList<QStringList> Texts(const sheets::Sheet& sheet);

}  // namespace fixtures
