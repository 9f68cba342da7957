#include "core/version.h"

#include <QCoreApplication>

// Written at build time into the build folder (cmake/build_version.cmake).
const char* SongdaBuildVersionText();

QString SongdaVersion()
{
    return QString::fromUtf8(SongdaBuildVersionText());
}

void SetProgramIdentity()
{
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("songda"));
    QCoreApplication::setApplicationVersion(SongdaVersion());
}
