/*
 * Holds the caption texts of the sheets as global strings and fills them from the caption table
 * for one output language. LoadExcelCaptions picks the language code and passes it to
 * ReadExcelCaptionTexts, which empties the set, runs readPass for that language, runs it again for
 * "en", and then asks for a built-in default for what is still blank. Reading and clearing both go
 * through kCaptions, which ties each string to its codes, so a new caption needs a definition here
 * and a row there. The strings are shared without locking and stay empty until a load has run.
 */
#include "spreadsheet/SheetCaptions.h"

#include "spreadsheet/SheetState.h"

#include "captions/Captions.h"
#include "platform/Error.h"

// These start as empty strings. The functions here write them only through the pointers in
// kCaptions, so a string without a row there would never be filled or cleared.
QString SheetCaptionItemCode;
QString SheetCaptionItemName;
QString SheetCaptionPrice;
QString SheetCaptionDimension;
QString SheetCaptionNotes;
QString SheetCaptionCustomField1;
QString SheetCaptionCustomField2;
QString SheetCaptionCustomField3;
QString SheetCaptionCustomField4;
QString SheetCaptionCustomField5;
QString SheetCaptionQuantity;
QString SheetCaptionComments;
QString SheetCaptionAmount;
QString SheetCaptionLeadTime;
QString SheetCaptionMinOrderQuantity;
QString SheetCaptionVolume;
QString SheetCaptionCbm;
QString SheetCaptionCbf;
QString SheetCaptionRate;
QString SheetCaptionVendor;
QString SheetCaptionCustomer;
QString SheetCaptionFinalDestination;
QString SheetCaptionCurrency;
QString SheetCaptionPortOfLoading;
QString SheetCaptionPortOfDischarge;
QString SheetCaptionDeliveryTerms;
QString SheetCaptionPlaceOfDelivery;
QString SheetCaptionEstimatedDelivery;
QString SheetCaptionCustomerName;
QString SheetCaptionAddress;
QString SheetCaptionEmail;
QString SheetCaptionContactPerson;
QString SheetCaptionSerialNo;
QString SheetCaptionGraphics;
QString SheetCaptionCartFullMessage;
QString SheetCaptionAddedToCartMessage;
QString SheetCaptionShipping;
QString SheetCaptionShippingSubtotal;
QString SheetCaptionRemoveFromCartMessage;
QString SheetCaptionRemoveFromCart;
QString SheetCaptionRemoveLink;
QString SheetCaptionCartSubtotal;
QString SheetCaptionTax;
QString SheetCaptionCartTotal;
QString SheetCaptionInvalidQuantityMessage;
QString SheetCaptionNewQuantity;
QString SheetCaptionName;
QString SheetCaptionCity;
QString SheetCaptionState;
QString SheetCaptionZip;
QString SheetCaptionPhone;
QString SheetCaptionFax;
QString SheetCaptionCategory;
QString SheetCaptionSpecialCollection;
QString SheetCaptionBriefNotes;
QString SheetCaptionEntireCatalog;
QString SheetCaptionWeight;
QString SheetCaptionShippingRate;
QString SheetCaptionOpr;
QString SheetCaptionDpr;
QString SheetCaptionLength;
QString SheetCaptionHeight;
QString SheetCaptionWidth;
QString SheetCaptionUnitName;
QString SheetCaptionSlideShow;
QString SheetCaptionSearch;
QString SheetCaptionReviewCart;
QString SheetCaptionCheckOut;
QString SheetCaptionAllImages;
QString SheetCaptionOffer;
QString SheetCaptionOrder;
QString SheetCaptionResponseSheet;
QString SheetCaptionCompanyName;
QString SheetCaptionBuyNow;
QString SheetCaptionCatalogIndex;

namespace {

// The first code of a row is matched in the language pass, the second in the "en" pass. They
// differ in three rows: "ressheet"/"rs", "companyName"/"rscn" and "CatalogIndex"/"ci". Codes are
// compared with case, and each must stay unique in its column, because readPass stops at the first
// match.
const SheetCaptionEntry kCaptions[] = {
    {"itmcd", "itmcd", &SheetCaptionItemCode},
    {"itmnm", "itmnm", &SheetCaptionItemName},
    {"pr", "pr", &SheetCaptionPrice},
    {"dm", "dm", &SheetCaptionDimension},
    {"nts", "nts", &SheetCaptionNotes},
    {"addinfo1", "addinfo1", &SheetCaptionCustomField1},
    {"addinfo2", "addinfo2", &SheetCaptionCustomField2},
    {"addinfo3", "addinfo3", &SheetCaptionCustomField3},
    {"addinfo4", "addinfo4", &SheetCaptionCustomField4},
    {"addinfo5", "addinfo5", &SheetCaptionCustomField5},
    {"qu", "qu", &SheetCaptionQuantity},
    {"cmts", "cmts", &SheetCaptionComments},
    {"amt", "amt", &SheetCaptionAmount},
    {"ldt", "ldt", &SheetCaptionLeadTime},
    {"mo", "mo", &SheetCaptionMinOrderQuantity},
    {"vo", "vo", &SheetCaptionVolume},
    {"cbm", "cbm", &SheetCaptionCbm},
    {"cbf", "cbf", &SheetCaptionCbf},
    {"rt", "rt", &SheetCaptionRate},
    {"vdr", "vdr", &SheetCaptionVendor},
    {"cust", "cust", &SheetCaptionCustomer},
    {"crdt", "crdt", &SheetCaptionFinalDestination},
    {"cur", "cur", &SheetCaptionCurrency},
    {"pld", "pld", &SheetCaptionPortOfLoading},
    {"pdischg", "pdischg", &SheetCaptionPortOfDischarge},
    {"dlypay", "dlypay", &SheetCaptionDeliveryTerms},
    {"pldy", "pldy", &SheetCaptionPlaceOfDelivery},
    {"estdy", "estdy", &SheetCaptionEstimatedDelivery},
    {"custnm", "custnm", &SheetCaptionCustomerName},
    {"addr", "addr", &SheetCaptionAddress},
    {"emaddr", "emaddr", &SheetCaptionEmail},
    {"conper", "conper", &SheetCaptionContactPerson},
    {"sno", "sno", &SheetCaptionSerialNo},
    {"img", "img", &SheetCaptionGraphics},
    {"cfmsg", "cfmsg", &SheetCaptionCartFullMessage},
    {"addtocartmsg", "addtocartmsg", &SheetCaptionAddedToCartMessage},
    {"sh", "sh", &SheetCaptionShipping},
    {"shsutotal", "shsutotal", &SheetCaptionShippingSubtotal},
    {"rmcartmsg", "rmcartmsg", &SheetCaptionRemoveFromCartMessage},
    {"rmcart", "rmcart", &SheetCaptionRemoveFromCart},
    {"rmbutton", "rmbutton", &SheetCaptionRemoveLink},
    {"sbcart", "sbcart", &SheetCaptionCartSubtotal},
    {"tx", "tx", &SheetCaptionTax},
    {"tlcart", "tlcart", &SheetCaptionCartTotal},
    {"invalidqumsg", "invalidqumsg", &SheetCaptionInvalidQuantityMessage},
    {"newqu", "newqu", &SheetCaptionNewQuantity},
    {"nm", "nm", &SheetCaptionName},
    {"ct", "ct", &SheetCaptionCity},
    {"st", "st", &SheetCaptionState},
    {"zp", "zp", &SheetCaptionZip},
    {"ph", "ph", &SheetCaptionPhone},
    {"fx", "fx", &SheetCaptionFax},
    {"coll", "coll", &SheetCaptionCategory},
    {"spcoll", "spcoll", &SheetCaptionSpecialCollection},
    {"bnts", "bnts", &SheetCaptionBriefNotes},
    {"ecoll", "ecoll", &SheetCaptionEntireCatalog},
    {"wt", "wt", &SheetCaptionWeight},
    {"shrt", "shrt", &SheetCaptionShippingRate},
    {"opr", "opr", &SheetCaptionOpr},
    {"dpr", "dpr", &SheetCaptionDpr},
    {"len", "len", &SheetCaptionLength},
    {"ht", "ht", &SheetCaptionHeight},
    {"wi", "wi", &SheetCaptionWidth},
    {"utnm", "utnm", &SheetCaptionUnitName},
    {"sldshow", "sldshow", &SheetCaptionSlideShow},
    {"srch", "srch", &SheetCaptionSearch},
    {"revcrt", "revcrt", &SheetCaptionReviewCart},
    {"chkout", "chkout", &SheetCaptionCheckOut},
    {"allimgs", "allimgs", &SheetCaptionAllImages},
    {"offr", "offr", &SheetCaptionOffer},
    {"odr", "odr", &SheetCaptionOrder},
    {"ressheet", "rs", &SheetCaptionResponseSheet},
    {"companyName", "rscn", &SheetCaptionCompanyName},
    {"buynow", "buynow", &SheetCaptionBuyNow},
    {"CatalogIndex", "ci", &SheetCaptionCatalogIndex},
};

// Runs one pass over the rows of `language`.
void readPass(const QString& language, bool englishPass)
{
    // The language code is bound as a parameter, so a quote in it cannot break the statement.
    const zk::Recordset rs = SheetDbConnection.query(
        QStringLiteral("select Captioncode,Captiontext from tblLanguageCaption where Langcode=? order by Captioncode"),
        {language});
    for (const QVariantList& row : rs.rows()) {
        const QVariant code = row.value(0);
        const QVariant text = row.value(1);
        // A row with a Null code names no caption. It is skipped before toString would turn it
        // into an empty code.
        if (code.isNull())
            continue;
        const QString c = code.toString();
        for (const SheetCaptionEntry& e : kCaptions) {
            // The pass decides which code counts: a row coded "rs" fills the response sheet
            // caption in the "en" pass and matches nothing in the language pass, where "ressheet"
            // does.
            if (c != QLatin1String(englishPass ? e.englishCode : e.languageCode))
                continue;
            // An empty or Null text never overwrites a caption, so a language row without a text
            // leaves the caption open for the "en" pass.
            const bool filled = !text.isNull() && !text.toString().isEmpty();
            // The language pass takes every filled text, so of several rows with one code the last
            // filled one wins. The "en" pass writes only where the caption is still blank after
            // trimming: a language text of spaces is replaced, while "Preis" stays.
            if (!englishPass) {
                if (filled)
                    *e.text = text.toString();
            } else if (e.text->trimmed().isEmpty() && filled) {
                *e.text = text.toString();
            }
            // Codes are unique within a pass, so the rest of the table need not be searched for
            // this row.
            break;
        }
    }
}

}  // namespace

// Hands out the static table itself, which the caller must not free. count is written without a
// check and must not be null.
const SheetCaptionEntry* SheetCaptionTable(int* count)
{
    *count = int(sizeof(kCaptions) / sizeof(kCaptions[0]));
    return kCaptions;
}

// Empties the strings in place, so pointers to them stay valid.
void ClearExcelCaptions()
{
    for (const SheetCaptionEntry& e : kCaptions)
        e.text->clear();
}

// The order of the passes carries the result: the language rows must come first, since the "en"
// pass and the defaults fill only blanks. Clearing first keeps texts of an earlier language from
// passing as filled. If a query throws, the set is left cleared or partly filled. A caption for
// which no default exists either stays blank.
void ReadExcelCaptionTexts(const QString& languageCode)
{
    ClearExcelCaptions();
    readPass(languageCode, false);
    readPass(QStringLiteral("en"), true);
    // The codes the caption catalogue lacks have no seeded rows: the main
    // program's English default stands in when neither pass gave a text.
    for (const SheetCaptionEntry& e : kCaptions)
        if (e.text->trimmed().isEmpty())
            if (const QString fallback = OwnCaptionDefault(QString::fromLatin1(e.englishCode)); !fallback.isEmpty())
                *e.text = fallback;
}

// Both failures possible before ReadExcelCaptionTexts is called, a failing query and a missing
// options record, leave the captions of an earlier load untouched.
void LoadExcelCaptions()
{
    const zk::Recordset rs = SheetDbConnection.query(QStringLiteral("select Languagecode,Paymentprocesscode from [default]"));
    // Without an options record there is no language to choose, so this is raised as an error;
    // only a Null or empty code in an existing record falls back to "en".
    if (rs.isEmpty())
        throw zk::AppError(3021, zk::kDatabaseSource, QStringLiteral("No current record."));
    const QVariant code = rs.value(QStringLiteral("Languagecode"));
    const QString language = code.isNull() || code.toString().isEmpty() ? QStringLiteral("en") : code.toString();
    ReadExcelCaptionTexts(language);
}
