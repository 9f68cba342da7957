// The INI reader behind stock.ini, the language files, ColWidth.ini and report.ini: any bytes read
// without a fault, and what was read survives a save of the file unchanged.
#include "core/ini_file.h"
#include "fuzz_support.h"

#include <QHash>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    const QString path = fuzz::WriteScratch(QStringLiteral("ColWidth.ini"), data, size);
    IniFile ini(path);
    QHash<QPair<QString, QString>, QString> seen;  // (section, key) in lower case → first value
    for (const QString& section : ini.sections()) {
        if (!ini.sectionExists(section))
            fuzz::Fail("a listed section does not exist");
        for (const auto& [key, value] : ini.sectionValues(section)) {
            if (!ini.valueExists(section, key))
                fuzz::Fail("a listed key does not exist");
            ini.readInteger(section, key, 0);
            ini.readBool(section, key, false);
            const QString read = ini.readString(section, key, QString());
            seen.insert({section.toLower(), key.toLower()}, read);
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
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        const QString& value = it.value();
        const bool writable = QString::fromUtf8(value.toUtf8()) == value;
        if (writable && again.readString(it.key().first, it.key().second, QStringLiteral("\x01missing")) != value)
            fuzz::Fail("a value changed on save");
    }
    return 0;
}
