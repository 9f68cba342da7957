/*
 * Builds the search dialog in code: a condition page with two rows of field, operator and value
 * boxes joined by and/or, a fuzzy page with one text, and a hidden-columns switch that refills the
 * field lists. ShowSearchDialog makes it with the grid's captions, loadState presets page, fields
 * and histories from ColWidth.ini, the dialog runs, and saveState writes the choices back whatever
 * the result. OK makes the conditions in accept and keeps the dialog open on an error; All closes
 * with AllResult, and the launcher turns All and cancel into a SearchDo text.
 */
#include "lists_ui/search_dialog.h"

#include "core/help_topics.h"
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/texts.h"
#include "lists/list_state.h"
#include "lists_ui/base_data_form.h"
#include "shell/combo_items.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = help_context::Search;

// Value boxes take free text; NoInsert keeps Enter from adding it to the list, and saveState adds
// the typed text to the stored history instead.
QComboBox* valueCombo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);  // the operator's own text, never completed to an earlier one
    box->setMinimumContentsLength(18);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

// Field and operator boxes are not editable: only their listed entries can be chosen.
QComboBox* listCombo(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimumContentsLength(12);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

TFrmSearch::TFrmSearch(QWidget* owner, const QString& section, QList<SearchColumn> columns, QStringList captions,
                       TFieldsEx fieldsEx)
    : TBaseModalInputForm(owner), m_section(section), m_columns(std::move(columns)), m_captions(std::move(captions)),
      m_fieldsEx(std::move(fieldsEx))
{
    setWindowTitle(QStringLiteral("查询"));
    setProperty("helpContext", kHelpContext);
    auto* outer = new QVBoxLayout(m_clientPanel);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(m_clientPanel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1);

    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto* grid = new QGridLayout(TabSheet1);
    grid->addWidget(label(TabSheet1, "Label1", QStringLiteral("字段:")), 0, 0);
    grid->addWidget(label(TabSheet1, "Label2", QStringLiteral("操作符:")), 0, 1);
    grid->addWidget(label(TabSheet1, "Label3", QStringLiteral("值:")), 0, 2);
    cboFields1 = listCombo(TabSheet1, "cboFields1");
    cboOperators1 = listCombo(TabSheet1, "cboOperators1");
    EdtExpr1 = valueCombo(TabSheet1, "EdtExpr1");
    grid->addWidget(cboFields1, 1, 0);
    grid->addWidget(cboOperators1, 1, 1);
    grid->addWidget(EdtExpr1, 1, 2);
    optGrpAndOr = new QGroupBox(TabSheet1);
    optGrpAndOr->setObjectName(QStringLiteral("optGrpAndOr"));
    auto* andOr = new QHBoxLayout(optGrpAndOr);
    rbAnd = new QRadioButton(QStringLiteral("与"), optGrpAndOr);
    rbAnd->setObjectName(QStringLiteral("rbAnd"));
    rbAnd->setChecked(true);
    rbOr = new QRadioButton(QStringLiteral("或"), optGrpAndOr);
    rbOr->setObjectName(QStringLiteral("rbOr"));
    andOr->addWidget(rbAnd);
    andOr->addWidget(rbOr);
    andOr->addStretch(1);
    grid->addWidget(optGrpAndOr, 2, 0, 1, 3);
    cboFields2 = listCombo(TabSheet1, "cboFields2");
    cboOperators2 = listCombo(TabSheet1, "cboOperators2");
    EdtExpr2 = valueCombo(TabSheet1, "EdtExpr2");
    grid->addWidget(cboFields2, 3, 0);
    grid->addWidget(cboOperators2, 3, 1);
    grid->addWidget(EdtExpr2, 3, 2);
    chkCaseSensitive = new QCheckBox(QStringLiteral("区分大小写"), TabSheet1);
    chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));
    grid->addWidget(chkCaseSensitive, 4, 0, 1, 3);
    grid->setRowStretch(5, 1);
    PageControl1->addTab(TabSheet1, QStringLiteral("条件查询"));

    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* fuzzy = new QVBoxLayout(TabSheet2);
    fuzzy->addWidget(label(TabSheet2, "Label4", QStringLiteral("查找内容")));
    edtSearchText = valueCombo(TabSheet2, "edtSearchText");
    fuzzy->addWidget(edtSearchText);
    fuzzy->addStretch(1);
    PageControl1->addTab(TabSheet2, QStringLiteral("模糊查询"));

    chkSearchHidden = new QCheckBox(QStringLiteral("包含隐藏列"), m_bottomPanel);
    chkSearchHidden->setObjectName(QStringLiteral("chkSearchHidden"));
    // Both casts rely on the base form's bottom and button panels having horizontal box layouts;
    // the hidden-columns switch goes first in the bottom panel and All second among the buttons.
    static_cast<QHBoxLayout*>(m_bottomPanel->layout())->insertWidget(0, chkSearchHidden);
    btnALL = new QPushButton(QStringLiteral("全部(&L)"), m_buttonPanel);
    btnALL->setObjectName(QStringLiteral("btnALL"));
    static_cast<QHBoxLayout*>(m_buttonPanel->layout())->insertWidget(1, btnALL);
    m_okButton->setText(QStringLiteral("搜索(&S)"));
    // All closes with result 2, which is neither Accepted (1) nor Rejected (0), and skips
    // accept(), so no conditions are made for it.
    connect(btnALL, &QPushButton::clicked, this, [this] { done(AllResult); });

    for (QComboBox* box : {EdtExpr1, EdtExpr2, edtSearchText})
        enableComboHistory(box);
    // Filling happens before the connections below, and fillFields blocks the field boxes' signals
    // anyway, so it never runs fieldChosen.
    fillFields();
    // Both rows get the same operator list; its order must follow SearchOperator, since
    // operatorChosen compares the box index with IsEmpty and IsNull.
    const QStringList operators = ParseCommaText(TextByKey(QStringLiteral("C_OperatorS_LOC")));
    for (QComboBox* box : {cboOperators1, cboOperators2})
        box->addItems(operators);
    for (int row : {1, 2}) {
        connect(fieldBox(row), &QComboBox::currentIndexChanged, this, [this, row] { fieldChosen(row); });
        connect(operatorBox(row), &QComboBox::currentIndexChanged, this, [this, row] { operatorChosen(row); });
    }
    // Toggling the switch refills both field boxes with nothing selected; as their signals are
    // blocked, the value and operator boxes keep what they held.
    connect(chkSearchHidden, &QCheckBox::clicked, this, [this] { fillFields(); });
    FormCreate();
}

void TFrmSearch::fillFields()
{
    // A box index is a position in this list of columns, which changes with the hidden switch;
    // request() sends searchHidden along with the index.
    const QList<int> listed = SearchFieldColumns(m_columns, chkSearchHidden->isChecked());
    for (QComboBox* box : {cboFields1, cboFields2}) {
        const QSignalBlocker block(box);
        box->clear();
        // A column past the grid's captions gets an empty entry from QStringList::value.
        for (int column : listed)
            box->addItem(m_captions.value(column));
        box->setCurrentIndex(-1);
    }
}

void TFrmSearch::fieldChosen(int row)
{
    // Each field change clears the row's value box first; with no field chosen (-1) it stays
    // empty.
    const int field = fieldBox(row)->currentIndex();
    QComboBox* values = valueBox(row);
    values->clear();
    if (field < 0)
        return;
    const SearchFieldHistory history = ReadSearchFieldHistory(IniFile(ColWidthIniPath()), m_section, row, field);
    values->addItems(history.values);
    values->setCurrentIndex(-1);
    values->setEditText(QString());
    // The stored operator index is clamped into the list, e.g. 12 with nine operators selects the
    // last one, 8.
    operatorBox(row)->setCurrentIndex(std::clamp(history.operatorIndex, 0, operatorBox(row)->count() - 1));
    // Called directly because setCurrentIndex signals only when the index changes, and the value
    // box's state must follow the operator either way.
    operatorChosen(row);
}

void TFrmSearch::operatorChosen(int row)
{
    // "Is empty" and "is null" take no value.
    const int op = operatorBox(row)->currentIndex();
    const bool noValue = op == int(SearchOperator::IsEmpty) || op == int(SearchOperator::IsNull);
    QComboBox* value = valueBox(row);
    if (noValue)
        value->setEditText(QString());
    value->setEnabled(!noValue);
    // Money green while disabled, the window's colour otherwise.
    value->setStyleSheet(noValue ? QStringLiteral("QComboBox { background: #C0DCC0; }") : QString());
}

void TFrmSearch::showEvent(QShowEvent* event)
{
    TBaseModalInputForm::showEvent(event);
    (PageControl1->currentIndex() == SearchRequest::FuzzyPage ? edtSearchText : EdtExpr1)->setFocus();
}

SearchRequest TFrmSearch::request() const
{
    SearchRequest r;
    // Tab 1 is the fuzzy page; any other index counts as the condition page.
    r.page = PageControl1->currentIndex() == 1 ? SearchRequest::FuzzyPage : SearchRequest::ConditionPage;
    for (int row : {1, 2}) {
        // rows[0] and rows[1] hold dialog rows 1 and 2; each is filled even when no field is
        // chosen, with field -1.
        SearchRequest::Row& out = r.rows[row - 1];
        out.field = fieldBox(row)->currentIndex();
        out.op = operatorBox(row)->currentIndex();
        out.value = valueBox(row)->currentText();
        out.fieldText = fieldBox(row)->currentText();
        out.operatorText = operatorBox(row)->currentText();
    }
    r.orConnector = rbOr->isChecked();
    // Mnemonic ampersands are taken out, so connectorText is the caption as seen.
    r.connectorText = (rbOr->isChecked() ? rbOr : rbAnd)->text().remove(u'&');
    r.caseSensitive = chkCaseSensitive->isChecked();
    r.fuzzyText = edtSearchText->currentText();
    r.searchHidden = chkSearchHidden->isChecked();
    return r;
}

void TFrmSearch::accept()
{
    const TDM* dm = DM();
    // Without a data module MakeConditions gets null instead of the global data.
    m_outcome = MakeConditions(request(), m_columns, m_fieldsEx, dm ? &dm->dmglobal : nullptr);
    if (!m_outcome.ok()) {
        // The operator corrects the value; the list keeps its rows and its search meanwhile.
        ui::Message(MessageKind::Information, InformationTitle(),
                    FormatText(TextByKey(m_outcome.errorKey), {m_outcome.errorValue}), this);
        return;
    }
    // Only a valid outcome closes the dialog as Accepted, so outcome() after Accepted holds the
    // conditions made from the final choices.
    TBaseModalInputForm::accept();
}

void TFrmSearch::loadState()
{
    const IniFile ini(ColWidthIniPath());
    const SearchDialogState state = ReadSearchDialogState(ini, m_section);
    for (int row : {1, 2}) {
        const int field = row == 1 ? state.field1 : state.field2;
        // A stored field at or past the listed count selects nothing; fieldChosen is also called
        // directly because setting -1 over -1 sends no signal, so each row ends with its history
        // loaded or its value box cleared.
        fieldBox(row)->setCurrentIndex(field < fieldBox(row)->count() ? field : -1);
        fieldChosen(row);
    }
    edtSearchText->clear();
    // The fuzzy text offers the list's keyword history.
    edtSearchText->addItems(ReadListState(ini, m_section).keywordHistory);
    edtSearchText->setCurrentIndex(-1);
    // Any stored page other than 1 opens the condition page.
    PageControl1->setCurrentIndex(state.pageIndex == 1 ? 1 : 0);
}

void TFrmSearch::saveState()
{
    IniFile ini(ColWidthIniPath());
    // The page and both field positions are written even after cancel, since the launcher calls
    // saveState for every result.
    WriteSearchDialogState(ini, m_section,
                           SearchDialogState{PageControl1->currentIndex(), cboFields1->currentIndex(), cboFields2->currentIndex()});
    for (int row : {1, 2}) {
        const int field = fieldBox(row)->currentIndex();
        // Rows without a field keep their stored history untouched.
        if (field < 0)
            continue;
        QStringList values = ComboItems(valueBox(row));
        const QString typed = valueBox(row)->currentText().trimmed();
        // The text in the box joins that field's history when it is not empty and not already
        // listed, after the entries the box already holds.
        if (!typed.isEmpty() && !values.contains(typed))
            values.append(typed);
        WriteSearchFieldHistory(ini, m_section, row, field, SearchFieldHistory{operatorBox(row)->currentIndex(), values});
    }
    QString error;
    // A failed write is only logged; the dialog's result does not depend on it.
    if (!ini.save(&error))
        WriteLog(QStringLiteral("ColWidth.ini not written: ") + error);
}

SearchOutcome ShowSearchDialog(TBaseDataForm* owner, TDBGridH* grid, const QList<SearchColumn>& columns,
                               const TFieldsEx& fieldsEx)
{
    // Captions are taken for every grid column in order, so fillFields looks them up by grid
    // column number.
    QStringList captions;
    for (int i = 0; i < grid->columnCount(); ++i)
        captions.append(grid->columnTitle(i));
    TFrmSearch dialog(owner, owner->Section(), columns, captions, fieldsEx);
    dialog.loadState();
    // saveState runs after the dialog closes, for Accepted, AllResult and cancel alike.
    const int result = ExecListDialog(dialog);
    dialog.saveState();
    SearchOutcome outcome;
    // Accepted gives the conditions made in accept(); the outcome built here serves All and
    // cancel.
    if (result == QDialog::Accepted)
        return dialog.outcome();
    // Every result other than Accepted and AllResult, the close button included, counts as CANCEL.
    outcome.conditions.SearchDo = result == TFrmSearch::AllResult ? QStringLiteral("ALL") : QStringLiteral("CANCEL");
    return outcome;
}
