#include "vouchers/sort_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmSort::TfrmSort(const QStringList& captions, int firstCol, QWidget* parent)
    : TBaseModalForm(parent), m_firstCol(firstCol)
{
    setWindowTitle(QStringLiteral("排序"));
    const QString titles[kKeys] = {QStringLiteral("主要关键字"), QStringLiteral("次要关键字"), QStringLiteral("第三关键字")};
    auto* column = new QVBoxLayout(clientArea());
    for (int k = 0; k < kKeys; ++k) {
        const QString n = QString::number(k + 1);
        gbKey[k] = new QGroupBox(titles[k], clientArea());
        gbKey[k]->setObjectName(QStringLiteral("gbKey") + n);
        cboKey[k] = new QComboBox(gbKey[k]);
        cboKey[k]->setObjectName(QStringLiteral("cboKey") + n);
        cboKey[k]->addItem(QString());
        cboKey[k]->addItems(captions);
        cboKey[k]->setMinimumContentsLength(14);
        cboKey[k]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        rbAsc[k] = new QRadioButton(QStringLiteral("升序(&A)"), gbKey[k]);
        rbAsc[k]->setObjectName(QStringLiteral("rbAsc") + n);
        rbAsc[k]->setChecked(true);
        rbDesc[k] = new QRadioButton(QStringLiteral("降序(&D)"), gbKey[k]);
        rbDesc[k]->setObjectName(QStringLiteral("rbDesc") + n);
        auto* row = new QHBoxLayout(gbKey[k]);
        row->addWidget(cboKey[k], 1);
        row->addWidget(rbAsc[k]);
        row->addWidget(rbDesc[k]);
        column->addWidget(gbKey[k]);
    }
    column->addStretch(1);
    resize(sizeHint().expandedTo(QSize(480, 0)));
    FormCreate();
}

QList<SortKey> TfrmSort::keys() const
{
    QList<SortKey> result;
    if (cboKey[0]->currentIndex() <= 0)
        return result;
    for (int k = 0; k < kKeys; ++k) {
        const int index = cboKey[k]->currentIndex();
        if (index <= 0)
            continue;
        result.append(SortKey{m_firstCol + index - 1, rbDesc[k]->isChecked()});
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
