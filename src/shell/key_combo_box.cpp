/*
 * Reads and sets a combo box's selection by the key that comes before " - " in its item texts.
 */
#include "shell/key_combo_box.h"

TKeyComboBox::TKeyComboBox(QWidget* parent) : QComboBox(parent) {}

QString TKeyComboBox::KeyText() const
{
    const QString text = currentText();
    const qsizetype separator = text.indexOf(QStringLiteral(" - "));
    if (separator < 0)
        return QString();
    return text.left(separator).trimmed();
}

void TKeyComboBox::setKeyText(const QString& key)
{
    // Clearing first means a key without a match leaves no item selected.
    setCurrentIndex(-1);
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return;
    // The exact pass compares the untrimmed key, while the later passes use the trimmed one: for "
    // 010 ", an item starting with "010" is chosen unless one equals " 010 ".
    for (int i = 0; i < count(); ++i) {
        if (itemText(i) == key) {
            setCurrentIndex(i);
            return;
        }
    }
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(trimmed)) {
            setCurrentIndex(i);
            return;
        }
    }
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).contains(trimmed)) {
            setCurrentIndex(i);
            return;
        }
    }
}
