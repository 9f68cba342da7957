#pragma once
// TFrmSearch (查询): the advanced search of every list. The condition page takes up to two
// conditions on the list's columns (field, one of nine operators, value) joined by and/or; the
// fuzzy page one text searched in every column. Per list, the dialog remembers its page and
// fields, and per row and field the operator last used and the values typed before. The
// conditions are made by the list logic (MakeConditions); a number column compared with a text
// that is no number is said in the dialog, which stays open.
#include "lists/advanced_search.h"
#include "shell/base_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QRadioButton;
class QTabWidget;
class TDBGridH;

class TFrmSearch : public TBaseModalInputForm {
    Q_OBJECT
public:
    // `section` is the list window's section in ColWidth.ini; `columns` its grid's columns with
    // their captions in `captions`.
    TFrmSearch(QWidget* owner, const QString& section, QList<SearchColumn> columns, QStringList captions,
               TFieldsEx fieldsEx);

    // The dialog's result "all": the whole list again.
    static constexpr int AllResult = 2;

    QTabWidget* PageControl1;
    QWidget *TabSheet1, *TabSheet2;
    QComboBox *cboFields1, *cboFields2, *cboOperators1, *cboOperators2, *EdtExpr1, *EdtExpr2;
    QRadioButton *rbAnd, *rbOr;
    QGroupBox* optGrpAndOr;
    QCheckBox* chkCaseSensitive;
    QComboBox* edtSearchText;
    QCheckBox* chkSearchHidden;
    class QPushButton* btnALL;

    // What the operator chose, for the list logic.
    SearchRequest request() const;
    // The outcome of OK (valid after the dialog was accepted).
    const SearchOutcome& outcome() const { return m_outcome; }

    // The stored choices: page, fields and their histories (the launcher calls it before showing).
    void loadState();
    // Writes the choices and the current fields' operators and values back.
    void saveState();

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillFields();
    void fieldChosen(int row);
    void operatorChosen(int row);
    QComboBox* fieldBox(int row) const { return row == 1 ? cboFields1 : cboFields2; }
    QComboBox* operatorBox(int row) const { return row == 1 ? cboOperators1 : cboOperators2; }
    QComboBox* valueBox(int row) const { return row == 1 ? EdtExpr1 : EdtExpr2; }

    QString m_section;
    QList<SearchColumn> m_columns;
    QStringList m_captions;
    TFieldsEx m_fieldsEx;
    SearchOutcome m_outcome;
};

// The launcher: the dialog preset from ColWidth.ini, shown (ExecListDialog), its state stored.
// OK gives the conditions, cancel SearchDo "CANCEL", all SearchDo "ALL".
class TBaseDataForm;
SearchOutcome ShowSearchDialog(TBaseDataForm* owner, TDBGridH* grid, const QList<SearchColumn>& columns,
                               const TFieldsEx& fieldsEx);
