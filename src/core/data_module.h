#pragma once
// TDM: the workstation's one database connection and the operations several windows share:
// connecting and recognising the company database, running statements, small query utilities,
// the dictionary caches, validation and lookup of codes, blocked-record tests, record readers,
// the user text of database errors, JSON rendering for the service, category lists, numbering,
// special prices and quantity descriptions. No widgets: messages go through ShowUserMessage.
#include "core/db/connection.h"
#include "core/records.h"

#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <optional>

// One in-memory dictionary list: the `name` column of its statement ("code - name" and the
// like) and, where the statement has one, its second column.
struct DictionaryCache {
    bool loaded = false;
    QStringList names;
    QStringList second;  // RegionalCode of customers and suppliers, DepartmentNO of employees
    // Index of the first entry whose name starts with `prefix` (case-sensitive); -1 when none.
    int findPrefix(const QString& prefix) const;
};

enum class Dictionary { Customer, Supplier, Employee, Department, Unit, TaxRate, Currency, WayOfDispatch, WayOfSale };

// Voucher kinds; 7 is the delivery note.
constexpr int kDeliveryNote = 7;
QString VoucherHeaderTable(int kind);  // "xsdhz" for the delivery note
QString VoucherLineTable(int kind);    // "xsd"

class TDM {
public:
    TDM();

    // The connection of the whole workstation.
    db::Connection dmglobal;
    // Serialises use of dmglobal between the service's request threads and the GUI.
    QRecursiveMutex mutex;

    // --- Connection and identity
    // Connects with the [Database] settings of stock.ini (read anew at every call). False when it
    // cannot: the server's full text goes to the log, *error gets a short line in the user's
    // language with the error number (for a status line).
    bool ConnectDB(QString* error = nullptr);
    // The default character set of the company database, read at connect.
    const QString& databaseCharset() const { return m_databaseCharset; }
    // True when every table named by the language key "tablelist" exists; otherwise tells the
    // user which one is missing (InvalidDB) and returns false.
    bool IsStockDB();
    // The first table of the list that the database lacks; empty when none is missing.
    QString MissingStockTable();

    // --- Statements
    // Runs one statement, inside a transaction of its own unless transactionOutside. False with
    // the user text of the error in *errorStr (and the log) on failure.
    bool ExecSQL(const QString& sql, QString* errorStr, bool transactionOutside = false);
    bool ExecSQL(const QString& sql, bool transactionOutside = false);
    // Runs a query and returns its rows (throws db::DbError).
    db::ResultSet DataFrom(const QString& sql);
    // A result as JSON: {"meta":[{"name":"field"},...],"data":[[values],...]}.
    static QString ToJsonAll(db::ResultSet& rows);

    // --- Query utilities
    bool IsTableExist(const QString& table);
    // Rows of `table` (matching `where`, core only); 0 for a missing table and, as the long-standing
    // callers expect, 0 after an error too. Callers that must tell "none" from "could not count"
    // use CountRows.
    qint64 GetRecCount(const QString& table, const QString& where = QString());
    // Rows of `table`: 0 when the table is missing or empty, nullopt after a database error (the
    // user's text in *error, the failure in the log).
    std::optional<qint64> CountRows(const QString& table, QString* error = nullptr);
    // First column of the first row; null when no row, invalid after an error.
    QVariant GetFieldValue(const QString& table, const QString& field, const QString& where = QString());
    // The same for the row whose `keyColumn` equals `key`: callers outside core hand values, never
    // statement text.
    QVariant GetFieldValueByKey(const QString& table, const QString& field, const QString& keyColumn, const QString& key);
    // Declared width of a column ("varchar(13)" → 13); 0 on error.
    int GetFieldLength(const QString& table, const QString& field);
    void GetFieldValueList(QStringList& values, const QString& table, const QString& field,
                           const QString& where = QString(), const QString& order = QString());
    void GetFieldCodeValueList(QStringList& values, const QString& table, const QString& codeField,
                               const QString& descField, const QString& where = QString());
    void GetDistinctFieldValueList(QStringList& values, const QString& table, const QString& field,
                                   const QString& where = QString());

    // --- Dictionary caches
    void LoadCustomer(bool refresh);
    void LoadSupplier(bool refresh);
    void LoadEE(bool refresh);
    void LoadDept(bool refresh);
    void LoadUnit(bool refresh);
    void LoadTaxrate(bool refresh);
    void LoadCurrency(bool refresh);
    void LoadFyfs(bool refresh);
    void LoadXsfs(bool refresh);
    void LoadDictionary(Dictionary which, bool refresh);
    const DictionaryCache& cache(Dictionary which) const;
    QStringList GetTaxRateList();
    QStringList GetDepartmentList();
    QStringList GetAddressList(const QString& customerNo);

    // --- Validation and blocked tests
    bool IsValidCustomer(const QString& number, QString* name = nullptr);
    bool IsValidSupplier(const QString& number, QString* name = nullptr);
    bool IsValidDept(const QString& number, QString* deptName = nullptr);
    bool IsValidEE(const QString& number, QString* eeName = nullptr, QString* deptName = nullptr);
    bool IsValidPartNumber(const QString& partNumber, RecWZ* goodsInfo = nullptr);
    bool IsItemBlocked(const QString& partNumber);
    bool IsCustomerBlocked(const QString& customerNo);
    bool IsSupplierBlocked(const QString& supplierNo);
    bool IsStaffBlocked(const QString& workingNo);

    // --- Record readers (texts masked for operators without the right to see them)
    bool GetCustomer(const QString& customerNo, RecCustomer* customer);
    bool GetSupplier(const QString& supplierNo, RecSupplier* supplier);
    bool GetOurCompany(RecSupplier* company);

    // --- Category lists: indented class names and their codes at the same index
    bool InitItemsCategory(QStringList& mapDesc, QStringList& mapCodeIdx);
    bool InitCustomerCategory(QStringList& mapDesc, QStringList& mapCodeIdx);
    bool InitSupplierCategory(QStringList& mapDesc, QStringList& mapCodeIdx);
    QString GetItemClassInfo(const QString& partNumber);

    // --- The user's text of an error (empty for errors that are not to be shown)
    static QString ShowDbError(const std::exception& error);

    // --- Numbering
    QString GetNewNO(const QString& table, const QString& field, bool fixedLength, const QString& head);
    static QString GetNewSN(const QString& seed);
    QString GetNewDJBH(int kind, int mode = -1);
    QString GetNewChildCode(const QString& table, const QString& parentCode);

    // --- Special prices: true with both prices when a row is found
    bool GetCus_Price(const QString& customerNo, const QString& partNumber, double* fcPrice, double* price);
    bool GetSaleTypePrice(const QString& partNumber, const QString& wayOfSale, double* fcPrice, double* price);
    bool GetPromotionPrice(const QString& partNumber, const QString& type, double quantity, double* fcPrice, double* price);

    // --- Quantities and totals
    QString GetQtyDesc(const QString& partNumber, double mainQty, const QString& mainUnit = QString(), int qtyDescMode = -1);
    QString GetTotalCSize(const QString& voucherNo, int kind = kDeliveryNote);
    QString GetTotalBSize(const QString& voucherNo, int kind = kDeliveryNote);
    QString GetTotalGrossWeight(const QString& voucherNo, int kind = kDeliveryNote);
    QString GetTotalNetWeight(const QString& voucherNo, int kind = kDeliveryNote);

    // --- Pinyin initials of a Chinese text: 中国ABC → ZGABC
    static QString GetPinyin(const QString& text);

private:
    std::optional<qint64> countRows(const QString& table, const QString& where, QString* error);
    bool initCategory(const QString& sql, const QString& codeField, const QString& nameField, bool skipRoot,
                      int firstPair, QStringList& mapDesc, QStringList& mapCodeIdx);
    bool validateByCache(Dictionary which, const QString& number, const QString& sql, QString* name, QString* third);
    bool isFlagSet(const QString& sql);
    QString totalOfLines(const QString& column, const QString& voucherNo, int kind, int decimals);
    QString successorOfLatestNote(const QString& table);

    QString m_databaseCharset;
    DictionaryCache m_caches[9];
};

// The one instance, created at start-up by the run modes that need it.
TDM* DM();
void SetDM(TDM* dm);

// The first table named by the language key "tablelist" that the database `connection` uses
// lacks (letter case ignored); empty when none is missing. *databaseEmpty (when given) tells
// whether the database has no table at all. Throws db::DbError: an error is never "all there".
QString MissingStockTable(db::Connection& connection, bool* databaseEmpty = nullptr);

