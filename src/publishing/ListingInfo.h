#pragma once
// Facts about the listings of a presentation that several page builders share.
#include <QString>

// How many of the chosen product facts a listing cell carries: code, name,
// dimension, price and volume, and in list view (PView "1") also the notes.
// 0 when the presentation has no design record.
int getDisplayInfoCount(const QString& projectId);
