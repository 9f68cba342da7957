/*
 * Builds and runs the modal item editor: a tabbed form for an item's basic and package fields, its
 * unit conversions, three price lists (promotions, per-customer prices and per-way-of-sale prices)
 * and its attachments. The constructor lays out the pages and applies the operator's ItemRights.
 * It then fills the boxes either from the stored item through LoadItem or, for a new item, from a
 * proposed code and optionally a copied item. While editing, cell-left and box-left handlers keep
 * prices, profit rates, discounts, unit marks and tab counts in step; they share m_previousCell as
 * the text a cell held on entry. On OK, input() gathers everything into ItemData and accept()
 * hands it to SaveItem, steering the operator to the page at fault when the save refuses.
 */
#include "masterdata/item_forms.h"

#include "attachments/attachment_store.h"
#include "attachments_ui/frame_attachs.h"
#include "core/help_topics.h"
#include "core/data_module.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/texts.h"
#include "lists/item_prices.h"
#include "masterdata/dictionary_forms.h"
#include "masterdata/numbering_options_dialogs.h"
#include "masterdata/party_forms.h"
#include "masterdata/photo_frame.h"
#include "media/pictures.h"
#include "sheets_ui/grid_export.h"
#include "sheets_ui/grid_import.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"
#include "users/balloon_tip.h"
#include "vouchers/frame_selector.h"
#include "vouchers/price_history_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLocale>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

// Holds the one hook shared by every editor. The function-local static is built on first use, so
// it can be set before any editor exists.
std::function<int(TFrmWzInput&)>& editorHook()
{
    static std::function<int(TFrmWzInput&)> hook;
    return hook;
}

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// An editable combo whose typed text is never added to its list (NoInsert). The lists are refilled
// from the class's stored values in fillFromRecord.
QComboBox* comboEdit(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// Any text that ParseNumberLenient rejects counts as 0. An empty or unparsable box therefore
// behaves like zero in every price, volume and tax computation below.
double number(const QString& text)
{
    bool ok = false;
    const double v = ParseNumberLenient(text, &ok);
    return ok ? v : 0.0;
}

QString shown(double value)
{
    return ShortestNumberText(value);
}

// Grid columns.
enum UnitCol { UnitNo = 0, UnitName = 1, UnitRate = 2, UnitMain = 3, UnitDesc = 4 };
// UnitNo is written only by renumberUnits and is not part of the stored rows, because fillGrid and
// gridRows start unit rows at UnitName. CusNo and WayName are the key columns that updateTabCounts
// counts.
enum CustomerCol { CusNo = 0, CusName = 1, CusFc = 2, CusPrice = 3, CusProfit = 4 };
enum WayCol { WayName = 0, WayFc = 1, WayPrice = 2, WayProfit = 3 };
// The promotion grid has seven columns, but only the first four are named here. The from and to
// dates at 4 and 5 and the way-of-sale pick list at 6 are addressed by number.
enum PromotionCol { ProQty = 0, ProFc = 1, ProPrice = 2, ProDiscount = 3 };

}  // namespace

// Setting an empty function brings back the normal modal run in RunItemEditor.
void SetItemEditorHook(std::function<int(TFrmWzInput&)> hook)
{
    editorHook() = std::move(hook);
}

int RunItemEditor(TFrmWzInput& editor)
{
    // With a hook set, the hook runs instead of exec and its int becomes the dialog result.
    return editorHook() ? editorHook()(editor) : editor.exec();
}

TFrmWzInput::TFrmWzInput(const ItemRights& rights, const QString& code, const QString& proposedCode,
                         const QString& classCode, const QString& copyFrom, QWidget* parent)
    : TBaseModalInputForm(parent), m_rights(rights), m_originalCode(code), m_classCode(classCode)
{
    // The title is a fixed caption plus the text under key zj for a new item (empty code) or xg
    // for an existing one. FormShow appends the same suffix again if it is missing.
    setWindowTitle(QStringLiteral("物品信息 - ") + TextByKey(code.isEmpty() ? QStringLiteral("zj") : QStringLiteral("xg")));
    setProperty("helpContext", help_context::ItemEditor);
    auto* layout = new QVBoxLayout(m_clientPanel);
    layout->setContentsMargins(4, 4, 4, 4);
    // Page order matters. The basic page must stay at index 0, because this constructor and
    // accept() select it by index; the other pages are reached through their widgets.
    PageControl1 = new QTabWidget(m_clientPanel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    PageControl1->addTab(basicPage(), QStringLiteral("基本信息"));
    PageControl1->addTab(packagePage(), QStringLiteral("包装信息"));
    m_unitPage = gridPage("TabUOM", &sgUOMTrans, "sgUOMTrans", QStringLiteral("uomtranscolumn"),
                          {QStringLiteral("序号"), QStringLiteral("计量单位"), QStringLiteral("换算率"), QStringLiteral("主单位"),
                           QStringLiteral("描述单位")});
    PageControl1->addTab(m_unitPage, QStringLiteral("多计量单位信息"));
    // Applies the column width for the combo's initial index. fillFromRecord and FormShow apply it
    // again once the item's mode is known.
    showDescriptionUnitColumn();

    m_diffPage = new QWidget(PageControl1);
    m_diffPage->setObjectName(QStringLiteral("TabDiffPrice"));
    auto* diffLayout = new QVBoxLayout(m_diffPage);
    // The three price lists are pages of PageDiffPrice, which is itself one page of PageControl1.
    // updateTabCounts labels both levels.
    PageDiffPrice = new QTabWidget(m_diffPage);
    PageDiffPrice->setObjectName(QStringLiteral("PageDiffPrice"));
    diffLayout->addWidget(PageDiffPrice);
    m_promotionPage = gridPage("TabPromotion", &sgPromotion, "sgPromotion", QStringLiteral("promotion_wzcolumn"),
                               {QStringLiteral("数量"), QStringLiteral("外币单价"), QStringLiteral("单价"), QStringLiteral("折扣率%"),
                                QStringLiteral("开始日期"), QStringLiteral("结束日期"), QStringLiteral("销售方式")});
    m_customerPage = gridPage("TabCus_wz", &sgCus_wz, "sgCus_wz", QStringLiteral("cus_wzcolumn"),
                              {QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("外币单价"), QStringLiteral("单价"),
                               QStringLiteral("利润率%")});
    m_wayPage = gridPage("TabXsfs_wz", &sgxsfs_wz, "sgxsfs_wz", QStringLiteral("xsfs_wzcolumn"),
                         {QStringLiteral("销售方式"), QStringLiteral("外币单价"), QStringLiteral("单价"), QStringLiteral("利润率%")});
    PageDiffPrice->addTab(m_promotionPage, QStringLiteral("特价促销 → 满件打折"));
    PageDiffPrice->addTab(m_customerPage, QStringLiteral("按客户差别定价"));
    PageDiffPrice->addTab(m_wayPage, QStringLiteral("按销售方式差别定价"));
    PageControl1->addTab(m_diffPage, QStringLiteral("差别定价"));

    auto* attachments = new QWidget(PageControl1);
    attachments->setObjectName(QStringLiteral("TabAttachment"));
    auto* attachLayout = new QVBoxLayout(attachments);
    FrameAttachs1 = new TFrameAttachs(attachments);
    // Without edit rights the attachment list can be viewed but not changed.
    FrameAttachs1->setReadOnly(!rights.edit);
    attachLayout->addWidget(FrameAttachs1);
    PageControl1->addTab(attachments, QStringLiteral("附件"));

    // The bottom row: class, copy switch, marks.
    auto* bottom = new QHBoxLayout;
    auto* classLabel = new QLabel(QStringLiteral("所属分类"), m_clientPanel);
    classLabel->setObjectName(QStringLiteral("LabelFL"));
    // cboFL's items run parallel to m_classCodes: item i shows the name whose code is
    // m_classCodes[i], as InitItemsCategory fills both below.
    cboFL = new QComboBox(m_clientPanel);
    cboFL->setObjectName(QStringLiteral("cboFL"));
    cboFL->setMinimumWidth(220);
    classLabel->setBuddy(cboFL);
    chkAutoCopy = new QCheckBox(QStringLiteral("增加时自动复制当前行数据"), m_clientPanel);
    chkAutoCopy->setObjectName(QStringLiteral("chkAutoCopy"));
    dbchkEncrypt = new QCheckBox(QStringLiteral("加密"), m_clientPanel);
    dbchkEncrypt->setObjectName(QStringLiteral("dbchkEncrypt"));
    dbchkBlock = new QCheckBox(QStringLiteral("冻结"), m_clientPanel);
    dbchkBlock->setObjectName(QStringLiteral("dbchkBlock"));
    bottom->addWidget(classLabel);
    bottom->addWidget(cboFL);
    bottom->addWidget(chkAutoCopy);
    bottom->addStretch();
    bottom->addWidget(dbchkEncrypt);
    bottom->addWidget(dbchkBlock);
    layout->addLayout(bottom);

    // Without edit rights the OK button is disabled, and accept() also returns at once, so the
    // editor is view-only.
    m_okButton->setEnabled(rights.edit);
    EdtUnitPrice->setReadOnly(rights.hidePurchase);
    EdtSellingPrice->setReadOnly(rights.hideSelling);
    // The profit rate needs both prices, so it is read-only when either of them is hidden.
    EdtProfitRate->setReadOnly(rights.hidePurchase || rights.hideSelling);
    // The copy switch only matters when adding, so it is shown only for an empty code.
    chkAutoCopy->setVisible(code.isEmpty());
    chkAutoCopy->setChecked(Options().AutoCopyItem);
    // Ticking the switch is kept at once: the next New starts with it.
    connect(chkAutoCopy, &QCheckBox::toggled, this, [](bool on) {
        SettingsWriter writer;
        writer.setBool(ini::Switch, QStringLiteral("AutoCopyItem"), on);
        // Options follows the switch only when the setting was written. A failed save leaves the
        // in-memory option as it was.
        if (writer.save())
            Options().AutoCopyItem = on;
    });

    // Grids: pick lists and hidden prices.
    sgUOMTrans->column(UnitNo).ReadOnly = true;
    // The main and description columns get their star only through markUnit and unitEntered, and
    // the number column only through renumberUnits. Typing into them is blocked here and again in
    // eventFilter.
    sgUOMTrans->column(UnitMain).ReadOnly = true;
    sgUOMTrans->column(UnitDesc).ReadOnly = true;
    sgCus_wz->column(CusName).ReadOnly = true;
    // Without a data module, the grids get no pick lists and the class combo stays empty; the rest
    // of the form still builds.
    if (DM()) {
        QStringList units;
        DM()->GetFieldValueList(units, QStringLiteral("dw"), QStringLiteral("Unit"));
        sgUOMTrans->column(UnitName).buttonStyle = ButtonStyle::cbsPicklist;
        sgUOMTrans->column(UnitName).PickList = units;
        sgxsfs_wz->column(WayName).buttonStyle = ButtonStyle::cbsPicklist;
        sgPromotion->column(6).buttonStyle = ButtonStyle::cbsPicklist;
        fillWayLists();
        QStringList names;
        // Names and codes are filled together, which keeps cboFL's indexes aligned with
        // m_classCodes.
        DM()->InitItemsCategory(names, m_classCodes);
        cboFL->addItems(names);
        // The part number box is limited to the stored column width, but only when a positive
        // width is reported.
        if (const int width = DM()->GetFieldLength(QStringLiteral("wz"), QStringLiteral("PartNumber")); width > 0)
            EdtPartNumber->setMaxLength(width);
    }
    if (rights.hideSelling) {
        // With selling prices hidden, the money columns of all three lists are hidden: foreign
        // price, price and profit or discount.
        sgCus_wz->HideMoneyColumn({CusFc, CusPrice, CusProfit});
        sgxsfs_wz->HideMoneyColumn({WayFc, WayPrice, WayProfit});
        sgPromotion->HideMoneyColumn({ProFc, ProPrice, ProDiscount});
        // The price lists are kept as stored for this operator: shown, not edited, so nothing
        // typed into them is silently dropped on OK.
        for (TImpStringgrid* grid : {sgCus_wz, sgxsfs_wz, sgPromotion})
            grid->setEnabled(false);
    } else if (rights.hidePurchase) {
        // With only the purchase price hidden, list prices stay visible and just the profit
        // columns go, since profit is computed from the purchase price.
        sgCus_wz->HideMoneyColumn({CusProfit});
        sgxsfs_wz->HideMoneyColumn({WayProfit});
    }

    ItemData data;
    if (!code.isEmpty()) {
        // m_loaded is false without a data module or when LoadItem fails. The boxes are still
        // filled from whatever record came back, but attachments and the photo are loaded only on
        // success.
        m_loaded = DM() && LoadItem(DM()->dmglobal, code, rights, &data);
        // The version read with the item is handed back to SaveItem through input(), together with
        // the edited data.
        m_loadedVersion = data.loadedVersion;
        fillFromRecord(data.record);
        if (m_loaded) {
            FrameAttachs1->GetAttachmentList(ItemAttachments(code));
            // The box shows the thumbnail; the viewer gets the full picture from the row.
            QImage thumbnail;
            ImageFromBytes(data.thumbnail, &thumbnail);
            // The viewer calls this lambda with a base name. It saves this code's stored
            // Photograph to a file and returns the file's path. The code is captured by value, so
            // the lambda stays usable after the constructor returns.
            FramePhoto1->showStored(thumbnail, [code](const QString& base) {
                QString file;
                SaveBlobToFile(QStringLiteral("wz"), QStringLiteral("PartNumber"), code, &file, QStringLiteral("Photograph"), base);
                return file;
            });
        }
    } else {
        // A new item: the copied item's fields and unit list, never its code, origin, photograph,
        // price lists or attachments.
        ListRowValues r;
        // If the copied item cannot be loaded, the new item starts from the defaults alone.
        // m_copiedFrom is set only on success, so input() reports a copy only when one really
        // happened.
        if (!copyFrom.isEmpty() && DM()) {
            ItemData copied;
            if (LoadItem(DM()->dmglobal, copyFrom, rights, &copied)) {
                m_copiedFrom = copyFrom;
                for (const char* column : {"Name", "Specification", "description1", "description2", "description3", "Unit",
                                           "UnitPrice", "SellingPrice", "TaxRate", "ProfitRate", "RoyaltyType", "RoyaltyBase",
                                           "RoyaltyRate", "SupplierNO", "Memo", "PYCode"})
                    r.insert(QLatin1String(column), copied.record.value(QLatin1String(column)));
                data.units = copied.units;
            }
        }
        // These defaults are written after the copied values, so the proposed code and the
        // constructor's class always win over the copied item's values.
        r.insert(QStringLiteral("PartNumber"), proposedCode);
        r.insert(QStringLiteral("ClassificationCode"), classCode);
        r.insert(QStringLiteral("QtyDescMode"), QStringLiteral("0"));
        // A copied RoyaltyType is kept. Only an empty one falls back to "0", which fillFromRecord
        // maps to the first royalty entry.
        if (r.value(QStringLiteral("RoyaltyType")).toString().isEmpty())
            r.insert(QStringLiteral("RoyaltyType"), QStringLiteral("0"));
        r.insert(QStringLiteral("encrypt"), QStringLiteral("0"));
        r.insert(QStringLiteral("block"), QStringLiteral("0"));
        fillFromRecord(r);
    }
    // Unit rows are stored from the unit name on, so they are placed starting at UnitName.
    // renumberUnits then fills the number column.
    fillGrid(sgUOMTrans, data.units, UnitName);
    renumberUnits();
    fillGrid(sgCus_wz, data.customers);
    fillGrid(sgxsfs_wz, data.ways);
    fillGrid(sgPromotion, data.promotions);
    // Prices read with the price decimals, promotion quantities with the quantity decimals.
    for (auto [grid, col, decimals] : {std::tuple{sgCus_wz, int(CusFc), Options().FormatPriceFloat},
                                       std::tuple{sgCus_wz, int(CusPrice), Options().FormatPriceFloat},
                                       std::tuple{sgxsfs_wz, int(WayFc), Options().FormatPriceFloat},
                                       std::tuple{sgxsfs_wz, int(WayPrice), Options().FormatPriceFloat},
                                       std::tuple{sgPromotion, int(ProQty), Options().FormatQtyFloat},
                                       std::tuple{sgPromotion, int(ProFc), Options().FormatPriceFloat},
                                       std::tuple{sgPromotion, int(ProPrice), Options().FormatPriceFloat}})
        for (int r = 1; r < grid->rowCount(); ++r)
            formatCell(grid, col, r, decimals);
    // m_savedCode starts as the original code, which is empty for a new item. It becomes the typed
    // code only after a successful save.
    m_savedCode = code;
    updateTabCounts();
    PageControl1->setCurrentIndex(0);

    // Leaving a unit name cell that has text runs unitEntered: this may mark the unit as main or
    // description, and appends a row when the last row was named. The tab count is refreshed
    // either way.
    connect(sgUOMTrans, &TImpStringgrid::OnCellLostFocus, this, [this](int col, int row) {
        if (col == UnitName && !sgUOMTrans->cell(UnitName, row).trimmed().isEmpty())
            unitEntered(row);
        updateTabCounts();
    });
    // Just entering the main or description column of a named row moves that column's star there.
    // Rows without a unit name cannot take the star.
    connect(sgUOMTrans, &TImpStringgrid::OnCellGotFocus, this, [this](int col, int row) {
        if ((col == UnitMain || col == UnitDesc) && !sgUOMTrans->cell(UnitName, row).trimmed().isEmpty())
            markUnit(col, row);
    });
    // Entering a number cell of a price list shows it without separators to be typed over; the
    // value entered is remembered to tell a change when the cell is left.
    for (TImpStringgrid* g : {sgCus_wz, sgxsfs_wz, sgPromotion})
        connect(g, &TImpStringgrid::OnCellGotFocus, this, [this, g](int col, int row) {
            // Only number columns lose their separators; customer numbers and way names stay as
            // typed. m_previousCell is recorded after the strip, so the leave handlers compare
            // like with like.
            if (isNumberColumn(g, col))
                g->setCell(col, row, g->cell(col, row).remove(u','));
            m_previousCell = g->cell(col, row);
            // Grids other than the promotions pass -1, which hides the picker and clears its
            // target cell.
            showDatePicker(g == sgPromotion ? col : -1, row);
        });
    // The ellipsis button of the customer number cell opens chooseCustomer for the current row.
    sgCus_wz->column(CusNo).buttonStyle = ButtonStyle::cbsEllipsis;
    connect(sgCus_wz, &TImpStringgrid::OnEditButtonClick, this, &TFrmWzInput::chooseCustomer);
    // The date picker over the from and to cells of the promotions.
    m_datePicker = new QDateEdit(sgPromotion->viewport());
    m_datePicker->setObjectName(QStringLiteral("PromotionDatePicker"));
    m_datePicker->setCalendarPopup(true);
    m_datePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_datePicker->hide();
    const auto writeDate = [this](const QDate& date) {
        // m_dateCol is -1 while the picker is being set up and after the focus leaves the date
        // columns. In both cases a date change writes nowhere.
        if (m_dateCol >= 0 && m_dateRow > 0)
            sgPromotion->setCell(m_dateCol, m_dateRow, date.toString(QStringLiteral("yyyy-MM-dd")));
    };
    connect(m_datePicker, &QDateEdit::dateChanged, this, writeDate);
    // An empty cell's picker already shows today, so picking today changes nothing: a click in
    // the calendar, or leaving the picker after working in it, writes the date all the same.
    connect(m_datePicker->calendarWidget(), &QCalendarWidget::clicked, this, writeDate);
    connect(m_datePicker, &QDateEdit::editingFinished, this, [this, writeDate] { writeDate(m_datePicker->date()); });
    // Keys other than those of numbers never reach a number cell.
    qApp->installEventFilter(this);
    connect(sgCus_wz, &TImpStringgrid::OnCellLostFocus, this, &TFrmWzInput::customerCellLeft);
    connect(sgxsfs_wz, &TImpStringgrid::OnCellLostFocus, this, &TFrmWzInput::wayCellLeft);
    // The custom entry of the way list, however it reached a cell, opens the way-of-sale picker.
    sgxsfs_wz->setPickerEntry(
        WayName, [] { return TextByKey(QStringLiteral("zdy")); },
        [this](int row) {
            // For the cell being edited, the text before the custom entry is the value remembered
            // on entry. For any other cell it is what the grid reports as that cell's previous
            // text.
            const bool current = sgxsfs_wz->currentCol() == WayName && sgxsfs_wz->currentRow() == row;
            return current ? m_previousCell : sgxsfs_wz->previousCell(WayName, row);
        });
    // before is the cell's earlier text. chooseWayOfSale uses it as the value on entry, so the
    // newly chosen way is seen as a change.
    connect(sgxsfs_wz, &TImpStringgrid::OnPickerEntry, this, [this](int, int row, const QString& before) { chooseWayOfSale(row, before); });
    connect(sgPromotion, &TImpStringgrid::OnCellLostFocus, this, &TFrmWzInput::promotionCellLeft);
}

// Fills every box from one stored row. The constructor calls it once, for a loaded item or for the
// defaults of a new one.
void TFrmWzInput::fillFromRecord(const ListRowValues& r)
{
    // A missing column gives empty text, so an empty record, as after a failed load, empties every
    // box.
    auto text = [&r](const char* column) { return r.value(QLatin1String(column)).toString(); };
    EdtPartNumber->setText(text("PartNumber"));
    cboName->setCurrentText(text("Name"));
    EdtPYCode->setText(text("PYCode"));
    cboSpecification->setCurrentText(text("Specification"));
    cboDescription1->setCurrentText(text("description1"));
    cboDescription2->setCurrentText(text("description2"));
    cboDescription3->setCurrentText(text("description3"));
    cboProducingArea->setCurrentText(text("ProducingArea"));
    EdtUnit->setText(text("Unit"));
    EdtTaxRate->setText(text("TaxRate"));
    QString supplier = text("SupplierNO");
    QString supplierName;
    // The supplier box shows the number and the supplier's name joined by " - ", but only for a
    // valid supplier. An unknown or missing number leaves the box empty.
    if (!supplier.isEmpty() && DM() && DM()->IsValidSupplier(supplier, &supplierName))
        supplier += QStringLiteral(" - ") + supplierName;
    else
        supplier.clear();
    EdtSupplier->setText(supplier);
    EdtUnitPrice->setText(text("UnitPrice"));
    EdtSellingPrice->setText(text("SellingPrice"));
    EdtProfitRate->setText(text("ProfitRate"));
    // What the rights hide was never read; the boxes say so.
    for (const QString& hidden : HiddenItemPriceColumns(m_rights))
        for (auto [box, column] : {std::pair{EdtUnitPrice, "UnitPrice"}, {EdtSellingPrice, "SellingPrice"}, {EdtProfitRate, "ProfitRate"}})
            if (hidden == QLatin1String(column))
                box->setText(QStringLiteral("*****"));
    // RoyaltyType is clamped to the four combo entries: "2" gives index 2, "7" gives 3, and a
    // non-number gives toInt's 0, so index 0.
    cboRoyaltyType->setCurrentIndex(qBound(0, text("RoyaltyType").toInt(), 3));
    EdtRoyaltyBase->setText(text("RoyaltyBase"));
    EdtRoyaltyRate->setText(text("RoyaltyRate"));
    // Only "1" selects the converted display. Any other text, empty included, gives the combined
    // display.
    cboQtyDescMode->setCurrentIndex(text("QtyDescMode") == QLatin1String("1") ? 1 : 0);
    // The mode was just set, so the description unit column follows it now.
    showDescriptionUnitColumn();
    EdtMemo->setText(text("Memo"));
    for (auto [edit, column] : {std::pair{EdtL, "L"}, {EdtW, "W"}, {EdtH, "H"}, {EdtBL, "BL"}, {EdtBW, "BW"}, {EdtBH, "BH"},
                                {EdtGrossWeight, "GrossWeight"}, {EdtNetWeight, "NetWeight"}, {EdtCSize, "CSize"},
                                {EdtBSize, "BSize"}})
        edit->setText(text(column));
    dbchkEncrypt->setChecked(text("encrypt") == QLatin1String("1"));
    dbchkBlock->setChecked(text("block") == QLatin1String("1"));
    // A record without a class, such as a new item without one or a failed load, keeps the
    // constructor's class. m_classCode then tracks the record's class, and classChanged compares
    // against it.
    const QString classCode = text("ClassificationCode").isEmpty() ? m_classCode : text("ClassificationCode");
    m_classCode = classCode;
    // A code not found in m_classCodes gives index -1, which leaves the combo with no selection;
    // input() then falls back to m_classCode.
    cboFL->setCurrentIndex(int(m_classCodes.indexOf(classCode)));
    // The name, specification, models and origin offer the values the class's items have.
    if (DM() && !classCode.isEmpty()) {
        const QString condition = ItemClassCondition(DM()->dmglobal, classCode);
        for (auto [box, column] : {std::pair{cboName, "Name"}, {cboSpecification, "Specification"},
                                   {cboDescription1, "description1"}, {cboDescription2, "description2"},
                                   {cboDescription3, "description3"}, {cboProducingArea, "ProducingArea"}}) {
            QStringList values;
            DM()->GetDistinctFieldValueList(values, QStringLiteral("wz"), QLatin1String(column), condition);
            // Empty values are removed so that a blank is never offered as a choice.
            values.removeAll(QString());
            // The current text is saved because clear() empties the edit text. Restoring it keeps
            // the loaded or copied value.
            const QString current = box->currentText();
            box->clear();
            box->addItems(values);
            box->setCurrentText(current);
        }
    }
}

// Runs when the form is shown, after the stored layout and translation have been applied.
void TFrmWzInput::FormShow()
{
    // The translated caption gets the editing mode again; the tabs their row counts.
    const QString suffix = QStringLiteral(" - ") + TextByKey(m_originalCode.isEmpty() ? QStringLiteral("zj") : QStringLiteral("xg"));
    // The endsWith check keeps a second show from appending the suffix twice.
    if (!windowTitle().endsWith(suffix))
        setWindowTitle(windowTitle() + suffix);
    updateTabCounts();
    // The stored layout has just given the grids their widths; the item's mode decides this one.
    showDescriptionUnitColumn();
}

bool TFrmWzInput::classChanged() const
{
    // No selection (index -1) never counts as a change. An index past m_classCodes compares the
    // empty value that value() returns.
    const int index = cboFL->currentIndex();
    return index >= 0 && m_classCodes.value(index) != m_classCode;
}

// Creates the basic page's boxes. The constructor must call it before touching EdtUnitPrice,
// EdtPartNumber and the other boxes it creates.
QWidget* TFrmWzInput::basicPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabBasic"));
    auto* grid = new QGridLayout(page);
    EdtPartNumber = lineEdit(page, "EdtPartNumber");
    cboName = comboEdit(page, "cboName");
    EdtPYCode = lineEdit(page, "EdtPYCode");
    EdtPYCode->setReadOnly(true);
    cboSpecification = comboEdit(page, "cboSpecification");
    cboDescription1 = comboEdit(page, "cboDescription1");
    cboDescription2 = comboEdit(page, "cboDescription2");
    cboDescription3 = comboEdit(page, "cboDescription3");
    cboProducingArea = comboEdit(page, "cboProducingArea");
    EdtUnit = lineEdit(page, "EdtUnit");
    EdtTaxRate = lineEdit(page, "EdtTaxRate");
    EdtSupplier = lineEdit(page, "EdtSupplier");
    EdtUnitPrice = lineEdit(page, "EdtUnitPrice");
    EdtSellingPrice = lineEdit(page, "EdtSellingPrice");
    EdtProfitRate = lineEdit(page, "EdtProfitRate");
    cboRoyaltyType = new QComboBox(page);
    cboRoyaltyType->setObjectName(QStringLiteral("cboRoyaltyType"));
    cboRoyaltyType->addItems({QStringLiteral("销售金额"), QStringLiteral("销售数量"), QStringLiteral("销售利润"),
                              QStringLiteral("(售价-基数)*数量")});
    EdtRoyaltyBase = lineEdit(page, "EdtRoyaltyBase");
    EdtRoyaltyRate = lineEdit(page, "EdtRoyaltyRate");
    cboQtyDescMode = new QComboBox(page);
    cboQtyDescMode->setObjectName(QStringLiteral("cboQtyDescMode"));
    cboQtyDescMode->addItems({QStringLiteral("组合显示，如：1箱2条3包（烟）"), QStringLiteral("换算成指定的计量单位显示，如1.23箱（烟）")});
    EdtMemo = lineEdit(page, "EdtMemo");
    btnMoreAutoNO = new QToolButton(page);
    btnMoreAutoNO->setObjectName(QStringLiteral("btnMoreAutoNO"));
    btnMoreAutoNO->setText(QStringLiteral("..."));
    btnMoreAutoNO->setToolTip(QStringLiteral("编号规则"));
    auto* codeBox = new QWidget(page);
    auto* h = new QHBoxLayout(codeBox);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(EdtPartNumber, 1);
    h->addWidget(btnMoreAutoNO);
    // The price boxes with the buttons of their change histories.
    auto withHistory = [page](QLineEdit* edit, QToolButton** button, const char* name, const QString& hint) {
        *button = new QToolButton(page);
        (*button)->setObjectName(QString::fromLatin1(name));
        (*button)->setText(QStringLiteral("..."));
        (*button)->setToolTip(hint);
        auto* box = new QWidget(page);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(edit, 1);
        row->addWidget(*button);
        return box;
    };
    QWidget* purchaseBox = withHistory(EdtUnitPrice, &btnUnitPriceHis, "btnUnitPriceHis", QStringLiteral("进价修改历史"));
    QWidget* sellingBox = withHistory(EdtSellingPrice, &btnSalePriceHis, "btnSalePriceHis", QStringLiteral("销售价修改历史"));
    auto* baseLabel = new QLabel(QStringLiteral("基数"), page);
    baseLabel->setObjectName(QStringLiteral("LabelRoyaltyBase"));
    const struct {
        const char* name;
        QString text;
        QWidget* editor;
        QWidget* shown;
    } fields[] = {
        {"LabelPartNumber", QStringLiteral("*物品编号"), EdtPartNumber, codeBox},
        {"LabelName", QStringLiteral("*名称"), cboName, cboName},
        {"LabelSpecification", QStringLiteral("规格"), cboSpecification, cboSpecification},
        {"LabelPYCode", QStringLiteral("拼音码"), EdtPYCode, EdtPYCode},
        {"LabelDescription1", QStringLiteral("型号1"), cboDescription1, cboDescription1},
        {"LabelDescription2", QStringLiteral("型号2"), cboDescription2, cboDescription2},
        {"LabelDescription3", QStringLiteral("型号3"), cboDescription3, cboDescription3},
        {"LabelProducingArea", QStringLiteral("产地"), cboProducingArea, cboProducingArea},
        {"LabelUnit", QStringLiteral("计量单位"), EdtUnit, EdtUnit},
        {"LabelTaxRate", QStringLiteral("税率"), EdtTaxRate, EdtTaxRate},
        {"LabelUnitPrice", QStringLiteral("进价"), EdtUnitPrice, purchaseBox},
        {"LabelSellingPrice", QStringLiteral("销售价"), EdtSellingPrice, sellingBox},
        {"LabelProfitRate", QStringLiteral("利润率%"), EdtProfitRate, EdtProfitRate},
        {"LabelSupplier", QStringLiteral("供应商"), EdtSupplier, EdtSupplier},
        {"LabelRoyaltyType", QStringLiteral("销售提成"), cboRoyaltyType, cboRoyaltyType},
        {"LabelRoyaltyRate", QStringLiteral("提成率"), EdtRoyaltyRate, EdtRoyaltyRate},
        {"LabelQtyDescMode", QStringLiteral("数量描述"), cboQtyDescMode, cboQtyDescMode},
        {"LabelMemo", QStringLiteral("备注"), EdtMemo, EdtMemo},
    };
    // Fields go two to a row: a label in column 0 or 2 and its box in column 1 or 3. With these 18
    // fields, the loop ends at row 9, column 0, where the royalty base row goes.
    int row = 0, col = 0;
    for (const auto& f : fields) {
        auto* l = new QLabel(f.text, page);
        l->setObjectName(QString::fromLatin1(f.name));
        // The buddy is the editor itself, not its wrapper with the history button, so a label's
        // shortcut focuses the box.
        l->setBuddy(f.editor);
        grid->addWidget(l, row, col);
        grid->addWidget(f.shown, row, col + 1);
        f.editor->setMinimumWidth(180);
        col += 2;
        if (col >= 4) {
            ++row;
            col = 0;
        }
    }
    grid->addWidget(baseLabel, row, 0);
    grid->addWidget(EdtRoyaltyBase, row, 1);
    // The photo sits in column 4 and spans rows 0 to row, which is 10 rows with these fields,
    // aligned to the top. The stretch on columns 1 and 3 lets the boxes grow.
    FramePhoto1 = new TFramePhoto(page, QSize(180, 150));
    // The photo's key is read from the part number box when it is asked for, so a code typed after
    // the form opened is used.
    FramePhoto1->setKeyProvider([this] { return EdtPartNumber->text(); });
    FramePhoto1->setReadOnly(!m_rights.edit);
    grid->addWidget(FramePhoto1, 0, 4, row + 1, 1, Qt::AlignTop);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row + 1, 1);
    // Only the fourth royalty type (index 3) uses the base, so its label and box are shown only
    // then. The first call hides them. Because the connection is made after it, the index set
    // later by fillFromRecord shows them when needed.
    auto royaltyType = [this, baseLabel](int type) {
        baseLabel->setVisible(type == 3);
        EdtRoyaltyBase->setVisible(type == 3);
    };
    royaltyType(0);
    connect(cboRoyaltyType, &QComboBox::currentIndexChanged, this, royaltyType);
    connect(cboQtyDescMode, &QComboBox::currentIndexChanged, this, &TFrmWzInput::showDescriptionUnitColumn);

    // The part number is trimmed on leaving, matching the trimmed code that input() and accept()
    // use.
    connect(EdtPartNumber, &QLineEdit::editingFinished, this, [this] { EdtPartNumber->setText(EdtPartNumber->text().trimmed()); });
    // The read-only pinyin box is refreshed whenever editing of the name ends. input() recomputes
    // the code anyway.
    connect(cboName->lineEdit(), &QLineEdit::editingFinished, this, [this] { EdtPYCode->setText(ItemPinyinCode(cboName->currentText())); });
    connect(EdtUnitPrice, &QLineEdit::editingFinished, this, &TFrmWzInput::purchaseLeft);
    connect(EdtSellingPrice, &QLineEdit::editingFinished, this, &TFrmWzInput::sellingLeft);
    connect(EdtProfitRate, &QLineEdit::editingFinished, this, &TFrmWzInput::profitLeft);
    connect(btnMoreAutoNO, &QToolButton::clicked, this, [this] { ChooseItemNumbering(this); });
    for (auto [button, purchase] : {std::pair{btnUnitPriceHis, true}, {btnSalePriceHis, false}})
        connect(button, &QToolButton::clicked, this, [this, purchase = purchase] {
            // History exists only for a stored item, so for a new item the buttons do nothing.
            if (DM() && !m_originalCode.isEmpty())
                ShowPriceHistory(*DM(), purchase, m_originalCode, cboName->currentText(), this);
        });
    // Each selector is owned by the form as its parent, so no pointer to it is kept.
    for (auto [which, box] : {std::pair{Dictionary::Supplier, EdtSupplier}, {Dictionary::Unit, EdtUnit}, {Dictionary::TaxRate, EdtTaxRate}})
        (new TFrameSelector(this, which, 300))->Init(box);
    return page;
}

// Creates the package page's size and weight boxes and keeps both volumes computed from their
// dimensions.
QWidget* TFrmWzInput::packagePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabPackage"));
    auto* grid = new QGridLayout(page);
    EdtL = lineEdit(page, "EdtL");
    EdtW = lineEdit(page, "EdtW");
    EdtH = lineEdit(page, "EdtH");
    EdtBL = lineEdit(page, "EdtBL");
    EdtBW = lineEdit(page, "EdtBW");
    EdtBH = lineEdit(page, "EdtBH");
    EdtGrossWeight = lineEdit(page, "EdtGrossWeight");
    EdtNetWeight = lineEdit(page, "EdtNetWeight");
    EdtCSize = lineEdit(page, "EdtCSize");
    EdtBSize = lineEdit(page, "EdtBSize");
    const struct {
        const char* name;
        QString text;
        QLineEdit* edit;
    } fields[] = {
        {"LabelL", QStringLiteral("产品长(cm)"), EdtL},       {"LabelBL", QStringLiteral("包装长(cm)"), EdtBL},
        {"LabelW", QStringLiteral("产品宽(cm)"), EdtW},       {"LabelBW", QStringLiteral("包装宽(cm)"), EdtBW},
        {"LabelH", QStringLiteral("产品高(cm)"), EdtH},       {"LabelBH", QStringLiteral("包装高(cm)"), EdtBH},
        {"LabelCSize", QStringLiteral("产品体积(cm³)"), EdtCSize}, {"LabelBSize", QStringLiteral("包装体积(cm³)"), EdtBSize},
        {"LabelGrossWeight", QStringLiteral("毛重(kg)"), EdtGrossWeight}, {"LabelNetWeight", QStringLiteral("净重(kg)"), EdtNetWeight},
    };
    // Ten fields two to a row fill rows 0 to 4, with product fields on the left and packaging
    // fields on the right. The note goes to row i/2+1 = 6, and row 7 takes the stretch.
    int i = 0;
    for (const auto& f : fields) {
        auto* l = new QLabel(f.text, page);
        l->setObjectName(QString::fromLatin1(f.name));
        l->setBuddy(f.edit);
        grid->addWidget(l, i / 2, (i % 2) * 2);
        grid->addWidget(f.edit, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    auto* note = new QLabel(QStringLiteral("注：基于主计量单位"), page);
    note->setObjectName(QStringLiteral("LabelPackageNote"));
    grid->addWidget(note, i / 2 + 1, 0, 1, 4);
    grid->setRowStretch(i / 2 + 2, 1);
    // The volume is the product of the three boxes: 10, 20 and 30 give 6000. An empty or
    // unparsable box makes it 0. It is recomputed only when a dimension's editing ends, so a typed
    // volume stays until then.
    auto volume = [](QLineEdit* a, QLineEdit* b, QLineEdit* c, QLineEdit* out) {
        out->setText(shown(number(a->text()) * number(b->text()) * number(c->text())));
    };
    for (QLineEdit* e : {EdtL, EdtW, EdtH})
        connect(e, &QLineEdit::editingFinished, this, [=, this] { volume(EdtL, EdtW, EdtH, EdtCSize); });
    for (QLineEdit* e : {EdtBL, EdtBW, EdtBH})
        connect(e, &QLineEdit::editingFinished, this, [=, this] { volume(EdtBL, EdtBW, EdtBH, EdtBSize); });
    return page;
}

// Builds one grid page: a grid with a title row and one data row, plus add, delete, import and
// export buttons that act on that grid.
QWidget* TFrmWzInput::gridPage(const char* name, TImpStringgrid** grid, const char* gridName, const QString& key,
                               const QStringList& fallback)
{
    auto* page = new QWidget(this);
    page->setObjectName(QString::fromLatin1(name));
    auto* v = new QVBoxLayout(page);
    auto* g = new TImpStringgrid(page);
    g->setObjectName(QString::fromLatin1(gridName));
    // The column count comes from the built-in captions, whatever translation exists.
    g->setColCount(int(fallback.size()));
    g->setRowCount(2);
    // Translated captions are used only when their count matches. The unit grid wants five, so a
    // translated text with four names falls back to the built-in captions.
    QStringList captions = ParseCommaText(TextByKey(key));
    if (captions.size() != fallback.size())
        captions = fallback;
    g->InitGrid(captions, {}, {});
    *grid = g;
    v->addWidget(g, 1);
    auto* buttons = new QHBoxLayout;
    const bool units = g->objectName() == QLatin1String("sgUOMTrans");
    const struct {
        const char* suffix;
        QString text;
        std::function<void()> run;
    } actions[] = {
        {"Add", QStringLiteral("增加行"), [this, g] { g->AppendRow(); renumberUnits(); }},
        {"Delete", QStringLiteral("删除行"),
         [this, g, units] {
             // A grid always keeps its title row and at least one data row. With one data row
             // left, its cells are cleared instead; in the unit grid, column 0 (the number) is
             // kept.
             if (g->rowCount() > 2)
                 g->DeleteCurrentRow();
             else
                 for (int c = units ? 1 : 0; c < g->colCount(); ++c)
                     g->setCell(c, 1, QString());
             renumberUnits();
             updateTabCounts();
         }},
        {"Import", QStringLiteral("导入"),
         [this, g] {
             ImportIntoGrid(g, this);
             renumberUnits();
             updateTabCounts();
             // Imported units need their rates as typed ones do: the row at fault is named now.
             int badRow = 0;
             if (g == sgUOMTrans)
                 CheckedUnitRows(gridRows(sgUOMTrans, UnitName), &badRow);
             if (badRow > 0)
                 ui::Message(MessageKind::Information, InformationTitle(),
                             FormatText(TextByKey(QStringLiteral("needtransrate")), {QString::number(badRow)}), this);
         }},
        {"Export", QStringLiteral("导出"), [this, g] { ExportToSpreadsheet(g, this); }},
    };
    for (const auto& a : actions) {
        auto* b = new QPushButton(a.text, page);
        // Button names are built from the page name minus its first three letters: "TabUOM" with
        // "Add" gives "btnUOMAdd", and "TabCus_wz" with "Delete" gives "btnCus_wzDelete".
        b->setObjectName(QStringLiteral("btn%1%2").arg(QString::fromLatin1(name).mid(3), QLatin1String(a.suffix)));
        // These buttons never become the dialog's default button when focused.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, a.run);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    v->addLayout(buttons);
    return page;
}

// Puts stored rows into a grid from firstCol on, leaving columns before firstCol to their own
// fillers.
void TFrmWzInput::fillGrid(TImpStringgrid* grid, const ItemGridRows& rows, int firstCol)
{
    // For example, 3 stored units give 5 rows: the title at 0, the units at 1 to 3, and an empty
    // row at 4.
    grid->setRowCount(int(rows.size()) + 2);  // the title row and one empty row
    for (int r = 0; r < rows.size(); ++r)
        for (int c = firstCol; c < grid->colCount(); ++c)
            grid->setCell(c, r + 1, rows[r].value(c - firstCol));
}

// Reads back the rows that fillGrid writes, in the same column order.
ItemGridRows TFrmWzInput::gridRows(const TImpStringgrid* grid, int firstCol) const
{
    ItemGridRows rows;
    // Every row from 1 on is returned, including the trailing empty row; each row holds the
    // columns from firstCol on.
    for (int r = 1; r < grid->rowCount(); ++r) {
        QStringList row;
        for (int c = firstCol; c < grid->colCount(); ++c)
            row.append(grid->cell(c, r));
        rows.append(row);
    }
    return rows;
}

void TFrmWzInput::renumberUnits()
{
    // The number equals the grid row, so the first unit is 1, whatever was deleted or imported
    // before.
    for (int r = 1; r < sgUOMTrans->rowCount(); ++r)
        sgUOMTrans->setCell(UnitNo, r, QString::number(r));
}

// Runs when a unit name cell with text is left; it marks defaults and keeps an empty row at the
// bottom.
void TFrmWzInput::unitEntered(int row)
{
    // Naming the last row appends a fresh empty row, so there is always one to type into.
    if (row == sgUOMTrans->rowCount() - 1)
        sgUOMTrans->AppendRow();
    auto marked = [this](int col) {
        for (int r = 1; r < sgUOMTrans->rowCount(); ++r)
            if (!sgUOMTrans->cell(col, r).trimmed().isEmpty())
                return true;
        return false;
    };
    // The first unit named while no row carries the main star becomes the main unit, and its name
    // goes to the unit box. The description star follows the same rule on its own.
    if (!marked(UnitMain)) {
        sgUOMTrans->setCell(UnitMain, row, QStringLiteral("*"));
        EdtUnit->setText(sgUOMTrans->cell(UnitName, row).trimmed());
    }
    if (!marked(UnitDesc))
        sgUOMTrans->setCell(UnitDesc, row, QStringLiteral("*"));
    renumberUnits();
}

// Moves the star of col to row. The unit box always shows the main unit's name.
void TFrmWzInput::markUnit(int col, int row)
{
    // Exactly one row keeps the star; every other row's cell in that column is emptied.
    for (int r = 1; r < sgUOMTrans->rowCount(); ++r)
        sgUOMTrans->setCell(col, r, r == row ? QStringLiteral("*") : QString());
    if (col == UnitMain)
        EdtUnit->setText(sgUOMTrans->cell(UnitName, row).trimmed());
}

void TFrmWzInput::updateTabCounts()
{
    // A row counts only when its key column has non-blank text. The trailing empty row and rows
    // with only a price are not counted.
    auto count = [](const TImpStringgrid* g, int keyCol) {
        int n = 0;
        for (int r = 1; r < g->rowCount(); ++r)
            if (!g->cell(keyCol, r).trimmed().isEmpty())
                ++n;
        return n;
    };
    // base strips an earlier count: "Units(2)" gives "Units", so each call replaces the count
    // instead of adding another.
    auto base = [](const QString& text) { return text.left(text.indexOf(u'(') < 0 ? text.size() : text.indexOf(u'(')); };
    auto setCount = [&base](QTabWidget* tabs, QWidget* page, int n) {
        const int i = tabs->indexOf(page);
        tabs->setTabText(i, QStringLiteral("%1(%2)").arg(base(tabs->tabText(i))).arg(n));
    };
    setCount(PageControl1, m_unitPage, count(sgUOMTrans, UnitName));
    const int promotions = count(sgPromotion, ProQty), customers = count(sgCus_wz, CusNo), ways = count(sgxsfs_wz, WayName);
    setCount(PageDiffPrice, m_promotionPage, promotions);
    setCount(PageDiffPrice, m_customerPage, customers);
    setCount(PageDiffPrice, m_wayPage, ways);
    // The outer tab shows the sum of the three price lists.
    setCount(PageControl1, m_diffPage, promotions + customers + ways);
}

double TFrmWzInput::taxRate() const
{
    // The tax box may hold a selector's text, so KeyText extracts its key before parsing.
    // Unparsable text gives 0.
    return number(TFrameSelector::KeyText(EdtTaxRate->text()));
}

void TFrmWzInput::refuse(QWidget* box, const QString& text)
{
    // The tooltip keeps the reason visible after the balloon is gone.
    box->setToolTip(text);
    ShowBalloonTip(box, InformationTitle(), text, MessageKind::Information);
}

// Runs when editing of the purchase price ends. It derives the selling price from the profit rate
// and refreshes the list profits.
void TFrmWzInput::purchaseLeft()
{
    // None of the three price box handlers computes anything while either price is hidden, since
    // the boxes then hold masked or read-only values.
    if (m_rights.hideSelling || m_rights.hidePurchase)
        return;
    const double purchase = number(EdtUnitPrice->text());
    // A zero or unparsable purchase price leaves the selling price and the list profits as they
    // are.
    if (purchase == 0.0)
        return;
    const PriceResult selling = SellingFromProfit(purchase, number(EdtProfitRate->text()), taxRate());
    if (!selling.ok()) {
        refuse(EdtProfitRate, selling.reason);
        return;
    }
    // The selling price is rounded half to even at 8 decimals before it is shown.
    EdtSellingPrice->setText(shown(RoundHalfEven(*selling.value, 8)));
    // The list prices keep their prices; their profit follows the new purchase price.
    for (auto [grid, priceCol, profitCol] : {std::tuple{sgCus_wz, int(CusPrice), int(CusProfit)},
                                             std::tuple{sgxsfs_wz, int(WayPrice), int(WayProfit)}})
        for (int r = 1; r < grid->rowCount(); ++r) {
            // Each list row keeps its price, and its profit is recomputed against the new purchase
            // price. Rows where ProfitFromSelling fails keep their old profit; the others show two
            // fixed decimals.
            const PriceResult profit = ProfitFromSelling(number(grid->cell(priceCol, r)), purchase, taxRate());
            if (profit.ok())
                grid->setCell(profitCol, r, QString::number(*profit.value, 'f', 2));
        }
}

void TFrmWzInput::sellingLeft()
{
    if (m_rights.hideSelling || m_rights.hidePurchase)
        return;
    const double purchase = number(EdtUnitPrice->text());
    if (purchase == 0.0)
        return;
    // A failed computation leaves the profit box unchanged and shows no message, unlike
    // profitLeft.
    const PriceResult profit = ProfitFromSelling(number(EdtSellingPrice->text()), purchase, taxRate());
    if (profit.ok())
        EdtProfitRate->setText(shown(*profit.value));
}

void TFrmWzInput::profitLeft()
{
    if (m_rights.hideSelling || m_rights.hidePurchase)
        return;
    // Unlike the other two handlers, a zero purchase price is passed on. A refusal shows its
    // reason in a balloon over the profit box.
    const PriceResult selling = SellingFromProfit(number(EdtUnitPrice->text()), number(EdtProfitRate->text()), taxRate());
    if (!selling.ok()) {
        refuse(EdtProfitRate, selling.reason);
        return;
    }
    EdtSellingPrice->setText(shown(RoundHalfEven(*selling.value, 8)));
}

bool TFrmWzInput::isNumberColumn(const TImpStringgrid* grid, int col) const
{
    // These are the columns whose separators are stripped on entry and whose keys eventFilter
    // limits to number keys.
    if (grid == sgUOMTrans)
        return col == UnitRate;
    if (grid == sgCus_wz)
        return col == CusFc || col == CusPrice || col == CusProfit;
    if (grid == sgxsfs_wz)
        return col == WayFc || col == WayPrice || col == WayProfit;
    if (grid == sgPromotion)
        return col >= ProQty && col <= ProDiscount;
    return false;
}

// A cell left: prices with the price decimals and thousands separators, quantities with the
// quantity decimals; a text that is no number stays as typed (the save refuses it by name).
void TFrmWzInput::formatCell(TImpStringgrid* grid, int col, int row, int decimals)
{
    // Text that is empty or not a number is left untouched.
    const QString text = grid->cell(col, row).trimmed();
    bool ok = false;
    const double v = ParseNumberLenient(text, &ok);
    if (!text.isEmpty() && ok)
        grid->setCell(col, row, FormatFloat(v, decimals));
}

// Strips separators from price boxes on focus, and keeps non-number keys out of number cells and
// fixed unit columns.
bool TFrmWzInput::eventFilter(QObject* watched, QEvent* event)
{
    // A price, profit or commission box is typed over without the thousands separators.
    if (event->type() == QEvent::FocusIn)
        for (QLineEdit* box : {EdtUnitPrice, EdtSellingPrice, EdtProfitRate, EdtRoyaltyRate, EdtRoyaltyBase})
            if (watched == box && !box->isReadOnly() && box->text().contains(u','))
                box->setText(box->text().remove(u','));
    // Everything except key presses while this window is active goes to the base filter unchanged.
    if (event->type() != QEvent::KeyPress || !isActiveWindow())
        return TBaseModalInputForm::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    TImpStringgrid* grid = nullptr;
    // A widget belongs to a grid when it is the grid or lies inside it, as an open cell editor
    // does.
    for (TImpStringgrid* g : {sgUOMTrans, sgCus_wz, sgxsfs_wz, sgPromotion})
        if (widget && (widget == g || g->isAncestorOf(widget)))
            grid = g;
    // Keys for the date picker are never filtered, even though it lies inside the promotion grid's
    // viewport.
    if (!grid || widget == m_datePicker || (m_datePicker && m_datePicker->isAncestorOf(widget)))
        return TBaseModalInputForm::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Only single printable characters without Ctrl or Alt are checked, so navigation, editing
    // keys and shortcuts pass.
    if (text.size() != 1 || !text.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return TBaseModalInputForm::eventFilter(watched, event);
    const int col = grid->currentCol();
    const QChar c = text.at(0);
    // In a locale whose decimal point is '.', typing ',' into a price cell is refused, because ','
    // is not among these keys.
    const bool numberKey = c.isDigit() || c == u'+' || c == u'-' || c == u'E' || c == u'e' || c == QLocale().decimalPoint().at(0)
                           || c == u'.';
    // The unit grid takes keys only in the rate and the unit column (whose pick list searches as
    // the unit is typed); the price lists' texts (customer, way of sale) take any key.
    const bool refused = isNumberColumn(grid, col) ? !numberKey : (grid == sgUOMTrans && col != UnitName);
    if (refused) {
        QApplication::beep();
        // Returning true consumes the key, so the cell never receives it.
        return true;
    }
    return TBaseModalInputForm::eventFilter(watched, event);
}

void TFrmWzInput::showDatePicker(int col, int row)
{
    // Only columns 4 and 5 of the promotion grid are date cells. Any other column, or -1 from the
    // other grids, hides the picker.
    if (col != 4 && col != 5) {
        m_datePicker->hide();
        m_dateCol = m_dateRow = -1;
        return;
    }
    m_dateCol = -1;  // no write-back while the picker is set up
    const QDate stored = QDate::fromString(sgPromotion->cell(col, row).trimmed(), QStringLiteral("yyyy-MM-dd"));
    // An empty or unparsable cell starts the picker at today. Because m_dateCol is -1 during
    // setDate, the cell itself is not written.
    m_datePicker->setDate(stored.isValid() ? stored : QDate::currentDate());
    // Grid row r is taken as model row r-1. The cell's rectangle is grown by 2 pixels downward.
    const QRect cell = sgPromotion->visualRect(sgPromotion->model()->index(row - 1, col));
    m_datePicker->setGeometry(cell.adjusted(0, 0, 0, 2));
    m_datePicker->show();
    m_datePicker->raise();
    m_dateCol = col;
    m_dateRow = row;  // an empty cell stays empty (no limit) until a date is picked
}

int TFrmWzInput::customerRow(const QString& number, int except) const
{
    // Returns the first other row holding the same number, ignoring case and surrounding blanks.
    // 0, the title row, means none.
    for (int r = 1; r < sgCus_wz->rowCount(); ++r)
        if (r != except && sgCus_wz->cell(CusNo, r).trimmed().compare(number.trimmed(), Qt::CaseInsensitive) == 0)
            return r;
    return 0;
}

void TFrmWzInput::refuseCustomer(const QString& number)
{
    // The name lookup only fills the message. Its result is not checked, so an unknown number is
    // shown with an empty name.
    QString name;
    if (DM())
        DM()->IsValidCustomer(number, &name);
    ui::Message(MessageKind::Error, ErrorTitle(), FormatText(TextByKey(QStringLiteral("incus_wzlist")), {number, name}), this);
}

void TFrmWzInput::takeCustomer(int row, const QString& number, const QString& name)
{
    sgCus_wz->setCell(CusNo, row, number);
    sgCus_wz->setCell(CusName, row, name);
    // A newly taken customer starts at the item's selling price, as the box shows it.
    sgCus_wz->setCell(CusPrice, row, EdtSellingPrice->text());
    if (row == sgCus_wz->rowCount() - 1)
        sgCus_wz->AppendRow();
}

void TFrmWzInput::chooseCustomer()
{
    const int row = sgCus_wz->currentRow();
    // Row 0 is the title row, and -1 means no current cell; neither can take a customer.
    if (row < 1)
        return;
    QString number;
    if (!PickParty(PartyKind::Customer, this, &number) || number.trimmed().isEmpty())
        return;
    number = number.trimmed();
    // Picking the number the row already has changes nothing.
    if (number.compare(sgCus_wz->cell(CusNo, row).trimmed(), Qt::CaseInsensitive) == 0)
        return;
    QString name;
    // A number already in another row is refused, and this row's number and name are cleared.
    if (customerRow(number, row)) {
        refuseCustomer(number);
        sgCus_wz->setCell(CusNo, row, QString());
        sgCus_wz->setCell(CusName, row, QString());
        return;
    }
    // An invalid number leaves the row untouched.
    if (!DM() || !DM()->IsValidCustomer(number, &name))
        return;
    takeCustomer(row, number, name);
    // Recording the number as the value on entry means that leaving the number cell later sees no
    // change and does not validate again. The cursor then moves on to the price cell.
    m_previousCell = number;
    sgCus_wz->setCurrentCell(CusPrice, row);
    updateTabCounts();
}

void TFrmWzInput::customerCellLeft(int col, int row)
{
    // The cell is formatted first, then both texts are compared without separators. A price shown
    // unformatted on entry and left unchanged still compares equal. The remove() call also strips
    // the member m_previousCell itself.
    if (col == CusFc || col == CusPrice)
        formatCell(sgCus_wz, col, row, Options().FormatPriceFloat);
    const QString value = sgCus_wz->cell(col, row).remove(u',').trimmed();
    if (value == m_previousCell.remove(u',').trimmed())
        return;
    const double purchase = number(EdtUnitPrice->text());
    // A changed price updates the profit only when the purchase price is non-zero.
    if (col == CusPrice && purchase != 0.0) {
        if (const PriceResult p = ProfitFromSelling(number(value), purchase, taxRate()); p.ok())
            sgCus_wz->setCell(CusProfit, row, QString::number(*p.value, 'f', 2));
    } else if (col == CusProfit) {
        if (const PriceResult p = SellingFromProfit(purchase, number(value), taxRate()); p.ok())
            sgCus_wz->setCell(CusPrice, row, FormatSQLFloat(*p.value, 2));
        else
            ui::Message(MessageKind::Information, InformationTitle(), p.reason, this);
    } else if (col == CusNo && !value.isEmpty()) {
        if (customerRow(value, row)) {
            refuseCustomer(value);
            // A duplicate number puts back the value the cell had on entry.
            sgCus_wz->setCell(CusNo, row, m_previousCell);
            return;
        }
        QString number = value, name;
        if (!DM() || !DM()->IsValidCustomer(number, &name)) {
            // Not a customer's number: the one customer the text names, else the picker.
            number = DM() ? UniqueCustomerMatch(DM()->dmglobal, value, m_rights.ownCustomersOf) : QString();
            if (number.isEmpty() && !PickParty(PartyKind::Customer, this, &number))
                number.clear();
            number = number.trimmed();
            // A found or picked number is validated and checked for duplicates again before it is
            // taken.
            if (!number.isEmpty() && !(DM() && DM()->IsValidCustomer(number, &name)))
                number.clear();
            if (!number.isEmpty() && customerRow(number, row)) {
                refuseCustomer(number);
                number.clear();
            }
        }
        // Any failure empties both number and name, leaving the row blank.
        if (number.isEmpty()) {
            sgCus_wz->setCell(CusNo, row, QString());
            sgCus_wz->setCell(CusName, row, QString());
        } else {
            takeCustomer(row, number, name);
        }
    }
    updateTabCounts();
}

void TFrmWzInput::showDescriptionUnitColumn()
{
    // The description unit is used only by converted descriptions.
    sgUOMTrans->setColWidth(UnitDesc, cboQtyDescMode->currentIndex() == 1 ? 100 : -1);
}

void TFrmWzInput::fillWayLists()
{
    if (!DM())
        return;
    QStringList ways;
    DM()->GetFieldValueList(ways, QStringLiteral("xsfs"), QStringLiteral("WayOfSale"));
    // The first entry of the per-way prices stands for the way-of-sale picker (chooseWayOfSale).
    sgxsfs_wz->column(WayName).PickList = QStringList{TextByKey(QStringLiteral("zdy"))} + ways;
    sgPromotion->column(6).PickList = ways;
}

void TFrmWzInput::chooseWayOfSale(int row, const QString& before)
{
    QString way;
    bool changed = false;
    // changed reports that the dictionary was edited. The lists are refreshed even when the picker
    // was then cancelled.
    const bool chosen = PickDictionaryValue(DictionaryKind::WayOfSale, this, &way, &changed);
    if (changed)
        fillWayLists();
    way = way.trimmed();
    // The row check covers a row that no longer exists after the picker closed.
    if (!chosen || way.isEmpty() || row >= sgxsfs_wz->rowCount())
        return;
    // The chosen way is checked at once, as if typed and left (duplicates, a new last row): when
    // the focus comes back to the cell it takes the cell's text as its value on entry, so leaving
    // it would see no change. The value on entry of whatever cell the operator is in is kept.
    sgxsfs_wz->setCell(WayName, row, way);
    const bool current = sgxsfs_wz->currentCol() == WayName && sgxsfs_wz->currentRow() == row;
    const QString entered = m_previousCell;
    // before stands in as the value on entry, so wayCellLeft sees the chosen way as a change.
    m_previousCell = before;
    wayCellLeft(WayName, row);
    // The text that wayCellLeft left, either the new way or a restored one, is written into both
    // the cell and any open editor.
    sgxsfs_wz->setCellAndEditor(WayName, row, sgxsfs_wz->cell(WayName, row));
    // If the operator is in this cell, its current text becomes the value on entry, so leaving
    // later sees no change. Otherwise the entry value of the operator's own cell is put back.
    m_previousCell = current ? sgxsfs_wz->cell(WayName, row) : entered;
}

void TFrmWzInput::wayCellLeft(int col, int row)
{
    if (col == WayFc || col == WayPrice)
        formatCell(sgxsfs_wz, col, row, Options().FormatPriceFloat);
    const QString value = sgxsfs_wz->cell(col, row).remove(u',').trimmed();
    if (value == m_previousCell.remove(u',').trimmed())
        return;
    const double purchase = number(EdtUnitPrice->text());
    if (col == WayPrice && purchase != 0.0) {
        if (const PriceResult p = ProfitFromSelling(number(value), purchase, taxRate()); p.ok())
            sgxsfs_wz->setCell(WayProfit, row, QString::number(*p.value, 'f', 2));
    } else if (col == WayProfit) {
        if (const PriceResult p = SellingFromProfit(purchase, number(value), taxRate()); p.ok())
            sgxsfs_wz->setCell(WayPrice, row, FormatSQLFloat(*p.value, 2));
        else
            ui::Message(MessageKind::Information, InformationTitle(), p.reason, this);
    } else if (col == WayName && !value.isEmpty()) {
        // Duplicate names are compared without case. A duplicate puts back the entry value and
        // returns before the counts are refreshed.
        for (int r = 1; r < sgxsfs_wz->rowCount(); ++r)
            if (r != row && sgxsfs_wz->cell(WayName, r).trimmed().compare(value, Qt::CaseInsensitive) == 0) {
                ui::Message(MessageKind::Error, ErrorTitle(), FormatText(TextByKey(QStringLiteral("inxsfs_wzlist")), {value}), this);
                sgxsfs_wz->setCell(WayName, row, m_previousCell);
                return;
            }
        // A name in the last row appends an empty row.
        if (row == sgxsfs_wz->rowCount() - 1)
            sgxsfs_wz->AppendRow();
    }
    updateTabCounts();
}

void TFrmWzInput::promotionCellLeft(int col, int row)
{
    // Columns 0 to 3 are formatted: quantity with the quantity decimals, the prices and the
    // discount with the price decimals.
    if (col >= ProQty && col <= ProDiscount)
        formatCell(sgPromotion, col, row, col == ProQty ? Options().FormatQtyFloat : Options().FormatPriceFloat);
    const QString value = sgPromotion->cell(col, row).remove(u',').trimmed();
    if (value == m_previousCell.remove(u',').trimmed())
        return;
    const double selling = number(EdtSellingPrice->text());
    // reverseDiscount is passed to both directions. What it changes is decided inside
    // PromotionDiscount and PromotionPrice.
    const bool reverse = m_rights.reverseDiscount;
    // A discount follows a price only when the selling price is non-zero.
    if (col == ProPrice && selling != 0.0) {
        if (const PriceResult d = PromotionDiscount(number(value), selling, reverse); d.ok())
            sgPromotion->setCell(ProDiscount, row, QString::number(*d.value, 'f', 2));
    } else if (col == ProDiscount) {
        // A changed discount always recomputes the price, even at a zero selling price, shown with
        // 2 fixed decimals.
        sgPromotion->setCell(ProPrice, row, QString::number(PromotionPrice(number(value), selling, reverse), 'f', 2));
    } else if (col == ProQty && number(value) != 0.0 && row == sgPromotion->rowCount() - 1) {
        // A non-zero quantity in the last row appends an empty row.
        sgPromotion->AppendRow();
    }
    updateTabCounts();
}

// Collects the boxes and grids into one ItemData for SaveItem. It reads only the widgets and a few
// members, and changes nothing.
ItemData TFrmWzInput::input() const
{
    ItemData d;
    auto put = [&d](const char* column, const QString& value) { d.record.insert(QLatin1String(column), value); };
    put("PartNumber", EdtPartNumber->text().trimmed());
    put("Name", cboName->currentText());
    put("Specification", cboSpecification->currentText());
    put("description1", cboDescription1->currentText());
    put("description2", cboDescription2->currentText());
    put("description3", cboDescription3->currentText());
    put("ProducingArea", cboProducingArea->currentText());
    // The unit, tax and supplier boxes pass through KeyText, as taxRate does, before they are
    // stored.
    put("Unit", TFrameSelector::KeyText(EdtUnit->text()));
    // The tax rate is stored as ShortestNumberText renders the parsed value, with 0 for unparsable
    // text.
    put("TaxRate", shown(number(TFrameSelector::KeyText(EdtTaxRate->text()))));
    put("SupplierNO", TFrameSelector::KeyText(EdtSupplier->text()));
    put("UnitPrice", EdtUnitPrice->text());
    put("SellingPrice", EdtSellingPrice->text());
    put("ProfitRate", EdtProfitRate->text());
    put("RoyaltyType", QString::number(cboRoyaltyType->currentIndex()));
    put("RoyaltyBase", EdtRoyaltyBase->text());
    put("RoyaltyRate", EdtRoyaltyRate->text());
    put("QtyDescMode", QString::number(cboQtyDescMode->currentIndex()));
    put("Memo", EdtMemo->text());
    // The pinyin code is recomputed from the name, not read from its box.
    put("PYCode", ItemPinyinCode(cboName->currentText()));
    put("L", EdtL->text());
    put("W", EdtW->text());
    put("H", EdtH->text());
    put("BL", EdtBL->text());
    put("BW", EdtBW->text());
    put("BH", EdtBH->text());
    put("GrossWeight", EdtGrossWeight->text());
    put("NetWeight", EdtNetWeight->text());
    put("CSize", EdtCSize->text());
    put("BSize", EdtBSize->text());
    put("encrypt", dbchkEncrypt->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    put("block", dbchkBlock->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    const int index = cboFL->currentIndex();
    // With no class selected, the class from loading or from the constructor is kept.
    put("ClassificationCode", index >= 0 ? m_classCodes.value(index) : m_classCode);
    // The photo fields are set only when the frame reports a change; otherwise photoChange keeps
    // ItemData's own value.
    if (FramePhoto1->changed()) {
        d.photoChange = FramePhoto1->isEmpty() ? ItemPhoto::Clear : ItemPhoto::Replace;
        d.photo = FramePhoto1->photoBytes();
        d.thumbnail = FramePhoto1->thumbnailBytes();
    }
    // Unit rows start at UnitName, matching fillGrid. All rows are passed, the trailing empty ones
    // included.
    d.units = gridRows(sgUOMTrans, UnitName);
    d.customers = gridRows(sgCus_wz);
    d.ways = gridRows(sgxsfs_wz);
    d.promotions = gridRows(sgPromotion);
    d.copiedFrom = m_copiedFrom;
    d.loadedVersion = m_loadedVersion;
    return d;
}

void TFrmWzInput::accept()
{
    // Without edit rights or a data module, OK does nothing and the dialog stays open.
    if (!m_rights.edit || !DM())
        return;
    const ItemSaveResult result =
        SaveItem(DM()->dmglobal, input(), m_originalCode, m_rights, [this](const QString& code, QString* error) {
            return FrameAttachs1->SaveAttachmentList(ItemAttachments(code), error);
        });
    // The attachment frame is told the outcome whether or not the item was saved.
    FrameAttachs1->FinishSave(result.ok());
    switch (result.check) {
    case ItemCheck::Ok:
        // The typed code, trimmed, becomes the saved code before the dialog closes.
        m_savedCode = EdtPartNumber->text().trimmed();
        TBaseModalInputForm::accept();
        return;
    case ItemCheck::CodeEmpty:
    case ItemCheck::CodeExists:
        // Code problems switch to the basic page, focus the code box and show the reason as a
        // balloon there.
        PageControl1->setCurrentIndex(0);
        EdtPartNumber->setFocus();
        ShowBalloonTip(EdtPartNumber, InformationTitle(), result.message, MessageKind::Information);
        return;
    case ItemCheck::NameEmpty:
        PageControl1->setCurrentIndex(0);
        cboName->setFocus();
        ShowBalloonTip(cboName, InformationTitle(), result.message, MessageKind::Information);
        return;
    case ItemCheck::UnitRate:
        PageControl1->setCurrentWidget(m_unitPage);
        ui::Message(MessageKind::Information, InformationTitle(), result.message, this);
        return;
    case ItemCheck::DuplicateCustomer:
    case ItemCheck::DuplicateWay:
        PageControl1->setCurrentWidget(m_diffPage);
        // Both duplicate kinds open the price-list page; the inner tab chosen depends on which
        // list holds the duplicate.
        PageDiffPrice->setCurrentWidget(result.check == ItemCheck::DuplicateWay ? m_wayPage : m_customerPage);
        ui::Message(MessageKind::Error, ErrorTitle(), result.message, this);
        return;
    case ItemCheck::PromotionDate:
        PageControl1->setCurrentWidget(m_diffPage);
        PageDiffPrice->setCurrentWidget(m_promotionPage);
        ui::Message(MessageKind::Information, InformationTitle(), result.message, this);
        return;
    case ItemCheck::ChangedMeanwhile:
    case ItemCheck::Failed:
        // Everything typed stays in the editor to be saved again (or noted, when another
        // workstation changed the item meanwhile).
        ui::Message(MessageKind::Error, ErrorTitle(), result.message, this);
        return;
    }
}
