#pragma once
// What Finish of the project dialog stores: the Project row, the product
// list, the design settings record with its numbering, the options and the
// gateway clean-up, all in one transaction.
#include "presentations/ProjectOptions.h"

#include <QString>
#include <QStringList>

struct FinishRequest {
    int kind = 0;
    bool newProject = true;
    QString projectId;          // the edited presentation ("" for a new one)
    QString sourceId;           // album, offer or order key of a new eAlbum/eOffer/eOrder
    QString name;               // cleaned name (stored for a new presentation only)
    QString description;
    QString email;
    QStringList candidateIds;   // the candidate list, in order
    PresentationOptions options;
    QStringList collectionIds;  // admitted collections, in tree order
};

// Stores the presentation and returns its key. A failure rolls everything
// back (the counter included) and reaches the caller. Sets ProjectListStale
// once the transaction is committed.
QString WriteProject(const FinishRequest& request);
