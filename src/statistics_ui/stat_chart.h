#pragma once
// The chart tab of the statistics windows: the summed amount of the grid's rows by their first
// grouping as bars, or by date as a line, with printing and saving as PNG.
#include "statistics/sale_statistics.h"

#include <QWidget>

class QChartView;
class QPushButton;
class QLabel;
class QChart;

class TStatChart : public QWidget {
    Q_OBJECT
public:
    explicit TStatChart(QWidget* parent = nullptr);
    // Draws the points; `line` for a line by date, else bars. At most kMaxBars bars: the largest.
    void setPoints(const QList<salestats::ChartPoint>& points, bool line, const QString& title);
    // The values drawn, in drawing order (read back from the chart's series).
    QList<salestats::ChartPoint> drawnPoints() const;
    bool saveImage(const QString& file) const;
    void print();
    void saveAs();
    void retranslate();

    QChartView* ChartView;
    QPushButton *btnPrintChart, *btnSaveChart;
    static constexpr int kMaxBars = 30;

private:
    QChart* m_chart;
};
