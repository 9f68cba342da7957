#pragma once
// Window and grid layouts in ColWidth.ini, one section per window class: window size and state,
// data-grid columns (width or -1 hidden, position, alignments, fonts, automatic width),
// string-grid columns and row height, list-view column widths, the panels of flow panels and
// the short cuts the user gave actions. Applied when a window is shown, written back when it
// closes, each key only when its value changed.
#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class IniFile;
class QWidget;
class TDBGridH;
class TImpStringgrid;

namespace layout {

// Applies the stored layout of `form` (section = its class name without the first letter).
void Apply(QWidget* form, const QString& section, bool mdiChild, const QSize& designSize);
// Writes the current layout back; the file is saved once, only when something changed.
void Save(QWidget* form, const QString& section, bool mdiChild, const QSize& designSize);

void ApplyDBGrid(TDBGridH* grid, const QString& section, const IniFile& ini);
void SaveDBGrid(TDBGridH* grid, const QString& section, IniFile& ini);
void ApplyStringGrid(TImpStringgrid* grid, const QString& section, const IniFile& ini);
void SaveStringGrid(TImpStringgrid* grid, const QString& section, IniFile& ini);

// Adds the column-property item and the edit submenu to every grid's pop-up menu (and the
// show/hide-column submenu to list views).
void InstallGridMenus(QWidget* form);
// A grid or list view with a context menu of its own (a class tree) gets none from InstallGridMenus;
// two menus would open on one right click.
void KeepOwnContextMenu(QWidget* view);

// Colours as the settings files store them: red + green·256 + blue·65536; negative numbers name
// system colours and give an invalid colour (the default).
int ColorNumber(const QColor& color);
QColor ColorFromNumber(int number);
// Font styles: italic 1 + bold 2 + underline 4 + strike-out 8.
int FontStyleNumber(const QFont& font);
void SetFontStyle(QFont& font, int style);
// Alignments: 0 left, 1 right, 2 centre.
int AlignmentNumber(Qt::Alignment alignment);
Qt::Alignment AlignmentFromNumber(int number);

// Flow panels: a widget with the dynamic property "flowPanel" set, whose named child widgets
// are panels that the user may hide and reorder.
bool IsFlowPanel(const QWidget* widget);

}  // namespace layout
