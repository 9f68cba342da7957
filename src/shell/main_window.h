#pragma once
// TFrmMain: the workstation's frame. Menus and tool bar with every function, work windows as
// tabs of an MDI area, the status bar (message, unread messages, database, operator, business
// time), the business clock, the rights that enable and hide functions, the bar switches with the
// caption-less style, and the question before the program ends.
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class TDM;
class TMultilanguage;
class TFrmNavigate;

// The title of the program: the windowcaption option, else the main window's caption in the
// language file.
QString ApplicationCaption();

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(TDM& dm, QWidget* parent = nullptr);
    ~TFrmMain() override;

    QAction* action(const QString& name) const;
    QMdiArea* mdiArea() const { return m_mdiArea; }
    TDM& dm() const { return m_dm; }
    // The caption (windowcaption option or the language file's), also the application title.
    QString applicationTitle() const;

    // Opens the work window of an action (one per class, brought to the front when open) or its
    // dialog, after the right test. Returns the work window, or nullptr.
    QWidget* OpenChild(const QString& actionName);
    int OpenModal(const QString& actionName);
    // The navigation page, at page 0, 1 or 2 (-1 keeps its page).
    TFrmNavigate* OpenNavigation(int page = -1);

    // Enables and shows the functions by the current operator's rights.
    void HideMenu();
    void RefreshMessagePlatform();
    // What follows a successful login: rights, messages, last operator, navigation page or closing
    // the windows the new operator may not use, the operator panel.
    void AfterLogin(bool firstLogin);
    // Runs the re-login; set by the start sequence (it shows the login dialog; false ends the program).
    std::function<bool()> reloginHandler;
    // Closes every work window, each after its own close question; false when one stays open.
    bool closeWorkWindows();
    // The current operator's rights changed (he saved his own row): menus and start page follow.
    void RightsChanged();
    // Whether the current operator may use the function of an action; tells him when not.
    bool checkActionRight(const QString& actionName);
    // Whether the action's function is granted to the current operator.
    bool actionGranted(const QString& actionName) const;

    // Runs the function of an action by name, after its right test (the navigation page uses it too).
    void runAction(const QString& name);

    void setMenuBarHidden(bool hidden);
    void setToolBarHidden(bool hidden);
    bool captionless() const { return m_captionless; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createTabMenu();
    void tick();
    void refreshTimePanel();
    void updateStatusMessage();
    void applyBarStyle();
    void translate();
    void notAvailable();
    // The work window shown in a sub-window; null while the sub-window has lost it.
    static QWidget* workWindow(const QMdiSubWindow* sub);
    // The open work window of a registered class (a subclass counts: the multi-tax-rate note
    // window is the note window).
    QMdiSubWindow* findWorkWindow(const QString& className) const;
    // Asks every work window to write its grid's pending edits (or give them up, as its operator
    // answers); false when one keeps them.
    bool settleWorkWindowEdits();

    TDM& m_dm;
    TMultilanguage* m_multilanguage;
    QMdiArea* m_mdiArea;
    QToolBar* m_toolBar;
    QWidget* m_tabPanel;
    QWidget* m_windowButtonsPanel;
    QMenu* m_barMenu;
    QLabel* m_statusMessageLabel;
    QToolButton* m_messageAlarmButton;
    QLabel* m_statusDatabaseLabel;
    QLabel* m_statusOperatorLabel;
    QToolButton* m_logoutButton;
    QLabel* m_statusTimeLabel;
    QTimer* m_clockTimer;
    int m_ticks = 0;
    bool m_captionless = false;
    QPointer<TFrmNavigate> m_navigation;
};

// The main window of this process, while it exists.
TFrmMain* MainWindow();
