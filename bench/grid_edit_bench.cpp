// Editing a quantity in the line grid of a real delivery-note window (offscreen): digits typed into
// the cell's editor and Enter, until the line, the totals row and the screen follow, in a note of
// 200 lines against the same edit in a note of one line, in the same run. The work of the edit that
// does not depend on the grid (the quantity description and the promotion lookup) is the same in
// both, so the ratio shows what the size of the grid costs. Prints "grid_edit: ratio=R" (200 lines
// / 1 line; lower is better, 1 = no cost of size).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them).
#include "bench_support.h"
#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "shell/imp_stringgrid.h"
#include "vouchers/delivery_note_window.h"
#include "vouchers/voucher_pricing.h"
#include "vouchers/voucher_storage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Counts what the line grid paints: the area of every paint event's region.
class PaintCounter : public QObject {
public:
    qint64 area = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                area += qint64(r.width()) * r.height();
        }
        return false;
    }
};

const QString kDatabase = QStringLiteral("songda_bench_grid_edit");
constexpr int kItems = 300;
constexpr int kBigLines = 200;
constexpr int kRuns = 40;

void fill(db::Connection& c)
{
    c.exec(QStringLiteral("INSERT INTO customer (CustomerNO, CropName) VALUES ('C1', '一号客户')"));
    c.exec(QStringLiteral("INSERT INTO gfdw (SupplierNo, CropName) VALUES ('S1', '供方一')"));
    c.exec(QStringLiteral("INSERT INTO wz (PartNumber, Name, Specification, Unit, UnitPrice, SellingPrice, TaxRate, SupplierNO,"
                          " CSize, GrossWeight) SELECT CONCAT('P', LPAD(seq, 5, '0')), CONCAT('物品', seq), CONCAT('规格', seq),"
                          " '个', seq / 10, seq / 8, 0.13, 'S1', 0.01, 0.5 FROM seq_1_to_%1")
               .arg(kItems));
}

AXSCKD makeNote(const QString& number, int lines)
{
    AXSCKD note;
    RecXSDHZ& h = note.XSDHZ;
    h.VoucherNo = number;
    h.SaleDate = QStringLiteral("2026-05-01 09:30:00");
    h.OperatDate = number == QLatin1String("BIG") ? QStringLiteral("2026-05-01 09:31:00") : QStringLiteral("2026-05-01 09:32:00");
    h.Currency = QStringLiteral("人民币");
    h.ExchangeRate = 1;
    h.CustomerNo = QStringLiteral("C1");
    h.WayOfSale = QStringLiteral("批发");
    h.Operator = QStringLiteral("bench");
    for (int i = 0; i < lines; ++i) {
        RecXSD l;
        l.VoucherNO = number;
        l.NO = quint16(i + 1);
        l.PartNumber = QStringLiteral("P%1").arg(i % kItems + 1, 5, 10, QLatin1Char('0'));
        l.Quantity = 1 + i % 17;
        l.SalePrice = 10 + i * 0.25;
        l.TaxRate = 0.13;
        l.NoTaxSalePrice = std::round(l.SalePrice / 1.13 * 100) / 100;
        l.DR = 100;
        l.ActualAmount = std::round(l.Quantity * l.SalePrice * 100) / 100;
        l.NoTaxAmount = std::round(l.ActualAmount / 1.13 * 100) / 100;
        l.Tax = l.ActualAmount - l.NoTaxAmount;
        h.TotalQuantity += l.Quantity;
        h.TotalAmount += l.ActualAmount;
        h.NoTaxTotalAmount += l.NoTaxAmount;
        h.TotalTax += l.Tax;
        note.XSDS.append(l);
    }
    return note;
}

struct EditTimes {
    std::vector<double> ms;       // the whole edit
    std::vector<double> keysMs;   // of it: the keys and the rules they run
    std::vector<double> paintMs;  // of it: the events that follow (the repaint)
    double totalsMs = 0;          // one recomputation of the totals row, for the record
    qint64 paintedPixels = 0;     // area of the line grid repainted per edit
    bool ok = true;
};

// Opens `number` for editing and times kRuns quantity edits of line `row`: the cursor is put on the
// quantity cell, then the digits and Enter are typed as key events; the time runs until the events
// those keys caused (the repaint included) are processed.
EditTimes timeEdits(const QString& number, int row)
{
    EditTimes result;
    auto window = std::make_unique<TFrmSale>(nullptr, CMD::cmdEDIT, number);
    window->resize(1280, 720);
    window->show();
    QApplication::setActiveWindow(window.get());
    if (!QTest::qWaitForWindowActive(window.get()) || window->session().status() != TEditStatus::desEdit) {
        std::fprintf(stderr, "grid_edit: note %s did not open for editing\n", qPrintable(number));
        result.ok = false;
        return result;
    }
    TImpStringgrid* grid = window->lineGrid();
    const int qty = window->colOf(QStringLiteral("Quantity"));
    const int amount = window->colOf(QStringLiteral("ActualAmount"));
    grid->setFocus();
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    for (int run = -3; run < kRuns; ++run) {  // the first three warm up
        grid->setCurrentCell(qty, row);
        QApplication::processEvents();
        QLineEdit* editor = grid->inplaceEditor();
        if (!editor) {
            std::fprintf(stderr, "grid_edit: no cell editor\n");
            result.ok = false;
            return result;
        }
        const QString typed = QString::number(20 + (run + 3) % 2);  // 20, 21, 20, ...: always a change
        const QString totalBefore = window->totalsGrid()->cell(qty, 1);
        QElapsedTimer t;
        t.start();
        editor->selectAll();
        QTest::keyClicks(editor, typed);
        QTest::keyClick(editor, Qt::Key_Return);
        const double keysMs = double(t.nsecsElapsed()) / 1e6;
        QApplication::processEvents();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (grid->cell(qty, row) != FormatNumber(typed.toDouble(), NumberKind::Quantity)
            || window->totalsGrid()->cell(qty, 1) == totalBefore || grid->cell(amount, row).isEmpty()) {
            std::fprintf(stderr, "grid_edit: the edit of line %d did not reach the line and the totals\n", row);
            result.ok = false;
            return result;
        }
        if (run >= 0) {
            result.ms.push_back(ms);
            result.keysMs.push_back(keysMs);
            result.paintMs.push_back(ms - keysMs);
        }
    }
    result.paintedPixels = counter.area / (kRuns + 3);
    std::vector<double> totals;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        window->RecalcTotals();
        totals.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    result.totalsMs = MedianOf(totals);
    window->Action_UndoExecute();
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<db::ConnectParams> company = CreateBenchCompany("grid_edit", kDatabase, fill);
    if (!company)
        return 1;
    const db::ConnectParams params = *company;

    QTemporaryDir folder;
    TDM dm;
    if (!ConnectBenchDataModule(dm, params, folder, "grid_edit"))
        return 1;
    UseBenchOperator();
    Options().bShowUpdVoucherStylePanel = false;

    QString error;
    AXSCKD big = makeNote(QStringLiteral("BIG"), kBigLines);
    AXSCKD one = makeNote(QStringLiteral("ONE"), 1);
    if (!SaveXSCKD(dm, big, true, &error) || !SaveXSCKD(dm, one, true, &error)) {
        std::fprintf(stderr, "grid_edit: %s\n", qPrintable(error));
        return 1;
    }

    // The middle line of the big note; the only line of the small one.
    const EditTimes bigTimes = timeEdits(QStringLiteral("BIG"), kBigLines / 2);
    const EditTimes oneTimes = timeEdits(QStringLiteral("ONE"), 1);
    SetDM(nullptr);
    if (!bigTimes.ok || !oneTimes.ok)
        return 1;

    const double bigMedian = MedianOf(bigTimes.ms);
    const double oneMedian = MedianOf(oneTimes.ms);
    std::printf("editing a quantity (digits, Enter, line and totals follow, repaint), median of %d edits:"
                " %d-line note %.3f ms, 1-line note %.3f ms\n",
                kRuns, kBigLines, bigMedian, oneMedian);
    std::printf("  of it keys and rules %.3f / %.3f ms, repaint %.3f / %.3f ms (%lld / %lld pixels of the grid);"
                " the totals row alone %.3f / %.3f ms\n",
                MedianOf(bigTimes.keysMs), MedianOf(oneTimes.keysMs), MedianOf(bigTimes.paintMs), MedianOf(oneTimes.paintMs),
                static_cast<long long>(bigTimes.paintedPixels), static_cast<long long>(oneTimes.paintedPixels),
                bigTimes.totalsMs, oneTimes.totalsMs);
    std::printf("grid_edit: ratio=%.4f\n", bigMedian / oneMedian);
    return 0;
}
