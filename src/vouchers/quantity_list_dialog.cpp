/*
 * Lets the user enter an item's quantity in several units at once and returns it in the main unit.
 * qtylist::Load fills the grid and qtylist::Accept reads it back. The dialog adds key filtering,
 * the hand-over of a cell still being edited, and the messages. An event filter follows the grid's
 * in-place editors as they are created and limits keys in the quantity and rate columns to number
 * characters. InputQtyByUnits runs LoadItem, then exec, and then hands out total and description.
 */
#include "vouchers/quantity_list_dialog.h"

#include "core/help_topics.h"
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
    setProperty("helpContext", help_context::DeliveryNote);
    m_unitGrid = new TImpStringgrid(clientArea());
    m_unitGrid->setObjectName(QStringLiteral("sgUOMTrans"));
    m_unitGrid->setColCount(qtylist::ColumnCount);
    m_unitGrid->setRowCount(2);
    m_unitGrid->SGColumnCommaTextIdent = QStringLiteral("QtyListInput");
    // When the texts under key QtyListInput give fewer captions than there are columns, the
    // built-in five are used instead, so no column is left untitled.
    QStringList captions = ParseCommaText(TextByKey(QStringLiteral("QtyListInput")));
    if (captions.size() < qtylist::ColumnCount)
        captions = {QStringLiteral("ID"), QStringLiteral("数量"), QStringLiteral("单位"), QStringLiteral("换算率"),
                    QStringLiteral("主单位")};
    m_unitGrid->InitGrid(captions, {},
                         {Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight, Qt::AlignLeft});
    // ID, unit and main unit become read-only, so only the quantity and rate columns can be
    // edited.
    for (int col : {qtylist::ColID, qtylist::ColUnit, qtylist::ColMain}) {
        m_unitGrid->column(col).ReadOnly = true;
        m_unitGrid->columnChanged(col);
    }
    m_unitGrid->setColWidth(qtylist::ColID, 30);
    m_unitGrid->setColWidth(qtylist::ColMain, 50);
    // Any trigger opens the editor, including a plain key press, so typing into a quantity cell
    // starts editing at once.
    m_unitGrid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The in-place editor is created by the grid on demand; its keys are filtered as it appears.
    m_unitGrid->installEventFilter(this);
    // The viewport is watched for ChildPolished, which is where a newly created editor gets the
    // key filter.
    m_unitGrid->viewport()->installEventFilter(this);

    auto* column = new QVBoxLayout(clientArea());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_unitGrid);
    resize(480, 240);
    FormCreate();
}

bool TfrmQtyListInput::LoadItem(TDM& dm, const QString& partNumber)
{
    QString message;
    // Loaded puts the cursor on the quantity cell of row 1. UnknownItem fails silently. NoChain
    // and Error show the reason Load wrote into message.
    switch (qtylist::Load(dm, partNumber, *m_unitGrid, &message)) {
    case qtylist::LoadStatus::Loaded:
        m_unitGrid->setCurrentCell(qtylist::ColQuantity, 1);
        return true;
    case qtylist::LoadStatus::UnknownItem:
        return false;
    case qtylist::LoadStatus::NoChain:
    case qtylist::LoadStatus::Error:
        ui::Message(MessageKind::Information, InformationTitle(), message, this);
        return false;
    }
    // Reached only for a status value outside the enum.
    return false;
}

// True for keys that always pass: editing and navigation keys, Tab, Escape, any Control chord and
// keys without text. Also true for a single number character: a digit, a sign, E or e, the
// locale's decimal point, or '.'. For example "a" is refused, and "," passes only where the
// locale's decimal point is a comma.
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
    if (watched == m_unitGrid->viewport() && event->type() == QEvent::ChildPolished) {
        // (Polished, not added: only then is the child a complete line edit.)
        if (auto* editor = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(event)->child())) {
            editor->removeEventFilter(this);
            editor->installEventFilter(this);
        }
    }
    // Keys are checked on the grid and on every line edit this filter watches. The column is the
    // grid's current one, so the rule follows the cell being edited.
    if (event->type() == QEvent::KeyPress && (watched == m_unitGrid || qobject_cast<QLineEdit*>(watched))) {
        const int col = m_unitGrid->currentCol();
        if ((col == qtylist::ColQuantity || col == qtylist::ColRate) && !numericKey(static_cast<QKeyEvent*>(event))) {
            // A refused key beeps and is consumed, so neither the grid nor the editor sees it.
            QApplication::beep();
            return true;
        }
    }
    return TBaseModalForm::eventFilter(watched, event);
}

void TfrmQtyListInput::accept()
{
    // A cell still being edited counts as entered.
    if (QLineEdit* editor = m_unitGrid->inplaceEditor()) {
        // Without this, Accept would read the text from before the edit.
        const int col = m_unitGrid->currentCol();
        const int row = m_unitGrid->currentRow();
        m_unitGrid->setCell(col, row, editor->text());
    }
    const qtylist::Result result = qtylist::Accept(*m_unitGrid);
    if (!result.ok) {
        // Accept may name the cell at fault, and the cursor moves there before the message;
        // negative indexes mean no cell.
        if (result.focusCol >= 0 && result.focusRow >= 0)
            m_unitGrid->setCurrentCell(result.focusCol, result.focusRow);
        ui::Message(MessageKind::Information, InformationTitle(), result.message, this);
        return;
    }
    // Stored only on success; after a failed OK the dialog stays open and the earlier values are
    // unchanged.
    m_total = result.total;
    m_description = result.description;
    TBaseModalForm::accept();
}

bool InputQtyByUnits(TDM& dm, const QString& partNumber, double* quantity, QString* description, QWidget* parent)
{
    TfrmQtyListInput dialog(parent);
    // When there is nothing to enter, no dialog is shown.
    if (!dialog.LoadItem(dm, partNumber))
        return false;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Either output pointer may be null to skip that value.
    if (quantity)
        *quantity = dialog.total();
    if (description)
        *description = dialog.description();
    return true;
}
