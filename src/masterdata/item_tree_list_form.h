#pragma once
// TFrmItemTreeList (物品信息): the items filed in the item classes of `fl`: the class tree on
// the left filters the item list; classes are maintained and items moved between classes by
// operators with the item right. New and Edit open the item editor (New again after each saved
// item, copying the current row when the switch says so); Delete takes the item's own lists
// along after the use checks.
#include "lists/item_record.h"
#include "lists_ui/item_list_form.h"
#include "masterdata/basic_data_fl_input_form.h"

class TFrmItemTreeList : public TBasicDataFLInputForm {
    Q_OBJECT
public:
    explicit TFrmItemTreeList(QWidget* parent = nullptr);

    // The code of the current row; empty when none.
    QString currentCode() const;
    // Makes the row with this code the current one; false when the list does not show it.
    bool locateCode(const QString& code);
    // The supplier cell of `row` after the supplier picker chose `number` (what its "..." does).
    void setRowSupplier(int row, const QString& number);
    // "Photograph": the row's full picture written to a file of its own; the file's name.
    QVariant reportRowValue(const QString& name, int row) const override;
    // For tests: New and Edit as the toolbar runs them.
    void newRecord() { NewRecord(); }
    void editRecord() { EditRecord(); }
    void deleteRecord() { DeleteRecord(); }

protected:
    bool canEditClasses() const override;
    void BuildBaseSQL() override;
    void applyOperatorRights() override;
    void AfterOpen() override;
    void NewRecord() override;
    void EditRecord() override;
    void DeleteRecord() override;
    void ImportRecords() override;
    QList<std::pair<QString, QString>> qualifiedColumnNames() const override;
    void LoadReportAliases(QStringList& aliases) override;

private:
    // Runs the editor; true when it saved.
    bool runEditor(const QString& code, const QString& proposedCode, const QString& copyFrom);
    ItemRights m_rights;
};

// The rights of the signed-in operator as the item editor applies them.
ItemRights CurrentItemRights();
// The item editor for a list without the class tree (the plain item list): an existing item, or
// a new one in the request's class (else the class of its current row), its code proposed by the
// numbering options. Returns the saved code; empty when cancelled or refused (with the message).
QString OpenItemEditor(QWidget* parent, const ItemEditorRequest& request);
