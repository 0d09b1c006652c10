#pragma once
// Mailing the products of a product-list table directly (one mail, a numbered
// line per product, the pictures attached), and shrinking a picture for mail.
#include <QString>

// [Default].AskOpt as the last ShrinkJpegForMail read it.
inline bool OptimizeMailPictures = false;

// The file to attach for `picturePath`: a copy in the data folder's MailTemp
// re-encoded until it is below [Default].OptSize KB (when [Default].AskOpt asks
// for it and the picture is a larger JPEG), else the path itself; "" when the
// file does not exist or the shrinking failed (reported).
QString ShrinkJpegForMail(const QString& picturePath);

// Sends the products of `table` (a table with a PictId column; the basket
// "Enquiry") to `recipient`, asking for one when it is empty (the typed address
// is written back). An empty subject leaves the subject unset.
void MailProducts(const QString& table, QString& recipient, const QString& subject);

// A file's size in KB: bytes / 1024 rounded half to even.
qint64 SizeInKb(qint64 bytes);
