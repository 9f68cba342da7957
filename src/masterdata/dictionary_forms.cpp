/*
 * Provides one list window class for every one-column dictionary, driven by a DictionaryKind whose
 * statements, column, table and cache come from DictionaryListOf and DictionaryRowStatements. The
 * per-dictionary subclasses only set a caption, with tax rates changing how zero is shown and
 * invoice types hiding the print buttons; the pickers pass picker=true and a title. New and Edit
 * go through askAndWrite, which writes with WriteDictionaryValue and sets bUpdate. When bUpdate is
 * set, closing a list window or finishing PickDictionaryValue reloads the data module's cache.
 * RegisterDictionaryPickers hands PickDictionaryValue to the value pickers and selector frames.
 */
#include "masterdata/dictionary_forms.h"

#include "core/help_topics.h"
#include "core/number_text.h"
#include "core/data_module.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists/list_display.h"
#include "lists_ui/list_model.h"
#include "sheets_ui/import_wizard.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"
#include "vouchers/frame_selector.h"
#include "vouchers/value_pickers.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

TFrmDictionary::TFrmDictionary(DictionaryKind kind, bool picker, const QString& caption, QWidget* parent)
    : TBasicDataInputForm(parent), m_kind(kind), m_picker(picker), m_caption(caption)
{
    setWindowTitle(caption);
    setRowStatements(DictionaryRowStatements(kind));
    setProperty("helpContext", help_context::Dictionaries);
    // The dictionaries have no right of their own: every operator keeps them (as the selectors
    // that offer their values let every operator add one).
    setGridEditAllowed(true);
    // The predicate given to makePicker reports whether the current row has a value.
    if (picker)
        makePicker([this] { return !currentValue().isEmpty(); });
}

QString TFrmDictionary::currentValue() const
{
    // The value is read by the dictionary's column name from the row values; it is empty when the
    // query is closed or there is no row.
    const int row = DBGrid1->GetRow();
    if (!isQueryOpen() || row < 0)
        return QString();
    return Query1->rowValues(row).value(DictionaryListOf(m_kind).column).toString();
}

QString TFrmDictionary::promptTitle() const
{
    // The list window's section, also for its picker.
    QString section = Section();
    // A picker reads the section of its list class: for TFrmGetJldw the superclass is TFrmJldw,
    // giving "FrmJldw". m_caption is the fallback when that section has no Caption.
    if (m_picker)
        section = QString::fromLatin1(metaObject()->superClass()->className()).mid(1);
    return FormValue(section, QStringLiteral("Caption"), m_caption);
}

void TFrmDictionary::BuildBaseSQL()
{
    setListStatement(DictionaryListStatement(m_kind));
}

void TFrmDictionary::FormShow()
{
    TBasicDataInputForm::FormShow();
    // The list is searched after the base show has finished.
    RefreshSearch();
}

void TFrmDictionary::askAndWrite(const QString& oldValue)
{
    const QString title = promptTitle();
    const QString prompt = FormatText(TextByKey(QStringLiteral("plseinput")), {title});
    // value keeps the text last typed, so a retried prompt shows the rejected entry; an empty
    // oldValue means a new value.
    QString value = oldValue;
    const bool numeric = DictionaryListOf(m_kind).numeric;
    // A value that cannot be written is shown again with the message, so the operator corrects it.
    for (;;) {
        if (!InputQueryBox(title, prompt, &value, numeric))
            return;
        QString error;
        if (WriteDictionaryValue(connection(), m_kind, oldValue, value, &error))
            break;
        ui::Message(MessageKind::Information, InformationTitle(), error, this);
    }
    // The list is refreshed before the new row is looked up, so the written value is already in
    // the rows.
    bUpdate = true;
    RefreshSearch();
    // The new or changed value becomes the current row.
    QString written;
    // The row is found by the normalised value. Numbers compare as doubles, so "13" finds "13.00";
    // text compares with case ignored. If no row matches, the current row stays.
    NormaliseDictionaryValue(m_kind, value, &written);
    const QString column = DictionaryListOf(m_kind).column;
    for (int row = 0; row < Query1->rowCount(); ++row) {
        const QString cell = Query1->rowValues(row).value(column).toString();
        const bool same = numeric ? cell.toDouble() == written.toDouble() : cell.compare(written, Qt::CaseInsensitive) == 0;
        if (same) {
            DBGrid1->setCurrentIndex(Query1->index(row, 0));
            break;
        }
    }
}

bool TFrmDictionary::FormCloseQuery()
{
    if (!TBasicDataInputForm::FormCloseQuery())
        return false;
    // The base class may refuse the close, and then nothing is reloaded.
    if (bUpdate && !m_picker) {  // a picker's caller reloads after the choice
        // Only kinds that have a cache are reloaded.
        if (const auto cache = DictionaryListOf(m_kind).cache; cache && DM())
            DM()->LoadDictionary(*cache, true);
    }
    return true;
}

void TFrmDictionary::NewRecord()
{
    askAndWrite(QString());
}

void TFrmDictionary::EditRecord()
{
    const QString value = currentValue();
    // Edit does nothing on an empty list.
    if (!value.isEmpty())
        askAndWrite(value);
}

void TFrmDictionary::DeleteRecord()
{
    const int before = Query1->rowCount();
    TBasicDataInputForm::DeleteRecord();
    // bUpdate is set only when the row count changed, so a cancelled delete leaves it as it was.
    if (Query1->rowCount() != before)
        bUpdate = true;
}

void TFrmDictionary::ImportRecords()
{
    const DictionaryListParams& p = DictionaryListOf(m_kind);
    // Imports into the dictionary's table; bUpdate and a refresh follow only when the import
    // succeeds.
    if (ImportFromSpreadsheet(p.table, DBGrid1, {}, {}, {}, this)) {
        bUpdate = true;
        RefreshSearch();
    }
}

bool TFrmDictionary::eventFilter(QObject* watched, QEvent* event)
{
    // Return in a picker's grid chooses.
    if (m_picker && watched == DBGrid1 && event->type() == QEvent::KeyPress && !Query1->editable()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is consumed only when the grid is not in edit mode; otherwise Return goes to
            // the editor.
            Action_Select->trigger();
            return true;
        }
    }
    return TBasicDataInputForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the classes

TFrmJldw::TFrmJldw(QWidget* parent, bool picker) : TFrmDictionary(DictionaryKind::Unit, picker, QStringLiteral("计量单位"), parent) {}
TFrmTaxRate::TFrmTaxRate(QWidget* parent, bool picker)
    : TFrmDictionary(DictionaryKind::TaxRate, picker, QStringLiteral("税率设置"), parent) {}

QString TFrmTaxRate::FloatFieldText(const QString& field, double value) const
{
    // Each row is a rate to choose: 0 is one of them and shows, where other lists leave a zero
    // empty.
    if (value == 0)
        return FormatFloat(0, DecimalsOfField(field));
    return TFrmDictionary::FloatFieldText(field, value);
}
TFrmFyfs::TFrmFyfs(QWidget* parent, bool picker)
    : TFrmDictionary(DictionaryKind::WayOfDispatch, picker, QStringLiteral("发运方式"), parent) {}
TFrmXsfs::TFrmXsfs(QWidget* parent, bool picker)
    : TFrmDictionary(DictionaryKind::WayOfSale, picker, QStringLiteral("销售方式"), parent) {}
TFrmCurrency::TFrmCurrency(QWidget* parent, bool picker)
    : TFrmDictionary(DictionaryKind::Currency, picker, QStringLiteral("币种"), parent) {}
TFrmInvoiceType::TFrmInvoiceType(QWidget* parent, bool picker)
    : TFrmDictionary(DictionaryKind::InvoiceType, picker, QStringLiteral("发票类型"), parent)
{
    // A list of type names has nothing to print.
    for (QPushButton* b : {BtnPrint, BtnPreview, BtnReportDesign})
        b->hide();
}

TFrmGetJldw::TFrmGetJldw(QWidget* parent) : TFrmJldw(parent, true) { setWindowTitle(QStringLiteral("请选择计量单位")); }
TFrmGetTaxRate::TFrmGetTaxRate(QWidget* parent) : TFrmTaxRate(parent, true) { setWindowTitle(QStringLiteral("选择税率")); }
TFrmGetFyfs::TFrmGetFyfs(QWidget* parent) : TFrmFyfs(parent, true) { setWindowTitle(QStringLiteral("选择发运方式")); }
TFrmGetxsfs::TFrmGetxsfs(QWidget* parent) : TFrmXsfs(parent, true) { setWindowTitle(QStringLiteral("请选择销售方式")); }
TFrmGetCurrency::TFrmGetCurrency(QWidget* parent) : TFrmCurrency(parent, true) { setWindowTitle(QStringLiteral("请选择币种")); }
TFrmGetInvoiceType::TFrmGetInvoiceType(QWidget* parent) : TFrmInvoiceType(parent, true)
{
    setWindowTitle(QStringLiteral("请选择发票类型"));
}

TFrmDictionary* CreateDictionaryList(DictionaryKind kind, QWidget* parent)
{
    // A kind outside the switch gives null.
    switch (kind) {
    case DictionaryKind::Unit: return new TFrmJldw(parent);
    case DictionaryKind::TaxRate: return new TFrmTaxRate(parent);
    case DictionaryKind::WayOfDispatch: return new TFrmFyfs(parent);
    case DictionaryKind::WayOfSale: return new TFrmXsfs(parent);
    case DictionaryKind::Currency: return new TFrmCurrency(parent);
    case DictionaryKind::InvoiceType: return new TFrmInvoiceType(parent);
    }
    return nullptr;
}

namespace {

TFrmDictionary* createPicker(DictionaryKind kind, QWidget* parent)
{
    switch (kind) {
    case DictionaryKind::Unit: return new TFrmGetJldw(parent);
    case DictionaryKind::TaxRate: return new TFrmGetTaxRate(parent);
    case DictionaryKind::WayOfDispatch: return new TFrmGetFyfs(parent);
    case DictionaryKind::WayOfSale: return new TFrmGetxsfs(parent);
    case DictionaryKind::Currency: return new TFrmGetCurrency(parent);
    case DictionaryKind::InvoiceType: return new TFrmGetInvoiceType(parent);
    }
    return nullptr;
}

}  // namespace

bool PickDictionaryValue(DictionaryKind kind, QWidget* parent, QString* value, bool* changed)
{
    std::unique_ptr<TFrmDictionary> picker(createPicker(kind, parent));
    // With WA_DeleteOnClose off, the picker survives its close so currentValue and bUpdate can
    // still be read; the unique_ptr deletes it.
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    const bool chosen = picker->execAsWindow() == QDialog::Accepted;
    if (chosen && value)
        *value = picker->currentValue();
    // The cache is reloaded even when the picker was cancelled, because values may have changed
    // before the cancel.
    if (picker->bUpdate) {
        if (const auto cache = DictionaryListOf(kind).cache; cache && DM())
            DM()->LoadDictionary(*cache, true);
    }
    if (changed)
        *changed = picker->bUpdate;
    return chosen;
}

void RegisterDictionaryPickers()
{
    // Five dictionaries go to the selector frames; invoice types are reached only through
    // SetValuePicker.
    const std::pair<Dictionary, DictionaryKind> pairs[] = {
        {Dictionary::Unit, DictionaryKind::Unit},           {Dictionary::TaxRate, DictionaryKind::TaxRate},
        {Dictionary::WayOfDispatch, DictionaryKind::WayOfDispatch}, {Dictionary::WayOfSale, DictionaryKind::WayOfSale},
        {Dictionary::Currency, DictionaryKind::Currency},
    };
    SetValuePicker(PickedValue::InvoiceType, [](QWidget* parent, QString* type, bool* changed) {
        return PickDictionaryValue(DictionaryKind::InvoiceType, parent, type, changed);
    });
    SetValuePicker(PickedValue::TaxRate, [](QWidget* parent, QString* rate, bool* changed) {
        return PickDictionaryValue(DictionaryKind::TaxRate, parent, rate, changed);
    });
    for (const auto& [dictionary, kind] : pairs) {
        TFrameSelector::SetPicker(dictionary, [kind](QLineEdit* box) {
            QString value;
            bool changed = false;
            // The box's text changes only when a value was chosen; the lambda returns whether the
            // dictionary changed, not whether a value was chosen.
            if (PickDictionaryValue(kind, box ? box->window() : nullptr, &value, &changed) && box) {
                box->setText(value);
            }
            return changed;
        });
    }
}
