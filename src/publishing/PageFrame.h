#pragma once
// Page header, footer, collection sub-navigation and the layout table around
// every listing and gateway page.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace zk::publishing {

class PublishRun;

void makeHeaderPage(PublishRun& run);
// A page header placed in pages of `folder` ("" for the presentation folder,
// else e.g. "product_page"): each relative link must reach a file of
// `outputPath`; a home link (index.htm) that does not goes to the start page,
// any other such link loses its anchor (its text stays) and is listed in
// `removed`. Addresses with a scheme and in-page links stay as they are.
QString HeaderLinksResolved(const QString& header, const QString& folder, const QString& outputPath,
                            const QString& startPage, QStringList* removed);
// A stored page header as every page kind writes it: cleaned of scripts and
// script addresses (SanitizeHtml, it is HTML by design), then its links
// resolved as HeaderLinksResolved does.
QString CleanPageHeader(const QString& header, const QString& folder, const QString& outputPath,
                        const QString& startPage, QStringList* removed);
void pageFooter(PublishRun& run);
// pagetype 0: page in product_page, 2: page in the presentation folder.
QString footerstring(PublishRun& run, const QString& companyLine, const QString& faqLink, const QString& faqCaption,
                     const QString& termsLink, const QString& termsCaption, int pagetype);
QString collectionsubnavigation(PublishRun& run, bool forRootlevel);
QString mergeInmaintable(PublishRun& run, const QString& content, bool forRootlevel);
// The same frame appended to `out` (the page text built so far).
void appendMainTable(PublishRun& run, QString& out, QStringView content, bool forRootlevel);
// The frame around a (non-empty) content, as text and as UTF-8 bytes: what
// appendMainTable puts before and after it. Valid until the next call.
struct MainTableAround {
    QString before, after;
    QByteArray beforeUtf8, afterUtf8;
};
const MainTableAround& mainTableAround(PublishRun& run, bool forRootlevel);

}  // namespace zk::publishing
