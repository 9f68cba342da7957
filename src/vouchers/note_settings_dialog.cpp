#include "vouchers/note_settings_dialog.h"

#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/main_window.h"
#include "shell/ui_dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

constexpr int kMinDecimals = 0;
constexpr int kMaxDecimals = 8;  // the money and quantity columns hold 8 decimals

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QToolButton* makeArrow(QWidget* parent, const QString& name, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(16, 11);
    return button;
}

}  // namespace

TFrmSetup::TFrmSetup(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("系统设置"));

    PageControl1 = new QTabWidget(m_clientPanel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("常规设置"));
    PageControl1->addTab(TabSheet2, QStringLiteral("价税计算方案设置"));

    // General page: caption, switches, decimals.
    lbedtWindowCaptionLabel = new QLabel(QStringLiteral("窗口标题："), TabSheet1);
    lbedtWindowCaptionLabel->setObjectName(QStringLiteral("lbedtWindowCaption.EditLabel"));
    lbedtWindowCaption = new QLineEdit(TabSheet1);
    lbedtWindowCaption->setObjectName(QStringLiteral("lbedtWindowCaption"));
    lbedtWindowCaptionLabel->setBuddy(lbedtWindowCaption);
    enableEnterToNext(lbedtWindowCaption);

    chkAskExit = makeCheck(TabSheet1, "chkAskExit", QStringLiteral("退出系统时警告我"));
    CheckBoxCopyVoucherTitle =
        makeCheck(TabSheet1, "CheckBoxCopyVoucherTitle", QStringLiteral("录入单据时自动记忆上一张单据的标头"));
    CheckBoxBarCode = makeCheck(TabSheet1, "CheckBoxBarCode",
                                QStringLiteral("使用条码扫描输入(使用时请将光标停靠于物资代码框中然后扫描)"));
    CheckBoxMultTaxRate = makeCheck(TabSheet1, "CheckBoxMultTaxRate", QStringLiteral("允许一张单多个税率"));
    CheckBoxShowUpdVoucherStylePanel = makeCheck(TabSheet1, "CheckBoxShowUpdVoucherStylePanel",
                                                 QStringLiteral("在单据中显示快速切换面板（用于切换多税率）。"));
    chkAutoNewVoucher = makeCheck(TabSheet1, "chkAutoNewVoucher", QStringLiteral("进入单据编制时自动开始新单"));
    chkqtyCRLF = makeCheck(TabSheet1, "chkqtyCRLF", QStringLiteral("数量单元格回车后自动换行。"));
    CheckBoxAutoCusPrice = makeCheck(TabSheet1, "CheckBoxAutoCusPrice", QStringLiteral("自动记忆客户售价"));
    CheckBoxReprint = makeCheck(TabSheet1, "CheckBoxReprint", QStringLiteral("重复打印单据时，请提示我。"));
    CheckBoxAutoShowHideByItem =
        makeCheck(TabSheet1, "CheckBoxAutoShowHideByItem", QStringLiteral("单据上自动显示/隐藏物品属性列。"));
    CheckBoxDRAt = makeCheck(TabSheet1, "CheckBoxDRAt", QStringLiteral("使用反向折扣"));

    auto* general = new QVBoxLayout(TabSheet1);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(lbedtWindowCaptionLabel);
    captionRow->addWidget(lbedtWindowCaption, 1);
    general->addLayout(captionRow);
    for (QCheckBox* box : {chkAskExit, CheckBoxCopyVoucherTitle, CheckBoxBarCode, CheckBoxMultTaxRate,
                           CheckBoxShowUpdVoucherStylePanel, chkAutoNewVoucher, chkqtyCRLF, CheckBoxAutoCusPrice,
                           CheckBoxReprint, CheckBoxAutoShowHideByItem, CheckBoxDRAt})
        general->addWidget(box);

    edtFormatPriceFloat = addDecimal(QStringLiteral("FormatPriceFloat"), QStringLiteral("单价小数位数"));
    edtFormatQtyFloat = addDecimal(QStringLiteral("FormatQtyFloat"), QStringLiteral("数量小数位数"));
    edtFormatQTYDESCFloat = addDecimal(QStringLiteral("FormatQTYDESCFloat"), QStringLiteral("数量描述小数位数"));
    edtFormatAmountFloat = addDecimal(QStringLiteral("FormatAmountFloat"), QStringLiteral("金额小数位数"));
    edtFormatSizeFloat = addDecimal(QStringLiteral("FormatSizeFloat"), QStringLiteral("体积小数位数"));
    edtFormatWeightFloat = addDecimal(QStringLiteral("FormatWeightFloat"), QStringLiteral("重量小数位数"));
    edtFormatDRFloat = addDecimal(QStringLiteral("FormatDRFloat"), QStringLiteral("折扣率小数位数"));
    edtFormatExchangeRateFloat =
        addDecimal(QStringLiteral("FormatExchangeRateFloat"), QStringLiteral("汇率小数位数"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    for (int i = 0; i < decimals.size(); ++i) {
        const DecimalEditor& d = decimals.at(i);
        auto* arrows = new QVBoxLayout;
        arrows->setSpacing(0);
        arrows->addWidget(d.up);
        arrows->addWidget(d.down);
        const int row = i / 2;
        const int col = (i % 2) * 4;
        grid->addWidget(d.label, row, col);
        grid->addWidget(d.edit, row, col + 1);
        grid->addLayout(arrows, row, col + 2);
        if (col == 0)
            grid->setColumnMinimumWidth(3, 24);
    }
    grid->setColumnStretch(7, 1);
    general->addSpacing(6);
    general->addLayout(grid);
    general->addStretch(1);

    // Tax page: the basis of the line arithmetic.
    Label1 = new QLabel(QStringLiteral("单据明细的计算以用户录入的单价为准：录入含税单价时由它推算非含税单价，"
                                       "录入非含税单价时由它推算含税单价。"),
                        TabSheet2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label2 = new QLabel(QStringLiteral("明细录入之后再修改税率时，可以选择以下列两种单价之一为基准重新计算，"
                                       "两种方案的结果可能略有不同（送货单、报价单等单据均适用）："),
                        TabSheet2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    rbTaxPrice = new QRadioButton(QStringLiteral("按“含税单价”为基准进行计算。"), TabSheet2);
    rbTaxPrice->setObjectName(QStringLiteral("rbTaxPrice"));
    rbNoTaxPrice = new QRadioButton(QStringLiteral("按“非含税单价”为基准进行计算。"), TabSheet2);
    rbNoTaxPrice->setObjectName(QStringLiteral("rbNoTaxPrice"));
    rbTaxPrice->setChecked(true);
    auto* tax = new QVBoxLayout(TabSheet2);
    tax->addWidget(Label1);
    tax->addSpacing(8);
    tax->addWidget(Label2);
    tax->addWidget(rbTaxPrice);
    tax->addWidget(rbNoTaxPrice);
    tax->addStretch(1);

    auto* client = new QVBoxLayout(m_clientPanel);
    client->setContentsMargins(0, 0, 0, 0);
    client->addWidget(PageControl1);

    chkAutoRemindUpdate = makeCheck(m_bottomPanel, "chkAutoRemindUpdate", QStringLiteral("有升级版本时，请通知我。"));
    static_cast<QBoxLayout*>(m_bottomPanel->layout())->insertWidget(0, chkAutoRemindUpdate);

    resize(560, 500);
    FormCreate();
    LoadControls();
}

QLineEdit* TFrmSetup::addDecimal(const QString& key, const QString& caption)
{
    DecimalEditor d;
    d.key = key;
    const QString name = QStringLiteral("edt") + key;
    d.label = new QLabel(caption, TabSheet1);
    d.label->setObjectName(QString(QStringLiteral("lbl") + key));
    d.edit = new QLineEdit(TabSheet1);
    d.edit->setObjectName(name);
    d.edit->setFixedWidth(48);
    d.label->setBuddy(d.edit);
    enableNumberFilter(d.edit);
    d.up = makeArrow(TabSheet1, QString(QStringLiteral("ud") + key + QStringLiteral("Up")), Qt::UpArrow);
    d.down = makeArrow(TabSheet1, QString(QStringLiteral("ud") + key + QStringLiteral("Down")), Qt::DownArrow);
    QLineEdit* edit = d.edit;
    connect(d.up, &QToolButton::clicked, this, [this, edit] { stepDecimal(edit, 1); });
    connect(d.down, &QToolButton::clicked, this, [this, edit] { stepDecimal(edit, -1); });
    decimals.append(d);
    return edit;
}

void TFrmSetup::stepDecimal(QLineEdit* edit, int step)
{
    // The buttons start from the editor's number (the lower bound when it holds none).
    int value = kMinDecimals;
    if (!IniFile::parseInteger(edit->text(), &value))
        value = kMinDecimals;
    value = qBound(kMinDecimals, value + step, kMaxDecimals);
    edit->setText(QString::number(value));
}

void TFrmSetup::LoadControls()
{
    const ProcessOptions& o = Options();
    lbedtWindowCaption->setText(o.windowcaption);
    chkAskExit->setChecked(o.bAskExit);
    CheckBoxCopyVoucherTitle->setChecked(o.bCopyVoucherTitle);
    CheckBoxBarCode->setChecked(o.bbarcode);
    CheckBoxMultTaxRate->setChecked(o.bmulttaxrate);
    CheckBoxShowUpdVoucherStylePanel->setChecked(o.bShowUpdVoucherStylePanel);
    chkAutoNewVoucher->setChecked(o.bAutoNewVoucher);
    chkqtyCRLF->setChecked(o.bqtyCRLF);
    // An unknown basis checks neither button.
    rbTaxPrice->setAutoExclusive(false);
    rbNoTaxPrice->setAutoExclusive(false);
    rbTaxPrice->setChecked(o.CalcTaxBy == 0);
    rbNoTaxPrice->setChecked(o.CalcTaxBy == 1);
    rbTaxPrice->setAutoExclusive(true);
    rbNoTaxPrice->setAutoExclusive(true);
    chkAutoRemindUpdate->setChecked(o.bAutoRemindUpdate);
    CheckBoxAutoCusPrice->setChecked(o.bAutoCusPrice);
    CheckBoxReprint->setChecked(o.bReprint);
    CheckBoxAutoShowHideByItem->setChecked(o.bAutoShowHideByItem);
    CheckBoxDRAt->setChecked(o.bdrat);
    const int values[] = {o.FormatPriceFloat, o.FormatQtyFloat,  o.FormatQTYDESCFloat, o.FormatAmountFloat,
                          o.FormatSizeFloat,  o.FormatWeightFloat, o.FormatDRFloat,    o.FormatExchangeRateFloat};
    for (int i = 0; i < decimals.size(); ++i)
        decimals[i].edit->setText(QString::number(values[i]));
}

void TFrmSetup::showEvent(QShowEvent* event)
{
    TBaseModalInputForm::showEvent(event);
    // The file may have been changed by another dialog or by hand since the last load.
    LoadSettings(CurrentLanguageName());
    if (PageControl1->isTabVisible(0))
        PageControl1->setCurrentIndex(0);
    LoadControls();
}

void TFrmSetup::accept()
{
    // All values go into the file in one write: a file that cannot be written keeps every old
    // value, and the dialog stays open with the user's entries so he can retry or cancel.
    SettingsWriter settings;
    settings.setString(ini::Style, QStringLiteral("windowcaption"), lbedtWindowCaption->text());
    const QList<QPair<const char*, QCheckBox*>> switches = {
        {"bAskExit", chkAskExit},
        {"bCopyVoucherTitle", CheckBoxCopyVoucherTitle},
        {"bbarcode", CheckBoxBarCode},
        {"bmulttaxrate", CheckBoxMultTaxRate},
        {"bShowUpdVoucherStylePanel", CheckBoxShowUpdVoucherStylePanel},
        {"bAutoNewVoucher", chkAutoNewVoucher},
        {"bqtyCRLF", chkqtyCRLF},
    };
    for (const auto& [key, box] : switches)
        settings.setBool(ini::Switch, QLatin1String(key), box->isChecked());
    if (rbTaxPrice->isChecked())
        settings.setInteger(ini::Switch, QStringLiteral("CalcTaxBy"), 0);
    else if (rbNoTaxPrice->isChecked())
        settings.setInteger(ini::Switch, QStringLiteral("CalcTaxBy"), 1);
    const QList<QPair<const char*, QCheckBox*>> moreSwitches = {
        {"bAutoRemindUpdate", chkAutoRemindUpdate},
        {"bAutoCusPrice", CheckBoxAutoCusPrice},
        {"bReprint", CheckBoxReprint},
        {"bAutoShowHideByItem", CheckBoxAutoShowHideByItem},
        {"bdrat", CheckBoxDRAt},
    };
    for (const auto& [key, box] : moreSwitches)
        settings.setBool(ini::Switch, QLatin1String(key), box->isChecked());
    for (const DecimalEditor& d : decimals) {
        int value = 2;
        if (!IniFile::parseInteger(d.edit->text(), &value))
            value = 2;
        settings.setInteger(ini::Format, d.key, value);
    }

    QString error;
    if (!settings.save(&error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    LoadSettings(CurrentLanguageName());
    const QString caption = Options().windowcaption;
    if (!caption.isEmpty()) {
        if (TFrmMain* main = MainWindow())
            main->setWindowTitle(caption);
        QGuiApplication::setApplicationDisplayName(caption);
    }
    TBaseModalInputForm::accept();
}

bool ShowDeliverySetup(QWidget* parent)
{
    TFrmSetup dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
