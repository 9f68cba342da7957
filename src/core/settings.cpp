/*
 * Moves options between stock.ini and the process. LoadSettings fills Options() from [Database],
 * [switch], [style] and [format], resolving the host; LoadNumberingOptions re-reads only the
 * numbering keys through the same helper, so both use the same defaults. ReadDatabaseSettings and
 * ToConnectParams turn a section into connection parameters with the password deciphered, and
 * WriteDatabaseSettings stores them back. SettingsWriter gathers several changes in one IniFile
 * and writes it once in save.
 */
#include "core/settings.h"

#include "core/app_paths.h"
#include "core/cipher.h"
#include "core/ini_file.h"
#include "core/resolve_host.h"
#include "core/texts.h"

ProcessOptions& Options()
{
    // A function-local static, built on the first call; C++ makes that first construction
    // thread-safe.
    static ProcessOptions options;
    return options;
}

DatabaseSettings ReadDatabaseSettings(const QString& section, const QString& defaultUser)
{
    const IniFile file(StockIniPath());
    DatabaseSettings s;
    s.host = file.readString(section, QStringLiteral("host"), QString());
    // A missing port key gives 3306, the value ToConnectParams also uses for a port of zero or
    // less.
    s.port = file.readInteger(section, QStringLiteral("port"), 3306);
    s.userName = file.readString(section, QStringLiteral("UserName"), defaultUser);
    s.password = file.readString(section, QStringLiteral("Password"), QString());
    s.databaseName = file.readString(section, QStringLiteral("DatabaseName"), QString());
    return s;
}

namespace {

// Shared by LoadSettings and LoadNumberingOptions, so a reload of either kind gives the same
// defaults.
void readNumberingOptions(const IniFile& f, ProcessOptions& o)
{
    o.AutoPartNumber = f.readBool(ini::Switch, QStringLiteral("AutoPartNumber"), true);
    o.AutoPartNumberMode = f.readInteger(ini::Switch, QStringLiteral("AutoPartNumberMode"), 2);
    o.AutoPartNumberIncBy = f.readInteger(ini::Switch, QStringLiteral("AutoPartNumberIncBy"), 0);
    o.AutoSupplierNO = f.readBool(ini::Switch, QStringLiteral("AutoSupplierNO"), true);
    o.AutoSupplierNOMode = f.readInteger(ini::Switch, QStringLiteral("AutoSupplierNOMode"), 1);
    o.AutoCustomerNO = f.readBool(ini::Switch, QStringLiteral("AutoCustomerNO"), true);
    o.AutoCustomerNOMode = f.readInteger(ini::Switch, QStringLiteral("AutoCustomerNOMode"), 1);
}

}  // namespace

void LoadNumberingOptions()
{
    // Reads the file afresh; the other fields of Options() are left as they were.
    readNumberingOptions(IniFile(StockIniPath()), Options());
}

void LoadSettings(const QString& languageName)
{
    const IniFile f(StockIniPath());
    ProcessOptions& o = Options();
    auto flag = [&f](const QString& section, const char* key, bool def) {
        return f.readBool(section, QLatin1String(key), def);
    };
    auto number = [&f](const QString& section, const char* key, int def) {
        return f.readInteger(section, QLatin1String(key), def);
    };

    // Resolving here means each full reload may make a network lookup for a numeric host; a failed
    // lookup keeps the configured text.
    o.host = ResolveHost(f.readString(ini::Database, QStringLiteral("host"), QString()));
    o.port = number(ini::Database, "port", 3306);
    o.UserName = f.readString(ini::Database, QStringLiteral("UserName"), QStringLiteral("root"));
    o.Password = f.readString(ini::Database, QStringLiteral("Password"), QString());
    o.DatabaseName = f.readString(ini::Database, QStringLiteral("DatabaseName"), QString());

    o.bAskExit = flag(ini::Switch, "bAskExit", true);
    readNumberingOptions(f, o);
    o.AutoCopyItem = flag(ini::Switch, "AutoCopyItem", true);
    o.windowcaption = f.readString(ini::Style, QStringLiteral("windowcaption"), QString());
    o.HideNavToolBar = flag(ini::Switch, "HideNavToolBar", false);
    o.HideMenuBar = flag(ini::Switch, "HideMenuBar", false);
    o.bCopyVoucherTitle = flag(ini::Switch, "bCopyVoucherTitle", true);
    o.bAutoShowHideByItem = flag(ini::Switch, "bAutoShowHideByItem", true);
    o.bShowUpdVoucherStylePanel = flag(ini::Switch, "bShowUpdVoucherStylePanel", true);
    o.bAutoNewVoucher = flag(ini::Switch, "bAutoNewVoucher", false);
    o.bbarcode = flag(ini::Switch, "bbarcode", false);
    o.bqtyCRLF = flag(ini::Switch, "bqtyCRLF", false);
    o.bmulttaxrate = flag(ini::Switch, "bmulttaxrate", false);
    o.CalcTaxBy = number(ini::Switch, "CalcTaxBy", 0);
    // The default depends on the language: "english" in any case turns it on and
    // "CHINESE_SIMPLIFIED" leaves it off; a value in the file overrides either.
    o.bdrat = flag(ini::Switch, "bdrat", languageName.compare(QLatin1String("ENGLISH"), Qt::CaseInsensitive) == 0);
    o.bAutoCusPrice = flag(ini::Switch, "bAutoCusPrice", false);
    o.bReprint = flag(ini::Switch, "bReprint", true);
    o.bAutoRemindUpdate = flag(ini::Switch, "bAutoRemindUpdate", true);

    o.FormatQtyFloat = number(ini::Format, "FormatQtyFloat", 2);
    o.FormatQTYDESCFloat = number(ini::Format, "FormatQTYDESCFloat", 2);
    o.FormatPriceFloat = number(ini::Format, "FormatPriceFloat", 2);
    o.FormatAmountFloat = number(ini::Format, "FormatAmountFloat", 2);
    o.FormatSizeFloat = number(ini::Format, "FormatSizeFloat", 2);
    o.FormatWeightFloat = number(ini::Format, "FormatWeightFloat", 2);
    o.FormatDRFloat = number(ini::Format, "FormatDRFloat", 2);
    o.FormatExchangeRateFloat = number(ini::Format, "FormatExchangeRateFloat", 2);
    o.AutoVoucherNO_XSCKD = number(ini::Format, "AutoVoucherNO_XSCKD", 1);
    o.AutoVoucherPrefix_XSCKD = f.readString(ini::Format, QStringLiteral("AutoVoucherPrefix_XSCKD"), QString());
    o.AutoVoucherPrefix1_XSCKD = f.readString(ini::Format, QStringLiteral("AutoVoucherPrefix1_XSCKD"), QString());

    // Decimals are counts from 0 up; a negative value in the file would break every format.
    for (int* d : {&o.FormatQtyFloat, &o.FormatQTYDESCFloat, &o.FormatPriceFloat, &o.FormatAmountFloat,
                   &o.FormatSizeFloat, &o.FormatWeightFloat, &o.FormatDRFloat, &o.FormatExchangeRateFloat})
        *d = std::clamp(*d, 0, 8);
}

db::ConnectParams ToConnectParams(const DatabaseSettings& settings)
{
    QString password;
    // A stored text that does not decipher stops the connection with an error instead of trying
    // some other password.
    if (!DecryptPassword(settings.password, &password))
        throw db::DbError(0, QStringLiteral("The password in stock.ini is not a valid enciphered text"));
    db::ConnectParams params;
    // Trimming follows resolution: " 1234 " fails the digit test, is not looked up and is then
    // used as "1234".
    params.host = ResolveHost(settings.host).trimmed();
    // A port of 0 or below connects to 3306.
    params.port = static_cast<unsigned int>(settings.port > 0 ? settings.port : 3306);
    params.user = settings.userName;
    params.password = password;
    params.database = settings.databaseName;
    return params;
}

bool WriteDatabaseSettings(const db::ConnectParams& params, QString* error)
{
    IniFile ini(StockIniPath());
    ini.writeString(ini::Database, QStringLiteral("host"), params.host);
    ini.writeInteger(ini::Database, QStringLiteral("port"), int(params.port));
    ini.writeString(ini::Database, QStringLiteral("UserName"), params.user);
    QString stored;
    // The stored text is kept when it deciphers to the same password; text that does not decipher
    // or differs is replaced by a fresh encipherment.
    if (!DecryptPassword(ini.readString(ini::Database, QStringLiteral("Password"), QString()), &stored) || stored != params.password)
        ini.writeString(ini::Database, QStringLiteral("Password"), EncryptPassword(params.password));
    ini.writeString(ini::Database, QStringLiteral("DatabaseName"), params.database);
    // The writes above change only the IniFile object; stock.ini changes only through this save.
    return ini.save(error);
}

// The writer is bound to stock.ini when it is made; every later set is checked against this
// object's values.
SettingsWriter::SettingsWriter() : m_file(StockIniPath()) {}

void SettingsWriter::setString(const QString& section, const QString& key, const QString& value)
{
    m_file.writeString(section, key, value);  // marks the file changed only for another value
}

void SettingsWriter::setInteger(const QString& section, const QString& key, int value)
{
    int stored = 0;
    // An existing value that parses to the same number is left as written; a missing or unparsable
    // value is overwritten.
    if (m_file.valueExists(section, key)
        && IniFile::parseInteger(m_file.readString(section, key, QString()), &stored) && stored == value)
        return;
    m_file.writeInteger(section, key, value);
}

void SettingsWriter::setBool(const QString& section, const QString& key, bool value)
{
    // Booleans are stored as 1 and 0 and compared by number like any integer.
    setInteger(section, key, value ? 1 : 0);
}

bool SettingsWriter::save(QString* error)
{
    if (m_file.save())  // logs the cause of a failure
        return true;
    // The user's text names only the file; the cause of the failure goes to the log.
    if (error)
        *error = FormatText(TextByKey(QStringLiteral("CannotWriteFile")), {m_file.path()});
    return false;
}
