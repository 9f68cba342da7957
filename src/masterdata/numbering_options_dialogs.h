#pragma once
// The options dialogs of code numbering, opened by the "..." button beside the code box of the
// item, customer and supplier editors: the rule that proposes the code of a new record (and, for
// items, which row seeds the sequence). OK writes the choice to stock.ini and reads the options
// back, so it holds from the next added record on; Cancel changes nothing.
#include "shell/base_form.h"

#include <QList>

#include <memory>

class QButtonGroup;
class QGroupBox;
class QRadioButton;

// A radio group of the designed dialogs: a titled box whose buttons are named <name>0, <name>1, …
// and carry the ids 0, 1, … (the item index).
class OptionRadioGroup {
public:
    OptionRadioGroup(QWidget* parent, QObject* owner, const QString& name, const QString& title, const QStringList& items);
    QGroupBox* box;
    QButtonGroup* group;
    QList<QRadioButton*> buttons;
    // The checked item, -1 when none.
    int itemIndex() const;
    // Checks the item; an index outside the items checks none.
    void setItemIndex(int index);
};

// Base of the three dialogs: the rule group RGAutoCode, item k standing for rule k − 1.
class TNumberingOptionsForm : public TBaseModalForm {
    Q_OBJECT
public:
    QGroupBox* RGAutoCode;
    QList<QRadioButton*>& ruleButtons() { return m_rules->buttons; }
    // The chosen rule: item − 1; the stored rule while no item is checked (an unknown stored rule).
    int rule() const;

protected:
    TNumberingOptionsForm(QWidget* parent, const QString& title, const QString& groupTitle, const QStringList& items,
                          int storedRule);
    std::unique_ptr<OptionRadioGroup> m_rules;
    int m_storedRule;
};

class TFrmAutoPartNumber : public TNumberingOptionsForm {
    Q_OBJECT
public:
    explicit TFrmAutoPartNumber(QWidget* parent = nullptr);
    QGroupBox* RGIncBy;
    QList<QRadioButton*>& seedButtons() { return m_seed->buttons; }

public Q_SLOTS:
    void accept() override;

private:
    // The seed choice applies only to the rules that use a seed (2 and 3).
    void updateSeedGroup();
    std::unique_ptr<OptionRadioGroup> m_seed;
};

class TFrmAutoCustomerNO : public TNumberingOptionsForm {
    Q_OBJECT
public:
    explicit TFrmAutoCustomerNO(QWidget* parent = nullptr);
public Q_SLOTS:
    void accept() override;
};

class TFrmAutoSupplierNO : public TNumberingOptionsForm {
    Q_OBJECT
public:
    explicit TFrmAutoSupplierNO(QWidget* parent = nullptr);
public Q_SLOTS:
    void accept() override;
};

// Show a dialog modally; true when the user pressed OK (and the options were written).
bool ChooseItemNumbering(QWidget* parent = nullptr);
bool ChooseCustomerNumbering(QWidget* parent = nullptr);
bool ChooseSupplierNumbering(QWidget* parent = nullptr);
