#pragma once
// TBaseDataFLViewForm: a data view over rows of items with the item classes as a tree on the
// left (children read when a class is opened, a search over class names and their pinyin
// initials, the class with or without its subclasses as the list's filter), and below the tree
// the photograph and the attached files of the current row's item. The statement of a view of
// this kind joins the item table as "wz".
#include "dataviews_ui/base_data_view_form.h"

class ClassTree;
class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TBaseDataFLViewForm : public TBaseDataViewForm {
    Q_OBJECT
public:
    TBaseDataFLViewForm(QWidget* parent, bool openQueryWhenShowForm);
    ~TBaseDataFLViewForm() override;

    QWidget* Panelleft;
    QWidget* PanelTreeSearch;
    QComboBox* cboTreeSearchKeyWord;
    QToolButton* sbtnClearTreeSearchKeyWord;
    QTreeWidget* TreeView1;
    QAction* RefreshTreeList;
    QToolButton* btnContainChild;
    QWidget* PanelAttachments;
    QLabel* PanelAttachHeader;
    QTreeWidget* lvAttachments;
    QScrollArea* ScrollBox1;
    QLabel* Image1;
    QSplitter *Splitter2, *SplitterAttach;

    // Rebuilds the tree from the class table, empties the class filter and reads the list.
    void RefreshTreeListExecute();
    // Searches the classes for `text` and applies the class found; false (and a beep) when none.
    bool searchTree(const QString& text);
    // The class of the selected node becomes the list's filter.
    void applyNode();

    void LanguageChanged() override;

protected:
    void prepareShow() override;
    bool FormCloseQuery() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The current row changed: its item's photograph and attachments.
    void itemRowChanged();

private:
    void buildTree();
    void expandNode(QTreeWidgetItem* item);
    QTreeWidgetItem* nodeOf(const QString& code) const;
    void showPlaceholder();
    // Adds the search box's text to its history when new.
    void rememberTreeSearch();

    std::unique_ptr<ClassTree> m_tree;
    bool m_layoutChanged = false;
    QString m_shownPart;
};
