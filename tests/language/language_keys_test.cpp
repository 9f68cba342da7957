#include "core/ini_file.h"
#include "support/test_env.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Every key the program's code asks for by a literal: TextByKey("…"), text("…", …),
// makeButton(…, "…", …) and the like.
QSet<QString> keysUsedInCode()
{
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("TextByKey\\((?:QStringLiteral|QLatin1String)\\(\"([^\"]+)\"\\)")),
        QRegularExpression(QStringLiteral("\\btext\\(\"([^\"]+)\",")),
        QRegularExpression(QStringLiteral("makeButton\\([^,]+, \"[^\"]+\", \"([^\"]+)\"")),
    };
    QSet<QString> keys;
    QDirIterator it(QStringLiteral(SONGDA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString code = QString::fromUtf8(file.readAll());
        for (const QRegularExpression& re : patterns)
            for (auto m = re.globalMatch(code); m.hasNext();)
                keys.insert(m.next().captured(1));
    }
    return keys;
}

}  // namespace

// A message key used in the code but missing from a shipped language file would show an empty text.
TEST(LanguageKeys, EveryKeyUsedInTheCodeIsInBothLanguageFiles)
{
    const QSet<QString> keys = keysUsedInCode();
    ASSERT_GT(keys.size(), 20) << "the scan found the program's keys";
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        const IniFile file(testenv::ResourcesDir() + QStringLiteral("Lang/") + QString::fromLatin1(language) + QStringLiteral(".ini"));
        QStringList missing;
        for (const QString& key : keys)
            if (file.readString(QStringLiteral("strings"), key, QString()).isEmpty())
                missing.append(key);
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << language << " lacks: " << missing.join(u' ').toStdString();
    }
}
