#include "core/db/conflict_retry.h"
#include "core/db/connection.h"
#include "core/db/prepared_statement.h"
#include "support/test_env.h"

#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>

#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

using db::FieldKind;

TEST(Connection, FieldKindsValuesAndNulls)
{
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    db::Connection& c = scratch.connection();
    c.exec(QStringLiteral("CREATE TABLE k (id INT PRIMARY KEY, big BIGINT, amount DECIMAL(48,8), f DOUBLE, t VARCHAR(20),"
                          " d DATE, dt DATETIME, tm TIME, b LONGBLOB, n VARCHAR(5))"));
    c.exec(QStringLiteral("INSERT INTO k VALUES (1, 9007199254740993, 1234.56780000, 0.25, \"送达\", '2026-12-13',"
                          " '2026-12-13 08:05:09', '10:11:12', 0x00FF10, NULL)"));
    db::ResultSet rs = c.query(QStringLiteral("SELECT * FROM k"));
    struct Case { const char* field; FieldKind kind; } kinds[] = {
        {"id", FieldKind::Integer}, {"big", FieldKind::Integer}, {"amount", FieldKind::Decimal},
        {"f", FieldKind::Float}, {"t", FieldKind::Text}, {"d", FieldKind::Date}, {"dt", FieldKind::DateTime},
        {"tm", FieldKind::Time}, {"b", FieldKind::Blob}, {"n", FieldKind::Text},
    };
    for (const Case& k : kinds)
        EXPECT_EQ(rs.kind(rs.fieldIndex(QLatin1String(k.field))), k.kind) << k.field;
    EXPECT_EQ(rs.fieldIndex(QStringLiteral("AMOUNT")), 2);
    EXPECT_EQ(rs.fieldIndex(QStringLiteral("missing")), -1);
    EXPECT_EQ(rs.rowCount(), 1);
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.toInt64(QStringLiteral("big")), 9007199254740993LL);
    EXPECT_EQ(rs.text(QStringLiteral("amount")), QStringLiteral("1234.56780000"));
    EXPECT_DOUBLE_EQ(rs.toDouble(QStringLiteral("f")), 0.25);
    EXPECT_EQ(rs.text(QStringLiteral("t")), QStringLiteral("送达"));
    EXPECT_EQ(rs.toDate(5), QDate(2026, 12, 13));
    EXPECT_EQ(rs.toDateTime(6), QDateTime(QDate(2026, 12, 13), QTime(8, 5, 9)));
    EXPECT_EQ(rs.bytes(8), QByteArray::fromHex("00FF10"));
    EXPECT_TRUE(rs.isNull(QStringLiteral("n")));
    EXPECT_FALSE(rs.value(QStringLiteral("n")).isValid());
    EXPECT_FALSE(rs.next());
    EXPECT_THROW(rs.text(QStringLiteral("nosuchfield")), db::DbError);
}

TEST(Connection, EscapingRoundTripsEveryAwkwardCharacter)
{
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    db::Connection& c = scratch.connection();
    c.exec(QStringLiteral("CREATE TABLE e (id INT AUTO_INCREMENT PRIMARY KEY, v TEXT)"));
    const QString nasty = QStringLiteral("a'b\"c\\d\ne\rf\x1Ag%_;--") + QChar(0) + QStringLiteral("中文😀");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.exec(QStringLiteral("INSERT INTO e (v) VALUES (\"%1\")").arg(c.escape(nasty))), 1u);
    EXPECT_EQ(c.lastInsertId(), 3u);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT v FROM e WHERE id = 2")), nasty);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM e WHERE v = '%1'").arg(c.escape(nasty))), QStringLiteral("3"));
    EXPECT_EQ(c.exec(QStringLiteral("UPDATE e SET v = 'x' WHERE id > 1")), 2u);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT v FROM e WHERE id = 99"), QStringLiteral("none")), QStringLiteral("none"));
}

TEST(Connection, EscapingWithoutAConnectionMatchesTheClientLibrary)
{
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    db::Connection& c = scratch.connection();
    QByteArray everyAscii;
    for (int b = 0; b < 128; ++b)
        everyAscii += char(b);
    const QByteArray corpus[] = {QByteArray(), everyAscii, QStringLiteral("中文'😀\"\\").toUtf8(),
                                 QByteArray("\xe4\xb8\xad\x00'\x1a", 7)};
    for (const QByteArray& text : corpus) {
        QByteArray ours = "x";
        db::AppendEscapedUtf8(ours, text.constData(), text.size());
        EXPECT_EQ(ours, "x" + c.escapeRaw(text)) << text.toHex().constData();
    }
}

TEST(Connection, TransactionsCommitRollBackAndRefuseNesting)
{
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    db::Connection& c = scratch.connection();
    c.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"));
    {
        db::Transaction tx(c);
        EXPECT_TRUE(c.inTransaction());
        c.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        EXPECT_THROW(db::Transaction nested(c), db::DbError);
        // no commit: rolled back when tx goes
    }
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("0"));
    {
        db::Transaction tx(c);
        c.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
        tx.commit();
    }
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t")), QStringLiteral("1"));
    // A failing statement inside the transaction: the caller's rollback leaves nothing behind.
    try {
        db::Transaction tx(c);
        c.exec(QStringLiteral("INSERT INTO t VALUES (3)"));
        c.exec(QStringLiteral("INSERT INTO t VALUES (2)"));  // duplicate key
        tx.commit();
        FAIL() << "duplicate key not reported";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 1062u);
    }
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT GROUP_CONCAT(id) FROM t")), QStringLiteral("2"));
}

// A joining transaction works inside the caller's: its commit and rollback leave the caller's
// transaction open and undecided (with a savepoint its rollback undoes its own statements only);
// without one open it is atomic on its own.
TEST(Connection, JoiningTransactionLeavesTheCallersTransactionToTheCaller)
{
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    db::Connection& c = scratch.connection();
    c.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB"));
    const struct {
        const char* name;
        bool callerOpen;  // the caller writes 0 in it
        bool savepoint;
        bool innerCommits;
        bool callerCommits;
        const char* stored;
    } cases[] = {
        {"inner commit, caller rolls back", true, false, true, false, nullptr},
        {"inner rollback, caller commits", true, false, false, true, "0,1"},
        {"savepoint: inner rollback, caller commits", true, true, false, true, "0"},
        {"savepoint: inner commit, caller commits", true, true, true, true, "0,1"},
        {"savepoint: inner commit, caller rolls back", true, true, true, false, nullptr},
        {"no caller: inner commit", false, false, true, false, "1"},
        {"no caller: inner rollback", false, false, false, false, nullptr},
        {"no caller, savepoint asked: inner rollback", false, true, false, false, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        c.exec(QStringLiteral("DELETE FROM t"));
        std::optional<db::Transaction> caller;
        if (k.callerOpen) {
            caller.emplace(c);
            c.exec(QStringLiteral("INSERT INTO t VALUES (0)"));
        }
        {
            db::Transaction inner(c, db::Transaction::Join | db::Transaction::Deferred
                                         | (k.savepoint ? db::Transaction::Savepoint : 0));
            EXPECT_EQ(inner.own(), !k.callerOpen);
            inner.begin();
            EXPECT_TRUE(c.inTransaction());
            c.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
            if (k.innerCommits)
                inner.commit();
            else
                inner.rollback();
        }
        EXPECT_EQ(c.inTransaction(), k.callerOpen);
        if (caller && k.callerCommits)
            caller->commit();
        caller.reset();
        EXPECT_FALSE(c.inTransaction());
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM t")),
                  k.stored ? QString::fromLatin1(k.stored) : QString());
    }
}

TEST(Connection, ErrorsCarryTheServerNumberAndMessage)
{
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    db::Connection& c = scratch.connection();
    try {
        c.query(QStringLiteral("SELECT * FROM no_such_table"));
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 1146u);
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table")));
        EXPECT_EQ(e.sqlState(), QStringLiteral("42S02"));
    }
    EXPECT_TRUE(c.isOpen());  // an ordinary error keeps the connection

    db::ConnectParams wrong = scratch.params();
    wrong.password = QStringLiteral("wrong password");
    db::Connection other;
    try {
        other.open(wrong);
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.code(), 1045u);
    }
    EXPECT_FALSE(other.isOpen());
    EXPECT_THROW(other.exec(QStringLiteral("SELECT 1")), db::DbError);

    // The session never runs with modes that would break double-quoted literals or escapes.
    const QString mode = c.scalar(QStringLiteral("SELECT @@SESSION.sql_mode"));
    EXPECT_FALSE(mode.contains(QStringLiteral("ANSI_QUOTES")));
    EXPECT_FALSE(mode.contains(QStringLiteral("NO_BACKSLASH_ESCAPES")));
    EXPECT_EQ(c.characterSet(), QStringLiteral("utf8mb4"));
}

TEST(Connection, ADroppedConnectionIsReportedNotACrash)
{
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    db::Connection victim;
    victim.open(scratch.params());
    const QString id = victim.scalar(QStringLiteral("SELECT CONNECTION_ID()"));
    scratch.connection().exec(QStringLiteral("KILL %1").arg(id));

    try {
        victim.query(QStringLiteral("SELECT 1"));
        FAIL() << "a killed connection answered";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.code();
    }
    EXPECT_FALSE(victim.isOpen());
    EXPECT_FALSE(victim.ping());
    EXPECT_THROW(victim.exec(QStringLiteral("SELECT 1")), db::DbError);
}

namespace {

// Kills the server side of `victim` and waits until the server has let it go (KILL only marks
// the thread); false when it is still there after five seconds.
::testing::AssertionResult killAndWaitUntilGone(db::Connection& victim, db::Connection& admin)
{
    const QString id = victim.scalar(QStringLiteral("SELECT CONNECTION_ID()"));
    admin.exec(QStringLiteral("KILL %1").arg(id));
    const QDeadlineTimer deadline(5000);
    while (admin.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID=%1").arg(id)) != QStringLiteral("0")) {
        if (deadline.hasExpired())
            return ::testing::AssertionFailure() << "connection " << id.toStdString() << " still listed";
        QThread::msleep(10);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// A connection that reopens itself by its next statement has no handle between the loss and that
// statement, yet that statement must be written first: escaping then still gives the bytes of the
// client library for the connection's character set. In GBK a backslash byte can end a Chinese
// character, so the escaper of the live connection is the reference.
TEST(Connection, ALostConnectionThatReopensStillEscapesForItsCharacterSet)
{
    const QString text = QStringLiteral("乗俓嘰 'a' \\ \"b\" \n") + QChar(0) + QStringLiteral("尾");
    const struct {
        const char* way;
        std::function<void(db::Connection& victim, db::Connection& admin)> lose;
    } ways[] = {
        {"ping finds it gone", [](db::Connection& victim, db::Connection& admin) {
             ASSERT_TRUE(killAndWaitUntilGone(victim, admin));
             EXPECT_FALSE(victim.ping());
         }},
        {"lost inside a transaction, then rolled back", [](db::Connection& victim, db::Connection& admin) {
             db::Transaction transaction(victim);
             ASSERT_TRUE(killAndWaitUntilGone(victim, admin));
             EXPECT_THROW(victim.exec(QStringLiteral("INSERT INTO t VALUES ('x')")), db::DbError);
         }},
    };
    for (const char* charset : {"utf8mb4", "gbk"}) {
        testenv::ScratchDatabase scratch(QString::fromLatin1(charset), false);
        db::ConnectParams params = scratch.params();
        params.charset = QString::fromLatin1(charset);
        db::Connection reference;
        reference.open(params);
        reference.exec(QStringLiteral("CREATE TABLE t (s VARCHAR(40)) CHARACTER SET ") + QString::fromLatin1(charset));
        const QByteArray expected = reference.escapeRaw(reference.encode(text));
        for (const auto& w : ways) {
            const std::string what = std::string(charset) + ", " + w.way;
            db::Connection victim;
            victim.open(params);
            victim.setAutoReconnect(true);
            w.lose(victim, scratch.connection());
            ASSERT_TRUE(victim.isOpen()) << what;
            try {
                EXPECT_EQ(victim.escapeRaw(victim.encode(text)), expected) << what;
                QByteArray insert = "INSERT INTO t VALUES ('";
                const QByteArray encoded = victim.encode(text);
                victim.appendEscaped(insert, encoded.constData(), static_cast<unsigned long>(encoded.size()));
                insert += "')";
                victim.execRaw(insert);
                db::ResultSet rs = victim.query(QStringLiteral("SELECT s FROM t WHERE s <> 'x'"));
                ASSERT_TRUE(rs.next()) << what;
                EXPECT_EQ(rs.text(0), text) << what;
            } catch (const db::DbError& e) {
                ADD_FAILURE() << what << ": " << e.code() << " " << e.message().toStdString();
            }
            reference.exec(QStringLiteral("DELETE FROM t"));
        }
    }
}

TEST(Connection, StreamingReadsRowsOneByOne)
{
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    db::Connection& c = scratch.connection();
    c.exec(QStringLiteral("CREATE TABLE s (id INT PRIMARY KEY)"));
    c.exec(QStringLiteral("INSERT INTO s SELECT seq FROM seq_1_to_5000"));
    qint64 sum = 0;
    {
        db::ResultSet rs = c.queryStreaming(QStringLiteral("SELECT id FROM s ORDER BY id"));
        EXPECT_TRUE(rs.isStreaming());
        EXPECT_EQ(rs.rowCount(), -1);
        for (int i = 0; i < 10 && rs.next(); ++i)
            sum += rs.toInt64(0);
        // Leaving early: the rest is dropped when the result goes, the connection stays usable.
    }
    EXPECT_EQ(sum, 55);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM s")), QStringLiteral("5000"));
}

TEST(Connection, CompressionOnlyForRemoteServers)
{
    const struct {
        const char* host;
        bool local;
    } cases[] = {{"", true}, {"localhost", true}, {"LocalHost", true}, {"127.0.0.1", true}, {"127.1.2.3", true},
                 {"::1", true}, {"192.168.1.10", false}, {"db.example.com", false}, {"127.example.com", false}};
    for (const auto& c : cases) {
        db::ConnectParams p;
        p.host = QString::fromLatin1(c.host);
        EXPECT_EQ(db::IsLocalServer(p), c.local) << c.host;
    }
    // The test server listens on a loopback address: the connection asks for no compression.
    db::Connection c;
    db::ConnectParams p = testenv::ServerParams();
    p.compress = true;
    c.open(p);
    EXPECT_EQ(c.scalar(QStringLiteral("select variable_value from information_schema.session_status"
                                      " where variable_name='COMPRESSION'")),
              QStringLiteral("OFF"));
}

// A prepared statement run again and again keeps its column buffers: a value longer than the
// buffer grows it, a shorter one after it still reads with its own length, nulls and numbers bound
// as parameters come back, and unread rows of one run do not leak into the next.
TEST(Connection, PreparedStatementRunsAgainWithTheSameColumns)
{
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    db::Connection& c = scratch.connection();
    db::PreparedStatement st(c, "select ? as t, repeat('x', ?) as r, seq from seq_1_to_3");
    struct Case {
        db::BoundValue text;
        qint64 repeat;
        QByteArray expectedText;
        bool readAll;
    } cases[] = {
        {db::BoundValue::Text("a"), 10, "a", false},
        {db::BoundValue::Text("送达"), 1000, "送达", true},
        {db::BoundValue::Text("c"), 5, "c", true},
        {db::BoundValue{}, 0, {}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.repeat);
        st.execute({k.text, db::BoundValue::Integer(k.repeat)});
        ASSERT_EQ(st.fields().size(), 3u);
        EXPECT_EQ(st.fields()[0].name, QStringLiteral("t"));
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.isNull(0), k.text.kind == db::BoundValue::Kind::Null);
        EXPECT_EQ(st.raw(0).toByteArray(), k.expectedText);
        EXPECT_EQ(st.raw(1).toByteArray(), QByteArray(k.repeat, 'x'));
        EXPECT_EQ(st.raw(2).toByteArray(), "1");
        if (!k.readAll)
            continue;  // the next run discards the rows left
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.raw(1).toByteArray(), QByteArray(k.repeat, 'x'));
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.raw(2).toByteArray(), "3");
        EXPECT_FALSE(st.next());
    }
    // A value bound with another type changes the column's type: the new one is seen.
    db::PreparedStatement echo(c, "select ? as v");
    echo.execute({db::BoundValue::Integer(7)});
    ASSERT_TRUE(echo.next());
    EXPECT_EQ(echo.fields()[0].kind, FieldKind::Integer);
    echo.execute({db::BoundValue::Text("seven")});
    ASSERT_TRUE(echo.next());
    EXPECT_EQ(echo.fields()[0].kind, FieldKind::Text);
    EXPECT_EQ(echo.raw(0).toByteArray(), "seven");
    echo.finish();  // the connection is free for another statement
    // A statement without rows.
    db::PreparedStatement insert(c, "do ?");
    insert.execute({db::BoundValue::Integer(1)});
    EXPECT_TRUE(insert.fields().empty());
    EXPECT_FALSE(insert.next());
}

// A transaction of its own that the server picks as the victim of a real deadlock runs again from
// the start, up to three times; the fourth deadlock is reported. The other connection has done more
// work each time, so the server rolls back the retried one.
TEST(Connection, ConflictRetryRunsAnOwnTransactionAgainAfterADeadlock)
{
    testenv::ScratchProgramFolder folder;  // the retries' log lines go there
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    scratch.connection().exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB"));
    scratch.connection().exec(QStringLiteral("CREATE TABLE filler (id INT PRIMARY KEY) ENGINE=InnoDB"));
    struct Case {
        int deadlocks;
        bool succeeds;
    } cases[] = {{1, true}, {3, true}, {4, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.deadlocks);
        scratch.connection().exec(QStringLiteral("REPLACE INTO t VALUES (1, 0), (2, 0)"));
        db::Connection retried, other;
        retried.open(scratch.params());
        other.open(scratch.params());
        retried.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=20"));
        const QString retriedId = retried.scalar(QStringLiteral("SELECT CONNECTION_ID()"));

        QSemaphore mayStart;
        int attempts = 0;
        bool committed = false;
        unsigned reported = 0;
        std::thread operation([&] {
            db::ConflictRetry retry(retried, QStringLiteral("test"));
            for (;;) {
                mayStart.acquire();
                ++attempts;
                db::Transaction tx(retried);
                try {
                    retried.exec(QStringLiteral("UPDATE t SET v = v + 1 WHERE id = 1"));
                    retried.exec(QStringLiteral("UPDATE t SET v = v + 1 WHERE id = 2"));
                    tx.commit();
                    committed = true;
                    return;
                } catch (const db::DbError& e) {
                    tx.rollback();
                    if (retry.again(e))
                        continue;
                    reported = e.code();
                    return;
                }
            }
        });
        for (int i = 0; i < k.deadlocks; ++i) {
            // The other transaction holds row 2 and has written more; the operation takes row 1
            // and waits for row 2; the other then asks for row 1.
            db::Transaction tx(other);
            for (int r = 0; r < 50; ++r)
                other.exec(QStringLiteral("INSERT INTO filler VALUES (%1)").arg(r));
            other.exec(QStringLiteral("UPDATE t SET v = 100 WHERE id = 2"));
            mayStart.release();
            const QDeadlineTimer deadline(30000);
            // The process list, unlike the server's table of transactions, is never a cached copy:
            // the statement on row 2 shows there only while it waits.
            while (other.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.processlist WHERE id = ")
                                + retriedId + QStringLiteral(" AND info LIKE '%id = 2'"))
                   != QLatin1String("1")) {
                ASSERT_FALSE(deadline.hasExpired()) << "the operation did not wait for row 2";
                QThread::msleep(20);
            }
            other.exec(QStringLiteral("UPDATE t SET v = 100 WHERE id = 1"));  // the deadlock
            tx.rollback();
        }
        mayStart.release();  // the run after the last deadlock, if there is one
        operation.join();

        EXPECT_EQ(committed, k.succeeds);
        EXPECT_EQ(attempts, k.succeeds ? k.deadlocks + 1 : 4);
        EXPECT_EQ(reported, k.succeeds ? 0u : 1213u);
        // Committed once, or not at all.
        EXPECT_EQ(scratch.connection().scalar(QStringLiteral("SELECT GROUP_CONCAT(v ORDER BY id) FROM t")),
                  k.succeeds ? QStringLiteral("1,1") : QStringLiteral("0,0"));
        scratch.connection().exec(QStringLiteral("DELETE FROM filler"));
    }
}

TEST(Connection, OnlyConflictsOfAnOwnTransactionAreRetried)
{
    testenv::ScratchProgramFolder folder;
    testenv::ScratchDatabase scratch(QStringLiteral("utf8mb4"), false);
    db::Connection& c = scratch.connection();
    // Deadlock or certification failure, a cluster node not ready: yes; a lock wait timeout, a
    // duplicate key, a lost connection: no.
    for (const auto& [code, retried] : {std::pair{1213u, true}, {1047u, true}, {1205u, false}, {1062u, false}, {2013u, false}}) {
        db::ConflictRetry retry(c, QStringLiteral("test"));
        EXPECT_EQ(retry.again(db::DbError(code, QStringLiteral("x"))), retried) << code;
    }
    // In the caller's transaction: the caller's earlier work is gone too, so it is not run again.
    db::Transaction outer(c);
    db::ConflictRetry joined(c, QStringLiteral("test"));
    EXPECT_FALSE(joined.again(db::DbError(1213, QStringLiteral("Deadlock found"))));
}
