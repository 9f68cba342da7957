/*
 * Builds the customer and supplier lists, their picker variants and the record editor they share,
 * each switched by PartyKind through PartyOf. The list reads its rows according to the operator's
 * rights, masks fields the rights hide, and runs the editor for New (repeatedly, proposing a
 * number each time) and Edit, while Delete and Import go straight to the database; every change
 * sets bUpdate so closing the list, or the picker's caller, reloads the data module's customers or
 * suppliers. The editor fills a basic page, two grids and the attachments from LoadParty, and
 * accept hands input() to SaveParty together with a callback that stores the attachments under the
 * saved number, then puts focus and a tip on the box the check result names. Two replaceable
 * functions, one running the editor and one opening addresses, take the place of exec and the
 * desktop open whenever they are set. RegisterPartyPickers puts PickParty behind the selector
 * boxes of both dictionaries.
 */
#include "masterdata/party_forms.h"

#include "attachments_ui/frame_attachs.h"
#include "core/help_topics.h"
#include "core/code_numbering.h"
#include "core/data_module.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "masterdata/numbering_options_dialogs.h"
#include "sheets_ui/grid_export.h"
#include "sheets_ui/grid_import.h"
#include "sheets_ui/import_wizard.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"
#include "users/balloon_tip.h"
#include "vouchers/frame_selector.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

std::function<int(TFrmPartyInput&)>& editorHook()
{
    // A function-local static starts out empty, and runEditor then falls back to exec.
    static std::function<int(TFrmPartyInput&)> hook;
    return hook;
}

std::function<bool(const QString&)>& addressOpener()
{
    // By default addresses are handed to the desktop through QDesktopServices.
    static std::function<bool(const QString&)> opener = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    return opener;
}

bool openAddress(const QString& url)
{
    return addressOpener()(url);
}

AttachmentOwner attachmentOwner(PartyKind kind, const QString& number)
{
    // Any kind other than Customer is treated as a supplier.
    return kind == PartyKind::Customer ? CustomerAttachments(number) : SupplierAttachments(number);
}

}  // namespace

void SetPartyAddressOpener(std::function<bool(const QString& url)> opener)
{
    // openAddress calls the opener without checking it, so the function set here must be callable.
    addressOpener() = std::move(opener);
}

void SetPartyEditorHook(std::function<int(TFrmPartyInput&)> hook)
{
    // Setting an empty hook brings back the modal exec in runEditor.
    editorHook() = std::move(hook);
}

// ---------------------------------------------------------------- the list

TFrmPartyList::TFrmPartyList(PartyKind kind, bool picker, QWidget* parent)
    : TBasicDataFLInputForm(kind == PartyKind::Customer ? ClassListKind::Customers : ClassListKind::Suppliers, parent),
      m_kind(kind), m_picker(picker), m_rights(PartyRightsOf(kind, CurrentUser()))
{
    const bool customer = kind == PartyKind::Customer;
    setWindowTitle(customer ? QStringLiteral("客户信息") : QStringLiteral("供应商信息"));
    setProperty("helpContext", customer ? help_context::Customers : help_context::Suppliers);
    atTable = PartyOf(kind).attachmentTable;
    setRowStatements(PartyRowStatements(kind, m_rights));
    setGridEditAllowed(m_rights.edit);
    maskFields(PartyMaskedFields(kind, m_rights), QStringLiteral("***"));
    // The key, the owner and the registration date cannot be changed in the grid itself; the
    // editor is where they are set.
    Query1->addReadOnlyFields({PartyOf(kind).key, QStringLiteral("Owner"), QStringLiteral("RegistDate")});
    // The picker gets a test that is true only while the current row carries a number.
    if (picker)
        makePicker([this] { return !currentNumber().isEmpty(); });
}

QString TFrmPartyList::currentNumber() const
{
    const int row = DBGrid1->GetRow();
    // Empty both when the query is closed and when no row is current, so callers test for
    // emptiness only.
    if (!isQueryOpen() || row < 0)
        return QString();
    return Query1->rowValues(row).value(PartyOf(m_kind).key).toString();
}

bool TFrmPartyList::locateNumber(const QString& number)
{
    const QString key = PartyOf(m_kind).key;
    for (int row = 0; row < Query1->rowCount(); ++row) {
        // Numbers match without regard to case and the first match wins; only rows the model
        // already holds are searched.
        if (Query1->rowValues(row).value(key).toString().compare(number, Qt::CaseInsensitive) == 0) {
            DBGrid1->setCurrentIndex(Query1->index(row, 0));
            return true;
        }
    }
    return false;
}

void TFrmPartyList::BuildBaseSQL()
{
    setListStatement(PartyListStatement(connection(), m_kind, m_rights));
}

bool TFrmPartyList::refuseWithoutRight()
{
    // Shows the no-right message and returns true, so each caller just returns.
    if (m_rights.edit)
        return false;
    ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
    return true;
}

bool TFrmPartyList::runEditor(const QString& number, const QString& proposedNumber)
{
    std::unique_ptr<TFrmPartyInput> editor;
    if (m_kind == PartyKind::Customer)
        editor = std::make_unique<TFrmCustomerInput>(m_rights, number, proposedNumber, selectedCode(), this);
    else
        editor = std::make_unique<TFrmGfdwInput>(m_rights, number, proposedNumber, selectedCode(), this);
    // The unique_ptr owns the editor; deleting itself on close as well would destroy it twice.
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    // An existing record that could not be loaded has usually vanished from the database, so the
    // list is refreshed to drop the stale row.
    if (!editor->loaded()) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("ListRowGone")), this);
        RefreshSearch();
        return false;
    }
    // When a hook is set it runs the editor and its return value is taken as the dialog result.
    const int result = editorHook() ? editorHook()(*editor) : editor->exec();
    if (result != QDialog::Accepted)
        return false;
    bUpdate = true;
    RefreshSearch();
    // After saving, the list is read again and the saved number (possibly changed in the editor)
    // becomes the current row.
    locateNumber(editor->savedNumber());
    return true;
}

void TFrmPartyList::NewRecord()
{
    // A new record needs a selected region, since the editor opens with that region chosen.
    if (refuseWithoutRight() || selectedCode().isEmpty())
        return;
    // New runs the editor again after each saved record, as forms are typed one after another.
    for (;;) {
        // The successor rule continues the list's last row: rows not read yet are read first.
        const bool customer = m_kind == PartyKind::Customer;
        // Only the successor rule depends on the list's last row; the other rules propose without
        // reading the whole list.
        const bool successor = customer ? Options().AutoCustomerNO && Options().AutoCustomerNOMode == codes::PartnerSuccessor
                                        : Options().AutoSupplierNO && Options().AutoSupplierNOMode == codes::PartnerSuccessor;
        if (successor && Query1->canFetchMore(QModelIndex()))
            fetchRemainingRows();
        const int rows = Query1->rowCount();
        // Example: with rows up to number 000123 the last key is passed as "000123"; an empty list
        // passes an empty string.
        const QString last = rows > 0 ? Query1->rowValues(rows - 1).value(PartyOf(m_kind).key).toString() : QString();
        QString error;
        const QString proposed = m_kind == PartyKind::Customer ? codes::ProposeCustomerNo(*DM(), Options(), last, &error)
                                                               : codes::ProposeSupplierNo(*DM(), Options(), last, &error);
        // The loop ends only when the editor is cancelled or refused, each save being followed by
        // a fresh proposal for the next record.
        if (!runEditor(QString(), proposed))
            return;
    }
}

bool TFrmPartyList::FormCloseQuery()
{
    if (!TBasicDataFLInputForm::FormCloseQuery())
        return false;
    // A picker leaves the reload to PickParty, which reloads after the choice whether or not one
    // was made.
    if (bUpdate && !m_picker && DM()) {  // a picker's caller reloads after the choice
        if (m_kind == PartyKind::Customer)
            DM()->LoadCustomer(true);
        else
            DM()->LoadSupplier(true);
    }
    return true;
}

void TFrmPartyList::EditRecord()
{
    // The editor shows every detail: without the read right the list's masks would be for nothing.
    if (!m_rights.read) {
        // Edit needs the read right even when the grid shows the row, because the editor shows
        // unmasked values.
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), this);
        return;
    }
    const QString number = currentNumber();
    if (number.isEmpty())
        return;
    runEditor(number, QString());
}

void TFrmPartyList::DeleteRecord()
{
    if (refuseWithoutRight())
        return;
    const QString number = currentNumber();
    if (number.isEmpty())
        return;
    // The question returns true only for a yes, so No leaves the record untouched.
    if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    QString error;
    // On refusal (for example a record still in use) the reason is shown and the list is left as
    // it was.
    if (!DeleteParty(connection(), m_kind, number, m_rights, &error)) {
        ui::Message(MessageKind::Information, InformationTitle(), error, this);
        return;
    }
    bUpdate = true;
    RefreshSearch();
}

void TFrmPartyList::ImportRecords()
{
    if (refuseWithoutRight())
        return;
    const QString region = selectedCode();
    if (region.isEmpty())
        return;
    const PartyParams& p = PartyOf(m_kind);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Every imported row is given the selected region, this moment as registration time and the
    // signed-in operator as owner; the list is refreshed only when the import reports success.
    if (ImportFromSpreadsheet(p.table, DBGrid1,
                              {{QStringLiteral("RegionalCode"), region},
                               {QStringLiteral("RegistDate"), now},
                               {QStringLiteral("Owner"), CurrentUser().UserName}},
                              {p.key}, {QStringLiteral("RegionalCode"), QStringLiteral("RegistDate"), QStringLiteral("Owner")},
                              this)) {
        bUpdate = true;
        RefreshSearch();
    }
}

bool TFrmPartyList::eventFilter(QObject* watched, QEvent* event)
{
    // Only a picker whose grid is not in edit mode turns Return or Enter into a choice; otherwise
    // the key goes on to the base filter.
    if (m_picker && watched == DBGrid1 && event->type() == QEvent::KeyPress && !Query1->editable()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Action_Select->trigger();
            // Returning true swallows the key so the grid does not also move to the next row.
            return true;
        }
    }
    return TBasicDataFLInputForm::eventFilter(watched, event);
}

TFrmCustomer::TFrmCustomer(QWidget* parent, bool picker) : TFrmPartyList(PartyKind::Customer, picker, parent) {}
TFrmGfdw::TFrmGfdw(QWidget* parent, bool picker) : TFrmPartyList(PartyKind::Supplier, picker, parent) {}
TFrmGetCustomer::TFrmGetCustomer(QWidget* parent) : TFrmCustomer(parent, true)
{
    setWindowTitle(QStringLiteral("请选择客户"));
}
TFrmGetGfdw::TFrmGetGfdw(QWidget* parent) : TFrmGfdw(parent, true)
{
    setWindowTitle(QStringLiteral("请选择供应商"));
}

// ---------------------------------------------------------------- the editor

namespace {

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setBuddy(buddy);
    return l;
}

QToolButton* moreButton(QWidget* parent, const char* name, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    b->setToolTip(hint);
    return b;
}

}  // namespace

TFrmPartyInput::TFrmPartyInput(PartyKind kind, const PartyRights& rights, const QString& number,
                               const QString& proposedNumber, const QString& regionCode, QWidget* parent)
    : TBaseModalInputForm(parent), m_kind(kind), m_rights(rights), m_originalNumber(number)
{
    const bool customer = kind == PartyKind::Customer;
    // zj is used for a new record (empty number) and xg for an existing one, and the same choice
    // is made again in FormShow.
    setWindowTitle((customer ? QStringLiteral("客户信息") : QStringLiteral("供应商信息")) + QStringLiteral(" - ")
                   + TextByKey(number.isEmpty() ? QStringLiteral("zj") : QStringLiteral("xg")));
    setProperty("helpContext", customer ? help_context::Customers : help_context::Suppliers);
    auto* layout = new QVBoxLayout(m_clientPanel);
    layout->setContentsMargins(4, 4, 4, 4);
    PageControl1 = new QTabWidget(m_clientPanel);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
    PageControl1->addTab(basicPage(), QStringLiteral("基本信息"));
    m_contactPage = gridPage("TabContact", &sgContact, QStringLiteral("contactcolumn"),
                             {QStringLiteral("联系人"), QStringLiteral("手机"), QStringLiteral("电话"), QStringLiteral("传真"),
                              QStringLiteral("地址"), QStringLiteral("邮编"), QStringLiteral("QQ/Skype"), QStringLiteral("电子邮件")});
    PageControl1->addTab(m_contactPage, QStringLiteral("其他联系人"));
    m_accountPage = gridPage("TabAccount", &sgAccount, QStringLiteral("accountcolumn"),
                             {QStringLiteral("开户行"), QStringLiteral("帐号"), QStringLiteral("户名")});
    PageControl1->addTab(m_accountPage, QStringLiteral("其它银行帐户"));
    auto* attachments = new QWidget(PageControl1);
    attachments->setObjectName(QStringLiteral("TabAttachment"));
    auto* attachLayout = new QVBoxLayout(attachments);
    FrameAttachs1 = new TFrameAttachs(attachments);
    // Without the edit right attachments can be viewed but not changed.
    FrameAttachs1->setReadOnly(!rights.edit);
    attachLayout->addWidget(FrameAttachs1);
    PageControl1->addTab(attachments, QStringLiteral("附件"));

    chkBlock = new QCheckBox(QStringLiteral("冻结"), m_clientPanel);
    chkBlock->setObjectName(QStringLiteral("chkBlock"));
    chkBlock->setToolTip(customer ? QStringLiteral("被冻结的客户将无法发生业务") : QStringLiteral("被冻结的供应商将无法发生业务"));
    layout->addWidget(chkBlock);

    // OK is disabled without the edit right; accept checks the right again.
    m_okButton->setEnabled(rights.edit);

    // The regions (all but the root) and the operators.
    QStringList names;
    // Without a data module the region and operator lists stay empty and the number has no length
    // limit.
    if (DM()) {
        if (customer)
            DM()->InitCustomerCategory(names, m_regionCodes);
        else
            DM()->InitSupplierCategory(names, m_regionCodes);
        QStringList operators;
        DM()->GetFieldValueList(operators, QStringLiteral("user"), QStringLiteral("UserName"));
        cboOwner->addItems(operators);
        // The number cannot be longer than its column.
        if (const int width = DM()->GetFieldLength(PartyOf(kind).table, PartyOf(kind).key); width > 0)
            EdtNO->setMaxLength(width);
    }
    cboCategory->addItems(names);

    PartyData data;
    QString region = regionCode;
    // A new record starts with the proposed number, the signed-in operator as owner (added to the
    // list when missing) and the current date and time.
    if (number.isEmpty()) {
        EdtNO->setText(proposedNumber);
        if (cboOwner->findText(CurrentUser().UserName) < 0)
            cboOwner->addItem(CurrentUser().UserName);
        cboOwner->setCurrentText(CurrentUser().UserName);
        const QDateTime now = QDateTime::currentDateTime();
        dtpDate->setDate(now.date());
        dtpTime->setTime(now.time());
    } else {
        // m_loaded stays false when there is no data module or the load fails; the boxes are then
        // filled from an empty record.
        m_loaded = DM() && LoadParty(DM()->dmglobal, kind, number, rights, &data);
        m_loadedVersion = data.loadedVersion;
        const ListRowValues& r = data.record;
        auto text = [&r](const char* column) { return r.value(QLatin1String(column)).toString(); };
        EdtNO->setText(number);
        EdtName->setText(text("CropName"));
        EdtAddress->setText(text("Address"));
        EdtZIPCode->setText(text("ZIPCode"));
        EdtTel->setText(text("Tel"));
        EdtFax->setText(text("Fax"));
        EdtTaxNo->setText(text("TaxNo"));
        EdtBankOfDeposit->setText(text("BankOfDeposit"));
        EdtAccountNO->setText(text("AccountNO"));
        EdtContact->setText(text("Contact"));
        EdtContact_Tel->setText(text("Contact_Tel"));
        EdtEmail->setText(text("Email"));
        EdtQQ->setText(text("QQ"));
        EdtWeb->setText(text("web"));
        EdtMemo->setText(text("Memo"));
        // An operator deleted meanwhile stays the registering operator until someone else is chosen.
        if (cboOwner->findText(text("Owner")) < 0)
            cboOwner->addItem(text("Owner"));
        cboOwner->setCurrentText(text("Owner"));
        // Only the text "1" marks the record as blocked; any other value leaves it unblocked.
        chkBlock->setChecked(text("Block") == QLatin1String("1"));
        const QDateTime registered = r.value(QStringLiteral("RegistDate")).toDateTime();
        // A missing or invalid registration time shows the current time instead.
        const QDateTime shown = registered.isValid() ? registered : QDateTime::currentDateTime();
        dtpDate->setDate(shown.date());
        dtpTime->setTime(shown.time());
        // For an existing record its own region replaces the region of the list's selection.
        region = text("RegionalCode");
        // Attachments are listed only for a record that was really loaded.
        if (m_loaded)
            FrameAttachs1->GetAttachmentList(attachmentOwner(kind, number));
    }
    // For a new record the saved number stays empty until accept succeeds.
    m_savedNumber = number;
    // A region missing from the list gives index −1 and an empty combo; the property keeps the
    // code so input() can still write it back unchanged.
    cboCategory->setCurrentIndex(int(m_regionCodes.indexOf(region)));
    cboCategory->setProperty("regionCode", region);
    // A new record has no rows, so both grids are left with the title row and one empty row.
    fillGrid(sgContact, data.contacts);
    fillGrid(sgAccount, data.accounts);
    updateTabCounts();
    PageControl1->setCurrentIndex(0);
    // Translated at the first show, under the section of the concrete editor's class.
}

void TFrmPartyInput::FormShow()
{
    // The translated caption gets the editing mode again; the tabs their row counts.
    const QString suffix = QStringLiteral(" - ") + TextByKey(m_originalNumber.isEmpty() ? QStringLiteral("zj") : QStringLiteral("xg"));
    // The suffix is added only when it is missing, so showing the editor again does not append it
    // twice.
    if (!windowTitle().endsWith(suffix))
        setWindowTitle(windowTitle() + suffix);
    updateTabCounts();
}

QWidget* TFrmPartyInput::basicPage()
{
    const bool customer = m_kind == PartyKind::Customer;
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabBasic"));
    auto* grid = new QGridLayout(page);
    EdtNO = lineEdit(page, "EdtNO");
    EdtName = lineEdit(page, "EdtName");
    EdtAddress = lineEdit(page, "EdtAddress");
    EdtZIPCode = lineEdit(page, "EdtZIPCode");
    EdtTel = lineEdit(page, "EdtTel");
    EdtFax = lineEdit(page, "EdtFax");
    EdtTaxNo = lineEdit(page, "EdtTaxNo");
    EdtBankOfDeposit = lineEdit(page, "EdtBankOfDeposit");
    EdtAccountNO = lineEdit(page, "EdtAccountNO");
    EdtContact = lineEdit(page, "EdtContact");
    EdtContact_Tel = lineEdit(page, "EdtContact_Tel");
    EdtEmail = lineEdit(page, "EdtEmail");
    EdtQQ = lineEdit(page, "EdtQQ");
    EdtWeb = lineEdit(page, "EdtWeb");
    EdtMemo = lineEdit(page, "EdtMemo");
    cboCategory = new QComboBox(page);
    cboCategory->setObjectName(customer ? QStringLiteral("cboCustomerCategory") : QStringLiteral("cboSupplierCategory"));
    cboOwner = new QComboBox(page);
    cboOwner->setObjectName(QStringLiteral("cboOwner"));
    cboOwner->setEditable(false);
    dtpDate = new QDateEdit(page);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpTime = new QTimeEdit(page);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    btnMoreAutoNO = moreButton(page, customer ? "btnMoreAutoCustomerNO" : "btnMoreAutoSupplierNO", QStringLiteral("编号规则"));
    btnEmail = moreButton(page, "btnEmail", QStringLiteral("发送电子邮件"));
    btnWeb = moreButton(page, "btnWeb", QStringLiteral("打开网站"));

    // Puts an edit and its "..." button side by side in a box that takes the edit's place in the
    // grid.
    auto withButton = [page](QWidget* edit, QToolButton* button) {
        auto* box = new QWidget(page);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(edit, 1);
        h->addWidget(button);
        return box;
    };
    // Two columns of captioned boxes.
    const struct {
        const char* name;
        QString text;
        QWidget* editor;
        QWidget* shown;
    } fields[] = {
        {"LabelNO", customer ? QStringLiteral("*客户编号") : QStringLiteral("*供方编号"), EdtNO, withButton(EdtNO, btnMoreAutoNO)},
        {"LabelName", customer ? QStringLiteral("*名称") : QStringLiteral("*单位名"), EdtName, EdtName},
        {"LabelContact", QStringLiteral("首要联系人"), EdtContact, EdtContact},
        {"LabelContact_Tel", QStringLiteral("手机"), EdtContact_Tel, EdtContact_Tel},
        {"LabelTel", QStringLiteral("电话"), EdtTel, EdtTel},
        {"LabelFax", QStringLiteral("传真"), EdtFax, EdtFax},
        {"LabelAddress", QStringLiteral("详细地址"), EdtAddress, EdtAddress},
        {"LabelZIPCode", QStringLiteral("邮编"), EdtZIPCode, EdtZIPCode},
        {"LabelQQ", QStringLiteral("QQ/Skype"), EdtQQ, EdtQQ},
        {"LabelEmail", QStringLiteral("电子邮件"), EdtEmail, withButton(EdtEmail, btnEmail)},
        {"LabelBankOfDeposit", QStringLiteral("开户行"), EdtBankOfDeposit, EdtBankOfDeposit},
        {"LabelAccountNO", QStringLiteral("帐号"), EdtAccountNO, EdtAccountNO},
        {"LabelTaxNo", QStringLiteral("税号"), EdtTaxNo, EdtTaxNo},
        {"LabelWeb", QStringLiteral("官方网站"), EdtWeb, withButton(EdtWeb, btnWeb)},
        {"LabelCategory", QStringLiteral("地区"), cboCategory, cboCategory},
        {"LabelMemo", QStringLiteral("备注"), EdtMemo, EdtMemo},
        {"LabelOwner", QStringLiteral("登记人"), cboOwner, cboOwner},
        {"LabelDate", QStringLiteral("登记日期"), dtpDate, dtpDate},
    };
    // Two boxes a row; the address and the web site, which run long, get a row of their own.
    int row = 0, col = 0;
    // Example of the placement: the first six fields fill rows 0 to 2 two a row, the address gets
    // row 3, the web site row 7, and the date lands at row 9, column 2, leaving col at 0 and row
    // at 10.
    for (const auto& f : fields) {
        const bool wide = f.editor == EdtAddress || f.editor == EdtWeb;
        // A wide field that would start in the right half moves to the start of the next row.
        if (wide && col != 0) {
            ++row;
            col = 0;
        }
        grid->addWidget(label(page, f.name, f.text, f.editor), row, col);
        // A wide field spans the three columns after its label, the whole of the row.
        grid->addWidget(f.shown, row, col + 1, 1, wide ? 3 : 1);
        if (auto* edit = qobject_cast<QLineEdit*>(f.editor))
            edit->setMinimumWidth(wide ? 460 : 200);
        col += wide ? 4 : 2;
        if (col >= 4) {
            ++row;
            col = 0;
        }
    }
    // When the last field closed its row (col back at 0), the time goes back up to that row,
    // beside the date in column 4.
    grid->addWidget(dtpTime, col == 0 ? row - 1 : row, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // The empty row below the fields takes up spare height so the fields stay at the top.
    grid->setRowStretch(row + 1, 1);

    // Leading and trailing spaces are removed as soon as the number box is left.
    connect(EdtNO, &QLineEdit::editingFinished, this, [this] { EdtNO->setText(EdtNO->text().trimmed()); });
    connect(btnEmail, &QToolButton::clicked, this, [this] { openMail(); });
    connect(btnWeb, &QToolButton::clicked, this, [this] { openWeb(); });
    // The numbering dialog changes the options for later proposals only; the number already in the
    // box is not changed.
    connect(btnMoreAutoNO, &QToolButton::clicked, this, [this] {
        if (m_kind == PartyKind::Customer)
            ChooseCustomerNumbering(this);
        else
            ChooseSupplierNumbering(this);
    });
    return page;
}

QWidget* TFrmPartyInput::gridPage(const char* name, TImpStringgrid** grid, const QString& key, const QStringList& fallback)
{
    auto* page = new QWidget(this);
    page->setObjectName(QString::fromLatin1(name));
    auto* v = new QVBoxLayout(page);
    auto* g = new TImpStringgrid(page);
    // The grid is named sgContact for the contact page and sgAccount for every other page name.
    g->setObjectName(name == QByteArrayView("TabContact") ? QStringLiteral("sgContact") : QStringLiteral("sgAccount"));
    g->setColCount(int(fallback.size()));
    // Two rows: the title row and one empty input row.
    g->setRowCount(2);
    // Column titles come from a comma-separated translated text; the fallback titles are used
    // unless it yields exactly one title a column.
    QStringList captions = ParseCommaText(TextByKey(key));
    // A translated title list of another length would put titles over the wrong columns.
    if (captions.size() != fallback.size())
        captions = fallback;
    g->InitGrid(captions, {}, {});
    *grid = g;
    v->addWidget(g, 1);
    auto* buttons = new QHBoxLayout;
    const struct {
        const char* suffix;
        QString text;
        std::function<void()> run;
    } actions[] = {
        {"Add", QStringLiteral("增加行"), [g] { g->AppendRow(); }},
        {"Delete", QStringLiteral("删除行"),
         [this, g] {
             // A grid never drops below its title row and one input row: with only two rows the
             // input row is cleared instead of deleted.
             if (g->rowCount() > 2)
                 g->DeleteCurrentRow();
             else
                 for (int c = 0; c < g->colCount(); ++c)
                     g->setCell(c, 1, QString());
             updateTabCounts();
         }},
        {"Import", QStringLiteral("导入"), [this, g] { ImportIntoGrid(g, this); updateTabCounts(); }},
        {"Export", QStringLiteral("导出"), [this, g] { ExportToSpreadsheet(g, this); }},
    };
    for (const auto& a : actions) {
        auto* b = new QPushButton(a.text, page);
        // The page name without its first three letters forms the button name, for example
        // "TabContact" and "Add" give "btnContactAdd".
        b->setObjectName(QStringLiteral("btn%1%2").arg(QString::fromLatin1(name).mid(3), QLatin1String(a.suffix)));
        // With auto-default off, focusing a grid button does not make it the button that Enter
        // presses in the dialog.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, a.run);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    v->addLayout(buttons);
    return page;
}

void TFrmPartyInput::fillGrid(TImpStringgrid* grid, const PartyGridRows& rows)
{
    // Row r of the data goes to grid row r + 1; a data row shorter than the grid yields empty
    // cells through value(c).
    grid->setRowCount(int(rows.size()) + 2);  // the title row and one empty row
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < grid->colCount(); ++c)
            grid->setCell(c, r + 1, rows[r].value(c));
}

PartyGridRows TFrmPartyInput::gridRows(const TImpStringgrid* grid) const
{
    PartyGridRows rows;
    // Every row below the title is returned, blank ones included, each with one string a column.
    for (int r = 1; r < grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid->colCount(); ++c)
            row.append(grid->cell(c, r));
        rows.append(row);
    }
    return rows;
}

void TFrmPartyInput::updateTabCounts()
{
    // A row counts when at least one of its cells holds more than spaces.
    auto count = [](const TImpStringgrid* g) {
        int n = 0;
        for (int r = 1; r < g->rowCount(); ++r)
            for (int c = 0; c < g->colCount(); ++c)
                if (!g->cell(c, r).trimmed().isEmpty()) {
                    ++n;
                    break;
                }
        return n;
    };
    const int contactTab = PageControl1->indexOf(m_contactPage), accountTab = PageControl1->indexOf(m_accountPage);
    // Drops an earlier count: "其他联系人(3)" becomes "其他联系人", which then becomes "其他联系人(4)"; a title
    // without a parenthesis is kept whole.
    auto base = [](const QString& text) { return text.left(text.indexOf(u'(') < 0 ? text.size() : text.indexOf(u'(')); };
    PageControl1->setTabText(contactTab, QStringLiteral("%1(%2)").arg(base(PageControl1->tabText(contactTab))).arg(count(sgContact)));
    PageControl1->setTabText(accountTab, QStringLiteral("%1(%2)").arg(base(PageControl1->tabText(accountTab))).arg(count(sgAccount)));
}

PartyData TFrmPartyInput::input() const
{
    PartyData d;
    const PartyParams& p = PartyOf(m_kind);
    auto put = [&d](const char* column, const QString& value) { d.record.insert(QLatin1String(column), value); };
    // Only the number is trimmed; the other boxes are stored exactly as typed.
    d.record.insert(p.key, EdtNO->text().trimmed());
    put("CropName", EdtName->text());
    put("Address", EdtAddress->text());
    put("ZIPCode", EdtZIPCode->text());
    put("Tel", EdtTel->text());
    put("Fax", EdtFax->text());
    put("TaxNo", EdtTaxNo->text());
    put("BankOfDeposit", EdtBankOfDeposit->text());
    put("AccountNO", EdtAccountNO->text());
    put("Contact", EdtContact->text());
    put("Contact_Tel", EdtContact_Tel->text());
    put("Email", EdtEmail->text());
    put("QQ", EdtQQ->text());
    put("web", EdtWeb->text());
    put("Memo", EdtMemo->text());
    put("Owner", cboOwner->currentText());
    put("Block", chkBlock->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    const int region = cboCategory->currentIndex();
    // With no region chosen in the combo, the code kept in the property is written, so an unknown
    // region survives the save.
    put("RegionalCode", region >= 0 ? m_regionCodes.value(region) : cboCategory->property("regionCode").toString());
    // Date and time are joined into one registration timestamp.
    d.record.insert(QStringLiteral("RegistDate"), QDateTime(dtpDate->date(), dtpTime->time()));
    d.contacts = gridRows(sgContact);
    d.accounts = gridRows(sgAccount);
    // The version read at load time goes back with the input to SaveParty.
    d.loadedVersion = m_loadedVersion;
    return d;
}

void TFrmPartyInput::accept()
{
    // Without the edit right or a data module OK does nothing and the editor stays open.
    if (!m_rights.edit || !DM())
        return;
    // The added files are stored under the saved number in the record's own transaction.
    const PartySaveResult result =
        SaveParty(DM()->dmglobal, m_kind, input(), m_originalNumber, m_rights, [this](const QString& number, QString* error) {
            return FrameAttachs1->SaveAttachmentList(attachmentOwner(m_kind, number), error);
        });
    // The attachment frame is told whether the whole save went through.
    FrameAttachs1->FinishSave(result.ok());
    switch (result.check) {
    case PartyCheck::Ok:
        // The number saved is the trimmed box text, which runEditor then locates in the list.
        m_savedNumber = EdtNO->text().trimmed();
        TBaseModalInputForm::accept();
        return;
    // A missing or duplicate number brings the basic page to the front and puts the message beside
    // the number box.
    case PartyCheck::NumberEmpty:
    case PartyCheck::NumberExists:
        PageControl1->setCurrentIndex(0);
        EdtNO->setFocus();
        ShowBalloonTip(EdtNO, InformationTitle(), result.message, MessageKind::Information);
        return;
    case PartyCheck::NameEmpty:
        PageControl1->setCurrentIndex(0);
        EdtName->setFocus();
        ShowBalloonTip(EdtName, InformationTitle(), result.message, MessageKind::Information);
        return;
    case PartyCheck::ChangedMeanwhile:
    case PartyCheck::Failed:
        // The input stays in the editor to be saved again (or noted, when another workstation
        // changed the record meanwhile).
        ui::Message(MessageKind::Error, ErrorTitle(), result.message, this);
        return;
    }
}

bool TFrmPartyInput::openWeb()
{
    QString url;
    // An address that SafeWebAddress does not accept is not opened; the typed text is quoted in
    // the message.
    if (!SafeWebAddress(EdtWeb->text(), &url)) {
        ui::Message(MessageKind::Information, InformationTitle(),
                    FormatText(TextByKey(QStringLiteral("UnsafeAddress")), {EdtWeb->text()}), this);
        return false;
    }
    return openAddress(url);
}

bool TFrmPartyInput::openMail()
{
    QString url;
    // Mail addresses are checked the same way before anything is opened.
    if (!SafeMailAddress(EdtEmail->text(), &url)) {
        ui::Message(MessageKind::Information, InformationTitle(),
                    FormatText(TextByKey(QStringLiteral("UnsafeAddress")), {EdtEmail->text()}), this);
        return false;
    }
    return openAddress(url);
}

TFrmCustomerInput::TFrmCustomerInput(const PartyRights& rights, const QString& number, const QString& proposed,
                                     const QString& region, QWidget* parent)
    : TFrmPartyInput(PartyKind::Customer, rights, number, proposed, region, parent)
{
}
TFrmGfdwInput::TFrmGfdwInput(const PartyRights& rights, const QString& number, const QString& proposed,
                             const QString& region, QWidget* parent)
    : TFrmPartyInput(PartyKind::Supplier, rights, number, proposed, region, parent)
{
}

// ---------------------------------------------------------------- pickers

bool PickParty(PartyKind kind, QWidget* parent, QString* number, bool* changed)
{
    std::unique_ptr<TFrmPartyList> picker;
    if (kind == PartyKind::Customer)
        picker = std::make_unique<TFrmGetCustomer>(parent);
    else
        picker = std::make_unique<TFrmGetGfdw>(parent);
    // The unique_ptr owns the picker, so it must not delete itself on close.
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool chosen = picker->execAsWindow() == QDialog::Accepted;
    // The number is written only for a choice; on cancel *number keeps its earlier value.
    if (chosen && number)
        *number = picker->currentNumber();
    // Picker lists skip the reload in FormCloseQuery, so it is done here, after the choice and
    // also after a cancel.
    if (picker->bUpdate && DM()) {
        if (kind == PartyKind::Customer)
            DM()->LoadCustomer(true);
        else
            DM()->LoadSupplier(true);
    }
    if (changed)
        *changed = picker->bUpdate;
    return chosen;
}

void RegisterPartyPickers()
{
    for (const auto& [dictionary, kind] :
         {std::pair{Dictionary::Customer, PartyKind::Customer}, std::pair{Dictionary::Supplier, PartyKind::Supplier}}) {
        const bool customer = kind == PartyKind::Customer;
        TFrameSelector::SetPicker(dictionary, [kind, customer](QLineEdit* box) {
            QString number;
            bool changed = false;
            // The box's window becomes the picker's parent; with no box the picker opens without a
            // parent and nothing is written.
            if (PickParty(kind, box ? box->window() : nullptr, &number, &changed) && box) {
                QString name;
                // A number the data module knows is shown as "number - name"; otherwise the number
                // alone is written.
                if (DM() && (customer ? DM()->IsValidCustomer(number, &name) : DM()->IsValidSupplier(number, &name)))
                    box->setText(number + QStringLiteral(" - ") + name);
                else
                    box->setText(number);
            }
            // Reports whether the list was changed, whether or not a row was chosen, so the
            // selector can refresh its own data.
            return changed;
        });
    }
}
