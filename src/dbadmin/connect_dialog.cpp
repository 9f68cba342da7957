/*
 * Builds the connect dialog and the workstation's start-up connection loop. The connection frame
 * sits in a group box on the left; the help text and up to two support buttons sit on the right,
 * and a status bar with a lasting error label runs along the bottom. On show, the frame loads the
 * saved [Database] settings and then the stored profiles' hosts. OK is passed through the frame's
 * ApplyUpdate, which writes stock.ini before the dialog may close. ConnectWorkstation builds a
 * fresh dialog after each failed attempt and retries only after OK.
 */
#include "dbadmin/connect_dialog.h"

#include "core/app_paths.h"
#include "core/help_topics.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/texts.h"
#include "dbadmin/connection_profiles.h"
#include "dbadmin/connection_frame.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The contact behind a support button, from the language file or, failing that, stock.ini.
QString supportContact(const char* textKey, const char* iniKey)
{
    // The language file wins; the stock.ini key is read only when that text is empty after
    // trimming, so a text of blanks alone also falls back to the ini value.
    const QString text = TextByKey(QLatin1String(textKey)).trimmed();
    if (!text.isEmpty())
        return text;
    return IniReadString(StockIniPath(), QStringLiteral("support"), QLatin1String(iniKey), QString()).trimmed();
}

}  // namespace

TFrmConnectMySQLDB::TFrmConnectMySQLDB(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("连接MySQL数据库"));
    setProperty("helpContext", help_context::ConnectDatabase);

    // The body has no margins of its own; it fills the client panel that the base form provides.
    auto* body = new QHBoxLayout(m_clientPanel);
    body->setContentsMargins(0, 0, 0, 0);

    auto* settings = new QGroupBox(m_clientPanel);
    auto* settingsBox = new QVBoxLayout(settings);
    m_connectFrame = new TFrameConnect(settings);
    settingsBox->addWidget(m_connectFrame);
    // Both columns get stretch 1, so the settings and the help share the width evenly.
    body->addWidget(settings, 1);

    auto* right = new QVBoxLayout;
    m_helpText = new QTextBrowser(m_clientPanel);
    m_helpText->setObjectName(QStringLiteral("memHelp"));
    // A language file holds one line per key: "\n" in the text stands for a line break.
    QString help = TextByKey(QStringLiteral("ConnectDBHelp"));
    // The two characters backslash and n become one real line break, so a stored "a\nb" shows as
    // two lines.
    help.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    m_helpText->setPlainText(help);
    m_helpText->setMinimumWidth(300);
    right->addWidget(m_helpText, 1);

    auto* support = new QHBoxLayout;
    m_qqButton = new QPushButton(QStringLiteral("在线咨询"), m_clientPanel);
    m_qqButton->setObjectName(QStringLiteral("btnQQ"));
    m_skypeButton = new QPushButton(QStringLiteral("在线咨询"), m_clientPanel);
    m_skypeButton->setObjectName(QStringLiteral("btnSkype"));
    // A button and its label are hidden together when SupportContactUrl gives no address. The
    // lambda captures the address by value, so it is fixed when the dialog is built.
    for (auto [button, skype, name] : {std::tuple{m_qqButton, false, "QQ"}, std::tuple{m_skypeButton, true, "Skype"}}) {
        const QString url = SupportContactUrl(skype);
        auto* label = new QLabel(QLatin1String(name), m_clientPanel);
        support->addWidget(label);
        support->addWidget(button);
        label->setVisible(!url.isEmpty());
        button->setVisible(!url.isEmpty());
        connect(button, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(QUrl(url)); });
    }
    support->addStretch(1);
    right->addLayout(support);
    body->addLayout(right, 1);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    // The status bar is appended to the form's own layout rather than to the client panel's body.
    layout()->addWidget(m_statusBar);
    // A normal status-bar widget, not a message: the hints shown on focus cover it for a while
    // and it comes back when they are cleared.
    m_connectErrorLabel = new QLabel(m_statusBar);
    m_connectErrorLabel->setObjectName(QStringLiteral("lblConnectError"));
    m_connectErrorLabel->hide();
    m_statusBar->addWidget(m_connectErrorLabel, 1);

    // Only the host box keeps a history; Enter moves on from the user name and password boxes, and
    // the database box is filtered so that it shows its hint on focus.
    enableComboHistory(m_connectFrame->m_hostCombo);
    enableEnterToNext(m_connectFrame->m_userNameEdit);
    enableEnterToNext(m_connectFrame->m_passwordEdit);
    m_connectFrame->m_databaseCombo->installEventFilter(this);

    resize(720, 380);
    FormCreate();
}

void TFrmConnectMySQLDB::showConnectError(const QString& text)
{
    m_connectErrorLabel->setText(text);
    // An empty text hides the label, so showConnectError(QString()) removes an earlier error.
    m_connectErrorLabel->setVisible(!text.isEmpty());
}

DatabaseSettings TFrmConnectMySQLDB::profile() const
{
    return m_connectFrame->savedSettings();
}

void TFrmConnectMySQLDB::FormShow()
{
    // The settings are loaded first; setHostHistory then keeps the typed text, so the host just
    // loaded survives the refill of the list.
    m_connectFrame->LoadSetting();
    m_connectFrame->setHostHistory(ProfileHosts());
}

bool TFrmConnectMySQLDB::eventFilter(QObject* watched, QEvent* event)
{
    // The database box explains itself in the status bar.
    if (watched == m_connectFrame->m_databaseCombo && event->type() == QEvent::FocusIn)
        m_statusBar->showMessage(m_connectFrame->m_databaseCombo->toolTip());
    // The event is always passed on, so the focus change itself is not swallowed.
    return TBaseModalInputForm::eventFilter(watched, event);
}

void TFrmConnectMySQLDB::accept()
{
    // ApplyUpdate(false) reports its own failure (no database chosen, or the ini file not saved),
    // and the dialog then stays open.
    if (m_connectFrame->ApplyUpdate(false))
        TBaseModalInputForm::accept();
}

QString TFrmConnectMySQLDB::SupportContactUrl(bool skype)
{
    const QString contact = skype ? supportContact("tempskype", "skype") : supportContact("tempqq", "qq");
    if (contact.isEmpty())
        return QString();
    // Any contact containing a colon is returned unchanged, so "mailto:x" stays as it is; only
    // bare contacts get the chat prefix and suffix wrapped around them.
    if (contact.contains(u':'))
        return contact;  // already an address (tencent://, skype:, https://, mailto:)
    return skype ? QStringLiteral("skype:") + contact + QStringLiteral("?chat")
                 : QStringLiteral("tencent://message/?uin=") + contact + QStringLiteral("&Site=&Menu=yes");
}

bool ConnectWorkstation(TDM& dm, QWidget* parent)
{
    // Success needs both a connection and a company database. When ConnectDB succeeds but
    // IsStockDB fails, the error is presumably empty and the dialog opens without an error line.
    for (;;) {
        QString error;
        if (dm.ConnectDB(&error) && dm.IsStockDB())
            return true;
        // Each pass builds a new dialog, so nothing typed into the previous one carries over
        // except what its OK saved.
        TFrmConnectMySQLDB dialog(parent);
        if (!error.isEmpty())
            dialog.showConnectError(error);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
}
