#pragma once
// The parameter dialog of the delivery note: the switches that govern note entry, the main
// window's caption and the decimals of every formatted value, all kept in stock.ini. Showing it
// reloads the file; OK writes what differs in one write and reloads the process-wide options, or
// reports a file that cannot be written and stays open.
#include "shell/base_form.h"

#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;

class TFrmSetup : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmSetup(QWidget* parent = nullptr);

    // The parts the tests drive; the rest of the dialog is found by its object names.
    QTabWidget* pages() const { return m_pages; }
    QLabel* windowCaptionLabel() const { return m_windowCaptionLabel; }
    QLineEdit* windowCaptionEdit() const { return m_windowCaptionEdit; }
    QCheckBox* askExitCheck() const { return m_askExitCheck; }
    QCheckBox* reverseDiscountCheck() const { return m_reverseDiscountCheck; }
    QCheckBox* updateReminderCheck() const { return m_updateReminderCheck; }  // in the bottom panel
    QRadioButton* taxIncludedBasisRadio() const { return m_taxIncludedBasisRadio; }
    QRadioButton* taxExcludedBasisRadio() const { return m_taxExcludedBasisRadio; }
    QLineEdit* priceDecimalsEdit() const { return m_priceDecimalsEdit; }

    // The decimal editors in stock.ini order of the [format] keys below, each with its caption
    // label and its up-down buttons (0 … 10).
    struct DecimalEditor {
        QString key;
        QLabel* label;
        QLineEdit* edit;
        QToolButton* up;
        QToolButton* down;
    };
    const QList<DecimalEditor>& decimalEditors() const { return m_decimalEditors; }

    // Puts the current process-wide values into the controls.
    void LoadControls();

public Q_SLOTS:
    // Writes the controls into stock.ini, reloads the options and applies the caption.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* addDecimal(const QString& key, const QString& caption);
    void stepDecimal(QLineEdit* edit, int step);

    QTabWidget* m_pages;
    QWidget* m_generalPage;
    QWidget* m_taxPage;  // the basis of the price and tax arithmetic

    QLabel* m_windowCaptionLabel;
    QLineEdit* m_windowCaptionEdit;
    QCheckBox* m_askExitCheck;
    QCheckBox* m_copyNoteHeadCheck;
    QCheckBox* m_barcodeCheck;
    QCheckBox* m_multiTaxRateCheck;
    QCheckBox* m_noteStylePanelCheck;
    QCheckBox* m_autoNewNoteCheck;
    QCheckBox* m_quantityEnterCheck;
    QCheckBox* m_rememberCustomerPriceCheck;
    QCheckBox* m_reprintWarningCheck;
    QCheckBox* m_autoItemColumnsCheck;
    QCheckBox* m_reverseDiscountCheck;
    QLabel* m_taxArithmeticNote;
    QLabel* m_taxChangeNote;
    QRadioButton* m_taxIncludedBasisRadio;
    QRadioButton* m_taxExcludedBasisRadio;
    QCheckBox* m_updateReminderCheck;

    QList<DecimalEditor> m_decimalEditors;
    QLineEdit* m_priceDecimalsEdit;
    QLineEdit* m_quantityDecimalsEdit;
    QLineEdit* m_quantityTextDecimalsEdit;
    QLineEdit* m_amountDecimalsEdit;
    QLineEdit* m_sizeDecimalsEdit;
    QLineEdit* m_weightDecimalsEdit;
    QLineEdit* m_discountRateDecimalsEdit;
    QLineEdit* m_exchangeRateDecimalsEdit;
};

// Shows the dialog modally; true when the user pressed OK.
bool ShowDeliverySetup(QWidget* parent = nullptr);
