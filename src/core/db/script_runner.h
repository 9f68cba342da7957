#pragma once
// Runs SQL scripts (the creation script, dumps, the user's scripts) statement by statement.
// The splitter understands quotes, backquotes, comments, executable comments and DELIMITER,
// and reads multi-byte character sets (GBK, Big5, ...) whose second byte may look like a quote
// or a backslash. A UTF-8 byte-order mark at the start of a script is no part of it.
#include "core/db/db_error.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace db {

class Connection;

class ScriptSplitter {
public:
    // Adds more script text; statements become available through next().
    void feed(QByteArrayView bytes);
    // No more text follows: what is left becomes the last statement (see lastWasUnterminated()).
    void finish();
    // The next complete statement without its delimiter and without plain comments; false when
    // none is complete yet.
    bool next(QByteArray* statement);
    // Character set of the text from here on (as in SET NAMES); decides multi-byte handling.
    void setCharset(const QByteArray& charset);

    static QList<QByteArray> split(QByteArrayView script, const QByteArray& charset = "utf8mb4");

    // Line (from 1) of the text where the statement last returned by next() begins, comments
    // before it skipped: how a failing statement of a long file is found again.
    int lastLine() const { return m_lastLine; }
    // The statement last returned by next() is text left at the end without its delimiter: a
    // script may end so, a file cut off in the middle of a statement does.
    bool lastWasUnterminated() const { return m_lastUnterminated; }

private:
    enum class State { Normal, SingleQuote, DoubleQuote, BackQuote, LineComment, BlockComment, ExecComment };
    void scan();
    qsizetype multibyteLength(qsizetype pos) const;
    bool tryDelimiterCommand(qsizetype pos, qsizetype* consumed);
    void takeStatement(qsizetype end);

    QByteArray m_buffer;          // unread text; statements before m_base are already taken
    qsizetype m_base = 0;         // start of the current statement in m_buffer
    qsizetype m_i = 0;            // scanning position in m_buffer
    qsizetype m_commentStart = 0;
    QList<QPair<qsizetype, qsizetype>> m_cuts;  // plain comments inside the current statement
    bool m_hasContent = false;    // the current statement has more than blanks and comments
    QList<QByteArray> m_ready;
    QList<int> m_readyLines;      // first line of each statement in m_ready
    qsizetype m_lineCountedTo = 0;  // newlines before this position of m_buffer are in m_line
    int m_line = 1;
    int m_lastLine = 0;
    QByteArray m_delimiter = ";";
    State m_state = State::Normal;
    bool m_finished = false;
    bool m_endsInsideStatement = false;  // the end left text after the last delimiter
    bool m_lastUnterminated = false;
    enum class Multibyte { None, Gbk, Gb18030 } m_multibyte = Multibyte::None;
};

class ScriptRunner {
public:
    explicit ScriptRunner(Connection& connection) : m_connection(connection) {}

    // Called after each statement with the bytes read so far and the total; return false to stop.
    std::function<bool(qint64 done, qint64 total)> onProgress;
    // Called for a failing statement; return true to go on with the next one. Without a handler
    // the first error stops the script (the DbError is thrown).
    std::function<bool(const DbError& error, const QByteArray& statement)> onError;
    // Text left after the last delimiter is an error (DbError, nothing of it runs) instead of a
    // last statement: a restore's file that ends so was cut off, and half a statement may still
    // be valid SQL (a row list cut after a row).
    bool unterminatedEndIsError = false;

    // Returns the number of statements that ran without error. Throws DbError when stopped by one,
    // std::runtime_error when the file cannot be read.
    int runFile(const QString& path);
    int runScript(const QByteArray& script);
    // Line of the script where the statement that ran last (or failed) begins.
    int currentLine() const { return m_currentLine; }
    // Bytes of the statements run so far (comments left out): a finer progress than the bytes
    // read, which move in large pieces.
    qint64 statementBytes() const { return m_statementBytes; }

private:
    bool runStatement(const QByteArray& statement, ScriptSplitter& splitter, int* succeeded);
    void refuseUnterminatedEnd(const ScriptSplitter& splitter) const;

    Connection& m_connection;
    bool m_cancelled = false;
    int m_currentLine = 0;
    qint64 m_statementBytes = 0;
};

}  // namespace db
