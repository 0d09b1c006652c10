#pragma once
// Navigation menus: the category and collection trees, the group rows and the
// extra links bar. Link targets come from the run's listing page names.
#include <QString>

namespace zk::publishing {

class PublishRun;

QString MakeNavigationMenu(PublishRun& run, bool forCollectionpg);
QString additionalTreelinks(PublishRun& run, bool blnVertical, bool forCollectionpg);
QString CategoryTree(PublishRun& run, bool forCollectionpg);
QString collectionTree(PublishRun& run, bool forCollectionpg);
bool CategoryHasProducts(PublishRun& run, const QString& categoryId);
bool GetChildRecord1(PublishRun& run, const QString& collectionId);
bool chkCollectionexistence(PublishRun& run, const QString& collectionId);
// Registers the page-file name of every listing key the run may write or link
// (categories, collections, product groups, all products) before any menu.
void BuildListingPageNames(PublishRun& run);

}  // namespace zk::publishing
