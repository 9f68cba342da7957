// The item picker on real widgets over the demo company: narrowing the list as the operator types,
// choosing with the keyboard, several items at once, what an operator with restricted rights sees,
// and the search that needs no window when one item fits.
#include "core/data_module.h"
#include "core/db/result_set.h"
#include "core/db/script_runner.h"
#include "core/rec_user.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/dbgrid_h.h"
#include "shell/paged_query_model.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "vouchers/item_picker.h"
#include "vouchers/item_search.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ItemPicker : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        loadDemoData();
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        Options() = ProcessOptions{};
        ASSERT_TRUE(connectCompany());
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        CurrentUser() = RecUSER{};
    }
    void TearDown() override
    {
        ui::SetTestMode(false);
        CurrentUser() = RecUSER{};
    }
    std::unique_ptr<TFrmPickItems> open(bool multi)
    {
        auto dialog = std::make_unique<TFrmPickItems>(dm, multi);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }
    static QStringList listed(const TFrmPickItems& d)
    {
        QStringList parts;
        const int col = d.model()->fieldIndex(QStringLiteral("PartNumber"));
        for (int r = 0; r < d.model()->rowCount(); ++r)
            parts << d.model()->value(r, col).toString();
        return parts;
    }
};

const QString kScrew = QStringLiteral("0101000000001");

}  // namespace

TEST_F(ItemPicker, TypingNarrowsTheListOverCodesNamesSupplierAndPinyin)
{
    const struct {
        const char* name;
        QString typed;
        QStringList expected;
    } cases[] = {
        {"pinyin code, any case", QStringLiteral("lsd"), {kScrew, "0102000000002"}},
        {"part of the name", QStringLiteral("螺丝"), {kScrew, "0101000000006", "0102000000002"}},
        {"specification", QStringLiteral("M8 镀锌"), {"0101000000003", "0101000000004", "0101000000007"}},
        {"supplier name", QStringLiteral("精工工具"),
         {"0102000000001", "0102000000002", "0102000000003", "0102000000004", "0102000000005", "0102000000006"}},
        {"quotes reach the database only as text", QStringLiteral("x'\"\\"), {}},
    };
    auto dialog = open(false);
    EXPECT_EQ(listed(*dialog).size(), 30);  // an empty search lists every item
    EXPECT_TRUE(dialog->searchEdit()->hasFocus());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->searchEdit()->clear();
        dialog->searchEdit()->insert(c.typed);
        // The list follows after a short pause.
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed(*dialog) == c.expected; }, 3000));
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(dialog->chosen(), QStringList{c.expected.first()});
        }
    }
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();
}

TEST_F(ItemPicker, KeysChooseOneOrSeveralItemsAndEscapeCancels)
{
    {
        auto dialog = open(false);
        dialog->searchEdit()->insert(QStringLiteral("螺丝"));
        // Enter right after typing counts the typed text; Down moves through the list from the box.
        QTest::keyClick(dialog->searchEdit(), Qt::Key_Down);
        QTest::keyClick(dialog->searchEdit(), Qt::Key_Return);
        EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
        EXPECT_EQ(dialog->chosen(), QStringList{QStringLiteral("0101000000006")});
    }
    {
        auto dialog = open(true);
        EXPECT_TRUE(dialog->windowTitle().contains(TextByKey(QStringLiteral("ctrlshiftmultselect"))));
        dialog->setSearchText(QStringLiteral("螺丝"));
        dialog->itemGrid()->setFocus();
        QTest::keyClick(dialog->itemGrid(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(dialog->itemGrid(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(dialog->itemGrid(), Qt::Key_Return);
        EXPECT_EQ(dialog->result(), int(QDialog::Accepted));
        EXPECT_EQ(dialog->chosen(), (QStringList{kScrew, "0101000000006", "0102000000002"}));
    }
    {
        auto dialog = open(true);
        dialog->searchEdit()->insert(QStringLiteral("nothing like this"));
        QTest::keyClick(dialog->searchEdit(), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << "an empty list chooses nothing";
        QTest::keyClick(dialog->searchEdit(), Qt::Key_Escape);
        EXPECT_EQ(dialog->result(), int(QDialog::Rejected));
    }
}

TEST_F(ItemPicker, RestrictedOperatorsSeeMaskedPricesAndConfidentialItems)
{
    company.connection().exec(QStringLiteral("update wz set encrypt=1 where PartNumber='0101000000001'"));
    const struct {
        const char* name;
        bool hideSelling, hidePurchase, hideEncrypt;
        QString selling, purchase, name0;
    } cases[] = {
        {"no restriction", false, false, false, QStringLiteral("0.10"), QStringLiteral("0.05"), QStringLiteral("螺丝钉")},
        {"selling prices hidden", true, false, false, QStringLiteral("*****"), QStringLiteral("0.05"), QStringLiteral("螺丝钉")},
        {"purchase prices hidden", false, true, false, QStringLiteral("0.10"), QStringLiteral("*****"), QStringLiteral("螺丝钉")},
        {"confidential items hidden", false, false, true, QStringLiteral("0.10"), QStringLiteral("0.05"), QStringLiteral("***")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentUser().HideSellingPrice = c.hideSelling;
        CurrentUser().HidePrice = c.hidePurchase;
        CurrentUser().HideEncryptGoods = c.hideEncrypt;
        auto dialog = open(false);
        dialog->setSearchText(kScrew);
        const PagedQueryModel* m = dialog->model();
        ASSERT_EQ(m->rowCount(), 1);
        EXPECT_EQ(dialog->shownText(0, m->fieldIndex(QStringLiteral("PartNumber"))), kScrew);
        EXPECT_EQ(dialog->shownText(0, m->fieldIndex(QStringLiteral("SellingPrice"))), c.selling);
        EXPECT_EQ(dialog->shownText(0, m->fieldIndex(QStringLiteral("UnitPrice"))), c.purchase);
        EXPECT_EQ(dialog->shownText(0, m->fieldIndex(QStringLiteral("Name"))), c.name0);
        EXPECT_TRUE(dialog->itemGrid()->isColumnHidden(m->fieldIndex(QStringLiteral("encrypt"))));
    }
}

// A price the operator may not see cannot be found by typing numbers until a row appears.
TEST_F(ItemPicker, HiddenPricesAreNotSearched)
{
    const struct {
        bool hideSelling, hidePurchase;
        bool sellingSearched, purchaseSearched;
    } cases[] = {{false, false, true, true}, {true, false, false, true}, {false, true, true, false}, {true, true, false, false}};
    for (const auto& c : cases) {
        CurrentUser().HideSellingPrice = c.hideSelling;
        CurrentUser().HidePrice = c.hidePurchase;
        const QString condition = ItemSearchCondition(QStringLiteral("0.1")).toLower();
        EXPECT_EQ(condition.contains(QStringLiteral("sellingprice")), c.sellingSearched) << condition.toStdString();
        EXPECT_EQ(condition.contains(QStringLiteral("unitprice")), c.purchaseSearched) << condition.toStdString();
    }
}

// An operator who may not see confidential items finds them by their code, which the picker
// shows him, but not by any of the texts it hides from him: otherwise typing fragments until the
// item came back would spell out its name. The same holds for the code cell of a note line,
// which takes the one item a text fits.
TEST_F(ItemPicker, ConfidentialItemsAreFoundByTheirCodeOnlyWhenTheirTextsAreHidden)
{
    company.connection().exec(QStringLiteral("update wz set encrypt=1, description1='机密配方', Memo='内部备注' "
                                             "where PartNumber='0101000000001'"));
    const QStringList fastener{kScrew,          "0101000000002", "0101000000003", "0101000000004",
                               "0101000000005", "0101000000006", "0101000000007"};
    QStringList pieces;  // the items counted in "个", the confidential one first
    for (db::ResultSet rs = company.connection().query(QStringLiteral("select PartNumber from wz where Unit='个' order by PartNumber"));
         rs.next();)
        pieces.append(rs.text(0));
    ASSERT_GT(pieces.size(), 2);
    ASSERT_EQ(pieces.first(), kScrew);
    const struct {
        const char* name;
        QString typed;
        QStringList seeing;  // listed for an operator who sees confidential items
        QStringList hiding;  // listed for one who does not
    } cases[] = {
        {"the code", kScrew, {kScrew}, {kScrew}},
        {"part of the code", QStringLiteral("01010000000"), fastener, fastener},
        {"the purchase price, which the picker shows", QStringLiteral("0.05"), {kScrew}, {kScrew}},
        {"part of the name", QStringLiteral("丝钉"), {kScrew}, {}},
        {"the size text", QStringLiteral("M4×20"), {kScrew}, {}},
        {"a description", QStringLiteral("机密"), {kScrew}, {}},
        {"the memo", QStringLiteral("内部备注"), {kScrew}, {}},
        {"the pinyin code", QStringLiteral("lsd"), {kScrew, "0102000000002"}, {"0102000000002"}},
        {"the unit", QStringLiteral("个"), pieces, pieces.mid(1)},
        {"the producing area", QStringLiteral("浙江温州"), fastener, fastener.mid(1)},
        {"the supplier's name", QStringLiteral("东方紧固件"), fastener, fastener.mid(1)},
    };
    for (bool hide : {false, true}) {
        CurrentUser().HideEncryptGoods = hide;
        auto dialog = open(false);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (hide ? ", confidential items hidden" : ", all items seen"));
            const QStringList& expected = hide ? c.hiding : c.seeing;
            dialog->setSearchText(c.typed);
            EXPECT_EQ(listed(*dialog), expected);
            // The code cell of a note line: the one fitting item is taken without a window.
            QString part = QStringLiteral("<none>");
            EXPECT_EQ(UniqueItemMatch(dm, c.typed, &part), expected.size() == 1);
            EXPECT_EQ(part, expected.size() == 1 ? expected.first() : QStringLiteral("<none>"));
        }
    }
    EXPECT_TRUE(ui::TestAnswers().shown.isEmpty()) << ui::TestAnswers().shown.join(u'\n').toStdString();
}

TEST_F(ItemPicker, OneFittingItemNeedsNoWindow)
{
    // A window that should not appear is closed and remembered.
    QString appeared;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            appeared = modal->metaObject()->className();
            static_cast<QDialog*>(modal)->reject();
        }
    });
    guard.start(20);
    EXPECT_EQ(PickItems(nullptr, QString(), true, QStringLiteral("THDQ")), QStringList{"0101000000004"});
    EXPECT_EQ(PickItems(nullptr, QString(), false, QStringLiteral("  十字螺丝刀 ")), QStringList{"0102000000002"});
    EXPECT_EQ(appeared, QString());
    QString part;
    EXPECT_FALSE(UniqueItemMatch(dm, QStringLiteral("螺丝"), &part));
    EXPECT_FALSE(UniqueItemMatch(dm, QStringLiteral("no such item"), &part));
    // Several fit: the picker opens, preset with the text; cancelled, it chooses nothing.
    EXPECT_EQ(PickItems(nullptr, QString(), true, QStringLiteral("螺丝")), QStringList{});
    EXPECT_EQ(appeared, QStringLiteral("TFrmPickItems"));
}
