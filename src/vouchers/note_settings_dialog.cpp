/*
 * A two-page modal dialog edits the note-entry switches, the main window caption, the decimals of
 * formatted values and the basis for recomputing prices when a tax rate changes. The constructor
 * builds the widgets and then fills them through LoadControls from the process-wide Options().
 * Each showing reloads the settings file before refilling the controls. accept gathers every
 * control into one SettingsWriter, saves it once, reloads the settings and applies the caption.
 * The decimal editors are paired with their keys and values by position in m_decimalEditors, so
 * the addDecimal calls and the values array in LoadControls must stay in the same order.
 */
#include "vouchers/note_settings_dialog.h"

#include "core/help_topics.h"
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

// The object name lets tests and other code find the box by name.
QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Auto-repeat makes a held button keep clicking. NoFocus leaves the keyboard focus in the number
// editor. The 16x11 size lets two buttons stack beside a 48-pixel editor.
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

// The client and bottom panels come from TBaseModalInputForm. The controls must exist before
// FormCreate and LoadControls run at the end.
TFrmSetup::TFrmSetup(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("系统设置"));
    setProperty("helpContext", help_context::DeliverySetup);

    m_pages = new QTabWidget(m_clientPanel);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_generalPage = new QWidget(m_pages);
    m_generalPage->setObjectName(QStringLiteral("TabSheet1"));
    m_taxPage = new QWidget(m_pages);
    m_taxPage->setObjectName(QStringLiteral("TabSheet2"));
    m_pages->addTab(m_generalPage, QStringLiteral("常规设置"));
    m_pages->addTab(m_taxPage, QStringLiteral("价税计算方案设置"));

    // General page: caption, switches, decimals.
    m_windowCaptionLabel = new QLabel(QStringLiteral("窗口标题："), m_generalPage);
    m_windowCaptionLabel->setObjectName(QStringLiteral("lbedtWindowCaption.EditLabel"));
    m_windowCaptionEdit = new QLineEdit(m_generalPage);
    m_windowCaptionEdit->setObjectName(QStringLiteral("lbedtWindowCaption"));
    m_windowCaptionLabel->setBuddy(m_windowCaptionEdit);
    enableEnterToNext(m_windowCaptionEdit);

    m_askExitCheck = makeCheck(m_generalPage, "chkAskExit", QStringLiteral("退出系统时警告我"));
    m_copyNoteHeadCheck =
        makeCheck(m_generalPage, "CheckBoxCopyVoucherTitle", QStringLiteral("录入单据时自动记忆上一张单据的标头"));
    m_barcodeCheck = makeCheck(m_generalPage, "CheckBoxBarCode",
                                QStringLiteral("使用条码扫描输入(使用时请将光标停靠于物资代码框中然后扫描)"));
    m_multiTaxRateCheck = makeCheck(m_generalPage, "CheckBoxMultTaxRate", QStringLiteral("允许一张单多个税率"));
    m_noteStylePanelCheck = makeCheck(m_generalPage, "CheckBoxShowUpdVoucherStylePanel",
                                                 QStringLiteral("在单据中显示快速切换面板（用于切换多税率）。"));
    m_autoNewNoteCheck = makeCheck(m_generalPage, "chkAutoNewVoucher", QStringLiteral("进入单据编制时自动开始新单"));
    m_quantityEnterCheck = makeCheck(m_generalPage, "chkqtyCRLF", QStringLiteral("数量单元格回车后自动换行。"));
    m_rememberCustomerPriceCheck = makeCheck(m_generalPage, "CheckBoxAutoCusPrice", QStringLiteral("自动记忆客户售价"));
    m_reprintWarningCheck = makeCheck(m_generalPage, "CheckBoxReprint", QStringLiteral("重复打印单据时，请提示我。"));
    m_autoItemColumnsCheck =
        makeCheck(m_generalPage, "CheckBoxAutoShowHideByItem", QStringLiteral("单据上自动显示/隐藏物品属性列。"));
    m_reverseDiscountCheck = makeCheck(m_generalPage, "CheckBoxDRAt", QStringLiteral("使用反向折扣"));

    auto* general = new QVBoxLayout(m_generalPage);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(m_windowCaptionLabel);
    captionRow->addWidget(m_windowCaptionEdit, 1);
    general->addLayout(captionRow);
    for (QCheckBox* box : {m_askExitCheck, m_copyNoteHeadCheck, m_barcodeCheck, m_multiTaxRateCheck,
                           m_noteStylePanelCheck, m_autoNewNoteCheck, m_quantityEnterCheck, m_rememberCustomerPriceCheck,
                           m_reprintWarningCheck, m_autoItemColumnsCheck, m_reverseDiscountCheck})
        general->addWidget(box);

    // Each call appends to m_decimalEditors, so this order is both the grid order and the index
    // order used by LoadControls.
    m_priceDecimalsEdit = addDecimal(QStringLiteral("FormatPriceFloat"), QStringLiteral("单价小数位数"));
    m_quantityDecimalsEdit = addDecimal(QStringLiteral("FormatQtyFloat"), QStringLiteral("数量小数位数"));
    m_quantityTextDecimalsEdit = addDecimal(QStringLiteral("FormatQTYDESCFloat"), QStringLiteral("数量描述小数位数"));
    m_amountDecimalsEdit = addDecimal(QStringLiteral("FormatAmountFloat"), QStringLiteral("金额小数位数"));
    m_sizeDecimalsEdit = addDecimal(QStringLiteral("FormatSizeFloat"), QStringLiteral("体积小数位数"));
    m_weightDecimalsEdit = addDecimal(QStringLiteral("FormatWeightFloat"), QStringLiteral("重量小数位数"));
    m_discountRateDecimalsEdit = addDecimal(QStringLiteral("FormatDRFloat"), QStringLiteral("折扣率小数位数"));
    m_exchangeRateDecimalsEdit =
        addDecimal(QStringLiteral("FormatExchangeRateFloat"), QStringLiteral("汇率小数位数"));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    for (int i = 0; i < m_decimalEditors.size(); ++i) {
        const DecimalEditor& d = m_decimalEditors.at(i);
        auto* arrows = new QVBoxLayout;
        arrows->setSpacing(0);
        arrows->addWidget(d.up);
        arrows->addWidget(d.down);
        // Two editors share a grid row: an editor at even index i uses columns 0–2 and one at odd
        // index uses columns 4–6. For example, i = 5 lands in row 2 at column 4. Column 3 is a
        // 24-pixel gap between the pairs.
        const int row = i / 2;
        const int col = (i % 2) * 4;
        grid->addWidget(d.label, row, col);
        grid->addWidget(d.edit, row, col + 1);
        grid->addLayout(arrows, row, col + 2);
        if (col == 0)
            grid->setColumnMinimumWidth(3, 24);
    }
    // The stretch in column 7 keeps the editor pairs packed at the left edge.
    grid->setColumnStretch(7, 1);
    general->addSpacing(6);
    general->addLayout(grid);
    general->addStretch(1);

    // Tax page: the basis of the line arithmetic.
    m_taxArithmeticNote = new QLabel(QStringLiteral("单据明细的计算以用户录入的单价为准：录入含税单价时由它推算非含税单价，"
                                       "录入非含税单价时由它推算含税单价。"),
                        m_taxPage);
    m_taxArithmeticNote->setObjectName(QStringLiteral("Label1"));
    m_taxArithmeticNote->setWordWrap(true);
    m_taxChangeNote = new QLabel(QStringLiteral("明细录入之后再修改税率时，可以选择以下列两种单价之一为基准重新计算，"
                                       "两种方案的结果可能略有不同（送货单、报价单等单据均适用）："),
                        m_taxPage);
    m_taxChangeNote->setObjectName(QStringLiteral("Label2"));
    m_taxChangeNote->setWordWrap(true);
    m_taxIncludedBasisRadio = new QRadioButton(QStringLiteral("按“含税单价”为基准进行计算。"), m_taxPage);
    m_taxIncludedBasisRadio->setObjectName(QStringLiteral("rbTaxPrice"));
    m_taxExcludedBasisRadio = new QRadioButton(QStringLiteral("按“非含税单价”为基准进行计算。"), m_taxPage);
    m_taxExcludedBasisRadio->setObjectName(QStringLiteral("rbNoTaxPrice"));
    // This is only the state before loading. LoadControls replaces it with the stored basis.
    m_taxIncludedBasisRadio->setChecked(true);
    auto* tax = new QVBoxLayout(m_taxPage);
    tax->addWidget(m_taxArithmeticNote);
    tax->addSpacing(8);
    tax->addWidget(m_taxChangeNote);
    tax->addWidget(m_taxIncludedBasisRadio);
    tax->addWidget(m_taxExcludedBasisRadio);
    tax->addStretch(1);

    auto* client = new QVBoxLayout(m_clientPanel);
    client->setContentsMargins(0, 0, 0, 0);
    client->addWidget(m_pages);

    m_updateReminderCheck = makeCheck(m_bottomPanel, "chkAutoRemindUpdate", QStringLiteral("有升级版本时，请通知我。"));
    // The cast assumes the bottom panel's layout is a box layout. Index 0 places the check before
    // the panel's other widgets.
    static_cast<QBoxLayout*>(m_bottomPanel->layout())->insertWidget(0, m_updateReminderCheck);

    resize(560, 500);
    // LoadControls fills the widgets from the options as they are loaded now. showEvent repeats
    // the load, so a dialog shown later still sees current values.
    FormCreate();
    LoadControls();
}

// Builds the label, editor and arrow buttons for one [format] key, with object names "lbl", "edt"
// and "ud…Up/Down" followed by the key. Each arrow captures its own editor, so it steps that
// editor only.
QLineEdit* TFrmSetup::addDecimal(const QString& key, const QString& caption)
{
    DecimalEditor d;
    d.key = key;
    const QString name = QStringLiteral("edt") + key;
    d.label = new QLabel(caption, m_generalPage);
    d.label->setObjectName(QString(QStringLiteral("lbl") + key));
    d.edit = new QLineEdit(m_generalPage);
    d.edit->setObjectName(name);
    d.edit->setFixedWidth(48);
    d.label->setBuddy(d.edit);
    enableNumberFilter(d.edit);
    d.up = makeArrow(m_generalPage, QString(QStringLiteral("ud") + key + QStringLiteral("Up")), Qt::UpArrow);
    d.down = makeArrow(m_generalPage, QString(QStringLiteral("ud") + key + QStringLiteral("Down")), Qt::DownArrow);
    QLineEdit* edit = d.edit;
    connect(d.up, &QToolButton::clicked, this, [this, edit] { stepDecimal(edit, 1); });
    connect(d.down, &QToolButton::clicked, this, [this, edit] { stepDecimal(edit, -1); });
    m_decimalEditors.append(d);
    return edit;
}

void TFrmSetup::stepDecimal(QLineEdit* edit, int step)
{
    // The buttons start from the editor's number (the lower bound when it holds none).
    int value = kMinDecimals;
    // Text that does not parse as an integer starts from kMinDecimals. For example, an empty
    // editor stepped up shows 1.
    if (!IniFile::parseInteger(edit->text(), &value))
        value = kMinDecimals;
    // The bounds keep the result within kMinDecimals..kMaxDecimals. For example, 8 stepped up
    // stays 8, and 0 stepped down stays 0.
    value = qBound(kMinDecimals, value + step, kMaxDecimals);
    edit->setText(QString::number(value));
}

void TFrmSetup::LoadControls()
{
    const ProcessOptions& o = Options();
    m_windowCaptionEdit->setText(o.windowcaption);
    m_askExitCheck->setChecked(o.bAskExit);
    m_copyNoteHeadCheck->setChecked(o.bCopyVoucherTitle);
    m_barcodeCheck->setChecked(o.bbarcode);
    m_multiTaxRateCheck->setChecked(o.bmulttaxrate);
    m_noteStylePanelCheck->setChecked(o.bShowUpdVoucherStylePanel);
    m_autoNewNoteCheck->setChecked(o.bAutoNewVoucher);
    m_quantityEnterCheck->setChecked(o.bqtyCRLF);
    // An unknown basis checks neither button.
    m_taxIncludedBasisRadio->setAutoExclusive(false);
    m_taxExcludedBasisRadio->setAutoExclusive(false);
    m_taxIncludedBasisRadio->setChecked(o.CalcTaxBy == 0);
    m_taxExcludedBasisRadio->setChecked(o.CalcTaxBy == 1);
    m_taxIncludedBasisRadio->setAutoExclusive(true);
    m_taxExcludedBasisRadio->setAutoExclusive(true);
    m_updateReminderCheck->setChecked(o.bAutoRemindUpdate);
    m_rememberCustomerPriceCheck->setChecked(o.bAutoCusPrice);
    m_reprintWarningCheck->setChecked(o.bReprint);
    m_autoItemColumnsCheck->setChecked(o.bAutoShowHideByItem);
    m_reverseDiscountCheck->setChecked(o.bdrat);
    // Indexed by editor position: values[i] belongs to the i-th addDecimal call. This array holds
    // 8 values, one for each of the 8 editors created in the constructor.
    const int values[] = {o.FormatPriceFloat, o.FormatQtyFloat,  o.FormatQTYDESCFloat, o.FormatAmountFloat,
                          o.FormatSizeFloat,  o.FormatWeightFloat, o.FormatDRFloat,    o.FormatExchangeRateFloat};
    for (int i = 0; i < m_decimalEditors.size(); ++i)
        m_decimalEditors[i].edit->setText(QString::number(values[i]));
}

void TFrmSetup::showEvent(QShowEvent* event)
{
    TBaseModalInputForm::showEvent(event);
    // The file may have been changed by another dialog or by hand since the last load.
    LoadSettings(CurrentLanguageName());
    // Each showing opens on the general page, unless that tab is hidden.
    if (m_pages->isTabVisible(0))
        m_pages->setCurrentIndex(0);
    LoadControls();
}

void TFrmSetup::accept()
{
    // All values go into the file in one write: a file that cannot be written keeps every old
    // value, and the dialog stays open with the user's entries so he can retry or cancel.
    SettingsWriter settings;
    settings.setString(ini::Style, QStringLiteral("windowcaption"), m_windowCaptionEdit->text());
    const QList<QPair<const char*, QCheckBox*>> switches = {
        {"bAskExit", m_askExitCheck},
        {"bCopyVoucherTitle", m_copyNoteHeadCheck},
        {"bbarcode", m_barcodeCheck},
        {"bmulttaxrate", m_multiTaxRateCheck},
        {"bShowUpdVoucherStylePanel", m_noteStylePanelCheck},
        {"bAutoNewVoucher", m_autoNewNoteCheck},
        {"bqtyCRLF", m_quantityEnterCheck},
    };
    for (const auto& [key, box] : switches)
        settings.setBool(ini::Switch, QLatin1String(key), box->isChecked());
    // With neither radio checked, CalcTaxBy is not set here at all.
    if (m_taxIncludedBasisRadio->isChecked())
        settings.setInteger(ini::Switch, QStringLiteral("CalcTaxBy"), 0);
    else if (m_taxExcludedBasisRadio->isChecked())
        settings.setInteger(ini::Switch, QStringLiteral("CalcTaxBy"), 1);
    const QList<QPair<const char*, QCheckBox*>> moreSwitches = {
        {"bAutoRemindUpdate", m_updateReminderCheck},
        {"bAutoCusPrice", m_rememberCustomerPriceCheck},
        {"bReprint", m_reprintWarningCheck},
        {"bAutoShowHideByItem", m_autoItemColumnsCheck},
        {"bdrat", m_reverseDiscountCheck},
    };
    for (const auto& [key, box] : moreSwitches)
        settings.setBool(ini::Switch, QLatin1String(key), box->isChecked());
    for (const DecimalEditor& d : m_decimalEditors) {
        // Text that does not parse as an integer is written as 2.
        int value = 2;
        if (!IniFile::parseInteger(d.edit->text(), &value))
            value = 2;
        settings.setInteger(ini::Format, d.key, value);
    }

    QString error;
    // On failure the dialog stays open. Nothing is reloaded and the caption is not changed.
    if (!settings.save(&error)) {
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
        return;
    }
    // Reloading makes Options() reflect the file that was just written, so the caption below is
    // the saved one.
    LoadSettings(CurrentLanguageName());
    const QString caption = Options().windowcaption;
    // An empty caption leaves the current window title and display name as they are.
    if (!caption.isEmpty()) {
        // The main window may not exist, and then only the application display name changes.
        if (TFrmMain* main = MainWindow())
            main->setWindowTitle(caption);
        QGuiApplication::setApplicationDisplayName(caption);
    }
    TBaseModalInputForm::accept();
}

bool ShowDeliverySetup(QWidget* parent)
{
    // The dialog lives on the stack and is destroyed when the call returns.
    TFrmSetup dialog(parent);
    return dialog.exec() == QDialog::Accepted;
}
