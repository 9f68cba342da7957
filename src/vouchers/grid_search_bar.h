#pragma once
// The search bar under a voucher's line grid (查找): a text, Next and Prior, case sensitivity and a
// short note of the result. Next and Prior look at every data cell once from the current cell on,
// wrapping around; the match becomes the current cell. Nothing found turns the text red.
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TImpStringgrid;

class TGridSearchBar : public QWidget {
    Q_OBJECT
public:
    TGridSearchBar(TImpStringgrid* grid, QWidget* parent);

    QLabel* lbSearch;
    QLineEdit* edtSearchText;
    QPushButton* btnNext;
    QPushButton* btnPrior;
    QCheckBox* chkCaseSensetive;
    QToolButton* btnHideSearch;
    QLabel* imgSearchResult;
    QLabel* lbSearchResultDesc;

    // Shows the bar and puts the focus into its text, all selected.
    void Start();
    // Searches forward (backward) from the grid's current cell; true when a cell was found.
    bool FindNext();
    bool FindPrior();
    // Whether the text shows the not-found colours.
    bool notFoundShown() const { return m_notFound; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool find(bool forward);
    void textChanged();
    void showNote(const QString& key);
    void setNotFound(bool on);

    TImpStringgrid* m_grid;
    bool m_notFound = false;
};
