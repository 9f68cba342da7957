#pragma once
// Operator passwords at rest: a salted PBKDF2-HMAC-SHA256 hash in a self-describing text,
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>". Every place that checks or sets a
// password (login, the password dialog, the administrator's change) goes through this pair:
// CheckPassword to verify a typed password against the stored text, MakeStoredPassword to turn
// a new password into the text to store.
#include <QString>

// Iterations of new hashes. Stored hashes with fewer are rewritten at the next successful login.
inline constexpr int kPasswordIterations = 600000;
// Stored hashes claiming more iterations than this are refused (a tampered row must not make a
// login run for minutes).
inline constexpr int kPasswordMaxIterations = 10000000;

// What a stored password text is.
enum class StoredPasswordKind {
    Empty,      // no password: only an empty typed password matches
    Hash,       // a well-formed hash of this program
    PlainText,  // an old row still holding the password itself
    Malformed,  // looks like a hash but cannot be read; nothing matches
};
StoredPasswordKind KindOfStoredPassword(const QString& stored);

// The text to store for a new password: empty for an empty password, else a fresh hash.
QString MakeStoredPassword(const QString& password);
// A fresh salted hash of `password` (also of an empty one) with `iterations` rounds.
QString HashPassword(const QString& password, int iterations = kPasswordIterations);

// Whether `password` is the one `stored` stands for. The comparison is exact (letter case
// counts) and takes the same time wherever the texts differ. When it matches and the stored
// text should be replaced by MakeStoredPassword(password) (plain text, or a hash with fewer
// iterations than new hashes get), *needsRehash is set.
bool CheckPassword(const QString& password, const QString& stored, bool* needsRehash = nullptr);
