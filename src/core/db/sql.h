#pragma once
// The one place statement text is written. Every value that goes into a statement passes through
// here: text as a double-quoted literal escaped for the connection's character set, numbers in the
// C locale (never "1,5"), identifiers checked and back-quoted, lists of values for IN (...).
// The session never runs with ANSI_QUOTES, so a double-quoted literal is a string everywhere.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {

class Connection;

namespace sql {

// The inside of a literal (no quotes). With a connection it escapes as that connection's
// charset-aware client library does; without one (no connection yet, or statements written on
// another thread) it is the plain replacement "\" → "\\", '"' → '\"', "'" → "\'", NUL → "\0",
// safe for the utf8mb4 connections the program opens (no multi-byte character holds a quote or
// backslash byte).
QString escape(const Connection* connection, const QString& value);

// "value", escaped.
QString text(const Connection& connection, const QString& value);
// The same with the connection-less escaping for nullptr (see escape()).
QString text(const Connection* connection, const QString& value);
// NULL for an empty value, otherwise text().
QString textOrNull(const Connection& connection, const QString& value);

// A like pattern, quoted: "%value%" for Contains, "value%" for StartsWith, "value" for Exactly.
// The value's backslash is always a character (like would take it as its escape); "%" and "_"
// stay wildcards only with Wildcards::Kept (the operator's keyword box), otherwise they are
// characters too (a code prefix).
enum class Wildcards { Kept, Literal };
enum class LikeShape { Exactly, StartsWith, Contains };
// Escaped as escape() does: with the connection, or connection-less for nullptr.
QString like(const Connection* connection, const QString& value, LikeShape shape, Wildcards wildcards);

// Numbers in the C locale, whatever the program's locale.
QString number(qint64 value);
inline QString number(int value) { return number(qint64(value)); }
// The shortest form that reads back as the same double ("0.1", "1e+20").
QString number(double value);
// Exactly `decimals` places, rounded half away from zero on the decimal text (FormatSQLFloat).
QString number(double value, int decimals);
// NaN and infinities, which no column holds, become NULL in both.

// A table or column name, back-quoted. Throws DbError (code 1103, wrong table name) for an empty
// name, one longer than 64 characters or one holding a back quote or NUL: names never come from
// the operator, so such a name is a fault in the program and must not reach the server.
QString identifier(const QString& name);

// A name the operator chose (a database): back-quoted, its back quotes doubled. Throws DbError
// (1102, wrong database name) for an empty name, one longer than 64 characters or one with NUL.
QString chosenName(const QString& name);

// Bytes of a blob as a hexadecimal literal: 0x… ('' when empty).
QString blob(const QByteArray& bytes);

// --- The byte forms, for statements of many rows written without QString round trips (the
// line inserts of a big note). `encoded` is text in the connection's character set; without a
// connection (statements written on another thread) it must be UTF-8.
void appendText(QByteArray& sql, const Connection* connection, QByteArrayView encoded);
// number(value, decimals) as bytes on the stack: no allocation for the usual value that needs no
// rounding.
struct NumberBytes {
    char text[64];
    int size = 0;
    QByteArrayView view() const { return QByteArrayView(text, size); }
};
NumberBytes numberBytes(double value, int decimals);

// ("a","b","c") for IN. An empty list gives (NULL): "x in ()" is a syntax error, "x in (NULL)"
// holds for no row.
QString list(const Connection& connection, const QStringList& values);
QString list(const QList<qint64>& values);

}  // namespace sql
}  // namespace db
