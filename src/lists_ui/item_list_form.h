#pragma once
// TFrmItemList (物品列表): the items as a plain list on the list framework: search, sort, totals,
// printing, and editing names, units and prices in the grid for operators with the item right.
// New and Edit wait for the item editor.
#include "lists_ui/basic_data_input_form.h"

class TFrmItemList : public TBasicDataInputForm {
    Q_OBJECT
public:
    explicit TFrmItemList(QWidget* parent = nullptr);

protected:
    void BuildBaseSQL() override;
    void AfterOpen() override;
    void NewRecord() override;
    void EditRecord() override;
    // Through the item logic: the use checks inside the transaction, the item's own lists along.
    void DeleteRecord() override;
    void ImportRecords() override;
};
