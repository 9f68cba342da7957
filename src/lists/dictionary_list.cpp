/*
 * Serves the one-column dictionaries from a parameter table indexed by DictionaryKind: the list
 * statement, the grid's row statements and the single-value write all take their table and column
 * from it. Values reach SQL through literal(), which quotes text on the connection and passes tax
 * rates only as numbers formatted here. WriteDictionaryValue first normalises the typed value.
 * Then, in one transaction, it checks for a duplicate and inserts or updates. It turns each
 * failure into the operator's text and logs database errors.
 */
#include "lists/dictionary_list.h"

#include "core/db/connection.h"
#include "core/db/db_error.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/texts.h"

#include <cmath>

namespace {

// The row order must follow DictionaryKind, because DictionaryListOf indexes this array by the
// enum's value; invoice types have no data-module cache.
const DictionaryListParams kParams[] = {
    {QStringLiteral("dw"), QStringLiteral("Unit"), false, Dictionary::Unit},
    {QStringLiteral("taxrate"), QStringLiteral("TaxRate"), true, Dictionary::TaxRate},
    {QStringLiteral("fyfs"), QStringLiteral("WayOfDispatch"), false, Dictionary::WayOfDispatch},
    {QStringLiteral("xsfs"), QStringLiteral("WayOfSale"), false, Dictionary::WayOfSale},
    {QStringLiteral("currency"), QStringLiteral("Currency"), false, Dictionary::Currency},
    {QStringLiteral("invoicetype"), QStringLiteral("invoicetype"), false, std::nullopt},
};

QString literal(const db::Connection& connection, const DictionaryListParams& p, const QString& value)
{
    if (!p.numeric)
        return db::sql::text(connection, value);
    // Numbers reach the statement only as numbers the program formatted itself.
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    // Text that does not parse after trimming, such as "0,13", becomes NULL rather than reaching
    // the statement.
    return ok ? db::sql::number(number) : QStringLiteral("NULL");
}

// Values typed into the list's grid: a duplicate is told in the operator's words.
class DictionaryRowStatementsImpl : public TableRowStatements {
public:
    // The dictionary's single column is passed for each column list of the base class; the last
    // list holds it only for tax rates, matching the numeric flag.
    explicit DictionaryRowStatementsImpl(const DictionaryListParams& p)
        : TableRowStatements(p.table, QStringList{p.column}, QStringList{p.column}, p.numeric ? QStringList{p.column} : QStringList{}),
          m_column(p.column)
    {
    }
    QString duplicateText(const ListRowValues& newValues) const override
    {
        return FormatText(TextByKey(QStringLiteral("DictValueExists")), {newValues.value(m_column).toString().trimmed()});
    }

private:
    QString m_column;
};

}  // namespace

const DictionaryListParams& DictionaryListOf(DictionaryKind kind)
{
    return kParams[int(kind)];
}

ListStatement DictionaryListStatement(DictionaryKind kind)
{
    const DictionaryListParams& p = DictionaryListOf(kind);
    const QString column = db::sql::identifier(p.column), table = db::sql::identifier(p.table);
    // The second part is the quoted table and quoted column joined by a point, naming the key the
    // list rows are identified by.
    return {QStringLiteral("select %1 from %2").arg(column, table), table + u'.' + column};
}

std::unique_ptr<ListRowStatements> DictionaryRowStatements(DictionaryKind kind)
{
    return std::make_unique<DictionaryRowStatementsImpl>(DictionaryListOf(kind));
}

bool NormaliseDictionaryValue(DictionaryKind kind, const QString& typed, QString* value)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return false;
    if (!DictionaryListOf(kind).numeric) {
        *value = text;
        return true;
    }
    bool ok = false;
    const double number = text.toDouble(&ok);  // C locale: only a point separates the decimals
    if (!ok || !std::isfinite(number))
        return false;
    // A rate is a fraction: "13" would be 1300 % on every note that takes it.
    if (number < 0 || number >= 1)
        return false;
    *value = db::sql::number(number);
    return true;
}

bool WriteDictionaryValue(db::Connection& connection, DictionaryKind kind, const QString& oldValue,
                          const QString& typed, QString* error)
{
    const DictionaryListParams& p = DictionaryListOf(kind);
    QString value;
    if (!NormaliseDictionaryValue(kind, typed, &value)) {
        if (error) {
            // The text is parsed again only to pick the message. A non-numeric dictionary fails
            // only on empty input. For a tax rate, a parseable number must have failed the range
            // check; anything else, empty input included, gets the not-a-number text.
            bool number = false;
            typed.trimmed().toDouble(&number);
            *error = TextByKey(!p.numeric ? QStringLiteral("DictValueEmpty")
                               : number   ? QStringLiteral("DictTaxRateFraction")
                                          : QStringLiteral("DictValueNotNumber"));
        }
        return false;
    }
    const QString table = db::sql::identifier(p.table), column = db::sql::identifier(p.column);
    QString sql;
    try {
        db::Transaction transaction(connection);
        // The unique key refuses a duplicate too; asked first, the operator gets words instead of
        // the server's error number. (A duplicate that differs only in letter case counts: the
        // column's collation compares so.)
        const bool changesItself = !oldValue.isEmpty()
                                   && connection.scalar(QStringLiteral("select %1=%2").arg(literal(connection, p, value),
                                                                                          literal(connection, p, oldValue)))
                                          == QLatin1String("1");
        if (!changesItself) {
            sql = QStringLiteral("select count(*) from %1 where %2=%3").arg(table, column, literal(connection, p, value));
            if (connection.scalar(sql, QStringLiteral("0")).toLongLong() > 0) {
                if (error)
                    *error = FormatText(TextByKey(QStringLiteral("DictValueExists")), {typed.trimmed()});
                return false;
            }
        }
        if (oldValue.isEmpty()) {
            sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(table, column, literal(connection, p, value));
            connection.exec(sql);
        } else {
            sql = QStringLiteral("update %1 set %2=%3 where %2=%4")
                      .arg(table, column, literal(connection, p, value), literal(connection, p, oldValue));
            // Zero changed rows alone is not taken as a lost row: the old value is counted, and
            // only its absence gives ListRowGone.
            if (connection.exec(sql) == 0
                && connection.scalar(QStringLiteral("select count(*) from %1 where %2=%3")
                                         .arg(table, column, literal(connection, p, oldValue)),
                                     QStringLiteral("0"))
                       .toLongLong()
                       == 0) {
                if (error)
                    *error = TextByKey(QStringLiteral("ListRowGone"));
                return false;
            }
        }
        transaction.commit();
        return true;
    } catch (const db::DbError& e) {
        // sql is declared outside the try block so that the log names the last statement built.
        WriteLog(QStringLiteral("Dictionary %1 not written %2: %3\n%4").arg(p.table).arg(e.code()).arg(e.message(), sql));
        if (error)
            *error = e.code() == 1062 ? FormatText(TextByKey(QStringLiteral("DictValueExists")), {typed.trimmed()})
                                      : TDM::ShowDbError(e);
        return false;
    }
}
