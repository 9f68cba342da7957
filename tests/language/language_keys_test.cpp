#include "core/ini_file.h"
#include "core/texts.h"
#include "support/test_env.h"
#include "vouchers/voucher_pricing.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Every key the program's code asks for by a literal: TextByKey("…"), StorageText("…"),
// text("…", …), makeButton(…, "…", …) and the like.
QSet<QString> keysUsedInCode()
{
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("TextByKey\\((?:QStringLiteral|QLatin1String)\\(\"([^\"]+)\"\\)")),
        QRegularExpression(QStringLiteral("StorageText\\((?:QStringLiteral|QLatin1String)\\(\"([^\"]+)\"\\)")),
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

// The column lists of the note window's line grids: for each grid a list of titles and a list of
// field names (the key followed by "_"), in both language files, each as long as the grid has
// columns, the field names those of the window's columns. A missing or short list leaves the
// window with its built-in Chinese titles.
TEST(LanguageKeys, NoteGridColumnListsAreCompleteInBothLanguageFiles)
{
    const struct {
        const char* key;
        TaxRateLayout layout;
    } grids[] = {{"xsdcolumn", TaxRateLayout::Header}, {"xsdcolumn_multtaxrate", TaxRateLayout::PerLine}};
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        const IniFile file(testenv::ResourcesDir() + QStringLiteral("Lang/") + QString::fromLatin1(language) + QStringLiteral(".ini"));
        for (const auto& g : grids) {
            SCOPED_TRACE(std::string(language) + ' ' + g.key);
            const QStringList fields = DeliveryNoteLineFields(g.layout);
            const QString key = QString::fromLatin1(g.key);
            const QStringList titles = ParseCommaText(file.readString(QStringLiteral("strings"), key, QString()));
            EXPECT_EQ(titles.size(), fields.size());
            EXPECT_FALSE(titles.contains(QString()));
            EXPECT_EQ(ParseCommaText(file.readString(QStringLiteral("strings"), QString(key + u'_'), QString())), fields);
        }
    }
}
