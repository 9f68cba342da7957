/*
 * Creates a modal dialog for changing a password: masked old, new and confirmation fields in a
 * form, with the old row shown only when hasOldPassword_ is set. OK first requires the new
 * password to equal its confirmation and then hands both passwords to the apply callback. A
 * field-specific mistake becomes a balloon tip on that edit and any other failure becomes an error
 * message; the dialog closes only on Match.
 */
#include "users/frm_change_passwd.h"

#include "core/texts.h"
#include "shell/ui_dialogs.h"
#include "users/balloon_tip.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TFrmChangePasswd::TFrmChangePasswd(bool hasOldPassword, QWidget* parent)
    : TBaseModalForm(parent), hasOldPassword_(hasOldPassword)
{
    setWindowTitle(QStringLiteral("更改口令"));
    setProperty("helpContext", 0);

    // Masked input, limited to 100 characters per field.
    auto makeEdit = [this](const char* name) {
        auto* edit = new QLineEdit(clientArea());
        edit->setObjectName(QString::fromLatin1(name));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(100);
        edit->setMinimumWidth(180);
        return edit;
    };
    auto makeLabel = [this](const char* name, const QString& caption, QLineEdit* buddy) {
        auto* label = new QLabel(caption, clientArea());
        label->setObjectName(QString::fromLatin1(name));
        label->setBuddy(buddy);
        return label;
    };
    EdtOldPassWord = makeEdit("EdtOldPassWord");
    EdtNewPassWord = makeEdit("EdtNewPassWord");
    EdtConfirmPassWord = makeEdit("EdtConfirmPassWord");
    lblOldPassWord = makeLabel("lblOldPassWord", QStringLiteral("旧口令"), EdtOldPassWord);
    lblNewPassWord = makeLabel("lblNewPassWord", QStringLiteral("新口令"), EdtNewPassWord);
    lblConfirmPassWord = makeLabel("lblConfirmPassWord", QStringLiteral("确认新口令"), EdtConfirmPassWord);

    auto* form = new QFormLayout(clientArea());
    form->addRow(lblOldPassWord, EdtOldPassWord);
    form->addRow(lblNewPassWord, EdtNewPassWord);
    form->addRow(lblConfirmPassWord, EdtConfirmPassWord);

    // Without a password there is no old one to type.
    lblOldPassWord->setVisible(hasOldPassword);
    EdtOldPassWord->setVisible(hasOldPassword);
    (hasOldPassword ? EdtOldPassWord : EdtNewPassWord)->setFocus();

    // Twenty pixels less height when the old-password row is not shown.
    resize(400, hasOldPassword ? 130 : 110);
    FormCreate();
}

QString TFrmChangePasswd::newPassword() const
{
    return EdtNewPassWord->text();
}

void TFrmChangePasswd::accept()
{
    const QString title = ErrorTitle();
    // An empty old password is passed when none is asked, not the hidden edit's text.
    const QString oldPassword = hasOldPassword_ ? EdtOldPassWord->text() : QString();
    const QString newPassword = EdtNewPassWord->text();
    if (newPassword != EdtConfirmPassWord->text()) {
        // checkOld only picks which mistake to point at; if it is unset or approves, the tip lands
        // on the confirmation field.
        if (hasOldPassword_ && checkOld && !checkOld(oldPassword))
            ShowBalloonTip(EdtOldPassWord, title, TextByKey(QStringLiteral("incorrectOldPassword")));
        else
            ShowBalloonTip(EdtConfirmPassWord, title, TextByKey(QStringLiteral("incorrectNewPassword")));
        return;
    }
    QString error;
    // No apply means Match. Failed shows the text apply wrote into error and keeps the dialog
    // open; Wrong points at the old password.
    switch (apply ? apply(oldPassword, newPassword, &error) : PasswordCheck::Match) {
    case PasswordCheck::Wrong:
        // (A password set elsewhere while the box was hidden is told in a message.)
        if (hasOldPassword_)
            ShowBalloonTip(EdtOldPassWord, title, TextByKey(QStringLiteral("incorrectOldPassword")));
        else
            ui::Message(MessageKind::Error, title, TextByKey(QStringLiteral("incorrectOldPassword")), this);
        return;
    case PasswordCheck::Failed:
        ui::Message(MessageKind::Error, title, error, this);
        return;
    case PasswordCheck::Match:
        break;
    }
    TBaseModalForm::accept();
}
