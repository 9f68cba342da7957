#pragma once
// The interface language: the current language name (Lang/Lang.ini), the string tables of the
// language file (Lang/<NAME>.ini) and of the user's override file (<NAME>.ini in the program
// folder), and text by key.
#include <QHash>
#include <QLocale>
#include <QString>

// Loads the current language's string tables and makes them the texts of the whole program.
void InitLanguage();

// Upper-cased name of the current language; derived from the system language (and written to
// Lang/Lang.ini) when the file names none.
QString CurrentLanguageName();

// The language name for a system locale (CHINESE_SIMPLIFIED, ENGLISH, GERMAN, ...).
QString LanguageNameForLocale(const QLocale& locale);

// Reloads both string tables (after a language change or an edit of the override file).
void ReloadStringTables();

// Text by key: the override table's value, else the language file's, else empty.
QString LangText(const QString& key);

// Form value lookup: the override file's section value, else the language file's, else `def`.
QString LangFormValue(const QString& section, const QString& key, const QString& def = QString());

// Column-text lookup: the language file's [strings] value only (the override file is not asked).
QString PrimaryText(const QString& key);

// The texts of one form section: from the language file and from the user's override file
// (keys lower-cased). `exists` is false when the language file lacks the file or the section.
struct FormSectionTexts {
    bool exists = false;
    QHash<QString, QString> language;
    QHash<QString, QString> m_override;
};
FormSectionTexts LangFormSection(const QString& section);

// Language names the language menu may offer.
const QStringList& KnownLanguageNames();
// Languages with a file in the Lang folder whose name is known, in upper case and sorted.
QStringList AvailableLanguages();
// Makes `name` the current language: writes Lang/Lang.ini and reloads the tables.
void SetCurrentLanguage(const QString& name);
// The locale of Qt's own translations for a language name ("zh_CN"); empty for English and for
// names Qt has no language for. The current language's translation is installed by
// InitLanguage and SetCurrentLanguage.
QString QtLocaleOfLanguage(const QString& name);
void InstallQtTranslation();

// The user label file of the current language, created with its [strings] section when missing.
QString EnsureUserLabelFile();

// Paths of the files of a language.
QString LanguageFilePath(const QString& name);
QString OverrideFilePath(const QString& name);
