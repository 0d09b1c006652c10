#pragma once
// The display sequence of the whole catalogue: tblPictures.SequenceI numbered
// 1, 2, 3 ... in the order of a criterion, through the scratch table tbltemp.
#include <QString>

// Criterion: 0 category (CatId, then code), 1 product code, 2 product name,
// 3 insertion date (then code). SortOrder: "asc" or "Desc"; it orders the
// trailing number of the code or name within an equal text part.
// One transaction: on failure the positions stay as they were (reported).
// True on success.
bool ApplyDisplaySequence(int Criterion, const QString& SortOrder);

// The text part and trailing number of a code or name, as the sequence sorts
// them ("A007" gives "A" and 7; a text without trailing digits gives the whole
// text and 0).
void SplitSortText(const QString& text, QString* prefix, qint64* number);
