#pragma once
// The slide show of a published presentation: the slide list, the slide
// pictures in product_page/slideshowimgs and one page, product_page/slide.htm,
// in one of seven kinds (CustomCD.SlideOpt "0" to "6").
//
// The page texts are built by plain functions from a slide list and the page
// parts (SlidePageParts) so tests can compare them as text; the run-bound
// functions below read the run's state, place the files and write the page.
//
// Escaping: picture references and links reach the pages percent-encoded
// (RefText) and links only when SafeUrl allows them; captions are HTML built
// from escaped parts; every value placed in a script string goes through
// JsLiteral. Ordinary values come out byte for byte as stored.
#include <QString>
#include <QVariant>
#include <QVector>

namespace zk::publishing {

class PublishRun;
struct PublishingHooks;

// One slide: picture (relative to product_page), link, caption HTML and, for
// the gallery, the thumbnail (file name in slideshowthumbs or web address).
struct SlideRow {
    QString picture;
    QString link;
    QString caption;
    QString thumb;
    bool thumbIsAddress = false;   // thumb is a web address, used as it is
    bool usable() const { return !picture.trimmed().isEmpty(); }
};
using SlideTable = QVector<SlideRow>;

// What the pages take from the run besides the slide list.
struct SlidePageParts {
    QString doctype;         // DOCTYPE line, ends with CR LF
    QString rightClick;      // complete script element or ""
    QString bodyTag;         // body tag of slide-show pages (scrolling kind)
    QString music;           // music element or ""
    QString prevCaption = QStringLiteral("Back");
    QString nextCaption = QStringLiteral("Next");
    QString valueFontOpen;   // detail-page value font (transition kind)
    QString valueFontClose;
};

// ---- Text helpers -----------------------------------------------------------
// A file reference or address with blanks, quotes, angle brackets, backslash,
// back-tick and control characters percent-encoded; everything else as given.
QString RefText(const QString& ref);
// The text as the inside of a script string delimited by `quote`: backslash,
// that quote, CR, LF, U+2028/9 escaped, "</script" and "<!--" broken up.
QString JsLiteral(const QString& text, QChar quote);

// ---- Page texts (one per kind) ----------------------------------------------
QString SlideInteractivePage(const SlideTable& slides, const SlidePageParts& p);   // "0"
QString SlideMarqueePage(const SlideTable& slides, const SlidePageParts& p);       // "1"
QString SlideManualPage(const SlideTable& slides, const SlidePageParts& p);        // "2"
QString PhotoGalleryPage(const SlideTable& slides, const SlidePageParts& p);       // "3"
QString SlideshowFlexPage(const SlideTable& slides, const SlidePageParts& p);      // "4"
QString SlideshowFlipPage(const SlideTable& slides, const SlidePageParts& p);      // "5"
QString SlideshowCarouselPage(const SlideTable& slides, const SlidePageParts& p);  // "6"

// Side number of the carousel: the number of usable slides, rounded up to even.
int CarouselSides(const SlideTable& slides);
int UsableSlideCount(const SlideTable& slides);

// The background music element for `musicFile` (a file name in t_files):
// an endless-looping audio element; "" for an empty name.
QString MusicElement(const QString& musicFile);

// The hidden picture list of a viewer page (read by jsviewer.js): one option
// per item; `close` writes "</option>" after each caption.
struct ViewerItem {
    QString picture;    // reference as the browser resolves it from the page
    QString thumb;
    QString caption;    // HTML-safe text
};
QString ViewerPictureBlock(const QVector<ViewerItem>& items, bool close, bool blankLineAfter);

// ---- Run-bound step -----------------------------------------------------------
// The slide show step of a run: status cell, progress, slide list, pictures,
// page. Throws on errors that end the run.
void Createslideshow(PublishRun& run);
// Fills the slide list and places the slide pictures for `slideOpt`.
SlideTable fillSlideshowArray(PublishRun& run, const QString& slideOpt);
// Writes one slide picture: kind 0 resized JPEG, kind 1 slide-show picture.
bool copySlideshowimages(const QString& source, const QString& target, int size, int kind);
// The slide caption of a product row (column 2) for `slideOpt`.
struct SlideCaptionInput {
    bool showCode = false, showName = false, showPrice = false, showDimen = false, showVolume = false;
    bool discountOn = false;
    QVariant itemCode, itemName, mainPrice, discount, priceInd, dimension, volume, cbm, cbf;
};
QString SlideCaption(PublishRun& run, const QString& slideOpt, const SlideCaptionInput& in);

// Installs Createslideshow and SearchPage into the run's hooks.
void InstallSlideShowAndSearchBuilders(PublishingHooks& hooks);

}  // namespace zk::publishing
