/*
 * Draws and edits a report template on a QGraphicsScene in millimetres: a paper item, band items
 * stacked top to bottom, and object items as children of their band. Items read model data through
 * the designer form's current template and write back only on mouse release, through beginChange,
 * a change to form->model() and objectsChanged; a drag of several objects is committed at once in
 * commitMoves. While the mouse is down, items hold their own geometry (band height, object
 * position and size), and layoutBands restacks the bands so the canvas follows the drag. Handles,
 * edge tolerance, grid visibility and labels are sized in screen pixels, converted through the
 * scene's pixels per millimetre.
 */
#include "reports/designer_canvas.h"

#include "reports/designer_support.h"
#include "reports/report_designer.h"
#include "reports/report_renderer.h"

#include <QApplication>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace reports {

using namespace designer;

namespace {

constexpr double kBandTitle = 6;   // mm: the strip with a band's name above the band
constexpr double kDesk = 12;       // mm of desk around the paper
// A handle keeps this pixel size at any zoom; handleMm turns it into millimetres.
constexpr double kHandlePx = 7;    // screen pixels of a resize handle
const QColor kAccent(0x2f, 0x6f, 0xb3);

// Text drawn at a fixed screen size whatever the zoom.
void drawScreenText(QPainter* p, const QRectF& rect, const QString& text, const QColor& color, bool bold, Qt::Alignment align)
{
    // The rect is mapped to device pixels and the transform reset, so the font's pixel size is in
    // screen pixels rather than millimetres.
    const QRectF device = p->worldTransform().mapRect(rect);
    p->save();
    p->resetTransform();
    QFont f = QApplication::font();
    // Strip height in pixels minus 3, clamped to 7..12: a 6 mm strip at 3 px/mm is 18 px, giving
    // 15 and then 12; at 1.5 px/mm it is 9 px, giving 6 and then 7.
    f.setPixelSize(std::max(7, std::min(12, int(device.height()) - 3)));
    f.setBold(bold);
    p->setFont(f);
    p->setPen(color);
    // Inset 6 pixels on both sides and centred vertically whatever the caller's alignment.
    p->drawText(device.adjusted(6, 0, -6, 0), int(align) | Qt::AlignVCenter, text);
    p->restore();
}

} // namespace

DesignScene::DesignScene(TFrmReportDesigner* form) : QGraphicsScene(form), m_form(form) {}

double DesignScene::handleMm() const
{
    // For example, at 3.5 px/mm a handle is 7 / 3.5 = 2 mm.
    return kHandlePx / m_pxPerMm;
}

BandItem* DesignScene::bandItem(int band) const
{
    // Linear search by band index; null when no band item has it.
    for (BandItem* b : m_bands) {
        if (b->band() == band)
            return b;
    }
    return nullptr;
}

ObjectItem* DesignScene::objectItem(int band, int object) const
{
    // Builds the whole object list on each call and searches it linearly.
    for (ObjectItem* o : objectItems()) {
        if (o->band() == band && o->object() == object)
            return o;
    }
    return nullptr;
}

QList<ObjectItem*> DesignScene::objectItems() const
{
    QList<ObjectItem*> out;
    for (BandItem* b : m_bands) {
        // The cast holds only while nothing but ObjectItems is made a child of a band.
        for (QGraphicsItem* child : b->childItems())
            out.append(static_cast<ObjectItem*>(child));
    }
    return out;
}

void DesignScene::layoutBands()
{
    const PageSetup& page = m_form->currentTemplate().page;
    // Each band sits below its title strip: with marginTop 10 and heights 30 and 20, the first
    // band is placed at y 16 and y becomes 46, the second at 52 and y becomes 72.
    double y = page.marginTop;
    for (BandItem* b : m_bands) {
        b->setPos(page.marginLeft, y + kBandTitle);
        y += kBandTitle + b->height();
    }
    // The paper grows past the page height when the bands need more room; PaperItem then marks
    // where the first sheet ends.
    const double paperHeight = std::max(page.pageHeight(), y + page.marginBottom);
    m_paper->setRect(0, 0, page.pageWidth(), paperHeight);
    // Leaves kDesk millimetres of desk on every side of the paper.
    setSceneRect(-kDesk, -kDesk, page.pageWidth() + 2 * kDesk, paperHeight + 2 * kDesk);
}

void DesignScene::commitMoves()
{
    QList<ObjectItem*> moved;
    for (ObjectItem* o : objectItems()) {
        const ReportObject& m = o->model();
        // Compares each item's position with its model, with a tiny tolerance for floating-point
        // noise, so a click without a move changes nothing.
        if (std::abs(m.x - o->pos().x()) > 1e-9 || std::abs(m.y - o->pos().y()) > 1e-9)
            moved.append(o);
    }
    if (moved.isEmpty())
        return;
    // One beginChange and objectsChanged pair covers every moved object.
    m_form->beginChange();
    for (ObjectItem* o : moved) {
        // Written through the item's band and object indices into form->model().
        ReportObject& m = m_form->model().bands[o->band()].objects[o->object()];
        m.x = o->pos().x();
        m.y = o->pos().y();
    }
    m_form->objectsChanged();
}

namespace designer {

// ---------------------------------------------------------------- the paper

PaperItem::PaperItem(const PageSetup& page) : m_page(page)
{
    // The paper takes no clicks, so a press on empty paper reaches the view and starts its rubber
    // band.
    setAcceptedMouseButtons(Qt::NoButton);
    // Below the bands and objects at the default Z of 0.
    setZValue(-1);
}

void PaperItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r = rect();
    // A shadow offset by 1.2 mm down and right.
    p->fillRect(r.translated(1.2, 1.2), QColor(0, 0, 0, 60));
    p->fillRect(r, Qt::white);
    QPen guide(QColor(0xa9, 0xb6, 0xc6), 0, Qt::DashLine);
    // A cosmetic pen stays one pixel wide at any zoom.
    guide.setCosmetic(true);
    p->setPen(guide);
    const double l = m_page.marginLeft, t = m_page.marginTop;
    // The right and bottom margin lines are measured from the paper's edges, so on grown paper the
    // bottom margin line moves down with it.
    const double rr = r.width() - m_page.marginRight, b = r.height() - m_page.marginBottom;
    p->drawLine(QPointF(l, 0), QPointF(l, r.height()));
    p->drawLine(QPointF(rr, 0), QPointF(rr, r.height()));
    p->drawLine(QPointF(0, t), QPointF(r.width(), t));
    p->drawLine(QPointF(0, b), QPointF(r.width(), b));
    // The end of the first sheet when the bands need more room than one page.
    if (r.height() > m_page.pageHeight() + 0.01) {
        QPen end(QColor(0xd0, 0x8a, 0x8a), 0, Qt::DotLine);
        end.setCosmetic(true);
        p->setPen(end);
        p->drawLine(QPointF(0, m_page.pageHeight()), QPointF(r.width(), m_page.pageHeight()));
    }
}

// ---------------------------------------------------------------- bands

BandItem::BandItem(DesignScene* scene, int band, double width) : m_scene(scene), m_band(band), m_width(width)
{
    // A copy of the model height, so a resize drag can change it without touching the model until
    // release.
    m_height = model().height;
    setFlags(ItemIsSelectable);
    setAcceptHoverEvents(true);
}

const ReportBand& BandItem::model() const
{
    return m_scene->form()->currentTemplate().bands[m_band];
}

QRectF BandItem::boundingRect() const
{
    // Starts kBandTitle above the band to include the title strip and reaches edgeTolerance below
    // it, so the bottom edge can be grabbed from just outside the band.
    return QRectF(0, -kBandTitle, m_width, kBandTitle + m_height + edgeTolerance());
}

QPainterPath BandItem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void BandItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const bool selected = isSelected();
    const QRectF strip(0, -kBandTitle, m_width, kBandTitle);
    p->fillRect(strip, selected ? kAccent : QColor(0xe3, 0xea, 0xf3));
    drawScreenText(p, strip, m_scene->form()->bandTitle(model()), selected ? Qt::white : QColor(0x2b, 0x4a, 0x6f), true,
                   Qt::AlignLeft);
    drawScreenText(p, strip, QStringLiteral("%1 mm").arg(numberText(m_height)),
                   selected ? QColor(0xdd, 0xe8, 0xf5) : QColor(0x6a, 0x7a, 0x8e), false, Qt::AlignRight);
    const QRectF area(0, 0, m_width, m_height);
    // A light 5 mm grid where it does not crowd the view.
    if (m_scene->pxPerMm() * 5 >= 9) {
        QPen grid(QColor(0xee, 0xf1, 0xf5), 0);
        grid.setCosmetic(true);
        p->setPen(grid);
        for (double x = 5; x < m_width; x += 5)
            p->drawLine(QPointF(x, 0), QPointF(x, m_height));
        for (double y = 5; y < m_height; y += 5)
            p->drawLine(QPointF(0, y), QPointF(m_width, y));
    }
    QPen edge(selected ? kAccent : QColor(0xc3, 0xcc, 0xd8), 0);
    edge.setCosmetic(true);
    p->setPen(edge);
    p->setBrush(Qt::NoBrush);
    p->drawRect(area);
}

double BandItem::edgeTolerance() const
{
    // Four screen pixels in millimetres.
    return 4 / m_scene->pxPerMm();
}

bool BandItem::onBottomEdge(const QPointF& at) const
{
    // True within four pixels above or below the bottom edge.
    return at.y() >= m_height - edgeTolerance() && at.y() <= m_height + edgeTolerance();
}

void BandItem::hoverMoveEvent(QGraphicsSceneHoverEvent* e)
{
    setCursor(onBottomEdge(e->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void BandItem::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && onBottomEdge(e->pos())) {
        m_resizing = true;
        // Only the band being resized stays selected.
        m_scene->clearSelection();
        setSelected(true);
        // Accepting the press makes this item receive the move and release events of the drag.
        e->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(e);
}

void BandItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    if (!m_resizing) {
        QGraphicsItem::mouseMoveEvent(e);
        return;
    }
    // The height snaps to the grid and stays within 1 to 2000 mm.
    const double h = std::clamp(snap(e->pos().y()), 1.0, 2000.0);
    if (h != m_height) {
        // boundingRect depends on m_height, so the scene must be told before it changes;
        // layoutBands then moves the bands below.
        prepareGeometryChange();
        m_height = h;
        m_scene->layoutBands();
    }
}

void BandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    if (!m_resizing) {
        QGraphicsItem::mouseReleaseEvent(e);
        return;
    }
    m_resizing = false;
    // A release with an unchanged height writes nothing to the model.
    if (m_height != model().height) {
        // The bands below already moved while dragging; the canvas stays as it is.
        TFrmReportDesigner* form = m_scene->form();
        form->beginChange();
        form->model().bands[m_band].height = m_height;
        form->objectsChanged();
        form->selectionChanged();
    }
}

// ---------------------------------------------------------------- objects

ObjectItem::ObjectItem(DesignScene* scene, BandItem* band, int object)
    : QGraphicsItem(band), m_scene(scene), m_bandItem(band), m_object(object)
{
    // ItemSendsGeometryChanges makes itemChange receive ItemPositionChange, where dragged
    // positions are snapped and clamped.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    syncFromModel();
}

const ReportObject& ObjectItem::model() const
{
    return m_scene->form()->currentTemplate().bands[band()].objects[m_object];
}

void ObjectItem::syncFromModel()
{
    const ReportObject& o = model();
    prepareGeometryChange();
    // m_syncing makes itemChange take the model's position as it is, without snapping or clamping.
    m_syncing = true;
    setPos(o.x, o.y);
    m_syncing = false;
    m_w = o.width;
    m_h = o.height;
    // Clearing the cached picture makes picture() load the file again on the next paint.
    m_picture = QImage();
    m_pictureFile.clear();
    update();
}

QRectF ObjectItem::boundingRect() const
{
    const double m = m_scene->handleMm();
    // Grown by a full handle size each way so the handles centred on the corners and edges lie
    // inside; normalized because a line's width and height can be negative.
    return QRectF(0, 0, m_w, m_h).normalized().adjusted(-m, -m, m, m);
}

QPainterPath ObjectItem::shape() const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill); // the handles overlap the object
    if (isLine()) {
        QPainterPath line;
        line.moveTo(0, 0);
        line.lineTo(m_w, m_h);
        QPainterPathStroker stroker;
        // At least six screen pixels wide so a thin line can still be clicked, or the line's own
        // width if that is wider.
        stroker.setWidth(std::max(6 / m_scene->pxPerMm(), model().lineWidth));
        path = stroker.createStroke(line);
        path.setFillRule(Qt::WindingFill);
    } else {
        path.addRect(QRectF(0, 0, m_w, m_h).normalized());
    }
    // Handles belong to the shape only while selected, which is why itemChange calls
    // prepareGeometryChange when the selection changes.
    if (isSelected()) {
        const double s = m_scene->handleMm();
        for (const QPointF& h : handles())
            path.addRect(QRectF(h - QPointF(s / 2, s / 2), QSizeF(s, s)));
    }
    return path;
}

void ObjectItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const ReportObject& o = model();
    // The object is drawn by the report renderer as the only item of a one-page report, so the
    // canvas shows it as it prints.
    RenderedReport one;
    one.page = m_scene->form()->currentTemplate().page;
    PageItem item;
    item.kind = o.kind;
    item.rect = QRectF(0, 0, m_w, m_h);
    item.text = o.text;
    item.style = o.style;
    item.lineWidth = o.lineWidth;
    item.lineColor = o.lineColor;
    item.fillColor = o.fillColor;
    item.keepAspect = o.keepAspect;
    if (o.kind == ReportObject::Kind::Picture)
        item.image = picture(o);
    one.pages.append(RenderedPage{{item}});
    // The report painter works in the device's pixels; this scales them back to millimetres.
    p->save();
    const double dpiX = p->device()->logicalDpiX(), dpiY = p->device()->logicalDpiY();
    // At 96 dpi each device pixel becomes 25.4 / 96, about 0.265 mm.
    p->scale(25.4 / dpiX, 25.4 / dpiY);
    paintPage(*p, one, 0);
    p->restore();

    const QRectF r = QRectF(0, 0, m_w, m_h).normalized();
    // A picture whose image could not be had shows a placeholder with its variable name in
    // brackets, or its file name when there is no variable.
    if (o.kind == ReportObject::Kind::Picture && item.image.isNull()) {
        p->fillRect(r, QColor(0xf1, 0xf4, 0xf8));
        drawScreenText(p, r, o.variable.isEmpty() ? o.file : QString(u'[' + o.variable + u']'), QColor(0x6a, 0x7a, 0x8e), false,
                       Qt::AlignHCenter);
    }
    // Text and picture objects get a dotted outline so they stay visible when empty.
    if (o.kind == ReportObject::Kind::Text || o.kind == ReportObject::Kind::Picture) {
        QPen outline(QColor(0xb4, 0xbe, 0xcc), 0, Qt::DotLine);
        outline.setCosmetic(true);
        p->setPen(outline);
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
    }
    if (isSelected()) {
        QPen pen(kAccent, 0);
        pen.setCosmetic(true);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // A selected line gets no box, only its two end handles.
        if (!isLine())
            p->drawRect(r);
        const double s = m_scene->handleMm();
        p->setBrush(Qt::white);
        for (const QPointF& h : handles())
            p->drawRect(QRectF(h - QPointF(s / 2, s / 2), QSizeF(s, s)));
    }
}

QVariant ObjectItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionChange && !m_syncing) {
        // Dragged: on the 1 mm grid, and kept inside its band and on the paper.
        QPointF p = value.toPointF();
        double x = snap(p.x()), y = snap(p.y());
        const PageSetup& page = m_scene->form()->currentTemplate().page;
        const double left = std::min(0.0, m_w), right = std::max(0.0, m_w);
        const double top = std::min(0.0, m_h), bottom = std::max(0.0, m_h);
        // In band coordinates the band starts at marginLeft: with marginLeft 20, page width 210
        // and width 50, x stays within -20..140. For a line of width -30, left is -30 and x stays
        // within 10..190; std::max keeps the upper bound from falling below the lower when the
        // object is wider than the page.
        x = std::clamp(x, -page.marginLeft - left, std::max(-page.marginLeft - left, page.pageWidth() - page.marginLeft - right));
        // The object stays between the band's top and bottom, measured the same way for negative
        // heights.
        y = std::clamp(y, -top, std::max(-top, m_bandItem->height() - bottom));
        return QPointF(x, y);
    }
    if (change == ItemSelectedHasChanged) {
        prepareGeometryChange(); // the handles come and go
        setZValue(value.toBool() ? 1 : 0); // a selected object's handles stay within reach
    }
    return QGraphicsItem::itemChange(change, value);
}

void ObjectItem::hoverMoveEvent(QGraphicsSceneHoverEvent* e)
{
    const int h = handleAt(e->pos());
    // Indexed like handles(): 0 top left, going clockwise to 7 at the left middle, so the corners
    // get diagonal cursors and the edge middles straight ones.
    static const Qt::CursorShape boxCursors[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                                                 Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    if (h < 0)
        setCursor(Qt::SizeAllCursor);
    else
        setCursor(isLine() ? Qt::CrossCursor : boxCursors[h]);
}

void ObjectItem::mousePressEvent(QGraphicsSceneMouseEvent* e)
{
    // Only a left press on a handle starts a resize; any other press gets the default select and
    // move.
    m_handle = e->button() == Qt::LeftButton ? handleAt(e->pos()) : -1;
    if (m_handle >= 0) {
        e->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(e);
}

void ObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent* e)
{
    if (m_handle < 0) {
        QGraphicsItem::mouseMoveEvent(e);
        return;
    }
    // Resizing: the dragged edge or corner follows the mouse on the grid.
    const QPointF at = m_bandItem->mapFromScene(e->scenePos());
    const double mx = snap(at.x()), my = snap(at.y());
    double x1 = pos().x(), y1 = pos().y(), x2 = x1 + m_w, y2 = y1 + m_h;
    if (isLine()) {
        // Handle 0 moves a line's start and the other handle its end, so width and height may turn
        // negative.
        if (m_handle == 0) {
            x1 = mx;
            y1 = my;
        } else {
            x2 = mx;
            y2 = my;
        }
    } else {
        // Left side is handles 0, 6, 7; right 2, 3, 4; top 0, 1, 2; bottom 4, 5, 6. A middle
        // handle moves one edge only.
        const bool left = m_handle == 0 || m_handle == 6 || m_handle == 7;
        const bool right = m_handle >= 2 && m_handle <= 4;
        const bool top = m_handle <= 2;
        const bool bottom = m_handle >= 4 && m_handle <= 6;
        // The opposite edge stays put and the moved edge stops kMinSize short of it, so the edges
        // never cross.
        if (left)
            x1 = std::min(mx, x2 - kMinSize);
        if (right)
            x2 = std::max(mx, x1 + kMinSize);
        if (top)
            y1 = std::min(my, y2 - kMinSize);
        if (bottom)
            y2 = std::max(my, y1 + kMinSize);
    }
    prepareGeometryChange();
    m_syncing = true;
    setPos(x1, y1);
    m_syncing = false;
    m_w = x2 - x1;
    m_h = y2 - y1;
    // The form learns the live geometry while the model still holds the old one.
    m_scene->form()->objectsChanging(band(), m_object, geometry());
}

void ObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* e)
{
    if (m_handle < 0) {
        QGraphicsItem::mouseReleaseEvent(e);
        // After an ordinary drag, commitMoves writes every object whose position now differs from
        // its model.
        m_scene->commitMoves();
        return;
    }
    m_handle = -1;
    const ReportObject& o = model();
    // A resize that ended where it started writes nothing.
    if (QRectF(o.x, o.y, o.width, o.height) != geometry()) {
        const QRectF g = geometry();
        const int b = band(), i = m_object;
        TFrmReportDesigner* form = m_scene->form();
        form->beginChange();
        ReportObject& target = form->model().bands[b].objects[i];
        target.x = g.x();
        target.y = g.y();
        target.width = g.width();
        target.height = g.height();
        form->objectsChanged();
    }
}

void ObjectItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e)
{
    QGraphicsItem::mouseDoubleClickEvent(e);
    // After default handling, a double-click asks the form to edit the selected object's text.
    m_scene->form()->editSelectedText();
}

QList<QPointF> ObjectItem::handles() const
{
    if (isLine())
        return {QPointF(0, 0), QPointF(m_w, m_h)};
    const double w = m_w, h = m_h;
    return {QPointF(0, 0), QPointF(w / 2, 0), QPointF(w, 0), QPointF(w, h / 2),
            QPointF(w, h), QPointF(w / 2, h), QPointF(0, h), QPointF(0, h / 2)};
}

int ObjectItem::handleAt(const QPointF& at) const
{
    // Only a selected object has handles to hit.
    if (!isSelected())
        return -1;
    // A hit counts within 0.75 of a handle size each way, so the hit area is one and a half
    // handles wide, larger than the drawn square.
    const double s = m_scene->handleMm() * 0.75;
    const QList<QPointF> hs = handles();
    for (int i = 0; i < hs.size(); ++i) {
        if (std::abs(at.x() - hs[i].x()) <= s && std::abs(at.y() - hs[i].y()) <= s)
            return i;
    }
    return -1;
}

QImage ObjectItem::picture(const ReportObject& o)
{
    if (o.file.isEmpty())
        return {};
    const QString path = templateLocalFile(m_scene->form()->currentTemplate().folder, o.file);
    // The image is loaded only when the resolved path changes; syncFromModel resets the cache.
    if (path != m_pictureFile) {
        m_pictureFile = path;
        // An empty path from templateLocalFile gives a null image, which paint shows as a
        // placeholder.
        m_picture = path.isEmpty() ? QImage() : QImage(path);
    }
    return m_picture;
}

// ---------------------------------------------------------------- the view

DesignView::DesignView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent)
{
    setObjectName(QStringLiteral("Canvas"));
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setBackgroundBrush(QColor(0x8a, 0x90, 0x99));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Dragging from empty space draws a frame that selects the objects inside it.
    setDragMode(QGraphicsView::RubberBandDrag);
    setRubberBandSelectionMode(Qt::ContainsItemShape); // objects inside the frame, not the bands it crosses
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
}

} // namespace designer

} // namespace reports
