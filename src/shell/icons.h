#pragma once
// The program's own icons, drawn rather than looked up in the desktop's icon theme: they look the
// same everywhere and cost nothing at start-up (a theme lookup scans icon folders on disk).
#include <QIcon>

#include <functional>

class QPainter;

enum class AppIcon {
    Navigation, BasicData, Deliveries, Statistics, Note, Calculator, Help, Exit,
    Message, Relogin, Clock, Database, Operator, Folder, Minimize, Maximize, Close,
    // The actions of the voucher windows.
    New, Edit, Delete, Save, Undo, Copy, Print, Preview, Design, First, Prior, Find, Next, Last
};

QIcon MakeIcon(AppIcon icon);

// An icon drawn by `draw` on a 32×32 canvas, rendered at the sizes toolbars and menus use.
QIcon DrawnIcon(const std::function<void(QPainter&)>& draw);
