#pragma once
// TFrameConnect: the connection settings of one company database (host, port, user, password,
// database) with its own server connection. It lists the server's databases, checks that a chosen
// database is one of ours (or fills an empty one from the creation script), creates a new company
// database, tests the settings and writes them to [Database] of stock.ini. The body of the connect
// dialog and of the administration console's first page.
#include "core/db/connection.h"
#include "core/settings.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TFrameConnect : public QWidget {
    Q_OBJECT
public:
    explicit TFrameConnect(QWidget* parent = nullptr);
    ~TFrameConnect() override;

    QLabel* m_hostLabel;
    QComboBox* m_hostCombo;  // editable, with the host history
    QLabel* m_portLabel;
    QSpinBox* m_portEdit;
    QLabel* m_userNameLabel;
    QLineEdit* m_userNameEdit;
    QLabel* m_passwordLabel;
    QLineEdit* m_passwordEdit;  // masked
    QLabel* m_databaseLabel;
    QComboBox* m_databaseCombo;  // pick list, refilled from the server on every drop-down
    QPushButton* m_testButton;
    QPushButton* m_newDatabaseButton;

    // The frame's own connection to the server (MyConnection1).
    db::Connection& connection() { return m_connection; }
    // From now on an edit of the host, port, user or password drops the chosen database (for
    // windows that run work on the chosen database right away).
    void clearDatabaseOnServerEdits();
    // Default character set of the chosen database, as read by SetDBCharSet.
    const QString& databaseCharset() const { return m_databaseCharset; }

    // Fills the boxes from [Database]: host, port, user ("root" when empty) and the deciphered
    // password. Only a password shorter than 6 characters is put into its box; then the database
    // list is fetched and the stored database chosen. A longer one must be typed again.
    void LoadSetting();
    // Refills the database list from the server (system schemas left out), keeping the chosen
    // database when it is still there. An error is shown; false then.
    bool GetDBList();
    // Writes host (as typed), port, DatabaseName, UserName and the enciphered password to
    // [Database]. Without a chosen database nothing is written and, unless silent, PlsSelDB shown.
    bool ApplyUpdate(bool silent);
    // Reads the default character set of the chosen database; errors are ignored.
    void SetDBCharSet();

    // The chosen database: made current, then checked against the required tables; an empty one
    // may be filled from the creation script. A database that is not usable is un-chosen.
    void cboDatabaseNameChange();
    // Asks for a name, creates the database from the creation script and chooses it.
    void BtnNewDatabaseClick();
    // Connects with the box values on a connection of its own and tells how it went.
    void BtnTestClick();

    // The host history offered by the host box; the typed host stays.
    void setHostHistory(const QStringList& hosts);
    QStringList hostHistory() const;

    // The chosen database, empty when none.
    QString databaseName() const;
    // What ApplyUpdate wrote last (password enciphered).
    const DatabaseSettings& savedSettings() const { return m_saved; }

private:
    db::ConnectParams boxParams(const QString& database) const;
    // Opens the frame's connection with the box values unless it is already open with them.
    void openServer();
    void chooseDatabase(const QString& name);
    void clearDatabase();
    void showError(const QString& text);
    // The text of a failure to connect to the server (Test connection, the database list).
    static QString connectErrorText(const db::DbError& error);

    db::Connection m_connection;
    QString m_databaseCharset;
    DatabaseSettings m_saved;
};
