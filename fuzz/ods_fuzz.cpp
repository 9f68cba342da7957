// The reader of OpenDocument spreadsheets. An input that starts like a zip package is read as the
// whole file; any other input becomes the tables of content.xml.
#include "../tests/sheets/sheet_fixtures.h"
#include "sheet_checks.h"
#include "sheets/ods_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    fuzz::StartLanguage();
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString path = fuzz::ScratchFolder() + QStringLiteral("/book.ods");
    if (bytes.startsWith("PK")) {
        fuzz::WriteScratch(QStringLiteral("book.ods"), data, size);
    } else if (!fixtures::WriteOds(path, bytes)) {
        fuzz::Fail("cannot write the package");
    }
    const sheets::ReadLimits limits = fuzz::SmallLimits();
    sheets::ReadError error;
    fuzz::CheckSheets(sheets::ReadOdsFile(path, limits, &error), error, limits);
    return 0;
}
