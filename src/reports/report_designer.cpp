#include "reports/report_designer.h"

#include "core/log.h"
#include "core/texts.h"
#include "reports/report_icons.h"
#include "shell/ui_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionGraphicsItem>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace reports {

namespace {

const char* kSection = "FrmReportDesigner";
constexpr double kBandTitle = 6;   // mm: the strip with a band's name above the band
constexpr double kDesk = 12;       // mm of desk around the paper
constexpr double kHandlePx = 7;    // screen pixels of a resize handle
constexpr double kMinSize = 1;     // mm: the smallest object drawn by the mouse
constexpr int kUndoLimit = 200;
const QColor kAccent(0x2f, 0x6f, 0xb3);
const double kZoomSteps[] = {50, 75, 100, 125, 150, 200, 300, 400};

// A text of the window's section; "\n" in the language file starts a new line.
QString sectionText(const char* key)
{
    QString t = FormValue(QLatin1String(kSection), QLatin1String(key));
    t.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return t;
}

double snap(double v)
{
    return std::round(v);
}

// Display order of the bands: as they come out on paper, the footer at the bottom.
int bandRank(ReportBand::Kind kind)
{
    switch (kind) {
    case ReportBand::Kind::ReportTitle:
        return 0;
    case ReportBand::Kind::PageHeader:
        return 1;
    case ReportBand::Kind::MasterData:
        return 2;
    case ReportBand::Kind::ReportSummary:
        return 3;
    case ReportBand::Kind::PageFooter:
        return 4;
    }
    return 2;
}

QString numberText(double v)
{
    return QString::number(v, 'g', 10);
}

// "Name" or "Name=display name": the name a template writes, and what the list shows.
struct Variable {
    QString name;
    QString display;
};

QList<Variable> parseVariables(const QStringList& entries)
{
    QList<Variable> out;
    for (const QString& e : entries) {
        const qsizetype eq = e.indexOf(u'=');
        Variable v;
        v.name = (eq < 0 ? e : e.left(eq)).trimmed();
        v.display = eq < 0 ? QString() : e.mid(eq + 1).trimmed();
        if (!v.name.isEmpty())
            out.append(v);
    }
    return out;
}

QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double min, double max, double step = 1)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setLocale(QLocale::c());
    box->setRange(min, max);
    box->setDecimals(2);
    box->setSingleStep(step);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    box->setAccelerated(true);
    return box;
}

} // namespace

// ---------------------------------------------------------------- canvas items

class BandItem;
class ObjectItem;

class DesignScene : public QGraphicsScene {
public:
    explicit DesignScene(TFrmReportDesigner* form) : QGraphicsScene(form), form(form) {}

    TFrmReportDesigner* form;
    double pxPerMm = 96 / 25.4;             // of the view, for sizes that stay the same on screen
    QGraphicsRectItem* paper = nullptr;
    QList<BandItem*> bands;                 // in display order

    BandItem* bandItem(int band) const;
    ObjectItem* objectItem(int band, int object) const;
    QList<ObjectItem*> objectItems() const;
    void layoutBands();
    // Writes positions the mouse changed into the model as one change.
    void commitMoves();
    double handleMm() const { return kHandlePx / pxPerMm; }
};

namespace {

// The paper: white, with its margins drawn as guides.
class PaperItem : public QGraphicsRectItem {
public:
    PaperItem(const PageSetup& page) : m_page(page)
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(-1);
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF r = rect();
        p->fillRect(r.translated(1.2, 1.2), QColor(0, 0, 0, 60));
        p->fillRect(r, Qt::white);
        QPen guide(QColor(0xa9, 0xb6, 0xc6), 0, Qt::DashLine);
        guide.setCosmetic(true);
        p->setPen(guide);
        const double l = m_page.marginLeft, t = m_page.marginTop;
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

private:
    PageSetup m_page;
};

// Text drawn at a fixed screen size whatever the zoom.
void drawScreenText(QPainter* p, const QRectF& rect, const QString& text, const QColor& color, bool bold, Qt::Alignment align)
{
    const QRectF device = p->worldTransform().mapRect(rect);
    p->save();
    p->resetTransform();
    QFont f = QApplication::font();
    f.setPixelSize(std::max(7, std::min(12, int(device.height()) - 3)));
    f.setBold(bold);
    p->setFont(f);
    p->setPen(color);
    p->drawText(device.adjusted(6, 0, -6, 0), int(align) | Qt::AlignVCenter, text);
    p->restore();
}

} // namespace

// A band: the strip with its name above, the area its objects lie on below. The origin is the
// top-left corner of that area, so the objects' positions are the model's.
class BandItem : public QGraphicsItem {
public:
    BandItem(DesignScene* scene, int band, double width) : m_scene(scene), m_band(band), m_width(width)
    {
        m_height = model().height;
        setFlags(ItemIsSelectable);
        setAcceptHoverEvents(true);
    }

    int band() const { return m_band; }
    double height() const { return m_height; }
    const ReportBand& model() const { return m_scene->form->currentTemplate().bands[m_band]; }

    QRectF boundingRect() const override { return QRectF(0, -kBandTitle, m_width, kBandTitle + m_height + edgeTolerance()); }
    // The band and the strip of its bottom edge where the mouse drags the height.
    QPainterPath shape() const override
    {
        QPainterPath path;
        path.addRect(boundingRect());
        return path;
    }
    void zoomChanged() { prepareGeometryChange(); }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const bool selected = isSelected();
        const QRectF strip(0, -kBandTitle, m_width, kBandTitle);
        p->fillRect(strip, selected ? kAccent : QColor(0xe3, 0xea, 0xf3));
        drawScreenText(p, strip, m_scene->form->bandTitle(model()), selected ? Qt::white : QColor(0x2b, 0x4a, 0x6f), true,
                       Qt::AlignLeft);
        drawScreenText(p, strip, QStringLiteral("%1 mm").arg(numberText(m_height)),
                       selected ? QColor(0xdd, 0xe8, 0xf5) : QColor(0x6a, 0x7a, 0x8e), false, Qt::AlignRight);
        const QRectF area(0, 0, m_width, m_height);
        // A light 5 mm grid where it does not crowd the view.
        if (m_scene->pxPerMm * 5 >= 9) {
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

protected:
    double edgeTolerance() const { return 4 / m_scene->pxPerMm; }
    bool onBottomEdge(const QPointF& at) const
    {
        return at.y() >= m_height - edgeTolerance() && at.y() <= m_height + edgeTolerance();
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override
    {
        setCursor(onBottomEdge(e->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && onBottomEdge(e->pos())) {
            m_resizing = true;
            m_scene->clearSelection();
            setSelected(true);
            e->accept();
            return;
        }
        QGraphicsItem::mousePressEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (!m_resizing) {
            QGraphicsItem::mouseMoveEvent(e);
            return;
        }
        const double h = std::clamp(snap(e->pos().y()), 1.0, 2000.0);
        if (h != m_height) {
            prepareGeometryChange();
            m_height = h;
            m_scene->layoutBands();
        }
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (!m_resizing) {
            QGraphicsItem::mouseReleaseEvent(e);
            return;
        }
        m_resizing = false;
        if (m_height != model().height) {
            // The bands below already moved while dragging; the canvas stays as it is.
            TFrmReportDesigner* form = m_scene->form;
            form->beginChange();
            form->model().bands[m_band].height = m_height;
            form->objectsChanged();
            form->selectionChanged();
        }
    }

private:
    DesignScene* m_scene;
    int m_band;
    double m_width;
    double m_height;
    bool m_resizing = false;
};

// An object of a band, drawn by the report's own painter so it looks as it will print; the
// expressions show as written.
class ObjectItem : public QGraphicsItem {
public:
    ObjectItem(DesignScene* scene, BandItem* band, int object) : QGraphicsItem(band), m_scene(scene), m_bandItem(band), m_object(object)
    {
        setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
        setAcceptHoverEvents(true);
        syncFromModel();
    }

    int band() const { return m_bandItem->band(); }
    int object() const { return m_object; }
    const ReportObject& model() const { return m_scene->form->currentTemplate().bands[band()].objects[m_object]; }
    bool isLine() const { return model().kind == ReportObject::Kind::Line; }
    // x, y, width, height as the model keeps them (a line's width and height may be negative).
    QRectF geometry() const { return QRectF(pos(), QSizeF(m_w, m_h)); }

    void syncFromModel()
    {
        const ReportObject& o = model();
        prepareGeometryChange();
        m_syncing = true;
        setPos(o.x, o.y);
        m_syncing = false;
        m_w = o.width;
        m_h = o.height;
        m_picture = QImage();
        m_pictureFile.clear();
        update();
    }
    void zoomChanged() { prepareGeometryChange(); }

    QRectF boundingRect() const override
    {
        const double m = m_scene->handleMm();
        return QRectF(0, 0, m_w, m_h).normalized().adjusted(-m, -m, m, m);
    }

    QPainterPath shape() const override
    {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill); // the handles overlap the object
        if (isLine()) {
            QPainterPath line;
            line.moveTo(0, 0);
            line.lineTo(m_w, m_h);
            QPainterPathStroker stroker;
            stroker.setWidth(std::max(6 / m_scene->pxPerMm, model().lineWidth));
            path = stroker.createStroke(line);
            path.setFillRule(Qt::WindingFill);
        } else {
            path.addRect(QRectF(0, 0, m_w, m_h).normalized());
        }
        if (isSelected()) {
            const double s = m_scene->handleMm();
            for (const QPointF& h : handles())
                path.addRect(QRectF(h - QPointF(s / 2, s / 2), QSizeF(s, s)));
        }
        return path;
    }

    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const ReportObject& o = model();
        RenderedReport one;
        one.page = m_scene->form->currentTemplate().page;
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
        p->scale(25.4 / dpiX, 25.4 / dpiY);
        paintPage(*p, one, 0);
        p->restore();

        const QRectF r = QRectF(0, 0, m_w, m_h).normalized();
        if (o.kind == ReportObject::Kind::Picture && item.image.isNull()) {
            p->fillRect(r, QColor(0xf1, 0xf4, 0xf8));
            drawScreenText(p, r, o.variable.isEmpty() ? o.file : QString(u'[' + o.variable + u']'), QColor(0x6a, 0x7a, 0x8e), false,
                           Qt::AlignHCenter);
        }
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
            if (!isLine())
                p->drawRect(r);
            const double s = m_scene->handleMm();
            p->setBrush(Qt::white);
            for (const QPointF& h : handles())
                p->drawRect(QRectF(h - QPointF(s / 2, s / 2), QSizeF(s, s)));
        }
    }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override
    {
        if (change == ItemPositionChange && !m_syncing) {
            // Dragged: on the 1 mm grid, and kept inside its band and on the paper.
            QPointF p = value.toPointF();
            double x = snap(p.x()), y = snap(p.y());
            const PageSetup& page = m_scene->form->currentTemplate().page;
            const double left = std::min(0.0, m_w), right = std::max(0.0, m_w);
            const double top = std::min(0.0, m_h), bottom = std::max(0.0, m_h);
            x = std::clamp(x, -page.marginLeft - left, std::max(-page.marginLeft - left, page.pageWidth() - page.marginLeft - right));
            y = std::clamp(y, -top, std::max(-top, m_bandItem->height() - bottom));
            return QPointF(x, y);
        }
        if (change == ItemSelectedHasChanged) {
            prepareGeometryChange(); // the handles come and go
            setZValue(value.toBool() ? 1 : 0); // a selected object's handles stay within reach
        }
        return QGraphicsItem::itemChange(change, value);
    }

    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override
    {
        const int h = handleAt(e->pos());
        static const Qt::CursorShape boxCursors[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                                                     Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        if (h < 0)
            setCursor(Qt::SizeAllCursor);
        else
            setCursor(isLine() ? Qt::CrossCursor : boxCursors[h]);
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        m_handle = e->button() == Qt::LeftButton ? handleAt(e->pos()) : -1;
        if (m_handle >= 0) {
            e->accept();
            return;
        }
        QGraphicsItem::mousePressEvent(e);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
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
            if (m_handle == 0) {
                x1 = mx;
                y1 = my;
            } else {
                x2 = mx;
                y2 = my;
            }
        } else {
            const bool left = m_handle == 0 || m_handle == 6 || m_handle == 7;
            const bool right = m_handle >= 2 && m_handle <= 4;
            const bool top = m_handle <= 2;
            const bool bottom = m_handle >= 4 && m_handle <= 6;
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
        m_scene->form->objectsChanging(band(), m_object, geometry());
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (m_handle < 0) {
            QGraphicsItem::mouseReleaseEvent(e);
            m_scene->commitMoves();
            return;
        }
        m_handle = -1;
        const ReportObject& o = model();
        if (QRectF(o.x, o.y, o.width, o.height) != geometry()) {
            const QRectF g = geometry();
            const int b = band(), i = m_object;
            TFrmReportDesigner* form = m_scene->form;
            form->beginChange();
            ReportObject& target = form->model().bands[b].objects[i];
            target.x = g.x();
            target.y = g.y();
            target.width = g.width();
            target.height = g.height();
            form->objectsChanged();
        }
    }

    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override
    {
        QGraphicsItem::mouseDoubleClickEvent(e);
        m_scene->form->editSelectedText();
    }

private:
    QList<QPointF> handles() const
    {
        if (isLine())
            return {QPointF(0, 0), QPointF(m_w, m_h)};
        const double w = m_w, h = m_h;
        return {QPointF(0, 0), QPointF(w / 2, 0), QPointF(w, 0), QPointF(w, h / 2),
                QPointF(w, h), QPointF(w / 2, h), QPointF(0, h), QPointF(0, h / 2)};
    }

    int handleAt(const QPointF& at) const
    {
        if (!isSelected())
            return -1;
        const double s = m_scene->handleMm() * 0.75;
        const QList<QPointF> hs = handles();
        for (int i = 0; i < hs.size(); ++i) {
            if (std::abs(at.x() - hs[i].x()) <= s && std::abs(at.y() - hs[i].y()) <= s)
                return i;
        }
        return -1;
    }

    QImage picture(const ReportObject& o)
    {
        if (o.file.isEmpty())
            return {};
        const QString path = templateLocalFile(m_scene->form->currentTemplate().folder, o.file);
        if (path != m_pictureFile) {
            m_pictureFile = path;
            m_picture = path.isEmpty() ? QImage() : QImage(path);
        }
        return m_picture;
    }

    DesignScene* m_scene;
    BandItem* m_bandItem;
    int m_object;
    double m_w = 0, m_h = 0;
    int m_handle = -1;
    bool m_syncing = false;
    QImage m_picture;
    QString m_pictureFile;
};

BandItem* DesignScene::bandItem(int band) const
{
    for (BandItem* b : bands) {
        if (b->band() == band)
            return b;
    }
    return nullptr;
}

ObjectItem* DesignScene::objectItem(int band, int object) const
{
    for (ObjectItem* o : objectItems()) {
        if (o->band() == band && o->object() == object)
            return o;
    }
    return nullptr;
}

QList<ObjectItem*> DesignScene::objectItems() const
{
    QList<ObjectItem*> out;
    for (BandItem* b : bands) {
        for (QGraphicsItem* child : b->childItems())
            out.append(static_cast<ObjectItem*>(child));
    }
    return out;
}

void DesignScene::layoutBands()
{
    const PageSetup& page = form->currentTemplate().page;
    double y = page.marginTop;
    for (BandItem* b : bands) {
        b->setPos(page.marginLeft, y + kBandTitle);
        y += kBandTitle + b->height();
    }
    const double paperHeight = std::max(page.pageHeight(), y + page.marginBottom);
    paper->setRect(0, 0, page.pageWidth(), paperHeight);
    setSceneRect(-kDesk, -kDesk, page.pageWidth() + 2 * kDesk, paperHeight + 2 * kDesk);
}

void DesignScene::commitMoves()
{
    QList<ObjectItem*> moved;
    for (ObjectItem* o : objectItems()) {
        const ReportObject& m = o->model();
        if (std::abs(m.x - o->pos().x()) > 1e-9 || std::abs(m.y - o->pos().y()) > 1e-9)
            moved.append(o);
    }
    if (moved.isEmpty())
        return;
    form->beginChange();
    for (ObjectItem* o : moved) {
        ReportObject& m = form->model().bands[o->band()].objects[o->object()];
        m.x = o->pos().x();
        m.y = o->pos().y();
    }
    form->objectsChanged();
}

// ---------------------------------------------------------------- property panel

namespace {

// A colour chosen from a small palette (or the colour dialog); "none" where a colour may be absent.
class ColorButton : public QToolButton {
public:
    ColorButton(const char* name, bool allowNone, QWidget* parent) : QToolButton(parent)
    {
        setObjectName(QString::fromLatin1(name));
        setPopupMode(QToolButton::InstantPopup);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setMinimumWidth(110);
        auto* menu = new QMenu(this);
        if (allowNone) {
            QAction* none = menu->addAction(swatch(QColor()), sectionText("NoColor"));
            none->setObjectName(QStringLiteral("none"));
            connect(none, &QAction::triggered, this, [this] { choose(QColor()); });
            menu->addSeparator();
        }
        static const char* palette[] = {"#000000", "#404040", "#808080", "#c0c0c0", "#ffffff", "#c00000", "#e26b0a", "#ffd700",
                                        "#2e7d32", "#00838f", "#1f4e9c", "#000080", "#6a1b9a", "#7f4f24", "#e8eef6", "#fdf2d0"};
        for (const char* c : palette) {
            const QColor color = QColor::fromString(QLatin1String(c));
            QAction* a = menu->addAction(swatch(color), QString::fromLatin1(c));
            connect(a, &QAction::triggered, this, [this, color] { choose(color); });
        }
        menu->addSeparator();
        QAction* other = menu->addAction(sectionText("OtherColor"));
        connect(other, &QAction::triggered, this, [this] {
            const QColor c = QColorDialog::getColor(m_color.isValid() ? m_color : Qt::black, this);
            if (c.isValid())
                choose(c);
        });
        setMenu(menu);
        setColor(QColor());
    }

    void setColor(const QColor& c)
    {
        m_color = c;
        setIcon(swatch(c));
        setText(c.isValid() ? c.name() : sectionText("NoColor"));
    }
    QColor color() const { return m_color; }
    std::function<void(const QColor&)> chosen;

private:
    void choose(const QColor& c)
    {
        setColor(c);
        if (chosen)
            chosen(c);
    }
    static QIcon swatch(const QColor& c)
    {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.setBrush(c.isValid() ? QBrush(c) : QBrush(Qt::white));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        if (!c.isValid()) {
            p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1.5));
            p.drawLine(QPointF(3, 13), QPointF(13, 3));
        }
        return QIcon(pm);
    }
    QColor m_color;
};

QLabel* label(QWidget* parent, const char* key)
{
    return new QLabel(sectionText(key), parent);
}

QGroupBox* group(QWidget* parent, const char* name)
{
    auto* g = new QGroupBox(parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

QComboBox* combo(QWidget* parent, const char* name, bool editable = false)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QCheckBox* check(QWidget* parent, const char* name)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QFormLayout* form(QGroupBox* g)
{
    auto* f = new QFormLayout(g);
    f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    f->setContentsMargins(8, 6, 8, 8);
    f->setHorizontalSpacing(8);
    f->setVerticalSpacing(5);
    return f;
}

struct Paper {
    const char* name;
    QPageSize::PageSizeId id;
};
const Paper kPapers[] = {{"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5}, {"B5", QPageSize::B5},
                         {"Letter", QPageSize::Letter}};

} // namespace

// The properties of what is selected: an object (position and size, then what its kind has), a
// band (height, data source) or the page (size, orientation, margins).
class PropertyPanel : public QScrollArea {
public:
    explicit PropertyPanel(TFrmReportDesigner* form);

    void showSelection();      // the whole panel, after a change of selection or structure
    void showGeometry();       // position and size only, while the mouse or keys move things
    void showGeometry(const QRectF& g);
    void refreshVariables();
    void focusText();

private:
    ReportObject* object();
    ReportBand* band();
    void change(const QString& key, const std::function<void(ReportObject&)>& f);
    void changeBand(const QString& key, const std::function<void(ReportBand&)>& f, bool structure);
    void changePage(const QString& key, const std::function<void(ReportTemplate&)>& f);
    void insertVariable();
    void filterVariables();
    void showFormatRows();
    void showPaper();

    TFrmReportDesigner* m_form;
    bool m_filling = false;
    int m_band = -1, m_object = -1;

    QLabel* m_title;
    QGroupBox *grpGeometry, *grpText, *grpFont, *grpFrame, *grpFormat, *grpLine, *grpPicture, *grpBand, *grpPage;
    QDoubleSpinBox *spnX, *spnY, *spnWidth, *spnHeight;
    QPlainTextEdit* edtText;
    QLineEdit* edtVariableFilter;
    QListWidget* lstVariables;
    QToolButton* btnInsertVariable;
    QComboBox* cbFont;
    QDoubleSpinBox* spnFontSize;
    QToolButton *btnBold, *btnItalic, *btnUnderline;
    ColorButton* btnTextColor;
    QComboBox *cbHAlign, *cbVAlign;
    QCheckBox* chkWrap;
    QCheckBox *chkFrameLeft, *chkFrameTop, *chkFrameRight, *chkFrameBottom;
    QDoubleSpinBox* spnFrameWidth;
    ColorButton* btnTextFill;
    QComboBox* cbFormat;
    QFormLayout* formatForm;
    QSpinBox* spnDecimals;
    QCheckBox *chkThousands, *chkHideZero;
    QLineEdit* edtPattern;
    QFormLayout* lineForm;
    QDoubleSpinBox* spnLineWidth;
    ColorButton *btnLineColor, *btnRectFill;
    QComboBox* cbPictureVariable;
    QLineEdit* edtPictureFile;
    QCheckBox* chkKeepAspect;
    QFormLayout* bandForm;
    QDoubleSpinBox* spnBandHeight;
    QComboBox* cbDataSet;
    QLineEdit* edtReportName;
    QComboBox *cbPaper, *cbOrientation;
    QDoubleSpinBox *spnPaperWidth, *spnPaperHeight, *spnMarginLeft, *spnMarginTop, *spnMarginRight, *spnMarginBottom;
};

PropertyPanel::PropertyPanel(TFrmReportDesigner* owner) : QScrollArea(owner), m_form(owner)
{
    setObjectName(QStringLiteral("PropertyPanel"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(this);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(8);
    m_title = new QLabel(body);
    QFont tf = m_title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.15);
    m_title->setFont(tf);
    v->addWidget(m_title);

    // Position and size.
    grpGeometry = group(body, "grpGeometry");
    {
        auto* g = new QGridLayout(grpGeometry);
        g->setContentsMargins(8, 6, 8, 8);
        g->setHorizontalSpacing(6);
        spnX = mmBox(grpGeometry, "spnX", -1000, 1000);
        spnY = mmBox(grpGeometry, "spnY", -1000, 1000);
        spnWidth = mmBox(grpGeometry, "spnWidth", -1000, 1000);
        spnHeight = mmBox(grpGeometry, "spnHeight", -1000, 1000);
        g->addWidget(label(grpGeometry, "lblX"), 0, 0, Qt::AlignRight);
        g->addWidget(spnX, 0, 1);
        g->addWidget(label(grpGeometry, "lblY"), 0, 2, Qt::AlignRight);
        g->addWidget(spnY, 0, 3);
        g->addWidget(label(grpGeometry, "lblWidth"), 1, 0, Qt::AlignRight);
        g->addWidget(spnWidth, 1, 1);
        g->addWidget(label(grpGeometry, "lblHeight"), 1, 2, Qt::AlignRight);
        g->addWidget(spnHeight, 1, 3);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
    }
    v->addWidget(grpGeometry);

    // Text and the variables to put into it.
    grpText = group(body, "grpText");
    {
        auto* g = new QVBoxLayout(grpText);
        g->setContentsMargins(8, 6, 8, 8);
        edtText = new QPlainTextEdit(grpText);
        edtText->setObjectName(QStringLiteral("edtText"));
        edtText->setTabChangesFocus(true);
        edtText->setFixedHeight(edtText->fontMetrics().lineSpacing() * 4 + 12);
        g->addWidget(edtText);
        auto* row = new QHBoxLayout;
        row->addWidget(label(grpText, "lblVariables"));
        edtVariableFilter = new QLineEdit(grpText);
        edtVariableFilter->setObjectName(QStringLiteral("edtVariableFilter"));
        edtVariableFilter->setPlaceholderText(sectionText("VariableFilter"));
        edtVariableFilter->setClearButtonEnabled(true);
        row->addWidget(edtVariableFilter, 1);
        g->addLayout(row);
        lstVariables = new QListWidget(grpText);
        lstVariables->setObjectName(QStringLiteral("lstVariables"));
        lstVariables->setMinimumHeight(120);
        lstVariables->setAlternatingRowColors(true);
        g->addWidget(lstVariables, 1);
        btnInsertVariable = new QToolButton(grpText);
        btnInsertVariable->setObjectName(QStringLiteral("btnInsertVariable"));
        btnInsertVariable->setToolButtonStyle(Qt::ToolButtonTextOnly);
        g->addWidget(btnInsertVariable, 0, Qt::AlignRight);
    }
    v->addWidget(grpText);

    // Font and alignment.
    grpFont = group(body, "grpFont");
    {
        auto* f = form(grpFont);
        cbFont = combo(grpFont, "cbFont");
        cbFont->addItem(sectionText("DefaultFont"), QString());
        for (const QString& family : QFontDatabase::families())
            cbFont->addItem(family, family);
        cbFont->setMaxVisibleItems(20);
        cbFont->setMinimumContentsLength(10);
        cbFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        f->addRow(label(grpFont, "lblFont"), cbFont);
        auto* row = new QHBoxLayout;
        spnFontSize = new QDoubleSpinBox(grpFont);
        spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
        spnFontSize->setLocale(QLocale::c());
        spnFontSize->setRange(1, 500);
        spnFontSize->setDecimals(1);
        spnFontSize->setKeyboardTracking(false);
        row->addWidget(spnFontSize, 1);
        auto style = [&](const char* name, const char* glyph, void (*apply)(QFont&)) {
            auto* b = new QToolButton(grpFont);
            b->setObjectName(QString::fromLatin1(name));
            b->setCheckable(true);
            b->setText(QString::fromUtf8(glyph));
            QFont f = b->font();
            apply(f);
            b->setFont(f);
            b->setFixedWidth(28);
            row->addWidget(b);
            return b;
        };
        btnBold = style("btnBold", "B", [](QFont& f) { f.setBold(true); });
        btnItalic = style("btnItalic", "I", [](QFont& f) { f.setItalic(true); });
        btnUnderline = style("btnUnderline", "U", [](QFont& f) { f.setUnderline(true); });
        f->addRow(label(grpFont, "lblFontSize"), row);
        btnTextColor = new ColorButton("btnTextColor", false, grpFont);
        f->addRow(label(grpFont, "lblTextColor"), btnTextColor);
        cbHAlign = combo(grpFont, "cbHAlign");
        cbHAlign->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
        f->addRow(label(grpFont, "lblHAlign"), cbHAlign);
        cbVAlign = combo(grpFont, "cbVAlign");
        cbVAlign->addItems({QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});
        f->addRow(label(grpFont, "lblVAlign"), cbVAlign);
        chkWrap = check(grpFont, "chkWrap");
        f->addRow(QString(), chkWrap);
    }
    v->addWidget(grpFont);

    // Frame lines and background.
    grpFrame = group(body, "grpFrame");
    {
        auto* f = form(grpFrame);
        auto* sides = new QHBoxLayout;
        chkFrameLeft = check(grpFrame, "chkFrameLeft");
        chkFrameTop = check(grpFrame, "chkFrameTop");
        chkFrameRight = check(grpFrame, "chkFrameRight");
        chkFrameBottom = check(grpFrame, "chkFrameBottom");
        for (QCheckBox* c : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom})
            sides->addWidget(c);
        sides->addStretch(1);
        f->addRow(label(grpFrame, "lblFrameSides"), sides);
        spnFrameWidth = mmBox(grpFrame, "spnFrameWidth", 0, 50, 0.1);
        f->addRow(label(grpFrame, "lblFrameWidth"), spnFrameWidth);
        btnTextFill = new ColorButton("btnTextFill", true, grpFrame);
        f->addRow(label(grpFrame, "lblFill"), btnTextFill);
    }
    v->addWidget(grpFrame);

    // How values print.
    grpFormat = group(body, "grpFormat");
    {
        formatForm = form(grpFormat);
        cbFormat = combo(grpFormat, "cbFormat");
        cbFormat->addItems({QStringLiteral("General"), QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Date and time")});
        formatForm->addRow(label(grpFormat, "lblFormat"), cbFormat);
        spnDecimals = new QSpinBox(grpFormat);
        spnDecimals->setObjectName(QStringLiteral("spnDecimals"));
        spnDecimals->setRange(0, 10);
        formatForm->addRow(label(grpFormat, "lblDecimals"), spnDecimals);
        chkThousands = check(grpFormat, "chkThousands");
        formatForm->addRow(QString(), chkThousands);
        chkHideZero = check(grpFormat, "chkHideZero");
        formatForm->addRow(QString(), chkHideZero);
        edtPattern = new QLineEdit(grpFormat);
        edtPattern->setObjectName(QStringLiteral("edtPattern"));
        edtPattern->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
        formatForm->addRow(label(grpFormat, "lblPattern"), edtPattern);
    }
    v->addWidget(grpFormat);

    // Lines and rectangles.
    grpLine = group(body, "grpLine");
    {
        lineForm = form(grpLine);
        spnLineWidth = mmBox(grpLine, "spnLineWidth", 0, 50, 0.1);
        lineForm->addRow(label(grpLine, "lblLineWidth"), spnLineWidth);
        btnLineColor = new ColorButton("btnLineColor", true, grpLine);
        lineForm->addRow(label(grpLine, "lblLineColor"), btnLineColor);
        btnRectFill = new ColorButton("btnRectFill", true, grpLine);
        lineForm->addRow(label(grpLine, "lblFill"), btnRectFill);
    }
    v->addWidget(grpLine);

    // Pictures.
    grpPicture = group(body, "grpPicture");
    {
        auto* f = form(grpPicture);
        cbPictureVariable = combo(grpPicture, "cbPictureVariable", true);
        f->addRow(label(grpPicture, "lblPictureVariable"), cbPictureVariable);
        edtPictureFile = new QLineEdit(grpPicture);
        edtPictureFile->setObjectName(QStringLiteral("edtPictureFile"));
        f->addRow(label(grpPicture, "lblPictureFile"), edtPictureFile);
        chkKeepAspect = check(grpPicture, "chkKeepAspect");
        f->addRow(QString(), chkKeepAspect);
    }
    v->addWidget(grpPicture);

    // Bands.
    grpBand = group(body, "grpBand");
    {
        bandForm = form(grpBand);
        spnBandHeight = mmBox(grpBand, "spnBandHeight", 0, 2000);
        bandForm->addRow(label(grpBand, "lblBandHeight"), spnBandHeight);
        cbDataSet = combo(grpBand, "cbDataSet", true);
        bandForm->addRow(label(grpBand, "lblDataSet"), cbDataSet);
    }
    v->addWidget(grpBand);

    // The page.
    grpPage = group(body, "grpPage");
    {
        auto* f = form(grpPage);
        edtReportName = new QLineEdit(grpPage);
        edtReportName->setObjectName(QStringLiteral("edtReportName"));
        f->addRow(label(grpPage, "lblReportName"), edtReportName);
        cbPaper = combo(grpPage, "cbPaper");
        for (const Paper& p : kPapers)
            cbPaper->addItem(QString::fromLatin1(p.name), int(p.id));
        cbPaper->addItem(sectionText("CustomPaper"), -1);
        f->addRow(label(grpPage, "lblPaper"), cbPaper);
        spnPaperWidth = mmBox(grpPage, "spnPaperWidth", 10, 1000);
        f->addRow(label(grpPage, "lblPaperWidth"), spnPaperWidth);
        spnPaperHeight = mmBox(grpPage, "spnPaperHeight", 10, 1000);
        f->addRow(label(grpPage, "lblPaperHeight"), spnPaperHeight);
        cbOrientation = combo(grpPage, "cbOrientation");
        cbOrientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
        f->addRow(label(grpPage, "lblOrientation"), cbOrientation);
        spnMarginLeft = mmBox(grpPage, "spnMarginLeft", 0, 500);
        f->addRow(label(grpPage, "lblMarginLeft"), spnMarginLeft);
        spnMarginTop = mmBox(grpPage, "spnMarginTop", 0, 500);
        f->addRow(label(grpPage, "lblMarginTop"), spnMarginTop);
        spnMarginRight = mmBox(grpPage, "spnMarginRight", 0, 500);
        f->addRow(label(grpPage, "lblMarginRight"), spnMarginRight);
        spnMarginBottom = mmBox(grpPage, "spnMarginBottom", 0, 500);
        f->addRow(label(grpPage, "lblMarginBottom"), spnMarginBottom);
    }
    v->addWidget(grpPage);
    v->addStretch(1);
    setWidget(body);

    // ---- edits go into the model
    const auto geometry = [this](const char* key, QDoubleSpinBox* box, double ReportObject::*field) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, key, field](double value) {
            change(QLatin1String(key), [&](ReportObject& o) {
                if (field == &ReportObject::width || field == &ReportObject::height) {
                    if (o.kind != ReportObject::Kind::Line)
                        value = std::max(0.0, value);
                }
                o.*field = value;
            });
        });
    };
    geometry("x", spnX, &ReportObject::x);
    geometry("y", spnY, &ReportObject::y);
    geometry("width", spnWidth, &ReportObject::width);
    geometry("height", spnHeight, &ReportObject::height);
    connect(edtText, &QPlainTextEdit::textChanged, this, [this] {
        change(QStringLiteral("text"), [&](ReportObject& o) { o.text = edtText->toPlainText(); });
    });
    connect(edtVariableFilter, &QLineEdit::textChanged, this, [this] { filterVariables(); });
    connect(lstVariables, &QListWidget::itemActivated, this, [this] { insertVariable(); });
    connect(btnInsertVariable, &QToolButton::clicked, this, [this] { insertVariable(); });
    connect(cbFont, &QComboBox::activated, this, [this](int i) {
        change(QStringLiteral("font"), [&](ReportObject& o) { o.style.fontFamily = cbFont->itemData(i).toString(); });
    });
    connect(spnFontSize, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        change(QStringLiteral("fontSize"), [&](ReportObject& o) { o.style.fontSize = v; });
    });
    connect(btnBold, &QToolButton::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.bold = on; }); });
    connect(btnItalic, &QToolButton::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.italic = on; }); });
    connect(btnUnderline, &QToolButton::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.underline = on; }); });
    btnTextColor->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.style.color = c; }); };
    connect(cbHAlign, &QComboBox::activated, this, [this](int i) {
        static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        change({}, [&](ReportObject& o) { o.style.align = (o.style.align & Qt::AlignVertical_Mask) | h[i]; });
    });
    connect(cbVAlign, &QComboBox::activated, this, [this](int i) {
        static const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        change({}, [&](ReportObject& o) { o.style.align = (o.style.align & Qt::AlignHorizontal_Mask) | v[i]; });
    });
    connect(chkWrap, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.wordWrap = on; }); });
    for (QCheckBox* side : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom}) {
        connect(side, &QCheckBox::toggled, this, [this] {
            change({}, [&](ReportObject& o) {
                QString f;
                if (chkFrameLeft->isChecked())
                    f += u'l';
                if (chkFrameTop->isChecked())
                    f += u't';
                if (chkFrameRight->isChecked())
                    f += u'r';
                if (chkFrameBottom->isChecked())
                    f += u'b';
                o.style.frame = f;
            });
        });
    }
    connect(spnFrameWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        change(QStringLiteral("frameWidth"), [&](ReportObject& o) { o.style.frameWidth = v; });
    });
    btnTextFill->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.style.fill = c; }); };
    connect(cbFormat, &QComboBox::activated, this, [this](int i) {
        change({}, [&](ReportObject& o) { o.format.kind = ValueFormat::Kind(i); });
        showFormatRows();
    });
    connect(spnDecimals, &QSpinBox::valueChanged, this, [this](int v) {
        change(QStringLiteral("decimals"), [&](ReportObject& o) { o.format.decimals = v; });
    });
    connect(chkThousands, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.format.thousands = on; }); });
    connect(chkHideZero, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.format.hideZero = on; }); });
    connect(edtPattern, &QLineEdit::textEdited, this, [this](const QString& t) {
        change(QStringLiteral("pattern"), [&](ReportObject& o) { o.format.pattern = t.trimmed(); });
    });
    connect(spnLineWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        change(QStringLiteral("lineWidth"), [&](ReportObject& o) { o.lineWidth = v; });
    });
    btnLineColor->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.lineColor = c; }); };
    btnRectFill->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.fillColor = c; }); };
    connect(cbPictureVariable, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        change(QStringLiteral("pictureVariable"), [&](ReportObject& o) {
            QString name = t.trimmed();
            if (name.startsWith(u'[') && name.endsWith(u']'))
                name = name.mid(1, name.size() - 2).trimmed();
            o.variable = name;
        });
    });
    connect(edtPictureFile, &QLineEdit::textEdited, this, [this](const QString& t) {
        change(QStringLiteral("pictureFile"), [&](ReportObject& o) { o.file = t.trimmed(); });
    });
    connect(chkKeepAspect, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.keepAspect = on; }); });

    connect(spnBandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        changeBand(QStringLiteral("bandHeight"), [&](ReportBand& b) { b.height = v; }, true);
    });
    connect(cbDataSet, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        changeBand(QStringLiteral("dataSet"), [&](ReportBand& b) { b.dataSet = t.trimmed(); }, false);
    });

    connect(edtReportName, &QLineEdit::textEdited, this, [this](const QString& t) {
        changePage(QStringLiteral("name"), [&](ReportTemplate& r) { r.name = t; });
    });
    connect(cbPaper, &QComboBox::activated, this, [this](int i) {
        const int id = cbPaper->itemData(i).toInt();
        if (id < 0)
            return;
        const QSizeF s = QPageSize::size(QPageSize::PageSizeId(id), QPageSize::Millimeter);
        changePage({}, [&](ReportTemplate& r) {
            r.page.width = std::round(s.width() * 10) / 10;
            r.page.height = std::round(s.height() * 10) / 10;
        });
    });
    const auto pageBox = [this](const char* key, QDoubleSpinBox* box, double PageSetup::*field) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, key, field](double v) {
            changePage(QLatin1String(key), [&](ReportTemplate& r) { r.page.*field = v; });
        });
    };
    pageBox("paperWidth", spnPaperWidth, &PageSetup::width);
    pageBox("paperHeight", spnPaperHeight, &PageSetup::height);
    pageBox("marginLeft", spnMarginLeft, &PageSetup::marginLeft);
    pageBox("marginTop", spnMarginTop, &PageSetup::marginTop);
    pageBox("marginRight", spnMarginRight, &PageSetup::marginRight);
    pageBox("marginBottom", spnMarginBottom, &PageSetup::marginBottom);
    connect(cbOrientation, &QComboBox::activated, this, [this](int i) {
        changePage({}, [&](ReportTemplate& r) { r.page.landscape = i == 1; });
    });
}

ReportObject* PropertyPanel::object()
{
    ReportTemplate& r = m_form->model();
    if (m_band < 0 || m_band >= r.bands.size() || m_object < 0 || m_object >= r.bands[m_band].objects.size())
        return nullptr;
    return &r.bands[m_band].objects[m_object];
}

ReportBand* PropertyPanel::band()
{
    ReportTemplate& r = m_form->model();
    if (m_band < 0 || m_band >= r.bands.size())
        return nullptr;
    return &r.bands[m_band];
}

void PropertyPanel::change(const QString& key, const std::function<void(ReportObject&)>& f)
{
    if (m_filling || !object())
        return;
    m_form->beginChange(key.isEmpty() ? QString() : QStringLiteral("%1:%2:%3").arg(key).arg(m_band).arg(m_object));
    f(*object());
    m_form->objectsChanged();
}

void PropertyPanel::changeBand(const QString& key, const std::function<void(ReportBand&)>& f, bool structure)
{
    if (m_filling || !band())
        return;
    m_form->beginChange(QStringLiteral("%1:%2").arg(key).arg(m_band));
    f(*band());
    if (structure) {
        const int b = m_band;
        m_form->structureChanged();
        m_form->selectBand(b);
    } else {
        m_form->objectsChanged();
    }
}

void PropertyPanel::changePage(const QString& key, const std::function<void(ReportTemplate&)>& f)
{
    if (m_filling)
        return;
    m_form->beginChange(key.isEmpty() ? QString() : QStringLiteral("page:%1").arg(key));
    f(m_form->model());
    if (key == QLatin1String("name")) {
        m_form->objectsChanged();
        return;
    }
    m_form->structureChanged();
}

void PropertyPanel::showGeometry()
{
    if (const ReportObject* o = object())
        showGeometry(QRectF(o->x, o->y, o->width, o->height));
}

void PropertyPanel::showGeometry(const QRectF& g)
{
    const bool filling = m_filling;
    m_filling = true;
    spnX->setValue(g.x());
    spnY->setValue(g.y());
    spnWidth->setValue(g.width());
    spnHeight->setValue(g.height());
    m_filling = filling;
}

void PropertyPanel::showFormatRows()
{
    const int kind = cbFormat->currentIndex();
    formatForm->setRowVisible(spnDecimals, kind == 1);
    formatForm->setRowVisible(chkThousands, kind == 1);
    formatForm->setRowVisible(chkHideZero, kind == 1);
    formatForm->setRowVisible(edtPattern, kind == 2 || kind == 3);
}

void PropertyPanel::showPaper()
{
    const PageSetup& p = m_form->currentTemplate().page;
    int index = cbPaper->count() - 1;
    for (int i = 0; i < int(std::size(kPapers)); ++i) {
        const QSizeF s = QPageSize::size(kPapers[i].id, QPageSize::Millimeter);
        if (std::abs(s.width() - p.width) < 0.6 && std::abs(s.height() - p.height) < 0.6)
            index = i;
    }
    cbPaper->setCurrentIndex(index);
}

void PropertyPanel::refreshVariables()
{
    lstVariables->clear();
    QStringList names;
    QList<Variable> all = parseVariables(m_form->options().variables);
    for (const char* builtIn : {"Page#", "TotalPages#", "Line#", "Date", "Time"})
        all.append({QString::fromLatin1(builtIn), QString()});
    for (const ReportSubtotal& s : m_form->currentTemplate().subtotals)
        all.append({s.name, QString()});
    QStringList seen;
    for (const Variable& v : std::as_const(all)) {
        if (seen.contains(v.name, Qt::CaseInsensitive))
            continue;
        seen.append(v.name);
        auto* item = new QListWidgetItem(v.display.isEmpty() ? v.name : QStringLiteral("%1  [%2]").arg(v.display, v.name), lstVariables);
        item->setData(Qt::UserRole, v.name);
        item->setToolTip(QString(u'[' + v.name + u']'));
    }
    const QString current = cbPictureVariable->currentText();
    const bool filling = m_filling;
    m_filling = true;
    cbPictureVariable->clear();
    cbPictureVariable->addItem(QString());
    cbPictureVariable->addItems(seen);
    cbPictureVariable->setEditText(current);
    m_filling = filling;
    filterVariables();
}

void PropertyPanel::filterVariables()
{
    const QString f = edtVariableFilter->text().trimmed();
    for (int i = 0; i < lstVariables->count(); ++i) {
        QListWidgetItem* item = lstVariables->item(i);
        item->setHidden(!f.isEmpty() && !item->text().contains(f, Qt::CaseInsensitive));
    }
}

void PropertyPanel::insertVariable()
{
    QListWidgetItem* item = lstVariables->currentItem();
    if (!item || item->isHidden() || !object())
        return;
    edtText->insertPlainText(QString(u'[' + item->data(Qt::UserRole).toString() + u']'));
    edtText->setFocus();
}

void PropertyPanel::focusText()
{
    if (grpText->isVisible()) {
        edtText->setFocus();
        edtText->selectAll();
    }
}

void PropertyPanel::showSelection()
{
    m_band = m_form->selectedBand();
    m_object = m_form->selectedObject();
    m_filling = true;
    const ReportTemplate& r = m_form->currentTemplate();
    const ReportObject* o = object();
    const ReportBand* b = band();
    const bool isText = o && o->kind == ReportObject::Kind::Text;
    const bool isLine = o && o->kind == ReportObject::Kind::Line;
    const bool isRect = o && o->kind == ReportObject::Kind::Rect;
    const bool isPicture = o && o->kind == ReportObject::Kind::Picture;
    const int many = m_form->selectedObjectCount();

    grpGeometry->setVisible(o);
    grpText->setVisible(isText);
    grpFont->setVisible(isText);
    grpFrame->setVisible(isText);
    grpFormat->setVisible(isText);
    grpLine->setVisible(isLine || isRect);
    grpPicture->setVisible(isPicture);
    grpBand->setVisible(b && !o);
    grpPage->setVisible(!b && many == 0);

    if (many > 1) {
        m_title->setText(FormatText(sectionText("ManySelected"), {QString::number(many)}));
    } else if (o) {
        static const char* kinds[] = {"KindText", "KindLine", "KindRect", "KindPicture"};
        m_title->setText(QStringLiteral("%1 · %2").arg(sectionText(kinds[int(o->kind)]), m_form->bandTitle(*b)));
    } else if (b) {
        m_title->setText(m_form->bandTitle(*b));
    } else {
        m_title->setText(sectionText("PageTitle"));
    }

    if (o) {
        const double minSize = isLine ? -1000 : 0;
        spnWidth->setMinimum(minSize);
        spnHeight->setMinimum(minSize);
        showGeometry(QRectF(o->x, o->y, o->width, o->height));
    }
    if (isText) {
        if (edtText->toPlainText() != o->text)
            edtText->setPlainText(o->text);
        int font = cbFont->findData(o->style.fontFamily);
        if (font < 0) {
            cbFont->addItem(o->style.fontFamily, o->style.fontFamily);
            font = cbFont->count() - 1;
        }
        cbFont->setCurrentIndex(font);
        spnFontSize->setValue(o->style.fontSize);
        btnBold->setChecked(o->style.bold);
        btnItalic->setChecked(o->style.italic);
        btnUnderline->setChecked(o->style.underline);
        btnTextColor->setColor(o->style.color);
        const Qt::Alignment a = o->style.align;
        cbHAlign->setCurrentIndex(a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : 0);
        cbVAlign->setCurrentIndex(a & Qt::AlignTop ? 0 : a & Qt::AlignBottom ? 2 : 1);
        chkWrap->setChecked(o->style.wordWrap);
        chkFrameLeft->setChecked(o->style.frame.contains(u'l'));
        chkFrameTop->setChecked(o->style.frame.contains(u't'));
        chkFrameRight->setChecked(o->style.frame.contains(u'r'));
        chkFrameBottom->setChecked(o->style.frame.contains(u'b'));
        spnFrameWidth->setValue(o->style.frameWidth);
        btnTextFill->setColor(o->style.fill);
        cbFormat->setCurrentIndex(int(o->format.kind));
        spnDecimals->setValue(o->format.decimals);
        chkThousands->setChecked(o->format.thousands);
        chkHideZero->setChecked(o->format.hideZero);
        edtPattern->setText(o->format.pattern);
        showFormatRows();
    }
    if (isLine || isRect) {
        spnLineWidth->setValue(o->lineWidth);
        btnLineColor->setColor(o->lineColor);
        btnRectFill->setColor(o->fillColor);
        lineForm->setRowVisible(btnRectFill, isRect);
    }
    if (isPicture) {
        cbPictureVariable->setEditText(o->variable);
        edtPictureFile->setText(o->file);
        chkKeepAspect->setChecked(o->keepAspect);
    }
    if (b && !o) {
        spnBandHeight->setValue(b->height);
        const bool master = b->kind == ReportBand::Kind::MasterData;
        bandForm->setRowVisible(cbDataSet, master);
        if (master) {
            QStringList sets = m_form->options().dataSets;
            for (const ReportBand& other : r.bands) {
                if (!other.dataSet.isEmpty() && !sets.contains(other.dataSet, Qt::CaseInsensitive))
                    sets.append(other.dataSet);
            }
            cbDataSet->clear();
            cbDataSet->addItems(sets);
            cbDataSet->setEditText(b->dataSet);
        }
    }
    if (!b && many == 0) {
        edtReportName->setText(r.name);
        showPaper();
        spnPaperWidth->setValue(r.page.width);
        spnPaperHeight->setValue(r.page.height);
        cbOrientation->setCurrentIndex(r.page.landscape ? 1 : 0);
        spnMarginLeft->setValue(r.page.marginLeft);
        spnMarginTop->setValue(r.page.marginTop);
        spnMarginRight->setValue(r.page.marginRight);
        spnMarginBottom->setValue(r.page.marginBottom);
    }
    m_filling = false;
}

// ---------------------------------------------------------------- the canvas view

namespace {

class DesignView : public QGraphicsView {
public:
    DesignView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent)
    {
        setObjectName(QStringLiteral("Canvas"));
        setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        setBackgroundBrush(QColor(0x8a, 0x90, 0x99));
        setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setDragMode(QGraphicsView::RubberBandDrag);
        setRubberBandSelectionMode(Qt::ContainsItemShape); // objects inside the frame, not the bands it crosses
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::StrongFocus);
    }
};

} // namespace

} // namespace reports

// ---------------------------------------------------------------- the window

using namespace reports;

bool reports::ShowDesigner(QWidget* parent, const QString& templateFile, std::function<RenderedReport(const ReportTemplate&)> render,
                           const DesignerOptions& options)
{
    TFrmReportDesigner form(templateFile, std::move(render), options, parent);
    if (!form.loaded())
        return false;
    form.exec();
    return form.saved();
}

TFrmReportDesigner::TFrmReportDesigner(const QString& templateFile, RenderFunction render, const DesignerOptions& options,
                                       QWidget* parent)
    : TBaseForm(parent), m_file(templateFile), m_render(std::move(render)), m_options(options)
{
    setObjectName(QStringLiteral("FrmReportDesigner"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(true);

    const QString source = QFileInfo::exists(m_file) || m_options.readFrom.isEmpty() ? m_file : m_options.readFrom;
    if (QFileInfo::exists(source)) {
        LoadResult r = loadTemplate(source);
        if (!r.report) {
            m_loaded = false;
            WriteLog(QStringLiteral("Report template not readable: %1").arg(r.error));
            ui::Message(MessageKind::Error, TextByKey(QStringLiteral("MTError")), FormatText(sectionText("LoadFailed"), {r.error}), parent);
        } else {
            m_report = std::move(*r.report);
        }
    } else {
        // A new template: a page with a title, a page header, the rows and a footer.
        m_report.name = QFileInfo(m_file).completeBaseName();
        m_report.folder = QFileInfo(m_file).absolutePath();
        for (ReportBand::Kind k : {ReportBand::Kind::ReportTitle, ReportBand::Kind::PageHeader, ReportBand::Kind::MasterData,
                                   ReportBand::Kind::PageFooter}) {
            ReportBand b;
            b.kind = k;
            b.height = k == ReportBand::Kind::ReportTitle ? 20 : 10;
            if (k == ReportBand::Kind::MasterData)
                b.dataSet = m_options.dataSets.value(0, QStringLiteral("Data"));
            m_report.bands.append(b);
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(24, 24));
    ToolBar1->setMovable(false);
    layout->addWidget(ToolBar1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setChildrenCollapsible(false);
    m_scene = new DesignScene(this);
    canvas = new DesignView(m_scene, splitter);
    properties = new PropertyPanel(this);
    splitter->addWidget(canvas);
    splitter->addWidget(properties);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    layout->addWidget(splitter, 1);
    canvas->installEventFilter(this);
    canvas->viewport()->installEventFilter(this);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] { selectionChanged(); });

    buildActions();

    const QRect screen = (parent && parent->screen() ? parent->screen() : QApplication::primaryScreen())->availableGeometry();
    resize(std::min(1200, screen.width() * 9 / 10), std::min(900, screen.height() * 9 / 10));
    FormCreate();
    setMinimumSize(640, 420);
    // The panel as wide as its widest group needs (all groups are still shown at this point).
    const int panelWidth = properties->widget()->minimumSizeHint().width() + properties->verticalScrollBar()->sizeHint().width() + 2;
    properties->setMinimumWidth(panelWidth);
    splitter->setSizes({width() - panelWidth, panelWidth});

    properties->refreshVariables();
    rebuildCanvas();
    setZoom(100);
    properties->showSelection();
    updateActions();
    updateTitle();
    canvas->setFocus();
}

TFrmReportDesigner::~TFrmReportDesigner()
{
    // The items reach the model through the window; they go first.
    disconnect(m_scene, nullptr, this, nullptr);
    m_scene->clear();
}

void TFrmReportDesigner::buildActions()
{
    auto action = [this](const char* name, ReportIcon icon, const QList<QKeySequence>& keys, bool withText) {
        auto* a = new QAction(MakeReportIcon(icon), QString::fromLatin1(name), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        ToolBar1->addAction(a);
        if (withText)
            qobject_cast<QToolButton*>(ToolBar1->widgetForAction(a))->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return a;
    };
    actSave = action("actSave", ReportIcon::Save, {QKeySequence::Save}, true);
    actPreview = action("actPreview", ReportIcon::Preview, {QKeySequence(Qt::Key_F5)}, true);
    actUndo = action("actUndo", ReportIcon::Undo, {QKeySequence::Undo}, false);
    ToolBar1->addSeparator();
    actAddText = action("actAddText", ReportIcon::Text, {}, false);
    actAddLine = action("actAddLine", ReportIcon::Line, {}, false);
    actAddRect = action("actAddRect", ReportIcon::Rect, {}, false);
    actAddPicture = action("actAddPicture", ReportIcon::Picture, {}, false);
    actDelete = action("actDelete", ReportIcon::Delete, {QKeySequence::Delete}, false);
    // Del deletes objects only while the canvas has the focus; in the panel it edits text.
    actDelete->setShortcutContext(Qt::WidgetShortcut);
    canvas->addAction(actDelete);
    ToolBar1->addSeparator();

    btnAddBand = new QToolButton(this);
    btnAddBand->setObjectName(QStringLiteral("btnAddBand"));
    btnAddBand->setIcon(MakeReportIcon(ReportIcon::AddBand));
    btnAddBand->setPopupMode(QToolButton::InstantPopup);
    auto* bands = new QMenu(btnAddBand);
    bands->setObjectName(QStringLiteral("mnuAddBand"));
    for (ReportBand::Kind k : {ReportBand::Kind::ReportTitle, ReportBand::Kind::PageHeader, ReportBand::Kind::MasterData,
                               ReportBand::Kind::ReportSummary, ReportBand::Kind::PageFooter}) {
        QAction* a = bands->addAction(bandTitle(ReportBand{k, 0, {}, {}}));
        a->setObjectName(QStringLiteral("actAdd") + bandKindName(k));
        connect(a, &QAction::triggered, this, [this, k] { addBand(k); });
    }
    btnAddBand->setMenu(bands);
    ToolBar1->addWidget(btnAddBand);
    actRemoveBand = action("actRemoveBand", ReportIcon::RemoveBand, {}, false);
    ToolBar1->addSeparator();
    actZoomOut = action("actZoomOut", ReportIcon::ZoomOut, {QKeySequence::ZoomOut}, false);
    cbZoom = new QComboBox(this);
    cbZoom->setObjectName(QStringLiteral("cbZoom"));
    cbZoom->setEditable(true);
    cbZoom->setInsertPolicy(QComboBox::NoInsert);
    for (double z : kZoomSteps)
        cbZoom->addItem(QStringLiteral("%1%").arg(z), z);
    cbZoom->setMinimumContentsLength(5);
    ToolBar1->addWidget(cbZoom);
    actZoomIn = action("actZoomIn", ReportIcon::ZoomIn, {QKeySequence::ZoomIn}, false);
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer);
    actClose = action("actClose", ReportIcon::Close, {}, true);

    connect(actSave, &QAction::triggered, this, [this] { save(); });
    connect(actPreview, &QAction::triggered, this, [this] { preview(); });
    connect(actUndo, &QAction::triggered, this, [this] { undo(); });
    connect(actAddText, &QAction::triggered, this, [this] { addObject(ReportObject::Kind::Text); });
    connect(actAddLine, &QAction::triggered, this, [this] { addObject(ReportObject::Kind::Line); });
    connect(actAddRect, &QAction::triggered, this, [this] { addObject(ReportObject::Kind::Rect); });
    connect(actAddPicture, &QAction::triggered, this, [this] { addObject(ReportObject::Kind::Picture); });
    connect(actDelete, &QAction::triggered, this, [this] { deleteSelection(); });
    connect(actRemoveBand, &QAction::triggered, this, [this] { removeBand(); });
    connect(actZoomIn, &QAction::triggered, this, [this] {
        for (double z : kZoomSteps) {
            if (z > m_zoom + 0.5) {
                setZoom(z);
                return;
            }
        }
    });
    connect(actZoomOut, &QAction::triggered, this, [this] {
        for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
            if (*it < m_zoom - 0.5) {
                setZoom(*it);
                return;
            }
        }
    });
    const auto zoomTyped = [this] {
        QString t = cbZoom->currentText();
        t.remove(u'%');
        bool ok = false;
        const double z = t.trimmed().toDouble(&ok);
        if (ok && std::isfinite(z))
            setZoom(z);
        else
            showZoom();
    };
    connect(cbZoom, &QComboBox::activated, this, zoomTyped);
    connect(cbZoom->lineEdit(), &QLineEdit::returnPressed, this, zoomTyped);
    connect(actClose, &QAction::triggered, this, &QWidget::close);
}

QString TFrmReportDesigner::text(const char* key) const
{
    return sectionText(key);
}

QString TFrmReportDesigner::bandTitle(const ReportBand& band) const
{
    static const char* keys[] = {"BandReportTitle", "BandPageHeader", "BandMasterData", "BandPageFooter", "BandReportSummary"};
    const QString name = sectionText(keys[int(band.kind)]);
    if (band.kind == ReportBand::Kind::MasterData && !band.dataSet.isEmpty())
        return QStringLiteral("%1: %2").arg(name, band.dataSet);
    return name;
}

void TFrmReportDesigner::rebuildCanvas()
{
    m_rebuilding = true;
    m_scene->clear();
    m_scene->bands.clear();
    const PageSetup& page = m_report.page;
    m_scene->paper = new PaperItem(page);
    m_scene->addItem(m_scene->paper);
    QList<int> order;
    for (int i = 0; i < m_report.bands.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return bandRank(m_report.bands[a].kind) < bandRank(m_report.bands[b].kind);
    });
    const double width = std::max(1.0, page.pageWidth() - page.marginLeft - page.marginRight);
    for (int i : order) {
        auto* band = new BandItem(m_scene, i, width);
        // Each band lies above the next one: its bottom edge and the handles of its lowest
        // objects reach into the next band's name strip.
        band->setZValue(1000 - m_scene->bands.size());
        m_scene->addItem(band);
        m_scene->bands.append(band);
        for (int o = 0; o < m_report.bands[i].objects.size(); ++o)
            new ObjectItem(m_scene, band, o);
    }
    m_scene->layoutBands();
    m_rebuilding = false;
}

void TFrmReportDesigner::setZoom(double percent)
{
    m_zoom = std::clamp(percent, 25.0, 400.0);
    const double s = m_zoom / 100.0 * canvas->logicalDpiX() / 25.4;
    canvas->setTransform(QTransform::fromScale(s, s));
    m_scene->pxPerMm = s;
    for (BandItem* b : m_scene->bands)
        b->zoomChanged();
    for (ObjectItem* o : m_scene->objectItems())
        o->zoomChanged();
    m_scene->update();
    showZoom();
}

void TFrmReportDesigner::showZoom()
{
    const QSignalBlocker block(cbZoom);
    const QString t = QStringLiteral("%1%").arg(std::lround(m_zoom));
    const int i = cbZoom->findText(t);
    if (i >= 0)
        cbZoom->setCurrentIndex(i);
    cbZoom->setEditText(t);
    actZoomIn->setEnabled(m_zoom < 399.5);
    actZoomOut->setEnabled(m_zoom > 25.5);
}

int TFrmReportDesigner::selectedObjectCount() const
{
    int n = 0;
    for (QGraphicsItem* i : m_scene->selectedItems()) {
        if (dynamic_cast<ObjectItem*>(i))
            ++n;
    }
    return n;
}

int TFrmReportDesigner::selectedBand() const
{
    for (QGraphicsItem* i : m_scene->selectedItems()) {
        if (auto* o = dynamic_cast<ObjectItem*>(i))
            return o->band();
        if (auto* b = dynamic_cast<BandItem*>(i))
            return b->band();
    }
    return -1;
}

int TFrmReportDesigner::selectedObject() const
{
    const QList<QGraphicsItem*> items = m_scene->selectedItems();
    int found = -1, count = 0;
    for (QGraphicsItem* i : items) {
        if (auto* o = dynamic_cast<ObjectItem*>(i)) {
            found = o->object();
            ++count;
        }
    }
    return count == 1 ? found : -1;
}

void TFrmReportDesigner::selectObject(int band, int object)
{
    m_scene->clearSelection();
    if (ObjectItem* o = m_scene->objectItem(band, object)) {
        o->setSelected(true);
        canvas->ensureVisible(o, 20, 20);
    }
}

void TFrmReportDesigner::selectBand(int band)
{
    m_scene->clearSelection();
    if (BandItem* b = m_scene->bandItem(band)) {
        b->setSelected(true);
        canvas->ensureVisible(b, 20, 20);
    }
}

void TFrmReportDesigner::selectPage()
{
    m_scene->clearSelection();
}

QRect TFrmReportDesigner::objectViewRect(int band, int object) const
{
    const ObjectItem* o = m_scene->objectItem(band, object);
    if (!o)
        return {};
    const QRectF scene = o->parentItem()->mapRectToScene(o->geometry().normalized());
    return canvas->mapFromScene(scene).boundingRect();
}

QRect TFrmReportDesigner::bandViewRect(int band) const
{
    const BandItem* b = m_scene->bandItem(band);
    if (!b)
        return {};
    return canvas->mapFromScene(b->mapRectToScene(QRectF(0, 0, b->boundingRect().width(), b->height()))).boundingRect();
}

void TFrmReportDesigner::selectionChanged()
{
    if (m_rebuilding)
        return;
    m_lastChangeKey.clear();
    properties->showSelection();
    updateActions();
}

void TFrmReportDesigner::beginChange(const QString& key)
{
    if (key.isEmpty() || key != m_lastChangeKey) {
        m_undo.append({m_report, selectedBand(), selectedObject(), m_stateId});
        if (m_undo.size() > kUndoLimit)
            m_undo.removeFirst();
        m_stateId = ++m_nextStateId;
    }
    m_lastChangeKey = key;
    updateActions();
    updateTitle();
}

void TFrmReportDesigner::objectsChanging(int band, int object, const QRectF& geometry)
{
    if (band == selectedBand() && object == selectedObject())
        properties->showGeometry(geometry);
}

void TFrmReportDesigner::objectsChanged()
{
    for (ObjectItem* o : m_scene->objectItems())
        o->syncFromModel();
    m_scene->update();
    properties->showGeometry();
    updateActions();
    updateTitle();
}

void TFrmReportDesigner::structureChanged()
{
    const int band = selectedBand(), object = selectedObject();
    rebuildCanvas();
    if (object >= 0)
        selectObject(band, object);
    else if (band >= 0)
        selectBand(band);
    properties->refreshVariables();
    properties->showSelection();
    updateActions();
    updateTitle();
}

void TFrmReportDesigner::editSelectedText()
{
    properties->focusText();
}

bool TFrmReportDesigner::undo()
{
    if (m_undo.isEmpty())
        return false;
    const Snapshot s = m_undo.takeLast();
    m_report = s.report;
    m_stateId = s.state;
    m_lastChangeKey.clear();
    rebuildCanvas();
    if (s.object >= 0)
        selectObject(s.band, s.object);
    else if (s.band >= 0)
        selectBand(s.band);
    else
        selectPage();
    properties->refreshVariables();
    properties->showSelection();
    updateActions();
    updateTitle();
    return true;
}

void TFrmReportDesigner::updateActions()
{
    const bool anyBand = !m_report.bands.isEmpty();
    for (QAction* a : {actAddText, actAddLine, actAddRect, actAddPicture})
        a->setEnabled(anyBand);
    actDelete->setEnabled(selectedBand() >= 0);
    actRemoveBand->setEnabled(selectedBand() >= 0);
    actUndo->setEnabled(!m_undo.isEmpty());
    actPreview->setEnabled(bool(m_render));
    actPreview->setVisible(bool(m_render));
}

void TFrmReportDesigner::updateTitle()
{
    QString name = m_report.name.trimmed();
    if (name.isEmpty())
        name = QFileInfo(m_file).completeBaseName();
    setWindowTitle(QStringLiteral("%1%2 - %3").arg(name, isModified() ? QStringLiteral(" *") : QString(), text("Caption")));
}

void TFrmReportDesigner::addObject(ReportObject::Kind kind)
{
    if (m_report.bands.isEmpty())
        return;
    int band = selectedBand();
    if (band < 0) {
        for (int i = 0; i < m_report.bands.size() && band < 0; ++i) {
            if (m_report.bands[i].kind == ReportBand::Kind::MasterData)
                band = i;
        }
        if (band < 0)
            band = 0;
    }
    const ReportBand& b = m_report.bands[band];
    const double bandHeight = std::max(1.0, b.height);
    ReportObject o;
    o.kind = kind;
    switch (kind) {
    case ReportObject::Kind::Text:
        o.width = 30;
        o.height = std::min(6.0, bandHeight);
        o.text = text("NewText");
        break;
    case ReportObject::Kind::Line:
        o.width = 50;
        o.height = 0;
        o.y = std::min(1.0, bandHeight);
        break;
    case ReportObject::Kind::Rect:
        o.width = 30;
        o.height = std::min(10.0, bandHeight);
        break;
    case ReportObject::Kind::Picture:
        o.width = 20;
        o.height = std::min(20.0, bandHeight);
        break;
    }
    // Beside the objects already at the band's left edge rather than on top of them.
    const auto taken = [&](double x) {
        return std::any_of(b.objects.begin(), b.objects.end(), [&](const ReportObject& other) {
            return std::abs(other.x - x) < 0.5 && std::abs(other.y - o.y) < 0.5;
        });
    };
    const PageSetup& page = m_report.page;
    const double printable = page.pageWidth() - page.marginLeft - page.marginRight;
    while (taken(o.x) && o.x + 5 + std::abs(o.width) <= printable)
        o.x += 5;
    beginChange();
    m_report.bands[band].objects.append(o);
    const int index = int(m_report.bands[band].objects.size()) - 1;
    rebuildCanvas();
    selectObject(band, index);
    properties->showSelection();
    updateActions();
    if (kind == ReportObject::Kind::Text)
        properties->focusText();
}

void TFrmReportDesigner::deleteSelection()
{
    QList<std::pair<int, int>> doomed;
    for (QGraphicsItem* i : m_scene->selectedItems()) {
        if (auto* o = dynamic_cast<ObjectItem*>(i))
            doomed.append({o->band(), o->object()});
    }
    if (doomed.isEmpty()) {
        if (selectedBand() >= 0)
            removeBand();
        return;
    }
    std::sort(doomed.begin(), doomed.end(), std::greater<>());
    beginChange();
    const int band = doomed.last().first;
    for (const auto& [b, o] : doomed)
        m_report.bands[b].objects.removeAt(o);
    rebuildCanvas();
    selectBand(band);
    properties->showSelection();
    updateActions();
    updateTitle();
}

void TFrmReportDesigner::addBand(ReportBand::Kind kind)
{
    ReportBand b;
    b.kind = kind;
    switch (kind) {
    case ReportBand::Kind::ReportTitle:
        b.height = 20;
        break;
    case ReportBand::Kind::ReportSummary:
        b.height = 15;
        break;
    case ReportBand::Kind::MasterData:
        b.height = 8;
        b.dataSet = m_options.dataSets.value(0);
        for (const ReportBand& other : m_report.bands) {
            if (b.dataSet.isEmpty() && !other.dataSet.isEmpty())
                b.dataSet = other.dataSet;
        }
        if (b.dataSet.isEmpty())
            b.dataSet = QStringLiteral("Data");
        break;
    default:
        b.height = 10;
        break;
    }
    // Into the file where it comes out on paper: after the last band that comes before it.
    qsizetype at = 0;
    for (qsizetype i = 0; i < m_report.bands.size(); ++i) {
        if (bandRank(m_report.bands[i].kind) <= bandRank(kind))
            at = i + 1;
    }
    beginChange();
    m_report.bands.insert(at, b);
    rebuildCanvas();
    selectBand(int(at));
    properties->showSelection();
    updateActions();
    updateTitle();
}

void TFrmReportDesigner::removeBand()
{
    const int band = selectedBand();
    if (band < 0)
        return;
    if (!m_report.bands[band].objects.isEmpty()
        && !ui::Message(MessageKind::Question, TextByKey(QStringLiteral("MTInformation")), TextByKey(QStringLiteral("SureDelete")), this))
        return;
    beginChange();
    m_report.bands.removeAt(band);
    rebuildCanvas();
    selectPage();
    properties->showSelection();
    updateActions();
    updateTitle();
}

void TFrmReportDesigner::moveSelection(double dx, double dy)
{
    QList<ObjectItem*> items;
    for (QGraphicsItem* i : m_scene->selectedItems()) {
        if (auto* o = dynamic_cast<ObjectItem*>(i))
            items.append(o);
    }
    if (items.isEmpty())
        return;
    beginChange(QStringLiteral("keys-move"));
    for (ObjectItem* item : items) {
        ReportObject& o = m_report.bands[item->band()].objects[item->object()];
        o.x = snap(o.x + dx);
        o.y = snap(o.y + dy);
    }
    objectsChanged();
}

void TFrmReportDesigner::resizeSelection(double dw, double dh)
{
    QList<ObjectItem*> items;
    for (QGraphicsItem* i : m_scene->selectedItems()) {
        if (auto* o = dynamic_cast<ObjectItem*>(i))
            items.append(o);
    }
    if (items.isEmpty())
        return;
    beginChange(QStringLiteral("keys-resize"));
    for (ObjectItem* item : items) {
        ReportObject& o = m_report.bands[item->band()].objects[item->object()];
        const double min = o.kind == ReportObject::Kind::Line ? -1000 : kMinSize;
        o.width = std::max(min, snap(o.width + dw));
        o.height = std::max(o.kind == ReportObject::Kind::Line ? -1000 : 0.0, snap(o.height + dh));
    }
    objectsChanged();
}

void TFrmReportDesigner::commitEditing()
{
    // A number typed into a box takes effect when the box is left; saving, closing or
    // previewing with the cursor still in it takes it as well.
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        if (auto* box = qobject_cast<QAbstractSpinBox*>(w)) {
            box->interpretText();
            break;
        }
    }
}

bool TFrmReportDesigner::save()
{
    commitEditing();
    // Only what the reader accepts goes to the file: a master band needs its data source, the
    // margins must leave room on the page.
    for (int i = 0; i < m_report.bands.size(); ++i) {
        if (m_report.bands[i].kind == ReportBand::Kind::MasterData && m_report.bands[i].dataSet.trimmed().isEmpty()) {
            selectBand(i);
            ui::Message(MessageKind::Warning, TextByKey(QStringLiteral("MTInformation")), text("NoDataSet"), this);
            return false;
        }
    }
    const LoadResult check = parseTemplate(templateToXml(m_report));
    if (!check.report) {
        ui::Message(MessageKind::Warning, TextByKey(QStringLiteral("MTInformation")), FormatText(text("InvalidTemplate"), {check.error}),
                    this);
        return false;
    }
    QString error;
    if (!saveTemplate(m_report, m_file, &error)) {
        WriteLog(QStringLiteral("Report template not saved: %1: %2").arg(m_file, error));
        ui::Message(MessageKind::Error, TextByKey(QStringLiteral("MTError")), FormatText(text("SaveFailed"), {m_file, error}), this);
        return false;
    }
    m_savedStateId = m_stateId;
    m_saved = true;
    m_lastChangeKey.clear();
    updateTitle();
    return true;
}

void TFrmReportDesigner::preview()
{
    if (!m_render)
        return;
    commitEditing();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RenderedReport rendered = m_render(m_report);
    QApplication::restoreOverrideCursor();
    if (m_previewHandler) {
        m_previewHandler(rendered);
        return;
    }
    TFrmReportPreview form(rendered, m_options.printHooks, this);
    form.setPrintAllowed(bool(m_options.printHooks.beforePrint));
    form.exec();
}

bool TFrmReportDesigner::FormCloseQuery()
{
    commitEditing();
    if (!isModified())
        return true;
    switch (ui::AskYesNoCancel(TextByKey(QStringLiteral("MTInformation")), TextByKey(QStringLiteral("AskSave")), this)) {
    case ui::Answer::Yes:
        return save();
    case ui::Answer::No:
        return true;
    case ui::Answer::Cancel:
        return false;
    }
    return false;
}

void TFrmReportDesigner::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TBaseForm::keyPressEvent(event);
}

bool TFrmReportDesigner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == canvas && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        double dx = 0, dy = 0;
        switch (key->key()) {
        case Qt::Key_Left:
            dx = -1;
            break;
        case Qt::Key_Right:
            dx = 1;
            break;
        case Qt::Key_Up:
            dy = -1;
            break;
        case Qt::Key_Down:
            dy = 1;
            break;
        default:
            break;
        }
        if ((dx != 0 || dy != 0) && selectedObjectCount() > 0) {
            if (shift)
                resizeSelection(dx, dy);
            else
                moveSelection(dx, dy);
            return true;
        }
    }
    if (watched == canvas->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            (wheel->angleDelta().y() > 0 ? actZoomIn : actZoomOut)->trigger();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}
