// Printing delivery notes from the note window, offscreen, against the demo company database and
// the shipped templates: the report's variables and data sources, page subtotals, the by-quantity
// labels, the choice of the template, the rules before printing, the print time recorded in the
// database, and a demo note printed to PDF and read back as text.
#include "core/app_paths.h"
#include "core/amount_in_words.h"
#include "core/data_module.h"
#include "core/db/script_runner.h"
#include "core/ini_file.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/report_files.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "reports/template_setup_dialog.h"
#include "reports/report_preview.h"
#include "reports/report_template.h"
#include "shell/imp_stringgrid.h"
#include "shell/selector_edit.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "vouchers/delivery_note_window.h"
#include "vouchers/voucher_report.h"

#include <QLabel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using reports::RenderedReport;

namespace {

using Part = TBaseVoucherForm::NotePart;

const QString kDemoNote = QStringLiteral("202612010001");  // audited, three lines, customer 000001

// One record per call of the output hook: the mode (0 print, 1 preview and 2 design, as the tests
// below use them), the template file chosen and the report as rendered for it.
struct Output {
    int mode;
    QString file;
    RenderedReport report;
};

// One note line for insertNote: the part number, the quantity, and the unit price with tax
// included.
struct Line {
    QString part;
    double quantity;
    double price;
};

// Fixture for every test below: each test gets the demo data, a copy of the shipped templates,
// Chinese texts, a connected company, a fixed business date and an Administrator with customer,
// supplier and draft rights. Report output goes through a hook that records each call instead of
// showing a preview or sending pages to a printer.
class VoucherReportTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // The demo data is loaded before the templates are copied and the company is connected, so
        // each test starts from the same notes, customers and items.
        loadDemoData();
        // The shipped templates, as the build puts them beside the program.
        QDirIterator it(testenv::ResourcesDir() + QStringLiteral("report"), QDir::Files, QDirIterator::Subdirectories);
        // Every file under the resources report folder is copied to the same relative path under
        // report/ in the fixture folder; the target folder is made first, since QFile::copy does
        // not create missing directories.
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = folder.path() + QStringLiteral("report/")
                               + QDir(testenv::ResourcesDir() + QStringLiteral("report")).relativeFilePath(from);
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(from, to);
        }
        // The expected display names, captions and page texts in most tests are the Chinese ones,
        // so Chinese is the starting language; tests that need English switch with useLanguage.
        useLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        // Options start from their defaults here and again in TearDown, so a test that switches
        // bReprint off cannot leak that into the next test.
        Options() = ProcessOptions{};
        ASSERT_TRUE(connectCompany());
        // In test mode the ui layer takes its answers from TestAnswers and records each shown
        // message there; clearing the answers leaves no questions or messages queued from an
        // earlier test.
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        // A fixed business date keeps whatever the window derives from the working date the same
        // on every run.
        BusinessDate() = QDateTime(QDate(2026, 12, 13), QTime(10, 15, 0));
        // The user is reset to a default record first, so only the rights named below are set and
        // every other right keeps its default.
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("Administrator");
        CurrentUser().DraftSellingBill = true;
        CurrentUser().CustomerInfo = true;  // customer and supplier records unmasked
        CurrentUser().SupplierInfo = true;
        // Printing as the print dialog would: the rules first, the print time after.
        SetVoucherReportOutputHook([this](int mode, const QString& file, const RenderedReport& report,
                                          const reports::PrintHooks& hooks) {
            // Every call is recorded, whatever the mode, and the hooks are kept so a test can call
            // beforeExport after a preview.
            outputs.append({mode, file, report});
            lastHooks = hooks;
            // Lets a test run code while an output is in progress, as
            // DesignNeedsTheRightAndOneReportRunsAtATime does to request a second report during
            // the first.
            if (whileOutput)
                whileOutput();
            // Only a print (mode 0) goes on, and only when beforePrint lets it through; a refused
            // or cancelled print returns false and leaves printed and the print time untouched.
            if (mode != 0 || !hooks.beforePrint())
                return false;
            // afterPrint runs only after an accepted print; printed then counts the prints that
            // got through, which the rule tests compare against 0 or 1.
            hooks.afterPrint();
            ++printed;
            return true;
        });
    }
    void TearDown() override
    {
        // The window is destroyed before the hooks, data module, options and user are cleared, so
        // the next test starts with no hook, no data module, default options and an empty user.
        window.reset();
        SetVoucherReportOutputHook(nullptr);
        SetReportSetupHook(nullptr);
        ui::SetTestMode(false);
        SetDM(nullptr);
        Options() = ProcessOptions{};
        CurrentUser() = RecUSER{};
    }

    // Both calls are needed: the language is set first and InitLanguage then loads its texts, so
    // TextByKey, the report aliases and the designer variables follow it.
    static void useLanguage(const QString& language)
    {
        SetCurrentLanguage(language);
        InitLanguage();
    }
    // Opens the note in a new window; perLine picks the window with a tax rate per line. Resetting
    // the unique_ptr destroys any window from an earlier open. The returned pointer stays valid
    // until the next open or TearDown.
    TFrmSale* open(const QString& note = kDemoNote, bool perLine = false)
    {
        window.reset(perLine ? new TFrmSale_multtaxrate(nullptr) : new TFrmSale(nullptr));
        window->resize(1280, 720);
        window->show();
        // Offscreen, the window is still shown and waited for until exposed before the note is
        // loaded; the check after the load makes a failed load show up at once.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->LoadVoucher(note);
        EXPECT_EQ(window->currentVoucherNo(), note);
        return window.get();
    }
    // A note of customer 000001 whose lines are priced with 13 % tax included.
    void insertNote(const QString& number, const QList<Line>& lines)
    {
        auto& c = company.connection();
        double quantity = 0, total = 0, totalNoTax = 0;
        int no = 1;
        for (const Line& l : lines) {
            // Example: quantity 2.5 at price 2 gives amount 5.00 and no-tax amount round(442.477)
            // / 100 = 4.42, so the line's tax is 0.58.
            const double amount = std::round(l.quantity * l.price * 100) / 100;
            const double noTax = std::round(amount / 1.13 * 100) / 100;
            // The header totals are the sums of the rounded line values, so TotalTax equals the
            // sum of the line taxes.
            quantity += l.quantity;
            total += amount;
            totalNoTax += noTax;
            c.exec(QStringLiteral("INSERT INTO xsd (VoucherNO,No,PartNumber,Quantity,FCNoTaxSalePrice,SalePrice,NoTaxSalePrice,"
                                  "TaxRate,DR,DA,NoTaxAmount,Tax,ActualAmount,Promotioned) VALUES "
                                  "('%1',%2,'%3',%4,%5,%5,%6,0.13,100,0,%7,%8,%9,'')")
                       .arg(number)
                       .arg(no++)
                       .arg(l.part)
                       .arg(l.quantity)
                       .arg(l.price)
                       .arg(l.price / 1.13)
                       .arg(noTax)
                       .arg(amount - noTax)
                       .arg(amount));
        }
        // The header uses customer 000001 and operator Administrator, so everything the window
        // reads from the customer record matches the demo note.
        c.exec(QStringLiteral("INSERT INTO xsdhz (VoucherNO,SaleDate,OperatDate,Currency,ExchangeRate,CustomerNO,Operator,Address,"
                              "TotalQuantity,NoTaxTotalAmount,TotalTax,TotalAmount) VALUES ('%1','2026-12-12 09:00:00',"
                              "'2026-12-12 08:00:00','人民币',1,'000001','Administrator','上海市普陀区真北路1108号',%2,%3,%4,%5)")
                   .arg(number)
                   .arg(quantity)
                   .arg(totalNoTax)
                   .arg(total - totalNoTax)
                   .arg(total));
    }
    // Text read back from a PDF: some Chinese characters come back as the CJK radicals that share
    // their glyph in the font; they are taken as the ideographs they stand for.
    static QString readable(QString text)
    {
        // The table is built once, on the first call, from the system's Unicode equivalence data;
        // when that file cannot be opened the map stays empty and every character passes through
        // unchanged.
        static const QHash<char32_t, char32_t> equivalents = [] {
            QHash<char32_t, char32_t> map;
            QFile f(QStringLiteral("/usr/share/unicode/EquivalentUnifiedIdeograph.txt"));
            if (f.open(QIODevice::ReadOnly)) {
                // A data line is a code point or an inclusive range, a semicolon, then the
                // ideograph it stands for; comment and blank lines do not match and are skipped.
                static const QRegularExpression line(QStringLiteral("^([0-9A-F]{4,5})(?:\\.\\.([0-9A-F]{4,5}))?\\s*;\\s*([0-9A-F]{4,5})"));
                for (const QByteArray& l : f.readAll().split('\n')) {
                    const auto m = line.match(QString::fromLatin1(l));
                    if (!m.hasMatch())
                        continue;
                    const char32_t from = m.captured(1).toUInt(nullptr, 16);
                    // With no range end the single code point maps on its own; for a range every
                    // code point from the first to the last maps to the same ideograph.
                    const char32_t to = m.captured(2).isEmpty() ? from : m.captured(2).toUInt(nullptr, 16);
                    for (char32_t c = from; c <= to; ++c)
                        map.insert(c, m.captured(3).toUInt(nullptr, 16));
                }
            }
            return map;
        }();
        QString out;
        // Working on UCS-4 code points keeps characters outside the Basic Multilingual Plane whole
        // instead of as surrogate halves.
        for (const char32_t c : text.toUcs4()) {
            const char32_t u = equivalents.value(c, c);
            out += QString::fromUcs4(&u, 1);
        }
        // Runs of spaces, tabs and ideographic spaces become one space, so the pages' texts can be
        // matched however the extraction spaced them.
        out.replace(QRegularExpression(QStringLiteral("[ \\t\\x{3000}]+")), QStringLiteral(" "));
        return out;
    }
    // Returns the first column of the first row, or an empty string when there is no row or the
    // value is NULL; the tests use empty to mean an unset print time.
    QString text(const QString& sql)
    {
        auto rs = company.connection().query(sql);
        return rs.next() && !rs.isNull(0) ? rs.text(0) : QString();
    }
    // Shown messages are recorded as the text of key MTInformation, a bar, then the message; the
    // tests build their expected entries this way.
    static QString shown(const QString& text) { return TextByKey(QStringLiteral("MTInformation")) + u'|' + text; }
    static QString value(VoucherReportSource& s, const QString& name, int row = 0)
    {
        // Unknown names come back as "<unknown>" instead of an empty string, so a name the source
        // does not know is told apart from a known field that is empty.
        const std::optional<QVariant> v = s.value(name, row);
        return v ? reports::formatValue(*v, {}) : QStringLiteral("<unknown>");
    }
    // A template that fails to parse fails the test with the parser's error, and an empty template
    // is returned so the test itself still runs to its end.
    static reports::ReportTemplate parse(const QByteArray& xml)
    {
        reports::LoadResult r = reports::parseTemplate(xml);
        EXPECT_TRUE(r.report) << r.error.toStdString();
        return r.report.value_or(reports::ReportTemplate{});
    }
    // Runs the pdftotext tool with layout kept and the text written to standard output ("-"),
    // waiting up to 60 seconds for it to finish.
    static QString pdfText(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // Owns the window that open made; there is at most one at a time.
    std::unique_ptr<TFrmSale> window;
    QList<Output> outputs;
    // Counts only prints that passed beforePrint; the tests reset it where they count per case.
    int printed = 0;
    reports::PrintHooks lastHooks;
    // Called inside the output hook while a report is being output; null when no test needs it.
    std::function<void()> whileOutput;
};

}  // namespace

TEST_F(VoucherReportTest, VariablesByNameDisplayNameAndColumn)
{
    TFrmSale* w = open();
    // The source is built from the window, so values here are what a template printed from this
    // window would see.
    VoucherReportSource s(*w);
    // The demo note has three lines; the source's rows start at 0, while the line grid's data rows
    // start at 1.
    EXPECT_EQ(s.lines().rowCount(), 3);
    QString supplierOfFirstItem;
    {
        RecWZ wz;
        ASSERT_TRUE(dm.IsValidPartNumber(QStringLiteral("0202000000002"), &wz));
        RecSupplier sup;
        ASSERT_TRUE(dm.GetSupplier(wz.SupplierNO, &sup));
        supplierOfFirstItem = sup.CropName;
    }
    // Each case names a variable, a row and the expected formatted text; the row matters only for
    // line-grid columns. The quantities 60, 40 and 5 add up to the 105.00 expected for
    // TotalQuantity.
    const struct {
        const char* name;
        int row;
        QString expected;
    } cases[] = {
        {"VoucherNO", 0, kDemoNote},
        {"voucherno", 0, kDemoNote},                          // names ignore letter case
        {"单据/单据编号", 0, kDemoNote},                      // the display name
        {"CustomerNo", 0, QStringLiteral("000001 - 上海宏达建材有限公司")},
        {"C_CropName", 0, QStringLiteral("上海宏达建材有限公司")},
        {"客户属性/名称", 0, QStringLiteral("上海宏达建材有限公司")},
        {"OurCompany_CropName", 0, QStringLiteral("上海松达五金机电有限公司")},
        {"本公司/电话", 0, QStringLiteral("021-64801234")},
        {"S_CropName", 0, QString()},                         // the delivery note has no supplier
        {"PartNumber", 0, QStringLiteral("0202000000002")},   // line-grid column by field name ...
        {"物品编号", 1, QStringLiteral("0202000000001")},     // ... and by caption
        {"Quantity", 2, QStringLiteral("5.00")},
        {"SalePrice", 0, QStringLiteral("10.80")},
        {"TotalAmount", 0, QStringLiteral("2,228.00")},       // totals-row column
        {"TotalQuantity", 2, QStringLiteral("105.00")},
        {"RMBDX", 0, AmountInWords(2228)},
        {"单据/金额大写", 0, AmountInWords(2228)},
        {"ArrivalsAddr", 0, QStringLiteral("上海市普陀区真北路1108号")},
        {"WagonNo", 0, QStringLiteral("沪A·D3058")},
        {"TaxRate", 0, QStringLiteral("0.13")},
        {"DeliveryDate", 0, QStringLiteral("2026-12-01 09:30:00")},
        {"OperatDate", 0, QStringLiteral("2026-12-01 09:12:40")},
        {"Operator", 0, QStringLiteral("Administrator")},
        {"Item_CropName", 0, supplierOfFirstItem},            // the supplier of the row's item
        {"PYCode", 2, QStringLiteral("TXDX")},
        {"Classification", 0, dm.GetItemClassInfo(QStringLiteral("0202000000002"))},
        {"Goods_QTY_List", 0, w->lineGrid()->value(QStringLiteral("Name"), 1) + QStringLiteral("×60.00\n")
                                  + w->lineGrid()->value(QStringLiteral("Name"), 2) + QStringLiteral("×40.00\n")
                                  + w->lineGrid()->value(QStringLiteral("Name"), 3) + QStringLiteral("×5.00\n")},
        {"NoSuchName", 0, QStringLiteral("<unknown>")},
    };
    // The name goes with each failure, so a failing case is found without counting rows.
    for (const auto& c : cases)
        EXPECT_EQ(value(s, QString::fromUtf8(c.name), c.row), c.expected) << c.name;

    // Designer entries are either "name=display name" or a bare name, as TotalAmount shows with no
    // alias.
    const QStringList designer = DesignerVariables(*w);
    for (const char* entry : {"C_CropName=客户属性/名称", "PartNumber=物品编号", "TotalAmount", "RMBDX=单据/金额大写",
                              "Specification=标签物品/规格"})
        EXPECT_TRUE(designer.contains(QString::fromUtf8(entry))) << entry;

    // Without the right to see customer details the record's fields are hidden; the customer's code
    // and name stay as the window shows them.
    CurrentUser().CustomerInfo = false;
    // The source takes the user's rights when it is built, so a new source is made after the right
    // is taken away; the first source keeps its unmasked values for comparison.
    VoucherReportSource restricted(*w);
    EXPECT_EQ(value(restricted, QStringLiteral("CustomerNo")), QStringLiteral("000001 - 上海宏达建材有限公司"));
    EXPECT_NE(value(restricted, QStringLiteral("C_Address")), value(s, QStringLiteral("C_Address")));
    // The right is restored at once, since the sources built later in this test expect full
    // customer details.
    CurrentUser().CustomerInfo = true;

    // The display names follow the interface language.
    EXPECT_TRUE(VoucherReportAliases(true).contains(QStringLiteral("C_CropName=客户属性/名称")));
    // After the switch the aliases and the names a new source resolves are the English ones.
    useLanguage(QStringLiteral("ENGLISH"));
    EXPECT_TRUE(VoucherReportAliases(true).contains(QStringLiteral("C_CropName=Customer/Name")));
    EXPECT_FALSE(VoucherReportAliases(false).join(u',').contains(QStringLiteral("RMBDX")));
    // In English the designer list has C_CropName as a bare entry.
    EXPECT_TRUE(DesignerVariables(*w).contains(QStringLiteral("C_CropName")));
    VoucherReportSource english(*w);
    EXPECT_EQ(value(english, QStringLiteral("Our company/Name")), QStringLiteral("上海松达五金机电有限公司"));
    // Label item display names are not header or line variables: value() does not know them, while
    // quantityValue resolves one to the name of the first line's item.
    EXPECT_EQ(value(english, QStringLiteral("Label item/Name")), QStringLiteral("<unknown>"));
    RecWZ first;
    ASSERT_TRUE(dm.IsValidPartNumber(QStringLiteral("0202000000002"), &first));
    EXPECT_EQ(english.quantityValue(QStringLiteral("Label item/Name"), 0).value_or(QVariant()).toString(), first.Name);
}

TEST_F(VoucherReportTest, MaskedColumnsPrintStars)
{
    // Each case sets the two price rights and says whether the named variable must print as "***".
    // HideSellingPrice masks prices, tax-included amounts, the amount in words, the amount
    // subtotals and the invoice amount, but not quantities; HidePrice alone masks the amounts in
    // words but not the sale price.
    const struct {
        bool hideSellingPrice, hidePrice;
        const char* name;
        bool masked;
    } cases[] = {
        {true, false, "SalePrice", true},        {true, false, "含税金额", true},
        {true, false, "TotalAmount", true},      {true, false, "RMBDX", true},
        {true, false, "SubTotalTaxAmount", true}, {true, false, "InvoiceAmount", true},
        {true, false, "Quantity", false},        {true, false, "SubTotalQty", false},
        {false, true, "RMBDX", true},            {false, true, "NoTaxRMBDX", true},
        {false, true, "SalePrice", false},       {false, false, "RMBDX", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser().HideSellingPrice = c.hideSellingPrice;
        CurrentUser().HidePrice = c.hidePrice;
        TFrmSale* w = open();  // masks are set when the window is made
        VoucherReportSource s(*w);
        const QString v = value(s, QString::fromUtf8(c.name));
        EXPECT_EQ(v == QStringLiteral("***"), c.masked) << v.toStdString();
        // A masked variable is still a known name; masking never turns it into "<unknown>".
        EXPECT_NE(v, QStringLiteral("<unknown>"));
    }
    // The label prices hide with the operator's price rights as well.
    insertNote(QStringLiteral("XS-MASK"), {{QStringLiteral("0101000000001"), 1, 2}});
    CurrentUser().HideSellingPrice = true;
    CurrentUser().HidePrice = false;
    VoucherReportSource s(*open(QStringLiteral("XS-MASK")));
    EXPECT_EQ(s.quantityValue(QStringLiteral("SellingPrice"), 0), QVariant(QStringLiteral("***")));
    EXPECT_EQ(s.quantityValue(QStringLiteral("UnitPrice"), 0), QVariant(0.05));
    EXPECT_EQ(s.quantityValue(QStringLiteral("FCNoTaxAmount"), 0), QVariant(QStringLiteral("***")));
}

// Each page footer shows what the lines of that page add up to.
TEST_F(VoucherReportTest, PageSubtotalsAcrossPages)
{
    // Thirty lines with quantities 1 to 30 at price 10, cycling through seven part numbers (i % 7
    // + 1 gives 1 to 7), so the quantities add up to 465 and each amount is ten times its
    // quantity.
    QList<Line> lines;
    for (int i = 1; i <= 30; ++i)
        lines.append({QStringLiteral("010100000000%1").arg(i % 7 + 1), double(i), 10});
    insertNote(QStringLiteral("XS-PAGES"), lines);
    TFrmSale* w = open(QStringLiteral("XS-PAGES"));
    // A4 at 10 mm rows: the first page holds 26 rows, the second the other 4.
    const reports::ReportTemplate t = parse(R"(<report name="t">
      <page paper="A4" left="10" top="10" right="10" bottom="10"/>
      <band type="MasterData" height="10" dataset="frxUserDataSet1">
        <text x="0" y="0" width="40" height="10">[Quantity]</text>
        <text x="40" y="0" width="40" height="10">[ActualAmount]</text>
      </band>
      <band type="PageFooter" height="17">
        <text x="0" y="0" width="90" height="8" format="number" decimals="2">Q=[SubTotalQty]</text>
        <text x="90" y="0" width="90" height="8" format="number" decimals="2">A=[SubTotalTaxAmount]</text>
        <text x="0" y="8" width="90" height="8" format="number" decimals="2">N=[SubTotalNoTaxAmount]</text>
      </band>
      <band type="ReportSummary" height="10"><text x="0" y="0" width="90" height="10">[TotalQuantity]</text></band>
    </report>)");
    // If the subtotals carried over between runs, the second run's first footer would include the
    // first run's lines and the checks below would fail.
    for (int run = 0; run < 2; ++run) {  // every run starts its subtotals afresh
        const RenderedReport r = RenderVoucherReport(*w, t);
        ASSERT_EQ(r.pages.size(), 2);
        double allQty = 0, allNoTax = 0;
        for (int p = 0; p < 2; ++p) {
            double qty = 0, amount = 0;
            int rows = 0;
            for (const reports::PageItem& item : r.pages[p].items) {
                if (item.band != reports::ReportBand::Kind::MasterData)
                    continue;
                (item.rect.left() < 40 ? qty : amount) += ParseNumberLenient(item.text);
                rows += item.rect.left() < 40;
            }
            // First page: quantities 1 to 26, summing to 351; second page: 27 to 30, summing to
            // 114.
            EXPECT_EQ(rows, p == 0 ? 26 : 4);
            double noTax = 0;
            // The expected no-tax subtotal is summed from the session's stored lines, with the
            // second page starting at index 26 as the row counts above give.
            for (int i = 0; i < rows; ++i)
                noTax += w->session().note().XSDS[(p == 0 ? 0 : 26) + i].NoTaxAmount;
            const QStringList texts = r.pages[p].texts();
            // The footer texts have two decimals, so the expected values are formatted the same
            // way.
            EXPECT_TRUE(texts.contains(QStringLiteral("Q=%1").arg(qty, 0, 'f', 2))) << texts.join(u' ').toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("A=%1").arg(amount, 0, 'f', 2))) << texts.join(u' ').toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("N=%1").arg(noTax, 0, 'f', 2))) << texts.join(u' ').toStdString();
            allQty += qty;
            allNoTax += noTax;
        }
        // 30 × 31 / 2 = 465, the sum of both pages; the report summary prints it as 465.00 on the
        // last page.
        EXPECT_EQ(allQty, 30 * 31 / 2);
        EXPECT_TRUE(r.pages[1].texts().contains(QStringLiteral("465.00")));
    }

    // The shipped template: two pages, each with its own subtotal.
    const RenderedReport note = RenderVoucherReport(*w, *reports::loadTemplate(StandardTemplatePath(QStringLiteral("FrmSale"))).report);
    // The shipped layout fits 27 rows on its first page: 1 + 2 + … + 27 = 378 on page one, and 28
    // + 29 + 30 = 87 on page two.
    ASSERT_EQ(note.pages.size(), 2);
    EXPECT_TRUE(note.pages[0].texts().contains(QStringLiteral("第 1 页　共 2 页")));
    EXPECT_TRUE(note.pages[0].texts().contains(QStringLiteral("378.00")));  // lines 1..27
    EXPECT_TRUE(note.pages[1].texts().contains(QStringLiteral("87.00")));   // lines 28..30
    // With the picture environment variable set, the rendered pages are also written as images for
    // a look; the test does not depend on it.
    if (const QString base = qEnvironmentVariable("SONGDA_NOTE_PNG"); !base.isEmpty())
        reports::writePng(note, base + QStringLiteral("_pages"), 80);
}

TEST_F(VoucherReportTest, ByQuantityRepeatsItemsPerUnit)
{
    // Quantities 2.5, 0, 1 and -2 cover a fraction, zero, a whole unit and a negative line.
    insertNote(QStringLiteral("XS-QTY"), {{QStringLiteral("0101000000001"), 2.5, 2},
                                          {QStringLiteral("0101000000002"), 0, 3},
                                          {QStringLiteral("0101000000003"), 1, 4},
                                          {QStringLiteral("0101000000004"), -2, 5}});
    TFrmSale* w = open(QStringLiteral("XS-QTY"));
    VoucherReportSource s(*w);
    ASSERT_EQ(s.byQuantity().rowCount(), 4) << "2.5 gives three records, 0 and -2 none, 1 one";
    QStringList parts;
    for (int r = 0; r < 4; ++r)
        parts.append(s.byQuantity().field(r, QStringLiteral("PartNumber")).toString());
    // Records follow line order and repeat the line's part once per record, so the three records
    // of the 2.5 line come first and the 1-unit line gives the fourth.
    EXPECT_EQ(parts, (QStringList{"0101000000001", "0101000000001", "0101000000001", "0101000000003"}));
    EXPECT_EQ(s.byQuantity().field(0, QStringLiteral("Name")).toString(), QStringLiteral("螺丝钉"));
    // Label fields also resolve by their display names; the pinyin code has no such display name
    // under the label item, so it reads as empty.
    EXPECT_EQ(s.byQuantity().field(3, QStringLiteral("标签物品/规格")).toString(), QStringLiteral("M8 镀锌"));
    EXPECT_EQ(s.byQuantity().field(3, QStringLiteral("标签物品/拼音码")).toString(), QString()) << "no such display name";
    EXPECT_EQ(s.byQuantity().field(3, QStringLiteral("标签物品/名称")).toString(), QStringLiteral("平垫圈"));
    EXPECT_EQ(s.byQuantity().field(0, QStringLiteral("Unit")).toString(), QStringLiteral("个"));
    // SellingPrice reads 0.10 although the line price is 2, so it is not taken from the line.
    EXPECT_EQ(s.byQuantity().field(0, QStringLiteral("SellingPrice")).toDouble(), 0.10);
    // Foreign-currency amounts from the lines: the current line, and all of them.
    s.value(QStringLiteral("PartNumber"), 0);
    EXPECT_DOUBLE_EQ(s.quantityValue(QStringLiteral("FCNoTaxAmount"), 0)->toDouble(), 2 * 2.5);
    EXPECT_DOUBLE_EQ(s.quantityValue(QStringLiteral("FCNoTaxTotalAmount"), 0)->toDouble(), 2 * 2.5 + 0 + 4 * 1 + 5 * -2);

    // The shipped label template prints one label per record.
    RenderedReport labels = RenderVoucherReport(*w, *reports::loadTemplate(UserTemplatePath(QStringLiteral("FrmSale"), QStringLiteral("标签"))).report);
    ASSERT_EQ(labels.pages.size(), 4);
    if (const QString base = qEnvironmentVariable("SONGDA_NOTE_PNG"); !base.isEmpty())
        reports::writePng(labels, base + QStringLiteral("_label"), 200);
    // The last label belongs to the third line's item, and it carries the note number as well as
    // the item name.
    EXPECT_TRUE(labels.pages[3].texts().contains(QStringLiteral("平垫圈")));
    EXPECT_TRUE(labels.pages[3].texts().contains(QStringLiteral("XS-QTY")));
}

// Without user templates the standard template prints; with user templates the checked one; with
// none checked the template dialog opens and OK there prints the template selected in it.
TEST_F(VoucherReportTest, TemplateChoiceAndTheTemplateDialog)
{
    const QString standard = StandardTemplatePath(QStringLiteral("FrmSale"));
    const QString label = UserTemplatePath(QStringLiteral("FrmSale"), QStringLiteral("标签"));
    const QString userFolder = UserTemplateFolder(QStringLiteral("FrmSale"));
    ASSERT_TRUE(QFileInfo::exists(label));
    TFrmSale* w = open();
    EXPECT_EQ(w->Section(), QStringLiteral("FrmSale"));

    // No user templates: the standard one, whatever report.ini says.
    ASSERT_TRUE(QFile::rename(label, folder.path() + QStringLiteral("label.keep")));
    WriteDefaultReport(QStringLiteral("FrmSale"), QStringLiteral("标签"));
    w->Action_Preview->trigger();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].mode, 1);
    EXPECT_EQ(outputs[0].file, standard);
    ASSERT_TRUE(QFile::rename(folder.path() + QStringLiteral("label.keep"), label));
    // Restoring the label and adding a copy named A4 gives two user templates for the menu.
    ASSERT_TRUE(QFile::copy(label, userFolder + QStringLiteral("/A4.fr3")));

    // The menu opens with the files of the moment; the checked item prints.
    Q_EMIT w->part<QMenu>(Part::ReportMenu)->aboutToShow();
    QStringList names;
    for (QAction* a : w->part<QMenu>(Part::ReportMenu)->actions())
        names.append(a->objectName());
    EXPECT_EQ(names, (QStringList{"StdReport", "CustmizeReport0", "CustmizeReport1", "devider", "SetReport"}));
    // Item 2 is the label template, the one report.ini names, so it is checked and the next
    // preview uses it.
    EXPECT_TRUE(w->part<QMenu>(Part::ReportMenu)->actions().at(2)->isChecked());
    outputs.clear();
    w->Action_Preview->trigger();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].file, label);
    // Choosing the standard item writes the standard report's name into report.ini, and the next
    // preview follows it.
    w->part<QMenu>(Part::ReportMenu)->actions().at(0)->trigger();
    EXPECT_EQ(ReadDefaultReport(QStringLiteral("FrmSale")), TextByKey(QStringLiteral("standartReport")));
    outputs.clear();
    w->Action_Preview->trigger();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].file, standard);

    // Nothing checked: the dialog opens with the requested action.
    WriteDefaultReport(QStringLiteral("FrmSale"), QStringLiteral("gone"));
    w->buildReportMenu();
    outputs.clear();
    int action = -99;
    // The hook drives the dialog as an operator would: pick A4, make it the default, then press
    // OK; action records what the dialog was opened for.
    SetReportSetupHook([&](TFrmRepSetup& dialog) {
        action = dialog.action();
        EXPECT_TRUE(dialog.selectDescription(QStringLiteral("A4")));
        dialog.m_asDefaultCheck->setChecked(true);
        dialog.m_okButton->click();
    });
    w->Action_Print->trigger();
    // Opened from Print, the dialog gets action 0, the same code the output hook sees as the print
    // mode.
    EXPECT_EQ(action, 0);
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].mode, 0);
    // The template picked in the dialog is the one printed, and the print passes the rules, so
    // printed becomes 1.
    EXPECT_EQ(outputs[0].file, userFolder + QStringLiteral("/A4.fr3"));
    EXPECT_EQ(printed, 1);
    // The dialog made A4 the default and the menu was rebuilt with it checked.
    EXPECT_EQ(ReadDefaultReport(QStringLiteral("FrmSale")), QStringLiteral("A4"));
    EXPECT_TRUE(w->part<QMenu>(Part::ReportMenu)->actions().at(1)->isChecked());
    EXPECT_EQ(w->part<QMenu>(Part::ReportMenu)->actions().at(1)->text(), QStringLiteral("A4"));

    // "SetReport" opens the dialog without an action.
    action = -99;
    // This hook does not press OK, so nothing is output; only the dialog's action is recorded.
    SetReportSetupHook([&](TFrmRepSetup& dialog) { action = dialog.action(); });
    Q_EMIT w->part<QMenu>(Part::ReportMenu)->aboutToShow();
    w->part<QMenu>(Part::ReportMenu)->findChild<QAction*>(QStringLiteral("SetReport"))->trigger();
    EXPECT_EQ(action, -1);

    // The window with a tax rate per line has templates of its own.
    TFrmSale* multi = open(kDemoNote, true);
    outputs.clear();
    multi->Action_Preview->trigger();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].file, StandardTemplatePath(QStringLiteral("FrmSale_multtaxrate")));
    // The rendered page carries the line's tax rate 0.13.
    EXPECT_TRUE(outputs[0].report.pages[0].texts().contains(QStringLiteral("0.13")));
    if (const QString base = qEnvironmentVariable("SONGDA_NOTE_PNG"); !base.isEmpty())
        reports::writePng(outputs[0].report, base + QStringLiteral("_multtaxrate"), 80);
}

TEST_F(VoucherReportTest, RightsAndReprintRulesBeforePrinting)
{
    // The earlier print time written into the note for the cases that were printed before; it also
    // fills the placeholder of the expected message.
    const QString printedBefore = QStringLiteral("2026-12-05 08:00:00");
    const struct {
        const char* what;
        bool cannotPrint, printAfterKA, noDuplicatePrint;
        QString note;             // kDemoNote is kept, 202612050001 is not
        bool printedBefore, reprint;
        QList<bool> answers;      // to the reprint question
        bool prints;
        const char* messageKey;   // what the operator is told (asked), empty for nothing
    } cases[] = {
        {"first print", false, false, false, kDemoNote, false, true, {}, true, ""},
        {"no right to print", true, false, false, kDemoNote, false, true, {}, false, "NoRightPlsContactAdmin"},
        {"only kept notes, kept", false, true, false, kDemoNote, false, true, {}, true, ""},
        {"only kept notes, not kept", false, true, false, QStringLiteral("202612050001"), false, true, {}, false, "printafterka"},
        {"reprint asked, yes", false, false, false, kDemoNote, true, true, {true}, true, "askprint"},
        {"reprint asked, no", false, false, false, kDemoNote, true, true, {false}, false, "askprint"},
        {"no duplicate print", false, false, true, kDemoNote, true, true, {}, false, "NoDuplicatePrint"},
        {"reprint switch off", false, false, false, kDemoNote, true, false, {}, true, ""},
        {"switch off, no duplicate print", false, false, true, kDemoNote, true, false, {}, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The print time is set to the earlier time or to NULL before each case, so the cases do
        // not depend on each other's stamps.
        company.connection().exec(QStringLiteral("UPDATE xsdhz SET printdate=%1 WHERE VoucherNO='%2'")
                                      .arg(c.printedBefore ? QStringLiteral("'%1'").arg(printedBefore) : QStringLiteral("NULL"), c.note));
        CurrentUser().CannotPrint = c.cannotPrint;
        CurrentUser().PrintAfterKA = c.printAfterKA;
        CurrentUser().NoDuplicatePrint = c.noDuplicatePrint;
        Options().bReprint = c.reprint;
        ui::TestAnswers() = ui::Answers{};
        // Queued answers are used by the reprint question in order; an empty list means the case
        // must ask nothing.
        ui::TestAnswers().messages = c.answers;
        printed = 0;
        TFrmSale* w = open(c.note);
        w->Action_Print->trigger();
        EXPECT_EQ(printed, c.prints ? 1 : 0);
        const QString key = QString::fromLatin1(c.messageKey);
        // The expected message is the text of the key with the earlier print time filled in,
        // formatted the way the SQL date text is.
        const QString when = FormatSQLDateTime(ParseSQLDateTime(printedBefore));
        EXPECT_EQ(ui::TestAnswers().shown, key.isEmpty() ? QStringList() : QStringList{shown(FormatText(TextByKey(key), {when}))});
        // A print records the server's time; a refused one leaves the print time as it was.
        const QString stamp = text(QStringLiteral("SELECT printdate FROM xsdhz WHERE VoucherNO='%1'").arg(c.note));
        if (c.prints) {
            // An accepted print stamps a time within 60 seconds of the server's NOW(), which the
            // fixed business date could not give.
            EXPECT_EQ(text(QStringLiteral("SELECT TIMESTAMPDIFF(SECOND, printdate, NOW()) < 60 FROM xsdhz WHERE VoucherNO='%1'").arg(c.note)),
                      QStringLiteral("1"));
        } else {
            // A refused print leaves the column as it was: NULL stays empty and the earlier time
            // stays in place.
            EXPECT_EQ(stamp.isEmpty() ? QString() : QStringLiteral("set"), c.printedBefore ? QStringLiteral("set") : QString());
            if (c.printedBefore) {
                EXPECT_TRUE(stamp.startsWith(QStringLiteral("2026-12-05"))) << stamp.toStdString();
            }
        }
    }
}

TEST_F(VoucherReportTest, ExportFromThePreviewNeedsThePrintRightsOnly)
{
    // The note counts as printed before, so the last case shows an export is not treated as a
    // reprint.
    company.connection().exec(QStringLiteral("UPDATE xsdhz SET printdate='2026-12-05 08:00:00' WHERE VoucherNO='%1'").arg(kDemoNote));
    const struct {
        const char* what;
        bool cannotPrint, printAfterKA, noDuplicatePrint;
        QString note;
        bool exports;
        const char* messageKey;
    } cases[] = {
        {"allowed", false, false, false, kDemoNote, true, ""},
        {"no right to print", true, false, false, kDemoNote, false, "NoRightPlsContactAdmin"},
        {"only kept notes, not kept", false, true, false, QStringLiteral("202612050001"), false, "printafterka"},
        // An export is no second print: printed before, it is neither asked about nor refused.
        {"printed before, no duplicate print", false, false, true, kDemoNote, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentUser().CannotPrint = c.cannotPrint;
        CurrentUser().PrintAfterKA = c.printAfterKA;
        CurrentUser().NoDuplicatePrint = c.noDuplicatePrint;
        Options().bReprint = true;
        ui::TestAnswers() = ui::Answers{};
        TFrmSale* w = open(c.note);
        // The preview hands its hooks to the output hook, and beforeExport is called from those,
        // as an export from the preview would.
        w->Action_Preview->trigger();
        ASSERT_TRUE(bool(lastHooks.beforeExport));
        EXPECT_EQ(lastHooks.beforeExport(), c.exports);
        const QString key = QString::fromLatin1(c.messageKey);
        // A refused export shows the message of its key without a time; an allowed one shows
        // nothing.
        EXPECT_EQ(ui::TestAnswers().shown, key.isEmpty() ? QStringList() : QStringList{shown(TextByKey(key))});
    }
    // No export stamps a print time: the earlier time is still the one stored after all cases.
    EXPECT_TRUE(text(QStringLiteral("SELECT printdate FROM xsdhz WHERE VoucherNO='%1'").arg(kDemoNote)).startsWith(QStringLiteral("2026-12-05")));
}

TEST_F(VoucherReportTest, ReprintQuestionSwitchesTheOptionAtOnce)
{
    company.connection().exec(QStringLiteral("UPDATE xsdhz SET printdate='2026-12-05 08:00:00' WHERE VoucherNO='%1'").arg(kDemoNote));
    TFrmSale* w = open();
    // The box was unticked while answering No: nothing prints, and the option is off in stock.ini.
    ui::TestAnswers().messages = {false};
    ui::TestAnswers().checks = {false};
    w->Action_Print->trigger();
    EXPECT_EQ(printed, 0);
    EXPECT_FALSE(Options().bReprint);
    EXPECT_FALSE(IniReadBool(StockIniPath(), QStringLiteral("switch"), QStringLiteral("bReprint"), true));
    // Now the note prints without a question.
    ui::TestAnswers().shown.clear();
    // With the option off the printed note is neither asked about nor refused, so this print goes
    // through and shows nothing.
    w->Action_Print->trigger();
    EXPECT_EQ(printed, 1);
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty());
}

TEST_F(VoucherReportTest, PrintTimeStampEscapesTheNumberAndFailuresAreOnlyLogged)
{
    // A note number with a double quote, a single quote and a backslash; the insert below writes
    // the same value with each of these escaped by a backslash in the SQL literal.
    const QString odd = QStringLiteral("XS\"1'\\");
    company.connection().exec(QStringLiteral("INSERT INTO xsdhz (VoucherNO,SaleDate,OperatDate,CustomerNO,Operator) VALUES "
                                             "('XS\\\"1\\'\\\\','2026-12-12 09:00:00','2026-12-12 08:00:00','000001','a')"));
    ASSERT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM xsdhz WHERE VoucherNO='XS\\\"1\\'\\\\'")), QStringLiteral("1"));
    // Stamping finds the row only if the number is matched exactly as stored.
    EXPECT_TRUE(StampPrintDate(dm, kDeliveryNote, odd));
    EXPECT_FALSE(text(QStringLiteral("SELECT printdate FROM xsdhz WHERE VoucherNO='XS\\\"1\\'\\\\'")).isEmpty());
    // Just one row in the table has a print time afterwards, so the update touched no other note.
    EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM xsdhz WHERE printdate IS NOT NULL")), QStringLiteral("1"));
    // The check reads the print time of exactly that note.
    const PrintCheck check = CheckVoucherPrint(dm, RecUSER{}, kDeliveryNote, odd, true);
    EXPECT_EQ(check.outcome, PrintCheck::Outcome::Ask);
    EXPECT_FALSE(check.printTime.isEmpty());
    // The demo note has no print time yet, so it prints without a question.
    EXPECT_EQ(CheckVoucherPrint(dm, RecUSER{}, kDeliveryNote, kDemoNote, true).outcome, PrintCheck::Outcome::Print);

    // A failing update is logged; printing is not undone.
    company.connection().exec(QStringLiteral("ALTER TABLE xsdhz DROP COLUMN printdate"));
    ui::TestAnswers().shown.clear();
    EXPECT_FALSE(StampPrintDate(dm, kDeliveryNote, kDemoNote));
    TFrmSale* w = open();
    w->Action_Print->trigger();
    EXPECT_EQ(printed, 1);
    QFile log(ProgramFile(QStringLiteral("log"), FileRole::Written));
    // Every file in the program's log folder is read, since the message is not expected in one
    // named file.
    QDirIterator it(ProgramFile(QStringLiteral("log"), FileRole::Written), QDir::Files);
    QString logged;
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            logged += QString::fromUtf8(f.readAll());
    }
    EXPECT_TRUE(logged.contains(QStringLiteral("The print time of note %1 was not recorded").arg(kDemoNote))) << logged.toStdString();
}

// An operator who may not print a note twice is not let through when the note's print time
// cannot be read: that is not "never printed". Others print as before (the question is only
// a courtesy to them).
TEST_F(VoucherReportTest, AnUnreadablePrintTimeDoesNotLetADuplicatePrintThrough)
{
    // With the column renamed the print time cannot be read, while the note was in fact printed
    // before.
    company.connection().exec(QStringLiteral("UPDATE xsdhz SET printdate='2026-12-05 08:00:00' WHERE VoucherNO='%1'").arg(kDemoNote));
    company.connection().exec(QStringLiteral("ALTER TABLE xsdhz RENAME COLUMN printdate TO printdate_gone"));
    RecUSER once;
    once.NoDuplicatePrint = true;
    const PrintCheck refused = CheckVoucherPrint(dm, once, kDeliveryNote, kDemoNote, true);
    // The user barred from duplicate prints is refused, with a message, when the time cannot be
    // read.
    EXPECT_EQ(refused.outcome, PrintCheck::Outcome::Refuse);
    EXPECT_FALSE(refused.message.isEmpty());
    // A default user prints; and with the last argument false the question is off, so even the
    // barred user prints.
    EXPECT_EQ(CheckVoucherPrint(dm, RecUSER{}, kDeliveryNote, kDemoNote, true).outcome, PrintCheck::Outcome::Print);
    EXPECT_EQ(CheckVoucherPrint(dm, once, kDeliveryNote, kDemoNote, false).outcome, PrintCheck::Outcome::Print);
    // The column gets its old name back so the table matches what the program reads.
    company.connection().exec(QStringLiteral("ALTER TABLE xsdhz RENAME COLUMN printdate_gone TO printdate"));
}

TEST_F(VoucherReportTest, DesignNeedsTheRightAndOneReportRunsAtATime)
{
    TFrmSale* w = open();
    // Without the design right nothing is output and only the no-right message is shown.
    CurrentUser().NoReportDesign = true;
    w->Action_Design->trigger();
    EXPECT_TRUE(outputs.isEmpty());
    EXPECT_EQ(ui::TestAnswers().shown, QStringList{shown(TextByKey(QStringLiteral("NoRightPlsContactAdmin")))});
    CurrentUser().NoReportDesign = false;
    w->Action_Design->trigger();
    ASSERT_EQ(outputs.size(), 1);
    // Design is mode 2 and opens the standard template, since this window has no default user
    // template.
    EXPECT_EQ(outputs[0].mode, 2);
    EXPECT_EQ(outputs[0].file, StandardTemplatePath(QStringLiteral("FrmSale")));

    // A second request while a report runs is ignored.
    outputs.clear();
    // The nested request runs while the first output is still in the hook; it adds no output, so
    // only one is recorded.
    whileOutput = [w] { w->OutputReport(1, QString()); };
    w->Action_Preview->trigger();
    EXPECT_EQ(outputs.size(), 1);
    whileOutput = nullptr;
    // Once the first report has finished, a new request is served again.
    w->Action_Preview->trigger();
    EXPECT_EQ(outputs.size(), 2);

    // A template that cannot be read is reported.
    const QString broken = UserTemplateFolder(QStringLiteral("FrmSale")) + QStringLiteral("/坏.fr3");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A band type the parser does not know makes the template unreadable.
    f.write("<report><band type=\"Nonsense\"/></report>");
    f.close();
    ui::TestAnswers().shown.clear();
    w->OutputReport(1, broken);
    EXPECT_EQ(outputs.size(), 2);
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    // The shown error names the unknown band type, and no output is recorded for the broken
    // template.
    EXPECT_TRUE(ui::TestAnswers().shown[0].contains(QStringLiteral("Nonsense")));
}

// The demo note printed through the print routine (to a PDF file instead of a printer) with the
// shipped standard template of each language, read back from the PDF. SONGDA_NOTE_PNG=/some/base
// keeps pictures of the pages for a look.
TEST_F(VoucherReportTest, DemoNotePrintedToPdfReadsBack)
{
    // With the hook removed the real print routine runs, and SetTestPrintFile sends its pages to a
    // PDF file instead of a printer.
    SetVoucherReportOutputHook(nullptr);
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SCOPED_TRACE(language);
        useLanguage(QLatin1String(language));
        // Every print time is cleared, so each language's print is a first print with no question.
        company.connection().exec(QStringLiteral("UPDATE xsdhz SET printdate=NULL"));
        TFrmSale* w = open();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
        reports::SetTestPrintFile(pdf);
        w->Action_Print->trigger();
        // The print file is cleared right after the print, so later prints are not sent to a
        // folder that is removed when dir goes out of scope.
        reports::SetTestPrintFile(QString());
        ASSERT_TRUE(QFileInfo::exists(pdf));
        // The real print routine also stamps the print time.
        EXPECT_FALSE(text(QStringLiteral("SELECT printdate FROM xsdhz WHERE VoucherNO='%1'").arg(kDemoNote)).isEmpty());
        const QString base = qEnvironmentVariable("SONGDA_NOTE_PNG");
        if (!base.isEmpty()) {
            const RenderedReport r = RenderVoucherReport(*w, *reports::loadTemplate(StandardTemplatePath(QStringLiteral("FrmSale"))).report);
            reports::writePng(r, base + u'_' + QLatin1String(language), 110);
            QFile::copy(pdf, base + u'_' + QLatin1String(language) + QStringLiteral(".pdf"));
        }
        // CJK radicals from the PDF text are mapped to their ideographs and blanks collapsed
        // before the search.
        const QString text = readable(pdfText(pdf));
        const bool chinese = QLatin1String(language) == QLatin1String("CHINESE_SIMPLIFIED");
        // The header, total and page texts expected in both languages; the title and the page text
        // follow the language.
        QStringList expected = {kDemoNote, QStringLiteral("000001 - 上海宏达建材有限公司"), QStringLiteral("上海松达五金机电有限公司"),
                                QStringLiteral("上海市普陀区真北路1108号"), QStringLiteral("2026-12-01"), QStringLiteral("105.00"),
                                QStringLiteral("2,228.00"), QStringLiteral("Administrator"),
                                chinese ? QStringLiteral("送 货 单") : QStringLiteral("DELIVERY NOTE"),
                                chinese ? QStringLiteral("第 1 页 共 1 页") : QStringLiteral("Page 1 of 1")};
        // The amount in words is expected only in the Chinese template.
        if (chinese)
            expected.append(AmountInWords(2228));
        // Every cell of these six columns in each data row of the line grid must appear in the PDF
        // as the window shows it.
        for (int row = 1; row < w->lineGrid()->rowCount(); ++row)
            for (const char* field : {"PartNumber", "Name", "Specification", "Quantity", "SalePrice", "ActualAmount"})
                expected.append(w->lineGrid()->value(QLatin1String(field), row));
        // Compared without blanks: the text extraction places them by the gaps it sees.
        const QString compact = QString(text).remove(u' ');
        for (const QString& e : expected)
            EXPECT_TRUE(compact.contains(QString(e).remove(u' '))) << e.toStdString() << "\n" << text.toStdString();
    }
}

// The printed header is the stored note's: texts standing in the header editors (which cannot be
// changed in browse; here they are set directly) never reach the report.
TEST_F(VoucherReportTest, PrintedHeaderComesFromTheStoredNoteNotFromTheEditors)
{
    TFrmSale* w = open();
    // The header and foot variables a template can print, each read before and after the editors
    // are changed.
    const QStringList names = {"VoucherNO", "VoucherMemo", "reserved0", "CustomerNo", "C_CustomerNo", "C_CropName",
                               "C_Address", "ContractNO", "WagonNo", "Contact", "Contact_Tel", "DeliveryDate",
                               "TaxRate", "Currency", "ExchangeRate", "Saler", "EmployeeName", "DeaprtmentName",
                               "WayOfSale", "ShipType", "ArrivalsAddr", "A_Contact", "A_Address", "RMBDX",
                               "Operator", "OperatDate", "KAName", "KeepingAccountDate", "InvoiceDate",
                               "InvoiceType", "InvoiceNO", "InvoiceAmount", "InvoiceMemo"};
    VoucherReportSource before(*w);
    QStringList stored;
    for (const QString& n : names)
        stored << value(before, n);
    EXPECT_EQ(value(before, QStringLiteral("CustomerNo")), QStringLiteral("000001 - 上海宏达建材有限公司"));
    EXPECT_EQ(value(before, QStringLiteral("WagonNo")), QStringLiteral("沪A·D3058"));

    // The editors are set directly; a printed value that came from an editor would differ from the
    // stored one below.
    w->part<QLineEdit>(Part::NoteNumber)->setText(QStringLiteral("FAKE-1"));
    w->part<QLineEdit>(Part::Memo)->setText(QStringLiteral("changed memo"));
    w->part<QLineEdit>(Part::Reserved0)->setText(QStringLiteral("changed"));
    w->part<TSelectorEdit>(Part::Customer)->setText(QStringLiteral("000002 - 其他客户"));
    w->part<QLineEdit>(Part::ContractNo)->setText(QStringLiteral("HT-X"));
    w->part<QComboBox>(Part::Address)->setEditText(QStringLiteral("X - 别处 - 1"));
    w->part<QComboBox>(Part::WagonNo)->setEditText(QStringLiteral("X"));
    w->part<QComboBox>(Part::Contact)->setEditText(QStringLiteral("X"));
    w->part<QComboBox>(Part::ContactTel)->setEditText(QStringLiteral("X"));
    w->part<QDateEdit>(Part::DeliveryDate)->setDate(QDate(2001, 1, 1));
    w->part<TSelectorEdit>(Part::TaxRate)->setText(QStringLiteral("0.5"));
    w->part<TSelectorEdit>(Part::Currency)->setText(QStringLiteral("X"));
    w->part<QLineEdit>(Part::ExchangeRate)->setText(QStringLiteral("9"));
    w->part<TSelectorEdit>(Part::Salesman)->setText(QStringLiteral("X - Y - Z"));
    w->part<TSelectorEdit>(Part::WayOfSale)->setText(QStringLiteral("X"));
    w->part<TSelectorEdit>(Part::ShipType)->setText(QStringLiteral("X"));
    w->part<QLabel>(Part::Operator)->setText(QStringLiteral("X"));
    w->part<QLabel>(Part::OperatDate)->setText(QStringLiteral("2001-01-01 00:00:00"));
    w->part<QLabel>(Part::Auditor)->setText(QStringLiteral("X"));
    w->part<QLabel>(Part::AuditDate)->setText(QStringLiteral("2001-01-01 00:00:00"));
    w->part<QLineEdit>(Part::InvoiceDate)->setText(QStringLiteral("2001-01-01"));
    w->part<QLineEdit>(Part::InvoiceType)->setText(QStringLiteral("X"));
    w->part<QLineEdit>(Part::InvoiceNo)->setText(QStringLiteral("X"));
    w->part<QLineEdit>(Part::InvoiceAmount)->setText(QStringLiteral("9.99"));
    w->part<QLineEdit>(Part::InvoiceMemo)->setText(QStringLiteral("X"));
    VoucherReportSource after(*w);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(value(after, names.at(i)), stored.at(i)) << names.at(i).toStdString();

    // The foot printed is the stored one: operator, times, audit and invoice as the note holds
    // them. A note stored without a delivery date prints none, whatever the date box shows.
    db::Connection& c = company.connection();
    c.exec(QStringLiteral("update xsdhz set Operator='Zhang', OperatDate='2026-12-10 08:30:00', KAName='Li',"
                          " KeepingAccountDate='2026-12-11 09:00:00', InvoiceDate='2026-12-12', InvoiceType='VAT',"
                          " InvoiceNO='INV-7', InvoiceAmount=123.4, InvoiceMemo='paid', SaleDate=NULL"
                          " where VoucherNO='%1'")
               .arg(w->session().note().XSDHZ.VoucherNo));
    // The reload takes the number from the session's stored header, not from the number editor,
    // which was set to another text above.
    w->LoadVoucher(w->session().note().XSDHZ.VoucherNo);
    w->part<QLabel>(Part::Operator)->setText(QStringLiteral("X"));
    w->part<QLabel>(Part::Auditor)->setText(QStringLiteral("X"));
    w->part<QLineEdit>(Part::InvoiceNo)->setText(QStringLiteral("X"));
    w->part<QDateEdit>(Part::DeliveryDate)->setDate(QDate(2001, 1, 1));
    VoucherReportSource reloaded(*w);
    EXPECT_EQ(value(reloaded, QStringLiteral("Operator")), QStringLiteral("Zhang"));
    EXPECT_EQ(value(reloaded, QStringLiteral("KAName")), QStringLiteral("Li"));
    EXPECT_EQ(value(reloaded, QStringLiteral("InvoiceNO")), QStringLiteral("INV-7"));
    EXPECT_EQ(value(reloaded, QStringLiteral("InvoiceType")), QStringLiteral("VAT"));
    EXPECT_EQ(value(reloaded, QStringLiteral("InvoiceMemo")), QStringLiteral("paid"));
    // DeliveryDate is read from the stored SaleDate column: with SaleDate NULL it prints empty,
    // whatever the date box shows.
    EXPECT_EQ(value(reloaded, QStringLiteral("DeliveryDate")), QString());
    // Only the year is checked, so the test does not pin the date format.
    EXPECT_TRUE(value(reloaded, QStringLiteral("OperatDate")).contains(QStringLiteral("2026")))
        << value(reloaded, QStringLiteral("OperatDate")).toStdString();
}
