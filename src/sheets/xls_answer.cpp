/*
 * Writes and reads the reader process's answer, and builds and parses its command line.
 * WriteXlsAnswer emits a fixed-version QDataStream: magic, version, failure kind and code, and
 * only for a success the sheets, each with its name, row count and then per row a cell count and
 * the cells. Each cell is its kind byte followed by that kind's payload. ReadXlsAnswer mirrors
 * this order and rejects any deviation, including counts beyond the caller's limits.
 * XlsReaderArguments and ParseXlsReaderArguments agree on one fixed order of five options, "--"
 * and the path.
 */
#include "sheets/xls_answer.h"

#include <QDataStream>
#include <QIODevice>

#include <iterator>
#include <limits>

namespace sheets {

namespace {
constexpr quint32 kMagic = 0x53445853;  // "SDXS"
// ReadXlsAnswer accepts this version only. A change to the layout needs a new number here.
constexpr quint16 kVersion = 1;
// Fixed, so that the program and a reader of another Qt build agree on the form.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
constexpr quint32 kMostSheets = 0xFFFF;  // FreeXL numbers sheets with 16 bits

void writeCell(QDataStream& out, const Cell& cell)
{
    // The kind byte comes first so that readCell knows which payload follows.
    out << quint8(cell.kind);
    switch (cell.kind) {
    case CellKind::Empty:
        break;
    case CellKind::Text:
        out << cell.text;
        break;
    case CellKind::Number:
        out << cell.number;
        break;
    case CellKind::Date:
    case CellKind::Time:
    case CellKind::DateTime:
        // Date and time of day apart: the cell is rebuilt as the reader built it, whatever the
        // time zone makes of the moment.
        out << cell.dateTime.date() << cell.dateTime.time();
        break;
    }
}

// Returns false for an unknown kind byte or an unreadable date or time. The stream's own status is
// checked by the caller.
bool readCell(QDataStream& in, Cell* cell)
{
    quint8 kind = 0;
    in >> kind;
    QDate date;
    QTime time;
    switch (CellKind(kind)) {
    case CellKind::Empty:
        *cell = Cell();
        return true;
    case CellKind::Text:
        *cell = Cell::fromText(QString());
        in >> cell->text;
        return true;
    case CellKind::Number: {
        double number = 0;
        in >> number;
        *cell = Cell::fromNumber(number);
        return true;
    }
    case CellKind::Date:
        in >> date >> time;
        *cell = Cell::fromDate(date);
        return date.isValid();
    case CellKind::Time:
        in >> date >> time;
        *cell = Cell::fromTime(time);
        return time.isValid();
    case CellKind::DateTime:
        in >> date >> time;
        *cell = Cell::fromDateTime(QDateTime(date, time));
        return date.isValid() && time.isValid();
    }
    // Reached only for a kind byte that matches no CellKind.
    return false;
}
const QString kFileBytes = QStringLiteral("--max-file-bytes=");
const QString kRows = QStringLiteral("--max-rows=");
const QString kColumns = QStringLiteral("--max-columns=");
const QString kCells = QStringLiteral("--max-cells=");
const QString kSeconds = QStringLiteral("--max-seconds=");
}  // namespace

// For example, the options come out as "--max-rows=1000" in the fixed order, then "--" and the
// path, seven arguments in all.
QStringList XlsReaderArguments(const QString& path, const ReadLimits& limits)
{
    return {kFileBytes + QString::number(limits.maxFileBytes), kRows + QString::number(limits.maxRows),
            kColumns + QString::number(limits.maxColumns), kCells + QString::number(limits.maxCells),
            kSeconds + QString::number(limits.maxSeconds), QStringLiteral("--"), path};
}

bool ParseXlsReaderArguments(const QStringList& arguments, QString* path, ReadLimits* limits)
{
    const QString names[] = {kFileBytes, kRows, kColumns, kCells, kSeconds};
    // The parsed values, in the order of `names`.
    qint64 values[std::size(names)] = {};
    // Exactly five options, "--" and a path are required, with "--" in the sixth place.
    if (arguments.size() != qsizetype(std::size(names)) + 2 || arguments.at(std::size(names)) != u"--")
        return false;
    for (size_t i = 0; i < std::size(names); ++i) {
        bool ok = false;
        // Each option must be in its own place. A missing prefix leaves ok false and rejects the
        // list.
        if (arguments.at(i).startsWith(names[i]))
            values[i] = arguments.at(i).mid(names[i].size()).toLongLong(&ok);
        if (!ok || values[i] <= 0)
            return false;
    }
    // The columns and seconds are stored as int, so larger values are refused rather than cut
    // down.
    if (values[2] > std::numeric_limits<int>::max() || values[4] > std::numeric_limits<int>::max())
        return false;
    *limits = ReadLimits();
    limits->maxFileBytes = values[0];
    limits->maxRows = values[1];
    limits->maxColumns = int(values[2]);
    limits->maxCells = values[3];
    limits->maxSeconds = int(values[4]);
    *path = arguments.last();
    return !path->isEmpty();
}

bool WriteXlsAnswer(QIODevice* device, const XlsAnswer& answer)
{
    QDataStream out(device);
    out.setVersion(kStreamVersion);
    // The failure kind and code are always written; the sheets follow only for a success.
    out << kMagic << kVersion << quint8(answer.failure.kind) << answer.failure.code;
    if (answer.failure.kind == XlsFailure::None) {
        out << quint32(answer.sheets.size());
        for (const Sheet& sheet : answer.sheets) {
            out << sheet.name << quint32(sheet.rows.size());
            for (const Row& row : sheet.rows) {
                out << quint32(row.size());
                for (const Cell& cell : row)
                    writeCell(out, cell);
            }
        }
    }
    // The result reflects the stream's write status only; flushing the device is left to the
    // caller.
    return out.status() == QDataStream::Ok;
}

bool ReadXlsAnswer(const QByteArray& bytes, const ReadLimits& limits, XlsAnswer* answer)
{
    *answer = {};
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint16 version = 0;
    quint8 kind = 0;
    in >> magic >> version >> kind >> answer->failure.code;
    // Kind bytes beyond TooManyCells are refused before the byte is cast to the enum.
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion || kind > XlsFailure::TooManyCells)
        return false;
    answer->failure.kind = XlsFailure::Kind(kind);
    if (answer->failure.kind == XlsFailure::None) {
        quint32 sheetCount = 0;
        in >> sheetCount;
        if (sheetCount > kMostSheets)
            return false;
        qint64 cells = 0;
        for (quint32 s = 0; s < sheetCount && in.status() == QDataStream::Ok; ++s) {
            Sheet sheet;
            quint32 rowCount = 0;
            in >> sheet.name >> rowCount;
            if (rowCount > limits.maxRows)
                return false;
            for (quint32 r = 0; r < rowCount && in.status() == QDataStream::Ok; ++r) {
                quint32 cellCount = 0;
                in >> cellCount;
                // Cells are counted over all sheets, and the limits are checked before reserve(),
                // so a forged count cannot make a large allocation.
                cells += cellCount;
                if (cellCount > quint32(limits.maxColumns) || cells > limits.maxCells)
                    return false;
                Row row;
                row.reserve(cellCount);
                for (quint32 c = 0; c < cellCount; ++c) {
                    Cell cell;
                    if (!readCell(in, &cell) || in.status() != QDataStream::Ok)
                        return false;
                    row.append(std::move(cell));
                }
                sheet.rows.append(std::move(row));
            }
            answer->sheets.append(std::move(sheet));
        }
    }
    // atEnd() refuses trailing bytes. A failure answer must end straight after its code.
    return in.status() == QDataStream::Ok && in.atEnd();
}

}  // namespace sheets
