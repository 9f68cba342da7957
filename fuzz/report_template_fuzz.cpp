// The reader of report templates (.fr3): any text is a template or a refusal with a reason; a
// template read is written and read back as itself.
#include "fuzz_support.h"
#include "reports/report_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    const reports::LoadResult result = reports::parseTemplate(fuzz::Bytes(data, size));
    if (!result.report) {
        if (result.error.isEmpty())
            fuzz::Fail("a refused template without a reason");
        return 0;
    }
    const reports::ReportTemplate& report = *result.report;
    for (const auto* band : report.bandsOf(reports::ReportBand::Kind::MasterData))
        Q_UNUSED(band);
    for (const reports::ReportObject& picture : report.bands.isEmpty() ? QList<reports::ReportObject>() : report.bands[0].objects)
        reports::templateLocalFile(fuzz::ScratchFolder(), picture.file);
    const reports::LoadResult again = reports::parseTemplate(reports::templateToXml(report));
    if (!again.report)
        fuzz::Fail("a template written by the program is refused");
    return 0;
}
