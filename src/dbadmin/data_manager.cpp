/*
 * Runs the database administration console: a tabbed window for connection settings, SQL scripts,
 * backup, restore and column widening. The connection frame on the first page supplies the server
 * parameters and the chosen database that every other page works on. Scripts, backups, restores
 * and widening run through startJob as a dbadmin::AdminJob on its own connection, built from the
 * frame's parameters. While m_job is set, setBusy locks all start buttons and FormCloseQuery
 * refuses to close, so only one job runs at a time. FormShow loads the host history and stored
 * settings; closing writes both back.
 */
#include "dbadmin/data_manager.h"

#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/log.h"
#include "core/save_file.h"
#include "core/texts.h"
#include "core/user_messages.h"
#include "language/language.h"
#include "dbadmin/connection_frame.h"
#include "dbadmin/sql_editor.h"
#include "dbadmin_logic/admin_job.h"
#include "dbadmin_logic/column_widths.h"
#include "dbadmin_logic/database_names.h"
#include "dbadmin_logic/dump_restore.h"
#include "core/db/script_runner.h"
#include "shell/ui_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The file dialogs' filters in Qt's form ("name (patterns);;name (patterns)").
const char* const kScriptFilter = "Mysql SQL Script File (*.sql);;All File (*.*)";
// Filter for the dialog that names a new script; kDumpFilter below serves both backup and restore.
const char* const kNewScriptFilter = "Mysql SQL Script File (*.sql);;all file (*.*)";
const char* const kDumpFilter = "Mysql DataBase Dump File (*.sql);;All File (*.*)";

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Progress bars start hidden and are shown only while a job runs.
QProgressBar* makeProgress(QWidget* parent, const char* name)
{
    auto* p = new QProgressBar(parent);
    p->setObjectName(QLatin1String(name));
    p->setVisible(false);
    return p;
}

// FormShow reads and FormCloseQuery writes this file, both with FileRole::Written.
QString hostListPath(FileRole role)
{
    return ProgramFile(QStringLiteral("HostList.txt"), role);
}

void inform(QWidget* parent, const QString& text)
{
    ui::Message(MessageKind::Information, InformationTitle(), text, parent);
}

QString warnTitle()
{
    return TextByKey(QStringLiteral("MTWarn"));
}

void fail(QWidget* parent, const QString& text)
{
    ui::Message(MessageKind::Error, ErrorTitle(), text, parent);
}

// A script or dump is read in its own character set (older Chinese files are GBK without saying
// so), so the job's connection is reopened in that set when it differs.
void useCharset(db::Connection& connection, const QString& charset)
{
    // Example: the job's connection uses utf8mb4 and the script is found to be gbk, so the
    // connection is reopened with the same parameters and only the charset changed. Names that
    // differ only in case do not reopen it.
    db::ConnectParams p = connection.params();
    if (p.charset.compare(charset, Qt::CaseInsensitive) == 0)
        return;
    p.charset = charset;
    connection.open(p);
}

}  // namespace

// The currentChanged handler and FormShow treat tab indexes as the page constants, so the order of
// the addTab calls decides which page DatabasePage and MaintainPage name.
TFrmDataManager::TFrmDataManager(QWidget* parent) : TBaseForm(parent)
{
    setWindowTitle(QStringLiteral("后台数据管理系统"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);

    auto* outer = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(buildDatabasePage(), QStringLiteral("数据库配置"));
    m_pages->addTab(buildScriptPage(), QStringLiteral("脚本支持"));
    m_pages->addTab(buildBackupPage(), QStringLiteral("数据备份"));
    m_pages->addTab(buildRestorePage(), QStringLiteral("数据恢复"));
    m_pages->addTab(buildMaintainPage(), QStringLiteral("数据维护"));
    outer->addWidget(m_pages, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_helpButton = makeButton(this, "btnHelp", QStringLiteral("帮助(&H)"));
    m_closeButton = makeButton(this, "btnClose", QStringLiteral("关闭(&C)"));
    bottom->addWidget(m_helpButton);
    bottom->addWidget(m_closeButton);
    outer->addLayout(bottom);

    connect(m_helpButton, &QPushButton::clicked, this, [this] { ShowHelp(); });
    connect(m_closeButton, &QPushButton::clicked, this, [this] { close(); });
    // The help context follows the page. Entering the maintenance page rereads the current widths
    // from the database.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        setProperty("helpContext", HelpContext(page));
        if (page == MaintainPage)
            RefreshWidths();
    });
    setProperty("helpContext", HelpContext(DatabasePage));
    setEscapeCloses(EscapeCloses::WithoutModifiers);

    resize(760, 520);
    FormCreate();
    // The captions are taken after FormCreate; the percentages shown during a backup or restore
    // are later replaced by these texts.
    m_backupCaption = m_backupButton->text();
    m_restoreCaption = m_restoreButton->text();
}

TFrmDataManager::~TFrmDataManager()
{
    // A running job is cancelled and waited for, so its thread does not outlive the window that
    // owns it.
    if (m_job) {
        m_job->cancel();
        m_job->wait();
    }
}

QWidget* TFrmDataManager::buildDatabasePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(page);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* box = new QVBoxLayout(group);
    m_connectFrame = new TFrameConnect(group);
    box->addWidget(m_connectFrame);
    layout->addWidget(group);
    layout->addStretch(1);
    // The console works on the chosen database right away, so a changed server must not leave an
    // old database chosen.
    m_connectFrame->clearDatabaseOnServerEdits();
    enableComboHistory(m_connectFrame->m_hostCombo);
    enableEnterToNext(m_connectFrame->m_userNameEdit);
    enableEnterToNext(m_connectFrame->m_passwordEdit);
    return page;
}

QWidget* TFrmDataManager::buildScriptPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet2"));
    auto* layout = new QVBoxLayout(page);

    auto* fileRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("脚本文件："), page);
    label->setObjectName(QStringLiteral("lblScriptFile"));
    m_scriptFileEdit = new QLineEdit(page);
    m_scriptFileEdit->setObjectName(QStringLiteral("EdtScriptFile"));
    // The script file name is set only through the load and new-script dialogs.
    m_scriptFileEdit->setReadOnly(true);
    label->setBuddy(m_scriptFileEdit);
    fileRow->addWidget(label);
    fileRow->addWidget(m_scriptFileEdit, 1);
    layout->addLayout(fileRow);

    auto* buttons = new QHBoxLayout;
    m_loadScriptButton = makeButton(page, "btnLoadScript", QStringLiteral("装入脚本"));
    m_newScriptButton = makeButton(page, "btnNewScript", QStringLiteral("创建脚本"));
    m_editScriptButton = makeButton(page, "btnEditScript", QStringLiteral("编辑脚本"));
    m_revertScriptButton = makeButton(page, "btnRevertScript", QStringLiteral("放弃编辑"));
    m_execScriptButton = makeButton(page, "btnExecScript", QStringLiteral("执行脚本"));
    m_silentCheck = new QCheckBox(QStringLiteral("安静模式"), page);
    m_silentCheck->setObjectName(QStringLiteral("chkSilent"));
    for (QWidget* w : {static_cast<QWidget*>(m_loadScriptButton), static_cast<QWidget*>(m_newScriptButton),
                       static_cast<QWidget*>(m_editScriptButton), static_cast<QWidget*>(m_revertScriptButton),
                       static_cast<QWidget*>(m_execScriptButton), static_cast<QWidget*>(m_silentCheck)})
        buttons->addWidget(w);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Hidden until Edit is pressed; setScriptEditing shows and hides it.
    m_scriptEditor = new TSqlEditor(page);
    m_scriptEditor->setObjectName(QStringLiteral("memScript"));
    m_scriptEditor->setVisible(false);
    layout->addWidget(m_scriptEditor, 1);

    auto* progressRow = new QHBoxLayout;
    m_scriptProgress = makeProgress(page, "pbScript");
    m_cancelScriptButton = makeButton(page, "btnCancelScript", QStringLiteral("取消"));
    m_cancelScriptButton->setVisible(false);
    progressRow->addWidget(m_scriptProgress, 1);
    progressRow->addWidget(m_cancelScriptButton);
    layout->addLayout(progressRow);
    layout->addStretch(0);

    connect(m_loadScriptButton, &QPushButton::clicked, this, [this] { LoadScript(); });
    connect(m_newScriptButton, &QPushButton::clicked, this, [this] { NewScript(); });
    connect(m_editScriptButton, &QPushButton::clicked, this, [this] { EditOrSaveScript(); });
    connect(m_revertScriptButton, &QPushButton::clicked, this, [this] { RevertScript(); });
    connect(m_execScriptButton, &QPushButton::clicked, this, [this] { ExecuteScript(); });
    connect(m_cancelScriptButton, &QPushButton::clicked, this, [this] {
        if (m_job)
            m_job->cancel();
    });
    // Sets the buttons from the current file and editing state.
    updateScriptButtons();
    return page;
}

QWidget* TFrmDataManager::buildBackupPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto* layout = new QGridLayout(page);
    auto* label = new QLabel(QStringLiteral("备份文件："), page);
    label->setObjectName(QStringLiteral("lblBackupFile"));
    m_backupFileEdit = new QLineEdit(page);
    m_backupFileEdit->setObjectName(QStringLiteral("EdtBackupFile"));
    m_backupFileEdit->setReadOnly(true);
    m_backupProgress = makeProgress(page, "pbBackup");
    m_backupFileButton = makeButton(page, "btnBackupFile", QStringLiteral("指定(&O)"));
    m_backupButton = makeButton(page, "btnBackup", QStringLiteral("开始备份(&B)"));
    // Stays disabled until a backup file has been chosen.
    m_backupButton->setEnabled(false);
    m_cancelBackupButton = makeButton(page, "btnCancelBackup", QStringLiteral("取消"));
    m_cancelBackupButton->setVisible(false);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_backupFileEdit, 0, 1);
    // The progress bar shares the file box's grid cell; StartBackup hides the box and shows the
    // bar, and the done handler swaps them back.
    layout->addWidget(m_backupProgress, 0, 1);
    layout->addWidget(m_backupFileButton, 0, 2);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_backupButton);
    row->addWidget(m_cancelBackupButton);
    layout->addLayout(row, 1, 0, 1, 3);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(1, 1);
    connect(m_backupFileButton, &QPushButton::clicked, this, [this] { ChooseBackupFile(); });
    connect(m_backupButton, &QPushButton::clicked, this, [this] { StartBackup(); });
    connect(m_cancelBackupButton, &QPushButton::clicked, this, [this] {
        if (m_job)
            m_job->cancel();
    });
    return page;
}

QWidget* TFrmDataManager::buildRestorePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet4"));
    auto* layout = new QGridLayout(page);
    auto* label = new QLabel(QStringLiteral("备份文件："), page);
    label->setObjectName(QStringLiteral("lblRestoreFile"));
    m_restoreFileEdit = new QLineEdit(page);
    m_restoreFileEdit->setObjectName(QStringLiteral("EdtRestoreFile"));
    m_restoreFileEdit->setReadOnly(true);
    m_restoreProgress = makeProgress(page, "pbRestore");
    m_restoreFileButton = makeButton(page, "btnRestoreFile", QStringLiteral("选择(&S)"));
    m_restoreButton = makeButton(page, "btnRestore", QStringLiteral("开始恢复(&R)"));
    m_restoreButton->setEnabled(false);
    m_cancelRestoreButton = makeButton(page, "btnCancelRestore", QStringLiteral("取消"));
    m_cancelRestoreButton->setVisible(false);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_restoreFileEdit, 0, 1);
    layout->addWidget(m_restoreProgress, 0, 1);
    layout->addWidget(m_restoreFileButton, 0, 2);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_restoreButton);
    row->addWidget(m_cancelRestoreButton);
    layout->addLayout(row, 1, 0, 1, 3);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(1, 1);
    connect(m_restoreFileButton, &QPushButton::clicked, this, [this] { ChooseRestoreFile(); });
    connect(m_restoreButton, &QPushButton::clicked, this, [this] { StartRestore(); });
    connect(m_cancelRestoreButton, &QPushButton::clicked, this, [this] {
        if (m_job)
            m_job->cancel();
    });
    return page;
}

QWidget* TFrmDataManager::buildMaintainPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheet5"));
    auto* grid = new QGridLayout(page);
    const QList<dbadmin::WidthGroupInfo>& groups = dbadmin::WidthGroups();
    // Two columns of groups keep the page short.
    const int half = int((groups.size() + 1) / 2);
    for (int i = 0; i < groups.size(); ++i) {
        const dbadmin::WidthGroupInfo& g = groups[i];
        auto* box = new QSpinBox(page);
        box->setObjectName(QLatin1String(g.boxName));
        box->setRange(g.minimum, g.maximum);
        box->setValue(g.fallback);
        // Changed only through the arrows: a typed width could fall below the current one.
        if (auto* edit = box->findChild<QLineEdit*>())
            edit->setReadOnly(true);
        auto* label = new QLabel(QString::fromUtf8(g.caption), page);
        label->setObjectName(QLatin1String(g.labelName));
        label->setBuddy(box);
        auto* button = makeButton(page, g.buttonName, QStringLiteral("立即更新(&A)"));
        // Example with half 3: i = 4 lands at row 1, column 4.
        const int row = i % half;
        const int col = (i / half) * 4;
        grid->addWidget(label, row, col);
        grid->addWidget(box, row, col + 1);
        grid->addWidget(button, row, col + 2);
        m_widthBoxes.append(box);
        m_widthButtons.append(button);
        // The group index is captured by value; WidenColumns uses it for both the box and the
        // group definition.
        connect(button, &QPushButton::clicked, this, [this, i] { WidenColumns(i); });
    }
    grid->setColumnMinimumWidth(3, 24);
    // The stretch row and column lie just past the last row and past the second column of groups,
    // keeping the boxes packed at the top left.
    grid->setRowStretch(half, 1);
    grid->setColumnStretch(7, 1);
    return page;
}

void TFrmDataManager::FormShow()
{
    QApplication::setApplicationDisplayName(windowTitle());
    m_pages->setCurrentIndex(DatabasePage);
    // An empty or unreadable host list leaves the frame's history as it is.
    const QStringList hosts = dbadmin::ReadHostList(hostListPath(FileRole::Written));
    if (!hosts.isEmpty())
        m_connectFrame->setHostHistory(hosts);
    // Called after the history is set, so the stored host is filled in on top of it.
    m_connectFrame->LoadSetting();
}

bool TFrmDataManager::FormCloseQuery()
{
    // A running job blocks closing before anything else is checked or written.
    if (m_job) {
        // Like the disabled Close button: a restore or script stopped by closing would leave the
        // database half-written without a word, so the work is cancelled or awaited first.
        inform(this, TextByKey(QStringLiteral("JobStillRunning")));
        return false;
    }
    // When askSaveOnClose returns false the window stays open; saveScript is what it is given to
    // save with.
    if (m_editing && m_scriptEditor->document()->isModified() && !askSaveOnClose([this] { return saveScript(); }))
        return false;
    QString error;
    // A host list that cannot be written is only logged; closing goes on.
    if (!dbadmin::WriteHostList(hostListPath(FileRole::Written), m_connectFrame->hostHistory(), &error))
        WriteLog(QStringLiteral("HostList.txt not written: ") + error);
    // Silent: without a chosen database nothing is written and no message appears.
    m_connectFrame->ApplyUpdate(true);
    return true;
}

void TFrmDataManager::ShowHelp()
{
    ShowHelpTopic(this, HelpContext(m_pages->currentIndex()));
}

dbadmin::AdminJob* TFrmDataManager::runningJob() const
{
    return m_job.data();
}

// Uses the parameters of the frame's connection, not the box text. An empty host shows as
// "localhost", giving for example "localhost:3306".
QString TFrmDataManager::serverName()
{
    const db::ConnectParams& p = m_connectFrame->connection().params();
    return (p.host.isEmpty() ? QStringLiteral("localhost") : p.host) + u':' + QString::number(p.port);
}

bool TFrmDataManager::databaseChosen()
{
    // Both a chosen name and an open frame connection are needed; otherwise the user is told and
    // the caller stops.
    if (!m_connectFrame->databaseName().isEmpty() && m_connectFrame->connection().isOpen())
        return true;
    inform(this, TextByKey(QStringLiteral("NoDatabaseChosen")));
    return false;
}

void TFrmDataManager::setBusy(bool busy)
{
    // One piece of work at a time: the pages' start buttons wait for the running one.
    m_connectFrame->setEnabled(!busy);
    for (QPushButton* b : m_widthButtons)
        b->setEnabled(!busy);
    m_backupFileButton->setEnabled(!busy);
    // Backup and restore become available again only when their file box holds a name.
    m_backupButton->setEnabled(!busy && !m_backupFileEdit->text().isEmpty());
    m_restoreFileButton->setEnabled(!busy);
    m_restoreButton->setEnabled(!busy && !m_restoreFileEdit->text().isEmpty());
    m_closeButton->setEnabled(!busy);
    if (busy) {
        for (QPushButton* b : {m_loadScriptButton, m_newScriptButton, m_editScriptButton, m_revertScriptButton, m_execScriptButton})
            b->setEnabled(false);
    } else {
        // The script buttons are restored from the editing state rather than simply enabled.
        updateScriptButtons();
    }
}

void TFrmDataManager::startJob(const std::function<void(db::Connection&, dbadmin::AdminJob&)>& work,
                               const std::function<void(qint64, qint64)>& progress, const JobDone& done)
{
    // The job's parameters are those of the frame's connection with the database replaced by the
    // chosen one. The job then connects on its own, away from the frame's connection.
    db::ConnectParams params = m_connectFrame->connection().params();
    params.database = m_connectFrame->databaseName();
    auto* job = new dbadmin::AdminJob(params, work, this);
    m_job = job;
    setBusy(true);
    // Both handlers are connected with this as context, so Qt runs them in the window's thread
    // when the job emits from its own.
    connect(job, &dbadmin::AdminJob::progress, this, [progress](qint64 d, qint64 t) { progress(d, t); });
    connect(job, &dbadmin::AdminJob::finished, this, [this, job, done](bool ok, bool cancelled, const QString& error) {
        // The thread is waited for before m_job is cleared, so setBusy(false) and done run only
        // after the work has fully stopped. deleteLater then frees the job once control returns to
        // the event loop.
        job->wait();
        m_job = nullptr;
        setBusy(false);
        done(ok, cancelled, error);
        job->deleteLater();
    });
    job->start();
}

// ---------------------------------------------------------------- script page

void TFrmDataManager::updateScriptButtons()
{
    // Execute needs a file, no open editor, and a file that is not new. Example: a new-script name
    // that does not exist yet keeps Execute disabled until the first save.
    const bool haveFile = !m_scriptFile.isEmpty();
    m_loadScriptButton->setEnabled(!m_editing);
    m_newScriptButton->setEnabled(!m_editing);
    m_editScriptButton->setEnabled(m_editing || haveFile);
    m_revertScriptButton->setEnabled(m_editing);
    m_execScriptButton->setEnabled(!m_editing && haveFile && !m_scriptIsNew);
}

void TFrmDataManager::setScriptEditing(bool editing)
{
    m_editing = editing;
    m_scriptEditor->setVisible(editing);
    // The caption comes from the language file, with the built-in text used when that value is
    // empty.
    m_editScriptButton->setText(LangFormValue(QStringLiteral("FrmDataManager"), editing ? QStringLiteral("SaveScript") : QStringLiteral("EditScript")));
    if (m_editScriptButton->text().isEmpty())
        m_editScriptButton->setText(editing ? QStringLiteral("保存脚本") : QStringLiteral("编辑脚本"));
    updateScriptButtons();
}

void TFrmDataManager::LoadScript()
{
    // The dialog opens in the folder of the last script.
    const QString file = ui::OpenFileName(QString(), QFileInfo(m_scriptFile).absolutePath(), QLatin1String(kScriptFilter), this);
    if (file.isEmpty())
        return;
    m_scriptFile = file;
    m_scriptIsNew = false;
    m_scriptFileEdit->setText(QDir::toNativeSeparators(file));
    setScriptEditing(false);
}

void TFrmDataManager::NewScript()
{
    QString file = ui::SaveFileName(QString(), QString(), QLatin1String(kNewScriptFilter), this);
    if (file.isEmpty())
        return;
    // A name without a suffix gets ".sql", so "setup" becomes "setup.sql".
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".sql");
    m_scriptFile = file;
    // Naming a file that already exists treats it as loaded, so it can be executed without editing
    // first.
    m_scriptIsNew = !QFileInfo::exists(file);
    m_scriptFileEdit->setText(QDir::toNativeSeparators(file));
    setScriptEditing(false);
}

void TFrmDataManager::EditOrSaveScript()
{
    if (!m_editing) {
        QString text;
        // A file that does not exist yet starts the editor empty.
        if (QFileInfo::exists(m_scriptFile)) {
            // Saving writes UTF-8: a file that could not be read, or is in another encoding,
            // would be emptied or damaged by it, so it is not opened for editing.
            QFile file(m_scriptFile);
            if (!file.open(QIODevice::ReadOnly)) {
                WriteLog(QStringLiteral("Script %1 not readable: %2").arg(m_scriptFile, file.errorString()));
                fail(this, FormatText(TextByKey(QStringLiteral("ScriptNotReadable")), {QDir::toNativeSeparators(m_scriptFile), file.errorString()}));
                return;
            }
            const QByteArray bytes = file.readAll();
            QStringDecoder decoder(QStringDecoder::Utf8);
            text = decoder.decode(bytes);
            // hasError reports any byte sequence that is not valid UTF-8 anywhere in the file.
            if (decoder.hasError()) {
                WriteLog(QStringLiteral("Script %1 is not UTF-8; not opened for editing").arg(m_scriptFile));
                fail(this, FormatText(TextByKey(QStringLiteral("ScriptNotUtf8")), {QDir::toNativeSeparators(m_scriptFile)}));
                return;
            }
        }
        m_scriptEditor->setPlainText(text);
        // Cleared so that closing asks about saving only after the user has actually changed the
        // text.
        m_scriptEditor->document()->setModified(false);
        setScriptEditing(true);
        m_scriptEditor->setFocus();
        return;
    }
    if (saveScript())
        setScriptEditing(false);
}

bool TFrmDataManager::saveScript()
{
    QSaveFile file(m_scriptFile);
    // The editor text is always written as UTF-8. On failure the error is logged and shown, and
    // the document stays modified.
    if (!file.open(QIODevice::WriteOnly) || !SaveWhole(file, m_scriptEditor->toPlainText().toUtf8())) {
        WriteLog(QStringLiteral("Script %1 not saved: %2").arg(m_scriptFile, file.errorString()));
        fail(this, file.errorString());
        return false;
    }
    m_scriptEditor->document()->setModified(false);
    // A saved file now exists, which enables Execute.
    m_scriptIsNew = false;
    return true;
}

void TFrmDataManager::RevertScript()
{
    // Only leaves editing: the file is left untouched, and the next Edit reads it again.
    setScriptEditing(false);
}

void TFrmDataManager::ExecuteScript()
{
    if (m_scriptFile.isEmpty() || !databaseChosen())
        return;
    if (!ui::Message(MessageKind::Question, warnTitle(), TextByKey(QStringLiteral("SureExecSQL")), this))
        return;
    const bool silent = m_silentCheck->isChecked();
    // Silent mode first saves the connection settings without any message.
    if (silent)
        m_connectFrame->ApplyUpdate(true);
    const QString path = m_scriptFile;
    // The charset is detected before the job starts, and the worker switches its connection to it.
    const QString charset = dbadmin::ScriptFileCharset(path);
    // Shared between the worker and the done handler. It stays 0 unless a failure occurs, and 0
    // means no line is known.
    auto line = std::make_shared<int>(0);
    m_scriptProgress->setRange(0, 100);
    m_scriptProgress->setValue(0);
    m_scriptProgress->setVisible(true);
    m_cancelScriptButton->setVisible(true);
    startJob(
        [path, charset, line](db::Connection& c, dbadmin::AdminJob& job) {
            useCharset(c, charset);
            db::ScriptRunner runner(c);
            // Reports the bytes of statements run so far, capped at the file size the runner
            // passes as total.
            runner.onProgress = [&job, &runner](qint64, qint64 total) { return job.report(std::min(total, runner.statementBytes()), total); };
            try {
                runner.runFile(path);
            } catch (...) {
                *line = runner.currentLine();
                // Rethrown so that AdminJob still reports the failure with its own error text.
                throw;
            }
        },
        [this](qint64 done, qint64 total) { m_scriptProgress->setValue(dbadmin::Percent(done, total)); },
        [this, line, silent](bool ok, bool cancelled, const QString& error) {
            m_scriptProgress->setVisible(false);
            m_cancelScriptButton->setVisible(false);
            if (ok)
                ui::Message(MessageKind::Information, QStringLiteral("Information"), TextByKey(QStringLiteral("Finished")), this);
            else if (cancelled)
                inform(this, TextByKey(QStringLiteral("ScriptCancelled")));
            else {
                const QString located = *line > 0 ? FormatText(TextByKey(QStringLiteral("ScriptErrorAtLine")), {QString::number(*line), error}) : error;
                fail(this, located);
                // Moves to the line only when the editor is open.
                if (m_editing && *line > 0)
                    m_scriptEditor->goToLine(*line);
            }
            Q_UNUSED(silent);
        });
}

// ---------------------------------------------------------------- backup and restore

QString TFrmDataManager::ProposedBackupName(const QString& database, const QString& host, const QDateTime& at)
{
    // A blank host is written as "localhost", giving for example "stock on localhost yyyy-MM-dd
    // hh.mm.ss.sql". The time uses dots, so only the host and database name can bring in forbidden
    // characters.
    const QString server = host.trimmed().isEmpty() ? QStringLiteral("localhost") : host.trimmed();
    QString name = QStringLiteral("%1 on %2 %3.sql").arg(database, server, at.toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")));
    // A host may hold characters a file name cannot.
    for (const QChar bad : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        name.replace(bad, u'_');
    return name;
}

void TFrmDataManager::ChooseBackupFile()
{
    const QString proposed = ProposedBackupName(m_connectFrame->databaseName(), m_connectFrame->m_hostCombo->currentText(),
                                                QDateTime::currentDateTime());
    const QString file = ui::SaveFileName(QString(), proposed, QLatin1String(kDumpFilter), this);
    if (file.isEmpty())
        return;
    m_backupFileEdit->setText(QDir::toNativeSeparators(file));
    m_backupButton->setEnabled(true);
}

void TFrmDataManager::StartBackup()
{
    if (m_backupFileEdit->text().isEmpty() || !databaseChosen())
        return;
    // The box shows native separators; they are turned back to "/" before the path is used.
    const QString path = QDir::fromNativeSeparators(m_backupFileEdit->text());
    m_backupFileEdit->setVisible(false);
    m_backupProgress->setRange(0, 100);
    m_backupProgress->setValue(0);
    m_backupProgress->setVisible(true);
    m_cancelBackupButton->setVisible(true);
    startJob(
        [path](db::Connection& c, dbadmin::AdminJob& job) {
            dbadmin::BackupDatabase(c, path, [&job](int index, int count) { return job.report(index, count); });
        },
        [this](qint64 index, qint64 count) {
            // Objects count from 1: the last one is 100 %; a single object is done at once.
            const qint64 top = std::max<qint64>(1, count - 1);
            m_backupProgress->setRange(0, int(top));
            m_backupProgress->setValue(int(std::min(index, top)));
            m_backupButton->setText(QString::number(std::min<qint64>(100, index * 100 / top)) + u'%');
        },
        [this](bool ok, bool cancelled, const QString& error) {
            m_backupProgress->setVisible(false);
            m_backupFileEdit->setVisible(true);
            m_cancelBackupButton->setVisible(false);
            m_backupButton->setText(m_backupCaption);
            if (ok)
                inform(this, TextByKey(QStringLiteral("Finished")));
            else if (cancelled)
                inform(this, TextByKey(QStringLiteral("BackupCancelled")));
            else
                fail(this, error);
        });
}

void TFrmDataManager::ChooseRestoreFile()
{
    const QString file = ui::OpenFileName(QString(), QString(), QLatin1String(kDumpFilter), this);
    if (file.isEmpty())
        return;
    m_restoreFileEdit->setText(QDir::toNativeSeparators(file));
    m_restoreButton->setEnabled(true);
}

void TFrmDataManager::StartRestore()
{
    if (m_restoreFileEdit->text().isEmpty() || !databaseChosen())
        return;
    const QString path = QDir::fromNativeSeparators(m_restoreFileEdit->text());
    const QString database = m_connectFrame->databaseName();
    // The dump is checked against the chosen database and the server's statement size limit before
    // the user is asked. The check also supplies the dump's charset.
    const dbadmin::DumpFileCheck check = dbadmin::CheckDumpFile(path, database, dbadmin::MaxStatementBytes(m_connectFrame->connection()));
    if (!check.ok) {
        fail(this, check.error);
        return;
    }
    if (!ui::Message(MessageKind::Question, warnTitle(),
                     FormatText(TextByKey(QStringLiteral("SureRestore")), {database, serverName(), QDir::toNativeSeparators(path)}), this))
        return;
    // The log entry is written once the user agrees, before any work starts.
    WriteLog(QStringLiteral("Restore of %1 from %2 started").arg(database, path));
    m_restoreFileEdit->setVisible(false);
    m_restoreProgress->setRange(0, 100);
    // The bar starts at 1. Each report shows Percent + 1 capped at 100, so from Percent 99 on the
    // bar already shows 100%.
    m_restoreProgress->setValue(1);
    m_restoreProgress->setVisible(true);
    m_cancelRestoreButton->setVisible(true);
    m_restoreButton->setText(QStringLiteral("1%"));
    const QString charset = check.charset;
    startJob(
        [path, charset](db::Connection& c, dbadmin::AdminJob& job) {
            useCharset(c, charset);
            dbadmin::RestoreDatabase(c, path, [&job](qint64 done, qint64 total) { return job.report(done, total); });
        },
        [this](qint64 done, qint64 total) {
            const int shown = std::min(100, dbadmin::Percent(done, total) + 1);
            m_restoreProgress->setValue(shown);
            m_restoreButton->setText(QString::number(shown) + u'%');
        },
        [this](bool ok, bool cancelled, const QString& error) {
            m_restoreProgress->setVisible(false);
            m_restoreFileEdit->setVisible(true);
            m_cancelRestoreButton->setVisible(false);
            m_restoreButton->setText(m_restoreCaption);
            if (ok)
                inform(this, TextByKey(QStringLiteral("Finished")));
            else if (cancelled)
                inform(this, TextByKey(QStringLiteral("RestoreCancelled")));
            else
                fail(this, error);
        });
}

// ---------------------------------------------------------------- column widths

void TFrmDataManager::RefreshWidths()
{
    // Without a chosen database and an open connection, this returns without any message, unlike
    // databaseChosen.
    if (m_connectFrame->databaseName().isEmpty() || !m_connectFrame->connection().isOpen())
        return;
    const QList<dbadmin::WidthGroupInfo>& groups = dbadmin::WidthGroups();
    for (int i = 0; i < groups.size(); ++i) {
        const int width = dbadmin::CurrentWidth(m_connectFrame->connection(), QLatin1String(groups[i].table), QLatin1String(groups[i].column));
        QSpinBox* box = m_widthBoxes[i];
        // A width of 0 or less is read as unknown, and the box keeps its settings.
        if (width <= 0)
            continue;
        // Widths only grow: the current one is the least the box offers.
        box->setMinimum(std::min(std::max(width, groups[i].minimum), box->maximum()));
        box->setValue(std::max(width, box->minimum()));
    }
}

void TFrmDataManager::WidenColumns(int group)
{
    if (group < 0 || group >= m_widthBoxes.size() || !databaseChosen())
        return;
    const int width = m_widthBoxes[group]->value();
    // The group's identifier and width are copied before the job starts, so the worker never
    // touches the widgets.
    const auto which = dbadmin::WidthGroups()[group].group;
    auto changed = std::make_shared<int>(0);
    // The count returned by WidenGroup is passed back through the shared int. No progress is
    // reported, so the page shows no bar.
    startJob([which, width, changed](db::Connection& c, dbadmin::AdminJob&) { *changed = dbadmin::WidenGroup(c, which, width); },
             [](qint64, qint64) {},
             [this, changed](bool ok, bool, const QString& error) {
                 // The widths are reread whatever the outcome; the cancel flag is ignored and only
                 // ok decides the message.
                 RefreshWidths();
                 if (!ok)
                     fail(this, error);
                 else
                     ui::Message(MessageKind::Information, QStringLiteral("Information"),
                                 TextByKey(*changed > 0 ? QStringLiteral("Finished") : QStringLiteral("WidthUnchanged")), this);
             });
}

int RunDataManager()
{
    // Shows the console modally and always returns 0, whatever the dialog's result.
    TFrmDataManager console;
    console.exec();
    return 0;
}
