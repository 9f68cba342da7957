/*
 * Builds the modal sign-in dialog, where the operator picks a name, types a password and sets a
 * business date and time. The OK button runs a login attempt and the third button restarts the
 * program for another company account. Run and RunAtStart create the dialog on the stack and
 * either exec it or hand it to the hook stored by SetLoginAnswer; each returns true only for
 * QDialog::Accepted. tryLogin writes the business date before calling Login, then tells the main
 * window, if there is one, whether the rights hash was empty before this login. RunAtStart builds
 * the main window while the dialog is already visible and then attaches it through m_main.
 */
#include "users/login_dialog.h"

#include "core/help_topics.h"
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/session.h"
#include "core/texts.h"
#include "shell/icons.h"
#include "shell/main_window.h"
#include "users/login.h"
#include "users/rights.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// A small figure of a person in front of each operator's name.
QIcon operatorIcon()
{
    // Draws into a transparent 16 by 16 pixmap, matching the icon size the constructor gives the
    // name combo: a circle for the head above a rounded body.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x6f, 0xb3));
    painter.drawEllipse(QRectF(5, 1, 6, 6));
    painter.drawRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
    return QIcon(pixmap);
}

// The hook is a function-local static, so it exists on first use whatever the initialisation
// order. It stays empty until SetLoginAnswer stores one, and Run and RunAtStart test it for
// emptiness before each show.
std::function<int(TFrmLogin*)>& answerHook()
{
    static std::function<int(TFrmLogin*)> hook;
    return hook;
}
}  // namespace

// Replaces the hook for every later Run and RunAtStart call; passing an empty function restores
// the normal modal exec.
void SetLoginAnswer(std::function<int(TFrmLogin*)> answer)
{
    answerHook() = std::move(answer);
}

TFrmLogin::TFrmLogin(TDM& dm, TFrmMain* main, QWidget* parent) : TBaseModalForm(parent), m_dm(dm), m_main(main)
{
    setWindowTitle(QStringLiteral("用户登录"));
    setProperty("helpContext", help_context::Login);
    auto* box = new QVBoxLayout(clientArea());
    m_titleLabel = new QLabel(clientArea());
    m_titleLabel->setObjectName(QStringLiteral("LbTitle"));
    QFont titleFont = m_titleLabel->font();
    titleFont.setPointSize(titleFont.pointSize() + 5);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_titleLabel->setText(ApplicationCaption());
    box->addWidget(m_titleLabel);

    auto* form = new QFormLayout;
    auto label = [this](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, clientArea());
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    m_userNameCombo = new QComboBox(clientArea());
    m_userNameCombo->setObjectName(QStringLiteral("cboUserName"));
    m_userNameCombo->setIconSize(QSize(16, 16));
    m_userNameCombo->setMinimumWidth(220);
    form->addRow(label("Label1", QStringLiteral("用户名")), m_userNameCombo);
    m_passwordEdit = new QLineEdit(clientArea());
    m_passwordEdit->setObjectName(QStringLiteral("EdtPassWord"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    form->addRow(label("Label2", QStringLiteral("口令")), m_passwordEdit);
    m_hintLabel = new QLabel(clientArea());
    m_hintLabel->setObjectName(QString());
    m_hintLabel->setStyleSheet(QStringLiteral("color: #b00020;"));
    m_hintLabel->setWordWrap(true);
    m_hintLabel->hide();
    form->addRow(QString(), m_hintLabel);
    m_dateEdit = new QDateEdit(QDate::currentDate(), clientArea());
    m_dateEdit->setObjectName(QStringLiteral("dtpDate"));
    m_dateEdit->setCalendarPopup(true);
    m_dateEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_timeEdit = new QTimeEdit(QTime::currentTime(), clientArea());
    m_timeEdit->setObjectName(QStringLiteral("dtpTime"));
    m_timeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* when = new QHBoxLayout;
    when->addWidget(m_dateEdit);
    when->addWidget(m_timeEdit);
    form->addRow(label("Label3", QStringLiteral("业务日期")), when);
    box->addLayout(form);
    box->addStretch(1);

    m_okButton->setText(QStringLiteral("确定(&O)"));
    m_helpButton->setText(QStringLiteral("多帐套(&M)"));
    m_helpButton->setIcon(MakeIcon(AppIcon::Database));
    // The base form's own connections from these two buttons to this dialog are dropped first, so
    // their clicks reach only the handlers connected below.
    disconnect(m_okButton, nullptr, this, nullptr);
    disconnect(m_helpButton, nullptr, this, nullptr);
    // The dialog is accepted only after a successful login; on failure it stays open with the hint
    // shown.
    connect(m_okButton, &QPushButton::clicked, this, [this] {
        if (tryLogin())
            accept();
    });
    connect(m_helpButton, &QPushButton::clicked, this, &TFrmLogin::switchCompany);

    // The operators in alphabetical order, the last one of this machine preselected.
    const QStringList names = LoginNames(m_dm);
    const QIcon userIcon = operatorIcon();
    for (const QString& name : names)
        m_userNameCombo->addItem(userIcon, name);
    // The last operator name read from the style section of the ini file. An empty or unknown name
    // makes findText return -1, which selects the first entry (index 0).
    const QString last = IniReadString(StockIniPath(), QStringLiteral("style"), QStringLiteral("lastloginuser"), QString());
    const int index = m_userNameCombo->findText(last, Qt::MatchExactly);
    m_userNameCombo->setCurrentIndex(index >= 0 ? index : 0);

    // Enter in these two widgets is handled by eventFilter.
    m_userNameCombo->installEventFilter(this);
    m_passwordEdit->installEventFilter(this);
    // textEdited fires only for the operator's own typing, so the setText and selectAll calls in
    // showHint never hide the hint they just showed.
    connect(m_passwordEdit, &QLineEdit::textEdited, m_hintLabel, &QLabel::hide);
    FormCreate();
    // The title is the program's (the windowcaption option or the language file's), not the
    // design text the translation may have put there; the dialog is sized once it is set.
    m_titleLabel->setText(ApplicationCaption());
    adjustSize();
    // Focus starts on the password because a name is already preselected.
    m_passwordEdit->setFocus();
}

// Enter or Return in the name combo moves the focus to the password. The same key in the password
// box clicks OK, which runs tryLogin. Returning true consumes the key; every other event goes to
// the base filter.
bool TFrmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_userNameCombo) {
                m_passwordEdit->setFocus();
                return true;
            }
            if (watched == m_passwordEdit) {
                m_okButton->click();
                return true;
            }
        }
    }
    return TBaseModalForm::eventFilter(watched, event);
}

void TFrmLogin::showHint(const QString& text)
{
    // A hint that does not take the focus: the operator can type again at once.
    m_hintLabel->setText(ErrorTitle() + QStringLiteral(": ") + text);
    // The whole password is selected so the next keystroke replaces the wrong one.
    m_hintLabel->show();
    m_passwordEdit->setFocus();
    m_passwordEdit->selectAll();
}

bool TFrmLogin::tryLogin()
{
    // The business date is written before Login and stays written even if the login fails.
    BusinessDate() = QDateTime(m_dateEdit->date(), m_timeEdit->time());
    // Sampled before Login, so AfterLogin learns whether the rights hash was empty before this
    // login.
    const bool firstLogin = RightHashIsEmpty();
    QString error;
    // On failure Login fills error, which the hint then shows.
    if (!Login(m_dm, m_userNameCombo->currentText(), m_passwordEdit->text(), &error)) {
        showHint(error);
        return false;
    }
    // m_main is null when no main window exists yet, as in RunAtStart before buildMain, or when a
    // caller passes null.
    if (m_main)
        m_main->AfterLogin(firstLogin);
    return true;
}

bool TFrmLogin::switchCompany()
{
    // The work windows close first, each with its own question (an unsaved note asks); Cancel
    // there keeps this program and the dialog, and no second instance is started.
    if (m_main && !m_main->closeWorkWindows())
        return false;
    // MoreConnections in the Database section is set to 1 before this executable is started again
    // with no arguments. The dialog is then rejected, so its caller sees no login.
    IniWriteIntegerIfChanged(StockIniPath(), QStringLiteral("Database"), QStringLiteral("MoreConnections"), 1);
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    reject();
    return true;
}

// The dialog lives only for this call. If a hook is set, it receives the dialog instead of exec,
// and its int result is compared with QDialog::Accepted.
bool TFrmLogin::Run(TDM& dm, TFrmMain* main, QWidget* parent)
{
    TFrmLogin dialog(dm, main, parent);
    const int result = answerHook() ? answerHook()(&dialog) : dialog.exec();
    return result == QDialog::Accepted;
}

bool TFrmLogin::RunAtStart(TDM& dm, const std::function<TFrmMain*()>& buildMain)
{
    // The dialog has no main window and no parent here, and it is shown non-modally first so that
    // it is on screen while buildMain runs.
    TFrmLogin dialog(dm, nullptr, nullptr);
    dialog.show();
    // Start-up measurements end here, once the dialog is on screen.
    if (qEnvironmentVariableIsSet("SONGDA_STOP_AT_LOGIN")) {
        QCoreApplication::processEvents();
        return false;
    }
    // buildMain may return null; the dialog then runs without a main window, and tryLogin skips
    // AfterLogin.
    TFrmMain* main = buildMain();
    dialog.m_main = main;
    if (main) {
        main->showMaximized();
        // The maximized main window would cover the dialog, so the dialog is raised and activated
        // again.
        dialog.raise();
        dialog.activateWindow();
    }
    // Only now does the dialog become modal, unless the hook answers in its place.
    const int result = answerHook() ? answerHook()(&dialog) : dialog.exec();
    return result == QDialog::Accepted;
}
