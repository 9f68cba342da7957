/*
 * Checks that the layout of a list window's grids is stored in the column-width file under the
 * form's Section() and restored by the next instance: column widths, hidden columns, column order,
 * row height and automatic widening. It also checks that captions renamed in the column dialog go
 * to the language's override file. The sample form pairs a TDBGridH, fed by a PagedQueryModel over
 * a scratch database, with a four-column TImpStringgrid, and calls FormCreate after both grids
 * have their object names, which prefix every stored key. A final test checks the numbers used to
 * store colours, font styles and alignments.
 */
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "language/language.h"
#include "shell/column_layout.h"
#include "shell/column_property_dialog.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/paged_query_model.h"
#include "support/test_env.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A list window with a data grid and an editor grid.
class TFrmLayoutSample : public TBaseForm {
    Q_OBJECT
public:
    // The query names four columns, which is why the column dialog below lists exactly four
    // entries.
    TFrmLayoutSample(db::Connection& connection) : model(connection)
    {
        auto* box = new QVBoxLayout(this);
        DBGrid1 = new TDBGridH(this);
        DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
        model.setQuery(QStringLiteral("select VoucherNO, SaleDate, TotalAmount, Memo from xsdhz"));
        DBGrid1->setQueryModel(&model);
        sgLines = new TImpStringgrid(this);
        sgLines->setObjectName(QStringLiteral("sgLines"));
        sgLines->setColCount(4);
        box->addWidget(DBGrid1);
        box->addWidget(sgLines);
        resize(500, 400);
        FormCreate();
    }
    // The grid goes before the model it shows.
    ~TFrmLayoutSample() override { delete DBGrid1; }
    // The model is a member, so it is destroyed only after the destructor body has deleted
    // DBGrid1.
    PagedQueryModel model;
    TDBGridH* DBGrid1;
    TImpStringgrid* sgLines;
};

class Layouts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Windows are translated only when the language file has a section for them.
        IniWriteStringIfChanged(folder.path() + QStringLiteral("Lang/CHINESE_SIMPLIFIED.ini"), "FrmLayoutSample",
                                "Caption", QStringLiteral("布局示例"));
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
    }
    testenv::ScratchProgramFolder folder;
    testenv::ScratchDatabase company;
};

}  // namespace

TEST_F(Layouts, GridLayoutSurvivesClosingAndReopening)
{
    {
        TFrmLayoutSample form(company.connection());
        form.show();
        // A width of -1 hides a column. Data grid keys use the field name
        // (DBGrid1.SaleDate.Width), while the editor grid keys use the column index
        // (sgLines.ColWidths[2]). Moving Memo from position 3 to 0 shifts TotalAmount, whose
        // stored OriginalIndex stays 2.
        form.DBGrid1->setColumnWidthOrHidden(1, -1);  // SaleDate hidden
        form.DBGrid1->setColumnWidthOrHidden(2, 133);
        form.DBGrid1->moveToPosition(3, 0);  // Memo first
        form.sgLines->setColWidth(2, -1);
        form.sgLines->setColWidth(3, 77);
        form.sgLines->setDefaultRowHeight(30);
        form.close();
    }
    // A temporary form supplies the section name, so the file is checked before any new form reads
    // it.
    const QString s = TFrmLayoutSample(company.connection()).Section();
    EXPECT_EQ(IniReadInteger(ColWidthIniPath(), s, "DBGrid1.SaleDate.Width", 0), -1);
    EXPECT_EQ(IniReadInteger(ColWidthIniPath(), s, "DBGrid1.TotalAmount.OriginalIndex", -5), 2);
    EXPECT_EQ(IniReadInteger(ColWidthIniPath(), s, "sgLines.ColWidths[2]", 0), -1);

    TFrmLayoutSample form(company.connection());
    form.show();
    EXPECT_EQ(form.DBGrid1->columnWidthOrHidden(1), -1);
    EXPECT_EQ(form.DBGrid1->columnWidthOrHidden(2), 133);
    EXPECT_EQ(form.DBGrid1->visualPosition(3), 0);
    EXPECT_EQ(form.sgLines->colWidth(2), -1);
    EXPECT_EQ(form.sgLines->colWidth(3), 77);
    EXPECT_EQ(form.sgLines->defaultRowHeight(), 30);
}

TEST_F(Layouts, SmallStoredRowHeightIsRaised)
{
    // The probe form only supplies Section() so that a row height of 15 can be stored. The next
    // form raises it to 22.
    TFrmLayoutSample probe(company.connection());
    IniWriteIntegerIfChanged(ColWidthIniPath(), probe.Section(), "sgLines.DefaultRowHeight", 15);
    TFrmLayoutSample form(company.connection());
    form.show();
    EXPECT_EQ(form.sgLines->defaultRowHeight(), 22);
}

TEST_F(Layouts, ColumnDialogHidesAndRenamesColumns)
{
    {
        TFrmLayoutSample form(company.connection());
        form.show();
        TFrmColumnProperty dialog(&form);
        dialog.SetDBGrid(form.DBGrid1);
        ASSERT_EQ(dialog.m_columnList->count(), 4);
        dialog.m_columnList->item(3)->setCheckState(Qt::Unchecked);  // Memo
        dialog.m_columnList->setCurrentRow(0);
        dialog.m_captionEdit->setText(QStringLiteral("单号"));
        // setText does not emit textEdited in Qt, so the signal is emitted by hand to make the
        // dialog take the new caption.
        Q_EMIT dialog.m_captionEdit->textEdited(dialog.m_captionEdit->text());
        dialog.ApplyChanges();
        EXPECT_EQ(form.DBGrid1->columnWidthOrHidden(3), -1);
        EXPECT_EQ(form.DBGrid1->columnTitle(0), QStringLiteral("单号"));
        form.close();
    }
    TFrmLayoutSample form(company.connection());
    // The renamed caption is stored in the Chinese override file, not in the column-width file.
    EXPECT_EQ(IniReadString(OverrideFilePath(QStringLiteral("CHINESE_SIMPLIFIED")), form.Section(),
                            "DBGrid1.Columns[0].Title.Caption", ""),
              QStringLiteral("单号"));
    form.show();
    EXPECT_EQ(form.DBGrid1->columnTitle(0), QStringLiteral("单号"));  // translated from the label file
    EXPECT_EQ(form.DBGrid1->columnWidthOrHidden(3), -1);
}

TEST_F(Layouts, GridsWidenToTheirContentUnlessStoredOtherwise)
{
    {
        TFrmLayoutSample form(company.connection());
        form.show();
        // With nothing stored, both grids widen to their content. A stored false for either key is
        // respected by the next form.
        EXPECT_TRUE(form.DBGrid1->AutoColumnWidth) << "nothing stored yet";
        EXPECT_TRUE(form.sgLines->autoColumnWidth()) << "nothing stored yet";
    }
    TFrmLayoutSample probe(company.connection());
    IniWriteBoolIfChanged(ColWidthIniPath(), probe.Section(), "DBGrid1.AutoColumnWidth", false);
    IniWriteBoolIfChanged(ColWidthIniPath(), probe.Section(), "sgLines.AutoColumnWidth", false);
    TFrmLayoutSample form(company.connection());
    form.show();
    EXPECT_FALSE(form.DBGrid1->AutoColumnWidth);
    EXPECT_FALSE(form.sgLines->autoColumnWidth());
}

TEST_F(Layouts, MultiSelectGridMenuSelectsEveryRow)
{
    // Three rows give the select-all item something to select. The item is found by its object
    // name in any menu that is a child of the grid.
    company.connection().exec(QStringLiteral("insert into xsdhz (VoucherNO) values (\"A1\"), (\"A2\"), (\"A3\")"));
    auto selectAllItem = [](TDBGridH* grid) -> QAction* {
        for (QMenu* menu : grid->findChildren<QMenu*>())
            for (QAction* a : menu->actions())
                if (a->objectName() == QLatin1String("SelectAllRows"))
                    return a;
        return nullptr;
    };
    TFrmLayoutSample single(company.connection());
    single.show();
    EXPECT_EQ(selectAllItem(single.DBGrid1), nullptr) << "a grid of one selected row has no such item";

    TFrmLayoutSample form(company.connection());
    // Only a grid with extended selection gets the item. Its caption is the main window's
    // EditSelectAll1 caption, and triggering it selects all three rows.
    form.DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    form.show();
    QAction* all = selectAllItem(form.DBGrid1);
    ASSERT_NE(all, nullptr);
    // Captioned like the main window's select-all command.
    EXPECT_EQ(all->text(), LangFormValue(QStringLiteral("FrmMain"), QStringLiteral("EditSelectAll1.Caption"),
                                         QStringLiteral("全部选定(&L)")));
    all->trigger();
    EXPECT_EQ(form.DBGrid1->selectionModel()->selectedRows().size(), 3);
}

TEST(LayoutNumbers, ColoursStylesAlignments)
{
    // The colour number keeps red in the low byte and blue in the high byte: 0x11, 0x22, 0x33
    // becomes 0x332211. The negative number given here yields no valid colour.
    EXPECT_EQ(layout::ColorNumber(QColor(0x11, 0x22, 0x33)), 0x332211);
    EXPECT_EQ(layout::ColorFromNumber(0x332211), QColor(0x11, 0x22, 0x33));
    EXPECT_FALSE(layout::ColorFromNumber(-16777201).isValid());
    QFont f;
    // The style bits 1 + 2 + 8 set bold, italic and strike-out but not underline, and they read
    // back as 11. Alignments 0 to 2 survive the round trip.
    layout::SetFontStyle(f, 1 + 2 + 8);
    EXPECT_TRUE(f.italic() && f.bold() && !f.underline() && f.strikeOut());
    EXPECT_EQ(layout::FontStyleNumber(f), 11);
    for (int n : {0, 1, 2})
        EXPECT_EQ(layout::AlignmentNumber(layout::AlignmentFromNumber(n)), n);
}

#include "column_layout_test.moc"
