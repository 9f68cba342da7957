#include "attachments_ui/attachment_voucher_dialog.h"

#include "attachments_ui/frame_attachs.h"
#include "core/help_topics.h"
#include "core/texts.h"

#include <QBoxLayout>
#include <QPushButton>

TfrmAttachment_Voucher::TfrmAttachment_Voucher(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("单据附件"));
    setProperty("helpContext", help_context::NoteAttachments);
    FrameAttachs1 = new TFrameAttachs(m_clientPanel);
    FrameAttachs1->setButtonsAtRight(true);
    auto* layout = new QVBoxLayout(m_clientPanel);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(FrameAttachs1);
    resize(560, 360);
    FormCreate();
}

void TfrmAttachment_Voucher::load(int kind, const QString& voucherNo)
{
    FrameAttachs1->GetAttachmentList(VoucherAttachments(kind, voucherNo));
}

void TfrmAttachment_Voucher::accept()
{
    // The files that could be stored are stored; the failures were shown together. The dialog
    // closes either way: the list shows what is stored when it is opened again.
    FrameAttachs1->SaveAttachmentList();
    TBaseModalInputForm::accept();
}

QString RunVoucherAttachments(QWidget* parent, int kind, const QString& voucherNo)
{
    TfrmAttachment_Voucher dialog(parent);
    dialog.load(kind, voucherNo.trimmed());
    dialog.exec();
    return FormatText(TextByKey(QStringLiteral("attach")), {QString::number(dialog.frame()->count())});
}
