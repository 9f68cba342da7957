// The selector frames on real widgets over the dictionary caches of a real company database:
// filtering as the operator types, locating, keys, closing with and without a choice, the text
// normalisation of the code dictionaries, placing inside the window, owner conditions, refresh.
#include "core/data_module.h"
#include "core/sql_text.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/selector_edit.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "vouchers/frame_selector.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Fixture for the selector frames: it seeds four customers, two departments and two employees into
// the company database, then builds a host window holding one selector box and one other line
// edit. The frames under test open and close on focus, so moving the focus to the other line edit
// is how each test leaves the box.
class SelectorFrames : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        ASSERT_TRUE(connectCompany());
        // In test mode, message dialogs are recorded in ui::TestAnswers() instead of waiting for a
        // click, as the Edit-button test reads back.
        ui::SetTestMode(true);
        // Three codes share the prefix C000 and one starts with K, which gives the
        // prefix-completion cases. Latin and Chinese names cover filtering both by substring and
        // by pinyin initials. The regional codes 0100 and 0200 split the customers for the
        // owner-condition test.
        exec(QStringLiteral("insert into customer (CustomerNO,CropName,RegionalCode) values "
                            "('C0001','中国贸易','0100'),('C0002','Zgmax Ltd','0200'),"
                            "('C0003','Foo','0100'),('K0004','北京商行','0200')"));
        exec(QStringLiteral("insert into bm (DepartmentNO,DepartmentName) values ('01','销售部'),('02','仓库')"));
        // Each employee points at a department, so employee texts come out as code, name and
        // department name.
        exec(QStringLiteral("insert into person (WorkingNO,Name,DepartmentNO) values ('E01','张三','01'),('E02','李四','02')"));

        // The placement test's worked numbers start from this 600 by 500 window. With the box at y
        // 10 and height 22, a list with room below opens at y 32.
        host.resize(600, 500);
        box = new TSelectorEdit(&host);
        box->setGeometry(10, 10, 200, 22);
        // It lies beside the box, so focusing it is a real focus-out of the box.
        other = new QLineEdit(&host);
        other->setGeometry(300, 10, 200, 22);
        host.show();
        // Without an active window, offscreen focus changes send no focus events, and the frames
        // would never open or close.
        QApplication::setActiveWindow(&host);
        // The focus starts outside the box, so the first enter(box) of a test is a real focus-in
        // that opens the list.
        other->setFocus();
    }
    void TearDown() override
    {
        ui::SetTestMode(false);
        SetDM(nullptr);
    }
    // The SQL runs straight on the connection and does not touch the dictionary caches, so the
    // frames only see new rows after a reload.
    void exec(const QString& sql) { company.connection().exec(sql); }
    // Every frame reacts to the focus-in, so a failed focus would make all later expectations
    // meaningless. The ASSERT here only ends this helper, not the calling test.
    void enter(QLineEdit* edit)
    {
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
    }

    QWidget host;
    TSelectorEdit* box = nullptr;
    QLineEdit* other = nullptr;
};

// The customer dictionary shows each entry as code, " - ", then name, in insertion order.
const QString C1 = QStringLiteral("C0001 - 中国贸易");
const QString C2 = QStringLiteral("C0002 - Zgmax Ltd");
const QString C3 = QStringLiteral("C0003 - Foo");
const QString K4 = QStringLiteral("K0004 - 北京商行");

}  // namespace

TEST_F(SelectorFrames, TypingFiltersBySubstringOrPinyinInitialsIgnoringCase)
{
    struct Case {
        QString typed;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("zg"), {C1, C2}},            // pinyin of 中国 / the text Zgmax
        {QStringLiteral("ZG"), {C1, C2}},
        {QStringLiteral("c000"), {C1, C2, C3}},
        {QStringLiteral("bj"), {K4}},               // pinyin only
        {QStringLiteral("贸易"), {C1}},
        {QStringLiteral(" - f"), {C3}},
        {QStringLiteral("x'%\"_"), {}},             // no statement is built from the typed text
        {QString(), {C1, C2, C3, K4}},
    };
    // Init attaches the frame to the box; from then on, focus and key events on the box drive the
    // frame.
    TFrameCustomerSelector frame(&host);
    frame.Init(box);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The previous case left the box, so this is a fresh focus-in each time round.
        enter(box);
        box->clear();
        // insert changes the text as typing would, so the filter runs; setText is used elsewhere
        // when no filtering is wanted.
        box->insert(c.typed);
        // The list stays open even when nothing matches, as the case with quotes and wildcards
        // shows.
        EXPECT_FALSE(frame.isHidden());
        EXPECT_EQ(frame.shownTexts(), c.expected);
        // Only typed text marks an entry. An empty box shows every entry with none marked.
        EXPECT_EQ(frame.highlighted(), !c.typed.isEmpty());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(frame.currentText(), c.expected.first());
        }
        // Leaving the box closes the list; the next case reopens it.
        other->setFocus();
        EXPECT_TRUE(frame.isHidden());
    }
    // The shared cache itself stays whole.
    EXPECT_EQ(dm.cache(Dictionary::Customer).names, (QStringList{C1, C2, C3, K4}));
}

TEST_F(SelectorFrames, EnteringLocatesTheTextAndEnterKeepsIt)
{
    TFrameCustomerSelector frame(&host);
    frame.Init(box);
    box->setText(C3);
    QSignalSpy setValue(box, &TSelectorEdit::OnSetValue);
    enter(box);
    EXPECT_FALSE(frame.isHidden());
    // Text set before entering is located, not used as a filter: all four entries stay shown and
    // the matching one is marked.
    EXPECT_FALSE(frame.filtered());
    EXPECT_EQ(frame.shownTexts().size(), 4);
    EXPECT_TRUE(frame.highlighted());
    EXPECT_EQ(frame.currentText(), C3);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(frame.isHidden());
    EXPECT_EQ(box->text(), C3);
    // Enter on the located entry closes the list without raising OnSetValue.
    EXPECT_EQ(setValue.count(), 0);
}

TEST_F(SelectorFrames, ArrowsMarkFirstThenMoveAndEnterChooses)
{
    TFrameCustomerSelector frame(&host);
    frame.Init(box);
    QSignalSpy setValue(box, &TSelectorEdit::OnSetValue);
    enter(box);
    EXPECT_FALSE(frame.highlighted());
    // Enter in an empty box closes the list without writing anything.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(frame.isHidden());
    EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(setValue.count(), 0);

    // Any key shows the list again; the first Down only marks, the second moves.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_FALSE(frame.isHidden());
    EXPECT_TRUE(frame.highlighted());
    EXPECT_EQ(frame.currentText(), C1);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(frame.currentText(), C2);
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(frame.currentText(), K4);
    QTest::keyClick(box, Qt::Key_Down);  // at the last entry: stays
    EXPECT_EQ(frame.currentText(), K4);
    QTest::keyClick(box, Qt::Key_Home);
    EXPECT_EQ(frame.currentText(), C1);
    QTest::keyClick(box, Qt::Key_Up);  // at the first entry: stays
    EXPECT_EQ(frame.currentText(), C1);
    // From C1 after Home, two Downs reach C3, which Enter then writes into the box.
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(frame.isHidden());
    EXPECT_EQ(box->text(), C3);
    // Choosing raises OnSetValue exactly once, and the focus stays in the box for further typing.
    EXPECT_EQ(setValue.count(), 1);
    EXPECT_TRUE(box->hasFocus());
}

TEST_F(SelectorFrames, EscapeClosesAndCodeDictionariesNormaliseTheText)
{
    struct Case {
        QString text;
        QString after;
    } cases[] = {
        {QStringLiteral("C0003"), C3},
        {QStringLiteral("C0003 - something else"), C3},
        {QStringLiteral("  C0001  "), C1},
        {QStringLiteral("ZZZ - nobody"), QString()},
        {QStringLiteral("C0001' or '1'='1"), QString()},
        {QString(), QString()},
    };
    TFrameCustomerSelector frame(&host);
    frame.Init(box);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        box->setText(c.text);
        enter(box);
        EXPECT_FALSE(frame.isHidden());
        // Escape closes the list and normalises the text, and the focus stays in the box.
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_TRUE(frame.isHidden());
        EXPECT_EQ(box->text(), c.after);
        EXPECT_TRUE(box->hasFocus());
        // The focus leaves so that the next case's enter is a new focus-in.
        other->setFocus();
    }
    // Leaving the box normalises too.
    box->setText(QStringLiteral("K0004"));
    enter(box);
    other->setFocus();
    EXPECT_EQ(box->text(), K4);
}

TEST_F(SelectorFrames, ABeginningOfACodeIsCompletedOrChosenAmongItsCodes)
{
    enum How { Leave, Escape };
    struct Case {
        const char* name;
        QString typed;
        How how;
        QString after;     // the box's text once the list is closed
        int setValues;     // OnSetValue raised
        bool listAgain;    // the box takes the focus back and the list shows the fitting codes
    } cases[] = {
        {"one code begins so", QStringLiteral("K0"), Leave, K4, 1, false},
        {"letter case does not matter", QStringLiteral("k00"), Leave, K4, 1, false},
        {"a whole code", QStringLiteral("C0002"), Leave, C2, 1, false},
        {"several codes begin so", QStringLiteral("C000"), Leave, QStringLiteral("C000"), 0, true},
        {"several, but cancelled", QStringLiteral("C000"), Escape, QString(), 0, false},
        {"one, and cancelled", QStringLiteral("K0"), Escape, K4, 1, false},
        {"no code begins so", QStringLiteral("X9"), Leave, QString(), 0, false},
    };
    TFrameCustomerSelector frame(&host);
    frame.Init(box);
    QSignalSpy setValue(box, &TSelectorEdit::OnSetValue);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaving first makes the clear and the later entering happen on a closed list; the spy is
        // emptied so each case counts its own OnSetValue.
        other->setFocus();
        box->clear();
        setValue.clear();
        enter(box);
        box->insert(c.typed);
        if (c.how == Leave)
            other->setFocus();
        else
            QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(box->text(), c.after);
        EXPECT_EQ(setValue.count(), c.setValues);
        if (c.listAgain) {
            // The list reopens from a queued zero timer, not within setFocus, so the test waits
            // for it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return box->hasFocus() && !frame.isHidden(); }, 2000));
            EXPECT_EQ(frame.shownTexts(), (QStringList{C1, C2, C3}));
            EXPECT_EQ(frame.currentText(), C1);
            // The operator chooses among them.
            QTest::keyClick(box, Qt::Key_Down);
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(box->text(), C2);
            EXPECT_EQ(setValue.count(), 1);
        } else {
            // The list reopens from a zero timer queued when the box is left; a marker queued
            // after it has run once that chance has passed, however slow the machine is.
            bool markerRan = false;
            QTimer::singleShot(0, &host, [&] { markerRan = true; });
            EXPECT_TRUE(QTest::qWaitFor([&] { return markerRan; }, 2000));
            // Escape keeps the focus in the box; leaving leaves it on the other line edit.
            EXPECT_EQ(box->hasFocus(), c.how == Escape);
            EXPECT_TRUE(frame.isHidden());
        }
    }
}

TEST_F(SelectorFrames, EmployeeAndDepartmentTextsAndPlainBoxes)
{
    // Plain QLineEdit boxes take frames as well, and the employee and department dictionaries
    // normalise them the same way.
    auto* plain = new QLineEdit(&host);
    plain->setGeometry(10, 100, 200, 22);
    auto* deptBox = new QLineEdit(&host);
    deptBox->setGeometry(10, 150, 200, 22);
    plain->show();
    deptBox->show();
    TFrameEESelector ee(&host);
    ee.Init(plain);
    TFrameDeptSelector dept(&host);
    dept.Init(deptBox);

    enter(plain);
    plain->insert(QStringLiteral("ls"));  // pinyin of 李四
    EXPECT_EQ(ee.shownTexts(), QStringList{QStringLiteral("E02 - 李四 - 仓库")});
    // The employee table holds a second column with the department code, 02 for this entry. The
    // ASSERTs stop the test before a missing item would be dereferenced.
    ASSERT_EQ(ee.entryTable()->columnCount(), 2);
    ASSERT_NE(ee.entryTable()->item(0, 1), nullptr);
    EXPECT_EQ(ee.entryTable()->item(0, 1)->text(), QStringLiteral("02"));
    QTest::keyClick(plain, Qt::Key_Return);
    EXPECT_EQ(plain->text(), QStringLiteral("E02 - 李四 - 仓库"));

    other->setFocus();
    plain->setText(QStringLiteral("E01"));
    enter(plain);
    EXPECT_EQ(ee.currentText(), QStringLiteral("E01 - 张三 - 销售部"));
    // Entering another box closes the employee list and normalises the code E01 left in the first
    // box to its full text.
    enter(deptBox);
    EXPECT_TRUE(ee.isHidden());
    EXPECT_EQ(plain->text(), QStringLiteral("E01 - 张三 - 销售部"));
    // On leaving, a bare department code becomes code and name.
    deptBox->insert(QStringLiteral("02"));
    other->setFocus();
    EXPECT_EQ(deptBox->text(), QStringLiteral("02 - 仓库"));
}

TEST_F(SelectorFrames, PlacingUnderOverOrShrunkToTheLargerSide)
{
    struct Case {
        const char* name;
        int hostHeight;
        int boxTop;  // box height 22
        int frameTop, frameHeight;
    } cases[] = {
        {"room below", 500, 10, 32, 263},
        {"room above only", 400, 350, 87, 263},
        {"neither: below larger", 300, 100, 122, 178},
        {"neither: above larger", 300, 180, 0, 180},
        {"neither: tie goes above", 322, 150, 0, 150},
    };
    TFrameCustomerSelector frame(&host);
    frame.Init(box);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Placement happens on entering, so the box is left before the window and box are moved.
        other->setFocus();
        host.resize(600, c.hostHeight);
        box->setGeometry(10, c.boxTop, 200, 22);
        enter(box);
        EXPECT_EQ(frame.geometry(), QRect(10, c.frameTop, 418, c.frameHeight));
        EXPECT_EQ(frame.entryTable()->columnWidth(0), 418 - 30);
    }
    // The width is cut at the window's right edge, and a wide box widens the list.
    other->setFocus();
    host.resize(600, 500);
    // The box starts at x 400 in a 600-wide window, so only 200 pixels remain. A 500-wide box
    // later makes the list 500 wide instead of 418.
    box->setGeometry(400, 10, 150, 22);
    enter(box);
    EXPECT_EQ(frame.geometry().width(), 200);
    other->setFocus();
    box->setGeometry(0, 10, 500, 22);
    enter(box);
    EXPECT_EQ(frame.geometry().width(), 500);
}

TEST_F(SelectorFrames, OwnerConditionsRestrictToARegion)
{
    TFrameCustomerSelector frame(&host);
    frame.Init(box);
    QObject::connect(box, &TSelectorEdit::OnPrepareFilter,
                     [](QString& keyFields, QVariant& keyValues, QList<int>& matchTypes, QList<int>& logic) {
                         keyFields = QStringLiteral("name;RegionalCode");
                         keyValues = QVariantList{keyValues, QStringLiteral("01")};
                         matchTypes = {TFrameSelector::MatchContains, TFrameSelector::MatchStartsWith};
                         logic = {TFrameSelector::LogicAnd, TFrameSelector::LogicAnd};
                     });
    enter(box);
    box->insert(QStringLiteral("c"));
    // C2 (0200) and K4 (0200) are dropped, so "c" shows only C1 and C3.
    EXPECT_EQ(frame.shownTexts(), (QStringList{C1, C3}));
    box->insert(QStringLiteral("0003"));
    EXPECT_EQ(frame.shownTexts(), QStringList{C3});
    box->clear();
    // The owner condition still applies with an empty box, so the unfiltered list keeps only
    // region 0100.
    EXPECT_EQ(frame.shownTexts(), (QStringList{C1, C3}));
}

TEST_F(SelectorFrames, FilterRecordCombinesKeysByTheLogicCodes)
{
    TFrameCustomerSelector frame(&host);
    // Init is never called on this frame, so the customer cache is loaded directly. FilterRecord
    // indexes it in the order C1, C2, C3, K4.
    dm.LoadCustomer(false);
    struct Case {
        const char* name;
        QString fields;
        QVariant values;
        QList<int> types, logic;
        QList<bool> expected;  // C1, C2, C3, K4
    } cases[] = {
        {"equal", "name", C2, {0}, {}, {false, true, false, false}},
        {"equal ignores case", "name", C2.toLower(), {0}, {}, {false, true, false, false}},
        {"starts with", "name", QStringLiteral("c"), {2}, {}, {true, true, true, false}},
        {"contains, empty value", "name", QString(), {1}, {}, {true, true, true, true}},
        {"always", "name", QStringLiteral("nothing"), {3}, {}, {true, true, true, true}},
        {"or starting from accepted", "name;RegionalCode", QVariantList{QStringLiteral("zzz"), QStringLiteral("09")}, {1, 2}, {1, 1},
         {true, true, true, true}},
        {"and", "name;RegionalCode", QVariantList{QStringLiteral("0"), QStringLiteral("02")}, {1, 2}, {0, 0},
         {false, true, false, true}},
        {"other codes leave the result", "name;RegionalCode", QVariantList{QStringLiteral("foo"), QStringLiteral("02")}, {1, 2}, {0, 7},
         {false, false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // setConditions sets the same four lists that an OnPrepareFilter handler fills.
        frame.setConditions(c.fields, c.values, c.types, c.logic);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(frame.FilterRecord(i), c.expected.at(i)) << i;
    }
}

TEST_F(SelectorFrames, ClickChoosesAndRefreshReloadsTheDictionary)
{
    TFrameCustomerSelector frame(&host);
    frame.Init(box);
    QSignalSpy setValue(box, &TSelectorEdit::OnSetValue);
    enter(box);
    box->insert(QStringLiteral("c"));
    // The new customer goes only into the database, so the open list still shows the three C
    // customers until Refresh reloads the cache.
    exec(QStringLiteral("insert into customer (CustomerNO,CropName) values ('C0005','Cello')"));
    EXPECT_EQ(frame.shownTexts().size(), 3);
    QTest::mouseClick(frame.refreshButton(), Qt::LeftButton);
    // Refresh keeps the list open, with the focus in the box, and reapplies the typed filter to
    // the reloaded entries.
    EXPECT_FALSE(frame.isHidden());
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(frame.shownTexts().size(), 4);
    EXPECT_EQ(frame.shownTexts().last(), QStringLiteral("C0005 - Cello"));
    // The button's text comes from the texts table, with the literal as the fallback when the key
    // has no text.
    EXPECT_EQ(frame.refreshButton()->text(), TextByKey(QStringLiteral("refresh")).isEmpty() ? QStringLiteral("刷新")
                                                                                        : TextByKey(QStringLiteral("refresh")));

    // A click on the centre of the second row's cell chooses C2 just as Enter would, raising
    // OnSetValue once.
    const QRect second = frame.entryTable()->visualItemRect(frame.entryTable()->item(1, 0));
    QTest::mouseClick(frame.entryTable()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(frame.isHidden());
    EXPECT_EQ(box->text(), C2);
    EXPECT_EQ(setValue.count(), 1);

    // A click elsewhere in the window closes the list without choosing.
    box->clear();
    QTest::keyClicks(box, QStringLiteral("foo"));  // a key shows the closed list again
    EXPECT_FALSE(frame.isHidden());
    EXPECT_EQ(frame.shownTexts(), QStringList{C3});
    // The point lies inside the 600 by 500 host but outside the box and the list.
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(590, 490));
    EXPECT_TRUE(frame.isHidden());
    EXPECT_EQ(box->text(), QString());  // "foo" is no customer code
}

TEST_F(SelectorFrames, EditButtonOpensThePickerAndReloadsWhenItChanged)
{
    TFrameCustomerSelector frame(&host);
    frame.Init(box);
    enter(box);
    // The picker is registered per dictionary and called with the target line edit. Here it adds a
    // customer, writes its text and returns true, after which the frame closes and the customer
    // cache holds the new entry.
    TFrameSelector::SetPicker(Dictionary::Customer, [this](QLineEdit* target) {
        exec(QStringLiteral("insert into customer (CustomerNO,CropName) values ('C0009','New')"));
        target->setText(QStringLiteral("C0009 - New"));
        return true;
    });
    QTest::mouseClick(frame.editButton(), Qt::LeftButton);
    // Pickers are kept by TFrameSelector itself, not by this frame, so this one is removed before
    // any other test could reach it.
    TFrameSelector::SetPicker(Dictionary::Customer, {});
    EXPECT_TRUE(frame.isHidden());
    EXPECT_EQ(box->text(), QStringLiteral("C0009 - New"));
    EXPECT_TRUE(dm.cache(Dictionary::Customer).names.contains(QStringLiteral("C0009 - New")));
}

// Without a picker for the dictionary the Edit button says that it is not available yet; a box
// that is read-only opens no list, so no list writes into it.
TEST_F(SelectorFrames, EditWithoutAPickerSaysSoAndAReadOnlyBoxOpensNoList)
{
    TFrameCustomerSelector frame(&host);
    frame.Init(box);
    // Any picker left for the customer dictionary is cleared, so the Edit button has none to call.
    TFrameSelector::SetPicker(Dictionary::Customer, {});
    enter(box);
    ASSERT_FALSE(frame.isHidden());
    ui::TestAnswers() = ui::Answers{};
    QTest::mouseClick(frame.editButton(), Qt::LeftButton);
    EXPECT_TRUE(frame.isHidden());
    // Recorded messages read as title, a bar, then text.
    EXPECT_EQ(ui::TestAnswers().shown,
              QStringList{TextByKey(QStringLiteral("MTInformation")) + u'|' + TextByKey(QStringLiteral("ModeNotAvailable"))});
    EXPECT_EQ(box->text(), QString());

    other->setFocus();
    box->setText(C3);
    // The box is read-only and holds C3. No list opens, so Down, Down, Enter and leaving leave the
    // text as it was.
    box->setReadOnly(true);
    enter(box);
    EXPECT_TRUE(frame.isHidden());
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Return);
    other->setFocus();
    EXPECT_EQ(box->text(), C3);
}
