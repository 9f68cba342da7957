#pragma once
// Text placed into SQL and JSON.
#include <QByteArray>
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
// Bytes as a hexadecimal literal for a blob column: "0x" + hex digits ("''" when empty).
QString HexLiteral(const QByteArray& bytes);
