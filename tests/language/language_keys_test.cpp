#include "core/ini_file.h"
#include "core/texts.h"
#include "support/test_env.h"
#include "vouchers/voucher_pricing.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The program's source files: path → text.
const QList<std::pair<QString, QString>>& sourceFiles()
{
    static const QList<std::pair<QString, QString>> files = [] {
        QList<std::pair<QString, QString>> out;
        QDirIterator it(QStringLiteral(SONGDA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                out.append({file.fileName(), QString::fromUtf8(file.readAll())});
        }
        return out;
    }();
    return files;
}

// Every key of [strings] the program's code asks for by a literal: TextByKey("…"),
// StorageText("…"), text("…", …), makeButton(…, "…", …), the balloon hints of the note window,
// the message box buttons and the edit menu of the grids ("<name>.Caption").
QSet<QString> keysUsedInCode()
{
    static const struct {
        QRegularExpression re;
        const char* suffix;
    } patterns[] = {
        {QRegularExpression(QStringLiteral("TextByKey\\((?:QStringLiteral|QLatin1String)\\(\"([^\"]+)\"\\)")), ""},
        {QRegularExpression(QStringLiteral("StorageText\\((?:QStringLiteral|QLatin1String)\\(\"([^\"]+)\"\\)")), ""},
        {QRegularExpression(QStringLiteral("\\btext\\(\"([^\"]+)\",")), ""},
        {QRegularExpression(QStringLiteral("makeButton\\([^,]+, \"[^\"]+\", \"([^\"]+)\"")), ""},
        {QRegularExpression(QStringLiteral("showBalloon\\([^,]+, QStringLiteral\\(\"([^\"]+)\"\\)")), ""},
        {QRegularExpression(QStringLiteral("\\{QMessageBox::\\w+, \"([^\"]+)\"\\}")), ""},
        {QRegularExpression(QStringLiteral("\\{\"(\\w+)\", QKeySequence::\\w+,")), ".Caption"},
    };
    QSet<QString> keys;
    for (const auto& [path, code] : sourceFiles())
        for (const auto& p : patterns)
            for (auto m = p.re.globalMatch(code); m.hasNext();)
                keys.insert(m.next().captured(1) + QLatin1String(p.suffix));
    return keys;
}

// Every "section/key" of a window's section the code asks for by a literal: LangFormValue("…", "…"),
// and the texts of the report preview and the report designer (sectionText("…") and their own
// text and label helpers).
QSet<QString> formKeysUsedInCode()
{
    static const QRegularExpression anywhere(
        QStringLiteral("LangFormValue\\(QStringLiteral\\(\"(\\w+)\"\\), QStringLiteral\\(\"([^\"]+)\"\\)\\)"));
    static const QRegularExpression reportHelpers[] = {
        QRegularExpression(QStringLiteral("\\bsectionText\\(\"([^\"]+)\"\\)")),
        QRegularExpression(QStringLiteral("[^\\w>.]text\\(\"([^\"]+)\"\\)")),
        QRegularExpression(QStringLiteral("\\blabel\\(\\w+, \"([^\"]+)\"\\)")),
        QRegularExpression(QStringLiteral("\\breportFailure\\([^,]+, \"([^\"]+)\"")),
    };
    QSet<QString> keys;
    for (const auto& [path, code] : sourceFiles()) {
        for (auto m = anywhere.globalMatch(code); m.hasNext();) {
            const auto match = m.next();
            keys.insert(match.captured(1) + u'/' + match.captured(2));
        }
        const QString name = QFileInfo(path).fileName();
        const QString section = name == QLatin1String("report_preview.cpp") ? QStringLiteral("FrmReportPreview")
                                : name.startsWith(QLatin1String("designer_")) || name == QLatin1String("report_designer.cpp")
                                    ? QStringLiteral("FrmReportDesigner")
                                    : QString();
        if (section.isEmpty())
            continue;
        for (const QRegularExpression& re : reportHelpers)
            for (auto m = re.globalMatch(code); m.hasNext();)
                keys.insert(section + u'/' + m.next().captured(1));
    }
    return keys;
}

}  // namespace

// A message key used in the code but missing from a shipped language file would show an empty text.
TEST(LanguageKeys, EveryKeyUsedInTheCodeIsInBothLanguageFiles)
{
    const QSet<QString> keys = keysUsedInCode();
    ASSERT_GT(keys.size(), 20) << "the scan found the program's keys";
    for (const char* helper : {"OKButton", "MsgYesButton", "EditUndo1.Caption", "ConnectDBHelp", "messagealarm", "VoucherNOEmpty"})
        EXPECT_TRUE(keys.contains(QLatin1String(helper))) << "the scan covers the lookup of " << helper;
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

// A window text asked for by section and key but missing from a shipped language file would show
// an empty caption (the code keeps no built-in copy).
TEST(LanguageKeys, EveryWindowTextUsedInTheCodeIsInBothLanguageFiles)
{
    const QSet<QString> keys = formKeysUsedInCode();
    ASSERT_GT(keys.size(), 20) << "the scan found the windows' texts";
    EXPECT_TRUE(keys.contains(QStringLiteral("FrmMain/caption")));
    EXPECT_TRUE(keys.contains(QStringLiteral("FrmReportPreview/PrintFailed")));
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        const IniFile file(testenv::ResourcesDir() + QStringLiteral("Lang/") + QString::fromLatin1(language) + QStringLiteral(".ini"));
        QStringList missing;
        for (const QString& key : keys)
            if (file.readString(key.section(u'/', 0, 0), key.section(u'/', 1), QString()).isEmpty())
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
