// The help window's search reads the index built with the manual and finds sections by the rules
// of the pages' own search box: every word must occur, title hits first, a Chinese phrase as typed.
#include "core/help_search.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Keeps the result order, so comparing these lists also checks the ranking.
QStringList placesOf(const QList<HelpSearchEntry>& entries)
{
    QStringList places;
    for (const HelpSearchEntry& e : entries)
        places << e.page + u'#' + e.anchor;
    return places;
}

}  // namespace

TEST(HelpSearch, FindsTheSectionsOfTheBuiltManual)
{
    struct Case {
        const char* language;
        const char* query;
        const char* firstPlace;  // empty: nothing found
    };
    // Padding and capitals must not change the result; both words of "backup restore" must be
    // found; an unknown word and a blank query find nothing.
    const Case cases[] = {
        {"en", "sorting", "note-list.html#sort"},
        {"en", "  SORTING  ", "note-list.html#sort"},
        {"en", "backup restore", "console.html#restore"},
        {"zh", "高级排序", "note-list.html#sort"},
        {"zh", "审核", ""},  // checked below: found somewhere
        {"en", "qqqzzz", ""},
        {"en", "   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " / " + c.query);
        QString error;
        // Each case reloads the built index of its language; on failure the loader's error text is
        // printed.
        const QList<HelpSearchEntry> index = LoadHelpSearchIndex(
            QStringLiteral(SONGDA_HELP_DIR "/") + QLatin1String(c.language) + QStringLiteral("/search-index.js"), &error);
        ASSERT_GT(index.size(), 30) << error.toStdString();
        // The untrimmed query goes to the search; the trimmed copy on the next line is used only
        // for the checks below.
        const QList<HelpSearchEntry> found = SearchHelp(index, QString::fromUtf8(c.query));
        const QString query = QString::fromUtf8(c.query).trimmed();
        if (*c.firstPlace) {
            ASSERT_FALSE(found.isEmpty());
            EXPECT_EQ(placesOf(found).first(), QString::fromUtf8(c.firstPlace)) << placesOf(found).join(u' ').toStdString();
        } else if (query == QStringLiteral("审核")) {
            EXPECT_GE(found.size(), 2);
        } else {
            EXPECT_TRUE(found.isEmpty()) << placesOf(found).join(u' ').toStdString();
        }
        // Each hit must contain every word of the lowercased query in its title or text. A Chinese
        // phrase without blanks stays one word, so it must occur exactly as typed.
        for (const HelpSearchEntry& e : found)
            for (const QString& word : query.toLower().split(u' ', Qt::SkipEmptyParts))
                EXPECT_TRUE(e.title.toLower().contains(word) || e.text.toLower().contains(word)) << e.anchor.toStdString();
    }
}

TEST(HelpSearch, RanksTitleHitsFirstAndCutsTheList)
{
    // Each entry is page, anchor, title, text.
    const QList<HelpSearchEntry> index = {
        {QStringLiteral("a.html"), QStringLiteral("one"), QStringLiteral("Printing"), QStringLiteral("a note is printed")},
        {QStringLiteral("a.html"), QStringLiteral("two"), QStringLiteral("Notes"), QStringLiteral("write and print a note")},
        {QStringLiteral("b.html"), QStringLiteral("three"), QStringLiteral("Print layouts"), QStringLiteral("the layouts")},
        {QStringLiteral("b.html"), QStringLiteral("four"), QStringLiteral("Other"), QStringLiteral("nothing here")},
    };
    // "Printing" and "Print layouts" match in their titles and come first in index order; "two"
    // matches only in its text ("print a note"), and "four" not at all.
    EXPECT_EQ(placesOf(SearchHelp(index, QStringLiteral("print"))),
              (QStringList{QStringLiteral("a.html#one"), QStringLiteral("b.html#three"), QStringLiteral("a.html#two")}));
    // "three" drops out because "note" is in neither its title nor its text.
    EXPECT_EQ(placesOf(SearchHelp(index, QStringLiteral("print note"))),
              (QStringList{QStringLiteral("a.html#one"), QStringLiteral("a.html#two")}));
    // The third argument caps the list: three hits are cut to one.
    EXPECT_EQ(SearchHelp(index, QStringLiteral("print"), 1).size(), 1);
    // 200 x's, "needle" and 200 y's; the query differs in case, the snippet keeps the text's case
    // and is cut on both sides.
    const QString snippet = HelpSearchSnippet({QString(), QString(), QString(), QString(200, u'x') + QStringLiteral("needle") +
                                                                               QString(200, u'y')},
                                              QStringLiteral("Needle"));
    // U+2026, the ellipsis, marks each cut.
    EXPECT_TRUE(snippet.startsWith(QChar(0x2026)));
    EXPECT_TRUE(snippet.endsWith(QChar(0x2026)));
    EXPECT_TRUE(snippet.contains(QStringLiteral("needle")));
}

TEST(HelpSearch, AMissingOrDamagedIndexSaysWhy)
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("search-index.js"));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Deliberately truncated JSON.
    f.write("var SONGDA_SEARCH_INDEX = [{\"p\": \"a.html\", ");
    f.close();
    // Both a missing path and the damaged file must give an empty list together with a non-empty
    // error.
    for (const QString& file : {dir.filePath(QStringLiteral("none.js")), damaged}) {
        QString error;
        EXPECT_TRUE(LoadHelpSearchIndex(file, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}
