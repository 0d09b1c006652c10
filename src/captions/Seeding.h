#pragma once
#include <QString>
// The database connection and the default rows of an empty database.

// Sets DatabasePath and opens DbConnection. A missing database file shows
// "Database not exist in images path." and ends the program (ProgramEnd).
void OpenDatabase();
// True when the table has no rows. Errors reach the caller.
bool IsTableEmpty(const QString& tableName);
// Fills every empty configuration and reference table with its default rows,
// builds the caption catalogue and clears every product's publishing flag.
// Shows nothing: a failing statement is skipped.
void SeedDefaultRecords();
