// Small pieces the parts of the report designer share: the window's texts, the 1 mm grid, the
// order of the bands on paper, the variable list entries and the millimetre boxes.
#pragma once

#include "reports/report_template.h"

#include <QList>
#include <QString>
#include <QStringList>

class QDoubleSpinBox;
class QWidget;

namespace reports::designer {

// The designer window's section in the language files.
inline constexpr char kSection[] = "FrmReportDesigner";
inline constexpr double kMinSize = 1; // mm: the smallest object drawn by the mouse or the keys

// A text of the window's section; "\n" in the language file starts a new line.
QString sectionText(const char* key);

// A position or size on the 1 mm grid.
double snap(double v);

// Display order of the bands: as they come out on paper, the footer at the bottom.
int bandRank(ReportBand::Kind kind);

// A millimetre value as the designer shows it.
QString numberText(double v);

// "Name" or "Name=display name": the name a template writes, and what the list shows.
struct Variable {
    QString name;
    QString display;
};

QList<Variable> parseVariables(const QStringList& entries);

// A box for a length in millimetres, taking its value when left or on Return.
QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double min, double max, double step = 1);

} // namespace reports::designer
