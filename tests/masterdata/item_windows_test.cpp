// The item list on its classes and the item editor offscreen on the demo company: a new item
// typed in by keys (copying the current item's fields and unit list, pinyin code from the name, a
// unit list of box and piece, a customer price and a promotion), refused while a rate is missing,
// saved, read back in the editor; the delete checks of the list.
#include "core/db/sql.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "lists_ui/item_list_form.h"
#include "lists_ui/list_model.h"
#include "masterdata/item_forms.h"
#include "masterdata/camera_dialog.h"
#include "masterdata/item_tree_list_form.h"
#include "masterdata/photo_frame.h"
#include "masterdata/dictionary_forms.h"
#include "shell/input_query.h"
#include "media/pictures.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "users/balloon_tip.h"
#include "vouchers/delivery_note_window.h"
#include "vouchers/item_picker.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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
        SetCameraDialogHook({});
        SetPictureViewer({});
        TFrmItemList::SetEditorOpener({});
        Options() = ProcessOptions{};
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
        EXPECT_EQ(e.sgCus_wz->cell(3, 1), QStringLiteral("13.50"));  // with the price decimals
        EXPECT_EQ(e.sgPromotion->cell(0, 1), QStringLiteral("100.00"));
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

// An operator who may not see prices gets none of them into the editor, and the price lists he
// cannot save are not offered for editing (they were edited, then silently dropped on OK).
TEST_F(ItemWindowsTest, HiddenPricesAreNeitherShownNorOfferedForEditing)
{
    ItemRights rights;
    rights.edit = rights.hidePurchase = rights.hideSelling = true;
    TFrmWzInput e(rights, QStringLiteral("0202000000002"), QString(), QString(), QString());
    for (QLineEdit* box : {e.EdtUnitPrice, e.EdtSellingPrice, e.EdtProfitRate}) {
        EXPECT_EQ(box->text(), QStringLiteral("*****")) << box->objectName().toStdString();
        EXPECT_TRUE(box->isReadOnly());
    }
    for (TImpStringgrid* grid : {e.sgCus_wz, e.sgxsfs_wz, e.sgPromotion})
        EXPECT_FALSE(grid->isEnabled()) << grid->objectName().toStdString();
    EXPECT_TRUE(e.sgUOMTrans->isEnabled()) << "the unit list holds no price";
    e.cboName->setCurrentText(QStringLiteral("renamed"));
    e.accept();
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where PartNumber='0202000000002' and UnitPrice=5.8 and SellingPrice=11.5"
                                   " and Name='renamed'")),
              1);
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

TEST_F(ItemWindowsTest, PlainListOpensTheEditorInTheClassOfTheCurrentItem)
{
    TFrmItemList::SetEditorOpener(OpenItemEditor);
    Options().AutoCopyItem = false;
    TFrmItemList list;
    list.resize(900, 400);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_TRUE(list.locateCode(QStringLiteral("0101000000001")));
    QStringList seen;
    SetItemEditorHook([&](TFrmWzInput& e) {
        seen.append(e.EdtPartNumber->text() + u'|' + e.cboFL->currentText().trimmed());
        if (seen.size() == 1) {
            e.EdtPartNumber->setText(QStringLiteral("PL1"));
            e.cboName->setCurrentText(QStringLiteral("plain"));
            e.accept();
            return e.result();
        }
        return int(QDialog::Rejected);
    });
    list.newRecord();
    ASSERT_EQ(seen.size(), 2);  // New asks for the next item until cancelled
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where PartNumber='PL1' and ClassificationCode='0101000000'")), 1);
    EXPECT_EQ(list.currentCode(), QStringLiteral("PL1"));
    seen.clear();
    list.editRecord();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen.first().startsWith(QStringLiteral("PL1|")));
    // Without the item right New refuses before any editor.
    CurrentUser().GoodsInfo = false;
    list.newRecord();
    EXPECT_EQ(seen.size(), 1);
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
}

TEST_F(ItemWindowsTest, PhotographIsOpenedPastedTakenViewedAndStored)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage wide(640, 240, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    const QString png = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(wide.save(png));
    ItemRights rights;
    rights.edit = true;
    const QString code = QStringLiteral("0101000000001");
    {
        TFrmWzInput e(rights, code, QString(), QString(), QString());
        TFramePhoto* photo = e.FramePhoto1;
        EXPECT_FALSE(photo->changed());
        // A missing file changes nothing and says so.
        EXPECT_FALSE(photo->openFile(dir.filePath(QStringLiteral("gone.png"))));
        EXPECT_FALSE(photo->changed());
        EXPECT_TRUE(lastShown().contains(QStringLiteral("gone.png")));
        // A GIF, which the open dialog offers, is read and stored as PNG.
        const QString gif = dir.filePath(QStringLiteral("g.gif"));
        {
            QFile f(gif);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray::fromHex("47494638396101000100800000ff000000000021f90401000000002c00000000010001000002024401003b"));
        }
        ASSERT_TRUE(photo->openFile(gif)) << lastShown().toStdString();
        EXPECT_EQ(DetectPictureType(photo->photoBytes()), QStringLiteral("png"));
        EXPECT_EQ(photo->picture().size(), QSize(1, 1));
        ASSERT_TRUE(photo->openFile(png));
        EXPECT_TRUE(photo->changed());
        EXPECT_EQ(DetectPictureType(photo->photoBytes()), QStringLiteral("png"));
        // Copy, clear, paste: the same picture back.
        photo->copyToClipboard();
        photo->clear();
        EXPECT_TRUE(photo->isEmpty());
        ASSERT_TRUE(photo->pasteFromClipboard());
        EXPECT_EQ(photo->picture().size(), QSize(640, 240));
        // The camera without a device: its message in the dialog, OK changes nothing.
        photo->clear();
        photo->openFile(png);
        const QByteArray before = photo->photoBytes();
        int shown = 0;
        SetCameraDialogHook([&](TFrmCamera& camera) {
            ++shown;
            EXPECT_FALSE(camera.hasCamera());
            EXPECT_EQ(camera.LabelNoCamera->text(), TextByKey(QStringLiteral("NoCamera")));
            camera.accept();
            return camera.result();
        });
        photo->takePhoto();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(photo->photoBytes(), before);
        // Cancelled: the same.
        SetCameraDialogHook([&](TFrmCamera&) {
            ++shown;
            return int(QDialog::Rejected);
        });
        photo->takePhoto();
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(photo->photoBytes(), before);
        EXPECT_TRUE(photo->changed());
        // A frame taken goes through a JPEG file of its own and is what gets stored.
        ASSERT_TRUE(photo->takeFrame(wide));
        EXPECT_EQ(DetectPictureType(photo->photoBytes()), QStringLiteral("jpg"));
        // The viewer gets a file of its own in the private folder, written before it is opened.
        QStringList viewed;
        SetPictureViewer([&](const QString& file) { viewed.append(file); });
        photo->view();
        photo->view();
        ASSERT_EQ(viewed.size(), 2);
        EXPECT_NE(viewed[0], viewed[1]);
        EXPECT_TRUE(QFileInfo::exists(viewed[0]));
        EXPECT_EQ(QFileInfo(viewed[0]).absolutePath(), QFileInfo(PrivatePictureFolder()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(viewed[0]).fileName().startsWith(code + u'-'));
        e.accept();
        ASSERT_EQ(e.result(), QDialog::Accepted) << lastShown().toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where PartNumber='0101000000001' and Photograph is not null")), 1);
    QImage thumbnail;
    ASSERT_TRUE(LoadPicture(QStringLiteral("wz"), QStringLiteral("PartNumber"), code, &thumbnail, QStringLiteral("Photograph_thumb")));
    EXPECT_EQ(thumbnail.size(), QSize(320, 120));
    {
        // Reopened: the stored picture shows and views; cleared, both columns go.
        TFrmWzInput e(rights, code, QString(), QString(), QString());
        EXPECT_FALSE(e.FramePhoto1->isEmpty());
        EXPECT_FALSE(e.FramePhoto1->viewFile().isEmpty());
        e.FramePhoto1->clear();
        e.accept();
        ASSERT_EQ(e.result(), QDialog::Accepted);
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where PartNumber='0101000000001' and Photograph is null "
                                   "and Photograph_thumb is null")),
              1);
}

// The description-unit column of the unit list matters only when quantities are described in that
// unit: it is shown (100 wide) while the item's description mode is "converted", on opening too.
TEST_F(ItemWindowsTest, DescriptionUnitColumnOnlyForConvertedDescriptions)
{
    company.connection().exec(QStringLiteral("update wz set QtyDescMode=1 where PartNumber='0202000000003'"));
    ItemRights rights;
    rights.edit = true;
    const struct {
        const char* name;
        const char* code;  // empty: a new item
        bool shown;
    } cases[] = {
        {"a new item", "", false},
        {"an item with combined descriptions", "0202000000002", false},
        {"an item with converted descriptions", "0202000000003", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFrmWzInput editor(rights, QString::fromLatin1(c.code), *c.code ? QString() : QStringLiteral("T302"),
                           QStringLiteral("0101000000"), QString());
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        const auto descriptionColumnShown = [&] { return !editor.sgUOMTrans->isColumnHidden(4) && editor.sgUOMTrans->columnWidth(4) > 0; };
        EXPECT_EQ(editor.cboQtyDescMode->currentIndex(), c.shown ? 1 : 0);
        EXPECT_EQ(descriptionColumnShown(), c.shown);
        editor.cboQtyDescMode->setCurrentIndex(c.shown ? 0 : 1);
        EXPECT_EQ(descriptionColumnShown(), !c.shown);
        if (!c.shown) {
            EXPECT_EQ(editor.sgUOMTrans->columnWidth(4), 100);
        }
        editor.close();
    }
}

// The way-of-sale list of the per-way prices starts with the custom entry, which opens the
// way-of-sale picker: a way chosen there fills the cell (and is checked like a typed one), a way
// added there joins the list, a cancelled picker leaves the cell as it was.
TEST_F(ItemWindowsTest, WayOfSaleListOpensThePickerFromItsCustomEntry)
{
    ItemRights rights;
    rights.edit = true;
    TFrmWzInput e(rights, QString(), QStringLiteral("T301"), QStringLiteral("0101000000"), QString());
    TImpStringgrid* grid = e.sgxsfs_wz;
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    QApplication::setActiveWindow(&e);
    e.PageControl1->setCurrentWidget(e.PageDiffPrice->parentWidget());
    e.PageDiffPrice->setCurrentWidget(grid->parentWidget());
    const QString custom = TextByKey(QStringLiteral("zdy"));
    const QStringList& list = grid->column(0).PickList;
    ASSERT_GE(list.size(), 3);
    EXPECT_EQ(list.first(), custom);
    EXPECT_TRUE(list.contains(QStringLiteral("批发")));

    struct Step {
        const char* name;
        const char* added;   // a way added in the picker and chosen; null with choose: the current row
        bool choose;         // false: the picker is closed with Esc
        const char* before;  // the cell's way before the entry was chosen
        const char* after;   // the cell's way afterwards
    };
    const Step steps[] = {
        {"a way added in the picker", "代销", true, "", "代销"},
        {"cancelled", nullptr, false, "代销", "代销"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The picker opens once the entry has reached the cell: wait for it.
        bool opened = false;
        QTimer waitForPicker;
        waitForPicker.setInterval(10);
        waitForPicker.callOnTimeout([&] {
            auto* picker = qobject_cast<TFrmDictionary*>(QApplication::activeModalWidget());
            if (!picker)
                return;
            waitForPicker.stop();
            opened = true;
            if (step.added) {
                SetInputQueryAnswer([&](QDialog* dialog) {
                    qobject_cast<TFrmInputQuery*>(dialog)->m_valueEdit->setText(QString::fromUtf8(step.added));
                    return int(QDialog::Accepted);
                });
                picker->Action_New->trigger();
                SetInputQueryAnswer(nullptr);
            }
            if (step.choose)
                picker->btnSelect->click();
            else
                QTest::keyClick(picker, Qt::Key_Escape);
        });
        waitForPicker.start();
        // The custom entry chosen in the cell's list by the keyboard.
        grid->setFocus();
        grid->setCurrentCell(0, 1);
        EXPECT_EQ(grid->cell(0, 1), QString::fromUtf8(step.before));
        grid->openPickList();
        TPopupListbox* list = grid->pickListWidget();
        ASSERT_TRUE(list && list->isVisible());
        list->setCurrentRow(0);
        ASSERT_NE(grid->inplaceEditor(), nullptr);
        QTest::keyClick(grid->inplaceEditor(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return opened && !QApplication::activeModalWidget(); }, 5000));
        EXPECT_EQ(grid->cell(0, 1), QString::fromUtf8(step.after));
        EXPECT_EQ(grid->inplaceEditor() ? grid->inplaceEditor()->text() : QString(), QString::fromUtf8(step.after));
        // Checked at once, before the cell is left (the focus coming back to the cell would take
        // the chosen way as its value on entry): the way in the last row added a row.
        EXPECT_EQ(grid->rowCount(), 3);
        grid->setCurrentCell(1, 1);  // leaves the cell
        EXPECT_EQ(grid->cell(0, 1), QString::fromUtf8(step.after));
    }
    EXPECT_TRUE(grid->column(0).PickList.contains(QStringLiteral("代销"))) << "the list is filled again";
    EXPECT_EQ(grid->column(0).PickList.first(), custom);
    EXPECT_EQ(grid->rowCount(), 3) << "a way in the last row adds a row";
}

TEST_F(ItemWindowsTest, PriceListCellsFormatPickCustomersAndDates)
{
    Options().FormatPriceFloat = 2;
    ItemRights rights;
    rights.edit = true;
    TFrmWzInput e(rights, QString(), QStringLiteral("T300"), QStringLiteral("0101000000"), QString());
    e.EdtSellingPrice->setText(QStringLiteral("12"));
    auto leave = [](TImpStringgrid* g, int col, int row, const QString& text) {
        Q_EMIT g->OnCellGotFocus(col, row);
        g->setCell(col, row, text);
        Q_EMIT g->OnCellLostFocus(col, row);
    };
    // A part of a customer's name that names one customer takes that customer with the item's price.
    leave(e.sgCus_wz, 0, 1, QStringLiteral("金陵"));
    EXPECT_EQ(e.sgCus_wz->cell(0, 1), QStringLiteral("000003"));
    EXPECT_EQ(e.sgCus_wz->cell(1, 1), QStringLiteral("南京金陵五金商行"));
    EXPECT_EQ(e.sgCus_wz->cell(3, 1), QStringLiteral("12"));
    EXPECT_EQ(e.sgCus_wz->rowCount(), 3);
    // Prices are shown with the price decimals and separators, and typed over without them.
    leave(e.sgCus_wz, 3, 1, QStringLiteral("1234.5"));
    EXPECT_EQ(e.sgCus_wz->cell(3, 1), QStringLiteral("1,234.50"));
    Q_EMIT e.sgCus_wz->OnCellGotFocus(3, 1);
    EXPECT_EQ(e.sgCus_wz->cell(3, 1), QStringLiteral("1234.50"));
    Q_EMIT e.sgCus_wz->OnCellLostFocus(3, 1);
    leave(e.sgxsfs_wz, 2, 1, QStringLiteral("7"));
    EXPECT_EQ(e.sgxsfs_wz->cell(2, 1), QStringLiteral("7.00"));
    // A price from a profit rounds the half cent up: 1.26 / 0.8 is 1.575 (1.57499… in binary),
    // 1.65 / 0.9 × 1.17 is 2.145.
    e.EdtUnitPrice->setText(QStringLiteral("1.26"));
    e.EdtTaxRate->setText(QStringLiteral("0"));
    leave(e.sgCus_wz, 4, 1, QStringLiteral("20"));
    EXPECT_EQ(e.sgCus_wz->cell(3, 1), QStringLiteral("1.58"));
    e.EdtUnitPrice->setText(QStringLiteral("1.65"));
    e.EdtTaxRate->setText(QStringLiteral("0.17"));
    leave(e.sgxsfs_wz, 3, 1, QStringLiteral("10"));
    EXPECT_EQ(e.sgxsfs_wz->cell(2, 1), QStringLiteral("2.15"));
    // The promotion's date cells get the date picker; another cell hides it.
    Q_EMIT e.sgPromotion->OnCellGotFocus(4, 1);
    ASSERT_TRUE(e.datePicker()->isVisibleTo(e.sgPromotion));
    EXPECT_EQ(e.datePicker()->date(), QDate::currentDate());
    EXPECT_TRUE(e.sgPromotion->cell(4, 1).isEmpty());  // merely passing leaves no date
    e.datePicker()->setDate(QDate(2026, 5, 1));
    EXPECT_EQ(e.sgPromotion->cell(4, 1), QStringLiteral("2026-05-01"));
    Q_EMIT e.sgPromotion->OnCellLostFocus(4, 1);
    Q_EMIT e.sgPromotion->OnCellGotFocus(6, 1);
    EXPECT_FALSE(e.datePicker()->isVisibleTo(e.sgPromotion));
    Q_EMIT e.sgPromotion->OnCellGotFocus(4, 1);
    EXPECT_EQ(e.datePicker()->date(), QDate(2026, 5, 1));
    // Picking today, which the picker already shows on an empty cell, writes it too.
    Q_EMIT e.sgPromotion->OnCellGotFocus(5, 1);
    ASSERT_TRUE(e.sgPromotion->cell(5, 1).isEmpty());
    ASSERT_NE(e.datePicker()->calendarWidget(), nullptr);
    Q_EMIT e.datePicker()->calendarWidget()->clicked(QDate::currentDate());
    EXPECT_EQ(e.sgPromotion->cell(5, 1), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

TEST_F(ItemWindowsTest, TreeListReadsTheSupplierAndGivesReportsThePhotograph)
{
    auto list = openList();
    ASSERT_TRUE(list->selectClass(QStringLiteral("0101000000")));
    ASSERT_TRUE(list->locateCode(QStringLiteral("0101000000001")));
    ASSERT_GE(list->Query1->fieldIndex(QStringLiteral("cropname")), 0);
    ASSERT_GE(list->Query1->fieldIndex(QStringLiteral("ClassificationCode")), 0);
    // The grid's supplier picker writes the number and the supplier's name into the row.
    const QString supplier = company.connection().scalar(QStringLiteral("select SupplierNo from gfdw order by SupplierNo limit 1"));
    const QString supplierName = company.connection().scalar(QStringLiteral("select CropName from gfdw order by SupplierNo limit 1"));
    ASSERT_FALSE(supplier.isEmpty());
    const int row = list->DBGrid1->GetRow();
    list->setRowSupplier(row, supplier);
    EXPECT_EQ(list->Query1->data(list->Query1->index(row, list->Query1->fieldIndex(QStringLiteral("cropname")))).toString(), supplierName);
    // A report's "Photograph" is a file of the row's picture.
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    company.connection().exec(QStringLiteral("update wz set Photograph=%1 where PartNumber='0101000000001'")
                                  .arg(db::sql::blob(EncodeImage(picture, "PNG"))));
    const QString file = list->reportRowValue(QStringLiteral("Photograph"), row).toString();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(QImage(file).size(), QSize(100, 50));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(PrivatePictureFolder()).absoluteFilePath());
}

TEST_F(ItemWindowsTest, PickerOfTheNoteShowsTheItemsLatestSales)
{
    const QString sold = company.connection().scalar(QStringLiteral("select PartNumber from xsd group by PartNumber order by count(*) desc limit 1"));
    ASSERT_FALSE(sold.isEmpty());
    CurrentUser().HideSellingPrice = true;
    TFrmPickItems picker(*DM(), true);
    EXPECT_TRUE(picker.windowTitle().endsWith(TextByKey(QStringLiteral("ctrlshiftmultselect"))));
    EXPECT_FALSE(picker.salesHistoryShown());
    picker.setSearchText(sold);
    picker.setSalesHistoryShown(true);
    ASSERT_TRUE(picker.salesHistoryShown());
    ASSERT_GT(picker.salesModel()->rowCount(), 0) << ui::TestAnswers().shown.join(u'\n').toStdString();
    const int price = picker.salesModel()->fieldIndex(QStringLiteral("SalePrice"));
    const int desc = picker.salesModel()->fieldIndex(QStringLiteral("QtyDesc"));
    EXPECT_EQ(picker.salesText(0, price), QStringLiteral("*****"));
    EXPECT_FALSE(picker.salesText(0, desc).isEmpty());
    EXPECT_EQ(count(QStringLiteral("select least(count(*),99) from xsd where PartNumber=") + db::sql::text(company.connection(), sold)),
              picker.salesModel()->rowCount());
}

// The whole road: an item typed into the editor by keys, read back, and sold in a new note at the
// customer's price and, from the promotion's quantity on, at the promotion's price, the quantity
// told in boxes and pieces.
TEST_F(ItemWindowsTest, ItemTypedInByKeysIsSoldInANewNote)
{
    Options().AutoCopyItem = false;
    auto list = openList();
    ASSERT_TRUE(list->selectClass(QStringLiteral("0101000000")));
    int runs = 0;
    SetItemEditorHook([&](TFrmWzInput& e) {
        if (++runs > 1)
            return int(QDialog::Rejected);
        type(e.EdtPartNumber, QStringLiteral("S500"));
        typeChinese(e.cboName->lineEdit(), QStringLiteral("膨胀螺丝"));
        EXPECT_EQ(e.EdtPYCode->text(), QStringLiteral("PZLS"));
        e.cboFL->setCurrentIndex(e.cboFL->currentIndex());
        type(e.EdtSellingPrice, QStringLiteral("3"));
        // Units: the box of 12 pieces, the piece the main unit.
        e.sgUOMTrans->setCell(1, 1, QStringLiteral("箱"));
        e.unitEntered(1);
        e.sgUOMTrans->setCell(2, 1, QStringLiteral("12"));
        e.sgUOMTrans->setCell(1, 2, QStringLiteral("个"));
        e.unitEntered(2);
        e.sgUOMTrans->setCell(2, 2, QStringLiteral("1"));
        e.markUnit(3, 2);
        e.markUnit(4, 2);
        EXPECT_EQ(e.EdtUnit->text(), QStringLiteral("个"));
        // The customer's price, and the promotion from 20 pieces for wholesale.
        auto leave = [](TImpStringgrid* g, int col, int row, const QString& text) {
            Q_EMIT g->OnCellGotFocus(col, row);
            g->setCell(col, row, text);
            Q_EMIT g->OnCellLostFocus(col, row);
        };
        leave(e.sgCus_wz, 0, 1, QStringLiteral("000001"));
        leave(e.sgCus_wz, 3, 1, QStringLiteral("2.5"));
        leave(e.sgPromotion, 0, 1, QStringLiteral("20"));
        leave(e.sgPromotion, 2, 1, QStringLiteral("2"));
        e.sgPromotion->setCell(6, 1, QStringLiteral("批发"));
        e.accept();
        return e.result();
    });
    list->newRecord();
    ASSERT_EQ(runs, 2) << lastShown().toStdString();
    // Reopened, every value is back.
    SetItemEditorHook([&](TFrmWzInput& e) {
        EXPECT_EQ(e.cboName->currentText(), QStringLiteral("膨胀螺丝"));
        EXPECT_EQ(e.EdtPYCode->text(), QStringLiteral("PZLS"));
        EXPECT_EQ(e.EdtUnit->text(), QStringLiteral("个"));
        EXPECT_EQ(e.sgUOMTrans->cell(1, 1), QStringLiteral("箱"));
        EXPECT_EQ(e.sgUOMTrans->cell(2, 1).toDouble(), 12);
        EXPECT_EQ(e.sgUOMTrans->cell(3, 2), QStringLiteral("*"));
        EXPECT_EQ(e.sgCus_wz->cell(0, 1), QStringLiteral("000001"));
        EXPECT_EQ(ParseNumberLenient(e.sgCus_wz->cell(3, 1)), 2.5);
        EXPECT_EQ(ParseNumberLenient(e.sgPromotion->cell(0, 1)), 20);
        EXPECT_EQ(ParseNumberLenient(e.sgPromotion->cell(2, 1)), 2);
        EXPECT_TRUE(e.sgPromotion->cell(4, 1).isEmpty());
        EXPECT_EQ(e.sgPromotion->cell(6, 1), QStringLiteral("批发"));
        return int(QDialog::Rejected);
    });
    ASSERT_TRUE(list->locateCode(QStringLiteral("S500")));
    list->editRecord();
    list.reset();

    // Sold: 14 pieces to the customer at his price, 26 pieces at the promotion's price.
    auto note = std::make_unique<TFrmSale>(nullptr, CMD::cmdNONE);
    note->resize(1280, 720);
    note->show();
    QApplication::setActiveWindow(note.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(note.get()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : note.get(), Qt::Key_N, Qt::ControlModifier);
    auto choose = [&](QLineEdit* box, const QString& typed) {
        box->setFocus();
        box->clear();
        box->insert(typed);
        QTest::keyClick(box, Qt::Key_Return);
    };
    choose(note->part<QLineEdit>(TFrmSale::NotePart::Customer), QStringLiteral("000001"));
    choose(note->part<QLineEdit>(TFrmSale::NotePart::WayOfSale), QStringLiteral("批发"));
    TImpStringgrid* lines = note->lineGrid();
    auto sell = [&](int row, const QString& quantity) {
        lines->setFocus();
        lines->setCurrentCell(note->colOf(QStringLiteral("PartNumber")), row);
        ASSERT_NE(lines->inplaceEditor(), nullptr);
        QTest::keyClicks(lines->inplaceEditor(), QStringLiteral("S500"));
        QTest::keyClick(lines->inplaceEditor(), Qt::Key_Return);
        ASSERT_EQ(lines->value(QStringLiteral("PartNumber"), row), QStringLiteral("S500"));
        lines->setCurrentCell(note->colOf(QStringLiteral("Quantity")), row);
        ASSERT_NE(lines->inplaceEditor(), nullptr);
        lines->inplaceEditor()->selectAll();
        QTest::keyClicks(lines->inplaceEditor(), quantity);
        QTest::keyClick(lines->inplaceEditor(), Qt::Key_Return);
    };
    sell(1, QStringLiteral("14"));
    EXPECT_EQ(ParseNumberLenient(lines->value(QStringLiteral("SalePrice"), 1)), 2.5);
    const QString desc = lines->value(QStringLiteral("QtyDesc"), 1);
    EXPECT_TRUE(desc.contains(u'箱') && desc.contains(u'个')) << desc.toStdString();
    EXPECT_TRUE(desc.startsWith(u'1')) << desc.toStdString();
    sell(2, QStringLiteral("26"));
    EXPECT_EQ(ParseNumberLenient(lines->value(QStringLiteral("SalePrice"), 2)), 2.0);
    EXPECT_TRUE(lines->value(QStringLiteral("QtyDesc"), 2).startsWith(u'2')) << lines->value(QStringLiteral("QtyDesc"), 2).toStdString();
}

TEST_F(ItemWindowsTest, ItemListInEitherLanguage)
{
    const QString out = qEnvironmentVariable("SONGDA_RENDER_DIR");
    for (const char* language : {"ENGLISH", "CHINESE_SIMPLIFIED"}) {
        SCOPED_TRACE(language);
        testenv::UseLanguage(QString::fromLatin1(language));
        const bool english = QString::fromLatin1(language) == QLatin1String("ENGLISH");
        auto list = openList();
        list->resize(1200, 560);
        ASSERT_TRUE(list->selectClass(QStringLiteral("0101000000")));
        ASSERT_GT(list->Query1->rowCount(), 0);
        const int supplier = list->Query1->fieldIndex(QStringLiteral("cropname"));
        ASSERT_GE(supplier, 0);
        EXPECT_EQ(list->DBGrid1->columnTitle(supplier), english ? QStringLiteral("Supplier") : QStringLiteral("供应商"));
        if (!out.isEmpty())
            list->grab().save(out + QStringLiteral("/FrmItemTreeList_%1.png").arg(QLatin1String(language)));
    }
}

TEST_F(ItemWindowsTest, NumberCellsTakeOnlyTheKeysOfNumbers)
{
    ItemRights rights;
    rights.edit = true;
    TFrmWzInput e(rights, QString(), QStringLiteral("T400"), QStringLiteral("0101000000"), QString());
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    struct Case {
        TImpStringgrid* grid;
        int tab, subTab, col;
        const char* typed;
        const char* kept;
    } cases[] = {
        {e.sgCus_wz, 3, 1, 3, "1x2.5", "12.5"},   // price
        {e.sgxsfs_wz, 3, 2, 0, "W1x", "W1x"},     // way of sale: any key
        {e.sgPromotion, 3, 0, 0, "2e1q", "2e1"},  // quantity
        {e.sgUOMTrans, 2, -1, 2, "1,2", "12"},    // rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        e.PageControl1->setCurrentIndex(c.tab);
        if (c.subTab >= 0)
            e.PageDiffPrice->setCurrentIndex(c.subTab);
        c.grid->setFocus();
        c.grid->setCurrentCell(c.col, 1);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        if (QLineEdit* editor = c.grid->inplaceEditor())
            EXPECT_EQ(editor->text(), QString::fromLatin1(c.kept));
        else
            ADD_FAILURE() << "no cell editor";
    }
}

}  // namespace

// An editor open while another workstation changes the item does not save over that change: it
// says so and keeps what was typed; an editor opened afterwards saves.
TEST_F(ItemWindowsTest, EditorDoesNotSaveOverAChangeMadeMeanwhile)
{
    ItemRights rights;
    rights.edit = true;
    const QString code = QStringLiteral("0101000000001");
    TFrmWzInput e(rights, code, QString(), QString(), QString());
    e.cboName->setCurrentText(QStringLiteral("mine"));
    company.connection().exec(QStringLiteral("update cus_wz set SalePrice=SalePrice+1 where PartNumber='0101000000001'"));
    company.connection().exec(QStringLiteral("update wz set Name='theirs' where PartNumber='0101000000001'"));
    e.accept();
    EXPECT_EQ(e.result(), 0);
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("RecordChangedMeanwhile"))));
    EXPECT_EQ(e.cboName->currentText(), QStringLiteral("mine"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where PartNumber='0101000000001' and Name='theirs'")), 1);

    TFrmWzInput again(rights, code, QString(), QString(), QString());
    again.cboName->setCurrentText(QStringLiteral("mine"));
    again.accept();
    EXPECT_EQ(again.result(), int(QDialog::Accepted));
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where PartNumber='0101000000001' and Name='mine'")), 1);
}
