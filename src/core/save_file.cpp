#include "core/save_file.h"

#include <QSaveFile>

bool CommitSaveFile(QSaveFile& file)
{
    // A write cut short keeps the rest in the buffer and gives no reason; writing the rest once
    // more either finishes it or fails with the system's reason. Without commit() the file stays
    // uncommitted, and QSaveFile removes its temporary file when it goes.
    return (file.flush() || file.flush()) && file.commit();
}

bool WriteAll(QIODevice& device, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = device.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            return false;
        done += qsizetype(written);
    }
    return true;
}

bool SaveWhole(QSaveFile& file, QByteArrayView bytes)
{
    return WriteAll(file, bytes) && CommitSaveFile(file);
}
