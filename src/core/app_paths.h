#pragma once
// Where the program's files live. The program folder is the folder of the executable; it holds
// the shipped resources (Lang/, report/, dbSQL/) and, when writable, the files the program writes
// (stock.ini, ColWidth.ini, report.ini, websrv.ini, log/). A system-wide install whose folder is
// read-only, or marked as installed by the package (a file "installed-system-wide" in it), keeps
// the written files in the user's configuration and data folders instead
// (~/.config/songda/, ~/.local/share/songda/).
#include <QString>

enum class FileRole {
    Shipped,  // read from beside the executable
    Written   // written by the program: the program folder when writable, else the user's folders
};

// Folder of the executable, with a trailing '/'.
QString AppPath();

// Points the program folder elsewhere (tests, tools). An empty text restores the default.
void SetAppPath(const QString& folder);

// The one function that decides every path: `relative` is a file or folder name below the
// program folder ("stock.ini", "log/20261213.txt", "Lang/ENGLISH.ini").
QString ProgramFile(const QString& relative, FileRole role);

// Shorthands for the settings files.
QString StockIniPath();
QString ColWidthIniPath();
