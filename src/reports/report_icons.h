// The icons of the report windows, drawn like the program's other icons (shell/icons.h) so they
// look the same on every desktop.
#pragma once

#include <QIcon>

namespace reports {

enum class ReportIcon {
    Print, ExportPdf, ExportPng, First, Prior, Next, Last, ZoomIn, ZoomOut, FitWidth, FitPage, Close,
    Save, Preview, Undo, Text, Line, Rect, Picture, Delete, AddBand, RemoveBand
};

QIcon MakeReportIcon(ReportIcon icon);

} // namespace reports
