// The manual as built into the program folder: the place of every help context the windows carry
// exists in both languages, and no page links to a page, anchor or picture that is not there.
#include "core/help_topics.h"
#include "dbadmin/data_manager.h"
#include "support/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Folder names under the help directory; each test that walks the manual repeats its checks for
// both.
const QStringList kLanguages = {QStringLiteral("zh"), QStringLiteral("en")};

QString helpDir()
{
    // The manual's location is fixed when the tests are built, from the SONGDA_HELP_DIR macro.
    return QStringLiteral(SONGDA_HELP_DIR);
}

QString readFile(const QString& path)
{
    QFile file(path);
    // An unreadable or missing file reads as an empty string, so it yields no anchors and no
    // links; missing files are caught separately through QFileInfo.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The anchors a page defines (id and name attributes).
QSet<QString> anchorsOf(const QString& page)
{
    // Static, so it is shared by all tests in the process and each page is parsed once. It is
    // keyed by the exact path string, so callers pass absolute or cleaned paths.
    static QHash<QString, QSet<QString>> cache;
    if (cache.contains(page))
        return cache.value(page);
    QSet<QString> anchors;
    // Only double-quoted id or name attributes preceded by whitespace count; for example, <h2
    // id="write"> adds "write".
    static const QRegularExpression attribute(QStringLiteral("\\s(?:id|name)=\"([^\"]+)\""));
    for (auto it = attribute.globalMatch(readFile(page)); it.hasNext();)
        anchors.insert(it.next().captured(1));
    cache.insert(page, anchors);
    return anchors;
}

// Checks a reference `target` ("page.html#anchor", "#anchor", "../images/x.png") made by `from`;
// returns what is wrong with it, empty when it is sound.
QString brokenReference(const QString& from, const QString& target)
{
    // External addresses are accepted without being checked.
    if (target.startsWith(QLatin1String("http:")) || target.startsWith(QLatin1String("https:"))
        || target.startsWith(QLatin1String("mailto:")))
        return QString();
    // "note-list.html#sort" splits into the file "note-list.html" and the anchor "sort"; "#sort"
    // leaves the file empty, and "../images/x.png" has no anchor.
    const QString file = target.section(u'#', 0, 0);
    const QString anchor = target.contains(u'#') ? target.section(u'#', 1) : QString();
    // An empty file part means the referring page itself. Otherwise the target is resolved against
    // the referring page's folder, so "../images/x.png" from en/a.html points into the images
    // folder beside en.
    const QString path = file.isEmpty() ? from : QFileInfo(from).dir().absoluteFilePath(file);
    if (!QFileInfo(path).isFile())
        return QStringLiteral("%1 links to the missing file %2").arg(from, target);
    // The path is cleaned first so that "../" spellings share one cache entry with the direct
    // path.
    if (!anchor.isEmpty() && !anchorsOf(QDir::cleanPath(path)).contains(anchor))
        return QStringLiteral("%1 links to %2, which has no anchor \"%3\"").arg(from, file, anchor);
    return QString();
}

// The numbers of help_context:: in the header that names them.
QHash<QString, int> namedContexts()
{
    // Reads the header as text rather than through the compiled constants, because the source scan
    // below finds names, not values.
    QHash<QString, int> names;
    // Only the exact form "constexpr int Name = 7;" is picked up, which would add Name → 7; other
    // spacing or types are not seen.
    static const QRegularExpression constant(QStringLiteral("constexpr int (\\w+) = (\\d+);"));
    const QString header = readFile(QStringLiteral(SONGDA_SOURCE_DIR "/src/core/help_topics.h"));
    for (auto it = constant.globalMatch(header); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names.insert(m.captured(1), m.captured(2).toInt());
    }
    return names;
}

// A linear scan that is true only if some topic has exactly this context number.
bool inTable(int context)
{
    for (const HelpTopic& topic : HelpTopics())
        if (topic.context == context)
            return true;
    return false;
}

}  // namespace

TEST(HelpManual, EveryHelpContextHasItsPageAndAnchorInBothLanguages)
{
    // Guards the loops below: with an empty or tiny table they would pass without checking
    // anything.
    ASSERT_GT(HelpTopics().size(), 10);
    for (const QString& language : kLanguages) {
        for (const HelpTopic& topic : HelpTopics()) {
            // For example, <help>/en/delivery-note.html.
            const QString page = helpDir() + u'/' + language + u'/' + topic.page + QStringLiteral(".html");
            // Stops at the first missing page, since its anchors cannot be checked.
            ASSERT_TRUE(QFileInfo::exists(page)) << "context " << topic.context << ": " << page.toStdString();
            // Of all topics, only kHelpContents may have an empty anchor.
            if (topic.anchor.isEmpty())
                EXPECT_EQ(topic.context, kHelpContents) << "only the contents page goes without an anchor";
            else
                EXPECT_TRUE(anchorsOf(page).contains(topic.anchor))
                    << "context " << topic.context << ": " << language.toStdString() << '/' << topic.page.toStdString()
                    << ".html has no anchor " << topic.anchor.toStdString();
        }
    }
    // The page files the program resolves for each interface language.
    EXPECT_TRUE(HelpPageFile(helpDir(), QStringLiteral("CHINESE_SIMPLIFIED"), HelpTopicOf(help_context::DeliveryNote))
                    .endsWith(QLatin1String("/zh/delivery-note.html")));
    EXPECT_TRUE(HelpPageFile(helpDir(), QStringLiteral("ENGLISH"), HelpTopicOf(help_context::DeliveryNote))
                    .endsWith(QLatin1String("/en/delivery-note.html")));
    // GERMAN has no manual folder and must fall back to en.
    EXPECT_TRUE(HelpPageFile(helpDir(), QStringLiteral("GERMAN"), HelpTopicOf(kHelpContents)).endsWith(QLatin1String("/en/index.html")))
        << "a language without a manual reads the English one";
    EXPECT_EQ(HelpTopicOf(12345).page, QStringLiteral("index")) << "an unknown context opens the contents";
}

// Every context a window sets or passes in the source is one the table knows; a new window with a
// number nobody mapped would otherwise open the contents instead of its section.
TEST(HelpManual, EveryContextUsedInTheCodeIsInTheTable)
{
    const QHash<QString, int> names = namedContexts();
    // Proves the header parse worked; if the pattern stopped matching, the test fails here instead
    // of reporting every use as unknown.
    ASSERT_TRUE(names.contains(QStringLiteral("ItemEditor")));
    // Matches three forms and captures up to the semicolon, closing parenthesis included. For
    // example, setProperty("helpContext", 42); captures "42)", which is why the literal pattern
    // allows a trailing ')'.
    static const QRegularExpression use(
        QStringLiteral("(?:setProperty\\(\"helpContext\",|kHelpContext =|ShowHelpTopic\\([^,]+,)\\s*([^;]+);"));
    // A global match, so an expression naming two contexts, for example in a conditional, has both
    // names checked.
    static const QRegularExpression named(QStringLiteral("help_context::(\\w+)"));
    static const QRegularExpression literal(QStringLiteral("^\\s*(\\d+)\\s*\\)?\\s*$"));
    int uses = 0;
    // Walks every .cpp and .h file below src, subfolders included.
    QDirIterator files(QStringLiteral(SONGDA_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        for (auto it = use.globalMatch(readFile(file)); it.hasNext();) {
            const QString expression = it.next().captured(1);
            ++uses;
            // A plain number is looked up directly, and continue skips the search for names.
            if (const QRegularExpressionMatch m = literal.match(expression); m.hasMatch()) {
                EXPECT_TRUE(inTable(m.captured(1).toInt())) << file.toStdString() << ": " << expression.toStdString();
                continue;
            }
            // An expression with neither a number nor a help_context:: name, such as a variable,
            // is counted but not checked.
            for (auto n = named.globalMatch(expression); n.hasNext();) {
                const QString name = n.next().captured(1);
                // Stops here, because names.value would give 0 for a missing name and the table
                // check would be meaningless.
                ASSERT_TRUE(names.contains(name)) << file.toStdString() << ": unknown help_context::" << name.toStdString();
                EXPECT_TRUE(inTable(names.value(name))) << file.toStdString() << ": help_context::" << name.toStdString()
                                                         << " has no page";
            }
        }
    }
    // A floor that fails the test if the pattern quietly matches far fewer uses.
    EXPECT_GE(uses, 15) << "the search for help contexts in the source found too few";
    // The console computes its pages' contexts.
    for (int page = TFrmDataManager::DatabasePage; page <= TFrmDataManager::MaintainPage; ++page)
        EXPECT_TRUE(inTable(TFrmDataManager::HelpContext(page))) << "console page " << page;
}

TEST(HelpManual, EveryLinkLeadsToAnExistingPageAnchorOrPicture)
{
    // Double-quoted href and src attributes preceded by whitespace; each one is a page, anchor or
    // picture reference.
    static const QRegularExpression reference(QStringLiteral("\\s(?:href|src)=\"([^\"]+)\""));
    for (const QString& language : kLanguages) {
        const QDir dir(helpDir() + u'/' + language);
        // Only .html files directly in the language folder are checked, not subfolders.
        const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
        ASSERT_GE(pages.size(), 11) << "contents and ten chapters in " << language.toStdString();
        int links = 0;
        for (const QString& name : pages) {
            const QString page = dir.absoluteFilePath(name);
            for (auto it = reference.globalMatch(readFile(page)); it.hasNext();) {
                ++links;
                const QString problem = brokenReference(page, it.next().captured(1));
                EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            }
        }
        // An average of more than five links per page; with 11 pages, at least 56.
        EXPECT_GT(links, pages.size() * 5);
        // The search index points at places that exist as well.
        QString index = readFile(dir.filePath(QStringLiteral("search-index.js")));
        // The index is a script assignment; keeping the text from the first '[' and chopping the
        // last character turns "var X = [...];" into "[...]". A missing file reads empty and gives
        // no entries, which the assertion below catches.
        index = index.mid(index.indexOf(u'[')).trimmed();
        index.chop(1);  // the closing semicolon
        // Invalid JSON gives a null document whose array() is empty.
        const QJsonArray entries = QJsonDocument::fromJson(index.toUtf8()).array();
        ASSERT_GT(entries.size(), 20) << language.toStdString();
        for (const QJsonValue& value : entries) {
            const QJsonObject entry = value.toObject();
            // "p" is the page and "a" the anchor, resolved from the folder's index.html; for
            // example, "note-list.html" and "sort" give "note-list.html#sort". An empty "a" leaves
            // a trailing '#', so only the file is checked.
            const QString problem = brokenReference(dir.filePath(QStringLiteral("index.html")),
                                                    entry.value(QStringLiteral("p")).toString() + u'#' + entry.value(QStringLiteral("a")).toString());
            EXPECT_TRUE(problem.isEmpty()) << "search index: " << problem.toStdString();
        }
    }
    // Both languages have the same chapters.
    EXPECT_EQ(QDir(helpDir() + QStringLiteral("/zh")).entryList({QStringLiteral("*.html")}),
              QDir(helpDir() + QStringLiteral("/en")).entryList({QStringLiteral("*.html")}));
}
