#pragma once
// The program's own number and date formats, independent of the desktop locale: "." as decimal
// separator, "," as thousands separator, dates "yyyy-MM-dd", times "H:mm:ss". Numbers typed by
// users are read back leniently.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Display form with thousands separators ("%.*n"): FormatFloat(1234.5, 2) = "1,234.50".
QString FormatFloat(double value, int decimals);
// SQL form ("%.*f"): FormatSQLFloat(1234.5, 2) = "1234.50"; never a thousands separator.
QString FormatSQLFloat(double value, int decimals);
// The shortest text that reads back as the same number, "." as decimal, never an exponent: "12",
// "12.5", "100000", "0.0000001". (Statements write numbers with db::sql::number.)
QString ShortestNumberText(double value);
// Reads a number in either form ("1,234.50", "1234.5", " -3 ", "1e3"); *ok false when it is none.
// Blanks are ignored; a "," counts only where a thousands separator stands, so a "1,5" typed the
// German way is refused instead of being read as 15.
double ParseNumberLenient(const QString& text, bool* ok = nullptr);

// Dates and date-times as written into statements and shown: "2026-12-13", "2026-12-13 8:05:09".
QString FormatSQLDate(const QDate& date);
QString FormatSQLDateTime(const QDateTime& dateTime);
// Reads "yyyy-MM-dd" with an optional " H:mm:ss" (or "HH:mm:ss") part.
QDateTime ParseSQLDateTime(const QString& text);

// Keeps only "+", "-", digits, "E", "e" and the decimal separator.
QString NumberText(const QString& text);
// NumberText, then conversion; throws std::invalid_argument when that is not a number.
double TextToNumber(const QString& text);
double TextToNumberDef(const QString& text, double def);
// Every character is "+", "-", a digit or a separator, and NumberText of it is a number.
bool IsNumberText(const QString& text);
// Not empty after trimming, and every character 0-9.
bool IsDigitsOnly(const QString& text);
// The longest prefix of "-", "." and digits of the trimmed text as a number; 0 when none.
double LeadingNumber(const QString& text);
// The length of that prefix in `text` as it is (not trimmed): 0 when it starts otherwise.
qsizetype LeadingNumberLength(QStringView text);

// The parts between separators; a trailing empty part is dropped.
QStringList SplitString(const QString& text, const QString& separator);
// The element at `index`, or `current` when the index is beyond the end.
QString GetArrayItem(const QStringList& items, int index, const QString& current = QString());

// Whole days of `date` with the time of day of `time`.
QDateTime CombineDateTime(const QDate& date, const QTime& time);
// The program's own version "major.minor.patch.0".
QString FileVersionText();
