#pragma once
// The options of stock.ini as process-wide values, named after their keys. LoadSettings copies
// them from the file after the first connection and again whenever a dialog has written options.
#include "core/db/connection.h"
#include "core/ini_file.h"

#include <QString>

struct ProcessOptions {
    // [Database]: the current connection (host already resolved, password still enciphered).
    QString host;
    int port = 3306;
    QString UserName = QStringLiteral("root");
    QString Password;
    QString DatabaseName;

    // [switch]
    bool bAskExit = true;
    bool AutoPartNumber = true;
    int AutoPartNumberMode = 2;
    int AutoPartNumberIncBy = 0;
    bool AutoCopyItem = true;
    bool AutoSupplierNO = true;
    int AutoSupplierNOMode = 1;
    bool AutoCustomerNO = true;
    int AutoCustomerNOMode = 1;
    bool HideNavToolBar = false;
    bool HideMenuBar = false;
    bool bCopyVoucherTitle = true;
    bool bAutoShowHideByItem = true;
    bool bShowUpdVoucherStylePanel = true;
    bool bAutoNewVoucher = false;
    bool bbarcode = false;
    bool bqtyCRLF = false;
    bool bmulttaxrate = false;
    int CalcTaxBy = 0;
    bool bdrat = false;
    bool bAutoCusPrice = false;
    bool bReprint = true;
    bool bAutoRemindUpdate = true;

    // [style]
    QString windowcaption;

    // [format]
    int FormatQtyFloat = 2;
    int FormatQTYDESCFloat = 2;
    int FormatPriceFloat = 2;
    int FormatAmountFloat = 2;
    int FormatSizeFloat = 2;
    int FormatWeightFloat = 2;
    int FormatDRFloat = 2;
    int FormatExchangeRateFloat = 2;
    int AutoVoucherNO_XSCKD = 1;
    QString AutoVoucherPrefix_XSCKD;
    QString AutoVoucherPrefix1_XSCKD;
};

// The process-wide values. Read and written from the GUI thread (the service reads them only).
ProcessOptions& Options();

// Reads every option of stock.ini into Options(). `languageName` is the current interface
// language: the reverse-discount switch bdrat defaults to on for "ENGLISH".
void LoadSettings(const QString& languageName);
// Reads only the code numbering options of [switch] (AutoPartNumber…, AutoCustomerNO…,
// AutoSupplierNO…) into Options(): what the numbering dialogs changed, without resolving the
// database host again as a full reload would.
void LoadNumberingOptions();

// The one writer of options into stock.ini for dialogs that change several at once: the values
// are collected and the file is written once, so a failure leaves it as it was instead of half
// changed. Keys that already hold the value (an integer compared by number) are left alone, and
// an unchanged file is not written at all.
class SettingsWriter {
public:
    SettingsWriter();
    void setString(const QString& section, const QString& key, const QString& value);
    void setInteger(const QString& section, const QString& key, int value);
    void setBool(const QString& section, const QString& key, bool value);
    // Writes the file when something changed. On failure: false, a log line and in *error the
    // text for the user in the current language.
    bool save(QString* error = nullptr);

private:
    IniFile m_file;
};

// Section and key names used in several places.
namespace ini {
inline const QString Database = QStringLiteral("Database");
inline const QString Switch = QStringLiteral("switch");
inline const QString Style = QStringLiteral("style");
inline const QString Format = QStringLiteral("format");
}  // namespace ini

// The [Database] section of stock.ini (or a [DatabaseN] profile) as connection settings.
struct DatabaseSettings {
    QString host;  // as configured (a numeric service identifier is resolved by ResolveHost)
    int port = 3306;
    QString userName;
    QString password;  // enciphered
    QString databaseName;
};
DatabaseSettings ReadDatabaseSettings(const QString& section, const QString& defaultUser);

// Connection parameters for stored settings: the host resolved, the password deciphered.
// Throws db::DbError (number 0) when the stored password is not a valid enciphered text.
db::ConnectParams ToConnectParams(const DatabaseSettings& settings);

// Writes a connection into [Database] of stock.ini (the password enciphered; an unchanged password
// keeps its stored text, so the file is not rewritten for nothing). False with *error on failure.
bool WriteDatabaseSettings(const db::ConnectParams& params, QString* error = nullptr);
