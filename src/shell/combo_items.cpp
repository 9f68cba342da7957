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
    // A box no longer shown (its window closed meanwhile) searches no more.
    const auto run = [box, search] {
        if (box->isVisible())
            search(box->currentText());
    };
    QObject::connect(pause, &QTimer::timeout, box, run);
    // While the operator works in the box (typing, or the box completing a typed start from its
    // history) the search waits for a pause; a text the program sets searches at once.
    QObject::connect(box, &QComboBox::editTextChanged, box, [box, pause, search](const QString& text) {
        if (box->lineEdit() && box->lineEdit()->hasFocus()) {
            pause->start();
            return;
        }
        pause->stop();
        search(text);
    });
    // An entry chosen from the list is meant at once (its text may have arrived as if typed).
    QObject::connect(box, &QComboBox::textActivated, box, [pause, run] {
        if (pause->isActive()) {
            pause->stop();
            run();
        }
    });
    if (QLineEdit* line = box->lineEdit())
        QObject::connect(line, &QLineEdit::editingFinished, box, [box, pause, run] {
            // Return, or the focus moving on within the window: a waiting search runs now. A
            // window losing the focus or closing leaves it to the pause (which then finds the
            // box hidden when the window has closed).
            if (pause->isActive() && box->window()->isActiveWindow()) {
                pause->stop();
                run();
            }
        });
}
