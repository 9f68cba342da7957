// Class maintenance in the class tree window: new sibling and subclass, rename in place, delete
// a class, delete the members of a class; each checks the list's edit right and says why it
// refuses.
#include "masterdata/basic_data_fl_input_form.h"

#include "core/class_codes.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QTreeWidget>

// ---------------------------------------------------------------- class maintenance

bool TBasicDataFLInputForm::checkRight()
{
    // Every maintenance action calls this first; without the list's edit right it tells the
    // operator to contact the administrator and returns false, so the action stops before anything
    // changes.
    if (canEditClasses())
        return true;
    ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
    return false;
}

void TBasicDataFLInputForm::showResult(const ClassResult& result, MessageKind kind)
{
    // An empty message means there is nothing to report, so a result with no note stays silent.
    if (result.message.isEmpty())
        return;
    // Database failures are always shown as errors, whatever kind the caller passed.
    if (result.error == ClassError::Database)
        kind = MessageKind::Error;
    ui::Message(kind, kind == MessageKind::Error ? ErrorTitle() : InformationTitle(), result.message, this);
}

// Enables the pop-up menu's actions for the current node, so the menu offers only what the
// handlers below would accept.
void TBasicDataFLInputForm::updateMenu()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    const QString code = codeOf(node);
    const bool isRoot = node && !node->parent();
    // The root has no parent, so it can get no sibling.
    N_NewSibling->setEnabled(node && node->parent());
    N_NewSubclass->setEnabled(classcode::CanHaveChildren(code));
    // Only a node with no child item may be deleted; a node showing any child, even the
    // placeholder of an unread level, is refused.
    N_DeleteClass->setEnabled(node && node->childCount() == 0);
    N_Rename->setEnabled(node != nullptr);
    // Deleting members is offered only below the root and only to the user named Administrator.
    N_DeleteMembers->setEnabled(node && !isRoot && CurrentUser().UserName == QLatin1String("Administrator"));
}

void TBasicDataFLInputForm::newSiblingClass()
{
    if (!checkRight())
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(classParams().addMessageKey), this);
        return;
    }
    // The parent is taken before the class is added, so the new node joins the same level as the
    // selected one.
    QTreeWidgetItem* parent = node->parent();
    const QString name = TextByKey(QStringLiteral("NewClassName"));
    const ClassResult r = m_tree.addSibling(codeOf(node), name);
    if (!r.ok()) {
        showResult(r);
        return;
    }
    QTreeWidgetItem* added = nullptr;
    {
        // m_filling marks the insertion as filling, not a name edit; the rollback clears it when
        // the block ends.
        const QScopedValueRollback<bool> filling(m_filling, true);
        added = addNode(parent, ClassNode{r.code, name, false});
    }
    // The new class starts in name editing, and the typed name reaches nodeEdited.
    startEditing(added);
}

void TBasicDataFLInputForm::newSubclass()
{
    if (!checkRight())
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(classParams().addMessageKey), this);
        return;
    }
    if (!classcode::CanHaveChildren(codeOf(node))) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("ClassLevelIsFull")), this);
        return;
    }
    const QString name = TextByKey(QStringLiteral("NewClassName"));
    const ClassResult r = m_tree.addSubclass(codeOf(node), name);
    if (!r.ok()) {
        showResult(r);
        return;
    }
    // Reading the level may already bring in the new class from the table, so it is looked up by
    // code first; it is added by hand only when missing, which avoids a duplicate node.
    loadChildren(node);
    QTreeWidgetItem* added = nullptr;
    for (int i = 0; i < node->childCount() && !added; ++i)
        if (codeOf(node->child(i)) == r.code)
            added = node->child(i);
    if (!added) {
        const QScopedValueRollback<bool> filling(m_filling, true);
        added = addNode(node, ClassNode{r.code, name, false});
    }
    node->setExpanded(true);
    startEditing(added);
}

void TBasicDataFLInputForm::startEditing(QTreeWidgetItem* node)
{
    // The name it had comes back when the new one is refused.
    TreeView1->setCurrentItem(node);
    // m_editing and the old name tie the editor to nodeEdited.
    m_editing = node;
    m_editingOldName = node->text(0);
    TreeView1->editItem(node);
}

void TBasicDataFLInputForm::renameClass()
{
    if (!checkRight())
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("PlsSelectNodeBeforDelete")), this);
        return;
    }
    startEditing(node);
}

void TBasicDataFLInputForm::nodeEdited(QTreeWidgetItem* node)
{
    // Editing is over whatever happens next, so the marker is cleared first.
    m_editing = nullptr;
    // Surrounding spaces are dropped, so " Tools " is stored as "Tools".
    const QString name = node->text(0).trimmed();
    auto revert = [this, node] {
        const QScopedValueRollback<bool> filling(m_filling, true);
        node->setText(0, m_editingOldName);
    };
    // A class without a name could not be found again in the tree.
    if (name.isEmpty()) {
        revert();
        return;
    }
    // The table is renamed first; if that is refused, the node gets back the name it had.
    const ClassResult r = m_tree.rename(codeOf(node), name);
    if (!r.ok()) {
        revert();
        showResult(r);
        return;
    }
    if (name != node->text(0)) {
        const QScopedValueRollback<bool> filling(m_filling, true);
        node->setText(0, name);
    }
    // Siblings are sorted again so the renamed class moves to its place by name; the root has no
    // siblings to sort.
    if (node->parent()) {
        const QScopedValueRollback<bool> filling(m_filling, true);
        node->parent()->sortChildren(0, Qt::AscendingOrder);
    }
    // The list is filtered again for the renamed class.
    TreeClick();
}

void TBasicDataFLInputForm::deleteClass()
{
    if (!checkRight())
        return;
    QTreeWidgetItem* node = TreeView1->currentItem();
    auto say = [this](const QString& key) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(key), this);
    };
    if (!node)
        return say(QStringLiteral("PlsSelectNodeBeforDelete"));
    if (node->childCount() > 0)
        return say(classParams().hasChildrenKey);
    if (!node->parent())
        return say(QStringLiteral("RootCannotBeDelete"));
    if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    const ClassResult r = m_tree.deleteClass(codeOf(node));
    if (!r.ok()) {
        showResult(r);
        return;
    }
    // After the deletion the selection moves to the next sibling, else the previous one, else the
    // parent; deleting the only child, at index 0, selects the parent.
    QTreeWidgetItem* parent = node->parent();
    const int index = parent->indexOfChild(node);
    QTreeWidgetItem* next = parent->child(index + 1) ? parent->child(index + 1)
                            : index > 0              ? parent->child(index - 1)
                                                     : parent;
    {
        // The removal and the new selection happen while filling, so they count as no edit.
        const QScopedValueRollback<bool> filling(m_filling, true);
        delete node;
        TreeView1->setCurrentItem(next);
    }
    updateMenu();
    TreeClick();
}

void TBasicDataFLInputForm::deleteMembers()
{
    if (!checkRight())
        return;
    // The selected class code; it is empty when no class is selected.
    const QString code = selectedCode();
    if (code.isEmpty()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("PlsSelectNodeBeforDelete")), this);
        return;
    }
    if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    const ClassResult r = m_tree.deleteMembers(code, CurrentUser().UserName);
    if (!r.ok()) {
        showResult(r);
        return;
    }
    // The list is read again, then any records kept by deleteMembers are reported.
    RefreshSearch();
    showResult(r);  // records kept because other data uses them
}
