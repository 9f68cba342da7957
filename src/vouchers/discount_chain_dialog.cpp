#include "vouchers/discount_chain_dialog.h"

#include "core/number_text.h"
#include "core/texts.h"
#include "shell/imp_stringgrid.h"

#include <QBoxLayout>
#include <QLineEdit>

namespace drchain {

QStringList Split(const QString& chain)
{
    QStringList parts = chain.split(u'%');
    parts.removeLast();  // the text after the last "%" (all of it when there is none)
    QStringList entries;
    for (const QString& part : parts) {
        if (entries.size() == kSteps)
            break;
        entries.append(part.trimmed());
    }
    return entries;
}

namespace {
double entryValue(const QString& entry)
{
    bool ok = false;
    const double v = ParseNumberLenient(entry, &ok);
    return ok ? v : 0.0;
}
}  // namespace

QString Join(const QStringList& entries, const QString& prefix)
{
    QString chain = prefix;
    for (const QString& entry : entries)
        if (entryValue(entry) != 0.0)
            chain += QString(QStringLiteral(" ") + entry.trimmed() + QStringLiteral("%"));
    return chain;
}

double Rate(const QStringList& entries)
{
    double r = 1.0;
    for (const QString& entry : entries)
        r = (entryValue(entry) + 100.0) * r / 100.0;
    return r * 100.0;
}

}  // namespace drchain

TFrmDRInput::TFrmDRInput(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("折上折(如：9折 8折输入-10 -20)"));
    sgDR = new TImpStringgrid(m_clientPanel);
    sgDR->setObjectName(QStringLiteral("sgDR"));
    sgDR->setColCount(drchain::kSteps);
    sgDR->setRowCount(2);
    sgDR->setFixedCols(0);
    sgDR->SGColumnCommaTextIdent = QStringLiteral("drcolumn");
    QStringList captions = ParseCommaText(TextByKey(QStringLiteral("drcolumn")));
    if (captions.size() != drchain::kSteps) {
        captions.clear();
        for (int i = 1; i <= drchain::kSteps; ++i)
            captions.append(QStringLiteral("折扣%1").arg(i));
    }
    sgDR->InitGrid(captions, {}, {});
    for (int col = 0; col < drchain::kSteps; ++col) {
        sgDR->column(col).Alignment = Qt::AlignRight;
        sgDR->columnChanged(col);
        sgDR->setColWidth(col, 60);
    }
    sgDR->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sgDR->setCurrentCell(0, 1);

    auto* column = new QVBoxLayout(m_clientPanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sgDR);
    resize(660, 150);
    FormCreate();
}

QStringList TFrmDRInput::entries() const
{
    QStringList list;
    for (int col = 0; col < drchain::kSteps; ++col)
        list.append(sgDR->cell(col, 1));
    return list;
}

QString TFrmDRInput::DRS() const
{
    return drchain::Join(entries());
}

void TFrmDRInput::setDRS(const QString& chain)
{
    if (chain.isEmpty())
        return;
    const QStringList parts = drchain::Split(chain);
    for (int col = 0; col < parts.size(); ++col)
        sgDR->setCell(col, 1, parts.at(col));
}

double TFrmDRInput::GetDR() const
{
    return drchain::Rate(entries());
}

void TFrmDRInput::commitEditor()
{
    if (QLineEdit* editor = sgDR->inplaceEditor())
        sgDR->setCell(sgDR->currentCol(), sgDR->currentRow(), editor->text());
}

void TFrmDRInput::accept()
{
    commitEditor();
    TBaseModalInputForm::accept();
}

bool InputDiscountChain(QString* chain, double* rate, QWidget* parent)
{
    TFrmDRInput dialog(parent);
    if (chain)
        dialog.setDRS(*chain);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (chain)
        *chain = dialog.DRS();
    if (rate)
        *rate = dialog.GetDR();
    return true;
}
