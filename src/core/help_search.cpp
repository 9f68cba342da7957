/*
 * Loads the manual's search index and answers queries against it. LoadHelpSearchIndex() pulls the
 * JSON array out of the index script and turns it into entries. SearchHelp() keeps the entries
 * that contain every query word and ranks them by how many words appear in their titles.
 * HelpSearchSnippet() then cuts a short excerpt around the first word for the result list. The
 * query is split into words by wordsOf() in both places.
 */
#include "core/help_search.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>

namespace {

QStringList wordsOf(const QString& query)
{
    // Lowercases the query and splits it on runs of whitespace, with empty parts dropped, so a
    // blank query gives no words.
    return query.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

}  // namespace

QList<HelpSearchEntry> LoadHelpSearchIndex(const QString& indexFile, QString* error)
{
    QFile file(indexFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    // "var SONGDA_SEARCH_INDEX = [...];": the array between the first '[' and the last ']'.
    const QByteArray script = file.readAll();
    const qsizetype begin = script.indexOf('[');
    const qsizetype end = script.lastIndexOf(']');
    // end < begin also covers a file with no ']' (lastIndexOf gives -1).
    if (begin < 0 || end < begin) {
        *error = QStringLiteral("no index in the file");
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(script.mid(begin, end - begin + 1), &parseError);
    if (!document.isArray()) {
        *error = parseError.errorString();
        return {};
    }
    QList<HelpSearchEntry> entries;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject o = value.toObject();
        // Missing keys give empty strings; an entry without a page cannot be opened and is
        // dropped.
        HelpSearchEntry entry{o.value(QLatin1String("p")).toString(), o.value(QLatin1String("a")).toString(),
                              o.value(QLatin1String("t")).toString(), o.value(QLatin1String("x")).toString()};
        if (!entry.page.isEmpty())
            entries.append(entry);
    }
    return entries;
}

QList<HelpSearchEntry> SearchHelp(const QList<HelpSearchEntry>& index, const QString& query, int limit)
{
    const QStringList words = wordsOf(query);
    if (words.isEmpty())
        return {};
    struct Hit {
        int score;
        qsizetype order;
    };
    QList<Hit> hits;
    for (qsizetype i = 0; i < index.size(); ++i) {
        const QString title = index.at(i).title.toLower();
        const QString text = index.at(i).text.toLower();
        int score = 0;
        // Each word adds 10 when it is in the title and 1 when it is only in the text. Example:
        // "sort list" with "sort" in the title and "list" in the text scores 11. One word found
        // nowhere marks the entry -1, and it is left out.
        for (const QString& word : words) {
            const bool inTitle = title.contains(word);
            if (!inTitle && !text.contains(word)) {
                score = -1;
                break;
            }
            score += inTitle ? 10 : 1;
        }
        if (score > 0)
            hits.append({score, i});
    }
    // Equal scores keep the manual's order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
    QList<HelpSearchEntry> found;
    for (const Hit& hit : hits) {
        // A limit of zero or less returns nothing.
        if (found.size() >= limit)
            break;
        found.append(index.at(hit.order));
    }
    return found;
}

QString HelpSearchSnippet(const HelpSearchEntry& entry, const QString& query)
{
    const QStringList words = wordsOf(query);
    // Starts 30 characters before the first word, clamped to 0. A word that is not found (-1) also
    // starts at 0. Positions come from a lowercased copy.
    const qsizetype at = words.isEmpty() ? 0 : std::max<qsizetype>(0, entry.text.toLower().indexOf(words.first()) - 30);
    QString snippet = entry.text.mid(at, 110);
    if (at > 0)
        snippet.prepend(QChar(0x2026));
    // The ellipsis at each end marks text that was cut off there.
    if (at + 110 < entry.text.size())
        snippet.append(QChar(0x2026));
    return snippet;
}
