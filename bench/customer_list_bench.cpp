// The customer list filtered by a region with its subregions on 200,000 customers: the list's own
// statement (the columns under the operator's rights, the region filter of the tree) opened in the
// paged model of the grid, which loads the first page, against the bare client reading the same
// first page of a hand-written statement, in the same run. Prints "customer_list: ratio=R" (lower
// is better; at most 1.2 is the goal).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them).
#include "bench_support.h"
#include "core/db/connection.h"
#include "core/rec_user.h"
#include "lists/class_tree.h"
#include "lists/list_query.h"
#include "lists/party_list.h"
#include "shell/paged_query_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int kRuns = 30;
constexpr int kPageSize = 100;
constexpr int kCustomers = 200000;
// The region the list shows: a top region with ten subregions.
const QString kRegion = QStringLiteral("0300000000");

// 20 top regions with 10 subregions each; the customers spread over the subregions.
void fill(db::Connection& c)
{
    c.exec(QStringLiteral("insert into dqfl_cus select concat(lpad(seq, 2, '0'), '00000000'), concat('地区', seq) from seq_1_to_20"));
    c.exec(QStringLiteral("insert into dqfl_cus select concat(left(RegionalCode, 2), lpad(seq, 2, '0'), '000000'),"
                          " concat(RegionName, '-', seq) from dqfl_cus, seq_1_to_10 where RegionalCode like '__00000000'"
                          " and RegionalCode <> '0000000000'"));
    c.exec(QStringLiteral("insert into customer (CustomerNO,CropName,Address,Tel,Contact,Contact_Tel,Email,RegionalCode,Owner,"
                          "RegistDate,Block) select lpad(seq, 6, '0'), concat('客户公司 ', seq), concat('某市某路', seq, '号'),"
                          " concat('021-', seq), concat('联系人', seq), concat('139', lpad(seq, 8, '0')),"
                          " concat('c', seq, '@example.com'), concat(lpad(1 + seq % 20, 2, '0'), lpad(1 + (seq div 20) % 10, 2, '0'), '000000'),"
                          " 'Administrator', '2026-01-01' + interval (seq % 365) day, 0 from seq_1_to_%1")
               .arg(kCustomers));
    c.exec(QStringLiteral("analyze table customer"));
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const auto params = CreateBenchCompany("customer_list", QStringLiteral("songda_bench_customers"), fill);
    if (!params)
        return 1;
    db::Connection c;
    try {
        c.open(*params);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "customer_list: cannot connect: %s\n", qPrintable(e.message()));
        return 1;
    }
    RecUSER user;
    user.UserName = QStringLiteral("Administrator");
    user.CustomerInfo = true;
    const PartyRights rights = PartyRightsOf(PartyKind::Customer, user);
    ListQuery query;
    query.setBaseStatement(PartyListStatement(c, PartyKind::Customer, rights));
    query.setCondition(ListQuery::kTreeSlot, ClassFilterCondition(c, ClassListKind::Customers, kRegion, true));
    const QString ours = query.statement();
    std::printf("list statement: %s\n", qPrintable(ours));

    auto openList = [&]() -> double {
        QElapsedTimer t;
        t.start();
        PagedQueryModel model(c);
        model.setPageSize(kPageSize);
        const bool ok = model.setQuery(ours);
        const double ms = MsSince(t);
        if (!ok || model.rowCount() != kPageSize) {
            std::fprintf(stderr, "customer_list: the list holds %d rows, expected %d\n", model.rowCount(), kPageSize);
            return -1;
        }
        return ms;
    };
    // The bare client: the same columns of the region's customers, first page, every cell as text,
    // in an order that pages neither skip nor repeat (by the key; without one the server's order
    // may change between pages).
    const QString bareSql = QStringLiteral(
        "select CustomerNO,CropName,Contact,Contact_Tel,Tel,Fax,Address,ZIPCode,QQ,Email,BankOfDeposit,AccountNO,TaxNo,web,Memo,"
        "Owner,RegistDate from customer where RegionalCode like '03%' order by CustomerNO limit 0,100");
    auto openBare = [&]() -> double {
        QElapsedTimer t;
        t.start();
        qint64 cells = 0;
        try {
            db::ResultSet rs = c.query(bareSql);
            while (rs.next())
                for (int i = 0; i < rs.fieldCount(); ++i)
                    cells += rs.text(i).size();
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "customer_list: bare query failed: %s\n", qPrintable(e.message()));
            return -1;
        }
        return cells > 0 ? MsSince(t) : -1;
    };

    double oursMs = 0, bareMs = 0;
    if (!RunAlternating(kRuns, openList, openBare, &oursMs, &bareMs))
        return 1;
    std::printf("median of %d runs over %d customers: list %.3f ms, bare %.3f ms\n", kRuns, kCustomers, oursMs, bareMs);
    std::printf("customer_list: ratio=%.2f\n", oursMs / bareMs);
    return 0;
}
