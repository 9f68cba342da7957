/*
 * Draws the program's icons with QPainter from code instead of loading image files. Every drawing
 * is laid out on a 32 by 32 unit square; DrawnPixmap scales the painter so that one drawing fills
 * a pixmap of any size, and DrawnIcon and ApplicationIcon collect several sizes into one QIcon.
 * MakeIcon binds an AppIcon to the private draw switch, which picks the shapes and colours for
 * each icon, taking its colours from iconcolor under short local names.
 */
#include "shell/icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// References bind to the iconcolor objects themselves, so the short names make no copies.
const QColor& kBlue = iconcolor::Blue;
const QColor& kTeal = iconcolor::Teal;
const QColor& kGreen = iconcolor::Green;
const QColor& kOrange = iconcolor::Orange;
const QColor& kRed = iconcolor::Red;
const QColor& kGrey = iconcolor::Grey;

// Every case sets the pen and brush it needs before drawing, since the painter keeps whatever the
// previous step set; `pen` is the shared grey round-capped stroke used for the statistics axis and
// the window buttons.
void draw(AppIcon icon, QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(kGrey, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (icon) {
    case AppIcon::Navigation:
        p.setPen(Qt::NoPen);
        p.setBrush(kTeal);
        // Four 10-unit tiles with a 2-unit gap: c = 1 gives x = 5 + 12 = 17, so the grid spans 5
        // to 27 and sits centred in the 32 units.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                p.drawRoundedRect(QRectF(5 + c * 12, 5 + r * 12, 10, 10), 2, 2);
        break;
    // Both cases draw the same folder: the darker back panel, the lighter front over it, then the
    // tab above.
    case AppIcon::BasicData:
    case AppIcon::Folder:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe8, 0xb9, 0x4a));
        p.drawRoundedRect(QRectF(3, 8, 26, 19), 2, 2);
        p.setBrush(QColor(0xf4, 0xcf, 0x6b));
        p.drawRoundedRect(QRectF(3, 11, 26, 16), 2, 2);
        p.setBrush(QColor(0xe8, 0xb9, 0x4a));
        p.drawRoundedRect(QRectF(3, 5, 11, 6), 2, 2);
        break;
    // The braces give the local path its own scope, since a later case label may not jump past an
    // initialised declaration.
    case AppIcon::Deliveries: {
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(2, 9, 17, 13), 2, 2);
        p.setBrush(QColor(0x5b, 0x93, 0xd1));
        QPainterPath cab;
        cab.moveTo(19, 12);
        cab.lineTo(25, 12);
        cab.lineTo(30, 17);
        cab.lineTo(30, 22);
        cab.lineTo(19, 22);
        cab.closeSubpath();
        p.drawPath(cab);
        p.setBrush(kGrey);
        p.drawEllipse(QPointF(8, 24), 3, 3);
        p.drawEllipse(QPointF(24, 24), 3, 3);
        break;
    }
    case AppIcon::Statistics:
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawRect(QRectF(5, 17, 5, 10));
        p.setBrush(kBlue);
        p.drawRect(QRectF(13, 10, 5, 17));
        p.setBrush(kOrange);
        p.drawRect(QRectF(21, 5, 5, 22));
        p.setPen(pen);
        p.drawLine(QPointF(3, 28), QPointF(29, 28));
        break;
    case AppIcon::Note:
        p.setPen(QPen(kGrey, 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(7, 3, 18, 26), 2, 2);
        p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::RoundCap));
        // y takes 10, 14, 18 and 22, four text lines inside the sheet that runs from 3 to 29.
        for (int y = 10; y <= 22; y += 4)
            p.drawLine(QPointF(11, y), QPointF(21, y));
        break;
    case AppIcon::Calculator:
        p.setPen(Qt::NoPen);
        p.setBrush(kGrey);
        p.drawRoundedRect(QRectF(7, 3, 18, 26), 3, 3);
        p.setBrush(QColor(0xcf, 0xe8, 0xd0));
        p.drawRect(QRectF(10, 6, 12, 6));
        p.setBrush(Qt::white);
        // Keys step by 4.5 units: c = 2 gives x = 19, and with width 3 the last key ends at 22,
        // the same right edge as the display (10 + 12).
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(10 + c * 4.5, 15 + r * 4.5, 3, 3));
        break;
    case AppIcon::Help:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt arc angles are in sixteenths of a degree; 0 to 180 × 16 draws the upper half, from
        // three o'clock anticlockwise to nine, the hook of the question mark.
        p.drawArc(QRectF(11, 8, 10, 9), 0, 180 * 16);
        p.drawLine(QPointF(21, 12.5), QPointF(16, 18));
        p.drawPoint(QPointF(16, 23.5));
        break;
    case AppIcon::Exit:
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
        // Starting at 120° and running 300° anticlockwise ends at 60°, leaving a 60° gap at the
        // top where the vertical stroke of the power sign stands.
        p.drawArc(QRectF(6, 7, 20, 20), 120 * 16, 300 * 16);
        p.drawLine(QPointF(16, 4), QPointF(16, 15));
        break;
    case AppIcon::Message:
        p.setPen(QPen(kBlue, 2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(3, 7, 26, 18), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(16, 18), QPointF(28, 8)}));
        break;
    case AppIcon::Relogin:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(11, 4, 10, 10));
        p.drawRoundedRect(QRectF(5, 16, 22, 12), 5, 5);
        break;
    case AppIcon::Operator:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(10, 3, 12, 12));
        p.drawRoundedRect(QRectF(4, 17, 24, 13), 6, 6);
        break;
    case AppIcon::Clock:
        p.setPen(QPen(kGrey, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setPen(QPen(kGrey, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 16), QPointF(16, 9));
        p.drawLine(QPointF(16, 16), QPointF(21, 19));
        break;
    case AppIcon::Database:
        p.setPen(QPen(kGrey, 1.5));
        p.setBrush(iconcolor::LightBlue);
        // The body is drawn before the top ellipse, so the ellipse covers the rectangle's upper
        // edge; the lower half-arc (180° to 360°) rounds the bottom.
        p.drawRect(QRectF(6, 8, 20, 17));
        p.drawEllipse(QRectF(6, 4, 20, 8));
        p.drawArc(QRectF(6, 21, 20, 8), 180 * 16, 180 * 16);
        break;
    case AppIcon::Minimize:
        p.setPen(pen);
        p.drawLine(QPointF(8, 22), QPointF(24, 22));
        break;
    case AppIcon::Maximize:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(8, 8, 16, 14));
        break;
    case AppIcon::Close:
        p.setPen(pen);
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
        break;
    case AppIcon::New:
    case AppIcon::Copy:
        // Copy adds a back sheet first so the front sheet drawn after it covers it; New keeps a
        // single sheet centred at x 7 to 25.
        if (icon == AppIcon::Copy) {
            p.setPen(QPen(kGrey, 1.5));
            p.setBrush(QColor(0xe8, 0xee, 0xf5));
            p.drawRoundedRect(QRectF(3, 3, 17, 21), 2, 2);
        }
        p.setPen(QPen(kGrey, 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(icon == AppIcon::Copy ? QRectF(11, 8, 17, 21) : QRectF(7, 3, 18, 26), 2, 2);
        if (icon == AppIcon::New) {
            p.setPen(QPen(kGreen, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(16, 10), QPointF(16, 22));
            p.drawLine(QPointF(10, 16), QPointF(22, 16));
        }
        break;
    case AppIcon::Edit: {
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        QPainterPath pencil;
        pencil.moveTo(22, 4);
        pencil.lineTo(28, 10);
        pencil.lineTo(12, 26);
        pencil.lineTo(5, 27);
        pencil.lineTo(6, 20);
        pencil.closeSubpath();
        p.drawPath(pencil);
        p.setBrush(kGrey);
        p.drawPolygon(QPolygonF({QPointF(5, 27), QPointF(6, 22.5), QPointF(9.5, 26)}));
        break;
    }
    case AppIcon::Delete:
        p.setPen(QPen(kRed, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    case AppIcon::Save:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(iconcolor::LightBlue);
        p.drawRect(QRectF(8, 17, 16, 11));
        break;
    case AppIcon::Undo: {
        p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // A negative span sweeps clockwise: from the top (90°) through 200°, ending at 250°, near
        // the arrowhead drawn at the upper left.
        p.drawArc(QRectF(8, 9, 18, 16), 90 * 16, -200 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF({QPointF(4, 9), QPointF(13, 3), QPointF(13, 15)}));
        break;
    }
    case AppIcon::Print:
        p.setPen(QPen(kGrey, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 9));
        p.setBrush(kGrey);
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 19, 14, 10));
        break;
    case AppIcon::Preview:
    case AppIcon::Find:
        if (icon == AppIcon::Preview) {
            p.setPen(QPen(kGrey, 1.5));
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(4, 3, 18, 24), 2, 2);
        }
        p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
        // Both sides are QBrush so the conditional has one type; Preview fills the lens, Find
        // leaves it open.
        p.setBrush(icon == AppIcon::Preview ? QBrush(iconcolor::LightBlue) : QBrush(Qt::NoBrush));
        p.drawEllipse(QRectF(11, 10, 12, 12));
        p.drawLine(QPointF(21.5, 20.5), QPointF(28, 27));
        break;
    case AppIcon::Design:
        p.setPen(QPen(kGrey, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 4, 24, 24));
        p.setPen(QPen(kBlue, 2));
        p.drawLine(QPointF(4, 12), QPointF(28, 12));
        p.drawLine(QPointF(13, 12), QPointF(13, 28));
        p.setPen(QPen(kOrange, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(16, 16, 8, 8));
        break;
    case AppIcon::First:
    case AppIcon::Prior:
    case AppIcon::Next:
    case AppIcon::Last: {
        // First is back and end, Prior back only, Next neither, Last end only; back arrows put the
        // tip at x = 8 and the base at 22, forward ones mirror that.
        const bool back = icon == AppIcon::First || icon == AppIcon::Prior;
        const bool end = icon == AppIcon::First || icon == AppIcon::Last;
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        const double tip = back ? 8 : 24, base = back ? 22 : 10;
        p.drawPolygon(QPolygonF({QPointF(tip, 16), QPointF(base, 7), QPointF(base, 25)}));
        // The end bar sits just outside the tip: 5 to 8 for First, 24 to 27 for Last.
        if (end)
            p.drawRect(back ? QRectF(5, 7, 3, 18) : QRectF(24, 7, 3, 18));
        break;
    }
    }
}

}  // namespace

QPixmap DrawnPixmap(const std::function<void(QPainter&)>& draw, int size)
{
    // A new QPixmap's content is undefined, hence the transparent fill before any drawing.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Floating division keeps the scale exact: a size of 16 gives 0.5 and 48 gives 1.5, where
    // integer division would give 0 for every size under 32.
    painter.scale(size / 32.0, size / 32.0);
    draw(painter);
    // Painting ends before the pixmap is returned, so nothing is still drawing on it when it is
    // handed out.
    painter.end();
    return pixmap;
}

QIcon DrawnIcon(const std::function<void(QPainter&)>& draw)
{
    QIcon result;
    // Each size is drawn at its own resolution, so Qt picks the nearest pixmap for a button or
    // menu instead of scaling one image.
    for (int size : {16, 24, 32, 48})
        result.addPixmap(DrawnPixmap(draw, size));
    return result;
}

void DrawApplicationIcon(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    // The tile.
    QLinearGradient tile(0, 1, 0, 31);
    tile.setColorAt(0, QColor(0x3f, 0x86, 0xcf));
    tile.setColorAt(1, QColor(0x1f, 0x57, 0x93));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    // The van: a load box with a parcel mark, the cab with its window, two wheels.
    p.setBrush(Qt::white);
    // The van repeats the Deliveries shape in white on the tile, with a window and a parcel mark
    // in the tile's colours.
    p.drawRoundedRect(QRectF(4, 9, 15, 12), 1.5, 1.5);
    QPainterPath cab;
    cab.moveTo(19.8, 12);
    cab.lineTo(24.5, 12);
    cab.lineTo(28, 16.5);
    cab.lineTo(28, 21);
    cab.lineTo(19.8, 21);
    cab.closeSubpath();
    p.drawPath(cab);
    p.setBrush(QColor(0x2a, 0x6c, 0xb0));
    QPainterPath window;
    window.moveTo(21.2, 13.4);
    window.lineTo(24, 13.4);
    window.lineTo(26.3, 16.4);
    window.lineTo(21.2, 16.4);
    window.closeSubpath();
    p.drawPath(window);
    p.setBrush(iconcolor::Orange);
    p.drawRect(QRectF(9.5, 11.5, 4, 4));
    p.setBrush(QColor(0x1b, 0x2a, 0x3a));
    // The white outline separates the dark wheels from the blue tile behind them.
    p.setPen(QPen(Qt::white, 1.2));
    p.drawEllipse(QPointF(9, 22.5), 2.6, 2.6);
    p.drawEllipse(QPointF(23.5, 22.5), 2.6, 2.6);
    // The road.
    p.setPen(QPen(QColor(0xd6, 0xe4, 0xf2), 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 27), QPointF(28, 27));
}

QIcon ApplicationIcon()
{
    QIcon result;
    // Beyond the toolbar sizes, the larger ones serve window title bars, task bars and desktop
    // icons.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        result.addPixmap(DrawnPixmap(DrawApplicationIcon, size));
    return result;
}

QIcon MakeIcon(AppIcon icon)
{
    // The lambda fits draw's two-argument form to the single painter callback DrawnPixmap expects,
    // capturing the icon by value.
    return DrawnIcon([icon](QPainter& painter) { draw(icon, painter); });
}
