#pragma once
// Turning a document (an album or a customer offer) into its presentation.
#include <QString>

class QWidget;

// The eAlbum (kind 4) or eOffer (kind 2) of the document `documentId`.
//
// A document without items ends quietly. When a presentation of that kind
// already follows the document (Project.Typeid), the user chooses: Yes brings
// its products in line with the document and publishes it again; No removes it
// with all its rows and goes on to a new one; Cancel ends. A new presentation
// is proposed through the shared proposal values (`proposedName`, the company
// e-mail, the document id, the kind) and the project dialog opens modally.
// Errors are reported; the pointer is normal afterwards.
void CreateEDocument(QWidget* owner, int kind, const QString& proposedName, const QString& documentId);
