#pragma once
// TSelectorEdit: the edit of a selector frame; its text is a key and further parts joined by
// " - " ("C001 - Huada Trading"). The selector frames raise its events while they look up,
// filter and set the value.
#include <QLineEdit>
#include <QList>
#include <QVariant>

// Out of editing the box shows the beginning of a long text (a code comes first): a value set by
// the program shows from its start, and so does the box when the focus leaves it.
void KeepStartVisible(QLineEdit* edit);

class TSelectorEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TSelectorEdit(QWidget* parent = nullptr);

    // The first " - " part of the text, trimmed; a text without " - " is its own key.
    QString KeyText() const;

Q_SIGNALS:
    // A value was set.
    void OnSetValue();
    // Before the drop-down list filters (locates) its rows: the handler may change the key
    // fields, their values, the match types and the logic codes of the conditions.
    void OnPrepareFilter(QString& keyFields, QVariant& keyValues, QList<int>& matchTypes, QList<int>& logic);
    void OnPrepareLocate(QString& keyFields, QVariant& keyValues, QList<int>& matchTypes, QList<int>& logic);
};
