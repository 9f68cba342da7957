#pragma once
// The three steps of the import wizard, each a frame lying on the others: the source, the field
// mapping and the report. The frames only hold their widgets and the small behaviour of their own
// controls; the wizard drives the steps.
#include <QFrame>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TImpStringgrid;

// Step 0: how the source is reached (a file, a configured ODBC source, a typed connection string)
// and the connection string itself.
class TFrameImport_SelectFile : public QFrame {
    Q_OBJECT
public:
    explicit TFrameImport_SelectFile(QWidget* parent = nullptr);
    QLabel *lblTitle, *lblDesc;
    QGroupBox* GroupBox1;
    QRadioButton *rbOpenFile, *rbDataLinkWizard, *rbInputConnStr;
    QPushButton* btnSelect;
    QPlainTextEdit* MemoConnStr;

    QString connectionString() const;
    // Runs the select button's choice: a file dialog or the ODBC source dialog. Leaves the memo
    // as it was when cancelled.
    void select();

private:
    void optionChosen();
};

// Step 1: the sheet and the mapping of target columns to source fields.
class TFrameImport_FieldMap : public QFrame {
    Q_OBJECT
public:
    explicit TFrameImport_FieldMap(QWidget* parent = nullptr);
    QLabel *lblTitle, *lblDesc, *lblNote, *lblSheet;
    QComboBox* cboSheetList;
    TImpStringgrid* ImpStringgrid1;
    QWidget* Panel2;
    QCheckBox* chkUpdate;
    QPushButton *btnSaveMap, *btnLoadMap;
};

// Step 2: what the database answered.
class TFrameImport_Report : public QFrame {
    Q_OBJECT
public:
    explicit TFrameImport_Report(QWidget* parent = nullptr);
    QLabel *lblTitle, *lblDesc;
    QPlainTextEdit* MemoReport;
    QPushButton* btnCopyReport;
};
