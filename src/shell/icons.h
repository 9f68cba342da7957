#pragma once
// The program's own icons, drawn rather than looked up in the desktop's icon theme: they look the
// same everywhere and cost nothing at start-up (a theme lookup scans icon folders on disk).
#include <QIcon>

enum class AppIcon {
    Navigation, BasicData, Deliveries, Statistics, Note, Calculator, Help, Exit,
    Message, Relogin, Clock, Database, Operator, Folder, Minimize, Maximize, Close
};

QIcon MakeIcon(AppIcon icon);
