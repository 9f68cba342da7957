/*
 * Builds the database the restore and upgrade benchmarks use. It runs the creation script on the
 * connection. It then generates header rows in xsdhz and ten detail rows per header in xsd on the
 * server, from the seq_1_to_N sequence tables.
 */
#include "admin_bench_data.h"

#include "core/db/script_runner.h"

#include <QCoreApplication>

void FillNoteDatabase(db::Connection& c, const QString& schemaFile, qint64 lines)
{
    db::ScriptRunner(c).runFile(schemaFile);
    // One note per ten lines, but at least one: 1,000,000 lines gives 100,000 notes, and 5 lines
    // still gives 1.
    const qint64 notes = std::max<qint64>(1, lines / 10);
    c.exec(QStringLiteral("INSERT INTO xsdhz (VoucherNO, SaleDate, OperatDate, CustomerNO, TotalAmount, Memo) "
                          "SELECT LPAD(seq, 12, '0'), '2026-12-01' + INTERVAL (seq % 365) DAY, NOW(), "
                          "LPAD(seq % 500, 6, '0'), seq * 10.5, CONCAT('送货单备注 ', seq) FROM seq_1_to_%1").arg(notes));
    // Joining each note with seq_1_to_10 gives ten lines per note, numbered 1 to 10, under the
    // same LPAD voucher number as its header.
    c.exec(QStringLiteral("INSERT INTO xsd (VoucherNO, No, PartNumber, Quantity, FCNoTaxSalePrice, SalePrice, NoTaxSalePrice,"
                          " TaxRate, DR, DA, NoTaxAmount, Tax, ActualAmount, CostPrice, CostAmount, Promotioned, Memo)"
                          " SELECT LPAD(n.seq, 12, '0'), l.seq, LPAD((n.seq * 7 + l.seq) % 3000, 13, '0'), l.seq * 1.5,"
                          " 10.61946903, 12, 10.61946903, 0.13, 100, 0, l.seq * 15.92920354, l.seq * 2.07079646, l.seq * 18,"
                          " 8.5, l.seq * 12.75, IF(l.seq = 3, '*', ''), CONCAT('行备注 ', l.seq)"
                          " FROM seq_1_to_%1 n JOIN seq_1_to_10 l").arg(notes));
}

QString BenchSchemaFile()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/dbSQL/CHINESE_SIMPLIFIED/stock.sql");
}
