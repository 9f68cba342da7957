#pragma once
// The operator window: the list of operators, the user name, the right boxes, select-all,
// copying rights between operators, add/edit/delete/save/undo for the administrator and the
// password change for everybody. The rows are read and written through operator_store.h, which
// checks the rights again whatever this window enables.
#include "shell/base_form.h"
#include "users/operator_store.h"

#include <QHash>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDM;

class TFrmUser : public TBaseMDIChildForm {
    Q_OBJECT
public:
    explicit TFrmUser(TDM& dm, QWidget* parent = nullptr);

    enum class State { Browse, Edit, Insert };
    State state() const { return m_state; }
    // The row the boxes show (the edited copy while editing); nullptr when there is none.
    const OperatorRow* shownRow() const;
    // The operators listed, in the list's order.
    const QList<OperatorRow>& rows() const { return m_rows; }
    // Selects the listed operator with that name (ignoring letter case); false when not listed.
    bool locate(const QString& userName);
    // Save: true when the row was stored (false after a hint or an error, editing goes on).
    bool Save();

    QListWidget* m_operatorList;
    QLabel* m_userNameLabel;
    QLineEdit* m_userNameEdit;
    QPushButton* m_changePasswordButton;
    QGroupBox* m_rightsGroup;
    QCheckBox* m_hideProhibitedCheck;
    QCheckBox* m_selectAllCheck;
    QPushButton* m_exitButton;
    QHash<QString, QCheckBox*> rightBoxes;  // right column → its box in m_rightsGroup

    QAction* m_newAction;
    QAction* m_editAction;
    QAction* m_deleteAction;
    QAction* m_saveAction;
    QAction* m_undoAction;
    QAction* m_copyRightsAction;
    QAction* m_pasteRightsAction;

protected:
    void FormShow() override;
    bool FormCloseQuery() override;

private:
    void Action_NewExecute();
    void Action_EditExecute();
    void Action_DeleteExecute();
    void Action_UndoExecute();
    void Action_CopyRightExecute();
    void Action_PasteRightExecute();
    void cbSelectAllClick(bool checked);
    void btnChangePasswdClick();

    void buildWidgets();
    void reload(int keepId);
    void showRow();
    void setEditing(bool on);
    void updateActions();
    // The right to manage operators, told to the user when missing.
    bool adminRight() const;

    TDM& m_dm;
    QList<OperatorRow> m_rows;
    int m_current = -1;
    State m_state = State::Browse;
    OperatorRow m_edit;
    QList<bool> m_copiedRights;
    bool m_hasCopy = false;
    bool m_showing = false;  // boxes are being filled from the row, not clicked
};
