#pragma once
// The one-column dictionaries (units, tax rates, ways of dispatch, ways of sale, currencies and
// invoice types): the statement of their list, the statements through which the list writes a
// row, and adding or changing one value with the duplicate refused in the operator's words.
#include "core/data_module.h"
#include "lists/list_query.h"
#include "lists/list_writer.h"

#include <QString>

#include <memory>
#include <optional>

namespace db {
class Connection;
}

enum class DictionaryKind { Unit, TaxRate, WayOfDispatch, WayOfSale, Currency, InvoiceType };

struct DictionaryListParams {
    QString table;    // dw, taxrate, fyfs, xsfs, currency, invoicetype
    QString column;   // Unit, TaxRate, WayOfDispatch, WayOfSale, Currency, invoicetype
    bool numeric = false;  // tax rates: numbers only, stored as fractions
    // The data-module cache that holds the values (none for invoice types).
    std::optional<Dictionary> cache;
};
const DictionaryListParams& DictionaryListOf(DictionaryKind kind);

// "select <column> from <table>", keyed by the value itself (the table's key).
ListStatement DictionaryListStatement(DictionaryKind kind);
std::unique_ptr<ListRowStatements> DictionaryRowStatements(DictionaryKind kind);

// The value as it is written: trimmed; a tax rate as a number with a point ("0,13" is no number)
// that is a fraction (0 ≤ rate < 1: 0.13 for 13 %). False when a tax rate is no such number or
// the value is empty.
bool NormaliseDictionaryValue(DictionaryKind kind, const QString& typed, QString* value);

// Adds `value` (oldValue empty) or changes `oldValue` into it, in one transaction. False with the
// operator's text in *error: an empty or non-numeric value, a value the dictionary already holds
// (DictValueExists), the old value gone meanwhile, or a database error (also logged).
bool WriteDictionaryValue(db::Connection& connection, DictionaryKind kind, const QString& oldValue,
                          const QString& typed, QString* error = nullptr);
