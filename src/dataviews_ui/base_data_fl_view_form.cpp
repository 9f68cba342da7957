/*
 * Item list view with a class tree, a tree search box, and a photo and attachment pane beside the
 * grid. The class tree fills lazily: each node with children gets a placeholder child, and
 * expanding the node swaps the placeholder for the children read from m_tree. Choosing a node, or
 * toggling btnContainChild, writes the tree slot of the list's query and refreshes the grid.
 * Moving to another grid row loads that row's item thumbnail and attachments. prepareShow restores
 * the splitter sizes and search history from the ini file and builds the tree; FormCloseQuery
 * writes them back, but only when m_layoutChanged was set.
 */
#include "dataviews_ui/base_data_fl_view_form.h"

#include "attachments/attachment_store.h"
#include "attachments_ui/attachment_opening.h"
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/texts.h"
#include "lists/class_tree.h"
#include "lists_ui/list_model.h"
#include "media/pictures.h"
#include "shell/combo_items.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QFocusEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The class code a tree item stands for. Placeholders never set it.
constexpr int kCodeRole = Qt::UserRole;
// Marks the dummy child that only gives an unread node its expand arrow.
constexpr int kPlaceholderRole = Qt::UserRole + 1;

QTreeWidgetItem* NewNode(const ClassNode& node)
{
    auto* item = new QTreeWidgetItem(QStringList{node.name});
    item->setData(0, kCodeRole, node.code);
    // expandNode recognises the placeholder by this role and replaces it with the real children on
    // first expansion.
    if (node.hasChildren) {
        // Opened when the node is: its children are read then.
        auto* placeholder = new QTreeWidgetItem(item);
        placeholder->setData(0, kPlaceholderRole, true);
    }
    return item;
}

}  // namespace

// The tree is not built here; prepareShow builds it after the history and sizes are restored.
TBaseDataFLViewForm::TBaseDataFLViewForm(QWidget* parent, bool openQueryWhenShowForm)
    : TBaseDataViewForm(parent, openQueryWhenShowForm), m_tree(std::make_unique<ClassTree>(DM()->dmglobal, ClassListKind::Items))
{
    Panelleft = new QWidget;
    Panelleft->setObjectName(QStringLiteral("Panelleft"));
    auto* left = new QVBoxLayout(Panelleft);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    PanelTreeSearch = new QWidget(Panelleft);
    PanelTreeSearch->setObjectName(QStringLiteral("PanelTreeSearch"));
    auto* searchRow = new QHBoxLayout(PanelTreeSearch);
    searchRow->setContentsMargins(0, 0, 0, 0);
    cboTreeSearchKeyWord = new QComboBox(PanelTreeSearch);
    cboTreeSearchKeyWord->setObjectName(QStringLiteral("cboTreeSearchKeyWord"));
    cboTreeSearchKeyWord->setEditable(true);
    cboTreeSearchKeyWord->setInsertPolicy(QComboBox::NoInsert);
    sbtnClearTreeSearchKeyWord = new QToolButton(PanelTreeSearch);
    sbtnClearTreeSearchKeyWord->setObjectName(QStringLiteral("sbtnClearTreeSearchKeyWord"));
    sbtnClearTreeSearchKeyWord->setText(QStringLiteral("x"));
    sbtnClearTreeSearchKeyWord->setAutoRaise(true);
    searchRow->addWidget(cboTreeSearchKeyWord, 1);
    searchRow->addWidget(sbtnClearTreeSearchKeyWord);
    left->addWidget(PanelTreeSearch);

    Splitter2 = new QSplitter(Qt::Vertical, Panelleft);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    TreeView1 = new QTreeWidget(Splitter2);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    RefreshTreeList = new QAction(TextByKey(QStringLiteral("TreeRefresh")), TreeView1);
    RefreshTreeList->setObjectName(QStringLiteral("RefreshTreeList"));
    TreeView1->addAction(RefreshTreeList);
    ScrollBox1 = new QScrollArea(Splitter2);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    ScrollBox1->setWidget(Image1);
    ScrollBox1->setWidgetResizable(true);
    // The photo pane stays hidden until a row's item has a thumbnail (itemRowChanged).
    ScrollBox1->hide();
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->installEventFilter(this);
    SplitterAttach = new QSplitter(Qt::Vertical, Splitter2);
    SplitterAttach->setObjectName(QStringLiteral("SplitterAttach"));
    PanelAttachments = new QWidget(SplitterAttach);
    PanelAttachments->setObjectName(QStringLiteral("PanelAttachments"));
    auto* attach = new QVBoxLayout(PanelAttachments);
    attach->setContentsMargins(0, 0, 0, 0);
    // The "(%d)" count is stripped from the header until itemRowChanged knows how many files there
    // are.
    PanelAttachHeader = new QLabel(TextByKey(QStringLiteral("attach")).replace(QStringLiteral("(%d)"), QString()), PanelAttachments);
    PanelAttachHeader->setObjectName(QStringLiteral("PanelAttachHeader"));
    lvAttachments = new QTreeWidget(PanelAttachments);
    lvAttachments->setObjectName(QStringLiteral("lvAttachments"));
    lvAttachments->setColumnCount(2);
    lvAttachments->setHeaderLabels({QStringLiteral("FileName"), QStringLiteral("ID")});
    lvAttachments->setRootIsDecorated(false);
    attach->addWidget(PanelAttachHeader);
    attach->addWidget(lvAttachments, 1);
    // The attachment pane stays hidden until the current item has at least one file.
    SplitterAttach->hide();
    left->addWidget(Splitter2, 1);
    centerSplitter()->insertWidget(0, Panelleft);
    centerSplitter()->setStretchFactor(0, 0);
    centerSplitter()->setStretchFactor(1, 1);

    btnContainChild = new QToolButton(bandLeft());
    btnContainChild->setObjectName(QStringLiteral("btnContainChild"));
    btnContainChild->setText(TextByKey(QStringLiteral("ContainChild")));
    btnContainChild->setCheckable(true);
    // Subclasses are included by default; each toggle re-applies the current node.
    btnContainChild->setChecked(true);
    // The button is only added when the band's layout is a box layout; otherwise it has no place
    // in the band.
    if (auto* band = qobject_cast<QBoxLayout*>(bandLeft()->layout()))
        band->addWidget(btnContainChild);

    connect(TreeView1, &QTreeWidget::itemExpanded, this, &TBaseDataFLViewForm::expandNode);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { applyNode(); });
    connect(btnContainChild, &QToolButton::toggled, this, [this] { applyNode(); });
    connect(RefreshTreeList, &QAction::triggered, this, &TBaseDataFLViewForm::RefreshTreeListExecute);
    // The tree follows the text as it is typed (after a short pause) or chosen from the history; an
    // emptied box leaves the selection where it is.
    FollowTextAsTyped(cboTreeSearchKeyWord, [this](const QString& text) {
        if (!text.trimmed().isEmpty())
            searchTree(text.trimmed());
    });
    // (The combo box is the focus proxy of its line edit: focus events reach the box.)
    cboTreeSearchKeyWord->installEventFilter(this);
    connect(sbtnClearTreeSearchKeyWord, &QToolButton::clicked, this, [this] { cboTreeSearchKeyWord->setEditText(QString()); });
    // Column 1 holds the attachment's id and column 0 its file name, as itemRowChanged fills them.
    connect(lvAttachments, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (DM())
            OpenStoredAttachment(this, *DM(), QStringLiteral("attachments"), item->text(1).toLongLong(), item->text(0));
    });
    // Every change of the current grid row reloads the photo and attachments.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TBaseDataFLViewForm::itemRowChanged);
    // Any splitter move marks the layout to be saved on close.
    connect(Splitter2, &QSplitter::splitterMoved, this, [this] { m_layoutChanged = true; });
    connect(centerSplitter(), &QSplitter::splitterMoved, this, [this] { m_layoutChanged = true; });
    showPlaceholder();
}

TBaseDataFLViewForm::~TBaseDataFLViewForm() = default;

void TBaseDataFLViewForm::showPlaceholder()
{
    cboTreeSearchKeyWord->lineEdit()->setPlaceholderText(TextByKey(QStringLiteral("TreeSearchPlaceholder")));
    cboTreeSearchKeyWord->setToolTip(TextByKey(QStringLiteral("TreeSearchPlaceholder")));
}

void TBaseDataFLViewForm::prepareShow()
{
    const IniFile ini(ColWidthIniPath());
    const int width = ini.readInteger(Section(), QStringLiteral("Panelleft.Width"), 200);
    // The stored photo height is at least 1, so the photo pane never gets zero size.
    const int photo = std::max(1, ini.readInteger(Section(), QStringLiteral("ScrollBox1.Height"), 160));
    {
        // Filling the history is no search (the tree is not even built yet).
        const QSignalBlocker block(cboTreeSearchKeyWord);
        cboTreeSearchKeyWord->addItems(ParseCommaText(ini.readString(Section(), QStringLiteral("TreeSearch"), QString())));
        cboTreeSearchKeyWord->setCurrentIndex(-1);
        cboTreeSearchKeyWord->setEditText(QString());
    }
    // The left panel gets its saved width and the grid the rest, never less than 200. For example,
    // a 600-pixel window and a saved 200 give {200, 400}; a 300-pixel window gives {200, 200}.
    centerSplitter()->setSizes({width, std::max(200, this->width() - width)});
    // The tree, photo and attachment panes, with the tree kept at least 100 high. The photo and
    // attachment panes share the saved height.
    Splitter2->setSizes({std::max(100, height() - photo), photo, photo});
    // Built last, so no search runs against a missing tree while the history is filled.
    buildTree();
}

bool TBaseDataFLViewForm::FormCloseQuery()
{
    if (!TBaseDataViewForm::FormCloseQuery())
        return false;
    // Closing the window leaves the search box too (the focus leaves it only afterwards).
    rememberTreeSearch();
    // Written only after a splitter move or a new history entry (rememberTreeSearch), so the ini
    // file is not rewritten on every close.
    if (m_layoutChanged) {
        IniFile ini(ColWidthIniPath());
        ini.writeInteger(Section(), QStringLiteral("Panelleft.Width"), Panelleft->width());
        ini.writeInteger(Section(), QStringLiteral("ScrollBox1.Height"), std::max(1, ScrollBox1->height()));
        ini.writeString(Section(), QStringLiteral("TreeSearch"), ToCommaText(ComboItems(cboTreeSearchKeyWord)));
        QString error;
        if (!ini.save(&error))
            WriteLog(QStringLiteral("Layout of %1 not saved: %2").arg(Section(), error));
    }
    return true;
}

void TBaseDataFLViewForm::buildTree()
{
    TreeView1->clear();
    ClassNode root;
    QString error;
    // When the root cannot be read, the tree stays empty. The user is only warned when an error
    // text came back.
    if (!m_tree->root(&root, &error)) {
        if (!error.isEmpty())
            ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return;
    }
    QTreeWidgetItem* item = NewNode(root);
    TreeView1->addTopLevelItem(item);
    TreeView1->setCurrentItem(item);
    // Expanding the root runs expandNode, which reads the first level of classes.
    item->setExpanded(true);
}

void TBaseDataFLViewForm::expandNode(QTreeWidgetItem* item)
{
    // Reads children only for a node whose single child is the placeholder. Later expansions keep
    // the children already loaded.
    if (item->childCount() != 1 || !item->child(0)->data(0, kPlaceholderRole).toBool())
        return;
    // The placeholder goes before the read. After a failed read the node has no children and is
    // not read again until buildTree rebuilds the tree.
    delete item->takeChild(0);
    QList<ClassNode> children;
    QString error;
    if (!m_tree->children(item->data(0, kCodeRole).toString(), &children, &error)) {
        if (!error.isEmpty())
            ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return;
    }
    for (const ClassNode& child : children)
        item->addChild(NewNode(child));
}

// Breadth-first walk over the items loaded so far. A code whose node has not been read yet gives
// null.
QTreeWidgetItem* TBaseDataFLViewForm::nodeOf(const QString& code) const
{
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i)
        pending.append(TreeView1->topLevelItem(i));
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeFirst();
        if (item->data(0, kCodeRole).toString() == code)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            pending.append(item->child(i));
    }
    return nullptr;
}

bool TBaseDataFLViewForm::searchTree(const QString& text)
{
    ClassSearchHit hit;
    QString error;
    // A failed search or an empty hit only beeps; the tree and the list stay as they are.
    if (!m_tree->search(text, &hit, &error) || hit.code.isEmpty()) {
        QApplication::beep();
        return false;
    }
    // Expanding each path node runs expandNode and loads its children, so nodeOf can find the next
    // code of a path listed from the top down, and finally the hit itself.
    TreeView1->collapseAll();
    for (const QString& code : hit.path)
        if (QTreeWidgetItem* node = nodeOf(code))
            node->setExpanded(true);
    QTreeWidgetItem* found = nodeOf(hit.code);
    if (!found)
        return false;
    TreeView1->setCurrentItem(found);
    applyNode();
    return true;
}

void TBaseDataFLViewForm::applyNode()
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item || !DM())
        return;
    const QString code = item->data(0, kCodeRole).toString();
    // Only a class below the root clears the search conditions; choosing the root keeps them.
    if (item->parent())
        query().clearSearch();  // a class below the root narrows the list anew
    // The condition covers the class alone, or the class with its subclasses when btnContainChild
    // is checked.
    query().setCondition(ListQuery::kTreeSlot,
                         ClassFilterCondition(DM()->dmglobal, ClassListKind::Items, code, btnContainChild->isChecked()));
    RefreshSearch();
}

void TBaseDataFLViewForm::RefreshTreeListExecute()
{
    buildTree();
    // The rebuilt tree selects the root without applying it, so the tree condition is cleared by
    // hand to match.
    query().setCondition(ListQuery::kTreeSlot, QString());
    RefreshSearch();
}

void TBaseDataFLViewForm::itemRowChanged()
{
    const int col = Query1->fieldIndex(QStringLiteral("PartNumber"));
    const int row = DBGrid1->GetRow();
    // Empty when the query has no PartNumber column or no row is current.
    const QString part = col >= 0 && row >= 0 ? Query1->value(row, col).toString() : QString();
    // Reselecting the same item does not reload anything. An empty part number leaves the last
    // photo and attachments in place.
    if (part.isEmpty() || part == m_shownPart || !DM())
        return;
    m_shownPart = part;
    QImage photo;
    if (LoadPicture(QStringLiteral("wz"), QStringLiteral("PartNumber"), part, &photo, QStringLiteral("Photograph_thumb"))) {
        Image1->setPixmap(QPixmap::fromImage(photo));
        ScrollBox1->show();
    } else {
        Image1->clear();
        ScrollBox1->hide();
    }
    // The old files are cleared before loading. A loading error gives no message and leaves the
    // pane hidden, like an item without files.
    SplitterAttach->hide();
    lvAttachments->clear();
    QList<StoredAttachment> files;
    QString error;
    LoadAttachments(*DM(), ItemAttachments(part), &files, &error);
    if (files.isEmpty())
        return;
    for (const StoredAttachment& f : files) {
        auto* entry = new QTreeWidgetItem(lvAttachments, QStringList{f.fileName, QString::number(f.id)});
        entry->setIcon(0, AttachmentIcon(f.fileName));
    }
    // The count fills the header's "%d", which the constructor stripped.
    PanelAttachHeader->setText(FormatText(TextByKey(QStringLiteral("attach")), {QString::number(files.size())}));
    SplitterAttach->show();
}

// Focus leaving the search box for any reason except its own popup commits the typed text to the
// history. A release on the photo is always consumed, even when the picture cannot be saved.
bool TBaseDataFLViewForm::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the search box keeps a new text in its history.
    // (Opening the box's own list is no leaving.)
    if (watched == cboTreeSearchKeyWord && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        rememberTreeSearch();
    // A click on the photograph opens the whole picture in the desktop's viewer.
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease && !m_shownPart.isEmpty()) {
        QString file;
        // The full picture is written to a file named after the part, and that file is opened with
        // the desktop's default viewer.
        if (SaveBlobToFile(QStringLiteral("wz"), QStringLiteral("PartNumber"), m_shownPart, &file, QStringLiteral("Photograph"),
                           PictureViewBaseName(m_shownPart)))
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        return true;
    }
    return TBaseDataViewForm::eventFilter(watched, event);
}

void TBaseDataFLViewForm::rememberTreeSearch()
{
    // Only a new history entry marks the layout for saving.
    if (KeepTextInHistory(cboTreeSearchKeyWord))
        m_layoutChanged = true;
}

void TBaseDataFLViewForm::LanguageChanged()
{
    TBaseDataViewForm::LanguageChanged();
    RefreshTreeList->setText(TextByKey(QStringLiteral("TreeRefresh")));
    btnContainChild->setText(TextByKey(QStringLiteral("ContainChild")));
    // The placeholder text is only refreshed while the box does not have focus.
    if (!cboTreeSearchKeyWord->hasFocus())
        showPlaceholder();
}
