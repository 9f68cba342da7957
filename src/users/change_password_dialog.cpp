/*
 * Builds the password dialog's three masked fields in a form layout and checks OK in two stages:
 * the new password must first equal its confirmation, then the caller's apply callback decides. A
 * mistake tied to a field is shown as a balloon tip on that field, anything else as a modal
 * message. The dialog closes through TBaseModalForm::accept only when apply reports Match or no
 * apply is set.
 */
#include "users/change_password_dialog.h"

#include "core/help_topics.h"
#include "core/texts.h"
#include "shell/ui_dialogs.h"
#include "users/balloon_tip.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

TFrmChangePasswd::TFrmChangePasswd(bool hasOldPassword, QWidget* parent)
    : TBaseModalForm(parent), m_hasOldPassword(hasOldPassword)
{
    setWindowTitle(QStringLiteral("更改口令"));
    setProperty("helpContext", help_context::ChangePassword);

    // Each edit hides what is typed and takes at most 100 characters.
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
    m_oldPasswordEdit = makeEdit("EdtOldPassWord");
    m_newPasswordEdit = makeEdit("EdtNewPassWord");
    m_confirmPasswordEdit = makeEdit("EdtConfirmPassWord");
    m_oldPasswordLabel = makeLabel("lblOldPassWord", QStringLiteral("旧口令"), m_oldPasswordEdit);
    m_newPasswordLabel = makeLabel("lblNewPassWord", QStringLiteral("新口令"), m_newPasswordEdit);
    m_confirmPasswordLabel = makeLabel("lblConfirmPassWord", QStringLiteral("确认新口令"), m_confirmPasswordEdit);

    auto* form = new QFormLayout(clientArea());
    form->addRow(m_oldPasswordLabel, m_oldPasswordEdit);
    form->addRow(m_newPasswordLabel, m_newPasswordEdit);
    form->addRow(m_confirmPasswordLabel, m_confirmPasswordEdit);

    // Without a password there is no old one to type.
    m_oldPasswordLabel->setVisible(hasOldPassword);
    // The hidden edit still exists; accept reads it only when m_hasOldPassword is set.
    m_oldPasswordEdit->setVisible(hasOldPassword);
    (hasOldPassword ? m_oldPasswordEdit : m_newPasswordEdit)->setFocus();

    // The dialog is 20 pixels shorter when the old-password row is hidden.
    resize(400, hasOldPassword ? 130 : 110);
    FormCreate();
}

QString TFrmChangePasswd::newPassword() const
{
    return m_newPasswordEdit->text();
}

void TFrmChangePasswd::accept()
{
    const QString title = ErrorTitle();
    // Without an old password the callbacks get an empty QString, whatever the hidden edit may
    // hold.
    const QString oldPassword = m_hasOldPassword ? m_oldPasswordEdit->text() : QString();
    const QString newPassword = m_newPasswordEdit->text();
    if (newPassword != m_confirmPasswordEdit->text()) {
        // With differing entries a wrong old password is blamed first. An unset checkOld counts as
        // a right old password, so the confirmation field gets the tip.
        if (m_hasOldPassword && checkOld && !checkOld(oldPassword))
            ShowBalloonTip(m_oldPasswordEdit, title, TextByKey(QStringLiteral("incorrectOldPassword")));
        else
            ShowBalloonTip(m_confirmPasswordEdit, title, TextByKey(QStringLiteral("incorrectNewPassword")));
        return;
    }
    QString error;
    // An unset apply counts as Match, so matching entries alone then close the dialog. Example:
    // apply returns Failed and fills error; the message shows that text and the dialog stays open.
    switch (apply ? apply(oldPassword, newPassword, &error) : PasswordCheck::Match) {
    case PasswordCheck::Wrong:
        // (A password set elsewhere while the box was hidden is told in a message.)
        if (m_hasOldPassword)
            ShowBalloonTip(m_oldPasswordEdit, title, TextByKey(QStringLiteral("incorrectOldPassword")));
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
