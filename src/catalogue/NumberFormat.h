#pragma once
// The number formatter of the stored and published texts (detail texts,
// pages, file sizes, volumes written as text). It understands the numeric format
// patterns those windows use ("#,##0.0000", "#,##.00;-#,##.00",
// "##,##,##,##0.00;\-##,##,##,##0.00", "##,##0 Kb", "##,##0.00;(##,##0.00)",
// "Standard", ...): up to three sections (positive; negative; zero), digit
// placeholders 0 and #, one decimal point, thousands separators, literal text
// (quoted, or escaped with a backslash) before and after the digits.
//
// Two audiences. The texts a person reads (detail texts and the information
// pane, pages, offer sheets, the printed catalogue, mails) take the grouping
// and decimal marks and the month names of the user's locale: QLocale(), the
// desktop's (LANG, LC_ALL, LC_NUMERIC, LC_TIME) unless a default was set. What
// a program reads next to them (the cart's prices and rates, hidden form
// fields, script values, stored volume texts, SQL, file names) is formatted
// with QLocale::c(): "," for thousands and "." for decimals, whatever the
// desktop. What a user types goes through NumberInput (core/NumberInput.h)
// with the same locale. Rounding is half away from zero on the value's 15
// significant decimal digits; the digits are ASCII and a negative value gets
// "-" in every locale.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace NumberFormat {

// The grouping and decimal marks of a locale, looked up once for many numbers
// (each lookup in the user's locale takes a process-wide lock). The forms
// below that take them give what the same forms give for their locale.
struct Marks {
    QString group;
    QString decimal;
    explicit Marks(const QLocale& locale);
};

// The value formatted by `pattern` with the marks of `locale`.
QString Format(double value, const QString& pattern, const QLocale& locale = QLocale());
QString Format(double value, const QString& pattern, const Marks& marks);

// The value rounded to `decimals` places, half away from zero (as formatting
// and reading back would give).
double Round(double value, int decimals);

// The number that the text begins with (blanks, tabs and line feeds ignored,
// "." the decimal point, stops at any other character, 0 when none).
double LeadingNumber(const QString& text);

// The general number form: as many decimals as the value needs, no thousands
// separators, no exponent for ordinary magnitudes (2.5, 0.04, 12; 2,5 under
// de_DE).
QString General(double value, const QLocale& locale = QLocale());
QString General(double value, const Marks& marks);

// A stored measure, volume or quantity as a person reads it: its text as
// stored with the locale's marks when it is a number or a text that is one
// number in the stored "." form (the digits as stored: "0.3600" gives "0,3600"
// under de_DE), any other text as it is; Null gives "".
QString Stored(const QVariant& value, const QLocale& locale = QLocale());
QString Stored(const QVariant& value, const Marks& marks);

// Dates and times a person reads, in a date pattern of the windows and
// documents: "d"/"dd" the day (one or two digits), "ddd"/"dddd" the weekday's
// short/long name, "m"/"mm" the month's number (the minutes right after an
// hour), "mmm" the month's abbreviated name as the locale writes it standing
// alone ("Dez", "Mär" under de_DE, never the "Dez." of a running date;
// where that form ends with a full stop and the pattern puts a mark right
// after it, without the stop: "18-dec-26", "17 dec,2026" under sv_SE),
// "mmmm" its full name, "yy"/"yyyy" the year, "h"/"hh" the hour (of the
// 12-hour clock when the pattern has "AM/PM"), "n"/"nn" the minutes, "s"/"ss"
// the seconds, "AM/PM" the hour's half in capitals; any other character
// stands as it is. Digits are always 0 to 9. An invalid date gives "".
QString FormatDate(const QDateTime& when, const QString& pattern, const QLocale& locale = QLocale());
QString FormatDate(const QDate& date, const QString& pattern, const QLocale& locale = QLocale());

// The month's abbreviated name as a date shows it ("mmm" above).
QString MonthAbbreviation(int month, const QLocale& locale = QLocale());

// The "Medium Date" form: two-digit day, the month's abbreviated name in the
// locale's language and two-digit year, joined by hyphens (14-Dec-26,
// 14-Dez-26 under de_DE). An invalid date gives "".
QString MediumDate(const QDate& date, const QLocale& locale = QLocale());

// The "dd-mmm-yyyy" form of the tree and list captions and the offer
// editor: as MediumDate with a four-digit year (14-Dec-2026, 14-Dez-2026
// under de_DE).
QString DayMonthYear(const QDate& date, const QLocale& locale = QLocale());

// The "dd-mmm,yyyy" form of the offer lists, the workbook's offer date and
// the currency log (14-Dec,2026; 14-Dez,2026 under de_DE).
QString DayMonthCommaYear(const QDate& date, const QLocale& locale = QLocale());

// A running clock: the weekday's full name, a comma and a blank, and the
// time of day with seconds in the locale's own time form, without a time
// zone (Tuesday, 2:05:09 PM; Dienstag, 14:05:09 under de_DE).
QString WeekdayAndTime(const QDateTime& when, const QLocale& locale = QLocale());

// Common patterns of the Parts.
inline const QString Price = QStringLiteral("#,##.00;-#,##.00");
inline const QString PriceHtml = QStringLiteral("#,##.00");
inline const QString PricePlain = QStringLiteral("#,##.00;-#,##.00;0");
inline const QString Volume = QStringLiteral("#,##0.0000");
inline const QString CostAmount = QStringLiteral("##,##,##,##0.00;\\-##,##,##,##0.00");
inline const QString VolumeRound = QStringLiteral("##,##0.00;(##,##0.00)");
inline const QString FileSizeKb = QStringLiteral("##,##0 Kb");
inline const QString ListFileSizeKb = QStringLiteral("#,#0 Kb");

}  // namespace NumberFormat
