#pragma once
// Opening the manual: the page and anchor of a help context (core/help_topics.h) in the interface
// language, shown by the system browser, or by a window of the program when no browser opens it.
#include <QUrl>

#include <functional>

class QWidget;

// Shows `url` (a local file with the anchor as fragment); false when nothing could show it. The
// default asks the desktop (the system browser) first and falls back to the program's own window.
using HelpOpener = std::function<bool(const QUrl& url)>;

// Replaces the opener (tests watch what would be opened); an empty function restores the default.
void SetHelpOpener(HelpOpener opener);

// The address of the page of `context` in the current interface language.
QUrl HelpUrl(int context);

// The program's own help window (the page, and a search over the manual's index), used when the
// desktop opens no browser.
bool ShowHelpInWindow(const QUrl& url);
