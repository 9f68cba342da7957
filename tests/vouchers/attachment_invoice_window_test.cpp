// The attachments and the invoice of a delivery note, from the note window, as the operator works
// them: real windows offscreen, a real database, real files.
#include "attachments/attachment_store.h"
#include "attachments_ui/attachment_opening.h"
#include "attachments_ui/attachment_voucher_dialog.h"
#include "attachments_ui/frame_attachs.h"
#include "core/data_module.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/input_query.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"
#include "vouchers/delivery_note_window.h"
#include "vouchers/invoice_input_dialog.h"
#include "vouchers/value_pickers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Runs `act` on the next modal window once it is up; a dialog left open afterwards is cancelled.
void whenModal(std::function<void(QWidget*)> act)
{
    // The timer has no parent and deletes itself once it stops, so it keeps polling while the
    // caller sits in the modal loop.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The counter is shared so that every copy of the lambda sees the same count. At 10 ms a tick,
    // 500 empty polls give up after about five seconds, so a dialog that never opens does not hang
    // the test.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 500)
            return;
        // The timer is stopped before `act` runs, so a later tick cannot hand the same dialog to
        // `act` again.
        timer->stop();
        timer->deleteLater();
        if (!modal)
            return;
        // The QPointer turns null if `act` destroys the dialog, so the check afterwards does not
        // touch a deleted widget.
        QPointer<QWidget> guard(modal);
        act(modal);
        // A dialog left visible is rejected, so the caller's modal loop ends even when `act` only
        // checks things.
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

// The fixture shows a delivery note window on demo data, with the Administrator holding
// DraftSellingBill and Invoice, a fixed business date, and file opening recorded rather than
// performed.
class NoteAttachmentsAndInvoice : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // Demo data is loaded first so the window opens on a note that already exists.
        loadDemoData();
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        Options() = ProcessOptions{};
        ASSERT_TRUE(connectCompany());
        ui::SetTestMode(true);
        // The answers are reset so queued files, answers or recorded messages from earlier tests
        // do not carry over.
        ui::TestAnswers() = ui::Answers{};
        BusinessDate() = QDateTime(QDate(2026, 12, 13), QTime(10, 15, 0));
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("Administrator");
        CurrentUser().DraftSellingBill = true;
        CurrentUser().Invoice = true;
        // Files the program would open on the desktop are collected in `opened` instead. The
        // lambda captures `this`, so TearDown removes it.
        SetDesktopOpener([this](const QString& file) {
            opened << file;
            return true;
        });
        ASSERT_TRUE(work.isValid());
        window = std::make_unique<TFrmSale>(nullptr, CMD::cmdNONE);
        window->resize(1280, 720);
        window->show();
        // The test waits until the window is exposed so that checks on text width see laid-out
        // widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // `number` is the voucher number of the note shown. The tests key their database rows on
        // it, so it must not be empty.
        number = window->currentVoucherNo();
        ASSERT_FALSE(number.isEmpty());
    }
    void TearDown() override
    {
        // The window is destroyed first, while the data module and the opener are still installed.
        window.reset();
        SetDesktopOpener(nullptr);
        SetInputQueryAnswer(nullptr);
        ui::SetTestMode(false);
        SetDM(nullptr);
        Options() = ProcessOptions{};
        CurrentUser() = RecUSER{};
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = work.filePath(name);
        QFile f(path);
        // EXPECT is used rather than ASSERT because this helper returns a value; the path is
        // returned even if writing failed.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        // An unreadable file reads as this marker, which then appears in the failure message.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    QString scalar(const QString& sql) { return company.connection().scalar(sql); }
    // The count covers attachment rows of every voucher, not only this note.
    qint64 stored() { return scalar(QStringLiteral("select count(*) from attachments_voucher")).toLongLong(); }
    // The count is substituted into the language text, so the button caption can be compared for
    // any number of attachments.
    QString attachCaption(int n) const { return FormatText(TextByKey(QStringLiteral("attach")), {QString::number(n)}); }
    // Opens the note's attachment dialog from the window and runs `act` in it.
    void inAttachmentDialog(const std::function<void(TfrmAttachment_Voucher*)>& act)
    {
        // `ran` stays false if no dialog appears within the polling time.
        bool ran = false;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<TfrmAttachment_Voucher*>(modal);
            ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
            ran = true;
            act(dialog);
        });
        // The trigger blocks in the dialog's modal loop until the handler armed above closes it.
        window->Action_Attachment->trigger();
        EXPECT_TRUE(ran);
    }
    static QStringList captions(TFrameAttachs* frame)
    {
        QStringList names;
        for (int i = 0; i < frame->lvAttachments->count(); ++i)
            names << frame->lvAttachments->item(i)->text();
        return names;
    }

    std::unique_ptr<TFrmSale> window;
    QString number;
    QTemporaryDir work;
    // The paths handed to the desktop opener, in the order they were opened.
    QStringList opened;
};

TEST_F(NoteAttachmentsAndInvoice, AddedFilesAreStoredOnOkOnlyAndTheButtonCountsThem)
{
    // A non-ASCII name carries the store and the list through a Chinese file name.
    const QString a = writeFile(QStringLiteral("签收单.pdf"), "receipt");
    // The length is given explicitly so that the embedded zero byte and the bytes after it stay in
    // the content.
    const QString b = writeFile(QStringLiteral("photo.jpg"), QByteArray("\xff\xd8\xff\x00jpeg", 8));

    // Cancel after adding two: nothing stored, the button counts two until the note is loaded again.
    inAttachmentDialog([&](TfrmAttachment_Voucher* d) {
        // One answer holding two paths separated by a newline stands for a two-file selection in
        // the file dialog.
        ui::TestAnswers().files = {a + u'\n' + b};
        d->frame()->btnAtAdd->click();
        EXPECT_EQ(captions(d->frame()), (QStringList{QStringLiteral("签收单.pdf"), QStringLiteral("photo.jpg")}));
        EXPECT_TRUE(testenv::TextsCutShort(d).isEmpty()) << testenv::TextsCutShort(d).join(u' ').toStdString();
        d->reject();
    });
    // Cancel wrote nothing to the store.
    EXPECT_EQ(stored(), 0);
    // The caption still counts the two unsaved files until the note is loaded again.
    EXPECT_EQ(window->Action_Attachment->text(), attachCaption(2));
    // Reloading the note counts the stored attachments, which is zero.
    window->LoadVoucher(number);
    EXPECT_EQ(window->Action_Attachment->text(), attachCaption(0));

    // Empty list, OK: nothing written.
    inAttachmentDialog([](TfrmAttachment_Voucher* d) { d->m_okButton->click(); });
    // OK on an empty list writes nothing.
    EXPECT_EQ(stored(), 0);

    // Added, the second renamed to report.pdf in place, OK: stored under the list's names.
    inAttachmentDialog([&](TfrmAttachment_Voucher* d) {
        ui::TestAnswers().files = {a + u'\n' + b};
        d->frame()->btnAtAdd->click();
        QListWidget* list = d->frame()->lvAttachments;
        list->setCurrentRow(1);
        // Rename opens an in-place editor on the current row.
        d->frame()->btnAtRename->click();
        QLineEdit* editor = list->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("report.pdf"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The list takes the edited name when the editor closes (queued by the view).
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->item(1)->text() == QLatin1String("report.pdf"); }, 2000));
        EXPECT_TRUE(d->isVisible()) << "Enter in the editor is the editor's, not the dialog's OK";
        d->m_okButton->click();
    });
    // group_concat ordered by ID yields the stored names in the order they were added.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(FileName order by ID separator '|') from attachments_voucher "
                                    "where TableName='xsdhz' and VoucherNO=") + u'"' + number + u'"'),
              QStringLiteral("签收单.pdf|report.pdf"));
    // After OK the caption counts the two stored files.
    EXPECT_EQ(window->Action_Attachment->text(), attachCaption(2));

    // Reopened the way the note list opens it: a stored file saved back out equals the original.
    {
        // The dialog is built and loaded straight from the store, without going through the
        // window.
        TfrmAttachment_Voucher dialog;
        dialog.load(kDeliveryNote, number);
        ASSERT_EQ(captions(dialog.frame()), (QStringList{QStringLiteral("签收单.pdf"), QStringLiteral("report.pdf")}));
        // The target already exists with other content, which shows that Save as overwrites it.
        const QString target = writeFile(QStringLiteral("existing.jpg"), "old contents");
        ui::TestAnswers().files = {target};
        dialog.frame()->lvAttachments->item(1)->setSelected(true);
        dialog.frame()->btnAtSaveAs->click();
        // report.pdf was only renamed, so its bytes are still those of photo.jpg.
        EXPECT_EQ(readAll(target), readAll(b));
        // `proposedFiles` records the name offered in the save dialog: the name from the list.
        EXPECT_EQ(ui::TestAnswers().proposedFiles.value(0), QStringLiteral("report.pdf"));
    }
}

TEST_F(NoteAttachmentsAndInvoice, DeleteIsAtOnceRenameOfAStoredFileIsTheListsOnly)
{
    const QString a = writeFile(QStringLiteral("one.txt"), "one");
    QString error;
    // The same file is stored twice under two names, giving two rows before the dialog opens.
    ASSERT_TRUE(StoreAttachment(dm, VoucherAttachments(kDeliveryNote, number), a, QStringLiteral("one.txt"), &error));
    ASSERT_TRUE(StoreAttachment(dm, VoucherAttachments(kDeliveryNote, number), a, QStringLiteral("two.txt"), &error));

    // A stored file deleted, then Cancel: it stays deleted.
    inAttachmentDialog([](TfrmAttachment_Voucher* d) {
        d->frame()->lvAttachments->item(0)->setSelected(true);
        // Deleting a stored file takes effect in the store immediately.
        d->frame()->btnAtDelete->click();
        EXPECT_EQ(d->frame()->count(), 1);
        d->reject();
    });
    // Cancel does not bring the deleted row back, so one row remains.
    EXPECT_EQ(stored(), 1);

    // A stored file renamed: opened under the new name, stored under the old one.
    inAttachmentDialog([&](TfrmAttachment_Voucher* d) {
        QListWidgetItem* item = d->frame()->lvAttachments->item(0);
        item->setText(QStringLiteral("   "));  // an emptied name: the stored one comes back
        EXPECT_EQ(item->text(), QStringLiteral("two.txt"));
        item->setText(QStringLiteral("renamed.txt"));
        item->setSelected(true);
        // Opening writes the stored content out under the name shown in the list.
        d->frame()->btnAtOpen->click();
        // OK does not rename the stored row, as the next dialog shows.
        d->m_okButton->click();
    });
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), QStringLiteral("renamed.txt"));
    // The copy carries the new name but the stored content "one".
    EXPECT_EQ(readAll(opened[0]), QByteArray("one"));
    inAttachmentDialog([](TfrmAttachment_Voucher* d) {
        EXPECT_EQ(captions(d->frame()), QStringList{QStringLiteral("two.txt")});
    });

    // Save as of a file not yet stored onto an existing file the operator agreed to replace.
    inAttachmentDialog([&](TfrmAttachment_Voucher* d) {
        const QString fresh = writeFile(QStringLiteral("fresh.txt"), "fresh");
        const QString existing = writeFile(QStringLiteral("existing.txt"), "existing");
        // addFiles adds a file without a file dialog; it lands in row 1, after the stored file.
        d->frame()->addFiles({fresh});
        d->frame()->lvAttachments->item(1)->setSelected(true);
        ui::TestAnswers().files = {existing};
        d->frame()->btnAtSaveAs->click();
        // The existing target now holds the content of the unstored file.
        EXPECT_EQ(readAll(existing), QByteArray("fresh"));
        // A target in a folder that does not exist is told, not ignored.
        ui::TestAnswers().shown.clear();
        ui::TestAnswers().files = {work.filePath(QStringLiteral("no/such/folder/x.txt"))};
        d->frame()->btnAtSaveAs->click();
        // The failed write to a missing folder produced exactly one message.
        EXPECT_EQ(ui::TestAnswers().shown.size(), 1);
        d->reject();
    });
}

TEST_F(NoteAttachmentsAndInvoice, WithoutANoteShownTheCommandsRefuse)
{
    // Loading an unknown number leaves the window without a note.
    window->LoadVoucher(QStringLiteral("NO-SUCH-NOTE"));
    ASSERT_TRUE(window->currentVoucherNo().isEmpty());
    const QString refusal = TextByKey(QStringLiteral("MTInformation")) + u'|' + TextByKey(QStringLiteral("attachnonote"));
    for (QAction* action : {window->Action_Attachment, window->Action_Invoice}) {
        ui::TestAnswers().shown.clear();
        action->trigger();
        EXPECT_EQ(ui::TestAnswers().shown, QStringList{refusal}) << action->objectName().toStdString();
    }
    // The refused attachment command stored nothing.
    EXPECT_EQ(stored(), 0);
}

TEST_F(NoteAttachmentsAndInvoice, ScriptsAreNotOpenedAndHostileNamesStayInThePrivateFolder)
{
    // The shell script is recognisable by its name. The disguised one has the same script content
    // under a .bin name and is stored as readme.txt.
    const QString script = writeFile(QStringLiteral("install.sh"), "#!/bin/sh\necho hi\n");
    const QString disguised = writeFile(QStringLiteral("payload.bin"), "#!/bin/sh\necho hi\n");
    const QString doc = writeFile(QStringLiteral("doc.txt"), "text");
    QString error;
    ASSERT_TRUE(StoreAttachment(dm, VoucherAttachments(kDeliveryNote, number), disguised, QStringLiteral("readme.txt"), &error));
    // The stored name carries parent-folder parts.
    ASSERT_TRUE(StoreAttachment(dm, VoucherAttachments(kDeliveryNote, number), doc, QStringLiteral("../../stock.ini.txt"), &error));
    inAttachmentDialog([&](TfrmAttachment_Voucher* d) {
        d->frame()->addFiles({script});
        ui::TestAnswers().shown.clear();
        // The two stored files and the added script make three rows, all selected before Open.
        for (int i = 0; i < d->frame()->count(); ++i)
            d->frame()->lvAttachments->item(i)->setSelected(true);
        d->frame()->btnAtOpen->click();
        // The disguised script and the shell script are refused, each with a message.
        EXPECT_EQ(ui::TestAnswers().shown.size(), 2) << ui::TestAnswers().shown.join(u'\n').toStdString();
        d->reject();
    });
    // Only the text document is opened.
    ASSERT_EQ(opened.size(), 1);
    // The opened file lies exactly one folder below the private open folder, and the parent-folder
    // parts are gone from its name.
    EXPECT_EQ(QFileInfo(QFileInfo(opened[0]).absolutePath()).absolutePath(), QFileInfo(PrivateOpenFolder(nullptr)).absoluteFilePath());
    EXPECT_EQ(QFileInfo(opened[0]).fileName(), QStringLiteral("stock.ini.txt"));
}

TEST_F(NoteAttachmentsAndInvoice, InvoiceRegisteredAndRemovedFromTheNoteWindow)
{
    // The note's total is read so the proposed amount can be compared with it.
    const double total = scalar(QStringLiteral("select TotalAmount from xsdhz where VoucherNO=\"") + number + u'"').toDouble();
    ASSERT_GT(total, 0);
    // The registration is cleared so the dialog has to propose an amount.
    company.connection().exec(QStringLiteral("update xsdhz set InvoiceDate=NULL, InvoiceAmount=0 where VoucherNO=\"") + number + u'"');
    window->LoadVoucher(number);

    // Amount 0 in the foot: the note's total is proposed; OK without a number is refused.
    bool ran = false;
    whenModal([&](QWidget* modal) {
        auto* d = qobject_cast<TFrmInvoiceInput*>(modal);
        ASSERT_NE(d, nullptr);
        ran = true;
        // The proposal is the total rounded to cents: for example, 1234.567 becomes 123456.7,
        // rounds to 123457, and gives 1234.57.
        EXPECT_EQ(d->invoice().amount, std::round(total * 100) / 100);
        EXPECT_TRUE(d->chkInvoiceDate->isChecked());
        // OK without an invoice number is refused: the dialog stays open and one message is
        // recorded.
        d->m_okButton->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(ui::TestAnswers().shown.value(0),
                  TextByKey(QStringLiteral("MTInformation")) + u'|' + TextByKey(QStringLiteral("invoicenonotempty")));
        d->cboInvoiceType->setCurrentIndex(0);
        d->dtpInvoiceDate->setDate(QDate(2026, 12, 12));
        d->lbeInvoiceNO->setText(QStringLiteral("NO.0815"));
        // The amount is typed with a thousands separator; the window's snapshot keeps that same
        // text.
        d->lbeInvoiceAmount->setText(QStringLiteral("1,234.50"));
        // The quotation marks in the memo must come back unchanged.
        d->MemoInvoice->setPlainText(QStringLiteral("\"paid\""));
        EXPECT_TRUE(testenv::TextsCutShort(d).isEmpty()) << testenv::TextsCutShort(d).join(u' ').toStdString();
        d->m_okButton->click();
    });
    window->Action_Invoice->trigger();
    ASSERT_TRUE(ran);
    EXPECT_EQ(window->snapshot().invoiceDate, QStringLiteral("2026-12-12"));
    EXPECT_EQ(window->snapshot().invoiceNo, QStringLiteral("NO.0815"));
    EXPECT_EQ(window->snapshot().invoiceAmount, QStringLiteral("1,234.50"));
    EXPECT_EQ(window->snapshot().invoiceMemo, QStringLiteral("\"paid\""));
    EXPECT_FALSE(window->snapshot().invoiceType.isEmpty());

    // Cleared date box, OK: the registration is removed.
    whenModal([&](QWidget* modal) {
        auto* d = qobject_cast<TFrmInvoiceInput*>(modal);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->lbeInvoiceNO->text(), QStringLiteral("NO.0815"));
        // Clearing the date box disables the number field.
        d->chkInvoiceDate->setChecked(false);
        EXPECT_FALSE(d->lbeInvoiceNO->isEnabled());
        d->m_okButton->click();
    });
    window->Action_Invoice->trigger();
    // ifnull makes the missing date visible as NULL. The number is empty and the amount is zero at
    // the column's eight decimals.
    EXPECT_EQ(scalar(QStringLiteral("select concat(ifnull(InvoiceDate,'NULL'),'|',InvoiceNO,'|',InvoiceAmount) from xsdhz "
                                    "where VoucherNO=\"") + number + u'"'),
              QStringLiteral("NULL||0.00000000"));
    EXPECT_TRUE(window->snapshot().invoiceDate.isEmpty());

    // Without the right Invoice: the refusal and no dialog.
    CurrentUser().Invoice = false;
    // The handler list is cleared so that only this trigger's message is compared.
    ui::TestAnswers().shown.clear();
    // No handler is armed here, so the refusal must come without opening a dialog; a dialog would
    // block the test.
    window->Action_Invoice->trigger();
    EXPECT_EQ(ui::TestAnswers().shown,
              QStringList{TextByKey(QStringLiteral("MTInformation")) + u'|' + TextByKey(QStringLiteral("NoRightPlsContactAdmin"))});
}

TEST_F(NoteAttachmentsAndInvoice, InvoiceTypePickerAddsAndTheDialogReloads)
{
    // The type button opens the picker installed at start-up (the master data's invoice-type
    // list); a type added there is in the dialog's list afterwards and chosen.
    TFrmInvoiceInput dialog;
    // The list is counted before the picker adds a type.
    const int before = dialog.cboInvoiceType->count();
    int asked = 0;
    // The stub inserts the type into the database and returns it with padding. The dialog must
    // reload its list and choose the type trimmed.
    SetValuePicker(PickedValue::InvoiceType, [&](QWidget* parent, QString* type, bool* changed) {
        ++asked;
        // The picker must receive the invoice dialog as its parent.
        EXPECT_EQ(parent, &dialog);
        company.connection().exec(QStringLiteral("insert into invoicetype (InvoiceType) values (\"收据 A\")"));
        *type = QStringLiteral(" 收据 A ");
        *changed = true;
        return true;
    });
    dialog.btnInvoiceType->click();
    // The picker is removed right away so that later clicks and later tests run without it.
    SetValuePicker(PickedValue::InvoiceType, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog.cboInvoiceType->count(), before + 1);
    EXPECT_EQ(dialog.cboInvoiceType->currentText(), QStringLiteral("收据 A"));
    // Without a picker installed the button does nothing.
    dialog.btnInvoiceType->click();
    // With no picker installed, the list stays as it was.
    EXPECT_EQ(dialog.cboInvoiceType->count(), before + 1);
}

TEST_F(NoteAttachmentsAndInvoice, DialogTextsShowWholeInBothLanguages)
{
    // Each pass switches the language, and the dialogs are built after InitLanguage so they take
    // the new texts.
    for (const char* language : {"CHINESE_SIMPLIFIED", "ENGLISH"}) {
        SetCurrentLanguage(QString::fromLatin1(language));
        InitLanguage();
        TfrmAttachment_Voucher attachments;
        attachments.show();
        TFrmInvoiceInput invoice;
        invoice.show();
        // The initializer_list lets two dialogs of different types be walked as plain QWidget
        // pointers.
        for (QWidget* w : std::initializer_list<QWidget*>{&attachments, &invoice}) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            EXPECT_TRUE(testenv::TextsCutShort(w).isEmpty()) << language << ' ' << w->metaObject()->className() << ": "
                                                             << testenv::TextsCutShort(w).join(u' ').toStdString();
        }
        // The English captions are spot-checked against the expected text.
        if (QLatin1String(language) == QLatin1String("ENGLISH")) {
            EXPECT_EQ(attachments.frame()->btnAtSaveAs->text(), QStringLiteral("Save as..."));
            EXPECT_EQ(invoice.windowTitle(), QStringLiteral("Register invoice"));
        }
    }
}

}  // namespace
