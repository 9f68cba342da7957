// Crash safety of the notes: the database server killed (SIGKILL) while four workstations save,
// audit and delete notes, and a workstation process killed in the middle of its saves. Afterwards
// every note is whole or absent and no audited note changed; the workstations told the lost
// connection in the user's language and worked again once the server was back.
// These tests kill their own server: they run only under scripts/crash-test, which starts a
// private one and names its folder in SONGDA_CRASH_DB_DIR (elsewhere they skip).
#include "core/data_module.h"
#include "core/session.h"
#include "core/settings.h"
#include "core/texts.h"
#include "language/language.h"
#include "note_workload.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <signal.h>
#include <sys/types.h>

namespace {

QString crashDbDir()
{
    return qEnvironmentVariable("SONGDA_CRASH_DB_DIR");
}

qint64 serverPid()
{
    QFile f(crashDbDir() + QStringLiteral("/mysqld.pid"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed().toLongLong() : 0;
}

// SIGKILL to the server, as a power cut of its process; returns once it is gone.
void killServer()
{
    const qint64 pid = serverPid();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    QElapsedTimer t;
    t.start();
    while (::kill(pid_t(pid), 0) == 0 && t.elapsed() < 30000)
        QThread::msleep(20);
}

// Starts the killed server again on its port (crash recovery runs there).
void restartServer()
{
    QProcess start;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SONGDA_DB_DIR"), crashDbDir());
    env.insert(QStringLiteral("SONGDA_DB_PORT"), QString::number(testenv::ServerParams().port));
    start.setProcessEnvironment(env);
    start.setProcessChannelMode(QProcess::MergedChannels);
    start.start(QStringLiteral(SONGDA_SOURCE_DIR "/scripts/dbserver"), {QStringLiteral("start")});
    ASSERT_TRUE(start.waitForFinished(180000)) << "dbserver start hung";
    ASSERT_EQ(start.exitCode(), 0) << start.readAll().toStdString();
}

// The texts a workstation shows when the connection broke: the language's own, not the server's.
bool toldLostConnection(const QString& error)
{
    for (const char* key : {"DbConnectionLost", "DbOutcomeUnknown"}) {
        const QString text = TextByKey(QLatin1String(key));
        if (error.startsWith(text.left(text.indexOf(QLatin1String("%s")))))
            return true;
    }
    return error.startsWith(TextByKey(QStringLiteral("CannotConnect")));
}

class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (crashDbDir().isEmpty())
            GTEST_SKIP() << "kills its database server: run by scripts/crash-test";
        testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
        company = std::make_unique<testenv::ScratchDatabase>();
        folder.writeStockIni(company->params());
        Options() = ProcessOptions{};
        CurrentUser() = WorkloadUser();
        BusinessDate() = QDateTime(QDate(2026, 4, 2), QTime(9, 0, 0));
        InsertWorkloadMasterData(company->connection());
    }
    void TearDown() override { SetDM(nullptr); }

    // A fresh connection for the checks: the fixture's own was cut by the kills.
    std::unique_ptr<db::Connection> checker()
    {
        auto c = std::make_unique<db::Connection>();
        c->open(company->params());
        return c;
    }

    testenv::ScratchProgramFolder folder;
    std::unique_ptr<testenv::ScratchDatabase> company;
};

}  // namespace

TEST_F(CrashSafety, ServerKilledWhileFourWorkstationsWork)
{
    constexpr int kWorkers = 4;
    constexpr int kKills = 3;
    const NoteWorkload workload(24, QStringLiteral("K"));
    const std::set<QString> refusals = workload.expectedRefusals();
    std::unique_ptr<TDM> ws[kWorkers];
    for (auto& w : ws) {
        w = std::make_unique<TDM>();
        ASSERT_TRUE(w->ConnectDB());
    }

    std::mutex mutex;
    std::set<QString> audited;
    QStringList unexpected;
    int operations = 0;
    int lostReports = 0;
    int okAfterLastRestart[kWorkers] = {};
    std::atomic<bool> stop{false};
    std::atomic<int> restarts{0};
    auto worker = [&](int w) {
        std::mt19937 random(4321u + unsigned(w));
        std::map<int, AXSCKD> held;
        for (int op = 0; !stop; ++op) {
            const int restartsBefore = restarts;
            const NoteWorkload::Outcome out = workload.step(*ws[w], random, held, QStringLiteral("w%1-%2").arg(w).arg(op));
            std::lock_guard<std::mutex> lock(mutex);
            ++operations;
            if (out.ok) {
                if (QLatin1String(out.operation) == QLatin1String("audit"))
                    audited.insert(out.note);
                if (restartsBefore == kKills)
                    ++okAfterLastRestart[w];
            } else if (toldLostConnection(out.error)) {
                ++lostReports;
                held.clear();  // whether the last change was stored is for the next load to tell
            } else if (refusals.count(out.error) == 0) {
                unexpected.append(QString::fromLatin1(out.operation) + QStringLiteral(": ") + out.error);
            }
            if (!out.ok)
                QThread::msleep(20);  // a person reads the message before trying again
        }
    };
    std::thread threads[kWorkers];
    for (int w = 0; w < kWorkers; ++w)
        threads[w] = std::thread(worker, w);

    std::mt19937 timing(99);
    for (int k = 0; k < kKills; ++k) {
        QThread::msleep(800 + timing() % 1500);
        killServer();
        QThread::msleep(300 + timing() % 700);
        restartServer();
        ++restarts;
    }
    // The workstations go on working against the recovered server.
    QElapsedTimer after;
    after.start();
    auto everyoneWorks = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        for (int ok : okAfterLastRestart)
            if (ok < 3)
                return false;
        return true;
    };
    while (!everyoneWorks() && after.elapsed() < 60000)
        QThread::msleep(100);
    stop = true;
    for (auto& t : threads)
        t.join();

    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'\n').toStdString();
    for (int w = 0; w < kWorkers; ++w)
        EXPECT_GE(okAfterLastRestart[w], 3) << "workstation " << w << " did not work again after the server came back";
    EXPECT_GT(lostReports, 0) << "no workstation noticed a kill";
    const auto c = checker();
    int present = 0;
    for (int i = 0; i < workload.notes(); ++i) {
        const QString n = workload.number(i);
        EXPECT_EQ(workload.problems(*c, n, audited.count(n) > 0), QString()) << n.toStdString();
        present += c->scalar(QStringLiteral("select count(*) from xsdhz where VoucherNO='%1'").arg(n)).toInt();
    }
    std::printf("crash safety (server): %d kills survived, %d operations, %d lost-connection reports, %d notes checked "
                "(%d present, %zu audited)\n",
                kKills, operations, lostReports, workload.notes(), present, audited.size());
}

// The workstation killed in the middle of its saves: a child process (this test program, in the
// role below) saves and audits notes with many lines until it is killed; what it left is whole.
TEST_F(CrashSafety, WorkstationKilledMidSave)
{
    constexpr int kKills = 5;
    const NoteWorkload workload(12, QStringLiteral("P"));
    QStringList child = {QStringLiteral("--gtest_filter=CrashSafetyChild.SavesUntilKilled")};
    int kills = 0;
    std::mt19937 timing(7);
    for (int k = 0; k < kKills; ++k) {
        QProcess saver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SONGDA_CRASH_CHILD_DB"), company->name());
        env.insert(QStringLiteral("SONGDA_CRASH_CHILD_SEED"), QString::number(k));
        saver.setProcessEnvironment(env);
        saver.setProcessChannelMode(QProcess::MergedChannels);
        saver.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), child);
        ASSERT_TRUE(saver.waitForStarted(10000));
        // Killed once it has saved a while, at a moment of its own.
        QElapsedTimer t;
        t.start();
        while (!saver.readAll().contains("saving") && t.elapsed() < 30000)
            saver.waitForReadyRead(200);
        QThread::msleep(300 + timing() % 900);
        ASSERT_EQ(saver.state(), QProcess::Running) << "the saver stopped by itself: " << saver.readAll().toStdString();
        ::kill(pid_t(saver.processId()), SIGKILL);
        saver.waitForFinished(10000);
        ++kills;
    }
    const auto c = checker();
    int present = 0;
    for (int i = 0; i < workload.notes(); ++i) {
        const QString n = workload.number(i);
        // Audits the children reported cannot be known here; the note must be whole or absent.
        EXPECT_EQ(workload.problems(*c, n, false), QString()) << n.toStdString();
        present += c->scalar(QStringLiteral("select count(*) from xsdhz where VoucherNO='%1'").arg(n)).toInt();
    }
    EXPECT_GT(present, 0) << "the savers stored nothing before they were killed";
    // Audited notes are whole with their costs.
    const QString badAudits = c->scalar(QStringLiteral(
        "select count(*) from xsdhz h join xsd l on l.VoucherNO=h.VoucherNO join wz on wz.PartNumber=l.PartNumber"
        " where h.KeepingAccountDate is not null and (l.CostPrice<>wz.UnitPrice or l.CostAmount<>round(wz.UnitPrice*l.Quantity,8))"));
    EXPECT_EQ(badAudits, QStringLiteral("0"));
    std::printf("crash safety (workstation): %d kills survived, %d notes checked (%d present)\n", kills, workload.notes(), present);
}

// The child of the test above: works on the named database until it is killed.
TEST(CrashSafetyChild, SavesUntilKilled)
{
    const QString database = qEnvironmentVariable("SONGDA_CRASH_CHILD_DB");
    if (database.isEmpty())
        GTEST_SKIP() << "started by CrashSafety.WorkstationKilledMidSave";
    testenv::ScratchProgramFolder folder;
    testenv::UseLanguage(QStringLiteral("CHINESE_SIMPLIFIED"));
    db::ConnectParams params = testenv::ServerParams();
    params.database = database;
    folder.writeStockIni(params);
    Options() = ProcessOptions{};
    CurrentUser() = WorkloadUser();
    BusinessDate() = QDateTime(QDate(2026, 4, 2), QTime(9, 0, 0));
    TDM dm;
    ASSERT_TRUE(dm.ConnectDB());
    const NoteWorkload workload(12, QStringLiteral("P"));
    std::mt19937 random(unsigned(qEnvironmentVariableIntValue("SONGDA_CRASH_CHILD_SEED")) * 7919u + 1u);
    std::map<int, AXSCKD> held;
    std::printf("saving\n");
    std::fflush(stdout);
    for (int op = 0;; ++op)
        workload.step(dm, random, held, QStringLiteral("child-%1").arg(op));
}
