#pragma once
// Structure checks at the start for databases made before an index changed: an index is brought
// to the columns the program's statements need, once (later starts only read information_schema).
#include <QString>
#include <QStringList>

namespace db {

class Connection;

// Makes `index` of `table` cover exactly `columns` in that order (dropping an index of that name
// with other columns first). True when it already did or now does; false with the reason logged
// and in *error (the statements still work without it, only slower).
bool EnsureIndex(Connection& connection, const QString& table, const QString& index, const QStringList& columns,
                 QString* error = nullptr);

}  // namespace db
