/*
 * Two small forms whose widgets carry the object names and design texts that the translation tests
 * look up. Each constructor creates and names every child first and calls `FormCreate` last, so
 * the base form runs after every component exists. `TFrmSample` can add a menu bar and switch on
 * the language menu before that call. `TFrmModalSample` lays out its editors inside `clientArea()`
 * and answers close queries from a flag it also counts, so a test can both refuse a close and
 * check how often it was asked.
 */
#pragma once
// Small windows built on the form framework for the tests: every kind of component the
// translation and the layouts handle.
#include "shell/base_form.h"
#include "shell/multilanguage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// An embedded frame: its children are translated as "frame.child.Caption".
class TFrameSample : public QWidget {
    Q_OBJECT
public:
    // The frame names its label but not itself; the owning form sets the name `Frame1` after
    // construction.
    explicit TFrameSample(QWidget* parent) : QWidget(parent)
    {
        auto* box = new QVBoxLayout(this);
        lblInFrame = new QLabel(QStringLiteral("design frame label"), this);
        lblInFrame->setObjectName(QStringLiteral("lblInFrame"));
        box->addWidget(lblInFrame);
    }
    QLabel* lblInFrame;
};

class TFrmSample : public TBaseForm {
    Q_OBJECT
public:
    // Every child and the action get an object name before `FormCreate`, since the translation
    // keys in the language files are written against these names.
    explicit TFrmSample(QWidget* parent = nullptr, bool withMenu = false) : TBaseForm(parent)
    {
        setWindowTitle(QStringLiteral("design caption"));
        auto* box = new QVBoxLayout(this);
        // The menu bar exists only when asked for, so `menuBar` stays null otherwise.
        // `ShowLanguageMenu` must be set before `FormCreate` for the menu test to find a
        // `LanguageMenu`.
        if (withMenu) {
            menuBar = new QMenuBar(this);
            menuBar->setObjectName(QStringLiteral("MainMenu1"));
            box->setMenuBar(menuBar);
            m_multilanguage->ShowLanguageMenu = true;
        }
        Label1 = new QLabel(QStringLiteral("design label"), this);
        Label1->setObjectName(QStringLiteral("Label1"));
        // A design hint is set so the tests can tell whether it was kept or replaced.
        Label1->setToolTip(QStringLiteral("design hint"));
        Edit1 = new QLineEdit(this);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        BitBtn1 = new QPushButton(QStringLiteral("design button"), this);
        BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
        ComboBox1 = new QComboBox(this);
        ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
        // The two design items are there to be replaced by the two items of the CommaText list.
        ComboBox1->addItems({QStringLiteral("a"), QStringLiteral("b")});
        GroupBox1 = new QGroupBox(QStringLiteral("design group"), this);
        GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
        PageControl1 = new QTabWidget(this);
        PageControl1->setObjectName(QStringLiteral("PageControl1"));
        // The sheet has no parent until `addTab` takes it into the tab widget. Its name
        // `TabSheet1` is the key for the first tab's text.
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("TabSheet1"));
        PageControl1->addTab(sheet, QStringLiteral("design tab"));
        ListView1 = new QTreeWidget(this);
        ListView1->setObjectName(QStringLiteral("ListView1"));
        // Two header columns let `Columns[1]` be translated while column 0 keeps "c0".
        ListView1->setHeaderLabels({QStringLiteral("c0"), QStringLiteral("c1")});
        Frame1 = new TFrameSample(this);
        Frame1->setObjectName(QStringLiteral("Frame1"));
        Action_Save = new QAction(QStringLiteral("design action"), this);
        Action_Save->setObjectName(QStringLiteral("Action_Save"));
        // The action is both parented to the form and added to it.
        addAction(Action_Save);
        // The status bar is where the editor hint test expects the focused field's hint to appear.
        StatusBar1 = new QStatusBar(this);
        // The menu bar is absent from this list because the layout holds it through `setMenuBar`.
        for (QWidget* w : std::initializer_list<QWidget*>{Label1, Edit1, BitBtn1, ComboBox1, GroupBox1, PageControl1,
                                                          ListView1, Frame1, StatusBar1})
            box->addWidget(w);
        resize(420, 380);
        FormCreate();
    }
    QMenuBar* menuBar = nullptr;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* BitBtn1;
    QComboBox* ComboBox1;
    QGroupBox* GroupBox1;
    QTabWidget* PageControl1;
    QTreeWidget* ListView1;
    TFrameSample* Frame1;
    QAction* Action_Save;
    QStatusBar* StatusBar1;
};

// A dialog with OK, Cancel and Help: two edits around a plain combo box (no history), and a close
// question whose answer and calls the tests set and count.
class TFrmModalSample : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TFrmModalSample(QWidget* parent = nullptr) : TBaseModalForm(parent)
    {
        setWindowTitle(QStringLiteral("modal sample"));
        auto* box = new QVBoxLayout(clientArea());
        Edit1 = new QLineEdit(clientArea());
        Edit1->setObjectName(QStringLiteral("Edit1"));
        ComboBox1 = new QComboBox(clientArea());
        ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
        ComboBox1->addItems({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
        Edit2 = new QLineEdit(clientArea());
        Edit2->setObjectName(QStringLiteral("Edit2"));
        for (QWidget* w : std::initializer_list<QWidget*>{Edit1, ComboBox1, Edit2})
            box->addWidget(w);
        FormCreate();
    }
    QLineEdit* Edit1;
    QComboBox* ComboBox1;
    QLineEdit* Edit2;
    // Defaults to allowing the close; a test can set it to false to refuse.
    bool allowClose = true;
    int closeQueries = 0;

protected:
    // Each query is counted before the answer is returned, so a refused close still shows up in
    // `closeQueries`.
    bool FormCloseQuery() override
    {
        ++closeQueries;
        return allowClose;
    }
};
