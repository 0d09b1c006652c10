#pragma once
// The spreadsheet program's captions: 75 texts of the output language named by
// the options record, completed from the "en" rows, read once per run.
#include <QString>
#include <QVariant>

extern QString SheetCaptionItemCode;
extern QString SheetCaptionItemName;
extern QString SheetCaptionPrice;
extern QString SheetCaptionDimension;
extern QString SheetCaptionNotes;
extern QString SheetCaptionCustomField1;
extern QString SheetCaptionCustomField2;
extern QString SheetCaptionCustomField3;
extern QString SheetCaptionCustomField4;
extern QString SheetCaptionCustomField5;
extern QString SheetCaptionQuantity;
extern QString SheetCaptionComments;
extern QString SheetCaptionAmount;
extern QString SheetCaptionLeadTime;
extern QString SheetCaptionMinOrderQuantity;
extern QString SheetCaptionVolume;
extern QString SheetCaptionCbm;
extern QString SheetCaptionCbf;
extern QString SheetCaptionRate;
extern QString SheetCaptionVendor;
extern QString SheetCaptionCustomer;
extern QString SheetCaptionFinalDestination;
extern QString SheetCaptionCurrency;
extern QString SheetCaptionPortOfLoading;
extern QString SheetCaptionPortOfDischarge;
extern QString SheetCaptionDeliveryTerms;
extern QString SheetCaptionPlaceOfDelivery;
extern QString SheetCaptionEstimatedDelivery;
extern QString SheetCaptionCustomerName;
extern QString SheetCaptionAddress;
extern QString SheetCaptionEmail;
extern QString SheetCaptionContactPerson;
extern QString SheetCaptionSerialNo;
extern QString SheetCaptionGraphics;
extern QString SheetCaptionCartFullMessage;
extern QString SheetCaptionAddedToCartMessage;
extern QString SheetCaptionShipping;
extern QString SheetCaptionShippingSubtotal;
extern QString SheetCaptionRemoveFromCartMessage;
extern QString SheetCaptionRemoveFromCart;
extern QString SheetCaptionRemoveLink;
extern QString SheetCaptionCartSubtotal;
extern QString SheetCaptionTax;
extern QString SheetCaptionCartTotal;
extern QString SheetCaptionInvalidQuantityMessage;
extern QString SheetCaptionNewQuantity;
extern QString SheetCaptionName;
extern QString SheetCaptionCity;
extern QString SheetCaptionState;
extern QString SheetCaptionZip;
extern QString SheetCaptionPhone;
extern QString SheetCaptionFax;
extern QString SheetCaptionCategory;
extern QString SheetCaptionSpecialCollection;
extern QString SheetCaptionBriefNotes;
extern QString SheetCaptionEntireCatalog;
extern QString SheetCaptionWeight;
extern QString SheetCaptionShippingRate;
extern QString SheetCaptionOpr;
extern QString SheetCaptionDpr;
extern QString SheetCaptionLength;
extern QString SheetCaptionHeight;
extern QString SheetCaptionWidth;
extern QString SheetCaptionUnitName;
extern QString SheetCaptionSlideShow;
extern QString SheetCaptionSearch;
extern QString SheetCaptionReviewCart;
extern QString SheetCaptionCheckOut;
extern QString SheetCaptionAllImages;
extern QString SheetCaptionOffer;
extern QString SheetCaptionOrder;
extern QString SheetCaptionResponseSheet;
extern QString SheetCaptionCompanyName;
extern QString SheetCaptionBuyNow;
extern QString SheetCaptionCatalogIndex;

// Reads the language code of [Default] ("en" when Null or empty) and loads
// the captions. Failures pass to the caller.
void LoadExcelCaptions();
// Empties the set, then fills it from the rows of `languageCode` and then,
// for every caption still blank, from the "en" rows; a code the caption
// catalogue lacks ("vdr", "odr", ...) still blank gets the main program's
// English default.
void ReadExcelCaptionTexts(const QString& languageCode);
void ClearExcelCaptions();

// One caption of the set: its code in the language pass, its code in the
// "en" pass, and the text.
struct SheetCaptionEntry {
    const char* languageCode;
    const char* englishCode;
    QString* text;
};
// The 75 captions in the order the codes are tested.
const SheetCaptionEntry* SheetCaptionTable(int* count);
