/*
 * Reads report templates from XML into a ReportTemplate and writes them back out. A Reader walks
 * the document with QXmlStreamReader: the root <report>, then <page>, <subtotal> and <band>
 * children in any order, each band holding text, line, rect and picture objects. Attributes are
 * checked as they are read, and the first fault is kept as "line N: message", which stops every
 * loop and leaves the result without a template. templateToXml writes the same elements and leaves
 * out most attributes that are at the reader's defaults. loadTemplate adds the file's folder, and
 * templateLocalFile limits picture names to plain names in that folder.
 */
#include "reports/report_template.h"

#include "core/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QSaveFile>
#include <QSizeF>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace reports {

namespace {

struct KindName {
    ReportBand::Kind kind;
    const char* name;
};
// One table serves both directions: readBand maps a name to a kind with an exact, case-sensitive
// match, and bandKindName maps a kind back to its name, so adding a band kind here updates reading
// and writing together.
constexpr KindName kBandKinds[] = {
    {ReportBand::Kind::ReportTitle, "ReportTitle"},
    {ReportBand::Kind::PageHeader, "PageHeader"},
    {ReportBand::Kind::MasterData, "MasterData"},
    {ReportBand::Kind::PageFooter, "PageFooter"},
    {ReportBand::Kind::ReportSummary, "ReportSummary"},
};

// Reads the template element by element; the first fault stops it with a message naming the
// line.
class Reader {
public:
    explicit Reader(const QByteArray& xml) : m_xml(xml) {}

    LoadResult run()
    {
        ReportTemplate report;
        // The first start element must be <report>; if it is not, or the stream fails before one
        // is found, nothing else is read.
        if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("report")) {
            return fail(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("the root element must be <report>"));
        }
        report.name = attr(QStringLiteral("name"));
        while (!m_error && m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == QLatin1String("page")) {
                readPage(report.page);
                // readPage only looks at attributes, so skipCurrentElement moves past the
                // element's end tag, and any child elements of <page> are ignored; without it the
                // next readNextStartElement would descend into them.
                m_xml.skipCurrentElement();
            } else if (n == QLatin1String("subtotal")) {
                readSubtotal(report);
                m_xml.skipCurrentElement();
            } else if (n == QLatin1String("band")) {
                // No skip here: readBand reads its children up to the band's own end tag.
                readBand(report);
            } else {
                error(QStringLiteral("unknown element <%1>").arg(n.toString()));
            }
        }
        // Stream errors such as malformed XML or an unexpected element inside <text> end the loops
        // by making readNextStartElement return false; they are reported here only when no
        // attribute fault came first.
        if (!m_error && m_xml.hasError())
            error(m_xml.errorString());
        // On any fault the partly filled template is dropped and only the message is returned.
        if (m_error)
            return {std::nullopt, m_message};
        return {std::move(report), {}};
    }

private:
    LoadResult fail(const QString& message)
    {
        error(message);
        return {std::nullopt, m_message};
    }

    void error(const QString& message)
    {
        // Only the first message is kept; later faults, which often follow from the first one, do
        // not overwrite it.
        if (m_error)
            return;
        m_error = true;
        // The line is the one the stream has reached when the fault is noticed, which for an
        // attribute is within its start tag.
        m_message = QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(message);
    }

    QString attr(const QString& name) const { return m_xml.attributes().value(name).toString(); }
    bool has(const QString& name) const { return m_xml.attributes().hasAttribute(name); }

    // A missing attribute quietly gives the fallback. A present one that is unparsable, not finite
    // or outside [min, max] records an error and also returns the fallback, so callers can assign
    // the result unconditionally. For example, a page width="5" against min 10 fails.
    double number(const QString& name, double fallback, double min = -1e6, double max = 1e6)
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const double v = attr(name).trimmed().toDouble(&ok);
        // "nan" reads as a number too, and compares neither below nor above a bound.
        if (!ok || !std::isfinite(v) || v < min || v > max) {
            error(QStringLiteral("attribute %1=\"%2\" is not a number in range").arg(name, attr(name)));
            return fallback;
        }
        return v;
    }

    bool flag(const QString& name, bool fallback)
    {
        if (!has(name))
            return fallback;
        // Trimmed and lower-cased first, so " Yes" counts as true; anything outside the six
        // accepted words is an error.
        const QString v = attr(name).trimmed().toLower();
        if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no"))
            return false;
        error(QStringLiteral("attribute %1=\"%2\" is not a yes/no value").arg(name, attr(name)));
        return fallback;
    }

    QColor color(const QString& name, const QColor& fallback)
    {
        if (!has(name))
            return fallback;
        const QString v = attr(name).trimmed();
        // Empty or exactly "none" gives an invalid QColor, which the template types treat as no
        // colour, such as no fill.
        if (v.isEmpty() || v == QLatin1String("none"))
            return {};
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            error(QStringLiteral("attribute %1=\"%2\" is not a colour").arg(name, v));
        return c;
    }

    void readPage(PageSetup& page)
    {
        // Paper sets width and height first; the explicit width and height attributes below use
        // those values as their fallback, so they override the paper. For example, paper="A5"
        // width="200" keeps the A5 height but a width of 200.
        if (has(QStringLiteral("paper"))) {
            static const struct {
                const char* name;
                QPageSize::PageSizeId id;
            } papers[] = {{"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5},
                          {"B5", QPageSize::B5}, {"Letter", QPageSize::Letter}};
            const QString p = attr(QStringLiteral("paper"));
            bool found = false;
            for (const auto& paper : papers) {
                if (p.compare(QLatin1String(paper.name), Qt::CaseInsensitive) == 0) {
                    // QPageSize gives the portrait size; landscape is stored separately and
                    // applied through pageWidth() and pageHeight().
                    const QSizeF s = QPageSize::size(paper.id, QPageSize::Millimeter);
                    page.width = s.width();
                    page.height = s.height();
                    found = true;
                }
            }
            if (!found)
                error(QStringLiteral("unknown paper \"%1\"").arg(p));
        }
        page.width = number(QStringLiteral("width"), page.width, 10, 1000);
        page.height = number(QStringLiteral("height"), page.height, 10, 1000);
        const QString o = attr(QStringLiteral("orientation"));
        // Orientation is reset to portrait when absent, unlike the other fields, which keep what
        // an earlier <page> left.
        if (o.isEmpty() || o == QLatin1String("portrait"))
            page.landscape = false;
        else if (o == QLatin1String("landscape"))
            page.landscape = true;
        else
            error(QStringLiteral("unknown orientation \"%1\"").arg(o));
        page.marginLeft = number(QStringLiteral("left"), page.marginLeft, 0, 500);
        page.marginTop = number(QStringLiteral("top"), page.marginTop, 0, 500);
        page.marginRight = number(QStringLiteral("right"), page.marginRight, 0, 500);
        page.marginBottom = number(QStringLiteral("bottom"), page.marginBottom, 0, 500);
        // Margins are checked against the size as printed. In A4 landscape pageWidth() is 297, so
        // left 150 plus right 150 makes 300, which is at least 297 and fails.
        if (page.marginLeft + page.marginRight >= page.pageWidth()
            || page.marginTop + page.marginBottom >= page.pageHeight())
            error(QStringLiteral("the margins leave no room on the page"));
    }

    void readSubtotal(ReportTemplate& report)
    {
        ReportSubtotal s;
        s.name = attr(QStringLiteral("name")).trimmed();
        s.dataSet = attr(QStringLiteral("dataset")).trimmed();
        s.field = attr(QStringLiteral("field")).trimmed();
        const QString scope = attr(QStringLiteral("scope"));
        // Scope defaults to page; a subtotal's dataset may stay empty.
        if (scope.isEmpty() || scope == QLatin1String("page"))
            s.scope = ReportSubtotal::Scope::Page;
        else if (scope == QLatin1String("report"))
            s.scope = ReportSubtotal::Scope::Report;
        else
            error(QStringLiteral("unknown subtotal scope \"%1\"").arg(scope));
        if (s.name.isEmpty() || s.field.isEmpty())
            error(QStringLiteral("a subtotal needs a name and a field"));
        report.subtotals.append(s);
    }

    void readBand(ReportTemplate& report)
    {
        ReportBand band;
        const QString type = attr(QStringLiteral("type"));
        bool known = false;
        for (const auto& k : kBandKinds) {
            // Exact, case-sensitive match against the table, so "masterdata" is an unknown type.
            if (type == QLatin1String(k.name)) {
                band.kind = k.kind;
                known = true;
            }
        }
        if (!known) {
            error(QStringLiteral("unknown band type \"%1\"").arg(type));
            // Returning without consuming the band's children is enough, because the error stops
            // run's loop as well.
            return;
        }
        band.height = number(QStringLiteral("height"), band.height, 0, 2000);
        band.dataSet = attr(QStringLiteral("dataset")).trimmed();
        // Only MasterData needs a dataset; for other kinds any dataset attribute is stored but not
        // required.
        if (band.kind == ReportBand::Kind::MasterData && band.dataSet.isEmpty())
            error(QStringLiteral("a MasterData band needs a dataset"));
        // readNextStartElement returns false at the band's end tag, which ends the loop with the
        // reader positioned on that tag.
        while (!m_error && m_xml.readNextStartElement()) {
            ReportObject o;
            const auto n = m_xml.name();
            if (n == QLatin1String("text"))
                o.kind = ReportObject::Kind::Text;
            else if (n == QLatin1String("line"))
                o.kind = ReportObject::Kind::Line;
            else if (n == QLatin1String("rect"))
                o.kind = ReportObject::Kind::Rect;
            else if (n == QLatin1String("picture"))
                o.kind = ReportObject::Kind::Picture;
            else {
                error(QStringLiteral("unknown element <%1> in a band").arg(n.toString()));
                return;
            }
            // Attributes are available only while the reader is still on the start element, so
            // they must be read before readElementText or skipCurrentElement moves past it.
            readObject(o);
            if (o.kind == ReportObject::Kind::Text)
                o.text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            else
                m_xml.skipCurrentElement();
            band.objects.append(o);
        }
        report.bands.append(band);
    }

    void readObject(ReportObject& o)
    {
        // Positions and sizes default to 0 and may range over ±1e6 mm.
        o.x = number(QStringLiteral("x"), 0);
        o.y = number(QStringLiteral("y"), 0);
        o.width = number(QStringLiteral("width"), 0);
        o.height = number(QStringLiteral("height"), 0);
        // A line may have a negative width or height, because it runs from (x, y) to (x + width, y
        // + height); width="-20" draws it right to left.
        if (o.kind != ReportObject::Kind::Line && (o.width < 0 || o.height < 0))
            error(QStringLiteral("an object's width and height cannot be negative"));
        switch (o.kind) {
        case ReportObject::Kind::Text:
            readTextStyle(o.style);
            readFormat(o.format);
            break;
        case ReportObject::Kind::Line:
        case ReportObject::Kind::Rect:
            o.lineWidth = number(QStringLiteral("lineWidth"), o.lineWidth, 0, 50);
            o.lineColor = color(QStringLiteral("color"), o.lineColor);
            o.fillColor = color(QStringLiteral("fill"), o.fillColor);
            break;
        case ReportObject::Kind::Picture:
            o.variable = attr(QStringLiteral("variable")).trimmed();
            o.file = attr(QStringLiteral("file")).trimmed();
            o.keepAspect = flag(QStringLiteral("keepAspect"), true);
            break;
        }
    }

    void readTextStyle(TextStyle& s)
    {
        // The font name is taken untrimmed; empty means the default family.
        s.fontFamily = attr(QStringLiteral("font"));
        s.fontSize = number(QStringLiteral("size"), s.fontSize, 1, 500);
        // The flags fall back to false, not to the style's current values.
        s.bold = flag(QStringLiteral("bold"), false);
        s.italic = flag(QStringLiteral("italic"), false);
        s.underline = flag(QStringLiteral("underline"), false);
        s.color = color(QStringLiteral("color"), s.color);
        s.wordWrap = flag(QStringLiteral("wrap"), false);
        s.frame = attr(QStringLiteral("frame"));
        // Each character must be one of l, t, r and b; order and repeats are not checked, so "bl"
        // and "bb" are accepted.
        for (QChar c : s.frame) {
            if (!QStringLiteral("ltrb").contains(c))
                error(QStringLiteral("frame sides are l, t, r and b"));
        }
        s.frameWidth = number(QStringLiteral("frameWidth"), s.frameWidth, 0, 50);
        s.fill = color(QStringLiteral("fill"), s.fill);
        // Alignment is built from two independent attributes, each matched in exact lower case and
        // defaulting to left and vertical centre.
        Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
        const QString a = attr(QStringLiteral("align"));
        if (a == QLatin1String("center"))
            h = Qt::AlignHCenter;
        else if (a == QLatin1String("right"))
            h = Qt::AlignRight;
        else if (!a.isEmpty() && a != QLatin1String("left"))
            error(QStringLiteral("unknown align \"%1\"").arg(a));
        const QString va = attr(QStringLiteral("valign"));
        if (va == QLatin1String("top"))
            v = Qt::AlignTop;
        else if (va == QLatin1String("bottom"))
            v = Qt::AlignBottom;
        else if (!va.isEmpty() && va != QLatin1String("center"))
            error(QStringLiteral("unknown valign \"%1\"").arg(va));
        s.align = h | v;
    }

    void readFormat(ValueFormat& f)
    {
        const QString kind = attr(QStringLiteral("format"));
        if (kind.isEmpty())
            f.kind = ValueFormat::Kind::General;
        else if (kind == QLatin1String("number"))
            f.kind = ValueFormat::Kind::Number;
        else if (kind == QLatin1String("date"))
            f.kind = ValueFormat::Kind::Date;
        else if (kind == QLatin1String("datetime"))
            f.kind = ValueFormat::Kind::DateTime;
        else
            error(QStringLiteral("unknown format \"%1\"").arg(kind));
        // int() truncates, so decimals="2.7" gives 2.
        f.decimals = int(number(QStringLiteral("decimals"), f.decimals, 0, 10));
        f.thousands = flag(QStringLiteral("thousands"), false);
        f.hideZero = flag(QStringLiteral("hideZero"), false);
        f.pattern = attr(QStringLiteral("pattern"));
    }

    QXmlStreamReader m_xml;
    bool m_error = false;
    QString m_message;
};

QString num(double v)
{
    // Ten significant digits: 12.5 gives "12.5" and 0.1 + 0.2 gives "0.3", while a value needing
    // more digits is rounded on writing.
    return QString::number(v, 'g', 10);
}

QString colorName(const QColor& c)
{
    // Opaque colours are written "#rrggbb", others "#aarrggbb" so the alpha survives;
    // QColor::fromString reads both forms.
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

void writeObject(QXmlStreamWriter& w, const ReportObject& o)
{
    // Indexed by the Kind value, so this array must follow the enum order Text, Line, Rect,
    // Picture.
    static const char* names[] = {"text", "line", "rect", "picture"};
    w.writeStartElement(QLatin1String(names[int(o.kind)]));
    w.writeAttribute(QStringLiteral("x"), num(o.x));
    w.writeAttribute(QStringLiteral("y"), num(o.y));
    w.writeAttribute(QStringLiteral("width"), num(o.width));
    w.writeAttribute(QStringLiteral("height"), num(o.height));
    switch (o.kind) {
    case ReportObject::Kind::Text: {
        const TextStyle& s = o.style;
        if (!s.fontFamily.isEmpty())
            w.writeAttribute(QStringLiteral("font"), s.fontFamily);
        w.writeAttribute(QStringLiteral("size"), num(s.fontSize));
        if (s.bold)
            w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
        if (s.italic)
            w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
        if (s.underline)
            w.writeAttribute(QStringLiteral("underline"), QStringLiteral("1"));
        // Black is the reader's fallback, so it is left out; an invalid colour is written "none",
        // which the reader turns back into an invalid colour.
        if (s.color != QColor(Qt::black))
            w.writeAttribute(QStringLiteral("color"), s.color.isValid() ? colorName(s.color) : QStringLiteral("none"));
        // Horizontal centre is tested before right. Left and vertical centre write nothing, which
        // matches what the reader assumes when the attributes are absent.
        if (s.align & Qt::AlignHCenter)
            w.writeAttribute(QStringLiteral("align"), QStringLiteral("center"));
        else if (s.align & Qt::AlignRight)
            w.writeAttribute(QStringLiteral("align"), QStringLiteral("right"));
        if (s.align & Qt::AlignTop)
            w.writeAttribute(QStringLiteral("valign"), QStringLiteral("top"));
        else if (s.align & Qt::AlignBottom)
            w.writeAttribute(QStringLiteral("valign"), QStringLiteral("bottom"));
        if (s.wordWrap)
            w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
        // frameWidth is written only with a frame, so a frame width set on a frameless style is
        // not stored.
        if (!s.frame.isEmpty()) {
            w.writeAttribute(QStringLiteral("frame"), s.frame);
            w.writeAttribute(QStringLiteral("frameWidth"), num(s.frameWidth));
        }
        if (s.fill.isValid())
            w.writeAttribute(QStringLiteral("fill"), colorName(s.fill));
        const ValueFormat& f = o.format;
        // Indexed by ValueFormat::Kind, so the order must match General, Number, Date, DateTime;
        // General writes no attribute.
        static const char* kinds[] = {"", "number", "date", "datetime"};
        if (f.kind != ValueFormat::Kind::General)
            w.writeAttribute(QStringLiteral("format"), QLatin1String(kinds[int(f.kind)]));
        // Decimals, thousands and hideZero are written only for the Number format.
        if (f.kind == ValueFormat::Kind::Number) {
            w.writeAttribute(QStringLiteral("decimals"), QString::number(f.decimals));
            if (f.thousands)
                w.writeAttribute(QStringLiteral("thousands"), QStringLiteral("1"));
            if (f.hideZero)
                w.writeAttribute(QStringLiteral("hideZero"), QStringLiteral("1"));
        }
        if (!f.pattern.isEmpty())
            w.writeAttribute(QStringLiteral("pattern"), f.pattern);
        // The writer escapes the text as character data, and readElementText reads it back
        // unchanged.
        w.writeCharacters(o.text);
        break;
    }
    case ReportObject::Kind::Line:
    case ReportObject::Kind::Rect:
        w.writeAttribute(QStringLiteral("lineWidth"), num(o.lineWidth));
        if (o.lineColor != QColor(Qt::black))
            w.writeAttribute(QStringLiteral("color"), o.lineColor.isValid() ? colorName(o.lineColor) : QStringLiteral("none"));
        if (o.fillColor.isValid())
            w.writeAttribute(QStringLiteral("fill"), colorName(o.fillColor));
        break;
    case ReportObject::Kind::Picture:
        if (!o.variable.isEmpty())
            w.writeAttribute(QStringLiteral("variable"), o.variable);
        if (!o.file.isEmpty())
            w.writeAttribute(QStringLiteral("file"), o.file);
        // keepAspect is written only when false, because the reader defaults it to true.
        if (!o.keepAspect)
            w.writeAttribute(QStringLiteral("keepAspect"), QStringLiteral("0"));
        break;
    }
    w.writeEndElement();
}

} // namespace

// The pointers refer into bands, in template order, and are valid only while that list is left
// unchanged.
QList<const ReportBand*> ReportTemplate::bandsOf(ReportBand::Kind kind) const
{
    QList<const ReportBand*> out;
    for (const ReportBand& b : bands) {
        if (b.kind == kind)
            out.append(&b);
    }
    return out;
}

QString bandKindName(ReportBand::Kind kind)
{
    for (const auto& k : kBandKinds) {
        if (k.kind == kind)
            return QLatin1String(k.name);
    }
    // An empty name for a kind that is not in the table.
    return {};
}

LoadResult parseTemplate(const QByteArray& xml)
{
    return Reader(xml).run();
}

LoadResult loadTemplate(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("%1: %2").arg(fileName, f.errorString())};
    LoadResult r = parseTemplate(f.readAll());
    if (r.report)
        r.report->folder = QFileInfo(fileName).absolutePath();
    else
        r.error = QStringLiteral("%1: %2").arg(fileName, r.error);
    return r;
}

QByteArray templateToXml(const ReportTemplate& report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("name"), report.name);
    // The reader does not read a version attribute; only the name is taken from the root.
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    const PageSetup& p = report.page;
    w.writeStartElement(QStringLiteral("page"));
    // The page is always written as explicit width and height, never as a paper name, and the
    // template's folder is not written.
    w.writeAttribute(QStringLiteral("width"), num(p.width));
    w.writeAttribute(QStringLiteral("height"), num(p.height));
    w.writeAttribute(QStringLiteral("orientation"), p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), num(p.marginLeft));
    w.writeAttribute(QStringLiteral("top"), num(p.marginTop));
    w.writeAttribute(QStringLiteral("right"), num(p.marginRight));
    w.writeAttribute(QStringLiteral("bottom"), num(p.marginBottom));
    w.writeEndElement();
    for (const ReportSubtotal& s : report.subtotals) {
        w.writeStartElement(QStringLiteral("subtotal"));
        w.writeAttribute(QStringLiteral("name"), s.name);
        if (!s.dataSet.isEmpty())
            w.writeAttribute(QStringLiteral("dataset"), s.dataSet);
        w.writeAttribute(QStringLiteral("field"), s.field);
        w.writeAttribute(QStringLiteral("scope"), s.scope == ReportSubtotal::Scope::Page ? QStringLiteral("page") : QStringLiteral("report"));
        w.writeEndElement();
    }
    // Bands are written in list order; the reader accepts elements in any order.
    for (const ReportBand& b : report.bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandKindName(b.kind));
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        if (!b.dataSet.isEmpty())
            w.writeAttribute(QStringLiteral("dataset"), b.dataSet);
        for (const ReportObject& o : b.objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool saveTemplate(const ReportTemplate& report, const QString& fileName, QString* error)
{
    QSaveFile f(fileName);
    // If either opening or SaveWhole fails, the QSaveFile's error string goes to error when the
    // caller gives one.
    if (!f.open(QIODevice::WriteOnly) || !SaveWhole(f, templateToXml(report))) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QString templateLocalFile(const QString& folder, const QString& name)
{
    // Only a plain name is accepted. "logo.png" gives "<folder>/logo.png"; "../x.png",
    // "sub\\x.png", "C:x.png", "." and ".." give an empty string, as do an empty folder and a name
    // containing NUL.
    if (folder.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))
        || name.contains(QChar(0)))
        return {};
    return QDir(folder).filePath(name);
}

} // namespace reports
