#pragma once
// TBasicDataFLInputForm: the list window of the master data that files its records in a tree of
// classes (items in item classes, suppliers and customers in regions). On the left the class
// tree, read one level at a time as nodes are expanded, with its search box (class names and
// their pinyin initials), under it the attachment pane and the picture of the current record.
// Selecting a class filters the list (slot 0 of the conditions); the tree's pop-up menu maintains
// the classes; classes and records are moved by dragging them onto a class. The tree's rules and
// statements are ClassTree's (src/lists); this window only drives it.
#include "core/user_messages.h"
#include "lists/class_tree.h"
#include "lists_ui/basic_data_input_form.h"

#include <QTreeWidget>

class QLabel;
class QMenu;
class QMimeData;
class QScrollArea;
class QSplitter;
class TBasicDataFLInputForm;

// The class tree: drags a class out, takes classes and records dropped onto a node.
class ClassTreeView : public QTreeWidget {
    Q_OBJECT
public:
    ClassTreeView(TBasicDataFLInputForm* form, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QStringList mimeTypes() const override;

private:
    TBasicDataFLInputForm* m_form;
};

class TBasicDataFLInputForm : public TBasicDataInputForm {
    Q_OBJECT
public:
    TBasicDataFLInputForm(ClassListKind kind, QWidget* parent = nullptr);
    ~TBasicDataFLInputForm() override;

    // --- What the tree offers
    // Rebuilds the tree from the class table: the root selected and expanded, the list filtered.
    void RefreshTree();
    // Loads every level below `node`.
    void expandALL(QTreeWidgetItem* node);
    // The node of a class, loading the levels on its path; null when the class is not in the tree.
    QTreeWidgetItem* nodeOf(const QString& code);
    // The class code a node holds (empty for the placeholder under an unread node).
    static QString codeOf(const QTreeWidgetItem* node);
    // Selects the class (expanding its path) and filters the list for it; false when not found.
    bool selectClass(const QString& code);
    QString selectedCode() const;

    // The tree search as typing into the search box runs it.
    void searchTree(const QString& text);
    // The class filter of the selected node (the tree's click handler).
    void TreeClick();

    // --- Class maintenance (the tree's pop-up menu)
    void newSiblingClass();
    void newSubclass();
    void renameClass();
    void deleteClass();
    void deleteMembers();

    // --- Dragging. What a drag out of the tree, out of the grid or off the row handle carries,
    // and the drop onto a node.
    QMimeData* classDragData(QTreeWidgetItem* node) const;
    QMimeData* recordDragData() const;
    bool canDrop(const QMimeData* data, QTreeWidgetItem* target) const;
    void dropOn(const QMimeData* data, QTreeWidgetItem* target);

    const ClassListParams& classParams() const { return m_tree.params(); }
    ClassListKind classKind() const { return m_kind; }

    // --- Components (named as the language files key on them)
    QWidget* Tree;
    ClassTreeView* TreeView1;
    QComboBox* cboTreeSearchKeyWord;
    QToolButton *sbtnClearTreeSearchKeyWord, *btnTreeOP, *btnContainChild;
    QWidget* PanelAttachments;
    QLabel* PanelAttachHeader;
    QTreeWidget* lvAttachments;
    QScrollArea* ScrollBox1;
    QLabel* Image1;
    QLabel* PanelDrag;
    QMenu* PopupMenuTree;
    QAction *RefreshTreeList, *N_NewSibling, *N_NewSubclass, *N_DeleteClass, *N_Rename, *N_DeleteMembers;
    QSplitter* SplitterTree;

    // Set when the tree selection changes; cleared once the list is filtered for it.
    bool NodeChanged = false;
    // The attachment table of the current list ("attachments", "attachments_supplier", …).
    QString atTable;

protected:
    // The operator may maintain the classes (the list's edit right).
    virtual bool canEditClasses() const = 0;
    // The operator sees only his own records: his user name; empty for all records.
    virtual QString ownerRestriction() const { return QString(); }
    // Whether the operator may see the records' files in the attachment pane (a list that masks
    // the records' details hides their files too).
    virtual bool mayShowAttachments() const { return true; }

    void RefreshSearch() override;
    void LanguageChanged() override;
    void FormShow() override;
    bool FormCloseQuery() override;
    bool openOnShow() const override { return false; }
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTreePanel();
    void buildTreeMenu();
    // Reads the tree anew and selects `select` (the root when empty or gone).
    void rebuildTree(const QString& select);
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const ClassNode& node);
    void loadChildren(QTreeWidgetItem* node);
    void updateMenu();
    bool checkRight();
    void showResult(const ClassResult& result, MessageKind kind = MessageKind::Information);
    void nodeEdited(QTreeWidgetItem* node);
    void currentRowChanged();
    void showPicture();
    void updateAttachmentTable();
    // A click on a stored file of the pane opens it with the desktop's program.
    void openAttachment(QTreeWidgetItem* item);
    void openPicture();
    void placeDragHandle();
    void startRecordDrag(QWidget* source);
    void treeSearchHint();
    void keepTreeSearchText();
    void readTreeState();
    void writeTreeState();

    ClassListKind m_kind;
    ClassTree m_tree;
    QString m_pictureTable, m_pictureKeyColumn, m_pictureKey;
    QTreeWidgetItem* m_editing = nullptr;  // the node whose name is being typed
    QString m_editingOldName;
    // Puts `node` into name editing, remembering its name.
    void startEditing(QTreeWidgetItem* node);
    bool m_filling = false;  // the tree is being filled: item changes are no edits
    QPoint m_gridPressAt;
    bool m_gridPressed = false;
    // As read on show, so the state is written only when it changed.
    int m_storedTreeWidth = -1, m_storedPictureHeight = -1;
    QStringList m_storedTreeSearch;
};
