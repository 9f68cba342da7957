/*
 * Turns a report template and its data into pages of positioned items measured in millimetres,
 * then draws those pages to a PDF, to PNG images or to a printer. Layout walks the bands in order:
 * the title on the first page, the page headers, every row of each master data band with page
 * breaks, then the summary bands, with the footers pinned to each page's bottom. Bracketed
 * expressions are resolved against data sources, built-in names, running subtotals and the
 * caller's variables callback. Painter scales items to device pixels, reusing fonts and pens, and
 * joins cell borders before drawing them. paintPage is the shared drawing step for writePdf,
 * renderPageImage, writePng and printReport, which each first apply the page size to their device.
 */
#include "reports/report_renderer.h"

#include <QDate>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace reports {

// Collects the strings of text items only, in the order they were placed on the page; lines,
// rectangles and pictures are skipped.
QStringList RenderedPage::texts() const
{
    QStringList out;
    for (const PageItem& i : items) {
        if (i.kind == ReportObject::Kind::Text)
            out.append(i.text);
    }
    return out;
}

namespace {

// Stands in for the page count until the last page is known.
const QString kTotalPagesMark = QString(QChar(0xE000)) + QStringLiteral("TotalPages") + QChar(0xE000);

// layoutReport builds a fresh Layout for each call, and run moves its result out, so one Layout
// serves one run. The template and input are held by reference and must outlive it.
class Layout {
public:
    // The body runs from the top margin down to the page height minus the bottom margin, less the
    // summed height of all page footer bands. Date and time are read once, so every page shows the
    // same values. The sum lists are index-aligned with the template's subtotals.
    Layout(const ReportTemplate& report, const ReportInput& input) : m_report(report), m_input(input)
    {
        m_out.name = report.name;
        m_out.page = report.page;
        const PageSetup& p = report.page;
        m_top = p.marginTop;
        m_bottom = p.pageHeight() - p.marginBottom;
        for (const ReportBand* b : report.bandsOf(ReportBand::Kind::PageFooter))
            m_footerHeight += b->height;
        m_today = QDate::currentDate();
        m_now = QTime::currentTime();
        m_pageSums.resize(report.subtotals.size());
        m_reportSums.resize(report.subtotals.size());
    }

    RenderedReport run()
    {
        // The first page is opened before any data, so the title and page headers come ahead of
        // the first row.
        startPage();
        for (const ReportBand* band : m_report.bandsOf(ReportBand::Kind::MasterData)) {
            const ReportData* data = dataSource(band->dataSet);
            // A band whose data set is not among the inputs is skipped without output.
            if (!data)
                continue;
            const int rows = data->rowCount();
            for (int row = 0; row < rows; ++row) {
                ensureRoom(band->height);
                // Records the current row under the lower-cased name, so expressions in other
                // bands that name this data set read the same row.
                m_rows[data->name().toLower()] = row;
                // Runs after ensureRoom and before place. A page break first zeroes the page sums,
                // so this row counts toward the new page. Because it is added before placing, a
                // subtotal shown in this row's own band already includes the row: with values 10
                // and 20, the second row shows 30.
                addToSubtotals(data, row);
                place(*band, data, row, m_y);
                m_y += band->height;
            }
        }
        for (const ReportBand* band : m_report.bandsOf(ReportBand::Kind::ReportSummary)) {
            ensureRoom(band->height);
            place(*band, nullptr, -1, m_y);
            m_y += band->height;
        }
        finishPage();

        // The page count is only known now. On each page that asked for it, the placeholder is
        // replaced; for example, "1 of [TotalPages#]" on a three-page report becomes "1 of 3".
        const QString total = QString::number(m_out.pages.size());
        for (qsizetype p : std::as_const(m_pagesWithTotal)) {
            for (PageItem& item : m_out.pages[p].items) {
                if (item.kind == ReportObject::Kind::Text)
                    item.text.replace(kTotalPagesMark, total);
            }
        }
        return std::move(m_out);
    }

private:
    // Case-insensitive, and the first match wins when names repeat. Null entries in the input are
    // skipped.
    const ReportData* dataSource(const QString& name) const
    {
        for (const ReportData* d : m_input.dataSources) {
            if (d && d->name().compare(name, Qt::CaseInsensitive) == 0)
                return d;
        }
        return nullptr;
    }

    void startPage()
    {
        m_out.pages.append(RenderedPage{});
        m_y = m_top;
        // Title bands appear only on the first page, and above the page header there.
        if (m_out.pages.size() == 1) {
            for (const ReportBand* b : m_report.bandsOf(ReportBand::Kind::ReportTitle)) {
                place(*b, nullptr, -1, m_y);
                m_y += b->height;
            }
        }
        for (const ReportBand* b : m_report.bandsOf(ReportBand::Kind::PageHeader)) {
            place(*b, nullptr, -1, m_y);
            m_y += b->height;
        }
        // Marks where the body starts, so ensureRoom can tell an empty page from a full one.
        m_bodyTop = m_y;
    }

    void finishPage()
    {
        // Footers sit at a fixed place above the bottom margin, whatever height the body reached.
        double y = m_bottom - m_footerHeight;
        for (const ReportBand* b : m_report.bandsOf(ReportBand::Kind::PageFooter)) {
            place(*b, nullptr, -1, y);
            y += b->height;
        }
        // Cleared only after the footers are placed, so a page-scope subtotal in a footer shows
        // that page's total.
        for (double& s : m_pageSums)
            s = 0;
    }

    // A band that does not fit above the footer goes to a new page, unless the page holds
    // nothing but its headers yet (a band taller than the page is then cut at the paper's edge).
    void ensureRoom(double height)
    {
        // The epsilons tolerate rounding. With a 287 mm limit and a 10 mm footer, the body ends at
        // 277. A band at y 270 with height 7 fits; with height 8 it breaks, unless nothing has
        // been placed below the headers yet. That exception stops an endless run of new pages.
        if (m_y + height > m_bottom - m_footerHeight + 1e-9 && m_y > m_bodyTop + 1e-9) {
            finishPage();
            startPage();
        }
    }

    void addToSubtotals(const ReportData* data, int row)
    {
        for (qsizetype i = 0; i < m_report.subtotals.size(); ++i) {
            const ReportSubtotal& s = m_report.subtotals[i];
            // A subtotal with no data set takes this field from any data source that has it.
            if (!s.dataSet.isEmpty() && s.dataSet.compare(data->name(), Qt::CaseInsensitive) != 0)
                continue;
            if (!data->hasField(s.field))
                continue;
            const QVariant v = data->field(row, s.field);
            bool ok = false;
            // Values that are not numeric as variants are parsed as trimmed text with commas
            // removed, so "1,234.50" becomes 1234.5. Unparsable, infinite and NaN values add
            // nothing.
            double d = v.toDouble(&ok);
            if (!ok) {
                QString t = v.toString().trimmed();
                t.remove(QLatin1Char(','));
                d = t.toDouble(&ok);
            }
            if (ok && std::isfinite(d)) {
                m_pageSums[i] += d;
                m_reportSums[i] += d;
            }
        }
    }

    std::optional<QVariant> callVariables(const QString& name, const ReportData* data, int row)
    {
        // With no callback the name stays unresolved. Otherwise the context carries the band's
        // data set (empty outside data bands), the row (-1 outside data bands) and the 1-based
        // number of the page being filled.
        if (!m_input.variables)
            return std::nullopt;
        VariableContext ctx;
        ctx.dataSet = data ? data->name() : QString();
        ctx.row = row;
        ctx.page = int(m_out.pages.size());
        return m_input.variables(name, ctx);
    }

    // A qualified name reads the field of the named data set, at the band's row when it is the
    // band's own source, else at that set's recorded row (0 if none was recorded). Otherwise it
    // goes to the variables callback. An unknown set passes the whole "set.name" text there.
    // Unqualified names are tried in this order: built-ins, then subtotal names, then the band's
    // fields, then the callback. So a subtotal shadows a field of the same name.
    std::optional<QVariant> resolve(const Expression& e, const QString& whole, const ReportData* bandData, int bandRow)
    {
        if (!e.dataSet.isEmpty()) {
            if (const ReportData* d = dataSource(e.dataSet)) {
                const int row = d == bandData ? bandRow : m_rows.value(d->name().toLower(), 0);
                if (d->hasField(e.name))
                    return d->field(row, e.name);
                return callVariables(e.name, d, row);
            }
            return callVariables(whole, bandData, bandRow);
        }
        const QString& n = e.name;
        if (n.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0)
            return QVariant(int(m_out.pages.size()));
        if (n.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
            // Returns the placeholder and flags the band being placed, so run fills in the count
            // later.
            m_pageHasTotal = true;
            return QVariant(kTotalPagesMark);
        }
        // Line# counts from 1 and applies only in bands with data; elsewhere it falls through to
        // subtotals and the callback.
        if (n.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0 && bandData)
            return QVariant(bandRow + 1);
        if (n.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
            return QVariant(m_today);
        if (n.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0)
            return QVariant(m_now.toString(QStringLiteral("hh:mm:ss")));
        for (qsizetype i = 0; i < m_report.subtotals.size(); ++i) {
            const ReportSubtotal& s = m_report.subtotals[i];
            if (s.name.compare(n, Qt::CaseInsensitive) == 0)
                return QVariant(s.scope == ReportSubtotal::Scope::Page ? m_pageSums[i] : m_reportSums[i]);
        }
        if (bandData && bandData->hasField(n))
            return bandData->field(bandRow, n);
        return callVariables(n, bandData, bandRow);
    }

    QImage picture(const ReportObject& o, const ReportData* data, int row)
    {
        QVariant v;
        if (!o.variable.isEmpty()) {
            const QString name = o.variable;
            if (auto r = resolve(parseExpression(name), name, data, row))
                v = *r;
        }
        // An image value is used as is, and bytes are decoded (bytes that fail to decode give a
        // null image). Anything else is taken as a file path.
        if (v.typeId() == QMetaType::QImage)
            return v.value<QImage>();
        if (v.typeId() == QMetaType::QByteArray) {
            QImage img;
            img.loadFromData(v.toByteArray());
            return img;
        }
        // A file named by the data (a picture saved for the current item), else the template's own.
        QString path = v.toString();
        if (path.isEmpty() && !o.file.isEmpty())
            path = templateLocalFile(m_report.folder, o.file);
        if (path.isEmpty())
            return {};
        // Each path is loaded once per run. A file that fails to load is kept as a null image and
        // not read again.
        auto it = m_images.find(path);
        if (it == m_images.end())
            it = m_images.insert(path, QImage(path));
        return *it;
    }

    // Each object becomes an item at the left margin plus its x, and the band top plus its y, in
    // millimetres. Text without '[' is copied unexpanded.
    void place(const ReportBand& band, const ReportData* data, int row, double top)
    {
        RenderedPage& page = m_out.pages.last();
        const double left = m_report.page.marginLeft;
        // Reset per band; resolve sets it when a TotalPages# is met in this band.
        m_pageHasTotal = false;
        for (const ReportObject& o : band.objects) {
            PageItem item;
            item.kind = o.kind;
            item.band = band.kind;
            item.rect = QRectF(left + o.x, top + o.y, o.width, o.height);
            switch (o.kind) {
            case ReportObject::Kind::Text:
                item.style = o.style;
                item.text = o.text.contains(QLatin1Char('['))
                    ? expandText(o.text, o.format, [&](const Expression& e) {
                          return resolve(e, e.dataSet.isEmpty() ? e.name : QString(e.dataSet + QLatin1Char('.') + e.name), data, row);
                      })
                    : o.text;
                break;
            case ReportObject::Kind::Line:
            case ReportObject::Kind::Rect:
                item.lineWidth = o.lineWidth;
                item.lineColor = o.lineColor;
                item.fillColor = o.fillColor;
                break;
            case ReportObject::Kind::Picture:
                item.image = picture(o, data, row);
                item.keepAspect = o.keepAspect;
                break;
            }
            page.items.append(std::move(item));
        }
        // The check against the last entry keeps a page from being listed twice when several bands
        // on it use TotalPages#.
        if (m_pageHasTotal && (m_pagesWithTotal.isEmpty() || m_pagesWithTotal.last() != m_out.pages.size() - 1))
            m_pagesWithTotal.append(m_out.pages.size() - 1);
    }

    const ReportTemplate& m_report;
    const ReportInput& m_input;
    RenderedReport m_out;
    // Millimetres from the paper's top edge: the body limits, the next band's top, and where the
    // body starts below the title and headers.
    double m_top = 0, m_bottom = 0, m_footerHeight = 0, m_y = 0, m_bodyTop = 0;
    QDate m_today;
    QTime m_now;
    QHash<QString, int> m_rows; // current row of each data source, by lower-case name
    // Index-aligned with the template's subtotals; finishPage zeroes the page sums.
    QList<double> m_pageSums, m_reportSums;
    QHash<QString, QImage> m_images;
    bool m_pageHasTotal = false;
    QList<qsizetype> m_pagesWithTotal;
};

// Draws items in device pixels, reusing fonts and pens between items of the same style.
class Painter {
public:
    // Device scale in pixels per millimetre from the logical resolution: at 300 dpi, 300 / 25.4
    // gives about 11.81.
    Painter(QPainter& p) : m_p(p)
    {
        const QPaintDevice* d = p.device();
        m_sx = d->logicalDpiX() / 25.4;
        m_sy = d->logicalDpiY() / 25.4;
    }

    void draw(const PageItem& item)
    {
        const QRectF r(item.rect.x() * m_sx, item.rect.y() * m_sy, item.rect.width() * m_sx, item.rect.height() * m_sy);
        switch (item.kind) {
        case ReportObject::Kind::Text:
            drawText(item, r);
            break;
        case ReportObject::Kind::Line:
            if (item.lineColor.isValid() && item.lineWidth > 0) {
                usePen(item.lineColor, item.lineWidth);
                // A line runs from its rectangle's top-left to its bottom-right corner, so a
                // height of 0 gives a horizontal line.
                m_p.drawLine(r.topLeft(), r.topLeft() + QPointF(r.width(), r.height()));
            }
            break;
        case ReportObject::Kind::Rect:
            // The fill is drawn before the outline, so the outline stays visible.
            if (item.fillColor.isValid())
                m_p.fillRect(r, item.fillColor);
            if (item.lineColor.isValid() && item.lineWidth > 0) {
                usePen(item.lineColor, item.lineWidth);
                m_p.setBrush(Qt::NoBrush);
                m_p.drawRect(r);
            }
            break;
        case ReportObject::Kind::Picture:
            if (!item.image.isNull() && !r.isEmpty()) {
                QRectF target = r;
                // Keeping the aspect ratio fits the image inside the cell and centres it.
                if (item.keepAspect) {
                    QSizeF s = QSizeF(item.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                    target = QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
                }
                m_p.drawImage(target, item.image);
            }
            break;
        }
    }

    // The frame lines of the page's text cells, drawn last: the borders of a table's cells meet
    // end to end, so they are joined into one line per table row and column first, which keeps
    // the page's drawing (and a PDF's content) small.
    void drawFrames()
    {
        // Sorting by width, then direction, position and start puts touching segments next to each
        // other. Two bottom borders at y 500, spanning 0–100 and 100–250, become one line from 0
        // to 250.
        std::sort(m_frames.begin(), m_frames.end(), [](const Frame& a, const Frame& b) {
            return std::tie(a.width, a.horizontal, a.at, a.from) < std::tie(b.width, b.horizontal, b.at, b.from);
        });
        std::vector<QLineF> lines;
        // A segment joins the current run only if it has the same width and direction, lies within
        // 0.01 mm of the same position, and starts no more than that past the run's end.
        const double eps = 0.01 * m_sx;
        for (size_t i = 0; i < m_frames.size();) {
            const Frame& first = m_frames[i];
            lines.clear();
            size_t j = i;
            while (j < m_frames.size() && m_frames[j].width == first.width) {
                Frame run = m_frames[j++];
                while (j < m_frames.size() && m_frames[j].width == run.width && m_frames[j].horizontal == run.horizontal
                       && std::abs(m_frames[j].at - run.at) < eps && m_frames[j].from <= run.to + eps) {
                    run.to = std::max(run.to, m_frames[j].to);
                    ++j;
                }
                lines.push_back(run.horizontal ? QLineF(run.from, run.at, run.to, run.at) : QLineF(run.at, run.from, run.at, run.to));
            }
            // One pen and one drawLines call per frame width; frames are always black.
            usePen(Qt::black, first.width);
            m_p.drawLines(lines.data(), int(lines.size()));
            i = j;
        }
        // Cleared so that a later call does not draw these frames again.
        m_frames.clear();
    }

private:
    // Width stays in millimetres until usePen turns it into pixels.
    struct Frame {
        double width;   // mm
        bool horizontal;
        double at;      // y of a horizontal line, x of a vertical one (device pixels)
        double from, to;
    };

    // Sets the pen unless it is already the painter's: state changes cost on every device.
    void usePen(const QColor& c, double widthMm)
    {
        // A negative width means a text pen with the default width. Otherwise the pen is at least
        // 1 pixel wide: 0.1 mm at 96 dpi is about 0.38 px, which becomes 1. Flat caps keep joined
        // lines from overshooting their ends.
        const double w = widthMm < 0 ? 0 : std::max(widthMm * m_sx, 1.0);
        if (m_penSet && c == m_penColor && w == m_penWidth)
            return;
        QPen p(c, w);
        if (widthMm < 0)
            p = QPen(c); // text
        else
            p.setCapStyle(Qt::FlatCap);
        m_p.setPen(p);
        m_penSet = true;
        m_penColor = c;
        m_penWidth = w;
    }

    // Frame sides come from the letters l, t, r and b in the style and are only queued here, so
    // drawFrames can draw them over every fill. Empty text, or text with an invalid colour, still
    // gets its fill and frames.
    void drawText(const PageItem& item, const QRectF& r)
    {
        const TextStyle& s = item.style;
        if (s.fill.isValid())
            m_p.fillRect(r, s.fill);
        if (!s.frame.isEmpty() && s.frameWidth > 0) {
            const double w = s.frameWidth;
            if (s.frame.contains(QLatin1Char('l')))
                m_frames.push_back({w, false, r.left(), r.top(), r.bottom()});
            if (s.frame.contains(QLatin1Char('t')))
                m_frames.push_back({w, true, r.top(), r.left(), r.right()});
            if (s.frame.contains(QLatin1Char('r')))
                m_frames.push_back({w, false, r.right(), r.top(), r.bottom()});
            if (s.frame.contains(QLatin1Char('b')))
                m_frames.push_back({w, true, r.bottom(), r.left(), r.right()});
        }
        if (item.text.isEmpty() || !s.color.isValid())
            return;
        // The font, and the metrics for this device, are rebuilt only when a text's style differs
        // from the last one.
        if (!m_hasFont || !(s.fontFamily == m_family && s.fontSize == m_size && s.bold == m_bold && s.italic == m_italic && s.underline == m_underline)) {
            QFont f;
            if (!s.fontFamily.isEmpty())
                f.setFamily(s.fontFamily);
            f.setPointSizeF(s.fontSize);
            f.setBold(s.bold);
            f.setItalic(s.italic);
            f.setUnderline(s.underline);
            m_p.setFont(f);
            m_metrics.emplace(f, m_p.device());
            m_hasFont = true;
            m_family = s.fontFamily;
            m_size = s.fontSize;
            m_bold = s.bold;
            m_italic = s.italic;
            m_underline = s.underline;
        }
        usePen(s.color, -1);
        // Half a millimetre on each side, horizontally only.
        const double pad = 0.5 * m_sx; // keeps text off the frame lines
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        // Wrapped or multi-line text uses the painter's layout, clipped to the cell.
        if (s.wordWrap || item.text.contains(QLatin1Char('\n'))) {
            m_p.save();
            m_p.setClipRect(r);
            m_p.drawText(inner, int(s.align) | (s.wordWrap ? Qt::TextWordWrap : 0), item.text);
            m_p.restore(); // also restores the pen and font the painter had before
            return;
        }
        // One line: placed by the font metrics, which is much cheaper than a text layout.
        const QFontMetricsF& fm = *m_metrics;
        const double w = fm.horizontalAdvance(item.text);
        double x = inner.left();
        if (s.align & Qt::AlignHCenter)
            x = inner.center().x() - w / 2;
        else if (s.align & Qt::AlignRight)
            x = inner.right() - w;
        // The baseline for centred text: a cell centre at 20 px, with ascent 12 and descent 3,
        // gives 20 + 4.5 = 24.5.
        double y;
        if (s.align & Qt::AlignTop)
            y = inner.top() + fm.ascent();
        else if (s.align & Qt::AlignBottom)
            y = inner.bottom() - fm.descent();
        else
            y = inner.center().y() + (fm.ascent() - fm.descent()) / 2;
        // The clip is set only for text wider than the cell by more than half a pixel, which
        // avoids a save and restore for most cells.
        const bool overflow = w > inner.width() + 0.5;
        if (overflow) {
            m_p.save();
            m_p.setClipRect(r);
        }
        m_p.drawText(QPointF(x, y), item.text);
        if (overflow)
            m_p.restore();
    }

    QPainter& m_p;
    double m_sx = 1, m_sy = 1;
    std::vector<Frame> m_frames;
    bool m_penSet = false;
    QColor m_penColor;
    double m_penWidth = 0;
    bool m_hasFont = false;
    QString m_family;
    double m_size = 0;
    bool m_bold = false, m_italic = false, m_underline = false;
    // Built along with the cached font and reused for every single-line text in that font.
    std::optional<QFontMetricsF> m_metrics;
};

// Exact paper size with zero margins, since item positions already include the template's margins.
QPageLayout pageLayout(const PageSetup& p)
{
    return QPageLayout(QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

RenderedReport layoutReport(const ReportTemplate& report, const ReportInput& input)
{
    // Each call gets a fresh layout, so pages, sums, rows and images never carry over between
    // calls.
    return Layout(report, input).run();
}

void paintPage(QPainter& painter, const RenderedReport& report, int pageIndex)
{
    // An out-of-range page index draws nothing.
    if (pageIndex < 0 || pageIndex >= report.pages.size())
        return;
    // A new Painter per page, so its font, pen and frame lists never leak between pages. Frames
    // are drawn last, over the fills.
    Painter p(painter);
    for (const PageItem& item : report.pages[pageIndex].items)
        p.draw(item);
    p.drawFrames();
}

bool writePdf(const RenderedReport& report, const QString& fileName, QString* error, int dpi)
{
    QPdfWriter writer(fileName);
    writer.setPageLayout(pageLayout(report.page));
    // The resolution sets the writer's logical dpi, which Painter uses for its millimetre scale.
    writer.setResolution(dpi);
    writer.setCreator(QStringLiteral("Songda"));
    writer.setTitle(report.name);
    QPainter painter;
    // Only a failure to start drawing sets the error; a failing end just returns false.
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(fileName);
        return false;
    }
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        paintPage(painter, report, i);
    }
    return painter.end();
}

QImage renderPageImage(const RenderedReport& report, int pageIndex, double dpi)
{
    // The pixel size is millimetres times dpi / 25.4: a 210 mm width at 96 dpi gives 794 px.
    const double perMm = dpi / 25.4;
    QImage img(int(std::lround(report.page.pageWidth() * perMm)), int(std::lround(report.page.pageHeight() * perMm)),
               QImage::Format_RGB32);
    // Sets the image's logical resolution to dpi, so Painter's scale matches the pixel size.
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintPage(painter, report, pageIndex);
    return img;
}

QStringList pngFileNames(qsizetype pages, const QString& baseName)
{
    // One page gives "<name>.png"; more give "<name>_1.png" onward; zero pages give an empty list.
    if (pages == 1)
        return {baseName + QStringLiteral(".png")};
    QStringList names;
    for (qsizetype i = 0; i < pages; ++i)
        names.append(baseName + QLatin1Char('_') + QString::number(i + 1) + QStringLiteral(".png"));
    return names;
}

// Stops at the first page that cannot be saved and returns an empty list, leaving files already
// written on disk. A report with no pages also returns an empty list, but sets no error.
QStringList writePng(const RenderedReport& report, const QString& baseName, double dpi, QString* error)
{
    QStringList files;
    const QStringList names = pngFileNames(report.pages.size(), baseName);
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (!renderPageImage(report, i, dpi).save(name, "PNG")) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(name);
            return {};
        }
        files.append(name);
    }
    return files;
}

bool printReport(const RenderedReport& report, QPrinter& printer, QString* error)
{
    // Full page makes drawing coordinates start at the paper's edge, matching the zero-margin
    // layout.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(report.page));
    printer.setDocName(report.name);
    const int count = int(report.pages.size());
    int from = 1, to = count;
    // The dialog's range is 1-based and clamped to the report. With 5 pages, a range of 4–9 prints
    // 4 to 5; a range of 7–9 gives from 7 past to 5, and fails. A to-page of 0 means up to the
    // last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = printer.toPage() > 0 ? std::min(count, printer.toPage()) : count;
    }
    if (from > to) {
        if (error)
            *error = QStringLiteral("no page in the chosen range");
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("the printer cannot be opened");
        return false;
    }
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        // Page numbers are 1-based here, but the page index is 0-based.
        paintPage(painter, report, i - 1);
    }
    return painter.end();
}

} // namespace reports
