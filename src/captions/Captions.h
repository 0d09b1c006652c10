#pragma once
// Output captions and languages: the caption catalogue with its English
// defaults, the caption tables, the caption loader and the shared caption
// values that every output builder reads, and the output-language settings.
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>

class QWidget;
namespace zk { class XArray; }

// ---------------------------------------------------------------------------
// Shared caption values: one text per caption code, filled by LoadCaptions with
// the texts of the output language (completed from English and the built-in
// defaults). Empty means "no text".
inline QString CaptionItemCode;
inline QString CaptionItemName;
inline QString CaptionPrice;
inline QString CaptionDimension;
inline QString CaptionNotes;
inline QString CaptionCustomField1;
inline QString CaptionCustomField2;
inline QString CaptionCustomField3;
inline QString CaptionCustomField4;
inline QString CaptionCustomField5;
inline QString CaptionLargeView;
inline QString CaptionZoomView;
inline QString CaptionMapView;
inline QString CaptionCloseouts;
inline QString CaptionSeeAlso;
inline QString CaptionNewItems;
inline QString CaptionHotItems;
inline QString CaptionSpecialOffers;
inline QString CaptionSpeciality;
inline QString CaptionQuantity;
inline QString CaptionComments;
inline QString CaptionAmount;
inline QString CaptionLeadTime;
inline QString CaptionMinOrderQuantity;
inline QString CaptionVolume;
inline QString CaptionCbm;
inline QString CaptionCbf;
inline QString CaptionAnnexures;
inline QString CaptionExternalFiles;
inline QString CaptionNext;
inline QString CaptionBack;
inline QString CaptionRate;
inline QString CaptionVendor;
inline QString CaptionCustomer;
inline QString CaptionFinalDestination;
inline QString CaptionCurrency;
inline QString CaptionPortOfLoading;
inline QString CaptionPortOfDischarge;
inline QString CaptionDeliveryTerms;
inline QString CaptionPlaceOfDelivery;
inline QString CaptionEstimatedDelivery;
inline QString CaptionCustomerName;
inline QString CaptionAddress;
inline QString CaptionEmail;
inline QString CaptionContactPerson;
inline QString CaptionSerialNo;
inline QString CaptionGraphics;
inline QString CaptionCartFullMessage;
inline QString CaptionAddedToCartMessage;
inline QString CaptionShipping;
inline QString CaptionShippingSubtotal;
inline QString CaptionRemoveFromCartMessage;
inline QString CaptionRemoveFromCart;
inline QString CaptionRemoveLink;
inline QString CaptionCartSubtotal;
inline QString CaptionTax;
inline QString CaptionCartTotal;
inline QString CaptionInvalidQuantityMessage;
inline QString CaptionNewQuantity;
inline QString CaptionName;
inline QString CaptionCity;
inline QString CaptionState;
inline QString CaptionZip;
inline QString CaptionPhone;
inline QString CaptionFax;
inline QString CaptionCategory;
inline QString CaptionSpecialCollection;
inline QString CaptionBriefNotes;
inline QString CaptionEntireCatalog;
inline QString CaptionWeight;
inline QString CaptionShippingRate;
inline QString CaptionOpr;
inline QString CaptionDpr;
inline QString CaptionLength;
inline QString CaptionHeight;
inline QString CaptionWidth;
inline QString CaptionUnitName;
inline QString CaptionSlideShow;
inline QString CaptionSearch;
inline QString CaptionReviewCart;
inline QString CaptionCheckOut;
inline QString CaptionAllImages;
inline QString CaptionOffer;
inline QString CaptionOrder;
inline QString CaptionEnquiryForm;
inline QString CaptionICatalog;
inline QString CaptionFeedBack;
inline QString CaptionOrderConfirmation;
inline QString CaptionRemarks;
inline QString CaptionCompanyFaq;
inline QString CaptionTermsAndConditions;
inline QString CaptionDate;
inline QString CaptionAlbum;
inline QString CaptionDs;
inline QString CaptionBuyNow;
inline QString CaptionResponseCustomerName;
inline QString CaptionResponseSheet;
inline QString CaptionCatalogIndex;
inline QString CaptionMaterial;
inline QString CaptionPacking;
inline QString CaptionMinOrderPrompt;
inline QString CaptionTaxPrompt;

// ---------------------------------------------------------------------------
// The caption catalogue: for each caption code its description, maximum length
// and built-in English default, by index 0..99 (some indexes are unused and
// hold empty entries).
struct CaptionCatalogEntry {
    QString description;
    QString code;
    QString maxLength;   // decimal digits
};
constexpr int kCaptionCatalogSize = 100;

// Rebuilt by InitCaptionCatalog at every start.
inline std::array<CaptionCatalogEntry, kCaptionCatalogSize> CaptionCatalog;
// English default text by catalogue index (filled by SetDefaultCaptionTexts).
inline QStringList DefaultCaptionTexts;

// One row of the code table the loader works from.
struct CaptionBinding {
    const char* code;        // the caption code, compared exactly
    QString* value;          // the shared caption value it fills
    int defaultIndex;        // index into DefaultCaptionTexts (-1: own default only)
    const char* ownDefault;  // English default of a code outside the catalogue, else nullptr
};
// The 102 codes the loader knows, in a fixed order.
const QVector<CaptionBinding>& CaptionBindings();
// The English default of a code outside the catalogue (its ownDefault: "vdr"
// gives "Vendor", "odr" "Order"); "" for any other code.
QString OwnCaptionDefault(const QString& code);

// ---------------------------------------------------------------------------
// Start-up: builds the catalogue, offers every code and English text to the
// caption tables (rows that exist are left alone), makes sure the language
// "en" exists and ends with EnsureLanguageSettings. Handles its own errors.
void InitCaptionCatalog();
// Fills DefaultCaptionTexts with the built-in English defaults.
void SetDefaultCaptionTexts();

// Loads the texts of one language into the shared caption values: the
// language's text, else the "en" text, else the built-in English default.
// Database errors reach the caller.
void LoadCaptions(const QString& languageCode);
// Empties every shared caption value.
void ClearCaptions();

// Makes sure the options record names a known output language, a payment
// process and a translation script, and loads the output language's captions.
// Database errors reach the caller.
void EnsureLanguageSettings();
// The default page-translation script stored in [Default].Languagetranslationscript.
QString DefaultTranslationScript();

// ---------------------------------------------------------------------------
// Language lists. Refills the window's table `data` from tblLanguage (rows from
// 1 in the table's order; column 0 the trimmed Langname, column 1 the trimmed
// Langcode) and binds it to the list control `list` (a data combo or list;
// may be null). Database errors reach the caller.
void FillLanguageList(QWidget* list, zk::XArray& data);
