/*
 * A modal dialog lets the user choose one of five voucher-numbering rules and up to two prefix
 * texts. It forwards every choice to m_logic, built on the data module, and shows m_logic's
 * example number under the rules. changed() is the single path that copies the controls into
 * m_logic. OK succeeds only when m_logic accepts, and m_logic.finish runs whenever the dialog
 * closes.
 */
#include "vouchers/numbering_dialog.h"

#include "core/help_topics.h"
#include "core/texts.h"
#include "shell/ui_dialogs.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>

TFrmAutoVoucherNO::TFrmAutoVoucherNO(TDM& dm, QWidget* parent) : TBaseModalForm(parent), m_logic(dm)
{
    setWindowTitle(QStringLiteral("自动生成单据编号"));
    setProperty("helpContext", help_context::NoteNumbering);
    m_ruleBox = new QGroupBox(QStringLiteral("新增单据时，单据编号："), clientArea());
    m_ruleBox->setObjectName(QStringLiteral("RGAutoCode"));
    m_ruleGroup = new QButtonGroup(this);
    const QStringList captions = {QStringLiteral("不自动生成"), QStringLiteral("yyyymmdd+4位流水号"),
                                  QStringLiteral("按最后一个单据的编号以序列方式自增"),
                                  QStringLiteral("导前字符               +流水号"),
                                  QStringLiteral("导前字符               +yyyymmdd+流水号")};
    auto* grid = new QGridLayout(m_ruleBox);
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions.at(i), m_ruleBox);
        button->setObjectName(QStringLiteral("RGAutoCode%1").arg(i));
        // The button id equals the caption index (0 to 4). itemIndex and setItemIndex use it as
        // the rule number.
        m_ruleGroup->addButton(button, i);
        m_ruleButtons.append(button);
        grid->addWidget(button, i, 0);
    }
    m_prefixEdit = new QLineEdit(m_ruleBox);
    m_prefixEdit->setObjectName(QStringLiteral("edtPrefix"));
    m_secondPrefixEdit = new QLineEdit(m_ruleBox);
    m_secondPrefixEdit->setObjectName(QStringLiteral("edtPrefix1"));
    // The prefix editors sit in grid rows 3 and 4, beside the two rules whose captions name the
    // leading characters.
    grid->addWidget(m_prefixEdit, 3, 1);
    grid->addWidget(m_secondPrefixEdit, 4, 1);
    m_exampleLabel = new QLabel(QStringLiteral("例:"), clientArea());
    m_exampleLabel->setObjectName(QStringLiteral("lbeg"));

    auto* column = new QVBoxLayout(clientArea());
    column->addWidget(m_ruleBox);
    column->addWidget(m_exampleLabel);
    column->addStretch(1);
    resize(460, 260);
    FormCreate();
    // The label text is taken after FormCreate, and every example is appended to it.
    m_examplePrefix = m_exampleLabel->text();

    {
        // The guard keeps changed() inert while the stored choice fills the controls, and restores
        // m_loading when the block ends. The explicit changed() call afterwards pushes the filled
        // values into m_logic and shows the first example.
        const QScopedValueRollback loadingGuard(m_loading, true);
        const VoucherNumberingChoice& c = m_logic.choice();
        setItemIndex(c.rule);
        m_prefixEdit->setText(c.prefix);
        m_secondPrefixEdit->setText(c.prefix1);
    }
    changed();

    // idToggled fires for the button being unchecked as well as the one being checked. Reacting
    // only to on runs changed() once per switch.
    connect(m_ruleGroup, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            changed();
    });
    connect(m_prefixEdit, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(m_secondPrefixEdit, &QLineEdit::textChanged, this, [this] { changed(); });
}

int TFrmAutoVoucherNO::itemIndex() const
{
    // Returns -1 when no rule is checked.
    return m_ruleGroup->checkedId();
}

void TFrmAutoVoucherNO::setItemIndex(int index)
{
    if (QAbstractButton* b = m_ruleGroup->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = m_ruleGroup->checkedButton()) {
        // An unknown stored rule checks nothing.
        m_ruleGroup->setExclusive(false);
        checked->setChecked(false);
        m_ruleGroup->setExclusive(true);
    }
}

void TFrmAutoVoucherNO::changed()
{
    if (m_loading)
        return;
    m_logic.setRule(itemIndex());
    m_logic.setPrefix(m_prefixEdit->text());
    m_logic.setPrefix1(m_secondPrefixEdit->text());
    m_exampleLabel->setText(QString(m_examplePrefix + m_logic.example()));
}

void TFrmAutoVoucherNO::accept()
{
    // Copies the current controls into m_logic again before it validates, so it judges exactly
    // what is on screen.
    changed();
    QString error;
    // When m_logic rejects the choice, its message is shown and the dialog stays open.
    if (!m_logic.accept(&error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    TBaseModalForm::accept();
}

void TFrmAutoVoucherNO::done(int result)
{
    // Every close, whether by OK, Cancel or the window's close button, goes through done, so
    // finish runs on each of them.
    m_logic.finish();
    TBaseModalForm::done(result);
}

bool ChooseVoucherNumbering(TDM& dm, QWidget* parent)
{
    TFrmAutoVoucherNO dialog(dm, parent);
    return dialog.exec() == QDialog::Accepted;
}
