/*
 * Builds the customer, supplier and department filter frames. Each pick is turned into a condition
 * keyword by CategoryCondition or KeyCondition, and the frame emits a signal; the owning view then
 * reads the keywords through the getters into its statement slots. SetField must run before any
 * pick: it records the column names the conditions use, creates the selector frames on the owning
 * form, and fills the category box of the party frame. The dependent picker (party or employee) is
 * narrowed through OnPrepareFilter and OnPrepareLocate to the chosen category's regional part or
 * the chosen department's key, and choosing a new category or department empties it.
 */
#include "dataviews_ui/filter_frames.h"

#include "core/class_codes.h"
#include "core/data_module.h"
#include "core/texts.h"
#include "dataviews/filter_keywords.h"
#include "shell/key_combo_box.h"
#include "shell/selector_edit.h"
#include "vouchers/frame_selector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QToolButton>

namespace {

// The small clear button used by both kinds of frame, with its hint in the current language.
QToolButton* ClearButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("btnClear"));
    b->setText(QStringLiteral("x"));
    b->setToolTip(TextByKey(QStringLiteral("FilterClearHint")));
    b->setAutoRaise(true);
    return b;
}

// The selector's narrowing: the typed text (contains / always) and the key of the second column
// (starts with), both to hold.
void Narrow(QString& keyFields, QVariant& keyValues, QList<int>& matchTypes, QList<int>& logic, const QString& secondField,
            const QString& typed, const QString& secondValue, bool locate)
{
    // For example, typed "sh" with second field RegionalCode and value "01" gives the fields
    // "name;RegionalCode" and the values {"sh","01"}. In filter mode these mean names containing
    // "sh" whose code starts with "01".
    keyFields = QStringLiteral("name;") + secondField;
    keyValues = QVariantList{typed, secondValue};
    matchTypes = {locate ? TFrameSelector::MatchAlways : TFrameSelector::MatchContains, TFrameSelector::MatchStartsWith};
    logic = {TFrameSelector::LogicAnd, TFrameSelector::LogicAnd};
}

}  // namespace

TFramePartyFilter::TFramePartyFilter(QWidget* parent, bool supplier) : QFrame(parent), m_supplier(supplier)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(3);
    label = new QLabel(TextByKey(supplier ? QStringLiteral("FilterSupplier") : QStringLiteral("FilterCustomer")), this);
    label->setObjectName(QStringLiteral("Label1"));
    categoryBox = new TKeyComboBox(this);
    categoryBox->setObjectName(supplier ? QStringLiteral("cboSupplierCategory") : QStringLiteral("cboCustomerCategory"));
    categoryBox->setMinimumWidth(120);
    partyEdit = new TSelectorEdit(this);
    partyEdit->setObjectName(supplier ? QStringLiteral("edtGfdw") : QStringLiteral("edtCustomer"));
    partyEdit->setMinimumWidth(200);
    btnClear = ClearButton(this);
    row->addWidget(label);
    row->addWidget(categoryBox);
    row->addWidget(partyEdit);
    row->addWidget(btnClear);
    connect(categoryBox, &QComboBox::activated, this, &TFramePartyFilter::categoryPicked);
    connect(partyEdit, &TSelectorEdit::OnSetValue, this, &TFramePartyFilter::partyPicked);
    connect(btnClear, &QToolButton::clicked, this, &TFramePartyFilter::clear);
    connect(partyEdit, &TSelectorEdit::OnPrepareFilter, this,
            [this](QString& fields, QVariant& values, QList<int>& types, QList<int>& logic) {
                // m_regionalPart is set by the last categoryPicked and stays empty until a
                // category has been picked.
                Narrow(fields, values, types, logic, QStringLiteral("RegionalCode"), partyEdit->text(), m_regionalPart, false);
            });
    connect(partyEdit, &TSelectorEdit::OnPrepareLocate, this,
            [this](QString& fields, QVariant& values, QList<int>& types, QList<int>& logic) {
                Narrow(fields, values, types, logic, QStringLiteral("RegionalCode"), partyEdit->text(), m_regionalPart, true);
            });
}

namespace {

// The form the frame sits on, whether it is a window of its own or lies in the main window's
// area (where window() is the main window, which would collect every view's selectors).
QWidget* OwningForm(QWidget* frame)
{
    QWidget* w = frame;
    // Walks up until it reaches a top-level window or a widget whose parent is an MDI sub-window.
    // For frame → PanelTop → top area → form → QMdiSubWindow, the walk stops at the form.
    while (w->parentWidget() && !w->isWindow() && !qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        w = w->parentWidget();
    return w;
}

}  // namespace

void TFramePartyFilter::SetField(const QString& categoryField, const QString& keyField)
{
    m_categoryField = categoryField;
    m_keyField = keyField;
    // The selector is created on the first call only, as a child of the owning form; later calls
    // change just the field names and refill the categories.
    if (!m_selector) {
        QWidget* host = OwningForm(this);
        m_selector = m_supplier ? static_cast<TFrameSelector*>(new TFrameSupplierSelector(host))
                                : static_cast<TFrameSelector*>(new TFrameCustomerSelector(host));
        m_selector->Init(partyEdit);
    }
    reloadCategories();
}

void TFramePartyFilter::reloadCategories()
{
    // The current code is taken before the box is refilled so that the same category stays chosen.
    // On the first fill m_codes is empty, value() gives an empty string, and the root is chosen.
    const QString current = m_codes.value(categoryBox->currentIndex());
    QStringList names, codes;
    if (TDM* dm = DM())
        m_supplier ? dm->InitSupplierCategory(names, codes) : dm->InitCustomerCategory(names, codes);
    // The root stands for every category; the table need not hold it.
    if (codes.isEmpty() || codes.first() != classcode::kRoot) {
        codes.prepend(classcode::kRoot);
        names.prepend(TextByKey(QStringLiteral("FilterAllCategories")));
    }
    m_codes = codes;
    categoryBox->clear();
    categoryBox->addItems(names);
    const int index = m_codes.indexOf(current.isEmpty() ? classcode::kRoot : current);
    // Index 0 always holds the root, so a category that is no longer listed falls back to it.
    // setCurrentIndex does not emit activated, so no condition is recomputed here.
    categoryBox->setCurrentIndex(std::max(0, index));
}

void TFramePartyFilter::retranslate()
{
    label->setText(TextByKey(m_supplier ? QStringLiteral("FilterSupplier") : QStringLiteral("FilterCustomer")));
    btnClear->setToolTip(TextByKey(QStringLiteral("FilterClearHint")));
    // Before SetField the box has never been filled, so there is nothing to reload.
    if (!m_categoryField.isEmpty())
        reloadCategories();
}

int TFramePartyFilter::selectCategory(const QString& code)
{
    const int index = m_codes.indexOf(code);
    if (index < 0)
        return -1;
    categoryBox->setCurrentIndex(index);
    // Called directly because a programmatic setCurrentIndex does not emit activated, which is the
    // only signal connected to categoryPicked.
    categoryPicked();
    return index;
}

void TFramePartyFilter::categoryPicked()
{
    const int index = categoryBox->currentIndex();
    // Guards against an empty box (index -1) or a box out of step with m_codes.
    if (index < 0 || index >= m_codes.size())
        return;
    const CategoryKeyword k = CategoryCondition(DM() ? &DM()->dmglobal : nullptr, m_categoryField, m_codes.at(index));
    m_regionalPart = k.regionalPart;
    // The party is cleared only when the keyword really changes, so picking the same category
    // again keeps it; categoryChanged is emitted either way.
    if (k.keyword != m_regionalKeyword) {
        // A party of another category would contradict the new one.
        partyEdit->clear();
        m_partyKeyword.clear();
        m_regionalKeyword = k.keyword;
    }
    Q_EMIT categoryChanged();
}

void TFramePartyFilter::partyPicked()
{
    // The condition is built from the picker's key, not from its displayed text.
    m_partyKeyword = KeyCondition(DM() ? &DM()->dmglobal : nullptr, m_keyField, partyEdit->KeyText());
    Q_EMIT partyChanged();
}

void TFramePartyFilter::clear()
{
    partyEdit->clear();
    // Emitting the picker's own signal runs partyPicked, so the emptied key becomes the party
    // keyword and partyChanged reaches the view.
    Q_EMIT partyEdit->OnSetValue();
}

TFrameCustomerFilter::TFrameCustomerFilter(QWidget* parent) : TFramePartyFilter(parent, false)
{
    setObjectName(QStringLiteral("FrameCustomerFilter1"));
}

TFrameSupplierFilter::TFrameSupplierFilter(QWidget* parent) : TFramePartyFilter(parent, true)
{
    setObjectName(QStringLiteral("FrameSupplierFilter1"));
}

TFrameDepartmentFilter::TFrameDepartmentFilter(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FrameDepartmentFilter1"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(3);
    label = new QLabel(TextByKey(QStringLiteral("FilterDepartment")), this);
    label->setObjectName(QStringLiteral("Label1"));
    cboDepartment = new TSelectorEdit(this);
    cboDepartment->setObjectName(QStringLiteral("cboDepartment"));
    cboDepartment->setMinimumWidth(130);
    lblEmployee = new QLabel(TextByKey(QStringLiteral("FilterEmployee")), this);
    lblEmployee->setObjectName(QStringLiteral("Label2"));
    // Only the employee label starts hidden; the employee picker stays in the row.
    lblEmployee->hide();
    cboEmployee = new TSelectorEdit(this);
    cboEmployee->setObjectName(QStringLiteral("cboEmployee"));
    cboEmployee->setMinimumWidth(130);
    btnClear = ClearButton(this);
    row->addWidget(label);
    row->addWidget(cboDepartment);
    row->addWidget(lblEmployee);
    row->addWidget(cboEmployee);
    row->addWidget(btnClear);
    connect(cboDepartment, &TSelectorEdit::OnSetValue, this, &TFrameDepartmentFilter::departmentPicked);
    connect(cboEmployee, &TSelectorEdit::OnSetValue, this, &TFrameDepartmentFilter::employeePicked);
    // Clearing goes through the same path as a pick, so departmentPicked also empties the employee
    // picker and its keyword.
    connect(btnClear, &QToolButton::clicked, this, [this] {
        cboDepartment->clear();
        Q_EMIT cboDepartment->OnSetValue();
    });
    connect(cboEmployee, &TSelectorEdit::OnPrepareFilter, this,
            [this](QString& fields, QVariant& values, QList<int>& types, QList<int>& logic) {
                // Employees are narrowed to names containing the typed text whose DepartmentNO
                // starts with the chosen department's key; with no department chosen, that key is
                // empty.
                Narrow(fields, values, types, logic, QStringLiteral("DepartmentNO"), cboEmployee->text(), cboDepartment->KeyText(), false);
            });
    connect(cboEmployee, &TSelectorEdit::OnPrepareLocate, this,
            [this](QString& fields, QVariant& values, QList<int>& types, QList<int>& logic) {
                Narrow(fields, values, types, logic, QStringLiteral("DepartmentNO"), cboEmployee->text(), cboDepartment->KeyText(), true);
            });
}

void TFrameDepartmentFilter::SetField(const QString& departmentField, const QString& employeeField)
{
    m_departmentField = departmentField;
    m_employeeField = employeeField;
    // The field names are replaced on every call, but the two selectors are made only once, as
    // children of the owning form.
    if (m_selectorsMade)
        return;
    m_selectorsMade = true;
    QWidget* host = OwningForm(this);
    (new TFrameDeptSelector(host))->Init(cboDepartment);
    (new TFrameEESelector(host))->Init(cboEmployee);
}

void TFrameDepartmentFilter::retranslate()
{
    label->setText(TextByKey(QStringLiteral("FilterDepartment")));
    lblEmployee->setText(TextByKey(QStringLiteral("FilterEmployee")));
    btnClear->setToolTip(TextByKey(QStringLiteral("FilterClearHint")));
}

void TFrameDepartmentFilter::departmentPicked()
{
    m_departmentKeyword = KeyCondition(DM() ? &DM()->dmglobal : nullptr, m_departmentField, cboDepartment->KeyText());
    // An employee of another department would contradict the choice.
    cboEmployee->clear();
    m_employeeKeyword.clear();
    // The employee keyword is already empty when the view handles this signal, so it can write
    // both slots at once.
    Q_EMIT departmentChanged();
}

void TFrameDepartmentFilter::employeePicked()
{
    m_employeeKeyword = KeyCondition(DM() ? &DM()->dmglobal : nullptr, m_employeeField, cboEmployee->KeyText());
    Q_EMIT employeeChanged();
}
