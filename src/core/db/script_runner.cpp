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

}  // namespace

void ScriptSplitter::setCharset(const QByteArray& charset)
{
    const QByteArray cs = charset.toLower();
    if (cs == "gb18030")
        multibyte_ = Multibyte::Gb18030;
    else if (cs == "gbk" || cs == "gb2312" || cs == "big5" || cs == "sjis" || cs == "cp932")
        multibyte_ = Multibyte::Gbk;
    else
        multibyte_ = Multibyte::None;  // UTF-8 and single-byte sets never hide ASCII in a character
}

qsizetype ScriptSplitter::multibyteLength(qsizetype pos) const
{
    const auto lead = static_cast<unsigned char>(buffer_[pos]);
    if (multibyte_ == Multibyte::None || lead < 0x81 || lead == 0xFF)
        return 1;
    if (multibyte_ == Multibyte::Gb18030 && pos + 1 < buffer_.size()) {
        const auto second = static_cast<unsigned char>(buffer_[pos + 1]);
        if (second >= 0x30 && second <= 0x39)
            return 4;
    }
    return 2;
}

bool ScriptSplitter::tryDelimiterCommand(qsizetype pos, qsizetype* consumed)
{
    static const QByteArray word = "delimiter";
    const qsizetype eol = buffer_.indexOf('\n', pos);
    const qsizetype end = eol < 0 ? buffer_.size() : eol;
    if (end - pos < word.size() + 2)
        return false;
    if (buffer_.mid(pos, word.size()).toLower() != word || !isSpace(buffer_[pos + word.size()]))
        return false;
    const QByteArray rest = buffer_.mid(pos + word.size(), end - pos - word.size()).trimmed();
    if (rest.isEmpty())
        return false;
    const qsizetype blank = rest.indexOf(' ');
    delimiter_ = blank < 0 ? rest : rest.left(blank);
    *consumed = (eol < 0 ? end : eol + 1) - pos;
    return true;
}

void ScriptSplitter::takeStatement(qsizetype end)
{
    // The statement is buffer_[base_, end) without its plain comments.
    QByteArray statement;
    statement.reserve(end - base_);
    qsizetype from = base_;
    for (const auto& [cutStart, cutEnd] : cuts_) {
        statement += QByteArrayView(buffer_).sliced(from, cutStart - from);
        statement += ' ';
        from = cutEnd;
    }
    statement += QByteArrayView(buffer_).sliced(from, end - from);
    statement = trimmed(statement);
    if (!statement.isEmpty())
        ready_.append(statement);
    cuts_.clear();
    hasContent_ = false;
}

// Scans buffer_ from i_ and moves complete statements to ready_. Stops a few bytes before the
// end of unfinished input, where a delimiter or comment opener may still be cut in two.
void ScriptSplitter::scan()
{
    const qsizetype lookahead = finished_ ? 0 : std::max<qsizetype>(delimiter_.size(), 4);
    while (i_ < buffer_.size()) {
        const qsizetype n = buffer_.size();
        if (n - i_ < lookahead)
            break;
        const char c = buffer_[i_];
        switch (state_) {
        case State::Normal: {
            if (!hasContent_ && (c == 'd' || c == 'D')) {
                // DELIMITER is a client command, recognised where a statement begins.
                if (!finished_ && buffer_.indexOf('\n', i_) < 0)
                    return;  // the rest of the line is still to come
                qsizetype consumed = 0;
                if (tryDelimiterCommand(i_, &consumed)) {
                    i_ += consumed;
                    base_ = i_;
                    cuts_.clear();
                    continue;
                }
            }
            if (QByteArrayView(buffer_).sliced(i_).startsWith(delimiter_)) {
                takeStatement(i_);
                i_ += delimiter_.size();
                base_ = i_;
                continue;
            }
            if (c == '#' || (c == '-' && i_ + 1 < n && buffer_[i_ + 1] == '-' && (i_ + 2 >= n || isSpace(buffer_[i_ + 2])))) {
                state_ = State::LineComment;
                commentStart_ = i_;
                ++i_;
                continue;
            }
            if (c == '/' && i_ + 1 < n && buffer_[i_ + 1] == '*') {
                const bool executable = (i_ + 2 < n && buffer_[i_ + 2] == '!')
                                        || (i_ + 3 < n && buffer_[i_ + 2] == 'M' && buffer_[i_ + 3] == '!');
                state_ = executable ? State::ExecComment : State::BlockComment;
                hasContent_ = hasContent_ || executable;
                commentStart_ = i_;
                i_ += 2;
                continue;
            }
            if (!isSpace(c))
                hasContent_ = true;
            if (c == '\'')
                state_ = State::SingleQuote;
            else if (c == '"')
                state_ = State::DoubleQuote;
            else if (c == '`')
                state_ = State::BackQuote;
            i_ += multibyteLength(i_);
            break;
        }
        case State::SingleQuote:
        case State::DoubleQuote: {
            const char quote = state_ == State::SingleQuote ? '\'' : '"';
            if (c == '\\') {
                i_ += 1 + (i_ + 1 < n ? multibyteLength(i_ + 1) : 1);
                continue;
            }
            if (c == quote) {
                if (i_ + 1 < n && buffer_[i_ + 1] == quote) {
                    i_ += 2;
                    continue;
                }
                state_ = State::Normal;
            }
            i_ += multibyteLength(i_);
            break;
        }
        case State::BackQuote:
            if (c == '`') {
                if (i_ + 1 < n && buffer_[i_ + 1] == '`') {
                    i_ += 2;
                    continue;
                }
                state_ = State::Normal;
            }
            i_ += multibyteLength(i_);
            break;
        case State::LineComment:
            if (c == '\n') {
                cuts_.append({commentStart_, i_});
                state_ = State::Normal;
            }
            ++i_;
            break;
        case State::BlockComment:
        case State::ExecComment:
            if (c == '*' && i_ + 1 < n && buffer_[i_ + 1] == '/') {
                if (state_ == State::BlockComment)
                    cuts_.append({commentStart_, i_ + 2});
                state_ = State::Normal;
                i_ += 2;
                continue;
            }
            i_ += state_ == State::ExecComment ? multibyteLength(i_) : 1;
            break;
        }
    }
    if (finished_ && i_ >= buffer_.size()) {
        if (state_ == State::LineComment || state_ == State::BlockComment)
            cuts_.append({commentStart_, buffer_.size()});
        state_ = State::Normal;
        takeStatement(buffer_.size());
        buffer_.clear();
        i_ = base_ = 0;
    }
}

void ScriptSplitter::feed(QByteArrayView bytes)
{
    // Drop the statements already taken before the buffer grows.
    if (base_ > 0) {
        buffer_.remove(0, base_);
        i_ -= base_;
        commentStart_ -= base_;
        for (auto& cut : cuts_) {
            cut.first -= base_;
            cut.second -= base_;
        }
        base_ = 0;
    }
    buffer_ += bytes;
}

void ScriptSplitter::finish()
{
    finished_ = true;
}

bool ScriptSplitter::next(QByteArray* statement)
{
    if (ready_.isEmpty() && (i_ < buffer_.size() || (finished_ && base_ < buffer_.size())))
        scan();
    if (ready_.isEmpty())
        return false;
    *statement = ready_.takeFirst();
    return true;
}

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
    if (statement.size() < 80) {
        const auto match = setNames.match(QString::fromLatin1(statement));
        if (match.hasMatch())
            splitter.setCharset(match.captured(2).toLatin1());
    }
    try {
        connection_.execRaw(statement);
        ++*succeeded;
    } catch (const DbError& error) {
        if (!onError || error.isConnectionLost() || !onError(error, statement))
            throw;
    }
    return true;
}

int ScriptRunner::runScript(const QByteArray& script)
{
    ScriptSplitter splitter;
    splitter.setCharset(connection_.characterSet().toLatin1());
    splitter.feed(script);
    splitter.finish();
    int succeeded = 0;
    QByteArray statement;
    while (splitter.next(&statement)) {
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
    splitter.setCharset(connection_.characterSet().toLatin1());
    int succeeded = 0;
    QByteArray statement;
    constexpr qint64 kChunk = 4 << 20;
    while (true) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
            splitter.finish();
        }
        done += chunk.size();
        splitter.feed(chunk);
        while (splitter.next(&statement)) {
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
