/*
 * A base list window: a paged model (Query1) shows the statement a ListQuery (m_query) builds from
 * the base statement, the search and the sort keys. Sorting and searching only set parts of
 * m_query; RefreshSearch builds the statement and resets the model, and afterQueryOpened then
 * updates the fetch buttons, the result strip, the column widths, the AfterOpen hook and the
 * totals row, in that order. Paging, sort keys, the totals switch and the keyword history live in
 * m_state, read from the column-width ini at the first show and in FormShow, and written back when
 * they change or the window closes. Any re-read first settles the model's pending edits.
 */
#include "lists_ui/base_data_form.h"

#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/db/db_error.h"
#include "core/help_topics.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/texts.h"
#include "lists/advanced_search.h"
#include "lists/list_display.h"
#include "lists_ui/list_model.h"
#include "lists_ui/search_dialog.h"
#include "shell/column_layout.h"
#include "shell/column_property_dialog.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/key_combo_box.h"
#include "shell/multilanguage.h"
#include "shell/ui_dialogs.h"
#include "users/balloon_tip.h"
#include "vouchers/sort_dialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A function-local static: one hook for every list window, empty until SetListDialogHook sets it.
std::function<void(QDialog&)>& dialogHook()
{
    static std::function<void(QDialog&)> hook;
    return hook;
}

// One export function for every list window; while it is empty, exportGrid only shows a message.
TBaseDataForm::ExportFunction& exportFunction()
{
    static TBaseDataForm::ExportFunction function;
    return function;
}

const QString kResultStripStyle = QStringLiteral("QLabel#PanelSearchResultDesc { background: #FFFFEB; }"
                                                 "QLabel#PanelSearchResultDesc:hover { background: #D6EBFC; }");

// SP_CustomBase stands for "no icon": those callers give the button a text instead.
QToolButton* bandButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    if (icon != QStyle::SP_CustomBase)
        button->setIcon(button->style()->standardIcon(icon));
    return button;
}

QPushButton* barButton(QWidget* parent, const char* name, QAction* action)
{
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(action->toolTip());
    // A work window has no default button: Return belongs to the box that has the focus.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The caption follows the action when the language changes.
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setToolTip(action->toolTip());
        button->setVisible(action->isVisible());
        button->setEnabled(action->isEnabled());
    });
    return button;
}

}  // namespace

void SetListDialogHook(std::function<void(QDialog&)> hook)
{
    dialogHook() = std::move(hook);
}

// With a hook set the dialog is not run modally; the hook handles it and the result the dialog was
// left with is returned as exec would have returned it.
int ExecListDialog(QDialog& dialog)
{
    if (dialogHook()) {
        dialogHook()(dialog);
        return dialog.result();
    }
    return dialog.exec();
}

void TBaseDataForm::SetExportFunction(ExportFunction function)
{
    exportFunction() = std::move(function);
}

TBaseDataForm::TBaseDataForm(QWidget* parent) : TBaseMDIChildForm(parent)
{
    setEscapeCloses(EscapeCloses::WithAnyModifiers);
    Query1 = new ListModel(connection(), this);
    Query1->setObjectName(QStringLiteral("Query1"));
    // A text from rowCellText for this row wins when it is valid; otherwise the text depends on
    // the column's kind (cellText).
    Query1->displayText = [this](int row, int col, const QVariant& value) {
        if (const QVariant text = rowCellText(row, col); text.isValid())
            return text;
        return cellText(col, value);
    };
    connect(Query1, &PagedQueryModel::queryFailed, this, [this](const QString& message) {
        ui::Message(MessageKind::Error, ErrorTitle(), message, this);
    });
    // Each page fetched may end the rows, so the fetch buttons are updated, and its texts may be
    // wider than the columns.
    connect(Query1, &QAbstractItemModel::rowsInserted, this, [this] {
        updateFetchButtons();
        growColumns();
    });

    buildActions();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    buildBand(layout);

    // The result strip is hidden until a search is in force; a click on it clears the search
    // (eventFilter).
    PanelSearchResultDesc = new QLabel(this);
    PanelSearchResultDesc->setObjectName(QStringLiteral("PanelSearchResultDesc"));
    PanelSearchResultDesc->setStyleSheet(kResultStripStyle);
    PanelSearchResultDesc->setCursor(Qt::PointingHandCursor);
    // The :hover rule of kResultStripStyle takes effect only with WA_Hover set on the label.
    PanelSearchResultDesc->setAttribute(Qt::WA_Hover);
    PanelSearchResultDesc->installEventFilter(this);
    PanelSearchResultDesc->hide();
    layout->addWidget(PanelSearchResultDesc);

    // The grid and its totals row side by side with whatever a list puts beside them (the
    // classification tree of the filed master data).
    m_centerSplitter = new QSplitter(Qt::Horizontal, this);
    m_centerSplitter->setObjectName(QStringLiteral("SplitterCenter"));
    m_centerSplitter->setChildrenCollapsible(false);
    auto* gridPanel = new QWidget(m_centerSplitter);
    gridPanel->setObjectName(QStringLiteral("PanelGrid"));
    auto* gridLayout = new QVBoxLayout(gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    m_centerSplitter->addWidget(gridPanel);
    layout->addWidget(m_centerSplitter, 1);

    DBGrid1 = new TDBGridH(gridPanel);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setQueryModel(Query1);
    DBGrid1->setDefaultRowHeight(22);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    // A click on a column title sorts by that column, through the same sort combo the band uses.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TBaseDataForm::sortByTitle);
    gridLayout->addWidget(DBGrid1, 1);

    // The totals row starts where the grid's first column does: beside a gap as wide as the
    // grid's row indicator.
    auto* totalsRow = new QWidget(gridPanel);
    auto* totalsLayout = new QHBoxLayout(totalsRow);
    totalsLayout->setContentsMargins(0, 0, 0, 0);
    totalsLayout->setSpacing(0);
    m_totalsIndent = new QWidget(totalsRow);
    // Zero wide at first; syncTotalsRow sets it to the width of the grid's row indicator.
    m_totalsIndent->setFixedSize(0, 0);
    totalsLayout->addWidget(m_totalsIndent);
    sgTotal = new TImpStringgrid(totalsRow);
    sgTotal->setObjectName(QStringLiteral("sgTotal"));
    sgTotal->horizontalHeader()->hide();
    sgTotal->verticalHeader()->hide();
    sgTotal->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgTotal->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgTotal->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgTotal->setFocusPolicy(Qt::NoFocus);
    // The totals row is one grid row high plus 4 pixels.
    sgTotal->setFixedHeight(DBGrid1->defaultRowHeight() + 4);
    // Hidden until a list asks for totals (ShowTotals) and the stored switch is on.
    sgTotal->hide();
    totalsLayout->addWidget(sgTotal, 1);
    gridLayout->addWidget(totalsRow);
    // The totals row follows the grid: widths, hidden columns, order and the sideways scroll.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, &TBaseDataForm::syncTotalsRow);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionMoved, this, &TBaseDataForm::syncTotalsRow);
    connect(DBGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TBaseDataForm::syncTotalsRow);

    buildButtons(layout);

    // The pop-up menu's actions are added to the grid's own actions at the first show.
    PopupMenuEdit = new QMenu(this);
    PopupMenuEdit->setObjectName(QStringLiteral("PopupMenuEdit"));
    PopupMenuEdit->addAction(Action_Search);
    PopupMenuEdit->addAction(Action_Refresh);
    PopupMenuEdit->addSeparator();
    PopupMenuEdit->addAction(Action_Print);
    PopupMenuEdit->addAction(Action_Preview);
    PopupMenuEdit->addAction(Action_Design);
    PopupMenuEdit->addSeparator();
    PopupMenuEdit->addAction(Action_SaveAs);

    m_reportMenu = new QMenu(this);
    m_reportMenu->setObjectName(QStringLiteral("PopupMenuReport"));
    // The report menu is built anew each time it opens.
    connect(m_reportMenu, &QMenu::aboutToShow, this, &TBaseForm::buildReportMenu);
    connect(this, &TBaseForm::reportManagementRequested, this, [this] { runReport(-1, QString()); });

    showKeywordHint();
}

TBaseDataForm::~TBaseDataForm() = default;

db::Connection& TBaseDataForm::connection() const
{
    return DM()->dmglobal;
}

void TBaseDataForm::buildActions()
{
    // WidgetWithChildrenShortcut makes the shortcuts work only while the focus is in this window,
    // so several open list windows do not claim the same keys; addAction is what makes them active
    // here.
    auto make = [this](const char* name, const QString& caption, const QString& hint, const QKeySequence& key = {}) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    // The keyword, next-page and all-rows actions have no caption: they are reached by shortcut or
    // through tool buttons.
    ActionSearch = make("ActionSearch", QString(), QStringLiteral("模糊查询"), QKeySequence(Qt::CTRL | Qt::Key_F));
    fetchnext = make("fetchnext", QString(), QStringLiteral("提取下一页"));
    fetchall = make("fetchall", QString(), QStringLiteral("提取全部"));
    Action_Search = make("Action_Search", QStringLiteral("查询"), QStringLiteral("查询"));
    Action_Print = make("Action_Print", QStringLiteral("打印"), QStringLiteral("打印报表"), QKeySequence(Qt::CTRL | Qt::Key_P));
    Action_Preview = make("Action_Preview", QStringLiteral("预览"), QStringLiteral("预览报表"));
    Action_Design = make("Action_Design", QStringLiteral("设计"), QStringLiteral("设计报表模板"));
    Action_SaveAs = make("Action_SaveAs", QStringLiteral("导出"), QStringLiteral("导出到excel"), QKeySequence(Qt::CTRL | Qt::Key_O));
    Action_Refresh = make("Action_Refresh", QStringLiteral("刷新"), QStringLiteral("刷新数据"), QKeySequence(Qt::Key_F5));
    Action_Exit = make("Action_Exit", QStringLiteral("退出"), QString());

    // Ctrl+F puts the focus in the keyword box with its text selected, so typing replaces the last
    // keyword.
    connect(ActionSearch, &QAction::triggered, this, [this] {
        edtKeyWord->setFocus(Qt::ShortcutFocusReason);
        edtKeyWord->lineEdit()->selectAll();
    });
    connect(fetchnext, &QAction::triggered, this, &TBaseDataForm::fetchNextPage);
    connect(fetchall, &QAction::triggered, this, &TBaseDataForm::fetchAllRows);
    connect(Action_Search, &QAction::triggered, this, &TBaseDataForm::advancedSearch);
    // The three report actions differ only in the mode number they pass to DoReport.
    connect(Action_Print, &QAction::triggered, this, [this] { DoReport(0); });
    connect(Action_Preview, &QAction::triggered, this, [this] { DoReport(1); });
    connect(Action_Design, &QAction::triggered, this, [this] { DoReport(2); });
    connect(Action_SaveAs, &QAction::triggered, this, &TBaseDataForm::exportGrid);
    connect(Action_Refresh, &QAction::triggered, this, &TBaseDataForm::refreshData);
    connect(Action_Exit, &QAction::triggered, this, &QWidget::close);
}

void TBaseDataForm::buildBand(QVBoxLayout* layout)
{
    PanelGridBand = new QWidget(this);
    PanelGridBand->setObjectName(QStringLiteral("PanelGridBand"));
    auto* band = new QHBoxLayout(PanelGridBand);
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(2);
    m_bandLeft = new QWidget(PanelGridBand);
    m_bandLeft->setObjectName(QStringLiteral("PanelBandLeft"));
    auto* left = new QHBoxLayout(m_bandLeft);
    left->setContentsMargins(0, 0, 0, 0);
    band->addWidget(m_bandLeft);

    // Item 0 of the sort combo is empty (no sort); item i + 1 is the grid's column i
    // (fillSortCombo).
    cboFields1 = new QComboBox(PanelGridBand);
    cboFields1->setObjectName(QStringLiteral("cboFields1"));
    cboFields1->setMinimumContentsLength(12);
    cboFields1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    band->addWidget(cboFields1);
    sbtnasc = bandButton(PanelGridBand, "sbtnasc", QStringLiteral("升序"), QStyle::SP_ArrowUp);
    sbtndesc = bandButton(PanelGridBand, "sbtndesc", QStringLiteral("降序"), QStyle::SP_ArrowDown);
    // Auto-exclusive within the band, so exactly one of ascending and descending stays checked.
    for (QToolButton* b : {sbtnasc, sbtndesc}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        band->addWidget(b);
    }
    sbtnasc->setChecked(true);
    btnMoreSort = bandButton(PanelGridBand, "btnMoreSort", QStringLiteral("高级排序"), QStyle::SP_CustomBase);
    btnMoreSort->setText(QStringLiteral("..."));
    band->addWidget(btnMoreSort);
    // Shown only once a list calls ShowTotals; checking it switches the totals row (toggleTotals).
    sbtnTotal = bandButton(PanelGridBand, "sbtnTotal", QStringLiteral("自动合计"), QStyle::SP_CustomBase);
    sbtnTotal->setText(QStringLiteral("Σ"));
    sbtnTotal->setCheckable(true);
    sbtnTotal->hide();
    band->addWidget(sbtnTotal);
    sbtnFetchNext = bandButton(PanelGridBand, "sbtnFetchNext", QStringLiteral("提取下一页"), QStyle::SP_MediaSkipForward);
    sbtnFetchNext->setDefaultAction(fetchnext);
    // setDefaultAction takes the action's icon, which is empty, so the button's icon is set again
    // afterwards.
    sbtnFetchNext->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    sbtnFetchAll = bandButton(PanelGridBand, "sbtnFetchAll", QStringLiteral("提取全部"), QStyle::SP_MediaSeekForward);
    sbtnFetchAll->setDefaultAction(fetchall);
    sbtnFetchAll->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    band->addWidget(sbtnFetchNext);
    band->addWidget(sbtnFetchAll);
    band->addStretch(1);
    sbtnColumnProperty = bandButton(PanelGridBand, "sbtnColumnProperty", QStringLiteral("界面设置"), QStyle::SP_CustomBase);
    sbtnColumnProperty->setText(QStringLiteral("界面设置"));
    sbtnColumnProperty->setToolButtonStyle(Qt::ToolButtonTextOnly);
    band->addWidget(sbtnColumnProperty);
    edtKeyWord = new TKeyComboBox(PanelGridBand);
    edtKeyWord->setObjectName(QStringLiteral("edtKeyWord"));
    edtKeyWord->setEditable(true);
    edtKeyWord->setInsertPolicy(QComboBox::NoInsert);
    edtKeyWord->setToolTip(QStringLiteral("输入查询关键字"));
    edtKeyWord->setMinimumContentsLength(16);
    edtKeyWord->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The completer is checked for null before its mode is changed.
    if (QCompleter* completer = edtKeyWord->completer())
        completer->setCompletionMode(QCompleter::PopupCompletion);
    // The combo box takes the focus events (its line edit gets them forwarded, past filters).
    edtKeyWord->installEventFilter(this);
    edtKeyWord->lineEdit()->installEventFilter(this);
    connect(edtKeyWord, &QComboBox::editTextChanged, this, [this] { showKeywordHint(); });
    // The combo box has the focus and hands keys to its line edit directly (past any event
    // filter); the line edit's own signal is what a typed Return always gives.
    connect(edtKeyWord->lineEdit(), &QLineEdit::returnPressed, this, &TBaseDataForm::keywordSearch);
    band->addWidget(edtKeyWord);
    SpeedButton1 = bandButton(PanelGridBand, "SpeedButton1", QStringLiteral("查询"), QStyle::SP_FileDialogContentsView);
    band->addWidget(SpeedButton1);
    layout->addWidget(PanelGridBand);

    // activated fires only on the operator's choice, not on setCurrentIndex, so fillSortCombo and
    // readState can set the combo without starting a sort.
    connect(cboFields1, &QComboBox::activated, this, [this] { sortByCombo(); });
    connect(sbtnasc, &QToolButton::clicked, this, &TBaseDataForm::sortByCombo);
    connect(sbtndesc, &QToolButton::clicked, this, &TBaseDataForm::sortByCombo);
    connect(btnMoreSort, &QToolButton::clicked, this, &TBaseDataForm::showSortDialog);
    connect(sbtnTotal, &QToolButton::clicked, this, &TBaseDataForm::toggleTotals);
    connect(sbtnColumnProperty, &QToolButton::clicked, this, &TBaseDataForm::openColumnProperties);
    connect(SpeedButton1, &QToolButton::clicked, this, &TBaseDataForm::keywordSearch);
}

void TBaseDataForm::buildButtons(QVBoxLayout* layout)
{
    EditBtnsPanel = new QWidget(this);
    EditBtnsPanel->setObjectName(QStringLiteral("EditBtnsPanel"));
    m_buttonLayout = new QHBoxLayout(EditBtnsPanel);
    m_buttonLayout->setContentsMargins(0, 2, 0, 0);
    // The note list carries fourteen buttons: with the style's wider gaps they did not fit a
    // 1200-pixel window and the last one was cut off.
    m_buttonLayout->setSpacing(3);
    BtnSearch = barButton(EditBtnsPanel, "BtnSearch", Action_Search);
    BtnPrint = barButton(EditBtnsPanel, "BtnPrint", Action_Print);
    btnRepSetup = new QToolButton(EditBtnsPanel);
    btnRepSetup->setObjectName(QStringLiteral("btnRepSetup"));
    btnRepSetup->setArrowType(Qt::DownArrow);
    btnRepSetup->setFixedWidth(16);
    // The report menu opens just below the Print button, whose arrow this button is.
    connect(btnRepSetup, &QToolButton::clicked, this, [this] {
        m_reportMenu->popup(BtnPrint->mapToGlobal(QPoint(0, BtnPrint->height())));
    });
    BtnPreview = barButton(EditBtnsPanel, "BtnPreview", Action_Preview);
    BtnReportDesign = barButton(EditBtnsPanel, "BtnReportDesign", Action_Design);
    BtnSaveAs = barButton(EditBtnsPanel, "BtnSaveAs", Action_SaveAs);
    btnRefresh = barButton(EditBtnsPanel, "btnRefresh", Action_Refresh);
    btnClose = barButton(EditBtnsPanel, "btnClose", Action_Exit);
    m_buttonLayout->addWidget(BtnSearch);
    m_buttonLayout->addWidget(BtnPrint);
    // A negative gap cancels the layout's spacing, so the arrow button sits against Print.
    m_buttonLayout->addSpacing(-m_buttonLayout->spacing());
    m_buttonLayout->addWidget(btnRepSetup);
    for (QPushButton* b : {BtnPreview, BtnReportDesign, BtnSaveAs, btnRefresh})
        m_buttonLayout->addWidget(b);
    m_buttonLayout->addStretch(1);
    m_buttonLayout->addWidget(btnClose);
    layout->addWidget(EditBtnsPanel);
}

// The position counts every layout item, the spacing included: 0 Search, 1 Print, 2 spacing, 3
// arrow, 4 Preview, and so on, so insertWidget at 4 puts the button between the arrow and Preview;
// each insertion moves the positions after it.
void TBaseDataForm::addEditButton(QPushButton* button, int position)
{
    m_buttonLayout->insertWidget(position, button);
}

// ---------------------------------------------------------------- statement

QString TBaseDataForm::BaseSQLStr()
{
    // An empty text means no statement yet (or one cleared by OperatorChanged): BuildBaseSQL is
    // called, and whatever it left in FBaseSQLStr is returned.
    if (FBaseSQLStr.isEmpty())
        BuildBaseSQL();
    return FBaseSQLStr;
}

void TBaseDataForm::setListStatement(const ListStatement& statement)
{
    // The statement and its key columns are set together; the statement is read again by the next
    // RefreshSearch.
    FBaseSQLStr = statement.sql;
    m_query.setKeyColumns(statement.key);
}

bool TBaseDataForm::isQueryOpen() const
{
    // Open means a statement was set and gave columns.
    return !Query1->query().isEmpty() && Query1->columnCount() > 0;
}

QStringList TBaseDataForm::columnFields() const
{
    QStringList fields;
    for (int i = 0; i < DBGrid1->columnCount(); ++i)
        fields.append(DBGrid1->fieldName(i));
    return fields;
}

QStringList TBaseDataForm::columnCaptions() const
{
    QStringList captions;
    for (int i = 0; i < DBGrid1->columnCount(); ++i)
        captions.append(DBGrid1->columnTitle(i));
    return captions;
}

QList<SearchColumn> TBaseDataForm::searchColumns() const
{
    QList<SearchColumn> columns;
    for (int i = 0; i < DBGrid1->columnCount(); ++i) {
        // Memos and masked columns are not searched (the kind of columns searches skip).
        const QString field = DBGrid1->fieldName(i);
        const bool masked = m_maskedFields.contains(field, Qt::CaseInsensitive);
        // Memos and masked columns go to the search as Blob; hidden columns are still passed,
        // marked as not shown.
        columns.append(SearchColumn(field, Query1->isMemo(i) || masked ? db::FieldKind::Blob : db::FieldKind(Query1->fieldKind(i)),
                                    !DBGrid1->isColumnHidden(i)));
        columns.back().masked = masked;
    }
    QualifyColumns(columns, qualifiedColumnNames());
    return columns;
}

void TBaseDataForm::RefreshSearch()
{
    // Settling first keeps the model reset from dropping edits the operator has not agreed to
    // lose.
    if (!settleEdits())
        return;
    m_query.setBaseStatement(BaseSQLStr());
    QString sql;
    // A statement that cannot be built is logged and shown; the grid keeps the rows it had.
    try {
        sql = m_query.statement();
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("List statement of %1: %2").arg(Section(), e.message()));
        ui::Message(MessageKind::Error, ErrorTitle(), TDM::ShowDbError(e), this);
        return;
    }
    // A new statement resets the grid's columns; the user's widths, order and hidden columns
    // stay when the columns are the same.
    const QStringList fieldsBefore = columnFields();
    const QByteArray header = DBGrid1->horizontalHeader()->saveState();
    const bool hadColumns = !fieldsBefore.isEmpty();
    // Page size 0 reads every row in one go (fetch all); otherwise at least one row a page.
    Query1->setPageSize(m_state.fetchAll ? 0 : std::max(1, m_state.fetchRows));
    if (!Query1->setQuery(sql)) {
        WriteLog(QStringLiteral("List statement of %1 failed:\n%2").arg(Section(), sql));
        updateFetchButtons();
        return;
    }
    // The header's saved layout is put back only for the same fields in the same order: columns
    // A,B,C before and A,B,C after keep their widths and order; A,B before and A,B,C after restore
    // nothing.
    if (hadColumns && columnFields() == fieldsBefore) {
        DBGrid1->horizontalHeader()->restoreState(header);
    } else if (!hadColumns && isVisible()) {
        // The first columns of a list opened after its window was shown: their stored layout
        // and titles.
        m_multilanguage->UpdateLanguage();
        layout::ApplyDBGrid(DBGrid1, Section(), IniFile(ColWidthIniPath()));
    }
    afterQueryOpened();
}

void TBaseDataForm::afterQueryOpened()
{
    // The totals row is synchronised last, after AfterOpen may have filled totals and hidden or
    // shown columns.
    updateFetchButtons();
    updateResultStrip();
    growColumns();
    AfterOpen();
    syncTotalsRow();
}

void TBaseDataForm::updateResultStrip()
{
    // While a search is in force the strip shows its description and the total row count, and an
    // empty keyword box gets PatStr back.
    if (m_query.hasSearch()) {
        PanelSearchResultDesc->setText(SearchResultText(SearchDesc, Query1->totalRows()));
        PanelSearchResultDesc->show();
        if (edtKeyWord->currentText().trimmed().isEmpty() && !PatStr.isEmpty())
            edtKeyWord->setEditText(PatStr);
    } else {
        PanelSearchResultDesc->clear();
        PanelSearchResultDesc->hide();
        // Without a search the box is emptied, unless the operator is typing in it.
        if (!edtKeyWord->hasFocus())
            edtKeyWord->setEditText(QString());
        showKeywordHint();
    }
}

void TBaseDataForm::updateFetchButtons()
{
    // Both fetch actions are enabled only while the model has more rows; in fetch-all mode their
    // buttons are hidden.
    const bool more = Query1->canFetchMore(QModelIndex());
    fetchnext->setEnabled(more);
    fetchall->setEnabled(more);
    sbtnFetchNext->setVisible(!m_state.fetchAll);
    sbtnFetchAll->setVisible(!m_state.fetchAll);
}

void TBaseDataForm::fetchNextPage()
{
    if (!Query1->canFetchMore(QModelIndex()))
        return;
    // The current cell is set again after the read, so the cursor stays on the cell the operator
    // was on.
    const QModelIndex current = DBGrid1->currentIndex();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Query1->fetchMore(QModelIndex());
    QApplication::restoreOverrideCursor();
    if (current.isValid())
        DBGrid1->setCurrentIndex(current);
    updateFetchButtons();
}

void TBaseDataForm::fetchAllRows()
{
    const QModelIndex current = DBGrid1->currentIndex();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fetchRemainingRows();
    QApplication::restoreOverrideCursor();
    if (current.isValid())
        DBGrid1->setCurrentIndex(current);
    updateFetchButtons();
}

// With page size 0 one fetchMore reads the rest; the loop ends when nothing more is left, and the
// earlier page size is put back so later reads page again.
void TBaseDataForm::fetchRemainingRows()
{
    // The rest in one read, not page by page.
    const int pageSize = Query1->pageSize();
    Query1->setPageSize(0);
    while (Query1->canFetchMore(QModelIndex()))
        Query1->fetchMore(QModelIndex());
    Query1->setPageSize(pageSize);
}

// Rights first, then the statement is dropped, and a list already open is read again under the new
// operator's statement.
void TBaseDataForm::OperatorChanged()
{
    applyOperatorRights();
    FBaseSQLStr.clear();  // built for the previous operator
    if (isQueryOpen())
        RefreshSearch();
}

// Masked fields show m_maskText, are read-only in the model, are searched as Blob and are left out
// of the sums; each call replaces the fields masked before.
void TBaseDataForm::maskFields(const QStringList& fields, const QString& text)
{
    m_maskedFields = fields;
    m_maskText = text;
    Query1->addReadOnlyFields(fields);
}

// When PostEdits writes everything, the pending edits are cleared as well and true is returned.
bool TBaseDataForm::settleEdits()
{
    // Edits that could not be written (the message said why) give way to the rows as they are
    // only when the operator agrees; otherwise they stay for him to correct.
    if (!PostEdits()
        && !ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("DiscardUnsavedEdits")), this))
        return false;
    Query1->clearPendingEdits();
    return true;
}

// A list not open yet is built from scratch; an open one reads its statement again and keeps the
// grid's layout.
void TBaseDataForm::refreshData()
{
    if (!settleEdits())
        return;
    if (!isQueryOpen()) {
        RefreshSearch();
        return;
    }
    Query1->refresh();
    afterQueryOpened();
}

// ---------------------------------------------------------------- display texts

QVariant TBaseDataForm::cellText(int col, const QVariant& value) const
{
    // The mask is checked before the kind, so a masked number shows the mask text too.
    const QString field = Query1->fieldName(col);
    if (m_maskedFields.contains(field, Qt::CaseInsensitive))
        return m_maskText;
    switch (db::FieldKind(Query1->fieldKind(col))) {
    case db::FieldKind::Decimal:
    case db::FieldKind::Float:
        return FloatFieldText(field, value.toDouble());
    case db::FieldKind::Text:
        return Query1->isMemo(col) ? MemoFieldText(field, value.toString()) : TextFieldText(field, value.toString());
    default:
        // Other kinds give an invalid value.
        return QVariant();
    }
}

QString TBaseDataForm::FloatFieldText(const QString& field, double value) const
{
    // The global function of the same name; the :: prefix keeps the call from recursing into this
    // member.
    return ::FloatFieldText(field, value);
}

QString TBaseDataForm::TextFieldText(const QString& field, const QString& text) const
{
    Q_UNUSED(field);
    return text;
}

QString TBaseDataForm::MemoFieldText(const QString& field, const QString& text) const
{
    Q_UNUSED(field);
    return text;
}

void TBaseDataForm::growColumns()
{
    // Switched off by the grid's AutoColumnWidth.
    if (!DBGrid1->AutoColumnWidth)
        return;
    // Columns only grow: the wider of the title and the texts shown, plus two blanks, at most 400.
    const QFontMetrics metrics(DBGrid1->font());
    const int rows = Query1->rowCount();
    for (int col = 0; col < DBGrid1->columnCount(); ++col) {
        if (DBGrid1->isColumnHidden(col))
            continue;
        // Example: a title 60 pixels wide with its blanks gives 68; a text of 120 gives 128; 520
        // is cut to 400; the column is set only if that beats its width now. At most the first
        // 1000 rows are measured, and hidden columns are skipped.
        int width = QFontMetrics(DBGrid1->titleFont(col)).horizontalAdvance(DBGrid1->columnTitle(col) + QStringLiteral("  ")) + 8;
        for (int row = 0; row < rows && row < 1000; ++row)
            width = std::max(width, metrics.horizontalAdvance(Query1->data(Query1->index(row, col)).toString() + QStringLiteral("  ")) + 8);
        width = std::min(width, 400);
        if (width > DBGrid1->columnWidth(col))
            DBGrid1->setColumnWidth(col, width);
    }
}

// ---------------------------------------------------------------- state

void TBaseDataForm::saveIni(const std::function<void(IniFile&)>& write)
{
    // The file is read, changed by `write`, and saved; a failed save is only logged.
    IniFile ini(ColWidthIniPath());
    write(ini);
    QString error;
    if (!ini.save(&error))
        WriteLog(QStringLiteral("ColWidth.ini not written: ") + error);
}

void TBaseDataForm::showEvent(QShowEvent* event)
{
    // The first page is read before the window applies its stored layout and translation, which
    // work on the grid's columns; the stored sort keys follow once the columns are known.
    if (!m_shownOnce) {
        // Runs once for each window.
        m_shownOnce = true;
        // The window's section is its most derived class, known only once construction is over.
        m_state = ReadListState(IniFile(ColWidthIniPath()), Section());
        // The grid's pop-up menu (built by the form framework at the first show) starts with
        // these items; each shows only while its button does.
        Action_Search->setVisible(BtnSearch->isVisibleTo(this));
        Action_Print->setVisible(BtnPrint->isVisibleTo(this));
        Action_Preview->setVisible(BtnPreview->isVisibleTo(this));
        Action_Design->setVisible(BtnReportDesign->isVisibleTo(this));
        Action_SaveAs->setVisible(BtnSaveAs->isVisibleTo(this));
        btnRepSetup->setVisible(BtnPrint->isVisibleTo(this));
        // The grid's context actions are the pop-up menu's, followed by a separator.
        DBGrid1->addActions(PopupMenuEdit->actions());
        QAction* separator = new QAction(DBGrid1);
        separator->setSeparator(true);
        DBGrid1->addAction(separator);
        // The history fills the keyword box's items; index -1 leaves the box empty, showing its
        // hint.
        edtKeyWord->addItems(m_state.keywordHistory);
        edtKeyWord->setCurrentIndex(-1);
        if (openOnShow() && !isQueryOpen())
            RefreshSearch();
    }
    TBaseMDIChildForm::showEvent(event);
}

void TBaseDataForm::FormShow()
{
    readState();
}

void TBaseDataForm::readState()
{
    m_stateRead = true;
    const IniFile ini(ColWidthIniPath());
    // Only paging, sort keys and the totals switch are taken over; the keyword history read at the
    // first show stays.
    const ListState stored = ReadListState(ini, Section());
    // Paging: the stored choice, else the query's (100 rows a page).
    m_state.fetchAll = stored.fetchAll;
    // A stored row count of 0 or less gives 100 rows a page.
    m_state.fetchRows = stored.fetchRows > 0 ? stored.fetchRows : 100;
    m_state.sortKeys = stored.sortKeys;
    m_state.autoTotal = stored.autoTotal;
    Query1->setPageSize(m_state.fetchAll ? 0 : m_state.fetchRows);
    fillSortCombo();
    const int columns = DBGrid1->columnCount();
    // The first key's column goes to combo item column + 1; a stored type 1 with a found column
    // checks descending, anything else ascending.
    const SortChoice first = FromStoredSortKey(m_state.sortKeys[0], columns);
    if (first.column >= 0)
        cboFields1->setCurrentIndex(first.column + 1);
    (m_state.sortKeys[0].type == 1 && first.column >= 0 ? sbtndesc : sbtnasc)->setChecked(true);
    bool sorted = false;
    // Every sort key is set; the list is read again only when one of them is not empty and a list
    // is open.
    for (int k = 0; k < ListQuery::kSortKeys; ++k) {
        const ListSortKey key = SortKeyOf(FromStoredSortKey(m_state.sortKeys[k], columns), columnFields());
        m_query.setSortKey(k, key);
        sorted = sorted || !key.isEmpty();
    }
    updateFetchButtons();
    if (sorted && isQueryOpen())
        RefreshSearch();
}

void TBaseDataForm::writeClosingState()
{
    // The history is the keyword box's items as they are now.
    m_state.keywordHistory.clear();
    for (int i = 0; i < edtKeyWord->count(); ++i)
        m_state.keywordHistory.append(edtKeyWord->itemText(i));
    // Page size 0 stores fetch-all; the row count stored before stays, for when paging is turned
    // on again.
    m_state.fetchAll = Query1->pageSize() == 0;
    if (Query1->pageSize() > 0)
        m_state.fetchRows = Query1->pageSize();
    saveIni([this](IniFile& ini) { WriteListClosingState(ini, Section(), m_state); });
}

bool TBaseDataForm::FormCloseQuery()
{
    // The window stays open when the operator keeps his unsaved edits; the state is written only
    // when it closes.
    if (!settleEdits())
        return false;
    writeClosingState();
    return true;
}

// ---------------------------------------------------------------- sorting

void TBaseDataForm::fillSortCombo()
{
    // The choice is kept while its index still exists, else item 0: index 5 with three columns
    // (four items) becomes 0.
    const int index = cboFields1->currentIndex();
    cboFields1->clear();
    cboFields1->addItem(QString());
    cboFields1->addItems(columnCaptions());
    cboFields1->setCurrentIndex(index >= 0 && index < cboFields1->count() ? index : 0);
}

SortChoice TBaseDataForm::sortChoice() const
{
    // The first column whose title is the combo's text.
    const QString text = cboFields1->currentText();
    // An empty combo text gives the empty choice, no sort.
    if (text.isEmpty())
        return SortChoice{};
    const QStringList captions = columnCaptions();
    // A text that is no column's title gives column -1; with two columns of one title the first
    // one is taken.
    return SortChoice{int(captions.indexOf(text)), sbtndesc->isChecked()};
}

void TBaseDataForm::sortByCombo()
{
    if (!isQueryOpen())
        return;
    applySort(true);
}

// Only the first key is changed and stored; the second and third keep their values.
void TBaseDataForm::applySort(bool refresh)
{
    const SortChoice choice = sortChoice();
    m_query.setSortKey(0, SortKeyOf(choice, columnFields()));
    m_state.sortKeys[0] = ToStoredSortKey(choice);
    saveIni([this](IniFile& ini) { WriteSortKey(ini, Section(), 0, m_state.sortKeys[0]); });
    if (refresh)
        RefreshSearch();
}

void TBaseDataForm::sortByTitle(int column)
{
    if (!isQueryOpen())
        return;
    // The combo is refilled when its items no longer match the columns, so item column + 1 exists.
    if (cboFields1->count() != DBGrid1->columnCount() + 1)
        fillSortCombo();
    const SortChoice next = NextSortOnTitleClick(sortChoice(), column);
    cboFields1->setCurrentIndex(next.column + 1);
    (next.descending ? sbtndesc : sbtnasc)->setChecked(true);
    applySort(true);
}

void TBaseDataForm::showSortDialog()
{
    if (!isQueryOpen())
        return;
    const QStringList captions = columnCaptions();
    TfrmSort dialog(captions, 0, this, help_context::ListSort);
    const int columns = DBGrid1->columnCount();
    const SortChoice first = sortChoice();
    // The first key comes from the band as it is now; the others from the stored state.
    const SortChoice keys[ListQuery::kSortKeys] = {first, FromStoredSortKey(m_state.sortKeys[1], columns),
                                                   FromStoredSortKey(m_state.sortKeys[2], columns)};
    for (int k = 0; k < ListQuery::kSortKeys; ++k) {
        // Column -1 selects item 0, no key; a key with no column shows ascending.
        dialog.keyCombo(k)->setCurrentIndex(keys[k].column + 1);
        (keys[k].column >= 0 && keys[k].descending ? dialog.descendingRadio(k) : dialog.ascendingRadio(k))->setChecked(true);
    }
    if (ExecListDialog(dialog) != QDialog::Accepted)
        return;
    // The band follows the dialog's first key.
    cboFields1->setCurrentIndex(dialog.keyCombo(0)->currentIndex());
    (dialog.descendingRadio(0)->isChecked() ? sbtndesc : sbtnasc)->setChecked(true);
    for (int k = 0; k < ListQuery::kSortKeys; ++k) {
        // Item 0 gives column -1, and a key with no column is always stored ascending.
        const int column = dialog.keyCombo(k)->currentIndex() - 1;
        const SortChoice choice{column, column >= 0 && dialog.descendingRadio(k)->isChecked()};
        m_query.setSortKey(k, SortKeyOf(choice, columnFields()));
        m_state.sortKeys[k] = ToStoredSortKey(choice);
    }
    saveIni([this](IniFile& ini) {
        for (int k = 0; k < ListQuery::kSortKeys; ++k)
            WriteSortKey(ini, Section(), k, m_state.sortKeys[k]);
    });
    RefreshSearch();
}

// ---------------------------------------------------------------- searching

QString TBaseDataForm::keywordHint() const
{
    // The hint is the keyword box's tooltip text.
    return edtKeyWord->toolTip();
}

void TBaseDataForm::showKeywordHint()
{
    // The hint shows in grey italic while the box is empty and has no focus.
    edtKeyWord->lineEdit()->setPlaceholderText(keywordHint());
    QFont font = edtKeyWord->lineEdit()->font();
    // Italic only while the box is empty and neither the box nor its line edit has the focus.
    font.setItalic(edtKeyWord->currentText().isEmpty() && !edtKeyWord->hasFocus() && !edtKeyWord->lineEdit()->hasFocus());
    edtKeyWord->lineEdit()->setFont(font);
}

void TBaseDataForm::BeforeSearch()
{
    FieldsEx.clear();
}

void TBaseDataForm::rememberKeyword(const QString& text)
{
    // To the front of the history (the keyword box's items, stored as FullTextSearch); what the
    // box shows is left as it is.
    const QString shown = edtKeyWord->currentText();
    QStringList history;
    for (int i = 0; i < edtKeyWord->count(); ++i)
        history.append(edtKeyWord->itemText(i));
    // clear() below also clears the edit text, so the text shown is put back afterwards.
    PromoteKeyword(history, text);
    edtKeyWord->clear();
    edtKeyWord->addItems(history);
    edtKeyWord->setCurrentIndex(-1);
    edtKeyWord->setEditText(shown);
}

void TBaseDataForm::keywordSearch()
{
    const QString text = edtKeyWord->currentText().trimmed();
    // A trimmed text equal to the hint counts as no keyword: a balloon asks for one and nothing is
    // searched.
    if (text.isEmpty() || text == keywordHint().trimmed()) {
        ShowBalloonTip(edtKeyWord, InformationTitle(), TextByKey(QStringLiteral("plsinputkeyword")), MessageKind::Information);
        if (isVisible())
            edtKeyWord->setFocus();
        return;
    }
    rememberKeyword(text);
    edtKeyWord->setCurrentIndex(0);  // the text searched stays in the box

    // BeforeSearch clears FieldsEx, which the search then receives.
    BeforeSearch();
    const SearchOutcome outcome = MakeKeywordSearch(searchColumns(), text, FieldsEx);
    SearchDesc = outcome.conditions.Desc;
    SearchDo = outcome.conditions.SearchDo;
    m_query.setSearch(outcome.conditions, outcome.parts);
    AfterSearch();
    RefreshSearch();
}

void TBaseDataForm::advancedSearch()
{
    if (!isQueryOpen())
        return;
    BeforeSearch();
    const SearchOutcome outcome = ShowSearchDialog(this, DBGrid1, searchColumns(), FieldsEx);
    // SearchDesc and SearchDo take the dialog's values before the checks below, a cancel included.
    SearchDesc = outcome.conditions.Desc;
    SearchDo = outcome.conditions.SearchDo;
    if (SearchDo == QLatin1String("CANCEL"))
        return;
    if (SearchDo == QLatin1String("ALL")) {
        m_query.clearSearch();
    } else {
        // The fuzzy page searches as the keyword box does and shares its history.
        if (SearchDo == QLatin1String("FULLTEXT") && !SearchDesc.trimmed().isEmpty())
            rememberKeyword(SearchDesc.trimmed());
        // A search that gives neither a where nor a having condition changes nothing and reads
        // nothing again.
        if (outcome.conditions.WCondition.isEmpty() && outcome.conditions.HCondition.isEmpty())
            return;
        m_query.setSearch(outcome.conditions, outcome.parts);
    }
    AfterSearch();
    RefreshSearch();
}

void TBaseDataForm::clearSearch()
{
    m_query.clearSearch();
    // The keyword belonged to the search; the box shows its hint again (or stays empty while
    // the operator is in it).
    edtKeyWord->setEditText(QString());
    RefreshSearch();
}

// ---------------------------------------------------------------- totals

void TBaseDataForm::ShowTotals(const QStringList& countColumns, const QStringList& sumColumns)
{
    // Masked columns are dropped from the sums, whatever the caller passed.
    m_countColumns = countColumns;
    m_sumColumns = sumColumns;
    for (const QString& masked : std::as_const(m_maskedFields))
        m_sumColumns.removeAll(masked);
    // The first call shows the switch and sets the row from the stored choice; later calls keep
    // the operator's choice.
    if (!m_totalsAsked) {
        m_totalsAsked = true;
        sbtnTotal->show();
        sbtnTotal->setChecked(m_state.autoTotal);
        sgTotal->setVisible(m_state.autoTotal);
    }
    // Nothing is computed while the row is hidden or no list is open.
    if (!sgTotal->isVisibleTo(this) || !isQueryOpen())
        return;
    const QStringList fields = columnFields();
    sgTotal->setColCount(int(fields.size()));
    sgTotal->setRowCount(2);
    // The cells are emptied first, so a failed read of the totals leaves them empty, not stale.
    for (int col = 0; col < fields.size(); ++col)
        sgTotal->setCell(col, 1, QString());

    ListTotals totals;
    // When every row is loaded they are summed here; a column not found sums to 0. Otherwise the
    // server computes them from the same m_query.
    if (!Query1->canFetchMore(QModelIndex())) {
        // Every row is here: summed on this side.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        totals.count = Query1->rowCount();
        for (const QString& sum : std::as_const(m_sumColumns)) {
            const int col = Query1->fieldIndex(sum);
            double total = 0;
            for (int row = 0; col >= 0 && row < Query1->rowCount(); ++row)
                total += Query1->value(row, col).toDouble();
            totals.sums.append(total);
        }
        QApplication::restoreOverrideCursor();
    } else {
        QString error;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = QueryListTotals(connection(), m_query, m_sumColumns, &totals, &error);
        QApplication::restoreOverrideCursor();
        if (!ok) {
            ui::Message(MessageKind::Error, ErrorTitle(), error, this);
            return;
        }
    }
    m_totals = totals;
    showTotalsCells();
    // Columns may be hidden or shown again from the totals, before the totals row takes over the
    // grid's layout.
    const QHash<QString, bool> shown = SizeColumnsShownByTotals(m_sumColumns, totals);
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const int col = Query1->fieldIndex(it.key());
        if (col >= 0)
            DBGrid1->setColumnHidden(col, !it.value());
    }
    syncTotalsRow();
}

void TBaseDataForm::showTotalsCells()
{
    const QStringList cells = TotalsRowTexts(columnFields(), m_countColumns, m_sumColumns, m_totals);
    // Row 1 holds the texts; cells beyond the row's column count are skipped.
    for (int col = 0; col < cells.size() && col < sgTotal->colCount(); ++col)
        sgTotal->setCell(col, 1, cells[col]);
}

void TBaseDataForm::toggleTotals(bool shown)
{
    // Turning the row off only hides it and stores the choice; turning it on also runs AfterOpen
    // again.
    m_state.autoTotal = shown;
    sgTotal->setVisible(shown);
    saveIni([this, shown](IniFile& ini) { WriteAutoTotal(ini, Section(), shown); });
    if (shown) {
        QApplication::processEvents();
        AfterOpen();
    }
}

void TBaseDataForm::syncTotalsRow()
{
    // Does nothing while the totals row is hidden.
    if (!sgTotal->isVisibleTo(this))
        return;
    const int columns = DBGrid1->columnCount();
    if (sgTotal->colCount() != columns)
        sgTotal->setColCount(columns);
    QHeaderView* from = DBGrid1->horizontalHeader();
    QHeaderView* to = sgTotal->horizontalHeader();
    for (int col = 0; col < columns; ++col) {
        sgTotal->setColWidth(col, DBGrid1->isColumnHidden(col) ? -1 : DBGrid1->columnWidth(col));
        // The totals row takes the grid's visual order: grid column 2 shown first (visual 0) while
        // the totals row shows it third moves section 2 to 0.
        const int target = from->visualIndex(col);
        const int now = to->visualIndex(col);
        if (target >= 0 && now >= 0 && target != now)
            to->moveSection(now, target);
        sgTotal->column(col).Alignment = DBGrid1->columnAlignment(col);
        sgTotal->column(col).Font = DBGrid1->columnFont(col);  // the data grid has no column colours
        sgTotal->column(col).ReadOnly = true;
        sgTotal->columnChanged(col);
    }
    sgTotal->horizontalScrollBar()->setValue(DBGrid1->horizontalScrollBar()->value());
    const QHeaderView* indicator = DBGrid1->verticalHeader();
    // The indent matches the grid's row indicator, or is 0 when that is hidden.
    m_totalsIndent->setFixedSize(indicator->isVisible() ? indicator->width() : 0, 0);
}

// ---------------------------------------------------------------- other actions

void TBaseDataForm::openColumnProperties()
{
    // The page size before the dialog tells whether it changed paging.
    const int pageSize = Query1->pageSize();
    TFrmColumnProperty::EditGrid(DBGrid1);
    // The dialog may have switched paging.
    if (Query1->pageSize() != pageSize) {
        m_state.fetchAll = Query1->pageSize() == 0;
        if (Query1->pageSize() > 0)
            m_state.fetchRows = Query1->pageSize();
    }
    updateFetchButtons();
    // The dialog may have renamed, hidden or added columns, so the sort combo and the totals row
    // follow.
    fillSortCombo();
    syncTotalsRow();
}

void TBaseDataForm::exportGrid()
{
    if (exportFunction()) {
        exportFunction()(DBGrid1);
        return;
    }
    ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NotAvailableYet")), this);
}

void TBaseDataForm::LanguageChanged()
{
    fillSortCombo();
    showKeywordHint();
    buildReportMenu();
    // Totals are shown again only when the row is visible and has been filled.
    if (sgTotal->isVisibleTo(this) && sgTotal->rowCount() > 1)
        showTotalsCells();  // "Total(n)" in the new language
    if (PanelSearchResultDesc->isVisible())
        PanelSearchResultDesc->setText(SearchResultText(SearchDesc, Query1->totalRows()));
}

bool TBaseDataForm::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the result strip clears the search and the click goes no further.
    if (watched == PanelSearchResultDesc && event->type() == QEvent::MouseButtonRelease) {
        clearSearch();
        return true;
    }
    if ((watched == edtKeyWord || watched == edtKeyWord->lineEdit()) && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool result = TBaseMDIChildForm::eventFilter(watched, event);
        // The hint is updated queued, after both the combo box and its line edit have handled the
        // focus change, so hasFocus reads the new state.
        QMetaObject::invokeMethod(this, [this] { showKeywordHint(); }, Qt::QueuedConnection);
        return result;
    }
    return TBaseMDIChildForm::eventFilter(watched, event);
}
