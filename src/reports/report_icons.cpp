/*
 * Paints every report icon with QPainter in a small fixed coordinate space (shapes stay roughly
 * between 1 and 29 on each axis) and turns the painting into a QIcon through DrawnIcon from
 * shell/icons.h. A few helpers draw the shapes that several icons share: a sheet with a folded
 * corner, a navigation triangle, a magnifier, a coloured text badge, a band, and a round plus or
 * minus mark. draw() picks the shapes for each ReportIcon value in one switch. Painter state
 * carries over from one helper to the next, so each case sets the pen and brush it needs before
 * drawing.
 */
#include "reports/report_icons.h"

#include "shell/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace reports {

namespace {

// These are references into the shell's icon palette, so the report icons use exactly the colours
// that iconcolor defines; only the near-white paper fill is local.
const QColor& kBlue = iconcolor::Blue;
const QColor& kLightBlue = iconcolor::LightBlue;
const QColor& kGreen = iconcolor::Green;
const QColor& kRed = iconcolor::Red;
const QColor& kGrey = iconcolor::Grey;
const QColor kPaper(0xfd, 0xfd, 0xfd);

// A sheet of paper with a folded corner.
void sheet(QPainter& p, const QRectF& r)
{
    // The outline stops 6 units short of the top right corner and cuts across to 6 units below it,
    // leaving the corner cut off.
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - 6, r.top());
    path.lineTo(r.right(), r.top() + 6);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(kGrey, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kPaper);
    p.drawPath(path);
    // The crease runs from the cut point straight down 6 and then right to the edge, outlining the
    // turned-down corner inside the cut.
    p.drawPolyline(QPolygonF({QPointF(r.right() - 6, r.top()), QPointF(r.right() - 6, r.top() + 6), QPointF(r.right(), r.top() + 6)}));
}

// Draws with whatever pen and brush the caller set. For example, triangle(p, 12, -1) puts the tip
// at (12,16) and the base from (22,9) to (22,23).
void triangle(QPainter& p, double x, double dir)
{
    // a filled triangle pointing left (dir < 0) or right (dir > 0), 10 wide, centred at height 16
    const double tip = dir > 0 ? x + 10 : x;
    const double base = dir > 0 ? x : x + 10;
    p.drawPolygon(QPolygonF({QPointF(base, 9), QPointF(tip, 16), QPointF(base, 23)}));
}

// The lens spans 4 to 21, so its centre is (12.5,12.5); the zoom icons centre their minus and plus
// strokes there so they sit inside the glass.
void magnifier(QPainter& p)
{
    p.setPen(QPen(kGrey, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(kLightBlue);
    p.drawEllipse(QRectF(4, 4, 17, 17));
    p.setPen(QPen(kGrey, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19.5, 19.5), QPointF(27, 27));
}

// The badge covers the strip from y 17 to 28 of whatever is under it. A pixel-sized font keeps the
// label the same size in icon units whatever the screen's DPI.
void badge(QPainter& p, const QColor& c, const QString& text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(1, 17, 24, 11), 2, 2);
    QFont f;
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 17, 24, 11), Qt::AlignCenter, text);
}

// The light-blue header strip is inset by 0.75, half of the 1.5 frame pen (3 + 0.75 = 3.75, width
// 22 − 1.5 = 20.5), so it fills the frame without covering its stroke.
void band(QPainter& p)
{
    p.setPen(QPen(kGrey, 1.5));
    p.setBrush(kPaper);
    p.drawRect(QRectF(3, 7, 22, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(3.75, 7.75, 20.5, 5));
    p.setPen(QPen(kBlue, 1.5));
    p.drawLine(QPointF(7, 18), QPointF(20, 18));
}

// A disc of radius 6.5 around `at` with a white bar 7 units long; the vertical bar is added only
// for plus. At (24,24) it overlaps the lower right corner of the band.
void plusMinus(QPainter& p, const QColor& c, bool plus, const QPointF& at)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(at, 6.5, 6.5);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(at + QPointF(-3.5, 0), at + QPointF(3.5, 0));
    if (plus)
        p.drawLine(at + QPointF(0, -3.5), at + QPointF(0, 3.5));
}

// ExportPng and Picture share the framed landscape, and only ExportPng gets a badge. The
// navigation icons place their triangle and bar so the pair sits near the middle: First has its
// bar at 7–10 and its triangle at 12–22, Last has its triangle at 10–20 and its bar at 22–25.
void draw(ReportIcon icon, QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (icon) {
    case ReportIcon::Print:
        p.setPen(QPen(kGrey, 1.5));
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 3, 14, 9));
        p.setBrush(kGrey);
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 3, 3);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 19, 14, 10));
        p.setPen(QPen(kBlue, 1.5));
        p.drawLine(QPointF(12, 23), QPointF(20, 23));
        p.drawLine(QPointF(12, 26), QPointF(18, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x7c, 0xd9, 0x7f));
        p.drawEllipse(QPointF(25, 15), 1.5, 1.5);
        break;
    case ReportIcon::ExportPdf:
        sheet(p, QRectF(7, 2, 20, 27));
        badge(p, kRed, QStringLiteral("PDF"));
        break;
    case ReportIcon::ExportPng:
    case ReportIcon::Picture:
        p.setPen(QPen(kGrey, 1.5));
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(3, 5, 26, 22), 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xe8, 0xb9, 0x4a));
        p.drawEllipse(QPointF(21, 11.5), 3, 3);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({QPointF(5, 25), QPointF(12, 14), QPointF(18, 21), QPointF(21, 18), QPointF(27, 25)}));
        if (icon == ReportIcon::ExportPng)
            badge(p, kBlue, QStringLiteral("PNG"));
        break;
    case ReportIcon::First:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(7, 9, 3, 14));
        triangle(p, 12, -1);
        break;
    case ReportIcon::Prior:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        triangle(p, 10, -1);
        break;
    case ReportIcon::Next:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        triangle(p, 12, 1);
        break;
    case ReportIcon::Last:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        triangle(p, 10, 1);
        p.drawRect(QRectF(22, 9, 3, 14));
        break;
    case ReportIcon::ZoomIn:
    case ReportIcon::ZoomOut:
        magnifier(p);
        p.setPen(QPen(kBlue, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8.5, 12.5), QPointF(16.5, 12.5));
        if (icon == ReportIcon::ZoomIn)
            p.drawLine(QPointF(12.5, 8.5), QPointF(12.5, 16.5));
        break;
    case ReportIcon::FitWidth:
        sheet(p, QRectF(8, 3, 16, 26));
        p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(3, 16), QPointF(29, 16));
        p.drawPolyline(QPolygonF({QPointF(7, 12), QPointF(3, 16), QPointF(7, 20)}));
        p.drawPolyline(QPolygonF({QPointF(25, 12), QPointF(29, 16), QPointF(25, 20)}));
        break;
    case ReportIcon::FitPage:
        p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Each corner mark points inward: for (29,3), sx = −1 and sy = 1, so the polyline runs
        // from (29,9) through (29,3) to (23,3).
        for (const QPointF& c : {QPointF(3, 3), QPointF(29, 3), QPointF(29, 29), QPointF(3, 29)}) {
            const double sx = c.x() < 16 ? 1 : -1, sy = c.y() < 16 ? 1 : -1;
            p.drawPolyline(QPolygonF({c + QPointF(0, 6 * sy), c, c + QPointF(6 * sx, 0)}));
        }
        sheet(p, QRectF(9, 7, 14, 18));
        break;
    case ReportIcon::Close:
        p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
        // Qt arc angles are in sixteenths of a degree. Starting at 120° and spanning 300° leaves a
        // 60° gap at the top, centred on the vertical stroke drawn next.
        p.drawArc(QRectF(6, 7, 20, 20), 120 * 16, 300 * 16);
        p.drawLine(QPointF(16, 4), QPointF(16, 15));
        break;
    case ReportIcon::Save:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 3, 3);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 4, 14, 9));
        p.setBrush(kBlue);
        p.drawRect(QRectF(18, 6, 3, 5));
        p.setBrush(kLightBlue);
        p.drawRoundedRect(QRectF(8, 17, 16, 9), 1, 1);
        break;
    case ReportIcon::Preview:
        sheet(p, QRectF(4, 2, 18, 24));
        p.setPen(QPen(kBlue, 1.5));
        // Three text lines, at y 9, 13 and 17, sit above the lens drawn after them.
        for (double y = 9; y <= 17; y += 4)
            p.drawLine(QPointF(8, y), QPointF(17, y));
        p.setPen(QPen(kGrey, 2.4));
        p.setBrush(kLightBlue);
        p.drawEllipse(QRectF(14, 14, 10, 10));
        p.setPen(QPen(kGrey, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23, 23), QPointF(28.5, 28.5));
        break;
    case ReportIcon::Undo: {
        p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(8, 13);
        path.lineTo(19, 13);
        path.cubicTo(30, 13, 30, 27, 19, 27);
        path.lineTo(12, 27);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // The arrowhead's tip is at (3,13), left of where the shaft starts at x 8, so the head
        // covers the shaft's open end.
        p.drawPolygon(QPolygonF({QPointF(3, 13), QPointF(11, 6), QPointF(11, 20)}));
        break;
    }
    case ReportIcon::Text: {
        p.setPen(QPen(kGrey, 1.2, Qt::DashLine));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 5, 26, 22));
        QFont f(QStringLiteral("serif"));
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kBlue);
        p.drawText(QRectF(3, 4, 26, 24), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case ReportIcon::Line:
        p.setPen(QPen(kGrey, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 27), QPointF(27, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(5, 27), 2.5, 2.5);
        p.drawEllipse(QPointF(27, 5), 2.5, 2.5);
        break;
    case ReportIcon::Rect:
        p.setPen(QPen(kGrey, 2.4));
        p.setBrush(kLightBlue);
        p.drawRect(QRectF(4, 7, 24, 18));
        break;
    case ReportIcon::Delete:
        p.setPen(QPen(kRed, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    case ReportIcon::AddBand:
        band(p);
        plusMinus(p, kGreen, true, QPointF(24, 24));
        break;
    case ReportIcon::RemoveBand:
        band(p);
        plusMinus(p, kRed, false, QPointF(24, 24));
        break;
    }
}

} // namespace

QIcon MakeReportIcon(ReportIcon icon)
{
    // The lambda captures icon by value, so the painting function stays valid after this call
    // returns.
    return DrawnIcon([icon](QPainter& painter) { draw(icon, painter); });
}

} // namespace reports
