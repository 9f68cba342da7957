#pragma once
// What every fuzz target shares: a Qt core application (the readers use QFile, QTextCodec-free
// decoders and the locale), a scratch folder in memory for readers that take a path, and a way to
// cut one input into pieces.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include "core/app_paths.h"
#include "language/language.h"

#include <cstdint>
#include <cstdlib>

namespace fuzz {

// /dev/shm when there is one: the readers that take a file name read a file every run.
inline QString ScratchFolder()
{
    static const QString folder = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString path = base + QStringLiteral("/songda-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

inline void StartQt()
{
    static int argc = 1;
    static char name[] = "songda_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = nullptr;
    if (!app) {
        // The log and the user's files go to a scratch home, never to the real one.
        qputenv("HOME", ScratchFolder().toLocal8Bit());
        app = new QCoreApplication(argc, argv);
    }
}

// The program folder of the run: a scratch copy of the shipped language files, so the readers'
// reasons come in a language as in the program. Only for targets that link the language library.
inline void StartLanguage()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    const QString program = ScratchFolder() + QStringLiteral("/program/");
    QDir().mkpath(program + QStringLiteral("Lang"));
    const QDir shipped(QStringLiteral(SONGDA_SOURCE_DIR "/resources/Lang"));
    for (const QString& name : shipped.entryList({QStringLiteral("*.ini")}, QDir::Files))
        QFile::copy(shipped.filePath(name), program + QStringLiteral("Lang/") + name);
    SetAppPath(program);
    InitLanguage();
}

inline QString WriteScratch(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = ScratchFolder() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A property of the code under test does not hold: a crash libFuzzer records with its input.
[[noreturn]] inline void Fail(const char* what)
{
    fprintf(stderr, "fuzz property failed: %s\n", what);
    abort();
}

}  // namespace fuzz
