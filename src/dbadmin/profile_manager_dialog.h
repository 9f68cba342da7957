#pragma once
// TFrmConnections: the profile manager. Lists the connection profiles (company accounts) stored
// in stock.ini, adds, edits, deletes and tests them, and on OK makes the chosen profile the one in
// use ([Database]) after a successful test. Shown at start when [Database] MoreConnections = 1.
#include "core/settings.h"
#include "shell/base_form.h"

#include <QList>

class QAction;
class QCheckBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFrmConnections : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmConnections(QWidget* parent = nullptr);

    // Columns: icon, database, host, port, user name, password (the last two hidden; the password
    // column never shows the password, the item keeps it enciphered).
    QTreeWidget* m_connectionList;
    QCheckBox* m_asDefaultCheck;  // "固定使用当前连接": MoreConnections = 0
    QAction* m_newAction;
    QAction* m_editAction;
    QAction* m_deleteAction;
    QAction* m_testAction;

    // The listed profiles in list order, and the position of the selected one (-1 when none).
    QList<DatabaseSettings> profiles() const;
    int selectedIndex() const;

    // Fills the list from stock.ini and selects the profile in use.
    void LoadList();
    // Writes the list back to stock.ini (nothing for an empty list); false after showing a write error.
    bool SaveList();

    void Action_NewExecute();
    void Action_EditExecute();
    void Action_DeleteExecute();
    void Action_TestExecute();

    // OK and double-click: the selected profile is tested, then saved as the one in use.
    void accept() override;

protected:
    void FormShow() override;

private:
    QTreeWidgetItem* addItem(const DatabaseSettings& profile, int at = -1);
    void setItem(QTreeWidgetItem* item, const DatabaseSettings& profile);
    DatabaseSettings profileOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* selectedItem() const;
    void updateActions();
    // Shows the connect dialog on [Database]; true on OK with what it saved.
    bool runConnectDialog(DatabaseSettings* result);
};

// The start's profile choice: shows the manager when stock.ini asks for it. False when the user
// left it without choosing (the program then ends); true when it was not needed or on OK.
bool ChooseConnectionProfile(QWidget* parent = nullptr);
