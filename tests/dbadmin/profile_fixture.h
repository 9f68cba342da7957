#pragma once
// Shared set-up of the connection tests: a scratch program folder with the language files and the
// creation script, message boxes answered by the test, stock.ini written and read back directly.
#include "core/app_paths.h"
#include "core/cipher.h"
#include "core/ini_file.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace profiletest {

inline DatabaseSettings Profile(const QString& database, const QString& host, int port, const QString& user,
                                const QString& plainPassword)
{
    DatabaseSettings p;
    p.databaseName = database;
    p.host = host;
    p.port = port;
    p.userName = user;
    p.password = EncryptPassword(plainPassword);
    return p;
}

// A profile on the test server.
inline DatabaseSettings ServerProfile(const QString& database)
{
    const db::ConnectParams s = testenv::ServerParams();
    return Profile(database, s.host, int(s.port), s.user, s.password);
}

inline void WriteSection(IniFile& ini, const QString& section, const DatabaseSettings& p)
{
    ini.writeString(section, QStringLiteral("DatabaseName"), p.databaseName);
    ini.writeString(section, QStringLiteral("host"), p.host);
    ini.writeInteger(section, QStringLiteral("port"), p.port);
    ini.writeString(section, QStringLiteral("UserName"), p.userName);
    ini.writeString(section, QStringLiteral("Password"), p.password);
}

inline QString Describe(const DatabaseSettings& p)
{
    return QStringLiteral("%1@%2:%3 user %4 pw %5").arg(p.databaseName, p.host).arg(p.port).arg(p.userName, p.password);
}

// Plain password behind a stored profile; "<bad cipher>" when it does not decrypt.
inline QString PlainPassword(const QString& stored)
{
    QString plain;
    return DecryptPassword(stored, &plain) ? plain : QStringLiteral("<bad cipher>");
}

// A database dropped when the guard goes, whatever the test did with it.
class DropDatabaseGuard {
public:
    explicit DropDatabaseGuard(QString name) : m_name(std::move(name)) {}
    ~DropDatabaseGuard()
    {
        try {
            db::Connection admin;
            admin.open(testenv::ServerParams());
            QString quoted = m_name;
            quoted.replace(QStringLiteral("`"), QStringLiteral("``"));
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `") + quoted + u'`');
        } catch (const db::DbError&) {
        }
    }
    DropDatabaseGuard(const DropDatabaseGuard&) = delete;
    DropDatabaseGuard& operator=(const DropDatabaseGuard&) = delete;

private:
    QString m_name;
};

// Acts on the next modal dialog of class Dialog as soon as it runs (exec() of real dialogs). The
// returned watcher may be deleted when no such dialog is expected any more.
template <class Dialog>
QPointer<QTimer> OnNextDialog(std::function<void(Dialog*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
    return timer;
}

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        const QString scriptDir = folder.path() + QStringLiteral("dbSQL/CHINESE_SIMPLIFIED/");
        QDir().mkpath(scriptDir);
        QFile::copy(testenv::ResourcesDir() + QStringLiteral("dbSQL/CHINESE_SIMPLIFIED/stock.sql"),
                    scriptDir + QStringLiteral("stock.sql"));
        ui::SetTestMode(true);
        ui::InstallMessageBoxes();
    }
    void TearDown() override { ui::SetTestMode(false); }

    QString readDb(const QString& section, const QString& key) const
    {
        return IniReadString(StockIniPath(), section, key, QStringLiteral("<missing>"));
    }
    DatabaseSettings readProfile(const QString& section) const { return ReadDatabaseSettings(section, QStringLiteral("<none>")); }
    QString stockIniText() const
    {
        QFile file(StockIniPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static QString message(const char* titleKey, const QString& text) { return TextByKey(QLatin1String(titleKey)) + u'|' + text; }

    testenv::ScratchProgramFolder folder;
};

}  // namespace profiletest
