// Report templates: the page, its bands and the objects placed on them, read from and written to
// the XML ".fr3" files of the report folder. A template holds layout, texts and variable names
// only; it never carries code. All lengths are millimetres, font sizes points.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace reports {

// How the value of a "[...]" expression becomes text.
struct ValueFormat {
    enum class Kind { General, Number, Date, DateTime };
    Kind kind = Kind::General;
    int decimals = 2;          // Number
    bool thousands = false;    // Number: group digits by thousands with ","
    bool hideZero = false;     // Number: a zero value prints as nothing
    QString pattern;           // Date/DateTime: QDate/QDateTime pattern; empty = ISO date
    bool operator==(const ValueFormat&) const = default;
};

struct TextStyle {
    QString fontFamily;        // empty = the application's default family
    double fontSize = 10;      // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    QString frame;             // sides with a border line: any of "l", "t", "r", "b"
    double frameWidth = 0.2;   // mm
    QColor fill;               // invalid = no background
    bool operator==(const TextStyle&) const = default;
};

struct ReportObject {
    enum class Kind { Text, Line, Rect, Picture };
    Kind kind = Kind::Text;
    double x = 0, y = 0, width = 0, height = 0; // relative to the band; a line runs from
                                                 // (x, y) to (x + width, y + height)
    // Text
    QString text;              // literal text with "[Variable]" expressions
    TextStyle style;
    ValueFormat format;
    // Line and Rect
    double lineWidth = 0.2;    // mm
    QColor lineColor = Qt::black;
    QColor fillColor;          // Rect; invalid = not filled
    // Picture: the picture named by a variable (a file name or image bytes), else a file of the
    // template's own folder
    QString variable;
    QString file;
    bool keepAspect = true;
    bool operator==(const ReportObject&) const = default;
};

struct ReportBand {
    enum class Kind { ReportTitle, PageHeader, MasterData, PageFooter, ReportSummary };
    Kind kind = Kind::MasterData;
    double height = 10;        // mm
    QString dataSet;           // MasterData: name of the data source it repeats for
    QList<ReportObject> objects;
    bool operator==(const ReportBand&) const = default;
};

// A running sum of a numeric field of a data source, by page or over the whole report, printed
// through its name as a variable.
struct ReportSubtotal {
    enum class Scope { Page, Report };
    QString name;
    QString dataSet;           // empty = every master band's data source
    QString field;
    Scope scope = Scope::Page;
    bool operator==(const ReportSubtotal&) const = default;
};

struct PageSetup {
    double width = 210, height = 297; // portrait paper size in mm (A4)
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    // The size of the page as printed: width and height swapped in landscape.
    double pageWidth() const { return landscape ? height : width; }
    double pageHeight() const { return landscape ? width : height; }
    bool operator==(const PageSetup&) const = default;
};

struct ReportTemplate {
    QString name;
    PageSetup page;
    QList<ReportSubtotal> subtotals;
    QList<ReportBand> bands;   // in the order they were given; the layout picks them by kind
    QString folder;            // folder the template was read from; pictures by file come from here
    bool operator==(const ReportTemplate&) const = default;

    QList<const ReportBand*> bandsOf(ReportBand::Kind kind) const;
};

struct LoadResult {
    std::optional<ReportTemplate> report;
    QString error;             // with the line number, when report is empty
};

LoadResult parseTemplate(const QByteArray& xml);
LoadResult loadTemplate(const QString& fileName);
QByteArray templateToXml(const ReportTemplate& report);
bool saveTemplate(const ReportTemplate& report, const QString& fileName, QString* error = nullptr);

// The picture file "name" of a template in "folder", or an empty string when the name is not a
// plain file name of that folder (no separators, no "..", no drive).
QString templateLocalFile(const QString& folder, const QString& name);

QString bandKindName(ReportBand::Kind kind);

} // namespace reports
