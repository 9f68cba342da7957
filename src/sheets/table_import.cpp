/*
 * Imports the rows of a sheet into a database table, writing each cell as an SQL literal by the
 * rule of its target column's type. RunTableImport makes the session strict, then an Importer
 * reads the column rules in prepare() and walks the source rows in loop(). Each row is either
 * updated in place (overwrite with key fields, found exactly once) or queued as an insert. Queued
 * inserts go out in multi-row batches through flush(), which falls back to one statement per row
 * when a batch is refused. Flushing before every lookup or update keeps the server seeing rows in
 * file order.
 */
#include "sheets/table_import.h"

#include "core/db/connection.h"
#include "core/db/sql.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists/list_display.h"

#include <QSet>

namespace sheets {

namespace {

// Picks the value rule from information_schema's data_type, using column_type only to tell
// tinyint(1) apart. Auto-increment columns are refused whatever their type, and a type in none of
// the four sets is refused too.
ValueRule ruleOf(const QString& dataType, const QString& columnType, const QString& extra)
{
    if (extra.contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
        return ValueRule::Unsupported;
    static const QSet<QString> text = {"char", "varchar", "tinytext", "text", "mediumtext", "longtext", "enum", "set"};
    static const QSet<QString> temporal = {"date", "time", "datetime", "timestamp"};
    static const QSet<QString> integer = {"tinyint", "smallint", "mediumint", "int", "integer", "bigint", "year"};
    static const QSet<QString> decimal = {"decimal", "numeric", "float", "double", "real"};
    const QString type = dataType.toLower();
    if (text.contains(type))
        return ValueRule::Text;
    if (temporal.contains(type))
        return ValueRule::Temporal;
    if (integer.contains(type))
        // tinyint(1) is how the server spells boolean
        return columnType.startsWith(QLatin1String("tinyint(1)"), Qt::CaseInsensitive) ? ValueRule::Unsupported : ValueRule::Integer;
    if (decimal.contains(type))
        return ValueRule::Decimal;
    return ValueRule::Unsupported;
}

// The key of a pending insert as the server would compare it: letter case and trailing blanks
// do not count under the tables' collations. Two keys that differ only there flush the batch
// first, which is always safe.
QString comparableKey(const QStringList& literals)
{
    // The values are joined with 0x1F after each one, so ("a","bc") and ("ab","c") give different
    // keys.
    QString key;
    for (const QString& l : literals) {
        QString v = l;
        // Drops each blank that stands just before a closing double quote, one per pass. For
        // example, "ab  " ends as "ab".
        while (v.endsWith(QLatin1String(" \"")))
            v.remove(v.size() - 2, 1);
        key += v.toCaseFolded() + QChar(0x1F);
    }
    return key;
}

QString lineText(qint64 line, const QString& message)
{
    // Prefixes a message with the source line it belongs to, through the translated "lineerr"
    // text.
    return FormatText(TextByKey(QStringLiteral("lineerr")), {QString::number(line), message});
}

// One mapped source column ready to write: where its value comes from, how it is written and
// whether it is part of the update key.
struct Prepared {
    int source;        // index of the source field
    ColumnRule rule;
    QString quoted;    // the back-quoted column name
    bool key;
};

class Importer {
public:
    Importer(db::Connection& connection, const Sheet& sheet, const TableImportJob& job, const ImportProgress& progress)
        : m_connection(connection), m_sheet(sheet), m_job(job), m_progress(progress)
    {
    }

    // Any DbError that escapes prepare() or loop() ends the import with stopped set, keeping the
    // counts reached so far. The summary line is written whatever happened.
    ImportReport run()
    {
        m_report.lines.append(TextByKey(QStringLiteral("startimport")));
        m_report.lines.append(QStringLiteral("-----------------------------"));
        m_report.sourceRows = RecordCount(m_sheet);
        try {
            prepare();
            loop();
        } catch (const db::DbError& e) {
            m_report.lines.append(e.message());
            m_report.stopped = true;
            WriteLog(QStringLiteral("Import into ") + m_job.table + QStringLiteral(": ") + e.message());
        }
        m_report.lines.append(QStringLiteral("-----------------------------"));
        m_report.lines.append(FormatText(TextByKey(QStringLiteral("sumimp")),
                                         {QString::number(m_report.sourceRows), QString::number(m_report.inserted),
                                          QString::number(m_report.updated), QString::number(m_report.failed())}));
        m_report.lines.append(TextByKey(QStringLiteral("Finished")));
        return m_report;
    }

private:
    // Builds the column list once: the insert head, the literal rules and the key flags that
    // loop(), tryUpdate() and queueInsert() all rely on. The order of names here must match the
    // order of the literals that queueInsert() joins: mapped columns first, then fixed values.
    void prepare()
    {
        const QHash<QString, ColumnRule> rules = ReadColumnRules(m_connection, m_job.table);
        const QStringList fields = FieldNames(m_sheet);
        QSet<QString> excluded;
        for (const MappingRow& row : m_job.mapping)
            if (row.target.excluded)
                excluded.insert(row.target.field.toLower());
        QSet<QString> keys;
        for (const QString& k : m_job.keyFields)
            keys.insert(k.toLower());
        QStringList names;
        for (const MappingRow& row : m_job.mapping) {
            if (row.target.excluded || row.source.isEmpty())
                continue;
            // A mapping row whose source field is not in the sheet's header is left out silently.
            const qsizetype at = fields.indexOf(row.source);
            if (at < 0)
                continue;
            const QString lower = row.target.field.toLower();
            // A column the table does not report is written as text with 2 places. MappingProblems
            // is where such columns are flagged.
            Prepared p{int(at), rules.value(lower, ColumnRule{row.target.field, QString(), ValueRule::Text, 2}),
                       db::sql::identifier(row.target.field), keys.contains(lower)};
            names.append(p.quoted);
            m_columns.append(p);
            m_mapped.insert(lower);
        }
        for (const auto& [name, value] : m_job.fixedValues) {
            if (m_mapped.contains(name.toLower()))
                continue;  // the source's value wins over a fixed one for the same column
            names.append(db::sql::identifier(name));
            // Fixed values are always written as quoted text, whatever the column's type.
            m_fixedLiterals.append(db::sql::text(m_connection, value));
            // A fixed value whose column is not excluded also narrows the row an update looks for.
            if (!excluded.contains(name.toLower()))
                m_fixedKeyPairs.append(db::sql::identifier(name) + u'=' + m_fixedLiterals.last());
        }
        m_insertHead = QStringLiteral("insert into ") + db::sql::identifier(m_job.table) + QStringLiteral(" (")
                       + names.join(u',') + QStringLiteral(") values ");
        m_table = db::sql::identifier(m_job.table);
        // Overwrite without key fields would have nothing to look up, so it falls back to plain
        // inserts.
        m_overwrite = m_job.overwrite && !m_job.keyFields.isEmpty();
    }

    void loop()
    {
        const qint64 total = m_report.sourceRows;
        QStringList literals;
        for (qint64 i = 0; i < total; ++i) {
            const Row& record = m_sheet.rows[i + 1];
            const qint64 line = i + 2;
            literals.clear();
            for (const Prepared& c : m_columns)
                literals.append(ValueLiteral(m_connection, c.rule, c.source < record.size() ? record[c.source] : Cell()));
            if (!m_overwrite || !tryUpdate(line, literals))
                queueInsert(line, literals);
            // A cancel returned for the last row changes nothing, because every row has already
            // been tried.
            if (m_progress && !m_progress(i + 1, total) && i + 1 < total) {
                m_report.stopped = true;
                // The rows never tried are not failures: the summary counts the rows tried.
                m_report.sourceRows = i + 1;
                m_report.lines.append(FormatText(TextByKey(QStringLiteral("importstopped")), {QString::number(i + 1)}));
                break;
            }
        }
        // Sends whatever is still queued, also after a cancel, so the rows already tried are
        // stored.
        flush();
    }

    // The overwrite road: true when the row is finished (updated, or reported), false when it is
    // to be inserted.
    bool tryUpdate(qint64 line, const QStringList& literals)
    {
        // Splits the mapped columns into key pairs (the WHERE) and set pairs (the SET). Fixed,
        // non-excluded columns join the key.
        QStringList setPairs, keyPairs, keyLiterals;
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            const QString pair = m_columns[c].quoted + u'=' + literals[c];
            if (m_columns[c].key) {
                keyPairs.append(pair);
                keyLiterals.append(literals[c]);
            } else {
                setPairs.append(pair);
            }
        }
        keyPairs += m_fixedKeyPairs;
        // With nothing to set, or no key at all, an update is meaningless, so the row is inserted
        // instead.
        if (setPairs.isEmpty() || keyPairs.isEmpty())
            return false;
        // A row of this file still waiting in the batch may be the one the key finds.
        if (m_pendingKeys.contains(comparableKey(keyLiterals)))
            flush();
        const QString where = QStringLiteral(" where ") + keyPairs.join(QStringLiteral(" and "));
        // Without the owner restriction the select only needs a row count, so it asks for the
        // constant 1.
        const QString owner = m_job.restrictToOwner ? db::sql::identifier(m_job.ownerField) : QStringLiteral("1");
        int found = 0;
        QString ownerName;
        try {
            // "limit 2" is enough to tell none, one and more than one apart.
            db::ResultSet rs = m_connection.query(QStringLiteral("select ") + owner + QStringLiteral(" from ") + m_table + where
                                                  + QStringLiteral(" limit 2"));
            while (rs.next()) {
                ++found;
                ownerName = rs.text(0);
            }
        } catch (const db::DbError& e) {
            // A lost connection stops the whole import. Any other error is reported against this
            // line, and the row is not inserted.
            if (e.isConnectionLost())
                throw;
            m_report.lines.append(lineText(line, e.message()));
            return true;
        }
        if (found == 0)
            return false;
        if (found > 1) {
            m_report.lines.append(FormatText(TextByKey(QStringLiteral("importkeymany")), {QString::number(line)}));
            return true;
        }
        if (m_job.restrictToOwner && !SameOperatorName(ownerName, m_job.operatorName)) {
            m_report.lines.append(FormatText(TextByKey(QStringLiteral("importnotown")), {QString::number(line)}));
            return true;
        }
        // Rows before this one reach the server first, as they would one by one.
        flush();
        try {
            m_connection.exec(QStringLiteral("update ") + m_table + QStringLiteral(" set ") + setPairs.join(u',') + where);
            ++m_report.updated;
        } catch (const db::DbError& e) {
            if (e.isConnectionLost())
                throw;
            m_report.lines.append(lineText(line, e.message()));
        }
        return true;
    }

    // Queues one row as "(literals,fixed)" and flushes once the batch holds batchRows rows. A
    // batchRows of 0 or less flushes every row.
    void queueInsert(qint64 line, const QStringList& literals)
    {
        QString values = QStringLiteral("(");
        values += literals.join(u',');
        for (const QString& f : m_fixedLiterals) {
            // Only adds a comma after something. With no mapped columns the fixed literals start
            // right after "(".
            if (values.size() > 1)
                values += u',';
            values += f;
        }
        values += u')';
        m_pending.append({line, std::move(values)});
        // Remembers the key of the queued row so that a later row with an equal key flushes it
        // before its lookup.
        if (m_overwrite) {
            QStringList keyLiterals;
            for (qsizetype c = 0; c < m_columns.size(); ++c)
                if (m_columns[c].key)
                    keyLiterals.append(literals[c]);
            m_pendingKeys.insert(comparableKey(keyLiterals));
        }
        if (m_pending.size() >= std::max(1, m_job.batchRows))
            flush();
    }

    // Sends one row on its own. Only a lost connection ends the import; any other failure costs
    // just this row and is reported with its line.
    void insertOne(const std::pair<qint64, QString>& row)
    {
        try {
            m_connection.exec(m_insertHead + row.second);
            ++m_report.inserted;
        } catch (const db::DbError& e) {
            if (e.isConnectionLost())
                throw;
            m_report.lines.append(lineText(row.first, e.message()));
        }
    }

    void flush()
    {
        if (m_pending.isEmpty())
            return;
        // The queue is taken and cleared before anything is sent, so that queued rows cannot be
        // sent twice.
        const QList<std::pair<qint64, QString>> rows = std::move(m_pending);
        m_pending.clear();
        m_pendingKeys.clear();
        // A single row needs neither a transaction nor a retry.
        if (rows.size() == 1) {
            insertOne(rows.first());
            return;
        }
        QString statement = m_insertHead;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i > 0)
                statement += u',';
            statement += rows[i].second;
        }
        bool batchDone = false;
        {
            // The transaction is rolled back on leaving this block unless it was committed, so a
            // refused batch leaves no rows behind before the retry.
            db::Transaction transaction(m_connection);
            try {
                m_connection.exec(statement);
                transaction.commit();
                batchDone = true;
            } catch (const db::DbError& e) {
                // When the outcome is unknown the batch may have been stored, and resending its
                // rows could store them twice, so the import stops instead.
                if (e.isConnectionLost() || e.outcomeUnknown())
                    throw;
                // rolled back when `transaction` goes; the rows are sent again one by one
            }
        }
        if (batchDone) {
            m_report.inserted += rows.size();
            return;
        }
        // After a refused batch, each row is retried alone: good rows are kept and each bad one is
        // reported with its own line.
        for (const auto& row : rows)
            insertOne(row);
    }

    db::Connection& m_connection;
    const Sheet& m_sheet;
    const TableImportJob& m_job;
    const ImportProgress& m_progress;
    ImportReport m_report;
    QList<Prepared> m_columns;
    QSet<QString> m_mapped;
    QStringList m_fixedLiterals;
    QStringList m_fixedKeyPairs;
    QString m_insertHead;
    QString m_table;
    bool m_overwrite = false;
    // Rows waiting for the next flush, in file order, with their source lines for the report.
    QList<std::pair<qint64, QString>> m_pending;  // line, "(values)"
    // Comparable keys of the rows in m_pending. They are only filled with overwrite on, and
    // cleared on each flush.
    QSet<QString> m_pendingKeys;
};

}  // namespace

// Reads the columns of the current database's table from information_schema. Names are lower-cased
// as keys so that lookups ignore letter case.
QHash<QString, ColumnRule> ReadColumnRules(db::Connection& connection, const QString& table)
{
    QHash<QString, ColumnRule> rules;
    db::ResultSet rs = connection.query(
        QStringLiteral("select column_name, data_type, column_type, numeric_scale, extra from information_schema.columns "
                       "where table_schema=database() and table_name=")
        + db::sql::text(connection, table));
    while (rs.next()) {
        ColumnRule r;
        r.field = rs.text(0);
        r.typeName = rs.text(2);
        r.rule = ruleOf(rs.text(1), r.typeName, rs.text(4));
        if (r.rule == ValueRule::Decimal) {
            const int setting = DecimalsOfField(r.field);
            // The places are the larger of the scale and the program's setting. decimal(48,8) with
            // a setting of 2 gives 8. A float has a NULL scale: a setting of 4 gives 4, and a
            // setting of 0 gives 2.
            r.decimals = rs.isNull(3) ? std::max(setting, 2) : std::max(int(rs.toInt64(3)), setting);
        }
        rules.insert(r.field.toLower(), r);
    }
    return rules;
}

QString ValueLiteral(const db::Connection& connection, const ColumnRule& rule, const Cell& cell)
{
    switch (rule.rule) {
    case ValueRule::Text:
    case ValueRule::Temporal: {
        const QString text = cell.toText();
        // An empty cell or empty text becomes NULL rather than an empty string.
        return text.isEmpty() ? QStringLiteral("NULL") : db::sql::text(connection, text);
    }
    case ValueRule::Integer:
    case ValueRule::Decimal: {
        // An empty cell keeps this 0 and is written as the number 0.
        double value = 0;
        if (cell.kind == CellKind::Number) {
            value = cell.number;
        } else if (cell.kind == CellKind::Text) {
            bool ok = false;
            value = ParseNumberLenient(cell.text, &ok);
            if (!ok)
                value = 0;  // letters in a number column
        } else if (cell.kind != CellKind::Empty) {
            // A date or a time is no amount: its text goes to the server, which refuses it in
            // the import's strict mode, so the line is reported instead of stored as 0.
            return db::sql::text(connection, cell.toText());
        }
        return rule.rule == ValueRule::Integer ? db::sql::number(value) : db::sql::number(value, rule.decimals);
    }
    case ValueRule::Unsupported:
        break;
    }
    return QStringLiteral("NULL");
}

// Table names are compared without regard to case. Any other table is never restricted.
bool RestrictedToOwnRecords(const QString& table, const RecUSER& user)
{
    if (table.compare(QLatin1String("customer"), Qt::CaseInsensitive) == 0)
        return user.ViewSelfCustomer;
    if (table.compare(QLatin1String("gfdw"), Qt::CaseInsensitive) == 0)
        return user.ViewSelfSupplier;
    return false;
}

// Only mapped, non-excluded rows with a source are checked. The same rows are the ones that
// prepare() writes.
QStringList MappingProblems(const TableImportJob& job, const QHash<QString, ColumnRule>& rules)
{
    QStringList problems;
    for (const MappingRow& row : job.mapping) {
        if (row.target.excluded || row.source.isEmpty())
            continue;
        const auto it = rules.constFind(row.target.field.toLower());
        if (it == rules.constEnd())
            problems.append(FormatText(TextByKey(QStringLiteral("importnocolumn")), {row.target.title, job.table}));
        else if (it->rule == ValueRule::Unsupported)
            problems.append(FormatText(TextByKey(QStringLiteral("importbadtype")), {row.target.title, it->typeName}));
    }
    return problems;
}

// Unlike MappingProblems, this looks at every mapping row, including excluded ones and those
// without a source.
QSet<QString> RefusedFields(const QList<MappingRow>& mapping, const QHash<QString, ColumnRule>& rules)
{
    QSet<QString> refused;
    for (const MappingRow& row : mapping) {
        const QString field = row.target.field.toLower();
        const auto it = rules.constFind(field);
        if (it == rules.constEnd() || it->rule == ValueRule::Unsupported)
            refused.insert(field);
    }
    return refused;
}

ImportReport RunTableImport(db::Connection& connection, const Sheet& sheet, const TableImportJob& job, const ImportProgress& progress)
{
    // Outside strict mode a multi-row insert stores a NULL of a NOT NULL column (and a too long
    // text) with a warning where the single row fails; the batches must fail as the rows would.
    const QString mode = connection.scalar(QStringLiteral("SELECT @@SESSION.sql_mode"));
    // If either strict flag is already set, the session is used as it stands and nothing is
    // restored afterwards.
    const bool strict = mode.contains(QLatin1String("STRICT_TRANS_TABLES")) || mode.contains(QLatin1String("STRICT_ALL_TABLES"));
    if (strict)
        return Importer(connection, sheet, job, progress).run();
    // Appends STRICT_ALL_TABLES to the current mode, or uses it alone when the mode is empty.
    const QString strictMode = mode.isEmpty() ? QStringLiteral("STRICT_ALL_TABLES") : mode + QStringLiteral(",STRICT_ALL_TABLES");
    connection.exec(QStringLiteral("SET SESSION sql_mode = ") + db::sql::text(connection, strictMode));
    // Puts the session's earlier mode back when the function returns, also after an exception. It
    // holds `mode` by reference, and `mode` outlives it because it was declared earlier.
    struct RestoreMode {
        db::Connection& connection;
        const QString& mode;
        ~RestoreMode()
        {
            try {
                connection.exec(QStringLiteral("SET SESSION sql_mode = ") + db::sql::text(connection, mode));
            } catch (const db::DbError&) {
                // The connection is gone; a new one starts with the server's mode.
            }
        }
    } restore{connection, mode};
    return Importer(connection, sheet, job, progress).run();
}

}  // namespace sheets
