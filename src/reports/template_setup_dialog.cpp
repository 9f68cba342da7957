/*
 * Builds and runs the report template dialog: a two-column list (number, description) whose items
 * keep the template file in column 0's user data and a standard flag in column 1's, a column of
 * buttons, a pop-up menu whose entries click those buttons, and a default check box. fill() lists
 * the standard template first and then the section's user templates, and renumber() redraws the
 * numbers and the default's mark after every change. File operations go through the reports file
 * functions and their results pass through shown(); print, preview and design hand the selected
 * file to the owner's output function. ShowReportSetup runs the dialog modally unless a test hook
 * is set.
 */
#include "reports/template_setup_dialog.h"

#include "core/help_topics.h"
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

// The hook lives in a function-local static, made on first use; empty means the dialog is shown
// modally.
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
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x60, 0x70), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 3.5, 19, 25));
    p.setPen(QPen(QColor(0x8a, 0x96, 0xa8), 1.5));
    // Draws four lines, at y 9, 13, 17 and 21; the next step, 25, ends the loop.
    for (int y = 9; y <= 23; y += 4)
        p.drawLine(QPointF(10, y), QPointF(22, y));
    if (isDefault) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2e, 0x9d, 0x3a));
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

// Removes the '&' shortcut markers so a button caption can serve as a file dialog title, e.g.
// "Export(&E)" becomes "Export(E)".
QString plainCaption(const QString& text)
{
    QString t = text;
    t.remove(u'&');
    return t;
}

}  // namespace

TFrmRepSetup::TFrmRepSetup(QWidget* parent, const QString& section, OutputFunction output, const QString& defaultKey)
    : TBaseModalForm(parent), m_section(section), m_defaultKey(defaultKey.isEmpty() ? section : defaultKey),
      m_output(std::move(output))
{
    setWindowTitle(QStringLiteral("报表管理"));
    setProperty("helpContext", help_context::ReportLayouts);

    m_templateList = new QTreeWidget(clientArea());
    m_templateList->setObjectName(QStringLiteral("ListView1"));
    m_templateList->setColumnCount(2);
    m_templateList->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("报表说明")});
    m_templateList->setRootIsDecorated(false);
    m_templateList->setUniformRowHeights(true);
    m_templateList->setIconSize(QSize(20, 20));
    m_templateList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_templateList->setAllColumnsShowFocus(true);
    m_templateList->header()->setStretchLastSection(true);
    m_templateList->header()->setSectionsMovable(false);
    m_templateList->setColumnWidth(0, 70);
    m_templateList->setContextMenuPolicy(Qt::CustomContextMenu);

    // Buttons are not auto-default so Enter goes to the dialog's OK rather than to whichever
    // button last had focus.
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, clientArea());
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_designButton = button("btnDesign", QStringLiteral("设计(&I)"));
    m_printButton = button("btnPrint", QStringLiteral("打印(&P)"));
    m_previewButton = button("btnPreview", QStringLiteral("预览(&V)"));
    m_renameButton = button("btnRename", QStringLiteral("修改说明"));
    m_deleteButton = button("btnDelete", QStringLiteral("删除报表"));
    m_copyButton = button("btnCopy", QStringLiteral("复制报表"));
    m_importButton = button("btnImport", QStringLiteral("导入报表"));
    m_exportButton = button("btnExport", QStringLiteral("导出报表"));
    m_asDefaultCheck = new QCheckBox(QStringLiteral("固定使用当前报表模板"), clientArea());
    m_asDefaultCheck->setObjectName(QStringLiteral("chkAsDefault"));

    // The list's pop-up menu offers the buttons' work.
    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    const struct {
        const char* name;
        QPushButton* button;
    } entries[] = {{"MenuDesign", m_designButton}, {"MenuPrint", m_printButton},   {"MenuPreview", m_previewButton},
                   {"MenuRename", m_renameButton}, {"MenuDelete", m_deleteButton}, {"MenuCopy", m_copyButton},
                   {"MenuImport", m_importButton}, {"MenuExport", m_exportButton}};
    // Separators go before Rename and Import, matching the spaced groups of the button column.
    for (const auto& e : entries) {
        if (e.button == m_renameButton || e.button == m_importButton)
            m_popupMenu->addSeparator();
        QAction* a = m_popupMenu->addAction(e.button->text());
        a->setObjectName(QLatin1String(e.name));
        // Triggering an entry clicks its button, so menu and button share one handler, and a
        // disabled button also makes its entry do nothing.
        connect(a, &QAction::triggered, e.button, &QPushButton::click);
    }

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    for (QPushButton* b : {m_designButton, m_printButton, m_previewButton})
        buttons->addWidget(b);
    buttons->addSpacing(10);
    for (QPushButton* b : {m_renameButton, m_deleteButton, m_copyButton})
        buttons->addWidget(b);
    buttons->addSpacing(10);
    for (QPushButton* b : {m_importButton, m_exportButton})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(m_templateList, 1);
    listColumn->addWidget(m_asDefaultCheck);
    auto* row = new QHBoxLayout(clientArea());
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(listColumn, 1);
    row->addLayout(buttons);

    connect(m_designButton, &QPushButton::clicked, this, &TFrmRepSetup::Design);
    connect(m_printButton, &QPushButton::clicked, this, &TFrmRepSetup::Print);
    connect(m_previewButton, &QPushButton::clicked, this, &TFrmRepSetup::Preview);
    connect(m_renameButton, &QPushButton::clicked, this, &TFrmRepSetup::RenameReport);
    connect(m_deleteButton, &QPushButton::clicked, this, &TFrmRepSetup::DeleteReport);
    connect(m_copyButton, &QPushButton::clicked, this, &TFrmRepSetup::CopyReport);
    connect(m_importButton, &QPushButton::clicked, this, &TFrmRepSetup::ImportReport);
    connect(m_exportButton, &QPushButton::clicked, this, &TFrmRepSetup::ExportReport);
    // The double-clicked item is selected first so Preview works on it; with no item, Preview asks
    // the user to select one.
    connect(m_templateList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item) {
            m_templateList->setCurrentItem(item);
            item->setSelected(true);
        }
        Preview();
    });
    // The position arrives in viewport coordinates, hence the viewport's mapToGlobal.
    connect(m_templateList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popupMenu->popup(m_templateList->viewport()->mapToGlobal(at)); });

    resize(520, 340);
    FormCreate();
    // Translated captions reach the pop-up entries too.
    for (const auto& e : entries)
        if (QAction* a = m_popupMenu->findChild<QAction*>(QLatin1String(e.name)))
            a->setText(e.button->text());
    fill();
}

void TFrmRepSetup::fill()
{
    m_templateList->clear();
    // The standard template is always the first entry, flagged true so rename and delete refuse
    // it.
    addEntry(TextByKey(QStringLiteral("standartReport")), StandardTemplatePath(m_section), true);
    for (const QString& name : UserTemplateNames(m_section))
        addEntry(name, UserTemplatePath(m_section, name), false);
    renumber();
    // The stored default is matched by description; with no match nothing is selected at start.
    const QString chosen = ReadDefaultReport(m_defaultKey);
    if (!chosen.isEmpty())
        selectDescription(chosen);
}

void TFrmRepSetup::addEntry(const QString& description, const QString& file, bool standard)
{
    auto* item = new QTreeWidgetItem(m_templateList);
    item->setText(1, description);
    item->setData(0, Qt::UserRole, file);
    item->setData(1, Qt::UserRole, standard);
}

void TFrmRepSetup::renumber()
{
    const QString chosen = ReadDefaultReport(m_defaultKey);
    // Both icons are painted once, on the first renumber, and reused for every entry.
    static const QIcon normal = templateIcon(false);
    static const QIcon marked = templateIcon(true);
    for (int i = 0; i < m_templateList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_templateList->topLevelItem(i);
        // Numbers count from 1 and are padded to two digits, e.g. the third entry shows "03" and
        // the eleventh "11".
        item->setText(0, QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        // The mark goes by description equal to the stored default, read again on each call, so it
        // follows a renamed default.
        item->setIcon(0, item->text(1) == chosen ? marked : normal);
    }
}

QStringList TFrmRepSetup::descriptions() const
{
    QStringList out;
    for (int i = 0; i < m_templateList->topLevelItemCount(); ++i)
        out.append(m_templateList->topLevelItem(i)->text(1));
    return out;
}

QString TFrmRepSetup::templateFileOf(int index) const
{
    const QTreeWidgetItem* item = m_templateList->topLevelItem(index);
    // An index outside the list gives no item and an empty file name.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

bool TFrmRepSetup::selectDescription(const QString& description)
{
    for (int i = 0; i < m_templateList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_templateList->topLevelItem(i);
        if (item->text(1) == description) {
            m_templateList->setCurrentItem(item);
            item->setSelected(true);
            return true;
        }
    }
    return false;
}

QTreeWidgetItem* TFrmRepSetup::selected() const
{
    const QList<QTreeWidgetItem*> items = m_templateList->selectedItems();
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
    // Used by rename and delete; the standard entry is refused with its own message.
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
    // Without an output function the selection is still checked but nothing is run.
    if (m_output)
        m_output(mode, item->data(0, Qt::UserRole).toString());
}

// *name is the prompt's starting text and, on success, the trimmed answer, e.g. "  Sales " comes
// back as "Sales".
bool TFrmRepSetup::askName(QString* name)
{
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
    case Status::Done:
        return true;
    case Status::NameTaken:
        // Nothing was touched; the list already shows the template of that name.
        return false;
    // A bad name or a file that is no template is reported as information, a file-system refusal
    // as an error.
    case Status::InvalidName:
    case Status::NotATemplate:
        inform(result.error, this);
        return false;
    case Status::Failed:
        ui::Message(MessageKind::Error, ErrorTitle(), result.error, this);
        return false;
    }
    // Reached only for a value outside the enum.
    return false;
}

bool TFrmRepSetup::listAdded(const reports::TemplateFileResult& result, const QString& name)
{
    if (!shown(result))
        return false;
    // The new entry is appended at the end of the list, then numbered and selected.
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
    // The proposed name is the "copy" text, a space, and the source entry's description; the
    // standard template may be copied too.
    QString name = TextByKey(QStringLiteral("copy")) + u' ' + item->text(1);
    if (!askName(&name))
        return;
    listAdded(reports::copyToUserTemplates(m_section, item->data(0, Qt::UserRole).toString(), name), name);
}

void TFrmRepSetup::RenameReport()
{
    QTreeWidgetItem* item = selectedUserTemplate();
    if (!item)
        return;
    const QString oldName = item->text(1);
    QString name = oldName;
    // An unchanged name stops here before any file work, since renaming onto itself would be
    // refused as taken.
    if (!askName(&name) || name == oldName)
        return;
    const reports::TemplateFileResult renamed =
        reports::renameUserTemplate(m_section, m_defaultKey, item->data(0, Qt::UserRole).toString(), oldName, name);
    if (!shown(renamed))
        return;
    // The item is updated in place rather than refilling the list, so it stays selected; renumber
    // then moves the default mark if the stored default followed.
    item->setText(1, name);
    item->setData(0, Qt::UserRole, renamed.file);
    renumber();
}

void TFrmRepSetup::DeleteReport()
{
    QTreeWidgetItem* item = selectedUserTemplate();
    if (!item)
        return;
    if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    if (!shown(reports::deleteUserTemplate(item->data(0, Qt::UserRole).toString())))
        return;
    // Deleting the item removes it from the tree; renumber closes the gap in the numbers.
    delete item;
    renumber();
}

void TFrmRepSetup::ImportReport()
{
    const QString file = ui::OpenFileName(plainCaption(m_importButton->text()), QString(), kFilter, this);
    if (file.isEmpty())
        return;
    // The entry's name is derived from the file the same way importUserTemplate derives it, so it
    // matches the copied file.
    listAdded(reports::importUserTemplate(m_section, file), TemplateNameOfFile(file));
}

void TFrmRepSetup::ExportReport()
{
    QTreeWidgetItem* item = selectedOrSay();
    if (!item)
        return;
    const QString source = item->data(0, Qt::UserRole).toString();
    // The selected template's own path is offered as the starting suggestion.
    const QString target = ui::SaveFileName(plainCaption(m_exportButton->text()), source, kFilter, this);
    if (target.isEmpty())
        return;
    // Nothing in the list changes on success, since the exported copy lies outside the user
    // templates.
    shown(reports::exportTemplate(source, target));
}

void TFrmRepSetup::accept()
{
    // The selection is read before the action runs; actions 0 to 2 need one, and without it the
    // dialog stays open after saying so.
    QTreeWidgetItem* item = selected();
    if (m_action >= 0 && m_action <= 2) {
        if (!selectedOrSay())
            return;
        output(m_action);
    }
    // The default is stored only on OK, and only with the box checked and an entry selected.
    if (item && m_asDefaultCheck->isChecked())
        WriteDefaultReport(m_defaultKey, item->text(1));
    TBaseModalForm::accept();
}

void ShowReportSetup(QWidget* parent, const QString& section, const TFrmRepSetup::OutputFunction& output, int action,
                     const QString& defaultKey)
{
    TFrmRepSetup dialog(parent, section, output, defaultKey);
    dialog.setAction(action);
    // A set hook gets the dialog instead of exec(), and the dialog is destroyed when the hook
    // returns.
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
    // Template items are counted in menu order and others are skipped: the first checked one gives
    // 0 for StdReport or its 1-based place among the user items, e.g. checking the second
    // CustmizeReport item gives 2; -1 stays when none is checked.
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
