// The import wizard offscreen against a company database: its three steps driven by clicks on the
// item list into wz (automatic mapping, the same source not read twice, overwrite by part number,
// the report), and the grid import into the delivery note's lines, where the grid's own cell logic
// looks the items up and computes prices, amounts and totals.
#include "core/data_module.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "lists_ui/item_list_form.h"
#include "lists_ui/list_model.h"
#include "masterdata/item_tree_list_form.h"
#include "sheets_ui/grid_export.h"
#include "sheets_ui/import_frames.h"
#include "sheets_ui/import_wizard.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/selector_edit.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "ui_test_support.h"
#include "vouchers/delivery_note_window.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using sheets_ui_test::WhenModal;

namespace {

bool writeCsv(const QString& path, const QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("\xEF\xBB\xBF");
    file.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    return true;
}

QString quoted(const QString& text)
{
    QString q = text;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

class ItemImportTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        Options() = ProcessOptions{};
        ASSERT_TRUE(connectCompany());
        auto& c = company.connection();
        c.exec(QStringLiteral("insert into wz (PartNumber,Name,Unit,SellingPrice) values (\"P01\",\"Old one\",\"pc\",1),"
                              "(\"P02\",\"Two\",\"pc\",2)"));
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("Administrator");
        CurrentUser().GoodsInfo = true;
    }
    void TearDown() override
    {
        window.reset();
        ui::SetTestMode(false);
        SetDM(nullptr);
        CurrentUser() = RecUSER{};
    }
    TFrmItemList* open()
    {
        window = std::make_unique<TFrmItemList>();
        window->resize(1100, 400);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }
    QString title(const char* field) const
    {
        return window->DBGrid1->columnTitle(window->DBGrid1->ToColIdx(QLatin1String(field)));
    }
    QString value(const QString& sql)
    {
        auto rs = company.connection().query(sql);
        return !rs.next() ? QStringLiteral("<none>") : rs.isNull(0) ? QStringLiteral("<NULL>") : rs.text(0);
    }

    QTemporaryDir dir;
    std::unique_ptr<TFrmItemList> window;
};

}  // namespace

// The whole road as the operator takes it: Import, the file, the mapping done by the titles, back
// and on again without reading the file twice, overwrite ticked, the report, Finish, and the list
// showing the new rows.
TEST_F(ItemImportTest, ThreeStepsIntoTheItemTable)
{
    TFrmItemList* w = open();
    const QString file = dir.filePath(QStringLiteral("items.csv"));
    ASSERT_TRUE(writeCsv(file, {QStringList{title("PartNumber"), title("Name"), title("Unit"), title("SellingPrice"), QStringLiteral("Other")}.join(u','),
                                QStringLiteral("P01,\"Renamed, one\",box,12.5,x"),
                                QStringLiteral("P50,") + quoted(QStringLiteral("螺丝 \"粗\"")) + QStringLiteral(",,abc,y"),
                                QStringLiteral("P51,New,pc,7,z")}));
    ui::TestAnswers().files = {file};

    bool ran = false;
    WhenModal([&](QWidget* modal) {
        auto* wizard = qobject_cast<TFrmImportFromExcel*>(modal);
        ASSERT_NE(wizard, nullptr);
        ran = true;
        EXPECT_EQ(wizard->NowStep, 0);
        EXPECT_TRUE(wizard->FrameImport_SelectFile1->rbOpenFile->isChecked());
        EXPECT_TRUE(testenv::TextsCutShort(wizard).isEmpty()) << testenv::TextsCutShort(wizard).join(u' ').toStdString();

        // Next with an empty memo runs the file choice; the file's header maps by the titles.
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        ASSERT_EQ(wizard->NowStep, 1);
        EXPECT_TRUE(wizard->FrameImport_SelectFile1->connectionString().contains(file));
        QStringList mapped;
        for (const sheets::MappingRow& row : wizard->mappingRows())
            mapped.append(row.number(int(mapped.size())) + u'=' + row.source);
        EXPECT_EQ(mapped, (QStringList{QStringLiteral("1=") + title("PartNumber"), QStringLiteral("2=") + title("Name"),
                                       QStringLiteral("3="), QStringLiteral("4=") + title("Unit"), QStringLiteral("5="),
                                       QStringLiteral("6=") + title("SellingPrice"), QStringLiteral("7=")}));
        EXPECT_TRUE(wizard->FrameImport_FieldMap1->Panel2->isVisible()) << "the item list has its key field";
        EXPECT_TRUE(testenv::TextsCutShort(wizard).isEmpty()) << testenv::TextsCutShort(wizard).join(u' ').toStdString();

        // The mapping saved to a .map file comes back after the operator changed it.
        const QString map = dir.filePath(QStringLiteral("items"));
        ui::TestAnswers().files = {map, map + QStringLiteral(".map")};
        QTest::mouseClick(wizard->FrameImport_FieldMap1->btnSaveMap, Qt::LeftButton);
        QFile saved(map + QStringLiteral(".map"));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "the default extension is added";
        EXPECT_TRUE(QString::fromUtf8(saved.readAll()).startsWith(title("PartNumber") + QStringLiteral("\r\n") + title("Name") + QStringLiteral("\r\n")));
        TImpStringgrid* mapGrid = wizard->FrameImport_FieldMap1->ImpStringgrid1;
        mapGrid->setCell(2, 2, QString());
        QTest::mouseClick(wizard->FrameImport_FieldMap1->btnLoadMap, Qt::LeftButton);
        EXPECT_EQ(mapGrid->cell(2, 2), title("Name"));
        EXPECT_EQ(wizard->mappingRows().at(1).source, title("Name"));

        // Back and on with the same source: nothing is read again.
        QTest::mouseClick(wizard->btnPrior, Qt::LeftButton);
        EXPECT_EQ(wizard->NowStep, 0);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        EXPECT_EQ(wizard->NowStep, 1);
        EXPECT_EQ(wizard->sourceOpenings(), 1);

        wizard->FrameImport_FieldMap1->chkUpdate->setChecked(true);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        ASSERT_EQ(wizard->NowStep, 2);
        EXPECT_EQ(wizard->lastReport().inserted, 2);
        EXPECT_EQ(wizard->lastReport().updated, 1);
        const QString report = wizard->FrameImport_Report1->MemoReport->toPlainText();
        EXPECT_TRUE(report.contains(FormatText(TextByKey(QStringLiteral("sumimp")), {QStringLiteral("3"), QStringLiteral("2"),
                                                                                     QStringLiteral("1"), QStringLiteral("0")})))
            << report.toStdString();
        EXPECT_TRUE(wizard->btnFinish->isEnabled());
        EXPECT_TRUE(testenv::TextsCutShort(wizard).isEmpty()) << testenv::TextsCutShort(wizard).join(u' ').toStdString();
        QTest::mouseClick(wizard->btnFinish, Qt::LeftButton);
    });
    QTest::mouseClick(w->btnImport, Qt::LeftButton);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();

    EXPECT_EQ(value(QStringLiteral("select Name from wz where PartNumber=\"P01\"")), QStringLiteral("Renamed, one"));
    EXPECT_EQ(value(QStringLiteral("select Unit from wz where PartNumber=\"P01\"")), QStringLiteral("box"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select SellingPrice from wz where PartNumber=\"P01\"")).toDouble(), 12.5);
    EXPECT_EQ(value(QStringLiteral("select Name from wz where PartNumber=\"P50\"")), QStringLiteral("螺丝 \"粗\""));
    EXPECT_EQ(value(QStringLiteral("select Unit from wz where PartNumber=\"P50\"")), QStringLiteral("<NULL>")) << "an empty cell is NULL";
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select SellingPrice from wz where PartNumber=\"P50\"")).toDouble(), 0) << "letters are 0";
    EXPECT_EQ(value(QStringLiteral("select count(*) from wz")), QStringLiteral("4"));
    // The list read its rows again.
    EXPECT_EQ(w->Query1->totalRows(), 4);
}

// A file of a kind no reader knows gives no connection string: the wizard stays in its first step;
// a damaged file is told with failimportselfile and its reason.
TEST_F(ItemImportTest, UnknownKindStaysAndDamagedFileIsTold)
{
    TFrmItemList* w = open();
    const QString unknown = dir.filePath(QStringLiteral("items.doc"));
    const QString damaged = dir.filePath(QStringLiteral("items.xlsx"));
    ASSERT_TRUE(writeCsv(unknown, {QStringLiteral("a,b")}));
    ASSERT_TRUE(writeCsv(damaged, {QStringLiteral("PK not a zip")}));
    ui::TestAnswers().files = {unknown, damaged};
    bool ran = false;
    WhenModal([&](QWidget* modal) {
        auto* wizard = qobject_cast<TFrmImportFromExcel*>(modal);
        ASSERT_NE(wizard, nullptr);
        ran = true;
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        EXPECT_EQ(wizard->NowStep, 0);
        EXPECT_TRUE(wizard->FrameImport_SelectFile1->connectionString().isEmpty());
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        EXPECT_EQ(wizard->NowStep, 0);
        ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
        EXPECT_TRUE(ui::TestAnswers().shown.first().contains(TextByKey(QStringLiteral("failimportselfile"))))
            << ui::TestAnswers().shown.first().toStdString();
        EXPECT_TRUE(wizard->FrameImport_SelectFile1->connectionString().isEmpty());
        QTest::mouseClick(wizard->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(w->btnImport, Qt::LeftButton);
    EXPECT_TRUE(ran);
    EXPECT_EQ(value(QStringLiteral("select count(*) from wz")), QStringLiteral("2"));
}

// An operator with the import restriction, or without the right to change items, is refused
// before any wizard opens.
TEST_F(ItemImportTest, MissingRightsAreRefused)
{
    const struct {
        const char* name;
        void (*restrict)(RecUSER&);
    } cases[] = {
        {"import restriction", [](RecUSER& u) { u.NoImporting = true; }},
        {"no item right", [](RecUSER& u) { u.GoodsInfo = false; }},
    };
    TFrmItemList* w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser().NoImporting = false;
        CurrentUser().GoodsInfo = true;
        c.restrict(CurrentUser());
        ui::TestAnswers() = ui::Answers{};
        QTest::mouseClick(w->btnImport, Qt::LeftButton);
        ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
        EXPECT_TRUE(ui::TestAnswers().shown.first().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
    }
}

// The list on the item classes: imported items are filed in the class selected in the tree, never
// in one the file names.
TEST_F(ItemImportTest, TreeListFilesNewItemsInTheSelectedClass)
{
    loadDemoData();
    const QString fasteners = QStringLiteral("0101000000");
    auto tree = std::make_unique<TFrmItemTreeList>();
    tree->resize(1000, 420);
    tree->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    ASSERT_TRUE(tree->selectClass(fasteners));
    const QString code = tree->DBGrid1->columnTitle(tree->DBGrid1->ToColIdx(QStringLiteral("PartNumber")));
    const QString name = tree->DBGrid1->columnTitle(tree->DBGrid1->ToColIdx(QStringLiteral("Name")));
    const QString file = dir.filePath(QStringLiteral("classed.csv"));
    ASSERT_TRUE(writeCsv(file, {code + u',' + name + QStringLiteral(",ClassificationCode"), QStringLiteral("T90,Nail,0300000000")}));
    ui::TestAnswers().files = {file};
    WhenModal([&](QWidget* modal) {
        auto* wizard = qobject_cast<TFrmImportFromExcel*>(modal);
        ASSERT_NE(wizard, nullptr);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        EXPECT_EQ(wizard->lastReport().inserted, 1);
        QTest::mouseClick(wizard->btnFinish, Qt::LeftButton);
    });
    QTest::mouseClick(tree->btnImport, Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("select ClassificationCode from wz where PartNumber=\"T90\"")), fasteners);
    tree.reset();
}

namespace {

// The item list as an operator who may not see purchase prices gets it: the column shows a mask.
class MaskedItemList : public TFrmItemList {
protected:
    QString FloatFieldText(const QString& field, double value) const override
    {
        if (field.compare(QLatin1String("UnitPrice"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("*****");
        return TFrmItemList::FloatFieldText(field, value);
    }
};

}  // namespace

// An operator who may not see purchase prices can neither write them by an import: the masked
// column is never imported, so a masked export imported back with overwrite keeps the prices.
TEST_F(ItemImportTest, MaskedColumnsAreNeverImported)
{
    company.connection().exec(QStringLiteral("update wz set UnitPrice=9.75 where PartNumber=\"P01\""));
    CurrentUser().HidePrice = true;
    TFrmItemList* w = open();
    const QString file = dir.filePath(QStringLiteral("masked.csv"));
    ASSERT_TRUE(writeCsv(file, {QStringList{title("PartNumber"), title("Name"), title("UnitPrice")}.join(u','),
                                QStringLiteral("P01,Renamed,*****")}));
    ui::TestAnswers().files = {file};
    bool ran = false;
    WhenModal([&](QWidget* modal) {
        auto* wizard = qobject_cast<TFrmImportFromExcel*>(modal);
        ASSERT_NE(wizard, nullptr);
        ran = true;
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        ASSERT_EQ(wizard->NowStep, 1);
        for (const sheets::MappingRow& row : wizard->mappingRows()) {
            if (row.target.field == QLatin1String("UnitPrice"))
                EXPECT_TRUE(row.target.excluded);  // "*5": shown mapped by its title, never imported
        }
        wizard->FrameImport_FieldMap1->chkUpdate->setChecked(true);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        ASSERT_EQ(wizard->NowStep, 2);
        QTest::mouseClick(wizard->btnFinish, Qt::LeftButton);
    });
    QTest::mouseClick(w->btnImport, Qt::LeftButton);
    ASSERT_TRUE(ran);
    EXPECT_EQ(value(QStringLiteral("select Name from wz where PartNumber=\"P01\"")), QStringLiteral("Renamed"));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select UnitPrice from wz where PartNumber=\"P01\"")).toDouble(), 9.75);
}

// The list's Export through the routine installed at start-up: every row (also those not fetched
// yet), the masked purchase price written as the grid shows it and never as its value, the rest
// with their values; the text imports back through the wizard's reader unchanged.
TEST_F(ItemImportTest, ListExportWritesMasksNotValues)
{
    company.connection().exec(QStringLiteral("update wz set UnitPrice=9.75, Name=\"Bolt, \\\"big\\\"\" where PartNumber=\"P01\""));
    TBaseDataForm::SetExportFunction([](TDBGridH* grid) { ExportToSpreadsheet(grid, grid); });
    // Inside a window of its own (as the main window's tabs hold the lists): the file is named
    // after the list, not after the outer window.
    QWidget outer;
    outer.setWindowTitle(QStringLiteral("Songda"));
    window = std::make_unique<MaskedItemList>();
    window->setParent(&outer);
    struct Unparent {  // the list belongs to the test, not to the outer window
        QWidget* list;
        ~Unparent() { list->setParent(nullptr); }
    } unparent{window.get()};
    outer.resize(1100, 400);
    outer.show();
    window->resize(1100, 400);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QString file = dir.filePath(QStringLiteral("list.csv"));
    ui::TestAnswers().files = {file};
    window->Action_SaveAs->trigger();
    TBaseDataForm::SetExportFunction(nullptr);
    ASSERT_EQ(ui::TestAnswers().proposedFiles.size(), 1);
    EXPECT_EQ(ui::TestAnswers().proposedFiles[0], window->windowTitle() + QStringLiteral(".xlsx"));
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();
    sheets::ImportSource source;
    sheets::ReadError error;
    ASSERT_TRUE(source.open(sheets::ConnectionStringForFile(file), &error)) << error.reason.toStdString();
    const sheets::Sheet* sheet = source.openTable(source.tableNames().first(), &error);
    ASSERT_NE(sheet, nullptr);
    const QStringList fields = sheets::FieldNames(*sheet);
    ASSERT_EQ(sheets::RecordCount(*sheet), 2);
    const int price = int(fields.indexOf(title("UnitPrice")));
    const int name = int(fields.indexOf(title("Name")));
    ASSERT_GE(price, 0);
    ASSERT_GE(name, 0);
    EXPECT_EQ(sheet->rows[1][price].toText(), QStringLiteral("*****"));
    EXPECT_EQ(sheet->rows[1][name].toText(), QStringLiteral("Bolt, \"big\""));
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("9.75")) << "the hidden price never reaches the file";
}

namespace {

const QString kScrew = QStringLiteral("0101000000001");
const QString kBolt = QStringLiteral("0101000000002");

class NoteGridImportTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        loadDemoData();
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        Options() = ProcessOptions{};
        ASSERT_TRUE(connectCompany());
        Options().bCopyVoucherTitle = false;
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        BusinessDate() = QDateTime(QDate(2026, 12, 13), QTime(10, 15, 0));
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("Administrator");
        CurrentUser().DraftSellingBill = true;
    }
    void TearDown() override
    {
        window.reset();
        ui::SetTestMode(false);
        SetDM(nullptr);
        Options() = ProcessOptions{};
        CurrentUser() = RecUSER{};
    }
    void choose(QLineEdit* box, const QString& typed)
    {
        box->setFocus();
        box->insert(typed);
        QTest::keyClick(box, Qt::Key_Return);
    }
    QString cell(const char* field, int row) const { return window->lineGrid()->value(QLatin1String(field), row); }
    double number(const char* field, int row) const { return window->lineGrid()->floatValue(QLatin1String(field), row); }

    QTemporaryDir dir;
    std::unique_ptr<TFrmSale> window;
};

}  // namespace

// Lines typed in by the import: each part number is looked up by the grid's own logic (name,
// unit, the customer's or the item's price), the quantity gives the amounts, the totals row sums
// them, and a new empty row waits after the last line.
TEST_F(NoteGridImportTest, LinesGoThroughTheGridsOwnLogic)
{
    using Part = TBaseVoucherForm::NotePart;
    window = std::make_unique<TFrmSale>(nullptr, CMD::cmdNONE);
    window->resize(1280, 720);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->Action_NewExecute();
    ASSERT_TRUE(window->isEditing());
    choose(window->part<TSelectorEdit>(Part::Customer), QStringLiteral("000001"));
    choose(window->part<TSelectorEdit>(Part::TaxRate), QStringLiteral("0.13"));

    TImpStringgrid* grid = window->lineGrid();
    const QString partTitle = grid->cell(window->colOf(QStringLiteral("PartNumber")), 0);
    const QString qtyTitle = grid->cell(window->colOf(QStringLiteral("Quantity")), 0);
    const QString file = dir.filePath(QStringLiteral("lines.csv"));
    ASSERT_TRUE(writeCsv(file, {partTitle + u',' + qtyTitle, kScrew + QStringLiteral(",10"), kBolt + QStringLiteral(",4")}));
    ui::TestAnswers().files = {file};

    bool ran = false;
    WhenModal([&](QWidget* modal) {
        auto* wizard = qobject_cast<TFrmImportFromExcel*>(modal);
        ASSERT_NE(wizard, nullptr);
        ran = true;
        EXPECT_FALSE(wizard->FrameImport_FieldMap1->Panel2->isVisibleTo(wizard)) << "no overwrite into a grid";
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        ASSERT_EQ(wizard->NowStep, 1);
        int mapped = 0;
        for (const sheets::MappingRow& row : wizard->mappingRows())
            if (!row.source.isEmpty())
                ++mapped;
        EXPECT_EQ(mapped, 2);
        EXPECT_TRUE(testenv::TextsCutShort(wizard).isEmpty()) << testenv::TextsCutShort(wizard).join(u' ').toStdString();
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);  // imports and closes
    });
    window->Action_Import->trigger();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();

    EXPECT_EQ(cell("PartNumber", 1), kScrew);
    EXPECT_EQ(cell("PartNumber", 2), kBolt);
    EXPECT_FALSE(cell("Name", 1).isEmpty()) << "the item was looked up";
    EXPECT_FALSE(cell("Name", 2).isEmpty());
    EXPECT_EQ(grid->rowCount(), 4) << "two lines and the empty row after them";
    double sum = 0;
    for (int row = 1; row <= 2; ++row) {
        const double price = number("SalePrice", row);
        EXPECT_GT(price, 0) << "row " << row << " got its price from the price rules";
        EXPECT_NEAR(number("ActualAmount", row), price * number("Quantity", row), 0.01) << "row " << row;
        sum += number("ActualAmount", row);
    }
    EXPECT_DOUBLE_EQ(number("Quantity", 1), 10);
    EXPECT_DOUBLE_EQ(number("Quantity", 2), 4);
    const double total = window->totalsGrid()->floatValue(window->colOf(QStringLiteral("ActualAmount")), 1);
    EXPECT_NEAR(total, sum, 0.01) << "the totals row follows";

    // The lines go out again through the export of the line grid: the header and both lines.
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    ui::TestAnswers().files = {out};
    window->Action_Outport->trigger();
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();
    sheets::ImportSource source;
    sheets::ReadError error;
    ASSERT_TRUE(source.open(sheets::ConnectionStringForFile(out), &error)) << error.reason.toStdString();
    const sheets::Sheet* sheet = source.openTable(source.tableNames().first(), &error);
    ASSERT_NE(sheet, nullptr);
    const QStringList fields = sheets::FieldNames(*sheet);
    const int partCol = int(fields.indexOf(partTitle));
    ASSERT_GE(partCol, 0) << fields.join(u'|').toStdString();
    ASSERT_GE(sheet->rows.size(), 3);
    EXPECT_EQ(sheet->rows[1][partCol].toText(), kScrew);
    EXPECT_EQ(sheet->rows[2][partCol].toText(), kBolt);
}
