// The INI reader behind stock.ini, the language files, ColWidth.ini and report.ini: any bytes read
// without a fault, and what was read survives a save of the file unchanged.
#include "core/ini_file.h"
#include "fuzz_support.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    const QString path = fuzz::WriteScratch(QStringLiteral("ColWidth.ini"), data, size);
    IniFile ini(path);
    struct Seen {
        QString section, key, value;
    };
    QList<Seen> seen;
    for (const QString& section : ini.sections()) {
        if (!ini.sectionExists(section))
            fuzz::Fail("a listed section does not exist");
        for (const auto& [key, value] : ini.sectionValues(section)) {
            if (!ini.valueExists(section, key))
                fuzz::Fail("a listed key does not exist");
            ini.readInteger(section, key, 0);
            ini.readBool(section, key, false);
            const QString read = ini.readString(section, key, QString());
            seen.append({section, key, read});
        }
        ini.keys(section);
    }
    // A file whose text cannot be written as UTF-8 (a lone surrogate of a UTF-16 file) changes on
    // save by nature; everything else must read back the same.
    ini.writeString(QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"), QStringLiteral("value"));
    if (!ini.save())
        fuzz::Fail("save failed");
    IniFile again(path);
    if (again.readString(QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"), QString()) != QStringLiteral("value"))
        fuzz::Fail("a written value does not read back");
    auto writable = [](const QString& text) { return QString::fromUtf8(text.toUtf8()) == text; };
    for (const Seen& s : seen) {
        if (writable(s.section) && writable(s.key) && writable(s.value)
            && again.readString(s.section, s.key, QStringLiteral("\x01missing")) != s.value)
            fuzz::Fail("a value changed on save");
    }
    return 0;
}
