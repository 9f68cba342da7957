// The table import into a company database: round trips through the program's own export, the
// value rules, overwrite with key fields, the own-records restriction, refused column types, and
// the batches that must give exactly what sending every row on its own gives.
#include "sheet_fixtures.h"

#include "core/db/sql.h"
#include "core/rec_user.h"
#include "sheets/csv_reader.h"
#include "sheets/export.h"
#include "sheets/import_source.h"
#include "sheets/table_import.h"
#include "support/test_env.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheets;

namespace {

// Fixture of the import tests, built on the company-database base class: SetUp connects before
// each test, and the helpers below read statements back as text, export a statement as a list
// does, build automatic mappings, and read files or comma-separated text. Files live in the
// temporary folder `dir`, which QTemporaryDir removes together with the fixture.
class SheetImportTest : public testenv::CompanyDatabaseTest {
protected:
    // A failed connection ends the test at once, since ASSERT_TRUE returns from SetUp. English is
    // chosen because the tests match report lines such as "Import started" and "was not imported"
    // word for word.
    void SetUp() override
    {
        ASSERT_TRUE(connectCompany());
        testenv::UseLanguage(QStringLiteral("ENGLISH"));
    }
    // Every statement, export and import of these tests goes through this one connection, so what
    // an import writes is what rowsOf reads back.
    db::Connection& c() { return dm.dmglobal; }
    // Names a file inside the temporary folder; nothing is there until an export or a fixture
    // writes it.
    QString path(const QString& name) const { return dir.filePath(name); }

    // Every row of a statement, each as its cells' text ("<NULL>" for NULL).
    QList<QStringList> rowsOf(const QString& sql)
    {
        // Rows come back in the statement's own order, so callers add "order by" to compare two
        // reads row for row. The "<NULL>" marker keeps a NULL apart from an empty text.
        QList<QStringList> out;
        db::ResultSet rs = c().query(sql);
        while (rs.next()) {
            QStringList row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row.append(rs.isNull(i) ? QStringLiteral("<NULL>") : rs.text(i));
            out.append(row);
        }
        return out;
    }

    // A table's rows exported as its list would export them: every column of the statement,
    // titled by its field name, values by their kind.
    ExportResult exportStatement(const QString& sql, const QString& file)
    {
        // The result set is held by a shared pointer because the fetchRow callback keeps a copy of
        // the pointer and reads from it whenever the exporter asks for a row, after this function
        // has returned its job.
        auto rs = std::make_shared<db::ResultSet>(c().query(sql));
        ExportJob job;
        job.path = file;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const db::FieldKind k = rs->kind(i);
            // Date and DateTime keep their kinds, the three numeric kinds become Number, and
            // anything else becomes Text. A decimal UnitPrice column, for example, is written as a
            // right-aligned number with the decimals that ExportDecimalsOfField gives for its
            // name.
            ColumnFormat f = k == db::FieldKind::Date       ? ColumnFormat::Date
                             : k == db::FieldKind::DateTime ? ColumnFormat::DateTime
                             : k == db::FieldKind::Integer || k == db::FieldKind::Decimal || k == db::FieldKind::Float
                                 ? ColumnFormat::Number
                                 : ColumnFormat::Text;
            job.columns.append({rs->fieldName(i), f == ColumnFormat::Number ? Align::Right : Align::Left, f,
                                ExportDecimalsOfField(rs->fieldName(i)), false});
        }
        // The exporter learns the row count up front and pulls rows through fetchRow by index.
        job.rowCount = rs->rowCount();
        job.fetchRow = [rs](qint64 index, ExportRow& row) {
            // Each call positions the shared result set at the requested index and steps onto it
            // before reading, so the exporter need not ask for rows in order.
            rs->seek(index);
            rs->next();
            for (int i = 0; i < rs->fieldCount(); ++i) {
                // A NULL leaves the default cell, so it is exported with no value. Numbers go as
                // doubles, dates and date-times keep their kinds, and everything else goes as
                // text.
                Cell cell;
                if (!rs->isNull(i)) {
                    switch (rs->kind(i)) {
                    case db::FieldKind::Integer:
                    case db::FieldKind::Decimal:
                    case db::FieldKind::Float:
                        cell = Cell::fromNumber(rs->toDouble(i));
                        break;
                    case db::FieldKind::Date:
                        cell = Cell::fromDate(rs->toDate(i));
                        break;
                    case db::FieldKind::DateTime:
                        cell = Cell::fromDateTime(rs->toDateTime(i));
                        break;
                    default:
                        cell = Cell::fromText(rs->text(i));
                    }
                }
                // Every cell is stored together with the field's text as the result set gives it.
                row.append({cell, rs->text(i)});
            }
        };
        return ExportToFile(job);
    }

    // The mapping of a list whose titles are its field names, fed from `sheet` by automatic mapping.
    TableImportJob jobFor(const QString& table, const QStringList& fields, const Sheet& sheet)
    {
        // Each field is its own title and none is excluded, so a sheet headed by the field names
        // maps one to one.
        QList<TargetColumn> columns;
        for (const QString& f : fields)
            columns.append({f, f, false});
        TableImportJob job;
        job.table = table;
        job.mapping = BuildMappingRows(columns);
        // Column rules read from the table decide which fields AutoMap may not fill; sources are
        // matched to titles by the sheet's field names.
        AutoMap(job.mapping, FieldNames(sheet), RefusedFields(job.mapping, ReadColumnRules(c(), table)));
        return job;
    }

    Sheet readFile(const QString& file)
    {
        // A read failure is recorded with its reason but does not end the test, and the caller
        // gets an empty Sheet. Of a workbook, only the first sheet is used.
        ReadError error;
        auto sheets = ReadDataFile(file, {}, &error);
        EXPECT_TRUE(sheets) << error.reason.toStdString();
        return sheets ? sheets->first() : Sheet();
    }

    Sheet csv(const QString& text)
    {
        ReadError error;
        // The text is read as a sheet named "t" with default limits. A failure gives an empty
        // Sheet after the reason is recorded.
        auto sheet = ReadCsvText(text, QStringLiteral("t"), {}, &error);
        EXPECT_TRUE(sheet) << error.reason.toStdString();
        return sheet ? *sheet : Sheet();
    }

    QTemporaryDir dir;
};

// The column order here is also the order of the select statements, of the export's columns and of
// the field names printed when a cell differs.
const QStringList customerFields = {"CustomerNO", "CropName", "Address", "Memo", "RegistDate", "Block"};
const QStringList itemFields = {"PartNumber", "Name", "Unit", "UnitPrice", "SellingPrice", "QtyDescMode", "Memo"};

}  // namespace

TEST_F(SheetImportTest, ExportedListsImportBackUnchanged)
{
    // The rows hold what a text format can lose: CJK text, commas, doubled quotes, CR and LF
    // inside a field, a leading space, a tab, a backslash, NULLs and a key with a comma. The
    // doubled backslashes reach the server as escapes, so the stored texts hold the control
    // characters themselves.
    c().exec(QStringLiteral(
        "insert into customer (CustomerNO, CropName, Address, Memo, RegistDate, Block) values"
        " ('C1', '上海某某贸易有限公司', '浦东新区, 1号', 'He said \"hi\", left', '2026-05-01 08:30:05', 0),"
        " ('C2', 'two\\r\\nlines', NULL, '0', '2024-02-29 00:00:00', 1),"
        " ('C3', ' lead', 'tab\\there', NULL, NULL, 0),"
        " ('C,4', '\"', 'back\\\\slash', 'x\\ry', '1999-12-31 23:59:59', 0)"));
    // Item rows add numbers at the edges of the price columns: a value with eight decimal places,
    // zero, a negative price and a large one. They sit next to a NULL unit and an empty memo.
    c().exec(QStringLiteral(
        "insert into wz (PartNumber, Name, Unit, UnitPrice, SellingPrice, QtyDescMode, Memo) values"
        " ('A1', '螺丝 M6', '个', 12.3456, 0, 0, '镀锌'),"
        " ('A2', 'Bolt, \"big\"', NULL, 0.00000001, 1234567.5, 3, NULL),"
        " ('A3', '垫片\\n二', 'box', 0, -2.5, 0, '')"));
    // Each table comes with its field list and the key that orders its rows; fields refers to the
    // lists above.
    const struct {
        const char* table;
        const QStringList& fields;
        const char* key;
    } tables[] = {{"customer", customerFields, "CustomerNO"}, {"wz", itemFields, "PartNumber"}};
    for (const auto& t : tables) {
        const QString table = QString::fromLatin1(t.table);
        // Ordering by the key makes the rows read before and after the import line up one to one.
        const QString select = QStringLiteral("select ") + t.fields.join(u',') + QStringLiteral(" from ") + table
                               + QStringLiteral(" order by ") + QString::fromLatin1(t.key);
        // Read once, before either format is tried. Each round empties the table, so every import
        // starts from nothing and must insert all of these rows.
        QList<QStringList> before = rowsOf(select);
        // An empty text becomes NULL on import, as the wizard always did.
        for (QStringList& row : before)
            for (QString& v : row)
                if (v.isEmpty())
                    v = QStringLiteral("<NULL>");
        // The same rows go out as a workbook and as comma-separated text, and each file must bring
        // them back unchanged.
        for (const char* extension : {"xlsx", "csv"}) {
            SCOPED_TRACE(std::string(t.table) + "." + extension);
            const ExportResult exported = exportStatement(select, path(table + u'.' + QString::fromLatin1(extension)));
            ASSERT_TRUE(exported.ok) << exported.message.toStdString();
            // The table is emptied only after the export, which read from it; the import then
            // counts every row as an insert.
            c().exec(QStringLiteral("delete from ") + table);
            // The file read is the one the exporter reports having written.
            const Sheet sheet = readFile(exported.writtenPath);
            const TableImportJob job = jobFor(table, t.fields, sheet);
            // Automatic mapping must find each exported column through its header, which is the
            // field name.
            for (const MappingRow& row : job.mapping)
                EXPECT_EQ(row.source, row.target.title) << "mapped automatically";
            const ImportReport report = RunTableImport(c(), sheet, job);
            EXPECT_EQ(report.inserted, before.size()) << report.lines.join(u'\n').toStdString();
            EXPECT_EQ(report.failed(), 0);
            const QList<QStringList> after = rowsOf(select);
            ASSERT_EQ(after.size(), before.size());
            // A cell-by-cell comparison names the row and the field of each difference instead of
            // failing on one whole list.
            for (int r = 0; r < before.size(); ++r)
                for (int col = 0; col < before[r].size(); ++col)
                    EXPECT_EQ(after[r][col], before[r][col]) << "row " << r << " " << t.fields[col].toStdString();
        }
    }
}

TEST_F(SheetImportTest, ValueRulesAndOverwriteWithKeyFields)
{
    // P2 and P3 share the Name "twin" for the several-match check at the end. Every existing row
    // carries the same class, so a changed class would show in the table.
    c().exec(QStringLiteral("insert into wz (PartNumber, Name, UnitPrice, ClassificationCode) values"
                            " ('P1', 'old one', 1, '0100000000'), ('P2', 'twin', 1, '0100000000'), ('P3', 'twin', 1, '0100000000')"));
    // The grid's titles are the sheet's headers: mapped without the operator.
    const QList<TargetColumn> grid = {{"PartNumber", "物品编号", false}, {"Name", "物品名称", false},
                                      {"UnitPrice", "进价", false},     {"QtyDescMode", "数量描述", false},
                                      {"Memo", "备注", false},          {"ClassificationCode", "分类", true}};
    // With key PartNumber and overwrite on, the counts work out as follows. P1 exists and is
    // updated, N1 is new and is inserted, and the over-long code fails. The second N1 finds the
    // row just inserted and updates it. That gives 4 source rows, 1 insert, 2 updates and 1
    // failure.
    const Sheet sheet = csv(QStringLiteral("物品编号,物品名称,进价,数量描述,备注,分类\r\n"
                                           "P1,new one,12.3456,abc,,9999999999\r\n"        // line 2: updated
                                           "N1,\"brand, new\",\"1,234.5\",2,\"\",\r\n"     // line 3: inserted
                                           "TOO-LONG-CODE-123,x,1,0,,\r\n"                 // line 4: fails
                                           "N1,again,1,0,,\r\n"));                         // line 5: updates line 3's row
    TableImportJob job;
    job.table = QStringLiteral("wz");
    job.mapping = BuildMappingRows(grid);
    // No column rules are passed here, so any title may be matched; AutoMap pairs each Chinese
    // header with the row of the same title.
    AutoMap(job.mapping, FieldNames(sheet));
    for (const MappingRow& row : job.mapping)
        EXPECT_EQ(row.source, row.target.title);
    // The sixth row, the excluded class, is numbered "*6" rather than "6".
    EXPECT_EQ(job.mapping[5].number(5), QStringLiteral("*6"));
    // The fixed class reaches only inserted rows. In the expected table, N1 gets it, while P1,
    // which was updated, keeps its old class.
    job.fixedValues = {{QStringLiteral("ClassificationCode"), QStringLiteral("0200000000")}};
    job.keyFields = {QStringLiteral("PartNumber")};
    job.overwrite = true;

    // sourceRows counts the data lines only, 4 here, since the header line is no record.
    const ImportReport report = RunTableImport(c(), sheet, job);
    EXPECT_EQ(report.sourceRows, 4);
    EXPECT_EQ(report.inserted, 1);
    EXPECT_EQ(report.updated, 2);
    EXPECT_EQ(report.failed(), 1);
    const QString text = report.lines.join(u'\n');
    // The report opens with a start line, carries one line per failing source line and the
    // summary, and ends with a finish line.
    EXPECT_TRUE(report.lines.first().startsWith(QStringLiteral("Import started")));
    EXPECT_TRUE(text.contains(QStringLiteral("Line 4 was not imported: "))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("was not imported")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Rows in all: 4; inserted: 1, overwritten: 2, failed: 1."))) << text.toStdString();
    EXPECT_TRUE(report.lines.last().startsWith(QStringLiteral("Finished")));

    // Updated in place (the class, excluded, kept); the price keeps its places; letters are 0;
    // an empty text is NULL; thousands separators are read; the fixed class goes to new rows.
    EXPECT_EQ(rowsOf(QStringLiteral("select PartNumber, Name, UnitPrice, QtyDescMode, Memo, ClassificationCode from wz order by PartNumber")),
              (QList<QStringList>{{"N1", "again", "1.00000000", "0", "<NULL>", "0200000000"},
                                  {"P1", "new one", "12.34560000", "0", "<NULL>", "0100000000"},
                                  {"P2", "twin", "1.00000000", "0", "<NULL>", "0100000000"},
                                  {"P3", "twin", "1.00000000", "0", "<NULL>", "0100000000"}}));

    // Without overwrite an existing key fails its insert and is reported; the others go in.
    job.overwrite = false;
    // The mapping still names the price, mode and memo headers, which this two-column sheet lacks.
    // P1 is already in the table, so its insert meets the unique key, and the server's "Duplicate
    // entry" message appears in the report.
    const ImportReport plain = RunTableImport(c(), csv(QStringLiteral("物品编号,物品名称\r\nP1,dup\r\nN2,fresh\r\n")), job);
    EXPECT_EQ(plain.inserted, 1);
    EXPECT_EQ(plain.updated, 0);
    EXPECT_TRUE(plain.lines.join(u'\n').contains(QStringLiteral("Line 2 was not imported: Duplicate entry"))) << plain.lines.join(u'\n').toStdString();

    // A key that finds several rows is reported, neither updated nor inserted.
    job.overwrite = true;
    // With Name as the key, "twin" matches both P2 and P3.
    job.keyFields = {QStringLiteral("Name")};
    const ImportReport many = RunTableImport(c(), csv(QStringLiteral("物品名称,进价\r\ntwin,5\r\n")), job);
    EXPECT_EQ(many.inserted + many.updated, 0);
    EXPECT_TRUE(many.lines.join(u'\n').contains(QStringLiteral("Line 2: the key fields match several records"))) << many.lines.join(u'\n').toStdString();
    // Both twins still have the price 1, so the price 5 of the sheet touched neither.
    EXPECT_EQ(c().scalar(QStringLiteral("select count(*) from wz where Name='twin' and UnitPrice=1")), QStringLiteral("2"));
}

TEST_F(SheetImportTest, OverwriteRespectsTheOwnRecordsRestriction)
{
    // The owner stored for K1 differs from the operator's user name only in letter case, and K2
    // belongs to another operator. The expected rows show that K1 is still counted as the
    // operator's own.
    c().exec(QStringLiteral("insert into customer (CustomerNO, CropName, Owner) values ('K1', 'mine', 'Alice'), ('K2', 'theirs', 'bob')"));
    RecUSER alice;
    alice.UserName = QStringLiteral("alice");
    alice.ViewSelfCustomer = true;
    // For this user the restriction applies to customer, given ViewSelfCustomer, and not to the
    // gfdw or wz tables.
    EXPECT_TRUE(RestrictedToOwnRecords(QStringLiteral("customer"), alice));
    EXPECT_FALSE(RestrictedToOwnRecords(QStringLiteral("gfdw"), alice));
    EXPECT_FALSE(RestrictedToOwnRecords(QStringLiteral("wz"), alice));

    const Sheet sheet = csv(QStringLiteral("编号,名称\r\nK1,changed\r\nK2,changed\r\nK3,new\r\n"));
    TableImportJob job;
    job.table = QStringLiteral("customer");
    // Owner is an excluded column, filled only through the fixed value below with the operator's
    // name.
    job.mapping = BuildMappingRows({{"CustomerNO", "编号", false}, {"CropName", "名称", false}, {"Owner", "录入人", true}});
    AutoMap(job.mapping, FieldNames(sheet));
    job.keyFields = {QStringLiteral("CustomerNO")};
    job.fixedValues = {{QStringLiteral("Owner"), alice.UserName}};
    job.overwrite = true;
    // restrictToOwner comes from the same rule as above, so it is on for customer and this user.
    // operatorName is what an existing row's owner is compared with.
    job.restrictToOwner = RestrictedToOwnRecords(job.table, alice);
    job.operatorName = alice.UserName;
    // K1 is updated with its stored owner kept, K2 is refused and reported on its sheet line, and
    // K3 is inserted with the operator as owner.
    const ImportReport report = RunTableImport(c(), sheet, job);
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(report.inserted, 1);
    EXPECT_TRUE(report.lines.join(u'\n').contains(QStringLiteral("Line 3: the record was entered by another operator")))
        << report.lines.join(u'\n').toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("select CustomerNO, CropName, Owner from customer order by CustomerNO")),
              (QList<QStringList>{{"K1", "changed", "Alice"}, {"K2", "theirs", "bob"}, {"K3", "new", "alice"}}));
}

// A workbook as LibreOffice saves it: every number in the custom format "General". Numbers reach
// number columns as they are; a date or a time in a number column is reported with its line
// instead of becoming 0.
TEST_F(SheetImportTest, WorkbookCellsReachNumberColumnsAsTheSpreadsheetShowsThem)
{
    // Style index 0 uses the custom "General", 1 a scientific format, 2 a custom date and 3 a
    // time. A row's style number below picks one of these four.
    const QByteArray styles = "<numFmts><numFmt numFmtId=\"164\" formatCode=\"General\"/><numFmt numFmtId=\"165\" formatCode=\"0.000E+00\"/>"
                              "<numFmt numFmtId=\"166\" formatCode=\"yyyy\\-mm\\-dd\"/><numFmt numFmtId=\"167\" formatCode=\"hh:mm\"/></numFmts>"
                              "<cellXfs><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/></cellXfs>";
    const struct {
        const char* code;
        int style;  // of the price and the quantity description
        const char* value;
    } lines[] = {
        {"G1", 0, "12.5"},    // line 2
        {"E1", 1, "1234.5"},  // line 3
        {"D1", 2, "46143"},   // line 4: a date
        {"T1", 3, "0.5"},     // line 5: a time
    };
    // Numbers in text columns (line 6): in plain digits, never "1e+05".
    const QByteArray numbersInText = "<row r=\"6\"><c s=\"0\"><v>100000</v></c><c s=\"0\"><v>0</v></c><c s=\"0\"><v>0</v></c>"
                                     "<c s=\"0\"><v>13800000000</v></c></row>";
    // Headers are inline strings, so they read as text and never as numbers.
    auto inlineText = [](const QByteArray& text) -> QByteArray { return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>"; };
    QByteArray sheet = "<row r=\"1\">" + inlineText("code") + inlineText("price") + inlineText("mode") + inlineText("name") + "</row>";
    int r = 2;
    for (const auto& l : lines) {
        // The same numeric cell goes both to the price, a decimal column, and to the quantity
        // description, an integer column.
        const QByteArray number = "<c s=\"" + QByteArray::number(l.style) + "\"><v>" + l.value + "</v></c>";
        sheet += "<row r=\"" + QByteArray::number(r++) + "\">" + inlineText(l.code) + number + number + "</row>";
    }
    sheet += numbersInText;
    // No shared strings part is needed, because every text is inline.
    ASSERT_TRUE(fixtures::WriteXlsx(path(QStringLiteral("lo.xlsx")), {{QStringLiteral("S"), sheet}}, {}, styles));
    const Sheet read = readFile(path(QStringLiteral("lo.xlsx")));
    TableImportJob job;
    job.table = QStringLiteral("wz");
    job.mapping = BuildMappingRows({{"PartNumber", "code", false}, {"UnitPrice", "price", false}, {"QtyDescMode", "mode", false},
                                    {"Name", "name", false}});
    AutoMap(job.mapping, FieldNames(read));
    const ImportReport report = RunTableImport(c(), read, job);
    const QString text = report.lines.join(u'\n');
    // Three rows go in: G1, E1 and the numbers-in-text row. The date row and the time row fail.
    EXPECT_EQ(report.inserted, 3) << text.toStdString();
    EXPECT_EQ(report.failed(), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Line 4 was not imported: "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Line 5 was not imported: "))) << text.toStdString();
    // The integer column rounds 12.5 to 13 and 1234.5 to 1235. The text columns of the last row
    // get 100000 and 13800000000 in plain digits, and sorting puts the digits-only code first.
    EXPECT_EQ(rowsOf(QStringLiteral("select PartNumber, UnitPrice, QtyDescMode, Name from wz order by PartNumber")),
              (QList<QStringList>{{"100000", "0.00000000", "0", "13800000000"},
                                  {"E1", "1234.50000000", "1235", "<NULL>"},
                                  {"G1", "12.50000000", "13", "<NULL>"}}));
}

TEST_F(SheetImportTest, ColumnsWithoutAValueRuleAreRefusedInTheMapping)
{
    // The table mixes kinds that have a value rule (varchar, int, double, decimal, date) with
    // kinds that have none: an auto-increment key, a tinyint(1) and a blob.
    c().exec(QStringLiteral("create table import_kinds (ID int not null auto_increment primary key, Flag tinyint(1), Pic blob,"
                            " Name varchar(20), Qty int, Price double, Amount decimal(18,4), Day date)"));
    // Rules are keyed by the column name in lower case, as the lookups below show.
    const QHash<QString, ColumnRule> rules = ReadColumnRules(c(), QStringLiteral("import_kinds"));
    EXPECT_EQ(rules.value("id").rule, ValueRule::Unsupported);
    EXPECT_EQ(rules.value("flag").rule, ValueRule::Unsupported);
    EXPECT_EQ(rules.value("pic").rule, ValueRule::Unsupported);
    EXPECT_EQ(rules.value("name").rule, ValueRule::Text);
    EXPECT_EQ(rules.value("qty").rule, ValueRule::Integer);
    EXPECT_EQ(rules.value("day").rule, ValueRule::Temporal);
    // decimal(18,4) gives 4 decimals, which later rounds 9.87654 to 9.8765.
    EXPECT_EQ(rules.value("amount").decimals, 4);
    EXPECT_EQ(rules.value("price").rule, ValueRule::Decimal);

    // The one data line holds a value for every column, the refused ones included, so leaving them
    // out is the mapping's doing and not the sheet's.
    const Sheet sheet = csv(QStringLiteral("ID,Flag,Pic,Name,Qty,Price,Amount,Day\r\n7,1,x,n,3.7,1.23456,9.87654,2026-05-01\r\n"));
    TableImportJob job;
    job.table = QStringLiteral("import_kinds");
    QList<TargetColumn> columns;
    for (const QString& f : FieldNames(sheet))
        columns.append({f, f, false});
    job.mapping = BuildMappingRows(columns);
    // Automatic mapping leaves them out ...
    job.mapping.append({{"Joined", "Joined", false}, QString()});  // a list's joined column
    // "Joined" is offered as a source name too, so only the refusal keeps that row unmapped.
    AutoMap(job.mapping, FieldNames(sheet) << QStringLiteral("Joined"), RefusedFields(job.mapping, rules));
    EXPECT_TRUE(job.mapping[0].source.isEmpty());
    EXPECT_TRUE(job.mapping[1].source.isEmpty());
    EXPECT_TRUE(job.mapping[2].source.isEmpty());
    EXPECT_EQ(job.mapping[3].source, QStringLiteral("Name"));
    EXPECT_TRUE(job.mapping.last().source.isEmpty());
    // Refused rows left empty raise no problems.
    EXPECT_TRUE(MappingProblems(job, rules).isEmpty());
    const ImportReport report = RunTableImport(c(), sheet, job);
    // Qty 3.7 goes into the int column as 4, and Amount keeps four decimals.
    EXPECT_EQ(report.inserted, 1) << report.lines.join(u'\n').toStdString();
    EXPECT_EQ(rowsOf(QStringLiteral("select Name, Qty, Amount, Day from import_kinds")),
              (QList<QStringList>{{"n", "4", "9.8765", "2026-05-01"}}));
    // ... and the operator's own choice of them is refused with the column's title and type.
    job.mapping[1].source = QStringLiteral("Flag");
    job.mapping[2].source = QStringLiteral("Pic");
    job.mapping.last().source = QStringLiteral("Name");
    job.mapping.last().target.title = QStringLiteral("No such");
    const QStringList problems = MappingProblems(job, rules);
    // Problems come in row order: Flag, Pic, then the absent target. Each is quoted by its title,
    // and the type text is the column's declared type.
    ASSERT_EQ(problems.size(), 3);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("\"Flag\" has a type (tinyint(1))"))) << problems[0].toStdString();
    EXPECT_TRUE(problems[1].contains(QStringLiteral("blob")));
    EXPECT_TRUE(problems[2].contains(QStringLiteral("\"No such\" does not exist")));
}

TEST_F(SheetImportTest, BatchesGiveExactlyTheRowByRowResult)
{
    // 1,000 rows; bad ones scattered: too long codes, duplicates of earlier rows of the file and of
    // rows already in the table, a key repeated with overwrite, and a run of good rows.
    c().exec(QStringLiteral("insert into wz (PartNumber, Name) values ('E5', 'existing')"));
    // Of the 1,000 lines, 11 get over-long codes (i % 97 == 13: 13, 110, ..., 983). Another 10
    // repeat the code of the line seven before (i % 101 == 50: 50, 151, ..., 959), and i == 444
    // names E5; no index meets two conditions. All 22 are refused without overwrite, above the 15
    // required. With overwrite, the 10 repeats and E5 become updates, above the 5 required, and
    // the long codes stay failures.
    QString text = QStringLiteral("code,name,price\r\n");
    for (int i = 0; i < 1000; ++i) {
        QString code = QStringLiteral("R%1").arg(i);
        if (i % 97 == 13)
            code = QStringLiteral("WAY-TOO-LONG-CODE-%1").arg(i);
        else if (i % 101 == 50)
            code = QStringLiteral("R%1").arg(i - 7);  // duplicate of an earlier row
        else if (i == 444)
            code = QStringLiteral("E5");
        // Names are quoted because they hold a comma; prices end in .125, for example 12.125 for i
        // = 12.
        text += code + QStringLiteral(",\"name, %1\",%2.125\r\n").arg(i).arg(i);
    }
    const Sheet sheet = csv(text);
    auto runWith = [&](int batch, bool overwrite) {
        // Both runs start from the same table: only E5, with its Name restored in case an
        // overwrite run changed it.
        c().exec(QStringLiteral("delete from wz where PartNumber <> 'E5'"));
        c().exec(QStringLiteral("update wz set Name='existing' where PartNumber='E5'"));
        TableImportJob job;
        job.table = QStringLiteral("wz");
        job.mapping = BuildMappingRows({{"PartNumber", "code", false}, {"Name", "name", false}, {"UnitPrice", "price", false}});
        AutoMap(job.mapping, FieldNames(sheet));
        job.keyFields = {QStringLiteral("PartNumber")};
        job.overwrite = overwrite;
        // A batchRows of 1 sends every row on its own and is the reference; 300 groups the rows
        // into batches.
        job.batchRows = batch;
        qint64 calls = 0;
        // The progress callback counts its calls and always lets the import go on, since done
        // never exceeds total.
        ImportReport report = RunTableImport(c(), sheet, job, [&calls](qint64 done, qint64 total) {
            ++calls;
            return done <= total;
        });
        // There is one call per source row, whatever the batch size.
        EXPECT_EQ(calls, 1000);
        return std::make_pair(report, rowsOf(QStringLiteral("select PartNumber, Name, UnitPrice from wz order by PartNumber")));
    };
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "insert");
        const auto [single, singleRows] = runWith(1, overwrite);
        const auto [batched, batchedRows] = runWith(300, overwrite);
        EXPECT_GT(single.failed(), overwrite ? 5 : 15);
        EXPECT_EQ(batched.inserted, single.inserted);
        EXPECT_EQ(batched.updated, single.updated);
        // Identical report lines mean that each failure is reported for the same sheet line, with
        // the same message, in both modes.
        EXPECT_EQ(batched.lines, single.lines);
        EXPECT_EQ(batchedRows, singleRows);
        if (overwrite)
            EXPECT_GT(single.updated, 5);  // the repeated codes and E5
    }
}

// Outside strict mode a multi-row insert stores a NULL of a NOT NULL column as its default where
// a single-row insert fails; the import runs its batches in strict mode so the results agree, and
// gives the session its mode back.
TEST_F(SheetImportTest, BatchesFailAsRowsDoOnALenientServer)
{
    // An empty sql_mode turns strict mode off for this session only.
    c().exec(QStringLiteral("SET SESSION sql_mode = ''"));
    // The second data line has no code, so the NOT NULL PartNumber receives NULL.
    const Sheet sheet = csv(QStringLiteral("code,name\r\nA1,x\r\n,no code\r\nA2,y\r\n"));
    for (int batch : {1, 300}) {
        SCOPED_TRACE(batch);
        c().exec(QStringLiteral("delete from wz"));
        TableImportJob job;
        job.table = QStringLiteral("wz");
        job.mapping = BuildMappingRows({{"PartNumber", "code", false}, {"Name", "name", false}});
        AutoMap(job.mapping, FieldNames(sheet));
        job.batchRows = batch;
        const ImportReport report = RunTableImport(c(), sheet, job);
        EXPECT_EQ(report.inserted, 2);
        EXPECT_EQ(report.failed(), 1);
        // No row has an empty code, so the NULL was refused rather than stored as the column's
        // default, at both batch sizes.
        EXPECT_EQ(c().scalar(QStringLiteral("select count(*) from wz where PartNumber=''")).toInt(), 0);
        // The session's lenient mode is back after each import.
        EXPECT_EQ(c().scalar(QStringLiteral("select @@SESSION.sql_mode")), QString());
    }
}

TEST_F(SheetImportTest, MapFilesAndGridImportValues)
{
    // Three rows titled A, B and C, of which B is excluded.
    QList<MappingRow> rows = BuildMappingRows({{"a", "A", false}, {"b", "B", true}, {"c", "C", false}});
    rows[0].source = QStringLiteral("甲");
    rows[2].source = QStringLiteral("丙");
    QString error;
    // A map file holds one line per row, with the row's source or nothing, each ending in CRLF;
    // the middle row has no source and gives an empty line.
    ASSERT_TRUE(SaveMapFile(path(QStringLiteral("m.map")), rows, &error)) << error.toStdString();
    EXPECT_EQ(fixtures::ReadFile(path(QStringLiteral("m.map"))), QByteArray("甲\r\n\r\n丙\r\n"));
    // Line n to row n; rows beyond the file's lines keep theirs; lines beyond the rows are ignored.
    ASSERT_TRUE(fixtures::WriteFile(path(QStringLiteral("short.map")), "x\ny"));
    ASSERT_TRUE(LoadMapFile(path(QStringLiteral("short.map")), rows, &error));
    EXPECT_EQ(rows[0].source, QStringLiteral("x"));
    EXPECT_EQ(rows[1].source, QStringLiteral("y"));
    EXPECT_EQ(rows[2].source, QStringLiteral("丙"));
    // Four lines for three rows: the third line sets the third row, and the fourth line is
    // dropped.
    ASSERT_TRUE(fixtures::WriteFile(path(QStringLiteral("long.map")), "1\r\n2\r\n3\r\n4\r\n"));
    ASSERT_TRUE(LoadMapFile(path(QStringLiteral("long.map")), rows, &error));
    EXPECT_EQ(rows[2].source, QStringLiteral("3"));
    // A file that does not exist fails with a non-empty reason.
    EXPECT_FALSE(LoadMapFile(path(QStringLiteral("none.map")), rows, &error));
    EXPECT_FALSE(error.isEmpty());
    // Some row has a source here; after every source is cleared, none has.
    EXPECT_TRUE(HasAnyMapping(rows));
    for (MappingRow& r : rows)
        r.source.clear();
    EXPECT_FALSE(HasAnyMapping(rows));

    // A grid import feeds the not excluded rows whose source exists, in row order.
    rows[0].source = QStringLiteral("q");
    rows[1].source = QStringLiteral("p");
    rows[2].source = QStringLiteral("p");
    // The record's cells follow the field names given: "p" is the text "P" and "q" is the number
    // 2.5. Row 0 reads q and gets "2.5", row 1 is excluded, and row 2 reads p and gets "P". Each
    // pair carries the row index.
    const Row record = {Cell::fromText(QStringLiteral("P")), Cell::fromNumber(2.5)};
    EXPECT_EQ(GridImportValues(rows, {QStringLiteral("p"), QStringLiteral("q")}, record),
              (QList<std::pair<int, QString>>{{0, QStringLiteral("2.5")}, {2, QStringLiteral("P")}}));
    // Numbers go to the grid in plain digits.
    EXPECT_EQ(GridImportValues(rows, {QStringLiteral("p"), QStringLiteral("q")}, {Cell::fromNumber(100000), Cell::fromNumber(13800000000.0)}),
              (QList<std::pair<int, QString>>{{0, QStringLiteral("13800000000")}, {2, QStringLiteral("100000")}}));
}

TEST_F(SheetImportTest, AStoppedImportKeepsTheRowsBeforeAndSaysWhere)
{
    // Fifty codes, S0 to S49, under a single header.
    QString text = QStringLiteral("code\r\n");
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("S%1\r\n").arg(i);
    TableImportJob job;
    job.table = QStringLiteral("wz");
    job.mapping = BuildMappingRows({{"PartNumber", "code", false}});
    const Sheet sheet = csv(text);
    AutoMap(job.mapping, FieldNames(sheet));
    // The callback returns false once done reaches 7, which stops the import after its seventh
    // row.
    const ImportReport report = RunTableImport(c(), sheet, job, [](qint64 done, qint64) { return done < 7; });
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.inserted, 7);
    EXPECT_EQ(report.failed(), 0);
    EXPECT_TRUE(report.lines.join(u'\n').contains(QStringLiteral("Rows in all: 7; inserted: 7, overwritten: 0, failed: 0.")));
    // The seven rows already written stay in the table, and the summary counts only the rows
    // handled, 7.
    EXPECT_EQ(c().scalar(QStringLiteral("select count(*) from wz")), QStringLiteral("7"));
    EXPECT_TRUE(report.lines.join(u'\n').contains(QStringLiteral("stopped after row 7"))) << report.lines.join(u'\n').toStdString();
}
