/*
 * Builds the MySQL connection dialog: a connection frame on the left for the settings, and on the
 * right a help text and up to two support-contact buttons. FormShow loads the stored settings into
 * the frame and fills its host history from the saved profiles. accept closes the dialog only when
 * the frame's ApplyUpdate(false) succeeds, and profile() then reads back what the frame saved.
 * ConnectWorkstation loops: each failed attempt shows this dialog with any error in its status
 * bar, and the loop ends on a connection that IsStockDB accepts or on Cancel.
 */
#include "dbadmin/frm_connect_mysqldb.h"

#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/texts.h"
#include "dbadmin/connection_profiles.h"
#include "dbadmin/frame_connect.h"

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

// Built-in help shown when the language file has no ConnectDBHelp text; it is stored as UTF-8 and
// converted with QString::fromUtf8 where it is used.
const char* const kDesignHelp =
    "第一次使用时请按下面的说明填写：\n\n"
    "主机：在安装 MySQL 数据库服务器的计算机上可以留空或填 localhost；在其他计算机（客户端）上填服务器的计算机名或 IP 地址。\n\n"
    "端口：MySQL 服务器的端口，一般是 3306。\n\n"
    "用户名、口令：MySQL 服务器的用户和口令，一般是 root 和安装服务器时设置的口令。\n\n"
    "数据库：单击下拉按钮，选择本系统的数据库（帐套）；还没有时单击“新建数据库”建立一个。"
    "数据库名请用英文字母、数字和下划线，不要用中文。\n\n"
    "同一帐套的所有计算机都要连接同一台服务器上的同一个数据库。";

// The contact behind a support button, from the language file or, failing that, stock.ini.
QString supportContact(const char* textKey, const char* iniKey)
{
    // A blank or whitespace-only language text counts as missing, so the [support] entry of
    // stock.ini is read instead; an empty result there means no contact.
    const QString text = TextByKey(QLatin1String(textKey)).trimmed();
    if (!text.isEmpty())
        return text;
    return IniReadString(StockIniPath(), QStringLiteral("support"), QLatin1String(iniKey), QString()).trimmed();
}

}  // namespace

TFrmConnectMySQLDB::TFrmConnectMySQLDB(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("连接MySQL数据库"));

    auto* body = new QHBoxLayout(PanelClient);
    body->setContentsMargins(0, 0, 0, 0);

    auto* settings = new QGroupBox(PanelClient);
    auto* settingsBox = new QVBoxLayout(settings);
    FrameConnect1 = new TFrameConnect(settings);
    settingsBox->addWidget(FrameConnect1);
    body->addWidget(settings, 1);

    auto* right = new QVBoxLayout;
    memHelp = new QTextBrowser(PanelClient);
    memHelp->setObjectName(QStringLiteral("memHelp"));
    // A language file holds one line per key: "\n" in the text stands for a line break.
    QString help = TextByKey(QStringLiteral("ConnectDBHelp"));
    help.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // An empty ConnectDBHelp text falls back to the built-in help; the backslash replacement
    // cannot make an empty text non-empty.
    memHelp->setPlainText(help.isEmpty() ? QString::fromUtf8(kDesignHelp) : help);
    memHelp->setMinimumWidth(300);
    right->addWidget(memHelp, 1);

    auto* support = new QHBoxLayout;
    btnQQ = new QPushButton(QStringLiteral("在线咨询"), PanelClient);
    btnQQ->setObjectName(QStringLiteral("btnQQ"));
    btnSkype = new QPushButton(QStringLiteral("在线咨询"), PanelClient);
    btnSkype->setObjectName(QStringLiteral("btnSkype"));
    // Each pair gets a label and a button, both hidden when SupportContactUrl returns an empty
    // URL. The URL is captured by value, so a click opens the address worked out at construction.
    for (auto [button, skype, name] : {std::tuple{btnQQ, false, "QQ"}, std::tuple{btnSkype, true, "Skype"}}) {
        const QString url = SupportContactUrl(skype);
        auto* label = new QLabel(QLatin1String(name), PanelClient);
        support->addWidget(label);
        support->addWidget(button);
        label->setVisible(!url.isEmpty());
        button->setVisible(!url.isEmpty());
        connect(button, &QPushButton::clicked, this, [url] { QDesktopServices::openUrl(QUrl(url)); });
    }
    support->addStretch(1);
    right->addLayout(support);
    body->addLayout(right, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // The status bar is appended to the form's own layout, below PanelClient; eventFilter and
    // ConnectWorkstation both write into it.
    layout()->addWidget(StatusBar1);

    enableComboHistory(FrameConnect1->cboHostName);
    enableEnterToNext(FrameConnect1->EdtUserName);
    enableEnterToNext(FrameConnect1->EdtPassword);
    // The form filters the database box's events itself so that eventFilter sees its focus
    // changes.
    FrameConnect1->cboDatabaseName->installEventFilter(this);

    resize(720, 380);
    FormCreate();
}

DatabaseSettings TFrmConnectMySQLDB::profile() const
{
    return FrameConnect1->savedSettings();
}

void TFrmConnectMySQLDB::FormShow()
{
    FrameConnect1->LoadSetting();
    FrameConnect1->setHostHistory(ProfileHosts());
}

bool TFrmConnectMySQLDB::eventFilter(QObject* watched, QEvent* event)
{
    // The database box explains itself in the status bar.
    if (watched == FrameConnect1->cboDatabaseName && event->type() == QEvent::FocusIn)
        StatusBar1->showMessage(FrameConnect1->cboDatabaseName->toolTip());
    // Nothing is consumed here: every event goes on to the base filter, which decides the return
    // value.
    return TBaseModalInputForm::eventFilter(watched, event);
}

void TFrmConnectMySQLDB::accept()
{
    // When ApplyUpdate(false) returns false the dialog stays open, so OK never closes it on
    // settings the frame rejects.
    if (FrameConnect1->ApplyUpdate(false))
        TBaseModalInputForm::accept();
}

QString TFrmConnectMySQLDB::SupportContactUrl(bool skype)
{
    const QString contact = skype ? supportContact("tempskype", "skype") : supportContact("tempqq", "qq");
    if (contact.isEmpty())
        return QString();
    if (contact.contains(u':'))
        return contact;  // already an address (tencent://, skype:, https://, mailto:)
    return skype ? QStringLiteral("skype:") + contact + QStringLiteral("?chat")
                 : QStringLiteral("tencent://message/?uin=") + contact + QStringLiteral("&Site=&Menu=yes");
}

bool ConnectWorkstation(TDM& dm, QWidget* parent)
{
    // Each pass makes a fresh attempt. A failed connection and a connected database that IsStockDB
    // rejects both lead to the dialog.
    for (;;) {
        QString error;
        if (dm.ConnectDB(&error) && dm.IsStockDB())
            return true;
        TFrmConnectMySQLDB dialog(parent);
        // Only a non-empty error text is put in the status bar.
        if (!error.isEmpty())
            dialog.StatusBar1->showMessage(error);
        // Cancel ends the loop with false; OK goes round again and tries to connect once more.
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
}
