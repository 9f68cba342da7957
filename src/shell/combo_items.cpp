#include "shell/combo_items.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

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

void FollowTextAsTyped(QComboBox* box, std::function<void(const QString&)> search)
{
    auto* pause = new QTimer(box);
    pause->setSingleShot(true);
    pause->setInterval(kSearchPauseMs);
    const auto run = [box, search] { search(box->currentText()); };
    QObject::connect(pause, &QTimer::timeout, box, run);
    QObject::connect(box, &QComboBox::editTextChanged, box, [box, pause, search](const QString& text) {
        // A key typed marks the line as modified; the program's texts and the list's do not.
        if (box->lineEdit() && box->lineEdit()->isModified()) {
            pause->start();
            return;
        }
        pause->stop();
        search(text);
    });
    if (QLineEdit* line = box->lineEdit())
        QObject::connect(line, &QLineEdit::editingFinished, box, [pause, run] {
            if (pause->isActive()) {
                pause->stop();
                run();
            }
        });
}
