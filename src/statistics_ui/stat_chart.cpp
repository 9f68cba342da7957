/*
 * Implements the chart page of the statistics windows: a QChart inside a QChartView, with print
 * and save buttons above it. drawFromServer has salestats::QueryChart sum at most kMaxBars points
 * over the view's statement, then passes them to setPoints. setPoints rebuilds the series and axes
 * from nothing each time, as bars of the largest values or as a line by date. The title carries a
 * note when groups were left out or nothing could be drawn, and drawnPoints reads the values back
 * from the series. AddChartTab sets the chart beside the grid in a tab widget and redraws it
 * whenever its tab is chosen.
 */
#include "statistics_ui/stat_chart.h"

#include "users/right_check.h"

#include "core/log.h"
#include "core/save_file.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "shell/ui_dialogs.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

TStatChart::TStatChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    btnPrintChart = new QPushButton(this);
    btnPrintChart->setObjectName(QStringLiteral("btnPrintChart"));
    btnSaveChart = new QPushButton(this);
    btnSaveChart->setObjectName(QStringLiteral("btnSaveChart"));
    bar->addWidget(btnPrintChart);
    bar->addWidget(btnSaveChart);
    bar->addStretch(1);
    m_chart = new QChart;
    // Only setPoints adds a series, and it adds one after clearing, so a legend would have nothing
    // to tell apart.
    m_chart->legend()->hide();
    ChartView = new QChartView(m_chart, this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    layout->addLayout(bar);
    layout->addWidget(ChartView, 1);
    connect(btnPrintChart, &QPushButton::clicked, this, &TStatChart::print);
    connect(btnSaveChart, &QPushButton::clicked, this, &TStatChart::saveAs);
    // The constructor and a language change take the button texts from the same place.
    retranslate();
}

void TStatChart::retranslate()
{
    btnPrintChart->setText(TextByKey(QStringLiteral("ChartPrint")));
    btnSaveChart->setText(TextByKey(QStringLiteral("ChartSavePng")));
}

void TStatChart::clear()
{
    // removeAllSeries leaves the axes on the chart, and removeAxis only gives them back to the
    // caller; each one is deleted here, or every redraw would pile up axes.
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes())
        m_chart->removeAxis(axis), delete axis;
}

void TStatChart::setTitles(const QString& title, const QString& note)
{
    m_note = note;
    // The chart's title takes rich text: the note goes under it in a smaller type.
    QString html = QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b>");
    if (!note.isEmpty())
        html += QStringLiteral("<br/><span style=\"font-size:small\">") + note.toHtmlEscaped() + QStringLiteral("</span>");
    m_chart->setTitle(html);
}

void TStatChart::showNothing(const QString& title, const QString& note)
{
    clear();
    // Also resets the line flag, so isLine reads false for an empty chart.
    m_line = false;
    setTitles(title, note);
}

void TStatChart::setPoints(const QList<salestats::ChartPoint>& points, bool line, const QString& title, qint64 groups)
{
    clear();
    m_line = line;
    QList<salestats::ChartPoint> shown = points;
    // For example, 45 bar points are sorted by value, largest first, and the first 30 are kept;
    // the stable sort keeps equal values in the order they came. Lines are never cut.
    if (!line && shown.size() > kMaxBars) {
        // A readable picture: the largest groups.
        std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.value > b.value; });
        shown = shown.mid(0, kMaxBars);
    }
    // The total is the server's group count or the number of points given, whichever is larger;
    // the default of -1 leaves just the points. For example, 30 bars with 120 groups give a note
    // naming 30 and 120, while 20 points and -1 give no note.
    const qint64 all = std::max<qint64>(groups, points.size());
    setTitles(title, !line && all > shown.size()
                         ? FormatText(TextByKey(QStringLiteral("ChartLargestOf")), {QString::number(shown.size()), QString::number(all)})
                         : QString());
    auto* values = new QValueAxis;
    // The range starts at zero, or at the lowest negative value, and ends 5% above the highest.
    // For example, values 10 and 40 give 0 to 42. With no points or only zeros the span is one
    // unit, so the axis never collapses to a single value.
    double low = 0, high = 0;
    for (const auto& p : shown)
        low = std::min(low, p.value), high = std::max(high, p.value);
    values->setRange(low, high > low ? high * 1.05 : low + 1);
    if (line) {
        auto* series = new QLineSeries;
        series->setPointsVisible(true);
        auto* dates = new QCategoryAxis;
        dates->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        for (int i = 0; i < shown.size(); ++i) {
            series->append(i, shown.at(i).value);
            dates->append(shown.at(i).label, i);
        }
        // Each point's x is its index and is labelled at that value; the range is at least 0 to 1,
        // so a single point still has a width.
        dates->setRange(0, std::max<qsizetype>(1, shown.size() - 1));
        m_chart->addSeries(series);
        m_chart->addAxis(dates, Qt::AlignBottom);
        m_chart->addAxis(values, Qt::AlignLeft);
        series->attachAxis(dates);
        series->attachAxis(values);
    } else {
        auto* set = new QBarSet(title);
        QStringList labels;
        for (const auto& p : shown) {
            *set << p.value;
            labels.append(p.label);
        }
        auto* series = new QBarSeries;
        series->append(set);
        auto* categories = new QBarCategoryAxis;
        categories->append(labels);
        // Labels are slanted by 60 degrees once there are more than eight bars.
        categories->setLabelsAngle(labels.size() > 8 ? -60 : 0);
        m_chart->addSeries(series);
        m_chart->addAxis(categories, Qt::AlignBottom);
        m_chart->addAxis(values, Qt::AlignLeft);
        series->attachAxis(categories);
        series->attachAxis(values);
    }
}

QList<salestats::ChartPoint> TStatChart::drawnPoints() const
{
    QList<salestats::ChartPoint> points;
    for (QAbstractSeries* s : m_chart->series()) {
        if (auto* bars = qobject_cast<QBarSeries*>(s)) {
            // Bar labels come from the first horizontal axis at the same index; a line point takes
            // its label by index and gets an empty one when there is none.
            const auto* axis = qobject_cast<QBarCategoryAxis*>(m_chart->axes(Qt::Horizontal).value(0));
            for (QBarSet* set : bars->barSets())
                for (int i = 0; i < set->count(); ++i)
                    points.append({axis ? axis->at(i) : QString(), set->at(i)});
        } else if (auto* line = qobject_cast<QLineSeries*>(s)) {
            auto* axis = qobject_cast<QCategoryAxis*>(m_chart->axes(Qt::Horizontal).value(0));
            const QStringList labels = axis ? axis->categoriesLabels() : QStringList();
            for (int i = 0; i < line->count(); ++i)
                points.append({labels.value(i), line->at(i).y()});
        }
    }
    return points;
}

bool TStatChart::saveImage(const QString& file) const
{
    // The picture is made in memory and written whole over the target: a disk that takes only
    // part of it fails the save and leaves the file that was there as it was (written straight to
    // the file, the last buffered piece could be lost unnoticed and the old picture was gone).
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QSaveFile out(file);
    // Each step runs only if the one before it succeeded; any failure is logged with the target's
    // error text and returns false.
    if (ChartView->grab().save(&buffer, "PNG") && out.open(QIODevice::WriteOnly) && SaveWhole(out, png))
        return true;
    WriteLog(QStringLiteral("The chart could not be saved to %1: %2").arg(file, out.errorString()));
    return false;
}

void TStatChart::saveAs()
{
    QString file = QFileDialog::getSaveFileName(this, btnSaveChart->text(), QString(), QStringLiteral("PNG (*.png)"));
    if (file.isEmpty())
        return;
    // Appends .png only when the name lacks it in any case, so "chart.PNG" stays as it is.
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        file += QStringLiteral(".png");
    if (!saveImage(file))
        ui::Message(MessageKind::Error, ErrorTitle(), FormatText(TextByKey(QStringLiteral("ChartSaveFailed")), {file}), this);
}

void TStatChart::print()
{
    // A printed chart is a print like any other: it needs the right to print.
    if (!CheckRight(!CurrentUser().CannotPrint, this))
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Landscape suits the wide chart view.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    // Renders the view onto the page as it is shown at print time.
    ChartView->render(&painter);
}

void TStatChart::drawFromServer(db::Connection& connection, const QString& statement, bool queryOpen,
                                const salestats::ChartPlan& plan, const QString& title, QWidget* parent)
{
    // Before the view has opened, an empty point list still sets the title and the bar or line
    // kind the plan calls for.
    if (!queryOpen) {
        setPoints({}, plan.byDate, title);
        return;
    }
    salestats::ChartData data;
    QString error;
    // The wait cursor covers only the server call and is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = salestats::QueryChart(connection, statement, plan, kMaxBars, &data, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        // On failure the chart is left empty under its title, and the error text is shown over the
        // parent.
        showNothing(title, QString());
        ui::Message(MessageKind::Error, ErrorTitle(), error, parent);
        return;
    }
    setPoints(data.points, plan.byDate, title, data.groups);
}

QTabWidget* AddChartTab(QSplitter* centre, TStatChart** chart, std::function<void()> refresh)
{
    // The grid panel is found by its object name, and the tab widget goes in at the panel's index
    // before the panel moves into the first tab, so the splitter keeps the same layout.
    QWidget* gridPanel = centre->findChild<QWidget*>(QStringLiteral("PanelGrid"));
    const int at = centre->indexOf(gridPanel);
    auto* pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("PageControl"));
    centre->insertWidget(at, pages);
    pages->addTab(gridPanel, TextByKey(QStringLiteral("ChartTabGrid")));
    auto* drawn = new TStatChart(pages);
    pages->addTab(drawn, TextByKey(QStringLiteral("ChartTabChart")));
    // The refresh is moved into the lambda, and the index check makes only the chart tab trigger a
    // redraw.
    QObject::connect(pages, &QTabWidget::currentChanged, drawn, [pages, drawn, refresh = std::move(refresh)](int index) {
        if (pages->widget(index) == drawn)
            refresh();
    });
    *chart = drawn;
    return pages;
}
