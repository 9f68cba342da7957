#pragma once
// A company database from the creation script, the data module connected to it, the program
// folder with the language files, and no operator logged in.
#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/ini_file.h"
#include "core/sql_text.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "users/login.h"
#include "users/right_check.h"
#include "users/rights.h"

#include <QMap>

#include <gtest/gtest.h>

class UsersDatabase : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        InitLanguage();
        // Messages are compared by key; every key must give a text of its own to be told apart.
        for (const char* key : {"NoRightPlsContactAdmin", "InvalidUserName", "InvalidPassWord", "NameEmpty", "shouldsetpasswd",
                                "AdminCannotBeDeleted", "AdminCannotBeRenamed", "SureDelete", "AskSave",
                                "incorrectOldPassword", "incorrectNewPassword", "MTInformation", "MTError"}) {
            const QString k = QString::fromLatin1(key);
            if (TextByKey(k).isEmpty())
                IniWriteStringIfChanged(LanguageFilePath(CurrentLanguageName()), QStringLiteral("strings"), k,
                                        QStringLiteral("text of ") + k);
        }
        ReloadStringTables();
        ASSERT_TRUE(connectCompany());
        ResetRights();
        ResetLoginThrottle();
        ui::SetTestMode(true);
    }
    void TearDown() override
    {
        ui::SetTestMode(false);
        ResetRights();
        ResetLoginThrottle();
    }

    // A new operator row written directly (as another workstation or an old version would);
    // the flags not named are 0.
    int addOperator(const QString& name, const QString& storedPassword, const QMap<QString, int>& flags = {})
    {
        QString sql = QStringLiteral("insert into user set UserName=\"%1\",PassWord=\"%2\"").arg(EscapeSQL(name), EscapeSQL(storedPassword));
        for (auto it = flags.constBegin(); it != flags.constEnd(); ++it)
            sql += QStringLiteral(",%1=%2").arg(it.key()).arg(it.value());
        company.connection().exec(sql);
        return int(company.connection().lastInsertId());
    }
    QString stored(const QString& column, int id)
    {
        return company.connection().scalar(QStringLiteral("select %1 from user where ID=%2").arg(column).arg(id));
    }
    int flagOf(const QString& column, int id) { return stored(column, id).toInt(); }
    qint64 operatorCount() { return company.connection().scalar(QStringLiteral("select count(*) from user")).toLongLong(); }

    void loginAs(const QString& name, const QString& password = QString())
    {
        QString error;
        ASSERT_TRUE(Login(dm, name, password, &error)) << error.toStdString();
    }
    // Messages that would have been shown, as "title|text".
    QStringList shown() const { return ui::TestAnswers().shown; }
    static QString msg(const char* titleKey, const char* textKey)
    {
        return TextByKey(QLatin1String(titleKey)) + u'|' + TextByKey(QLatin1String(textKey));
    }
};
