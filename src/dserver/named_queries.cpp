/*
 * Rewrites each statement of websrv.ini into a prepared statement with "?" markers and keeps the
 * compiled set in a catalog that is rebuilt when the file changes. CompileNamedQuery scans the
 * text once, copying comments and backquoted names unchanged and recording one marker per
 * placeholder in statement order. NamedQueries::current() looks at the file's time and size at
 * most once a second, builds a fresh Catalog when they changed, and hands it out by shared
 * pointer, so a request still holding an older catalog keeps it alive; find() and all() both go
 * through it.
 */
#include "dserver/named_queries.h"

#include <QElapsedTimer>

#include "core/ini_file.h"

#include <sys/stat.h>

namespace dserver {

namespace {

// The listed variable whose placeholder starts at `pos` ("[" + name + "]"), or -1.
int placeholderAt(const QString& sql, qsizetype pos, const QStringList& lowerVars, qsizetype* length)
{
    // Only an exact listed name counts, without regard to case, and the first ']' closes: "[Q]"
    // with vars "q" gives the index of q and length 3, while "[x]" of an unlisted name returns -1
    // and stays text.
    if (sql[pos] != u'[')
        return -1;
    const qsizetype close = sql.indexOf(u']', pos + 1);
    if (close < 0)
        return -1;
    const QString name = sql.mid(pos + 1, close - pos - 1).toLower();
    const int index = int(lowerVars.indexOf(name));
    if (index >= 0)
        *length = close - pos + 1;
    return index;
}

// The end (one past the closing quote) of the literal that starts with the quote at `pos`.
qsizetype literalEnd(const QString& sql, qsizetype pos)
{
    // A backslash skips the character after it and a doubled quote stays inside; an unterminated
    // literal runs to the end of the text.
    const QChar quote = sql[pos];
    qsizetype i = pos + 1;
    while (i < sql.size()) {
        if (sql[i] == u'\\') {
            i += 2;
            continue;
        }
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {  // a doubled quote stands for one
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

// The end of a comment starting at `pos`, or -1 when none starts there.
qsizetype commentEnd(const QString& sql, qsizetype pos)
{
    const QStringView rest = QStringView(sql).mid(pos);
    // "--" starts a comment only before whitespace or at the end, so "1--1" stays an expression. A
    // line comment ends before its newline, which is then copied as ordinary text.
    if (rest.startsWith(u'#') || (rest.startsWith(u"--") && (rest.size() == 2 || rest[2].isSpace()))) {
        const qsizetype eol = sql.indexOf(u'\n', pos);
        return eol < 0 ? sql.size() : eol;
    }
    if (rest.startsWith(u"/*")) {
        const qsizetype close = sql.indexOf(QStringLiteral("*/"), pos + 2);
        return close < 0 ? sql.size() : close + 2;
    }
    return -1;
}

}  // namespace

NamedQuery CompileNamedQuery(const QString& sql, const QStringList& vars)
{
    NamedQuery q;
    q.sql = sql;
    QStringList lowerVars;
    for (const QString& v : vars) {
        const QString name = v.trimmed();
        if (name.isEmpty())
            continue;
        q.vars.append(name);
        lowerVars.append(name.toLower());
    }
    QString out;
    out.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        // Comments are copied verbatim, so a placeholder inside one is never bound.
        if (const qsizetype end = commentEnd(sql, i); end >= 0) {
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'`') {
            const qsizetype close = sql.indexOf(u'`', i + 1);
            const qsizetype end = close < 0 ? sql.size() : close + 1;
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            const qsizetype end = literalEnd(sql, i);
            // For a closed literal the scan stops at its closing quote; for an unclosed one at the
            // end of the text.
            const qsizetype closeQuote = end - 1 > i && sql[end - 1] == c ? end - 1 : end;
            // Pieces of the literal between placeholders, each kept with its own quotes.
            QStringList parts;
            QString piece;
            int found = 0;
            for (qsizetype j = i + 1; j < closeQuote;) {
                qsizetype length = 0;
                const int var = placeholderAt(sql, j, lowerVars, &length);
                if (var >= 0) {
                    if (!piece.isEmpty())
                        parts.append(c + piece + c);
                    piece.clear();
                    parts.append(QStringLiteral("?"));
                    q.markers.append({lowerVars[var], false});
                    ++found;
                    j += length;
                    continue;
                }
                // An escape pair is taken as one step, so a bracket right after a backslash never
                // opens a placeholder: '\[q]' stays text.
                const qsizetype step = sql[j] == u'\\' && j + 1 < closeQuote ? 2 : 1;
                piece += QStringView(sql).mid(j, step);
                j += step;
            }
            if (found == 0) {
                // A literal without placeholders is copied unchanged, its quotes and escapes
                // included.
                out += QStringView(sql).mid(i, end - i);
            } else {
                if (!piece.isEmpty())
                    parts.append(c + piece + c);
                // Example with vars "q": "%[q]%" gives the parts "%", ? and "%" and so
                // concat("%",?,"%"); '[q]' alone gives just ?, its quotes dropped.
                out += parts.size() == 1 ? parts.first() : QStringLiteral("concat(") + parts.join(u',') + u')';
            }
            i = end;
            continue;
        }
        qsizetype length = 0;
        if (const int var = placeholderAt(sql, i, lowerVars, &length); var >= 0) {
            out += u'?';
            q.markers.append({lowerVars[var], true});
            i += length;
            continue;
        }
        out += c;
        ++i;
    }
    q.prepared = out.toUtf8();
    return q;
}

NamedQueries::NamedQueries(QString path) : m_path(std::move(path)) {}

std::shared_ptr<const NamedQueries::Catalog> NamedQueries::current()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    const qint64 now = clock.elapsed();
    const qint64 checked = m_checkedMs.load(std::memory_order_relaxed);
    // Each thread keeps the catalog it saw last: between two looks at the file a request takes no
    // lock at all. Generations are unique over all catalogs, so a kept one is never mistaken.
    thread_local std::shared_ptr<const Catalog> t_catalog;
    // Within a second of the last look the file is not examined: the thread's own catalog serves
    // while its generation is current, else the shared one under the lock. invalidate() sets -1,
    // which skips this path.
    if (checked >= 0 && now - checked < 1000) {
        if (t_catalog && t_catalog->generation == m_generation.load(std::memory_order_acquire))
            return t_catalog;
        std::lock_guard lock(m_mutex);
        if (m_catalog) {
            t_catalog = m_catalog;
            return m_catalog;
        }
    }
    // Recorded before the stat, so other threads take the fast path while this one reads the file.
    m_checkedMs.store(now, std::memory_order_relaxed);
    struct stat st {};
    const QByteArray local = m_path.toLocal8Bit();
    const bool exists = ::stat(local.constData(), &st) == 0;
    // A missing file gives -1 for time and size; a change in either of them, or in existence,
    // triggers a rebuild.
    const qint64 modified = exists ? qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -1;
    const qint64 size = exists ? qint64(st.st_size) : -1;
    std::lock_guard lock(m_mutex);
    if (m_catalog && m_catalog->exists == exists && m_catalog->modified == modified && m_catalog->size == size)
        return m_catalog;
    // One counter for the whole process: the thread_local above is shared by every NamedQueries
    // object, and unique generations keep one object from taking another's catalog.
    static std::atomic<quint64> generations{0};
    auto catalog = std::make_shared<Catalog>();
    catalog->generation = ++generations;
    catalog->exists = exists;
    catalog->modified = modified;
    catalog->size = size;
    if (exists) {
        const IniFile ini(m_path);
        for (const QString& section : ini.sections()) {
            // Sections without a name or without an sql key are not queries; vars is split on
            // commas and CompileNamedQuery drops the blank names.
            if (section.isEmpty() || !ini.valueExists(section, QStringLiteral("sql")))
                continue;
            NamedQuery q = CompileNamedQuery(ini.readString(section, QStringLiteral("sql"), QString()),
                                             ini.readString(section, QStringLiteral("vars"), QString()).split(u','));
            q.action = section;
            auto shared = std::make_shared<const NamedQuery>(std::move(q));
            const QString key = section.toLower();
            // Keys are lower case, so sections differing only in letter case count as equal.
            if (!catalog->byAction.contains(key)) {  // the first of two equal sections wins, as for keys
                catalog->byAction.insert(key, shared);
                catalog->ordered.append(shared);
            }
        }
    }
    m_catalog = catalog;
    // Published with release order after m_catalog is set, for the threads that compare
    // generations without the lock.
    m_generation.store(catalog->generation, std::memory_order_release);
    return m_catalog;
}

NamedQueries::Lookup NamedQueries::find(const QString& action)
{
    const std::shared_ptr<const Catalog> catalog = current();
    Lookup lookup;
    lookup.fileExists = catalog->exists;
    lookup.query = catalog->byAction.value(action.toLower());
    return lookup;
}

QList<std::shared_ptr<const NamedQuery>> NamedQueries::all()
{
    return current()->ordered;
}

}  // namespace dserver
