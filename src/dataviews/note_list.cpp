#include "dataviews/note_list.h"

#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/index_upgrade.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/texts.h"
#include "dataviews/column_masks.h"
#include "dataviews/date_range.h"
#include "vouchers/voucher_invoice.h"
#include "vouchers/voucher_storage.h"

namespace {


struct Column {
    const char* field;
    const char* source;  // the expression the statement reads; the field's name when empty
    Hidden hidden = Hidden::Never;
};

// The note list's columns in grid order with the expression each is read from.
const Column kListColumns[] = {
    {"VoucherNO", "tmpxsdhz.VoucherNO"},
    {"ContractNo", "tmpxsdhz.ContractNo"},
    {"SaleDate", "tmpxsdhz.SaleDate"},
    {"name", "person.Name"},
    {"WayOfSale", "tmpxsdhz.WayOfSale"},
    {"CustomerNO", "tmpxsdhz.CustomerNO"},
    {"CropName", "customer.CropName", Hidden::OthersCustomer},
    {"Address", "tmpxsdhz.Address"},
    {"WagonNo", "tmpxsdhz.WagonNo"},
    {"Contact", "tmpxsdhz.Contact"},
    {"Contact_Tel", "tmpxsdhz.Contact_Tel"},
    {"ShipType", "tmpxsdhz.ShipType"},
    {"TotalQuantity", "tmpxsdhz.TotalQuantity"},
    {"Currency", "tmpxsdhz.Currency"},
    {"ExchangeRate", "tmpxsdhz.ExchangeRate"},
    {"NoTaxTotalAmount", "tmpxsdhz.NoTaxTotalAmount", Hidden::SellingPrice},
    {"TotalTax", "tmpxsdhz.TotalTax", Hidden::SellingPrice},
    {"TotalAmount", "tmpxsdhz.TotalAmount", Hidden::SellingPrice},
    {"Operator", "tmpxsdhz.Operator"},
    {"OperatDate", "tmpxsdhz.OperatDate"},
    {"KeepingAccountDate", "tmpxsdhz.KeepingAccountDate"},
    {"KAName", "tmpxsdhz.KAName"},
    {"InvoiceDate", "tmpxsdhz.InvoiceDate"},
    {"InvoiceType", "tmpxsdhz.InvoiceType"},
    {"InvoiceNO", "tmpxsdhz.InvoiceNO"},
    {"InvoiceAmount", "tmpxsdhz.InvoiceAmount", Hidden::SellingPrice},
    {"InvoiceMemo", "tmpxsdhz.InvoiceMemo"},
    {"Memo", "tmpxsdhz.Memo"},
    // The sums of a note's lines (kLineSums): their source is built there.
    {"TotalCSize", nullptr},
    {"TotalBSize", nullptr},
    {"TotalGrossWeight", nullptr},
    {"TotalNetWeight", nullptr},
    {"Reserved0", "tmpxsdhz.Reserved0"},
    {"Reserved1", "tmpxsdhz.Reserved1"},
    {"Reserved2", "tmpxsdhz.Reserved2"},
    {"Reserved3", "tmpxsdhz.Reserved3"},
    {"Reserved4", "tmpxsdhz.Reserved4"},
    {"TotalCostAmount", "tmpxsdhz.TotalCostAmount", Hidden::Cost},
};

const Column kDetailColumns[] = {
    {"NO", "xsd.No"},
    {"PartNumber", "xsd.PartNumber"},
    {"Name", "wz.Name", Hidden::EncryptedItem},
    {"Specification", "wz.Specification", Hidden::EncryptedItem},
    {"description1", "wz.description1", Hidden::EncryptedItem},
    {"description2", "wz.description2", Hidden::EncryptedItem},
    {"description3", "wz.description3", Hidden::EncryptedItem},
    {"CSize", "wz.CSize"},
    {"BSize", "wz.BSize"},
    {"GrossWeight", "wz.GrossWeight"},
    {"NetWeight", "wz.NetWeight"},
    {"ProducingArea", "wz.ProducingArea", Hidden::EncryptedItem},
    {"Unit", "wz.Unit"},
    {"Quantity", "xsd.Quantity"},
    {"TaxRate", "xsd.TaxRate"},
    {"FCNoTaxSalePrice", "xsd.FCNoTaxSalePrice", Hidden::SellingPrice},
    {"SalePrice", "xsd.SalePrice", Hidden::SellingPrice},
    {"NoTaxSalePrice", "xsd.NoTaxSalePrice", Hidden::SellingPrice},
    {"DR", "xsd.DR"},
    {"NoTaxAmount", "xsd.NoTaxAmount", Hidden::SellingPrice},
    {"Tax", "xsd.Tax", Hidden::SellingPrice},
    {"ActualAmount", "xsd.ActualAmount", Hidden::SellingPrice},
    {"Memo", "xsd.Memo"},
    {"TCSize", "wz.CSize*xsd.Quantity"},
    {"TBSize", "wz.BSize*xsd.Quantity"},
    {"TGrossWeight", "wz.GrossWeight*xsd.Quantity"},
    {"TNetWeight", "wz.NetWeight*xsd.Quantity"},
    {"Reserved0", "xsd.Reserved0"},
    {"Reserved1", "xsd.Reserved1"},
    {"Reserved2", "xsd.Reserved2"},
    {"Reserved3", "xsd.Reserved3"},
    {"Reserved4", "xsd.Reserved4"},
    {"CostPrice", "xsd.CostPrice", Hidden::Cost},
    {"CostAmount", "xsd.CostAmount", Hidden::Cost},
};

// The sums of a note's lines the list shows: an item value times the line's quantity (lines of
// vanished items count as nothing). The list's page statement only holds their place and the
// model fills them for the page's notes (NoteListSizesOfNotes), because a plan that sorts through
// a temporary table (a filter on the customer, say) evaluates select-list subqueries for every row
// of the period, not only for the page's. Searches and sorts use the per-note subquery.
struct LineSum {
    const char* field;
    const char* itemValue;  // the wz column
};
const LineSum kLineSums[] = {
    {"TotalCSize", "CSize"},
    {"TotalBSize", "BSize"},
    {"TotalGrossWeight", "GrossWeight"},
    {"TotalNetWeight", "NetWeight"},
};

QString SumOverLines(const LineSum& s)
{
    return QStringLiteral("sum(wz.%1*xsd.Quantity)").arg(QLatin1String(s.itemValue));
}

// The sum for the list's current note, over the lines' primary key.
QString LineSumSubquery(const LineSum& s)
{
    return u'(' + QStringLiteral("select ") + SumOverLines(s)
           + QStringLiteral(" from xsd left join wz on wz.PartNumber=xsd.PartNumber where xsd.VoucherNO=tmpxsdhz.VoucherNO)");
}

// The sums per note: "select <key>,<sums as their fields> from <source> group by <key>".
QString LineSumsPerNote(const QString& key, const QString& source)
{
    QString select = QStringLiteral("select ") + key;
    for (const LineSum& s : kLineSums)
        select += u',' + SumOverLines(s) + QStringLiteral(" as ") + QLatin1String(s.field);
    return select + QStringLiteral(" from ") + source + QStringLiteral(" group by ") + key;
}

const LineSum* LineSumOf(const Column& c)
{
    for (const LineSum& s : kLineSums)
        if (qstrcmp(s.field, c.field) == 0)
            return &s;
    return nullptr;
}

// What the statement reads for a column: NULL for a value the operator may not see, "***" in place
// of a text he may not read, the per-note subquery for a sum of the lines, else the column.
QString SourceOf(const Column& c, const RecUSER& user, const db::Connection* connection)
{
    if (PriceHidden(c.hidden, user))
        return QStringLiteral("NULL");
    if (const LineSum* s = LineSumOf(c))
        return LineSumSubquery(*s);
    return TextMaskedSource(c.hidden, QLatin1String(c.source), user, connection, QStringLiteral("tmpxsdhz.CustomerNO"));
}

// `source(column)` gives what each column is read from (SourceOf, or a shape's own).
template <size_t N, class Source>
QString SelectList(const Column (&columns)[N], Source source)
{
    QStringList items;
    for (const Column& c : columns)
        items.append(source(c) + QStringLiteral(" as ") + db::sql::identifier(QLatin1String(c.field)));
    return items.join(u',');
}

template <size_t N>
QStringList Fields(const Column (&columns)[N])
{
    QStringList fields;
    for (const Column& c : columns)
        fields.append(QLatin1String(c.field));
    return fields;
}

}  // namespace

QStringList NoteListColumns()
{
    return Fields(kListColumns);
}

QStringList NoteDetailColumns()
{
    return Fields(kDetailColumns);
}

QStringList NoteListMaskedFields(const RecUSER& user)
{
    QStringList fields;
    for (const Column& c : kListColumns)
        if (PriceHidden(c.hidden, user))
            fields.append(QLatin1String(c.field));
    for (const Column& c : kDetailColumns)
        if (PriceHidden(c.hidden, user) && !fields.contains(QLatin1String(c.field)))
            fields.append(QLatin1String(c.field));
    return fields;
}

static QString DateColumnOf(int dateType)
{
    return dateType == daterange::ByKeepAccountDate ? QStringLiteral("KeepingAccountDate") : QStringLiteral("SaleDate");
}

QString NoteListStableOrder(int dateType)
{
    // The columns of the date's index, which ends in the primary key: the server reads the
    // period in this order without sorting it.
    return dateType == daterange::ByKeepAccountDate ? QStringLiteral("tmpxsdhz.KeepingAccountDate,tmpxsdhz.VoucherNO")
                                                    : QStringLiteral("tmpxsdhz.SaleDate,tmpxsdhz.CustomerNO,tmpxsdhz.VoucherNO");
}

QString NoteListTieBreaker()
{
    return QStringLiteral("tmpxsdhz.VoucherNO");
}

QString NoteListBaseStatement(const db::Connection* connection, const NoteListPeriod& period, const RecUSER& user,
                              NoteListShape shape)
{
    const QString dateColumn = DateColumnOf(period.dateType);
    // The bounds are the program's own text (digits only), quoted like every other value.
    QString condition = dateColumn + QStringLiteral(" between ") + db::sql::text(connection, daterange::SqlDateTime(period.from))
                        + QStringLiteral(" and ") + db::sql::text(connection, daterange::SqlDateTime(period.to));
    if (period.auditState == daterange::AuditKept)
        condition += QStringLiteral(" and KeepingAccountDate is not null");
    else if (period.auditState == daterange::AuditNotKept)
        condition += QStringLiteral(" and KeepingAccountDate is null");
    if (user.viewself)
        condition += QStringLiteral(" and Operator=") + db::sql::text(connection, user.UserName);
    const QString select = SelectList(kListColumns, [&](const Column& c) {
        if (!LineSumOf(c))
            return SourceOf(c, user, connection);
        // A page holds the sums' place, of their own type so that the grid shows the filled
        // values as numbers; the totals read them from the grouped join.
        return shape == NoteListShape::Totals ? QStringLiteral("sizes.") + QLatin1String(c.field) : QStringLiteral("cast(null as decimal(65,16))");
    });
    // The lines' sums of every note, for the totals: joined on the note number, the server
    // evaluates the grouped table once per note of the period it reads (a lateral derived table
    // over the lines' primary key).
    const QString sizes = shape == NoteListShape::Totals
                              ? QStringLiteral("left join (")
                                    + LineSumsPerNote(QStringLiteral("xsd.VoucherNO"), QStringLiteral("xsd left join wz on wz.PartNumber=xsd.PartNumber"))
                                    + QStringLiteral(") as sizes on sizes.VoucherNO=tmpxsdhz.VoucherNO ")
                              : QString();
    return QStringLiteral("select ") + select + QStringLiteral(" from (select * from xsdhz where ")
           + condition + QStringLiteral(") as tmpxsdhz ")
           + QStringLiteral("left join person on tmpxsdhz.Saler=person.WorkingNO ")
           + QStringLiteral("left join customer on tmpxsdhz.CustomerNO=customer.CustomerNO ") + sizes
           + QStringLiteral("where 1=1");
}

QString NoteListSizesOfNotes()
{
    // Each number as its note spells it (the model matches them exactly; a note's lines may spell
    // it in another case, which the server's comparison ignores).
    return LineSumsPerNote(QStringLiteral("h.VoucherNO"), QStringLiteral("xsdhz h join xsd on xsd.VoucherNO=h.VoucherNO left join wz on"
                                                                         " wz.PartNumber=xsd.PartNumber where h.VoucherNO in (%1)"));
}

QHash<QString, QString> NoteListSortExpressions()
{
    QHash<QString, QString> expressions;
    for (const LineSum& s : kLineSums)
        expressions.insert(QLatin1String(s.field), LineSumSubquery(s));
    return expressions;
}

QString NoteDetailStatement(const db::Connection* connection, const QString& voucherNo, const RecUSER& user)
{
    return QStringLiteral("select ") + SelectList(kDetailColumns, [&](const Column& c) { return SourceOf(c, user, connection); })
           + QStringLiteral(" from xsd left join wz on xsd.PartNumber=wz.PartNumber where xsd.VoucherNO=")
           + db::sql::text(connection, voucherNo) + QStringLiteral(" order by xsd.No");
}

QList<std::pair<QString, QString>> NoteListQualifiedColumns(const RecUSER& user)
{
    QList<std::pair<QString, QString>> names;
    for (const Column& c : kListColumns)
        names.append({QLatin1String(c.field), SourceOf(c, user, nullptr)});
    return names;
}

QStringList NoteListCountColumns()
{
    return {QStringLiteral("VoucherNO")};
}

QStringList NoteListSumColumns()
{
    return {QStringLiteral("TotalQuantity"), QStringLiteral("NoTaxTotalAmount"), QStringLiteral("TotalTax"),
            QStringLiteral("TotalAmount"),   QStringLiteral("TotalCSize"),       QStringLiteral("TotalBSize"),
            QStringLiteral("TotalGrossWeight"), QStringLiteral("TotalNetWeight")};
}

bool IsTotalsRow(const QString& voucherNo)
{
    const QString total = TextByKey(QStringLiteral("Total"));
    return !total.isEmpty() && voucherNo.startsWith(total);
}

BatchAuditResult KeepAccounts(TDM& dm, int kind, const QStringList& voucherNos)
{
    BatchAuditResult result;
    for (const QString& number : voucherNos) {
        // Each note in a transaction of its own: a refused note leaves the others audited.
        QString error;
        if (KeepingAccount(dm, kind, number, &error))
            result.audited.append(number);
        else
            result.failures.append({number, error.isEmpty() ? StorageText(QStringLiteral("KeepAccountFailed")) : error});
    }
    return result;
}

QString BatchAuditMessage(const BatchAuditResult& result)
{
    if (result.audited.isEmpty() && result.failures.size() == 1)
        return result.failures.first().second;
    QString text = FormatText(TextByKey(QStringLiteral("BatchAuditResult")),
                              {QString::number(result.audited.size()), QString::number(result.failures.size())});
    for (const auto& [number, reason] : result.failures)
        text += u'\n' + number + QStringLiteral(": ") + reason;
    return text;
}

double NoteInvoiceProposal(double invoiceAmount, double totalAmount)
{
    return ProposedInvoiceAmount(invoiceAmount, totalAmount);
}

bool EnsureNoteListIndexes(db::Connection& connection, QString* error)
{
    return db::EnsureIndex(connection, QStringLiteral("xsdhz"), QStringLiteral("idx_xsdhz_customer"), {QStringLiteral("CustomerNO"), QStringLiteral("SaleDate")}, error);
}
