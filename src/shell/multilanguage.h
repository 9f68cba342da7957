#pragma once
// TMultilanguage: translates the widget tree of a form from the language files when the form is
// created and when the interface language changes. A component's name is its objectName, so the
// keys of the language files ("BitBtn1.Caption", "DBGrid1.Columns[2].Title.Caption",
// "frame.child.Caption") work on Qt widgets unchanged. The form's section is its class name
// without the first letter ("TFrmSale" → "FrmSale").
#include <QObject>
#include <QPointer>

class QMenu;
class QMenuBar;
class QWidget;

// Announces a change of the interface language to every open window.
class LanguageNotifier : public QObject {
    Q_OBJECT
public:
    static LanguageNotifier& instance();
    void notify() { Q_EMIT languageChanged(); }
Q_SIGNALS:
    void languageChanged();
};

class TMultilanguage : public QObject {
    Q_OBJECT
public:
    explicit TMultilanguage(QWidget* form);

    bool ShowLanguageMenu = false;
    bool AutoGenIniFile = false;  // harvesting texts is a development aid; not done here

    bool Active() const { return m_active; }
    // Activation: builds the language menu when asked for, then translates the form.
    void setActive(bool active);
    // Translates the owning form from the current language.
    void UpdateLanguage();
    // The section of a form: its class name without the first letter.
    static QString SectionOf(const QWidget* form);

Q_SIGNALS:
    // The user picked another language in this form's language menu.
    void languageChanged();

private:
    void buildLanguageMenu(QMenuBar* bar);
    void chooseLanguage(const QString& name);

    QWidget* m_form;
    bool m_active = false;
    QPointer<QMenu> m_languageMenu;
};
