#include "vouchers/quantity_list_dialog.h"

#include "core/texts.h"
#include "shell/imp_stringgrid.h"
#include "shell/ui_dialogs.h"
#include "vouchers/voucher_quantity.h"

#include <QApplication>
#include <QBoxLayout>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

TfrmQtyListInput::TfrmQtyListInput(QWidget* parent) : TBaseModalForm(parent)
{
    setWindowTitle(QStringLiteral("数量录入"));
    sgUOMTrans = new TImpStringgrid(clientArea());
    sgUOMTrans->setObjectName(QStringLiteral("sgUOMTrans"));
    sgUOMTrans->setColCount(qtylist::ColumnCount);
    sgUOMTrans->setRowCount(2);
    sgUOMTrans->SGColumnCommaTextIdent = QStringLiteral("QtyListInput");
    QStringList captions = ParseCommaText(TextByKey(QStringLiteral("QtyListInput")));
    if (captions.size() < qtylist::ColumnCount)
        captions = {QStringLiteral("ID"), QStringLiteral("数量"), QStringLiteral("单位"), QStringLiteral("换算率"),
                    QStringLiteral("主单位")};
    sgUOMTrans->InitGrid(captions, {},
                         {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft});
    for (int col : {qtylist::ColID, qtylist::ColUnit, qtylist::ColMain}) {
        sgUOMTrans->column(col).ReadOnly = true;
        sgUOMTrans->columnChanged(col);
    }
    sgUOMTrans->setColWidth(qtylist::ColID, 30);
    sgUOMTrans->setColWidth(qtylist::ColMain, 50);
    sgUOMTrans->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The in-place editor is created by the grid on demand; its keys are filtered as it appears.
    sgUOMTrans->installEventFilter(this);
    sgUOMTrans->viewport()->installEventFilter(this);

    auto* column = new QVBoxLayout(clientArea());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(sgUOMTrans);
    resize(480, 240);
    FormCreate();
}

bool TfrmQtyListInput::LoadItem(TDM& dm, const QString& partNumber)
{
    QString message;
    switch (qtylist::Load(dm, partNumber, *sgUOMTrans, &message)) {
    case qtylist::LoadStatus::Loaded:
        sgUOMTrans->setCurrentCell(qtylist::ColQuantity, 1);
        return true;
    case qtylist::LoadStatus::UnknownItem:
        return false;
    case qtylist::LoadStatus::NoChain:
    case qtylist::LoadStatus::Error:
        ui::Message(MessageKind::Information, InformationTitle(), message, this);
        return false;
    }
    return false;
}

bool TfrmQtyListInput::numericKey(QKeyEvent* key) const
{
    const int k = key->key();
    if (k == Qt::Key_Backspace || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Delete || k == Qt::Key_Left
        || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Tab || k == Qt::Key_Backtab
        || k == Qt::Key_Home || k == Qt::Key_End || k == Qt::Key_Escape || (key->modifiers() & Qt::ControlModifier)
        || key->text().isEmpty())
        return true;
    const QString text = key->text();
    return text.size() == 1
           && (QStringLiteral("+-0123456789Ee").contains(text.at(0)) || text.at(0) == QLocale().decimalPoint().at(0)
               || text.at(0) == u'.');
}

bool TfrmQtyListInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sgUOMTrans->viewport() && event->type() == QEvent::ChildPolished) {
        // (Polished, not added: only then is the child a complete line edit.)
        if (auto* editor = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(event)->child())) {
            editor->removeEventFilter(this);
            editor->installEventFilter(this);
        }
    }
    if (event->type() == QEvent::KeyPress && (watched == sgUOMTrans || qobject_cast<QLineEdit*>(watched))) {
        const int col = sgUOMTrans->currentCol();
        if ((col == qtylist::ColQuantity || col == qtylist::ColRate) && !numericKey(static_cast<QKeyEvent*>(event))) {
            QApplication::beep();
            return true;
        }
    }
    return TBaseModalForm::eventFilter(watched, event);
}

void TfrmQtyListInput::accept()
{
    // A cell still being edited counts as entered.
    if (QLineEdit* editor = sgUOMTrans->inplaceEditor()) {
        const int col = sgUOMTrans->currentCol();
        const int row = sgUOMTrans->currentRow();
        sgUOMTrans->setCell(col, row, editor->text());
    }
    const qtylist::Result result = qtylist::Accept(*sgUOMTrans);
    if (!result.ok) {
        if (result.focusCol >= 0 && result.focusRow >= 0)
            sgUOMTrans->setCurrentCell(result.focusCol, result.focusRow);
        ui::Message(MessageKind::Information, InformationTitle(), result.message, this);
        return;
    }
    m_total = result.total;
    m_description = result.description;
    TBaseModalForm::accept();
}

bool InputQtyByUnits(TDM& dm, const QString& partNumber, double* quantity, QString* description, QWidget* parent)
{
    TfrmQtyListInput dialog(parent);
    if (!dialog.LoadItem(dm, partNumber))
        return false;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (quantity)
        *quantity = dialog.total();
    if (description)
        *description = dialog.description();
    return true;
}
