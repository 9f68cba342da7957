/*
 * Puts a lazily loaded class tree beside a list window and filters the list by the class selected.
 * Nodes are read through m_tree: rebuildTree adds the root and its children, every node with
 * children gets an empty placeholder child, and loadChildren replaces it with the real children
 * when the node is expanded, searched for or walked by nodeOf. Selecting a node runs TreeClick,
 * which sets the class condition in the query's tree slot and refreshes. m_filling blocks the
 * tree's signals while nodes are added; the tree width, picture height and tree search history
 * come from ColWidth.ini on show and go back on close, and mouse events on the grid and a row
 * handle start record drags.
 */
#include "masterdata/basic_data_fl_input_form.h"

#include "core/app_paths.h"
#include "core/class_codes.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "shell/column_layout.h"
#include "media/pictures.h"
#include "shell/combo_items.h"
#include "shell/dbgrid_h.h"
#include "shell/icons.h"
#include "shell/ui_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each node keeps its class code under this role in column 0; an empty code marks the placeholder
// child of a node not yet loaded.
constexpr int kCodeRole = Qt::UserRole;
constexpr int kDefaultTreeWidth = 200;

// The node glyphs: a closed folder for a class, an open one while selected, and for the root a
// folder holding documents (items) or people (regions).
QIcon folderIcon(bool open, int decoration)
{
    return DrawnIcon([open, decoration](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(iconcolor::Orange.darker(130), 1.5));
        p.setBrush(iconcolor::Orange.lighter(150));
        p.drawRoundedRect(QRectF(3, 7, 12, 6), 1.5, 1.5);
        p.setBrush(open ? iconcolor::Orange.lighter(170) : iconcolor::Orange.lighter(130));
        if (open) {
            const QPointF sheet[] = {{3, 27}, {8, 13}, {30, 13}, {25, 27}};
            p.drawRect(QRectF(3, 10, 22, 17));
            p.drawPolygon(sheet, 4);
        } else {
            p.drawRoundedRect(QRectF(3, 10, 26, 17), 2, 2);
        }
        if (decoration == 1) {  // documents
            p.setPen(QPen(iconcolor::Blue, 2));
            for (int y : {15, 19, 23})
                p.drawLine(QPointF(9, y), QPointF(23, y));
        } else if (decoration == 2) {  // a person
            p.setPen(Qt::NoPen);
            p.setBrush(iconcolor::Blue);
            p.drawEllipse(QPointF(16, 15), 3, 3);
            p.drawPie(QRectF(10, 18, 12, 12), 0, 180 * 16);
        }
    });
}

QIcon containChildIcon()
{
    return DrawnIcon([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(iconcolor::Grey, 2));
        p.drawLine(QPointF(8, 8), QPointF(8, 26));
        p.drawLine(QPointF(8, 16), QPointF(16, 16));
        p.drawLine(QPointF(8, 26), QPointF(16, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(iconcolor::Blue);
        p.drawRect(QRectF(3, 3, 10, 8));
        p.setBrush(iconcolor::Green);
        p.drawRect(QRectF(16, 12, 12, 8));
        p.drawRect(QRectF(16, 22, 12, 8));
    });
}

QToolButton* stripButton(QWidget* parent, const char* name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    return button;
}

// The default texts of one kind of list; the language files translate them by object name.
struct KindTexts {
    const char* newSibling;
    const char* newSubclass;
    const char* deleteClass;
    const char* deleteMembers;
};
// Any kind not listed falls to the item texts.
KindTexts textsOf(ClassListKind kind)
{
    switch (kind) {
    case ClassListKind::Suppliers:
        return {"新同级地区", "新下级地区", "删除地区", "删除此类别下的所有供应商"};
    case ClassListKind::Customers:
        return {"新同级地区", "新下级地区", "删除地区", "删除此类别下的所有客户"};
    case ClassListKind::Items:
    default:
        return {"新同级类别", "新下级类别", "删除类别", "删除此类别下的所有物品"};
    }
}

}  // namespace

// ---------------------------------------------------------------- the form

TBasicDataFLInputForm::TBasicDataFLInputForm(ClassListKind kind, QWidget* parent)
    : TBasicDataInputForm(parent), m_kind(kind), m_tree(DM()->dmglobal, kind)
{
    // m_tree is built in the initialiser from DM()->dmglobal, which is dereferenced, so a data
    // module must exist before this form is made.
    buildTreePanel();
    buildTreeMenu();

    btnContainChild = new QToolButton(bandLeft());
    btnContainChild->setObjectName(QStringLiteral("btnContainChild"));
    btnContainChild->setToolTip(QStringLiteral("包含下级"));
    btnContainChild->setAutoRaise(true);
    btnContainChild->setCheckable(true);
    // The include-subclasses switch starts on; toggling it runs the class filter again for the
    // current node, and its state goes into ClassFilterCondition.
    btnContainChild->setChecked(true);
    btnContainChild->setIcon(containChildIcon());
    bandLeft()->layout()->addWidget(btnContainChild);
    connect(btnContainChild, &QToolButton::toggled, this, [this] { TreeClick(); });

    // The row handle over the indicator column of the current row: dragged onto a class it files
    // the record there.
    PanelDrag = new QLabel(QStringLiteral(">"), DBGrid1);
    PanelDrag->setObjectName(QStringLiteral("PanelDrag"));
    PanelDrag->setAlignment(Qt::AlignCenter);
    PanelDrag->setAutoFillBackground(true);
    PanelDrag->setCursor(Qt::OpenHandCursor);
    PanelDrag->setToolTip(QStringLiteral("拖到类别上，把此记录移到该类别"));
    PanelDrag->installEventFilter(this);
    PanelDrag->hide();
    // The viewport filter lets a drag start from the grid's current row as well as from the
    // handle.
    DBGrid1->viewport()->installEventFilter(this);
    // The indicator column narrows or widens with the number of rows after the rows are laid out.
    DBGrid1->verticalHeader()->installEventFilter(this);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TBasicDataFLInputForm::currentRowChanged);
    // Scrolling and row-height changes move the handle along with its row.
    connect(DBGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this, &TBasicDataFLInputForm::placeDragHandle);
    connect(DBGrid1->verticalHeader(), &QHeaderView::sectionResized, this, &TBasicDataFLInputForm::placeDragHandle);
}

TBasicDataFLInputForm::~TBasicDataFLInputForm() = default;

void TBasicDataFLInputForm::buildTreePanel()
{
    Tree = new QWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    auto* layout = new QVBoxLayout(Tree);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* strip = new QWidget(Tree);
    strip->setObjectName(QStringLiteral("PanelTreeSearch"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(1);
    cboTreeSearchKeyWord = new QComboBox(strip);
    cboTreeSearchKeyWord->setObjectName(QStringLiteral("cboTreeSearchKeyWord"));
    cboTreeSearchKeyWord->setEditable(true);
    cboTreeSearchKeyWord->setInsertPolicy(QComboBox::NoInsert);
    cboTreeSearchKeyWord->setToolTip(QStringLiteral("输入类别名"));
    cboTreeSearchKeyWord->setMinimumContentsLength(6);
    cboTreeSearchKeyWord->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboTreeSearchKeyWord->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The filter on the line edit keeps the text in the history when focus leaves and restyles the
    // hint on focus in and out.
    cboTreeSearchKeyWord->lineEdit()->installEventFilter(this);
    stripLayout->addWidget(cboTreeSearchKeyWord, 1);
    sbtnClearTreeSearchKeyWord = stripButton(strip, "sbtnClearTreeSearchKeyWord");
    sbtnClearTreeSearchKeyWord->setText(QStringLiteral("x"));
    stripLayout->addWidget(sbtnClearTreeSearchKeyWord);
    btnTreeOP = stripButton(strip, "btnTreeOP");
    btnTreeOP->setArrowType(Qt::DownArrow);
    stripLayout->addWidget(btnTreeOP);
    layout->addWidget(strip);

    SplitterTree = new QSplitter(Qt::Vertical, Tree);
    SplitterTree->setObjectName(QStringLiteral("SplitterTree"));
    SplitterTree->setChildrenCollapsible(false);
    layout->addWidget(SplitterTree, 1);

    TreeView1 = new ClassTreeView(this, SplitterTree);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    layout::KeepOwnContextMenu(TreeView1);
    TreeView1->setAutoScroll(true);
    SplitterTree->addWidget(TreeView1);

    PanelAttachments = new QWidget(SplitterTree);
    PanelAttachments->setObjectName(QStringLiteral("PanelAttachments"));
    auto* attachLayout = new QVBoxLayout(PanelAttachments);
    attachLayout->setContentsMargins(0, 0, 0, 0);
    attachLayout->setSpacing(0);
    PanelAttachHeader = new QLabel(QStringLiteral("附件"), PanelAttachments);
    PanelAttachHeader->setObjectName(QStringLiteral("PanelAttachHeader"));
    attachLayout->addWidget(PanelAttachHeader);
    lvAttachments = new QTreeWidget(PanelAttachments);
    lvAttachments->setObjectName(QStringLiteral("lvAttachments"));
    lvAttachments->setColumnCount(2);
    lvAttachments->setHeaderLabels({QStringLiteral("FileName"), QStringLiteral("ID")});
    lvAttachments->setRootIsDecorated(false);
    lvAttachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvAttachments->setContextMenuPolicy(Qt::NoContextMenu);
    attachLayout->addWidget(lvAttachments);
    SplitterTree->addWidget(PanelAttachments);
    PanelAttachments->hide();
    connect(lvAttachments, &QTreeWidget::itemClicked, this, &TBasicDataFLInputForm::openAttachment);

    ScrollBox1 = new QScrollArea(SplitterTree);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setAlignment(Qt::AlignCenter);
    // The picture is fitted into the box; the box never scrolls.
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->installEventFilter(this);
    ScrollBox1->setWidget(Image1);
    ScrollBox1->setWidgetResizable(true);
    SplitterTree->addWidget(ScrollBox1);
    ScrollBox1->hide();
    // The attachment and picture panes start hidden; spare height in SplitterTree goes to the
    // tree, pane 0.
    SplitterTree->setStretchFactor(0, 1);

    centerSplitter()->insertWidget(0, Tree);
    centerSplitter()->setStretchFactor(0, 0);
    centerSplitter()->setStretchFactor(1, 1);
    // The tree pane keeps its width when the window resizes while the list takes the rest; this
    // 200 to 800 split holds only until readTreeState applies a stored width.
    centerSplitter()->setSizes({kDefaultTreeWidth, 800});

    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        // Outside a fill an expanded node loads its children; rebuildTree and loadChildren set
        // m_filling and load what they need themselves.
        if (!m_filling)
            loadChildren(node);
    });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        // A current item changed while m_filling is set, or cleared to none, does not filter the
        // list.
        if (m_filling || !current)
            return;
        NodeChanged = true;
        updateMenu();
        TreeClick();
    });
    connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node) {
        // Only the node being renamed (m_editing) reacts to item changes; text and data set during
        // a fill are ignored.
        if (!m_filling && node == m_editing)
            nodeEdited(node);
    });
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click selects the node under the mouse first (and filters for it).
        if (QTreeWidgetItem* node = TreeView1->itemAt(at); node && node != TreeView1->currentItem())
            TreeView1->setCurrentItem(node);
        // A right click on empty space keeps the current node; the menu entries are updated before
        // it opens.
        updateMenu();
        PopupMenuTree->popup(TreeView1->viewport()->mapToGlobal(at));
    });
    // Each text, as it is typed, searches the tree.
    FollowTextAsTyped(cboTreeSearchKeyWord, [this](const QString& text) { searchTree(text); });
    connect(sbtnClearTreeSearchKeyWord, &QToolButton::clicked, this, [this] {
        // The text is kept in the history before the box is cleared.
        keepTreeSearchText();
        cboTreeSearchKeyWord->setEditText(QString());
        TreeView1->setFocus();
    });
    connect(btnTreeOP, &QToolButton::clicked, this, [this] {
        updateMenu();
        PopupMenuTree->popup(btnTreeOP->mapToGlobal(QPoint(0, btnTreeOP->height())));
    });
    treeSearchHint();
}

void TBasicDataFLInputForm::buildTreeMenu()
{
    const KindTexts texts = textsOf(m_kind);
    auto make = [this](const char* name, const char* caption) {
        auto* action = new QAction(QString::fromUtf8(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    N_NewSibling = make("N_NewSibling", texts.newSibling);
    N_NewSubclass = make("N_NewSubclass", texts.newSubclass);
    N_DeleteClass = make("N_DeleteClass", texts.deleteClass);
    RefreshTreeList = make("RefreshTreeList", "刷新");
    RefreshTreeList->setToolTip(QStringLiteral("刷新树"));
    N_Rename = make("N_Rename", "重命名(&M)");
    N_DeleteMembers = make("N_DeleteMembers", texts.deleteMembers);

    PopupMenuTree = new QMenu(this);
    PopupMenuTree->setObjectName(QStringLiteral("PopupMenuTree"));
    PopupMenuTree->addAction(N_NewSibling);
    PopupMenuTree->addAction(N_NewSubclass);
    PopupMenuTree->addAction(N_DeleteClass);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(RefreshTreeList);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(N_Rename);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(N_DeleteMembers);
    connect(PopupMenuTree, &QMenu::aboutToShow, this, &TBasicDataFLInputForm::updateMenu);

    connect(N_NewSibling, &QAction::triggered, this, &TBasicDataFLInputForm::newSiblingClass);
    connect(N_NewSubclass, &QAction::triggered, this, &TBasicDataFLInputForm::newSubclass);
    connect(N_DeleteClass, &QAction::triggered, this, &TBasicDataFLInputForm::deleteClass);
    connect(RefreshTreeList, &QAction::triggered, this, &TBasicDataFLInputForm::RefreshTree);
    connect(N_Rename, &QAction::triggered, this, &TBasicDataFLInputForm::renameClass);
    connect(N_DeleteMembers, &QAction::triggered, this, &TBasicDataFLInputForm::deleteMembers);
}

// ---------------------------------------------------------------- reading the tree

QString TBasicDataFLInputForm::codeOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kCodeRole).toString() : QString();
}

QString TBasicDataFLInputForm::selectedCode() const
{
    return codeOf(TreeView1->currentItem());
}

QTreeWidgetItem* TBasicDataFLInputForm::addNode(QTreeWidgetItem* parent, const ClassNode& node)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
    item->setText(0, node.name);
    item->setData(0, kCodeRole, node.code);
    // Every node can be renamed, dragged and dropped on; the view has NoEditTriggers, so a rename
    // must open the editor from code.
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    if (parent) {
        // Child nodes share one static icon with an open folder for the selected state; the root's
        // icon is drawn at each rebuild, with documents for items and a person for the other
        // kinds.
        static const QIcon icon = [] {
            QIcon i = folderIcon(false, 0);
            i.addPixmap(folderIcon(true, 0).pixmap(16, 16), QIcon::Selected);
            return i;
        }();
        item->setIcon(0, icon);
    } else {
        item->setIcon(0, folderIcon(false, m_kind == ClassListKind::Items ? 1 : 2));
    }
    // An empty child gives the node its expand button until it is expanded.
    if (node.hasChildren)
        new QTreeWidgetItem(item);
    return item;
}

void TBasicDataFLInputForm::RefreshTree()
{
    rebuildTree(QString());
}

void TBasicDataFLInputForm::rebuildTree(const QString& select)
{
    ClassNode root;
    QString error;
    bool read = false;
    QTreeWidgetItem* rootItem = nullptr;
    {
        // m_filling stays set for the whole block and the rollback resets it on every way out, so
        // clearing and adding nodes neither filter the list nor load children through the signals.
        const QScopedValueRollback<bool> filling(m_filling, true);
        TreeView1->clear();
        // m_editing pointed into the nodes just cleared, so a rename in progress ends with the
        // rebuild.
        m_editing = nullptr;
        // When the root cannot be read the tree stays empty and the error is shown once the fill
        // has ended.
        read = m_tree.root(&root, &error);
        rootItem = read ? addNode(nullptr, root) : nullptr;
        if (rootItem) {
            loadChildren(rootItem);
            rootItem->setExpanded(true);
        }
    }
    if (!read) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    // Selecting filters the list.
    if (select.isEmpty() || !selectClass(select))
        TreeView1->setCurrentItem(rootItem);
}

void TBasicDataFLInputForm::loadChildren(QTreeWidgetItem* node)
{
    // Only a node whose single child is the empty placeholder is loaded; null, a leaf or a node
    // already loaded returns at once, so repeated calls read each node's children once.
    if (!node || node->childCount() != 1 || !codeOf(node->child(0)).isEmpty())
        return;
    QList<ClassNode> nodes;
    QString error;
    // On a read error the placeholder stays, so a later expand or walk reads again.
    if (!m_tree.children(codeOf(node), &nodes, &error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    const QScopedValueRollback<bool> filling(m_filling, true);
    TreeView1->setUpdatesEnabled(false);
    // The placeholder is deleted only after the read succeeded; painting is off while the children
    // are added.
    delete node->takeChild(0);
    for (const ClassNode& child : std::as_const(nodes))
        addNode(node, child);
    TreeView1->setUpdatesEnabled(true);
}

void TBasicDataFLInputForm::expandALL(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Children are loaded before the loop, so it walks the real children, not the placeholder; the
    // whole subtree is read without expanding anything in the view.
    loadChildren(node);
    for (int i = 0; i < node->childCount(); ++i)
        expandALL(node->child(i));
}

QTreeWidgetItem* TBasicDataFLInputForm::nodeOf(const QString& code)
{
    QTreeWidgetItem* node = TreeView1->topLevelItem(0);
    if (!node || code.isEmpty())
        return nullptr;
    // classcode::Parent yields each ancestor until it returns empty, and the path runs from the
    // top ancestor down to code; when that top ancestor is the root node's own code it is dropped,
    // since the walk starts at the root, e.g. C under B under root A gives A, B, C and then B, C.
    QStringList path{code};
    for (QString p = classcode::Parent(code); !p.isEmpty(); p = classcode::Parent(p))
        path.prepend(p);
    if (codeOf(node) == path.first())
        path.removeFirst();
    for (const QString& step : std::as_const(path)) {
        // Each step loads the node's children before looking, so a class deep in an unexpanded
        // branch is still found; a step not among the children gives null.
        loadChildren(node);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (codeOf(node->child(i)) == step)
                next = node->child(i);
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

bool TBasicDataFLInputForm::selectClass(const QString& code)
{
    QTreeWidgetItem* node = nodeOf(code);
    if (!node)
        return false;
    // Ancestors are expanded from the node upwards; their children are already loaded by nodeOf,
    // so the expand signals read nothing more.
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    // Choosing the node already current sends no currentItemChanged, so the filter is run
    // directly.
    if (TreeView1->currentItem() == node)
        TreeClick();
    else
        TreeView1->setCurrentItem(node);
    TreeView1->scrollToItem(node);
    return true;
}

void TBasicDataFLInputForm::searchTree(const QString& text)
{
    // An empty text, or the hint text itself, does not search.
    if (text.trimmed().isEmpty() || text == cboTreeSearchKeyWord->toolTip())
        return;
    ClassSearchHit hit;
    QString error;
    if (!m_tree.search(text, &hit, &error)) {
        // An error text is shown; a failure without one means no class was found, signalled by a
        // beep.
        if (!error.isEmpty())
            ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        else
            QApplication::beep();
        return;
    }
    // The tree is collapsed first, so only the path to the hit is left open.
    TreeView1->collapseAll();
    selectClass(hit.code);
}

// ---------------------------------------------------------------- the class filter

void TBasicDataFLInputForm::TreeClick()
{
    const QString code = selectedCode();
    // The placeholder and an empty selection carry no code and do not filter.
    if (code.isEmpty())
        return;
    // Another class than the root: the list shows that class, not the last search's rows.
    if (code != codeOf(TreeView1->topLevelItem(0))) {
        query().clearSearch();
        SearchDesc.clear();
    }
    // The class condition lives in the query's own tree slot, so a new class replaces only the
    // last class condition; the switch state and ownerRestriction() go in with the code.
    query().setCondition(ListQuery::kTreeSlot,
                         ClassFilterCondition(connection(), m_kind, code, btnContainChild->isChecked(), ownerRestriction()));
    RefreshSearch();
    NodeChanged = false;
}

void TBasicDataFLInputForm::RefreshSearch()
{
    TBasicDataInputForm::RefreshSearch();
    // Every refresh moves the drag handle to the current row and runs currentRowChanged for the
    // rows as now read.
    placeDragHandle();
    currentRowChanged();
}

// ---------------------------------------------------------------- state and events

void TBasicDataFLInputForm::treeSearchHint()
{
    cboTreeSearchKeyWord->lineEdit()->setPlaceholderText(cboTreeSearchKeyWord->toolTip());
    QFont font = cboTreeSearchKeyWord->lineEdit()->font();
    // Italic marks the hint, only while the box is empty and has no focus.
    font.setItalic(cboTreeSearchKeyWord->currentText().isEmpty() && !cboTreeSearchKeyWord->lineEdit()->hasFocus());
    cboTreeSearchKeyWord->lineEdit()->setFont(font);
}

void TBasicDataFLInputForm::keepTreeSearchText()
{
    // A text searched for joins the history.
    KeepTextInHistory(cboTreeSearchKeyWord);
}

void TBasicDataFLInputForm::readTreeState()
{
    const IniFile ini(ColWidthIniPath());
    const QString section = Section();
    // The history as read is kept so that writeTreeState writes it only when it changed.
    m_storedTreeSearch = ParseCommaText(ini.readString(section, QStringLiteral("TreeSearch"), QString()));
    {
        // Signals are blocked so that filling the history does not search the tree.
        const QSignalBlocker block(cboTreeSearchKeyWord);
        cboTreeSearchKeyWord->clear();
        cboTreeSearchKeyWord->addItems(m_storedTreeSearch);
        cboTreeSearchKeyWord->setCurrentIndex(-1);
        cboTreeSearchKeyWord->setEditText(QString());
    }
    // Without a stored width the default split stays.
    if (ini.valueExists(section, QStringLiteral("Tree.Width"))) {
        // A pane dragged shut keeps one pixel, so it can be dragged open again.
        m_storedTreeWidth = ini.readInteger(section, QStringLiteral("Tree.Width"), kDefaultTreeWidth);
        // The stored width goes to the tree and the rest of the current total to the list, each at
        // least 1: a total of 1000 with a stored 0 gives 1 and 999.
        QList<int> sizes = centerSplitter()->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        sizes[0] = std::max(1, m_storedTreeWidth);
        sizes[1] = std::max(1, total - sizes[0]);
        centerSplitter()->setSizes(sizes);
    }
    if (ini.valueExists(section, QStringLiteral("ScrollBox1.Height"))) {
        m_storedPictureHeight = ini.readInteger(section, QStringLiteral("ScrollBox1.Height"), 0);
        // Applied when the box is first shown (a hidden box has no size in the splitter).
    }
    treeSearchHint();
}

void TBasicDataFLInputForm::writeTreeState()
{
    const QStringList history = ComboItems(cboTreeSearchKeyWord);
    const int width = Tree->width();
    // While the picture box is hidden the height as read is kept; a height below zero is never
    // written.
    const int height = ScrollBox1->isVisible() ? ScrollBox1->height() : m_storedPictureHeight;
    IniFile ini(ColWidthIniPath());
    const QString section = Section();
    // Each value is written only when it differs from what was read, and the file is saved only if
    // something was written.
    if (width != m_storedTreeWidth)
        ini.writeInteger(section, QStringLiteral("Tree.Width"), width);
    if (height >= 0 && height != m_storedPictureHeight)
        ini.writeInteger(section, QStringLiteral("ScrollBox1.Height"), height);
    if (history != m_storedTreeSearch)
        ini.writeString(section, QStringLiteral("TreeSearch"), ToCommaText(history));
    QString error;
    if (ini.isModified() && !ini.save(&error))
        WriteLog(QStringLiteral("ColWidth.ini not written: ") + error);
}

void TBasicDataFLInputForm::FormShow()
{
    // Order matters: the base show first, then the stored tree state, then the tree, whose first
    // selection opens the list.
    TBasicDataInputForm::FormShow();
    readTreeState();
    RefreshTree();
    // The list's stored sort keys name grid columns, which exist only now that the tree's first
    // click has opened the list: the list's state is read again over them.
    if (isQueryOpen())
        TBaseDataForm::FormShow();
}

bool TBasicDataFLInputForm::FormCloseQuery()
{
    // The tree state is written only when the base allows the window to close.
    if (!TBasicDataInputForm::FormCloseQuery())
        return false;
    writeTreeState();
    return true;
}

void TBasicDataFLInputForm::LanguageChanged()
{
    TBasicDataInputForm::LanguageChanged();
    // While the line edit has focus its font is left to the focus handling.
    if (!cboTreeSearchKeyWord->lineEdit()->hasFocus())
        treeSearchHint();
}

bool TBasicDataFLInputForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cboTreeSearchKeyWord->lineEdit()) {
        if (event->type() == QEvent::FocusOut)
            keepTreeSearchText();
        // The hint is restyled queued, so treeSearchHint runs after the focus event has been
        // handled.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            QMetaObject::invokeMethod(this, [this] { treeSearchHint(); }, Qt::QueuedConnection);
    } else if (watched == DBGrid1->verticalHeader()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
            placeDragHandle();
    } else if (watched == Image1 && event->type() == QEvent::MouseButtonRelease) {
        openPicture();
        return true;
    } else if ((watched == PanelDrag || watched == DBGrid1->viewport())
               && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                   || event->type() == QEvent::MouseMove)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            // The position is in the watched widget's coordinates, which for the viewport are what
            // rowAt expects.
            m_gridPressAt = mouse->position().toPoint();
            // From the grid a drag starts on the current row only, and not while cells are edited.
            m_gridPressed = watched == PanelDrag
                            || (!Query1->editable() && DBGrid1->rowAt(m_gridPressAt.y()) == DBGrid1->GetRow());
            // The press on the handle goes no further; a press in the grid goes on to select the
            // row as usual.
            if (watched == PanelDrag)
                return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Any release ends a pending drag.
            m_gridPressed = false;
        } else if (event->type() == QEvent::MouseMove && m_gridPressed && (mouse->buttons() & Qt::LeftButton)
                   && (mouse->position().toPoint() - m_gridPressAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_gridPressed = false;
            startRecordDrag(static_cast<QWidget*>(watched));
            return true;
        }
    }
    // Events not handled above go on to the base class's filter.
    return TBasicDataInputForm::eventFilter(watched, event);
}
