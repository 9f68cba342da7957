/*
 * Builds the three code numbering dialogs from titled radio groups whose button ids equal their
 * item positions, item k standing for rule k − 1. The base form checks the item of the stored rule
 * when it is built, and rule() maps the checked item back, keeping the stored rule while nothing
 * is checked. Each dialog lays out its groups, and its accept writes the choice through a codes
 * save function, closing only when that write succeeded and otherwise showing the error and
 * staying open. The item dialog adds a seed group whose enabled state follows the chosen rule, and
 * the Choose functions run one dialog modally and report whether OK closed it.
 */
#include "masterdata/numbering_options_dialogs.h"

#include "core/code_numbering.h"
#include "core/help_topics.h"
#include "core/settings.h"
#include "core/texts.h"
#include "shell/ui_dialogs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>

OptionRadioGroup::OptionRadioGroup(QWidget* parent, QObject* owner, const QString& name, const QString& title,
                                   const QStringList& items)
{
    box = new QGroupBox(title, parent);
    box->setObjectName(name);
    // The button group is parented to the owner rather than the box, and each button's id is its
    // item position, so checkedId can be read as the item index.
    group = new QButtonGroup(owner);
    auto* column = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), box);
        button->setObjectName(name + QString::number(i));
        group->addButton(button, i);
        buttons.append(button);
        column->addWidget(button);
    }
}

int OptionRadioGroup::itemIndex() const
{
    // QButtonGroup::checkedId gives −1 when no button is checked, which rule() and the seed
    // fallback in accept rely on.
    return group->checkedId();
}

void OptionRadioGroup::setItemIndex(int index)
{
    // An index with no button behind it (below 0 or past the last item) falls to the branch that
    // unchecks whatever is checked.
    if (QAbstractButton* b = group->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = group->checkedButton()) {
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // dropped just for the moment of unchecking; without it the old choice would stay checked.
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

TNumberingOptionsForm::TNumberingOptionsForm(QWidget* parent, const QString& title, const QString& groupTitle,
                                             const QStringList& items, int storedRule)
    : TBaseModalForm(parent), m_storedRule(storedRule)
{
    setWindowTitle(title);
    setProperty("helpContext", help_context::CodeNumbering);
    m_rules = std::make_unique<OptionRadioGroup>(clientArea(), this, QStringLiteral("RGAutoCode"), groupTitle, items);
    RGAutoCode = m_rules->box;
    // Example: a stored rule of 2 checks item 3; a stored rule of 7 with five items checks none,
    // and rule() then keeps returning 7 until the user picks an item.
    m_rules->setItemIndex(storedRule + 1);
}

int TNumberingOptionsForm::rule() const
{
    const int item = m_rules->itemIndex();
    return item < 0 ? m_storedRule : item - 1;
}

namespace {

// OK of a dialog: false (and the reason shown) when stock.ini could not be written.
bool saved(bool ok, const QString& error, QWidget* dialog)
{
    if (!ok)
        ui::Message(MessageKind::Error, ErrorTitle(), error, dialog);
    return ok;
}

}  // namespace

TFrmAutoPartNumber::TFrmAutoPartNumber(QWidget* parent)
    : TNumberingOptionsForm(parent, QStringLiteral("自动生成物品代码"), QStringLiteral("新增物品时，物品代码："),
                            {QStringLiteral("不自动生成"), QStringLiteral("类码+占位码0+流水码,满位 例:01 0000 1"),
                             QStringLiteral("类码+流水码 位数不定,例:01 1"), QStringLiteral("以序列方式自增"),
                             QStringLiteral("前12位以序列方式自增+校验码(EAN-13)")},
                            Options().AutoPartNumberMode)
{
    m_seed = std::make_unique<OptionRadioGroup>(
        clientArea(), this, QStringLiteral("RGIncBy"), QStringLiteral("自增编码"),
        QStringList{QStringLiteral("以最后一行的编码为种子"), QStringLiteral("以当前行的编码为种子")});
    RGIncBy = m_seed->box;
    // The seed option is stored as the item index itself, with no offset, unlike the rule.
    m_seed->setItemIndex(Options().AutoPartNumberIncBy);

    auto* column = new QVBoxLayout(clientArea());
    column->addWidget(RGAutoCode);
    column->addWidget(RGIncBy);
    column->addStretch(1);
    resize(420, 320);
    FormCreate();

    // Runs once here so the seed group's enabled state matches the stored rule before any click,
    // then again on each click in the rule group.
    updateSeedGroup();
    connect(m_rules->group, &QButtonGroup::idClicked, this, [this] { updateSeedGroup(); });
}

void TFrmAutoPartNumber::updateSeedGroup()
{
    // Item 3 maps to rule 2; with no item checked the value passed is −2.
    RGIncBy->setEnabled(codes::RuleUsesSeed(m_rules->itemIndex() - 1));
}

void TFrmAutoPartNumber::accept()
{
    // With no seed item checked, the stored seed option is written back unchanged.
    const int seed = m_seed->itemIndex() < 0 ? Options().AutoPartNumberIncBy : m_seed->itemIndex();
    QString error;
    // The dialog closes only when the options were written; on failure the error is shown and the
    // choice stays on screen.
    if (saved(codes::SaveItemNumbering(rule(), seed, &error), error, this))
        TNumberingOptionsForm::accept();
}

TFrmAutoCustomerNO::TFrmAutoCustomerNO(QWidget* parent)
    : TNumberingOptionsForm(parent, QStringLiteral("自动生成客户编号"), QStringLiteral("新增客户时，客户编号："),
                            {QStringLiteral("不自动生成"), QStringLiteral("流水码,满6位,例:000001"),
                             QStringLiteral("按最后一个客户的代码以序列方式自增")},
                            Options().AutoCustomerNOMode)
{
    auto* column = new QVBoxLayout(clientArea());
    column->addWidget(RGAutoCode);
    column->addStretch(1);
    resize(400, 200);
    FormCreate();
}

void TFrmAutoCustomerNO::accept()
{
    QString error;
    if (saved(codes::SaveCustomerNumbering(rule(), &error), error, this))
        TNumberingOptionsForm::accept();
}

TFrmAutoSupplierNO::TFrmAutoSupplierNO(QWidget* parent)
    : TNumberingOptionsForm(parent, QStringLiteral("自动生成供应商编号"), QStringLiteral("新增供应商时，供应商编号："),
                            {QStringLiteral("不自动生成"), QStringLiteral("流水码,满6位,例:000001"),
                             QStringLiteral("按最后一个供应商的代码以序列方式自增")},
                            Options().AutoSupplierNOMode)
{
    auto* column = new QVBoxLayout(clientArea());
    column->addWidget(RGAutoCode);
    column->addStretch(1);
    resize(400, 200);
    FormCreate();
}

void TFrmAutoSupplierNO::accept()
{
    QString error;
    if (saved(codes::SaveSupplierNumbering(rule(), &error), error, this))
        TNumberingOptionsForm::accept();
}

bool ChooseItemNumbering(QWidget* parent)
{
    // The dialog lives on the stack, so it is destroyed when exec returns.
    TFrmAutoPartNumber dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

bool ChooseCustomerNumbering(QWidget* parent)
{
    TFrmAutoCustomerNO dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}

bool ChooseSupplierNumbering(QWidget* parent)
{
    TFrmAutoSupplierNO dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
