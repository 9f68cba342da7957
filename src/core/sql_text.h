#pragma once
// Text placed into SQL and JSON.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Escapes a value for a quoted SQL literal (a forward to db::sql::escape on the global connection).
// With the data module connected it goes through the
// connection's charset-aware escaping; otherwise "\" → "\\", '"' → '\"', "'" → "\'".
QString EscapeSQL(const QString& text);
namespace db {
class Connection;
}
// The data module's connection while it is open, else nullptr (the connection-less escaping):
// for statement text written where no connection is handed in.
const db::Connection* OpenGlobalConnection();
// JSON string escaping: "\" → "\\", "/" → "\/", '"' → '\"', LF → \n, CR → \r (and the other
// control characters as \u00XX, so the result is always valid JSON).
QString EscapeJSON(const QString& text);
// The same on UTF-8 bytes, appended to `out` (every escaped character is ASCII, so no multi-byte
// character is touched): the service writes its answers without a round trip through QString.
void AppendEscapedJSON(QByteArray& out, QByteArrayView utf8);
// A JSON number from the server's text of a numeric value: trailing decimal zeros dropped, a
// leading "." completed to "0.", an empty text as 0.
QString JsonNumber(QByteArrayView raw);
void AppendJsonNumber(QByteArray& out, QByteArrayView raw);
// Bytes as a hexadecimal literal for a blob column: "0x" + hex digits ("''" when empty).
QString HexLiteral(const QByteArray& bytes);
