#include "shell/base_form.h"

#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/report_files.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/column_layout.h"
#include "shell/multilanguage.h"
#include "shell/ui_dialogs.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

bool isMemo(const QWidget* w)
{
    return qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}


const char* kEnterToNext = "songdaEnterToNext";
const char* kNumberFilter = "songdaNumberFilter";
const char* kComboHistory = "songdaComboHistory";
const char* kRenameLabel = "songdaRenameLabel";
const char* kUpDownCombo = "songdaUpDownCombo";

}  // namespace

TBaseForm::TBaseForm(QWidget* parent) : QDialog(parent), m_multilanguage(new TMultilanguage(this))
{
    setFont(QApplication::font());
}

TBaseForm::~TBaseForm() = default;

QString TBaseForm::Section() const
{
    return TMultilanguage::SectionOf(this);
}

bool TBaseForm::isMdiChild() const
{
    // A work window run as a window of its own (a picker) is a window like a dialog: it keeps its
    // size and is never smaller than its texts need.
    return qobject_cast<const TBaseMDIChildForm*>(this) != nullptr && !isWindow();
}

void TBaseForm::FormCreate()
{
    if (m_created)
        return;
    m_created = true;

    // The bevel shown around a label under the mouse and the editor that renames it.
    m_labelRenameFrame = new QFrame(this);
    m_labelRenameFrame->setObjectName(QString());
    m_labelRenameFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_labelRenameFrame->hide();
    m_labelRenameEdit = new QLineEdit(this);
    m_labelRenameEdit->hide();
    m_labelRenameEdit->installEventFilter(this);
    connect(m_labelRenameEdit, &QLineEdit::editingFinished, this, &TBaseForm::finishRename);

    // Translated first: the texts of the interface language decide how much room the window needs.
    m_multilanguage->setActive(true);
    // The size the window was designed with is its smallest size.
    if (!isMdiChild()) {
        // A window nobody has resized yet still has Qt's placeholder size (640×480 without a parent).
        m_designSize = testAttribute(Qt::WA_Resized) ? size().expandedTo(sizeHint()) : sizeHint();
        setMinimumSize(sizeHint());
    } else {
        m_designSize = sizeHint();
    }
    hookLabels();
}

void TBaseForm::hookLabels()
{
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->window() != this || label->objectName().isEmpty() || label->property(kRenameLabel).isValid())
            continue;
        label->setProperty(kRenameLabel, true);
        label->setAttribute(Qt::WA_Hover);
        label->installEventFilter(this);
    }
}

void TBaseForm::startRename(QLabel* label)
{
    m_renamedLabel = label;
    const QRect r = label->geometry().adjusted(-4, -4, 4, 4);
    const QPoint topLeft = label->parentWidget()->mapTo(this, r.topLeft());
    m_labelRenameEdit->setGeometry(QRect(topLeft, r.size()).adjusted(0, 0, std::max(0, 120 - r.width()), 0));
    m_labelRenameEdit->setFont(label->font());
    m_labelRenameEdit->setText(label->text());
    m_labelRenameEdit->show();
    m_labelRenameEdit->raise();
    m_labelRenameEdit->setFocus();
    m_labelRenameEdit->selectAll();
}

void TBaseForm::finishRename()
{
    if (!m_labelRenameEdit->isVisible())
        return;
    m_labelRenameEdit->hide();
    m_labelRenameFrame->hide();
    QLabel* label = m_renamedLabel;
    m_renamedLabel = nullptr;
    if (!label || m_labelRenameEdit->text() == label->text())
        return;
    label->setText(m_labelRenameEdit->text());
    // The operator's own caption, kept in the label file of the interface language.
    IniWriteStringIfChanged(EnsureUserLabelFile(), Section(), label->objectName() + QStringLiteral(".Caption"), label->text());
    ReloadStringTables();
}

void TBaseForm::enableEnterToNext(QWidget* editor)
{
    editor->setProperty(kEnterToNext, true);
    editor->installEventFilter(this);
}

void TBaseForm::enableNumberFilter(QLineEdit* editor)
{
    editor->setProperty(kNumberFilter, true);
    enableEnterToNext(editor);
}

void TBaseForm::enableComboHistory(QComboBox* combo)
{
    combo->setProperty(kComboHistory, true);
    combo->installEventFilter(this);
}

bool TBaseForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (auto* label = qobject_cast<QLabel*>(watched); label && label->property(kRenameLabel).isValid()) {
        switch (event->type()) {
        case QEvent::Enter: {
            const QRect r = label->geometry().adjusted(-4, -4, 4, 4);
            m_labelRenameFrame->setParent(label->parentWidget());
            m_labelRenameFrame->setGeometry(r);
            m_labelRenameFrame->stackUnder(label);
            m_labelRenameFrame->show();
            break;
        }
        case QEvent::Leave:
            m_labelRenameFrame->hide();
            break;
        case QEvent::MouseButtonRelease:
            startRename(label);
            return true;
        default:
            break;
        }
        return false;
    }
    if (watched == m_labelRenameEdit && event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
        finishRename();
        return true;
    }
    if (widget && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (widget->property(kNumberFilter).toBool()) {
            const QString text = key->text();
            const bool control = key->key() == Qt::Key_Backspace || isEnter(key) || key->key() == Qt::Key_Delete
                                 || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab
                                 || key->key() == Qt::Key_Home || key->key() == Qt::Key_End
                                 || (key->modifiers() & Qt::ControlModifier);
            const bool allowed = control || (text.size() == 1 && QStringLiteral("+-0123456789Ee.").contains(text.at(0)));
            if (!allowed) {
                QApplication::beep();
                return true;
            }
        }
        if (widget->property(kEnterToNext).toBool() && isEnter(key)) {
            focusNextChild();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && watched->property(kComboHistory).toBool()) {
        auto* combo = static_cast<QComboBox*>(watched);
        const QString text = combo->currentText().trimmed();
        if (!text.isEmpty() && combo->findText(text, Qt::MatchExactly) < 0)
            combo->addItem(text);
    }
    return QDialog::eventFilter(watched, event);
}

void TBaseForm::showEvent(QShowEvent* event)
{
    FormCreate();
    // A dialog shown again is closed again: its question is asked and its layout kept anew.
    m_closeAnswered = false;
    m_layoutSaved = false;
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (!isMdiChild()) {
            // Texts set after creation (the program's title, a caption chosen by the caller) may
            // need more room than the window had then; no text is ever cut at the window's edge.
            const QSize hint = sizeHint();
            m_designSize = m_designSize.expandedTo(hint);
            setMinimumSize(minimumSize().expandedTo(hint));
        }
        layout::Apply(this, Section(), isMdiChild(), m_designSize);
        layout::InstallGridMenus(this);
        if (auto* mdi = qobject_cast<TBaseMDIChildForm*>(this))
            connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, mdi, [mdi] {
                mdi->multilanguage()->UpdateLanguage();
                mdi->LanguageChanged();
            });
        FormShow();
    }
    QDialog::showEvent(event);
}

bool TBaseForm::FormCloseQuery()
{
    return true;
}

void TBaseForm::saveLayout()
{
    if (m_shownOnce && !m_layoutSaved) {
        m_layoutSaved = true;
        layout::Save(this, Section(), isMdiChild(), m_designSize);
    }
}

bool TBaseForm::queryClose()
{
    if (m_closeAnswered)
        return true;
    if (!FormCloseQuery())
        return false;
    m_closeAnswered = true;
    saveLayout();
    return true;
}

void TBaseForm::KeepOpen()
{
    m_closeAnswered = false;
    m_layoutSaved = false;
}

QMdiSubWindow* TBaseForm::subWindow() const
{
    return isMdiChild() ? qobject_cast<QMdiSubWindow*>(parentWidget()) : nullptr;
}

void TBaseForm::closeEvent(QCloseEvent* event)
{
    if (!queryClose()) {
        event->ignore();
        return;
    }
    if (QMdiSubWindow* sub = subWindow()) {
        // A work window that closes itself (its Exit button, its Exit action) takes its tab along;
        // when the sub-window started the closing this call returns at once.
        event->accept();
        sub->close();
        return;
    }
    QDialog::closeEvent(event);
}

void TBaseForm::done(int result)
{
    // accept() and reject() close a dialog without a close event; the question and the layout
    // must not depend on which button closed it.
    if (!queryClose())
        return;
    if (QMdiSubWindow* sub = subWindow()) {
        setResult(result);
        sub->close();
        return;
    }
    QDialog::done(result);
}

void TBaseForm::keyPressEvent(QKeyEvent* event)
{
    // F1 opens the manual where it describes this window (the contents when it names no place).
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelpTopic(this, property("helpContext").toInt());
        return;
    }
    if (event->key() == Qt::Key_Escape
        && (m_escapeCloses == EscapeCloses::WithAnyModifiers
            || (m_escapeCloses == EscapeCloses::WithoutModifiers && event->modifiers() == Qt::NoModifier))) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TBaseForm::askSaveOnClose(const std::function<bool()>& save, const QString& title, const QString& question)
{
    switch (ui::AskYesNoCancel(title.isEmpty() ? InformationTitle() : title,
                               question.isEmpty() ? TextByKey(QStringLiteral("AskSave")) : question, this)) {
    case ui::Answer::Yes:
        return save();
    case ui::Answer::No:
        return true;
    case ui::Answer::Cancel:
        break;
    }
    return false;
}

void TBaseForm::LoadReportAliases(QStringList& aliases)
{
    Q_UNUSED(aliases);
}

void TBaseForm::buildReportMenu()
{
    if (!m_reportMenu)
        return;
    // report.ini keeps the choice under the window's component name, which is its section.
    const QString key = objectName().isEmpty() ? Section() : objectName();
    const QString chosen = ReadDefaultReport(key);

    m_reportMenu->clear();
    // The radio group of the previous build goes with its items.
    for (QActionGroup* old : m_reportMenu->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    auto* group = new QActionGroup(m_reportMenu);
    auto addChoice = [&](const QString& name, const QString& caption) {
        QAction* item = m_reportMenu->addAction(caption);
        item->setObjectName(name);
        item->setCheckable(true);
        item->setChecked(caption == chosen);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [key, caption] { WriteDefaultReport(key, caption); });
    };
    addChoice(QStringLiteral("StdReport"), TextByKey(QStringLiteral("standartReport")));
    int n = 0;
    for (const QString& name : UserTemplateNames(Section()))
        addChoice(QStringLiteral("CustmizeReport%1").arg(n++), name);
    QAction* divider = m_reportMenu->addSeparator();
    divider->setObjectName(QStringLiteral("devider"));
    QAction* setReport = m_reportMenu->addAction(TextByKey(QStringLiteral("SetReport")));
    setReport->setObjectName(QStringLiteral("SetReport"));
    connect(setReport, &QAction::triggered, this, [this] {
        Q_EMIT reportManagementRequested();
        buildReportMenu();
    });
}

// ---------------------------------------------------------------- dialogs

namespace {

// The caption comes from the language file; the language key test makes sure both files have it.
QPushButton* makeButton(QWidget* parent, const char* name, const char* key)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(TextByKey(QLatin1String(key)));
    return button;
}

// OK (the default button), Cancel and Help of a dialog, added to `layout` in that order.
void addDialogButtons(QDialog* dialog, QWidget* parent, QBoxLayout* layout, QPushButton** ok, QPushButton** cancel,
                      QPushButton** help)
{
    *ok = makeButton(parent, "BitBtn1", "OKButton");
    *cancel = makeButton(parent, "BitBtn2", "CancelButton");
    *help = makeButton(parent, "btnHelp", "HelpButton");
    for (QPushButton* button : {*ok, *cancel, *help})
        layout->addWidget(button);
    (*ok)->setDefault(true);
    QObject::connect(*ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(*cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(*help, &QPushButton::clicked, dialog,
                     [dialog] { ShowHelpTopic(dialog, dialog->property("helpContext").toInt()); });
}

}  // namespace

TBaseModalForm::TBaseModalForm(QWidget* parent) : TBaseForm(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* outer = new QHBoxLayout(this);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("PanelClient"));
    outer->addWidget(m_client, 1);
    auto* buttons = new QVBoxLayout;
    addDialogButtons(this, this, buttons, &m_okButton, &m_cancelButton, &m_helpButton);
    buttons->addStretch(1);
    outer->addLayout(buttons);
}

void TBaseModalForm::keyPressEvent(QKeyEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    // Enter moves on (memos keep it; a focused button is pressed as usual).
    if (isEnter(event) && focus && !isMemo(focus) && !qobject_cast<QAbstractButton*>(focus)) {
        focusNextChild();
        return;
    }
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && focus && !isMemo(focus)) {
        event->key() == Qt::Key_Up ? focusPreviousChild() : focusNextChild();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

void TBaseModalForm::showEvent(QShowEvent* event)
{
    // Every combo box of the dialog follows the Up/Down rule below, not only those with a history.
    for (QComboBox* combo : findChildren<QComboBox*>())
        if (combo->window() == this && !combo->property(kUpDownCombo).toBool()) {
            combo->setProperty(kUpDownCombo, true);
            combo->installEventFilter(this);
        }
    TBaseForm::showEvent(event);
}

bool TBaseModalForm::eventFilter(QObject* watched, QEvent* event)
{
    // In a combo box Up on the first item and Down on the last one leave the box.
    if (auto* combo = qobject_cast<QComboBox*>(watched); combo && event->type() == QEvent::KeyPress
                                                          && !combo->view()->isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Alt+Up and Alt+Down keep opening the list.
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier))
            return TBaseForm::eventFilter(watched, event);
        if (key->key() == Qt::Key_Up && combo->currentIndex() <= 0) {
            focusPreviousChild();
            return true;
        }
        if (key->key() == Qt::Key_Down && combo->currentIndex() == combo->count() - 1) {
            focusNextChild();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

TBaseModalInputForm::TBaseModalInputForm(QWidget* parent) : TBaseForm(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* outer = new QVBoxLayout(this);
    m_clientPanel = new QWidget(this);
    m_clientPanel->setObjectName(QStringLiteral("PanelClient"));
    outer->addWidget(m_clientPanel, 1);
    m_bottomPanel = new QWidget(this);
    m_bottomPanel->setObjectName(QStringLiteral("PanelBottom"));
    auto* bottom = new QHBoxLayout(m_bottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    m_buttonPanel = new QWidget(m_bottomPanel);
    m_buttonPanel->setObjectName(QStringLiteral("PanelBottomRight"));
    auto* right = new QHBoxLayout(m_buttonPanel);
    right->setContentsMargins(0, 0, 0, 0);
    addDialogButtons(this, m_buttonPanel, right, &m_okButton, &m_cancelButton, &m_helpButton);
    bottom->addWidget(m_buttonPanel);
    outer->addWidget(m_bottomPanel);
}

void TBaseModalInputForm::keyPressEvent(QKeyEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    if (isEnter(event) && focus && !isMemo(focus) && !qobject_cast<QAbstractButton*>(focus)) {
        focusNextChild();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

TBaseMDIChildForm::TBaseMDIChildForm(QWidget* parent) : TBaseForm(parent)
{
    // A work window lives inside a sub-window of the main window, not as a window of its own.
    setWindowFlags(Qt::Widget);
}

int TBaseMDIChildForm::execAsWindow()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    return exec();
}
