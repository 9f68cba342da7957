/*
 * Builds the custom grouped summary of deliveries: a modal dialog where the operator ticks
 * grouping and summed items, a window that lists and charts the result, and a manager for saved
 * favourite combinations. TBaseFLSearchForm keeps the two tick lists and the history and favourite
 * menus, all stored in ColWidth.ini under Section(). Its accept checks the ticks, records the
 * combination in the history, then calls confirmed(). Tfrmsaleflhz's confirmed() stores column
 * widths and opens a Tfrmshowsaleflhz, which builds its statement from the date frame and the
 * choice. TFrmFavManage edits the favourites in memory and writes them back only on OK after a
 * change.
 */
#include "statistics_ui/custom_summary_forms.h"

#include "core/help_topics.h"
#include "core/app_paths.h"
#include "core/db/result_set.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"
#include "statistics_ui/sale_statistics_forms.h"
#include "statistics_ui/stat_chart.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Example: a key text "A,B" with count 4 gives "A", "B", "3", "4"; extra texts beyond count are
// cut off by mid.
QStringList ItemTexts(const QString& key, int count)
{
    // The item texts are one comma text per list; missing ones (an old language file) show the
    // position so that every item can still be ticked.
    QStringList texts = TextByKey(key).split(u',');
    for (qsizetype i = texts.size(); i < count; ++i)
        texts.append(QString::number(i + 1));
    return texts.mid(0, count);
}

// The line under and beside every cell, as a list with grid lines shows it.
class GridLinesDelegate : public QStyledItemDelegate {
public:
    // The delegate is owned by its parent, so the view it is set on frees it.
    explicit GridLinesDelegate(QObject* parent) : QStyledItemDelegate(parent) { setObjectName(QStringLiteral("GridLines")); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The default painting comes first so the lines are drawn over the cell; save and restore
        // keep the pen change from reaching later painting.
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// ColWidth.ini could not be written: the log gets the cause, the operator a text in his language.
void ReportUnsavedColumnFile(const QString& cause, QWidget* parent)
{
    // The log gets the raw cause; the message names only the file path.
    WriteLog(QStringLiteral("ColWidth.ini: ") + cause);
    ui::Message(MessageKind::Error, ErrorTitle(), FormatText(TextByKey(QStringLiteral("CannotWriteFile")), {ColWidthIniPath()}), parent);
}

// Item texts in list order; CombinationText and ApplyCombination map between these texts and tick
// positions.
QStringList ListTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

}  // namespace

// ---------------------------------------------------------------- TBaseFLSearchForm

TBaseFLSearchForm::TBaseFLSearchForm(QWidget* parent) : TBaseModalInputForm(parent)
{
    // Lays out the group list (three parts of the width) beside the sum list (one part), with the
    // history and favourite buttons over the group list.
    setWindowTitle(QStringLiteral("分类查询"));
    auto* grid = new QGridLayout(m_clientPanel);
    lblGroupFields = new QLabel(QStringLiteral("分类字段"), m_clientPanel);
    lblGroupFields->setObjectName(QStringLiteral("lblGroupFields"));
    lblSumFields = new QLabel(QStringLiteral("汇总(求和)字段"), m_clientPanel);
    lblSumFields->setObjectName(QStringLiteral("lblSumFields"));
    sbtnHis = new QToolButton(m_clientPanel);
    sbtnHis->setObjectName(QStringLiteral("sbtnHis"));
    sbtnFav = new QToolButton(m_clientPanel);
    sbtnFav->setObjectName(QStringLiteral("sbtnFav"));
    sbtnHis->setText(QStringLiteral("历史"));
    sbtnFav->setText(QStringLiteral("收藏"));
    sbtnHis->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    sbtnFav->setIcon(style()->standardIcon(QStyle::SP_DirLinkIcon));
    for (QToolButton* b : {sbtnHis, sbtnFav})
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    PopupMenuHis = new QMenu(this);
    PopupMenuHis->setObjectName(QStringLiteral("PopupMenuHis"));
    PopupMenuFav = new QMenu(this);
    PopupMenuFav->setObjectName(QStringLiteral("PopupMenuFav"));
    // Each button pops its own menu; the lambda captures the two pointers by value, so it stays
    // valid after the loop ends.
    for (auto [button, menu] : {std::pair{sbtnHis, PopupMenuHis}, {sbtnFav, PopupMenuFav}}) {
        button->setAutoRaise(true);
        QMenu* m = menu;
        QToolButton* b = button;
        // The menu opens at the button's bottom-left corner, mapped to screen coordinates.
        connect(b, &QToolButton::clicked, this, [b, m] { m->popup(b->mapToGlobal(QPoint(0, b->height()))); });
    }
    chklstGroupFields = new QListWidget(m_clientPanel);
    chklstGroupFields->setObjectName(QStringLiteral("chklstGroupFields"));
    // Top-to-bottom flow with wrapping fills a column and then starts the next; Adjust lays the
    // items out again when the list is resized.
    chklstGroupFields->setFlow(QListView::TopToBottom);
    chklstGroupFields->setWrapping(true);  // two columns
    chklstGroupFields->setResizeMode(QListView::Adjust);
    chklstSumFields = new QListWidget(m_clientPanel);
    chklstSumFields->setObjectName(QStringLiteral("chklstSumFields"));
    auto* top = new QHBoxLayout;
    top->addWidget(lblGroupFields);
    top->addStretch(1);
    top->addWidget(sbtnHis);
    top->addWidget(sbtnFav);
    grid->addLayout(top, 0, 0);
    grid->addWidget(lblSumFields, 0, 1);
    grid->addWidget(chklstGroupFields, 1, 0);
    grid->addWidget(chklstSumFields, 1, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    resize(720, 480);
    // Actions are told apart by the object names buildFavouriteMenu gives them; any other action
    // is a favourite carrying its combination in data().
    connect(PopupMenuFav, &QMenu::triggered, this, [this](QAction* a) {
        if (a->objectName() == QLatin1String("MenuItemAddToFav"))
            addToFavourites();
        else if (a->objectName() == QLatin1String("MenuItemEditFav"))
            editFavourites();
        else
            applyCombination(a->data().toString());  // a favourite without combination does nothing
    });
    // History actions carry the combination text in data(), set in buildHistoryMenu.
    connect(PopupMenuHis, &QMenu::triggered, this, [this](QAction* a) { applyCombination(a->data().toString()); });
}

// Rebuilds both lists with every item unticked, then both menus; setChoice only ticks items that
// exist, so this must run first.
void TBaseFLSearchForm::fillLists(const QString& groupKey, const QString& sumKey)
{
    // ItemTexts pads or cuts each list to the fixed item counts, so a tick's position always means
    // the same item.
    for (auto [list, texts] : {std::pair{chklstGroupFields, ItemTexts(groupKey, customsummary::kGroupItems)},
                               {chklstSumFields, ItemTexts(sumKey, customsummary::kSumItems)}}) {
        list->clear();
        for (const QString& text : texts) {
            auto* item = new QListWidgetItem(text, list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    buildFavouriteMenu();
    buildHistoryMenu();
}

// A choice is the positions of the ticked items, in list order, not their texts.
customsummary::Choice TBaseFLSearchForm::choice() const
{
    customsummary::Choice c;
    for (int i = 0; i < chklstGroupFields->count(); ++i)
        if (chklstGroupFields->item(i)->checkState() == Qt::Checked)
            c.groups.append(i);
    for (int i = 0; i < chklstSumFields->count(); ++i)
        if (chklstSumFields->item(i)->checkState() == Qt::Checked)
            c.sums.append(i);
    return c;
}

void TBaseFLSearchForm::setChoice(const customsummary::Choice& c)
{
    for (int i = 0; i < chklstGroupFields->count(); ++i)
        chklstGroupFields->item(i)->setCheckState(c.groups.contains(i) ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < chklstSumFields->count(); ++i)
        chklstSumFields->item(i)->setCheckState(c.sums.contains(i) ? Qt::Checked : Qt::Unchecked);
}

QString TBaseFLSearchForm::combinationText() const
{
    return customsummary::CombinationText(ListTexts(chklstGroupFields), ListTexts(chklstSumFields), choice());
}

void TBaseFLSearchForm::applyCombination(const QString& text)
{
    if (text.isEmpty())
        return;
    // The combination text is matched against the current item texts, so it still applies after
    // the language changes the captions only if ApplyCombination can relate the two.
    setChoice(customsummary::ApplyCombination(text, ListTexts(chklstGroupFields), ListTexts(chklstSumFields)));
}

// The add and edit entries always exist; the separator and favourites follow only when some are
// stored.
void TBaseFLSearchForm::buildFavouriteMenu()
{
    PopupMenuFav->clear();
    QAction* add = PopupMenuFav->addAction(TextByKey(QStringLiteral("addtofav")));
    add->setObjectName(QStringLiteral("MenuItemAddToFav"));
    QAction* edit = PopupMenuFav->addAction(TextByKey(QStringLiteral("editfav")));
    edit->setObjectName(QStringLiteral("MenuItemEditFav"));
    const QList<customsummary::Favourite> favourites = customsummary::ReadFavourites(IniFile(ColWidthIniPath()), Section());
    if (favourites.isEmpty())
        return;
    PopupMenuFav->addSeparator()->setObjectName(QStringLiteral("devider"));
    for (int i = 0; i < favourites.size(); ++i) {
        // Captions are the operator's texts: "&" stays a character.
        QAction* a = PopupMenuFav->addAction(QString(favourites.at(i).name).replace(u'&', QLatin1String("&&")));
        a->setObjectName(QStringLiteral("MenuItemFav%1").arg(i));
        a->setToolTip(favourites.at(i).combination);
        a->setData(favourites.at(i).combination);
    }
}

// Each history entry is shown by its combination text itself.
void TBaseFLSearchForm::buildHistoryMenu()
{
    PopupMenuHis->clear();
    const QStringList history = customsummary::ReadHistory(IniFile(ColWidthIniPath()), Section());
    for (int i = 0; i < history.size(); ++i) {
        QAction* a = PopupMenuHis->addAction(QString(history.at(i)).replace(u'&', QLatin1String("&&")));
        a->setObjectName(QStringLiteral("MenuItemFav%1").arg(i));
        a->setData(history.at(i));
    }
}

// Reads the file anew, lets the callback change it and saves; on failure the cause is logged and
// shown, and false is returned.
bool TBaseFLSearchForm::saveSettings(const std::function<void(IniFile&)>& write)
{
    IniFile ini(ColWidthIniPath());
    write(ini);
    QString error;
    if (ini.save(&error))
        return true;
    ReportUnsavedColumnFile(error, this);
    return false;
}

// Both a grouping and a sum must be ticked; the first missing one is reported and the caller
// stops.
bool TBaseFLSearchForm::checkTicks()
{
    const customsummary::Choice c = choice();
    if (c.groups.isEmpty()) {
        ui::Message(MessageKind::Warning, InformationTitle(), TextByKey(QStringLiteral("plsselgroupfields")), this);
        return false;
    }
    if (c.sums.isEmpty()) {
        ui::Message(MessageKind::Warning, InformationTitle(), TextByKey(QStringLiteral("plsselsumfields")), this);
        return false;
    }
    return true;
}

void TBaseFLSearchForm::addToFavourites()
{
    if (!checkTicks())
        return;
    const QString text = combinationText();
    bool added = false;
    // The menu is rebuilt only when the file was saved and AddFavourite reported that it added the
    // entry.
    if (saveSettings([&](IniFile& ini) { added = customsummary::AddFavourite(ini, Section(), text); }) && added)
        buildFavouriteMenu();
}

void TBaseFLSearchForm::editFavourites()
{
    TFrmFavManage manager(Section(), this);
    if (manager.exec() == QDialog::Accepted && manager.dirty())
        buildFavouriteMenu();
}

// Overrides the dialog's accept so the ticks are checked and the history written before closing.
void TBaseFLSearchForm::accept()
{
    if (!checkTicks())
        return;  // the dialog stays open with its ticks
    const QString text = combinationText();
    bool changed = false;
    // The history is written before confirmed() runs, so the combination is kept even when opening
    // the view fails.
    saveSettings([&](IniFile& ini) { changed = customsummary::AddToHistory(ini, Section(), text); });
    if (changed)
        buildHistoryMenu();
    // confirmed() decides whether the dialog closes; the base accept is reached only when it
    // returns true.
    if (confirmed())
        TBaseModalInputForm::accept();
}

// ---------------------------------------------------------------- Tfrmsaleflhz

Tfrmsaleflhz::Tfrmsaleflhz(QWidget* parent) : TBaseFLSearchForm(parent)
{
    setWindowTitle(QStringLiteral("送货自定义分类汇总"));
    setProperty("helpContext", help_context::CustomSummary);
    fillLists(QStringLiteral("sGroupFields"), QStringLiteral("sSumFields"));
    // Starts with no grouping ticked and the default sums, so the operator must still pick at
    // least one grouping.
    setChoice({{}, customsummary::DefaultSums()});
}

// Returns true in every case, so the dialog closes whether or not the view opened.
bool Tfrmsaleflhz::confirmed()
{
    const customsummary::Choice c = choice();
    // Column widths for the chosen columns are stored under the view's section before the view is
    // created and reads them.
    saveSettings([&](IniFile& ini) { customsummary::WriteColumnWidths(ini, QStringLiteral("frmshowsaleflhz"), c); });
    Tfrmshowsaleflhz* view = nullptr;
    try {
        // No parent: the view is its own top-level window, handed to ShowStatisticsWindow.
        view = new Tfrmshowsaleflhz(nullptr);
        view->setChoice(c, customsummary::CaptionSuffix(ListTexts(chklstGroupFields), c));
        ShowStatisticsWindow(view);
        // Runs after setChoice so the search uses the grouping and key columns of this choice.
        view->RefreshSearch();
        // Kept only once the view is shown and searched; a failure leaves the previous value.
        m_lastView = view;
    } catch (const std::exception& e) {
        // Deleting nullptr does nothing, so this covers a throw from the constructor as well as a
        // later step.
        delete view;
        WriteLog(QStringLiteral("Opening the custom summary failed: ") + QString::fromUtf8(e.what()));
        ui::Message(MessageKind::Error, InformationTitle(), QString::fromUtf8(e.what()), this);
    }
    return true;
}

// ---------------------------------------------------------------- Tfrmshowsaleflhz

Tfrmshowsaleflhz::Tfrmshowsaleflhz(QWidget* parent) : TBaseDataViewForm(parent, false)
{
    setWindowTitle(QStringLiteral("送货自定义分类汇总"));
    setProperty("helpContext", help_context::CustomSummary);
    // The chart tab shares the centre splitter with the grid and is given refreshChart as its
    // callback.
    PageControl = AddChartTab(centerSplitter(), &Chart, [this] { refreshChart(); });
    applyOperatorRights();
}

void Tfrmshowsaleflhz::applyOperatorRights()
{
    // Number columns the operator's rights hide show "*****" instead of their values.
    maskFields(customsummary::MaskedNumberFields(CurrentUser()), QStringLiteral("*****"));
}

// Stores the choice and sets the grouping and key columns; clearing FBaseSQLStr drops the
// statement of the previous choice so BuildBaseSQL builds one from m_choice.
void Tfrmshowsaleflhz::setChoice(const customsummary::Choice& choice, const QString& captionSuffix)
{
    m_choice = choice;
    m_captionSuffix = captionSuffix;
    query().setGroupBy(customsummary::GroupBy(choice));
    query().setKeyColumns(customsummary::KeyColumns(choice));
    FBaseSQLStr.clear();
    applyCaptionSuffix();
}

void Tfrmshowsaleflhz::applyCaptionSuffix()
{
    const QString tail = QStringLiteral("    ") + m_captionSuffix;
    // The suffix is appended once: when the title already ends with it, repeated calls from show,
    // open and language change leave it as is.
    if (!m_captionSuffix.isEmpty() && !windowTitle().endsWith(tail))
        setWindowTitle(windowTitle() + tail);
}

void Tfrmshowsaleflhz::widenToTitles()
{
    // The chosen columns open 100 wide; a longer title widens its column rather than being cut.
    for (int i = 0; i < DBGrid1->columnCount(); ++i)
        if (!DBGrid1->isColumnHidden(i))
            DBGrid1->setColumnWidth(i, std::max(DBGrid1->columnWidth(i), DBGrid1->horizontalHeader()->sectionSizeHint(i)));
}

void Tfrmshowsaleflhz::FormShow()
{
    TBaseDataViewForm::FormShow();
    // The language file sets the caption when the window is first shown, replacing the suffix
    // added by setChoice, so it is added again here.
    applyCaptionSuffix();  // the language file's caption was set as the window was first shown
}

void Tfrmshowsaleflhz::BuildBaseSQL()
{
    // The period comes from the date frame: date type, audit state and the from and to times.
    salestats::Period p;
    p.dateType = FrameDateTimeSearch1->dateType();
    p.auditState = FrameDateTimeSearch1->auditState();
    p.from = FrameDateTimeSearch1->GetdtDateTimeFrom();
    p.to = FrameDateTimeSearch1->GetdtDateTimeTo();
    FBaseSQLStr = customsummary::Statement(&connection(), p, CurrentUser(), m_choice);
}

void Tfrmshowsaleflhz::AfterOpen()
{
    applyCaptionSuffix();  // the first columns' titles came with the language file's caption
    widenToTitles();
    // The label is the first visible text column; grouped by dates only there is none.
    QString label;
    // Stops at the first column that is visible, present in the query and of text kind.
    for (int i = 0; i < DBGrid1->columnCount() && label.isEmpty(); ++i) {
        const QString field = DBGrid1->fieldName(i);
        const int col = Query1->fieldIndex(field);
        if (!DBGrid1->isColumnHidden(i) && col >= 0 && db::FieldKind(Query1->fieldKind(col)) == db::FieldKind::Text)
            label = field;
    }
    if (!label.isEmpty())
        ShowTotals({label}, customsummary::TotalsColumns());
    // The chart is redrawn here only when its tab is showing.
    if (PageControl->currentWidget() == Chart)
        refreshChart();
}

// The plan gives the key column (first grouping) and the value column (amount, else quantity)
// allowed for the current operator.
void Tfrmshowsaleflhz::refreshChart()
{
    // By the first grouping's code (its name beside it), summed on the server over the whole
    // statement; the ticked amount, else the ticked quantity, else nothing to draw.
    const salestats::ChartPlan plan = customsummary::ChartPlanOf(m_choice, CurrentUser());
    // The title names quantity only when the plan's value column is Quantity; any other value
    // column is titled as an amount.
    const bool quantity = plan.valueColumn == QLatin1String("Quantity");
    const QString title = m_captionSuffix + QStringLiteral(" - ")
                          + TextByKey(quantity ? QStringLiteral("ChartQuantity") : QStringLiteral("ChartAmount"));
    // Without a value or key column the chart shows a message naming the missing sum instead of
    // drawing.
    if (plan.valueColumn.isEmpty() || plan.keyColumn.isEmpty()) {
        Chart->showNothing(m_captionSuffix, TextByKey(QStringLiteral("ChartNoSum")));
        return;
    }
    // With the query closed the chart gets an empty statement and false.
    Chart->drawFromServer(connection(), isQueryOpen() ? query().unorderedStatement() : QString(), isQueryOpen(), plan, title, this);
}

void Tfrmshowsaleflhz::LanguageChanged()
{
    TBaseDataViewForm::LanguageChanged();
    applyCaptionSuffix();
    widenToTitles();
    // Tab 0 is the grid and tab 1 the chart, as AddChartTab created them.
    PageControl->setTabText(0, TextByKey(QStringLiteral("ChartTabGrid")));
    PageControl->setTabText(1, TextByKey(QStringLiteral("ChartTabChart")));
    Chart->retranslate();
}

// ---------------------------------------------------------------- TFrmFavManage

TFrmFavManage::TFrmFavManage(const QString& section, QWidget* parent) : TBaseModalInputForm(parent), m_section(section)
{
    setWindowTitle(QStringLiteral("收藏管理"));
    setProperty("helpContext", help_context::CustomSummary);
    auto* layout = new QHBoxLayout(m_clientPanel);
    FavLV = new QTreeWidget(m_clientPanel);
    FavLV->setObjectName(QStringLiteral("FavLV"));
    FavLV->setRootIsDecorated(false);
    FavLV->setHeaderLabels({QStringLiteral("收藏名称"), QStringLiteral("分类汇总表达式")});
    FavLV->setSelectionBehavior(QAbstractItemView::SelectRows);
    FavLV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Draws grid lines under and beside each cell of the favourites list.
    FavLV->setItemDelegate(new GridLinesDelegate(FavLV));
    layout->addWidget(FavLV, 1);
    auto* buttons = new QVBoxLayout;
    const auto make = [&](const char* name, const QString& caption, QStyle::StandardPixmap glyph) {
        auto* action = new QAction(style()->standardIcon(glyph), caption, this);
        action->setObjectName(QLatin1String(name));
        auto* button = new QPushButton(action->icon(), caption, m_clientPanel);
        // The button's name drops the seven-character "Action_" prefix, e.g. "Action_Edit" gives
        // "btnEdit".
        button->setObjectName(QStringLiteral("btn") + QLatin1String(name).mid(7));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        // The button follows its action's enabled state and text, so updateActions drives the
        // buttons too.
        connect(action, &QAction::changed, button, [button, action] {
            button->setEnabled(action->isEnabled());
            button->setText(action->text());
        });
        buttons->addWidget(button);
        return action;
    };
    Action_Edit = make("Action_Edit", QStringLiteral("修改..."), QStyle::SP_FileDialogDetailedView);
    Action_Delete = make("Action_Delete", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    Action_Up = make("Action_Up", QStringLiteral("上移"), QStyle::SP_ArrowUp);
    Action_Down = make("Action_Down", QStringLiteral("下移"), QStyle::SP_ArrowDown);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(Action_Edit, &QAction::triggered, this, &TFrmFavManage::editCurrent);
    connect(Action_Delete, &QAction::triggered, this, &TFrmFavManage::deleteCurrent);
    connect(Action_Up, &QAction::triggered, this, [this] { move(-1); });
    connect(Action_Down, &QAction::triggered, this, [this] { move(1); });
    connect(FavLV, &QTreeWidget::currentItemChanged, this, &TFrmFavManage::updateActions);
    // One row per stored favourite: its name in the first column, its combination in the second.
    for (const customsummary::Favourite& f : customsummary::ReadFavourites(IniFile(ColWidthIniPath()), section))
        new QTreeWidgetItem(FavLV, {f.name, f.combination});
    FavLV->header()->resizeSection(0, 160);
    resize(640, 360);
    updateActions();
}

QList<customsummary::Favourite> TFrmFavManage::favourites() const
{
    QList<customsummary::Favourite> list;
    for (int i = 0; i < FavLV->topLevelItemCount(); ++i)
        list.append({FavLV->topLevelItem(i)->text(0), FavLV->topLevelItem(i)->text(1)});
    return list;
}

void TFrmFavManage::updateActions()
{
    // With no current row, row is -1 and every action is disabled.
    const int row = FavLV->currentItem() ? FavLV->indexOfTopLevelItem(FavLV->currentItem()) : -1;
    Action_Edit->setEnabled(row >= 0);
    Action_Delete->setEnabled(row >= 0);
    Action_Up->setEnabled(row > 0);
    // Down needs a row below: with three rows, row 2 disables Down, and row 0 disables Up.
    Action_Down->setEnabled(row >= 0 && row < FavLV->topLevelItemCount() - 1);
}

void TFrmFavManage::editCurrent()
{
    QTreeWidgetItem* item = FavLV->currentItem();
    if (!item)
        return;
    QString name = item->text(0);
    // The name is prefilled with the current one; cancelling leaves the row and the dirty flag
    // unchanged.
    if (!InputQueryBox(TextByKey(QStringLiteral("inputfavname")), item->text(1), &name))
        return;
    // Only the name can change; the combination text is kept.
    item->setText(0, name.trimmed());
    m_dirty = true;
}

void TFrmFavManage::deleteCurrent()
{
    QTreeWidgetItem* item = FavLV->currentItem();
    if (!item)
        return;
    // Deleting a tree item removes it from the list.
    delete item;
    m_dirty = true;
    updateActions();
}

void TFrmFavManage::move(int by)
{
    QTreeWidgetItem* item = FavLV->currentItem();
    if (!item)
        return;
    const int row = FavLV->indexOfTopLevelItem(item);
    const int to = row + by;
    // A move past either end is ignored, e.g. row 0 with by -1 gives -1.
    if (to < 0 || to >= FavLV->topLevelItemCount())
        return;
    // The item is taken out and inserted at its new row, then made current again so repeated moves
    // carry the same favourite.
    FavLV->takeTopLevelItem(row);
    FavLV->insertTopLevelItem(to, item);
    FavLV->setCurrentItem(item);
    m_dirty = true;
    updateActions();
}

void TFrmFavManage::accept()
{
    // Without changes the file is not touched.
    if (m_dirty) {
        // An emptied list is written too: deleted favourites stay deleted.
        IniFile ini(ColWidthIniPath());
        customsummary::WriteFavourites(ini, m_section, favourites());
        QString error;
        if (!ini.save(&error)) {
            ReportUnsavedColumnFile(error, this);
            // On a failed save the dialog stays open with its edits.
            return;
        }
    }
    TBaseModalInputForm::accept();
}

// The dialog lives on the stack; an exception thrown while building or running it is logged and
// shown to the operator.
void RunCustomSummary(QWidget* parent)
{
    try {
        Tfrmsaleflhz dialog(parent);
        dialog.exec();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("Custom summary: ") + QString::fromUtf8(e.what()));
        ui::Message(MessageKind::Error, InformationTitle(), QString::fromUtf8(e.what()), parent);
    }
}
