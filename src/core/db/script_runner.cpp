/*
 * Splits SQL scripts into statements the way a command-line client does and runs them one by one
 * on a connection. ScriptSplitter takes input in chunks through feed() and then finish(). Its
 * next() scans lazily, tracking quotes, comments, DELIMITER commands and multibyte characters so
 * that a delimiter inside them does not end a statement, and queues finished statements with the
 * line each starts on. ScriptRunner feeds a whole script, or a file in 4 MiB chunks, and runs each
 * statement as soon as it is ready. A SET NAMES statement changes how later bytes are scanned, and
 * callbacks decide on errors and progress.
 */
#include "core/db/script_runner.h"

#include "core/db/connection.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace db {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

QByteArray trimmed(const QByteArray& text)
{
    return text.trimmed();
}

// Editors on Windows begin UTF-8 files with a byte-order mark; the server would take it for the
// start of the first statement.
QByteArrayView withoutByteOrderMark(QByteArrayView text)
{
    return text.startsWith("\xEF\xBB\xBF") ? text.sliced(3) : text;
}

}  // namespace

// Names are compared in lower case; any set not listed here is scanned byte by byte.
void ScriptSplitter::setCharset(const QByteArray& charset)
{
    const QByteArray cs = charset.toLower();
    if (cs == "gb18030")
        m_multibyte = Multibyte::Gb18030;
    else if (cs == "gbk" || cs == "gb2312" || cs == "big5" || cs == "sjis" || cs == "cp932")
        m_multibyte = Multibyte::Gbk;
    else
        m_multibyte = Multibyte::None;  // UTF-8 and single-byte sets never hide ASCII in a character
}

// Bytes below 0x81, and 0xFF, stand alone; any other lead byte takes two bytes, or four in GB18030
// when the next byte lies in 0x30..0x39. Example: in GBK the pair 0x95 0x5C is one character, so
// its 0x5C is not read as a backslash.
qsizetype ScriptSplitter::multibyteLength(qsizetype pos) const
{
    const auto lead = static_cast<unsigned char>(m_buffer[pos]);
    if (m_multibyte == Multibyte::None || lead < 0x81 || lead == 0xFF)
        return 1;
    if (m_multibyte == Multibyte::Gb18030 && pos + 1 < m_buffer.size()) {
        const auto second = static_cast<unsigned char>(m_buffer[pos + 1]);
        if (second >= 0x30 && second <= 0x39)
            return 4;
    }
    return 2;
}

// Recognises "delimiter X" up to the end of the line, in any case. The word must be followed by a
// blank and a non-empty rest, whose first space-separated word becomes the delimiter. Example:
// "DELIMITER $$" followed by a newline sets "$$" and consumes the line with its newline.
bool ScriptSplitter::tryDelimiterCommand(qsizetype pos, qsizetype* consumed)
{
    static const QByteArray word = "delimiter";
    const qsizetype eol = m_buffer.indexOf('\n', pos);
    const qsizetype end = eol < 0 ? m_buffer.size() : eol;
    // A line shorter than the word plus a blank and one character cannot be the command.
    if (end - pos < word.size() + 2)
        return false;
    if (m_buffer.mid(pos, word.size()).toLower() != word || !isSpace(m_buffer[pos + word.size()]))
        return false;
    const QByteArray rest = m_buffer.mid(pos + word.size(), end - pos - word.size()).trimmed();
    if (rest.isEmpty())
        return false;
    const qsizetype blank = rest.indexOf(' ');
    m_delimiter = blank < 0 ? rest : rest.left(blank);
    *consumed = (eol < 0 ? end : eol + 1) - pos;
    return true;
}

void ScriptSplitter::takeStatement(qsizetype end)
{
    // The statement is m_buffer[m_base, end) without its plain comments.
    QByteArray statement;
    statement.reserve(end - m_base);
    qsizetype from = m_base;
    for (const auto& [cutStart, cutEnd] : m_cuts) {
        statement += QByteArrayView(m_buffer).sliced(from, cutStart - from);
        statement += ' ';
        from = cutEnd;
    }
    statement += QByteArrayView(m_buffer).sliced(from, end - from);
    statement = trimmed(statement);
    if (!statement.isEmpty()) {
        // Where it begins: past blanks and the plain comments in front of it.
        qsizetype start = m_base;
        // This loops because blanks may follow a comment and a comment may follow blanks. The line
        // recorded is the one that holds the statement's first real text.
        for (bool moved = true; moved && start < end;) {
            moved = false;
            while (start < end && isSpace(m_buffer[start]))
                ++start;
            for (const auto& [cutStart, cutEnd] : m_cuts)
                if (cutStart == start) {
                    start = cutEnd;
                    moved = true;
                }
        }
        // Newlines are counted only from where the last count stopped, so each byte is counted
        // once across statements.
        m_line += int(QByteArrayView(m_buffer).sliced(m_lineCountedTo, start - m_lineCountedTo).count('\n'));
        m_lineCountedTo = start;
        m_ready.append(statement);
        m_readyLines.append(m_line);
    }
    m_cuts.clear();
    // With no content, a DELIMITER command can again be recognised where the next statement
    // begins.
    m_hasContent = false;
}

// Scans m_buffer from m_i and moves complete statements to m_ready. Stops a few bytes before the
// end of unfinished input, where a delimiter or comment opener may still be cut in two.
void ScriptSplitter::scan()
{
    while (m_i < m_buffer.size()) {
        // Enough bytes to see a whole delimiter or character; taken anew on every step, since a
        // DELIMITER command in this chunk may have made the delimiter longer.
        const qsizetype lookahead = m_finished ? 0 : std::max<qsizetype>(m_delimiter.size(), 4);
        const qsizetype n = m_buffer.size();
        // Unfinished input leaves its last bytes for the next chunk; finished input has no
        // lookahead and is scanned to its end.
        if (n - m_i < lookahead)
            break;
        const char c = m_buffer[m_i];
        switch (m_state) {
        case State::Normal: {
            if (!m_hasContent && (c == 'd' || c == 'D')) {
                // DELIMITER is a client command, recognised where a statement begins.
                if (!m_finished && m_buffer.indexOf('\n', m_i) < 0)
                    return;  // the rest of the line is still to come
                qsizetype consumed = 0;
                if (tryDelimiterCommand(m_i, &consumed)) {
                    m_i += consumed;
                    m_base = m_i;
                    m_cuts.clear();
                    continue;
                }
            }
            // The delimiter is matched only in the Normal state, so a delimiter inside a string,
            // identifier or comment never ends a statement.
            if (QByteArrayView(m_buffer).sliced(m_i).startsWith(m_delimiter)) {
                takeStatement(m_i);
                m_i += m_delimiter.size();
                m_base = m_i;
                continue;
            }
            // "--" opens a comment only when a blank or the end follows it, so "a--1" stays an
            // expression.
            if (c == '#' || (c == '-' && m_i + 1 < n && m_buffer[m_i + 1] == '-' && (m_i + 2 >= n || isSpace(m_buffer[m_i + 2])))) {
                m_state = State::LineComment;
                m_commentStart = m_i;
                ++m_i;
                continue;
            }
            if (c == '/' && m_i + 1 < n && m_buffer[m_i + 1] == '*') {
                const bool executable = (m_i + 2 < n && m_buffer[m_i + 2] == '!')
                                        || (m_i + 3 < n && m_buffer[m_i + 2] == 'M' && m_buffer[m_i + 3] == '!');
                m_state = executable ? State::ExecComment : State::BlockComment;
                m_hasContent = m_hasContent || executable;
                m_commentStart = m_i;
                m_i += 2;
                continue;
            }
            if (!isSpace(c))
                m_hasContent = true;
            if (c == '\'')
                m_state = State::SingleQuote;
            else if (c == '"')
                m_state = State::DoubleQuote;
            else if (c == '`')
                m_state = State::BackQuote;
            m_i += multibyteLength(m_i);
            break;
        }
        case State::SingleQuote:
        case State::DoubleQuote: {
            const char quote = m_state == State::SingleQuote ? '\'' : '"';
            // A backslash skips the next character, a whole multibyte one included, and a doubled
            // quote stays inside the string.
            if (c == '\\') {
                m_i += 1 + (m_i + 1 < n ? multibyteLength(m_i + 1) : 1);
                continue;
            }
            if (c == quote) {
                if (m_i + 1 < n && m_buffer[m_i + 1] == quote) {
                    m_i += 2;
                    continue;
                }
                m_state = State::Normal;
            }
            m_i += multibyteLength(m_i);
            break;
        }
        case State::BackQuote:
            if (c == '`') {
                if (m_i + 1 < n && m_buffer[m_i + 1] == '`') {
                    m_i += 2;
                    continue;
                }
                m_state = State::Normal;
            }
            m_i += multibyteLength(m_i);
            break;
        case State::LineComment:
            if (c == '\n') {
                // The cut ends before the newline, which stays in the buffer so that line counts
                // remain right.
                m_cuts.append({m_commentStart, m_i});
                m_state = State::Normal;
            }
            ++m_i;
            break;
        case State::BlockComment:
        case State::ExecComment:
            if (c == '*' && m_i + 1 < n && m_buffer[m_i + 1] == '/') {
                if (m_state == State::BlockComment)
                    m_cuts.append({m_commentStart, m_i + 2});
                m_state = State::Normal;
                m_i += 2;
                continue;
            }
            m_i += m_state == State::ExecComment ? multibyteLength(m_i) : 1;
            break;
        }
    }
    // At the end, an open comment is cut up to the end of the input, and the remaining text
    // becomes a last statement. m_endsInsideStatement records whether that text produced a
    // statement, which then had no delimiter. The buffer is then reset.
    if (m_finished && m_i >= m_buffer.size()) {
        if (m_state == State::LineComment || m_state == State::BlockComment)
            m_cuts.append({m_commentStart, m_buffer.size()});
        m_state = State::Normal;
        const qsizetype ready = m_ready.size();
        takeStatement(m_buffer.size());
        m_endsInsideStatement = m_ready.size() > ready;
        m_buffer.clear();
        m_i = m_base = 0;
        m_lineCountedTo = 0;
    }
}

// Before appending, the bytes before m_base are dropped and their lines counted. Every stored
// position shifts by m_base so that it still points at the same bytes.
void ScriptSplitter::feed(QByteArrayView bytes)
{
    // Drop the statements already taken before the buffer grows.
    if (m_base > 0) {
        m_line += int(QByteArrayView(m_buffer).sliced(m_lineCountedTo, m_base - m_lineCountedTo).count('\n'));
        m_lineCountedTo = 0;
        m_buffer.remove(0, m_base);
        m_i -= m_base;
        m_commentStart -= m_base;
        for (auto& cut : m_cuts) {
            cut.first -= m_base;
            cut.second -= m_base;
        }
        m_base = 0;
    }
    m_buffer += bytes;
}

void ScriptSplitter::finish()
{
    m_finished = true;
}

// Scans only when the queue is empty and there is unscanned input or a finished tail to flush.
// False means none is ready, which for unfinished input means more bytes are needed.
bool ScriptSplitter::next(QByteArray* statement)
{
    if (m_ready.isEmpty() && (m_i < m_buffer.size() || (m_finished && m_base < m_buffer.size())))
        scan();
    if (m_ready.isEmpty())
        return false;
    *statement = m_ready.takeFirst();
    m_lastLine = m_readyLines.takeFirst();
    // The text the end left is the last statement ever taken.
    m_lastUnterminated = m_endsInsideStatement && m_ready.isEmpty();
    return true;
}

// Splits a whole script at once; unlike runScript it keeps a byte-order mark.
QList<QByteArray> ScriptSplitter::split(QByteArrayView script, const QByteArray& charset)
{
    ScriptSplitter splitter;
    splitter.setCharset(charset);
    splitter.feed(script);
    splitter.finish();
    QList<QByteArray> statements;
    QByteArray statement;
    while (splitter.next(&statement))
        statements.append(statement);
    return statements;
}

bool ScriptRunner::runStatement(const QByteArray& statement, ScriptSplitter& splitter, int* succeeded)
{
    // SET NAMES changes how the following text must be read.
    static const QRegularExpression setNames(QStringLiteral("^\\s*(/\\*!\\d*\\s*)?SET\\s+NAMES\\s+['\"`]?(\\w+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // SET NAMES statements are short, so longer statements skip the pattern match. A new character
    // set applies to the bytes scanned after this statement.
    if (statement.size() < 80) {
        const auto match = setNames.match(QString::fromLatin1(statement));
        if (match.hasMatch())
            splitter.setCharset(match.captured(2).toLatin1());
    }
    m_statementBytes += statement.size() + 1;
    try {
        m_connection.execRaw(statement);
        ++*succeeded;
    } catch (const DbError& error) {
        // A lost connection always rethrows. Otherwise onError decides, and when it returns true
        // the statement is skipped and the script goes on.
        if (!onError || error.isConnectionLost() || !onError(error, statement))
            throw;
    }
    return true;
}

void ScriptRunner::refuseUnterminatedEnd(const ScriptSplitter& splitter) const
{
    // Checked before the statement runs, so a cut-off last statement is refused and never sent.
    if (unterminatedEndIsError && splitter.lastWasUnterminated())
        throw DbError(0, QStringLiteral("the file ends inside a statement: it was cut off"));
}

// Runs a script held in memory, with any byte-order mark dropped. When onProgress returns false,
// the count of statements that succeeded so far is returned.
int ScriptRunner::runScript(const QByteArray& script)
{
    ScriptSplitter splitter;
    splitter.setCharset(m_connection.characterSet().toLatin1());
    splitter.feed(withoutByteOrderMark(script));
    splitter.finish();
    int succeeded = 0;
    QByteArray statement;
    while (splitter.next(&statement)) {
        m_currentLine = splitter.lastLine();
        refuseUnterminatedEnd(splitter);
        runStatement(statement, splitter, &succeeded);
        if (onProgress && !onProgress(script.size(), script.size()))
            break;
    }
    return succeeded;
}

int ScriptRunner::runFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    const qint64 total = file.size();
    qint64 done = 0;
    ScriptSplitter splitter;
    splitter.setCharset(m_connection.characterSet().toLatin1());
    int succeeded = 0;
    QByteArray statement;
    // Reading 4 MiB at a time bounds memory, since between chunks the splitter keeps only the
    // unfinished tail.
    constexpr qint64 kChunk = 4 << 20;
    for (bool first = true;; first = false) {
        const QByteArray chunk = file.read(kChunk);
        // An empty read means the end or an error. At the end, finish() lets this same pass flush
        // the last statement before the loop breaks.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
            splitter.finish();
        }
        done += chunk.size();
        // Only the first chunk can begin with a byte-order mark.
        splitter.feed(first ? withoutByteOrderMark(chunk) : QByteArrayView(chunk));
        while (splitter.next(&statement)) {
            m_currentLine = splitter.lastLine();
            refuseUnterminatedEnd(splitter);
            runStatement(statement, splitter, &succeeded);
            if (onProgress && !onProgress(done, total))
                return succeeded;
        }
        if (chunk.isEmpty())
            break;
    }
    return succeeded;
}

}  // namespace db
