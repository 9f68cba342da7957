#include "core/data_module.h"

#include "core/backup.h"
#include "core/cipher.h"
#include "core/db/dumper.h"
#include "core/log.h"
#include "core/resolve_host.h"
#include "core/settings.h"
#include "core/texts.h"
#include "core/user_messages.h"

#include <QSet>

namespace {
TDM* instance = nullptr;
}

TDM* DM()
{
    return instance;
}

void SetDM(TDM* dm)
{
    instance = dm;
}

TDM::TDM() = default;

bool TDM::ConnectDB(QString* error)
{
    dmglobal.close();
    const DatabaseSettings s = ReadDatabaseSettings(ini::Database, QString());
    try {
        QString password;
        if (!DecryptPassword(s.password, &password))
            throw db::DbError(0, QStringLiteral("The password in stock.ini is not a valid enciphered text"));
        db::ConnectParams params;
        params.host = ResolveHost(s.host);
        params.port = static_cast<unsigned int>(s.port);
        params.user = s.userName;
        params.password = password;
        params.database = s.databaseName;
        dmglobal.open(params);
        db::ResultSet create = dmglobal.queryRaw("SHOW CREATE DATABASE " + db::QuoteIdentifier(s.databaseName.toUtf8()));
        databaseCharset_ = create.next() ? CharsetFromCreateDatabase(create.text(1)) : QString();
        return true;
    } catch (const db::DbError& e) {
        dmglobal.close();
        const QString message = QStringLiteral("Cannot connect to database %1 on %2:%3: %4 (%5)")
                                    .arg(s.databaseName, s.host)
                                    .arg(s.port)
                                    .arg(e.message())
                                    .arg(e.code());
        WriteLog(message);
        if (error)
            *error = message;
        return false;
    }
}

QString TDM::MissingStockTable()
{
    const QStringList required = TextByKey(QStringLiteral("tablelist")).split(u',', Qt::SkipEmptyParts);
    QSet<QString> present;
    db::ResultSet tables = dmglobal.query(QStringLiteral("SHOW TABLES"));
    while (tables.next())
        present.insert(tables.text(0).toLower());
    for (const QString& name : required)
        if (!present.contains(name.trimmed().toLower()))
            return name.trimmed();
    return QString();
}

bool TDM::IsStockDB()
{
    QString missing;
    try {
        missing = MissingStockTable();
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("Cannot list the tables of the database: %1").arg(e.message()));
        return false;
    }
    if (missing.isEmpty())
        return true;
    ShowUserMessage(MessageKind::Information, TextByKey(QStringLiteral("MTInformation")),
                    TextByKey(QStringLiteral("InvalidDB")) + QStringLiteral(" (") + missing + u')');
    return false;
}
