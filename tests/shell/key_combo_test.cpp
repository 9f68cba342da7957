// The key combo box and the selector edit: reading and setting the key of "key - text" values.
#include "shell/key_combo_box.h"
#include "shell/selector_edit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(KeyComboBox, SetKeyTextSelectsExactThenPrefixThenContained)
{
    TKeyComboBox box;
    box.addItems({QStringLiteral("010 - A"), QStringLiteral("01 - B"), QStringLiteral("200 - C")});
    struct Case {
        QString key;
        int index;
    };
    const Case cases[] = {
        {QStringLiteral("01"), 0},        // the first item beginning with it, not the exact key
        {QStringLiteral("01 - B"), 1},    // the whole text: exact match
        {QStringLiteral(" 200 "), 2},     // trimmed for the prefix match
        {QStringLiteral("00"), 2},        // contained
        {QStringLiteral("01 - b"), -1},   // case matters
        {QStringLiteral("   "), -1},      // blank: cleared
        {QStringLiteral("zzz"), -1},
    };
    for (const Case& c : cases) {
        box.setCurrentIndex(1);  // the previous selection never survives
        box.setKeyText(c.key);
        EXPECT_EQ(box.currentIndex(), c.index) << c.key.toStdString();
    }
}

TEST(KeyComboBox, KeyTextIsTheTextBeforeTheFirstSeparator)
{
    TKeyComboBox box;
    box.setEditable(true);
    struct Case {
        QString text;
        QString key;
    };
    const Case cases[] = {
        {QStringLiteral(" 010 - A - x"), QStringLiteral("010")},
        {QStringLiteral("C01 - 华达商贸"), QStringLiteral("C01")},
        {QStringLiteral("ABC"), QString()},  // no " - ": no key
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        box.setEditText(c.text);
        EXPECT_EQ(box.KeyText(), c.key) << c.text.toStdString();
    }
}

TEST(SelectorEdit, KeyTextIsTheFirstPartOrTheWholeText)
{
    TSelectorEdit edit;
    struct Case {
        QString text;
        QString key;
    };
    const Case cases[] = {
        {QStringLiteral("C001 - 华达商贸 - 上海"), QStringLiteral("C001")},
        {QStringLiteral("  ABC  "), QStringLiteral("ABC")},  // its own key, unlike the combo box
        {QStringLiteral("C002 - "), QStringLiteral("C002")},
        {QStringLiteral(" - B"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        edit.setText(c.text);
        EXPECT_EQ(edit.KeyText(), c.key) << c.text.toStdString();
    }
}

TEST(SelectorEdit, ALongValueShowsFromItsBeginningOutOfEditing)
{
    TSelectorEdit edit;
    edit.resize(60, edit.sizeHint().height());
    edit.setText(QStringLiteral("000001 - 上海宏达建材有限公司"));
    EXPECT_EQ(edit.cursorPosition(), 0);

    // The same for any line edit given the behaviour, also when the focus leaves it.
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* box = new QLineEdit(&window);
    KeepStartVisible(box);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    box->setText(QStringLiteral("a long delivery address"));
    EXPECT_EQ(box->cursorPosition(), box->text().size());  // while editing the caret stays where typed
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(box->cursorPosition(), 0);

    // An editable list: the chosen entry shows from its beginning.
    auto* list = new QComboBox(&window);
    list->setEditable(true);
    KeepStartVisible(list->lineEdit());
    list->addItems({QStringLiteral("周建国 - 上海市普陀区真北路1108号 - 13901601001"), QStringLiteral("another address")});
    list->setCurrentIndex(1);
    list->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(list->lineEdit()->cursorPosition(), 0);
    list->setEditText(QStringLiteral("王五 - 北京市东城区某某路1号 - 13800000000"));
    EXPECT_EQ(list->lineEdit()->cursorPosition(), 0);
}

TEST(SelectorEdit, PrepareSignalsLetHandlersChangeTheConditions)
{
    TSelectorEdit edit;
    QObject::connect(&edit, &TSelectorEdit::OnPrepareFilter,
                     [](QString& fields, QVariant& values, QList<int>& matchTypes, QList<int>& logic) {
                         fields = QStringLiteral("CustomerNO;Name");
                         values = QStringList{QStringLiteral("C0"), QStringLiteral("华")};
                         matchTypes = {1, 2};
                         logic = {0, 1};
                     });
    QString fields = QStringLiteral("CustomerNO");
    QVariant values;
    QList<int> matchTypes, logic;
    Q_EMIT edit.OnPrepareFilter(fields, values, matchTypes, logic);
    EXPECT_EQ(fields, QStringLiteral("CustomerNO;Name"));
    EXPECT_EQ(values.toStringList().size(), 2);
    EXPECT_EQ(matchTypes, (QList<int>{1, 2}));
    EXPECT_EQ(logic, (QList<int>{0, 1}));
}

}  // namespace
