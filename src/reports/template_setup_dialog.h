#pragma once
// TFrmRepSetup (报表管理): the report templates of one window. It lists the standard template and
// the window's user templates, prints, previews and designs with a chosen one through its owner,
// copies, renames, deletes, imports and exports user templates, and makes a template the window's
// default. Names a user gives are plain template names inside the template folder.
#include "shell/base_form.h"

#include <functional>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace reports {
struct TemplateFileResult;
}

class TFrmRepSetup : public TBaseModalForm {
    Q_OBJECT
public:
    // Runs mode 0 (print), 1 (preview) or 2 (design) of the owner window with a template file.
    using OutputFunction = std::function<void(int mode, const QString& templateFile)>;

    // `section` names the window's templates; `defaultKey` is its key in report.ini (the section
    // when empty).
    TFrmRepSetup(QWidget* parent, const QString& section, OutputFunction output, const QString& defaultKey = QString());

    // The action OK runs on the selected template: 0, 1 or 2; -1 (the default) for none.
    int FAction = -1;

    QTreeWidget* m_templateList;
    QPushButton *m_designButton, *m_printButton, *m_previewButton, *m_renameButton, *m_deleteButton, *m_copyButton, *m_importButton, *m_exportButton;
    QCheckBox* m_asDefaultCheck;
    QMenu* m_popupMenu;

    // The entries as listed: descriptions, and the template file of each.
    QStringList descriptions() const;
    QString templateFileOf(int index) const;
    // Selects the entry of that description; false when none has it.
    bool selectDescription(const QString& description);

    // The buttons' work (public for the main window's keyboard users and for tests).
    void Design() { output(2); }
    void Print() { output(0); }
    void Preview() { output(1); }
    void CopyReport();
    void RenameReport();
    void DeleteReport();
    void ImportReport();
    void ExportReport();

public Q_SLOTS:
    void accept() override;

private:
    void fill();
    void addEntry(const QString& description, const QString& file, bool standard);
    // Shows what went wrong with a file operation; true when it was done.
    bool shown(const reports::TemplateFileResult& result);
    // Lists a template the operation added as `name` and selects it; false (shown) when it failed.
    bool listAdded(const reports::TemplateFileResult& result, const QString& name);
    void renumber();
    QTreeWidgetItem* selected() const;
    // The selected entry; none (after saying so) when nothing is selected.
    QTreeWidgetItem* selectedOrSay();
    // The selected user template; none (after saying so) when nothing or the standard one is selected.
    QTreeWidgetItem* selectedUserTemplate();
    bool isStandard(const QTreeWidgetItem* item) const;
    void output(int mode);
    // Asks for a template name (the prompt of copy and rename); false when cancelled or invalid.
    bool askName(QString* name);

    QString m_section;
    QString m_defaultKey;
    OutputFunction m_output;
};

// Opens the dialog modally; `action` is FAction. Returns when it closes.
void ShowReportSetup(QWidget* parent, const QString& section, const TFrmRepSetup::OutputFunction& output, int action = -1,
                     const QString& defaultKey = QString());

// The template file a window prints with when none is named, read from its template menu (the
// menu's "StdReport" and "CustmizeReport…" items, ChooseReportTemplate); empty when the menu has
// user templates and none of its template items is checked.
QString ChosenReportTemplate(const QMenu* menu, const QString& section);

// For tests: called with the dialog instead of showing it modally; it may work the dialog like a
// user (select, press buttons, accept). Empty restores the modal dialog.
void SetReportSetupHook(std::function<void(TFrmRepSetup&)> hook);
