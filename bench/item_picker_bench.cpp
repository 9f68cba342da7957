// The item picker on a 1,000,000-item table: the window opened and its list narrowed to a pinyin
// code typed into its search box, until the first page is shown, against the bare client reading
// the first page of the same statement ("... limit <page>") on the same connection, in the same
// run. Prints "item_picker: ratio=R" (lower is better; 1 = no overhead).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them); BENCH_LIST_ROWS overrides the row count.
#include "bench_support.h"
#include "core/data_module.h"
#include "core/db/connection.h"
#include "list_bench_data.h"
#include "shell/paged_query_model.h"
#include "vouchers/item_picker.h"
#include "vouchers/item_search.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRuns = 15;

}  // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 rows = BenchItemRows();
    const std::optional<db::ConnectParams> params = PrepareBenchItems("item_picker", rows);
    if (!params)
        return 1;
    QTemporaryDir folder;
    TDM dm;
    if (!ConnectBenchDataModule(dm, *params, folder, "item_picker"))
        return 1;
    UseBenchOperator();

    // The pinyin code of one item and the ten and hundred items whose codes begin with it.
    const QString search = QStringLiteral("HP4321");
    int pageSize = 0;
    {
        PagedQueryModel probe(dm.dmglobal);
        pageSize = probe.pageSize();
    }
    const QString bareSql = ItemSearchQuery(search) + QStringLiteral(" limit %1").arg(pageSize);
    std::printf("statement: %s\n", qPrintable(bareSql));
    PrintPlan(dm.dmglobal, bareSql);

    int shown = 0;
    auto openPicker = [&]() -> double {
        QElapsedTimer t;
        t.start();
        TFrmPickItems picker(dm, true);
        picker.setSearchText(search);
        const double ms = MsSince(t);
        shown = picker.model()->rowCount();
        return shown > 0 ? ms : -1;
    };
    auto openBare = [&]() -> double {
        QElapsedTimer t;
        t.start();
        qint64 cells = 0;
        try {
            db::ResultSet rs = dm.dmglobal.query(bareSql);
            while (rs.next())
                for (int i = 0; i < rs.fieldCount(); ++i)
                    cells += rs.text(i).size();
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "item_picker: bare query failed: %s\n", qPrintable(e.message()));
            return -1;
        }
        return cells > 0 ? MsSince(t) : -1;
    };

    double ours = 0, bare = 0;
    if (!RunAlternating(kRuns, openPicker, openBare, &ours, &bare))
        return 1;
    std::printf("median of %d runs over %lld items (%d rows shown): picker %.3f ms, bare first page %.3f ms\n", kRuns,
                static_cast<long long>(rows), shown, ours, bare);
    std::printf("item_picker: ratio=%.2f\n", ours / bare);
    return 0;
}
