// The item list on its classes and the item editor offscreen on the demo company: a new item
// typed in by keys (copying the current item's fields and unit list, pinyin code from the name, a
// unit list of box and piece, a customer price and a promotion), refused while a rate is missing,
// saved, read back in the editor; the delete checks of the list.
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "masterdata/item_forms.h"
#include "masterdata/item_tree_list_form.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "users/balloon_tip.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ItemWindowsTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        ASSERT_TRUE(connectCompany());
        loadDemoData();
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("Administrator");
        CurrentUser().GoodsInfo = true;
        Options().AutoCopyItem = true;
        Options().bdrat = false;
    }
    void TearDown() override
    {
        SetItemEditorHook({});
        ui::SetTestMode(false);
        SetDM(nullptr);
        CurrentUser() = RecUSER{};
    }
    std::unique_ptr<TFrmItemTreeList> openList()
    {
        auto window = std::make_unique<TFrmItemTreeList>();
        window->resize(1000, 480);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    qint64 count(const QString& sql) { return company.connection().scalar(sql, QStringLiteral("-1")).toLongLong(); }
    QString lastShown() const { return ui::TestAnswers().shown.isEmpty() ? QString() : ui::TestAnswers().shown.last(); }
    static void type(QLineEdit* box, const QString& text)
    {
        box->clear();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    static void typeChinese(QLineEdit* box, const QString& text)
    {
        box->clear();
        box->insert(text);  // the test keyboard types no Chinese
        QTest::keyClick(box, Qt::Key_Return);
    }
};

TEST_F(ItemWindowsTest, NewItemTypedSavedAndReadBack)
{
    auto list = openList();
    ASSERT_TRUE(list->selectClass(QStringLiteral("0101000000")));
    ASSERT_TRUE(list->locateCode(QStringLiteral("0101000000001")));  // 螺丝钉 with its box/carton/piece list
    int runs = 0;
    SetItemEditorHook([&](TFrmWzInput& e) {
        if (++runs > 1)
            return int(QDialog::Rejected);  // New asks for the next item: cancelled
        EXPECT_TRUE(e.windowTitle().endsWith(TextByKey(QStringLiteral("zj"))));
        EXPECT_TRUE(e.chkAutoCopy->isVisibleTo(&e));
        // Copied: fields and the unit list; not the code, origin, price lists.
        EXPECT_NE(e.EdtPartNumber->text(), QStringLiteral("0101000000001"));
        EXPECT_EQ(e.cboName->currentText(), QStringLiteral("螺丝钉"));
        EXPECT_TRUE(e.cboProducingArea->currentText().isEmpty());
        EXPECT_EQ(e.sgUOMTrans->cell(1, 1), QStringLiteral("箱"));
        EXPECT_EQ(e.sgUOMTrans->cell(1, 3), QStringLiteral("个"));
        EXPECT_TRUE(e.sgCus_wz->cell(0, 1).isEmpty());
        EXPECT_GE(e.cboFL->currentIndex(), 0);

        // Without a code: the balloon on the code box; the dialog stays.
        e.EdtPartNumber->clear();
        e.accept();
        EXPECT_EQ(e.result(), 0);
        EXPECT_EQ(LastBalloonTip().editor, e.EdtPartNumber);
        type(e.EdtPartNumber, QStringLiteral(" T100 "));
        EXPECT_EQ(e.EdtPartNumber->text(), QStringLiteral("T100"));
        typeChinese(e.cboName->lineEdit(), QStringLiteral("膨胀管"));
        EXPECT_EQ(e.EdtPYCode->text(), QStringLiteral("PZG"));
        // Prices: purchase 10 with profit 20 and tax 0.17 gives 14.625.
        e.EdtTaxRate->setText(QStringLiteral("0.17"));
        type(e.EdtProfitRate, QStringLiteral("20"));
        type(e.EdtUnitPrice, QStringLiteral("10"));
        EXPECT_EQ(e.EdtSellingPrice->text(), QStringLiteral("14.625"));
        // A profit of 100: no price, the box says why.
        type(e.EdtProfitRate, QStringLiteral("100"));
        EXPECT_EQ(e.EdtSellingPrice->text(), QStringLiteral("14.625"));
        EXPECT_EQ(LastBalloonTip().editor, e.EdtProfitRate);
        type(e.EdtProfitRate, QStringLiteral("20"));

        // The unit list: box of 12 pieces; the piece first without a rate.
        e.sgUOMTrans->setRowCount(2);
        for (int c = 1; c < 5; ++c)
            e.sgUOMTrans->setCell(c, 1, QString());
        e.sgUOMTrans->setCell(1, 1, QStringLiteral("个"));
        e.unitEntered(1);
        EXPECT_EQ(e.sgUOMTrans->rowCount(), 3);
        EXPECT_EQ(e.sgUOMTrans->cell(3, 1), QStringLiteral("*"));
        EXPECT_EQ(e.EdtUnit->text(), QStringLiteral("个"));
        e.sgUOMTrans->setCell(1, 2, QStringLiteral("箱"));
        e.sgUOMTrans->setCell(2, 2, QStringLiteral("12"));
        e.unitEntered(2);
        e.accept();
        EXPECT_EQ(e.result(), 0);
        EXPECT_EQ(e.PageControl1->currentWidget()->objectName(), QStringLiteral("TabUOM"));
        EXPECT_TRUE(lastShown().endsWith(FormatText(TextByKey(QStringLiteral("needtransrate")), {QStringLiteral("1")})));
        e.sgUOMTrans->setCell(2, 1, QStringLiteral("1"));
        // The main unit moves to the box, then back to the piece.
        e.markUnit(3, 2);
        EXPECT_EQ(e.EdtUnit->text(), QStringLiteral("箱"));
        e.markUnit(3, 1);
        // A customer price and a promotion.
        e.sgCus_wz->setCell(0, 1, QStringLiteral("000001"));
        e.sgCus_wz->setCell(3, 1, QStringLiteral("13.5"));
        e.sgPromotion->setCell(0, 1, QStringLiteral("100"));
        e.sgPromotion->setCell(2, 1, QStringLiteral("12"));
        e.sgPromotion->setCell(3, 1, QStringLiteral("82.05"));
        e.accept();
        return e.result();
    });
    list->newRecord();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where PartNumber='T100' and Name='膨胀管' and PYCode='PZG' "
                                   "and ClassificationCode='0101000000' and Unit='个' and SellingPrice=14.625")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from uomtrans where PartNumber='T100'")), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from uomtrans where PartNumber='T100' and ID=2 and UOMDescribe='箱' "
                                   "and TransRate=12 and MainUOM=0")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cus_wz where PartNumber='T100' and CustomerNO='000001' and SalePrice=13.5")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from promotion_wz where PartNumber='T100' and qty=100 and price=12 "
                                   "and promotionfrom is null")),
              1);
    EXPECT_EQ(list->currentCode(), QStringLiteral("T100"));

    // Edit: every value is back.
    int edits = 0;
    SetItemEditorHook([&](TFrmWzInput& e) {
        ++edits;
        EXPECT_TRUE(e.windowTitle().endsWith(TextByKey(QStringLiteral("xg"))));
        EXPECT_FALSE(e.chkAutoCopy->isVisibleTo(&e));
        EXPECT_EQ(e.EdtPartNumber->text(), QStringLiteral("T100"));
        EXPECT_EQ(e.cboName->currentText(), QStringLiteral("膨胀管"));
        EXPECT_EQ(e.EdtSellingPrice->text(), QStringLiteral("14.625"));
        EXPECT_EQ(e.sgUOMTrans->cell(1, 1), QStringLiteral("个"));
        EXPECT_EQ(e.sgUOMTrans->cell(3, 1), QStringLiteral("*"));
        EXPECT_EQ(e.sgUOMTrans->cell(1, 2), QStringLiteral("箱"));
        EXPECT_EQ(e.sgUOMTrans->cell(2, 2), QStringLiteral("12"));
        EXPECT_EQ(e.sgCus_wz->cell(0, 1), QStringLiteral("000001"));
        EXPECT_FALSE(e.sgCus_wz->cell(1, 1).isEmpty());
        EXPECT_EQ(e.sgCus_wz->cell(3, 1), QStringLiteral("13.5"));
        EXPECT_EQ(e.sgPromotion->cell(0, 1), QStringLiteral("100"));
        EXPECT_TRUE(e.PageControl1->tabText(2).endsWith(QStringLiteral("(2)")));
        EXPECT_TRUE(e.PageControl1->tabText(3).endsWith(QStringLiteral("(2)")));
        // The code of another item is refused.
        e.EdtPartNumber->setText(QStringLiteral("0101000000002"));
        e.accept();
        EXPECT_EQ(LastBalloonTip().editor, e.EdtPartNumber);
        EXPECT_EQ(LastBalloonTip().text, FormatText(TextByKey(QStringLiteral("GoodsExists")), {QStringLiteral("0101000000002")}));
        return int(QDialog::Rejected);
    });
    list->editRecord();
    EXPECT_EQ(edits, 1);

    // Delete: refused while a customer price names it.
    ui::TestAnswers().messages = {true};
    list->deleteRecord();
    EXPECT_TRUE(lastShown().endsWith(FormatText(TextByKey(QStringLiteral("DeleteTigerError")), {TextByKey(QStringLiteral("cus_wz"))})));
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where PartNumber='T100'")), 1);
    company.connection().exec(QStringLiteral("delete from cus_wz where PartNumber='T100'"));
    ui::TestAnswers().messages = {true};
    list->deleteRecord();
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where PartNumber='T100'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from uomtrans where PartNumber='T100'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from promotion_wz where PartNumber='T100'")), 0);
}

TEST_F(ItemWindowsTest, NewNeedsAClassAndTheRight)
{
    auto list = openList();
    int runs = 0;
    SetItemEditorHook([&](TFrmWzInput&) {
        ++runs;
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(list->selectClass(QStringLiteral("0000000000")));
    list->newRecord();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("PlsSelectClassBeforAddGoods"))));
    list.reset();
    CurrentUser().GoodsInfo = false;
    list = openList();
    ASSERT_TRUE(list->selectClass(QStringLiteral("0101000000")));
    list->newRecord();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
}

TEST_F(ItemWindowsTest, FailedSaveKeepsTheEditorAndStoresNothing)
{
    ItemRights rights;
    rights.edit = true;
    TFrmWzInput e(rights, QString(), QStringLiteral("T200"), QStringLiteral("0101000000"), QString());
    e.cboName->setCurrentText(QStringLiteral("x"));
    // A duplicate customer typed into the grid: refused, the cell gets its previous value back.
    Q_EMIT e.sgCus_wz->OnCellGotFocus(0, 1);
    e.sgCus_wz->setCell(0, 1, QStringLiteral("000001"));
    Q_EMIT e.sgCus_wz->OnCellLostFocus(0, 1);
    ASSERT_EQ(e.sgCus_wz->rowCount(), 3);
    Q_EMIT e.sgCus_wz->OnCellGotFocus(0, 2);
    e.sgCus_wz->setCell(0, 2, QStringLiteral("000001"));
    Q_EMIT e.sgCus_wz->OnCellLostFocus(0, 2);
    EXPECT_TRUE(e.sgCus_wz->cell(0, 2).isEmpty());
    EXPECT_TRUE(lastShown().contains(TextByKey(QStringLiteral("incus_wzlist")).section(u'%', 0, 0)));
    // A unit name longer than its column: the database refuses, the editor stays with the input.
    e.sgUOMTrans->setCell(1, 1, QString(30, u'箱'));
    e.sgUOMTrans->setCell(2, 1, QStringLiteral("1"));
    e.accept();
    EXPECT_EQ(e.result(), 0);
    EXPECT_FALSE(lastShown().isEmpty());
    EXPECT_EQ(e.cboName->currentText(), QStringLiteral("x"));
    EXPECT_EQ(e.sgCus_wz->cell(0, 1), QStringLiteral("000001"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where PartNumber='T200'")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from cus_wz where PartNumber='T200'")), 0);
}

TEST_F(ItemWindowsTest, EditorTextsFitInEitherLanguage)
{
    const QString out = qEnvironmentVariable("SONGDA_RENDER_DIR");
    ItemRights rights;
    rights.edit = true;
    for (const char* language : {"ENGLISH", "CHINESE_SIMPLIFIED"}) {
        SCOPED_TRACE(language);
        testenv::UseLanguage(QString::fromLatin1(language));
        const bool english = QString::fromLatin1(language) == QLatin1String("ENGLISH");
        TFrmWzInput editor(rights, QStringLiteral("0202000000002"), QString(), QString(), QString());
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        EXPECT_EQ(editor.windowTitle(), (english ? QStringLiteral("Item - ") : QStringLiteral("物品信息 - ")) + TextByKey(QStringLiteral("xg")));
        // The translated combo keeps the item's choice; the tabs keep their counts.
        EXPECT_EQ(editor.cboQtyDescMode->currentIndex(), 0);
        // The grids' titles are the language's (an English list with blanks is quoted).
        EXPECT_EQ(editor.sgUOMTrans->cell(3, 0), english ? QStringLiteral("Main unit") : QStringLiteral("主单位"));
        EXPECT_EQ(editor.sgPromotion->cell(6, 0), english ? QStringLiteral("Way of sale") : QStringLiteral("销售方式"));
        EXPECT_TRUE(editor.PageControl1->tabText(2).endsWith(QStringLiteral("(3)")));
        EXPECT_TRUE(editor.PageControl1->tabText(3).endsWith(QStringLiteral("(3)"))) << editor.PageControl1->tabText(3).toStdString();
        for (int tab = 0; tab < editor.PageControl1->count(); ++tab) {
            editor.PageControl1->setCurrentIndex(tab);
            EXPECT_EQ(testenv::TextsCutShort(&editor), QStringList()) << tab;
            if (!out.isEmpty())
                editor.grab().save(out + QStringLiteral("/FrmWzInput_%1_%2.png").arg(tab).arg(QLatin1String(language)));
        }
        editor.close();
    }
}

}  // namespace
