#pragma once
// A company database holding a few items, suppliers, customers and notes whose rows every list
// statement test can name, and the lists built on them.
#include "core/keyword_search.h"
#include "support/test_env.h"

#include <QList>
#include <QString>
#include <QStringList>

class ListDatabaseTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override;

    // The columns of a list statement as its grid would have them: result field names and kinds.
    QList<SearchColumn> columnsOf(const QString& sql);
    // The first column of every row the statement returns, in the order returned. Fails the test
    // (and returns {"<error>"}) when the statement does not run.
    QStringList firstColumn(const QString& sql);

    // The item list: 6 items in three units, one NULL memo, one blank memo, one NULL selling price.
    static const QString kItems;
    // The same with a filter in the base statement.
    static const QString kFilteredItems;
    // Items joined with their supplier: Memo is in both tables.
    static const QString kItemsWithSupplier;
    // Notes joined with their customer: Memo is in both tables, InvoiceMemo only in the notes.
    static const QString kNotesWithCustomer;
    // The notes list: four notes, one without sale date.
    static const QString kNotes;
    // Quantities summed per item over the note lines; TotalQty is aggregated.
    static const QString kSummary;
    static const QString kSummaryGroup;
    static TFieldsEx summaryFieldsEx() { return {{QStringLiteral("TotalQty"), QStringLiteral("sum(xsd.Quantity)")}}; }
};
