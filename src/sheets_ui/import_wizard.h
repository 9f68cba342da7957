#pragma once
// TFrmImportFromExcel (导入数据): the import wizard. Step 0 chooses the source, step 1 the sheet
// and the mapping of the target's columns to the source's fields, step 2 shows the report. The
// target is a database table behind a list (table import) or an editor grid whose own cell logic
// takes the values (grid import). Reading the source and the table import run on a worker thread
// while the window repaints and its Cancel stops the import after the rows so far.
#include "sheets/import_mapping.h"
#include "sheets/import_source.h"
#include "sheets/table_import.h"
#include "sheets_ui/worker_task.h"
#include "shell/base_form.h"

#include <QPointer>

#include <atomic>

class QProgressBar;
class QPushButton;
class QStackedWidget;
class TDBGridH;
class TFrameImport_FieldMap;
class TFrameImport_Report;
class TFrameImport_SelectFile;
class TImpStringgrid;

// What a table import writes into: the table, the list's columns in grid order (excluded ones
// marked), fixed values added to every inserted row, and the key fields of the overwrite import.
struct TableImportTarget {
    QString table;
    QList<sheets::TargetColumn> columns;
    QList<std::pair<QString, QString>> fixedValues;
    QStringList keyFields;
};

class TFrmImportFromExcel : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmImportFromExcel(QWidget* parent = nullptr);
    ~TFrmImportFromExcel() override;

    void setTableTarget(const TableImportTarget& target);
    // The columns of `grid` that are not fixed are the mapping's rows; read-only and hidden ones
    // are never imported.
    void setGridTarget(TImpStringgrid* grid);

    TFrameImport_SelectFile* FrameImport_SelectFile1;
    TFrameImport_FieldMap* FrameImport_FieldMap1;
    TFrameImport_Report* FrameImport_Report1;
    QProgressBar* ProgressBar1;
    QPushButton *btnPrior, *btnNext, *btnFinish, *btnCancel;

    int NowStep = 0;
    // True once an import ran (the list reads its rows again).
    bool imported() const { return m_imported; }
    // How often the source was opened (a second Next with the same string opens nothing).
    int sourceOpenings() const { return m_openings; }
    const QList<sheets::MappingRow>& mappingRows() const { return m_rows; }
    const sheets::ImportReport& lastReport() const { return m_report; }

    void done(int result) override;

private:
    void nextClicked();
    void priorClicked();
    void showStep(int step);
    bool openSource();
    bool openSheet(const QString& name);
    void fillMappingGrid();
    void collectMapping();
    void saveMap();
    void loadMap();
    void runTableImport();
    void runGridImport();
    void setBusy(bool busy);

    QStackedWidget* m_pages = nullptr;
    // The source is opened and read on a thread of its own (a big file, an ODBC table) and stays
    // with that thread, as an ODBC connection must; the window reads the sheets it has read.
    sheets_ui::WorkerThread m_sourceThread;
    sheets::ImportSource m_source;
    const sheets::Sheet* m_sheet = nullptr;
    QStringList m_fields;  // the open sheet's field names
    QList<sheets::MappingRow> m_rows;
    bool m_gridImport = false;
    TableImportTarget m_table;
    QHash<QString, sheets::ColumnRule> m_rules;
    QPointer<TImpStringgrid> m_grid;
    QList<int> m_gridColumns;  // the target grid's column of each mapping row
    sheets::ImportReport m_report;
    bool m_imported = false;
    bool m_busy = false;
    int m_openings = 0;
    std::atomic<bool> m_cancel{false};
};

// The list windows' Import: the wizard on `table` with the mapping rows from the list grid's
// columns (`excluded` ones marked "*"), the fixed values and the key fields (the overwrite box
// only with keys). Checks the operator's NoImporting restriction. True when rows were imported,
// so the list reads its rows again.
bool ImportFromSpreadsheet(const QString& table, TDBGridH* grid, const QList<std::pair<QString, QString>>& fixedValues,
                           const QStringList& keyFields, const QStringList& excluded, QWidget* parent);
