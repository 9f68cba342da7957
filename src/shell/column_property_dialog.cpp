#include "shell/column_property_dialog.h"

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
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace {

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
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* form = qobject_cast<TBaseForm*>(p))
            return form;
    return nullptr;
}


}  // namespace

TFrmColumnProperty::TFrmColumnProperty(QWidget* parent) : TBaseModalForm(parent)
{
    setWindowTitle(QStringLiteral("界面设置"));
    setProperty("helpContext", 9);
    auto* box = new QVBoxLayout(clientArea());
    box->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(clientArea());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    box->addWidget(PageControl1);

    // Page "layout": the grid group and the panel group.
    auto* layoutPage = new QWidget;
    layoutPage->setObjectName(QStringLiteral("TabSheet1"));
    auto* pageBox = new QVBoxLayout(layoutPage);
    gbGrid = new QGroupBox(QStringLiteral("表格布局"), layoutPage);
    gbGrid->setObjectName(QStringLiteral("gbGrid"));
    auto* gridBox = new QHBoxLayout(gbGrid);
    auto* listBox = new QVBoxLayout;
    lbColumns = new QListWidget(gbGrid);
    lbColumns->setObjectName(QStringLiteral("lbColumns"));
    listBox->addWidget(lbColumns);
    auto* moves = new QHBoxLayout;
    QPushButton* up = button(gbGrid, "btnUp", QStringLiteral("▲"));
    QPushButton* down = button(gbGrid, "btnDown", QStringLiteral("▼"));
    moves->addWidget(up);
    moves->addWidget(down);
    listBox->addLayout(moves);
    gridBox->addLayout(listBox, 1);

    auto* form = new QFormLayout;
    edtCaption = new QLineEdit(gbGrid);
    edtCaption->setObjectName(QStringLiteral("edtCaption"));
    QPushButton* restore = button(gbGrid, "btnRestore", QStringLiteral("恢复默认"));
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(edtCaption, 1);
    captionRow->addWidget(restore);
    form->addRow(label(gbGrid, "lblCaption", QStringLiteral("栏位标题")), captionRow);
    seWidth = new QSpinBox(gbGrid);
    seWidth->setObjectName(QStringLiteral("seWidth"));
    seWidth->setRange(0, 1000);
    form->addRow(label(gbGrid, "lblWidth", QStringLiteral("栏位宽度")), seWidth);
    const QStringList alignments = {QStringLiteral("左对齐"), QStringLiteral("右对齐"), QStringLiteral("居中对齐")};
    cbTitleAlign = new QComboBox(gbGrid);
    cbTitleAlign->setObjectName(QStringLiteral("cbTitleAlign"));
    cbTitleAlign->addItems(alignments);
    form->addRow(label(gbGrid, "lblTitleAlign", QStringLiteral("栏位标题对齐")), cbTitleAlign);
    cbDataAlign = new QComboBox(gbGrid);
    cbDataAlign->setObjectName(QStringLiteral("cbDataAlign"));
    cbDataAlign->addItems(alignments);
    form->addRow(label(gbGrid, "lblDataAlign", QStringLiteral("数据对齐")), cbDataAlign);
    auto* fonts = new QGridLayout;
    QPushButton* titleFont = button(gbGrid, "btnTitleFont", QStringLiteral("标题字体"));
    QPushButton* dataFont = button(gbGrid, "btnDataFont", QStringLiteral("数据字体"));
    QPushButton* allTitleFont = button(gbGrid, "btnAllTitleFont", QStringLiteral("全部标题字体"));
    QPushButton* allDataFont = button(gbGrid, "btnAllDataFont", QStringLiteral("全部数据字体"));
    fonts->addWidget(titleFont, 0, 0);
    fonts->addWidget(dataFont, 0, 1);
    fonts->addWidget(allTitleFont, 1, 0);
    fonts->addWidget(allDataFont, 1, 1);
    form->addRow(fonts);
    cbAutoWidth = new QCheckBox(QStringLiteral("自适应宽度"), gbGrid);
    cbAutoWidth->setObjectName(QStringLiteral("cbAutoWidth"));
    form->addRow(cbAutoWidth);
    cbPaging = new QCheckBox(QStringLiteral("分页提取数据，每页："), gbGrid);
    cbPaging->setObjectName(QStringLiteral("cbPaging"));
    sePageRows = new QSpinBox(gbGrid);
    sePageRows->setObjectName(QStringLiteral("sePageRows"));
    sePageRows->setRange(1, 100000);
    sePageRows->setValue(100);
    form->addRow(cbPaging, sePageRows);
    seRowHeight = new QSpinBox(gbGrid);
    seRowHeight->setObjectName(QStringLiteral("seRowHeight"));
    seRowHeight->setRange(10, 200);
    form->addRow(label(gbGrid, "lblRowHeight", QStringLiteral("行高")), seRowHeight);
    gridBox->addLayout(form, 2);
    pageBox->addWidget(gbGrid);

    gbPanels = new QGroupBox(QStringLiteral("界面布局"), layoutPage);
    gbPanels->setObjectName(QStringLiteral("gbPanels"));
    auto* panelBox = new QHBoxLayout(gbPanels);
    lbPanels = new QListWidget(gbPanels);
    lbPanels->setObjectName(QStringLiteral("lbPanels"));
    panelBox->addWidget(lbPanels, 1);
    auto* panelMoves = new QVBoxLayout;
    QPushButton* panelUp = button(gbPanels, "btnPanelUp", QStringLiteral("▲"));
    QPushButton* panelDown = button(gbPanels, "btnPanelDown", QStringLiteral("▼"));
    panelMoves->addWidget(panelUp);
    panelMoves->addWidget(panelDown);
    panelMoves->addStretch(1);
    panelBox->addLayout(panelMoves);
    pageBox->addWidget(gbPanels);
    PageControl1->addTab(layoutPage, QStringLiteral("布局"));

    // Page "short cuts".
    auto* keysPage = new QWidget;
    keysPage->setObjectName(QStringLiteral("TabSheet2"));
    auto* keysBox = new QVBoxLayout(keysPage);
    sgShortCuts = new QTableWidget(0, 2, keysPage);
    sgShortCuts->setObjectName(QStringLiteral("sgShortCuts"));
    sgShortCuts->setHorizontalHeaderLabels({TextByKey(QStringLiteral("ShortCutAction")), TextByKey(QStringLiteral("ShortCutKey"))});
    sgShortCuts->horizontalHeader()->setStretchLastSection(true);
    keysBox->addWidget(sgShortCuts);
    PageControl1->addTab(keysPage, QStringLiteral("快捷键"));

    gbGrid->hide();
    gbPanels->hide();
    resize(640, 460);

    connect(lbColumns, &QListWidget::currentRowChanged, this, [this](int row) {
        if (currentColumn_ >= 0)
            storeColumn(currentColumn_);
        loadColumn(row);
    });
    connect(lbColumns, &QListWidget::itemChanged, this, [this] {
        if (!loading_)
            markDirty();
    });
    connect(lbPanels, &QListWidget::itemChanged, this, [this] {
        if (!loading_)
            markDirty();
    });
    for (QWidget* w : std::initializer_list<QWidget*>{edtCaption, seWidth, cbTitleAlign, cbDataAlign, cbAutoWidth,
                                                      cbPaging, sePageRows, seRowHeight}) {
        if (auto* e = qobject_cast<QLineEdit*>(w))
            connect(e, &QLineEdit::textEdited, this, [this] { markDirty(); });
        else if (auto* s = qobject_cast<QSpinBox*>(w))
            connect(s, &QSpinBox::valueChanged, this, [this] { if (!loading_) markDirty(); });
        else if (auto* c = qobject_cast<QComboBox*>(w))
            connect(c, &QComboBox::currentIndexChanged, this, [this] { if (!loading_) markDirty(); });
        else if (auto* b = qobject_cast<QCheckBox*>(w))
            connect(b, &QCheckBox::toggled, this, [this] { if (!loading_) markDirty(); });
    }
    connect(sgShortCuts, &QTableWidget::itemChanged, this, [this] { if (!loading_) markDirty(); });
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(lbColumns, -1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(lbColumns, 1); });
    connect(panelUp, &QPushButton::clicked, this, [this] { moveCurrent(lbPanels, -1); });
    connect(panelDown, &QPushButton::clicked, this, [this] { moveCurrent(lbPanels, 1); });
    connect(restore, &QPushButton::clicked, this, [this] {
        if (currentColumn_ < 0)
            return;
        edtCaption->setText(cols_[currentColumn_].DesignCaption);
        markDirty();
    });
    auto chooseFont = [this](bool title, bool all) {
        if (currentColumn_ < 0)
            return;
        storeColumn(currentColumn_);
        TCol& c = cols_[currentColumn_];
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, title ? c.TitleFont : c.DataFont, this);
        if (!ok)
            return;
        for (TCol& col : cols_)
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

void TFrmColumnProperty::moveCurrent(QListWidget* list, int step)
{
    const int row = list->currentRow();
    const int target = row + step;
    if (row < 0 || target < 0 || target >= list->count())
        return;
    if (list == lbColumns) {
        storeColumn(currentColumn_);
        cols_.swapItemsAt(row, target);
        currentColumn_ = -1;
    }
    loading_ = true;
    QListWidgetItem* item = list->takeItem(row);
    list->insertItem(target, item);
    loading_ = false;
    list->setCurrentRow(target);
    markDirty();
}

void TFrmColumnProperty::loadColumn(int row)
{
    currentColumn_ = row;
    if (row < 0 || row >= cols_.size())
        return;
    loading_ = true;
    const TCol& c = cols_[row];
    edtCaption->setText(c.Caption);
    seWidth->setValue(c.Width);
    cbTitleAlign->setCurrentIndex(c.TitleAlign);
    cbDataAlign->setCurrentIndex(c.DataAlign);
    loading_ = false;
}

void TFrmColumnProperty::storeColumn(int row)
{
    if (row < 0 || row >= cols_.size())
        return;
    TCol& c = cols_[row];
    c.Caption = edtCaption->text();
    c.Width = seWidth->value();
    c.TitleAlign = cbTitleAlign->currentIndex();
    c.DataAlign = cbDataAlign->currentIndex();
    loading_ = true;
    lbColumns->item(row)->setText(c.Caption);
    loading_ = false;
}

void TFrmColumnProperty::SetDBGrid(TDBGridH* grid)
{
    dbGrid_ = grid;
    gbGrid->show();
    seRowHeight->setEnabled(false);
    TBaseForm* form = formOf(grid);
    const QString section = form ? form->Section() : QString();
    const FormSectionTexts design = LangFormSection(section);
    const IniFile layouts(ColWidthIniPath());
    QList<int> order;
    for (int i = 0; i < grid->columnCount(); ++i)
        order.append(i);
    std::sort(order.begin(), order.end(), [grid](int a, int b) { return grid->visualPosition(a) < grid->visualPosition(b); });
    for (int i : order) {
        TCol c;
        c.FieldName = grid->fieldName(i);
        c.Caption = grid->columnTitle(i);
        const int original = layouts.readInteger(section, grid->objectName() + u'.' + c.FieldName + QStringLiteral(".OriginalIndex"), i);
        c.DesignCaption = design.language.value(
            QStringLiteral("%1.columns[%2].title.caption").arg(grid->objectName().toLower()).arg(original), grid->fieldName(i));
        const int width = grid->columnWidthOrHidden(i);
        c.Visible = width > 0;
        c.Width = width > 0 ? width : 64;
        c.TitleAlign = layout::AlignmentNumber(grid->titleAlignment(i));
        c.DataAlign = layout::AlignmentNumber(grid->columnAlignment(i));
        c.TitleFont = grid->titleFont(i);
        c.DataFont = grid->columnFont(i);
        c.SourceIndex = i;
        cols_.append(c);
    }
    loading_ = true;
    cbAutoWidth->setChecked(grid->AutoColumnWidth);
    const int pageSize = grid->queryModel() ? grid->queryModel()->pageSize() : 0;
    cbPaging->setChecked(pageSize > 0);
    sePageRows->setValue(pageSize > 0 ? pageSize : 100);
    for (const TCol& c : cols_) {
        auto* item = new QListWidgetItem(c.Caption, lbColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.Visible ? Qt::Checked : Qt::Unchecked);
    }
    loading_ = false;
    if (form)
        loadActions(form);
    lbColumns->setCurrentRow(0);
}

void TFrmColumnProperty::SetImpStringGrid(TImpStringgrid* grid)
{
    stringGrid_ = grid;
    gbGrid->show();
    cbPaging->setEnabled(false);
    sePageRows->setEnabled(false);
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
        cols_.append(c);
    }
    loading_ = true;
    cbAutoWidth->setChecked(grid->autoColumnWidth());
    seRowHeight->setValue(std::max(10, grid->defaultRowHeight()));
    for (const TCol& c : cols_) {
        auto* item = new QListWidgetItem(c.Caption, lbColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.Visible ? Qt::Checked : Qt::Unchecked);
    }
    loading_ = false;
    if (TBaseForm* form = formOf(grid))
        loadActions(form);
    lbColumns->setCurrentRow(0);
}

void TFrmColumnProperty::SetFlowPanel(QWidget* flowPanel)
{
    flowPanel_ = flowPanel;
    gbPanels->show();
    loading_ = true;
    if (auto* box = qobject_cast<QBoxLayout*>(flowPanel->layout())) {
        for (int i = 0; i < box->count(); ++i) {
            QWidget* panel = box->itemAt(i)->widget();
            if (!panel || panel->objectName().isEmpty())
                continue;
            auto* item = new QListWidgetItem(panel->objectName(), lbPanels);
            item->setData(Qt::UserRole, panel->objectName());
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(panel->isHidden() ? Qt::Unchecked : Qt::Checked);
        }
    }
    loading_ = false;
}

void TFrmColumnProperty::loadActions(QWidget* form)
{
    loading_ = true;
    for (QAction* action : form->findChildren<QAction*>()) {
        if (action->objectName().isEmpty() || action->text().isEmpty() || action->isSeparator())
            continue;
        actions_.append(action);
        const int row = sgShortCuts->rowCount();
        sgShortCuts->insertRow(row);
        auto* name = new QTableWidgetItem(QString(action->text()).remove(u'&'));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        sgShortCuts->setItem(row, 0, name);
        sgShortCuts->setItem(row, 1, new QTableWidgetItem(action->shortcut().toString(QKeySequence::PortableText)));
    }
    loading_ = false;
}

void TFrmColumnProperty::ApplyChanges()
{
    storeColumn(currentColumn_);
    if (!dirty_)
        return;
    const QString labels = EnsureUserLabelFile();
    TBaseForm* form = formOf(dbGrid_ ? static_cast<QWidget*>(dbGrid_)
                                     : stringGrid_ ? static_cast<QWidget*>(stringGrid_) : flowPanel_);
    const QString section = form ? form->Section() : QString();
    for (int i = 0; i < cols_.size(); ++i)
        cols_[i].Visible = lbColumns->item(i)->checkState() == Qt::Checked;

    if (flowPanel_) {
        if (auto* box = qobject_cast<QBoxLayout*>(flowPanel_->layout())) {
            for (int i = 0; i < lbPanels->count(); ++i) {
                auto* panel = flowPanel_->findChild<QWidget*>(lbPanels->item(i)->data(Qt::UserRole).toString());
                if (!panel)
                    continue;
                if (!panel->property("keepVisibility").toBool())
                    panel->setVisible(lbPanels->item(i)->checkState() == Qt::Checked);
                box->removeWidget(panel);
                box->insertWidget(i, panel);
            }
        }
    }

    if (dbGrid_) {
        if (PagedQueryModel* model = dbGrid_->queryModel()) {
            const int rows = cbPaging->isChecked() ? sePageRows->value() : 0;
            if (rows != model->pageSize()) {
                model->setPageSize(rows);
                model->refresh();
            }
        }
        dbGrid_->AutoColumnWidth = cbAutoWidth->isChecked();
        const IniFile layouts(ColWidthIniPath());
        IniFile labelIni(labels);
        for (int position = 0; position < cols_.size(); ++position) {
            const TCol& c = cols_[position];
            const int col = dbGrid_->ToColIdx(c.FieldName);
            if (col >= dbGrid_->columnCount())
                continue;
            if (c.Caption != dbGrid_->columnTitle(col)) {
                dbGrid_->setColumnTitle(col, c.Caption);
                const QString indexKey = dbGrid_->objectName() + u'.' + c.FieldName + QStringLiteral(".OriginalIndex");
                if (layouts.valueExists(section, indexKey))
                    labelIni.writeString(section,
                                         dbGrid_->objectName() + QStringLiteral(".Columns[%1].Title.Caption")
                                             .arg(layouts.readInteger(section, indexKey, col)),
                                         c.Caption);
            }
            dbGrid_->setColumnWidthOrHidden(col, c.Visible ? std::max(1, c.Width) : -1);
            dbGrid_->setTitleAlignment(col, layout::AlignmentFromNumber(c.TitleAlign));
            dbGrid_->setTitleFont(col, c.TitleFont);
            dbGrid_->setColumnAlignment(col, layout::AlignmentFromNumber(c.DataAlign));
            dbGrid_->setColumnFont(col, c.DataFont);
            dbGrid_->moveToPosition(col, position);
        }
        labelIni.save();
        ReloadStringTables();
    }

    if (stringGrid_) {
        stringGrid_->setDefaultRowHeight(seRowHeight->value());
        stringGrid_->setAutoColumnWidth(cbAutoWidth->isChecked());
        QStringList titles;
        bool titleChanged = false;
        QList<TCol> bySource = cols_;
        std::sort(bySource.begin(), bySource.end(), [](const TCol& a, const TCol& b) { return a.SourceIndex < b.SourceIndex; });
        for (const TCol& c : bySource) {
            titles.append(c.Caption);
            TImpColumn& column = stringGrid_->column(c.SourceIndex);
            titleChanged = titleChanged || column.Title.Caption != c.Caption;
            column.Title.Caption = c.Caption;
            column.Title.Alignment = layout::AlignmentFromNumber(c.TitleAlign);
            column.Title.Font = c.TitleFont;
            column.Alignment = layout::AlignmentFromNumber(c.DataAlign);
            column.Font = c.DataFont;
            stringGrid_->columnChanged(c.SourceIndex);
            stringGrid_->setColWidth(c.SourceIndex, c.Visible ? std::max(1, c.Width) : -1);
        }
        if (titleChanged && !stringGrid_->SGColumnCommaTextIdent.isEmpty()) {
            // Every title but the last in quotes, then the last one as it is.
            QString joined;
            for (int i = 0; i < titles.size(); ++i)
                joined += i + 1 < titles.size() ? u'"' + titles[i] + QStringLiteral("\",") : titles[i];
            IniWriteStringIfChanged(labels, QStringLiteral("strings"), stringGrid_->SGColumnCommaTextIdent, joined);
            ReloadStringTables();
        }
    }

    // Short cuts the user changed are remembered with the window.
    for (int row = 0; row < sgShortCuts->rowCount() && row < actions_.size(); ++row) {
        QAction* action = actions_[row];
        const QString wanted = sgShortCuts->item(row, 1) ? sgShortCuts->item(row, 1)->text() : QString();
        if (wanted != action->shortcut().toString(QKeySequence::PortableText)) {
            action->setShortcut(QKeySequence(wanted, QKeySequence::PortableText));
            action->setProperty("shortcutChangedByUser", true);
        }
    }
}

void TFrmColumnProperty::EditGrid(QWidget* grid)
{
    TFrmColumnProperty dialog(grid->window());
    if (auto* db = qobject_cast<TDBGridH*>(grid))
        dialog.SetDBGrid(db);
    else if (auto* sg = qobject_cast<TImpStringgrid*>(grid))
        dialog.SetImpStringGrid(sg);
    else if (layout::IsFlowPanel(grid))
        dialog.SetFlowPanel(grid);
    else
        return;
    if (dialog.exec() == QDialog::Accepted)
        dialog.ApplyChanges();
}
