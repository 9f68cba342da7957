#pragma once
// The item editor (物品信息 TFrmWzInput): the item row on its basic and package tabs, the unit
// conversions, the differential prices (quantity promotions, per customer, per way of sale) and
// the attachments, with the class, the copy-on-add switch and the confidential and frozen marks
// at the bottom. Everything it reads, checks and stores goes through lists/item_record; the
// price relations through lists/item_prices.
#include "lists/item_record.h"
#include "shell/base_form.h"

#include <functional>

class QCheckBox;
class QDateEdit;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TImpStringgrid;
class TFrameAttachs;
class TFramePhoto;

class TFrmWzInput : public TBaseModalInputForm {
    Q_OBJECT
public:
    // `code` empty: a new item in `classCode` with the proposed code; `copyFrom` (when not
    // empty) the item whose fields and unit list the new one starts with.
    TFrmWzInput(const ItemRights& rights, const QString& code, const QString& proposedCode, const QString& classCode,
                const QString& copyFrom, QWidget* parent = nullptr);

    bool loaded() const { return m_loaded; }
    QString savedCode() const { return m_savedCode; }
    // Whether the class was changed (the list is filtered by class and is then read again).
    bool classChanged() const;

    QTabWidget *PageControl1, *PageDiffPrice;
    QLineEdit *EdtPartNumber, *EdtUnit, *EdtTaxRate, *EdtSupplier, *EdtUnitPrice, *EdtSellingPrice, *EdtProfitRate,
        *EdtRoyaltyBase, *EdtRoyaltyRate, *EdtMemo, *EdtPYCode;
    QComboBox *cboName, *cboSpecification, *cboDescription1, *cboDescription2, *cboDescription3, *cboProducingArea,
        *cboRoyaltyType, *cboQtyDescMode, *cboFL;
    QLineEdit *EdtL, *EdtW, *EdtH, *EdtBL, *EdtBW, *EdtBH, *EdtGrossWeight, *EdtNetWeight, *EdtCSize, *EdtBSize;
    QCheckBox *chkAutoCopy, *dbchkEncrypt, *dbchkBlock;
    QToolButton *btnMoreAutoNO, *btnUnitPriceHis, *btnSalePriceHis;
    TImpStringgrid *sgUOMTrans, *sgCus_wz, *sgxsfs_wz, *sgPromotion;
    TFrameAttachs* FrameAttachs1;
    TFramePhoto* FramePhoto1;

    // What OK saves.
    ItemData input() const;

    // The price relations as leaving the boxes runs them (public for tests and the grids).
    void purchaseLeft();
    void sellingLeft();
    void profitLeft();
    // The unit grid after a unit was typed into `row`: a new last row, the marks when missing.
    void unitEntered(int row);
    // Moves the main-unit (column 3) or description-unit (column 4) mark to `row`.
    void markUnit(int col, int row);

public Q_SLOTS:
    void accept() override;

    // The "..." of the customer cell: the customer picker for the current row.
    void chooseCustomer();
    QDateEdit* datePicker() const { return m_datePicker; }

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* basicPage();
    QWidget* packagePage();
    QWidget* gridPage(const char* name, TImpStringgrid** grid, const char* gridName, const QString& key,
                      const QStringList& fallback);
    void fillGrid(TImpStringgrid* grid, const ItemGridRows& rows, int firstCol = 0);
    ItemGridRows gridRows(const TImpStringgrid* grid, int firstCol = 0) const;
    void fillFromRecord(const ListRowValues& r);
    void renumberUnits();
    void updateTabCounts();
    bool isNumberColumn(const TImpStringgrid* grid, int col) const;
    static void formatCell(TImpStringgrid* grid, int col, int row, int decimals);
    void showDatePicker(int col, int row);
    int customerRow(const QString& number, int except) const;
    void refuseCustomer(const QString& number);
    void takeCustomer(int row, const QString& number, const QString& name);
    void customerCellLeft(int col, int row);
    void wayCellLeft(int col, int row);
    // The unit list's description-unit column: shown only for converted quantity descriptions.
    void showDescriptionUnitColumn();
    // The way-of-sale picker for the way of `row` (its custom entry was chosen; the cell holds
    // `before` again).
    void chooseWayOfSale(int row, const QString& before);
    // The way-of-sale lists of the per-way prices and the promotions, from the dictionary.
    void fillWayLists();
    void promotionCellLeft(int col, int row);
    double taxRate() const;
    void refuse(QWidget* box, const QString& text);

    ItemRights m_rights;
    QString m_originalCode;
    QString m_copiedFrom;  // the item a new one was copied from (its hidden prices follow)
    QString m_loadedVersion;  // the stored item the editor shows (its save refuses a later change)
    QString m_savedCode;
    QString m_classCode;
    QStringList m_classCodes;
    bool m_loaded = true;
    QWidget *m_unitPage = nullptr, *m_diffPage = nullptr, *m_promotionPage = nullptr, *m_customerPage = nullptr,
            *m_wayPage = nullptr;
    QString m_previousCell;  // the value of the cell entered last in a price grid
    QDateEdit* m_datePicker = nullptr;
    int m_dateCol = -1, m_dateRow = -1;  // the promotion cell under the date picker
};

// For tests: works the editor instead of showing it modally; returns the dialog's result.
void SetItemEditorHook(std::function<int(TFrmWzInput&)> hook);
