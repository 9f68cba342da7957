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

    QLineEdit* searchTextEdit() const { return m_searchTextEdit; }
    QPushButton* nextButton() const { return m_nextButton; }
    QPushButton* priorButton() const { return m_priorButton; }
    QCheckBox* caseSensitiveCheck() const { return m_caseSensitiveCheck; }
    QLabel* resultNote() const { return m_resultNote; }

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

    QLabel* m_searchLabel;
    QLineEdit* m_searchTextEdit;
    QPushButton* m_nextButton;
    QPushButton* m_priorButton;
    QCheckBox* m_caseSensitiveCheck;
    QToolButton* m_hideButton;
    QLabel* m_resultIcon;
    QLabel* m_resultNote;  // a short note of the result
    TImpStringgrid* m_grid;
    bool m_notFound = false;
};
