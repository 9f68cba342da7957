#pragma once
// JSON written from database values as UTF-8 bytes, without a round trip through QString: the
// HTTP service's answers and the data module's JSON rendering share the rules (EscapeJSON of
// sql_text.h on bytes, numbers as the server wrote them less their trailing decimal zeros).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// EscapeJSON on UTF-8 bytes, appended to `out`: every escaped character is ASCII, so no
// multi-byte character is touched.
void AppendEscapedJSON(QByteArray& out, QByteArrayView utf8);
// A JSON number from the server's text of a numeric value: leading and trailing decimal zeros dropped, a
// leading "." completed to "0.", an empty text as 0.
QString JsonNumber(QByteArrayView raw);
void AppendJsonNumber(QByteArray& out, QByteArrayView raw);
