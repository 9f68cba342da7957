#pragma once
// TBasicDataInputForm: a list whose rows the operator maintains: New, Edit (also a double-click),
// Delete and Import on the button bar, and the lock at the left of the band that lets the
// operator type into the grid itself. Edits typed into the grid are kept until PostEdits writes
// them through the list's own statements (one transaction); every record operation, the refresh,
// each new statement and closing the window post them first. The tree lists derive from this.
#include "lists/list_writer.h"
#include "lists_ui/base_data_form.h"

#include <functional>
#include <memory>

class TBasicDataInputForm : public TBaseDataForm {
    Q_OBJECT
public:
    explicit TBasicDataInputForm(QWidget* parent = nullptr);
    ~TBasicDataInputForm() override;

    QPushButton *BtnAdd, *BtnEdit, *BtnDelete, *btnImport;
    QToolButton* btnLock;
    QAction *Action_New, *Action_Edit, *Action_Delete, *Action_Import;
    // In a picker: the choose button and command (null in a plain list).
    QPushButton* btnSelect = nullptr;
    QAction* Action_Select = nullptr;

    // Writes the edits typed into the grid; false (after the message) when they could not be
    // written: the grid keeps them.
    bool PostEdits() override;

    // Writes rows through the list's statements (a subclass's New, for example); false after the
    // message. The list is read again after a success.
    bool writeRows(const QList<ListRowChange>& changes);

protected:
    // The list's statements; without them the grid cannot be edited and Delete does nothing.
    void setRowStatements(std::unique_ptr<ListRowStatements> statements);
    // Rows may be edited in the grid and deleted (the operator's right): not until the subclass,
    // in its constructor, says so. Changed on a shown window (another operator), the grid locks.
    void setGridEditAllowed(bool allowed);
    // Makes the list a picker: "选择(&S)" as the first button and the default pop-up item, and a
    // double-click (while the grid is locked) chooses. Choosing accepts the window when
    // `hasChoice` says a row is current and the grid's edits are written.
    void makePicker(std::function<bool()> hasChoice);
    bool gridEditAllowed() const { return m_gridEditAllowed; }

    // The subclass's handlers, after the framework's checks and PostEdits.
    virtual void NewRecord() {}
    virtual void EditRecord() {}
    // The framework's delete: the question, then the row's delete statement.
    virtual void DeleteRecord();
    virtual void ImportRecords() {}

    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLocked(bool locked);

    std::unique_ptr<ListRowStatements> m_statements;
    // The lock button as the edit right allows; the grid locked.
    void setUpLock();
    bool m_gridEditAllowed = false;  // a list grants changes explicitly (the operator's right)
    bool m_oldGridReadOnly = true;  // the grid's state saved on entering it
};
