/*
 * Draws the message icons in code through DrawnIcon. An unread message gets a closed blue envelope
 * with an orange dot, and a read one gets an open grey envelope; either can carry a paper clip on
 * top. The four variants are drawn once and handed out by index, and the attachment button reuses
 * the clip on its own.
 */
#include "messages_ui/message_icons.h"

#include "shell/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void paperClip(QPainter& p, QRectF r)
{
    // A wire bent into two nested loops: the outer one open at the bottom left, the inner one
    // ending in the middle.
    QPen pen(iconcolor::Grey, 2.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Three x positions at 15%, 45% and 80% of the width set the two loop diameters. For the
    // envelope's 12-wide rect this gives a=19.8, b=23.4 and c=27.6, so the small loop is 4.2 wide
    // and the large one 7.8.
    const qreal w = r.width(), h = r.height();
    const qreal a = r.left() + w * 0.15, b = r.left() + w * 0.45, c = r.left() + w * 0.8;
    const qreal small = c - b, large = c - a;
    QPainterPath clip;
    clip.moveTo(b, r.top() + h * 0.3);
    clip.lineTo(b, r.bottom() - small / 2);
    clip.arcTo(QRectF(b, r.bottom() - small, small, small), 180, 180);
    clip.lineTo(c, r.top() + large / 2);
    clip.arcTo(QRectF(a, r.top(), large, large), 0, 180);
    clip.lineTo(a, r.bottom() - h * 0.15);
    p.drawPath(clip);
}

QIcon envelope(bool open, bool clip)
{
    return DrawnIcon([open, clip](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF body(3, 11, 24, 17);
        p.setPen(QPen(open ? iconcolor::Grey : iconcolor::Blue, 1.6));
        p.setBrush(open ? QColor(0xf4, 0xf4, 0xf4) : iconcolor::LightBlue);
        if (open) {
            QPolygonF flap({QPointF(3, 11), QPointF(15, 2), QPointF(27, 11)});
            p.drawPolygon(flap);
        }
        p.drawRect(body);
        QPolygonF fold({QPointF(3, 11), QPointF(15, open ? 21 : 20), QPointF(27, 11)});
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(fold);
        if (!open) {
            p.setPen(Qt::NoPen);
            p.setBrush(iconcolor::Orange);
            p.drawEllipse(QPointF(26, 8), 4.5, 4.5);
        }
        if (clip)
            paperClip(p, QRectF(18, 14, 12, 17));
    });
}

}  // namespace

QIcon MessageIcon(int index)
{
    // Built once on the first call, in the order MessageIconIndex produces; the clamp turns any
    // index below 0 into 0 and any above 3 into 3.
    static const QIcon icons[4] = {envelope(false, false), envelope(true, false), envelope(false, true),
                                   envelope(true, true)};
    return icons[std::clamp(index, 0, 3)];
}

QIcon AttachmentButtonIcon()
{
    static const QIcon icon = DrawnIcon([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        paperClip(p, QRectF(6, 3, 20, 26));
    });
    return icon;
}
