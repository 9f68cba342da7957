/*
 * Builds the widgets of the import wizard's three step frames and wires the small behaviour each
 * keeps to itself: choosing how the source is reached, filling the connection-string memo, and
 * copying the report. In the source frame, the radio buttons, the select button and the memo share
 * state. The checked option decides whether the memo is typed by the operator or filled by a
 * dialog. The field-map frame has no logic of its own; the wizard connects its combo box, grid and
 * buttons. Small helpers in the anonymous namespace give each widget its object name and common
 * settings.
 */
#include "sheets_ui/import_frames.h"

#include "core/texts.h"
#include "sheets/import_source.h"
#include "sheets_ui/odbc_source_dialog.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Bold labels are titles and stay on one line, while other labels wrap. A caller that wants an
// unwrapped plain label turns wrapping off afterwards, as the sheet label does.
QLabel* label(QWidget* parent, const char* name, const QString& text, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(!bold);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// Auto-default is turned off so the button does not become the dialog's default on focus and fire
// when Enter is pressed.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The header of a step: its title in bold and the explanation under it.
void header(QVBoxLayout* layout, QLabel* title, QLabel* desc)
{
    layout->addWidget(title);
    layout->addWidget(desc);
}

// A filter of the language files ("Text|*.a;*.b|Text|*.c") as the file dialog takes it.
QString DialogFilter(const QString& filter)
{
    // Entries alternate between a caption and its patterns. For example "Text|*.a;*.b|Text|*.c"
    // becomes "Text (*.a *.b);;Text (*.c)". A trailing caption with no patterns is dropped,
    // because the loop needs both halves of a pair.
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        out.append(parts[i] + QStringLiteral(" (") + patterns + u')');
    }
    return out.join(QStringLiteral(";;"));
}

// A read-only memo shows the colour of the original's money-green; a typed one the window colour.
void setMemoEditable(QPlainTextEdit* memo, bool editable)
{
    // The fixed background colour marks the memo as read-only at a glance. An editable memo gets
    // the application's normal base colour back.
    memo->setReadOnly(!editable);
    QPalette p = memo->palette();
    p.setColor(QPalette::Base, editable ? QApplication::palette().color(QPalette::Base) : QColor(0xC0, 0xDC, 0xC0));
    memo->setPalette(p);
}

}  // namespace

TFrameImport_SelectFile::TFrameImport_SelectFile(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameImport_SelectFile1"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = label(this, "lblTitle", QStringLiteral("第一步：选择数据源"), true);
    lblDesc = label(this, "lblDesc", QStringLiteral("可以选择三种方式中的一种来进行和数据源的连接。"));
    header(layout, lblTitle, lblDesc);
    GroupBox1 = new QGroupBox(QStringLiteral("数据源选择"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* group = new QGridLayout(GroupBox1);
    rbOpenFile = new QRadioButton(QStringLiteral("直接打开数据文件(&O)"), GroupBox1);
    rbOpenFile->setObjectName(QStringLiteral("rbOpenFile"));
    rbDataLinkWizard = new QRadioButton(QStringLiteral("使用ODBC数据源连接向导(&W)"), GroupBox1);
    rbDataLinkWizard->setObjectName(QStringLiteral("rbDataLinkWizard"));
    rbInputConnStr = new QRadioButton(QStringLiteral("手工输入连接语句"), GroupBox1);
    rbInputConnStr->setObjectName(QStringLiteral("rbInputConnStr"));
    rbOpenFile->setChecked(true);
    btnSelect = button(GroupBox1, "btnSelect", QStringLiteral("选择(&S)..."));
    group->addWidget(rbOpenFile, 0, 0);
    group->addWidget(rbDataLinkWizard, 1, 0);
    group->addWidget(rbInputConnStr, 2, 0);
    group->addWidget(btnSelect, 0, 1, Qt::AlignRight | Qt::AlignTop);
    group->setColumnStretch(0, 1);
    layout->addWidget(GroupBox1);
    MemoConnStr = new QPlainTextEdit(this);
    MemoConnStr->setObjectName(QStringLiteral("MemoConnStr"));
    // The memo starts read-only because the starting file option fills it from a dialog.
    setMemoEditable(MemoConnStr, false);
    layout->addWidget(MemoConnStr, 1);

    // Only a click of the operator runs the choice: the radio buttons' checked state alone (set
    // by the code at start) does not open a dialog.
    for (QRadioButton* rb : {rbOpenFile, rbDataLinkWizard, rbInputConnStr})
        connect(rb, &QRadioButton::clicked, this, &TFrameImport_SelectFile::optionChosen);
    connect(btnSelect, &QPushButton::clicked, this, &TFrameImport_SelectFile::select);
}

QString TFrameImport_SelectFile::connectionString() const
{
    // The text is trimmed, so a memo holding only spaces or line breaks counts as empty in the
    // wizard's checks.
    return MemoConnStr->toPlainText().trimmed();
}

void TFrameImport_SelectFile::optionChosen()
{
    // Each click empties the memo, so a string from another option never carries over. The manual
    // option unlocks the memo for typing and disables the select button; the other two options
    // open their dialog at once.
    const bool manual = rbInputConnStr->isChecked();
    btnSelect->setEnabled(!manual);
    setMemoEditable(MemoConnStr, manual);
    MemoConnStr->clear();
    if (manual)
        MemoConnStr->setFocus();
    else
        select();
}

void TFrameImport_SelectFile::select()
{
    // With the manual option the memo is typed by hand, so there is nothing to choose.
    if (rbInputConnStr->isChecked())
        return;
    if (rbDataLinkWizard->isChecked()) {
        // An empty result means the dialog gave nothing, and the memo keeps its earlier text.
        const QString text = ChooseOdbcDataSource(this);
        if (!text.isEmpty())
            MemoConnStr->setPlainText(text);
        return;
    }
    // The filter comes from the language text under the key AllSupportFile, converted by
    // DialogFilter.
    const QString file = ui::OpenFileName(QString(), QString(), DialogFilter(TextByKey(QStringLiteral("AllSupportFile"))), this);
    if (file.isEmpty())
        return;
    // Another kind of file gives no connection string: the memo is emptied and the wizard stays.
    MemoConnStr->setPlainText(sheets::ConnectionStringForFile(file));
}

TFrameImport_FieldMap::TFrameImport_FieldMap(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameImport_FieldMap1"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = label(this, "lblTitle", QStringLiteral("第二步：字段映射"), true);
    lblDesc = label(this, "lblDesc", QStringLiteral("请设置数据表之间的字段对应关系。单击“下一步”开始导入。"));
    header(layout, lblTitle, lblDesc);
    auto* sheetRow = new QHBoxLayout;
    lblSheet = label(this, "lblSheet", QStringLiteral("工作表名："), false);
    lblSheet->setWordWrap(false);
    cboSheetList = new QComboBox(this);
    cboSheetList->setObjectName(QStringLiteral("cboSheetList"));
    cboSheetList->setMinimumContentsLength(20);
    cboSheetList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sheetRow->addWidget(lblSheet);
    sheetRow->addWidget(cboSheetList, 1);
    layout->addLayout(sheetRow);

    ImpStringgrid1 = new TImpStringgrid(this);
    ImpStringgrid1->setObjectName(QStringLiteral("ImpStringgrid1"));
    // This is the same key the wizard passes to TextByKey for this grid's column titles.
    ImpStringgrid1->SGColumnCommaTextIdent = QStringLiteral("importcolumn");
    layout->addWidget(ImpStringgrid1, 1);

    // Panel2 holds the overwrite box. The wizard hides it for grid imports and for tables without
    // key fields.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* panel = new QHBoxLayout(Panel2);
    panel->setContentsMargins(0, 0, 0, 0);
    chkUpdate = new QCheckBox(QStringLiteral("覆盖式导入"), Panel2);
    chkUpdate->setObjectName(QStringLiteral("chkUpdate"));
    panel->addWidget(chkUpdate);
    panel->addStretch(1);
    layout->addWidget(Panel2);

    auto* bottom = new QHBoxLayout;
    lblNote = label(this, "lblNote", QStringLiteral("注：*为不需导入的字段，系统在导入时会自动忽略。"));
    btnLoadMap = button(this, "btnLoadMap", QStringLiteral("载入映射"));
    btnSaveMap = button(this, "btnSaveMap", QStringLiteral("保存映射"));
    bottom->addWidget(lblNote, 1);
    bottom->addWidget(btnLoadMap);
    bottom->addWidget(btnSaveMap);
    layout->addLayout(bottom);
}

TFrameImport_Report::TFrameImport_Report(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameImport_Report1"));
    auto* layout = new QVBoxLayout(this);
    lblTitle = label(this, "lblTitle", QStringLiteral("返回报告"), true);
    lblDesc = label(this, "lblDesc", QStringLiteral("以下报告由数据库返回，如果疑问请与软件开发商联系。"));
    header(layout, lblTitle, lblDesc);
    MemoReport = new QPlainTextEdit(this);
    MemoReport->setObjectName(QStringLiteral("MemoReport"));
    MemoReport->setReadOnly(true);
    layout->addWidget(MemoReport, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    btnCopyReport = button(this, "btnCopyReport", QStringLiteral("复制报告"));
    row->addWidget(btnCopyReport);
    layout->addLayout(row);
    connect(btnCopyReport, &QPushButton::clicked, this, [this] {
        // Selecting all shows the operator that the whole report was copied; the clipboard gets
        // the full text either way.
        MemoReport->selectAll();
        QApplication::clipboard()->setText(MemoReport->toPlainText());
    });
}
