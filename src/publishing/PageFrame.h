#pragma once
// Page header, footer, collection sub-navigation and the layout table around
// every listing and gateway page.
#include <QString>

namespace zk::publishing {

class PublishRun;

void makeHeaderPage(PublishRun& run);
void pageFooter(PublishRun& run);
// pagetype 0: page in product_page, 2: page in the presentation folder.
QString footerstring(PublishRun& run, const QString& companyLine, const QString& faqLink, const QString& faqCaption,
                     const QString& termsLink, const QString& termsCaption, int pagetype);
QString collectionsubnavigation(PublishRun& run, bool forRootlevel);
QString mergeInmaintable(PublishRun& run, const QString& content, bool forRootlevel);

}  // namespace zk::publishing
