#pragma once
// Finishing files written through QSaveFile. QSaveFile keeps the last piece written (up to 16 KB)
// in its buffer, and commit() in Qt 6.4 ignores a failure to write that piece out: a full disk or
// a file-size limit left a short file renamed over the target while write() and commit() both
// reported success. Every QSaveFile of the program is finished here instead of by commit().
#include <QByteArrayView>

class QIODevice;
class QSaveFile;

// Writes out what `file` still buffers and renames it over its target only when all of it reached
// the disk; false when it did not or the rename failed. The target is then left as it was,
// file.errorString() says why, and the temporary file goes with the QSaveFile object.
bool CommitSaveFile(QSaveFile& file);

// Writes all of `bytes` to `device`. A write the disk cuts short (full, or a file-size limit)
// returns less without a reason; the rest is written again, which goes on or fails with the
// system's reason (device.errorString()). False on failure.
bool WriteAll(QIODevice& device, QByteArrayView bytes);

// Writes all of `bytes` to the freshly opened `file` and commits it: CommitSaveFile after WriteAll.
bool SaveWhole(QSaveFile& file, QByteArrayView bytes);
