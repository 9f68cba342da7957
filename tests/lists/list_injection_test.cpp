// Whatever the operator types into the keyword box or either row of the advanced search reaches
// the statement only as a literal: the statement keeps its structure, runs, and finds the row
// that holds exactly that text.
#include "core/db/sql.h"
#include "lists/advanced_search.h"
#include "lists/list_query.h"
#include "list_fixture.h"

namespace {

std::string S(const QString& text)
{
    return text.toStdString();
}

// The statement with every quoted literal replaced by "?": what the server parses as structure.
QString Skeleton(const QString& sql)
{
    QString out;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c != u'"' && c != u'\'') {
            out += c;
            continue;
        }
        for (++i; i < sql.size() && sql[i] != c; ++i)
            if (sql[i] == u'\\')
                ++i;
        out += u'?';
    }
    return out;
}

// The texts of the data module's injection tests, each also as an item name with a tail that
// would drop the table if it ever left its literal.
QStringList Corpus()
{
    const QStringList codes = {
        QStringLiteral("a'b"), QStringLiteral("c\"d"), QStringLiteral("e\\f"), QStringLiteral("\\'"),
        QString::fromLatin1("\xbf'"), QString::fromLatin1("\xbf\\'"), QStringLiteral("x' --"), QStringLiteral("/*y"),
        QStringLiteral("#z"), QStringLiteral("%_"), QStringLiteral("n") + QChar(0) + QStringLiteral("m"), QStringLiteral("中'文"),
    };
    QStringList corpus = codes;
    for (const QString& code : codes)
        corpus.append(QStringLiteral("名称 ") + code + QStringLiteral(" \"); drop table wz; --"));
    return corpus;
}

}  // namespace

TEST_F(ListDatabaseTest, TypedTextNeverChangesTheStatement)
{
    db::Connection& c = dm.dmglobal;
    const QStringList corpus = Corpus();
    for (int i = 0; i < corpus.size(); ++i)
        c.exec(QStringLiteral("insert into wz (PartNumber, Name, Memo) values (%1, %2, %2)")
                   .arg(db::sql::text(c, QStringLiteral("Q%1").arg(i)), db::sql::text(c, corpus[i])));
    const qint64 items = c.scalar(QStringLiteral("select count(*) from wz")).toLongLong();

    const QList<SearchColumn> columns = columnsOf(kItems);  // 1 Name, 3 UnitPrice, 5 Memo
    const auto statementOf = [&](const SearchOutcome& outcome) {
        ListQuery query;
        query.setBaseStatement(kItems);
        query.setSearch(outcome.conditions, outcome.parts);
        return query.statement();
    };
    const auto keywordOf = [&](const QString& text) { return statementOf(MakeKeywordSearch(columns, text, {})); };
    const auto advancedOf = [&](const QString& text, int op, bool orConnector, bool caseSensitive) {
        SearchRequest request;
        request.rows[0] = SearchRequest::Row{1, op, text, {}, {}};
        request.rows[1] = SearchRequest::Row{5, op, text, {}, {}};
        request.orConnector = orConnector;
        request.caseSensitive = caseSensitive;
        return MakeConditions(request, columns, {}, &c);
    };

    for (int i = 0; i < corpus.size(); ++i) {
        const QString& text = corpus[i];
        const QString part = QStringLiteral("Q%1").arg(i);
        SCOPED_TRACE(S(text));

        // The keyword box: like patterns, where "%" and "_" stay wildcards.
        const QString keyword = keywordOf(text);
        EXPECT_EQ(S(Skeleton(keyword)), S(Skeleton(keywordOf(QStringLiteral("plain")))));
        // Each text finds its own row, a typed backslash included (like would take it as escape).
        EXPECT_TRUE(firstColumn(keyword).contains(part)) << S(keyword);

        // Both rows of the advanced search, with every operator and both connectors.
        for (int op = 0; op < kSearchOperatorCount; ++op) {
            for (bool orConnector : {false, true}) {
                for (bool caseSensitive : {false, true}) {
                    SCOPED_TRACE("operator " + std::to_string(op) + (orConnector ? " or" : " and")
                                 + (caseSensitive ? " binary" : ""));
                    const SearchOutcome outcome = advancedOf(text, op, orConnector, caseSensitive);
                    ASSERT_TRUE(outcome.ok());
                    const QString sql = statementOf(outcome);
                    EXPECT_EQ(S(Skeleton(sql)), S(Skeleton(statementOf(advancedOf(QStringLiteral("plain"), op, orConnector,
                                                                                   caseSensitive)))));
                    const QStringList rows = firstColumn(sql);
                    const auto found = SearchOperator(op);
                    const bool oneValue = !text.contains(u',');
                    if (found == SearchOperator::Equal || found == SearchOperator::Contains
                        || (found == SearchOperator::OneOf && oneValue) || (found == SearchOperator::Between && oneValue)) {
                        EXPECT_TRUE(rows.contains(part)) << S(sql);
                    }
                    if (found == SearchOperator::Equal && !orConnector) {
                        EXPECT_EQ(rows, QStringList{part}) << S(sql);
                    }
                }
            }
        }

        // A number column offered such a text: a message for the dialog, no statement.
        SearchRequest request;
        request.rows[0] = SearchRequest::Row{3, int(SearchOperator::Equal), text, QStringLiteral("UnitPrice"), {}};
        const SearchOutcome number = MakeConditions(request, columns, {}, &c);
        if (!number.ok()) {
            EXPECT_EQ(S(number.errorKey), S(kSearchValueNotNumberKey));
            EXPECT_EQ(S(number.errorValue), S(text.trimmed()));
            EXPECT_TRUE(number.conditions.WCondition.isEmpty() && number.conditions.HCondition.isEmpty());
        } else {
            EXPECT_EQ(S(Skeleton(number.conditions.WCondition)), "`UnitPrice`=" + S(number.conditions.WCondition.mid(12)));
        }
    }
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from wz")).toLongLong(), items);
}
