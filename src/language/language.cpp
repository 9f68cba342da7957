/*
 * Chooses the interface language, loads its strings and the matching override file, and answers
 * text lookups from them, preferring a non-empty override to the language file. The chosen name is
 * kept in Lang.ini; when none is set, it is derived from the system locale and written there.
 * ReloadStringTables builds a complete Tables set and swaps it in under a write lock, and readers
 * take the read lock only to copy values or file pointers. InitLanguage loads the tables, installs
 * Qt's own translation and registers the lookup functions, and SetCurrentLanguage repeats the
 * loading after a change.
 */
#include "language/language.h"

#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaEnum>
#include <QTranslator>

#include <memory>
#include <QHash>
#include <QReadWriteLock>

namespace {

// One complete language state: primary and m_override are the [strings] sections of the language
// file and the override file, and the whole files are shared pointers so a reader can keep using a
// set after a reload has replaced it.
struct Tables {
    QString language;
    QHash<QString, QString> primary;   // keys lower-cased
    QHash<QString, QString> m_override;
    // The whole files, read once per load: forms look up their sections here.
    std::shared_ptr<const IniFile> languageFile;
    std::shared_ptr<const IniFile> overrideFile;
};

QReadWriteLock tablesLock;
// A function-local static, created on first use; every access in this file goes through
// tablesLock.
Tables& tables()
{
    static Tables t;
    return t;
}

// Lower-cases every key so lookups ignore case; keys differing only in case collapse to one entry,
// the later insert winning.
QHash<QString, QString> sectionTable(const IniFile& file, const QString& section)
{
    QHash<QString, QString> table;
    for (const auto& [key, value] : file.sectionValues(section))
        table.insert(key.toLower(), value);
    return table;
}

QString langIniPath()
{
    return ProgramFile(QStringLiteral("Lang/Lang.ini"), FileRole::Written);
}

}  // namespace

QString LanguageFilePath(const QString& name)
{
    // Language files are shipped ones under Lang, such as Lang/GERMAN.ini; the override file of
    // the same name, GERMAN.ini, and Lang.ini are looked up as written files.
    return ProgramFile(QStringLiteral("Lang/") + name + QStringLiteral(".ini"), FileRole::Shipped);
}

QString OverrideFilePath(const QString& name)
{
    return ProgramFile(name + QStringLiteral(".ini"), FileRole::Written);
}

QString LanguageNameForLocale(const QLocale& locale)
{
    // Chinese is split by script or territory: a Taiwan, Hong Kong or Macao locale, or traditional
    // script, gives CHINESE_TRADITIONAL, and any other Chinese locale gives CHINESE_SIMPLIFIED.
    // Both Norwegian forms share one name, and every language not listed falls back to ENGLISH.
    switch (locale.language()) {
    case QLocale::Chinese:
        return locale.script() == QLocale::TraditionalChineseScript
                       || locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong
                       || locale.territory() == QLocale::Macao
                   ? QStringLiteral("CHINESE_TRADITIONAL")
                   : QStringLiteral("CHINESE_SIMPLIFIED");
    case QLocale::Arabic: return QStringLiteral("ARABIC");
    case QLocale::Bulgarian: return QStringLiteral("BULGARIAN");
    case QLocale::Catalan: return QStringLiteral("CATALAN");
    case QLocale::Czech: return QStringLiteral("CZECH");
    case QLocale::Danish: return QStringLiteral("DANISH");
    case QLocale::German: return QStringLiteral("GERMAN");
    case QLocale::Greek: return QStringLiteral("GREEK");
    case QLocale::Spanish: return QStringLiteral("SPANISH");
    case QLocale::Finnish: return QStringLiteral("FINNISH");
    case QLocale::French: return QStringLiteral("FRENCH");
    case QLocale::Hebrew: return QStringLiteral("HEBREW");
    case QLocale::Hungarian: return QStringLiteral("HUNGARIAN");
    case QLocale::Icelandic: return QStringLiteral("ICELANDIC");
    case QLocale::Italian: return QStringLiteral("ITALIAN");
    case QLocale::Japanese: return QStringLiteral("JAPANESE");
    case QLocale::Korean: return QStringLiteral("KOREAN");
    case QLocale::Dutch: return QStringLiteral("DUTCH");
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk: return QStringLiteral("NORWEGIAN");
    case QLocale::Polish: return QStringLiteral("POLISH");
    case QLocale::Portuguese: return QStringLiteral("PORTUGUESE");
    case QLocale::Romanian: return QStringLiteral("ROMANIAN");
    case QLocale::Russian: return QStringLiteral("RUSSIAN");
    case QLocale::Croatian: return QStringLiteral("CROATIAN");
    case QLocale::Slovak: return QStringLiteral("SLOVAK");
    case QLocale::Albanian: return QStringLiteral("ALBANIAN");
    case QLocale::Swedish: return QStringLiteral("SWEDISH");
    case QLocale::Thai: return QStringLiteral("THAI");
    case QLocale::Turkish: return QStringLiteral("TURKISH");
    case QLocale::Indonesian: return QStringLiteral("INDONESIAN");
    case QLocale::Belarusian: return QStringLiteral("BELARUSIAN");
    case QLocale::Slovenian: return QStringLiteral("SLOVENIAN");
    case QLocale::Estonian: return QStringLiteral("ESTONIAN");
    case QLocale::Latvian: return QStringLiteral("LATVIAN");
    case QLocale::Lithuanian: return QStringLiteral("LITHUANIAN");
    case QLocale::Persian: return QStringLiteral("FARSI");
    case QLocale::Vietnamese: return QStringLiteral("VIETNAMESE");
    case QLocale::Basque: return QStringLiteral("BASQUE");
    case QLocale::Afrikaans: return QStringLiteral("AFRIKAANS");
    case QLocale::Faroese: return QStringLiteral("FAEROESE");
    default: return QStringLiteral("ENGLISH");
    }
}

QString CurrentLanguageName()
{
    const QString path = langIniPath();
    QString name = IniReadString(path, QStringLiteral("Default"), QStringLiteral("Language"), QString()).trimmed().toUpper();
    // The stored name is trimmed and upper-cased; when it is empty, the system locale decides and
    // the result is written back, so later runs keep that choice even if the locale changes.
    if (name.isEmpty()) {
        name = LanguageNameForLocale(QLocale::system());
        IniWriteStringIfChanged(path, QStringLiteral("Default"), QStringLiteral("Language"), name);
    }
    return name;
}

void ReloadStringTables()
{
    const QString name = CurrentLanguageName();
    // Both files are read and their tables built before the lock is taken, so readers are never
    // held up by file reading and never see a half-built set.
    auto languageFile = std::make_shared<const IniFile>(LanguageFilePath(name));
    auto overrideFile = std::make_shared<const IniFile>(OverrideFilePath(name));
    Tables fresh{name, sectionTable(*languageFile, QStringLiteral("strings")),
                 sectionTable(*overrideFile, QStringLiteral("strings")), languageFile, overrideFile};
    QWriteLocker lock(&tablesLock);
    tables() = std::move(fresh);
}

QString PrimaryText(const QString& key)
{
    QReadLocker lock(&tablesLock);
    // Looks only at the language file's strings; unlike LangText, the override file is ignored
    // here.
    return tables().primary.value(key.toLower());
}

FormSectionTexts LangFormSection(const QString& section)
{
    std::shared_ptr<const IniFile> languageFile, overrideFile;
    {
        QReadLocker lock(&tablesLock);
        languageFile = tables().languageFile;
        overrideFile = tables().overrideFile;
    }
    FormSectionTexts texts;
    // Before the first ReloadStringTables there are no files, and an empty result with exists
    // false comes back.
    if (!languageFile || !overrideFile)
        return texts;
    // exists reports the section in the language file only; a section present only in the override
    // file does not set it.
    texts.exists = languageFile->sectionExists(section);
    texts.language = sectionTable(*languageFile, section);
    texts.m_override = sectionTable(*overrideFile, section);
    return texts;
}

const QStringList& KnownLanguageNames()
{
    static const QStringList names = QStringLiteral(
        "AFRIKAANS,ALBANIAN,ARABIC,BASQUE,BELARUSIAN,BULGARIAN,CATALAN,CHINESE_TRADITIONAL,CHINESE_SIMPLIFIED,CROATIAN,"
        "CZECH,DANISH,DUTCH,ENGLISH,ESTONIAN,FAEROESE,FARSI,FINNISH,FRENCH,GERMAN,GREEK,HEBREW,HUNGARIAN,ICELANDIC,"
        "INDONESIAN,ITALIAN,JAPANESE,KOREAN,LATVIAN,NORWEGIAN,POLISH,PORTUGUESE,ROMANIAN,RUSSIAN,SLOVAK,SLOVENIAN,"
        "SPANISH,SWEDISH,THAI,TURKISH,VIETNAMESE").split(u',');
    return names;
}

QStringList AvailableLanguages()
{
    QStringList names;
    const QDir folder(ProgramFile(QStringLiteral("Lang"), FileRole::Shipped));
    // Only file names that are known language names are offered, upper-cased and sorted; other ini
    // files in the folder are skipped.
    for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.ini")}, QDir::Files)) {
        const QString name = file.completeBaseName().toUpper();
        if (KnownLanguageNames().contains(name))
            names.append(name);
    }
    names.sort();
    return names;
}

QString QtLocaleOfLanguage(const QString& name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("CHINESE_SIMPLIFIED"))
        return QStringLiteral("zh_CN");
    if (upper == QLatin1String("CHINESE_TRADITIONAL"))
        return QStringLiteral("zh_TW");
    if (upper.isEmpty() || upper == QLatin1String("ENGLISH"))
        return QString();
    // The other names are the language's English name in capitals ("GERMAN", "FARSI").
    const QString english = upper.left(1) + upper.mid(1).toLower();
    bool ok = false;
    const int language = QMetaEnum::fromType<QLocale::Language>().keyToValue(english.toLatin1().constData(), &ok);
    return ok ? QLocale(QLocale::Language(language)).name() : QString();
}

void InstallQtTranslation()
{
    // Qt's own dialogs (the file dialog above all) speak the interface language too.
    static QTranslator* installed = nullptr;
    auto* app = QCoreApplication::instance();
    if (!app)
        return;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    const QString locale = QtLocaleOfLanguage(CurrentLanguageName());
    // English and unmatched names install nothing, leaving Qt's built-in texts.
    if (locale.isEmpty())
        return;
    auto translator = std::make_unique<QTranslator>();
    // The translator stays owned by the unique_ptr until loading succeeds and is then handed to
    // the static; a failed load frees it and leaves no translator installed.
    if (translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        installed = translator.release();
    }
}

void SetCurrentLanguage(const QString& name)
{
    // The name is stored first because ReloadStringTables reads it back from Lang.ini, and the Qt
    // translation then follows the reloaded name.
    IniWriteStringIfChanged(langIniPath(), QStringLiteral("Default"), QStringLiteral("Language"), name.toUpper());
    ReloadStringTables();
    InstallQtTranslation();
}

void InitLanguage()
{
    ReloadStringTables();
    InstallQtTranslation();
    // Registers the text lookup, the form lookup and a reader of the current language name, which
    // takes the read lock because a reload may replace the tables meanwhile.
    SetLanguageServices({&LangText, &LangFormValue, [] {
                             QReadLocker lock(&tablesLock);
                             return tables().language;
                         }});
}

QString LangText(const QString& key)
{
    QReadLocker lock(&tablesLock);
    const QString k = key.toLower();
    const QString over = tables().m_override.value(k);
    // An empty override entry does not blank a text: the language file's value is used then.
    return over.isEmpty() ? tables().primary.value(k) : over;
}

QString LangFormValue(const QString& section, const QString& key, const QString& def)
{
    std::shared_ptr<const IniFile> languageFile, overrideFile;
    {
        QReadLocker lock(&tablesLock);
        languageFile = tables().languageFile;
        overrideFile = tables().overrideFile;
    }
    // When called before the tables are loaded, the files are read on each call here and not kept.
    if (!languageFile) {
        const QString language = CurrentLanguageName();
        languageFile = std::make_shared<const IniFile>(LanguageFilePath(language));
        overrideFile = std::make_shared<const IniFile>(OverrideFilePath(language));
    }
    // The default is for the language file: applied to the override file too, it would hide the
    // language file whenever the default is not empty.
    const QString over = overrideFile->readString(section, key, QString());
    if (!over.isEmpty())
        return over;
    return languageFile->readString(section, key, def);
}

QString EnsureUserLabelFile()
{
    const QString path = OverrideFilePath(CurrentLanguageName());
    // Creates the override file with only a [strings] header when it is missing; the path is
    // returned either way, even when the file could not be created.
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("[strings]\n");
    }
    return path;
}
