// The delivery-note list over 1,000,000 notes (2,000,000 lines): filtered to one month and one
// customer category, the first page with its totals row as the list opens it (the paged model over
// the list's statement with the page's size and weight sums filled by its second statement, the
// totals statement of the list framework with the sums from its grouped join) against the bare statements that give the same rows and totals;
// then the month without the category scrolled to row 10,000 page by page, each page fetch against
// the bare page statement at the same offset.
// Prints "note_list: ratio=R" (the first page with totals; lower is better) and the worst page
// ratio of the scroll.
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them); BENCH_NOTES overrides the note count.
#include "bench_support.h"
#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "dataviews/date_range.h"
#include "dataviews/filter_keywords.h"
#include "dataviews/note_list.h"
#include "list_bench_data.h"
#include "lists/list_query.h"
#include "shell/paged_query_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRuns = 7;
constexpr int kPage = 100;
const QString kDatabase = QStringLiteral("songda_bench_notes");

qint64 NoteCount()
{
    return qEnvironmentVariableIsSet("BENCH_NOTES") ? qEnvironmentVariableIntValue("BENCH_NOTES") : 1000000;
}

// The notes spread evenly over 2024 to 2026, two lines each, 2,000 customers in ten categories,
// 10,000 items with sizes and weights. Made once and kept while it holds as many notes.
std::optional<db::ConnectParams> PrepareNotes(qint64 notes)
{
    db::ConnectParams params = BenchServerParams();
    try {
        db::Connection c;
        c.open(params);
        const bool ready = c.scalar(QStringLiteral("select count(*) from information_schema.TABLES where TABLE_SCHEMA = '%1'"
                                                   " and TABLE_NAME = 'xsd'")
                                        .arg(kDatabase))
                               == QLatin1String("1")
                           && c.scalar(QStringLiteral("select count(*) from %1.xsdhz").arg(kDatabase)).toLongLong() == notes
                           && c.scalar(QStringLiteral("select count(*) from %1.xsd").arg(kDatabase)).toLongLong() == notes * 2;
        if (ready) {
            params.database = kDatabase;
            return params;
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "note_list: cannot reach the server: %s\n", qPrintable(e.message()));
        return std::nullopt;
    }
    std::printf("preparing %lld notes with %lld lines...\n", static_cast<long long>(notes), static_cast<long long>(notes * 2));
    std::fflush(stdout);
    const qint64 spacing = std::max<qint64>(1, 94608000 / notes);  // three years of seconds
    return CreateBenchCompany("note_list", kDatabase, [notes, spacing](db::Connection& c) {
        c.exec(QStringLiteral("insert into dqfl_cus (RegionalCode, RegionName) select concat(lpad(seq, 2, '0'), '00000000'),"
                              " concat('地区', seq) from seq_1_to_10"));
        c.exec(QStringLiteral("insert into bm (DepartmentNO, DepartmentName) values ('01', '销售部')"));
        c.exec(QStringLiteral("insert into person (WorkingNO, Name, DepartmentNO) select lpad(seq, 4, '0'), concat('业务员', seq), '01'"
                              " from seq_1_to_50"));
        c.exec(QStringLiteral("insert into customer (CustomerNO, CropName, RegionalCode, Owner) select lpad(seq, 6, '0'),"
                              " concat('客户', seq), concat(lpad(1 + seq % 10, 2, '0'), '00000000'), 'bench' from seq_1_to_2000"));
        c.exec(QStringLiteral("insert into wz (PartNumber, Name, Specification, Unit, UnitPrice, SellingPrice, CSize, BSize,"
                              " GrossWeight, NetWeight) select lpad(seq, 8, '0'), concat('货品', seq), concat('规格', seq % 97), '个',"
                              " seq % 100, seq % 100 * 1.5, (seq % 7) * 0.01, (seq % 7) * 0.012, seq % 13, seq % 11 from seq_1_to_10000"));
        c.exec(QStringLiteral("insert into xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, Saler, Operator, Currency, ExchangeRate,"
                              " TotalQuantity, NoTaxTotalAmount, TotalTax, TotalAmount, Memo)"
                              " select concat('S', lpad(seq, 9, '0')), timestamp'2024-01-01 00:00:00' + interval seq * %2 second,"
                              " timestamp'2024-01-01 00:00:00' + interval seq * %2 second, lpad(1 + seq * 7919 % 2000, 6, '0'),"
                              " lpad(1 + seq % 50, 4, '0'), 'bench', '人民币', 1, 3 + seq % 5, (seq % 1000) * 8.85, (seq % 1000) * 1.15,"
                              " (seq % 1000) * 10, if(seq % 100 = 0, 'urgent', '') from seq_1_to_%1")
                   .arg(notes)
                   .arg(spacing));
        c.exec(QStringLiteral("insert into xsd (VoucherNO, No, PartNumber, Quantity, SalePrice, NoTaxSalePrice, TaxRate, DR,"
                              " NoTaxAmount, Tax, ActualAmount) select concat('S', lpad((seq + 1) div 2, 9, '0')), 1 + seq % 2,"
                              " lpad(1 + seq * 31 % 10000, 8, '0'), 1 + seq % 5, 10, 8.85, 0.13, 100, 8.85, 1.15, 10 from seq_1_to_%1")
                   .arg(notes * 2));
        c.exec(QStringLiteral("analyze table xsdhz, xsd, wz, customer, person"));
    });
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 notes = NoteCount();
    const std::optional<db::ConnectParams> params = PrepareNotes(notes);
    if (!params)
        return 1;
    TDM dm;
    try {
        dm.dmglobal.open(*params);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "note_list: %s\n", qPrintable(e.message()));
        return 1;
    }
    db::Connection& c = dm.dmglobal;
    UseBenchOperator();
    CurrentUser().UserName = QStringLiteral("bench");

    // April 2026 by sale date, all audit states; customer category "01".
    NoteListPeriod period;
    const daterange::Range april = daterange::PresetRange(daterange::ThisMonth, QDateTime(QDate(2026, 4, 15), QTime(12, 0)));
    period.from = april.from;
    period.to = april.to;
    ListQuery list;
    list.setBaseStatement(NoteListBaseStatement(&c, period, CurrentUser()));
    list.setTotalsBaseStatement(NoteListBaseStatement(&c, period, CurrentUser(), NoteListShape::Totals));
    list.setCondition(noteslots::CustomerCategory,
                      CategoryCondition(&c, QLatin1String(kNoteCustomerCategoryField), QStringLiteral("0100000000")).keyword);
    // As the window opens it: no sort key, the stable order of the period's date.
    list.setStableOrder(NoteListStableOrder(period.dateType), NoteListTieBreaker());
    const PagedQueryModel::RowSupplement sizes{QStringLiteral("VoucherNO"), NoteListSizesOfNotes()};
    const QStringList sums = NoteListSumColumns();
    const QString from = daterange::SqlDateTime(period.from), to = daterange::SqlDateTime(period.to);

    // The bare statements: the same rows and totals as a programmer would write them by hand,
    // reading the lines' sizes only for the notes of the page (a second statement over their
    // numbers) and, for the totals, only for the notes of the period.
    const QString header = QStringLiteral("from xsdhz h left join person p on h.Saler=p.WorkingNO left join customer c on"
                                          " h.CustomerNO=c.CustomerNO where h.SaleDate between '%1' and '%2' ")
                               .arg(from, to);
    const QString bareRows = QStringLiteral("select h.VoucherNO,h.ContractNo,h.SaleDate,p.Name,h.WayOfSale,h.CustomerNO,c.CropName,"
                                            "h.Address,h.WagonNo,h.Contact,h.Contact_Tel,h.ShipType,h.TotalQuantity,h.Currency,"
                                            "h.ExchangeRate,h.NoTaxTotalAmount,h.TotalTax,h.TotalAmount,h.Operator,h.OperatDate,"
                                            "h.KeepingAccountDate,h.KAName,h.InvoiceDate,h.InvoiceType,h.InvoiceNO,h.InvoiceAmount,"
                                            "h.InvoiceMemo,h.Memo,h.Reserved0,h.Reserved1,h.Reserved2,"
                                            "h.Reserved3,h.Reserved4,h.TotalCostAmount ")
                             + header;
    const QString categoryFilter = QStringLiteral("and c.RegionalCode like '01%' ");
    const QString bareOrder = QStringLiteral("order by h.SaleDate,h.CustomerNO,h.VoucherNO ");
    const QString bareHeaderTotals = QStringLiteral("select count(*),sum(h.TotalQuantity),sum(h.NoTaxTotalAmount),sum(h.TotalTax),"
                                                    "sum(h.TotalAmount) ")
                                     + header + categoryFilter;
    const QString bareSizeTotals = QStringLiteral("select sum(wz.CSize*x.Quantity),sum(wz.BSize*x.Quantity),sum(wz.GrossWeight*x.Quantity),"
                                                  "sum(wz.NetWeight*x.Quantity) from xsdhz h join customer c on h.CustomerNO=c.CustomerNO"
                                                  " join xsd x on x.VoucherNO=h.VoucherNO left join wz on wz.PartNumber=x.PartNumber"
                                                  " where h.SaleDate between '%1' and '%2' ")
                                       .arg(from, to)
                                   + categoryFilter;
    const QString barePage = bareRows + categoryFilter + bareOrder + QStringLiteral("limit 0,%1").arg(kPage + 1);
    // The sizes of the page's notes: one grouped statement over their numbers.
    auto bareSizesOf = [&](db::ResultSet& rows) {
        QStringList numbers;
        while (rows.next())
            numbers.append(db::sql::text(&c, rows.value(0).toString()));
        if (numbers.isEmpty())
            return;
        db::ResultSet sizes = c.query(QStringLiteral("select x.VoucherNO,sum(wz.CSize*x.Quantity),sum(wz.BSize*x.Quantity),"
                                                     "sum(wz.GrossWeight*x.Quantity),sum(wz.NetWeight*x.Quantity) from xsd x"
                                                     " left join wz on wz.PartNumber=x.PartNumber where x.VoucherNO in (")
                                      + numbers.join(u',') + QStringLiteral(") group by x.VoucherNO"));
        while (sizes.next()) {
        }
    };

    std::printf("list statement: %s\n", qPrintable(list.statement()));
    PrintPlan(c, list.statement() + QStringLiteral(" limit 0,101"));
    std::printf("bare page: %s\n", qPrintable(barePage));
    PrintPlan(c, barePage);

    qint64 listedRows = 0;
    auto openList = [&]() -> double {
        QElapsedTimer t;
        t.start();
        PagedQueryModel model(c);
        model.setPageSize(kPage);
        model.setRowSupplement(sizes);
        QString error;
        if (!model.setQuery(list.statement(), &error)) {
            std::fprintf(stderr, "note_list: %s\n", qPrintable(error));
            return -1;
        }
        ListTotals totals;
        if (!QueryListTotals(c, list, sums, &totals, &error)) {
            std::fprintf(stderr, "note_list: totals: %s\n", qPrintable(error));
            return -1;
        }
        listedRows = totals.count;
        if (model.rowCount() != std::min<qint64>(kPage, totals.count))
            return -1;
        return MsSince(t);
    };
    auto bare = [&]() -> double {
        QElapsedTimer t;
        t.start();
        try {
            db::ResultSet rows = c.query(barePage);
            bareSizesOf(rows);
            db::ResultSet totals = c.query(bareHeaderTotals);
            db::ResultSet sizeTotals = c.query(bareSizeTotals);
            if (!totals.next() || !sizeTotals.next())
                return -1;
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "note_list: bare: %s\n", qPrintable(e.message()));
            return -1;
        }
        return MsSince(t);
    };
    double ours = 0, bareMs = 0;
    if (!RunAlternating(kRuns, openList, bare, &ours, &bareMs))
        return 1;
    std::printf("first page with totals, %lld notes of the month and category (of %lld): list %.2f ms, bare %.2f ms\n",
                static_cast<long long>(listedRows), static_cast<long long>(notes), ours, bareMs);

    // Scrolling the month (no category) to row 10,000: each page fetch of the model against the
    // bare statement of that page.
    ListQuery month;
    month.setBaseStatement(list.baseStatement());
    month.setStableOrder(NoteListStableOrder(period.dateType), NoteListTieBreaker());
    PagedQueryModel model(c);
    model.setPageSize(kPage);
    model.setRowSupplement(sizes);
    if (!model.setQuery(month.statement()))
        return 1;
    double worst = 0;
    int pages = 0;
    std::vector<double> ratios;
    while (model.rowCount() < 10000 && model.canFetchMore(QModelIndex())) {
        const int offset = model.rowCount();
        QElapsedTimer t;
        t.start();
        model.fetchMore(QModelIndex());
        const double fetch = MsSince(t);
        QElapsedTimer b;
        b.start();
        db::ResultSet rows = c.query(bareRows + bareOrder + QStringLiteral("limit %1,%2").arg(offset).arg(kPage + 1));
        bareSizesOf(rows);
        const double bareFetch = MsSince(b);
        ++pages;
        ratios.push_back(fetch / bareFetch);
        worst = std::max(worst, fetch / bareFetch);
    }
    std::printf("scrolled to row %d in %d page fetches: median page ratio %.2f, worst %.2f (target < 2)\n", model.rowCount(),
                pages, MedianOf(ratios), worst);
    std::printf("note_list: ratio=%.2f\n", ours / bareMs);
    return 0;
}
