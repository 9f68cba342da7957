#pragma once
// The quantity-by-units dialog: one row per unit of the item's chain; the user types a quantity
// in any of them (and may correct a rate); OK converts the mix into the item's main unit.
#include "shell/base_form.h"

class TDM;
class TImpStringgrid;

class TfrmQtyListInput : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TfrmQtyListInput(QWidget* parent = nullptr);

    TImpStringgrid* sgUOMTrans;

    // Fills the grid with the item's chain. False when there is nothing to enter: an unknown item
    // (silently) or an item without a chain, or a read error (the reason is shown).
    bool LoadItem(TDM& dm, const QString& partNumber);

    // After OK: the quantity in the main unit and the description ("2箱6个").
    double total() const { return m_total; }
    QString description() const { return m_description; }

public Q_SLOTS:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool numericKey(QKeyEvent* key) const;

    double m_total = 0;
    QString m_description;
};

// Runs the dialog for an item; true with the total and the description when the user pressed OK.
bool InputQtyByUnits(TDM& dm, const QString& partNumber, double* quantity, QString* description,
                     QWidget* parent = nullptr);
