/*
 * Feeds a note window's data to the report engine, and runs printing, preview and design of note
 * reports. VoucherReportSource copies the window's shown lines and totals, the stored header and
 * the parties into an Impl. The Impl answers variable lookups and backs three data sources: the
 * lines, one record per unit of quantity for labels, and an empty batch source. The display-name
 * lists map report names to translated captions and back. OutputVoucherReport picks a template,
 * refuses a second run on the same window, and wires CheckVoucherPrint and StampPrintDate into the
 * hooks that run before print, before export and after print.
 */
#include "vouchers/voucher_report.h"

#include "core/amount_in_words.h"
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/number_text.h"
#include "media/pictures.h"
#include "core/rec_user.h"
#include "core/report_files.h"
#include "core/settings.h"
#include "core/sql_text.h"
#include "core/texts.h"
#include "reports/template_setup_dialog.h"
#include "reports/report_designer.h"
#include "reports/report_template.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"
#include "vouchers/base_voucher_form.h"
#include "vouchers/voucher_storage.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Names of the three data sources as templates refer to them; input() compares them without regard
// to case.
const QString kLines = QStringLiteral("frxUserDataSet1");
const QString kByQuantity = QStringLiteral("frxUserDataSetByQTY");
const QString kByBatches = QStringLiteral("frxUserDataSetByBatchs");
// Text shown in place of any value the operator may not see.
const QString kMasked = QStringLiteral("***");
// The label data source never grows beyond this many records, whatever quantities a note holds.
constexpr int kMaxQuantityRecords = 100000;

// A function-local static, so the hook exists on first use. While it is empty, OutputVoucherReport
// uses the real dialogs.
VoucherReportOutputHook& outputHook()
{
    static VoucherReportOutputHook hook;
    return hook;
}

// ---- display names ----------------------------------------------------------------------------

// Groups of the display names, in the order of the language key "repaliasgroups".
enum Group { NoteGroup, CustomerGroup, SupplierGroup, ItemGroup, ItemSupplierGroup, OurCompanyGroup, LabelGroup };

// The parts of a customer, supplier or company record, in the order of "repaliasparty".
const char* const kPartyParts[] = {"No", "CropName", "Address", "Tel", "Fax", "ZIPCode", "TaxNo", "BankOfDeposit",
                                   "AccountNo", "Contact", "Contact_Tel", "QQSKYPE", "Email", "Memo"};
// Indices into kPartyParts: the code part, which each group names on its own, and the QQ part that
// some groups lack.
constexpr int kPartyNo = 0, kPartyQQ = 11;

// The note group's names, matched by position with the captions of the language key
// "repaliasnote".
const char* const kNoteNames[] = {"CustomerNo", "SupplierNo", "VoucherNO", "VoucherMemo", "Operator", "OperatDate",
                                  "KAName", "KeepingAccountDate", "InvoiceDate", "InvoiceType", "InvoiceNO",
                                  "InvoiceAmount", "InvoiceMemo", "reserved0", "reserved1", "reserved2", "reserved3",
                                  "reserved4", "SubTotalQty", "SubTotalNoTaxAmount", "SubTotalTaxAmount",
                                  "Goods_QTY_List"};
const char* const kItemNames[] = {"Classification", "Photograph", "PYCode", "GoodsMemo", "L", "W", "H", "BL", "BW",
                                  "BH"};
const char* const kSaleNames[] = {"ContractNO", "WagonNo", "Contact", "Contact_Tel", "DeliveryDate", "TaxRate",
                                  "Currency", "ExchangeRate", "Saler", "EmployeeName", "DeaprtmentName", "WayOfSale",
                                  "ShipType", "ArrivalsAddr", "A_Contact", "A_Address", "A_Mobile", "A_Tel",
                                  "A_EMail", "RMBDX", "NoTaxRMBDX"};
const char* const kQuantityNames[] = {"PartNumber", "Name", "description1", "description2", "description3",
                                      "ProducingArea", "L", "W", "H", "BL", "BW", "BH", "CSize", "BSize",
                                      "GrossWeight", "NetWeight", "Unit", "UnitPrice", "SellingPrice",
                                      "FCNoTaxAmount", "FCNoTaxTotalAmount", "Specification"};

// A missing or blank caption falls back to the internal name, so a short language list still
// yields an entry for every name.
QString listItem(const QStringList& list, int index, const char* fallback)
{
    const QString t = list.value(index).trimmed();
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
}

// The code part takes a per-group name such as C_CustomerNo. Every other part is the group prefix
// plus the part name, so C_ and Tel give C_Tel. The Note, Item and Label entries are empty, so
// only party groups give useful names.
QString partyName(Group group, int part)
{
    static const char* const prefixes[] = {"", "C_", "S_", "", "Item_", "OurCompany_", ""};
    static const char* const numbers[] = {"", "C_CustomerNo", "S_SupplierNo", "", "Item_SupplierNo", "", ""};
    if (part == kPartyNo)
        return QString::fromLatin1(numbers[group]);
    return QString::fromLatin1(prefixes[group]) + QLatin1String(kPartyParts[part]);
}

// The parties' parts each group has (the own company has no code, item suppliers no QQ).
bool groupHasPart(Group group, int part)
{
    // The own company lacks both the code and QQ parts, and item suppliers lack only QQ; every
    // other group has all fourteen.
    if (group == OurCompanyGroup)
        return part != kPartyNo && part != kPartyQQ;
    if (group == ItemSupplierGroup)
        return part != kPartyQQ;
    return true;
}

// Each entry reads name=group/caption, the form that the constructor and DesignerVariables split
// at the first '='.
void addAliases(QStringList& out, const QString& group, const QStringList& captions, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        out.append(QString::fromLatin1(names[i]) + u'=' + group + u'/' + listItem(captions, i, names[i]));
}

QStringList groupTexts()
{
    return ParseCommaText(TextByKey(QStringLiteral("repaliasgroups")));
}

QString groupText(const QStringList& groups, Group g)
{
    static const char* const fallback[] = {"Note", "Customer", "Supplier", "Item", "ItemSupplier", "OurCompany", "Label"};
    return listItem(groups, g, fallback[g]);
}

// ---- the window, copied -----------------------------------------------------------------------

// A number in a shown table's cell; 0 when the column is absent.
double numberIn(const ShownTable& table, const QString& field, int row)
{
    const int c = table.col(field);
    return c < 0 ? 0.0 : ParseNumberLenient(table.text(c, row));
}

// The text before the first " - ", as in "code - name"; the whole text when there is no separator.
QString keyOf(const QString& text)
{
    return text.section(QStringLiteral(" - "), 0, 0).trimmed();
}

// The part at index in a " - " separated text, trimmed; empty past the last part.
QString partOf(const QString& text, int index)
{
    return text.split(QStringLiteral(" - ")).value(index).trimmed();
}

// Anything but letters, digits, '-' and '_' becomes '_', so a part number can serve as a file
// name; an empty text gives "item".
QString safeBaseName(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += (c.isLetterOrNumber() || c == u'-' || c == u'_') ? c : u'_';
    return out.isEmpty() ? QStringLiteral("item") : out;
}

// Every hash key is lowered, so lookups ignore the case a template uses.
QString keyOfName(const QString& name)
{
    return name.trimmed().toLower();
}

}  // namespace

// ---- the data sources -------------------------------------------------------------------------

struct VoucherReportSource::Impl {
    ShownTable lines, totals;
    // Column of the part number in lines; the constructor sets it from the field name and falls
    // back to 1 when the field is absent.
    int partCol = 1;
    bool deliveryNote = false;
    QHash<QString, QVariant> sale;   // the delivery note's header variables: they come first
    QHash<QString, QVariant> named;  // header, customer, supplier, own company
    QHash<QString, QString> aliases, quantityAliases;  // lower-case display name → name
    QList<RecXSD> storedLines;
    bool hideSellingPrice = false, hidePrice = false;
    int current = 0;                                  // the main data source's current row
    // Per subtotal key, the running sum handed out at its previous evaluation; subtotal() returns
    // only the growth since then.
    QHash<QString, double> subtotalReturned;
    // A nullopt entry records an item that was not found, so that part number is not looked up
    // again.
    QHash<QString, std::optional<RecWZ>> items;       // by part number
    QHash<QString, RecSupplier> itemSuppliers;        // by supplier code
    // Set when buildQuantityRecords starts, so the label records are built at most once per
    // source.
    bool quantityBuilt = false;
    QList<std::pair<RecWZ, int>> quantityRecords;     // item, line row
    // Created on the first photograph request; the pictures written into it last as long as the
    // source.
    std::unique_ptr<QTemporaryDir> pictureDir;
    std::unique_ptr<reports::ReportData> linesData, quantityData, batchData;

    std::optional<QVariant> value(const QString& name, int row);
    std::optional<QVariant> quantityValue(const QString& name, int record);
    std::optional<QVariant> itemValue(const QString& key, int row);
    std::optional<QVariant> subtotal(const QString& key);
    std::optional<RecWZ> item(int row);
    void buildQuantityRecords();
    QVariant maskedIf(bool masked, const QVariant& v) const { return masked ? QVariant(kMasked) : v; }
    // A display name maps back to its internal name; any other name comes back trimmed, with its
    // case kept.
    QString canonical(const QString& name, const QHash<QString, QString>& table) const
    {
        return table.value(name.trimmed().toLower(), name.trimmed());
    }
};

namespace {

class LinesData : public reports::ReportData {
public:
    // Every field goes through Impl::value with the band's row, so a band field resolves in the
    // same order as a variable and also moves the current row.
    explicit LinesData(VoucherReportSource::Impl& d) : m_d(d) {}
    QString name() const override { return kLines; }
    int rowCount() const override { return int(m_d.lines.rows.size()); }
    bool hasField(const QString& name) const override { return m_d.lines.col(name) >= 0; }
    QVariant field(int row, const QString& name) const override { return m_d.value(name, row).value_or(QVariant()); }

private:
    VoucherReportSource::Impl& m_d;
};

class QuantityData : public reports::ReportData {
public:
    explicit QuantityData(VoucherReportSource::Impl& d) : m_d(d) {}
    QString name() const override { return kByQuantity; }
    int rowCount() const override
    {
        // Asking for the count builds the records first, so the engine sees the final number of
        // labels.
        m_d.buildQuantityRecords();
        return int(m_d.quantityRecords.size());
    }
    bool hasField(const QString& name) const override
    {
        // A display name is first turned into its internal name; only names in kQuantityNames are
        // claimed.
        const QString key = keyOfName(m_d.canonical(name, m_d.quantityAliases));
        for (const char* n : kQuantityNames)
            if (key == QLatin1String(n).toString().toLower())
                return true;
        return false;
    }
    QVariant field(int row, const QString& name) const override
    {
        return m_d.quantityValue(name, row).value_or(QVariant());
    }

private:
    VoucherReportSource::Impl& m_d;
};

}  // namespace

std::optional<RecWZ> VoucherReportSource::Impl::item(int row)
{
    // An empty part cell gives nullopt without a lookup. Each part number is looked up once, and a
    // hit or a miss is cached in items.
    const QString part = lines.text(partCol, row).trimmed();
    if (part.isEmpty())
        return std::nullopt;
    auto it = items.find(part);
    if (it == items.end()) {
        RecWZ wz;
        TDM* dm = DM();
        it = items.insert(part, dm && dm->IsValidPartNumber(part, &wz) ? std::optional<RecWZ>(wz) : std::nullopt);
    }
    return *it;
}

// Answers only the three subtotal keys, from the stored lines up to the current row. Each call
// returns the growth since the previous call for that key. With quantities summing to 30 at one
// evaluation and 55 at the next, the calls give 30 and then 25. The money keys are masked for
// operators who hide the selling price.
std::optional<QVariant> VoucherReportSource::Impl::subtotal(const QString& key)
{
    double RecXSD::*field = nullptr;
    bool money = false;
    if (key == QLatin1String("subtotalqty")) {
        field = &RecXSD::Quantity;
    } else if (key == QLatin1String("subtotalnotaxamount")) {
        field = &RecXSD::NoTaxAmount;
        money = true;
    } else if (key == QLatin1String("subtotaltaxamount")) {
        field = &RecXSD::ActualAmount;
        money = true;
    } else {
        return std::nullopt;
    }
    if (money && hideSellingPrice)
        return QVariant(kMasked);
    // The lines printed so far are those up to the current row; the variable yields what they add
    // since its previous evaluation (a page footer: the lines of that page).
    const int printed = std::min<int>(current + 1, int(storedLines.size()));
    double sum = 0;
    for (int i = 0; i < printed; ++i)
        sum += storedLines[i].*field;
    const double result = sum - subtotalReturned.value(key);
    subtotalReturned[key] = sum;
    return QVariant(result);
}

std::optional<QVariant> VoucherReportSource::Impl::itemValue(const QString& key, int row)
{
    // Built once: the item names and the item supplier's parts, all lowered to match the lowered
    // keys.
    static const QStringList itemKeys = [] {
        QStringList k;
        for (const char* n : kItemNames)
            k.append(QString::fromLatin1(n).toLower());
        for (int p = 0; p < int(std::size(kPartyParts)); ++p)
            if (groupHasPart(ItemSupplierGroup, p))
                k.append(partyName(ItemSupplierGroup, p).toLower());
        return k;
    }();
    if (!itemKeys.contains(key))
        return std::nullopt;
    const std::optional<RecWZ> wz = item(row);
    // A row without a known item gives an empty text for every item key instead of nullopt, so the
    // lookup ends here.
    if (!wz)
        return QVariant(QString());
    TDM* dm = DM();
    if (key == QLatin1String("classification"))
        return QVariant(dm ? dm->GetItemClassInfo(wz->PartNumber) : QString());
    if (key == QLatin1String("photograph")) {
        if (!pictureDir)
            pictureDir = std::make_unique<QTemporaryDir>();
        QString file;
        // The picture is written under a name made from the part number and its path is returned.
        // A temporary directory that could not be made, or a failed write, gives an empty text.
        if (!pictureDir->isValid()
            || !SaveBlobToFile(QStringLiteral("wz"), QStringLiteral("PartNumber"), wz->PartNumber, &file,
                               QStringLiteral("Photograph"), pictureDir->filePath(safeBaseName(wz->PartNumber))))
            return QVariant(QString());
        return QVariant(file);
    }
    const struct {
        const char* key;
        QVariant value;
    } simple[] = {{"pycode", wz->PYCode}, {"goodsmemo", wz->Memo}, {"l", wz->L},   {"w", wz->W},
                  {"h", wz->H},           {"bl", wz->BL},          {"bw", wz->BW}, {"bh", wz->BH}};
    for (const auto& s : simple)
        if (key == QLatin1String(s.key))
            return s.value;
    // The item's supplier.
    auto it = itemSuppliers.find(wz->SupplierNO);
    if (it == itemSuppliers.end()) {
        RecSupplier s;
        if (!dm || wz->SupplierNO.isEmpty() || !dm->GetSupplier(wz->SupplierNO, &s))
            s = RecSupplier{};
        it = itemSuppliers.insert(wz->SupplierNO, s);
    }
    const RecSupplier& s = *it;
    // The values follow kPartyParts in order, so a part's index picks its value.
    const QString values[] = {s.SupplierNo, s.CropName, s.Address, s.Tel, s.Fax, s.ZIPCode, s.TaxNo,
                              s.BankOfDeposit, s.AccountNo, s.Contact, s.Contact_Tel, s.QQSKYPE, s.Email, s.Memo};
    for (int p = 0; p < int(std::size(kPartyParts)); ++p)
        if (groupHasPart(ItemSupplierGroup, p) && key == partyName(ItemSupplierGroup, p).toLower())
            return QVariant(values[p]);
    return std::nullopt;
}

// Resolves a name in a fixed order: the delivery note's header, the subtotals, a column of the
// shown lines at the current row, a column of the totals, the named header and party values, and
// then item values. A row of 0 or more becomes the current row, and later lookups without a row
// keep using it.
std::optional<QVariant> VoucherReportSource::Impl::value(const QString& name, int row)
{
    if (row >= 0)
        current = row;
    // key is the lowered form that the hashes use; plain, below, keeps its case for the column
    // lookups.
    const QString key = keyOfName(canonical(name, aliases));
    if (key.isEmpty())
        return std::nullopt;
    if (auto it = sale.constFind(key); it != sale.constEnd())
        return *it;
    if (auto v = subtotal(key))
        return v;
    const QString plain = canonical(name, aliases);
    if (const int c = lines.col(plain); c >= 0)
        return maskedIf(lines.masked.value(c), lines.text(c, current));
    if (const int c = totals.col(plain); c >= 0)
        return maskedIf(totals.masked.value(c), totals.text(c, 0));
    if (auto it = named.constFind(key); it != named.constEnd())
        return *it;
    return itemValue(key, current);
}

void VoucherReportSource::Impl::buildQuantityRecords()
{
    if (quantityBuilt)
        return;
    quantityBuilt = true;
    const int qtyCol = lines.col(QStringLiteral("Quantity"));
    for (int row = 0; row < lines.rows.size(); ++row) {
        const double quantity = qtyCol < 0 ? 0.0 : ParseNumberLenient(lines.text(qtyCol, row));
        // Zero, negative and unparsable quantities produce no label records.
        if (!(quantity > 0))
            continue;
        const std::optional<RecWZ> wz = item(row);
        if (!wz)
            continue;
        // Each started unit gives one record, so 2.5 gives 3 records of that item and 0.2 gives 1.
        const double copies = std::ceil(quantity);
        for (double i = 0; i < copies; ++i) {
            // The cap counts records over all lines. Once it is reached, the remaining lines are
            // left out, and because quantityBuilt is already set they are never retried.
            if (quantityRecords.size() >= kMaxQuantityRecords) {
                WriteLog(QStringLiteral("Labels of note lines stop after %1 records").arg(kMaxQuantityRecords));
                return;
            }
            quantityRecords.append({*wz, row});
        }
    }
}

std::optional<QVariant> VoucherReportSource::Impl::quantityValue(const QString& name, int record)
{
    // Building comes first, so a record index has meaning even when the engine asks for a field
    // before the count.
    buildQuantityRecords();
    const QString key = keyOfName(canonical(name, quantityAliases));
    // The foreign-currency amounts come from the line grid: its cost price column where it has
    // one, else the sale price column, times the quantity.
    if (key == QLatin1String("fcnotaxamount") || key == QLatin1String("fcnotaxtotalamount")) {
        if (hidePrice || hideSellingPrice)
            return QVariant(kMasked);
        const QString priceField =
            lines.col(QStringLiteral("FCNoTaxCostPrice")) >= 0 ? QStringLiteral("FCNoTaxCostPrice") : QStringLiteral("FCNoTaxSalePrice");
        if (key == QLatin1String("fcnotaxamount"))
            return QVariant(numberIn(lines, priceField, current) * numberIn(lines, QStringLiteral("Quantity"), current));
        double total = 0;
        for (int r = 0; r < lines.rows.size(); ++r)
            total += numberIn(lines, priceField, r) * numberIn(lines, QStringLiteral("Quantity"), r);
        return QVariant(total);
    }
    // An out-of-range record gives nullopt, letting the variable callback fall back to value().
    if (record < 0 || record >= quantityRecords.size())
        return std::nullopt;
    const RecWZ& w = quantityRecords[record].first;
    const struct {
        const char* key;
        QVariant value;
    } fields[] = {{"partnumber", w.PartNumber},
                  {"name", w.Name},
                  {"specification", w.Specification},
                  {"description1", w.description1},
                  {"description2", w.description2},
                  {"description3", w.description3},
                  {"producingarea", w.ProducingArea},
                  {"l", w.L},
                  {"w", w.W},
                  {"h", w.H},
                  {"bl", w.BL},
                  {"bw", w.BW},
                  {"bh", w.BH},
                  {"csize", w.CSize},
                  {"bsize", w.BSize},
                  {"grossweight", w.GrossWeight},
                  {"netweight", w.NetWeight},
                  {"unit", w.sUnit},
                  {"unitprice", maskedIf(hidePrice, w.UnitPrice)},
                  {"sellingprice", maskedIf(hideSellingPrice, w.SellingPrice)}};
    for (const auto& f : fields)
        if (key == QLatin1String(f.key))
            return f.value;
    return std::nullopt;
}

// Takes the operator's hiding rights, the shown lines and totals, the stored note and both alias
// lists, and then fills the named and sale tables once. Subtotals, item values and label records
// are computed later, on demand.
VoucherReportSource::VoucherReportSource(TBaseVoucherForm& window) : d(std::make_unique<Impl>())
{
    const RecUSER& user = CurrentUser();
    d->hideSellingPrice = user.HideSellingPrice;
    d->hidePrice = user.HidePrice;
    // The lines and totals as the window shows them; the header is the stored note's.
    const ShownNote shown = window.snapshot();
    d->lines = shown.lines;
    d->totals = shown.totals;
    d->partCol = d->lines.col(QStringLiteral("PartNumber"));
    if (d->partCol < 0)
        d->partCol = 1;
    const AXSCKD& stored = window.session().note();
    d->storedLines = stored.XSDS;
    d->deliveryNote = window.session().kind() == kDeliveryNote;

    QStringList aliasList;
    window.LoadReportAliases(aliasList);
    for (const QString& a : std::as_const(aliasList)) {
        // An alias "name=group/caption" is stored under its lowered "group/caption", so a display
        // name in a template leads back to the name. Entries with nothing before '=' are dropped.
        const qsizetype eq = a.indexOf(u'=');
        if (eq > 0)
            d->aliases.insert(a.mid(eq + 1).trimmed().toLower(), a.left(eq).trimmed());
    }
    for (const QString& a : VoucherQuantityReportAliases()) {
        const qsizetype eq = a.indexOf(u'=');
        if (eq > 0)
            d->quantityAliases.insert(a.mid(eq + 1).trimmed().toLower(), a.left(eq).trimmed());
    }

    TDM* dm = DM();
    // Names are lowered on insertion so they match the lowered keys used in value().
    auto put = [this](const QString& name, const QVariant& value) { d->named.insert(name.toLower(), value); };

    // The header printed is the stored note's (printing runs in browse, where the window shows
    // it), never what a header editor happens to hold.
    const RecXSDHZ& header = stored.XSDHZ;

    // The customer of the note (and the supplier of a note that has one).
    RecCustomer customer;
    const QString customerNo = header.CustomerNo.trimmed();
    // A missing customer, an empty code or a failed lookup leaves every customer part empty.
    if (!dm || customerNo.isEmpty() || !dm->GetCustomer(customerNo, &customer))
        customer = RecCustomer{};
    // Code and name as the window shows them; the record's other fields follow the operator's
    // right to see customer details.
    QString customerName;
    // The code appears as "code - name" only when the record was read and IsValidCustomer also
    // knows the code.
    const bool knownCustomer = dm && !customerNo.isEmpty() && dm->IsValidCustomer(customerNo, &customerName);
    put(QStringLiteral("CustomerNo"), customer.CustomerNO.isEmpty() || !knownCustomer
                                          ? QString()
                                          : QString(customerNo + QStringLiteral(" - ") + customerName));
    const QString customerValues[] = {customer.CustomerNO, customer.CropName, customer.Address, customer.Tel, customer.Fax,
                                      customer.ZIPCode, customer.TaxNo, customer.BankOfDeposit, customer.AccountNO,
                                      customer.Contact, customer.Contact_Tel, customer.QQSKYPE, customer.Email, customer.Memo};
    RecSupplier supplier;
    // The supplier is taken from the window's shown text "code - name", using its code part.
    const QString supplierNo = keyOf(shown.supplier);
    if (!dm || supplierNo.isEmpty() || !dm->GetSupplier(supplierNo, &supplier))
        supplier = RecSupplier{};
    put(QStringLiteral("SupplierNo"), supplier.SupplierNo.isEmpty() ? QString() : QString(supplier.SupplierNo + QStringLiteral(" - ") + supplier.CropName));
    RecSupplier company;
    if (!dm || !dm->GetOurCompany(&company))
        company = RecSupplier{};
    auto supplierValues = [](const RecSupplier& s) {
        return QStringList{s.SupplierNo, s.CropName, s.Address, s.Tel, s.Fax, s.ZIPCode, s.TaxNo,
                           s.BankOfDeposit, s.AccountNo, s.Contact, s.Contact_Tel, s.QQSKYPE, s.Email, s.Memo};
    };
    const QStringList supplierList = supplierValues(supplier), companyList = supplierValues(company);
    // All customer and supplier parts are put, while the own company skips its code and QQ as
    // groupHasPart rules.
    for (int p = 0; p < int(std::size(kPartyParts)); ++p) {
        put(partyName(CustomerGroup, p), customerValues[p]);
        put(partyName(SupplierGroup, p), supplierList[p]);
        if (groupHasPart(OurCompanyGroup, p))
            put(partyName(OurCompanyGroup, p), companyList[p]);
    }

    // The note's header and foot.
    put(QStringLiteral("VoucherNO"), header.VoucherNo);
    put(QStringLiteral("VoucherMemo"), header.Memo);
    // The foot as the window shows the stored note: an unaudited note prints the "not audited"
    // text in the audit fields, an invoice amount only with a registered invoice.
    put(QStringLiteral("Operator"), header.Operator);
    const QDateTime operated = ParseSQLDateTime(header.OperatDate);
    // An OperatDate that does not parse is kept as its text rather than dropped.
    put(QStringLiteral("OperatDate"), operated.isValid() ? QVariant(operated) : QVariant(header.OperatDate));
    const QString notAudited = StorageText(QStringLiteral("notka"));
    put(QStringLiteral("KAName"), header.KAName.isEmpty() ? notAudited : header.KAName);
    put(QStringLiteral("KeepingAccountDate"), header.KeepingAccountDate.isEmpty() ? notAudited : header.KeepingAccountDate);
    put(QStringLiteral("InvoiceDate"), header.InvoiceDate);
    put(QStringLiteral("InvoiceType"), header.InvoiceType);
    put(QStringLiteral("InvoiceNO"), header.InvoiceNO);
    // Empty only when no invoice date is set and the amount is 0; a nonzero amount shows even
    // without a date.
    const QString invoiceAmount = header.InvoiceDate.isEmpty() && header.InvoiceAmount == 0
                                      ? QString()
                                      : FormatNumber(header.InvoiceAmount, NumberKind::Amount);
    put(QStringLiteral("InvoiceAmount"), d->maskedIf(d->hideSellingPrice, invoiceAmount));
    put(QStringLiteral("InvoiceMemo"), header.InvoiceMemo);
    const QString reserved[5] = {header.Reserved0, header.Reserved1, header.Reserved2, header.Reserved3, header.Reserved4};
    for (int i = 0; i < 5; ++i)
        put(QStringLiteral("reserved%1").arg(i), reserved[i]);
    QString list;
    const int nameCol = d->lines.col(QStringLiteral("Name"));
    const int qtyCol = d->lines.col(QStringLiteral("Quantity"));
    // One line per shown row, written as name × quantity and ending in a newline.
    for (int r = 0; r < d->lines.rows.size(); ++r)
        list += d->lines.text(nameCol, r) + QStringLiteral("×") + d->lines.text(qtyCol, r) + u'\n';
    put(QStringLiteral("Goods_QTY_List"), list);

    // The delivery note's own header fields.
    if (d->deliveryNote) {
        // Sale values go into their own table, which value() consults before anything else, so
        // these names shadow columns of the same name.
        auto sale = [this](const char* name, const QVariant& value) { d->sale.insert(QString::fromLatin1(name).toLower(), value); };
        // The texts as the window shows the stored note.
        sale("ContractNO", header.ContractNo);
        sale("WagonNo", header.WagonNo);
        sale("Contact", header.Contact);
        sale("Contact_Tel", header.Contact_Tel);
        const QDateTime delivered = ParseSQLDateTime(header.SaleDate);
        // A delivery date that does not parse becomes an empty text.
        sale("DeliveryDate", delivered.isValid() ? QVariant(delivered) : QVariant(QString()));
        // One tax rate for the whole note only where the lines have none of their own.
        if (d->lines.col(QStringLiteral("TaxRate")) < 0)
            sale("TaxRate", stored.XSDS.isEmpty() ? QString() : ShortestNumberText(stored.XSDS.first().TaxRate));
        sale("Currency", header.Currency);
        sale("ExchangeRate", FormatNumber(header.ExchangeRate, NumberKind::ExchangeRate));
        QString eeName, eeDepartment;
        // Saler reads "code - name - department" only when the employee is known, and is empty
        // otherwise; the next two values split it again by position.
        const QString saler = dm && !header.Saler.isEmpty() && dm->IsValidEE(header.Saler, &eeName, &eeDepartment)
                                  ? QString(header.Saler + QStringLiteral(" - ") + eeName + QStringLiteral(" - ") + eeDepartment)
                                  : QString();
        sale("Saler", saler);
        sale("EmployeeName", partOf(saler, 1));
        sale("DeaprtmentName", partOf(saler, 2));
        sale("WayOfSale", header.WayOfSale);
        sale("ShipType", header.ShipType);
        const QString address = header.Address;
        sale("ArrivalsAddr", address);
        const char* const addressParts[] = {"A_Contact", "A_Address", "A_Mobile", "A_Tel", "A_EMail"};
        // The chosen address is split at " - " into up to five parts, in the order of
        // addressParts; missing parts are empty.
        for (int i = 0; i < 5; ++i)
            sale(addressParts[i], partOf(address, i));
        // The amounts in words hide with the prices they spell.
        const bool hideAmounts = d->hidePrice || d->hideSellingPrice;
        const int total = d->totals.col(QStringLiteral("TotalAmount"));
        const int noTax = d->totals.col(QStringLiteral("NoTaxTotalAmount"));
        // Masked when the operator hides either price, or when the window masks that total column.
        sale("RMBDX", d->maskedIf(hideAmounts || d->totals.masked.value(total),
                                  AmountInWords(ParseNumberLenient(d->totals.text(total, 0)))));
        sale("NoTaxRMBDX", d->maskedIf(hideAmounts || d->totals.masked.value(noTax),
                                       AmountInWords(ParseNumberLenient(d->totals.text(noTax, 0)))));
    }

    // The data sources keep a reference to Impl, so they are made last and are owned by it.
    d->linesData = std::make_unique<LinesData>(*d);
    d->quantityData = std::make_unique<QuantityData>(*d);
    // An empty source under the batch name, so templates that name it still find a source.
    d->batchData = std::make_unique<reports::TableReportData>(kByBatches, QStringList());
}

VoucherReportSource::~VoucherReportSource() = default;

reports::ReportInput VoucherReportSource::input()
{
    reports::ReportInput in;
    in.dataSources = {d->linesData.get(), d->quantityData.get(), d->batchData.get()};
    Impl* impl = d.get();
    in.variables = [impl](const QString& name, const reports::VariableContext& ctx) -> std::optional<QVariant> {
        // Inside the lines' band the row is the band's; elsewhere the current row stays.
        const bool lineRow = ctx.row >= 0 && ctx.dataSet.compare(kLines, Qt::CaseInsensitive) == 0;
        // Inside a label band a name is tried as a label field first and falls back to value().
        // Only the lines' band moves the current row.
        if (ctx.dataSet.compare(kByQuantity, Qt::CaseInsensitive) == 0)
            if (auto v = impl->quantityValue(name, ctx.row))
                return v;
        return impl->value(name, lineRow ? ctx.row : -1);
    };
    return in;
}

std::optional<QVariant> VoucherReportSource::value(const QString& name, int row)
{
    return d->value(name, row);
}

std::optional<QVariant> VoucherReportSource::quantityValue(const QString& name, int record)
{
    return d->quantityValue(name, record);
}

const reports::ReportData& VoucherReportSource::lines() const
{
    return *d->linesData;
}

const reports::ReportData& VoucherReportSource::byQuantity() const
{
    return *d->quantityData;
}

// ---- display names ----------------------------------------------------------------------------

QStringList VoucherReportAliases(bool deliveryNote)
{
    // Caption lists come from language keys; any missing caption falls back to the internal name.
    const QStringList groups = groupTexts();
    const QStringList party = ParseCommaText(TextByKey(QStringLiteral("repaliasparty")));
    QStringList out;
    addAliases(out, groupText(groups, NoteGroup), ParseCommaText(TextByKey(QStringLiteral("repaliasnote"))), kNoteNames,
               int(std::size(kNoteNames)));
    // All party groups share the caption list "repaliasparty", and each prefixes its own names.
    for (Group g : {CustomerGroup, SupplierGroup, ItemSupplierGroup, OurCompanyGroup}) {
        for (int p = 0; p < int(std::size(kPartyParts)); ++p)
            if (groupHasPart(g, p))
                out.append(partyName(g, p) + u'=' + groupText(groups, g) + u'/' + listItem(party, p, kPartyParts[p]));
    }
    addAliases(out, groupText(groups, ItemGroup), ParseCommaText(TextByKey(QStringLiteral("repaliasitem"))), kItemNames,
               int(std::size(kItemNames)));
    // The sale names are offered only for a delivery note, under the note group.
    if (deliveryNote)
        addAliases(out, groupText(groups, NoteGroup), ParseCommaText(TextByKey(QStringLiteral("repaliassale"))), kSaleNames,
                   int(std::size(kSaleNames)));
    return out;
}

QStringList VoucherQuantityReportAliases()
{
    QStringList out;
    addAliases(out, groupText(groupTexts(), LabelGroup), ParseCommaText(TextByKey(QStringLiteral("repaliasqty"))),
               kQuantityNames, int(std::size(kQuantityNames)));
    return out;
}

QStringList DesignerVariables(TBaseVoucherForm& window)
{
    // Name=display name, or the name alone where the interface is English.
    const bool english = CurrentLanguage().compare(QLatin1String("ENGLISH"), Qt::CaseInsensitive) == 0;
    QStringList out;
    // An entry is name=display, or the name alone in English or when the display is empty or
    // equals the name. An exact duplicate entry is added only once, and columns come before
    // aliases.
    auto add = [&out, english](const QString& name, const QString& display) {
        if (name.isEmpty())
            return;
        const QString entry = english || display.isEmpty() || display == name ? name : QString(name + u'=' + display);
        if (!out.contains(entry))
            out.append(entry);
    };
    const ShownNote shown = window.snapshot();
    for (const ShownTable* table : {&shown.lines, &shown.totals}) {
        for (int c = 0; c < table->fields.size(); ++c)
            add(table->fields.at(c), table->captions.value(c));
    }
    QStringList aliases;
    window.LoadReportAliases(aliases);
    aliases += VoucherQuantityReportAliases();
    for (const QString& a : std::as_const(aliases)) {
        const qsizetype eq = a.indexOf(u'=');
        // An alias without '=' is added as the name alone.
        add(eq < 0 ? a : a.left(eq), eq < 0 ? QString() : a.mid(eq + 1));
    }
    return out;
}

reports::RenderedReport RenderVoucherReport(TBaseVoucherForm& window, const reports::ReportTemplate& report)
{
    // Built anew on each call, so the report reflects the window as it stands at that moment.
    VoucherReportSource source(window);
    return reports::layoutReport(report, source.input());
}

// ---- printing ---------------------------------------------------------------------------------

bool ConfirmVoucherPrint(TDM& dm, int kind, const QString& voucherNo, QWidget* parent)
{
    // A message text, which is a database error, is shown as an error. Otherwise the key's text is
    // formatted with the earlier print time and shown as information for Refuse. For Ask, a yes/no
    // question appears with a box that sets the reprint option.
    const PrintCheck check = CheckVoucherPrint(dm, CurrentUser(), kind, voucherNo, Options().bReprint);
    if (check.outcome == PrintCheck::Outcome::Print)
        return true;
    if (!check.message.isEmpty()) {
        ui::Message(MessageKind::Error, ErrorTitle(), check.message, parent);
        return false;
    }
    const QString text = FormatText(TextByKey(check.messageKey), {check.printTime});
    if (check.outcome == PrintCheck::Outcome::Refuse) {
        ui::Message(MessageKind::Information, InformationTitle(), text, parent);
        return false;
    }
    bool ask = true;
    const QString checkText = FormValue(QStringLiteral("FrmSetup"), QStringLiteral("CheckBoxReprint.Caption"));
    return ui::AskYesNoWithCheck(InformationTitle(), text, checkText, ask, TextByKey(QStringLiteral("SetupInOptions")),
                                 [](bool on) {
                                     // Sets bReprint from the question's box both in the running
                                     // options and in stock.ini, logging a failed write.
                                     Options().bReprint = on;
                                     if (!IniWriteBoolIfChanged(StockIniPath(), ini::Switch, QStringLiteral("bReprint"), on))
                                         WriteLog(QStringLiteral("bReprint cannot be written to %1").arg(StockIniPath()));
                                 },
                                 parent);
}

bool ConfirmVoucherExport(TDM& dm, int kind, const QString& voucherNo, QWidget* parent)
{
    // Without the reprint rule only the rights can refuse.
    const PrintCheck check = CheckVoucherPrint(dm, CurrentUser(), kind, voucherNo, false);
    if (check.outcome == PrintCheck::Outcome::Print)
        return true;
    ui::Message(MessageKind::Information, InformationTitle(), FormatText(TextByKey(check.messageKey), {check.printTime}), parent);
    return false;
}

// mode 0 prints with a dialog, 1 previews and 2 opens the designer. Returns false when no template
// is chosen, when the window is already busy with a report, or when loading or the design right
// refuses.
bool OutputVoucherReport(TBaseVoucherForm& window, int mode, const QString& templateFile)
{
    QString file = templateFile;
    if (file.isEmpty()) {
        // The menu is built when it is empty, so the chosen template can be read from it.
        if (window.m_reportMenu && window.m_reportMenu->actions().isEmpty())
            window.buildReportMenu();
        file = ChosenReportTemplate(window.m_reportMenu, window.Section());
    }
    if (file.isEmpty()) {
        QPointer<TBaseVoucherForm> guard(&window);
        // Without a template the report setup opens and calls back here with the chosen mode and
        // file. The guard drops that call when the window is gone by then.
        ShowReportSetup(
            &window, window.Section(),
            [guard](int m, const QString& f) {
                if (guard)
                    OutputVoucherReport(*guard, m, f);
            },
            mode, window.objectName());
        // Rebuilt so the menu lists the templates as they stand after the setup.
        if (guard)
            guard->buildReportMenu();
        return false;
    }
    // One report of a window at a time.
    if (window.reportTag == 1)
        return false;
    // reportTag goes back to its previous value when this function returns by any path.
    const QScopedValueRollback running(window.reportTag, 1);

    const reports::LoadResult loaded = reports::loadTemplate(file);
    if (!loaded.report) {
        WriteLog(QStringLiteral("Report template %1: %2").arg(file, loaded.error));
        ui::Message(MessageKind::Warning, InformationTitle(), FormatText(TextByKey(QStringLiteral("invalidreport")), {loaded.error}), &window);
        return false;
    }
    // The design right is checked after loading, so a broken template is reported even to
    // operators without that right.
    if (mode == 2 && CurrentUser().NoReportDesign) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), &window);
        return false;
    }

    const int kind = window.session().kind();
    // Kind and number are captured by value, so the hooks do not read the window again; the guard
    // serves only as dialog parent.
    const QString voucherNo = window.currentVoucherNo();
    QPointer<TBaseVoucherForm> guard(&window);
    reports::PrintHooks hooks;
    hooks.beforePrint = [guard, kind, voucherNo]() -> bool {
        TDM* dm = DM();
        return dm && ConfirmVoucherPrint(*dm, kind, voucherNo, guard);
    };
    hooks.beforeExport = [guard, kind, voucherNo]() -> bool {
        TDM* dm = DM();
        return dm && ConfirmVoucherExport(*dm, kind, voucherNo, guard);
    };
    // After a print the print date is stamped, except for a note without a number.
    hooks.afterPrint = [kind, voucherNo] {
        if (TDM* dm = DM(); dm && !voucherNo.isEmpty())
            StampPrintDate(*dm, kind, voucherNo);
    };

    if (mode == 2) {
        // The designer renders through the guard, so a closed window gives an empty report.
        auto render = [guard](const reports::ReportTemplate& t) {
            return guard ? RenderVoucherReport(*guard, t) : reports::RenderedReport{};
        };
        // With a hook set, output goes to it instead of the dialogs, together with the same print
        // hooks.
        if (outputHook())
            return outputHook()(mode, file, render(*loaded.report), hooks);
        reports::DesignerOptions options;
        options.variables = DesignerVariables(window);
        options.dataSets = {kLines, kByQuantity, kByBatches};
        options.printHooks = hooks;
        options.readFrom = file;
        // The designer reads the template from file and writes it to its writable path.
        reports::ShowDesigner(&window, WritableTemplatePath(file), render, options);
        return true;
    }
    const reports::RenderedReport rendered = RenderVoucherReport(window, *loaded.report);
    if (outputHook())
        return outputHook()(mode, file, rendered, hooks);
    // Mode 0 prints through the dialog; any other mode that reaches this point previews.
    if (mode == 0)
        return reports::PrintWithDialog(&window, rendered, hooks);
    reports::ShowPreview(&window, rendered, hooks);
    return true;
}

void ConnectVoucherReports(TBaseVoucherForm& window)
{
    TBaseVoucherForm* w = &window;
    // Print, preview and design use modes 0, 1 and 2 with no template, so the menu's choice
    // decides the file.
    QObject::connect(w->Action_Print, &QAction::triggered, w, [w] { w->OutputReport(0, QString()); });
    QObject::connect(w->Action_Preview, &QAction::triggered, w, [w] { w->OutputReport(1, QString()); });
    QObject::connect(w->Action_Design, &QAction::triggered, w, [w] { w->OutputReport(2, QString()); });
    QObject::connect(w, &TBaseForm::reportManagementRequested, w, [w] {
        ShowReportSetup(w, w->Section(), [w](int mode, const QString& file) { w->OutputReport(mode, file); }, -1,
                        w->objectName());
    });
    // The report menu is rebuilt each time it is about to show.
    QObject::connect(w->part<QMenu>(TBaseVoucherForm::NotePart::ReportMenu), &QMenu::aboutToShow, w, &TBaseForm::buildReportMenu);
}

// The window's own report operations.
void TBaseVoucherForm::OutputReport(int mode, const QString& templateFile)
{
    OutputVoucherReport(*this, mode, templateFile);
}

void TBaseVoucherForm::LoadReportAliases(QStringList& aliases)
{
    // Appended, so aliases already in the list stay ahead of the note's own.
    aliases.append(VoucherReportAliases(m_session.kind() == kDeliveryNote));
}

void SetVoucherReportOutputHook(VoucherReportOutputHook hook)
{
    // A hook that tests false makes OutputVoucherReport use the dialogs again.
    outputHook() = std::move(hook);
}
