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
    // The sums of a note's lines. The list's page statement only holds their place: the model
    // fills them for the page's notes (NoteListSizesOfNotes), because a plan that sorts through a
    // temporary table (a filter on the customer, say) evaluates select-list subqueries for every
    // row of the period, not only for the page's. Searches and sorts use these expressions.
    {"TotalCSize", "(select sum(wz.CSize*xsd.Quantity) from xsd left join wz on wz.PartNumber=xsd.PartNumber where xsd.VoucherNO=tmpxsdhz.VoucherNO)"},
    {"TotalBSize", "(select sum(wz.BSize*xsd.Quantity) from xsd left join wz on wz.PartNumber=xsd.PartNumber where xsd.VoucherNO=tmpxsdhz.VoucherNO)"},
    {"TotalGrossWeight", "(select sum(wz.GrossWeight*xsd.Quantity) from xsd left join wz on wz.PartNumber=xsd.PartNumber where xsd.VoucherNO=tmpxsdhz.VoucherNO)"},
    {"TotalNetWeight", "(select sum(wz.NetWeight*xsd.Quantity) from xsd left join wz on wz.PartNumber=xsd.PartNumber where xsd.VoucherNO=tmpxsdhz.VoucherNO)"},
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

// What the statement reads for a column: NULL for a value the operator may not see, "***" in place
// of a text he may not read, else the column.
QString SourceOf(const Column& c, const RecUSER& user, const db::Connection* connection)
{
    if (PriceHidden(c.hidden, user))
        return QStringLiteral("NULL");
    return TextMaskedSource(c.hidden, QLatin1String(c.source), user, connection, QStringLiteral("tmpxsdhz.CustomerNO"));
}

bool IsLineSum(const Column& c)
{
    return QLatin1String(c.source).startsWith(QLatin1String("(select sum(wz."));
}

template <size_t N>
QString SelectList(const Column (&columns)[N], const RecUSER& user, const db::Connection* connection)
{
    QStringList items;
    for (const Column& c : columns)
        items.append(SourceOf(c, user, connection) + QStringLiteral(" as ") + db::sql::identifier(QLatin1String(c.field)));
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

// The lines' sums of every note, for the totals: joined on the note number, the server evaluates
// the grouped table once per note of the period it reads (a lateral derived table over the lines'
// primary key).
const QString kSizeTotals = QStringLiteral(
    "select xsd.VoucherNO,sum(wz.CSize*xsd.Quantity) as TotalCSize,sum(wz.BSize*xsd.Quantity) as TotalBSize,"
    "sum(wz.GrossWeight*xsd.Quantity) as TotalGrossWeight,sum(wz.NetWeight*xsd.Quantity) as TotalNetWeight "
    "from xsd left join wz on wz.PartNumber=xsd.PartNumber group by xsd.VoucherNO");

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
    QString select = SelectList(kListColumns, user, connection);
    QString sizes;
    for (const Column& c : kListColumns) {
        if (!IsLineSum(c))
            continue;
        // Of the sums' own type, so that the grid shows the filled values as numbers.
        select.replace(QLatin1String(c.source), shape == NoteListShape::Totals ? QStringLiteral("sizes.") + QLatin1String(c.field)
                                                                               : QStringLiteral("cast(null as decimal(65,16))"));
    }
    if (shape == NoteListShape::Totals)
        sizes = QStringLiteral("left join (") + kSizeTotals + QStringLiteral(") as sizes on sizes.VoucherNO=tmpxsdhz.VoucherNO ");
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
    return QStringLiteral("select h.VoucherNO,sum(wz.CSize*xsd.Quantity) as TotalCSize,sum(wz.BSize*xsd.Quantity) as TotalBSize,"
                          "sum(wz.GrossWeight*xsd.Quantity) as TotalGrossWeight,sum(wz.NetWeight*xsd.Quantity) as TotalNetWeight "
                          "from xsdhz h join xsd on xsd.VoucherNO=h.VoucherNO left join wz on wz.PartNumber=xsd.PartNumber "
                          "where h.VoucherNO in (%1) group by h.VoucherNO");
}

QHash<QString, QString> NoteListSortExpressions()
{
    QHash<QString, QString> expressions;
    for (const Column& c : kListColumns)
        if (IsLineSum(c))
            expressions.insert(QLatin1String(c.field), QLatin1String(c.source));
    return expressions;
}

QString NoteDetailStatement(const db::Connection* connection, const QString& voucherNo, const RecUSER& user)
{
    return QStringLiteral("select ") + SelectList(kDetailColumns, user, connection)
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
