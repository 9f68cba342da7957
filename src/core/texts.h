#pragma once
// Texts by key for the code below the interface-language library. The language library installs
// its lookup at start-up (InitLanguage); until then every key gives the empty text.
#include <QString>

#include <functional>

// The language library's lookups, installed at start-up.
struct LanguageServices {
    std::function<QString(const QString& key)> text;  // text by key
    std::function<QString(const QString& section, const QString& key, const QString& def)> formValue;
    std::function<QString()> languageName;  // upper-case name of the current language
};
void SetLanguageServices(LanguageServices services);

// The text of `key` in the current language; empty when unknown.
QString TextByKey(const QString& key);
// The titles of message boxes in the current language.
QString InformationTitle();
QString ErrorTitle();
// The value of a form section's key in the user's override file or the language file; `def` when absent.
QString FormValue(const QString& section, const QString& key, const QString& def = QString());
// The upper-case name of the current interface language ("CHINESE_SIMPLIFIED", "ENGLISH", ...).
QString CurrentLanguage();

// Fills a language text written with printf-style place holders ("%s", "%d", "%.2f", ...) with
// `args` in order; "%%" stays a percent sign.
QString FormatText(const QString& format, const QStringList& args);

// A list written as comma text ("a,b,\"c, d\""): items separated by commas or blanks, an item
// with commas, blanks or quotes in double quotes (a quote doubled inside).
QStringList ParseCommaText(const QString& text);
QString ToCommaText(const QStringList& items);
