/*
 * Builds three identical key boxes. Each box has a column combo with an empty first entry and an
 * ascending/descending pair, and the choice becomes a list of SortKey entries. Combo index i above
 * 0 stands for grid column firstCol + i - 1. ChooseSortKeys reports success only when OK is
 * pressed with a first key chosen.
 */
#include "vouchers/sort_dialog.h"

#include "core/help_topics.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmSort::TfrmSort(const QStringList& captions, int firstCol, QWidget* parent, int helpContext)
    : TBaseModalForm(parent), m_firstCol(firstCol)
{
    setWindowTitle(QStringLiteral("排序"));
    // A help context of 0 falls back to the delivery note's section.
    setProperty("helpContext", helpContext != 0 ? helpContext : help_context::DeliveryNote);
    const QString titles[kKeys] = {QStringLiteral("主要关键字"), QStringLiteral("次要关键字"), QStringLiteral("第三关键字")};
    auto* column = new QVBoxLayout(clientArea());
    for (int k = 0; k < kKeys; ++k) {
        const QString n = QString::number(k + 1);
        m_keyBoxes[k] = new QGroupBox(titles[k], clientArea());
        m_keyBoxes[k]->setObjectName(QStringLiteral("gbKey") + n);
        m_keyCombos[k] = new QComboBox(m_keyBoxes[k]);
        m_keyCombos[k]->setObjectName(QStringLiteral("cboKey") + n);
        // The empty item at index 0 means no key, which shifts every caption to index + 1.
        m_keyCombos[k]->addItem(QString());
        m_keyCombos[k]->addItems(captions);
        m_keyCombos[k]->setMinimumContentsLength(14);
        m_keyCombos[k]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_ascendingRadios[k] = new QRadioButton(QStringLiteral("升序(&A)"), m_keyBoxes[k]);
        m_ascendingRadios[k]->setObjectName(QStringLiteral("rbAsc") + n);
        // Ascending starts checked. Both radios share the key's box, so checking one unchecks the
        // other.
        m_ascendingRadios[k]->setChecked(true);
        m_descendingRadios[k] = new QRadioButton(QStringLiteral("降序(&D)"), m_keyBoxes[k]);
        m_descendingRadios[k]->setObjectName(QStringLiteral("rbDesc") + n);
        auto* row = new QHBoxLayout(m_keyBoxes[k]);
        row->addWidget(m_keyCombos[k], 1);
        row->addWidget(m_ascendingRadios[k]);
        row->addWidget(m_descendingRadios[k]);
        column->addWidget(m_keyBoxes[k]);
    }
    column->addStretch(1);
    resize(sizeHint().expandedTo(QSize(480, 0)));
    FormCreate();
}

QList<SortKey> TfrmSort::keys() const
{
    QList<SortKey> result;
    // Without a first key the result is empty, even when the second or third key is set.
    if (m_keyCombos[0]->currentIndex() <= 0)
        return result;
    for (int k = 0; k < kKeys; ++k) {
        const int index = m_keyCombos[k]->currentIndex();
        // A blank later key is skipped, so keys 1 and 3 give two entries. For example, firstCol 2
        // and index 3 give column 4.
        if (index <= 0)
            continue;
        result.append(SortKey{m_firstCol + index - 1, m_descendingRadios[k]->isChecked()});
    }
    return result;
}

bool ChooseSortKeys(const QStringList& captions, int firstCol, QList<SortKey>* keys, QWidget* parent)
{
    TfrmSort dialog(captions, firstCol, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QList<SortKey> chosen = dialog.keys();
    if (chosen.isEmpty())
        return false;
    if (keys)
        *keys = chosen;
    return true;
}
