// Saving an edited item with 10 rows in each of its four lists (units, customer prices,
// way-of-sale prices, promotions) through the item logic (checks, the row update, delete and
// insert of every list, all in one transaction) against the bare minimum in the same run: one
// transaction with the row's update and, per list, one delete and one multi-row insert, the
// statements prepared in advance. Prints "item_save: ratio=R" (ours / bare; lower is better).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them).
#include "bench_support.h"
#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/db/sql.h"
#include "lists/item_record.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <tuple>

namespace {

const QString kDatabase = QStringLiteral("songda_bench_item_save");
// The one item every save writes, the same row `fill` inserts.
const QString kCode = QStringLiteral("B0001");
// Each of the four lists gets this many rows per save.
constexpr int kListRows = 10;
// With an odd count, the median is one measured value.
constexpr int kRuns = 101;

// Seeds the customers C01 to C10 and the ways of sale 方式1 to 方式10 that the item's lists refer to,
// and the item itself.
void fill(db::Connection& c)
{
    QStringList customers, ways;
    for (int i = 1; i <= kListRows; ++i) {
        // Both %1 take the padded number: i=3 gives ('C03','客户03').
        customers.append(QStringLiteral("('C%1','客户%1')").arg(i, 2, 10, QLatin1Char('0')));
        ways.append(QStringLiteral("('方式%1')").arg(i));
    }
    c.exec(QStringLiteral("insert into customer (CustomerNO, CropName) values ") + customers.join(u','));
    // `insert ignore` skips ways of sale that are already there, without an error.
    c.exec(QStringLiteral("insert ignore into xsfs (WayOfSale) values ") + ways.join(u','));
    c.exec(QStringLiteral("insert into wz (PartNumber, Name, Unit, ClassificationCode) values ('B0001', '基准物品', '个', '0101000000')"));
}

// Builds what `SaveItem` gets. Specification and selling price change with `run` (run=8 gives 规格8
// and 12+1=13), so each save writes new values.
ItemData item(int run)
{
    ItemData d;
    const auto put = [&d](const char* c, const QString& v) { d.record.insert(QLatin1String(c), v); };
    put("PartNumber", kCode);
    put("Name", QStringLiteral("基准物品"));
    put("Specification", QStringLiteral("规格%1").arg(run));
    put("Unit", QStringLiteral("个"));
    put("UnitPrice", QStringLiteral("10"));
    put("SellingPrice", QString::number(12 + run % 7));
    put("TaxRate", QStringLiteral("0.13"));
    put("ProfitRate", QStringLiteral("20"));
    put("ClassificationCode", QStringLiteral("0101000000"));
    for (int i = 1; i <= kListRows; ++i) {
        const QString n = QString::number(i);
        // Only the last unit has rate 1 and both flags set to "*"; the others have rate 2 and
        // empty flags.
        d.units.append({QStringLiteral("单位") + n, i == kListRows ? QStringLiteral("1") : QStringLiteral("2"),
                        i == kListRows ? QStringLiteral("*") : QString(), i == kListRows ? QStringLiteral("*") : QString()});
        // Customer prices are 11+i (i=1 gives 12), with a profit rate of 5.
        d.customers.append({QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), QString(), QStringLiteral("0"),
                            QString::number(11 + i), QStringLiteral("5")});
        d.ways.append({QStringLiteral("方式") + n, QStringLiteral("0"), QString::number(11.5 + i), QStringLiteral("6")});
        // Promotions run quantity 10*i at price 10.5-0.1*i; i=10 gives 100 at 9.5.
        d.promotions.append({QString::number(10 * i), QStringLiteral("0"), QString::number(10.5 - i * 0.1),
                             QStringLiteral("5"), QString(), QString(), QStringLiteral("方式1")});
    }
    return d;
}

// The bare statements of one save, built before the clock starts.
QStringList bareStatements(db::Connection& c, int run)
{
    // The code is quoted once as a literal and reused in every statement.
    const QString code = db::sql::text(c, kCode);
    QStringList s;
    // The same values as `item(run)`, plus a fixed pinyin code.
    s.append(QStringLiteral("update wz set Name='基准物品',Specification='规格%1',Unit='个',UnitPrice=10,SellingPrice=%2,"
                            "TaxRate=0.13,ProfitRate=20,ClassificationCode='0101000000',PYCode='JZWP' where PartNumber=%3")
                 .arg(run)
                 .arg(12 + run % 7)
                 .arg(code));
    QStringList units, customers, ways, promotions;
    for (int i = 1; i <= kListRows; ++i) {
        const bool last = i == kListRows;
        // i=10 gives (code,10,1,1,'单位10',1), and every other row has 0,0 and rate 2, matching
        // `item()`.
        units.append(QStringLiteral("(%1,%2,%3,%3,'单位%2',%4)").arg(code).arg(i).arg(last ? 1 : 0).arg(last ? 1 : 2));
        // The two-string `arg` fills %1 and %2 together, and the next `arg` fills %3: i=3 gives
        // (code,'C03',0,14,5).
        customers.append(QStringLiteral("(%1,'C%2',0,%3,5)").arg(code, QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))).arg(11 + i));
        ways.append(QStringLiteral("(%1,'方式%2',0,%3,6)").arg(code).arg(i).arg(11.5 + i));
        promotions.append(QStringLiteral("(%1,%2,0,%3,5,NULL,NULL,'方式1')").arg(code).arg(10 * i).arg(10.5 - i * 0.1));
    }
    // Each list gets a delete and then one multi-row insert, so a save is 1 + 4*2 = 9 statements.
    for (const auto& [table, head, rows] :
         {std::tuple{"uomtrans", "(PartNumber,ID,MainUOM,MainDescUOM,UOMDescribe,TransRate)", units},
          std::tuple{"cus_wz", "(PartNumber,CustomerNO,FCSalePrice,SalePrice,ProfitRate)", customers},
          std::tuple{"xsfs_wz", "(PartNumber,WayOfSale,FCSalePrice,SalePrice,ProfitRate)", ways},
          std::tuple{"promotion_wz", "(PartNumber,qty,fcprice,price,DR,promotionfrom,promotionend,promotiontype)", promotions}}) {
        s.append(QStringLiteral("delete from %1 where PartNumber=%2").arg(QLatin1String(table), code));
        s.append(QStringLiteral("insert into %1 %2 values %3").arg(QLatin1String(table), QLatin1String(head), rows.join(u',')));
    }
    return s;
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const std::optional<db::ConnectParams> company = CreateBenchCompany("item_save", kDatabase, fill);
    if (!company)
        return 1;
    QTemporaryDir folder;
    TDM dm;
    if (!ConnectBenchDataModule(dm, *company, folder, "item_save"))
        return 1;
    UseBenchOperator();
    // Both ways run on the data module's connection.
    db::Connection& c = dm.dmglobal;
    ItemRights rights;
    // Only the edit right is set.
    rights.edit = true;

    // One counter serves both lambdas, so successive saves carry different values whichever way
    // runs.
    int run = 0;
    auto ours = [&]() -> double {
        // The data is built before the clock starts.
        const ItemData data = item(++run);
        QElapsedTimer t;
        t.start();
        const ItemSaveResult result = SaveItem(c, data, kCode, rights);
        const double ms = MsSince(t);
        if (!result.ok()) {
            std::fprintf(stderr, "item_save: %s\n", qPrintable(result.message));
            return -1;
        }
        return ms;
    };
    auto bare = [&]() -> double {
        const QStringList statements = bareStatements(c, ++run);
        QElapsedTimer t;
        t.start();
        try {
            // All nine statements run in one transaction; an exception thrown by `exec` skips the
            // commit.
            db::Transaction transaction(c);
            for (const QString& sql : statements)
                c.exec(sql);
            transaction.commit();
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "item_save: bare save failed: %s\n", qPrintable(e.message()));
            return -1;
        }
        return MsSince(t);
    };
    // Both ways store the same rows.
    if (ours() < 0 || bare() < 0)
        return 1;
    // These receive the median times of each way.
    double o = 0, b = 0;
    if (!RunAlternating(kRuns, ours, bare, &o, &b))
        return 1;
    std::printf("median of %d saves of an item with %d rows in each of four lists: logic %.3f ms, bare %.3f ms\n", kRuns,
                kListRows, o, b);
    std::printf("item_save: ratio=%.2f\n", o / b);
    return 0;
}
