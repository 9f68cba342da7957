/*
 * Builds the main window, a tabbed MDI area of work windows with a menu bar, a navigation tool bar
 * and a status panel, all driven by one table of named actions. Each action's trigger goes through
 * runAction, which tests the current operator's right before running a built-in command. Otherwise
 * it opens the registered window for that name as a tabbed child, a modal dialog or a plain
 * function. HideMenu and AfterLogin recompute what the operator sees after a login, and
 * closeWorkWindows asks every work window before closing any. A one-second timer advances the
 * business date; every 60 ticks while an operator is logged in, it also refreshes the clock and
 * the unread-message count.
 */
#include "shell/main_window.h"

#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/help_topics.h"
#include "core/inbox.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "core/version.h"
#include "language/language.h"
#include "shell/application.h"
#include "shell/ask_exit.h"
#include "shell/base_form.h"
#include "shell/icons.h"
#include "shell/multilanguage.h"
#include "shell/navigation_page.h"
#include "shell/ui_dialogs.h"
#include "shell/window_registry.h"
#include "users/rights.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QFrame>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The constructor sets this and the destructor clears it only while it still points at that
// instance, so MainWindow gives null before the window exists and after it is gone.
TFrmMain* mainInstance = nullptr;

// The property of a work window's sub-window that holds the action it was opened by.
constexpr char kOpenedByAction[] = "songdaOpenedByAction";

// An action's object name (the key used by runAction, the rights and the window registry), its
// caption, its hint and its shortcut in portable text; an empty string means none.
struct ActionDef {
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut;
};

// HideMenu walks this same table, so an action added here is enabled and shown according to the
// rights like all the others.
const ActionDef kActions[] = {
    {"gfdw", "供应商信息", "供应商的公司名、联系人、电话、开户行等资料。", ""},
    {"customer", "客户信息", "客户的公司名、联系人、电话、开户行等资料。", ""},
    {"bmyg", "部门及员工信息", "公司、部门及部门下的每个员工的资料。", ""},
    {"wzwf", "物品信息", "也可称为物品、物料、商品、产品、SKU等的字典、清单、档案、列表等。", ""},
    {"jldw", "计量单位", "物品的计量单位。", ""},
    {"taxrate", "税率设置", "送货单和物品可选的税率。", ""},
    {"fyfs", "发运方式", "送货单可选的发运方式。", ""},
    {"xsfs", "销售方式", "送货单可选的销售方式，物品可按销售方式定价。", ""},
    {"currency", "币种", "送货单可选的币种。", ""},
    {"invoicetype", "发票类型", "登记发票时可选的发票类型。", ""},
    {"optinfo", "操作员及权限设置", "管理员在此增、删、改操作员以及授权，普通用户在此修改密码以及查看自己的权限。", ""},
    {"Logout", "重新登录", "", ""},
    {"usermanagement", "在线用户管理", "", ""},
    {"AdjustDateTime", "调整业务日期", "", "F12"},
    {"messages", "广播信息平台……", "与其他操作员互发信息和附件。", ""},
    {"exitsystem", "退出(&X)", "退出本系统", "Alt+X"},
    {"xsckd", "送货单编制", "在这里进行增加、修改和删除送货单，设计送货单打印格式、打印送货单等操作。", ""},
    {"xsckdgl", "送货单列表", "", ""},
    {"setup", "参数设置", "送货单参数设置", ""},
    {"xsckmx", "送货明细...", "查询指定时间段内送货的明细。", ""},
    {"xsckhz", "送货汇总...", "", ""},
    {"xskfwzhz", "送货按客户物品汇总...", "", ""},
    {"xsckflhz", "送货自定义分类汇总...", "手工指定分类字段以及汇总字段进行汇总，类似于excel中的分类汇总。", ""},
    {"Navigation", "业务导航", "", ""},
    {"nav_jczl", "&1 基础资料", "", "Ctrl+1"},
    {"nav_shgl", "&2 送货管理", "", "Ctrl+2"},
    {"nav_shtj", "&3 送货统计", "", "Ctrl+3"},
    {"LocalHelp", "本地帮助(&H)", "", ""},
    {"HelpContents", "手册目录(&C)", "", ""},
    {"datamanager", "后台数据管理系统", "", ""},
    {"dserver", "动态服务器", "", ""},
    {"exp", "表达式计算器", "", "F9"},
    {"About", "关于(&A)...", "", ""},
    {"update", "在线升级", "", ""},
    {"EditUndo1", "撤消(&U)", "", "Ctrl+Z"},
    {"EditCut1", "剪切(&T)", "", "Ctrl+X"},
    {"EditCopy1", "复制(&C)", "", "Ctrl+C"},
    {"EditPaste1", "粘贴(&P)", "", "Ctrl+V"},
    {"EditSelectAll1", "全部选定(&L)", "", "Ctrl+A"},
    {"WindowClose1", "关闭(&C)", "", ""},
    {"WindowArrange1", "排列(&A)", "", ""},
    {"WindowCascade1", "层叠(&C)", "", ""},
    {"WindowMinimizeAll1", "最小化(&M)", "", ""},
    {"WindowTileHorizontal1", "上下(&H)", "", ""},
    {"WindowTileVertical1", "左右(&V)", "", ""},
    {"CloseOthers", "关闭其它窗口(&O)", "", ""},
    {"WindowRestore", "恢复(&R)", "", ""},
    {"WindowMaximize", "最大化(&X)", "", ""},
};

}  // namespace

TFrmMain* MainWindow()
{
    return mainInstance;
}

TFrmMain::TFrmMain(TDM& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm)
{
    mainInstance = this;
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Songda送货单管理系统"));
    m_multilanguage = new TMultilanguage(this);
    m_multilanguage->ShowLanguageMenu = true;

    auto* central = new QWidget(this);
    auto* box = new QVBoxLayout(central);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    m_tabPanel = new QWidget(central);
    m_tabPanel->setObjectName(QStringLiteral("PanelTab"));
    m_tabPanel->installEventFilter(this);
    auto* tabRow = new QHBoxLayout(m_tabPanel);
    tabRow->setContentsMargins(2, 0, 2, 0);
    auto* btnNav = new QToolButton(m_tabPanel);
    btnNav->setObjectName(QStringLiteral("btnNav"));
    btnNav->setToolTip(QStringLiteral("业务导航"));
    btnNav->setIcon(MakeIcon(AppIcon::Navigation));
    btnNav->setAutoRaise(true);
    tabRow->addWidget(btnNav);
    tabRow->addStretch(1);
    m_windowButtonsPanel = new QWidget(m_tabPanel);
    m_windowButtonsPanel->setObjectName(QStringLiteral("PanelWin"));
    auto* winButtons = new QHBoxLayout(m_windowButtonsPanel);
    winButtons->setContentsMargins(0, 0, 0, 0);
    const AppIcon winIcons[] = {AppIcon::Minimize, AppIcon::Maximize, AppIcon::Close};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(m_windowButtonsPanel);
        b->setAutoRaise(true);
        b->setIcon(MakeIcon(winIcons[i]));
        winButtons->addWidget(b);
        // The index i, captured by value, picks the button's job: 0 minimises, 1 toggles maximised
        // and 2 closes, which passes through closeEvent's questions.
        connect(b, &QToolButton::clicked, this, [this, i] {
            if (i == 0)
                showMinimized();
            else if (i == 1)
                isMaximized() ? showNormal() : showMaximized();
            else
                close();
        });
    }
    // Both panels start hidden; applyBarStyle shows them only when the menu bar and the tool bar
    // are both hidden.
    m_windowButtonsPanel->hide();
    tabRow->addWidget(m_windowButtonsPanel);
    m_tabPanel->hide();
    box->addWidget(m_tabPanel);

    m_mdiArea = new QMdiArea(central);
    m_mdiArea->setObjectName(QStringLiteral("MDIArea"));
    // In tabbed view every work window is a tab; the area's tab bar, which createTabMenu looks up,
    // exists only once this mode is set.
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    m_mdiArea->setDocumentMode(true);
    box->addWidget(m_mdiArea, 1);
    setCentralWidget(central);

    // The order matters: menus, tool bar, status bar and tab menu look actions up by name, so
    // createActions must run first, and createStatusBar needs the central layout built above.
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    createTabMenu();
    connect(btnNav, &QToolButton::clicked, this, [this] { OpenNavigation(); });
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { updateStatusMessage(); });

    // Fires every second; tick advances the business date and counts the minutes.
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &TFrmMain::tick);
    m_clockTimer->start();

    // translate writes into the status panel's labels, so it must run after createStatusBar.
    m_multilanguage->setActive(true);
    translate();
    connect(m_multilanguage, &TMultilanguage::languageChanged, this, [this] { translate(); });
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, [this] {
        m_multilanguage->UpdateLanguage();
        translate();
    });

    // Bars are visible by default; making them visible here would lay them out before the window
    // is shown, which costs start-up time for nothing.
    if (Options().HideNavToolBar)
        setToolBarHidden(true);
    if (Options().HideMenuBar)
        setMenuBarHidden(true);
    // Applies the current operator's rights to the actions; AfterLogin runs it again after each
    // login.
    HideMenu();
    refreshTimePanel();
    updateStatusMessage();
    resize(1200, 800);
}

TFrmMain::~TFrmMain()
{
    if (mainInstance == this)
        mainInstance = nullptr;
    // The work windows close with the main window's children, after this object is gone: their
    // activations must not reach it.
    disconnect(m_mdiArea, nullptr, this, nullptr);
}

QString ApplicationCaption()
{
    // The windowcaption option, else the language file's.
    const QString caption = Options().windowcaption;
    return caption.isEmpty() ? LangFormValue(QStringLiteral("FrmMain"), QStringLiteral("caption")) : caption;
}

QString TFrmMain::applicationTitle() const
{
    return windowTitle();
}

// Runs at start-up and on every language change, whether the change comes from the form's own
// multilanguage object or from the global notifier.
void TFrmMain::translate()
{
    const QString caption = ApplicationCaption();
    setWindowTitle(caption);
    QApplication::setApplicationDisplayName(QString());
    QGuiApplication::setApplicationDisplayName(caption);
    const ProcessOptions& o = Options();
    // An empty host option shows as localhost; for example, database stock without a host reads
    // "stock (localhost)".
    m_statusDatabaseLabel->setText(QStringLiteral("%1 (%2)").arg(o.DatabaseName, o.host.isEmpty() ? QStringLiteral("localhost") : o.host));
    RefreshMessagePlatform();
    updateStatusMessage();
}

QAction* TFrmMain::action(const QString& name) const
{
    // Only direct children are searched: the actions made by createActions, not the bar menu's
    // switches. An unknown name gives null.
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TFrmMain::createActions()
{
    for (const ActionDef& def : kActions) {
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(QString::fromLatin1(def.name));
        a->setStatusTip(QString::fromUtf8(def.hint));
        // The tool tip falls back to the caption when the hint is empty.
        a->setToolTip(QString::fromUtf8(*def.hint ? def.hint : def.caption));
        if (*def.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut), QKeySequence::PortableText));
        const QString name = a->objectName();
        // The name is captured rather than the action, so buttons and other code can reach the
        // same code path through runAction by name.
        connect(a, &QAction::triggered, this, [this, name] { runAction(name); });
        addAction(a);
    }
    // The data is the navigation page index that runAction passes to OpenNavigation for the nav_
    // actions.
    action(QStringLiteral("nav_jczl"))->setData(0);
    action(QStringLiteral("nav_shgl"))->setData(1);
    action(QStringLiteral("nav_shtj"))->setData(2);
    const struct {
        const char* name;
        AppIcon icon;
    } icons[] = {
        {"Navigation", AppIcon::Navigation}, {"nav_jczl", AppIcon::BasicData}, {"nav_shgl", AppIcon::Deliveries},
        {"nav_shtj", AppIcon::Statistics},   {"xsckd", AppIcon::Note},         {"exp", AppIcon::Calculator},
        {"LocalHelp", AppIcon::Help},        {"exitsystem", AppIcon::Exit},    {"optinfo", AppIcon::Operator},
        {"Logout", AppIcon::Relogin},        {"AdjustDateTime", AppIcon::Clock},
    };
    // Every name listed must be in kActions, since action() returns null for any other name.
    for (const auto& i : icons)
        action(QString::fromLatin1(i.name))->setIcon(MakeIcon(i.icon));
}

void TFrmMain::createMenus()
{
    // Menus share the action objects, so HideMenu's enabling or hiding of an action changes its
    // menu, tool bar and tab menu entries at once.
    auto add = [this](QMenu* menu, const char* name) { menu->addAction(action(QString::fromLatin1(name))); };
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* basic = bar->addMenu(QStringLiteral("&1 基础资料"));
    basic->setObjectName(QStringLiteral("N1"));
    for (const char* n : {"gfdw", "customer", "bmyg", "wzwf"})
        add(basic, n);
    basic->addSeparator();
    for (const char* n : {"jldw", "taxrate", "fyfs", "xsfs", "currency", "invoicetype"})
        add(basic, n);
    basic->addSeparator();
    add(basic, "optinfo");
    basic->addSeparator();
    for (const char* n : {"Logout", "usermanagement", "AdjustDateTime", "messages"})
        add(basic, n);
    basic->addSeparator();
    add(basic, "exitsystem");

    QMenu* delivery = bar->addMenu(QStringLiteral("&2 送货管理"));
    delivery->setObjectName(QStringLiteral("N2"));
    for (const char* n : {"xsckd", "xsckdgl", "setup"})
        add(delivery, n);
    QMenu* statistics = bar->addMenu(QStringLiteral("&3 送货统计"));
    statistics->setObjectName(QStringLiteral("N3"));
    for (const char* n : {"xsckmx", "xsckhz", "xskfwzhz", "xsckflhz"})
        add(statistics, n);
    QMenu* windows = bar->addMenu(QStringLiteral("窗口(&W)"));
    windows->setObjectName(QStringLiteral("Window1"));
    for (const char* n : {"WindowClose1", "WindowArrange1", "WindowCascade1", "WindowMinimizeAll1", "WindowTileHorizontal1",
                          "WindowTileVertical1"})
        add(windows, n);
    QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("Help1"));
    add(help, "About");
    help->addSeparator();
    add(help, "LocalHelp");
    add(help, "HelpContents");
    help->addSeparator();
    for (const char* n : {"update", "datamanager", "dserver", "exp"})
        add(help, n);
}

void TFrmMain::createToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("ToolBar1"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const char* n : {"Navigation", "nav_jczl", "nav_shgl", "nav_shtj", "xsckd", "exp", "LocalHelp", "exitsystem"})
        m_toolBar->addAction(action(QString::fromLatin1(n)));

    // The pop-up menu of the bars switches them on and off.
    m_barMenu = new QMenu(this);
    QAction* menuSwitch = m_barMenu->addAction(QStringLiteral("菜单栏(&M)"));
    menuSwitch->setObjectName(QStringLiteral("MenuBarSwitch"));
    menuSwitch->setCheckable(true);
    QAction* toolSwitch = m_barMenu->addAction(QStringLiteral("导航工具栏(&N)"));
    toolSwitch->setObjectName(QStringLiteral("ToolBarSwitch"));
    toolSwitch->setCheckable(true);
    // A checked switch means the bar is visible, so the hidden flag is its inverse.
    connect(menuSwitch, &QAction::triggered, this, [this](bool on) { setMenuBarHidden(!on); });
    connect(toolSwitch, &QAction::triggered, this, [this](bool on) { setToolBarHidden(!on); });
    // Right-clicking the menu bar, the tool bar or the tab row opens the same menu. Its checks are
    // reloaded from the options each time, because the bars may have been switched from another
    // place.
    for (QWidget* w : std::initializer_list<QWidget*>{menuBar(), m_toolBar, m_tabPanel}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w, menuSwitch, toolSwitch](const QPoint& p) {
            menuSwitch->setChecked(!Options().HideMenuBar);
            toolSwitch->setChecked(!Options().HideNavToolBar);
            m_barMenu->popup(w->mapToGlobal(p));
        });
    }
}

void TFrmMain::createStatusBar()
{
    // A plain panel rather than QStatusBar: the status bar's size grip alone costs milliseconds at
    // start-up, and the window's corner needs no grip.
    auto* bar = new QFrame(centralWidget());
    bar->setObjectName(QStringLiteral("PanelStatusBar"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(bar);
    auto panel = [this](const char* name) {
        // Labels are created with the window as parent; adding them to the row's layout reparents
        // them to the bar.
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setContentsMargins(6, 0, 6, 0);
        return label;
    };
    auto button = [this](const char* name, const QString& caption, AppIcon icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        // An empty caption means an icon-only button; otherwise the text is shown and the icon is
        // not set.
        if (caption.isEmpty())
            b->setIcon(MakeIcon(icon));
        else
            b->setText(caption);
        return b;
    };
    m_statusMessageLabel = panel("PanelStatusMessage");
    row->addWidget(m_statusMessageLabel, 1);
    m_messageAlarmButton = button("btnMessageAlarm", QString(), AppIcon::Message);
    m_messageAlarmButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(m_messageAlarmButton);
    m_statusDatabaseLabel = panel("PanelStatusDB");
    row->addWidget(m_statusDatabaseLabel);
    QToolButton* btnDatamanager = button("btnDatamanager", QStringLiteral("..."), AppIcon::Database);
    row->addWidget(btnDatamanager);
    m_statusOperatorLabel = panel("PanelStatusOperator");
    row->addWidget(m_statusOperatorLabel);
    m_logoutButton = button("btnLogout", QString(), AppIcon::Relogin);
    m_logoutButton->setToolTip(action(QStringLiteral("Logout"))->text());
    // Hidden until AfterLogin shows it.
    m_logoutButton->hide();
    row->addWidget(m_logoutButton);
    m_statusTimeLabel = panel("PanelStatusTime");
    row->addWidget(m_statusTimeLabel);
    QToolButton* btnAdjustDateTime = button("btnAdjustDateTime", QString(), AppIcon::Clock);
    btnAdjustDateTime->setToolTip(action(QStringLiteral("AdjustDateTime"))->text());
    row->addWidget(btnAdjustDateTime);

    connect(m_messageAlarmButton, &QToolButton::clicked, this, [this] { runAction(QStringLiteral("messages")); });
    connect(btnDatamanager, &QToolButton::clicked, this, [this] { runAction(QStringLiteral("datamanager")); });
    connect(m_logoutButton, &QToolButton::clicked, this, [this] { runAction(QStringLiteral("Logout")); });
    connect(btnAdjustDateTime, &QToolButton::clicked, this, [this] { runAction(QStringLiteral("AdjustDateTime")); });
}

bool TFrmMain::event(QEvent* event)
{
    // Hints of menus and buttons show in the message panel while the mouse is on them.
    if (event->type() == QEvent::StatusTip) {
        // An empty tip, such as the one sent when the mouse leaves an item, restores the active
        // work window's status message.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (tip.isEmpty())
            updateStatusMessage();
        else
            m_statusMessageLabel->setText(tip);
        // The event is consumed here, so QMainWindow never handles it.
        return true;
    }
    return QMainWindow::event(event);
}

void TFrmMain::keyPressEvent(QKeyEvent* event)
{
    // F1 outside every work window (a work window answers F1 itself): the same as the Help menu.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        runAction(QStringLiteral("LocalHelp"));
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TFrmMain::createTabMenu()
{
    // The tab bar is the MDI area's own; it is there once the area is in tabbed mode.
    QTabBar* tabs = m_mdiArea->findChild<QTabBar*>();
    // Without a tab bar, no tab menu is made.
    if (!tabs)
        return;
    tabs->setObjectName(QStringLiteral("TabCtrlWindows"));
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(this);
    for (const char* n : {"WindowClose1", "CloseOthers", "WindowRestore", "WindowMinimizeAll1", "WindowMaximize"})
        menu->addAction(action(QString::fromLatin1(n)));
    connect(tabs, &QTabBar::customContextMenuRequested, this, [menu, tabs](const QPoint& p) { menu->popup(tabs->mapToGlobal(p)); });
    // Double-clicking a tab closes the sub-window at that index of subWindowList; an index outside
    // the list does nothing.
    connect(tabs, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
        if (index >= 0 && index < windows.size())
            windows.at(index)->close();
    });
}

bool TFrmMain::actionGranted(const QString& actionName) const
{
    // The right is tested against the current operator on every call, so a re-login takes effect
    // at once.
    return ActionGranted(actionName, CurrentUser());
}

bool TFrmMain::checkActionRight(const QString& actionName)
{
    if (actionGranted(actionName))
        return true;
    // On refusal the operator gets the standard no-right message and nothing else happens.
    const RightRefusal refusal = NoRightRefusal();
    ui::Message(MessageKind::Information, refusal.title, refusal.text, this);
    return false;
}

void TFrmMain::notAvailable()
{
    ui::Message(MessageKind::Information, InformationTitle(),
                TextByKey(QStringLiteral("NotAvailableYet")), this);
}

void TFrmMain::runAction(const QString& name)
{
    // Every route to a function passes the right test here, not only the menus.
    if (!checkActionRight(name))
        return;
    // Starts another copy of this program with one argument and only logs a failure; this instance
    // keeps running either way.
    auto restartWith = [](const QString& argument) {
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {argument}))
            WriteLog(QStringLiteral("Cannot start %1 %2").arg(QCoreApplication::applicationFilePath(), argument));
    };
    if (name == QLatin1String("exitsystem")) {
        close();
    } else if (name == QLatin1String("Logout")) {
        // Grid edits not yet written are settled by the operator who made them, before another
        // one logs in (they would be written under his name); edits he keeps stop the re-login.
        if (!settleWorkWindowEdits())
            return;
        // A cancelled login ends the program, but only once every work window has closed with its
        // own question (an unsaved note asks); Cancel there keeps the program running.
        if (reloginHandler && !reloginHandler() && closeWorkWindows())
            QCoreApplication::exit(0);
    } else if (name == QLatin1String("Navigation")) {
        OpenNavigation();
    } else if (name.startsWith(QLatin1String("nav_"))) {
        // nav_jczl, nav_shgl and nav_shtj carry pages 0, 1 and 2 in their data.
        OpenNavigation(action(name)->data().toInt());
    } else if (name == QLatin1String("datamanager")) {
        restartWith(QStringLiteral("-dm"));
    } else if (name == QLatin1String("dserver")) {
        restartWith(QStringLiteral("-dserver"));
    } else if (name == QLatin1String("LocalHelp")) {
        QWidget* active = workWindow(m_mdiArea->activeSubWindow());
        // The active work window's helpContext property picks the topic; without a work window,
        // topic 0 is shown over the main window.
        ShowHelpTopic(active ? active : this, active ? active->property("helpContext").toInt() : 0);
    } else if (name == QLatin1String("HelpContents")) {
        ShowHelpTopic(this, kHelpContents);
    } else if (name == QLatin1String("About")) {
        ui::Message(MessageKind::Information, windowTitle(),
                    windowTitle() + QStringLiteral("\n") + SongdaVersion(), this);
    } else if (name.startsWith(QLatin1String("Edit"))) {
        // Each Edit action calls the slot of that name on the focused widget; invokeMethod fails
        // without effect when the widget has no such slot.
        static const QHash<QString, const char*> slots = {
            {QStringLiteral("EditUndo1"), "undo"}, {QStringLiteral("EditCut1"), "cut"}, {QStringLiteral("EditCopy1"), "copy"},
            {QStringLiteral("EditPaste1"), "paste"}, {QStringLiteral("EditSelectAll1"), "selectAll"}};
        if (QWidget* focus = QApplication::focusWidget())
            QMetaObject::invokeMethod(focus, slots.value(name));
    } else if (name == QLatin1String("WindowClose1")) {
        m_mdiArea->closeActiveSubWindow();
    } else if (name == QLatin1String("WindowArrange1") || name == QLatin1String("WindowTileHorizontal1")
               || name == QLatin1String("WindowTileVertical1")) {
        // Arrange and both tile directions all give the same result: QMdiArea offers a single
        // tiling.
        m_mdiArea->tileSubWindows();
    } else if (name == QLatin1String("WindowCascade1")) {
        m_mdiArea->cascadeSubWindows();
    } else if (name == QLatin1String("WindowMinimizeAll1")) {
        for (QMdiSubWindow* w : m_mdiArea->subWindowList())
            w->showMinimized();
    } else if (name == QLatin1String("WindowRestore")) {
        if (QMdiSubWindow* w = m_mdiArea->activeSubWindow())
            w->showNormal();
    } else if (name == QLatin1String("WindowMaximize")) {
        if (QMdiSubWindow* w = m_mdiArea->activeSubWindow())
            w->showMaximized();
    } else if (name == QLatin1String("CloseOthers")) {
        // Every other work window except the navigation page.
        QMdiSubWindow* active = m_mdiArea->activeSubWindow();
        for (QMdiSubWindow* w : m_mdiArea->subWindowList())
            if (w != active && !qobject_cast<TFrmNavigate*>(workWindow(w)))
                w->close();
    } else if (const WindowEntry* entry = FindWindow(name)) {
        if (entry->kind == WindowKind::Function && entry->run)
            entry->run(this);
        else if (entry->kind == WindowKind::Modal)
            OpenModal(name);
        else
            OpenChild(name);
    } else {
        notAvailable();
    }
}

QWidget* TFrmMain::OpenChild(const QString& actionName)
{
    if (!checkActionRight(actionName))
        return nullptr;
    const WindowEntry* entry = FindWindow(actionName);
    if (!entry) {
        notAvailable();
        return nullptr;
    }
    // Unless the entry asks for a new window each time, an open window of the same class is
    // brought forward and returned instead of opening a second one.
    if (QMdiSubWindow* open = entry->newEachTime ? nullptr : findWorkWindow(entry->className)) {
        m_mdiArea->setActiveSubWindow(open);
        // A window that wants to know it was asked for again offers WindowReopened (the message
        // platform reads its box again); the others have nothing to do.
        if (open->widget()->metaObject()->indexOfMethod("WindowReopened()") >= 0)
            QMetaObject::invokeMethod(open->widget(), "WindowReopened");
        return open->widget();
    }
    QWidget* window = nullptr;
    try {
        // Created without a parent; addSubWindow then takes it into the MDI area.
        window = entry->create(nullptr);
        if (!window)
            return nullptr;  // the window refused to open and has said why
        QMdiSubWindow* sub = m_mdiArea->addSubWindow(window);
        // What opened it decides what a re-login does with it (the rights name windows by action).
        sub->setProperty(kOpenedByAction, actionName);
        // Both the frame and the widget delete themselves when closed.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // A work window that goes away by itself leaves no empty tab behind.
        connect(window, &QObject::destroyed, sub, &QMdiSubWindow::close, Qt::QueuedConnection);
        sub->showMaximized();
        return window;
    } catch (const std::exception& error) {
        // When create itself threw, window is still null and the delete does nothing.
        delete window;
        WriteLog(QStringLiteral("Opening %1 failed: %2").arg(entry->className, QString::fromUtf8(error.what())));
        ui::Message(MessageKind::Error, InformationTitle(), QString::fromUtf8(error.what()), this);
        return nullptr;
    }
}

int TFrmMain::OpenModal(const QString& actionName)
{
    if (!checkActionRight(actionName))
        return QDialog::Rejected;
    const WindowEntry* entry = FindWindow(actionName);
    if (!entry) {
        notAvailable();
        return QDialog::Rejected;
    }
    try {
        // Parented to the main window, yet deleted by the unique_ptr when exec returns or throws;
        // a created widget that is not a QDialog counts as Rejected.
        std::unique_ptr<QWidget> window(entry->create(this));
        auto* dialog = qobject_cast<QDialog*>(window.get());
        return dialog ? dialog->exec() : QDialog::Rejected;
    } catch (const std::exception& error) {
        WriteLog(QStringLiteral("Opening %1 failed: %2").arg(entry->className, QString::fromUtf8(error.what())));
        ui::Message(MessageKind::Error, InformationTitle(), QString::fromUtf8(error.what()), this);
        return QDialog::Rejected;
    }
}

TFrmNavigate* TFrmMain::OpenNavigation(int page)
{
    // Only one navigation page is kept; a new one is built only when m_navigation is null.
    if (!m_navigation) {
        m_navigation = new TFrmNavigate(this);
        QMdiSubWindow* sub = m_mdiArea->addSubWindow(m_navigation);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        m_navigation->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_navigation, &QObject::destroyed, sub, &QMdiSubWindow::close, Qt::QueuedConnection);
        sub->showMaximized();
    } else {
        for (QMdiSubWindow* w : m_mdiArea->subWindowList())
            if (w->widget() == m_navigation)
                m_mdiArea->setActiveSubWindow(w);
    }
    // A negative page leaves the page that is already shown.
    if (page >= 0)
        m_navigation->setPage(page);
    return m_navigation;
}

void TFrmMain::HideMenu()
{
    const RecUSER& u = CurrentUser();
    // Each action is enabled only with the right; a refused action stays visible but disabled
    // unless the operator's HideProhibited is set.
    for (const ActionDef& def : kActions) {
        QAction* a = action(QString::fromLatin1(def.name));
        const bool granted = ActionGranted(a->objectName(), u);
        a->setEnabled(granted);
        a->setVisible(granted || !u.HideProhibited);
    }
    // The delivery and statistics menus and their navigation buttons are hidden as a whole only
    // when HideProhibited is set and the operator lacks every right behind them; with
    // SellingDetail alone, the statistics menu stays.
    const bool delivery = u.SellingBillManagement || !u.HideProhibited;
    const bool statistics = u.SellingDetail || u.SellingSummary || u.CusSaleTotal || u.xsckflhz || !u.HideProhibited;
    if (QMenu* m = findChild<QMenu*>(QStringLiteral("N2")))
        m->menuAction()->setVisible(delivery);
    if (QMenu* m = findChild<QMenu*>(QStringLiteral("N3")))
        m->menuAction()->setVisible(statistics);
    action(QStringLiteral("nav_shgl"))->setVisible(delivery);
    action(QStringLiteral("nav_shtj"))->setVisible(statistics);
}

void TFrmMain::RefreshMessagePlatform()
{
    // A count that fails (logged) shows as no messages: the button is a hint, not a report.
    qint64 count = 0;
    // The count is asked for only with a logged-in operator and an open global connection;
    // otherwise, or when the query fails, the button shows the no-message text.
    if (CurrentUser().ID > 0 && m_dm.dmglobal.isOpen() && !CountUnreadMessages(m_dm, CurrentUser().ID, &count))
        count = 0;
    // The messagealarm text takes the count as its first argument.
    m_messageAlarmButton->setText(count > 0 ? FormatText(TextByKey(QStringLiteral("messagealarm")), {QString::number(count)})
                                                  : TextByKey(QStringLiteral("messagealarm1")));
}

void TFrmMain::AfterLogin(bool firstLogin)
{
    HideMenu();
    RefreshMessagePlatform();
    // Written to the style section of the stock ini, and only when the name differs from the
    // stored one.
    IniWriteStringIfChanged(StockIniPath(), QStringLiteral("style"), QStringLiteral("lastloginuser"), CurrentUser().UserName);
    if (firstLogin) {
        // The Navigation switch, which defaults to true, opens the navigation page after the first
        // login only.
        if (IniReadBool(StockIniPath(), QStringLiteral("style"), QStringLiteral("Navigation"), true))
            OpenNavigation();
    } else {
        // Windows the new operator may not open (master data he may neither read nor change) are
        // closed, and so are the customer and supplier lists: their rights and own-records filter were the
        // previous operator's. The selectors' customer and supplier lists are read for him anew.
        // The message platform showed the previous operator's own messages.
        for (QMdiSubWindow* w : m_mdiArea->subWindowList()) {
            QWidget* window = workWindow(w);
            if (!window)
                continue;
            // (A note list or a statistics window left open would show him current rows.)
            const QString action = w->property(kOpenedByAction).toString();
            if (!ActionGranted(action, CurrentUser()) || action == QLatin1String("customer")
                || action == QLatin1String("gfdw") || action == QLatin1String("messages"))
                w->close();
            // The windows that stay set their masks, editing and rows for the new operator: what
            // they were built with was the previous operator's.
            else if (window->metaObject()->indexOfMethod("OperatorChanged()") >= 0)
                QMetaObject::invokeMethod(window, "OperatorChanged");
        }
        m_dm.LoadCustomer(true);
        m_dm.LoadSupplier(true);
        if (m_navigation) {
            m_navigation->multilanguage()->UpdateLanguage();
            m_navigation->refresh();
        }
    }
    // The operator's name and the re-login button appear in the status panel only after a login.
    m_statusOperatorLabel->setText(CurrentUser().UserName);
    m_logoutButton->show();
    refreshTimePanel();
}

void TFrmMain::tick()
{
    // The timer itself advances the business date, one second per tick.
    BusinessDate() = BusinessDate().addSecs(1);
    // Fills the clock once while it is still empty, even before anyone has logged in.
    if (m_statusTimeLabel->text().isEmpty())
        refreshTimePanel();
    if (CurrentUser().ID <= 0)
        return;
    // Every 60 ticks with an operator logged in, the clock and the message button are refreshed;
    // the clock shows only minutes, so this is often enough.
    if (++m_ticks >= 60) {
        m_ticks = 0;
        refreshTimePanel();
        RefreshMessagePlatform();
    }
}

void TFrmMain::refreshTimePanel()
{
    m_statusTimeLabel->setText(BusinessDate().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

void TFrmMain::updateStatusMessage()
{
    const QWidget* active = workWindow(m_mdiArea->activeSubWindow());
    QString message;
    if (!active)
        message = TextByKey(QStringLiteral("Welcome"));
    else
        message = active->property("statusMessage").toString();
    // setText is skipped when the message has not changed.
    if (m_statusMessageLabel->text() != message)
        m_statusMessageLabel->setText(message);
}

void TFrmMain::setMenuBarHidden(bool hidden)
{
    // The option changes in memory and in the ini file's switch section, so the choice is kept for
    // the next start.
    Options().HideMenuBar = hidden;
    IniWriteBoolIfChanged(StockIniPath(), ini::Switch, QStringLiteral("HideMenuBar"), hidden);
    menuBar()->setVisible(!hidden);
    applyBarStyle();
}

void TFrmMain::setToolBarHidden(bool hidden)
{
    Options().HideNavToolBar = hidden;
    IniWriteBoolIfChanged(StockIniPath(), ini::Switch, QStringLiteral("HideNavToolBar"), hidden);
    m_toolBar->setVisible(!hidden);
    applyBarStyle();
}

void TFrmMain::applyBarStyle()
{
    // With both bars hidden the window draws its own caption buttons and moves by its tab row.
    const bool wanted = Options().HideMenuBar && Options().HideNavToolBar;
    m_tabPanel->setVisible(wanted);
    m_windowButtonsPanel->setVisible(wanted);
    // Window flags change only on a real switch. Because setWindowFlag hides a visible window, the
    // window is shown again afterwards.
    if (wanted == m_captionless)
        return;
    m_captionless = wanted;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, wanted);
    if (wasVisible)
        show();
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // In captionless mode only, a left press on the tab row starts the system move of a window
    // that is not maximised, and a double-click toggles maximised, as a title bar would.
    if (watched == m_tabPanel && m_captionless) {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
            && !isMaximized() && windowHandle()) {
            windowHandle()->startSystemMove();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            isMaximized() ? showNormal() : showMaximized();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmMain::closeEvent(QCloseEvent* event)
{
    // The exit question comes first; declining it leaves every window open.
    if (!TFrmAskExit::Confirm(windowTitle(), this)) {
        event->ignore();
        return;
    }
    // Work windows save their layouts and may still refuse (unsaved changes).
    if (!closeWorkWindows()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool TFrmMain::closeWorkWindows()
{
    // Every window asks first; only when none says no do they all close (without asking again),
    // so a Cancel leaves every work window open, not just the one that asked.
    const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
    QList<TBaseForm*> asked;
    for (QMdiSubWindow* w : windows) {
        // Sub-windows that do not hold a TBaseForm are not asked here, but they are still closed
        // below.
        auto* form = qobject_cast<TBaseForm*>(workWindow(w));
        if (!form)
            continue;
        if (!form->CloseQuery()) {
            for (TBaseForm* f : asked)
                f->KeepOpen();
            return false;
        }
        asked.append(form);
    }
    // A window that still refuses its close ends the loop with false; otherwise the result is true
    // only when no sub-window is left.
    for (QMdiSubWindow* w : windows)
        if (!w->close())
            return false;
    return m_mdiArea->subWindowList().isEmpty();
}

void TFrmMain::RightsChanged()
{
    // Re-applies the rights to the actions and refreshes the navigation page, if there is one.
    HideMenu();
    if (m_navigation)
        m_navigation->refresh();
}

QWidget* TFrmMain::workWindow(const QMdiSubWindow* sub)
{
    // A null sub-window gives null, so callers can pass activeSubWindow() directly.
    return sub ? sub->widget() : nullptr;
}

bool TFrmMain::settleWorkWindowEdits()
{
    for (QMdiSubWindow* w : m_mdiArea->subWindowList()) {
        QWidget* window = workWindow(w);
        bool settled = true;
        // A window without a settleEdits() method counts as settled. One that returns false is
        // brought to the front and ends the walk, so the windows after it are not asked.
        if (window && window->metaObject()->indexOfMethod("settleEdits()") >= 0
            && QMetaObject::invokeMethod(window, "settleEdits", Q_RETURN_ARG(bool, settled)) && !settled) {
            m_mdiArea->setActiveSubWindow(w);
            return false;
        }
    }
    return true;
}

QMdiSubWindow* TFrmMain::findWorkWindow(const QString& className) const
{
    // inherits matches the class or any subclass by its meta-object name, so a window of a derived
    // class is also reused.
    const QByteArray name = className.toLatin1();
    for (QMdiSubWindow* w : m_mdiArea->subWindowList())
        if (const QWidget* window = workWindow(w); window && window->inherits(name.constData()))
            return w;
    return nullptr;
}
