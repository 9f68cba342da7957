#pragma once
// The sort dialog of a voucher's line grid (排序): up to three keys, each a column of the grid and
// a direction. The lines are ordered only when OK is pressed with a first key chosen.
#include "shell/base_form.h"
#include "vouchers/line_grid_tools.h"

class QComboBox;
class QGroupBox;
class QRadioButton;

class TfrmSort : public TBaseModalForm {
    Q_OBJECT
public:
    // `captions` are the titles of the grid's columns from `firstCol` on.
    TfrmSort(const QStringList& captions, int firstCol, QWidget* parent = nullptr);

    static constexpr int kKeys = 3;
    QGroupBox* gbKey[kKeys];
    QComboBox* cboKey[kKeys];      // an empty first entry: no key
    QRadioButton* rbAsc[kKeys];    // 升序(&A), the default
    QRadioButton* rbDesc[kKeys];   // 降序(&D)

    // The chosen keys in order (grid column indices); empty when the first key is not chosen.
    QList<SortKey> keys() const;

private:
    int m_firstCol;
};

// Shows the dialog; true with the keys when OK was pressed and a first key chosen.
bool ChooseSortKeys(const QStringList& captions, int firstCol, QList<SortKey>* keys, QWidget* parent = nullptr);
