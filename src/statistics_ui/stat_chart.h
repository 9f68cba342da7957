#pragma once
// The chart tab of the statistics windows: the summed amount of the grid's rows by their first
// grouping as bars, or by date as a line, with printing and saving as PNG.
#include "statistics/chart_data.h"
#include "statistics/sale_statistics.h"

#include <QWidget>

#include <functional>

namespace db {
class Connection;
}

class QChartView;
class QPushButton;
class QLabel;
class QChart;

class QSplitter;
class QTabWidget;
class TStatChart;

// The view's grid panel ("PanelGrid" in `centre`) and a new chart as the two tabs of one page
// control put in its place; `refresh` draws the chart whenever its tab is shown.
QTabWidget* AddChartTab(QSplitter* centre, TStatChart** chart, std::function<void()> refresh);

class TStatChart : public QWidget {
    Q_OBJECT
public:
    explicit TStatChart(QWidget* parent = nullptr);
    // Draws the points; `line` for a line by date, else bars. At most kMaxBars bars: the largest.
    // `groups`: how many groups there are in all; when more than the bars drawn, the chart says so
    // under its title.
    void setPoints(const QList<salestats::ChartPoint>& points, bool line, const QString& title, qint64 groups = -1);
    // No series: the title and, under it, why there is nothing to draw.
    void showNothing(const QString& title, const QString& note);
    // Sums `statement` on the server as `plan` says and draws it (an empty chart while the view
    // has read nothing yet); a failure leaves the chart empty and is told under `parent`.
    void drawFromServer(db::Connection& connection, const QString& statement, bool queryOpen,
                        const salestats::ChartPlan& plan, const QString& title, QWidget* parent);
    // The text under the title (what was left out, or why nothing is drawn); empty without one.
    QString note() const { return m_note; }
    bool isLine() const { return m_line; }
    // The values drawn, in drawing order (read back from the chart's series).
    QList<salestats::ChartPoint> drawnPoints() const;
    bool saveImage(const QString& file) const;
    // Prints through the print dialog; an operator without the right to print is told so instead.
    void print();
    void saveAs();
    void retranslate();

    QChartView* ChartView;
    QPushButton *btnPrintChart, *btnSaveChart;
    static constexpr int kMaxBars = 30;

private:
    void clear();
    void setTitles(const QString& title, const QString& note);
    QChart* m_chart;
    QString m_note;
    bool m_line = false;
};
