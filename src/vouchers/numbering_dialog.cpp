#include "vouchers/numbering_dialog.h"

#include "core/texts.h"
#include "shell/ui_dialogs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

TFrmAutoVoucherNO::TFrmAutoVoucherNO(TDM& dm, QWidget* parent) : TBaseModalForm(parent), m_logic(dm)
{
    setWindowTitle(QStringLiteral("自动生成单据编号"));
    RGAutoCode = new QGroupBox(QStringLiteral("新增单据时，单据编号："), clientArea());
    RGAutoCode->setObjectName(QStringLiteral("RGAutoCode"));
    ruleGroup = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral("不自动生成"), QStringLiteral("yyyymmdd+4位流水号"),
                                  QStringLiteral("按最后一个单据的编号以序列方式自增"),
                                  QStringLiteral("导前字符               +流水号"),
                                  QStringLiteral("导前字符               +yyyymmdd+流水号")};
    auto* grid = new QGridLayout(RGAutoCode);
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions.at(i), RGAutoCode);
        button->setObjectName(QStringLiteral("RGAutoCode%1").arg(i));
        ruleGroup->addButton(button, i);
        ruleButtons.append(button);
        grid->addWidget(button, i, 0);
    }
    edtPrefix = new QLineEdit(RGAutoCode);
    edtPrefix->setObjectName(QStringLiteral("edtPrefix"));
    edtPrefix1 = new QLineEdit(RGAutoCode);
    edtPrefix1->setObjectName(QStringLiteral("edtPrefix1"));
    grid->addWidget(edtPrefix, 3, 1);
    grid->addWidget(edtPrefix1, 4, 1);
    lbeg = new QLabel(QStringLiteral("例:"), clientArea());
    lbeg->setObjectName(QStringLiteral("lbeg"));

    auto* column = new QVBoxLayout(clientArea());
    column->addWidget(RGAutoCode);
    column->addWidget(lbeg);
    column->addStretch(1);
    resize(460, 260);
    FormCreate();
    m_examplePrefix = lbeg->text();

    m_loading = true;
    const VoucherNumberingChoice& c = m_logic.choice();
    setItemIndex(c.rule);
    edtPrefix->setText(c.prefix);
    edtPrefix1->setText(c.prefix1);
    m_loading = false;
    changed();

    connect(ruleGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            changed();
    });
    connect(edtPrefix, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(edtPrefix1, &QLineEdit::textChanged, this, [this] { changed(); });
}

int TFrmAutoVoucherNO::itemIndex() const
{
    return ruleGroup->checkedId();
}

void TFrmAutoVoucherNO::setItemIndex(int index)
{
    if (QAbstractButton* b = ruleGroup->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = ruleGroup->checkedButton()) {
        // An unknown stored rule checks nothing.
        ruleGroup->setExclusive(false);
        checked->setChecked(false);
        ruleGroup->setExclusive(true);
    }
}

void TFrmAutoVoucherNO::changed()
{
    if (m_loading)
        return;
    m_logic.setRule(itemIndex());
    m_logic.setPrefix(edtPrefix->text());
    m_logic.setPrefix1(edtPrefix1->text());
    lbeg->setText(QString(m_examplePrefix + m_logic.example()));
}

void TFrmAutoVoucherNO::accept()
{
    changed();
    QString error;
    if (!m_logic.accept(&error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    TBaseModalForm::accept();
}

void TFrmAutoVoucherNO::done(int result)
{
    m_logic.finish();
    TBaseModalForm::done(result);
}

bool ChooseVoucherNumbering(TDM& dm, QWidget* parent)
{
    TFrmAutoVoucherNO dialog(dm, parent);
    return dialog.exec() == QDialog::Accepted;
}
