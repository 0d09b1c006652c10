#pragma once
// What the caption editor uses of other areas, in one place.
#include <QString>

// A caption text as it is stored: without the punctuation that captions must
// not carry (the name cleaners of the presentation area).
QString CleanCaptionText(const QString& text);

// Re-applies every product's data, the detail texts that carry the captions
// included (product upkeep). Tests may put a stand-in in its place (nullptr
// restores the real one).
void RefreshProductContents();
using ProductRefreshHook = void (*)();
void SetProductRefreshHook(ProductRefreshHook hook);
