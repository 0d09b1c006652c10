#pragma once
// The checks a design setting passes before it is written into a page. The
// colour, size, alignment and font-format columns of the design settings
// record (and so the theme colours copied into it) land in style sheets and in
// unquoted attributes; a value that is not a plain value of its kind is never
// written: the column's built-in value stands in for it.
#include <QString>
#include <QVariant>

// "#rgb", "#rrggbb", six hex digits without "#" (as the program stores some
// colours), a colour name of letters only, or "" (no colour).
bool IsValidColourValue(const QString& text);
// A number: digits with at most one decimal point (no sign, no unit), or "".
bool IsValidNumberValue(const QString& text);
// A font name: letters (any alphabet), digits, spaces and hyphens, not blank.
bool IsValidFontName(const QString& text);
// A word of letters only (left, center, middle, ...), or "".
bool IsValidAlignmentValue(const QString& text);
// A font format ("<font face=.. size=.. color=..><strong>quisp</strong></font>^..."):
// the markup around "quisp" is one optional font tag whose face, size and
// colour are valid values, and bold/italic/underline tags, closed in order;
// "" is valid too (no markup).
bool IsValidFontFormat(const QString& text);

enum class DesignValueKind { Colour, Number, Alignment, FontFormat };
// The kind of a design column whose value reaches a page's markup; false for
// other columns. Column names compare without regard to case.
bool DesignValueKindOf(const QString& column, DesignValueKind* kind);
// True when `value` is valid for the column (always true for other columns).
bool IsValidDesignValue(const QString& column, const QString& value);
// The value a new design record gives the column when no theme says
// otherwise (the built-in colours, layout numbers, alignments and fonts).
QVariant BuiltInDesignValue(const QString& column);
