#pragma once
// Searching the manual without a browser: the program's own help window looks up the same index
// the pages' search box uses (search-index.js beside the pages of a language, built with them),
// with the same rules, so both find the same sections.
#include <QList>
#include <QString>

struct HelpSearchEntry {
    QString page;    // "note-list.html"
    QString anchor;  // "sort"
    QString title;   // "The note list and statistics › Sorting"
    QString text;    // the section's plain text
};

// The entries of the index file `indexFile`; empty with the reason in *error when it is missing or
// not an index.
QList<HelpSearchEntry> LoadHelpSearchIndex(const QString& indexFile, QString* error);

// The entries holding every blank-separated word of `query` (case-insensitive; a Chinese phrase
// is one word), those with the words in their titles first; at most `limit`.
QList<HelpSearchEntry> SearchHelp(const QList<HelpSearchEntry>& index, const QString& query, int limit = 20);

// A line of the entry's text around the first word of `query`, for the result list.
QString HelpSearchSnippet(const HelpSearchEntry& entry, const QString& query);
