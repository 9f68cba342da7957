/*
 * Builds the start page shown inside the main window: a side panel with a title, page buttons, an
 * exit button and a show-at-start check box, beside a tab widget of three icon lists. buildPages
 * fills the lists from a fixed entry table. Each item takes its caption and status tip from the
 * main window's action of the same name, plus a row count from the data module where one is given.
 * Clicking an item or pressing Enter runs its action through the main window. FormShow reads the
 * current page, the show-at-start choice and the panel width from ini files, and FormCloseQuery
 * writes the page and width back.
 */
#include "shell/navigation_page.h"

#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/help_topics.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "shell/icons.h"
#include "shell/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One navigation item: the list it goes into (0 basic data, 1 delivery, 2 statistics, also the
// index of its icon), the main window action it runs, a code stored with the item, and an optional
// count.
struct Entry {
    int page;
    const char* action;
    int code;
    std::function<QString(TDM&)> count;  // empty: no count shown
};

QString countOf(TDM& dm, const char* table)
{
    // A count the server could not give shows as "?" rather than as an empty table; the log says why.
    const std::optional<qint64> count = dm.CountRows(QLatin1String(table));
    return count ? QString::number(*count) : QStringLiteral("?");
}

const QList<Entry>& entries()
{
    // Built once; the order here is the order within each list. The "bmyg" entry shows two counts
    // joined by a slash, such as "3/12".
    static const QList<Entry> list = {
        {0, "gfdw", 1100, [](TDM& dm) { return countOf(dm, "gfdw"); }},
        {0, "customer", 1101, [](TDM& dm) { return countOf(dm, "customer"); }},
        {0, "bmyg", 1102, [](TDM& dm) -> QString { return countOf(dm, "bm") + u'/' + countOf(dm, "person"); }},
        {0, "wzwf", 1104, [](TDM& dm) { return countOf(dm, "wz"); }},
        {0, "jldw", 1110, nullptr},
        {0, "taxrate", 1111, nullptr},
        {0, "fyfs", 1112, nullptr},
        {0, "xsfs", 1113, nullptr},
        {0, "currency", 1114, nullptr},
        {0, "invoicetype", 1115, nullptr},
        {0, "optinfo", 1108, nullptr},
        {1, "xsckd", 2103, [](TDM& dm) { return countOf(dm, "xsdhz"); }},
        {1, "xsckdgl", 2108, nullptr},
        {1, "setup", 1109, nullptr},
        {2, "xsckmx", 6104, nullptr},
        {2, "xsckhz", 6105, nullptr},
        {2, "xskfwzhz", 6106, nullptr},
        {2, "xsckflhz", 6109, nullptr},
    };
    return list;
}

// The list fills its page through a vertical layout; it has word wrap and no horizontal scroll
// bar, so the two-line item texts wrap within the visible width.
QListWidget* makeList(QWidget* page, const char* name)
{
    auto* box = new QVBoxLayout(page);
    auto* list = new QListWidget(page);
    list->setObjectName(QString::fromLatin1(name));
    list->setViewMode(QListView::ListMode);
    list->setIconSize(QSize(40, 40));
    list->setSpacing(6);
    list->setWordWrap(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setStyleSheet(QStringLiteral("QListWidget { font-size: 11pt; } QListWidget::item { padding: 6px; }"));
    box->addWidget(list);
    return list;
}

}  // namespace

TFrmNavigate::TFrmNavigate(TFrmMain* main, QWidget* parent) : TBaseMDIChildForm(parent), m_main(main)
{
    setWindowTitle(QStringLiteral("业务导航"));
    setProperty("helpContext", help_context::StartPage);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    outer->addWidget(m_splitter);

    m_sidePanel = new QFrame(m_splitter);
    m_sidePanel->setObjectName(QStringLiteral("Panel1"));
    m_sidePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_sidePanel->setAutoFillBackground(true);
    QPalette palette = m_sidePanel->palette();
    palette.setColor(QPalette::Window, QColor(0xF5, 0xFB, 0xFE));
    m_sidePanel->setPalette(palette);
    auto* left = new QVBoxLayout(m_sidePanel);
    m_titleLabel = new QLabel(QStringLiteral("业务导航"), m_sidePanel);
    m_titleLabel->setObjectName(QStringLiteral("Label1"));
    QFont title = m_titleLabel->font();
    title.setBold(true);
    title.setPixelSize(30);
    m_titleLabel->setFont(title);
    m_titleLabel->setStyleSheet(QStringLiteral("color: #008080;"));
    left->addWidget(m_titleLabel);
    // Makes a side panel button whose "tag" property holds the page it opens, or -1 for exit.
    auto button = [this, left](const char* name, const QString& caption, int tag) {
        auto* b = new QPushButton(caption, m_sidePanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(36);
        b->setProperty("tag", tag);
        left->addWidget(b);
        return b;
    };
    m_basicDataButton = button("btnBasicData", QStringLiteral("&1 基础资料"), 0);
    m_deliveryButton = button("btnIOM", QStringLiteral("&2 送货管理"), 1);
    m_statisticsButton = button("btnSale", QStringLiteral("&3 送货统计"), 2);
    m_exitButton = button("btnExit", QStringLiteral("退出(&X)"), -1);
    left->addStretch(1);
    m_showAtStartCheck = new QCheckBox(QStringLiteral("启动时显示业务导航"), m_sidePanel);
    m_showAtStartCheck->setObjectName(QStringLiteral("CheckBox1"));
    left->addWidget(m_showAtStartCheck);

    m_pages = new QTabWidget(m_splitter);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // The pages are created without a parent; addTab reparents them into the tab widget.
    m_basicDataPage = new QWidget;
    m_basicDataPage->setObjectName(QStringLiteral("TabSheetBasic"));
    m_deliveryPage = new QWidget;
    m_deliveryPage->setObjectName(QStringLiteral("TabSheetInput"));
    m_statisticsPage = new QWidget;
    m_statisticsPage->setObjectName(QStringLiteral("TabSheetSale"));
    m_basicDataList = makeList(m_basicDataPage, "ListView_InitData");
    m_deliveryList = makeList(m_deliveryPage, "ListViewDJBZ");
    m_statisticsList = makeList(m_statisticsPage, "ListViewSale");
    m_pages->addTab(m_basicDataPage, QStringLiteral("基础资料"));
    m_pages->addTab(m_deliveryPage, QStringLiteral("送货管理"));
    m_pages->addTab(m_statisticsPage, QStringLiteral("送货统计"));
    // Only the tab widget grows when the form is resized; the side panel starts 180 pixels wide.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({180, 800});

    for (QPushButton* b : {m_basicDataButton, m_deliveryButton, m_statisticsButton})
        connect(b, &QPushButton::clicked, this, [this, b] { setPage(b->property("tag").toInt()); });
    connect(m_exitButton, &QPushButton::clicked, this, [this] {
        // Exit goes through the main window's "exitsystem" action; if that action is missing, the
        // click does nothing.
        if (QAction* exit = m_main->action(QStringLiteral("exitsystem")))
            exit->trigger();
    });
    connect(m_showAtStartCheck, &QCheckBox::clicked, this, [](bool on) {
        // The choice is saved at once under style/Navigation, which FormShow reads back with true
        // as default.
        IniWriteBoolIfChanged(StockIniPath(), QStringLiteral("style"), QStringLiteral("Navigation"), on);
    });
    // A click runs an entry. Only the click signal is used: desktops that activate items on a
    // single click emit "activated" for the same click too. Enter is taken from the keys.
    for (QListWidget* list : {m_basicDataList, m_deliveryList, m_statisticsList}) {
        connect(list, &QListWidget::itemClicked, this, &TFrmNavigate::choose);
        // The form filters the list's key presses so that Enter runs the current item.
        list->installEventFilter(this);
    }
    // A drag that leaves the panel narrower than 153 pixels snaps it back to 153 and gives the
    // rest to the tab widget; std::max keeps that second size at least 1.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        // The panel keeps room for its buttons.
        if (m_sidePanel->width() < 153)
            m_splitter->setSizes({153, std::max(1, m_splitter->width() - 153)});
    });
    FormCreate();
    buildPages();
}

QString TFrmNavigate::EntryCaption(const QString& actionCaption)
{
    // For example, "&New delivery(N)..." is cut at "(" to "&New delivery" and then loses "&",
    // giving "New delivery"; anything after "(" is dropped.
    QString caption = actionCaption;
    const qsizetype paren = caption.indexOf(u'(');
    if (paren >= 0)
        caption = caption.left(paren);
    caption.remove(QStringLiteral("..."));
    caption.remove(u'&');
    return caption;
}

void TFrmNavigate::buildPages()
{
    QListWidget* lists[] = {m_basicDataList, m_deliveryList, m_statisticsList};
    // Each rebuild starts from empty lists, so refresh and LanguageChanged may call it any number
    // of times.
    for (QListWidget* list : lists)
        list->clear();
    const QIcon icons[] = {MakeIcon(AppIcon::BasicData), MakeIcon(AppIcon::Deliveries), MakeIcon(AppIcon::Statistics)};
    for (const Entry& e : entries()) {
        const QString name = QString::fromLatin1(e.action);
        QAction* action = m_main->action(name);
        // Entries without an action are skipped. An ungranted action is skipped only when the
        // user's HideProhibited is set; otherwise it is listed anyway.
        if (!action || !(m_main->actionGranted(name) || !CurrentUser().HideProhibited))
            continue;
        QString caption = EntryCaption(action->text());
        if (e.count)
            caption += u' ' + e.count(m_main->dm());
        // The item's text is the caption, a line break and the status tip. The action name in
        // UserRole is what choose runs, and the entry's code goes in UserRole+1.
        auto* item = new QListWidgetItem(icons[e.page], caption + u'\n' + action->statusTip());
        item->setData(Qt::UserRole, name);
        item->setData(Qt::UserRole + 1, e.code);
        item->setToolTip(action->statusTip());
        lists[e.page]->addItem(item);
    }
    // Delivery and statistics show as pages only when they have entries.
    m_deliveryList->setVisible(m_deliveryList->count() > 0);
    // The basic data tab is never hidden, even when its list is empty.
    m_pages->setTabVisible(1, m_deliveryList->count() > 0);
    m_pages->setTabVisible(2, m_statisticsList->count() > 0);
    m_deliveryButton->setVisible(m_deliveryList->count() > 0);
    m_statisticsButton->setVisible(m_statisticsList->count() > 0);
}

void TFrmNavigate::refresh()
{
    buildPages();
}

void TFrmNavigate::LanguageChanged()
{
    // Entries copy the actions' texts when built, so they are rebuilt to take up the actions'
    // current captions.
    buildPages();
}

void TFrmNavigate::choose(QListWidgetItem* item)
{
    if (!item)
        return;
    m_main->runAction(item->data(Qt::UserRole).toString());
}

bool TFrmNavigate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* list = qobject_cast<QListWidget*>(watched);
        if (list && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // Enter runs an item only when it is both current and selected, and Enter is swallowed
            // either way so the list does not handle it too.
            if (QListWidgetItem* item = list->currentItem(); item && item->isSelected())
                choose(item);
            return true;
        }
    }
    return TBaseMDIChildForm::eventFilter(watched, event);
}

void TFrmNavigate::setPage(int index)
{
    // Out-of-range or hidden tabs are ignored; a stored index whose page is now hidden leaves the
    // current page unchanged.
    if (index >= 0 && index < m_pages->count() && m_pages->isTabVisible(index))
        m_pages->setCurrentIndex(index);
}

void TFrmNavigate::FormShow()
{
    setPage(IniReadInteger(StockIniPath(), QStringLiteral("style"), QStringLiteral("NavigationPageIndex"), 0));
    m_showAtStartCheck->setChecked(IniReadBool(StockIniPath(), QStringLiteral("style"), QStringLiteral("Navigation"), true));
    const IniFile layouts(ColWidthIniPath());
    int width = layouts.readInteger(Section(), QStringLiteral("Panel1.Width"), 180);
    const QScreen* screen = this->screen();
    // A stored width below 153, or a screen 1024 pixels wide or less, forces 153; for example, 200
    // on a 1024-pixel screen gives 153.
    if (width < 153 || (screen && screen->geometry().width() <= 1024))
        width = 153;
    m_splitter->setSizes({width, std::max(1, m_splitter->width() - width)});
}

bool TFrmNavigate::FormCloseQuery()
{
    // The page index is saved for the next FormShow, and the panel width under this form's section
    // in the column width file.
    IniWriteIntegerIfChanged(StockIniPath(), QStringLiteral("style"), QStringLiteral("NavigationPageIndex"),
                             m_pages->currentIndex());
    IniWriteIntegerIfChanged(ColWidthIniPath(), Section(), QStringLiteral("Panel1.Width"), m_sidePanel->width());
    // Closing is never refused; the settings are saved first.
    return true;
}
