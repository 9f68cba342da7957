#pragma once
// How the program asks the reader process songda-xls for a workbook (its command line), and what
// the reader hands back on its standard output, written and read here:
// a magic number, a version, then the sheets (names, rows, cells with their kinds) or the failure,
// in QDataStream's form. The program reads nothing it does not recognise as one whole answer.
#include "sheets/xls_workbook.h"

#include <QByteArray>
#include <QStringList>

class QIODevice;

namespace sheets {

struct XlsAnswer {
    QList<Sheet> sheets;  // when failure.kind is None
    XlsFailure failure;
};

// The reader's arguments: the limits as options, then "--" and the path (so that a file whose name
// begins with "-" is still a file).
QStringList XlsReaderArguments(const QString& path, const ReadLimits& limits);
// False for arguments the program does not write (an option missing, unknown or out of range).
bool ParseXlsReaderArguments(const QStringList& arguments, QString* path, ReadLimits* limits);

bool WriteXlsAnswer(QIODevice* device, const XlsAnswer& answer);

// False for anything but one whole answer of this version: output cut short, trailing bytes,
// unknown kinds, or more sheets, rows, columns or cells than `limits` let a reader return.
bool ReadXlsAnswer(const QByteArray& bytes, const ReadLimits& limits, XlsAnswer* answer);

}  // namespace sheets
