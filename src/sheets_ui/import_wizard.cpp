/*
 * Runs the import wizard: it opens a source on a worker thread, maps the source's fields to the
 * target's columns, and writes the records into a database table or into an editor grid. The
 * current step (NowStep) and the busy flag decide what each button does, and setBusy keeps the
 * buttons in line with both. While work runs, done and Cancel only raise m_cancel. m_rows is the
 * mapping shared by all steps: fillMappingGrid copies it into the mapping grid, and collectMapping
 * reads it back before it is used. A caller sets a table or grid target first and then runs exec.
 */
#include "sheets_ui/import_wizard.h"

#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/db_error.h"
#include "core/help_topics.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "sheets_ui/grid_import.h"
#include "sheets_ui/import_frames.h"
#include "sheets_ui/worker_task.h"
#include "sheets/read_support.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <climits>

namespace {

// The mapping grid's column that holds the source field name; columns 0 and 1 show the row number
// and the target title.
constexpr int kSourceCol = 2;

QPushButton* wizardButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

QString mapFilter()
{
    // Qt filter syntax: entries are separated by ";;" and each entry's patterns sit in
    // parentheses.
    return QStringLiteral("Map File (*.map);;All File (*)");
}

}  // namespace

TFrmImportFromExcel::TFrmImportFromExcel(QWidget* parent) : TBaseForm(parent)
{
    setWindowTitle(QStringLiteral("导入数据"));
    setProperty("helpContext", help_context::Import);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    FrameImport_SelectFile1 = new TFrameImport_SelectFile(m_pages);
    FrameImport_FieldMap1 = new TFrameImport_FieldMap(m_pages);
    FrameImport_Report1 = new TFrameImport_Report(m_pages);
    m_pages->addWidget(FrameImport_SelectFile1);
    m_pages->addWidget(FrameImport_FieldMap1);
    m_pages->addWidget(FrameImport_Report1);
    layout->addWidget(m_pages, 1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    layout->addWidget(ProgressBar1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnPrior = wizardButton(this, "btnPrior", QStringLiteral("< 上一步(&B)"));
    btnNext = wizardButton(this, "btnNext", QStringLiteral("下一步(&N) >"));
    btnFinish = wizardButton(this, "btnFinish", QStringLiteral("完成"));
    btnCancel = wizardButton(this, "btnCancel", QStringLiteral("取消"));
    for (QPushButton* b : {btnPrior, btnNext, btnFinish, btnCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // Back and Finish start disabled, since there is no earlier step and nothing has been imported
    // yet.
    btnPrior->setEnabled(false);
    btnFinish->setEnabled(false);

    connect(btnNext, &QPushButton::clicked, this, &TFrmImportFromExcel::nextClicked);
    connect(btnPrior, &QPushButton::clicked, this, &TFrmImportFromExcel::priorClicked);
    connect(btnFinish, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // While work runs, Cancel only raises the flag that the progress callbacks read. A later
        // Cancel, once work is over, closes the window.
        if (m_busy)
            m_cancel = true;  // the import stops after the rows so far
        else
            reject();
    });
    connect(FrameImport_FieldMap1->cboSheetList, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        // Changing the sheet re-reads the fields and reruns auto-mapping, but only on the mapping
        // step and never while work runs. openSource refills the box with signals blocked and
        // opens the first sheet itself.
        if (!m_busy && NowStep == 1 && !name.isEmpty())
            openSheet(name);
    });
    connect(FrameImport_FieldMap1->btnSaveMap, &QPushButton::clicked, this, &TFrmImportFromExcel::saveMap);
    connect(FrameImport_FieldMap1->btnLoadMap, &QPushButton::clicked, this, &TFrmImportFromExcel::loadMap);

    TImpStringgrid* grid = FrameImport_FieldMap1->ImpStringgrid1;
    // Three columns (number, target title, source field) and a single data row under the title row
    // until a target fills the grid.
    grid->setColCount(3);
    grid->setRowCount(2);
    grid->InitGrid(ParseCommaText(TextByKey(QStringLiteral("importcolumn"))), {0, 0, 2},
                   {Qt::AlignCenter, Qt::AlignLeft, Qt::AlignLeft});
    // Only the source column can be edited; the other two columns come from the target.
    grid->SetColumnReadOnly({0, 1}, true);
    grid->setColWidth(0, 48);
    grid->setColWidth(1, 220);
    grid->setColWidth(2, 220);
    // The drop-down list is filled when it opens, so it lists the fields of whichever sheet is
    // open at that moment.
    connect(grid, &TImpStringgrid::OnPicklistDropdown, this, [this](int, int, QStringList& items) { items = m_fields; });
    resize(640, 480);
    FormCreate();
}

TFrmImportFromExcel::~TFrmImportFromExcel()
{
    // The source's connection goes on the thread it belongs to.
    m_sourceThread.runBlocking([this] { m_source.close(); });
}

void TFrmImportFromExcel::setTableTarget(const TableImportTarget& target)
{
    m_gridImport = false;
    m_table = target;
    // The mapping rows follow the list's columns in their order.
    m_rows = sheets::BuildMappingRows(target.columns);
    // The overwrite box only where keys can find the row to overwrite.
    FrameImport_FieldMap1->Panel2->setVisible(!target.keyFields.isEmpty());
    try {
        // Column rules decide which source fields a column refuses and what the mapping must
        // satisfy. If reading them fails, the failure is logged and the import goes on with no
        // rules.
        m_rules = sheets::ReadColumnRules(DM()->dmglobal, target.table);
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("Import into ") + target.table + QStringLiteral(": ") + e.message());
        m_rules.clear();
    }
    fillMappingGrid();
}

void TFrmImportFromExcel::setGridTarget(TImpStringgrid* grid)
{
    m_gridImport = true;
    m_grid = grid;
    FrameImport_FieldMap1->Panel2->setVisible(false);
    QList<sheets::TargetColumn> columns;
    m_gridColumns.clear();
    // Fixed columns are left out. Every other column becomes a mapping row, named by its index and
    // titled from row 0 of the grid.
    for (int c = grid->fixedCols(); c < grid->colCount(); ++c) {
        // A column the operator cannot type into (read-only, or hidden from him) is never imported.
        // A masked column ("*****") is never imported either: its values are hidden from him.
        columns.append({QString::number(c), grid->cell(c, 0), !grid->isColumnEditable(c) || !grid->column(c).PasswordChar.isNull()});
        // Appended in step with columns, so m_gridColumns[i] is the grid column of the i-th column
        // passed to BuildMappingRows.
        m_gridColumns.append(c);
    }
    m_rows = sheets::BuildMappingRows(columns);
    fillMappingGrid();
}

void TFrmImportFromExcel::fillMappingGrid()
{
    TImpStringgrid* grid = FrameImport_FieldMap1->ImpStringgrid1;
    // One row more than the mapping, for the title row, so mapping row i sits in grid row i + 1.
    grid->setRowCount(int(m_rows.size()) + 1);
    for (int i = 0; i < m_rows.size(); ++i) {
        grid->setCell(0, i + 1, m_rows[i].number(i));
        grid->setCell(1, i + 1, m_rows[i].target.title);
        grid->setCell(kSourceCol, i + 1, m_rows[i].source);
    }
    // The picklist is refreshed here too, so it always reflects the current m_fields.
    grid->column(kSourceCol).PickList = m_fields;
}

void TFrmImportFromExcel::collectMapping()
{
    TImpStringgrid* grid = FrameImport_FieldMap1->ImpStringgrid1;
    // An edit still open in the in-place editor has not reached the cell yet, so it is written
    // first and the last typed source counts. Row 0 is the title row and is never taken.
    if (QLineEdit* editor = grid->inplaceEditor(); editor && grid->currentRow() >= 1)
        grid->setCell(grid->currentCol(), grid->currentRow(), editor->text());
    // Bounded by both counts, so when the grid has fewer rows than the mapping, the extra rows
    // keep their earlier sources.
    for (int i = 0; i < m_rows.size() && i + 1 < grid->rowCount(); ++i)
        m_rows[i].source = grid->cell(kSourceCol, i + 1).trimmed();
}

void TFrmImportFromExcel::showStep(int step)
{
    NowStep = step;
    m_pages->setCurrentIndex(step);
}

void TFrmImportFromExcel::setBusy(bool busy)
{
    m_busy = busy;
    // Back is enabled after step 0, Next before step 2, and Finish only on step 2; while busy none
    // of them is enabled and the pages are locked too.
    btnPrior->setEnabled(!busy && NowStep > 0);
    btnNext->setEnabled(!busy && NowStep < 2);
    btnFinish->setEnabled(!busy && NowStep == 2);
    m_pages->setEnabled(!busy);
    if (busy)
        m_cancel = false;
}

void TFrmImportFromExcel::done(int result)
{
    // Closing while the worker runs would pull its data away: it is asked to stop instead.
    if (m_busy) {
        // accept, reject and closing the dialog all end in done, so this one check covers Finish,
        // Cancel, Escape and the title bar.
        m_cancel = true;
        return;
    }
    TBaseForm::done(result);
}

void TFrmImportFromExcel::nextClicked()
{
    if (m_busy)
        return;
    if (NowStep == 0) {
        TFrameImport_SelectFile* frame = FrameImport_SelectFile1;
        // With nothing in the memo, Next opens the file or ODBC chooser first, so one click can
        // both pick and open a source. A manual string must be typed.
        if (frame->connectionString().isEmpty() && !frame->rbInputConnStr->isChecked())
            frame->select();
        if (frame->connectionString().isEmpty())
            return;
        // Stays on step 0 when the source cannot be read; openSource has already told the
        // operator.
        if (!openSource())
            return;
        btnPrior->setEnabled(true);
        showStep(1);
        return;
    }
    if (NowStep == 1) {
        collectMapping();
        // The description label's text doubles as the hint shown when no field is mapped.
        if (!sheets::HasAnyMapping(m_rows)) {
            ui::Message(MessageKind::Information, InformationTitle(), FrameImport_FieldMap1->lblDesc->text(), this);
            return;
        }
        if (m_gridImport) {
            // A grid import writes straight into the grid and then closes the wizard, with no
            // report step.
            runGridImport();
            accept();
            return;
        }
        runTableImport();
        return;
    }
    // On step 2, Next closes the wizard just as Finish does.
    accept();
}

void TFrmImportFromExcel::priorClicked()
{
    if (m_busy)
        return;
    if (NowStep == 1) {
        // Going back to the source step hides any progress bar left over from reading.
        ProgressBar1->setVisible(false);
        btnPrior->setEnabled(false);
        showStep(0);
    } else if (NowStep == 2) {
        btnNext->setEnabled(true);
        btnFinish->setEnabled(false);
        showStep(1);
    }
}

bool TFrmImportFromExcel::openSource()
{
    const QString text = FrameImport_SelectFile1->connectionString();
    // When the string matches the open source, the sheet list and the mapping on step 1 are kept
    // untouched.
    if (text == m_source.connectionString())
        return true;  // the same source as before: nothing is read again
    sheets::ReadError error;
    bool ok = false;
    QStringList names;
    setBusy(true);
    // A range of 0 to 0 turns the bar into a busy indicator, since reading has no known length.
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setVisible(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Results come back through the referenced locals ok, error and names, which are read right
    // after run returns.
    m_sourceThread.run([&] {
        // Whatever a reader meets (memory running out on a huge file included) is the source's
        // failure, told to the operator, never the program's end.
        try {
            ok = m_source.open(text, &error);
            if (ok)
                names = m_source.tableNames();
        } catch (const std::exception& e) {
            ok = false;
            error = {QString::fromLocal8Bit(e.what())};
        }
    });
    QApplication::restoreOverrideCursor();
    ProgressBar1->setVisible(false);
    setBusy(false);
    // Counted on every read attempt, including failed ones.
    ++m_openings;
    if (ok) {
        QComboBox* box = FrameImport_FieldMap1->cboSheetList;
        {
            // Signals are blocked so that refilling the box does not open each sheet through the
            // change handler; the first sheet is opened explicitly below.
            const QSignalBlocker block(box);
            box->clear();
            box->addItems(names);
        }
        if (!names.isEmpty() && openSheet(names.first()))
            return true;
        if (names.isEmpty())
            error = {sheets::ReadReason::partMissing(QString())};
        ok = false;
    }
    if (!ok) {
        WriteLog(QStringLiteral("Import source cannot be opened: ") + error.reason);
        // The failed source is closed on its own thread and m_sheet is dropped, so nothing points
        // into the closed source.
        m_sourceThread.run([this] { m_source.close(); });
        m_sheet = nullptr;
        ui::Message(MessageKind::Error, InformationTitle(), sheets::OpenFailureText(error), this);
        // Emptying the memo makes the next Next open the chooser again.
        FrameImport_SelectFile1->MemoConnStr->clear();
    }
    return false;
}

bool TFrmImportFromExcel::openSheet(const QString& name)
{
    sheets::ReadError error;
    const sheets::Sheet* sheet = nullptr;
    setBusy(true);
    // The sheet is read on the source's thread, like the opening, and any exception is turned into
    // a read error.
    m_sourceThread.run([&] {
        try {
            sheet = m_source.openTable(name, &error);
        } catch (const std::exception& e) {
            sheet = nullptr;
            error = {QString::fromLocal8Bit(e.what())};
        }
    });
    setBusy(false);
    if (!sheet) {
        ui::Message(MessageKind::Error, InformationTitle(), sheets::OpenFailureText(error), this);
        return false;
    }
    m_sheet = sheet;
    m_fields = sheets::FieldNames(*sheet);
    QSet<QString> refused;
    // Refused fields apply only to table imports whose column rules were read.
    if (!m_gridImport && !m_rules.isEmpty())
        refused = sheets::RefusedFields(m_rows, m_rules);
    // Auto-mapping runs on every sheet opened, so switching sheets maps the rows to the new
    // fields.
    sheets::AutoMap(m_rows, m_fields, refused);
    fillMappingGrid();
    return true;
}

void TFrmImportFromExcel::saveMap()
{
    collectMapping();
    // The button's text serves as the dialog's caption.
    QString file = ui::SaveFileName(FrameImport_FieldMap1->btnSaveMap->text(), QString(), mapFilter(), this);
    if (file.isEmpty())
        return;
    // A name without a suffix gets ".map", so "rows" becomes "rows.map", while "rows.txt" is kept
    // as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".map");
    QString error;
    if (!sheets::SaveMapFile(file, m_rows, &error)) {
        WriteLog(QStringLiteral("Mapping file ") + file + QStringLiteral(": ") + error);
        ui::Message(MessageKind::Error, ErrorTitle(), FormatText(TextByKey(QStringLiteral("importmapfailed")), {QDir::toNativeSeparators(file), error}), this);
    }
}

void TFrmImportFromExcel::loadMap()
{
    // The grid's edits are taken into m_rows first, so the loaded file applies on top of the
    // current mapping.
    collectMapping();
    const QString file = ui::OpenFileName(FrameImport_FieldMap1->btnLoadMap->text(), QString(), mapFilter(), this);
    if (file.isEmpty())
        return;
    QString error;
    if (!sheets::LoadMapFile(file, m_rows, &error)) {
        WriteLog(QStringLiteral("Mapping file ") + file + QStringLiteral(": ") + error);
        ui::Message(MessageKind::Error, ErrorTitle(), FormatText(TextByKey(QStringLiteral("importmapfailed")), {QDir::toNativeSeparators(file), error}), this);
        return;
    }
    // Only a successful load refreshes the mapping grid.
    fillMappingGrid();
}

void TFrmImportFromExcel::runTableImport()
{
    if (!m_sheet)
        return;
    sheets::TableImportJob job;
    job.table = m_table.table;
    job.mapping = m_rows;
    job.fixedValues = m_table.fixedValues;
    job.keyFields = m_table.keyFields;
    // A checked box has no effect without key fields, since nothing could find the row to
    // overwrite.
    job.overwrite = FrameImport_FieldMap1->chkUpdate->isChecked() && !m_table.keyFields.isEmpty();
    job.restrictToOwner = sheets::RestrictedToOwnRecords(m_table.table, CurrentUser());
    job.operatorName = CurrentUser().UserName;
    // Problems found against the column rules stop the import before anything is written, and the
    // operator stays on step 1.
    const QStringList problems = sheets::MappingProblems(job, m_rules);
    if (!problems.isEmpty()) {
        ui::Message(MessageKind::Information, InformationTitle(), problems.join(u'\n'), this);
        return;
    }

    QPlainTextEdit* memo = FrameImport_Report1->MemoReport;
    memo->clear();
    const qint64 total = sheets::RecordCount(*m_sheet);
    // QProgressBar takes an int, so a count of 3,000,000,000 gives a range up to 2,147,483,647,
    // and the bar stays full beyond that.
    ProgressBar1->setRange(0, int(std::min<qint64>(total, INT_MAX)));
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    setBusy(true);
    // The worker's progress callback writes this and the window's repaint step reads it, hence the
    // atomic.
    std::atomic<qint64> done{0};
    // The connection parameters are copied here, on the window's thread, and used to open a
    // separate connection on the worker.
    const db::ConnectParams params = DM()->dmglobal.params();
    const sheets::Sheet& sheet = *m_sheet;
    sheets::ImportReport report;
    // The import has a connection of its own on the worker thread: the workstation's connection
    // stays with the windows (a list behind may fetch a page while the import runs).
    sheets_ui::RunWithEventLoop(
        [&] {
            db::Connection connection;
            try {
                connection.open(params);
            } catch (const db::DbError& e) {
                report.lines = {TextByKey(QStringLiteral("startimport")), e.message()};
                // A failed connection gives a report holding the start line, the error and the
                // record count, marked as stopped.
                report.sourceRows = sheets::RecordCount(sheet);
                report.stopped = true;
                return;
            }
            try {
                report = sheets::RunTableImport(connection, sheet, job, [&](qint64 n, qint64) {
                    done = n;
                    // Returning false asks RunTableImport to stop. The flag is raised by Cancel or
                    // by an attempt to close the window.
                    return !m_cancel.load();
                });
            } catch (const std::exception& e) {
                // The rows written so far stay (each batch is its own transaction); the report says
                // where it stopped and why.
                const QString why = dynamic_cast<const db::DbError*>(&e) ? static_cast<const db::DbError&>(e).message()
                                                                         : QString::fromLocal8Bit(e.what());
                // The message comes from DbError when the exception is one, and from what()
                // otherwise. It is logged and added to whatever report lines already exist.
                WriteLog(QStringLiteral("Import into ") + job.table + QStringLiteral(" stopped: ") + why);
                report.lines.append(why);
                report.sourceRows = sheets::RecordCount(sheet);
                report.stopped = true;
            }
        },
        [&] { ProgressBar1->setValue(int(std::min<qint64>(done.load(), INT_MAX))); });
    setBusy(false);
    m_report = report;
    m_imported = true;
    // The report is kept for lastReport and shown on step 2, where Back, Next and Finish are all
    // enabled.
    memo->setPlainText(report.lines.join(u'\n'));
    ProgressBar1->setVisible(false);
    showStep(2);
    btnNext->setEnabled(true);
    btnFinish->setEnabled(true);
    btnPrior->setEnabled(true);
}

void TFrmImportFromExcel::runGridImport()
{
    if (!m_sheet || !m_grid)
        return;
    const qint64 total = sheets::RecordCount(*m_sheet);
    ProgressBar1->setRange(0, int(std::min<qint64>(total, INT_MAX)));
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    // Next is disabled and the flags are set directly. While m_busy holds, Cancel and close
    // attempts only raise m_cancel.
    btnNext->setEnabled(false);
    m_busy = true;
    m_cancel = false;
    // Repainting of the target grid is held back during the run and turned on again afterwards.
    m_grid->setUpdatesEnabled(false);
    try {
        // The grid's cell logic runs on this thread; the window stays responsive between records.
        RunGridImport(m_grid, m_gridColumns, m_rows, *m_sheet, [this](qint64 n, qint64) {
            ProgressBar1->setValue(int(std::min<qint64>(n, INT_MAX)));
            // The import runs on this thread, so processing events here lets Cancel clicks and
            // repaints through between records.
            QApplication::processEvents();
            return !m_cancel.load();
        });
    } catch (const db::DbError& e) {
        // A database error also goes into the report memo; other exceptions are only logged.
        FrameImport_Report1->MemoReport->appendPlainText(e.message());
        WriteLog(QStringLiteral("Grid import: ") + e.message());
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Grid import: ") + QString::fromLocal8Bit(e.what()));
    }
    // m_grid is a QPointer, so this step is skipped if the grid was destroyed during the import.
    if (m_grid)
        m_grid->setUpdatesEnabled(true);
    m_busy = false;
    m_imported = true;
}

bool ImportFromSpreadsheet(const QString& table, TDBGridH* grid, const QList<std::pair<QString, QString>>& fixedValues,
                           const QStringList& keyFields, const QStringList& excluded, QWidget* parent)
{
    if (CurrentUser().NoImporting) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), parent);
        return false;
    }
    TableImportTarget target;
    target.table = table;
    target.fixedValues = fixedValues;
    target.keyFields = keyFields;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QString field = grid->fieldName(c);
        // Exclusion ignores case, so "NAME" in excluded marks the field "Name".
        target.columns.append({field, grid->columnTitle(c), excluded.contains(field, Qt::CaseInsensitive)});
    }
    TFrmImportFromExcel wizard(parent);
    wizard.setTableTarget(target);
    wizard.exec();
    // True once an import ran, whatever its outcome.
    return wizard.imported();
}
