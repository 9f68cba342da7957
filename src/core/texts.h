#pragma once
// Texts by key for the code below the interface-language library. The language library installs
// its lookup at start-up (InitLanguage); until then every key gives the empty text.
#include <QString>

#include <functional>

using TextProvider = std::function<QString(const QString& key)>;

void SetTextProvider(TextProvider provider);
// The text of `key` in the current language; empty when unknown.
QString TextByKey(const QString& key);

// Fills a language text written with printf-style place holders ("%s", "%d", "%.2f", ...) with
// `args` in order; "%%" stays a percent sign.
QString FormatText(const QString& format, const QStringList& args);
