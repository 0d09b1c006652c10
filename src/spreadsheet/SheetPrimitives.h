#pragma once
// The cell, picture and range primitives both workbook builders write with.
//
// PutCell puts a value into the item sheet (kind 0 and any code but 1 and 2),
// a thumbnail into the item sheet linked to the same row of the full-scale
// sheet (kind 1), or a full-scale picture into the full-scale sheet (kind 2).
// A picture file that is not there is skipped without a message. Pictures are
// measured from their header (FitPictureSize); formats the workbook cannot
// hold (TIFF, PSD, ...) go in as PNG work files made for the run.
//
// Failures of single steps are kept by the run's reporter (SheetErrors.h); the
// catalogue's picture sizing keeps them, the offer's passes them over.
#include <QString>
#include <QVariant>

namespace zk {
class Picture;
class Recordset;
class Worksheet;
}

// Which builder's counters a primitive works with.
enum class SheetModule { Catalogue, Offer };

// Thumbnail and full-scale boxes, in pixels of the picture file.
inline constexpr int kThumbnailBox = 80;
inline constexpr int kFullScaleBox = 400;

// The number pattern of money and quantities on the item sheets.
inline const QString kMoneyFormat = QStringLiteral("#,##.00");

void PutCell(SheetModule module, const QVariant& value, int row, int column, int kind);
// A number cell of the item sheet shown with `numberFormat`.
void PutNumberCell(double value, int row, int column, const QString& numberFormat);

// Sizes the picture just inserted (the last one of the active sheet), then its
// column and row.
void SizeInsertedPicture(SheetModule module, int row, int column, bool isThumbnail, const QString& path);

// The picture's row: its height plus 4 points. The catalogue caps it at 409;
// the offer sets it as it is and, when that or an earlier step of the sizing
// failed, makes picture and row 400 points high.
void SetPictureRowHeight(SheetModule module, zk::Worksheet& sheet, zk::Picture& picture, int row, bool failedBefore);

// Reads the headers of the pictures the rows of `rows` name in the field
// `pictureField` (in `pictureFolder`) and `thumbField` (in `thumbFolder`) ahead,
// many at once, so that the rows' pictures are measured without waiting on a
// picture worker each.
void MeasurePicturesAhead(const zk::Recordset& rows, const QString& pictureField, const QString& pictureFolder,
                          const QString& thumbField, const QString& thumbFolder);

// Fits a picture of the file's size into the box keeping its proportions. On
// entry width and height hold the size to use when the file cannot be
// measured. True unless measuring raised an error.
bool FitPictureSize(int& width, int& height, const QString& path, int boxWidth, int boxHeight);
// The same on a known size (no file).
void FitSizeIntoBox(int& width, int& height, int boxWidth, int boxHeight);

// Formats rows firstRow..lastRow of one column of the active sheet.
// horizontalCode: 0 right, 1 centre, other left; verticalCode: 0 top, other bottom.
void FormatCellRange(const QString& column, int firstRow, int lastRow, bool merge, bool wrap, int horizontalCode,
                     int verticalCode, bool shrink, bool bold, int fontSize);
// Merges firstCell:lastCell of the active sheet into one white box with a medium frame.
void MergeAndFrameRange(const QString& firstCell, const QString& lastCell);
// Merges and frames A<r>:F<r+5> of the active sheet, r being the module's
// current row; the catalogue's row then moves on by 6.
void FrameCommentsBlock(SheetModule module);

// The alignment block of a merged box (centred, bottom, no wrap, ...).
void ApplyBoxAlignment(zk::Worksheet& sheet, const QString& address, int horizontal);

// The picture's file in `folder` when `name` is a plain file name; else empty
// (a name with a folder part or ".." never leaves the data folder).
QString PlainPicturePath(const QString& folder, const QVariant& name);
// The logo beside the program (jsfiles/Logo.jpg, any letter case); empty when missing.
QString LogoPath();
// Places the logo at `row` of column A of `sheet`, linked to the maker's web
// address, when the file exists.
void PlaceLogo(zk::Worksheet& sheet, int row);

// The presence test (not Null and not the empty text) and the non-zero test
// (Null, Empty and blanks read as 0; a text that is no number is a type
// mismatch, run-time error 13).
bool IsPresent(const QVariant& value);
bool IsNonZero(const QVariant& value);
// A field's value as text, the ordinary conversion (Null: run-time error 94).
QString AsText(const QVariant& value);
// A measure, volume or weight as text for a person: a number in the general
// form with the desktop's decimal mark ("12,5" under de_DE), a text holding
// one number in the stored point form with the desktop's marks, any other
// text as it is (Null: run-time error 94). Number cells keep their values.
QString MeasureText(const QVariant& value);
// A field's value as a number (a type mismatch when it is none).
double AsNumber(const QVariant& value);
