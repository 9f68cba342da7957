#pragma once
// TFrmItemTreeList (物品分类列表): the items filed in the item classes of `fl`: the class tree on
// the left filters the plain item list; classes are maintained and items moved between classes
// by operators with the item right. New and Edit wait for the item editor.
#include "masterdata/basic_data_fl_input_form.h"

class TFrmItemTreeList : public TBasicDataFLInputForm {
    Q_OBJECT
public:
    explicit TFrmItemTreeList(QWidget* parent = nullptr);

protected:
    bool canEditClasses() const override;
    void BuildBaseSQL() override;
    void AfterOpen() override;
    void NewRecord() override;
    void EditRecord() override;
    void ImportRecords() override;
};
