#pragma once
// The printed pages of a customer offer, written into the offer's document
// folder in the work folder (WorkFolderPath/<safe id>/<safe id>.html, pictures
// in its "images" subfolder):
//   - the offer sheet, style 1 (a plain table) or style 2 (a bordered form with
//     the customer's address and the product pictures);
//   - the picture page (the offer's pictures, six a row, codes below).
// The three pages share the file: the one written last wins.
//
// Every text from the database is HTML-escaped; the pages are UTF-8 with a
// charset declaration; pictures are linked relative to the page with "/".
#include <QString>

// The name of the offer's document folder and page: the id made a safe, lower
// case file name; "offer" when nothing usable is left of it.
QString OfferDocumentName(const QString& offerId);
// WorkFolderPath/<name>/<name>.html
QString OfferPagePath(const QString& offerId);
// The name of the pictures' subfolder of the document folder.
inline const QString kOfferImagesFolder = QStringLiteral("images");

// Writes the offer sheet in style 1 (style 0 here) or style 2 (any other
// value). False, with nothing written, when the offer has no header row.
// Errors reach the caller.
bool WriteOfferPage(const QString& companyName, const QString& offerId, int style);

// Refreshes the offer lines' picture names from the products and writes the
// picture page. Errors reach the caller.
void WriteOfferPicturePage(const QString& companyName, const QString& offerId);

// The company name the pages are headed with: Person.compname, or
// `whenNoRow` when the company profile has no row.
QString OfferCompanyName(const QString& whenNoRow);
