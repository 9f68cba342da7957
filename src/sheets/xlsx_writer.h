#pragma once
// One worksheet written with libxlsxwriter: a bold, centred header row, each column with its
// alignment and number format, widths fitted to the longest text at the end.
#include "sheets/export.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace sheets {

class XlsxWriter {
public:
    XlsxWriter() = default;
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Starts the workbook at `path` (written by close()) with the header row.
    bool open(const QString& path, const QString& sheetName, const QList<ExportColumn>& columns, QString* error);
    bool writeRow(const ExportRow& row, QString* error);
    // Sets the widths and writes the file; the workbook is gone afterwards either way.
    bool close(QString* error);
    // The cells (titles included) whose text was cut to the most a cell holds.
    qint64 shortenedCells() const { return m_shortenedCells; }

private:
    void note(int column, const QString& text);

    QByteArray m_fileName;   // alive until the workbook is written
    QByteArray m_sheetName;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_header = nullptr;
    QList<lxw_format*> m_formats;  // one per column
    QList<ExportColumn> m_columns;
    QList<int> m_widths;           // in character cells, wide characters counting two
    quint32 m_row = 0;
    qint64 m_shortenedCells = 0;
};

// The width of a text in character cells: characters of East Asian width count two.
int DisplayWidth(const QString& text);

// A text as a workbook cell is to hold it, for libxlsxwriter, which writes it as it is: each
// underscore that starts an "_xHHHH_" becomes "_x005F_" (the format's escape of "_"), so readers
// do not take the text for an escaped character; at most 32,767 UTF-16 units as written (the
// most a cell holds), cut before a character that does not fit whole, with `cut` set.
QString WorkbookCellText(const QString& text, bool* cut);

}  // namespace sheets
