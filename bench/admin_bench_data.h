#pragma once
// The database of the restore and upgrade benchmarks: the creation script's tables with
// 1,000,000 delivery-note lines in 100,000 notes, the same rows the dump benchmark uses.
#include "core/db/connection.h"

#include <QString>

// Fills the connection's current (empty) database: the schema from `schemaFile`, then the notes.
void FillNoteDatabase(db::Connection& c, const QString& schemaFile, qint64 lines);
// The creation script next to the bench build.
QString BenchSchemaFile();
