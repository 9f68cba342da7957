// The report designer: the page with its margins and the bands stacked one below the other, the
// objects on them to select, move and resize with the mouse or the keys (on a 1 mm grid), a
// property panel for the selected object, band or page, and saving back to the template file.
// The edited model is the ReportTemplate itself; the canvas only shows and changes it.
#pragma once

#include "reports/report_preview.h"
#include "reports/report_renderer.h"
#include "shell/base_form.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace reports {

using RenderFunction = std::function<RenderedReport(const ReportTemplate&)>;

// What the designer offers besides the template itself.
struct DesignerOptions {
    // Variables for the text objects' variable list: "Name" or "Name=display name" (the form
    // of a window's report aliases). The built-ins (Page#, TotalPages#, Line#, Date, Time) and
    // the template's subtotals are always offered.
    QStringList variables;
    // Data sources a master band can repeat for.
    QStringList dataSets;
    // Printing from the designer's preview goes through these hooks; without a beforePrint check
    // the designer's preview offers no printing.
    PrintHooks printHooks;
    // Where the template is read from while the template file does not exist yet (a shipped
    // template that is saved to a writable place); empty = start from an empty page.
    QString readFrom;
};

// Opens the designer on a template file; `render` lays the edited template out with the caller's
// data for the designer's preview (may be empty). Returns true when the user saved. A file that
// does not exist yet starts from options.readFrom, else as an empty page; a file that cannot be
// read is reported and left alone.
bool ShowDesigner(QWidget* parent, const QString& templateFile, std::function<RenderedReport(const ReportTemplate&)> render,
                  const DesignerOptions& options = {});

class DesignScene;
class PropertyPanel;

} // namespace reports

// The designer window (a global class: its name is the window's section in the language files).
class TFrmReportDesigner : public TBaseForm {
    Q_OBJECT
public:
    TFrmReportDesigner(const QString& templateFile, reports::RenderFunction render, const reports::DesignerOptions& options = {},
                       QWidget* parent = nullptr);
    ~TFrmReportDesigner() override;

    // False (after a message) when the file exists but cannot be read.
    bool loaded() const { return m_loaded; }
    const reports::ReportTemplate& currentTemplate() const { return m_report; }
    bool isModified() const { return m_stateId != m_savedStateId; }
    bool saved() const { return m_saved; }
    bool save();

    // Selection by model indexes (into reports::ReportTemplate::bands and ReportBand::objects); -1 = none.
    void selectObject(int band, int object);
    void selectBand(int band);
    void selectPage();
    int selectedBand() const;
    int selectedObject() const;       // -1 unless exactly one object is selected
    int selectedObjectCount() const;
    // Where an object or a band is drawn, in the canvas viewport's pixels.
    QRect objectViewRect(int band, int object) const;
    QRect bandViewRect(int band) const;

    void addObject(reports::ReportObject::Kind kind);
    void deleteSelection();
    void addBand(reports::ReportBand::Kind kind);
    void removeBand();
    bool undo();
    bool canUndo() const { return !m_undo.isEmpty(); }
    void setZoom(double percent);
    double zoom() const { return m_zoom; }

    // For tests: what the preview button does instead of the modal preview.
    void setPreviewHandler(std::function<void(const reports::RenderedReport&)> handler) { m_previewHandler = std::move(handler); }
    void preview();

    QGraphicsView* canvas = nullptr;
    reports::PropertyPanel* properties = nullptr;
    QToolBar* m_toolBar = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_previewAction = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_addTextAction = nullptr;
    QAction* m_addLineAction = nullptr;
    QAction* m_addRectAction = nullptr;
    QAction* m_addPictureAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QToolButton* m_addBandButton = nullptr;
    QAction* m_removeBandAction = nullptr;
    QAction* m_zoomInAction = nullptr;
    QAction* m_zoomOutAction = nullptr;
    QComboBox* m_zoomCombo = nullptr;
    QAction* m_closeAction = nullptr;

    // Called by the canvas and the property panel (not for other callers).
    reports::ReportTemplate& model() { return m_report; }
    // Records the state before a change for undo; changes with the same non-empty key in a row
    // (typing into one box, repeated arrow keys) make one undo step.
    void beginChange(const QString& key = QString());
    // While the mouse resizes an object, before the model has its new geometry.
    void objectsChanging(int band, int object, const QRectF& geometry);
    // After a change of positions or properties that leaves the bands as they are.
    void objectsChanged();
    // After a change of bands or the page: the canvas is built anew.
    void structureChanged();
    void selectionChanged();
    void editSelectedText();
    QString text(const char* key) const;
    QString bandTitle(const reports::ReportBand& band) const;
    const reports::DesignerOptions& options() const { return m_options; }

protected:
    bool FormCloseQuery() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Snapshot {
        reports::ReportTemplate report;
        int band = -1, object = -1;
        int state = 0;
    };
    void buildActions();
    void commitEditing();
    void rebuildCanvas();
    void updateActions();
    void updateTitle();
    void moveSelection(double dx, double dy);
    void resizeSelection(double dw, double dh);
    void showZoom();

    QString m_file;
    reports::RenderFunction m_render;
    reports::DesignerOptions m_options;
    reports::ReportTemplate m_report;
    bool m_loaded = true;
    bool m_saved = false;
    int m_stateId = 0;        // names the model's state; undo brings an earlier one back
    int m_nextStateId = 0;
    int m_savedStateId = 0;
    double m_zoom = 100;
    QList<Snapshot> m_undo;
    QString m_lastChangeKey;
    reports::DesignScene* m_scene = nullptr;
    std::function<void(const reports::RenderedReport&)> m_previewHandler;
    bool m_rebuilding = false;
};

