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

    QTabWidget* PageControl1;
    QWidget* TabSheet1;  // general settings
    QWidget* TabSheet2;  // the basis of the price and tax arithmetic

    QLabel* lbedtWindowCaptionLabel;
    QLineEdit* lbedtWindowCaption;
    QCheckBox* chkAskExit;
    QCheckBox* CheckBoxCopyVoucherTitle;
    QCheckBox* CheckBoxBarCode;
    QCheckBox* CheckBoxMultTaxRate;
    QCheckBox* CheckBoxShowUpdVoucherStylePanel;
    QCheckBox* chkAutoNewVoucher;
    QCheckBox* chkqtyCRLF;
    QCheckBox* CheckBoxAutoCusPrice;
    QCheckBox* CheckBoxReprint;
    QCheckBox* CheckBoxAutoShowHideByItem;
    QCheckBox* CheckBoxDRAt;
    QLabel* Label1;
    QLabel* Label2;
    QRadioButton* rbTaxPrice;
    QRadioButton* rbNoTaxPrice;
    QCheckBox* chkAutoRemindUpdate;  // in the bottom panel

    // The decimal editors in stock.ini order of the [format] keys below, each with its caption
    // label and its up-down buttons (0 … 10).
    struct DecimalEditor {
        QString key;
        QLabel* label;
        QLineEdit* edit;
        QToolButton* up;
        QToolButton* down;
    };
    QList<DecimalEditor> decimals;
    QLineEdit* edtFormatPriceFloat;
    QLineEdit* edtFormatQtyFloat;
    QLineEdit* edtFormatQTYDESCFloat;
    QLineEdit* edtFormatAmountFloat;
    QLineEdit* edtFormatSizeFloat;
    QLineEdit* edtFormatWeightFloat;
    QLineEdit* edtFormatDRFloat;
    QLineEdit* edtFormatExchangeRateFloat;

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
};

// Shows the dialog modally; true when the user pressed OK.
bool ShowDeliverySetup(QWidget* parent = nullptr);
