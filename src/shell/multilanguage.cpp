/*
 * Translates a form's widgets from the language section named after the form's class. setActive
 * can add a language menu to the form's menu bar, then calls UpdateLanguage. UpdateLanguage builds
 * a Lookup over the section's texts and hands it to a Translator. The Translator walks the
 * children recursively, forms keys from object names and frame prefixes, and sets captions, hints,
 * item lists and column titles according to the widget type. Picking a language in the menu stores
 * it, retranslates this form, and then emits this form's languageChanged and the application-wide
 * LanguageNotifier signal; one shared event filter copies an editor's hint to the status bar on
 * focus.
 */
#include "shell/multilanguage.h"

#include "core/texts.h"
#include "language/language.h"
#include "shell/dbgrid_h.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include "core/app_paths.h"

LanguageNotifier& LanguageNotifier::instance()
{
    // A function-local static, so the whole program shares one notifier, created on the first
    // call.
    static LanguageNotifier notifier;
    return notifier;
}

namespace {

// Shows an editor's hint in the first status bar of its form when it gets the focus.
class HintToStatusBar : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The hint shown is the editor's tooltip, which the Translator's hint step sets; the
        // message goes to the first QStatusBar found under the editor's top-level window.
        if (event->type() == QEvent::FocusIn) {
            auto* w = static_cast<QWidget*>(watched);
            if (QStatusBar* bar = w->window()->findChild<QStatusBar*>())
                bar->showMessage(w->toolTip());
        }
        // Returning false lets the editor still receive its focus event.
        return false;
    }
};

// The lookups of one translation run: override section, language section, then [strings].
class Lookup {
public:
    explicit Lookup(const FormSectionTexts& texts) : m_texts(texts) {}
    QString value(const QString& key) const
    {
        // Only the two section maps are searched with the lowered key ("BitBtn1.Caption" becomes
        // "bitbtn1.caption"); PrimaryText gets the key as given.
        const QString k = key.toLower();
        QString v = m_texts.m_override.value(k);
        // An empty value counts as missing, so an override entry left empty falls through to the
        // language section and then to PrimaryText.
        if (v.isEmpty())
            v = m_texts.language.value(k);
        if (v.isEmpty())
            v = PrimaryText(key);
        return v;
    }
    // Captions, item lists and titles change only for a value that is not blank.
    bool caption(const QString& key, QString* out) const
    {
        const QString v = value(key);
        // A value of only blanks is treated as absent, so "  " leaves the text the widget already
        // has.
        if (v.trimmed().isEmpty())
            return false;
        *out = v;
        return true;
    }

private:
    const FormSectionTexts& m_texts;
};

class Translator {
public:
    // The Lookup is held by reference, so a Translator must not outlive it; UpdateLanguage uses
    // one only as a temporary within a single statement.
    Translator(const Lookup& lookup, QObject* hintFilter) : m_lookup(lookup), m_hintFilter(hintFilter) {}

    // Depth-first: a named child is translated under prefix+name, and then its own children are
    // walked with the same prefix, so keys stay flat ("BitBtn1.Caption") except under frames.
    void walk(QObject* parent, const QString& prefix)
    {
        for (QObject* child : parent->children()) {
            if (child->inherits("QMdiArea"))
                continue;  // windows inside are forms of their own
            // A QMenu is a window too, but it is kept in the walk.
            if (auto* w = qobject_cast<QWidget*>(child); w && w->isWindow() && !qobject_cast<QMenu*>(w))
                continue;  // dialogs owned by the form translate themselves; its menus belong to it
            const QString name = child->objectName();
            // A frame is recognized by its class name starting with "TFrame". A named frame is not
            // translated itself, but its children get keys such as "frame.child.Caption"; an
            // unnamed frame is walked like any other child.
            const bool frame = QString::fromLatin1(child->metaObject()->className()).startsWith(QLatin1String("TFrame"));
            if (frame && !name.isEmpty()) {
                walk(child, prefix + name + u'.');
                continue;
            }
            if (!name.isEmpty())
                translate(child, prefix + name);
            walk(child, prefix);
        }
    }

private:
    void caption(const QString& key, const std::function<void(const QString&)>& apply)
    {
        QString v;
        if (m_lookup.caption(key, &v))
            apply(v);
    }
    // Hints are always replaced: a hint without an entry becomes empty.
    void hint(QWidget* w, const QString& key)
    {
        w->setToolTip(m_lookup.value(key + QStringLiteral(".Hint")));
    }
    void items(const QString& key, const std::function<void(const QStringList&)>& apply)
    {
        QString v;
        if (m_lookup.caption(key, &v))
            apply(ParseCommaText(v));
    }
    void watchHint(QWidget* editor)
    {
        // A dynamic property marks editors that already have the filter, so each retranslation
        // installs it only once per editor.
        if (!editor->property("songdaHintWatched").toBool()) {
            editor->installEventFilter(m_hintFilter);
            editor->setProperty("songdaHintWatched", true);
        }
    }

    void translate(QObject* o, const QString& key)
    {
        const QString cap = key + QStringLiteral(".Caption");
        if (auto* label = qobject_cast<QLabel*>(o)) {
            caption(cap, [label](const QString& v) { label->setText(v); });
            hint(label, key);
        } else if (auto* edit = qobject_cast<QLineEdit*>(o)) {
            // The line edit inside a combo box is skipped; the combo box gets the hint and the
            // focus watcher itself.
            if (!edit->parent() || !qobject_cast<QComboBox*>(edit->parent())) {
                hint(edit, key);
                watchHint(edit);
            }
        } else if (qobject_cast<QTextEdit*>(o) || qobject_cast<QPlainTextEdit*>(o)) {
            auto* memo = static_cast<QWidget*>(o);
            hint(memo, key);
            watchHint(memo);
        } else if (auto* combo = qobject_cast<QComboBox*>(o)) {
            hint(combo, key);
            items(key + QStringLiteral(".Items.CommaText"), [combo](const QStringList& list) {
                // The selection survives only when the new list still has that row; for example,
                // index 3 with a new two-item list becomes -1, no selection.
                const int current = combo->currentIndex();
                combo->clear();
                combo->addItems(list);
                combo->setCurrentIndex(current < list.size() ? current : -1);
            });
            watchHint(combo);
        } else if (auto* button = qobject_cast<QAbstractButton*>(o)) {
            caption(cap, [button](const QString& v) { button->setText(v); });
            hint(button, key);
        } else if (auto* group = qobject_cast<QGroupBox*>(o)) {
            caption(cap, [group](const QString& v) { group->setTitle(v); });
            hint(group, key);
            items(key + QStringLiteral(".Items.CommaText"), [group](const QStringList& list) {
                const QList<QRadioButton*> radios = group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
                for (int i = 0; i < radios.size() && i < list.size(); ++i)
                    radios[i]->setText(list[i]);
            });
        } else if (auto* action = qobject_cast<QAction*>(o)) {
            caption(cap, [action](const QString& v) { action->setText(v); });
            const QString h = m_lookup.value(key + QStringLiteral(".Hint"));
            // An action without a hint gets its caption as tooltip, while its status tip takes the
            // hint even when that is empty.
            action->setToolTip(h.isEmpty() ? action->text() : h);
            action->setStatusTip(h);
        } else if (auto* menu = qobject_cast<QMenu*>(o)) {
            caption(cap, [menu](const QString& v) { menu->setTitle(v); });
        } else if (auto* tabs = qobject_cast<QTabWidget*>(o)) {
            hint(tabs, key);
            for (int i = 0; i < tabs->count(); ++i) {
                QWidget* page = tabs->widget(i);
                if (page->objectName().isEmpty())
                    continue;
                // Page keys use the tab widget's prefix instead of its name: key
                // "frame.PageControl1" with page "TabSheetBasic" gives "frame.TabSheetBasic", and
                // without a prefix lastIndexOf is -1, so the key is just the page name.
                const QString pageKey = key.left(key.lastIndexOf(u'.') + 1) + page->objectName();
                caption(pageKey + QStringLiteral(".Caption"), [tabs, i](const QString& v) { tabs->setTabText(i, v); });
                tabs->setTabToolTip(i, m_lookup.value(pageKey + QStringLiteral(".Hint")));
            }
        } else if (auto* grid = qobject_cast<TDBGridH*>(o)) {
            // Column indexes count from 0, so "DBGrid1.Columns[2].Title.Caption" titles the third
            // column.
            for (int i = 0; i < grid->columnCount(); ++i)
                caption(key + QStringLiteral(".Columns[%1].Title.Caption").arg(i),
                        [grid, i](const QString& v) { grid->setColumnTitle(i, v); });
        } else if (auto* bar = qobject_cast<QTabBar*>(o)) {
            if (qobject_cast<QTabWidget*>(bar->parent()))
                return;  // the tab widget's own bar is translated through its pages
            items(key + QStringLiteral(".Tabs"), [bar](const QStringList& list) {
                for (int i = 0; i < bar->count() && i < list.size(); ++i)
                    bar->setTabText(i, list[i]);
            });
        } else if (auto* list = qobject_cast<QTreeWidget*>(o)) {
            // Header captions use keys such as "TreeView1.Columns[0].Caption"; a blank value keeps
            // the current header.
            for (int i = 0; i < list->columnCount(); ++i)
                caption(key + QStringLiteral(".Columns[%1].Caption").arg(i),
                        [list, i](const QString& v) { list->headerItem()->setText(i, v); });
        }
    }

    const Lookup& m_lookup;
    QObject* m_hintFilter;
};

}  // namespace

TMultilanguage::TMultilanguage(QWidget* form) : QObject(form), m_form(form)
{
    // As a named child of the form it is visited by the walk, but no branch of translate handles a
    // plain QObject.
    setObjectName(QStringLiteral("Multilanguage1"));
}

QString TMultilanguage::SectionOf(const QWidget* form)
{
    // The name comes from the meta-object, so a subclass without Q_OBJECT reports the class name
    // of its nearest Q_OBJECT base.
    return QString::fromLatin1(form->metaObject()->className()).mid(1);
}

void TMultilanguage::setActive(bool active)
{
    m_active = active;
    if (!active)
        return;
    // The menu is built at most once and only on a form that has a menu bar; because
    // m_languageMenu is a QPointer, it resets if the menu is destroyed, and a later activation
    // builds it again.
    if (ShowLanguageMenu && !m_languageMenu)
        if (auto* bar = m_form->findChild<QMenuBar*>())
            buildLanguageMenu(bar);
    // Every activation translates again; deactivating only records the flag and leaves the texts
    // as they are.
    UpdateLanguage();
}

void TMultilanguage::UpdateLanguage()
{
    const FormSectionTexts texts = LangFormSection(SectionOf(m_form));
    // A form without a section in the language file keeps all its texts.
    if (!texts.exists)
        return;
    const Lookup lookup(texts);
    QString v;
    if (lookup.caption(QStringLiteral("Caption"), &v))
        m_form->setWindowTitle(v);
    // The form's hint reads only the language section with the lowered key, without the override
    // or PrimaryText, and is replaced even when empty.
    m_form->setToolTip(texts.language.value(QStringLiteral("hint")));

    // Created once, owned by the application object and shared by the editors of every form.
    static HintToStatusBar* hintFilter = new HintToStatusBar(QCoreApplication::instance());
    Translator(lookup, hintFilter).walk(m_form, QString());
}

void TMultilanguage::buildLanguageMenu(QMenuBar* bar)
{
    // Without a Lang folder among the shipped files no menu is added.
    if (!QDir(ProgramFile(QStringLiteral("Lang"), FileRole::Shipped)).exists())
        return;
    m_languageMenu = bar->addMenu(QStringLiteral("&Language"));
    m_languageMenu->setObjectName(QStringLiteral("LanguageMenu"));
    // A QActionGroup is exclusive by default, so checking one language unchecks the others.
    auto* group = new QActionGroup(m_languageMenu);
    const QString current = CurrentLanguageName();
    for (const QString& name : AvailableLanguages()) {
        QAction* item = m_languageMenu->addAction(name);
        // Named after the language, so the walk, which reaches this menu and its actions, looks up
        // a "<name>.Caption" key for each one.
        item->setObjectName(name);
        item->setCheckable(true);
        item->setChecked(name == current);
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, name] { chooseLanguage(name); });
    }
}

void TMultilanguage::chooseLanguage(const QString& name)
{
    // The choice is stored first so that UpdateLanguage reads the new language; this form is
    // translated before the signals reach the other windows.
    SetCurrentLanguage(name);
    UpdateLanguage();
    Q_EMIT languageChanged();
    LanguageNotifier::instance().notify();
}
