#include "core/db/script_runner.h"

#include <gtest/gtest.h>

using db::ScriptSplitter;

namespace {

QList<QByteArray> split(QByteArrayView script, const QByteArray& charset = "utf8mb4")
{
    return ScriptSplitter::split(script, charset);
}

// Feeds the script in pieces of `piece` bytes, as a file read in chunks would.
QList<QByteArray> splitInPieces(QByteArrayView script, qsizetype piece, const QByteArray& charset = "utf8mb4")
{
    ScriptSplitter s;
    s.setCharset(charset);
    QList<QByteArray> out;
    QByteArray statement;
    for (qsizetype at = 0; at < script.size(); at += piece) {
        s.feed(script.sliced(at, std::min(piece, script.size() - at)));
        while (s.next(&statement))
            out.append(statement);
    }
    s.finish();
    while (s.next(&statement))
        out.append(statement);
    return out;
}

}  // namespace

TEST(ScriptSplitter, TrickyScripts)
{
    struct Case {
        const char* name;
        QByteArray script;
        QList<QByteArray> expected;
    } cases[] = {
        {"plain", "select 1; select 2;\n\n", {"select 1", "select 2"}},
        {"no final delimiter", "select 1;select 2", {"select 1", "select 2"}},
        {"semicolon in quotes", "insert into t values ('a;b', \"c;d\");", {"insert into t values ('a;b', \"c;d\")"}},
        {"escaped and doubled quotes", "select 'it''s;', 'x\\';y', \"q\"\";\";select 3",
         {"select 'it''s;', 'x\\';y', \"q\"\";\"", "select 3"}},
        {"backquoted name", "create table `a;b``c` (x int);", {"create table `a;b``c` (x int)"}},
        {"line comments", "-- first; comment\nselect 1; # hash; comment\nselect 2 -- tail;\n;",
         {"select 1", "select 2"}},
        {"double dash without blank is an operator", "select 1--1;", {"select 1--1"}},
        {"block comment", "/* a; b */ select /* ; */ 1;", {"select   1"}},
        {"executable comment kept", "/*!40101 SET NAMES utf8mb4 */;\n/*M!100000 select 1 */;",
         {"/*!40101 SET NAMES utf8mb4 */", "/*M!100000 select 1 */"}},
        {"only comments", "-- nothing\n/* at all */\n", {}},
        {"delimiter", "DELIMITER ;;\ncreate trigger t before insert on x for each row begin set @a=1; set @b=2; end ;;\n"
                      "delimiter ;\nselect 1;",
         {"create trigger t before insert on x for each row begin set @a=1; set @b=2; end", "select 1"}},
        {"delimiter word inside a statement", "select delimiter from t;", {"select delimiter from t"}},
        {"quote at the very end", "select 'unterminated;", {"select 'unterminated;"}},
        {"chinese text", "insert into t values ('中文;测试');", {"insert into t values ('中文;测试')"}},
        // The first piece of 21 bytes ends inside the new, five-byte delimiter.
        {"delimiter longer than four bytes", "delimiter ;;;;;\nx;;;;;y;;;;;", {"x", "y"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split(c.script), c.expected) << c.name;
        for (qsizetype piece : {1, 2, 3, 7, 21, 64})
            EXPECT_EQ(splitInPieces(c.script, piece), c.expected) << c.name << " in pieces of " << piece;
    }
}

TEST(ScriptSplitter, MultiByteCharacterSetsHideNoQuotes)
{
    // "\xD5\x5C" and "\x81\x27"-like pairs: GBK characters whose second byte is a backslash.
    const QByteArray gbk = "insert into t values ('\xD5\x5C');select 2;";
    EXPECT_EQ(split(gbk, "gbk"), (QList<QByteArray>{"insert into t values ('\xD5\x5C')", "select 2"}));
    // Read as UTF-8 the backslash would escape the closing quote and swallow the rest.
    EXPECT_EQ(split(gbk, "utf8mb4").size(), 1);

    // GB18030 four-byte sequences skip all four bytes.
    const QByteArray gb18030 = "select '\x81\x30\x81\x30';select 2;";
    EXPECT_EQ(split(gb18030, "gb18030"), (QList<QByteArray>{"select '\x81\x30\x81\x30'", "select 2"}));
}

// Inputs the fuzzer found: a script read in pieces must split as the whole script does.
TEST(ScriptSplitter, FuzzFoundScriptsSplitTheSameInPieces)
{
    struct Case {
        const char* charset;
        qsizetype piece;
        QByteArray script;
    } cases[] = {
        // A DELIMITER longer than the look-ahead of the chunk it was read in.
        {"big5", 21, QByteArray("delimiter '\xb2\xe2\xca\xd4\n&'\xb2\xe2\xca\xd4")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitInPieces(c.script, c.piece, c.charset), split(c.script, c.charset)) << c.script.toStdString();
}
