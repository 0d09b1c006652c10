#pragma once
// What the caption editor uses of other areas, in one place.
#include <QString>

// A caption text as it is stored: without punctuation (every printable 7-bit
// character that is not a letter, digit or space); spaces and case stay.
QString CleanCaptionText(const QString& text);

// Re-applies every product's data, the detail texts that carry the captions
// included (product upkeep, which lies above the captions: the program's
// wiring installs it at start-up). Tests may put a stand-in in its place
// (nullptr restores the installed one).
void RefreshProductContents();
using ProductRefreshHook = void (*)();
void InstallProductRefresh(ProductRefreshHook refresh);
void SetProductRefreshHook(ProductRefreshHook hook);
