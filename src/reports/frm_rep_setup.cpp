/*
 * Manages one section's report templates in a modal dialog: a list with the standard template
 * first and the user templates after it, buttons plus a matching pop-up menu to work on the
 * selected row, and a check box that stores the selected description as the default. Each row
 * keeps its template file path in column 0's user data and its standard flag in column 1's;
 * descriptions are the key both for the stored default and for selecting rows. File operations
 * return a result whose status decides whether the list changes, and renumber() follows each
 * change to refresh row numbers and the default mark.
 */
#include "reports/frm_rep_setup.h"

#include "core/report_files.h"
#include "core/texts.h"
#include "reports/template_files.h"
#include "shell/ui_dialogs.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const QString kFilter = QStringLiteral("Report File(*.fr3)");

// A function-local static exists on first use; when a hook is set, ShowReportSetup hands it the
// dialog instead of calling exec().
std::function<void(TFrmRepSetup&)>& setupHook()
{
    static std::function<void(TFrmRepSetup&)> hook;
    return hook;
}

void inform(const QString& text, QWidget* parent)
{
    ui::Message(MessageKind::Information, InformationTitle(), text, parent);
}

// A sheet of paper with printed lines; the default template's sheet carries a green check mark.
QIcon templateIcon(bool isDefault)
{
    // Drawn at 32 by 32 and shown at the list's 20 by 20 icon size.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x60, 0x70), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 3.5, 19, 25));
    p.setPen(QPen(QColor(0x8a, 0x96, 0xa8), 1.5));
    // Four rules, at y 9, 13, 17 and 21; 25 is past the limit.
    for (int y = 9; y <= 23; y += 4)
        p.drawLine(QPointF(10, y), QPointF(22, y));
    if (isDefault) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2e, 0x9d, 0x3a));
        // The badge covers the sheet's lower right corner, from 15 to 31 on both axes.
        p.drawEllipse(QRectF(15, 15, 16, 16));
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath check;
        check.moveTo(18.5, 23);
        check.lineTo(21.8, 26.2);
        check.lineTo(27.5, 19.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(check);
    }
    return QIcon(pm);
}

QString plainCaption(const QString& text)
{
    QString t = text;
    // Drops every ampersand so a mnemonic caption reads plainly as a file dialog title: "&Import"
    // becomes "Import".
    t.remove(u'&');
    return t;
}

}  // namespace

TFrmRepSetup::TFrmRepSetup(QWidget* parent, const QString& section, OutputFunction output, const QString& defaultKey)
    : TBaseModalForm(parent), section_(section), defaultKey_(defaultKey.isEmpty() ? section : defaultKey),
      output_(std::move(output))
{
    setWindowTitle(QStringLiteral("报表管理"));

    ListView1 = new QTreeWidget(clientArea());
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("报表说明")});
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setIconSize(QSize(20, 20));
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->header()->setStretchLastSection(true);
    ListView1->header()->setSectionsMovable(false);
    ListView1->setColumnWidth(0, 70);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, clientArea());
        b->setObjectName(QLatin1String(name));
        // Keeps a focused button from becoming the one Return presses.
        b->setAutoDefault(false);
        return b;
    };
    btnDesign = button("btnDesign", QStringLiteral("设计(&I)"));
    btnPrint = button("btnPrint", QStringLiteral("打印(&P)"));
    btnPreview = button("btnPreview", QStringLiteral("预览(&V)"));
    btnRename = button("btnRename", QStringLiteral("修改说明"));
    btnDelete = button("btnDelete", QStringLiteral("删除报表"));
    btnCopy = button("btnCopy", QStringLiteral("复制报表"));
    btnImport = button("btnImport", QStringLiteral("导入报表"));
    btnExport = button("btnExport", QStringLiteral("导出报表"));
    chkAsDefault = new QCheckBox(QStringLiteral("固定使用当前报表模板"), clientArea());
    chkAsDefault->setObjectName(QStringLiteral("chkAsDefault"));

    // The list's pop-up menu offers the buttons' work.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each menu action clicks its button, so menu and button run the same slot.
    const struct {
        const char* name;
        QPushButton* button;
    } entries[] = {{"MenuDesign", btnDesign}, {"MenuPrint", btnPrint},   {"MenuPreview", btnPreview},
                   {"MenuRename", btnRename}, {"MenuDelete", btnDelete}, {"MenuCopy", btnCopy},
                   {"MenuImport", btnImport}, {"MenuExport", btnExport}};
    for (const auto& e : entries) {
        // Separators before rename and import mirror the gaps in the button column.
        if (e.button == btnRename || e.button == btnImport)
            PopupMenu1->addSeparator();
        QAction* a = PopupMenu1->addAction(e.button->text());
        a->setObjectName(QLatin1String(e.name));
        connect(a, &QAction::triggered, e.button, &QPushButton::click);
    }

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    for (QPushButton* b : {btnDesign, btnPrint, btnPreview})
        buttons->addWidget(b);
    buttons->addSpacing(10);
    for (QPushButton* b : {btnRename, btnDelete, btnCopy})
        buttons->addWidget(b);
    buttons->addSpacing(10);
    for (QPushButton* b : {btnImport, btnExport})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(ListView1, 1);
    listColumn->addWidget(chkAsDefault);
    auto* row = new QHBoxLayout(clientArea());
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(listColumn, 1);
    row->addLayout(buttons);

    connect(btnDesign, &QPushButton::clicked, this, &TFrmRepSetup::Design);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmRepSetup::Print);
    connect(btnPreview, &QPushButton::clicked, this, &TFrmRepSetup::Preview);
    connect(btnRename, &QPushButton::clicked, this, &TFrmRepSetup::RenameReport);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmRepSetup::DeleteReport);
    connect(btnCopy, &QPushButton::clicked, this, &TFrmRepSetup::CopyReport);
    connect(btnImport, &QPushButton::clicked, this, &TFrmRepSetup::ImportReport);
    connect(btnExport, &QPushButton::clicked, this, &TFrmRepSetup::ExportReport);
    // The clicked row is made current and selected first, so Preview works on it.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item) {
            ListView1->setCurrentItem(item);
            item->setSelected(true);
        }
        Preview();
    });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });

    resize(520, 340);
    FormCreate();
    // Translated captions reach the pop-up entries too.
    for (const auto& e : entries)
        if (QAction* a = PopupMenu1->findChild<QAction*>(QLatin1String(e.name)))
            a->setText(e.button->text());
    // The list is filled only after every widget exists and the captions are final.
    fill();
}

void TFrmRepSetup::fill()
{
    ListView1->clear();
    // The standard template always comes first and carries the standard flag.
    addEntry(TextByKey(QStringLiteral("standartReport")), StandardTemplatePath(section_), true);
    for (const QString& name : UserTemplateNames(section_))
        addEntry(name, UserTemplatePath(section_, name), false);
    renumber();
    const QString chosen = ReadDefaultReport(defaultKey_);
    // A stored description that no row has leaves nothing selected.
    if (!chosen.isEmpty())
        selectDescription(chosen);
}

void TFrmRepSetup::addEntry(const QString& description, const QString& file, bool standard)
{
    auto* item = new QTreeWidgetItem(ListView1);
    item->setText(1, description);
    item->setData(0, Qt::UserRole, file);
    item->setData(1, Qt::UserRole, standard);
}

void TFrmRepSetup::renumber()
{
    const QString chosen = ReadDefaultReport(defaultKey_);
    // The icons are built once, on the first call, and shared by every row.
    static const QIcon normal = templateIcon(false);
    static const QIcon marked = templateIcon(true);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        // Two-digit zero-padded numbers: the third row shows "03", the hundredth "100".
        item->setText(0, QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        // Every row whose description equals the stored default gets the check mark, duplicates
        // included.
        item->setIcon(0, item->text(1) == chosen ? marked : normal);
    }
}

QStringList TFrmRepSetup::descriptions() const
{
    QStringList out;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        out.append(ListView1->topLevelItem(i)->text(1));
    return out;
}

QString TFrmRepSetup::templateFileOf(int index) const
{
    const QTreeWidgetItem* item = ListView1->topLevelItem(index);
    // An index out of range gives no item and so an empty path.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

bool TFrmRepSetup::selectDescription(const QString& description)
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1->topLevelItem(i);
        if (item->text(1) == description) {
            ListView1->setCurrentItem(item);
            item->setSelected(true);
            return true;
        }
    }
    return false;
}

QTreeWidgetItem* TFrmRepSetup::selected() const
{
    const QList<QTreeWidgetItem*> items = ListView1->selectedItems();
    // With single selection the first selected item is the only one.
    return items.isEmpty() ? nullptr : items.first();
}

QTreeWidgetItem* TFrmRepSetup::selectedOrSay()
{
    QTreeWidgetItem* item = selected();
    if (!item)
        inform(TextByKey(QStringLiteral("plsselreport")), this);
    return item;
}

QTreeWidgetItem* TFrmRepSetup::selectedUserTemplate()
{
    QTreeWidgetItem* item = selectedOrSay();
    // The standard template cannot be renamed or deleted; both refusals show the same message.
    if (item && isStandard(item)) {
        inform(TextByKey(QStringLiteral("standreportcannotdel")), this);
        return nullptr;
    }
    return item;
}

bool TFrmRepSetup::isStandard(const QTreeWidgetItem* item) const
{
    return item && item->data(1, Qt::UserRole).toBool();
}

void TFrmRepSetup::output(int mode)
{
    QTreeWidgetItem* item = selectedOrSay();
    if (!item)
        return;
    // Without an output function a valid selection does nothing further.
    if (output_)
        output_(mode, item->data(0, Qt::UserRole).toString());
}

bool TFrmRepSetup::askName(QString* name)
{
    // The name passed in is the suggested text and receives the answer; Cancel returns false.
    if (!InputQueryBox(TextByKey(QStringLiteral("inputrepname")), TextByKey(QStringLiteral("inputrepnamedesc")), name))
        return false;
    *name = name->trimmed();
    if (!IsValidTemplateName(*name)) {
        inform(TextByKey(QStringLiteral("invalidrepname")), this);
        return false;
    }
    return true;
}

bool TFrmRepSetup::shown(const reports::TemplateFileResult& result)
{
    using Status = reports::TemplateFileResult::Status;
    switch (result.status) {
    // Done is the only status that lets the caller change the list; other statuses show an
    // information or an error box.
    case Status::Done:
        return true;
    case Status::NameTaken:
        // Nothing was touched; the list already shows the template of that name.
        return false;
    case Status::InvalidName:
    case Status::NotATemplate:
        inform(result.error, this);
        return false;
    case Status::Failed:
        ui::Message(MessageKind::Error, ErrorTitle(), result.error, this);
        return false;
    }
    // A status value outside the switch counts as failure.
    return false;
}

bool TFrmRepSetup::listAdded(const reports::TemplateFileResult& result, const QString& name)
{
    if (!shown(result))
        return false;
    // The new row goes to the end, is numbered, then selected; with duplicate descriptions the
    // first match is selected.
    addEntry(name, result.file, false);
    renumber();
    selectDescription(name);
    return true;
}

void TFrmRepSetup::CopyReport()
{
    QTreeWidgetItem* item = selectedOrSay();
    if (!item)
        return;
    // The suggested name is the copy text, a space and the source's description.
    QString name = TextByKey(QStringLiteral("copy")) + u' ' + item->text(1);
    if (!askName(&name))
        return;
    // Copying works from the standard template too, since only a selection is required.
    listAdded(reports::copyToUserTemplates(section_, item->data(0, Qt::UserRole).toString(), name), name);
}

void TFrmRepSetup::RenameReport()
{
    QTreeWidgetItem* item = selectedUserTemplate();
    if (!item)
        return;
    const QString oldName = item->text(1);
    QString name = oldName;
    // Cancel or an unchanged name leaves the file and the list alone.
    if (!askName(&name) || name == oldName)
        return;
    const reports::TemplateFileResult renamed =
        reports::renameUserTemplate(section_, defaultKey_, item->data(0, Qt::UserRole).toString(), oldName, name);
    if (!shown(renamed))
        return;
    item->setText(1, name);
    // The row takes the file path the result reports, as the file may move with the new name.
    item->setData(0, Qt::UserRole, renamed.file);
    renumber();
}

void TFrmRepSetup::DeleteReport()
{
    QTreeWidgetItem* item = selectedUserTemplate();
    if (!item)
        return;
    // Answering no stops before any file is touched.
    if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    if (!shown(reports::deleteUserTemplate(item->data(0, Qt::UserRole).toString())))
        return;
    // Deleting a tree item removes it from the list.
    delete item;
    renumber();
}

void TFrmRepSetup::ImportReport()
{
    const QString file = ui::OpenFileName(plainCaption(btnImport->text()), QString(), kFilter, this);
    if (file.isEmpty())
        return;
    // The list entry is named from the file name.
    listAdded(reports::importUserTemplate(section_, file), TemplateNameOfFile(file));
}

void TFrmRepSetup::ExportReport()
{
    QTreeWidgetItem* item = selectedOrSay();
    if (!item)
        return;
    const QString source = item->data(0, Qt::UserRole).toString();
    // The current template's path is offered as the suggested target.
    const QString target = ui::SaveFileName(plainCaption(btnExport->text()), source, kFilter, this);
    if (target.isEmpty())
        return;
    // Export leaves the list as it is; only the outcome is shown.
    shown(reports::exportTemplate(source, target));
}

void TFrmRepSetup::accept()
{
    QTreeWidgetItem* item = selected();
    // An action from 0 to 2 is passed to output() as its mode, so OK then needs a selection and
    // runs that output before closing; other values only close.
    if (FAction >= 0 && FAction <= 2) {
        if (!selectedOrSay())
            return;
        output(FAction);
    }
    // The default is written only when the box is checked and a row was selected.
    if (item && chkAsDefault->isChecked())
        WriteDefaultReport(defaultKey_, item->text(1));
    TBaseModalForm::accept();
}

void ShowReportSetup(QWidget* parent, const QString& section, const TFrmRepSetup::OutputFunction& output, int action,
                     const QString& defaultKey)
{
    // The dialog lives on the stack, so a hook may use it only until it returns.
    TFrmRepSetup dialog(parent, section, output, defaultKey);
    dialog.FAction = action;
    if (setupHook())
        setupHook()(dialog);
    else
        dialog.exec();
}

void SetReportSetupHook(std::function<void(TFrmRepSetup&)> hook)
{
    setupHook() = std::move(hook);
}

QString ChosenReportTemplate(const QMenu* menu, const QString& section)
{
    // Counts menu actions named StdReport or starting with CustmizeReport; the first checked one
    // gives 0 for the standard entry, or its 1-based place among the user entries. With StdReport,
    // then two user actions where the second is checked, userTemplates is 2 and checked is 2. A
    // null menu or nothing checked leaves checked at -1 and the caption empty.
    int userTemplates = 0;
    int checked = -1;
    QString caption;
    if (menu) {
        for (const QAction* a : menu->actions()) {
            const QString name = a->objectName();
            const bool standard = name == QLatin1String("StdReport");
            const bool user = name.startsWith(QLatin1String("CustmizeReport"));
            if (!standard && !user)
                continue;
            if (user)
                ++userTemplates;
            if (a->isChecked() && checked < 0) {
                checked = standard ? 0 : userTemplates;
                caption = a->text();
            }
        }
    }
    return ChooseReportTemplate(section, userTemplates, checked, caption);
}
