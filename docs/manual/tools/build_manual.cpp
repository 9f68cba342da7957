// Builds the user manual: the Markdown chapters of docs/manual/<language>/ become HTML pages in
// the program folder's help/<language>/, each in the shared page template, with a contents page
// and the index the offline search box reads. Headings get their anchors from a "{#name}" suffix
// (the places the help contexts of the windows point at); links to other chapters ("x.md#a") are
// turned into links to their pages.
//   build_manual <manual source folder> <output folder>
#include <cmark.h>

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
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// Prints the message and exits with status 1. Because it is [[noreturn]], callers need no return
// or else branch after calling it.
[[noreturn]] void fail(const QString& text)
{
    std::fprintf(stderr, "build_manual: %s\n", qPrintable(text));
    std::exit(1);
}

// The whole file is decoded as UTF-8, and an unreadable file stops the build.
QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return QString::fromUtf8(file.readAll());
}

// Truncates any existing file; a failed open or a failed write stops the build.
void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        fail(QStringLiteral("cannot write %1").arg(path));
}

QString escapeHtml(const QString& text)
{
    return text.toHtmlEscaped();
}

// "key=value" lines of a language's manual.txt: the texts of the page frame and the chapter order.
QHash<QString, QString> readSettings(const QString& path)
{
    // Each line splits at its first '=', so a value may itself contain '='. Blank lines, lines
    // starting with '#' and lines without '=' are skipped, and a repeated key keeps its last
    // value. For example, "chapters = a b" gives the key "chapters" with the value "a b".
    QHash<QString, QString> values;
    for (const QString& line : readText(path).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')) || eq < 0)
            continue;
        values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

// Text of a node and everything below it (titles and search index).
QString plainText(cmark_node* node)
{
    // Only enter events are used. Text and code literals are appended, while breaks, paragraphs
    // and list items add a space so words from different blocks do not run together. The final
    // simplified() collapses the spaces, so a paragraph "a", a soft break and "b" give "a b".
    QString text;
    cmark_iter* iter = cmark_iter_new(node);
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        if (ev != CMARK_EVENT_ENTER)
            continue;
        cmark_node* current = cmark_iter_get_node(iter);
        switch (cmark_node_get_type(current)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_CODE_BLOCK:
            text += QString::fromUtf8(cmark_node_get_literal(current));
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_ITEM:
            text += QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    cmark_iter_free(iter);
    return text.simplified();
}

// One heading, holding its anchor, its plain title, its level (1 to 6 as cmark reports it) and the
// plain text of the top-level blocks that follow it up to the next heading.
struct Section {
    QString anchor;
    QString title;
    int level = 1;
    QString text;
};

// One converted Markdown file. page is the file name without ".md" and is used for both the output
// name and links, and body is the rendered HTML.
struct Chapter {
    QString page;
    QString title;
    QString body;
    QList<Section> sections;
};

// Takes the "{#name}" suffix off a heading and returns the name (empty when it has none).
QString takeAnchor(cmark_node* heading)
{
    // Only the heading's last child is examined, and only if it is plain text, so a heading that
    // ends in code or emphasis gets no named anchor. The suffix is cut from the literal so it is
    // not rendered. For example, "Printing {#print}" leaves "Printing" and returns "print".
    static const QRegularExpression suffix(QStringLiteral("\\s*\\{#([A-Za-z0-9_-]+)\\}\\s*$"));
    cmark_node* last = cmark_node_last_child(heading);
    if (!last || cmark_node_get_type(last) != CMARK_NODE_TEXT)
        return QString();
    QString literal = QString::fromUtf8(cmark_node_get_literal(last));
    const QRegularExpressionMatch match = suffix.match(literal);
    if (!match.hasMatch())
        return QString();
    literal.truncate(match.capturedStart());
    cmark_node_set_literal(last, literal.toUtf8().constData());
    return match.captured(1);
}

Chapter convert(const QString& markdownFile, const QString& page)
{
    const QByteArray source = readText(markdownFile).toUtf8();
    // CMARK_OPT_UNSAFE keeps raw HTML, which includes the anchor tags inserted below; without it
    // cmark would replace them with a placeholder comment. The unique_ptr frees the tree on
    // return.
    std::unique_ptr<cmark_node, decltype(&cmark_node_free)> document(
        cmark_parse_document(source.constData(), size_t(source.size()), CMARK_OPT_DEFAULT | CMARK_OPT_UNSAFE),
        &cmark_node_free);
    if (!document)
        fail(QStringLiteral("cannot parse %1").arg(markdownFile));

    Chapter chapter;
    chapter.page = page;
    QSet<QString> anchors;
    int unnamed = 0;
    // Only top-level blocks are visited, so a heading nested inside a list or quote is not a
    // section. Blocks before the first heading go into no section's text.
    for (cmark_node* block = cmark_node_first_child(document.get()); block; block = cmark_node_next(block)) {
        if (cmark_node_get_type(block) == CMARK_NODE_HEADING) {
            Section section;
            section.level = cmark_node_get_heading_level(block);
            section.anchor = takeAnchor(block);
            // A first-level heading without a name becomes "top", and the others become s1, s2 and
            // so on, counted over the unnamed headings of this file. Two unnamed first-level
            // headings therefore both become "top" and stop the build as a duplicate.
            if (section.anchor.isEmpty())
                section.anchor = section.level == 1 ? QStringLiteral("top") : QStringLiteral("s%1").arg(++unnamed);
            if (anchors.contains(section.anchor))
                fail(QStringLiteral("%1: anchor \"%2\" used twice").arg(markdownFile, section.anchor));
            anchors.insert(section.anchor);
            section.title = plainText(block);
            // The chapter title comes from the first first-level heading; later first-level
            // headings are only sections.
            if (section.level == 1 && chapter.title.isEmpty())
                chapter.title = section.title;
            // Both attributes: browsers jump to the id, the program's own help window to the name.
            cmark_node* mark = cmark_node_new(CMARK_NODE_HTML_INLINE);
            const QString html = QStringLiteral("<a id=\"%1\" name=\"%1\"></a>").arg(section.anchor);
            cmark_node_set_literal(mark, html.toUtf8().constData());
            cmark_node_prepend_child(block, mark);
            chapter.sections.append(section);
        } else if (!chapter.sections.isEmpty()) {
            Section& current = chapter.sections.last();
            // This text feeds the search index entry of the section.
            current.text += QLatin1Char(' ') + plainText(block);
        }
    }
    if (chapter.title.isEmpty())
        fail(QStringLiteral("%1 has no title (a first-level heading)").arg(markdownFile));

    // Links between chapters name the Markdown files; the pages are .html.
    static const QRegularExpression chapterLink(QStringLiteral("^([A-Za-z0-9_-]+)\\.md(#.*)?$"));
    // This second walk runs after all headings are processed and covers links anywhere in the
    // tree. "setup.md#print" becomes "setup.html#print", while URLs with a path, a scheme or
    // another extension do not match and stay as they are.
    cmark_iter* iter = cmark_iter_new(document.get());
    for (cmark_event_type ev; (ev = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        if (ev != CMARK_EVENT_ENTER || cmark_node_get_type(node) != CMARK_NODE_LINK)
            continue;
        const QString url = QString::fromUtf8(cmark_node_get_url(node));
        const QRegularExpressionMatch match = chapterLink.match(url);
        if (match.hasMatch())
            cmark_node_set_url(node, (match.captured(1) + QStringLiteral(".html") + match.captured(2)).toUtf8().constData());
    }
    cmark_iter_free(iter);

    // The same options as parsing, so the raw anchor HTML survives rendering. The rendered buffer
    // is copied into a QString and then released with free.
    char* html = cmark_render_html(document.get(), CMARK_OPT_DEFAULT | CMARK_OPT_UNSAFE);
    chapter.body = QString::fromUtf8(html);
    free(html);
    return chapter;
}

// Every "{{key}}" is replaced by its value as given; the caller escapes all values except the body
// HTML. Any "{{lowercase_name}}" still left afterwards stops the build, so a template placeholder
// without a value is caught.
QString fillTemplate(QString page, const QHash<QString, QString>& values)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        page.replace(QStringLiteral("{{") + it.key() + QStringLiteral("}}"), it.value());
    static const QRegularExpression leftOver(QStringLiteral("\\{\\{[a-z_]+\\}\\}"));
    if (const QRegularExpressionMatch m = leftOver.match(page); m.hasMatch())
        fail(QStringLiteral("template placeholder %1 has no value").arg(m.captured()));
    return page;
}

void buildLanguage(const QDir& source, const QDir& output, const QString& language, const QString& pageTemplate)
{
    const QDir in(source.filePath(language));
    const QHash<QString, QString> settings = readSettings(in.filePath(QStringLiteral("manual.txt")));
    // The chapter order in manual.txt sets the order of the contents list and the previous and
    // next links.
    const QStringList pages = settings.value(QStringLiteral("chapters")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pages.isEmpty())
        fail(QStringLiteral("%1/manual.txt names no chapters").arg(language));
    if (!output.mkpath(language))
        fail(QStringLiteral("cannot create %1").arg(output.filePath(language)));
    const QDir out(output.filePath(language));

    QList<Chapter> chapters;
    for (const QString& page : pages)
        chapters.append(convert(in.filePath(page + QStringLiteral(".md")), page));

    QHash<QString, QString> frame;
    // A key missing from manual.txt yields an empty string rather than an error.
    for (const char* key : {"manual_title", "contents", "search", "search_hint", "no_results", "previous", "next"})
        frame.insert(QString::fromLatin1(key), escapeHtml(settings.value(QString::fromLatin1(key))));
    // "zh" is written as "zh-CN" in the page language; any other folder name is used as it stands.
    frame.insert(QStringLiteral("lang"), language == QLatin1String("zh") ? QStringLiteral("zh-CN") : language);

    auto link = [](const QString& page, const QString& label, const QString& cls) {
        return QStringLiteral("<a class=\"%1\" href=\"%2.html\">%3</a>").arg(cls, page, escapeHtml(label));
    };

    QJsonArray index;
    // Each chapter is written as soon as it is converted into values. Previous and next links
    // read, for example, "Previous: <title>", use the labels from manual.txt and are left empty at
    // the two ends. Index entries hold the page (p), the anchor (a), the title (t) and the text
    // (x). For a section below the first level, t reads "Chapter › Section".
    for (qsizetype i = 0; i < chapters.size(); ++i) {
        const Chapter& chapter = chapters.at(i);
        QHash<QString, QString> values = frame;
        values.insert(QStringLiteral("title"), escapeHtml(chapter.title));
        values.insert(QStringLiteral("body"), chapter.body);
        values.insert(QStringLiteral("prev"), i > 0 ? link(chapters.at(i - 1).page, frame.value(QStringLiteral("previous")) + QStringLiteral(": ") + chapters.at(i - 1).title, QStringLiteral("prev")) : QString());
        values.insert(QStringLiteral("next"), i + 1 < chapters.size() ? link(chapters.at(i + 1).page, frame.value(QStringLiteral("next")) + QStringLiteral(": ") + chapters.at(i + 1).title, QStringLiteral("next")) : QString());
        writeText(out.filePath(chapter.page + QStringLiteral(".html")), fillTemplate(pageTemplate, values));
        for (const Section& section : chapter.sections) {
            QJsonObject entry;
            entry.insert(QStringLiteral("p"), QString(chapter.page + QStringLiteral(".html")));
            entry.insert(QStringLiteral("a"), section.anchor);
            entry.insert(QStringLiteral("t"), section.level == 1 ? chapter.title : QString(chapter.title + QStringLiteral(" › ") + section.title));
            entry.insert(QStringLiteral("x"), section.text.simplified());
            index.append(entry);
        }
    }

    // The contents page: an optional introduction, then every chapter with its sections.
    QString body;
    // An optional index.md is converted like a chapter, so it also needs a first-level heading,
    // but its sections are not added to the search index.
    const QString intro = in.filePath(QStringLiteral("index.md"));
    if (QFileInfo::exists(intro))
        body = convert(intro, QStringLiteral("index")).body;
    else
        body = QStringLiteral("<h1>%1</h1>\n").arg(frame.value(QStringLiteral("manual_title")));
    body += QStringLiteral("<ol class=\"contents\">\n");
    for (const Chapter& chapter : chapters) {
        body += QStringLiteral("<li>") + link(chapter.page, chapter.title, QStringLiteral("chapter"));
        QString sub;
        // The contents list names only second-level sections under each chapter.
        for (const Section& section : chapter.sections)
            if (section.level == 2)
                sub += QStringLiteral("<li><a href=\"%1.html#%2\">%3</a></li>").arg(chapter.page, section.anchor, escapeHtml(section.title));
        if (!sub.isEmpty())
            body += QStringLiteral("\n<ul>") + sub + QStringLiteral("</ul>");
        body += QStringLiteral("</li>\n");
    }
    body += QStringLiteral("</ol>\n");
    QHash<QString, QString> values = frame;
    values.insert(QStringLiteral("title"), frame.value(QStringLiteral("contents")));
    values.insert(QStringLiteral("body"), body);
    values.insert(QStringLiteral("prev"), QString());
    // The contents page has no previous link, and its next link goes to the first chapter.
    values.insert(QStringLiteral("next"), chapters.isEmpty() ? QString() : link(chapters.first().page, frame.value(QStringLiteral("next")) + QStringLiteral(": ") + chapters.first().title, QStringLiteral("next")));
    writeText(out.filePath(QStringLiteral("index.html")), fillTemplate(pageTemplate, values));

    // A script, not JSON: pages opened from disk may not fetch files, but they may load scripts.
    writeText(out.filePath(QStringLiteral("search-index.js")),
              QStringLiteral("var SONGDA_SEARCH_INDEX = ")
                  + QString::fromUtf8(QJsonDocument(index).toJson(QJsonDocument::Compact)) + QStringLiteral(";\n"));
}

void copyFile(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite an existing file, so the old copy is removed first.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        fail(QStringLiteral("cannot copy %1 to %2").arg(from, to));
}

}  // namespace

int main(int argc, char** argv)
{
    // Exactly two arguments are required: the source folder and the output folder.
    if (argc != 3)
        fail(QStringLiteral("usage: build_manual <manual source folder> <output folder>"));
    const QDir source(QString::fromLocal8Bit(argv[1]));
    QDir output(QString::fromLocal8Bit(argv[2]));
    if (!output.mkpath(QStringLiteral(".")))
        fail(QStringLiteral("cannot create %1").arg(output.path()));

    // One page template, stylesheet and search script serve both languages; the last two are
    // copied to the output root.
    const QString pageTemplate = readText(source.filePath(QStringLiteral("template/page.html")));
    for (const char* shared : {"manual.css", "search.js"})
        copyFile(source.filePath(QStringLiteral("template/") + QLatin1String(shared)), output.filePath(QLatin1String(shared)));
    // Both languages are always built. Each needs its own folder and manual.txt, while its image
    // folder may be absent, in which case nothing is copied for it.
    for (const QString& language : {QStringLiteral("zh"), QStringLiteral("en")}) {
        buildLanguage(source, output, language, pageTemplate);
        const QDir images(source.filePath(QStringLiteral("images/") + language));
        output.mkpath(QStringLiteral("images/") + language);
        for (const QFileInfo& image : images.entryInfoList({QStringLiteral("*.png")}, QDir::Files))
            copyFile(image.filePath(), output.filePath(QStringLiteral("images/") + language + QLatin1Char('/') + image.fileName()));
    }
    return 0;
}
