/*
 * Shows the invoice types from the database in a modal list, with buttons to add, rename and
 * delete a type; a double click on a row accepts the dialog. Each edit asks for a name or a
 * confirmation and calls the matching database helper. A failure shows the helper's error as a
 * warning and changes nothing. A success sets m_changed and reloads the list, keeping the selected
 * type when it still exists.
 */
#include "vouchers/invoice_type_dialog.h"

#include "core/data_module.h"
#include "core/texts.h"
#include "shell/ui_dialogs.h"
#include "vouchers/voucher_invoice.h"

#include <QBoxLayout>
#include <QListWidget>
#include <QPushButton>

TFrmGetInvoiceType::TFrmGetInvoiceType(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("请选择发票类型"));
    DBGrid1 = new QListWidget(m_clientPanel);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    auto make = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, m_clientPanel);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    BtnNew = make("BtnNew", QStringLiteral("增加"));
    BtnEdit = make("BtnEdit", QStringLiteral("修改"));
    BtnDelete = make("BtnDelete", QStringLiteral("删除"));
    auto* row = new QHBoxLayout(m_clientPanel);
    row->addWidget(DBGrid1, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BtnNew, BtnEdit, BtnDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    row->addLayout(buttons);
    connect(BtnNew, &QPushButton::clicked, this, &TFrmGetInvoiceType::addType);
    connect(BtnEdit, &QPushButton::clicked, this, &TFrmGetInvoiceType::modifyType);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmGetInvoiceType::deleteType);
    connect(DBGrid1, &QListWidget::itemDoubleClicked, this, &TFrmGetInvoiceType::accept);
    resize(380, 300);
    reload();
    FormCreate();
}

QString TFrmGetInvoiceType::pickedType() const
{
    // Trimmed text of the current row, or empty when no row is current; modifyType and deleteType
    // then do nothing.
    return DBGrid1->currentItem() ? DBGrid1->currentItem()->text().trimmed() : QString();
}

void TFrmGetInvoiceType::reload()
{
    // The current text is read before clear() so the same type can be selected again after the
    // list is refilled; a type that is no longer listed leaves no row selected.
    const QString current = pickedType();
    DBGrid1->clear();
    if (TDM* dm = DM())
        DBGrid1->addItems(InvoiceTypes(*dm));
    const auto found = DBGrid1->findItems(current, Qt::MatchExactly);
    if (!found.isEmpty())
        DBGrid1->setCurrentItem(found.first());
}

void TFrmGetInvoiceType::addType()
{
    const QString caption = windowTitle();
    QString name;
    // A cancelled box or a blank name returns without touching the database.
    if (!InputQueryBox(caption, FormatText(TextByKey(QStringLiteral("plseinput")), {caption}), &name) || name.trimmed().isEmpty())
        return;
    QString error;
    if (!AddInvoiceType(*DM(), name, &error)) {
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return;
    }
    m_changed = true;
    reload();
    // reload() only restores the previous selection, so the new type is looked up by its trimmed
    // name and made current.
    const auto found = DBGrid1->findItems(name.trimmed(), Qt::MatchExactly);
    if (!found.isEmpty())
        DBGrid1->setCurrentItem(found.first());
}

void TFrmGetInvoiceType::modifyType()
{
    const QString old = pickedType();
    if (old.isEmpty())
        return;
    const QString caption = windowTitle();
    QString name = old;
    // A name that trims to the old one is skipped as well, e.g. "Type " edited to "Type".
    if (!InputQueryBox(caption, FormatText(TextByKey(QStringLiteral("plseinput")), {caption}), &name) || name.trimmed().isEmpty()
        || name.trimmed() == old)
        return;
    QString error;
    if (!RenameInvoiceType(*DM(), old, name, &error)) {
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return;
    }
    m_changed = true;
    // Renaming the current row first lets reload(), which remembers the current text, select the
    // renamed type.
    DBGrid1->currentItem()->setText(name.trimmed());
    reload();
}

void TFrmGetInvoiceType::deleteType()
{
    const QString name = pickedType();
    // A delete is confirmed with the type's name before the database is called.
    if (name.isEmpty()
        || !ui::Message(MessageKind::Question, InformationTitle(), FormatText(TextByKey(QStringLiteral("invoicetypedelete")), {name}), this))
        return;
    QString error;
    if (!DeleteInvoiceType(*DM(), name, &error)) {
        ui::Message(MessageKind::Warning, InformationTitle(), error, this);
        return;
    }
    m_changed = true;
    reload();
}
