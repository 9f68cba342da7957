// Draws the application icon as PNG files for the installation: songda-icon FOLDER SIZE...
// writes FOLDER/SIZE/songda.png for each size (the desktop's hicolor icon theme layout).
#include "shell/icons.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: songda-icon FOLDER SIZE...\n");
        return 2;
    }
    for (int i = 2; i < args.size(); ++i) {
        const int size = args.at(i).toInt();
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "songda-icon: bad size %s\n", qPrintable(args.at(i)));
            return 2;
        }
        const QString folder = args.at(1) + u'/' + QString::number(size);
        if (!QDir().mkpath(folder) || !DrawnPixmap(DrawApplicationIcon, size).save(folder + QStringLiteral("/songda.png"))) {
            std::fprintf(stderr, "songda-icon: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
