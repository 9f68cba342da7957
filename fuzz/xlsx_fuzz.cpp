// The reader of .xlsx workbooks. An input that starts like a zip package is read as the whole
// file; any other input becomes the parts of a package (sheet data, shared strings, styles,
// separated by NUL bytes) so the fuzzer works on the XML the reader parses.
#include "../tests/sheets/sheet_fixtures.h"
#include "sheet_checks.h"
#include "sheets/xlsx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    fuzz::StartLanguage();
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString path = fuzz::ScratchFolder() + QStringLiteral("/book.xlsx");
    if (bytes.startsWith("PK")) {
        fuzz::WriteScratch(QStringLiteral("book.xlsx"), data, size);
    } else {
        const QList<QByteArray> parts = bytes.split('\0');
        const bool date1904 = parts.size() > 3;
        if (!fixtures::WriteXlsx(path, {{QStringLiteral("Sheet1"), parts.value(0)}}, parts.value(1), parts.value(2), date1904))
            fuzz::Fail("cannot write the package");
    }
    const sheets::ReadLimits limits = fuzz::SmallLimits();
    sheets::ReadError error;
    fuzz::CheckSheets(sheets::ReadXlsxFile(path, limits, &error), error, limits);
    return 0;
}
