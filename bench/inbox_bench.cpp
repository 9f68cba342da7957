// Opening an inbox of 100,000 messages: the platform's list model reading its first screen (the
// page query, the rows turned into the list's texts, icons, check boxes and fonts) against the
// bare client reading the same rows with the same statement, in the same run. Also times the main
// window's unread counter on that table. Prints "inbox: ratio=R" (ours / bare; lower is better).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them); BENCH_INBOX_ROWS overrides the count.
#include "bench_support.h"
#include "core/data_module.h"
#include "core/db/connection.h"
#include "core/inbox.h"
#include "core/rec_user.h"
#include "messages_ui/message_list_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

const QString kDatabase = QStringLiteral("songda_bench_inbox");
constexpr int kRuns = 21;
constexpr int kScreenRows = 100;
constexpr int kUnread = 40;

// The page statement of the list, as the store writes it for operator 1 in arrival order.
const QString kPageSql = QStringLiteral(
    "select m.ID,m.`SenderID`,u.UserName,m.title,m.`datetime`,m.`read`,exists(select 1 from `attachments_inbox` a "
    "where a.ID=m.ID) from `inbox` m left join `user` u on u.ID=m.`SenderID` where m.OwnerID=1 order by m.ID "
    "limit 0,101");

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 rows = qEnvironmentVariableIsSet("BENCH_INBOX_ROWS") ? qEnvironmentVariableIntValue("BENCH_INBOX_ROWS")
                                                                      : 100000;
    const std::optional<db::ConnectParams> company = CreateBenchCompany("inbox", kDatabase, [rows](db::Connection& c) {
        c.exec(QStringLiteral("insert into `user` (ID,UserName) select seq,concat('operator ',seq) from seq_2_to_20"));
        // Operator 1's box: every sender, Chinese titles, one message in ten with a file, all read
        // but the last few; other operators' messages around it.
        c.exec(QStringLiteral("insert into inbox (OwnerID,SenderID,title,`datetime`,`read`,body) select 1,1+seq%20,"
                              "concat('送货单 ',seq,' 的货车晚到'),'2026-01-01'+interval seq minute,seq<=%1,"
                              "concat('body ',seq) from seq_1_to_%2")
                   .arg(rows - kUnread)
                   .arg(rows));
        c.exec(QStringLiteral("insert into inbox (OwnerID,SenderID,title,`datetime`,`read`,body) select 2+seq%18,1,"
                              "concat('other ',seq),now(),0,'' from seq_1_to_20000"));
        c.exec(QStringLiteral("insert into attachments_inbox (AttID,ID,FileName,FileBody) select uuid(),ID,'photo.jpg','x' "
                              "from inbox where OwnerID=1 and ID%10=0"));
        c.exec(QStringLiteral("analyze table inbox, attachments_inbox"));
    });
    if (!company)
        return 1;
    QTemporaryDir folder;
    TDM dm;
    if (!ConnectBenchDataModule(dm, *company, folder, "inbox"))
        return 1;
    CurrentUser().ID = 1;
    db::Connection bare;
    bare.open(*company);

    MessageListModel model(dm, MessageBox::Inbox);
    double oursMedian = 0, bareMedian = 0;
    const bool ok = RunAlternating(
        kRuns,
        [&]() -> double {
            QElapsedTimer t;
            t.start();
            QString error;
            if (!model.load(1, MessageSort::Arrival, false, &error) || model.rowCount() != kScreenRows) {
                std::fprintf(stderr, "inbox: the list holds %d rows: %s\n", model.rowCount(), qPrintable(error));
                return -1;
            }
            // What the view asks for to paint the screen.
            qint64 cells = 0;
            for (int r = 0; r < model.rowCount(); ++r)
                for (int c = 0; c < model.columnCount(); ++c)
                    for (int role : {Qt::DisplayRole, Qt::DecorationRole, Qt::CheckStateRole, Qt::FontRole})
                        cells += model.data(model.index(r, c), role).isValid();
            return cells > 0 ? MsSince(t) : -1;
        },
        [&]() -> double {
            QElapsedTimer t;
            t.start();
            qint64 cells = 0;
            try {
                db::ResultSet rs = bare.query(kPageSql);
                while (rs.next())
                    for (int i = 0; i < rs.fieldCount(); ++i)
                        cells += rs.text(i).size();
            } catch (const db::DbError& e) {
                std::fprintf(stderr, "inbox: bare query failed: %s\n", qPrintable(e.message()));
                return -1;
            }
            return cells > 0 ? MsSince(t) : -1;
        },
        &oursMedian, &bareMedian);
    if (!ok)
        return 1;

    std::vector<double> counterMs;
    qint64 unread = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        if (!CountUnreadMessages(dm, 1, &unread)) {
            std::fprintf(stderr, "inbox: the counter failed\n");
            return 1;
        }
        counterMs.push_back(MsSince(t));
    }
    if (unread != kUnread) {
        std::fprintf(stderr, "inbox: counted %lld unread, expected %d\n", static_cast<long long>(unread), kUnread);
        return 1;
    }
    std::printf("median of %d runs: first screen of %lld messages: list %.3f ms, bare statement %.3f ms\n", kRuns,
                static_cast<long long>(rows), oursMedian, bareMedian);
    std::printf("inbox: unread counter (%lld unread of %lld) %.3f ms\n", static_cast<long long>(unread),
                static_cast<long long>(rows), MedianOf(counterMs));
    std::printf("inbox: ratio=%.2f\n", oursMedian / bareMedian);
    return 0;
}
