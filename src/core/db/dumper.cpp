#include "core/db/dumper.h"

#include "core/db/connection.h"
#include "core/save_file.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSaveFile>

#include <mysql.h>

#include <optional>
#include <stdexcept>

namespace db {

QByteArray QuoteIdentifier(QByteArrayView name)
{
    QByteArray quoted;
    quoted.reserve(name.size() + 2);
    quoted += '`';
    for (char c : name) {
        if (c == '`')
            quoted += '`';
        quoted += c;
    }
    quoted += '`';
    return quoted;
}

// Buffers the text and writes it to the device in large blocks.
class Dumper::Writer {
public:
    explicit Writer(QIODevice& device) : m_device(device) { m_buffer.reserve(kFlushSize + (1 << 20)); }
    QByteArray& buffer() { return m_buffer; }
    void maybeFlush()
    {
        if (m_buffer.size() >= kFlushSize)
            flush();
    }
    void flush()
    {
        if (!WriteAll(m_device, m_buffer))
            throw std::runtime_error("Cannot write the dump: " + m_device.errorString().toStdString());
        m_buffer.clear();
    }

private:
    static constexpr qsizetype kFlushSize = 4 << 20;
    QIODevice& m_device;
    QByteArray m_buffer;
};

namespace {

// Definers name accounts of the source server; a restore elsewhere must not depend on them.
QByteArray withoutDefiner(const QByteArray& statement)
{
    static const QRegularExpression definer(QStringLiteral("\\s*DEFINER\\s*=\\s*(`[^`]*`|'[^']*'|\\S+)@(`[^`]*`|'[^']*'|\\S+)"));
    QString text = QString::fromLatin1(statement);  // byte-preserving round trip
    text.remove(definer);
    return text.toLatin1();
}

void appendHex(QByteArray& out, const char* data, unsigned long length)
{
    static const char digits[] = "0123456789ABCDEF";
    const qsizetype start = out.size();
    out.resize(start + 2 + qsizetype(length) * 2);
    char* p = out.data() + start;
    *p++ = '0';
    *p++ = 'x';
    for (unsigned long i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        *p++ = digits[b >> 4];
        *p++ = digits[b & 15];
    }
}

// The columns of a table's rows as the dump reads them. The server shows a FLOAT to six digits
// (1234567 as 1234570), which would not restore the value; as a DOUBLE it shows every digit the
// FLOAT holds, and the DOUBLE's shortest exact text turns back into the same FLOAT ("+ 0e0"
// makes it a DOUBLE on every server; CAST AS DOUBLE is newer). DOUBLE columns are shown exactly
// already.
QByteArray selectedColumns(Connection& connection, const QByteArray& quotedTable)
{
    const ResultSet layout = connection.queryRaw("SELECT * FROM " + quotedTable + " LIMIT 0");
    QByteArray columns;
    bool anyFloat = false;
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const FieldInfo& field = layout.field(i);
        const QByteArray name = QuoteIdentifier(field.name.toUtf8());
        const bool isFloat = field.type == MYSQL_TYPE_FLOAT;
        anyFloat = anyFloat || isFloat;
        columns += (i > 0 ? ", " : "") + (isFloat ? name + " + 0e0" : name);
    }
    return anyFloat ? columns : QByteArray("*");
}

}  // namespace

enum class Dumper::ValueForm { Bare, Quoted, Hex };

Dumper::ValueForm Dumper::formOf(const FieldInfo& field)
{
    switch (field.kind) {
    case FieldKind::Integer:
    case FieldKind::Decimal:
    case FieldKind::Float:
        return ValueForm::Bare;
    case FieldKind::Blob:
        return ValueForm::Hex;
    default:
        return ValueForm::Quoted;
    }
}

void Dumper::appendValue(QByteArray& out, const char* data, unsigned long length, ValueForm form) const
{
    if (!data) {
        out += "NULL";
        return;
    }
    switch (form) {
    case ValueForm::Bare:
        out.append(data, qsizetype(length));
        break;
    case ValueForm::Hex:
        if (length == 0)
            out += "''";
        else
            appendHex(out, data, length);
        break;
    case ValueForm::Quoted:
        out += '\'';
        m_connection.appendEscaped(out, data, length);
        out += '\'';
        break;
    }
}

// A row longer than a statement may be: its largest values, as many as it takes for the rest to
// fit, are each built up a piece at a time in a user variable, and the row is inserted with the
// variables in their place. The pieces are bytes in
// hexadecimal, so a piece may end inside a character; text is read in the dump's character set
// once it is whole. Any client replays it, and no table needs a key for it. A server whose
// max_allowed_packet is below the value gives NULL for it with a mere warning; the console's
// restore check refuses such a file.
void Dumper::dumpLongRow(Writer& out, const QByteArray& insertHead, const char* const* values, const unsigned long* lengths,
                         const std::vector<ValueForm>& forms)
{
    QByteArray& b = out.buffer();
    const qsizetype pieceBytes = std::max<qsizetype>((maxStatementBytes - 64) / 2, 1);  // two hex digits a byte
    const QByteArray charset = m_connection.characterSet().toLatin1();
    // Each value as the statement would hold it; the largest move into variables until the rest fits.
    std::vector<QByteArray> inlined(forms.size());
    qsizetype total = insertHead.size() + 3;
    for (size_t i = 0; i < forms.size(); ++i) {
        appendValue(inlined[i], values[i], lengths[i], forms[i]);
        total += inlined[i].size() + 1;
    }
    std::vector<bool> pieced(forms.size(), false);
    while (total > maxStatementBytes) {
        std::optional<size_t> largest;
        for (size_t i = 0; i < forms.size(); ++i)
            if (!pieced[i] && values[i] && forms[i] != ValueForm::Bare && (!largest || inlined[i].size() > inlined[*largest].size()))
                largest = i;
        if (!largest)
            break;
        pieced[*largest] = true;
        total += qsizetype(sizeof kDumpValueVariable) + charset.size() + 32 - inlined[*largest].size();  // convert(@v using cs)
    }
    QByteArray row = "(";
    QByteArray cleared;
    for (size_t i = 0; i < forms.size(); ++i) {
        if (i > 0)
            row += ',';
        const qsizetype length = qsizetype(lengths[i]);
        if (!pieced[i]) {
            row += inlined[i];
            continue;
        }
        const QByteArray variable = kDumpValueVariable + QByteArray::number(qulonglong(i));
        for (qsizetype at = 0; at < length; at += pieceBytes) {
            b += "SET " + variable + " = ";
            if (at > 0)
                b += "concat(" + variable + ", ";
            appendHex(b, values[i] + at, (unsigned long)std::min(pieceBytes, length - at));
            b += at > 0 ? ");\n" : ";\n";
            out.maybeFlush();
        }
        row += forms[i] == ValueForm::Quoted ? "convert(" + variable + " using " + charset + ')' : variable;
        cleared += (cleared.isEmpty() ? "" : ", ") + variable + " = NULL";
    }
    b += insertHead + row + ");\n";
    if (!cleared.isEmpty())
        b += "SET " + cleared + ";\n";  // the variables' memory back
    out.maybeFlush();
}

void Dumper::dumpTable(Writer& out, const QByteArray& table)
{
    const QByteArray quoted = QuoteIdentifier(table);
    ResultSet create = m_connection.queryRaw("SHOW CREATE TABLE " + quoted);
    if (!create.next())
        throw DbError(0, QStringLiteral("SHOW CREATE TABLE returned nothing for %1").arg(QString::fromUtf8(table)));
    QByteArray& b = out.buffer();
    b += "\n--\n-- Table " + quoted + "\n--\n\n";
    b += "DROP TABLE IF EXISTS " + quoted + ";\n";
    b += create.raw(1).toByteArray() + ";\n\n";

    ResultSet rows = m_connection.queryStreamingRaw("SELECT " + selectedColumns(m_connection, quoted) + " FROM " + quoted);
    const int fieldCount = rows.fieldCount();
    std::vector<ValueForm> forms;
    for (int i = 0; i < fieldCount; ++i)
        forms.push_back(formOf(rows.field(i)));
    const QByteArray insertHead = "INSERT INTO " + quoted + " VALUES ";
    QByteArray row;
    qsizetype statementStart = -1;
    const auto endStatement = [&] {
        if (statementStart >= 0)
            b += ";\n";
        statementStart = -1;
        out.maybeFlush();
    };
    while (rows.next()) {
        const char* const* values = rows.rawRow();
        const unsigned long* lengths = rows.rawLengths();
        row.clear();
        row += '(';
        for (int i = 0; i < fieldCount; ++i) {
            if (i > 0)
                row += ',';
            appendValue(row, values[i], lengths[i], forms[size_t(i)]);
        }
        row += ')';
        if (insertHead.size() + row.size() > maxStatementBytes) {
            endStatement();
            dumpLongRow(out, insertHead, values, lengths, forms);
            continue;
        }
        // Rows are batched into one INSERT up to the bound.
        if (statementStart >= 0 && b.size() - statementStart + 1 + row.size() > maxStatementBytes)
            endStatement();
        if (statementStart < 0) {
            statementStart = b.size();
            b += insertHead;
        } else {
            b += ',';
        }
        b += row;
    }
    endStatement();
    b += "COMMIT;\n";
    out.maybeFlush();
}

void Dumper::dumpView(Writer& out, const QByteArray& view)
{
    const QByteArray quoted = QuoteIdentifier(view);
    ResultSet create = m_connection.queryRaw("SHOW CREATE VIEW " + quoted);
    if (!create.next())
        return;
    QByteArray& b = out.buffer();
    b += "\n--\n-- View " + quoted + "\n--\n\n";
    b += "DROP TABLE IF EXISTS " + quoted + ";\n";
    b += "DROP VIEW IF EXISTS " + quoted + ";\n";
    b += withoutDefiner(create.raw(1).toByteArray()) + ";\n";
}

void Dumper::dumpTriggers(Writer& out, const QByteArray& table)
{
    ResultSet triggers = m_connection.queryRaw("SHOW TRIGGERS WHERE `Table` = '" + m_connection.escapeRaw(table) + "'");
    QList<QByteArray> names;
    while (triggers.next())
        names.append(triggers.raw(0).toByteArray());
    for (const QByteArray& name : names) {
        ResultSet create = m_connection.queryRaw("SHOW CREATE TRIGGER " + QuoteIdentifier(name));
        if (!create.next())
            continue;
        QByteArray& b = out.buffer();
        b += "DELIMITER ;;\n" + withoutDefiner(create.raw(2).toByteArray()) + " ;;\nDELIMITER ;\n";
    }
}

void Dumper::dumpRoutine(Writer& out, const QByteArray& kind, const QByteArray& name)
{
    const QByteArray quoted = QuoteIdentifier(name);
    ResultSet create = m_connection.queryRaw("SHOW CREATE " + kind + ' ' + quoted);
    if (!create.next() || create.isNull(2))
        return;
    QByteArray& b = out.buffer();
    b += "\nDROP " + kind + " IF EXISTS " + quoted + ";\n";
    b += "DELIMITER ;;\n" + withoutDefiner(create.raw(2).toByteArray()) + " ;;\nDELIMITER ;\n";
}

void Dumper::dump(QIODevice& device)
{
    Writer out(device);
    ResultSet dbName = m_connection.queryRaw("SELECT DATABASE()");
    QByteArray dbText;
    if (dbName.next())
        dbText = dbName.raw(0).toByteArray();
    if (dbText.isEmpty())
        throw DbError(1046, QStringLiteral("No database selected"));

    // Objects to dump.
    QList<QByteArray> tables, views;
    {
        ResultSet list = m_connection.queryRaw("SHOW FULL TABLES");
        while (list.next()) {
            if (list.raw(1) == QByteArrayView("VIEW"))
                views.append(list.raw(0).toByteArray());
            else
                tables.append(list.raw(0).toByteArray());
        }
    }
    QList<QPair<QByteArray, QByteArray>> routines;
    for (const QByteArray& kind : {QByteArray("PROCEDURE"), QByteArray("FUNCTION")}) {
        ResultSet list = m_connection.queryRaw("SHOW " + kind + " STATUS WHERE Db = '" + m_connection.escapeRaw(dbText) + "'");
        const int nameField = list.fieldIndex(QStringLiteral("Name"));
        while (list.next())
            routines.append({kind, list.raw(nameField).toByteArray()});
    }
    const int count = int(tables.size() + views.size() + routines.size());
    int index = 0;
    auto progress = [&](const QByteArray& name) {
        ++index;
        if (onProgress && !onProgress(m_connection.decode(name.constData(), name.size()), index, count))
            throw std::runtime_error("The dump was cancelled");
    };

    // Timestamps are read and written in UTC so a restore on another server gives the same instants.
    m_connection.execRaw("SET SESSION time_zone = '+00:00'");
    // One snapshot for every table, unless the caller's transaction already is one. It only
    // reads, so ending it by rollback after a failure loses nothing.
    Transaction snapshot(m_connection, Transaction::Join | Transaction::Deferred | Transaction::ConsistentSnapshot);
    if (snapshot.own()) {
        m_connection.execRaw("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ");
        snapshot.begin();
    }

    QByteArray& b = out.buffer();
    b += QByteArray(kDumpFirstLine) + '\n';
    b += "-- Database: " + QuoteIdentifier(dbText) + "\n";
    b += "-- Server: " + m_connection.serverVersion().toUtf8() + "\n";
    b += "-- Written: " + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + "\n\n";
    b += "SET NAMES " + m_connection.characterSet().toLatin1() + ";\n";
    b += "SET @OLD_TIME_ZONE=@@TIME_ZONE, TIME_ZONE='+00:00';\n";
    b += "SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0;\n";
    b += "SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0;\n";
    b += "SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO';\n";
    b += "SET @OLD_AUTOCOMMIT=@@AUTOCOMMIT, AUTOCOMMIT=0;\n";

    {
        for (const QByteArray& table : tables) {
            progress(table);
            dumpTable(out, table);
        }
        for (const QByteArray& view : views) {
            progress(view);
            dumpView(out, view);
        }
        for (const QByteArray& table : tables)
            dumpTriggers(out, table);
        for (const auto& [kind, name] : routines) {
            progress(name);
            dumpRoutine(out, kind, name);
        }
    }
    snapshot.commit();

    b += "\nSET AUTOCOMMIT=@OLD_AUTOCOMMIT;\n";
    b += "SET SQL_MODE=@OLD_SQL_MODE;\n";
    b += "SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS;\n";
    b += "SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS;\n";
    b += "SET TIME_ZONE=@OLD_TIME_ZONE;\n";
    b += QByteArray(kDumpEndLine) + '\n';
    out.flush();
}

void Dumper::dumpToFile(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()).toStdString());
    try {
        dump(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!CommitSaveFile(file))
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

}  // namespace db
