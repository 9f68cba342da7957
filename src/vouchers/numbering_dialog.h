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

    const QList<QRadioButton*>& ruleButtons() const { return m_ruleButtons; }  // in rule order
    QLineEdit* prefixEdit() const { return m_prefixEdit; }
    QLineEdit* secondPrefixEdit() const { return m_secondPrefixEdit; }
    QLabel* exampleLabel() const { return m_exampleLabel; }

    int itemIndex() const;
    void setItemIndex(int index);

public Q_SLOTS:
    // OK: the rule and the prefixes go to stock.ini.
    void accept() override;
    // OK and Cancel: the stored rule is read back, so a cancelled dialog changes nothing.
    void done(int result) override;

private:
    void changed();

    QGroupBox* m_ruleBox;
    QButtonGroup* m_ruleGroup;
    QList<QRadioButton*> m_ruleButtons;
    QLineEdit* m_prefixEdit;        // beside rule 3
    QLineEdit* m_secondPrefixEdit;  // beside rule 4
    QLabel* m_exampleLabel;         // a number the chosen rule would give
    VoucherNumberingDialogLogic m_logic;
    QString m_examplePrefix;
    bool m_loading = false;
};

// Shows the dialog; true when the user pressed OK.
bool ChooseVoucherNumbering(TDM& dm, QWidget* parent = nullptr);
