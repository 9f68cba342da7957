#pragma once
// The price histories of an item, opened from the item editor: every change of the sale price
// (saleprice_his) or of the purchase price (unitprice_his) with its date and the change in per
// cent. Operators who may not see the price get "*****" in its place.
#include "shell/base_form.h"
#include "vouchers/price_history.h"

#include <functional>

class PagedQueryModel;
class QPushButton;
class TDBGridH;
class TDM;

// What the two windows share; each window names its kind of history.
class TFrmPriceHistory : public TBaseModalInputForm {
    Q_OBJECT
public:
    TDBGridH* DBGridH1;
    QPushButton* btnExport;

    // Reads the history of one item (the query's partnumber parameter). False with the reason
    // shown when the query fails.
    bool Open(const QString& partNumber);
    const QString& partNumber() const { return m_partNumber; }
    // The text a cell shows (after the display rules); row and col of the grid's model.
    QString shownText(int row, int col) const;

    // Runs "Excel": the grid goes to a spreadsheet. Installed by the export subsystem; the button
    // is disabled while none is installed.
    static std::function<void(TDBGridH* grid, QWidget* window)>& exportHandler();

protected:
    TFrmPriceHistory(TDM& dm, PriceHistoryKind kind, const QString& priceTitle, QWidget* parent);
    // Whether the current operator may not see this price.
    virtual bool priceHidden() const = 0;

private:
    void applyDisplayRules();

    TDM& m_dm;
    PriceHistoryKind m_kind;
    QString m_priceField;
    QString m_priceTitle;
    QString m_partNumber;
    PagedQueryModel* m_model;
};

class TFrmSalePriceHis : public TFrmPriceHistory {
    Q_OBJECT
public:
    explicit TFrmSalePriceHis(TDM& dm, QWidget* parent = nullptr);

protected:
    bool priceHidden() const override;
};

class TFrmUnitPriceHis : public TFrmPriceHistory {
    Q_OBJECT
public:
    explicit TFrmUnitPriceHis(TDM& dm, QWidget* parent = nullptr);

protected:
    bool priceHidden() const override;
};

// Shows the sale-price (purchase == false) or purchase-price history of an item modally, with the
// window's caption followed by " <code>-<name>".
void ShowPriceHistory(TDM& dm, bool purchase, const QString& partNumber, const QString& itemName,
                      QWidget* parent = nullptr);
