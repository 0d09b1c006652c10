#pragma once
// Small helpers that SQL texts and field reads share.
//
// Every statement the program executes binds its values; QuoteSql is kept for
// SQL text that is stored rather than run here (the spreadsheet hand-over).
#include <QString>
#include <QVariant>

// The value as a single-quoted SQL string, inner single quotes doubled
// (Null gives ''). Reports its errors and then returns "".
QString QuoteSql(const QVariant& value);
// The default (as text) when the value is Null, invalid or blank; else the
// value itself, untrimmed and with its own type.
QVariant NullToDefault(const QVariant& value, const QString& defaultValue);
// Number of rows of `table` whose `field` equals `value` (all rows when field
// or value is empty). table and field are names the caller writes in its code.
// Errors reach the caller.
int LookupValue(const QString& table, const QString& field, const QString& value);
// Takes the next number from the counter column of Label and returns "dc" and
// the number (the column then holds the next one). Errors reach the caller.
QString NextCounterId(const QString& column);
// True when tblPictures has a row with that IDPict. Errors reach the caller.
bool ProductExists(const QString& productKey);
// A typed one-line name (category, keyword, unit, customer) without control
// characters (tab, carriage return, line feed, NUL, ...): they are removed as
// the name clean-up removes the other characters a name cannot hold.
QString RemoveControlCharacters(const QString& text);
