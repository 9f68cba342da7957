#pragma once
// The reading of an Excel 97–2003 workbook with FreeXL, inside the calling process. The program
// runs it only in the separate reader songda-xls (see xls_reader.h): FreeXL crashes on some
// damaged files. Its failures are kinds rather than texts, so that the reader process, which has
// no language loaded, can hand them back and the program words them in the user's language.
#include "sheets/sheet_data.h"

namespace sheets {

struct XlsFailure {
    enum Kind : quint8 {
        None,
        CannotOpen,      // the file is missing, empty or above the size limit
        LibraryError,    // a FreeXL error; `code` holds it
        NoWorksheet,
        TooManyRows,
        TooManyColumns,
        TooManyCells,
    };
    Kind kind = None;
    qint64 code = 0;
    friend bool operator==(const XlsFailure&, const XlsFailure&) = default;
};

// The sheets of the workbook at `path`, within `limits`; false with the failure. The file's size
// is checked by the caller.
bool ReadXlsWorkbook(const QString& path, const ReadLimits& limits, QList<Sheet>* sheets, XlsFailure* failure);

// The failure as ReadReason words it (the limits are those the workbook was read with).
QString XlsFailureReason(const XlsFailure& failure, const QString& path, const ReadLimits& limits);

}  // namespace sheets
