#pragma once
// The number formatter of the stored and published texts (detail texts,
// pages, file sizes, volumes written as text). It understands the numeric format
// patterns those windows use ("#,##0.0000", "#,##.00;-#,##.00",
// "##,##,##,##0.00;\-##,##,##,##0.00", "##,##0 Kb", "##,##0.00;(##,##0.00)",
// "Standard", ...): up to three sections (positive; negative; zero), digit
// placeholders 0 and #, one decimal point, thousands separators, literal text
// (quoted, or escaped with a backslash) before and after the digits.
//
// Separators are always "," for thousands and "." for decimals: these texts are
// the stored and published forms (detail texts, pages, file sizes). What a
// user sees in a number box or grid and types there goes through NumberInput
// (core/NumberInput.h) under the desktop's locale. Rounding is half away from
// zero on the value's 15 significant decimal digits.
#include <QString>

namespace NumberFormat {

// The value formatted by `pattern`.
QString Format(double value, const QString& pattern);

// The value rounded to `decimals` places, half away from zero (as formatting
// and reading back would give).
double Round(double value, int decimals);

// The number that the text begins with (blanks, tabs and line feeds ignored,
// "." the decimal point, stops at any other character, 0 when none).
double LeadingNumber(const QString& text);

// The general number form: as many decimals as the value needs, no thousands
// separators, no exponent for ordinary magnitudes (2.5, 0.04, 12).
QString General(double value);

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
