// Opening the classification tree of 10,000 item classes: the root and its first level read and
// shown as the tree shows them (each child knowing whether it has children), against the bare
// client reading the whole class table (code and name of every row) on the same connection, in
// the same run. Prints "tree_open: ratio=R" (lower is better; at most 2 is the goal).
//   SONGDA_DB_HOST/PORT/PASSWORD (scripts/bench sets them).
#include "bench_support.h"
#include "core/db/connection.h"
#include "lists/class_tree.h"
#include "list_bench_data.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int kRuns = 30;
constexpr int kClasses = 10000;

// 50 top classes with 10 subclasses each, and 9,450 classes on the third level below them.
void fillClasses(db::Connection& c)
{
    c.exec(QStringLiteral("insert into fl select concat(lpad(seq, 2, '0'), '00000000'), concat('类别', seq) from seq_1_to_50"));
    c.exec(QStringLiteral("insert into fl select concat(left(ClassificationCode, 2), lpad(seq, 2, '0'), '000000'),"
                          " concat(ClassificationName, '-', seq) from fl, seq_1_to_10 where ClassificationCode like '__00000000'"
                          " and ClassificationCode <> '0000000000'"));
    c.exec(QStringLiteral("insert into fl select concat(left(ClassificationCode, 4), lpad(seq, 2, '0'), '0000'),"
                          " concat(ClassificationName, '-', seq) from fl, seq_1_to_19 where ClassificationCode like '____000000'"
                          " and ClassificationCode not like '__00000000'"));
    c.exec(QStringLiteral("delete from fl where ClassificationCode like '______0000' and ClassificationCode not like '____000000'"
                          " order by ClassificationCode desc limit 50"));
    c.exec(QStringLiteral("analyze table fl"));
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const auto params = CreateBenchCompany("tree_open", QStringLiteral("songda_bench_tree"), fillClasses);
    if (!params)
        return 1;
    db::Connection c;
    try {
        c.open(*params);
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "tree_open: cannot connect: %s\n", qPrintable(e.message()));
        return 1;
    }
    const qint64 classes = c.scalar(QStringLiteral("select count(*) from fl where ClassificationCode <> '0000000000'")).toLongLong();
    if (classes != kClasses) {
        std::fprintf(stderr, "tree_open: %lld classes, expected %d\n", static_cast<long long>(classes), kClasses);
        return 1;
    }

    // The tree: its root node and the first level below it, in display order.
    auto openTree = [&]() -> double {
        QElapsedTimer t;
        t.start();
        ClassTree tree(c, ClassListKind::Items);
        ClassNode root;
        QList<ClassNode> firstLevel;
        QString error;
        if (!tree.root(&root, &error) || !tree.children(root.code, &firstLevel, &error)) {
            std::fprintf(stderr, "tree_open: %s\n", qPrintable(error));
            return -1;
        }
        const double ms = MsSince(t);
        if (firstLevel.size() != 50 || !firstLevel.first().hasChildren) {
            std::fprintf(stderr, "tree_open: the first level holds %d classes, expected 50\n", int(firstLevel.size()));
            return -1;
        }
        return ms;
    };
    // The bare client: every row of the class table, code and name read as text.
    auto readBare = [&]() -> double {
        QElapsedTimer t;
        t.start();
        qint64 rows = 0, cells = 0;
        try {
            db::ResultSet rs = c.query(QStringLiteral("select ClassificationCode, ClassificationName from fl"));
            while (rs.next()) {
                cells += rs.text(0).size() + rs.text(1).size();
                ++rows;
            }
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "tree_open: bare read failed: %s\n", qPrintable(e.message()));
            return -1;
        }
        return rows > kClasses && cells > 0 ? MsSince(t) : -1;
    };

    double ours = 0, bare = 0;
    if (!RunAlternating(kRuns, openTree, readBare, &ours, &bare))
        return 1;
    std::printf("median of %d runs over %d classes: tree with its first level %.3f ms, bare class table %.3f ms\n", kRuns,
                kClasses, ours, bare);
    std::printf("tree_open: ratio=%.2f\n", ours / bare);
    return 0;
}
