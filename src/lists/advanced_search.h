#pragma once
// The advanced search of every list without its dialog: the operator's choices (condition page
// with two rows, or the fuzzy page) and the list's columns turned into where- and having-
// conditions. Values reach the statement only as literals of the statement API, so nothing typed
// can change the statement's structure; a number column compared with a text that is no number
// gives a message for the dialog instead of a condition.
#include "core/keyword_search.h"
#include "lists/list_query.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace db {
class Connection;
}

// The operators by their position in the dialog's list (the captions come from the language).
enum class SearchOperator { Equal, NotEqual, Greater, Less, IsEmpty, IsNull, Contains, OneOf, Between };
constexpr int kSearchOperatorCount = 9;

// The message key shown when a number column is compared with a text that is no number; its
// text takes the value typed as "%s".
inline const QString kSearchValueNotNumberKey = QStringLiteral("SearchValueNotNumber");

struct SearchRequest {
    enum Page { ConditionPage = 0, FuzzyPage = 1 };
    struct Row {
        int field = -1;    // position in the field list (SearchFieldColumns), -1 none
        int op = 0;        // SearchOperator position
        QString value;     // as typed
        // The texts shown in the boxes, for the description of the search.
        QString fieldText, operatorText;
    };
    int page = ConditionPage;
    Row rows[2];
    bool orConnector = false;  // "and" unless the or button is checked
    QString connectorText;     // the checked button's caption
    bool caseSensitive = false;
    QString fuzzyText;
    bool searchHidden = false;  // hidden grid columns are listed and searched too
};

struct SearchOutcome {
    TConditions conditions;
    // How the where- and having-part relate, for ListQuery::setSearch.
    SearchParts parts = SearchParts::BothHold;
    // Not empty when the search cannot be made: the message key and the value to show with it.
    QString errorKey;
    QString errorValue;
    bool ok() const { return errorKey.isEmpty(); }
};

// The grid columns listed in the dialog's field lists, by grid index: the visible ones in grid
// order, or every column when hidden ones are included.
QList<int> SearchFieldColumns(const QList<SearchColumn>& columns, bool includeHidden);

// The dialog's OK: SearchDo "CONDITION" from the condition page, "FULLTEXT" from the fuzzy page.
// `connection` escapes text literals for its character set; without one the plain escaping is used.
SearchOutcome MakeConditions(const SearchRequest& request, const QList<SearchColumn>& columns,
                             const TFieldsEx& fieldsEx, const db::Connection* connection);

// The list's keyword box: the keyword search over the visible columns; its where- and having-part
// are alternatives.
SearchOutcome MakeKeywordSearch(const QList<SearchColumn>& columns, const QString& text, const TFieldsEx& fieldsEx);

// A list whose statement joins tables names, per result column, what stands for it in a condition
// ({"Memo", "wz.Memo"}); the columns so named (compared without regard to case) get it as their
// qualified name. Conditions are then built with it, so a value typed by the operator or a longer
// column name containing the short one is never touched.
void QualifyColumns(QList<SearchColumn>& columns, const QList<std::pair<QString, QString>>& qualifiedNames);
