#pragma once
// The presentation manager's work without its window: the list of
// presentations by kind, the product queries of the thumbnail pane, the
// removal of content from a presentation, the output folder of a build and
// the hand-over to the spreadsheet program. FrmProjActions holds the controls
// and calls these.
//
// Every value is bound. A routine that writes several rows runs in one
// transaction; errors (zk::AppError) reach the caller, whose trap reports them.
#include "platform/Database.h"

#include <QList>
#include <QString>
#include <QStringList>

// The kinds the manager lists, in the order of their folders.
const QList<int>& ManagedKinds();
// The caption of a kind's folder ("eKalto Presentation", "eOffer", "eAlbum",
// "Catalog Supplement", "eCampaign"); "" for a kind without a folder.
QString KindFolderCaption(int kind);

struct ListedPresentation {
    QString id;
    QString name;
};
// The presentations of one kind that have a design settings row, in the
// order the database returns them.
QList<ListedPresentation> PresentationsOfKind(int kind);
// Every presentation id (the rows of Project).
QStringList AllPresentationIds();

// The output folder a build writes: `name` as one folder below `chosen`.
// Empty when the name is no single folder name ("", ".", "..", holding a
// separator) or when `chosen` already holds an entry of that name in any
// letter case.
QString BuildOutputFolder(const QString& chosen, const QString& name);

// The thumbnail pane's product query of a node of the category tree
// (collection = false) or of the special-collection tree; "allimgs" stands for
// every product of the presentation. Products with Flag set are left out.
struct PaneQuery {
    QString sql;
    zk::Params params;
};
PaneQuery ThumbsQuery(const QString& projectId, const QString& nodeKey, bool collection);

// True when the product (category = false), some product of the category
// (category = true) or, for "allimgs", some product of the presentation is
// filed under one of the presentation's special collections.
bool chkCollectionimg(const QString& projectId, const QString& id, bool category);

// Which question a category group removal asks: 0 the category has
// sub-categories, 1 it has none, 2 products of it (no sub-categories) or of a
// direct sub-category are filed under a collection of the presentation.
int CategoryRemovalQuestion(const QString& projectId, const QString& categoryKey);
// The question text for 0, 1 and 2.
QString CategoryRemovalText(int showMsg);

// Takes the presentation's products of the category, its sub-categories and
// their sub-categories ("allimgs": all of them) out of Images and
// tblProjectCollection. Returns the number of products removed. One transaction.
int RemoveCategoryGroup(const QString& projectId, const QString& categoryKey);
// Takes the products that the catalogue files under the collection or a direct
// sub-collection ("allimgs": under any collection) out of every collection of
// the presentation; Images keeps them. One transaction.
int RemoveCollectionGroup(const QString& projectId, const QString& collectionKey);
// Takes the products out of the presentation (Images and tblProjectCollection,
// or only tblProjectCollection when `collectionsOnly`). One transaction.
void RemoveProducts(const QString& projectId, const QStringList& productIds, bool collectionsOnly);
// After an item removal: whether the presentation still holds a product of the
// category (or, with collection = true, one the catalogue files under the
// collection and the presentation under any of its collections).
bool NodeStillHasProducts(const QString& projectId, const QString& nodeKey, bool collection);

// The presentation's kinds whose content the group and category removals
// change, and those whose collection items can be removed.
bool KindAllowsRemoval(int kind);
bool KindAllowsCollectionItemRemoval(int kind);

// The hand-over to the spreadsheet program: kinds 2, 3 and 4 hand over their
// source document (album, customer offer, supplier order) when it is named,
// every other kind the presentation's products in [Index] order.
void HandPresentationToSpreadsheet(const QString& projectId, int kind);

