#include "dserver/autostart.h"

#include "core/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace dserver {

namespace {

// An argument of the Exec key in double quotes, with the characters the desktop entry format
// reserves inside quotes escaped.
QString quotedArgument(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        // The quoting rule escapes these with a backslash, and the string rule then escapes every
        // backslash again: '"' is written \\", a backslash four of them.
        if (c == u'\\') {
            out += QStringLiteral("\\\\\\\\");
            continue;
        }
        if (c == u'"' || c == u'`' || c == u'$')
            out += QStringLiteral("\\\\");
        if (c == u'%') {
            out += QStringLiteral("%%");
            continue;
        }
        out += c;
    }
    return out + u'"';
}

}  // namespace

QString AutostartEntryPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart/songda-dserver.desktop");
}

QString AutostartEntryText(const QString& program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Songda dynamic server\n"
                          "Exec=%1 -dserver\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quotedArgument(program));
}

bool AutostartEnabled()
{
    return QFileInfo::exists(AutostartEntryPath());
}

bool SetAutostart(bool on, const QString& program, QString* error)
{
    const QString path = AutostartEntryPath();
    if (!on) {
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = QStringLiteral("%1 cannot be removed").arg(path);
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray text = AutostartEntryText(program).toUtf8();
    if (file.open(QIODevice::WriteOnly) && SaveWhole(file, text))
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

}  // namespace dserver
