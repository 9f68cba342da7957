#pragma once
// The password dialog: the old password (asked only when the operator has one), the new one
// and its confirmation. What OK does with them is the caller's: it checks the old password and
// makes the change through the verify/set pair, so the dialog itself never sees a stored password.
#include "shell/base_form.h"
#include "users/operator_store.h"

#include <functional>

class QLabel;
class QLineEdit;

class TFrmChangePasswd : public TBaseModalForm {
    Q_OBJECT
public:
    // hasOldPassword: the operator has a password, so the old one must be typed.
    explicit TFrmChangePasswd(bool hasOldPassword, QWidget* parent = nullptr);

    // Whether a typed old password is the operator's (asked only when the two new entries differ,
    // to tell which mistake to point out first).
    std::function<bool(const QString& oldPassword)> checkOld;
    // Makes the change once the new password and its confirmation agree. Wrong: the old
    // password does not match; Failed: *error is shown and the dialog stays.
    std::function<PasswordCheck(const QString& oldPassword, const QString& newPassword, QString* error)> apply;

    QString newPassword() const;

    QLabel* m_oldPasswordLabel;
    QLineEdit* m_oldPasswordEdit;
    QLabel* m_newPasswordLabel;
    QLineEdit* m_newPasswordEdit;
    QLabel* m_confirmPasswordLabel;
    QLineEdit* m_confirmPasswordEdit;

public Q_SLOTS:
    void accept() override;

private:
    bool m_hasOldPassword;
};
