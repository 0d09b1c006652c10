#pragma once
// Joining PDF documents into one: a print run to a PDF file prints each page
// file as a document of its own (the engine's PDF of the page, or the sentence
// that says why it could not be printed) and writes them as one file.
//
// The documents come from the engine's renderer, a process of its own that a
// page may have taken over, so a document is read as untrusted: every offset,
// length and number is checked against what the document holds, and one that
// is not a plain PDF with a cross-reference table is refused whole, and so is
// one whose objects overlap (each is copied once), that lists an object 0,
// whose page tree does not hold the pages its /Count claims, that holds a
// reference without its numbers or a NUL byte in a name, or a page whose
// content streams do not decode (Flate data that does not inflate whole,
// within a bound of the document's size). The joined document is bounded by
// the documents' size.
#include <QByteArray>
#include <QList>
#include <QString>

class QPageLayout;

namespace printing {

// `documents` joined, their pages in order. False, with `out` untouched, when
// one of them cannot be read (`which`, when given, is set to its index).
bool JoinPdfDocuments(const QList<QByteArray>& documents, QByteArray& out, int* which = nullptr);

// The number of pages of a document that JoinPdfDocuments takes (0 when it
// cannot be read).
int PdfPageCount(const QByteArray& document);

// A one-page PDF document of `layout` that shows `sentence`.
QByteArray SentencePdf(const QString& sentence, const QPageLayout& layout);

}  // namespace printing
