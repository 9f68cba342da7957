/*
 * A widget for editing a MySQL connection: host, port, user, password and a database picked from
 * the server's list. It keeps one server connection, opened by openServer and reused while the
 * host, port, user and password stay the same. The database list is read each time the pick list
 * drops down. Choosing a database checks its tables and offers to fill an empty one, while
 * ApplyUpdate writes the boxes to [Database] of stock.ini. Every index change this code makes on
 * the database box is under a QSignalBlocker, so only the user's own choice reaches
 * chooseDatabase.
 */
#include "dbadmin/connection_frame.h"

#include "core/app_paths.h"
#include "core/cipher.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/texts.h"
#include "dbadmin/connection_profiles.h"
#include "shell/base_form.h"
#include "shell/ui_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <functional>
#include <stdexcept>

namespace {

// A pick list that asks for fresh items right before it drops down.
class RefreshingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforePopup;
    void showPopup() override
    {
        // The hook runs before the base popup, so the list shown is the refreshed one; when the
        // refresh fails, the popup still opens with the items left from before.
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// The hourglass for the duration of a server round trip; put away before a message is shown.
class WaitCursor {
public:
    // m_on makes start and stop idempotent, so each object pushes the override cursor at most
    // once. After stop(), the destructor restores nothing.
    WaitCursor() { start(); }
    ~WaitCursor() { stop(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void start()
    {
        if (!m_on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        m_on = true;
    }
    void stop()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = false;
};

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QWidget* buddy)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    // The buddy lets the label's mnemonic move the focus to its box.
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TFrameConnect::TFrameConnect(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameConnect1"));

    m_hostCombo = new QComboBox(this);
    m_hostCombo->setObjectName(QStringLiteral("cboHostName"));
    m_hostCombo->setEditable(true);
    // With NoInsert, typed hosts never join the list; its items come only from setHostHistory.
    m_hostCombo->setInsertPolicy(QComboBox::NoInsert);
    m_hostCombo->setToolTip(QStringLiteral("MySQL服务器的计算机名或IP地址；在服务器本机上可以留空或填 localhost"));

    m_portEdit = new QSpinBox(this);
    m_portEdit->setObjectName(QStringLiteral("EdtPort"));
    m_portEdit->setRange(0, 65535);  // every TCP port; servers on high ports are common
    // 3306 is MySQL's standard port and also LoadSetting's fallback.
    m_portEdit->setValue(3306);

    m_userNameEdit = new QLineEdit(QStringLiteral("root"), this);
    m_userNameEdit->setObjectName(QStringLiteral("EdtUserName"));

    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("EdtPassword"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);

    auto* databases = new RefreshingComboBox(this);
    // Every drop-down costs a server round trip through GetDBList.
    databases->beforePopup = [this] { GetDBList(); };
    m_databaseCombo = databases;
    m_databaseCombo->setObjectName(QStringLiteral("cboDatabaseName"));
    // Not editable, so a database name can only come from a listed item.
    m_databaseCombo->setEditable(false);
    m_databaseCombo->setMinimumContentsLength(16);
    m_databaseCombo->setToolTip(QStringLiteral("单击下拉按钮读取服务器上的数据库（帐套），选择本系统的数据库；空数据库可以立即建立本系统的表"));

    m_testButton = new QPushButton(QStringLiteral("测试连接"), this);
    m_testButton->setObjectName(QStringLiteral("BtnTest"));
    m_newDatabaseButton = new QPushButton(QStringLiteral("新建数据库"), this);
    m_newDatabaseButton->setObjectName(QStringLiteral("BtnNewDatabase"));

    m_hostLabel = makeLabel(this, "lblHostName", QStringLiteral("主机："), m_hostCombo);
    m_portLabel = makeLabel(this, "lblPort", QStringLiteral("端口："), m_portEdit);
    m_userNameLabel = makeLabel(this, "lblUserName", QStringLiteral("用户名："), m_userNameEdit);
    m_passwordLabel = makeLabel(this, "lblPassword", QStringLiteral("口令："), m_passwordEdit);
    m_databaseLabel = makeLabel(this, "lblDatabaseName", QStringLiteral("数据库名："), m_databaseCombo);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_hostLabel, 0, 0);
    grid->addWidget(m_hostCombo, 0, 1);
    grid->addWidget(m_portLabel, 1, 0);
    grid->addWidget(m_portEdit, 1, 1, Qt::AlignLeft);
    grid->addWidget(m_userNameLabel, 2, 0);
    grid->addWidget(m_userNameEdit, 2, 1);
    grid->addWidget(m_passwordLabel, 3, 0);
    grid->addWidget(m_passwordEdit, 3, 1);
    grid->addWidget(m_databaseLabel, 4, 0);
    grid->addWidget(m_databaseCombo, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_testButton);
    buttons->addWidget(m_newDatabaseButton);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(1, 1);
    // Room for six digits plus 40 pixels for the spin arrows and frame.
    m_portEdit->setMinimumWidth(m_portEdit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 40);

    connect(m_databaseCombo, &QComboBox::currentIndexChanged, this, [this] { cboDatabaseNameChange(); });
    connect(m_newDatabaseButton, &QPushButton::clicked, this, [this] { BtnNewDatabaseClick(); });
    connect(m_testButton, &QPushButton::clicked, this, [this] { BtnTestClick(); });
}

TFrameConnect::~TFrameConnect() = default;

// The constructor does not make these connections; a frame clears its database on server edits
// only when its owner calls this.
void TFrameConnect::clearDatabaseOnServerEdits()
{
    // The chosen database belongs to the server the boxes named when it was chosen: once they
    // name another server or account, work must not go on against the old one unseen.
    connect(m_hostCombo, &QComboBox::editTextChanged, this, [this] { clearDatabase(); });
    connect(m_portEdit, &QSpinBox::valueChanged, this, [this] { clearDatabase(); });
    connect(m_userNameEdit, &QLineEdit::textChanged, this, [this] { clearDatabase(); });
    // Each keystroke in any of the four boxes drops the chosen database.
    connect(m_passwordEdit, &QLineEdit::textChanged, this, [this] { clearDatabase(); });
}

db::ConnectParams TFrameConnect::boxParams(const QString& database) const
{
    return ProfileConnectParams(m_hostCombo->currentText(), m_portEdit->value(), m_userNameEdit->text(),
                                m_passwordEdit->text(), database);
}

void TFrameConnect::openServer()
{
    // The wanted database is empty and the comparison skips it, so switching databases on the same
    // server reuses the open connection.
    const db::ConnectParams wanted = boxParams(QString());
    if (m_connection.isOpen()) {
        const db::ConnectParams& now = m_connection.params();
        if (now.host == wanted.host && now.port == wanted.port && now.user == wanted.user && now.password == wanted.password)
            return;
    }
    // The character set belonged to the old server; it is cleared before the open, whether or not
    // the open succeeds.
    m_databaseCharset.clear();
    m_connection.open(wanted);
}

QString TFrameConnect::connectErrorText(const db::DbError& error)
{
    // Reaching the server is what failed here: the data module's wording for a broken connection
    // ("the connection was lost, try again") would send a user who never had one looking for it.
    if (!error.isConnectionLost())
        return TDM::ShowDbError(error);
    // This gives the CannotConnect text followed by " (ERROR code: message)" with the server's own
    // code and message.
    return TextByKey(QStringLiteral("CannotConnect")) + QStringLiteral(" (ERROR %1: %2)").arg(error.code()).arg(error.message());
}

void TFrameConnect::showError(const QString& text)
{
    ui::Message(MessageKind::Error, ErrorTitle(), text, window());
}

QString TFrameConnect::databaseName() const
{
    // Index -1, as left by clearDatabase, always yields an empty name.
    return m_databaseCombo->currentIndex() >= 0 ? m_databaseCombo->currentText() : QString();
}

void TFrameConnect::setHostHistory(const QStringList& hosts)
{
    // The typed text is kept aside because clear() wipes the edit text. Index -1 then avoids
    // preselecting the first host before the text is put back.
    const QString typed = m_hostCombo->currentText();
    m_hostCombo->clear();
    m_hostCombo->addItems(hosts);
    m_hostCombo->setCurrentIndex(-1);
    m_hostCombo->setEditText(typed);
}

QStringList TFrameConnect::hostHistory() const
{
    QStringList hosts;
    for (int i = 0; i < m_hostCombo->count(); ++i)
        hosts.append(m_hostCombo->itemText(i));
    return hosts;
}

void TFrameConnect::clearDatabase()
{
    // Blocked so that clearing the choice notifies no one.
    const QSignalBlocker block(m_databaseCombo);
    m_databaseCombo->setCurrentIndex(-1);
}

void TFrameConnect::LoadSetting()
{
    const DatabaseSettings s = ReadDatabaseSettings(ini::Database, QStringLiteral("root"));
    m_hostCombo->setEditText(s.host);
    // A port outside 0..65535 falls back to 3306; for example, 70000 becomes 3306.
    m_portEdit->setValue(s.port >= m_portEdit->minimum() && s.port <= m_portEdit->maximum() ? s.port : 3306);
    m_userNameEdit->setText(s.userName.isEmpty() ? QStringLiteral("root") : s.userName);
    // The password and list are emptied first, so the early return below leaves both blank.
    m_passwordEdit->clear();
    {
        const QSignalBlocker block(m_databaseCombo);
        m_databaseCombo->clear();
    }

    QString password;
    // A stored password that cannot be deciphered counts as empty, and the list is then read with
    // an empty password.
    if (!DecryptPassword(s.password, &password))
        password.clear();
    // A long password is never put on screen, even masked: the administrator types it.
    if (password.size() >= 6)
        return;
    m_passwordEdit->setText(password);
    // GetDBList has already shown its error; nothing is preselected then.
    if (!GetDBList())
        return;
    const int at = m_databaseCombo->findText(s.databaseName, Qt::MatchExactly);
    // The saved database is preselected only while the server still lists it.
    if (at < 0 || s.databaseName.isEmpty())
        return;
    {
        const QSignalBlocker block(m_databaseCombo);
        // Blocked so that preselection skips chooseDatabase's table check and its offer to create
        // tables.
        m_databaseCombo->setCurrentIndex(at);
    }
    try {
        UseDatabase(m_connection, s.databaseName);
        SetDBCharSet();
    } catch (const db::DbError&) {
        // Only preselection: choosing it again reports what is wrong.
    }
}

bool TFrameConnect::GetDBList()
{
    WaitCursor wait;
    try {
        openServer();
        const QStringList names = ListCompanyDatabases(m_connection);
        // The current name is read before the list is cleared; it is selected again only if it is
        // still listed, and otherwise the choice falls to -1.
        const QString kept = databaseName();
        const QSignalBlocker block(m_databaseCombo);
        m_databaseCombo->clear();
        m_databaseCombo->addItems(names);
        const int at = kept.isEmpty() ? -1 : m_databaseCombo->findText(kept, Qt::MatchExactly);
        m_databaseCombo->setCurrentIndex(at);
        if (at >= 0) {
            // The open connection is pointed at the kept database again, because openServer may
            // have just opened a new one.
            UseDatabase(m_connection, kept);
            SetDBCharSet();
        }
        return true;
    } catch (const db::DbError& e) {
        wait.stop();
        showError(connectErrorText(e));
        return false;
    }
}

void TFrameConnect::SetDBCharSet()
{
    const QString name = databaseName();
    // Without a chosen database or an open connection, the previous character set stays.
    if (name.isEmpty() || !m_connection.isOpen())
        return;
    try {
        m_databaseCharset = DatabaseCharset(m_connection, name);
    } catch (const db::DbError&) {
        // The character set is informative only; the connection always talks utf8mb4.
    }
}

bool TFrameConnect::ApplyUpdate(bool silent)
{
    const QString database = databaseName();
    // An empty choice writes nothing; silent only suppresses the messages and not the refusal.
    if (database.isEmpty()) {
        if (!silent)
            ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("PlsSelDB")), window());
        return false;
    }
    IniFile ini(StockIniPath());
    DatabaseSettings s;
    s.host = m_hostCombo->currentText();  // as typed: a leading blank keeps digits from being a server number
    s.port = m_portEdit->value();
    s.userName = m_userNameEdit->text();
    s.databaseName = database;
    // The cipher starts with a random byte: keep the stored text when the password is the same,
    // so the file is rewritten only for a real change.
    const QString stored = ini.readString(ini::Database, QStringLiteral("Password"), QString());
    QString storedPlain;
    // If the stored text deciphers to "abc" and the box holds "abc", the stored text is written
    // back unchanged; if the box holds "abd", a fresh cipher is written.
    s.password = (DecryptPassword(stored, &storedPlain) && storedPlain == m_passwordEdit->text())
                     ? stored
                     : EncryptPassword(m_passwordEdit->text());
    ini.writeString(ini::Database, QStringLiteral("host"), s.host);
    ini.writeInteger(ini::Database, QStringLiteral("port"), s.port);
    ini.writeString(ini::Database, QStringLiteral("DatabaseName"), s.databaseName);
    ini.writeString(ini::Database, QStringLiteral("UserName"), s.userName);
    ini.writeString(ini::Database, QStringLiteral("Password"), s.password);
    QString error;
    // On a failed save, m_saved keeps the last settings that were saved successfully.
    if (!ini.save(&error)) {
        if (!silent)
            showError(error);
        return false;
    }
    m_saved = s;
    return true;
}

void TFrameConnect::cboDatabaseNameChange()
{
    const QString name = databaseName();
    // Index -1 (cleared or no choice) does nothing.
    if (name.isEmpty())
        return;
    chooseDatabase(name);
}

void TFrameConnect::chooseDatabase(const QString& name)
{
    WaitCursor wait;
    try {
        openServer();
        UseDatabase(m_connection, name);
        SetDBCharSet();
        bool empty = false;
        // There are three outcomes: every table present returns quietly, a partial set is refused
        // and the choice is cleared, and an empty database leads on to the creation offer.
        const QString missing = MissingStockTable(m_connection, &empty);
        if (!empty) {
            if (!missing.isEmpty()) {
                wait.stop();
                ui::Message(MessageKind::Information, InformationTitle(),
                            TextByKey(QStringLiteral("InvalidDB")) + QStringLiteral(" (") + missing + u')', window());
                clearDatabase();
            }
            return;
        }

        // An empty database becomes a company database when the user wants it.
        wait.stop();
        // The Question message is true when the user agrees; declining clears the choice.
        if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("AskCreateDatabase")), window())) {
            clearDatabase();
            return;
        }
        // The wait cursor comes back for the file check, the conversion and the script.
        wait.start();
        const QString script = CreationScriptPath();
        if (!QFileInfo::exists(script)) {
            wait.stop();
            showError(FormatText(TextByKey(QStringLiteral("FileDoesNotExist")), {QFileInfo(script).absoluteFilePath()}));
            clearDatabase();
            return;
        }
        // A database whose character set is not Unicode is converted first and its set read again;
        // if it is still not Unicode, the tables are not created.
        if (!IsUnicodeCharset(m_databaseCharset)) {
            ConvertDatabaseToUnicode(m_connection, name);
            SetDBCharSet();
            if (!IsUnicodeCharset(m_databaseCharset)) {
                wait.stop();
                ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("isnotlatin1")), window());
                clearDatabase();
                return;
            }
        }
        // After the script runs, the database stays chosen.
        RunCreationScript(m_connection, script);
        wait.stop();
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("Finished")), window());
    } catch (const std::exception& e) {
        // A database that could not be checked or filled must not be saved as the one to use.
        clearDatabase();
        wait.stop();
        showError(TDM::ShowDbError(e));
    }
}

void TFrameConnect::BtnNewDatabaseClick()
{
    // The script is checked before asking for a name, so the user never names a database that
    // cannot be filled.
    const QString script = CreationScriptPath();
    if (!QFileInfo::exists(script)) {
        showError(FormatText(TextByKey(QStringLiteral("FileDoesNotExist")), {QFileInfo(script).absoluteFilePath()}));
        return;
    }
    QString name;
    if (!InputQueryBox(TextByKey(QStringLiteral("inputdbname")), TextByKey(QStringLiteral("inputdbnamedesc")), &name))
        return;
    name = name.trimmed();
    // A name of blanks alone cancels without a message.
    if (name.isEmpty())
        return;
    // The name reaches SQL only as a quoted identifier; the check keeps out names that would
    // confuse the server's file names or the list of system schemas.
    if (!IsValidNewDatabaseName(name)) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("invaliddbname")), window());
        return;
    }

    WaitCursor wait;
    try {
        openServer();
        CreateCompanyDatabase(m_connection, name, script);
        {
            const QSignalBlocker block(m_databaseCombo);
            // The new name is added only if it is not listed yet, then selected under the blocker,
            // so chooseDatabase does not recheck the database just created.
            if (m_databaseCombo->findText(name, Qt::MatchExactly) < 0)
                m_databaseCombo->addItem(name);
            m_databaseCombo->setCurrentIndex(m_databaseCombo->findText(name, Qt::MatchExactly));
        }
        SetDBCharSet();
        wait.stop();
        // The new database is the one chosen: Return after the confirmation then accepts the
        // dialog instead of pressing this button again.
        m_databaseCombo->setFocus();
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("Finished")), window());
    } catch (const std::exception& e) {
        wait.stop();
        showError(TDM::ShowDbError(e));
    }
}

void TFrameConnect::BtnTestClick()
{
    WaitCursor wait;
    try {
        // The probe is a separate connection, so a test leaves m_connection and the character set
        // untouched. It includes the chosen database (empty when none is chosen), so access to
        // that database is tested too.
        db::Connection probe;
        probe.open(boxParams(databaseName()));
        probe.close();
        wait.stop();
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("testsucc")), window());
    } catch (const db::DbError& e) {
        wait.stop();
        showError(connectErrorText(e));
    }
}
