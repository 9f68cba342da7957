#pragma once
// The program's own icons, drawn rather than looked up in the desktop's icon theme: they look the
// same everywhere and cost nothing at start-up (a theme lookup scans icon folders on disk).
#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <functional>

class QPainter;

enum class AppIcon {
    Navigation, BasicData, Deliveries, Statistics, Note, Calculator, Help, Exit,
    Message, Relogin, Clock, Database, Operator, Folder, Minimize, Maximize, Close,
    // The actions of the voucher windows.
    New, Edit, Delete, Save, Undo, Copy, Print, Preview, Design, First, Prior, Find, Next, Last
};

QIcon MakeIcon(AppIcon icon);

// The palette of the drawn icons, so every icon set of the program looks alike.
namespace iconcolor {
inline const QColor Blue(0x2f, 0x6f, 0xb3);
inline const QColor LightBlue(0xd6, 0xe4, 0xf2);
inline const QColor Teal(0x00, 0x80, 0x80);
inline const QColor Green(0x3a, 0x8d, 0x3f);
inline const QColor Orange(0xd9, 0x7a, 0x1c);
inline const QColor Red(0xc0, 0x39, 0x2b);
inline const QColor Grey(0x55, 0x5b, 0x66);
}  // namespace iconcolor

// The program's own icon (a delivery van on a blue tile) drawn on a 32×32 canvas: the windows'
// icon and, rendered at the desktop's sizes, the installed application icon.
void DrawApplicationIcon(QPainter& painter);
QIcon ApplicationIcon();

// `draw` on a 32×32 canvas rendered at `size` pixels.
QPixmap DrawnPixmap(const std::function<void(QPainter&)>& draw, int size);

// An icon drawn by `draw` on a 32×32 canvas, rendered at the sizes toolbars and menus use.
QIcon DrawnIcon(const std::function<void(QPainter&)>& draw);
