// The report designer's canvas: the paper with its margins, the bands stacked one below the
// other and the objects on them, which the mouse selects, moves and resizes on a 1 mm grid.
// The items show the window's template and change it through the window.
#pragma once

#include "reports/report_template.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class TFrmReportDesigner;

namespace reports {

namespace designer {
class BandItem;
class ObjectItem;
} // namespace designer

class DesignScene : public QGraphicsScene {
public:
    explicit DesignScene(TFrmReportDesigner* form);

    TFrmReportDesigner* form() const { return m_form; }
    // Pixels per millimetre of the view, for sizes that stay the same on screen.
    double pxPerMm() const { return m_pxPerMm; }
    void setPxPerMm(double pxPerMm) { m_pxPerMm = pxPerMm; }
    // The paper item; the scene owns it once added.
    void setPaper(QGraphicsRectItem* paper) { m_paper = paper; }
    // The band items in display order.
    const QList<designer::BandItem*>& bands() const { return m_bands; }
    void appendBand(designer::BandItem* band) { m_bands.append(band); }
    void clearBands() { m_bands.clear(); }

    designer::BandItem* bandItem(int band) const;
    designer::ObjectItem* objectItem(int band, int object) const;
    QList<designer::ObjectItem*> objectItems() const;
    void layoutBands();
    // Writes positions the mouse changed into the model as one change.
    void commitMoves();
    // The size of a resize handle in millimetres at the current zoom.
    double handleMm() const;

private:
    TFrmReportDesigner* m_form;
    double m_pxPerMm = 96 / 25.4;
    QGraphicsRectItem* m_paper = nullptr;
    QList<designer::BandItem*> m_bands;
};

namespace designer {

// The paper: white, with its margins drawn as guides.
class PaperItem : public QGraphicsRectItem {
public:
    explicit PaperItem(const PageSetup& page);
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    PageSetup m_page;
};

// A band: the strip with its name above, the area its objects lie on below. The origin is the
// top-left corner of that area, so the objects' positions are the model's.
class BandItem : public QGraphicsItem {
public:
    BandItem(DesignScene* scene, int band, double width);

    int band() const { return m_band; }
    double height() const { return m_height; }
    const ReportBand& model() const;

    QRectF boundingRect() const override;
    // The band and the strip of its bottom edge where the mouse drags the height.
    QPainterPath shape() const override;
    void zoomChanged() { prepareGeometryChange(); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    double edgeTolerance() const;
    bool onBottomEdge(const QPointF& at) const;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;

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
    ObjectItem(DesignScene* scene, BandItem* band, int object);

    int band() const { return m_bandItem->band(); }
    int object() const { return m_object; }
    const ReportObject& model() const;
    bool isLine() const { return model().kind == ReportObject::Kind::Line; }
    // x, y, width, height as the model keeps them (a line's width and height may be negative).
    QRectF geometry() const { return QRectF(pos(), QSizeF(m_w, m_h)); }

    void syncFromModel();
    void zoomChanged() { prepareGeometryChange(); }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;

private:
    QList<QPointF> handles() const;
    int handleAt(const QPointF& at) const;
    QImage picture(const ReportObject& o);

    DesignScene* m_scene;
    BandItem* m_bandItem;
    int m_object;
    double m_w = 0, m_h = 0;
    int m_handle = -1;
    bool m_syncing = false;
    QImage m_picture;
    QString m_pictureFile;
};

// The view of the canvas: a grey desk, rubber-band selection of the objects.
class DesignView : public QGraphicsView {
public:
    DesignView(QGraphicsScene* scene, QWidget* parent);
};

} // namespace designer

} // namespace reports
