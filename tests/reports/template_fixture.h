#pragma once
// A small report template and plain file reading and writing for the template tests.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace templatetest {

inline const QByteArray kTemplate = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"t\">\n"
                                    "  <band type=\"MasterData\" height=\"6\" dataset=\"frxUserDataSet1\">\n"
                                    "    <text x=\"0\" y=\"0\" width=\"50\" height=\"6\">[PartNumber]</text>\n"
                                    "  </band>\n</report>\n";

// Writes the file, making its folder first.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace templatetest
