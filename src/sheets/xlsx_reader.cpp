/*
 * Reads .xlsx workbooks, zip packages of XML parts, into Sheets with QXmlStreamReader. XlsxReader
 * opens the package, then reads the workbook relationships and workbook part, the shared strings
 * and the styles, in that order and before any sheet. That order matters because cells refer to
 * strings by index and to styles that decide how a number shows. One ReadError pointer and one
 * cell counter are shared by every step, and the first failure sets the error and ends the read.
 * ClassifyNumberFormat and SerialToCell decide from a number format whether a number is a date, a
 * time or both, and build the matching cell.
 */
#include "sheets/xlsx_reader.h"

#include "sheets/read_support.h"

#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace sheets {

namespace {

// Case-insensitive test for word at position i; i must not be past the end of code.
bool startsAt(const QString& code, qsizetype i, QLatin1StringView word)
{
    return QStringView(code).sliced(i).startsWith(word, Qt::CaseInsensitive);
}

// The date and time letters of a format code's first section (positive numbers), lower-cased, in
// their order. Quoted text, escaped characters, the characters of fillers ("_)", "*-") and
// bracketed parts (colours, locales, conditions) show no date; nor do "General" (LibreOffice
// writes its default format as that custom code) and the "E+" or "E-" of an exponent. Elapsed
// time in brackets gives 'h', 'n' (minutes) or 's'; "AM/PM" and "A/P" give 'p'.
QString dateTimeLetters(const QString& code)
{
    QString letters;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        const QChar l = c.toLower();
        if (c == u'"') {
            // An unclosed quote ends the scan, since everything after it is quoted text.
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end < 0)
                break;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // Skips only the one character after a backslash, underscore or asterisk; the loop's
            // own ++i then steps past it.
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            if (end < 0)
                break;
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            // Only a bracket of one letter repeated, h, m or s, counts: [hh] gives 'h', [mm] gives
            // 'n' and [ss] gives 's', while [Red] or [$-409] give nothing.
            if (!inside.isEmpty() && inside.count(inside[0]) == inside.size() && QStringView(u"hms").contains(inside[0]))
                letters += inside[0] == u'm' ? u'n' : inside[0];
            i = end;
        } else if (c == u';') {
            break;
        } else if (startsAt(code, i, QLatin1StringView("general"))) {
            // Together with the loop's ++i this skips all seven letters, so the 'e' and 'g' of
            // "general" are not taken as date letters.
            i += 6;
        } else if (l == u'e' && i + 1 < code.size() && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            // Skips the sign, and the 'e' itself is never added.
            ++i;
        } else if (startsAt(code, i, QLatin1StringView("am/pm"))) {
            letters += u'p';
            i += 4;
        } else if (startsAt(code, i, QLatin1StringView("a/p"))) {
            letters += u'p';
            i += 2;
        } else if (QStringView(u"ydeghms").contains(l)) {
            letters += l;
        }
    }
    return letters;
}

// Whether the run of "m" at `at` of the letters is minutes: it follows hours or precedes seconds.
bool isMinutes(const QString& letters, qsizetype at)
{
    // The run is widened both ways from at, so every m of one run gets the same answer: in "hmm"
    // from "h:mm" both m's follow the 'h' and are minutes.
    qsizetype first = at, last = at;
    while (first > 0 && letters[first - 1] == u'm')
        --first;
    while (last + 1 < letters.size() && letters[last + 1] == u'm')
        ++last;
    return (first > 0 && letters[first - 1] == u'h') || (last + 1 < letters.size() && letters[last + 1] == u's');
}

}  // namespace

FormatShows ClassifyNumberFormat(int builtinId, const QString& code)
{
    if (code.isEmpty()) {
        // Built-in ids are judged from this table only when no custom code is known for them; a
        // custom code under any id is judged by its letters.
        if ((builtinId >= 14 && builtinId <= 17) || (builtinId >= 27 && builtinId <= 31) || (builtinId >= 34 && builtinId <= 36)
            || (builtinId >= 50 && builtinId <= 58))
            return FormatShows::Date;
        if ((builtinId >= 18 && builtinId <= 21) || (builtinId >= 32 && builtinId <= 33) || (builtinId >= 45 && builtinId <= 47))
            return FormatShows::Time;
        if (builtinId == 22)
            return FormatShows::DateTime;
        return FormatShows::Number;
    }
    // Example: "yyyy-mm-dd hh:mm" gives "yyyymmddhhmm"; the first "mm" lies between y and d and is
    // a month, the last follows h and is minutes, so the result is DateTime.
    const QString letters = dateTimeLetters(code);
    bool date = false, time = false;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        if (letters[i] == u'm')
            (isMinutes(letters, i) ? time : date) = true;
        else if (QStringView(u"ydeg").contains(letters[i]))
            date = true;
        else
            time = true;  // h, n, s, p
    }
    if (date && time)
        return FormatShows::DateTime;
    if (date)
        return FormatShows::Date;
    if (time)
        return FormatShows::Time;
    return FormatShows::Number;
}

Cell SerialToCell(double serial, FormatShows shows, bool date1904)
{
    // Whatever the format says, NaN, infinities, negatives and serials above 2958466 stay plain
    // numbers.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466 || shows == FormatShows::Number)
        return Cell::fromNumber(serial);
    // The 1904 system counts from 1904-01-01 and the other from 1899-12-30; the whole part of the
    // serial is the day offset from the chosen epoch.
    const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    double days = std::floor(serial);
    // The fraction is rounded to whole seconds, so 0.75 gives 64800 s (18:00:00); a fraction that
    // rounds to 86400 carries into the next day, so 0.999999 becomes 00:00:00 of day 1.
    qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    const QDate date = epoch.addDays(qint64(days));
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    switch (shows) {
    case FormatShows::Date:
        // A date format still keeps a time that the serial carries, so 45000.5 becomes a date-time
        // at 12:00.
        return seconds == 0 ? Cell::fromDate(date) : Cell::fromDateTime(QDateTime(date, time));
    case FormatShows::Time:
        // Under a time format only serials below 1 are bare times; 1.25 becomes 06:00 on the day
        // after the epoch.
        return serial < 1 ? Cell::fromTime(time) : Cell::fromDateTime(QDateTime(date, time));
    default:
        return Cell::fromDateTime(QDateTime(date, time));
    }
}

namespace {

// "BC12" → column 54 (0-based), row 11 (0-based); false for anything else.
bool parseReference(QStringView ref, int* column, qint64* row)
{
    // Letters count in base 26 with A = 1: BC is 2 × 26 + 3 = 55, so column 54. The col > 100000
    // check stops overflow on long runs of letters, and letters outside A–Z fail.
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < u'A' || c > u'Z' || col > 100000)
            return false;
        col = col * 26 + (c - u'A' + 1);
        ++i;
    }
    if (i == 0)
        return false;
    bool ok = false;
    // The rest must be a whole number of at least 1, so "A0" and "A" both fail.
    const qint64 r = ref.mid(i).toLongLong(&ok);
    if (!ok || r < 1)
        return false;
    *column = col - 1;
    *row = r - 1;
    return true;
}

bool isHexDigits(QStringView digits)
{
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// Characters XML cannot carry (CR, control characters) are written as "_xHHHH_", four hex
// digits and nothing else ("_x 41 _" is text); "_x005F_" is the escape of an underscore that
// would otherwise start one.
QString unescapeText(const QString& text)
{
    // Text without "_x" is returned as it is, with no copy built.
    if (!text.contains(QLatin1StringView("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Needs seven characters from i: '_', 'x', four hex digits and '_'. "_x0041_" becomes "A",
        // and i += 6 leaves the loop past the closing '_', so "_x005F_x0041_" reads as the literal
        // text "_x0041_".
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_'
            && isHexDigits(QStringView(text).mid(i + 2, 4))) {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of an <si> or <is> element: its <t> parts and the <t> parts of its runs, without the
// phonetic guides (<rPh>) some writers add to East Asian text.
QString richText(QXmlStreamReader& xml, const QString& part, ReadError* error, bool* ok)
{
    // Remembers whether this is si or is, so the loop ends at that element's own end tag; nested
    // rPh elements are counted, so a t inside a phonetic guide is skipped.
    const QString element = xml.name().toString();
    QString text;
    int phonetic = 0;
    *ok = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!XmlTokenOk(xml, part, error))
            return {};
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh")
                ++phonetic;
            else if (xml.name() == u"t" && phonetic == 0) {
                // readElementText leaves the reader on </t>, so the end-tag branch below never
                // sees a t.
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (!XmlTokenOk(xml, part, error))
                    return {};
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh")
                --phonetic;
            else if (xml.name() == element) {
                *ok = true;
                return unescapeText(text);
            }
        }
    }
    // The element ran to the end of the part without closing: XmlTokenOk may set its own reason,
    // and only if it did not is "unexpected end" set; ok stays false either way.
    XmlTokenOk(xml, part, error);
    if (error->reason.isEmpty())
        *error = {ReadReason::damagedPart(part, QStringLiteral("unexpected end"))};
    return {};
}

QString resolveTarget(const QString& target)
{
    // An absolute target is a package path without its leading slash, while a relative one is
    // relative to xl/: "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml" and
    // "../media/a.png" gives "media/a.png". A ".." at the root is dropped.
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString path = QStringLiteral("xl/") + target;
    // "../" parts, as some writers use them
    QStringList out;
    for (const QString& piece : path.split(u'/')) {
        if (piece == u"..") {
            if (!out.isEmpty())
                out.removeLast();
        } else if (piece != u".") {
            out.append(piece);
        }
    }
    return out.join(u'/');
}

class XlsxReader {
public:
    XlsxReader(const ReadLimits& limits, ReadError* error) : m_limits(limits), m_error(error) {}

    std::optional<QList<Sheet>> read(const QString& path)
    {
        // Each step stops the read on failure with the error already set; m_cells and
        // m_sharedStrings are never reset, so one XlsxReader reads one file.
        if (!m_package.open(path, m_limits, m_error))
            return std::nullopt;
        QList<std::pair<QString, QString>> sheetParts;  // name, part
        if (!readWorkbook(&sheetParts) || !readSharedStrings() || !readStyles())
            return std::nullopt;
        QList<Sheet> sheets;
        for (const auto& [name, part] : sheetParts) {
            Sheet sheet;
            sheet.name = name;  // the cell count runs over the whole workbook
            if (!readSheet(part, &sheet))
                return std::nullopt;
            sheets.append(std::move(sheet));
        }
        return sheets;
    }

private:
    bool readPart(const QString& part, QByteArray* bytes) { return m_package.read(part, bytes, m_error); }

    bool readWorkbook(QList<std::pair<QString, QString>>* sheetParts)
    {
        const QString relsPart = QStringLiteral("xl/_rels/workbook.xml.rels");
        QByteArray bytes;
        if (!readPart(relsPart, &bytes))
            return false;
        // Maps relationship ids to resolved part paths; the shared-strings and styles targets
        // found here replace the default part names in the fields.
        QHash<QString, QString> targets;
        {
            QXmlStreamReader xml(bytes);
            while (!xml.atEnd()) {
                xml.readNext();
                if (!XmlTokenOk(xml, relsPart, m_error))
                    return false;
                if (xml.isStartElement() && xml.name() == u"Relationship") {
                    const auto a = xml.attributes();
                    const QString target = resolveTarget(a.value(QLatin1StringView("Target")).toString());
                    targets.insert(a.value(QLatin1StringView("Id")).toString(), target);
                    const QStringView type = a.value(QLatin1StringView("Type"));
                    if (type.endsWith(u"/sharedStrings"))
                        m_sharedStringsPart = target;
                    else if (type.endsWith(u"/styles"))
                        m_stylesPart = target;
                }
            }
        }
        const QString workbookPart = QStringLiteral("xl/workbook.xml");
        if (!readPart(workbookPart, &bytes))
            return false;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!XmlTokenOk(xml, workbookPart, m_error))
                return false;
            if (!xml.isStartElement())
                continue;
            const auto a = xml.attributes();
            if (xml.name() == u"workbookPr") {
                const QStringView v = a.value(QLatin1StringView("date1904"));
                m_date1904 = v == u"1" || v == u"true";
            } else if (xml.name() == u"sheet") {
                QString id;
                // Matched by local name, so a prefixed r:id is found whatever its prefix; if
                // several attributes share that name, the last one wins.
                for (const auto& attribute : a)
                    if (attribute.name() == u"id")
                        id = attribute.value().toString();
                const QString part = targets.value(id);
                // A sheet whose id has no relationship fails the whole read, and the error names
                // the id.
                if (part.isEmpty()) {
                    *m_error = {ReadReason::partMissing(id)};
                    return false;
                }
                sheetParts->append({a.value(QLatin1StringView("name")).toString(), part});
            }
        }
        // A workbook part that lists no sheet counts as having no worksheets.
        if (sheetParts->isEmpty()) {
            *m_error = {ReadReason::partMissing(QStringLiteral("xl/worksheets"))};
            return false;
        }
        return true;
    }

    bool readSharedStrings()
    {
        if (m_sharedStringsPart.isEmpty() || !m_package.has(m_sharedStringsPart))
            return true;  // a workbook of numbers or inline strings has none
        QByteArray bytes;
        if (!readPart(m_sharedStringsPart, &bytes))
            return false;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!XmlTokenOk(xml, m_sharedStringsPart, m_error))
                return false;
            if (xml.isStartElement() && xml.name() == u"si") {
                bool ok = false;
                // Strings are stored in si order, which is the index that cells of type "s" give.
                m_sharedStrings.append(richText(xml, m_sharedStringsPart, m_error, &ok));
                if (!ok)
                    return false;
            }
        }
        return true;
    }

    bool readStyles()
    {
        if (m_stylesPart.isEmpty() || !m_package.has(m_stylesPart))
            return true;
        QByteArray bytes;
        if (!readPart(m_stylesPart, &bytes))
            return false;
        QHash<int, QString> codes;
        // m_styleShows must line up with the xf elements of cellXfs, since a cell's s attribute
        // indexes them; this flag keeps the xf elements of other lists out.
        bool inCellXfs = false;
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!XmlTokenOk(xml, m_stylesPart, m_error))
                return false;
            if (xml.isStartElement()) {
                const auto a = xml.attributes();
                if (xml.name() == u"numFmt")
                    codes.insert(a.value(QLatin1StringView("numFmtId")).toInt(), a.value(QLatin1StringView("formatCode")).toString());
                else if (xml.name() == u"cellXfs")
                    inCellXfs = true;
                else if (xml.name() == u"xf" && inCellXfs) {
                    const int id = a.value(QLatin1StringView("numFmtId")).toInt();
                    // A custom code registered for the id overrides its built-in meaning; an id
                    // without one is judged as built-in.
                    m_styleShows.append(ClassifyNumberFormat(id, codes.value(id)));
                }
            } else if (xml.isEndElement() && xml.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
        return true;
    }

    bool readSheet(const QString& part, Sheet* sheet)
    {
        QByteArray bytes;
        if (!readPart(part, &bytes))
            return false;
        QXmlStreamReader xml(bytes);
        bytes = QByteArray();  // QXmlStreamReader holds its own copy
        // The 0-based index of the row being read, -1 before the first row.
        qint64 rowIndex = -1;
        Row row;
        // Adds the rows skipped before index as empty rows, counting each as one cell against
        // maxCells, then moves the finished row in and starts a fresh one. Rows written as 1 and 5
        // leave size 1 after the first, so index 4 adds 3 empty rows and 3 cells.
        auto placeRow = [&](qint64 index) -> bool {
            // Rows missing between written rows are empty records, as the spreadsheet shows them.
            if (index >= m_limits.maxRows) {
                *m_error = {ReadReason::tooManyRows(m_limits.maxRows)};
                return false;
            }
            m_cells += std::max<qint64>(0, index - sheet->rows.size());
            if (m_cells > m_limits.maxCells) {
                *m_error = {ReadReason::tooManyCells(m_limits.maxCells)};
                return false;
            }
            while (sheet->rows.size() < index)
                sheet->rows.append(Row());
            sheet->rows.append(std::move(row));
            row = Row();
            return true;
        };
        while (!xml.atEnd()) {
            xml.readNext();
            if (!XmlTokenOk(xml, part, m_error))
                return false;
            if (xml.isStartElement()) {
                if (xml.name() == u"row") {
                    const QStringView r = xml.attributes().value(QLatin1StringView("r"));
                    bool ok = false;
                    const qint64 number = r.toLongLong(&ok);
                    // An r beyond the next index jumps ahead; a missing, unreadable or smaller r
                    // takes the next index, so rows never go back or overwrite: r="3" after r="5"
                    // lands at index 5.
                    rowIndex = ok && number > rowIndex + 1 ? number - 1 : std::max<qint64>(rowIndex + 1, sheet->rows.size());
                    if (rowIndex >= m_limits.maxRows) {
                        *m_error = {ReadReason::tooManyRows(m_limits.maxRows)};
                        return false;
                    }
                } else if (xml.name() == u"c") {
                    // Cells build up in row until </row> places it.
                    if (!readCell(xml, part, &row))
                        return false;
                }
            } else if (xml.isEndElement() && xml.name() == u"row") {
                if (!placeRow(rowIndex))
                    return false;
            }
        }
        // Trailing empty rows and cells say nothing.
        for (Row& r : sheet->rows)
            while (!r.isEmpty() && r.last().isEmpty())
                r.removeLast();
        while (!sheet->rows.isEmpty() && sheet->rows.last().isEmpty())
            sheet->rows.removeLast();
        return true;
    }

    bool readCell(QXmlStreamReader& xml, const QString& part, Row* row)
    {
        const auto a = xml.attributes();
        // Without r the cell takes the next column; the row number in r is parsed but unused,
        // because the row comes from the enclosing row element.
        int column = int(row->size());
        qint64 ignoredRow = 0;
        if (a.hasAttribute(QLatin1StringView("r")) && !parseReference(a.value(QLatin1StringView("r")), &column, &ignoredRow)) {
            *m_error = {ReadReason::damagedPart(part, QStringLiteral("cell reference ") + a.value(QLatin1StringView("r")).toString())};
            return false;
        }
        if (column >= m_limits.maxColumns) {
            *m_error = {ReadReason::tooManyColumns(m_limits.maxColumns)};
            return false;
        }
        const QString type = a.value(QLatin1StringView("t")).toString();
        // A missing s gives style 0.
        const int style = a.value(QLatin1StringView("s")).toInt();
        QString value;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        // Reads the cell's children up to its own end tag.
        while (!xml.atEnd()) {
            xml.readNext();
            if (!XmlTokenOk(xml, part, m_error))
                return false;
            if (xml.isStartElement()) {
                if (xml.name() == u"v") {
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                    hasValue = true;
                    if (!XmlTokenOk(xml, part, m_error))
                        return false;
                } else if (xml.name() == u"is") {
                    bool ok = false;
                    inlineText = richText(xml, part, m_error, &ok);
                    if (!ok)
                        return false;
                    hasInline = true;
                } else {
                    xml.skipCurrentElement();  // formulas and extensions
                }
            } else if (xml.isEndElement() && xml.name() == u"c") {
                break;
            }
        }
        Cell cell;
        // An inlineStr without is stays empty, even if it has a v.
        if (type == u"inlineStr") {
            if (hasInline)
                cell = Cell::fromText(inlineText);
        } else if (!hasValue) {
            // a styled cell without a value
        } else if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= m_sharedStrings.size()) {
                *m_error = {ReadReason::damagedPart(part, QStringLiteral("shared string ") + value)};
                return false;
            }
            cell = Cell::fromText(m_sharedStrings[index]);
        } else if (type == u"str") {
            // A formula's string result can carry _xHHHH_ escapes like shared text.
            cell = Cell::fromText(unescapeText(value));
        } else if (type == u"e") {
            // an error value (#DIV/0!) holds no data
        } else if (type == u"d") {
            const QDateTime dt = QDateTime::fromString(value, Qt::ISODate);
            // A value that is not ISO is kept as text; a value at exactly midnight becomes a bare
            // date.
            cell = !dt.isValid() ? Cell::fromText(value)
                   : dt.time() == QTime(0, 0) ? Cell::fromDate(dt.date()) : Cell::fromDateTime(dt);
        } else {
            bool ok = false;
            // A b value gives 1 or 0 as a number, and a value that is not a number is kept as
            // text. Otherwise the cell's style decides how the serial shows, and a style outside
            // cellXfs counts as a number.
            const double number = value.trimmed().toDouble(&ok);
            if (!ok)
                cell = Cell::fromText(value);
            else if (type == u"b")
                cell = Cell::fromNumber(number);
            else
                cell = SerialToCell(number, style >= 0 && style < m_styleShows.size() ? m_styleShows[style] : FormatShows::Number, m_date1904);
        }
        // Only columns past the row's end add to m_cells, the gap included: a row of 2 cells and a
        // cell at column 5 adds 4. Overwriting an existing cell adds nothing.
        if (column >= row->size()) {
            m_cells += column + 1 - row->size();
            if (m_cells > m_limits.maxCells) {
                *m_error = {ReadReason::tooManyCells(m_limits.maxCells)};
                return false;
            }
        }
        while (row->size() < column)
            row->append(Cell());
        if (row->size() == column)
            row->append(cell);
        else
            (*row)[column] = cell;  // a cell written twice: the later one counts
        return true;
    }

    ReadLimits m_limits;
    // Shared by every step; the first failure writes it and the read stops.
    ReadError* m_error;
    ZipPackage m_package;
    // Defaults used when the relationships name no such part; readWorkbook replaces them when they
    // do.
    QString m_sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
    QString m_stylesPart = QStringLiteral("xl/styles.xml");
    QStringList m_sharedStrings;
    // One entry per cellXfs xf, indexed by a cell's s attribute.
    QList<FormatShows> m_styleShows;
    bool m_date1904 = false;
    // Counts across every sheet of the workbook: written cells, the column gaps before them and
    // skipped rows, all against maxCells.
    qint64 m_cells = 0;
};

}  // namespace

std::optional<QList<Sheet>> ReadXlsxFile(const QString& path, const ReadLimits& limits, ReadError* error)
{
    // A fresh reader for each call, so the counter and the string table start empty.
    return XlsxReader(limits, error).read(path);
}

}  // namespace sheets
