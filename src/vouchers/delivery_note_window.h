#pragma once
// The delivery-note window (送货单编制): the header editors with their search-as-you-type lists,
// the 34-column line grid (35 with a tax rate per line) and the collection of what the window
// shows into a note for the storage. TFrmSale carries one tax rate in the header for all lines;
// TFrmSale_multtaxrate a tax rate per line.
#include "vouchers/base_voucher_form.h"

class QComboBox;
class QDateEdit;
class QTimeEdit;
class TSelectorEdit;

class TFrmSale : public TBaseVoucherForm {
    Q_OBJECT
public:
    TFrmSale(QWidget* parent = nullptr, CMD command = CMD::cmdNONE, const QString& voucherNo = QString());

    // The window's content as a note, its rates in the window's discount mode; the session adds what
    // the storage needs to recognise the note it replaces.
    AXSCKD CollectVoucher() const;

    using TBaseVoucherForm::part;
    QWidget* part(NotePart which) const override;

    void ShowVoucher() override;
    bool SaveVoucher() override;
    void Action_SaveExecute() override;

    // Creates the delivery-note window the options choose (one tax rate for all lines, or a rate
    // per line with bmulttaxrate). Without the right DraftSellingBill the operator is told so and
    // nothing is created. The caller shows the window; it frees itself when closed.
    static TFrmSale* CreateSaleWindow(QWidget* parent, CMD command, const QString& voucherNo = QString());

protected:
    TFrmSale(QWidget* parent, CMD command, const QString& voucherNo, TaxRateLayout layout);
    void syncRuleHeader() override;
    void resetRuleRates() override;
    void LanguageChanged() override;

private:
    void build(TaxRateLayout layout);
    void buildColumns(TaxRateLayout layout);
    void customerChosen();
    void loadAddressList(const QString& customerNo);
    void taxRateEdited();
    void exchangeRateEdited();
    void editButtonClicked();
    // The tax-rate picker for the line's rate (its cell is at `col`, `row`); without one installed
    // the operator is told that it is not available.
    void pickTaxRate(int col, int row);

    TSelectorEdit* m_customerEdit;
    QLineEdit* m_contractNumberEdit;
    TSelectorEdit* m_salesmanEdit;
    TSelectorEdit* m_shipTypeEdit;
    QComboBox* m_addressBox;
    QComboBox* m_contactTelBox;
    QComboBox* m_contactBox;
    QComboBox* m_wagonNumberBox;
    QDateEdit* m_dateEdit;
    QTimeEdit* m_timeEdit;
    TSelectorEdit* m_wayOfSaleEdit;
    TSelectorEdit* m_currencyEdit;
    QLineEdit* m_exchangeRateEdit;
    TSelectorEdit* m_taxRateEdit;  // hidden in the window with a tax rate per line

    TaxRateLayout m_layout;
    int m_taxRateCol = -1;  // the per-line tax rate; -1 in the window with one rate
};

class TFrmSale_multtaxrate : public TFrmSale {
    Q_OBJECT
public:
    TFrmSale_multtaxrate(QWidget* parent = nullptr, CMD command = CMD::cmdNONE, const QString& voucherNo = QString());
};
