#include "core/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace {

QMutex pathMutex;
QString overriddenAppPath;
QString cachedWritableRoot;  // decided once per program folder
// Shipped by the package in the installed program folder.
constexpr char kInstalledMarker[] = "installed-system-wide";

QString withSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (or in tools without one) use /proc.
    QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return exe.exists() ? QFileInfo(exe.symLinkTarget()).absolutePath() : QDir::currentPath();
}

bool folderWritable(const QString& folder)
{
    QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

}  // namespace

QString AppPath()
{
    QMutexLocker lock(&pathMutex);
    if (!overriddenAppPath.isEmpty())
        return overriddenAppPath;
    return withSlash(executableFolder());
}

void SetAppPath(const QString& folder)
{
    QMutexLocker lock(&pathMutex);
    overriddenAppPath = folder.isEmpty() ? QString() : withSlash(QDir(folder).absolutePath());
    cachedWritableRoot.clear();
}

static QString writableRoot(const QString& appPath, const QString& relative)
{
    {
        QMutexLocker lock(&pathMutex);
        // An installed program folder is never written, whoever runs the program (root may
        // write anywhere, yet its settings belong in its own folders, not among the files the
        // package manager owns); the package marks the folder so.
        if (cachedWritableRoot.isEmpty())
            cachedWritableRoot = folderWritable(appPath) && !QFileInfo::exists(appPath + QLatin1String(kInstalledMarker))
                                     ? appPath
                                     : QStringLiteral("-");
        if (cachedWritableRoot != QLatin1String("-"))
            return cachedWritableRoot;
    }
    // Read-only program folder: settings go to the configuration folder, the rest to data.
    const auto location = relative.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive)
                              ? QStandardPaths::AppConfigLocation
                              : QStandardPaths::AppDataLocation;
    QString root = QStandardPaths::writableLocation(location);
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/.songda");
    QDir().mkpath(root);
    return withSlash(root);
}

QString ProgramFile(const QString& relative, FileRole role)
{
    const QString appPath = AppPath();
    QString rel = QDir::fromNativeSeparators(relative);
    while (rel.startsWith(u'/'))
        rel.remove(0, 1);
    if (role == FileRole::Shipped)
        return appPath + rel;
    return writableRoot(appPath, rel) + rel;
}

QString StockIniPath()
{
    return ProgramFile(QStringLiteral("stock.ini"), FileRole::Written);
}

QString ColWidthIniPath()
{
    return ProgramFile(QStringLiteral("ColWidth.ini"), FileRole::Written);
}
