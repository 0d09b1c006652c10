#pragma once
// The multimedia documents of a product (TblDisplayBigSizeNote) as the
// full-size viewer and the information sheet open them.
#include <QString>

// The document behind a multimedia row: a library copy (data folder/BSDA,
// put back from the file it was attached from when it has gone) or the path
// or address the row was attached from. "" when there is none.
QString MultimediaDocument(qint64 rowId);
// Opens an existing file, or an http(s) or mailto address ("www." opens as
// http), with its registered program. Anything else opens nothing (false).
bool OpenDocument(const QString& pathOrAddress);
