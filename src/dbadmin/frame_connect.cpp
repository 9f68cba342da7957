/*
 * Edits the MySQL connection fields and selects or creates the company database through one
 * connection that the frame owns. openServer reopens that connection only when the host, port,
 * user or password differs from the open one, so later calls reuse it. The database list is read
 * from the server each time it drops down. Choosing a name checks the tables and can offer to fill
 * an empty database from the creation script. LoadSetting fills the boxes from the settings file
 * and preselects the saved database, and ApplyUpdate writes them back. Any selection the code
 * makes itself runs under a QSignalBlocker, so the checks in cboDatabaseNameChange run only for
 * choices the user makes.
 */
#include "dbadmin/frame_connect.h"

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
        // GetDBList, set in the constructor, replaces the items before the list opens.
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// The hourglass for the duration of a server round trip; put away before a message is shown.
class WaitCursor {
public:
    WaitCursor() { start(); }
    ~WaitCursor() { stop(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void start()
    {
        // Override cursors stack. The on_ flag keeps one set matched by exactly one restore,
        // however often start or stop is called.
        if (!on_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        on_ = true;
    }
    void stop()
    {
        if (on_)
            QApplication::restoreOverrideCursor();
        on_ = false;
    }

private:
    bool on_ = false;
};

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QWidget* buddy)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TFrameConnect::TFrameConnect(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameConnect1"));

    cboHostName = new QComboBox(this);
    cboHostName->setObjectName(QStringLiteral("cboHostName"));
    cboHostName->setEditable(true);
    // NoInsert keeps a host typed and confirmed with Enter out of the list, which only
    // setHostHistory fills.
    cboHostName->setInsertPolicy(QComboBox::NoInsert);
    cboHostName->setToolTip(QStringLiteral("MySQL服务器的计算机名或IP地址；在服务器本机上可以留空或填 localhost"));

    EdtPort = new QSpinBox(this);
    EdtPort->setObjectName(QStringLiteral("EdtPort"));
    EdtPort->setRange(0, 65535);  // every TCP port; servers on high ports are common
    EdtPort->setValue(3306);

    EdtUserName = new QLineEdit(QStringLiteral("root"), this);
    EdtUserName->setObjectName(QStringLiteral("EdtUserName"));

    EdtPassword = new QLineEdit(this);
    EdtPassword->setObjectName(QStringLiteral("EdtPassword"));
    EdtPassword->setEchoMode(QLineEdit::Password);

    auto* databases = new RefreshingComboBox(this);
    databases->beforePopup = [this] { GetDBList(); };
    cboDatabaseName = databases;
    cboDatabaseName->setObjectName(QStringLiteral("cboDatabaseName"));
    // Not editable, so only names read from the server can be chosen.
    cboDatabaseName->setEditable(false);
    cboDatabaseName->setMinimumContentsLength(16);
    cboDatabaseName->setToolTip(QStringLiteral("单击下拉按钮读取服务器上的数据库（帐套），选择本系统的数据库；空数据库可以立即建立本系统的表"));

    BtnTest = new QPushButton(QStringLiteral("测试连接"), this);
    BtnTest->setObjectName(QStringLiteral("BtnTest"));
    BtnNewDatabase = new QPushButton(QStringLiteral("新建数据库"), this);
    BtnNewDatabase->setObjectName(QStringLiteral("BtnNewDatabase"));

    lblHostName = makeLabel(this, "lblHostName", QStringLiteral("主机："), cboHostName);
    lblPort = makeLabel(this, "lblPort", QStringLiteral("端口："), EdtPort);
    lblUserName = makeLabel(this, "lblUserName", QStringLiteral("用户名："), EdtUserName);
    lblPassword = makeLabel(this, "lblPassword", QStringLiteral("口令："), EdtPassword);
    lblDatabaseName = makeLabel(this, "lblDatabaseName", QStringLiteral("数据库名："), cboDatabaseName);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(lblHostName, 0, 0);
    grid->addWidget(cboHostName, 0, 1);
    grid->addWidget(lblPort, 1, 0);
    grid->addWidget(EdtPort, 1, 1, Qt::AlignLeft);
    grid->addWidget(lblUserName, 2, 0);
    grid->addWidget(EdtUserName, 2, 1);
    grid->addWidget(lblPassword, 3, 0);
    grid->addWidget(EdtPassword, 3, 1);
    grid->addWidget(lblDatabaseName, 4, 0);
    grid->addWidget(cboDatabaseName, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnTest);
    buttons->addWidget(BtnNewDatabase);
    grid->addLayout(buttons, 5, 0, 1, 2);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(1, 1);
    EdtPort->setMinimumWidth(EdtPort->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 40);

    // Changes the code makes itself are wrapped in QSignalBlocker, so this fires only for the
    // user's choices.
    connect(cboDatabaseName, &QComboBox::currentIndexChanged, this, [this] { cboDatabaseNameChange(); });
    connect(BtnNewDatabase, &QPushButton::clicked, this, [this] { BtnNewDatabaseClick(); });
    connect(BtnTest, &QPushButton::clicked, this, [this] { BtnTestClick(); });
}

TFrameConnect::~TFrameConnect() = default;

db::ConnectParams TFrameConnect::boxParams(const QString& database) const
{
    return ProfileConnectParams(cboHostName->currentText(), EdtPort->value(), EdtUserName->text(),
                                EdtPassword->text(), database);
}

void TFrameConnect::openServer()
{
    // The database is not compared, because UseDatabase switches it on the open connection. A
    // changed host, port, user or password opens a new connection, and open may throw db::DbError
    // for the callers to report.
    const db::ConnectParams wanted = boxParams(QString());
    if (connection_.isOpen()) {
        const db::ConnectParams& now = connection_.params();
        if (now.host == wanted.host && now.port == wanted.port && now.user == wanted.user && now.password == wanted.password)
            return;
    }
    // The stored character set belonged to the former connection.
    databaseCharset_.clear();
    connection_.open(wanted);
}

void TFrameConnect::showError(const QString& text)
{
    ui::Message(MessageKind::Error, ErrorTitle(), text, window());
}

QString TFrameConnect::databaseName() const
{
    // An index of -1 means no database is chosen, and an empty name is returned.
    return cboDatabaseName->currentIndex() >= 0 ? cboDatabaseName->currentText() : QString();
}

void TFrameConnect::setHostHistory(const QStringList& hosts)
{
    // clear() would also wipe the edit text, so the typed host is kept and restored with no item
    // selected.
    const QString typed = cboHostName->currentText();
    cboHostName->clear();
    cboHostName->addItems(hosts);
    cboHostName->setCurrentIndex(-1);
    cboHostName->setEditText(typed);
}

QStringList TFrameConnect::hostHistory() const
{
    QStringList hosts;
    for (int i = 0; i < cboHostName->count(); ++i)
        hosts.append(cboHostName->itemText(i));
    return hosts;
}

void TFrameConnect::clearDatabase()
{
    const QSignalBlocker block(cboDatabaseName);
    cboDatabaseName->setCurrentIndex(-1);
}

void TFrameConnect::LoadSetting()
{
    const DatabaseSettings s = ReadDatabaseSettings(ini::Database, QStringLiteral("root"));
    cboHostName->setEditText(s.host);
    // A port outside the box's range falls back to 3306. For example, 70000 gives 3306.
    EdtPort->setValue(s.port >= EdtPort->minimum() && s.port <= EdtPort->maximum() ? s.port : 3306);
    EdtUserName->setText(s.userName.isEmpty() ? QStringLiteral("root") : s.userName);
    EdtPassword->clear();
    {
        const QSignalBlocker block(cboDatabaseName);
        cboDatabaseName->clear();
    }

    QString password;
    // A password that fails to decrypt is treated as empty.
    if (!DecryptPassword(s.password, &password))
        password.clear();
    // A long password is never put on screen, even masked: the administrator types it.
    if (password.size() >= 6)
        return;
    EdtPassword->setText(password);
    // GetDBList has already shown its error, so there is nothing more to do here.
    if (!GetDBList())
        return;
    const int at = cboDatabaseName->findText(s.databaseName, Qt::MatchExactly);
    if (at < 0 || s.databaseName.isEmpty())
        return;
    {
        // Preselection skips chooseDatabase's checks and its creation question, and only switches
        // to the database.
        const QSignalBlocker block(cboDatabaseName);
        cboDatabaseName->setCurrentIndex(at);
    }
    try {
        UseDatabase(connection_, s.databaseName);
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
        const QStringList names = ListCompanyDatabases(connection_);
        // The chosen name survives the refresh only if the server still lists it. Otherwise the
        // index becomes -1.
        const QString kept = databaseName();
        const QSignalBlocker block(cboDatabaseName);
        cboDatabaseName->clear();
        cboDatabaseName->addItems(names);
        const int at = kept.isEmpty() ? -1 : cboDatabaseName->findText(kept, Qt::MatchExactly);
        cboDatabaseName->setCurrentIndex(at);
        if (at >= 0) {
            UseDatabase(connection_, kept);
            SetDBCharSet();
        }
        return true;
    } catch (const db::DbError& e) {
        // The cursor is put away before the message is shown.
        wait.stop();
        showError(TDM::ShowDbError(e));
        return false;
    }
}

void TFrameConnect::SetDBCharSet()
{
    const QString name = databaseName();
    if (name.isEmpty() || !connection_.isOpen())
        return;
    try {
        // On failure the former value stays, which is empty after openServer has reopened.
        databaseCharset_ = DatabaseCharset(connection_, name);
    } catch (const db::DbError&) {
        // The character set is informative only; the connection always talks utf8mb4.
    }
}

bool TFrameConnect::ApplyUpdate(bool silent)
{
    const QString database = databaseName();
    // With silent set nothing is shown, and the caller gets only false.
    if (database.isEmpty()) {
        if (!silent)
            ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("PlsSelDB")), window());
        return false;
    }
    IniFile ini(StockIniPath());
    DatabaseSettings s;
    s.host = cboHostName->currentText();  // as typed: a leading blank keeps digits from being a server number
    s.port = EdtPort->value();
    s.userName = EdtUserName->text();
    s.databaseName = database;
    // The cipher starts with a random byte: keep the stored text when the password is the same,
    // so the file is rewritten only for a real change.
    const QString stored = ini.readString(ini::Database, QStringLiteral("Password"), QString());
    QString storedPlain;
    // A stored text that fails to decrypt is replaced by a new encryption.
    s.password = (DecryptPassword(stored, &storedPlain) && storedPlain == EdtPassword->text())
                     ? stored
                     : EncryptPassword(EdtPassword->text());
    ini.writeString(ini::Database, QStringLiteral("host"), s.host);
    ini.writeInteger(ini::Database, QStringLiteral("port"), s.port);
    ini.writeString(ini::Database, QStringLiteral("DatabaseName"), s.databaseName);
    ini.writeString(ini::Database, QStringLiteral("UserName"), s.userName);
    ini.writeString(ini::Database, QStringLiteral("Password"), s.password);
    QString error;
    // If the file cannot be written, saved_ keeps the settings from the last successful save.
    if (!ini.save(&error)) {
        if (!silent)
            showError(error);
        return false;
    }
    saved_ = s;
    return true;
}

void TFrameConnect::cboDatabaseNameChange()
{
    const QString name = databaseName();
    // An index of -1, which the refresh or clearDatabase can leave, chooses nothing.
    if (name.isEmpty())
        return;
    chooseDatabase(name);
}

void TFrameConnect::chooseDatabase(const QString& name)
{
    WaitCursor wait;
    try {
        openServer();
        UseDatabase(connection_, name);
        SetDBCharSet();
        bool empty = false;
        // MissingStockTable names a missing table and reports an empty database through `empty`. A
        // non-empty database with every table present is accepted without a message.
        const QString missing = MissingStockTable(connection_, &empty);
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
        if (!ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("AskCreateDatabase")), window())) {
            clearDatabase();
            return;
        }
        // The cursor comes back for the file check, the conversion and the script.
        wait.start();
        const QString script = CreationScriptPath();
        if (!QFileInfo::exists(script)) {
            wait.stop();
            showError(FormatText(TextByKey(QStringLiteral("FileDoesNotExist")), {QFileInfo(script).absoluteFilePath()}));
            clearDatabase();
            return;
        }
        // The character set is converted and then read again. If it is still not Unicode, the
        // database is refused.
        if (!IsUnicodeCharset(databaseCharset_)) {
            ConvertDatabaseToUnicode(connection_, name);
            SetDBCharSet();
            if (!IsUnicodeCharset(databaseCharset_)) {
                wait.stop();
                ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("isnotlatin1")), window());
                clearDatabase();
                return;
            }
        }
        RunCreationScript(connection_, script);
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
    // The script is checked before the name is asked for, so no name is typed for a database that
    // could not be filled.
    const QString script = CreationScriptPath();
    if (!QFileInfo::exists(script)) {
        showError(FormatText(TextByKey(QStringLiteral("FileDoesNotExist")), {QFileInfo(script).absoluteFilePath()}));
        return;
    }
    QString name;
    if (!InputQueryBox(TextByKey(QStringLiteral("inputdbname")), TextByKey(QStringLiteral("inputdbnamedesc")), &name))
        return;
    name = name.trimmed();
    // A blank or cancelled name ends the command without a message.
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
        CreateCompanyDatabase(connection_, name, script);
        {
            // The new name is added and selected without reading the list again. The blocker keeps
            // chooseDatabase from running on a database that CreateCompanyDatabase has just
            // filled.
            const QSignalBlocker block(cboDatabaseName);
            if (cboDatabaseName->findText(name, Qt::MatchExactly) < 0)
                cboDatabaseName->addItem(name);
            cboDatabaseName->setCurrentIndex(cboDatabaseName->findText(name, Qt::MatchExactly));
        }
        SetDBCharSet();
        wait.stop();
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
        // A separate connection tests the boxes as typed, including the chosen database, and
        // connection_ and its state are left as they were.
        db::Connection probe;
        probe.open(boxParams(databaseName()));
        probe.close();
        wait.stop();
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("testsucc")), window());
    } catch (const db::DbError& e) {
        wait.stop();
        showError(TDM::ShowDbError(e));
    }
}
