// Saving an edited 200-line delivery note through the storage (SaveXSCKD: row lock, audit and
// change checks, blocked checks, delete and insert, fingerprint) against the bare minimum in the
// same run: one transaction that deletes the note and inserts the same header and lines with one
// multi-row insert, prepared in advance, on a plain connection. Also times loading a 1,000-line
// note. Each run saves both ways back to back, so both meet the same server state (a log flush, a
// purge); the ratio is the median of the runs' ratios. Prints "note_save: ratio=R" (storage /
// bare; lower is better).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them).
#include "bench_support.h"
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "vouchers/voucher_storage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Name of the company database that CreateBenchCompany builds and fills through fill().
const QString kDatabase = QStringLiteral("songda_bench_note_save");
// Item count in wz; note lines cycle through the items with i % kItems, so a 200-line or
// 1,000-line note only names parts that exist.
constexpr int kItems = 1000;
constexpr int kSaveLines = 200;
constexpr int kLoadLines = 1000;
// Timed save runs; each run saves both ways, so there are 150 storage times and 150 bare times.
constexpr int kRuns = 150;
// Timed loads of the 1,000-line note, after one untimed warm-up load.
constexpr int kLoadRuns = 15;


// A fresh company database with a customer, a salesman and kItems items; every tenth item is
// counted in boxes, so its quantity description needs its unit chain.
void fill(db::Connection& c)
{
    // Customer C1 and salesman 0001 are the codes makeNote writes into the header, so the
    // storage's lookups of both find rows.
    c.exec(QStringLiteral("INSERT INTO customer (CustomerNO, CropName) VALUES ('C1', '一号客户')"));
    c.exec(QStringLiteral("INSERT INTO bm (DepartmentNO, DepartmentName) VALUES ('01', '销售部')"));
    c.exec(QStringLiteral("INSERT INTO person (WorkingNO, Name, DepartmentNO) VALUES ('0001', '张三', '01')"));
    c.exec(QStringLiteral("INSERT INTO gfdw (SupplierNo, CropName) VALUES ('S1', '供方一')"));
    // seq_1_to_N is the MariaDB sequence table holding 1..N. It gives parts P00001..P01000 in the
    // same zero-padded form makeNote uses. Buying and selling prices grow with seq (seq / 10, seq
    // / 8).
    c.exec(QStringLiteral("INSERT INTO wz (PartNumber, Name, Specification, Unit, UnitPrice, SellingPrice, SupplierNO,"
                          " CSize, GrossWeight) SELECT CONCAT('P', LPAD(seq, 5, '0')), CONCAT('物品', seq), CONCAT('规格', seq),"
                          " '个', seq / 10, seq / 8, 'S1', 0.01, 0.5 FROM seq_1_to_%1")
               .arg(kItems));
    // Each item whose seq is divisible by 10 gets two unit rows: ID 1 with rate 12 and ID 2 with
    // rate 1, marked MainUOM. With 1,000 items that is 100 items and 200 rows.
    c.exec(QStringLiteral("INSERT INTO uomtrans (PartNumber, ID, MainUOM, MainDescUOM, UOMDescribe, TransRate)"
                          " SELECT CONCAT('P', LPAD(seq, 5, '0')), 1, 0, 0, '箱', 12 FROM seq_1_to_%1 WHERE seq % 10 = 0"
                          " UNION ALL SELECT CONCAT('P', LPAD(seq, 5, '0')), 2, 1, 0, '个', 1 FROM seq_1_to_%1 WHERE seq % 10 = 0")
               .arg(kItems));
}

AXSCKD makeNote(const QString& number, int lines)
{
    AXSCKD note;
    RecXSDHZ& h = note.XSDHZ;
    h.VoucherNo = number;
    h.ContractNo = QStringLiteral("HT-2026-001");
    h.SaleDate = QStringLiteral("2026-05-01 9:30:00");
    h.OperatDate = QStringLiteral("2026-05-01 9:31:00");
    h.Currency = QStringLiteral("人民币");
    h.ExchangeRate = 1;
    h.CustomerNo = QStringLiteral("C1");
    h.Saler = QStringLiteral("0001");
    h.Address = QStringLiteral("北京市东城区某某路 1 号");
    h.Contact = QStringLiteral("王五");
    h.Contact_Tel = QStringLiteral("13800000000");
    h.WagonNo = QStringLiteral("京A-12345");
    h.ShipType = QStringLiteral("汽运");
    h.WayOfSale = QStringLiteral("批发");
    h.Operator = QStringLiteral("bench");
    h.Memo = QStringLiteral("整单备注");
    for (int i = 0; i < lines; ++i) {
        RecXSD l;
        l.VoucherNO = number;
        // Lines are numbered from 1; NO is a quint16, so the numbering holds up to 65535 lines.
        l.NO = quint16(i + 1);
        // Part number from the line index, padded to 5 digits: i = 0 gives P00001 and i = 999
        // gives P01000.
        l.PartNumber = QStringLiteral("P%1").arg(i % kItems + 1, 5, 10, QLatin1Char('0'));
        // Quantities repeat in a cycle of 1..17; i = 20 gives 1 + 20 % 17 = 4.
        l.Quantity = 1 + i % 17;
        l.SalePrice = 10 + i * 0.25;
        l.TaxRate = 0.13;
        // The sale price includes 13 % tax; dividing by 1.13 and rounding to cents gives the
        // pre-tax price.
        l.NoTaxSalePrice = std::round(l.SalePrice / 1.13 * 100) / 100;
        l.FCNoTaxSalePrice = l.NoTaxSalePrice;
        l.DR = 100;
        l.ActualAmount = std::round(l.Quantity * l.SalePrice * 100) / 100;
        l.NoTaxAmount = std::round(l.ActualAmount / 1.13 * 100) / 100;
        // Tax is taken as a difference, so the pre-tax amount plus tax equals the rounded line
        // amount.
        l.Tax = l.ActualAmount - l.NoTaxAmount;
        l.Memo = QStringLiteral("第%1行备注").arg(i + 1);
        l.Reserved0 = QStringLiteral("批号-%1").arg(i);
        h.TotalQuantity += l.Quantity;
        h.TotalAmount += l.ActualAmount;
        h.NoTaxTotalAmount += l.NoTaxAmount;
        h.TotalTax += l.Tax;
        note.XSDS.append(l);
    }
    return note;
}

// The statements of the bare save of `note` under another number, written once.
QStringList bareStatements(db::Connection& c, const AXSCKD& note, const QString& number)
{
    // t escapes a text through the connection and wraps it in double quotes. MariaDB reads that as
    // a string literal as long as sql_mode lacks ANSI_QUOTES.
    auto t = [&c](const QString& s) -> QString { return u'"' + c.escape(s) + u'"'; };
    // n writes a number through FormatSQLFloat with d decimals.
    auto n = [](double v, int d) { return FormatSQLFloat(v, d); };
    const RecXSDHZ& h = note.XSDHZ;
    // The bare save writes under `number` (BARE in main), so it never touches the note that
    // SaveXSCKD rewrites.
    const QString no = t(number);
    QStringList sql;
    // The lines are deleted before the header, and each run replaces the note it wrote in the
    // previous run.
    sql << QStringLiteral("delete from xsd where VoucherNO=") + no << QStringLiteral("delete from xsdhz where VoucherNO=") + no;
    // The header columns are filled from the note; the five Reserved columns get empty strings.
    sql << QStringLiteral("insert into xsdhz (VoucherNo,ContractNo,SaleDate,OperatDate,Currency,ExchangeRate,TotalQuantity,"
                          "TotalDA,NoTaxTotalAmount,TotalTax,TotalAmount,CustomerNo,Address,Contact,Contact_Tel,WagonNo,Saler,"
                          "Operator,Memo,ShipType,WayOfSale,Reserved0,Reserved1,Reserved2,Reserved3,Reserved4) values (")
               + no + u',' + t(h.ContractNo) + u',' + t(h.SaleDate) + u',' + t(h.OperatDate) + u',' + t(h.Currency) + u','
               + n(h.ExchangeRate, 2) + u',' + n(h.TotalQuantity, 2) + u',' + n(h.TotalDA, 2) + u','
               + n(h.NoTaxTotalAmount, 2) + u',' + n(h.TotalTax, 2) + u',' + n(h.TotalAmount, 2) + u',' + t(h.CustomerNo)
               + u',' + t(h.Address) + u',' + t(h.Contact) + u',' + t(h.Contact_Tel) + u',' + t(h.WagonNo) + u','
               + t(h.Saler) + u',' + t(h.Operator) + u',' + t(h.Memo) + u',' + t(h.ShipType) + u',' + t(h.WayOfSale)
               + QStringLiteral(",\"\",\"\",\"\",\"\",\"\")");
    // Every line goes into this one statement, so the bare save costs one round trip for all 200
    // lines.
    QString lines = QStringLiteral("insert into xsd (VoucherNo,No,PartNumber,Quantity,FCNoTaxSalePrice,SalePrice,NoTaxSalePrice,"
                                   "DR,DA,NoTaxAmount,Tax,ActualAmount,Memo,TaxRate,Promotioned,DRDesc,Reserved0,Reserved1,"
                                   "Reserved2,Reserved3,Reserved4) values ");
    for (int i = 0; i < note.XSDS.size(); ++i) {
        const RecXSD& l = note.XSDS.at(i);
        // A comma comes before every row except the first.
        if (i > 0)
            lines += u',';
        lines += u'(' + no + u',' + QString::number(l.NO) + u',' + t(l.PartNumber) + u',' + n(l.Quantity, 2) + u','
                 + n(l.FCNoTaxSalePrice, 2) + u',' + n(l.SalePrice, 2) + u',' + n(l.NoTaxSalePrice, 2) + u','
                 + n(l.DR, 2) + u',' + n(l.DA, 2) + u',' + n(l.NoTaxAmount, 2) + u',' + n(l.Tax, 2) + u','
                 + n(l.ActualAmount, 2) + u',' + t(l.Memo) + u',' + n(l.TaxRate, 8) + u',' + t(l.Promotioned) + u','
                 + t(l.DRDesc) + u',' + t(l.Reserved0) + u',' + t(l.Reserved1) + u',' + t(l.Reserved2) + u','
                 + t(l.Reserved3) + u',' + t(l.Reserved4) + u')';
    }
    // The list holds four statements: two deletes, the header insert and the multi-row line
    // insert. They are built once, outside the timing.
    sql << lines;
    return sql;
}


}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // A nullopt result means the company database could not be built, and the bench exits with
    // status 1.
    const std::optional<db::ConnectParams> company = CreateBenchCompany("note_save", kDatabase, fill);
    if (!company)
        return 1;
    const db::ConnectParams params = *company;

    // The data module connects through stock.ini in a program folder of its own, as the workstation does.
    QTemporaryDir folder;
    TDM dm;
    QString error;
    if (!ConnectBenchDataModule(dm, params, folder, "note_save"))
        return 1;
    UseBenchOperator();

    // A second, plain connection to the same database runs the bare save and the final line
    // counts.
    db::Connection plain;
    plain.open(params);

    // The edited note: stored once, loaded for editing, then saved again and again.
    AXSCKD ours = makeNote(QStringLiteral("OURS"), kSaveLines);
    AXSCKD big = makeNote(QStringLiteral("BIG"), kLoadLines);
    // Both notes are stored once with true as the third argument; the timed saves later pass
    // false.
    if (!SaveXSCKD(dm, ours, true, &error) || !SaveXSCKD(dm, big, true, &error)) {
        std::fprintf(stderr, "note_save: %s\n", qPrintable(error));
        return 1;
    }
    // Reloading OURS replaces the in-memory note with what the storage holds, so each timed save
    // writes back a note as loaded for editing.
    if (!GetAXSCKD(dm, QStringLiteral("OURS"), ours)) {
        std::fprintf(stderr, "note_save: the stored note cannot be loaded\n");
        return 1;
    }
    // The bare statements come from the reloaded note, so both paths write the same header and
    // line values.
    const QStringList bare = bareStatements(plain, ours, QStringLiteral("BARE"));

    std::vector<double> oursMs, bareMs;
    // Runs -3..-1 are timed but not kept, so 153 iterations leave 150 pairs.
    for (int run = -3; run < kRuns; ++run) {  // the first three warm up
        QElapsedTimer t;
        t.start();
        if (!SaveXSCKD(dm, ours, false, &error)) {
            std::fprintf(stderr, "note_save: %s\n", qPrintable(error));
            return 1;
        }
        const double o = double(t.nsecsElapsed()) / 1e6;

        // The same timer is restarted, so b covers only the bare transaction.
        t.restart();
        try {
            db::Transaction tx(plain);
            for (const QString& sql : bare)
                plain.exec(sql);
            // The delete and inserts commit together; a DbError from any statement ends the bench.
            tx.commit();
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "note_save: %s\n", qPrintable(e.message()));
            return 1;
        }
        const double b = double(t.nsecsElapsed()) / 1e6;
        // Both times of a run are pushed together, so index i of oursMs and bareMs belong to the
        // same run and meet the same server state.
        if (run >= 0) {
            oursMs.push_back(o);
            bareMs.push_back(b);
        }
    }
    // After the loop, both notes must hold exactly kSaveLines lines; a save that lost or
    // duplicated lines would end the bench with status 1 instead of printing a ratio.
    const QString storedLines = plain.scalar(QStringLiteral("select count(*) from xsd where VoucherNO='OURS'"));
    const QString bareLines = plain.scalar(QStringLiteral("select count(*) from xsd where VoucherNO='BARE'"));
    if (storedLines.toInt() != kSaveLines || bareLines.toInt() != kSaveLines) {
        std::fprintf(stderr, "note_save: stored %s and %s lines, expected %d\n", qPrintable(storedLines),
                     qPrintable(bareLines), kSaveLines);
        return 1;
    }

    std::vector<double> loadMs;
    // Run -1 warms up and is not kept.
    for (int run = -1; run < kLoadRuns; ++run) {
        AXSCKD loaded;
        QElapsedTimer t;
        t.start();
        const bool ok = GetAXSCKD(dm, QStringLiteral("BIG"), loaded);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        // A load counts only if it succeeds and returns all 1,000 lines.
        if (!ok || loaded.XSDS.size() != kLoadLines) {
            std::fprintf(stderr, "note_save: the %d-line note did not load\n", kLoadLines);
            return 1;
        }
        if (run >= 0)
            loadMs.push_back(ms);
    }
    SetDM(nullptr);

    const double oursMedian = MedianOf(oursMs);
    const double bareMedian = MedianOf(bareMs);
    std::printf("saving an edited %d-line note, median of %d runs: SaveXSCKD %.3f ms, bare delete + multi-row insert %.3f ms\n",
                kSaveLines, kRuns, oursMedian, bareMedian);
    std::printf("loading a %d-line note (GetAXSCKD), median of %d runs: %.3f ms\n", kLoadLines, kLoadRuns, MedianOf(loadMs));
    // Each run's storage time is divided by its own bare time. For example, run ratios of 2.1, 2.4
    // and 3.0 report 2.4, which keeps one slow server moment from skewing a single side.
    std::vector<double> ratios;
    for (size_t i = 0; i < oursMs.size(); ++i)
        ratios.push_back(oursMs[i] / bareMs[i]);
    // The ratio of the two medians is printed for comparison only; the line parsed as the result
    // is the median of the per-run ratios.
    std::printf("ratio of the medians %.4f\n", oursMedian / bareMedian);
    std::printf("note_save: ratio=%.4f\n", MedianOf(ratios));
    return 0;
}
