#pragma once
// What every reader hands back and every writer takes: rows of cells that know their kind.
// A whole sheet is held in memory; readers stop at the limits below instead of growing without end.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

namespace sheets {

enum class CellKind { Empty, Text, Number, Date, Time, DateTime };

struct Cell {
    CellKind kind = CellKind::Empty;
    QString text;          // Text
    double number = 0;     // Number
    QDateTime dateTime;    // Date (time 00:00), Time (date 1899-12-30), DateTime

    static Cell fromText(const QString& value) { return {CellKind::Text, value, 0, {}}; }
    static Cell fromNumber(double value) { return {CellKind::Number, {}, value, {}}; }
    static Cell fromDate(QDate value) { return {CellKind::Date, {}, 0, QDateTime(value, QTime(0, 0))}; }
    static Cell fromTime(QTime value) { return {CellKind::Time, {}, 0, QDateTime(QDate(1899, 12, 30), value)}; }
    static Cell fromDateTime(const QDateTime& value) { return {CellKind::DateTime, {}, 0, value}; }

    bool isEmpty() const { return kind == CellKind::Empty; }
    // The cell as the source shows it to a program that reads text: numbers in their shortest
    // C-locale form ("12.5", "0"), dates "yyyy-MM-dd", times "H:mm:ss", date-times both.
    QString toText() const;
    friend bool operator==(const Cell&, const Cell&) = default;
};

using Row = QList<Cell>;

struct Sheet {
    QString name;
    QList<Row> rows;  // as in the file, the header row first
};

// The first row names the fields (a header cell that is empty is named F<n>, n 1-based); the
// rows below are the records.
QStringList FieldNames(const Sheet& sheet);
qsizetype RecordCount(const Sheet& sheet);

struct ReadLimits {
    qint64 maxFileBytes = qint64(512) << 20;       // the file on disk
    qint64 maxPartBytes = qint64(1024) << 20;      // one unpacked part of a zip package
    qint64 maxRows = 1'048'576;                    // rows of one sheet, the header included
    int maxColumns = 16'384;
    qint64 maxCells = 10'000'000;                  // all cells of the workbook, empty ones between included
    int maxSeconds = 120;                          // a reader in a separate process (.xls), then it is stopped
};

// A reader's failure: the reason in the user's language, ready to follow failimportselfile.
struct ReadError {
    QString reason;
};

}  // namespace sheets
