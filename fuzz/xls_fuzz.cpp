// The reader of Excel 97-2003 workbooks (through FreeXL), in this process as songda-xls runs it.
#include "sheet_checks.h"
#include "sheets/xls_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    fuzz::StartLanguage();
    const QString path = fuzz::WriteScratch(QStringLiteral("book.xls"), data, size);
    const sheets::ReadLimits limits = fuzz::SmallLimits();
    sheets::ReadError error;
    fuzz::CheckSheets(sheets::ReadXlsFileInProcess(path, limits, &error), error, limits);
    return 0;
}
