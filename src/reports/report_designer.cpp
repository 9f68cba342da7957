/*
 * Runs a modal designer that edits one report template held in `m_report`, showing it on a
 * graphics scene of paper, band items and object items. Structural edits (adding or removing
 * objects and bands, undo) change the model and then rebuild the whole scene with `rebuildCanvas`.
 * Keyboard moves and resizes change the model and refresh the existing items through
 * `objectsChanged`. Every edit calls `beginChange` before touching the model, and that call pushes
 * a snapshot for undo and numbers the new state in `m_stateId`. Saving first checks that the
 * template survives a round trip through its XML form, then writes it and records the saved state.
 * Toolbar actions, arrow keys and Ctrl+wheel all route into these methods.
 */
#include "reports/report_designer.h"

#include "core/help_topics.h"
#include "core/log.h"
#include "core/texts.h"
#include "reports/designer_canvas.h"
#include "reports/designer_panel.h"
#include "reports/designer_support.h"
#include "reports/report_icons.h"
#include "shell/ui_dialogs.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace reports;
using namespace reports::designer;

namespace {

// At most this many snapshots are kept; `beginChange` drops the oldest once the list grows past
// it.
constexpr int kUndoLimit = 200;
// The steps used by the zoom list and the zoom in/out buttons; typed values may lie between them,
// within the 25–400 clamp of `setZoom`.
const double kZoomSteps[] = {50, 75, 100, 125, 150, 200, 300, 400};

// The selected objects of the canvas (bands and the paper left out).
QList<ObjectItem*> selectedObjectItems(const QGraphicsScene& scene)
{
    // The scene's selection can hold band items too; the cast keeps only object items.
    QList<ObjectItem*> items;
    for (QGraphicsItem* i : scene.selectedItems())
        if (auto* o = dynamic_cast<ObjectItem*>(i))
            items.append(o);
    return items;
}

} // namespace

// ---------------------------------------------------------------- the window

bool reports::ShowDesigner(QWidget* parent, const QString& templateFile, std::function<RenderedReport(const ReportTemplate&)> render,
                           const DesignerOptions& options)
{
    // Returns false without showing the window when the template file could not be read. Otherwise
    // it returns whether any save succeeded, even if later edits were left unsaved.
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
    setProperty("helpContext", help_context::ReportDesigner);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(true);

    // An existing target file is always read. Otherwise `readFrom`, when given, supplies the
    // starting content, and saving still writes to `m_file`. If neither exists, a new template is
    // built below.
    const QString source = QFileInfo::exists(m_file) || m_options.readFrom.isEmpty() ? m_file : m_options.readFrom;
    if (QFileInfo::exists(source)) {
        LoadResult r = loadTemplate(source);
        // On a read failure the window is still built, but `ShowDesigner` checks `loaded()` and
        // never shows it.
        if (!r.report) {
            m_loaded = false;
            WriteLog(QStringLiteral("Report template not readable: %1").arg(r.error));
            ui::Message(MessageKind::Error, ErrorTitle(), FormatText(sectionText("LoadFailed"), {r.error}), parent);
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
            // The title band starts 20 mm high and the other three start at 10 mm. The data band
            // takes the first offered data set, or "Data" when none is offered.
            b.height = k == ReportBand::Kind::ReportTitle ? 20 : 10;
            if (k == ReportBand::Kind::MasterData)
                b.dataSet = m_options.dataSets.value(0, QStringLiteral("Data"));
            m_report.bands.append(b);
        }
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setMovable(false);
    layout->addWidget(m_toolBar);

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
    // The canvas filter catches arrow keys and the viewport filter catches Ctrl+wheel; see
    // `eventFilter`.
    canvas->installEventFilter(this);
    canvas->viewport()->installEventFilter(this);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] { selectionChanged(); });

    buildActions();

    const QRect screen = (parent && parent->screen() ? parent->screen() : QApplication::primaryScreen())->availableGeometry();
    // The window is at most 1200×900 but never above 90% of the screen. A 1280×720 screen gives
    // 1152×648.
    resize(std::min(1200, screen.width() * 9 / 10), std::min(900, screen.height() * 9 / 10));
    setEscapeCloses(EscapeCloses::WithoutModifiers);
    FormCreate();
    setMinimumSize(640, 420);
    // The panel as wide as its widest group needs (all groups are still shown at this point).
    const int panelWidth = properties->widget()->minimumSizeHint().width() + properties->verticalScrollBar()->sizeHint().width() + 2;
    properties->setMinimumWidth(panelWidth);
    splitter->setSizes({width() - panelWidth, panelWidth});

    // `setZoom` must follow `rebuildCanvas` because it pushes the scale into the band and object
    // items that the rebuild creates.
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
    // Creates a toolbar action named after `name`; actions with `withText` show their label beside
    // the icon.
    auto action = [this](const char* name, ReportIcon icon, const QList<QKeySequence>& keys, bool withText) {
        auto* a = new QAction(MakeReportIcon(icon), QString::fromLatin1(name), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        m_toolBar->addAction(a);
        if (withText)
            qobject_cast<QToolButton*>(m_toolBar->widgetForAction(a))->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return a;
    };
    m_saveAction = action("actSave", ReportIcon::Save, {QKeySequence::Save}, true);
    m_previewAction = action("actPreview", ReportIcon::Preview, {QKeySequence(Qt::Key_F5)}, true);
    m_undoAction = action("actUndo", ReportIcon::Undo, {QKeySequence::Undo}, false);
    m_toolBar->addSeparator();
    m_addTextAction = action("actAddText", ReportIcon::Text, {}, false);
    m_addLineAction = action("actAddLine", ReportIcon::Line, {}, false);
    m_addRectAction = action("actAddRect", ReportIcon::Rect, {}, false);
    m_addPictureAction = action("actAddPicture", ReportIcon::Picture, {}, false);
    m_deleteAction = action("actDelete", ReportIcon::Delete, {QKeySequence::Delete}, false);
    // Del deletes objects only while the canvas has the focus; in the panel it edits text.
    m_deleteAction->setShortcutContext(Qt::WidgetShortcut);
    canvas->addAction(m_deleteAction);
    m_toolBar->addSeparator();

    m_addBandButton = new QToolButton(this);
    m_addBandButton->setObjectName(QStringLiteral("btnAddBand"));
    m_addBandButton->setIcon(MakeReportIcon(ReportIcon::AddBand));
    m_addBandButton->setPopupMode(QToolButton::InstantPopup);
    auto* bands = new QMenu(m_addBandButton);
    bands->setObjectName(QStringLiteral("mnuAddBand"));
    for (ReportBand::Kind k : {ReportBand::Kind::ReportTitle, ReportBand::Kind::PageHeader, ReportBand::Kind::MasterData,
                               ReportBand::Kind::ReportSummary, ReportBand::Kind::PageFooter}) {
        // A temporary band of the kind gives the menu entry the same title the canvas shows.
        QAction* a = bands->addAction(bandTitle(ReportBand{k, 0, {}, {}}));
        a->setObjectName(QStringLiteral("actAdd") + bandKindName(k));
        connect(a, &QAction::triggered, this, [this, k] { addBand(k); });
    }
    m_addBandButton->setMenu(bands);
    m_toolBar->addWidget(m_addBandButton);
    m_removeBandAction = action("actRemoveBand", ReportIcon::RemoveBand, {}, false);
    m_toolBar->addSeparator();
    m_zoomOutAction = action("actZoomOut", ReportIcon::ZoomOut, {QKeySequence::ZoomOut}, false);
    m_zoomCombo = new QComboBox(this);
    m_zoomCombo->setObjectName(QStringLiteral("cbZoom"));
    m_zoomCombo->setEditable(true);
    m_zoomCombo->setInsertPolicy(QComboBox::NoInsert);
    for (double z : kZoomSteps)
        m_zoomCombo->addItem(QStringLiteral("%1%").arg(z), z);
    m_zoomCombo->setMinimumContentsLength(5);
    m_toolBar->addWidget(m_zoomCombo);
    m_zoomInAction = action("actZoomIn", ReportIcon::ZoomIn, {QKeySequence::ZoomIn}, false);
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(spacer);
    m_closeAction = action("actClose", ReportIcon::Close, {}, true);

    connect(m_saveAction, &QAction::triggered, this, [this] { save(); });
    connect(m_previewAction, &QAction::triggered, this, [this] { preview(); });
    connect(m_undoAction, &QAction::triggered, this, [this] { undo(); });
    connect(m_addTextAction, &QAction::triggered, this, [this] { addObject(ReportObject::Kind::Text); });
    connect(m_addLineAction, &QAction::triggered, this, [this] { addObject(ReportObject::Kind::Line); });
    connect(m_addRectAction, &QAction::triggered, this, [this] { addObject(ReportObject::Kind::Rect); });
    connect(m_addPictureAction, &QAction::triggered, this, [this] { addObject(ReportObject::Kind::Picture); });
    connect(m_deleteAction, &QAction::triggered, this, [this] { deleteSelection(); });
    connect(m_removeBandAction, &QAction::triggered, this, [this] { removeBand(); });
    connect(m_zoomInAction, &QAction::triggered, this, [this] {
        // Takes the first step more than half a percent above the current zoom: at 110% this gives
        // 125%. At 400% no step qualifies and nothing changes.
        for (double z : kZoomSteps) {
            if (z > m_zoom + 0.5) {
                setZoom(z);
                return;
            }
        }
    });
    connect(m_zoomOutAction, &QAction::triggered, this, [this] {
        // Takes the largest step more than half a percent below the current zoom: at 110% this
        // gives 100%.
        for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
            if (*it < m_zoom - 0.5) {
                setZoom(*it);
                return;
            }
        }
    });
    const auto zoomTyped = [this] {
        // For example, "150 %" loses its sign, is trimmed to "150" and applied. Unparsable text
        // simply redisplays the current zoom.
        QString t = m_zoomCombo->currentText();
        t.remove(u'%');
        bool ok = false;
        const double z = t.trimmed().toDouble(&ok);
        if (ok && std::isfinite(z))
            setZoom(z);
        else
            showZoom();
    };
    // `activated` covers picking from the list, and `returnPressed` covers a typed value.
    connect(m_zoomCombo, &QComboBox::activated, this, zoomTyped);
    connect(m_zoomCombo->lineEdit(), &QLineEdit::returnPressed, this, zoomTyped);
    connect(m_closeAction, &QAction::triggered, this, &QWidget::close);
}

QString TFrmReportDesigner::text(const char* key) const
{
    return sectionText(key);
}

QString TFrmReportDesigner::bandTitle(const ReportBand& band) const
{
    // Indexed by the kind's integer value, so the order of these keys must follow the order of
    // `ReportBand::Kind`.
    static const char* keys[] = {"BandReportTitle", "BandPageHeader", "BandMasterData", "BandPageFooter", "BandReportSummary"};
    const QString name = sectionText(keys[int(band.kind)]);
    if (band.kind == ReportBand::Kind::MasterData && !band.dataSet.isEmpty())
        return QStringLiteral("%1: %2").arg(name, band.dataSet);
    return name;
}

void TFrmReportDesigner::rebuildCanvas()
{
    // Clearing the scene deselects items and emits `selectionChanged`; this flag makes
    // `selectionChanged` ignore that while the scene is rebuilt.
    m_rebuilding = true;
    m_scene->clear();
    m_scene->clearBands();
    const PageSetup& page = m_report.page;
    auto* paper = new PaperItem(page);
    m_scene->setPaper(paper);
    m_scene->addItem(paper);
    QList<int> order;
    for (int i = 0; i < m_report.bands.size(); ++i)
        order.append(i);
    // Bands are shown in print order by rank. The stable sort keeps bands of equal rank in file
    // order, and each item keeps its model index `i`, so the model itself is never reordered.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return bandRank(m_report.bands[a].kind) < bandRank(m_report.bands[b].kind);
    });
    // The band width is the printable width, but at least 1 mm, so a page with oversized margins
    // still yields drawable bands.
    const double width = std::max(1.0, page.pageWidth() - page.marginLeft - page.marginRight);
    for (int i : order) {
        auto* band = new BandItem(m_scene, i, width);
        // Each band lies above the next one: its bottom edge and the handles of its lowest
        // objects reach into the next band's name strip.
        band->setZValue(1000 - m_scene->bands().size());
        m_scene->addItem(band);
        m_scene->appendBand(band);
        for (int o = 0; o < m_report.bands[i].objects.size(); ++o)
            new ObjectItem(m_scene, band, o);
    }
    m_scene->layoutBands();
    m_rebuilding = false;
}

void TFrmReportDesigner::setZoom(double percent)
{
    // `s` is screen pixels per millimetre: at 100% and 96 dpi it is 96 / 25.4 ≈ 3.78.
    m_zoom = std::clamp(percent, 25.0, 400.0);
    const double s = m_zoom / 100.0 * canvas->logicalDpiX() / 25.4;
    canvas->setTransform(QTransform::fromScale(s, s));
    m_scene->setPxPerMm(s);
    for (BandItem* b : m_scene->bands())
        b->zoomChanged();
    for (ObjectItem* o : m_scene->objectItems())
        o->zoomChanged();
    m_scene->update();
    showZoom();
}

void TFrmReportDesigner::showZoom()
{
    // Blocks the combo's signals so that writing the text below does not re-enter `zoomTyped`.
    const QSignalBlocker block(m_zoomCombo);
    // The value is rounded for display, so 112.4 shows as "112%". A matching list entry is
    // selected as well, when there is one.
    const QString t = QStringLiteral("%1%").arg(std::lround(m_zoom));
    const int i = m_zoomCombo->findText(t);
    if (i >= 0)
        m_zoomCombo->setCurrentIndex(i);
    m_zoomCombo->setEditText(t);
    // The half-percent tolerance matches the zoom actions, so at the 400% or 25% limit the
    // corresponding button is disabled.
    m_zoomInAction->setEnabled(m_zoom < 399.5);
    m_zoomOutAction->setEnabled(m_zoom > 25.5);
}

int TFrmReportDesigner::selectedObjectCount() const
{
    return int(selectedObjectItems(*m_scene).size());
}

int TFrmReportDesigner::selectedBand() const
{
    // The first selected item decides. The result is a model band index, not a canvas position,
    // and -1 means the page.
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
    const QList<ObjectItem*> items = selectedObjectItems(*m_scene);
    // An object index comes back only when exactly one object is selected; several selected
    // objects count as none.
    return items.size() == 1 ? items.first()->object() : -1;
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
    // Normalized because line objects may have a negative width or height.
    const QRectF scene = o->parentItem()->mapRectToScene(o->geometry().normalized());
    return canvas->mapFromScene(scene).boundingRect();
}

QRect TFrmReportDesigner::bandViewRect(int band) const
{
    const BandItem* b = m_scene->bandItem(band);
    if (!b)
        return {};
    // The vertical extent is taken from the band's `height()` rather than from its bounding
    // rectangle.
    return canvas->mapFromScene(b->mapRectToScene(QRectF(0, 0, b->boundingRect().width(), b->height()))).boundingRect();
}

void TFrmReportDesigner::selectionChanged()
{
    if (m_rebuilding)
        return;
    // Any selection change ends key coalescing, so the next arrow-key move starts a new undo step.
    m_lastChangeKey.clear();
    properties->showSelection();
    updateActions();
}

void TFrmReportDesigner::beginChange(const QString& key)
{
    // The snapshot is taken before the caller mutates `m_report`, so `beginChange` must run first.
    // An empty key always starts a step, while repeated calls with the same key (such as
    // "keys-move" for consecutive arrow presses) share the first call's snapshot.
    if (key.isEmpty() || key != m_lastChangeKey) {
        m_undo.append({m_report, selectedBand(), selectedObject(), m_stateId});
        if (m_undo.size() > kUndoLimit)
            m_undo.removeFirst();
        // Every step gets a new id, and undo restores the stored one, so undoing back to the saved
        // state makes the template unmodified again.
        m_stateId = ++m_nextStateId;
    }
    m_lastChangeKey = key;
    updateActions();
    updateTitle();
}

void TFrmReportDesigner::objectsChanging(int band, int object, const QRectF& geometry)
{
    // Live geometry during a drag is shown only when this is the single selected object.
    if (band == selectedBand() && object == selectedObject())
        properties->showGeometry(geometry);
}

void TFrmReportDesigner::objectsChanged()
{
    // Refreshes every existing item from the model without rebuilding the scene, so the selection
    // survives.
    for (ObjectItem* o : m_scene->objectItems())
        o->syncFromModel();
    m_scene->update();
    properties->showGeometry();
    updateActions();
    updateTitle();
}

void TFrmReportDesigner::structureChanged()
{
    // The selection is read before the rebuild because clearing the scene discards it.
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
    // Restores the model, its state id and the selection that were current when the snapshot was
    // taken.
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
    for (QAction* a : {m_addTextAction, m_addLineAction, m_addRectAction, m_addPictureAction})
        a->setEnabled(anyBand);
    // Delete is enabled for any selected band or object, because `deleteSelection` falls back to
    // removing the band.
    m_deleteAction->setEnabled(selectedBand() >= 0);
    m_removeBandAction->setEnabled(selectedBand() >= 0);
    m_undoAction->setEnabled(!m_undo.isEmpty());
    // Without a render function the preview button is hidden as well as disabled.
    m_previewAction->setEnabled(bool(m_render));
    m_previewAction->setVisible(bool(m_render));
}

void TFrmReportDesigner::updateTitle()
{
    QString name = m_report.name.trimmed();
    if (name.isEmpty())
        name = QFileInfo(m_file).completeBaseName();
    // Gives, for example, "Invoice * - <caption>", where the asterisk marks unsaved changes.
    setWindowTitle(QStringLiteral("%1%2 - %3").arg(name, isModified() ? QStringLiteral(" *") : QString(), text("Caption")));
}

void TFrmReportDesigner::addObject(ReportObject::Kind kind)
{
    if (m_report.bands.isEmpty())
        return;
    // New objects go into the selected band; otherwise into the first master-data band; otherwise
    // into band 0.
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
    // Sizes are capped to the band height, which counts as at least 1 mm. In a 4 mm band, a new
    // text is 4 mm high instead of 6 mm.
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
    // The object steps 5 mm right while its spot is taken and it still fits. With objects at x 0
    // and 5 on the same row, the new one lands at x 10.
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
    // Objects are collected as (band, object) model indices before any removal.
    QList<std::pair<int, int>> doomed;
    for (const ObjectItem* o : selectedObjectItems(*m_scene))
        doomed.append({o->band(), o->object()});
    if (doomed.isEmpty()) {
        // With no objects selected, Delete removes a selected band instead, asking for
        // confirmation when the band is not empty.
        if (selectedBand() >= 0)
            removeBand();
        return;
    }
    // Sorted in descending order, so higher indices in a band are removed first and the lower
    // indices stay valid. After sorting, `last()` holds the lowest band, which is selected
    // afterwards.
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
        // The data set comes from the first offered one; otherwise from the first existing band
        // that has one; otherwise it is "Data".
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
        // The new band goes after the last band of equal or lower rank, or at index 0 when every
        // band ranks higher.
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
    // Asks for confirmation only when the band still holds objects; an empty band is removed
    // straight away.
    if (!m_report.bands[band].objects.isEmpty()
        && !ui::Message(MessageKind::Question, InformationTitle(), TextByKey(QStringLiteral("SureDelete")), this))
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
    const QList<ObjectItem*> items = selectedObjectItems(*m_scene);
    if (items.isEmpty())
        return;
    // The "keys-move" key makes a run of arrow presses a single undo step.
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
    const QList<ObjectItem*> items = selectedObjectItems(*m_scene);
    if (items.isEmpty())
        return;
    beginChange(QStringLiteral("keys-resize"));
    for (ObjectItem* item : items) {
        ReportObject& o = m_report.bands[item->band()].objects[item->object()];
        // Lines may run in either direction, so their width and height may go negative, down to
        // -1000. Other objects keep at least `kMinSize` in width and 0 in height.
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
            ui::Message(MessageKind::Warning, InformationTitle(), text("NoDataSet"), this);
            return false;
        }
    }
    // Writes to XML and parses the result back, so a template that the reader would reject is
    // never written to disk.
    const LoadResult check = parseTemplate(templateToXml(m_report));
    if (!check.report) {
        ui::Message(MessageKind::Warning, InformationTitle(), FormatText(text("InvalidTemplate"), {check.error}),
                    this);
        return false;
    }
    QString error;
    if (!saveTemplate(m_report, m_file, &error)) {
        WriteLog(QStringLiteral("Report template not saved: %1: %2").arg(m_file, error));
        ui::Message(MessageKind::Error, ErrorTitle(), FormatText(text("SaveFailed"), {m_file, error}), this);
        return false;
    }
    // Records the saved state for the modified check; `m_saved` stays true for `ShowDesigner` even
    // after later edits.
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
    // The wait cursor covers only the render call.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RenderedReport rendered = m_render(m_report);
    QApplication::restoreOverrideCursor();
    // When a preview handler is set, it receives the rendered report instead of the preview
    // window.
    if (m_previewHandler) {
        m_previewHandler(rendered);
        return;
    }
    TFrmReportPreview form(rendered, m_options.printHooks, this);
    // Printing from the preview is offered only when a `beforePrint` hook is supplied.
    form.setPrintAllowed(bool(m_options.printHooks.beforePrint));
    form.exec();
}

bool TFrmReportDesigner::FormCloseQuery()
{
    // Typed spin-box text is committed first so that it counts towards the modified check.
    commitEditing();
    if (!isModified())
        return true;
    return askSaveOnClose([this] { return save(); });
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
        // Arrow keys act only while objects are selected; otherwise they reach the view, which
        // scrolls. Shift turns a move into a resize.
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
            (wheel->angleDelta().y() > 0 ? m_zoomInAction : m_zoomOutAction)->trigger();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}
