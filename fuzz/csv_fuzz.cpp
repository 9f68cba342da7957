// The reader of comma-separated text in every encoding it recognises.
#include "sheet_checks.h"
#include "sheets/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    fuzz::StartLanguage();
    const sheets::ReadLimits limits = fuzz::SmallLimits();
    sheets::ReadError error;
    const QString path = fuzz::WriteScratch(QStringLiteral("items.csv"), data, size);
    std::optional<sheets::Sheet> sheet = sheets::ReadCsvFile(path, limits, &error);
    // The CSV reader gives one sheet, so it is wrapped in a one-element list for the shared
    // checks; on refusal the optional stays empty, and the checks then require a reason in error.
    std::optional<QList<sheets::Sheet>> sheets;
    if (sheet)
        sheets = QList<sheets::Sheet>{*sheet};
    fuzz::CheckSheets(sheets, error, limits);
    return 0;
}
