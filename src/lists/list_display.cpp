/*
 * Number cells, totals rows and the search strip of lists get their text here. DecimalsOfField
 * picks the decimals from the field name, and both FloatFieldText and TotalsRowTexts use it, so a
 * zero shows as an empty cell and each sum follows its column's decimals.
 */
#include "lists/list_display.h"

#include "core/number_text.h"
#include "core/texts.h"

int DecimalsOfField(const QString& fieldName, const ProcessOptions& options)
{
    const QString name = fieldName.toUpper();
    const auto has = [&name](const char* part) { return name.contains(QLatin1String(part)); };
    // The tests run in this order, so a name holding both QTY and PRICE, such as "QTYPRICE", takes
    // the quantity decimals.
    if (has("QUANTITY") || has("QTY") || has("LOWERLIMIT") || has("UPPERLIMIT"))
        return options.FormatQtyFloat;
    if (has("PRICE"))
        return options.FormatPriceFloat;
    if (has("SIZE"))
        return options.FormatSizeFloat;
    if (has("WEIGHT"))
        return options.FormatWeightFloat;
    if (name == QLatin1String("DR"))
        return options.FormatDRFloat;
    return options.FormatAmountFloat;
}

QString FloatFieldText(const QString& fieldName, double value, const ProcessOptions& options)
{
    if (value == 0)
        return QString();
    // With bdrat on, a stored 15 shows as 85. Only the exact name DR is flipped this way.
    if (options.bdrat && fieldName.compare(QLatin1String("DR"), Qt::CaseInsensitive) == 0)
        value = 100 - value;
    return FormatFloat(value, DecimalsOfField(fieldName, options));
}

QStringList TotalsRowTexts(const QStringList& columnFields, const QStringList& countColumns,
                           const QStringList& sumColumns, const ListTotals& totals, const ProcessOptions& options)
{
    QStringList cells;
    cells.reserve(columnFields.size());
    for (const QString& field : columnFields) {
        QString cell;
        if (countColumns.contains(field, Qt::CaseInsensitive)) {
            cell = FormatText(QStringLiteral("%s(%d)"), {TextByKey(QStringLiteral("Total")), QString::number(totals.count)});
        } else {
            // The first sum column whose name matches the field, ignoring case, gives the index
            // into totals.sums. A column whose index lies past the end of sums stays empty.
            qsizetype at = -1;
            for (qsizetype i = 0; i < sumColumns.size() && at < 0; ++i)
                if (sumColumns[i].compare(field, Qt::CaseInsensitive) == 0)
                    at = i;
            if (at >= 0 && at < totals.sums.size() && totals.sums[at] != 0)
                cell = FormatFloat(totals.sums[at], DecimalsOfField(field, options));
        }
        cells.append(cell);
    }
    return cells;
}

QHash<QString, bool> SizeColumnsShownByTotals(const QStringList& sumColumns, const ListTotals& totals,
                                              const ProcessOptions& options)
{
    QHash<QString, bool> shown;
    if (!options.bAutoShowHideByItem)
        return shown;
    for (qsizetype i = 0; i < sumColumns.size(); ++i) {
        const QString name = sumColumns[i].toUpper();
        if (name.contains(QLatin1String("CSIZE")) || name.contains(QLatin1String("BSIZE"))
            || name.contains(QLatin1String("GROSSWEIGHT")) || name.contains(QLatin1String("NETWEIGHT")))
            shown.insert(sumColumns[i], i < totals.sums.size() && totals.sums[i] != 0);
    }
    return shown;
}

QString SearchResultText(const QString& description, qint64 rows)
{
    return QString(9, u' ') + FormatText(TextByKey(QStringLiteral("searchresultof")), {description, QString::number(rows)});
}
