// How the placeholders of websrv.ini become markers of a prepared statement.
#include "dserver/named_queries.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* sql;
    const char* vars;
    const char* prepared;
    const char* markers;  // name + "b" for a bare marker, "q" for one in quotes, comma-separated
};

std::string markers(const dserver::NamedQuery& q)
{
    std::string out;
    for (const auto& m : q.markers)
        out += (out.empty() ? "" : ",") + m.name.toStdString() + (m.bare ? "b" : "q");
    return out;
}

}  // namespace

TEST(NamedQueries, PlaceholdersBecomeMarkers)
{
    const Case cases[] = {
        {"select * from wz where PartNumber=\"[code]\"", "code", "select * from wz where PartNumber=?", "codeq"},
        {"select * from wz where PartNumber='[CODE]'", "Code", "select * from wz where PartNumber=?", "codeq"},
        {"select * from t limit [n]", "n", "select * from t limit ?", "nb"},
        {"select * from wz where Name like \"%[name]%\"", "name", "select * from wz where Name like concat(\"%\",?,\"%\")", "nameq"},
        {"select \"[a]-[b]\"", " a , b ", "select concat(?,\"-\",?)", "aq,bq"},
        {"select \"[a]\",[a]", "a", "select ?,?", "aq,ab"},
        // Not listed, in a comment, in a back-quoted name, after an escaped quote: left alone.
        {"select \"[x]\" as x", "", "select \"[x]\" as x", ""},
        {"select 1 -- [a]\n, [a]", "a", "select 1 -- [a]\n, ?", "ab"},
        {"select 1 /* [a] */ # [a]\n", "a", "select 1 /* [a] */ # [a]\n", ""},
        {"select `[a]` from t", "a", "select `[a]` from t", ""},
        {"select \"it\\\"s [a]\"", "a", "select concat(\"it\\\"s \",?)", "aq"},
        {"select 'don''t [a]'", "a", "select concat('don''t ',?)", "aq"},
    };
    for (const Case& c : cases) {
        const dserver::NamedQuery q = dserver::CompileNamedQuery(QString::fromUtf8(c.sql), QString::fromUtf8(c.vars).split(u','));
        EXPECT_EQ(q.prepared.toStdString(), c.prepared) << c.sql;
        EXPECT_EQ(markers(q), c.markers) << c.sql;
    }
}
