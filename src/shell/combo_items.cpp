#include "shell/combo_items.h"

#include <QComboBox>
#include <QSignalBlocker>

bool KeepTextInHistory(QComboBox* box)
{
    const QString text = box->currentText().trimmed();
    if (text.isEmpty() || box->findText(text) >= 0)
        return false;
    const QSignalBlocker block(box);
    box->insertItem(0, text);
    box->setCurrentIndex(0);
    return true;
}

QStringList ComboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}
