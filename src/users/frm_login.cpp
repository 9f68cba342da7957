/*
 * Builds the login dialog: an operator combo filled from table user with this machine's last
 * operator preselected, a password field, an inline red hint and the business date and time. OK
 * runs tryLogin, which sets the business date, calls Login and on success hands over to the main
 * window's AfterLogin. The second button instead closes the work windows, writes MoreConnections=1
 * and starts a new instance of the program. Run and RunAtStart show the dialog, and a hook set by
 * SetLoginAnswer replaces exec so tests can answer it.
 */
#include "users/frm_login.h"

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
    // 16 by 16 pixels, the icon size the combo is given.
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

// Empty by default; when set, Run and RunAtStart call it with the built dialog instead of exec and
// take its return value as the dialog result.
std::function<int(TFrmLogin*)>& answerHook()
{
    static std::function<int(TFrmLogin*)> hook;
    return hook;
}
}  // namespace

void SetLoginAnswer(std::function<int(TFrmLogin*)> answer)
{
    answerHook() = std::move(answer);
}

TFrmLogin::TFrmLogin(TDM& dm, TFrmMain* main, QWidget* parent) : TBaseModalForm(parent), dm_(dm), main_(main)
{
    setWindowTitle(QStringLiteral("用户登录"));
    setProperty("helpContext", 1);
    auto* box = new QVBoxLayout(clientArea());
    LbTitle = new QLabel(clientArea());
    LbTitle->setObjectName(QStringLiteral("LbTitle"));
    QFont titleFont = LbTitle->font();
    // Five points larger than the label's default font, and bold.
    titleFont.setPointSize(titleFont.pointSize() + 5);
    titleFont.setBold(true);
    LbTitle->setFont(titleFont);
    LbTitle->setText(ApplicationCaption());
    box->addWidget(LbTitle);

    auto* form = new QFormLayout;
    auto label = [this](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, clientArea());
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    cboUserName = new QComboBox(clientArea());
    cboUserName->setObjectName(QStringLiteral("cboUserName"));
    cboUserName->setIconSize(QSize(16, 16));
    cboUserName->setMinimumWidth(220);
    form->addRow(label("Label1", QStringLiteral("用户名")), cboUserName);
    EdtPassWord = new QLineEdit(clientArea());
    EdtPassWord->setObjectName(QStringLiteral("EdtPassWord"));
    EdtPassWord->setEchoMode(QLineEdit::Password);
    form->addRow(label("Label2", QStringLiteral("口令")), EdtPassWord);
    lblHint = new QLabel(clientArea());
    lblHint->setObjectName(QString());
    lblHint->setStyleSheet(QStringLiteral("color: #b00020;"));
    lblHint->setWordWrap(true);
    // Stays hidden until showHint and is hidden again as soon as the password is edited.
    lblHint->hide();
    form->addRow(QString(), lblHint);
    // Both start at the computer clock; tryLogin makes them the business date even when the login
    // then fails.
    dtpDate = new QDateEdit(QDate::currentDate(), clientArea());
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtpTime = new QTimeEdit(QTime::currentTime(), clientArea());
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* when = new QHBoxLayout;
    when->addWidget(dtpDate);
    when->addWidget(dtpTime);
    form->addRow(label("Label3", QStringLiteral("业务日期")), when);
    box->addLayout(form);
    box->addStretch(1);

    BitBtn1->setText(QStringLiteral("确定(&O)"));
    btnHelp->setText(QStringLiteral("多帐套(&M)"));
    btnHelp->setIcon(MakeIcon(AppIcon::Database));
    // The base form's connections of both buttons to this dialog are removed first, so a click
    // runs only the handlers connected below.
    disconnect(BitBtn1, nullptr, this, nullptr);
    disconnect(btnHelp, nullptr, this, nullptr);
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        if (tryLogin())
            accept();
    });
    connect(btnHelp, &QPushButton::clicked, this, &TFrmLogin::switchCompany);

    // The operators in alphabetical order, the last one of this machine preselected.
    QStringList names;
    dm_.GetFieldValueList(names, QStringLiteral("user"), QStringLiteral("username"), QString(), QStringLiteral("username"));
    const QIcon userIcon = operatorIcon();
    for (const QString& name : names)
        cboUserName->addItem(userIcon, name);
    const QString last = IniReadString(StockIniPath(), QStringLiteral("style"), QStringLiteral("lastloginuser"), QString());
    const int index = cboUserName->findText(last, Qt::MatchExactly);
    // findText gives -1 for an unknown or empty stored name, and the first operator is then
    // selected; with no operators the combo stays empty.
    cboUserName->setCurrentIndex(index >= 0 ? index : 0);

    // The filter makes Enter in the name combo move to the password, and Enter in the password
    // press OK.
    cboUserName->installEventFilter(this);
    EdtPassWord->installEventFilter(this);
    connect(EdtPassWord, &QLineEdit::textEdited, lblHint, &QLabel::hide);
    FormCreate();
    // The title is the program's (the windowcaption option or the language file's), not the
    // design text the translation may have put there; the dialog is sized once it is set.
    LbTitle->setText(ApplicationCaption());
    adjustSize();
    EdtPassWord->setFocus();
}

bool TFrmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == cboUserName) {
                EdtPassWord->setFocus();
                return true;
            }
            if (watched == EdtPassWord) {
                // click() goes through the clicked connection, so Enter and the button take the
                // same path through tryLogin.
                BitBtn1->click();
                return true;
            }
        }
    }
    // Every other event, and Enter in other widgets, goes to the base form.
    return TBaseModalForm::eventFilter(watched, event);
}

void TFrmLogin::showHint(const QString& text)
{
    // A hint that does not take the focus: the operator can type again at once.
    lblHint->setText(ErrorTitle() + QStringLiteral(": ") + text);
    lblHint->show();
    EdtPassWord->setFocus();
    // The whole password is selected, so the next keystroke replaces it.
    EdtPassWord->selectAll();
}

bool TFrmLogin::tryLogin()
{
    // Set before the check, so a failed attempt still changes the business date.
    BusinessDate() = QDateTime(dtpDate->date(), dtpTime->time());
    // Read before Login, which assigns the rights from the user row, so it describes the state
    // before this sign-in.
    const bool firstLogin = RightHashIsEmpty();
    QString error;
    if (!Login(dm_, cboUserName->currentText(), EdtPassWord->text(), &error)) {
        showHint(error);
        return false;
    }
    // main_ is null while RunAtStart is still building the main window, and also when Run is given
    // none.
    if (main_)
        main_->AfterLogin(firstLogin);
    return true;
}

bool TFrmLogin::switchCompany()
{
    // The work windows close first, each with its own question (an unsaved note asks); Cancel
    // there keeps this program and the dialog, and no second instance is started.
    if (main_ && !main_->closeWorkWindows())
        return false;
    // Only after the windows closed; returns false without restarting when a window refused to
    // close.
    IniWriteIntegerIfChanged(StockIniPath(), QStringLiteral("Database"), QStringLiteral("MoreConnections"), 1);
    // The new instance starts with no arguments, and this dialog is rejected, so the caller sees
    // no login.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    reject();
    return true;
}

bool TFrmLogin::Run(TDM& dm, TFrmMain* main, QWidget* parent)
{
    TFrmLogin dialog(dm, main, parent);
    const int result = answerHook() ? answerHook()(&dialog) : dialog.exec();
    return result == QDialog::Accepted;
}

bool TFrmLogin::RunAtStart(TDM& dm, const std::function<TFrmMain*()>& buildMain)
{
    TFrmLogin dialog(dm, nullptr, nullptr);
    // Shown non-modally first, so it is on screen while buildMain runs.
    dialog.show();
    // Start-up measurements end here, once the dialog is on screen.
    if (qEnvironmentVariableIsSet("SONGDA_STOP_AT_LOGIN")) {
        QCoreApplication::processEvents();
        return false;
    }
    TFrmMain* main = buildMain();
    // Set after construction so tryLogin can call AfterLogin on the window built here.
    dialog.main_ = main;
    if (main) {
        main->showMaximized();
        // Raised above the maximized main window so the login stays in front.
        dialog.raise();
        dialog.activateWindow();
    }
    const int result = answerHook() ? answerHook()(&dialog) : dialog.exec();
    return result == QDialog::Accepted;
}
