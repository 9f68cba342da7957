#pragma once
// TKeyComboBox: a combo box whose items are a key, " - " and a text ("010 - Steel"); owners
// read and set the selection by key.
#include <QComboBox>

class TKeyComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TKeyComboBox(QWidget* parent = nullptr);

    // The text up to the first " - ", trimmed; empty when the text holds no " - ".
    QString KeyText() const;
    // Clears the selection, then selects the first item equal to `key`, else the first that
    // begins with the trimmed key, else the first that contains it; a blank key selects nothing.
    void setKeyText(const QString& key);
};
