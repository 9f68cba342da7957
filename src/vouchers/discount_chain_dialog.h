#pragma once
// The discount-chain dialog of a note line: up to ten successive percentage changes of the price
// (−10 = ten per cent off, +5 = five per cent on). It reads and writes the line's chain text
// ("-10% -20%") and gives the combined rate at which the price is charged (72 for −10, −20).
#include "shell/base_form.h"

#include <QStringList>

class TImpStringgrid;

// The chain rules, without widgets.
namespace drchain {
constexpr int kSteps = 10;
// The entries of a chain text: the parts before each "%" in order (trimmed), at most kSteps;
// text after the last "%" is ignored.
QStringList Split(const QString& chain);
// `prefix` followed by " <entry>%" for every entry that reads as a number other than 0.
QString Join(const QStringList& entries, const QString& prefix = QString());
// The combined rate in per cent: 100 × Π (entry + 100) / 100; an empty or non-numeric entry is 0.
double Rate(const QStringList& entries);
}  // namespace drchain

class TFrmDRInput : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmDRInput(QWidget* parent = nullptr);

    TImpStringgrid* stepGrid() const { return m_stepGrid; }

    // Writing fills the entries from a chain text (an empty text changes nothing); reading gives
    // the chain text of the entries.
    QString DRS() const;
    void setDRS(const QString& chain);
    // The combined rate in per cent (100 when there are no entries).
    double GetDR() const;

    // The entries of row 1, columns 0 … 9.
    QStringList entries() const;

public Q_SLOTS:
    // A cell still being edited counts as entered.
    void accept() override;

private:
    void commitEditor();

    TImpStringgrid* m_stepGrid;  // one discount step per column
};

// Runs the dialog on a line's chain text. True on OK, with the new chain text and the rate.
bool InputDiscountChain(QString* chain, double* rate, QWidget* parent = nullptr);
