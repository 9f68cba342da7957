#pragma once
// The form framework every window derives from. TBaseForm remembers its size and grid layouts in
// ColWidth.ini, offers column-property menus on its grids, lets the user rename any label,
// moves the focus with Enter, filters numeric input, keeps combo histories, translates itself and
// builds the menu of report templates. TBaseModalForm and TBaseModalInputForm are dialogs with
// OK, Cancel and Help; TBaseMDIChildForm is a work window inside the main window.
#include <QDialog>
#include <QPointer>

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QWidget;
class TMultilanguage;

class TBaseForm : public QDialog {
    Q_OBJECT
public:
    explicit TBaseForm(QWidget* parent = nullptr);
    ~TBaseForm() override;

    // The class name without its first letter: the window's section in ColWidth.ini, report.ini
    // and the user label file.
    QString Section() const;
    TMultilanguage* multilanguage() const { return m_multilanguage; }

    // Finishes creation once the subclass has built its widgets: minimum size, label renaming,
    // translation. Called by the subclass at the end of its constructor (or at the first show).
    void FormCreate();
    bool isMdiChild() const;

    // Enter moves to the next control (edit boxes).
    void enableEnterToNext(QWidget* editor);
    // Only Backspace, Enter, "+", "-", digits, "E", "e" and "." get through; then Enter moves on.
    void enableNumberFilter(QLineEdit* editor);
    // The typed text joins the list when the box is left.
    void enableComboHistory(QComboBox* combo);

    // The pop-up menu that receives the report templates (set by windows that print).
    QMenu* m_reportMenu = nullptr;
    // Fills m_reportMenu from the report folder of the current language.
    void buildReportMenu();
    // Name=caption pairs of the report variables of this window; empty here.
    virtual void LoadReportAliases(QStringList& aliases);

    // The window's close question, asked as closing would ask it; after a yes the next close does
    // not ask again. KeepOpen forgets that answer when the closing is given up after all (another
    // window said no).
    bool CloseQuery() { return queryClose(); }
    void KeepOpen();

    // Closing by OK, Cancel or Esc asks the window's close question and keeps the layout, as the
    // close box does; a work window takes its sub-window of the main window along.
    void done(int result) override;

Q_SIGNALS:
    // The "SetReport" item of the report menu was chosen.
    void reportManagementRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Descendants ask their own questions before the window closes; false keeps it open.
    virtual bool FormCloseQuery();
    // The question of a window with unsaved changes as it closes: Yes runs `save` and lets the
    // window close only when saving succeeded, No closes without saving, Cancel keeps it open.
    // The title and question default to the common information title and "AskSave".
    bool askSaveOnClose(const std::function<bool()>& save, const QString& title = QString(),
                        const QString& question = QString());
    // Escape closes the window through close(), so the close question is asked and the size is
    // remembered as for the close box (a dialog would otherwise just reject).
    enum class EscapeCloses { Never, WithoutModifiers, WithAnyModifiers };
    void setEscapeCloses(EscapeCloses mode) { m_escapeCloses = mode; }
    // Called once after the layout was applied at the first show.
    virtual void FormShow() {}

    TMultilanguage* m_multilanguage;

private:
    void hookLabels();
    void startRename(QLabel* label);
    void finishRename();
    void saveLayout();
    // FormCloseQuery, once per closing, then the layout is written; false keeps the window open.
    bool queryClose();
    QMdiSubWindow* subWindow() const;

    QFrame* m_labelRenameFrame = nullptr;
    QLineEdit* m_labelRenameEdit = nullptr;
    QPointer<QLabel> m_renamedLabel;
    bool m_created = false;
    bool m_shownOnce = false;
    bool m_layoutSaved = false;
    bool m_closeAnswered = false;  // the close question of the current closing was answered yes
    EscapeCloses m_escapeCloses = EscapeCloses::Never;
    QSize m_designSize;
};

// A dialog with OK, Cancel and Help at the right.
class TBaseModalForm : public TBaseForm {
    Q_OBJECT
public:
    explicit TBaseModalForm(QWidget* parent = nullptr);
    // The area for the dialog's own controls.
    QWidget* clientArea() const { return m_client; }
    QPushButton* m_okButton;  // OK
    QPushButton* m_cancelButton;  // Cancel
    QPushButton* m_helpButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_client;
};

// A dialog with its content in m_clientPanel and OK, Cancel and Help in a bottom panel.
class TBaseModalInputForm : public TBaseForm {
    Q_OBJECT
public:
    explicit TBaseModalInputForm(QWidget* parent = nullptr);
    QWidget* m_clientPanel;
    QWidget* m_bottomPanel;
    QWidget* m_buttonPanel;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
    QPushButton* m_helpButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A work window inside the main window.
class TBaseMDIChildForm : public TBaseForm {
    Q_OBJECT
public:
    explicit TBaseMDIChildForm(QWidget* parent = nullptr);
    // Runs the work window as a modal window of its own over its parent's window (a picker). A
    // work window is made to live inside the main window: run as it is, it would be drawn inside
    // its parent, unseen, and block its caller.
    int execAsWindow();
    // The interface language changed; descendants re-translate what they built themselves.
    virtual void LanguageChanged() {}
};

// Opens the manual at the place of a help context (F1, the Help buttons; shell/help_viewer.h).
void ShowHelpTopic(QWidget* window, int context);

// The one-line (or multi-line) prompt. Returns true on OK with the new value in *value. A
// maxLength above 0 limits the one-line box to what its column holds.
bool InputQueryBox(const QString& title, const QString& prompt, QString* value, bool numeric = false,
                   bool multiLine = false, QChar passwordChar = QChar(), int maxLength = 0);
