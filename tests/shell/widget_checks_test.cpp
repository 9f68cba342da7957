// The cut-text check the window picture tests rely on: it must name a label or button whose text
// does not fit, and stay quiet when everything fits or is hidden.
#include "support/test_env.h"
#include "support/widget_checks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

TEST(WidgetChecks, TextsCutShortNamesTheNarrowLabelsAndButtons)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("送货单管理系统 Delivery notes"), &window);
    label->setObjectName(QStringLiteral("Label1"));
    auto* button = new QPushButton(QStringLiteral("Save the note"), &window);
    button->setObjectName(QStringLiteral("btnSave"));
    auto* wrapped = new QLabel(QStringLiteral("a long text that wraps onto more lines"), &window);
    wrapped->setWordWrap(true);
    window.show();

    const struct {
        const char* name;
        int labelWidth;
        int buttonWidth;
        bool hideButton;
        QStringList cut;
    } cases[] = {
        {"everything fits", 400, 200, false, {}},
        {"label cut", 20, 200, false, {QStringLiteral("Label1")}},
        {"button cut", 400, 12, false, {QStringLiteral("btnSave")}},
        {"a hidden button does not count", 400, 12, true, {}},
    };
    for (const auto& c : cases) {
        label->setGeometry(0, 0, c.labelWidth, 30);
        button->setGeometry(0, 40, c.buttonWidth, 30);
        button->setVisible(!c.hideButton);
        wrapped->setGeometry(0, 80, 40, 60);
        QStringList names;
        for (const QString& entry : testenv::TextsCutShort(&window))
            names.append(entry.section(u' ', 0, 0));
        EXPECT_EQ(names, c.cut) << c.name;
    }
}
