#pragma once
// The filter frames of the data views' more-filter panel. Each turns the operator's choice into a
// ready condition (dataviews/filter_keywords) that the owning window writes into one of its
// condition slots: a customer or supplier category and a customer or supplier of it, or a
// department and an employee of it. The pickers are the selector frames of the note window,
// narrowed to the chosen category or department.
#include <QFrame>
#include <QStringList>

class QLabel;
class QToolButton;
class TFrameSelector;
class TKeyComboBox;
class TSelectorEdit;

// The customer filter (and, with `supplier`, the supplier filter): category box, picker, clear.
class TFramePartyFilter : public QFrame {
    Q_OBJECT
public:
    // Binds the frame: the category column and the key column the conditions name. Creates the
    // picker on the owning window and fills the category box.
    void SetField(const QString& categoryField, const QString& keyField);
    // Fills the category box anew (after a language change the root's text changes).
    void reloadCategories();
    // The texts in the current language.
    void retranslate();

    QString regionalKeyword() const { return m_regionalKeyword; }
    QString partyKeyword() const { return m_partyKeyword; }
    QString regionalPart() const { return m_regionalPart; }
    // Chooses the category of code `code` (as the operator would); -1 when it is not listed.
    int selectCategory(const QString& code);

    QLabel* label;
    TKeyComboBox* categoryBox;
    TSelectorEdit* partyEdit;
    QToolButton* btnClear;

Q_SIGNALS:
    void categoryChanged();
    void partyChanged();

protected:
    TFramePartyFilter(QWidget* parent, bool supplier);

private:
    void categoryPicked();
    void partyPicked();
    void clear();

    bool m_supplier;
    QString m_categoryField, m_keyField;
    QStringList m_codes;  // category codes parallel to the box's items
    QString m_regionalKeyword, m_partyKeyword, m_regionalPart;
    TFrameSelector* m_selector = nullptr;
};

class TFrameCustomerFilter : public TFramePartyFilter {
    Q_OBJECT
public:
    explicit TFrameCustomerFilter(QWidget* parent = nullptr);
};

class TFrameSupplierFilter : public TFramePartyFilter {
    Q_OBJECT
public:
    explicit TFrameSupplierFilter(QWidget* parent = nullptr);
};

class TFrameDepartmentFilter : public QFrame {
    Q_OBJECT
public:
    explicit TFrameDepartmentFilter(QWidget* parent = nullptr);
    void SetField(const QString& departmentField, const QString& employeeField);
    void retranslate();

    QString departmentKeyword() const { return m_departmentKeyword; }
    QString employeeKeyword() const { return m_employeeKeyword; }

    QLabel *label, *lblEmployee;
    TSelectorEdit *cboDepartment, *cboEmployee;
    QToolButton* btnClear;

Q_SIGNALS:
    void departmentChanged();
    void employeeChanged();

private:
    void departmentPicked();
    void employeePicked();

    QString m_departmentField, m_employeeField;
    QString m_departmentKeyword, m_employeeKeyword;
    bool m_selectorsMade = false;  // SetField may run again; the selectors are made once
};
