// Several workstations on one note: each workstation is a data module with its own connection.
// The tests that need one workstation to wait for another's row lock run it on a thread of its own.
#include "attachments/attachment_store.h"
#include "core/app_paths.h"
#include "core/data_module.h"
#include "core/ini_file.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "support/test_env.h"
#include "vouchers/voucher_invoice.h"
#include "vouchers/voucher_storage.h"
#include "note_workload.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

class Workstations : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        // Each workstation connects through stock.ini, as the program does; on a cluster, to a
        // node of its own in turn.
        for (int i = 0; i < int(std::size(ws)); ++i) {
            folder.writeStockIni(testenv::ClientParams(company.params(), i + 1));
            auto& w = ws[i];
            w = std::make_unique<TDM>();
            ASSERT_TRUE(w->ConnectDB());
            // A workstation that waits on a lock longer than this has hung.
            w->dmglobal.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=20"));
        }
        locker.open(company.params());
        Options() = ProcessOptions{};
        CurrentUser() = WorkloadUser();
        BusinessDate() = QDateTime(QDate(2026, 4, 2), QTime(9, 0, 0));
        InsertWorkloadMasterData(company.connection());
    }
    void TearDown() override { SetDM(nullptr); }

    void exec(const char* sql) { company.connection().exec(QString::fromUtf8(sql)); }
    QString scalar(const QString& sql) { return company.connection().scalar(sql); }
    TDM& a() { return *ws[0]; }
    TDM& b() { return *ws[1]; }

    QString stored(const QString& number)
    {
        QString out;
        for (const QString& sql : {QStringLiteral("select * from xsdhz where VoucherNO='%1'"),
                                   QStringLiteral("select * from xsd where VoucherNO='%1' order by No"),
                                   QStringLiteral("select ID,VoucherNO,FileName from attachments_voucher where VoucherNO='%1'")}) {
            db::ResultSet rs = company.connection().query(sql.arg(number));
            while (rs.next()) {
                for (int i = 0; i < rs.fieldCount(); ++i)
                    out += (rs.isNull(i) ? QStringLiteral("<null>") : rs.text(i)) + u'|';
                out += u'\n';
            }
        }
        return out;
    }

    void store(TDM& w, const QString& number, int lineCount, double quantityBase)
    {
        AXSCKD note = MakeWorkloadNote(number, lineCount, quantityBase, QStringLiteral("first"));
        QString error;
        ASSERT_TRUE(SaveXSCKD(w, note, true, &error)) << error.toStdString();
    }

    // Waits until `count` of the given connections wait for a row lock.
    void waitForLockWaits(const QList<qint64>& connectionIds, int count)
    {
        QStringList ids;
        for (qint64 id : connectionIds)
            ids.append(QString::number(id));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            if (scalar(QStringLiteral("select count(*) from information_schema.innodb_trx where trx_state='LOCK WAIT'"
                                      " and trx_mysql_thread_id in (%1)")
                           .arg(ids.join(u',')))
                    .toInt()
                >= count)
                return;
            // The server refreshes that table only when nobody read it for a tenth of a second; other
            // test processes poll it too, so the pauses are irregular to let a refresh happen.
            QThread::msleep(150 + QRandomGenerator::global()->bounded(300));
        }
        FAIL() << "the workstations did not reach the row lock";
    }

    static qint64 connectionId(TDM& w) { return w.dmglobal.scalar(QStringLiteral("select connection_id()")).toLongLong(); }

    // Holds the header row of a note locked, as another workstation in the middle of an operation.
    void lockNote(const QString& number)
    {
        locker.begin();
        locker.query(QStringLiteral("select * from xsdhz where VoucherNO='%1' for update").arg(number));
    }

    // Line costs as the audit sets them: price and amount from the item's purchase price.
    QString costsMismatching(const QString& number)
    {
        return scalar(QStringLiteral("select count(*) from xsd join wz on wz.PartNumber=xsd.PartNumber where "
                                     "xsd.VoucherNO='%1' and (xsd.CostPrice<>wz.UnitPrice or "
                                     "xsd.CostAmount<>round(wz.UnitPrice*xsd.Quantity,8))")
                          .arg(number));
    }

    testenv::ScratchProgramFolder folder;
    testenv::ScratchDatabase company;
    std::unique_ptr<TDM> ws[4];
    db::Connection locker;
};

// How often a save or an audit runs again after a deadlock or a certification conflict.
constexpr int kConflictRetriesExpected = 3;

QString quoted(const QString& number, const char* key)
{
    return u'\'' + number + u'\'' + StorageText(QLatin1String(key));
}

}  // namespace

TEST_F(Workstations, AuditAndSaveOfOneNoteAreSerialisedInEitherOrder)
{
    const qint64 idA = connectionId(a()), idB = connectionId(b());
    for (const bool auditFirst : {true, false}) {
        SCOPED_TRACE(auditFirst ? "audit first, save waits" : "save first, audit waits");
        const QString number = auditFirst ? QStringLiteral("S1") : QStringLiteral("S2");
        store(a(), number, 2, 1);
        AXSCKD edited;
        ASSERT_TRUE(GetAXSCKD(b(), number, edited));
        ReplaceWorkloadLines(edited, 3, 10, QStringLiteral("edited"));

        // The first operation runs inside a transaction kept open, as if its workstation were
        // still in the middle of it; the second starts meanwhile on another workstation and must
        // wait for it and then see its result.
        bool audited = false, saved = false;
        QString auditError, saveError;
        TDM& firstStation = auditFirst ? a() : b();
        firstStation.dmglobal.begin();
        if (auditFirst)
            audited = KeepingAccount_XSCKD(a(), number, &auditError, true);
        else
            saved = SaveXSCKD(b(), edited, false, &saveError, true);
        std::thread second([&] {
            if (auditFirst)
                saved = SaveXSCKD(b(), edited, false, &saveError);
            else
                audited = KeepingAccount(a(), kDeliveryNote, number, &auditError);
        });
        waitForLockWaits({idA, idB}, 1);
        firstStation.dmglobal.commit();
        second.join();

        EXPECT_TRUE(audited) << auditError.toStdString();
        EXPECT_FALSE(scalar(QStringLiteral("select KeepingAccountDate from xsdhz where VoucherNO='%1'").arg(number)).isEmpty());
        EXPECT_EQ(costsMismatching(number), QStringLiteral("0"));
        if (auditFirst) {
            // The audited note is not replaced by the pending save.
            EXPECT_FALSE(saved);
            EXPECT_EQ(saveError, quoted(number, "VoucherKeepedAccount"));
            EXPECT_EQ(scalar(QStringLiteral("select group_concat(Quantity order by No) from xsd where VoucherNO='%1'").arg(number)),
                      QStringLiteral("1.00000000,2.00000000"));
        } else {
            // The audit sees the saved lines and fixes their costs.
            EXPECT_TRUE(saved) << saveError.toStdString();
            EXPECT_EQ(scalar(QStringLiteral("select group_concat(Quantity order by No) from xsd where VoucherNO='%1'").arg(number)),
                      QStringLiteral("10.00000000,11.00000000,12.00000000"));
            EXPECT_EQ(scalar(QStringLiteral("select sum(CostAmount) from xsd where VoucherNO='%1'").arg(number)),
                      QStringLiteral("40.00000000"));
        }
    }
}

TEST_F(Workstations, ASaveThatWaitedForAnotherSaveSeesItsChange)
{
    // Both workstations loaded the note; the second one's save starts while the first one's is
    // still open, waits for it, and must then compare with what the first one stored.
    const qint64 idB = connectionId(b());
    store(a(), QStringLiteral("W1"), 2, 1);
    AXSCKD first, second;
    ASSERT_TRUE(GetAXSCKD(a(), QStringLiteral("W1"), first));
    ASSERT_TRUE(GetAXSCKD(b(), QStringLiteral("W1"), second));
    ReplaceWorkloadLines(first, 2, 5, QStringLiteral("first"));
    ReplaceWorkloadLines(second, 4, 7, QStringLiteral("second"));

    a().dmglobal.begin();
    QString error;
    ASSERT_TRUE(SaveXSCKD(a(), first, false, &error, true)) << error.toStdString();
    bool saved = true;
    QString secondError;
    std::thread later([&] { saved = SaveXSCKD(b(), second, false, &secondError); });
    waitForLockWaits({idB}, 1);
    a().dmglobal.commit();
    later.join();

    EXPECT_FALSE(saved);
    EXPECT_EQ(secondError, quoted(QStringLiteral("W1"), "VoucherChangedMeanwhile"));
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(distinct Reserved1) from xsd where VoucherNO='W1'")),
              QStringLiteral("first"));
    EXPECT_EQ(scalar(QStringLiteral("select Reserved1 from xsdhz where VoucherNO='W1'")), QStringLiteral("first"));
}

TEST_F(Workstations, ASaveOverAnotherWorkstationsChangeIsRefused)
{
    // What the other workstation does between loading and saving, and what the save then says.
    struct Case {
        const char* name;
        std::function<void(const QString&)> meanwhile;
        const char* refusal;  // nullptr: the save goes through
        std::function<void(const QString&)> before = {};  // the stored note before it is loaded
    } cases[] = {
        {"saved the note",
         [&](const QString& n) {
             AXSCKD other;
             ASSERT_TRUE(GetAXSCKD(a(), n, other));
             other.XSDHZ.Memo = QStringLiteral("A 的修改");
             QString error;
             ASSERT_TRUE(SaveXSCKD(a(), other, false, &error)) << error.toStdString();
             // Its own second save goes through: the record knows what it stored.
             other.XSDS[0].Quantity = 42;
             ASSERT_TRUE(SaveXSCKD(a(), other, false, &error)) << error.toStdString();
         },
         "VoucherChangedMeanwhile"},
        {"changed the memo",
         [&](const QString& n) {
             ASSERT_TRUE(a().ExecSQL(QStringLiteral("update xsdhz set memo=\"新备注\" where voucherno=\"%1\"").arg(n)));
         },
         "VoucherChangedMeanwhile"},
        // Changes that exchange values between two lines of the same length leave every total as
        // it was: only the lines tell them.
        {"swapped the items of two lines",
         [&](const QString& n) {
             ASSERT_TRUE(a().ExecSQL(
                 QStringLiteral("update xsd set PartNumber=if(No=1,\"P2\",\"P1\") where VoucherNO=\"%1\"").arg(n)));
         },
         "VoucherChangedMeanwhile"},
        {"moved the first line below the second",
         [&](const QString& n) {
             ASSERT_TRUE(a().ExecSQL(QStringLiteral("update xsd set No=No+10 where VoucherNO=\"%1\"").arg(n)));
             ASSERT_TRUE(a().ExecSQL(QStringLiteral("update xsd set No=if(No=11,2,1) where VoucherNO=\"%1\"").arg(n)));
         },
         "VoucherChangedMeanwhile"},
        {"swapped the memos of two lines",
         [&](const QString& n) {
             ASSERT_TRUE(a().ExecSQL(
                 QStringLiteral("update xsd set Memo=if(No=1,\"ab\",\"cd\") where VoucherNO=\"%1\"").arg(n)));
         },
         "VoucherChangedMeanwhile",
         [&](const QString& n) {
             ASSERT_TRUE(a().ExecSQL(
                 QStringLiteral("update xsd set Memo=if(No=1,\"cd\",\"ab\") where VoucherNO=\"%1\"").arg(n)));
         }},
        {"audited the note",
         [&](const QString& n) {
             QString error;
             ASSERT_TRUE(KeepingAccount(a(), kDeliveryNote, n, &error)) << error.toStdString();
         },
         "VoucherKeepedAccount"},
        {"deleted the note",
         [&](const QString& n) {
             QString error;
             ASSERT_TRUE(DeleteVoucher(a(), kDeliveryNote, n, &error)) << error.toStdString();
         },
         "VoucherDeletedMeanwhile"},
        {"registered an invoice",
         [&](const QString& n) {
             ASSERT_TRUE(a().ExecSQL(QStringLiteral("update xsdhz set InvoiceType=\"普通\",InvoiceDate=\"2026-04-03\","
                                                    "InvoiceNO=\"FP1\",InvoiceAmount=5 where voucherno=\"%1\"")
                                         .arg(n)));
         },
         nullptr},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QStringLiteral("L%1").arg(++serial);
        store(a(), number, 2, 1);
        if (c.before)
            c.before(number);
        AXSCKD mine;
        ASSERT_TRUE(GetAXSCKD(b(), number, mine));
        ReplaceWorkloadLines(mine, 4, 5, QStringLiteral("mine"));
        c.meanwhile(number);
        const QString theirs = stored(number);
        const AXSCKD input = mine;

        QString error;
        const bool saved = SaveXSCKD(b(), mine, false, &error);
        if (c.refusal) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(error, quoted(number, c.refusal));
            EXPECT_EQ(stored(number), theirs);
            // The user's input is untouched, ready to be kept or copied.
            EXPECT_EQ(mine.StoredFingerprint, input.StoredFingerprint);
            EXPECT_EQ(mine.OldVoucherNO, input.OldVoucherNO);
            EXPECT_EQ(mine.XSDS.size(), 4);
        } else {
            EXPECT_TRUE(saved) << error.toStdString();
            EXPECT_EQ(scalar(QStringLiteral("select concat(InvoiceNO,'/',count(*)) from xsdhz join xsd using (VoucherNO)"
                                            " where VoucherNO='%1'")
                                 .arg(number)),
                      QStringLiteral("FP1/4"));
        }
    }
}

TEST_F(Workstations, WritingToANoteDeletedMeanwhileIsNoSuccess)
{
    // The note is there when the operator starts; another workstation deletes it while this one
    // waits for its row: the write changes nothing and must say so.
    CurrentUser().Invoice = true;
    const InvoiceRegistration invoice{QStringLiteral("普通"), QDate(2026, 4, 3), QStringLiteral("FP1"), 5, QString()};
    QTemporaryDir dir;
    const QString attachment = dir.filePath(QStringLiteral("signed.txt"));
    {
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("signed by the customer") > 0);
    }
    struct Case {
        const char* name;
        std::function<bool(TDM&, const QString&, QString*)> write;
    } cases[] = {
        {"registering an invoice",
         [&](TDM& w, const QString& n, QString* error) { return RecordInvoice(w, kDeliveryNote, n, invoice, error); }},
        {"changing the memo",
         [](TDM& w, const QString& n, QString* error) {
             return UpdateVoucherMemo(w, kDeliveryNote, n, QStringLiteral("新备注"), error);
         }},
        {"attaching a file",
         [&](TDM& w, const QString& n, QString* error) {
             return StoreAttachment(w, VoucherAttachments(kDeliveryNote, n), attachment, QStringLiteral("回单.txt"), error);
         }},
    };
    const qint64 idB = connectionId(b());
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QStringLiteral("G%1").arg(++serial);
        store(a(), number, 2, 1);
        lockNote(number);
        bool written = true;
        QString error;
        std::thread writer([&] { written = c.write(b(), number, &error); });
        waitForLockWaits({idB}, 1);
        locker.exec(QStringLiteral("delete from xsd where VoucherNO='%1'").arg(number));
        locker.exec(QStringLiteral("delete from xsdhz where VoucherNO='%1'").arg(number));
        locker.commit();
        writer.join();
        EXPECT_FALSE(written);
        EXPECT_EQ(error, quoted(number, "VoucherNotExist"));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from attachments_voucher where VoucherNO='%1'").arg(number)),
                  QStringLiteral("0"));
    }
}

TEST_F(Workstations, ALockConflictRollsBackAndSaysSo)
{
    store(a(), QStringLiteral("K1"), 3, 1);
    AXSCKD note;
    ASSERT_TRUE(GetAXSCKD(b(), QStringLiteral("K1"), note));
    ReplaceWorkloadLines(note, 1, 7, QStringLiteral("late"));
    const QString before = stored(QStringLiteral("K1"));
    b().dmglobal.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout=1"));
    struct Case {
        const char* name;
        std::function<bool(QString*)> operation;
    } cases[] = {
        {"save", [&](QString* e) { return SaveXSCKD(b(), note, false, e); }},
        {"delete", [&](QString* e) { return DeleteVoucher(b(), kDeliveryNote, QStringLiteral("K1"), e); }},
        {"audit", [&](QString* e) { return KeepingAccount(b(), kDeliveryNote, QStringLiteral("K1"), e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lockNote(QStringLiteral("K1"));
        QString error;
        EXPECT_FALSE(c.operation(&error));
        EXPECT_EQ(error, StorageText(QStringLiteral("DbLockConflict")));
        EXPECT_FALSE(b().dmglobal.inTransaction());
        locker.rollback();
        EXPECT_EQ(stored(QStringLiteral("K1")), before);
    }
    // Once the lock is gone the same save goes through.
    QString error;
    EXPECT_TRUE(SaveXSCKD(b(), note, false, &error)) << error.toStdString();
}

TEST_F(Workstations, ADeadlockVictimRunsAgainAndIsSaved)
{
    store(a(), QStringLiteral("D1"), 3, 1);
    exec("insert into attachments_voucher (TableName, VoucherNO, FileName, FileBody) values (\"xsdhz\", \"D1\", \"a.pdf\", 0x01)");
    AXSCKD note;
    ASSERT_TRUE(GetAXSCKD(b(), QStringLiteral("D1"), note));
    note.XSDHZ.VoucherNo = QStringLiteral("D9");  // renamed: the save inserts a new header row
    ReplaceWorkloadLines(note, 2, 4, QStringLiteral("renamed"));
    const qint64 idB = connectionId(b());
    auto deadlocks = [&] {
        return scalar(QStringLiteral("select variable_value from information_schema.global_status where variable_name='Innodb_deadlocks'"))
            .toLongLong();
    };
    const qint64 deadlocksBefore = deadlocks();

    // The other transaction has done more work, so the server picks the save as the victim. It
    // holds the gap where D9 would go; the save holds D1 and waits for that gap; then the other
    // asks for D1. The save, rolled back, runs again and waits for the other to end.
    locker.begin();
    for (int i = 0; i < 50; ++i)
        locker.exec(QStringLiteral("insert into dw (Unit) values ('u%1')").arg(i));
    locker.query(QStringLiteral("select * from xsdhz where VoucherNO='D9' for update"));
    bool saved = false;
    QString error;
    std::thread save([&] { saved = SaveXSCKD(b(), note, false, &error); });
    waitForLockWaits({idB}, 1);
    locker.query(QStringLiteral("select * from xsdhz where VoucherNO='D1' for update"));
    locker.rollback();
    save.join();

    EXPECT_GT(deadlocks(), deadlocksBefore);
    EXPECT_TRUE(saved) << error.toStdString();
    EXPECT_TRUE(stored(QStringLiteral("D1")).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select concat(h.Reserved1,'/',count(*),'/',group_concat(distinct l.Reserved1))"
                                    " from xsdhz h join xsd l using (VoucherNO) where VoucherNO='D9'")),
              QStringLiteral("renamed/2/renamed"));
    EXPECT_EQ(scalar(QStringLiteral("select FileName from attachments_voucher where VoucherNO='D9'")), QStringLiteral("a.pdf"));
    EXPECT_EQ(note.OldVoucherNO, QStringLiteral("D9"));
}

TEST_F(Workstations, ConflictsBeyondThreeRetriesAreReportedAndChangeNothing)
{
    // The server answers the writing of the note's header with a deadlock, as a cluster reports a
    // certification conflict, the first @conflicts times on the workstation's connection; the
    // trigger counts the runs in @runs, which no rollback undoes.
    for (const char* event : {"insert", "update"})
        company.connection().exec(QStringLiteral("create trigger conflict_%1 before %1 on xsdhz for each row begin"
                                                 " set @runs = ifnull(@runs, 0) + 1;"
                                                 " if @runs <= @conflicts then signal sqlstate '40001' set mysql_errno = 1213,"
                                                 " message_text = 'Deadlock found when trying to get lock; try restarting"
                                                 " transaction'; end if; end")
                                      .arg(QLatin1String(event)));
    // The note's version, line count and audit: "absent" when there is none.
    auto state = [&](const QString& n) {
        return company.connection().scalar(QStringLiteral("select concat(h.Reserved1,'/',count(*),'/',h.KAName is not null) from xsdhz h"
                                     " join xsd l using (VoucherNO) where VoucherNO='%1' group by h.VoucherNO")
                          .arg(n),
                      QStringLiteral("absent"));
    };
    struct Case {
        const char* name;
        bool stored;  // a stored note is the operation's subject
        std::function<bool(const QString&, QString*)> operation;
        const char* after;  // the note after the operation went through
    } cases[] = {
        {"new note", false,
         [&](const QString& n, QString* e) {
             AXSCKD note = MakeWorkloadNote(n, 2, 1, QStringLiteral("new"));
             return SaveXSCKD(b(), note, true, e);
         },
         "new/2/0"},
        {"edit", true,
         [&](const QString& n, QString* e) {
             AXSCKD note;
             EXPECT_TRUE(GetAXSCKD(b(), n, note));
             ReplaceWorkloadLines(note, 3, 5, QStringLiteral("edited"));
             return SaveXSCKD(b(), note, false, e);
         },
         "edited/3/0"},
        {"audit", true, [&](const QString& n, QString* e) { return KeepingAccount(b(), kDeliveryNote, n, e); }, "first/2/1"},
    };
    int serial = 0;
    for (const Case& c : cases) {
        for (const int conflicts : {3, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", conflicts: " + std::to_string(conflicts));
            const QString number = QStringLiteral("T%1").arg(++serial);
            if (c.stored)
                store(a(), number, 2, 1);
            const QString before = state(number);
            b().dmglobal.exec(QStringLiteral("set @runs = 0, @conflicts = %1").arg(conflicts));
            QString error;
            const bool ok = c.operation(number, &error);
            // The first run and three more, no fifth.
            EXPECT_EQ(b().dmglobal.scalar(QStringLiteral("select @runs")), QStringLiteral("4"));
            b().dmglobal.exec(QStringLiteral("set @conflicts = 0"));
            EXPECT_FALSE(b().dmglobal.inTransaction());
            if (conflicts <= kConflictRetriesExpected) {
                EXPECT_TRUE(ok) << error.toStdString();
                EXPECT_EQ(state(number), QString::fromLatin1(c.after));
            } else {
                EXPECT_FALSE(ok);
                EXPECT_EQ(error, StorageText(QStringLiteral("DbLockConflict")));
                EXPECT_EQ(state(number), before);
            }
        }
    }
}

TEST_F(Workstations, RandomInterleavingsLeaveEveryNoteWholeOrAbsent)
{
    constexpr int kWorkers = 4;
    constexpr int kOperationsPerWorker = 50;
    const NoteWorkload workload(20);
    const std::set<QString> expectedRefusals = workload.expectedRefusals();

    std::mutex resultsMutex;
    std::set<QString> auditedNotes;
    QStringList unexpected;
    std::map<QString, int> outcomes;
    auto worker = [&](int w) {
        std::mt19937 random(1234u + unsigned(w));
        std::map<int, AXSCKD> held;  // notes this workstation loaded earlier and may still save
        for (int op = 0; op < kOperationsPerWorker; ++op) {
            const NoteWorkload::Outcome out = workload.step(*ws[w], random, held, QStringLiteral("w%1-%2").arg(w).arg(op));
            std::lock_guard<std::mutex> lock(resultsMutex);
            QString reason = out.error;
            if (reason.startsWith(u'\''))
                reason = reason.section(u'\'', 2);  // the refusal without its note number
            ++outcomes[QString::fromLatin1(out.operation) + u' ' + (out.ok ? QStringLiteral("ok") : reason)];
            if (!out.ok && expectedRefusals.count(out.error) == 0)
                unexpected.append(QString::fromLatin1(out.operation) + QStringLiteral(": ") + out.error);
            if (out.ok && QLatin1String(out.operation) == QLatin1String("audit"))
                auditedNotes.insert(out.note);
        }
    };
    std::thread threads[kWorkers];
    for (int w = 0; w < kWorkers; ++w)
        threads[w] = std::thread(worker, w);
    for (auto& t : threads)
        t.join();

    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'\n').toStdString();
    QStringList summary;
    for (const auto& [what, count] : outcomes)
        summary.append(what + u'=' + QString::number(count));
    std::printf("outcomes: %s\n", qPrintable(summary.join(QStringLiteral(", "))));
    int checked = 0;
    for (int i = 0; i < workload.notes(); ++i) {
        const QString n = workload.number(i);
        EXPECT_EQ(workload.problems(company.connection(), n, auditedNotes.count(n) > 0), QString()) << n.toStdString();
        ++checked;
    }
    std::printf("notes checked: %d, operations: %d, database nodes: %lld\n", checked, kWorkers * kOperationsPerWorker,
                static_cast<long long>(testenv::ServerNodes().size()));
}
