/*
 * The discount-chain dialog and the rules behind it. Split turns a chain text into trimmed
 * entries, Join writes entries back as a chain text without the zero or unreadable ones, and Rate
 * multiplies the steps into one rate in per cent. The dialog keeps the entries in row 1 of a
 * ten-column grid. InputDiscountChain fills that row with setDRS before exec and reads it back
 * with DRS and GetDR after OK; accept first commits any cell still being edited, so the last typed
 * step is included.
 */
#include "vouchers/discount_chain_dialog.h"

#include "core/help_topics.h"
#include "core/number_text.h"
#include "core/texts.h"
#include "shell/imp_stringgrid.h"

#include <QBoxLayout>
#include <QLineEdit>

namespace drchain {

QStringList Split(const QString& chain)
{
    QStringList parts = chain.split(u'%');
    // For "-10% -20%" the split gives "-10", " -20" and an empty last part, and removing that part
    // leaves two entries. For "abc" without any "%" the one part is removed and no entries remain.
    parts.removeLast();  // the text after the last "%" (all of it when there is none)
    QStringList entries;
    for (const QString& part : parts) {
        // Parts beyond the tenth are dropped, so a longer chain is cut to kSteps entries.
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
    // An entry that does not parse counts as 0, so Join leaves it out and Rate treats it as no
    // change.
    return ok ? v : 0.0;
}
}  // namespace

QString Join(const QStringList& entries, const QString& prefix)
{
    QString chain = prefix;
    // Each kept entry is written with a leading space, so ["-10", "", "x", "-20"] with no prefix
    // gives " -10% -20%".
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
    setProperty("helpContext", help_context::DiscountChain);
    m_stepGrid = new TImpStringgrid(m_clientPanel);
    m_stepGrid->setObjectName(QStringLiteral("sgDR"));
    m_stepGrid->setColCount(drchain::kSteps);
    m_stepGrid->setRowCount(2);
    m_stepGrid->setFixedCols(0);
    m_stepGrid->SGColumnCommaTextIdent = QStringLiteral("drcolumn");
    // The captions come from the text table under "drcolumn"; unless that yields exactly kSteps
    // captions, numbered default captions are used instead.
    QStringList captions = ParseCommaText(TextByKey(QStringLiteral("drcolumn")));
    if (captions.size() != drchain::kSteps) {
        captions.clear();
        for (int i = 1; i <= drchain::kSteps; ++i)
            captions.append(QStringLiteral("折扣%1").arg(i));
    }
    m_stepGrid->InitGrid(captions, {}, {});
    for (int col = 0; col < drchain::kSteps; ++col) {
        m_stepGrid->column(col).Alignment = Qt::AlignRight;
        m_stepGrid->columnChanged(col);
        m_stepGrid->setColWidth(col, 60);
    }
    m_stepGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_stepGrid->setCurrentCell(0, 1);

    auto* column = new QVBoxLayout(m_clientPanel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stepGrid);
    resize(660, 150);
    FormCreate();
}

QStringList TFrmDRInput::entries() const
{
    QStringList list;
    for (int col = 0; col < drchain::kSteps; ++col)
        list.append(m_stepGrid->cell(col, 1));
    return list;
}

QString TFrmDRInput::DRS() const
{
    return drchain::Join(entries());
}

void TFrmDRInput::setDRS(const QString& chain)
{
    // An empty chain leaves every cell as it is.
    if (chain.isEmpty())
        return;
    const QStringList parts = drchain::Split(chain);
    // Only as many cells as there are parts are written; the cells after them keep their text.
    for (int col = 0; col < parts.size(); ++col)
        m_stepGrid->setCell(col, 1, parts.at(col));
}

double TFrmDRInput::GetDR() const
{
    return drchain::Rate(entries());
}

void TFrmDRInput::commitEditor()
{
    // Text typed into the in-place editor has not reached the cell yet; without this, the step
    // being typed when OK is pressed would be missing from DRS and GetDR.
    if (QLineEdit* editor = m_stepGrid->inplaceEditor())
        m_stepGrid->setCell(m_stepGrid->currentCol(), m_stepGrid->currentRow(), editor->text());
}

void TFrmDRInput::accept()
{
    // The commit must come before the base accept, so the cells are complete when exec returns and
    // the caller reads them.
    commitEditor();
    TBaseModalInputForm::accept();
}

bool InputDiscountChain(QString* chain, double* rate, QWidget* parent)
{
    TFrmDRInput dialog(parent);
    if (chain)
        dialog.setDRS(*chain);
    // On cancel neither output is written; a null pointer skips its output on OK as well.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (chain)
        *chain = dialog.DRS();
    if (rate)
        *rate = dialog.GetDR();
    return true;
}
