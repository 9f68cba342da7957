#pragma once
// TFrmItemList (物品列表): the items as a plain list on the list framework: search, sort, totals,
// printing, and editing names, units and prices in the grid for operators with the item right.
// New and Edit open the item editor, which the program hands in at start-up (it belongs to the
// master-data windows, which build on this library).
#include "lists_ui/basic_data_input_form.h"

#include <functional>

// What the list asks of the item editor: an existing item (`code`), or a new one in `classCode`
// copying `copyFrom` when not empty, its code proposed from the list's last and current rows.
struct ItemEditorRequest {
    QString code;
    QString classCode;
    QString copyFrom;
    QString lastRowCode;
    QString currentRowCode;
};
// Runs the editor; returns the code the item was saved under, empty when it was cancelled.
using ItemEditorOpener = std::function<QString(QWidget* parent, const ItemEditorRequest& request)>;

class TFrmItemList : public TBasicDataInputForm {
    Q_OBJECT
public:
    explicit TFrmItemList(QWidget* parent = nullptr);

    static void SetEditorOpener(ItemEditorOpener opener);
    // The code of the current row; empty when none.
    QString currentCode() const;
    bool locateCode(const QString& code);
    // For tests: the toolbar's New and Edit.
    void newRecord() { NewRecord(); }
    void editRecord() { EditRecord(); }

protected:
    void BuildBaseSQL() override;
    void applyOperatorRights() override;
    void AfterOpen() override;
    void NewRecord() override;
    void EditRecord() override;
    // Through the item logic: the use checks inside the transaction, the item's own lists along.
    void DeleteRecord() override;
    void ImportRecords() override;

private:
    QString currentValue(const char* field) const;
};
