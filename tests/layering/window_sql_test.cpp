// Statements belong to the logic libraries; a window only drives them. A window file is a source
// file under src/<folder>/ that includes a Qt Widgets header, directly or through the project's
// own headers. None of them may hold SQL text in a string literal, except the few files listed
// below while their statements wait for their move.
#include "support/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The paged query model (shell/paged_query_model.cpp) is no window file: it includes no widget
// header and runs the statements the logic gives it, adding only its paging (LIMIT, and COUNT(*)
// over the statement for the total).
//
// Window files that still hold statements. This list only shrinks: a file leaves it when its
// statements have moved (the test fails while a listed file is clean, so the entry goes with the
// move).
const QHash<QString, const char*> kPendingWindowFiles = {};

QString sourceRoot()
{
    return QStringLiteral(SONGDA_SOURCE_DIR "/src/");
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The headers of Qt Widgets by the names code includes them with ("QWidget", "qwidget.h").
// Names the Gui and Core modules also provide (qaction.h and the like) do not count.
QSet<QString> widgetHeaders()
{
    const QString headers = QLibraryInfo::path(QLibraryInfo::HeadersPath);
    QSet<QString> names;
    for (const QString& name : QDir(headers + QStringLiteral("/QtWidgets")).entryList(QDir::Files))
        names.insert(name);
    for (const char* other : {"/QtGui", "/QtCore"})
        for (const QString& name : QDir(headers + QLatin1String(other)).entryList(QDir::Files))
            names.remove(name);
    return names;
}

QStringList includesOf(const QString& text)
{
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])"),
                                            QRegularExpression::MultilineOption);
    QStringList out;
    for (auto it = include.globalMatch(text); it.hasNext();)
        out.append(it.next().captured(1));
    return out;
}

// Whether a file (path below src/) reaches a widget header through its includes.
class WidgetReach {
public:
    WidgetReach() : m_widgetHeaders(widgetHeaders()) {}
    bool empty() const { return m_widgetHeaders.isEmpty(); }

    bool reachesWidgets(const QString& file)
    {
        if (const auto it = m_known.constFind(file); it != m_known.cend())
            return it.value();
        m_known.insert(file, false);  // an include cycle ends here
        bool reaches = false;
        for (const QString& name : includesOf(readText(sourceRoot() + file))) {
            if (name == QLatin1String("QtWidgets") || name.startsWith(QLatin1String("QtWidgets/"))
                || m_widgetHeaders.contains(name)
                || (QFileInfo::exists(sourceRoot() + name) && reachesWidgets(name))) {
                reaches = true;
                break;
            }
        }
        m_known.insert(file, reaches);
        return reaches;
    }

private:
    QSet<QString> m_widgetHeaders;
    QHash<QString, bool> m_known;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Whether the quote at `i` opens a character literal ('"', u'"' among them): not when it follows
// a number or a name (a digit separator as in 1'000) other than a character prefix.
bool isCharLiteralStart(const QString& code, qsizetype i)
{
    qsizetype start = i;
    while (start > 0 && isWordChar(code.at(start - 1)))
        --start;
    const QStringView word = QStringView(code).sliced(start, i - start);
    return word.isEmpty() || word == u"u" || word == u"U" || word == u"L" || word == u"u8";
}

// What may stand between two literals that make one text: "a" "b", "a" + "b",
// QStringLiteral("a") + QLatin1String("b") and the like.
bool joinsLiterals(QStringView between)
{
    static const QRegularExpression joint(
        QStringLiteral(R"(^[\s)]*\+?\s*(QStringLiteral|QLatin1String|QLatin1StringView|QString|QByteArray)?\s*\(?\s*(u8|u|L)?$)"));
    return joint.match(between).hasMatch();
}

// The contents of the string literals of C++ source, comments and character literals left out;
// literals concatenated in the code come as one.
QStringList stringLiterals(const QString& code)
{
    QStringList out;
    qsizetype lastEnd = -1;  // where the last literal closed
    const auto add = [&](const QString& literal, qsizetype start, qsizetype end) {
        if (lastEnd >= 0 && !out.isEmpty() && joinsLiterals(QStringView(code).sliced(lastEnd, start - lastEnd)))
            out.last() += literal;
        else
            out.append(literal);
        lastEnd = end;
    };
    const qsizetype n = code.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = code.at(i);
        if (c == u'/' && i + 1 < n && code.at(i + 1) == u'/') {
            while (i < n && code.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && code.at(i + 1) == u'*') {
            const qsizetype end = code.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' && isCharLiteralStart(code, i)) {
            ++i;
            while (i < n && code.at(i) != u'\'')
                i += code.at(i) == u'\\' ? 2 : 1;
            ++i;
        } else if (c == u'"' && i > 0 && code.at(i - 1) == u'R') {
            // A raw literal R"delim( ... )delim".
            const qsizetype open = code.indexOf(u'(', i);
            if (open < 0)
                break;
            const QString close = u')' + code.mid(i + 1, open - i - 1) + u'"';
            const qsizetype end = code.indexOf(close, open + 1);
            const qsizetype start = i - 1;
            i = end < 0 ? n : end + close.size();
            add(code.mid(open + 1, (end < 0 ? n : end) - open - 1), start, i);
        } else if (c == u'"') {
            const qsizetype start = i;
            ++i;
            QString literal;
            while (i < n && code.at(i) != u'"' && code.at(i) != u'\n') {
                if (code.at(i) == u'\\' && i + 1 < n) {
                    // "\n", "\t" and the like separate words as a blank does.
                    const QChar escaped = code.at(i + 1);
                    literal += QStringLiteral("ntrvf").contains(escaped) ? QChar(u' ') : escaped;
                    i += 2;
                } else {
                    literal += code.at(i++);
                }
            }
            ++i;
            add(literal, start, i);
        } else {
            ++i;
        }
    }
    return out;
}

// The literals that read as SQL: a statement keyword followed by a blank. A caption with a
// mnemonic ("Select &All") is text for the user, not a statement.
QStringList sqlLiterals(const QString& code)
{
    static const QRegularExpression sql(QStringLiteral(R"(\b(select|update|insert|delete)\s+(?!&))"),
                                        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString& literal : stringLiterals(code))
        if (sql.match(literal).hasMatch())
            out.append(literal);
    return out;
}

// The files of the window libraries, as the build lists them (build/layering.cmake), relative to
// src/: a window library's file is a window file even when it includes no widget header.
QSet<QString> windowLibraryFiles()
{
    QSet<QString> out;
    const QString config = readText(QStringLiteral(SONGDA_BINARY_DIR "/layering.cmake"));
    static const QRegularExpression line(QStringLiteral(R"re(set\(SONGDA_WINDOW_FILES "([^"]*)"\))re"));
    const QRegularExpressionMatch m = line.match(config);
    for (const QString& path : m.captured(1).split(u';', Qt::SkipEmptyParts))
        out.insert(QDir(sourceRoot()).relativeFilePath(path));
    return out;
}

// Window-library files that run statements without being windows: the paged query model adds
// only its paging (LIMIT, and COUNT(*) over the statement the logic gives it).
const QSet<QString> kStatementRunners = {QStringLiteral("shell/paged_query_model.cpp")};

// The source files below src/<folder>/, relative to src/.
QStringList sourceFiles()
{
    QStringList out;
    QDirIterator it(sourceRoot(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QDir(sourceRoot()).relativeFilePath(it.next());
        if (file.contains(u'/'))
            out.append(file);
    }
    out.sort();
    return out;
}

}  // namespace

TEST(WindowSql, TheScannerSeesStatementsInLiteralsOnly)
{
    const struct {
        const char* code;
        int statements;
    } cases[] = {
        {R"(q(QStringLiteral("select a from t"));)", 1},
        {R"(q(QStringLiteral("UPDATE %1 set memo=\"%2\" where x=\"%3\"").arg(t));)", 1},
        {R"(c.exec("insert into cus_wz values " + v); c.exec(u"Delete from t");)", 2},
        {R"(auto s = R"x(select "quoted" from t)x";)", 1},
        {R"(// select a from t in a comment
            /* update t set a=1 */ char q = '"'; int n = 1'000; auto s = "no statement";)", 0},
        {R"(if (c == u'"' || c == L'"') x = "delete from t";)", 1},
        {R"(menu->addAction(QStringLiteral("Select &All"));)", 0},
        {R"(QString a = "selected"; QString b = "updates";)", 0},
        {R"(q("select\ta from t"); q("UPDATE\nt set a=1");)", 2},
        {R"(q(QStringLiteral("SELECT") + QLatin1String(" * from t")); q("delete" " from t");)", 2},
        {R"(actions << "update"; names << "select" << QStringLiteral(" box");)", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sqlLiterals(QString::fromUtf8(c.code)).size(), c.statements) << c.code;
}

TEST(WindowSql, WindowFilesHoldNoStatements)
{
    WidgetReach reach;
    ASSERT_FALSE(reach.empty()) << "the Qt Widgets headers were not found";
    const QSet<QString> libraryFiles = windowLibraryFiles();
    ASSERT_GT(libraryFiles.size(), 30) << "the build's list of window files was not found";
    int windowFiles = 0;
    for (const QString& file : sourceFiles()) {
        if (kStatementRunners.contains(file) || !(reach.reachesWidgets(file) || libraryFiles.contains(file)))
            continue;
        ++windowFiles;
        const QStringList statements = sqlLiterals(readText(sourceRoot() + file));
        if (kPendingWindowFiles.contains(file)) {
            EXPECT_FALSE(statements.isEmpty())
                << file.toStdString() << " holds no statement any more: take it off the pending list";
            continue;
        }
        EXPECT_TRUE(statements.isEmpty()) << file.toStdString() << " is a window file and holds SQL text: \""
                                          << statements.value(0).toStdString()
                                          << "\"; move the statement into the logic library it belongs to";
    }
    // The scan found the windows at all (a wrong source folder would pass every file).
    EXPECT_GT(windowFiles, 30);
    for (auto it = kPendingWindowFiles.cbegin(); it != kPendingWindowFiles.cend(); ++it)
        EXPECT_TRUE(QFileInfo::exists(sourceRoot() + it.key())) << it.key().toStdString() << " is listed but gone";
}
