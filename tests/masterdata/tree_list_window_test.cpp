// The list window with the class tree offscreen, on the demo company: the item classes of `fl`
// read level by level, the tree search by pinyin initials, the class filter with and without
// subclasses, class maintenance through the tree's menu and in-place editing, classes and items
// moved by dropping them onto a class, the picture of the current item, and the tree's state
// kept between sessions; no text cut short in either language.
#include "attachments/attachment_store.h"
#include "attachments_ui/attachment_opening.h"
#include "core/app_paths.h"
#include "core/db/sql.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "masterdata/item_tree_list_form.h"
#include "shell/dbgrid_h.h"
#include "shell/key_combo_box.h"
#include "shell/multilanguage.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QBuffer>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QSplitter>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Demo classes: 全部类别 → 五金工具 (紧固件 7 items, 手动工具 6), 电工电料 (电线电缆 5, 开关插座 4,
// 照明灯具 4), 劳保用品 (4 items).
const QString kRoot = QStringLiteral("0000000000");
const QString kTools = QStringLiteral("0100000000");       // 五金工具
const QString kFasteners = QStringLiteral("0101000000");   // 紧固件
const QString kHandTools = QStringLiteral("0102000000");   // 手动工具
const QString kElectric = QStringLiteral("0200000000");    // 电工电料
const QString kCables = QStringLiteral("0201000000");      // 电线电缆
const QString kLighting = QStringLiteral("0203000000");    // 照明灯具
const QString kSafety = QStringLiteral("0300000000");      // 劳保用品

class TreeListWindowTest : public testenv::CompanyDatabaseTest {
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
    }
    void TearDown() override
    {
        window.reset();
        ui::SetTestMode(false);
        SetDM(nullptr);
        CurrentUser() = RecUSER{};
    }

    TFrmItemTreeList* open()
    {
        window = std::make_unique<TFrmItemTreeList>();
        window->resize(1000, 420);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window.get();
    }
    void close()
    {
        window->close();
        window.reset();
    }

    QTreeWidgetItem* node(const QString& code) { return window->nodeOf(code); }
    // The class codes of the list's items (over every row).
    QStringList listedClasses()
    {
        QStringList codes;
        auto& c = company.connection();
        for (int row = 0; row < window->Query1->rowCount(); ++row) {
            const QString key = window->Query1->value(row, window->Query1->fieldIndex(QStringLiteral("PartNumber"))).toString();
            codes.append(c.scalar(QStringLiteral("select ClassificationCode from wz where PartNumber=")
                                      + db::sql::text(c, key),
                                  QString()));
        }
        codes.removeDuplicates();
        codes.sort();
        return codes;
    }
    qint64 count(const QString& sql) { return company.connection().scalar(sql, QStringLiteral("-1")).toLongLong(); }
    QString lastShown() const { return ui::TestAnswers().shown.isEmpty() ? QString() : ui::TestAnswers().shown.last(); }

    // Drops `data` onto the node as the mouse would: enter, move, drop at the node's middle.
    bool drop(QMimeData* data, QTreeWidgetItem* target)
    {
        std::unique_ptr<QMimeData> owned(data);
        QWidget* viewport = window->TreeView1->viewport();
        window->TreeView1->scrollToItem(target);
        const QPointF at = window->TreeView1->visualItemRect(target).center();
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
        return dropped.isAccepted();
    }
    // Types into the editor of the node being renamed and presses Return.
    void typeName(const QString& name)
    {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no name editor open";
        editor->selectAll();
        editor->insert(name);  // as an input method gives it: the test keyboard has no Chinese
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view takes the text after the key
    }

    std::unique_ptr<TFrmItemTreeList> window;
};

TEST_F(TreeListWindowTest, TreeReadsLevelsLazilyAndFiltersTheList)
{
    open();
    QTreeWidgetItem* root = window->TreeView1->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("全部类别"));
    EXPECT_EQ(window->selectedCode(), kRoot);
    // The first level is read; below it only a placeholder until a node is expanded.
    ASSERT_EQ(root->childCount(), 3);
    QTreeWidgetItem* tools = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (TBasicDataFLInputForm::codeOf(root->child(i)) == kTools)
            tools = root->child(i);
    ASSERT_NE(tools, nullptr);
    ASSERT_EQ(tools->childCount(), 1);
    EXPECT_TRUE(TBasicDataFLInputForm::codeOf(tools->child(0)).isEmpty());
    tools->setExpanded(true);
    ASSERT_EQ(tools->childCount(), 2);
    EXPECT_EQ(QStringList({TBasicDataFLInputForm::codeOf(tools->child(0)), TBasicDataFLInputForm::codeOf(tools->child(1))}),
              (QStringList{kHandTools, kFasteners}));  // by name
    EXPECT_EQ(tools->child(0)->childCount(), 0);  // a leaf has no expand button

    // The root with subclasses: every item; a class: its subtree; without subclasses: the
    // records filed in the class itself only (none in the demo's upper classes).
    EXPECT_EQ(window->Query1->totalRows(), 30);
    window->TreeView1->setCurrentItem(tools);
    EXPECT_EQ(window->Query1->totalRows(), 13);
    EXPECT_EQ(listedClasses(), (QStringList{kFasteners, kHandTools}));
    QTest::mouseClick(window->btnContainChild, Qt::LeftButton);
    EXPECT_FALSE(window->btnContainChild->isChecked());
    EXPECT_EQ(window->Query1->totalRows(), 0);
    window->TreeView1->setCurrentItem(node(kFasteners));
    EXPECT_EQ(window->Query1->totalRows(), 7);
    window->TreeView1->setCurrentItem(root);
    EXPECT_EQ(window->Query1->totalRows(), 0);
    QTest::mouseClick(window->btnContainChild, Qt::LeftButton);
    EXPECT_EQ(window->Query1->totalRows(), 30);

    // A keyword search is given up when another class is chosen.
    window->edtKeyWord->lineEdit()->setText(QStringLiteral("螺"));
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(window->PanelSearchResultDesc->isVisible());
    window->selectClass(kSafety);
    EXPECT_FALSE(window->PanelSearchResultDesc->isVisible());
    EXPECT_EQ(window->Query1->totalRows(), 4);
}

TEST_F(TreeListWindowTest, AnotherOperatorLoggedInSeesTheOpenWindowWithHisRights)
{
    // The window stays open when another operator logs in; what it shows, searches and lets
    // edit must be his, not what it was built with.
    company.connection().exec(QStringLiteral("update wz set UnitPrice=12345.67 where ClassificationCode='%1' limit 1").arg(kSafety));
    open();
    window->selectClass(kSafety);
    const int unitPrice = window->Query1->fieldIndex(QStringLiteral("UnitPrice"));
    ASSERT_GE(unitPrice, 0);
    const auto search = [&](const QString& text) {
        window->edtKeyWord->lineEdit()->setText(text);
        QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
        return window->Query1->totalRows();
    };
    const auto shown = [&] {
        QStringList cells;
        for (int row = 0; row < window->Query1->rowCount(); ++row)
            cells.append(window->DBGrid1->model()->index(row, unitPrice).data().toString());
        return cells;
    };
    EXPECT_EQ(search(QStringLiteral("12345.67")), 1);
    EXPECT_FALSE(shown().contains(QStringLiteral("*****")));
    EXPECT_TRUE(window->btnLock->isCheckable()) << "the administrator may edit in the grid";

    RecUSER clerk;
    clerk.UserName = QStringLiteral("clerk");
    clerk.GoodsInfoRead = true;
    clerk.HidePrice = true;
    CurrentUser() = clerk;
    window->OperatorChanged();
    EXPECT_TRUE(window->maskedFields().contains(QStringLiteral("UnitPrice")));
    EXPECT_EQ(search(QStringLiteral("12345.67")), 0) << "a hidden price is not found by its value";
    window->selectClass(kSafety);
    EXPECT_EQ(shown(), QStringList(window->Query1->rowCount(), QStringLiteral("*****")));
    EXPECT_FALSE(window->btnLock->isCheckable()) << "a reader may not edit";
}

TEST_F(TreeListWindowTest, TreeSearchByNameOrPinyinSelectsTheLeafAndKeepsItsHistory)
{
    struct Case {
        const char* text;
        const QString& selected;
        int rows;
    } cases[] = {
        {"zmdj", kLighting, 4},  // 照明灯具 by its pinyin initials
        {"DXDL", kCables, 5},    // upper case the same
        {"电", kCables, 5},      // 电工电料 (with subclasses) and 电线电缆 (a leaf): the leaf
        {"劳保", kSafety, 4},    // by name
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        window->cboTreeSearchKeyWord->setEditText(QString::fromUtf8(c.text));
        EXPECT_EQ(window->selectedCode(), c.selected);
        EXPECT_EQ(window->Query1->totalRows(), c.rows);
        EXPECT_EQ(listedClasses(), QStringList{c.selected});
    }
    // No match: the selection stays.
    window->cboTreeSearchKeyWord->setEditText(QStringLiteral("qqqq"));
    EXPECT_EQ(window->selectedCode(), kSafety);

    // Typed by the keyboard: the search runs once the typing pauses, not for every key; leaving
    // the box keeps the text in the history.
    window->cboTreeSearchKeyWord->setEditText(QString());
    window->cboTreeSearchKeyWord->lineEdit()->setFocus();
    QTest::keyClicks(window->cboTreeSearchKeyWord->lineEdit(), QStringLiteral("kgcz"));
    EXPECT_EQ(window->selectedCode(), kSafety) << "still typing";
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->selectedCode() == QStringLiteral("0202000000"); }, 3000));  // 开关插座
    QTest::mouseClick(window->sbtnClearTreeSearchKeyWord, Qt::LeftButton);
    EXPECT_TRUE(window->cboTreeSearchKeyWord->currentText().isEmpty());
    EXPECT_EQ(window->cboTreeSearchKeyWord->itemText(0), QStringLiteral("kgcz"));

    // The history and the tree's width stay with the operator.
    auto* splitter = window->findChild<QSplitter*>(QStringLiteral("SplitterCenter"));
    ASSERT_NE(splitter, nullptr);
    splitter->setSizes({260, window->width() - 260});
    const int width = window->Tree->width();
    close();
    const IniFile ini(ColWidthIniPath());
    EXPECT_EQ(ini.readString(QStringLiteral("FrmItemTreeList"), QStringLiteral("TreeSearch"), QString()),
              QStringLiteral("kgcz"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("FrmItemTreeList"), QStringLiteral("Tree.Width"), -1), width);
    // The list's own sort key comes back too, although its columns are known only once the tree
    // has opened the list.
    IniFile sortIni(ColWidthIniPath());
    sortIni.writeInteger(QStringLiteral("FrmItemTreeList"), QStringLiteral("OrderIndex"), 1);
    sortIni.writeInteger(QStringLiteral("FrmItemTreeList"), QStringLiteral("OrderType"), 1);
    ASSERT_TRUE(sortIni.save());
    open();
    EXPECT_TRUE(window->Query1->query().endsWith(QStringLiteral("order by `Name` desc,wz.PartNumber"))) << window->Query1->query().toStdString();
    EXPECT_EQ(window->cboFields1->currentIndex(), 2);
    EXPECT_TRUE(window->sbtndesc->isChecked());
    EXPECT_EQ(window->cboTreeSearchKeyWord->itemText(0), QStringLiteral("kgcz"));
    EXPECT_TRUE(window->cboTreeSearchKeyWord->currentText().isEmpty());
    EXPECT_EQ(window->Tree->width(), width);
    EXPECT_EQ(window->selectedCode(), kRoot);
}

TEST_F(TreeListWindowTest, ARightClickOpensTheTreesOwnMenuOnly)
{
    open();
    // A right click opens the tree's own menu, and only that one.
    const QRect safety = window->TreeView1->visualItemRect(node(kSafety));
    Q_EMIT window->TreeView1->customContextMenuRequested(safety.center());
    QStringList shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMenu*>(w) && w->isVisible())
            shown.append(w->objectName());
    }
    EXPECT_EQ(shown, QStringList{QStringLiteral("PopupMenuTree")});
    window->PopupMenuTree->hide();
}

TEST_F(TreeListWindowTest, ClassesAreAddedRenamedAndDeletedFromTheTreesMenu)
{
    open();
    auto& c = company.connection();
    // A new subclass opens its name for typing at once.
    window->selectClass(kSafety);
    window->N_NewSubclass->trigger();
    const QString added = QStringLiteral("0301000000");
    EXPECT_EQ(window->selectedCode(), added);
    EXPECT_EQ(window->Query1->totalRows(), 0);
    typeName(QStringLiteral("手套"));
    EXPECT_EQ(c.scalar(QStringLiteral("select ClassificationName from fl where ClassificationCode=\"0301000000\""), QString()),
              QStringLiteral("手套"));
    EXPECT_EQ(node(added)->text(0), QStringLiteral("手套"));

    // A sibling beside it, renamed afterwards; an empty name is refused.
    window->N_NewSibling->trigger();
    const QString sibling = QStringLiteral("0302000000");
    EXPECT_EQ(window->selectedCode(), sibling);
    typeName(QStringLiteral("安全帽"));
    window->TreeView1->setFocus();
    QTest::keyClick(window->TreeView1, Qt::Key_F2);
    typeName(QStringLiteral("头盔"));
    EXPECT_EQ(c.scalar(QStringLiteral("select ClassificationName from fl where ClassificationCode=\"0302000000\""), QString()),
              QStringLiteral("头盔"));
    window->N_Rename->trigger();
    typeName(QStringLiteral("  "));
    EXPECT_EQ(node(sibling)->text(0), QStringLiteral("头盔"));
    EXPECT_EQ(c.scalar(QStringLiteral("select ClassificationName from fl where ClassificationCode=\"0302000000\""), QString()),
              QStringLiteral("头盔"));

    // The root has no sibling; a class with subclasses cannot go (the menu item is off; called
    // anyway, it says why).
    window->selectClass(kRoot);
    EXPECT_FALSE(window->N_NewSibling->isEnabled());
    EXPECT_FALSE(window->N_DeleteClass->isEnabled());
    EXPECT_FALSE(window->N_DeleteMembers->isEnabled());
    window->deleteClass();
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("HasChildClass")))) << lastShown().toStdString();

    // A class with members stays, after the question; an empty one goes.
    window->selectClass(kHandTools);
    ui::TestAnswers().messages = {true};
    window->N_DeleteClass->trigger();
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("ClassCannnotBeDeleteForGoods")))) << lastShown().toStdString();
    EXPECT_NE(node(kHandTools), nullptr);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fl where ClassificationCode=\"0102000000\"")), 1);

    // Del in the tree asks about the class, not about the list's record.
    window->selectClass(sibling);
    window->TreeView1->setFocus();
    ui::TestAnswers().messages = {false};  // No: nothing happens
    ui::TestAnswers().shown.clear();
    QTest::keyClick(window->TreeView1, Qt::Key_Delete);
    ASSERT_EQ(ui::TestAnswers().shown.size(), 1);
    EXPECT_TRUE(ui::TestAnswers().shown[0].endsWith(TextByKey(QStringLiteral("SureDelete"))));
    EXPECT_NE(node(sibling), nullptr);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz")), 30);
    ui::TestAnswers().messages = {true};
    window->N_DeleteClass->trigger();
    EXPECT_EQ(node(sibling), nullptr);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fl where ClassificationCode=\"0302000000\"")), 0);
    EXPECT_EQ(window->selectedCode(), added);

    // A name too long for the class table is refused with the reason; the node keeps its name.
    window->selectClass(added);
    window->N_Rename->trigger();
    typeName(QStringLiteral("一二三四五六七八九十一二三四五六七八九十一"));
    EXPECT_TRUE(lastShown().startsWith(ErrorTitle())) << lastShown().toStdString();
    EXPECT_EQ(node(added)->text(0), QStringLiteral("手套"));

    // Names and search texts are values only.
    const QString hostile = QStringLiteral("x\"');delete fl;--");
    window->N_Rename->trigger();
    typeName(hostile);
    EXPECT_EQ(c.scalar(QStringLiteral("select ClassificationName from fl where ClassificationCode=\"0301000000\""), QString()), hostile);
    window->cboTreeSearchKeyWord->setEditText(QStringLiteral("' or 1=1 -- "));
    EXPECT_EQ(window->selectedCode(), added);
    window->cboTreeSearchKeyWord->setEditText(hostile);
    EXPECT_EQ(window->selectedCode(), added);

    // Deleting the members of a class asks first; items that notes use are kept, and it says so.
    window->selectClass(kSafety);
    ASSERT_TRUE(window->N_DeleteMembers->isEnabled());
    ui::TestAnswers().messages = {true};
    ui::TestAnswers().shown.clear();
    window->N_DeleteMembers->trigger();
    const qint64 left = count(QStringLiteral("select count(*) from wz where ClassificationCode=\"0300000000\""));
    EXPECT_LT(left, 4);
    EXPECT_EQ(window->Query1->totalRows(), left);
    EXPECT_EQ(ui::TestAnswers().shown.size(), left > 0 ? 2 : 1);

    // Without the item right nothing changes.
    CurrentUser().GoodsInfo = false;
    ui::TestAnswers().shown.clear();
    window->N_NewSubclass->trigger();
    EXPECT_TRUE(lastShown().endsWith(TextByKey(QStringLiteral("NoRightPlsContactAdmin"))));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fl")), 10);
}

TEST_F(TreeListWindowTest, ClassesAndItemsMoveByDroppingThemOnAClass)
{
    open();
    auto& c = company.connection();
    // 照明灯具 onto 五金工具: it becomes its third subclass and its four items follow.
    QTreeWidgetItem* lighting = node(kLighting);
    ASSERT_NE(lighting, nullptr);
    // Not onto its own parent, nor onto itself.
    EXPECT_FALSE(drop(window->classDragData(lighting), node(kElectric)));
    EXPECT_FALSE(drop(window->classDragData(lighting), node(kLighting)));
    EXPECT_TRUE(drop(window->classDragData(node(kLighting)), node(kTools)));
    const QString moved = QStringLiteral("0103000000");
    EXPECT_EQ(window->selectedCode(), moved);
    EXPECT_EQ(node(moved)->text(0), QStringLiteral("照明灯具"));
    EXPECT_EQ(node(kLighting), nullptr);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where ClassificationCode=\"0103000000\"")), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wz where ClassificationCode=\"0203000000\"")), 0);
    EXPECT_EQ(window->Query1->totalRows(), 4);

    // The current item by its row handle onto 手动工具.
    window->selectClass(kFasteners);
    ASSERT_EQ(window->Query1->totalRows(), 7);
    window->DBGrid1->setCurrentIndex(window->Query1->index(2, 0));
    EXPECT_TRUE(window->PanelDrag->isVisible());
    const QString key = window->Query1->value(2, window->Query1->fieldIndex(QStringLiteral("PartNumber"))).toString();
    EXPECT_TRUE(drop(window->recordDragData(), node(kHandTools)));
    EXPECT_EQ(c.scalar(QStringLiteral("select ClassificationCode from wz where PartNumber=") + db::sql::text(c, key), QString()),
              kHandTools);
    EXPECT_EQ(window->selectedCode(), kFasteners);
    EXPECT_EQ(window->Query1->totalRows(), 6);

    // A drag from another window is not taken.
    TFrmItemTreeList other;
    EXPECT_FALSE(drop(other.classDragData(node(kCables)), node(kTools)));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fl where ClassificationCode=\"0201000000\"")), 1);
}

TEST_F(TreeListWindowTest, ThePictureOfTheCurrentItemShowsUnderTheTree)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    auto& c = company.connection();
    c.exec(QStringLiteral("update wz set Photograph_thumb=") + db::sql::blob(png)
           + QStringLiteral(" where PartNumber=\"0300000000001\""));
    open();
    window->selectClass(kSafety);
    const int withPicture = [&] {
        for (int row = 0; row < window->Query1->rowCount(); ++row)
            if (window->Query1->value(row, 0).toString() == QLatin1String("0300000000001"))
                return row;
        return -1;
    }();
    ASSERT_GE(withPicture, 0);
    window->DBGrid1->setCurrentIndex(window->Query1->index(withPicture, 0));
    EXPECT_TRUE(window->ScrollBox1->isVisible());
    EXPECT_GT(window->ScrollBox1->height(), 50);
    EXPECT_FALSE(window->Image1->pixmap().isNull());
    EXPECT_EQ(testenv::TextsCutShort(window.get()), QStringList());
    if (const QString out = qEnvironmentVariable("SONGDA_RENDER_DIR"); !out.isEmpty())
        window->grab().save(out + QStringLiteral("/FrmItemTreeList_picture.png"));
    // The height the operator gives the picture stays.
    auto* splitter = window->findChild<QSplitter*>(QStringLiteral("SplitterTree"));
    ASSERT_NE(splitter, nullptr);
    QList<int> sizes = splitter->sizes();
    sizes.last() = 90;
    sizes.first() = window->Tree->height() - 120;
    splitter->setSizes(sizes);
    const int height = window->ScrollBox1->height();
    close();
    EXPECT_EQ(IniFile(ColWidthIniPath()).readInteger(QStringLiteral("FrmItemTreeList"), QStringLiteral("ScrollBox1.Height"), -1), height);
    open();
    window->selectClass(kSafety);
    window->DBGrid1->setCurrentIndex(window->Query1->index(withPicture, 0));
    EXPECT_EQ(window->ScrollBox1->height(), height);

    window->DBGrid1->setCurrentIndex(window->Query1->index(withPicture == 0 ? 1 : 0, 0));
    EXPECT_FALSE(window->ScrollBox1->isVisible());
    // An item without attachments shows no attachment pane.
    EXPECT_FALSE(window->PanelAttachments->isVisible());
    EXPECT_EQ(window->atTable, QStringLiteral("attachments"));
}

TEST_F(TreeListWindowTest, NoTextIsCutShortInEitherLanguage)
{
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SCOPED_TRACE(language);
        testenv::UseLanguage(QString::fromLatin1(language));
        open();
        window->selectClass(kFasteners);
        node(kElectric)->setExpanded(true);
        // The row handle sits on the indicator column of the current row.
        window->DBGrid1->setCurrentIndex(window->Query1->index(1, 1));
        ASSERT_TRUE(window->PanelDrag->isVisible());
        const QRect handle = window->PanelDrag->geometry();
        const QRect rows = window->DBGrid1->verticalHeader()->geometry();
        EXPECT_TRUE(rows.contains(handle)) << handle.x() << ',' << handle.y() << ' ' << handle.width() << 'x' << handle.height();
        EXPECT_EQ(testenv::TextsCutShort(window.get()), QStringList());
        const bool english = QString::fromLatin1(language) == QLatin1String("ENGLISH");
        EXPECT_EQ(window->btnContainChild->toolTip(), english ? QStringLiteral("Include subclasses") : QStringLiteral("包含下级"));
        EXPECT_EQ(window->N_NewSubclass->text(), english ? QStringLiteral("New subclass") : QStringLiteral("新下级类别"));
        EXPECT_EQ(window->cboTreeSearchKeyWord->lineEdit()->placeholderText(),
                  english ? QStringLiteral("Type a class name") : QStringLiteral("输入类别名"));
        const QImage shot = window->grab().toImage();
        EXPECT_TRUE(window->DBGrid1->verticalHeader()->geometry().contains(window->PanelDrag->geometry()))
            << "the row handle covers the first cell after the rows were laid out";
        const QString out = qEnvironmentVariable("SONGDA_RENDER_DIR");
        if (!out.isEmpty())
            shot.save(out + QStringLiteral("/FrmItemTreeList_") + QLatin1String(language) + QStringLiteral(".png"));
        close();
    }
    // A language change while the window is open.
    testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    open();
    testenv::UseLanguage(QStringLiteral("ENGLISH"));
    LanguageNotifier::instance().notify();
    EXPECT_EQ(window->cboTreeSearchKeyWord->lineEdit()->placeholderText(), QStringLiteral("Type a class name"));
    EXPECT_EQ(window->N_DeleteMembers->text(), QStringLiteral("Delete all items of this class"));
}

}  // namespace

// The attachments of the current item in the pane under the tree; a click opens a copy from the
// private folder, a script is refused.
TEST_F(TreeListWindowTest, TheAttachmentsOfTheCurrentItemShowInThePaneAndOpenOnAClick)
{
    QTemporaryDir work;
    const QString doc = work.filePath(QStringLiteral("manual.txt"));
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("manual");
    }
    QString error;
    ASSERT_TRUE(StoreAttachment(dm, ItemAttachments(QStringLiteral("0300000000001")), doc, QStringLiteral("../说明书.txt"), &error));
    ASSERT_TRUE(StoreAttachment(dm, ItemAttachments(QStringLiteral("0300000000001")), doc, QStringLiteral("setup.exe"), &error));
    QStringList opened;
    SetDesktopOpener([&](const QString& file) {
        opened << file;
        return true;
    });
    const auto restore = qScopeGuard([] { SetDesktopOpener(nullptr); });
    open();
    window->selectClass(kSafety);
    int row = -1;
    for (int r = 0; r < window->Query1->rowCount(); ++r)
        if (window->Query1->value(r, 0).toString() == QLatin1String("0300000000001"))
            row = r;
    ASSERT_GE(row, 0);
    window->DBGrid1->setCurrentIndex(window->Query1->index(row, 0));
    ASSERT_TRUE(window->PanelAttachments->isVisible());
    EXPECT_EQ(window->PanelAttachHeader->text(), FormatText(TextByKey(QStringLiteral("attach")), {QStringLiteral("2")}));
    ASSERT_EQ(window->lvAttachments->topLevelItemCount(), 2);
    EXPECT_EQ(window->lvAttachments->topLevelItem(0)->text(0), QStringLiteral("../说明书.txt"));
    EXPECT_EQ(testenv::TextsCutShort(window.get()), QStringList());

    auto clickItem = [&](int index) {
        QTreeWidgetItem* item = window->lvAttachments->topLevelItem(index);
        const QRect rect = window->lvAttachments->visualItemRect(item);
        QTest::mouseClick(window->lvAttachments->viewport(), Qt::LeftButton, {}, rect.center());
    };
    clickItem(0);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), QStringLiteral("说明书.txt"));
    EXPECT_EQ(QFileInfo(QFileInfo(opened[0]).absolutePath()).absolutePath(), QFileInfo(PrivateOpenFolder(nullptr)).absoluteFilePath());
    ui::TestAnswers().shown.clear();
    clickItem(1);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(ui::TestAnswers().shown.size(), 1);

    // Another item without files: the pane goes.
    window->DBGrid1->setCurrentIndex(window->Query1->index(row == 0 ? 1 : 0, 0));
    EXPECT_FALSE(window->PanelAttachments->isVisible());
}
