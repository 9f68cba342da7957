#pragma once
// The random workload of several workstations on a few notes (new, edit of a fresh or of an old
// copy, audit, delete), and the check that each note is whole or absent afterwards: shared by the
// concurrency test and the crash tests.
#include "core/data_module.h"
#include "core/rec_user.h"
#include "vouchers/voucher_storage.h"

#include <QString>

#include <map>
#include <random>
#include <set>

// A note whose header totals are the sums of its lines; `token` marks header and lines of one
// save, and Reserved0 holds the number of lines, so a half-written note shows.
AXSCKD MakeWorkloadNote(const QString& number, int lineCount, double quantityBase, const QString& token);

// Replaces the lines of a loaded note, keeping what identifies the stored version.
void ReplaceWorkloadLines(AXSCKD& note, int lineCount, double quantityBase, const QString& token);

// An operator with the rights to write, manage and audit notes.
RecUSER WorkloadUser();

// The customer and the three items the notes use.
void InsertWorkloadMasterData(db::Connection& connection);

class NoteWorkload {
public:
    explicit NoteWorkload(int notes, const QString& prefix = QStringLiteral("R")) : m_notes(notes), m_prefix(prefix) {}

    struct Outcome {
        const char* operation = "";
        bool ok = false;
        QString error;
        QString note;
    };

    int notes() const { return m_notes; }
    QString number(int i) const;
    // One random operation of one workstation; `held` keeps the copies it loaded earlier.
    Outcome step(TDM& dm, std::mt19937& random, std::map<int, AXSCKD>& held, const QString& token) const;
    // The refusals concurrent work may legitimately produce.
    std::set<QString> expectedRefusals() const;
    // Empty when the note is whole (header and all lines of one save, totals the sums of the
    // lines) or absent with no line left; else what is wrong. An audited note must be present,
    // audited, with its costs set.
    QString problems(db::Connection& connection, const QString& number, bool audited) const;

private:
    int m_notes;
    QString m_prefix;
};
