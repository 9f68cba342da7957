/*
 * Turns file bytes into text and that text into one Sheet of rows. DecodeText picks an encoding
 * from a byte order mark, or from whether the bytes decode cleanly as UTF-8. ReadCsvText walks the
 * text one character at a time, switching between quoted and unquoted fields. Two lambdas close
 * each field and each record, enforcing the column, cell and row limits, and fail the whole read
 * with a reason in `error`. ReadCsvFile reads a file whole under the same limits and passes its
 * decoded text to ReadCsvText.
 */
#include "sheets/csv_reader.h"

#include "sheets/read_support.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace sheets {

QString DecodeText(const QByteArray& bytes)
{
    // The three mark bytes are skipped so they never become leading characters of the first field.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The mark decides little- or big-endian, and its two bytes are dropped before decoding.
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16(bytes.mid(2));
    }
    // Stateless decoding of the whole buffer lets hasError() report whether every byte was valid
    // UTF-8; any invalid sequence sends the bytes to the fallbacks below.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // isValid() is false when this codec is not available; then each byte becomes one Latin-1
    // character, a decoding that cannot fail.
    QStringDecoder chinese("GB18030");
    if (chinese.isValid())
        return chinese(bytes);
    return QString::fromLatin1(bytes);
}

std::optional<Sheet> ReadCsvText(const QString& text, const QString& sheetName, const ReadLimits& limits, ReadError* error)
{
    Sheet sheet;
    sheet.name = sheetName;
    Row row;
    QString field;
    bool quoted = false;      // the current field began with a quote
    bool inQuotes = false;    // inside its quotes
    // Set once any character of the current field is seen, so a later quote is kept as text
    // instead of opening a quoted field.
    bool fieldStarted = false;
    // Physical line count, 1-based, so an unterminated quote is reported by the line on which it
    // opened (quoteLine).
    qsizetype line = 1;
    qsizetype quoteLine = 0;
    const qsizetype n = text.size();

    qint64 cells = 0;
    auto endField = [&]() -> bool {
        // Checked before appending, so a row may hold exactly maxColumns fields and only the next
        // one fails.
        if (row.size() >= limits.maxColumns) {
            *error = {ReadReason::tooManyColumns(limits.maxColumns)};
            return false;
        }
        // Counts every field ended, including the single empty field of a blank line that endRow
        // later drops.
        if (++cells > limits.maxCells) {
            *error = {ReadReason::tooManyCells(limits.maxCells)};
            return false;
        }
        // A quoted empty field becomes an empty Text cell, while nothing between commas becomes an
        // Empty cell: a,"", gives Text "a", Text "", Empty.
        row.append(quoted || !field.isEmpty() ? Cell::fromText(field) : Cell());
        field.clear();
        quoted = false;
        fieldStarted = false;
        return true;
    };
    auto endRow = [&]() -> bool {
        // A line with nothing at all on it is no record (blank lines between or after the rows).
        if (row.size() == 1 && row.first().isEmpty()) {
            row.clear();
            return true;
        }
        // Checked before appending, so exactly maxRows records are accepted.
        if (sheet.rows.size() >= limits.maxRows) {
            *error = {ReadReason::tooManyRows(limits.maxRows)};
            return false;
        }
        sheet.rows.append(std::move(row));
        row = Row();
        return true;
    };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote inside quotes stands for one quote; advancing i consumes the
                // second.
                if (i + 1 < n && text[i + 1] == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // A CR followed by LF is not counted, and the LF is, so CRLF adds one line; both
                // characters stay in the field.
                if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n')))
                    ++line;
                field.append(c);
            }
            continue;
        }
        if (c == u'"' && !fieldStarted) {
            quoted = inQuotes = fieldStarted = true;
            quoteLine = line;
        } else if (c == u',') {
            if (!endField())
                return std::nullopt;
        } else if (c == u'\r' || c == u'\n') {
            // The LF of a CRLF is consumed here so the pair ends one record, not two.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            ++line;
            if (!endField() || !endRow())
                return std::nullopt;
        } else {
            // Text after a closing quote, or a quote inside an unquoted field, is kept as it stands.
            field.append(c);
            fieldStarted = true;
        }
    }
    // Reached only when the text ends inside quotes; the reason names the line where that quote
    // opened.
    if (inQuotes) {
        *error = {ReadReason::unterminatedQuote(quoteLine)};
        return std::nullopt;
    }
    // A last record without a line break is still kept, and "a," gives two cells. After a trailing
    // line break, row is empty and fieldStarted false, so no extra record appears.
    if (fieldStarted || !row.isEmpty()) {
        if (!endField() || !endRow())
            return std::nullopt;
    }
    return sheet;
}

std::optional<Sheet> ReadCsvFile(const QString& path, const ReadLimits& limits, ReadError* error)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, limits, &bytes, error))
        return std::nullopt;
    // The sheet name is the complete base name: "prices.old.csv" gives "prices.old".
    return ReadCsvText(DecodeText(bytes), QFileInfo(path).completeBaseName(), limits, error);
}

}  // namespace sheets
