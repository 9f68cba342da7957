#pragma once
// TFrmDataManager: the administration console of "songda -dm". Five pages: the connection and
// the choice or creation of the company database, SQL scripts, backup, restore, and the widths of
// code and text columns. Long work (scripts, backup, restore, widening) runs on a thread of its
// own with a connection of its own, showing its progress with a Cancel button; the window stays
// responsive meanwhile. Closing saves the host history and the connection settings.
#include "core/help_topics.h"
#include "shell/base_form.h"

#include <QDateTime>
#include <QList>
#include <QPointer>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TFrameConnect;
class TSqlEditor;

namespace db {
class Connection;
}
namespace dbadmin {
class AdminJob;
}

class TFrmDataManager : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmDataManager(QWidget* parent = nullptr);
    ~TFrmDataManager() override;

    enum Page { DatabasePage, ScriptPage, BackupPage, RestorePage, MaintainPage };
    static int HelpContext(int page) { return help_context::ConsoleFirstPage + page; }

    QTabWidget* m_pages;
    TFrameConnect* m_connectFrame;
    QPushButton* m_helpButton;
    QPushButton* m_closeButton;

    // Script page.
    QLineEdit* m_scriptFileEdit;
    QPushButton* m_loadScriptButton;
    QPushButton* m_newScriptButton;
    QPushButton* m_editScriptButton;  // "edit", "save" while editing
    QPushButton* m_revertScriptButton;
    QPushButton* m_execScriptButton;
    QCheckBox* m_silentCheck;
    TSqlEditor* m_scriptEditor;
    QProgressBar* m_scriptProgress;
    QPushButton* m_cancelScriptButton;

    // Backup page.
    QLineEdit* m_backupFileEdit;
    QPushButton* m_backupFileButton;
    QPushButton* m_backupButton;
    QProgressBar* m_backupProgress;
    QPushButton* m_cancelBackupButton;

    // Restore page.
    QLineEdit* m_restoreFileEdit;
    QPushButton* m_restoreFileButton;
    QPushButton* m_restoreButton;
    QProgressBar* m_restoreProgress;
    QPushButton* m_cancelRestoreButton;

    // Maintenance page: one width box and button per group, in the order of dbadmin::WidthGroups().
    QList<QSpinBox*> m_widthBoxes;
    QList<QPushButton*> m_widthButtons;

    // The console's actions, as the buttons run them (tests call them too).
    void LoadScript();
    void NewScript();
    void EditOrSaveScript();
    void RevertScript();
    void ExecuteScript();
    void ChooseBackupFile();
    void StartBackup();
    void ChooseRestoreFile();
    void StartRestore();
    void WidenColumns(int group);
    void ShowHelp();
    // Reads the current widths into the boxes (the page is shown).
    void RefreshWidths();

    // The work on its thread, while one runs (tests wait for it).
    dbadmin::AdminJob* runningJob() const;
    // The proposed name of a backup: "<database> on <server> <yyyy-mm-dd hh.mm.ss>.sql".
    static QString ProposedBackupName(const QString& database, const QString& host, const QDateTime& at);

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    QWidget* buildDatabasePage();
    QWidget* buildScriptPage();
    QWidget* buildBackupPage();
    QWidget* buildRestorePage();
    QWidget* buildMaintainPage();
    void setScriptEditing(bool editing);
    // Writes the editor's text to the script file; false (after the message) when it failed.
    bool saveScript();
    // The server the frame's connection talks to, "host:port", for questions before work.
    QString serverName();
    void updateScriptButtons();
    // The chosen database, or a message and empty.
    bool databaseChosen();
    using JobDone = std::function<void(bool ok, bool cancelled, const QString& error)>;
    void startJob(const std::function<void(db::Connection&, dbadmin::AdminJob&)>& work,
                  const std::function<void(qint64, qint64)>& progress, const JobDone& done);
    void setBusy(bool busy);

    QString m_scriptFile;
    bool m_scriptIsNew = false;
    bool m_editing = false;
    QPointer<dbadmin::AdminJob> m_job;
    QString m_backupCaption;
    QString m_restoreCaption;
};

// "songda -dm": the console, shown modally; the program then ends.
int RunDataManager();
