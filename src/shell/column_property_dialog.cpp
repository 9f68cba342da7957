/*
 * Builds and runs a modal dialog that edits one of three targets (a database grid, an import
 * string grid or a flow panel laid out in a box) together with the short cuts of the window's
 * actions. A Set* call copies the target's columns into m_cols, in on-screen order for a database
 * grid, fills the column list and shows the group that applies. The edit boxes always show the one
 * entry m_currentColumn points at, and loadColumn and storeColumn move values between them and
 * m_cols. m_loading is raised while the code fills widgets, so their change signals do not mark
 * the dialog dirty. EditGrid creates the dialog for a widget, and ApplyChanges writes everything
 * back only when something was marked dirty.
 */
#include "shell/column_property_dialog.h"

#include "core/help_topics.h"
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/column_layout.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/multilanguage.h"
#include "shell/paged_query_model.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// The label and button helpers give each widget an object name and parent it to the given widget,
// as the constructor does for its other widgets.
QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The window a grid belongs to, when it is one of ours.
TBaseForm* formOf(QWidget* w)
{
    // Walks from the widget itself up through its parents and returns the first TBaseForm; null
    // when none of them is one, and the callers then work without a section.
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* form = qobject_cast<TBaseForm*>(p))
            return form;
    return nullptr;
}


}  // namespace

// Builds two tabs, layout and short cuts, then wires the widgets; the layout groups stay hidden,
// so until a Set* call only the short-cut page has content.
TFrmColumnProperty::TFrmColumnProperty(QWidget* parent) : TBaseModalForm(parent)
{
    setWindowTitle(QStringLiteral("界面设置"));
    setProperty("helpContext", help_context::ColumnProperty);
    auto* box = new QVBoxLayout(clientArea());
    box->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(clientArea());
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    box->addWidget(m_pages);

    // Page "layout": the grid group and the panel group.
    auto* layoutPage = new QWidget;
    layoutPage->setObjectName(QStringLiteral("TabSheet1"));
    auto* pageBox = new QVBoxLayout(layoutPage);
    m_gridGroup = new QGroupBox(QStringLiteral("表格布局"), layoutPage);
    m_gridGroup->setObjectName(QStringLiteral("gbGrid"));
    auto* gridBox = new QHBoxLayout(m_gridGroup);
    auto* listBox = new QVBoxLayout;
    m_columnList = new QListWidget(m_gridGroup);
    m_columnList->setObjectName(QStringLiteral("lbColumns"));
    listBox->addWidget(m_columnList);
    auto* moves = new QHBoxLayout;
    QPushButton* up = button(m_gridGroup, "btnUp", QStringLiteral("▲"));
    QPushButton* down = button(m_gridGroup, "btnDown", QStringLiteral("▼"));
    moves->addWidget(up);
    moves->addWidget(down);
    listBox->addLayout(moves);
    gridBox->addLayout(listBox, 1);

    auto* form = new QFormLayout;
    m_captionEdit = new QLineEdit(m_gridGroup);
    m_captionEdit->setObjectName(QStringLiteral("edtCaption"));
    QPushButton* restore = button(m_gridGroup, "btnRestore", QStringLiteral("恢复默认"));
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(m_captionEdit, 1);
    captionRow->addWidget(restore);
    form->addRow(label(m_gridGroup, "lblCaption", QStringLiteral("栏位标题")), captionRow);
    m_widthSpin = new QSpinBox(m_gridGroup);
    m_widthSpin->setObjectName(QStringLiteral("seWidth"));
    // Width 0 is allowed here; ApplyChanges raises a visible column's width to at least 1, so only
    // the list's check box hides a column.
    m_widthSpin->setRange(0, 1000);
    form->addRow(label(m_gridGroup, "lblWidth", QStringLiteral("栏位宽度")), m_widthSpin);
    const QStringList alignments = {QStringLiteral("左对齐"), QStringLiteral("右对齐"), QStringLiteral("居中对齐")};
    m_titleAlignCombo = new QComboBox(m_gridGroup);
    m_titleAlignCombo->setObjectName(QStringLiteral("cbTitleAlign"));
    m_titleAlignCombo->addItems(alignments);
    form->addRow(label(m_gridGroup, "lblTitleAlign", QStringLiteral("栏位标题对齐")), m_titleAlignCombo);
    m_dataAlignCombo = new QComboBox(m_gridGroup);
    m_dataAlignCombo->setObjectName(QStringLiteral("cbDataAlign"));
    m_dataAlignCombo->addItems(alignments);
    form->addRow(label(m_gridGroup, "lblDataAlign", QStringLiteral("数据对齐")), m_dataAlignCombo);
    auto* fonts = new QGridLayout;
    QPushButton* titleFont = button(m_gridGroup, "btnTitleFont", QStringLiteral("标题字体"));
    QPushButton* dataFont = button(m_gridGroup, "btnDataFont", QStringLiteral("数据字体"));
    QPushButton* allTitleFont = button(m_gridGroup, "btnAllTitleFont", QStringLiteral("全部标题字体"));
    QPushButton* allDataFont = button(m_gridGroup, "btnAllDataFont", QStringLiteral("全部数据字体"));
    fonts->addWidget(titleFont, 0, 0);
    fonts->addWidget(dataFont, 0, 1);
    fonts->addWidget(allTitleFont, 1, 0);
    fonts->addWidget(allDataFont, 1, 1);
    form->addRow(fonts);
    m_autoWidthCheck = new QCheckBox(QStringLiteral("自适应宽度"), m_gridGroup);
    m_autoWidthCheck->setObjectName(QStringLiteral("cbAutoWidth"));
    form->addRow(m_autoWidthCheck);
    m_pagingCheck = new QCheckBox(QStringLiteral("分页提取数据，每页："), m_gridGroup);
    m_pagingCheck->setObjectName(QStringLiteral("cbPaging"));
    m_pageRowsSpin = new QSpinBox(m_gridGroup);
    m_pageRowsSpin->setObjectName(QStringLiteral("sePageRows"));
    // The row count is used only while the paging box is checked; an unchecked box means page size
    // 0 in ApplyChanges.
    m_pageRowsSpin->setRange(1, 100000);
    m_pageRowsSpin->setValue(100);
    form->addRow(m_pagingCheck, m_pageRowsSpin);
    m_rowHeightSpin = new QSpinBox(m_gridGroup);
    m_rowHeightSpin->setObjectName(QStringLiteral("seRowHeight"));
    // SetImpStringGrid raises the grid's row height to this minimum of 10 before showing it.
    m_rowHeightSpin->setRange(10, 200);
    form->addRow(label(m_gridGroup, "lblRowHeight", QStringLiteral("行高")), m_rowHeightSpin);
    gridBox->addLayout(form, 2);
    pageBox->addWidget(m_gridGroup);

    m_panelGroup = new QGroupBox(QStringLiteral("界面布局"), layoutPage);
    m_panelGroup->setObjectName(QStringLiteral("gbPanels"));
    auto* panelBox = new QHBoxLayout(m_panelGroup);
    m_panelList = new QListWidget(m_panelGroup);
    m_panelList->setObjectName(QStringLiteral("lbPanels"));
    panelBox->addWidget(m_panelList, 1);
    auto* panelMoves = new QVBoxLayout;
    QPushButton* panelUp = button(m_panelGroup, "btnPanelUp", QStringLiteral("▲"));
    QPushButton* panelDown = button(m_panelGroup, "btnPanelDown", QStringLiteral("▼"));
    panelMoves->addWidget(panelUp);
    panelMoves->addWidget(panelDown);
    panelMoves->addStretch(1);
    panelBox->addLayout(panelMoves);
    pageBox->addWidget(m_panelGroup);
    m_pages->addTab(layoutPage, QStringLiteral("布局"));

    // Page "short cuts".
    auto* keysPage = new QWidget;
    keysPage->setObjectName(QStringLiteral("TabSheet2"));
    auto* keysBox = new QVBoxLayout(keysPage);
    m_shortCutGrid = new QTableWidget(0, 2, keysPage);
    m_shortCutGrid->setObjectName(QStringLiteral("sgShortCuts"));
    m_shortCutGrid->setHorizontalHeaderLabels({TextByKey(QStringLiteral("ShortCutAction")), TextByKey(QStringLiteral("ShortCutKey"))});
    m_shortCutGrid->horizontalHeader()->setStretchLastSection(true);
    keysBox->addWidget(m_shortCutGrid);
    m_pages->addTab(keysPage, QStringLiteral("快捷键"));

    // Both groups stay hidden until SetDBGrid, SetImpStringGrid or SetFlowPanel shows the one that
    // applies.
    m_gridGroup->hide();
    m_panelGroup->hide();
    resize(640, 460);

    // Before the list moves to another row, the boxes are saved into the entry they were showing,
    // then the new row is loaded; m_currentColumn below zero (nothing loaded yet, or cleared by
    // moveCurrent) skips the save.
    connect(m_columnList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_currentColumn >= 0)
            storeColumn(m_currentColumn);
        loadColumn(row);
    });
    // Checking or unchecking a column marks the dialog dirty; item changes made while filling or
    // renaming the list happen under m_loading and are ignored.
    connect(m_columnList, &QListWidget::itemChanged, this, [this] {
        if (!m_loading)
            markDirty();
    });
    connect(m_panelList, &QListWidget::itemChanged, this, [this] {
        if (!m_loading)
            markDirty();
    });
    // Every edit box marks the dialog dirty on change. A line edit's textEdited is raised only by
    // typing, not by setText, so it needs no m_loading test; the other signals also fire on
    // programmatic changes and are filtered.
    for (QWidget* w : std::initializer_list<QWidget*>{m_captionEdit, m_widthSpin, m_titleAlignCombo, m_dataAlignCombo, m_autoWidthCheck,
                                                      m_pagingCheck, m_pageRowsSpin, m_rowHeightSpin}) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            connect(e, &QLineEdit::textEdited, this, [this] { markDirty(); });
        else if (auto* s = qobject_cast<QSpinBox*>(w))
            connect(s, &QSpinBox::valueChanged, this, [this] { if (!m_loading) markDirty(); });
        else if (auto* c = qobject_cast<QComboBox*>(w))
            connect(c, &QComboBox::currentIndexChanged, this, [this] { if (!m_loading) markDirty(); });
        else if (auto* b = qobject_cast<QCheckBox*>(w))
            connect(b, &QCheckBox::toggled, this, [this] { if (!m_loading) markDirty(); });
    }
    connect(m_shortCutGrid, &QTableWidget::itemChanged, this, [this] { if (!m_loading) markDirty(); });
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(m_columnList, -1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(m_columnList, 1); });
    connect(panelUp, &QPushButton::clicked, this, [this] { moveCurrent(m_panelList, -1); });
    connect(panelDown, &QPushButton::clicked, this, [this] { moveCurrent(m_panelList, 1); });
    // Puts back the caption the language file gives; setText raises no textEdited, so dirty is
    // marked here explicitly.
    connect(restore, &QPushButton::clicked, this, [this] {
        if (m_currentColumn < 0)
            return;
        m_captionEdit->setText(m_cols[m_currentColumn].DesignCaption);
        markDirty();
    });
    // Fonts have no edit box: they live only in m_cols and are written there directly. Cancelling
    // the font dialog changes nothing; with all set, the chosen font goes to every column, hidden
    // ones too, otherwise only to the current one.
    auto chooseFont = [this](bool title, bool all) {
        if (m_currentColumn < 0)
            return;
        storeColumn(m_currentColumn);
        TCol& c = m_cols[m_currentColumn];
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, title ? c.TitleFont : c.DataFont, this);
        if (!ok)
            return;
        for (TCol& col : m_cols)
            if (all || &col == &c)
                (title ? col.TitleFont : col.DataFont) = font;
        markDirty();
    };
    connect(titleFont, &QPushButton::clicked, this, [chooseFont] { chooseFont(true, false); });
    connect(dataFont, &QPushButton::clicked, this, [chooseFont] { chooseFont(false, false); });
    connect(allTitleFont, &QPushButton::clicked, this, [chooseFont] { chooseFont(true, true); });
    connect(allDataFont, &QPushButton::clicked, this, [chooseFont] { chooseFont(false, true); });
    FormCreate();
}

// Moves the current row of either list one step; nothing happens at either end or without a
// current row. For the column list m_cols is swapped as well, so list row i and m_cols[i] keep
// describing the same column, which ApplyChanges relies on when it reads check states by index.
void TFrmColumnProperty::moveCurrent(QListWidget* list, int step)
{
    const int row = list->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= list->count())
        return;
    if (list == m_columnList) {
        storeColumn(m_currentColumn);
        m_cols.swapItemsAt(row, target);
        // Cleared so that the row-change handler, which can fire while the item is taken out and
        // when the target row is set, stores no boxes into the swapped entries; setCurrentRow then
        // loads the moved column afresh.
        m_currentColumn = -1;
    }
    {
        // Taking and reinserting the item raises item signals that must not count as edits; the
        // move itself is marked dirty afterwards.
        const QScopedValueRollback loadingGuard(m_loading, true);
        QListWidgetItem* item = list->takeItem(row);
        list->insertItem(target, item);
    }
    list->setCurrentRow(target);
    markDirty();
}

void TFrmColumnProperty::loadColumn(int row)
{
    // The row is recorded even when it is out of range, so a later storeColumn for it does
    // nothing.
    m_currentColumn = row;
    if (row < 0 || row >= m_cols.size())
        return;
    const QScopedValueRollback loadingGuard(m_loading, true);
    const TCol& c = m_cols[row];
    m_captionEdit->setText(c.Caption);
    m_widthSpin->setValue(c.Width);
    // The stored alignment numbers are used directly as indexes into the three combo entries.
    m_titleAlignCombo->setCurrentIndex(c.TitleAlign);
    m_dataAlignCombo->setCurrentIndex(c.DataAlign);
}

// Copies the boxes back into the entry and renames the list item to the edited caption, the rename
// under m_loading so itemChanged marks nothing; an out-of-range row such as -1 is ignored.
void TFrmColumnProperty::storeColumn(int row)
{
    if (row < 0 || row >= m_cols.size())
        return;
    TCol& c = m_cols[row];
    c.Caption = m_captionEdit->text();
    c.Width = m_widthSpin->value();
    c.TitleAlign = m_titleAlignCombo->currentIndex();
    c.DataAlign = m_dataAlignCombo->currentIndex();
    const QScopedValueRollback loadingGuard(m_loading, true);
    m_columnList->item(row)->setText(c.Caption);
}

void TFrmColumnProperty::SetDBGrid(TDBGridH* grid)
{
    m_dbGrid = grid;
    m_gridGroup->show();
    // ApplyChanges sets no row height on a database grid, so the box is disabled.
    m_rowHeightSpin->setEnabled(false);
    TBaseForm* form = formOf(grid);
    const QString section = form ? form->Section() : QString();
    const FormSectionTexts design = LangFormSection(section);
    const IniFile layouts(ColWidthIniPath());
    QList<int> order;
    for (int i = 0; i < grid->columnCount(); ++i)
        order.append(i);
    // Columns are taken in on-screen order, so the index in m_cols is the visual position.
    // Example: logical columns 0, 1, 2 at visual positions 1, 2, 0 give order [2, 0, 1].
    std::sort(order.begin(), order.end(), [grid](int a, int b) { return grid->visualPosition(a) < grid->visualPosition(b); });
    for (int i : order) {
        TCol c;
        c.FieldName = grid->fieldName(i);
        c.Caption = grid->columnTitle(i);
        // The layout file may hold the index the column had in the design; that index, or the
        // current one when absent, picks the language file's design title, with the field name as
        // the last fallback.
        const int original = layouts.readInteger(section, grid->objectName() + u'.' + c.FieldName + QStringLiteral(".OriginalIndex"), i);
        c.DesignCaption = design.language.value(
            QStringLiteral("%1.columns[%2].title.caption").arg(grid->objectName().toLower()).arg(original), grid->fieldName(i));
        // A hidden column reads -1 and a zero-width one 0; both count as hidden and get width 64,
        // used if the user checks them again.
        const int width = grid->columnWidthOrHidden(i);
        c.Visible = width > 0;
        c.Width = width > 0 ? width : 64;
        c.TitleAlign = layout::AlignmentNumber(grid->titleAlignment(i));
        c.DataAlign = layout::AlignmentNumber(grid->columnAlignment(i));
        c.TitleFont = grid->titleFont(i);
        c.DataFont = grid->columnFont(i);
        c.SourceIndex = i;
        m_cols.append(c);
    }
    {
        const QScopedValueRollback loadingGuard(m_loading, true);
        m_autoWidthCheck->setChecked(grid->AutoColumnWidth);
        // Page size 0, or no query model, means no paging; the spin box then keeps 100 as a
        // starting value.
        const int pageSize = grid->queryModel() ? grid->queryModel()->pageSize() : 0;
        m_pagingCheck->setChecked(pageSize > 0);
        m_pageRowsSpin->setValue(pageSize > 0 ? pageSize : 100);
        for (const TCol& c : m_cols) {
            auto* item = new QListWidgetItem(c.Caption, m_columnList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(c.Visible ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Short cuts are listed only when the grid sits in a TBaseForm.
    if (form)
        loadActions(form);
    // Selecting the first row loads that column into the boxes through the row-change handler.
    m_columnList->setCurrentRow(0);
}

// Loads a string grid like SetDBGrid, but in the grid's own column order; paging is disabled
// because ApplyChanges applies it only to a database grid.
void TFrmColumnProperty::SetImpStringGrid(TImpStringgrid* grid)
{
    m_stringGrid = grid;
    m_gridGroup->show();
    m_pagingCheck->setEnabled(false);
    m_pageRowsSpin->setEnabled(false);
    // The design titles come from a comma text; where it has fewer entries than the grid has
    // columns, the current title serves as default: with 3 entries and 5 columns, columns 3 and 4
    // restore to their own titles.
    const QStringList design = ParseCommaText(PrimaryText(grid->SGColumnCommaTextIdent));
    for (int i = 0; i < grid->colCount(); ++i) {
        const TImpColumn& column = grid->column(i);
        TCol c;
        c.FieldName = column.FieldName;
        c.Caption = column.Title.Caption;
        c.DesignCaption = i < design.size() ? design.at(i) : column.Title.Caption;
        const int width = grid->colWidth(i);
        c.Visible = width > 0;
        c.Width = width > 0 ? width : 64;
        c.TitleAlign = layout::AlignmentNumber(column.Title.Alignment);
        c.DataAlign = layout::AlignmentNumber(column.Alignment);
        c.TitleFont = column.Title.Font;
        c.DataFont = column.Font;
        c.SourceIndex = i;
        m_cols.append(c);
    }
    {
        const QScopedValueRollback loadingGuard(m_loading, true);
        m_autoWidthCheck->setChecked(grid->autoColumnWidth());
        m_rowHeightSpin->setValue(std::max(10, grid->defaultRowHeight()));
        for (const TCol& c : m_cols) {
            auto* item = new QListWidgetItem(c.Caption, m_columnList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(c.Visible ? Qt::Checked : Qt::Unchecked);
        }
    }
    if (TBaseForm* form = formOf(grid))
        loadActions(form);
    m_columnList->setCurrentRow(0);
}

// Lists the named widgets of the flow panel's box layout in layout order, checked when shown; a
// layout that is not a QBoxLayout gives an empty list. The name is kept in the item's UserRole,
// and ApplyChanges looks the panel up by it.
void TFrmColumnProperty::SetFlowPanel(QWidget* flowPanel)
{
    m_flowPanel = flowPanel;
    m_panelGroup->show();
    const QScopedValueRollback loadingGuard(m_loading, true);
    if (auto* box = qobject_cast<QBoxLayout*>(flowPanel->layout())) {
        for (int i = 0; i < box->count(); ++i) {
            QWidget* panel = box->itemAt(i)->widget();
            if (!panel || panel->objectName().isEmpty())
                continue;
            auto* item = new QListWidgetItem(panel->objectName(), m_panelList);
            item->setData(Qt::UserRole, panel->objectName());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // isHidden reports an explicit hide even before the window is shown, where isVisible
            // would be false for every panel.
            item->setCheckState(panel->isHidden() ? Qt::Unchecked : Qt::Checked);
        }
    }
}

// Lists every action under the form that has a name and text and is not a separator, in
// findChildren order; row i of the grid matches m_actions[i], which ApplyChanges depends on.
// Ampersands are removed from the shown text, and only the key column is editable.
void TFrmColumnProperty::loadActions(QWidget* form)
{
    const QScopedValueRollback loadingGuard(m_loading, true);
    for (QAction* action : form->findChildren<QAction*>()) {
        if (action->objectName().isEmpty() || action->text().isEmpty() || action->isSeparator())
            continue;
        m_actions.append(action);
        const int row = m_shortCutGrid->rowCount();
        m_shortCutGrid->insertRow(row);
        auto* name = new QTableWidgetItem(QString(action->text()).remove(u'&'));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_shortCutGrid->setItem(row, 0, name);
        // Keys are shown in PortableText form, and ApplyChanges parses and compares in the same
        // form, so an untouched row compares equal to the action's short cut.
        m_shortCutGrid->setItem(row, 1, new QTableWidgetItem(action->shortcut().toString(QKeySequence::PortableText)));
    }
}

void TFrmColumnProperty::ApplyChanges()
{
    // The boxes of the current column are stored first, since no row change has saved them yet;
    // nothing is written when no edit marked the dialog dirty.
    storeColumn(m_currentColumn);
    if (!m_dirty)
        return;
    const QString labels = EnsureUserLabelFile();
    // The window is looked up from whichever target was set, database grid first; without a form,
    // section stays empty.
    TBaseForm* form = formOf(m_dbGrid ? static_cast<QWidget*>(m_dbGrid)
                                     : m_stringGrid ? static_cast<QWidget*>(m_stringGrid) : m_flowPanel);
    const QString section = form ? form->Section() : QString();
    // Visibility comes from the list's check states; list rows and m_cols share their order, kept
    // so by moveCurrent.
    for (int i = 0; i < m_cols.size(); ++i)
        m_cols[i].Visible = m_columnList->item(i)->checkState() == Qt::Checked;

    if (m_flowPanel) {
        if (auto* box = qobject_cast<QBoxLayout*>(m_flowPanel->layout())) {
            // Each listed panel is taken out of the layout and put back at the list's index, so
            // the layout order follows the list; panels with the keepVisibility property keep
            // their visibility but still move.
            for (int i = 0; i < m_panelList->count(); ++i) {
                auto* panel = m_flowPanel->findChild<QWidget*>(m_panelList->item(i)->data(Qt::UserRole).toString());
                if (!panel)
                    continue;
                if (!panel->property("keepVisibility").toBool())
                    panel->setVisible(m_panelList->item(i)->checkState() == Qt::Checked);
                box->removeWidget(panel);
                box->insertWidget(i, panel);
            }
        }
    }

    if (m_dbGrid) {
        if (PagedQueryModel* model = m_dbGrid->queryModel()) {
            // Unchecked paging gives page size 0; the model is refreshed only when the size really
            // changes, so OK without a paging change runs no query again.
            const int rows = m_pagingCheck->isChecked() ? m_pageRowsSpin->value() : 0;
            if (rows != model->pageSize()) {
                model->setPageSize(rows);
                model->refresh();
            }
        }
        m_dbGrid->AutoColumnWidth = m_autoWidthCheck->isChecked();
        const IniFile layouts(ColWidthIniPath());
        IniFile labelIni(labels);
        for (int position = 0; position < m_cols.size(); ++position) {
            const TCol& c = m_cols[position];
            // Columns are found by field name; ToColIdx answers columnCount for an unknown name,
            // and that column is skipped.
            const int col = m_dbGrid->ToColIdx(c.FieldName);
            if (col >= m_dbGrid->columnCount())
                continue;
            // A changed title also goes into the user label file, under the design index the
            // layout file holds; without that index the new title is set on the grid only.
            if (c.Caption != m_dbGrid->columnTitle(col)) {
                m_dbGrid->setColumnTitle(col, c.Caption);
                const QString indexKey = m_dbGrid->objectName() + u'.' + c.FieldName + QStringLiteral(".OriginalIndex");
                if (layouts.valueExists(section, indexKey))
                    labelIni.writeString(section,
                                         m_dbGrid->objectName() + QStringLiteral(".Columns[%1].Title.Caption")
                                             .arg(layouts.readInteger(section, indexKey, col)),
                                         c.Caption);
            }
            // A hidden column is set to -1; a visible one gets at least width 1, so a width of 0
            // still shows.
            m_dbGrid->setColumnWidthOrHidden(col, c.Visible ? std::max(1, c.Width) : -1);
            m_dbGrid->setTitleAlignment(col, layout::AlignmentFromNumber(c.TitleAlign));
            m_dbGrid->setTitleFont(col, c.TitleFont);
            m_dbGrid->setColumnAlignment(col, layout::AlignmentFromNumber(c.DataAlign));
            m_dbGrid->setColumnFont(col, c.DataFont);
            // Positions are applied 0, 1, 2 in turn; the columns already placed hold the positions
            // before this one, so each move takes its column from at or after its target and
            // leaves them where they are.
            m_dbGrid->moveToPosition(col, position);
        }
        // The label file is saved and the string tables reloaded even when no title changed.
        labelIni.save();
        ReloadStringTables();
    }

    if (m_stringGrid) {
        m_stringGrid->setDefaultRowHeight(m_rowHeightSpin->value());
        m_stringGrid->setAutoColumnWidth(m_autoWidthCheck->isChecked());
        QStringList titles;
        bool titleChanged = false;
        // A copy sorted back by SourceIndex, since the comma text lists titles in the grid's own
        // column order; the list's order does not reorder a string grid's columns, each entry is
        // written to its own source index.
        QList<TCol> bySource = m_cols;
        std::sort(bySource.begin(), bySource.end(), [](const TCol& a, const TCol& b) { return a.SourceIndex < b.SourceIndex; });
        for (const TCol& c : bySource) {
            titles.append(c.Caption);
            TImpColumn& column = m_stringGrid->column(c.SourceIndex);
            titleChanged = titleChanged || column.Title.Caption != c.Caption;
            column.Title.Caption = c.Caption;
            column.Title.Alignment = layout::AlignmentFromNumber(c.TitleAlign);
            column.Title.Font = c.TitleFont;
            column.Alignment = layout::AlignmentFromNumber(c.DataAlign);
            column.Font = c.DataFont;
            m_stringGrid->columnChanged(c.SourceIndex);
            m_stringGrid->setColWidth(c.SourceIndex, c.Visible ? std::max(1, c.Width) : -1);
        }
        if (titleChanged && !m_stringGrid->SGColumnCommaTextIdent.isEmpty()) {
            // Every title but the last in quotes, then the last one as it is.
            QString joined;
            // Example: the titles A, B, C are joined as "A","B",C.
            for (int i = 0; i < titles.size(); ++i)
                joined += i + 1 < titles.size() ? u'"' + titles[i] + QStringLiteral("\",") : titles[i];
            // Written only when a title changed and the grid names a key for its titles.
            IniWriteStringIfChanged(labels, QStringLiteral("strings"), m_stringGrid->SGColumnCommaTextIdent, joined);
            ReloadStringTables();
        }
    }

    // Short cuts the user changed are remembered with the window.
    for (int row = 0; row < m_shortCutGrid->rowCount() && row < m_actions.size(); ++row) {
        // Grid rows and m_actions line up by index, as loadActions filled them; an emptied key
        // cell clears the short cut, and only changed rows are set and flagged. This runs for
        // every target kind.
        QAction* action = m_actions[row];
        const QString wanted = m_shortCutGrid->item(row, 1) ? m_shortCutGrid->item(row, 1)->text() : QString();
        if (wanted != action->shortcut().toString(QKeySequence::PortableText)) {
            action->setShortcut(QKeySequence(wanted, QKeySequence::PortableText));
            action->setProperty("shortcutChangedByUser", true);
        }
    }
}

void TFrmColumnProperty::EditGrid(QWidget* grid)
{
    // The dialog lives on the stack, parented to the grid's window; the widget's kind is tried as
    // database grid, string grid, then flow panel, and any other widget returns without showing
    // anything.
    TFrmColumnProperty dialog(grid->window());
    if (auto* db = qobject_cast<TDBGridH*>(grid))
        dialog.SetDBGrid(db);
    else if (auto* sg = qobject_cast<TImpStringgrid*>(grid))
        dialog.SetImpStringGrid(sg);
    else if (layout::IsFlowPanel(grid))
        dialog.SetFlowPanel(grid);
    else
        return;
    // Changes are applied only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        dialog.ApplyChanges();
}
