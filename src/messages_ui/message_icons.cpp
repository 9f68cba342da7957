#include "messages_ui/message_icons.h"

#include "shell/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void paperClip(QPainter& p, QRectF r)
{
    QPen pen(iconcolor::Grey, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath clip;
    clip.moveTo(r.left() + r.width() * 0.3, r.bottom());
    clip.lineTo(r.left() + r.width() * 0.3, r.top() + r.width() * 0.35);
    clip.arcTo(QRectF(r.left() + r.width() * 0.3, r.top(), r.width() * 0.55, r.width() * 0.55), 180, -180);
    clip.lineTo(r.left() + r.width() * 0.85, r.bottom() - r.width() * 0.2);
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
