#pragma once
// The item picker of the note lines (选择物品): a search text that narrows the item list as it is
// typed (part number, name, specification, descriptions, prices, unit, producing area, supplier,
// pinyin code) and the list, fetched page by page. Enter or a double click chooses, Escape
// cancels; with multi-selection Ctrl and Shift select several items. Opened from the delivery
// note it also shows the current item's latest sales (销售记录).
#include "shell/base_form.h"

#include <QStringList>

class QLabel;
class QLineEdit;
class QTabWidget;
class QTimer;
class PagedQueryModel;
class TDBGridH;
class TDM;

class TFrmPickItems : public TBaseModalInputForm {
    Q_OBJECT
public:
    TFrmPickItems(TDM& dm, bool multiSelect, QWidget* parent = nullptr);

    QLineEdit* searchEdit() const { return m_searchEdit; }
    TDBGridH* itemGrid() const { return m_itemGrid; }

    // Puts `text` into the search box and narrows the list at once.
    void setSearchText(const QString& text);
    // Narrows the list to the current search text now (typing does it after a short pause).
    void applyFilter();
    // The part numbers chosen: every selected row in list order, or the current row.
    QStringList chosen() const;
    // What a data cell shows (masked prices and confidential items as the operator sees them).
    QString shownText(int row, int col) const;
    PagedQueryModel* model() const { return m_model; }

    // The sales-history pane under the list (the picker of the delivery note shows it).
    void setSalesHistoryShown(bool shown);
    bool salesHistoryShown() const;
    TDBGridH* salesGrid() const { return m_salesGrid; }
    PagedQueryModel* salesModel() const { return m_salesModel; }
    // What a cell of the sales history shows (masked prices, quantity descriptions).
    QString salesText(int row, int col) const;

public Q_SLOTS:
    // OK chooses; with an empty list it does nothing.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupColumns();
    void selectFirstRow();
    void showSalesOfCurrentItem();

    QLabel* m_searchLabel;
    QLineEdit* m_searchEdit;
    TDBGridH* m_itemGrid;
    TDM& m_dm;
    bool m_multiSelect;
    PagedQueryModel* m_model;
    QTimer* m_filterTimer;
    QString m_appliedText;
    bool m_columnsSet = false;
    QTabWidget* m_salesPane = nullptr;
    TDBGridH* m_salesGrid = nullptr;
    PagedQueryModel* m_salesModel = nullptr;
    QString m_salesOf;  // the item the pane shows
};

// Chooses items for `searchText`: when exactly one item matches it, that item without a window;
// otherwise the picker, preset with the text. The chosen part numbers, in list order; empty when
// cancelled. `title` replaces the window's caption when not empty.
QStringList PickItems(QWidget* parent, const QString& title, bool multiSelect, const QString& searchText);
