#include "sheets/ods_reader.h"

#include "sheets/read_support.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace sheets {

namespace {

const QString contentPart = QStringLiteral("content.xml");
// The most characters a spreadsheet cell holds.
constexpr qint64 maxCellText = 32'767;

// An attribute by its local name: the document's prefixes (table:, office:) are its own choice.
QString attr(const QXmlStreamAttributes& attributes, const char* localName)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == QLatin1StringView(localName))
            return a.value().toString();
    return {};
}

bool hasAttr(const QXmlStreamAttributes& attributes, const char* localName)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == QLatin1StringView(localName))
            return true;
    return false;
}

// "PT10H30M05S" as a time of day. A duration of a day or more, or a negative one, is no time of
// day: it becomes its text with the hours as they are ("25:00:00", "-1:30:00"), which a TIME
// column takes. Anything else is the text the cell shows.
Cell durationCell(const QString& value, const QString& shown)
{
    static const QRegularExpression duration(QStringLiteral("^(-?)PT(\\d{1,9})H(\\d{1,9})M(\\d{1,9})(?:[.,]\\d+)?S$"));
    const auto m = duration.match(value);
    if (!m.hasMatch())
        return Cell::fromText(shown);
    const qint64 seconds = m.captured(2).toLongLong() * 3600 + m.captured(3).toLongLong() * 60 + m.captured(4).toLongLong();
    const bool negative = !m.captured(1).isEmpty() && seconds > 0;
    if (!negative && seconds < 86400)
        return Cell::fromTime(QTime(0, 0).addSecs(int(seconds)));
    return Cell::fromText(QStringLiteral("%1%2:%3:%4")
                              .arg(negative ? QStringLiteral("-") : QString())
                              .arg(seconds / 3600)
                              .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

class OdsReader {
public:
    OdsReader(const ReadLimits& limits, ReadError* error) : m_limits(limits), m_error(error) {}

    std::optional<QList<Sheet>> read(const QString& path)
    {
        ZipPackage package;
        QByteArray bytes;
        if (!package.open(path, m_limits, m_error) || !package.read(contentPart, &bytes, m_error))
            return std::nullopt;
        QXmlStreamReader xml(bytes);
        bytes = QByteArray();
        QList<Sheet> sheets;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!ok(xml))
                return std::nullopt;
            if (xml.isStartElement() && xml.name() == u"table") {
                Sheet sheet;
                sheet.name = attr(xml.attributes(), "name");
                if (!readTable(xml, &sheet))
                    return std::nullopt;
                sheets.append(std::move(sheet));
            }
        }
        if (sheets.isEmpty()) {
            *m_error = {ReadReason::partMissing(contentPart + QStringLiteral(" (table)"))};
            return std::nullopt;
        }
        return sheets;
    }

private:
    bool ok(QXmlStreamReader& xml) { return XmlTokenOk(xml, contentPart, m_error); }

    bool fail(const QString& reason)
    {
        *m_error = {reason};
        return false;
    }

    // A repeat count, at most `cap`: a count beyond a limit only has to pass it, and the sums of
    // counts must not wrap past the largest integer (9223372036854775807 empty cells and one
    // more would pass every check and fill the memory). A count too long for a number is beyond.
    static qint64 repeat(const QXmlStreamAttributes& a, const char* name, qint64 cap)
    {
        const QString text = attr(a, name).trimmed();
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (!ok)
            return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) ? cap : 1;
        return std::clamp<qint64>(n, 1, cap);
    }

    bool readTable(QXmlStreamReader& xml, Sheet* sheet)
    {
        qint64 pendingEmptyRows = 0;
        qint64& cells = m_cells;  // over the whole workbook, as the other readers count
        while (!xml.atEnd()) {
            xml.readNext();
            if (!ok(xml))
                return false;
            if (xml.isEndElement() && xml.name() == u"table")
                return true;
            if (!xml.isStartElement() || xml.name() != u"table-row")
                continue;
            const qint64 times = repeat(xml.attributes(), "number-rows-repeated", m_limits.maxRows + 1);
            Row row;
            if (!readRow(xml, &row))
                return false;
            if (row.isEmpty()) {
                pendingEmptyRows = std::min(pendingEmptyRows + times, m_limits.maxRows + 1);
                continue;
            }
            const qint64 added = pendingEmptyRows + times;
            if (sheet->rows.size() + added > m_limits.maxRows)
                return fail(ReadReason::tooManyRows(m_limits.maxRows));
            cells += pendingEmptyRows + times * row.size();
            if (cells > m_limits.maxCells)
                return fail(ReadReason::tooManyCells(m_limits.maxCells));
            for (; pendingEmptyRows > 0; --pendingEmptyRows)
                sheet->rows.append(Row());
            for (qint64 i = 0; i < times; ++i)
                sheet->rows.append(row);
        }
        return ok(xml) && fail(ReadReason::damagedPart(contentPart, QStringLiteral("unexpected end")));
    }

    bool readRow(QXmlStreamReader& xml, Row* row)
    {
        qint64 pendingEmptyCells = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!ok(xml))
                return false;
            if (xml.isEndElement() && xml.name() == u"table-row")
                return true;
            if (!xml.isStartElement())
                continue;
            if (xml.name() != u"table-cell" && xml.name() != u"covered-table-cell") {
                xml.skipCurrentElement();
                continue;
            }
            const qint64 columnCap = qint64(m_limits.maxColumns) + 1;
            const qint64 times = repeat(xml.attributes(), "number-columns-repeated", columnCap);
            Cell cell;
            if (!readCell(xml, &cell))
                return false;
            if (cell.isEmpty()) {
                pendingEmptyCells = std::min(pendingEmptyCells + times, columnCap);
                continue;
            }
            if (row->size() + pendingEmptyCells + times > m_limits.maxColumns)
                return fail(ReadReason::tooManyColumns(m_limits.maxColumns));
            for (; pendingEmptyCells > 0; --pendingEmptyCells)
                row->append(Cell());
            for (qint64 i = 0; i < times; ++i)
                row->append(cell);
        }
        return ok(xml) && fail(ReadReason::damagedPart(contentPart, QStringLiteral("unexpected end")));
    }

    // <text:s text:c="n"/>: n blanks. A few bytes ask for much text, so the blanks of a cell
    // (`cellBlanks`) stay within what a spreadsheet cell holds and those of the workbook within
    // what its content part could hold written out; a file asking for more is refused.
    bool appendBlanks(const QXmlStreamAttributes& a, qint64* cellBlanks, QString* text)
    {
        const qint64 n = repeat(a, "c", maxCellText + 1);
        *cellBlanks += n;
        if (n > 10000 || *cellBlanks > maxCellText)
            return fail(ReadReason::damagedPart(contentPart, QStringLiteral("text:s")));
        m_blanks += n;
        if (m_blanks > m_limits.maxPartBytes)
            return fail(ReadReason::partTooBig(m_limits.maxPartBytes));
        text->append(QString(n, u' '));
        return true;
    }

    // The text of the cell's paragraphs, lines joined by LF; <text:s text:c="n"/> is n blanks.
    bool readParagraphs(QXmlStreamReader& xml, QString* text)
    {
        const QString cellName = xml.name().toString();
        int depth = 0;
        qint64 blanks = 0;
        bool firstParagraph = true;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!ok(xml))
                return false;
            if (xml.isStartElement()) {
                ++depth;
                if (xml.name() == u"p" || xml.name() == u"h") {
                    if (!firstParagraph)
                        text->append(u'\n');
                    firstParagraph = false;
                } else if (xml.name() == u"s") {
                    if (!appendBlanks(xml.attributes(), &blanks, text))
                        return false;
                } else if (xml.name() == u"tab") {
                    text->append(u'\t');
                } else if (xml.name() == u"line-break") {
                    text->append(u'\n');
                } else if (xml.name() == u"annotation") {
                    xml.skipCurrentElement();  // a comment is no part of the value
                    --depth;
                }
            } else if (xml.isCharacters() && depth > 0) {
                text->append(xml.text());
            } else if (xml.isEndElement()) {
                if (depth == 0 && xml.name() == cellName)
                    return true;
                --depth;
            }
        }
        return ok(xml) && fail(ReadReason::damagedPart(contentPart, QStringLiteral("unexpected end")));
    }

    bool readCell(QXmlStreamReader& xml, Cell* cell)
    {
        const QXmlStreamAttributes a = xml.attributes();
        const QString type = attr(a, "value-type");
        QString text;
        if (!readParagraphs(xml, &text))
            return false;
        if (type == u"float" || type == u"percentage" || type == u"currency") {
            bool valid = false;
            const double v = attr(a, "value").toDouble(&valid);
            *cell = valid ? Cell::fromNumber(v) : Cell::fromText(text);
        } else if (type == u"boolean") {
            const QString v = attr(a, "boolean-value");
            *cell = Cell::fromNumber(v == u"true" || v == u"1" ? 1 : 0);
        } else if (type == u"date") {
            const QString v = attr(a, "date-value");
            // "2026-05-01" or "2026-05-01T08:30:00"
            const QDateTime dt = QDateTime::fromString(v, Qt::ISODate);
            const QDate d = QDate::fromString(v.left(10), Qt::ISODate);
            if (v.contains(u'T') && dt.isValid())
                *cell = dt.time() == QTime(0, 0) ? Cell::fromDate(dt.date()) : Cell::fromDateTime(dt);
            else
                *cell = d.isValid() && v.size() == 10 ? Cell::fromDate(d) : Cell::fromText(text);
        } else if (type == u"time") {
            *cell = durationCell(attr(a, "time-value"), text);
        } else if (!text.isEmpty()) {
            *cell = Cell::fromText(hasAttr(a, "string-value") ? attr(a, "string-value") : text);
        }
        return true;
    }

    qint64 m_cells = 0;
    qint64 m_blanks = 0;  // of every cell of the workbook
    ReadLimits m_limits;
    ReadError* m_error;
};

}  // namespace

std::optional<QList<Sheet>> ReadOdsFile(const QString& path, const ReadLimits& limits, ReadError* error)
{
    return OdsReader(limits, error).read(path);
}

}  // namespace sheets
