#pragma once
// TfrmAttachment_Voucher: the files of one delivery note in a dialog. OK stores the files added
// (each its own statement; the failures are listed together), Cancel leaves them unstored; files
// deleted in it are gone either way.
#include "shell/base_form.h"

class TFrameAttachs;

class TfrmAttachment_Voucher : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TfrmAttachment_Voucher(QWidget* parent = nullptr);
    // Loads the files of note `voucherNo` of kind `kind`.
    void load(int kind, const QString& voucherNo);
    TFrameAttachs* frame() const { return FrameAttachs1; }
    void accept() override;

private:
    TFrameAttachs* FrameAttachs1;
};

// The note window's and the note list's attachment command: the dialog for the note, then the
// caption "attach" with the number of files listed when it closed.
QString RunVoucherAttachments(QWidget* parent, int kind, const QString& voucherNo);
