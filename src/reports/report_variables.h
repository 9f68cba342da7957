// The values a report prints: data sources of rows and fields, named variables supplied by the
// window that prints, and the "[...]" expressions of text objects that refer to them.
//
// Expressions: "[Name]" is a named variable, a field of the band's own data source or one of the
// built-ins Page#, TotalPages#, Line#, Date and Time; "[DataSet.Field]" (also written
// [DataSet."Field"]) is a field of the named data source at its current row. Names compare
// case-insensitively. An expression that nothing resolves stays in the text as written, brackets
// included, so a misspelt name shows in the preview instead of silently printing nothing; a
// variable that is known but empty prints nothing. A "[" without a closing "]" is plain text.
#pragma once

#include "reports/report_template.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace reports {

// A source of rows: the lines of a note, its items repeated per unit, ...
class ReportData {
public:
    virtual ~ReportData() = default;
    virtual QString name() const = 0;
    virtual int rowCount() const = 0;
    virtual bool hasField(const QString& name) const = 0;        // case-insensitive
    virtual QVariant field(int row, const QString& name) const = 0;
};

// Rows held in memory, fields by column name.
class TableReportData : public ReportData {
public:
    TableReportData(QString name, QStringList columns);
    void addRow(QList<QVariant> values);
    // Other names of the columns (in column order), e.g. their titles in a grid: a field is
    // found by its name first, then by its alias.
    void setAliases(QStringList aliases) { m_aliases = std::move(aliases); }
    QString name() const override { return m_name; }
    int rowCount() const override { return int(m_rows.size()); }
    bool hasField(const QString& name) const override { return column(name) >= 0; }
    QVariant field(int row, const QString& name) const override;

private:
    int column(const QString& name) const;
    QString m_name;
    QStringList m_columns;
    QStringList m_aliases;
    QList<QList<QVariant>> m_rows;
};

// Where an expression is evaluated: the data source of the band being printed and its row.
struct VariableContext {
    QString dataSet;
    int row = -1;
    int page = 0; // 1-based
};

// Named variables of the printing window: a value, or nothing when the name is unknown to it.
// The name comes as the template writes it (the lookup compares case-insensitively); for
// "[DataSet.Name]" where DataSet is a data source without a field Name, the lookup gets "Name"
// with that data source's current row in the context; where DataSet is no data source at all, it
// gets the whole "DataSet.Name". A QImage or QByteArray value, or a file name, feeds a picture.
using VariableLookup = std::function<std::optional<QVariant>(const QString& name, const VariableContext& context)>;

// The simple form: every name known, values as text (an empty text prints nothing).
VariableLookup textVariables(std::function<QString(const QString& name)> lookup);

// A "[...]" expression split into its parts: "DataSet.Field" or a plain name.
struct Expression {
    QString dataSet; // empty for a plain name
    QString name;
};
Expression parseExpression(const QString& inner);

QString formatValue(const QVariant& value, const ValueFormat& format);

// The text with every resolvable "[...]" replaced by its formatted value.
QString expandText(const QString& text, const ValueFormat& format,
                   const std::function<std::optional<QVariant>(const Expression&)>& resolve);

// True when the text holds an expression of the given name (TotalPages#, ...).
bool mentions(const QString& text, const QString& name);

} // namespace reports
