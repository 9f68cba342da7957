#pragma once
// The keyword search of every list: one typed text turned into conditions over the list's
// visible columns.
#include "core/db/result_set.h"

#include <QList>
#include <QString>

// A grid field name and the SQL expression that stands for it in conditions (a computed column
// of a grouped query, which has to be compared in the having part).
struct TFieldEx {
    QString FieldNameEx;
    QString FieldValueEx;
};
using TFieldsEx = QList<TFieldEx>;

// The result of a search builder.
struct TConditions {
    QString SearchDo;    // "FULLTEXT", "CANCEL", "ALL" or a search expression
    QString WCondition;  // condition for the where part
    QString HCondition;  // condition for the having part
    QString Desc;        // readable description of the search
};

// A column of the list being searched, in grid order. Blob, memo and columns of unknown type are
// described as FieldKind::Blob.
struct SearchColumn {
    SearchColumn() = default;
    SearchColumn(QString name, db::FieldKind fieldKind = db::FieldKind::Text, bool shown = true, QString qualified = QString())
        : fieldName(std::move(name)), kind(fieldKind), visible(shown), qualifiedName(std::move(qualified)) {}

    QString fieldName;
    db::FieldKind kind = db::FieldKind::Text;
    bool visible = true;
    // What stands for the column in a condition when the list's statement joins tables and the
    // bare name would be ambiguous or an alias ("wz.Memo"); empty: the field name.
    QString qualifiedName;
    // Masked by the operator's rights: no search of any kind reads it.
    bool masked = false;
};

// SearchDo "FULLTEXT"; for a text that is not blank: Desc = the text, and for every visible
// searchable column "(name=number) or " when the column is numeric and the text is a number, else
// "(name like "%text%") or ", collected in WCondition, or in HCondition with the expression from
// `fieldsEx` for the fields listed there; each non-empty part enclosed in parentheses.
TConditions BuildKeywordSearch(const QList<SearchColumn>& columns, const QString& text,
                               const TFieldsEx& fieldsEx = TFieldsEx());
