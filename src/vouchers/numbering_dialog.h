#pragma once
// The numbering dialog of the delivery note: the rule that proposes the number of a new note,
// the two prefixes, and a live example of the number New would propose now.
#include "shell/base_form.h"
#include "vouchers/voucher_numbering.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TFrmAutoVoucherNO : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TFrmAutoVoucherNO(TDM& dm, QWidget* parent = nullptr);

    QGroupBox* RGAutoCode;
    QButtonGroup* ruleGroup;
    QList<QRadioButton*> ruleButtons;  // in rule order
    QLineEdit* edtPrefix;   // beside rule 3
    QLineEdit* edtPrefix1;  // beside rule 4
    QLabel* lbeg;

    int itemIndex() const;
    void setItemIndex(int index);

public Q_SLOTS:
    // OK: the rule and the prefixes go to stock.ini.
    void accept() override;
    // OK and Cancel: the stored rule is read back, so a cancelled dialog changes nothing.
    void done(int result) override;

private:
    void changed();

    VoucherNumberingDialogLogic m_logic;
    QString m_examplePrefix;
    bool m_loading = false;
};

// Shows the dialog; true when the user pressed OK.
bool ChooseVoucherNumbering(TDM& dm, QWidget* parent = nullptr);
