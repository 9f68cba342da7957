#pragma once
#include <QStyledItemDelegate>
// The delivery-note list (送货单列表) and the note picker (请选择销售出库单).
//
// TBaseVoucherGLForm: a data view over the headers of one kind of note with the lines of the
// selected note in a second grid below, and the commands on notes: New, Edit (also a double
// click), Delete, audit of one or of every selected note, attachments, the memo edited in place,
// showing and hiding the lines, export of both grids and printing of the selected notes with the
// note window's own template. TFrmXsdgl adds the customer and department filters and the invoice;
// TFrmGetXsdgl picks a note for the note window's Find.
#include "dataviews_ui/base_data_view_form.h"
#include "vouchers/base_voucher_form.h"

#include <functional>

class ListModel;
class QCheckBox;
class TFrameCustomerFilter;
class TFrameDepartmentFilter;

class TBaseVoucherGLForm : public TBaseDataViewForm {
    Q_OBJECT
public:
    TBaseVoucherGLForm(QWidget* parent, bool openQueryWhenShowForm);

    int nowVoucherType = kDeliveryNote;

    QWidget* PanelCheckBox;
    QCheckBox* chkHideOffset;
    ListModel* QueryDetail;
    TDBGridH* DBGridDetail;
    QSplitter* Splitter1;
    QMenu* PopupMenuVoucherDetail;
    QAction* Menu_ItemProperties;
    QAction *Action_New, *Action_Edit, *Action_Delete, *Action_KeepAccount, *Action_SHDetail, *Action_Attachment;
    QPushButton *BtnNew, *BtnEdit, *BtnDelete, *BtnKeepAccount, *BtnSHDetail, *btnAttachment;

    // The note of the current row; empty without one or on the totals row.
    QString currentVoucherNo() const;
    // The notes of the selected rows in list order (the current one when none is selected).
    QStringList selectedVoucherNos() const;
    // How many times the lines of a note were read (the detail grid's statements).
    int detailReads() const { return m_detailReads; }

    void Action_NewExecute();
    void Action_EditExecute();
    void Action_DeleteExecute();
    void Action_KeepAccountExecute();
    void Action_SHDetailExecute();
    void Action_AttachmentExecute();
    // The memo of the note in list row `row`, edited in place.
    void editMemo(int row);
    // Prints every selected note with the note window's template, one after another.
    void printSelected();

    // How the list opens a note in the note window: New (empty number) or the note of that number.
    // Installed at start-up (the main window's note window); tests install their own.
    using NoteOpener = std::function<void(QWidget* from, CMD command, const QString& voucherNo)>;
    static void SetNoteOpener(NoteOpener opener);
    // How a stored note is printed without being shown: the number; true when it printed.
    using NotePrinter = std::function<bool(QWidget* from, const QString& voucherNo)>;
    static void SetNotePrinter(NotePrinter printer);

    void LanguageChanged() override;

protected:
    void applyOperatorRights() override;
    void AfterOpen() override;
    void prepareShow() override;
    QString FloatFieldText(const QString& field, double value) const override;
    QString TextFieldText(const QString& field, const QString& text) const override;
    QList<std::pair<QString, QString>> qualifiedColumnNames() const override;
    void DoReport(int mode, const QString& templateFile = QString()) override;
    // Runs after a refresh that should keep the current note in view.
    void refreshKeepingRow();
    void rowChanged();
    void loadDetail();
    void exportGrids();
    QVariant detailCellText(int col, const QVariant& value) const;
    void updateAttachmentCaption(const QString& voucherNo);

    int m_detailReads = 0;
    QString m_detailVoucherNo;
    QStyledItemDelegate* m_memoDelegate = nullptr;
};

class TFrmXsdgl : public TBaseVoucherGLForm {
    Q_OBJECT
public:
    explicit TFrmXsdgl(QWidget* parent = nullptr, bool openQueryWhenShowForm = true);

    TFrameCustomerFilter* FrameCustomerFilter1;
    TFrameDepartmentFilter* FrameDepartmentFilter1;
    QPushButton* btnInvoice;
    QAction* Action_Invoice;

    void btnInvoiceClick();
    void LanguageChanged() override;

protected:
    void BuildBaseSQL() override;
    void prepareShow() override;
    QVariant reportValue(const QString& name) const override;
    void LoadReportAliases(QStringList& aliases) override;
};

class TFrmGetXsdgl : public TFrmXsdgl {
    Q_OBJECT
public:
    explicit TFrmGetXsdgl(QWidget* parent = nullptr);
    QPushButton* BtnSelect;
    // The note chosen with Select; empty when none.
    QString pickedVoucherNo() const { return m_picked; }

private:
    QString m_picked;
};

// The note picker of the note window's Find: the number of the note chosen, empty when cancelled.
QString PickDeliveryNote(QWidget* parent);
