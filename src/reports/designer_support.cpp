/*
 * Implements the designer's shared helpers: window texts with escaped line breaks made real,
 * rounding to whole millimetres, a fixed paper order for band kinds, parsing of variable list
 * entries, and millimetre spin boxes.
 */
#include "reports/designer_support.h"

#include "core/texts.h"

#include <QDoubleSpinBox>
#include <QLocale>

#include <cmath>

namespace reports::designer {

QString sectionText(const char* key)
{
    QString t = FormValue(QLatin1String(kSection), QLatin1String(key));
    // The language file holds a backslash followed by n, which becomes a real line break.
    t.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return t;
}

double snap(double v)
{
    return std::round(v);
}

int bandRank(ReportBand::Kind kind)
{
    switch (kind) {
    case ReportBand::Kind::ReportTitle:
        return 0;
    case ReportBand::Kind::PageHeader:
        return 1;
    case ReportBand::Kind::MasterData:
        return 2;
    case ReportBand::Kind::ReportSummary:
        return 3;
    case ReportBand::Kind::PageFooter:
        return 4;
    }
    // Any kind outside the switch ranks with the master data.
    return 2;
}

QString numberText(double v)
{
    return QString::number(v, 'g', 10);
}

QList<Variable> parseVariables(const QStringList& entries)
{
    QList<Variable> out;
    for (const QString& e : entries) {
        const qsizetype eq = e.indexOf(u'=');
        Variable v;
        // "Total = Sum" gives name "Total" and display "Sum"; "Total" alone gives an empty
        // display; blank entries or "=x" are dropped.
        v.name = (eq < 0 ? e : e.left(eq)).trimmed();
        v.display = eq < 0 ? QString() : e.mid(eq + 1).trimmed();
        if (!v.name.isEmpty())
            out.append(v);
    }
    return out;
}

QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double min, double max, double step)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setLocale(QLocale::c());
    box->setRange(min, max);
    box->setDecimals(2);
    box->setSingleStep(step);
    box->setSuffix(QStringLiteral(" mm"));
    // The value arrives only on Return or when focus leaves, not on each keystroke.
    box->setKeyboardTracking(false);
    box->setAccelerated(true);
    return box;
}

} // namespace reports::designer
