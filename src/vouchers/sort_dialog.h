#pragma once
// The sort dialog (排序) of a voucher's line grid and of the lists: up to three keys, each a column
// of the grid and a direction. The lines are ordered only when OK is pressed with a first key chosen.
#include "shell/base_form.h"
#include "vouchers/line_grid_tools.h"

class QComboBox;
class QGroupBox;
class QRadioButton;

class TfrmSort : public TBaseModalForm {
    Q_OBJECT
public:
    // `captions` are the titles of the grid's columns from `firstCol` on; `helpContext` is the
    // manual's section of the window that sorts (the note's lines by default).
    TfrmSort(const QStringList& captions, int firstCol, QWidget* parent = nullptr, int helpContext = 0);

    static constexpr int kKeys = 3;
    QComboBox* keyCombo(int key) const { return m_keyCombos[key]; }
    QRadioButton* descendingRadio(int key) const { return m_descendingRadios[key]; }
    QRadioButton* ascendingRadio(int key) const { return m_ascendingRadios[key]; }

    // The chosen keys in order (grid column indices); empty when the first key is not chosen.
    QList<SortKey> keys() const;

private:
    QGroupBox* m_keyBoxes[kKeys];
    QComboBox* m_keyCombos[kKeys];              // an empty first entry: no key
    QRadioButton* m_ascendingRadios[kKeys];     // 升序(&A), the default
    QRadioButton* m_descendingRadios[kKeys];    // 降序(&D)
    int m_firstCol;
};

// Shows the dialog; true with the keys when OK was pressed and a first key chosen.
bool ChooseSortKeys(const QStringList& captions, int firstCol, QList<SortKey>* keys, QWidget* parent = nullptr);
