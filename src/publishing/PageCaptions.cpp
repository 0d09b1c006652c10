/*
 * Fills the caption fields of the run state from the language table and turns the cart's share of
 * them into a script file. Two tables tie a caption code to a field and a fallback text; the
 * loaders match database rows against a table, and a second pass fills fields that are still
 * blank. setCaptionValue drives the load: cart captions first when the cart is on, then the page
 * captions, then the copies for the page frame. shoppingcartLanguage reads the loaded captions, so
 * it has to run after that.
 */
#include "publishing/PageCaptions.h"

#include "captions/Captions.h"
#include "core/FileHelpers.h"
#include "core/HtmlText.h"
#include "platform/Database.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QDir>

namespace zk::publishing {

namespace {

using Field = QString PageCaptions::*;

// One link between a stored code and a caption field. The field is a member pointer, so one loop
// can fill any caption of the struct, and the fallback is a pointer, so its text is read when the
// row is applied and not when the table is built.
struct CaptionRow {
    const char* code;
    Field field;
    const QString* fallback;
    // Needed because two codes can share a field: vdr and cust both fill strCustomercaption, offr
    // and odr both fill strOrdercaption.
    int onlyKind;   // 0 any kind; 2 offer presentations only; 3 order presentations only
};

// In the order the codes are tested.
const CaptionRow kPageCaptions[] = {
    {"itmcd", &PageCaptions::strItemcodecaption, &CaptionItemCode, 0},
    {"itmnm", &PageCaptions::strItemnamecaption, &CaptionItemName, 0},
    {"pr", &PageCaptions::strPricecaption, &CaptionPrice, 0},
    {"dm", &PageCaptions::strDimensioncaption, &CaptionDimension, 0},
    {"addinfo1", &PageCaptions::strCustomfield1caption, &CaptionCustomField1, 0},
    {"addinfo2", &PageCaptions::strCustomfield2caption, &CaptionCustomField2, 0},
    {"addinfo3", &PageCaptions::strCustomfield3caption, &CaptionCustomField3, 0},
    {"addinfo4", &PageCaptions::strCustomfield4caption, &CaptionCustomField4, 0},
    {"addinfo5", &PageCaptions::strCustomfield5caption, &CaptionCustomField5, 0},
    {"lv", &PageCaptions::strLargeviewcaption, &CaptionLargeView, 0},
    {"zv", &PageCaptions::strZoomviewcaption, &CaptionZoomView, 0},
    {"mv", &PageCaptions::strMapviewcaption, &CaptionMapView, 0},
    {"addimg", &PageCaptions::strCloseoutscaption, &CaptionCloseouts, 0},
    {"sa", &PageCaptions::strSeealsocaption, &CaptionSeeAlso, 0},
    {"ni", &PageCaptions::strNewitemscaption, &CaptionNewItems, 0},
    {"hi", &PageCaptions::strHotitemscaption, &CaptionHotItems, 0},
    {"so", &PageCaptions::strSpecialofferscaption, &CaptionSpecialOffers, 0},
    {"sp", &PageCaptions::strSpecialitycaption, &CaptionSpeciality, 0},
    {"qu", &PageCaptions::strQuantitycaption, &CaptionQuantity, 0},
    {"cmts", &PageCaptions::strCommentscaption, &CaptionComments, 0},
    {"amt", &PageCaptions::strAmountcaption, &CaptionAmount, 0},
    {"mo", &PageCaptions::strMinorderquantitycaption, &CaptionMinOrderQuantity, 0},
    {"vo", &PageCaptions::strVolumecaption, &CaptionVolume, 0},
    {"cbm", &PageCaptions::strCbmcaption, &CaptionCbm, 0},
    {"cbf", &PageCaptions::strCbfcaption, &CaptionCbf, 0},
    {"anxs", &PageCaptions::strAnnexurescaption, &CaptionAnnexures, 0},
    {"ef", &PageCaptions::strExternalfilescaption, &CaptionExternalFiles, 0},
    {"nxt", &PageCaptions::strNextcaption, &CaptionNext, 0},
    {"prev", &PageCaptions::strBackcaption, &CaptionBack, 0},
    {"rt", &PageCaptions::strRatecaption, &CaptionRate, 0},
    {"vdr", &PageCaptions::strCustomercaption, &CaptionVendor, 3},
    {"cust", &PageCaptions::strCustomercaption, &CaptionCustomer, 2},
    {"crdt", &PageCaptions::strFinaldestinationcaption, &CaptionFinalDestination, 0},
    {"cur", &PageCaptions::strCurrencycaption, &CaptionCurrency, 0},
    {"pld", &PageCaptions::strPortofloadingcaption, &CaptionPortOfLoading, 0},
    {"pdischg", &PageCaptions::strPortofdischargecaption, &CaptionPortOfDischarge, 0},
    {"dlypay", &PageCaptions::strDeliverytermscaption, &CaptionDeliveryTerms, 0},
    {"pldy", &PageCaptions::strPlaceofdeliverycaption, &CaptionPlaceOfDelivery, 0},
    {"estdy", &PageCaptions::strEstimateddeliverycaption, &CaptionEstimatedDelivery, 0},
    {"custnm", &PageCaptions::strCustomernamecaption, &CaptionCustomerName, 0},
    {"addr", &PageCaptions::strAddresscaption, &CaptionAddress, 0},
    {"emaddr", &PageCaptions::strEmailcaption, &CaptionEmail, 0},
    {"conper", &PageCaptions::strContactpersoncaption, &CaptionContactPerson, 0},
    {"sno", &PageCaptions::strSerialnocaption, &CaptionSerialNo, 0},
    {"img", &PageCaptions::strGraphicscaption, &CaptionGraphics, 0},
    {"nm", &PageCaptions::strNamecaption, &CaptionName, 0},
    {"ct", &PageCaptions::strCitycaption, &CaptionCity, 0},
    {"st", &PageCaptions::strStatecaption, &CaptionState, 0},
    {"zp", &PageCaptions::strZipcaption, &CaptionZip, 0},
    {"ph", &PageCaptions::strPhonecaption, &CaptionPhone, 0},
    {"fx", &PageCaptions::strFaxcaption, &CaptionFax, 0},
    {"coll", &PageCaptions::strCategorycaption, &CaptionCategory, 0},
    {"spcoll", &PageCaptions::strSpecialcollectioncaption, &CaptionSpecialCollection, 0},
    {"ecoll", &PageCaptions::strEntirecatalogcaption, &CaptionEntireCatalog, 0},
    {"wt", &PageCaptions::strWeightcaption, &CaptionWeight, 0},
    {"sldshow", &PageCaptions::strSlideshowcaption, &CaptionSlideShow, 0},
    {"srch", &PageCaptions::strSearchcaption, &CaptionSearch, 0},
    {"revcrt", &PageCaptions::strReviewcartcaption, &CaptionReviewCart, 0},
    {"allimgs", &PageCaptions::strAllimagescaption, &CaptionAllImages, 0},
    {"offr", &PageCaptions::strOrdercaption, &CaptionOffer, 2},
    {"odr", &PageCaptions::strOrdercaption, &CaptionOrder, 3},
    {"enqs", &PageCaptions::strEnquiryformcaption, &CaptionEnquiryForm, 0},
    {"icat", &PageCaptions::strIcatalogcaption, &CaptionICatalog, 0},
    {"yfb", &PageCaptions::strFeedbackcaption, &CaptionFeedBack, 0},
    {"oc", &PageCaptions::strOrderconfirmationcaption, &CaptionOrderConfirmation, 0},
    {"rmks", &PageCaptions::strRemarkscaption, &CaptionRemarks, 0},
    {"cfaq", &PageCaptions::strCompanyfaqcaption, &CaptionCompanyFaq, 0},
    {"ctac", &PageCaptions::strTermsandconditionscaption, &CaptionTermsAndConditions, 0},
    {"date", &PageCaptions::strDatecaption, &CaptionDate, 0},
    {"album", &PageCaptions::strAlbumcaption, &CaptionAlbum, 0},
    {"ds", &PageCaptions::strDscaption, &CaptionDs, 0},
    {"buynow", &PageCaptions::strBuynowcaption, &CaptionBuyNow, 0},
    {"pk", &PageCaptions::StrPacking, &CaptionPacking, 0},
    {"mt", &PageCaptions::strMaterial, &CaptionMaterial, 0},
    {"moqp", &PageCaptions::strMinorderpromptcaption, &CaptionMinOrderPrompt, 0},
    {"taxp", &PageCaptions::strTaxpromptcaption, &CaptionTaxPrompt, 0},
};

// Kept apart from the page table because itmcd, itmnm, pr and qu occur in both: the same code
// fills a page field in the presentation's language and a cart field in the cart's language.
const CaptionRow kCartCaptions[] = {
    {"itmcd", &PageCaptions::strCartitemcodecaption, &CaptionItemCode, 0},
    {"itmnm", &PageCaptions::strCartitemnamecaption, &CaptionItemName, 0},
    {"pr", &PageCaptions::strCartpricecaption, &CaptionPrice, 0},
    {"qu", &PageCaptions::strCartquantitycaption, &CaptionQuantity, 0},
    {"cfmsg", &PageCaptions::strCartfullmessagecaption, &CaptionCartFullMessage, 0},
    {"addtocartmsg", &PageCaptions::strAddedtocartmessagecaption, &CaptionAddedToCartMessage, 0},
    {"sh", &PageCaptions::strCartshippingcaption, &CaptionShipping, 0},
    {"shsutotal", &PageCaptions::strShippingsubtotalcaption, &CaptionShippingSubtotal, 0},
    {"rmcartmsg", &PageCaptions::strRemovefromcartmessagecaption, &CaptionRemoveFromCartMessage, 0},
    {"rmcart", &PageCaptions::strRemovefromcartcaption, &CaptionRemoveFromCart, 0},
    {"rmbutton", &PageCaptions::strRemovelinkcaption, &CaptionRemoveLink, 0},
    {"sbcart", &PageCaptions::strCartsubtotalcaption, &CaptionCartSubtotal, 0},
    {"tx", &PageCaptions::strCarttaxcaption, &CaptionTax, 0},
    {"tlcart", &PageCaptions::strCarttotalcaption, &CaptionCartTotal, 0},
    {"invalidqumsg", &PageCaptions::strInvalidquantitymessagecaption, &CaptionInvalidQuantityMessage, 0},
    {"newqu", &PageCaptions::strNewquantitycaption, &CaptionNewQuantity, 0},
};

// Tests a stored text for null or empty. A text of spaces counts as usable here and is replaced
// later, when the completing pass finds it blank.
bool usable(const QVariant& v)
{
    return !v.isNull() && !v.toString().isEmpty();
}

bool blank(const QString& s)
{
    return s.trimmed().isEmpty();
}

// Rows (code, text) of one language, in code order.
zk::Recordset captionRows(PublishRun& run, const QString& code)
{
    // The distinct covers code and text together, so a code stored with two different texts gives
    // two rows, and the one read last decides the field.
    return run.db().query(QStringLiteral("select distinct Captioncode, Captiontext from tblLanguageCaption "
                                         "where Langcode = ? order by Captioncode"),
                          {code});
}

// The piece of the run state that the page frame reads under its own names.
void shareWithFrame(RunState& st)
{
    // Runs on completed captions: the fields below are copies, so a caption changed afterwards
    // does not reach the frame.
    const PageCaptions& c = st.Captions;
    st.PubCaptionNewItems = c.strNewitemscaption;
    st.PubCaptionHotItems = c.strHotitemscaption;
    st.PubCaptionSpecialOffers = c.strSpecialofferscaption;
    st.PubCaptionSpeciality = c.strSpecialitycaption;
    st.PubCaptionCategory = c.strCategorycaption;
    st.PubCaptionSpecialCollection = c.strSpecialcollectioncaption;
    st.PubCaptionEntireCatalog = c.strEntirecatalogcaption;
    st.PubCaptionEnquiryForm = c.strEnquiryformcaption;
    st.PubCaptionICatalog = c.strIcatalogcaption;
    st.PubCaptionCompanyFaq = c.strCompanyfaqcaption;
    st.PubCaptionTermsAndConditions = c.strTermsandconditionscaption;
    st.PubCaptionAlbum = c.strAlbumcaption;
    st.PubCaptionDiscountStore = c.strDscaption;
    // Holds the offer or the order wording, depending on the kind of presentation that was loaded.
    st.PubCaptionOfferOrder = c.strOrdercaption;
    st.PubCaptionCloseouts = c.strCloseoutscaption;
    st.strAllimagescaption = c.strAllimagescaption;
    st.strSlideshowcaption = c.strSlideshowcaption;
    st.strSearchcaption = c.strSearchcaption;
    st.strReviewcartcaption = c.strReviewcartcaption;
    st.strMaterial = c.strMaterial;
    st.StrPacking = c.StrPacking;
    // This text and the check-out text below have no code in the tables. They get the program's
    // caption when nothing is set yet; a text already in the run state stays.
    if (st.PubCaptionBriefNotes.isEmpty())
        st.PubCaptionBriefNotes = CaptionBriefNotes;
    if (st.strCheckoutcaption.isEmpty())
        st.strCheckoutcaption = CaptionCheckOut;
}

}  // namespace

// Works in two passes: stored rows overwrite their fields, then fields still blank get the
// fallback. A field whose code has no row in this language keeps a text it already had, so a
// second call with another code does not reset the captions of the first.
void setCartcaptionvalue(PublishRun& run, const QString& code)
{
    PageCaptions& c = run.state().Captions;
    zk::Recordset rs = captionRows(run, code);
    for (const auto& row : rs.rows()) {
        const QString rowCode = row.value(0).toString();
        for (const CaptionRow& entry : kCartCaptions) {
            // The comparison is exact, upper and lower case included; a row whose code matches no
            // entry changes nothing.
            if (rowCode != QLatin1String(entry.code))
                continue;
            c.*entry.field = usable(row.value(1)) ? row.value(1).toString() : *entry.fallback;
            break;
        }
    }
    // Covers codes without a row as well as stored texts made up of spaces, which the first pass
    // let through.
    for (const CaptionRow& entry : kCartCaptions) {
        // After a call to this function alone the new-quantity caption can still be blank;
        // setCaptionValue fills it near its end.
        if (entry.field == &PageCaptions::strNewquantitycaption)
            continue;   // completed with the page captions
        if (blank(c.*entry.field))
            c.*entry.field = *entry.fallback;
    }
}

// The order matters: stored texts go in before the fallbacks, and the copies for the frame are
// made last. The new-quantity caption is completed here even with the cart off, while the other
// cart captions are then left untouched.
void setCaptionValue(PublishRun& run)
{
    RunState& st = run.state();
    PageCaptions& c = st.Captions;
    // Kind 2 is an offer presentation and kind 3 an order presentation; another kind loads neither
    // the customer nor the order caption.
    const int kind = st.Settings.integer(QStringLiteral("Catalogtype"));
    const QString language = st.Settings.text(QStringLiteral("Cataloglangcode"));

    // With the cart off, neither CartLanguageCode nor the stored cart captions are loaded here, so
    // the script written by shoppingcartLanguage depends on this branch having run.
    if (st.Settings.flag(QStringLiteral("ShopCart"))) {
        st.CartLanguageCode = st.Settings.text(QStringLiteral("Shopcartlanguagecode"));
        setCartcaptionvalue(run, st.CartLanguageCode);
    }

    zk::Recordset rs = captionRows(run, language);
    for (const auto& row : rs.rows()) {
        const QString rowCode = row.value(0).toString();
        for (const CaptionRow& entry : kPageCaptions) {
            if (rowCode != QLatin1String(entry.code))
                continue;
            // Without this test the row read last would win. In an order presentation (kind 3) the
            // code odr sorts before offr, so the offer wording would replace the order wording;
            // with it, offr is passed over and the odr text stays.
            if (entry.onlyKind != 0 && entry.onlyKind != kind)
                continue;   // a kind-bound code of another kind: skipped
            // A row with a null or empty text still counts as found and puts the program's caption
            // in the field, replacing what was there.
            c.*entry.field = usable(row.value(1)) ? row.value(1).toString() : *entry.fallback;
            break;
        }
    }

    for (const CaptionRow& entry : kPageCaptions) {
        // These two fields have two entries each, and this loop does not look at the kind. The vdr
        // entry comes first, so a blank customer caption would become the vendor caption even in
        // an offer; the branches below choose by kind.
        if (entry.field == &PageCaptions::strCustomercaption || entry.field == &PageCaptions::strOrdercaption)
            continue;
        if (blank(c.*entry.field))
            c.*entry.field = *entry.fallback;
    }
    // For a kind other than 2 or 3 neither branch runs, and both captions stay as they were,
    // possibly empty.
    if (kind == 2) {
        if (blank(c.strCustomercaption))
            c.strCustomercaption = CaptionCustomer;
        // The literal serves when there is no offr row or its text is only spaces. An empty stored
        // text has already taken CaptionOffer in the loop above.
        if (blank(c.strOrdercaption))
            c.strOrdercaption = QStringLiteral("Offer");
    } else if (kind == 3) {
        if (blank(c.strCustomercaption))
            c.strCustomercaption = CaptionVendor;
        if (blank(c.strOrdercaption))
            c.strOrdercaption = QStringLiteral("Order");
    }
    // Completes the one caption that setCartcaptionvalue leaves out, and does so whether or not
    // the cart is on.
    if (blank(c.strNewquantitycaption))
        c.strNewquantitycaption = CaptionNewQuantity;

    // Has to stay last, so that the frame receives the fallbacks as well as the stored texts.
    shareWithFrame(st);
}

// Needs the cart captions and CartLanguageCode in the run state, so setCaptionValue must have run
// with the cart on. The script is a list of plain assignments to variables whose names are fixed
// here; renaming one breaks the scripts that read it.
void shoppingcartLanguage(PublishRun& run)
{
    const RunState& st = run.state();
    const PageCaptions& c = st.Captions;
    // The captions land inside double-quoted script strings: escaped, so a
    // quote or backslash in a caption cannot end the string or break the cart.
    auto q = [](const QString& s) { return QStringLiteral("\"") + zk::JsString(s) + QStringLiteral("\""); };
    // The flag bLanguageDefined is set in the last line, after the labels and the language code
    // have their values.
    const QStringList lines = {
        QStringLiteral("strSorry  =") + q(c.strCartfullmessagecaption) + QStringLiteral(";"),
        QStringLiteral("strAdded  = ") + q(c.strAddedtocartmessagecaption) + QStringLiteral(";"),
        QStringLiteral("strRemove = ") + q(c.strRemovefromcartmessagecaption) + QStringLiteral(";"),
        QStringLiteral("strILabel = ") + q(c.strCartitemcodecaption) + QStringLiteral(";"),
        QStringLiteral("strDLabel = ") + q(c.strCartitemnamecaption) + QStringLiteral(";"),
        QStringLiteral("strQLabel = ") + q(c.strCartquantitycaption) + QStringLiteral(";"),
        QStringLiteral("strPLabel = ") + q(c.strCartpricecaption) + QStringLiteral(";"),
        QStringLiteral("strSLabel = ") + q(c.strCartshippingcaption) + QStringLiteral(";"),
        QStringLiteral("strRLabel = ") + q(c.strRemovefromcartcaption) + QStringLiteral(";"),
        QStringLiteral("strRButton= ") + q(c.strRemovelinkcaption) + QStringLiteral(";"),
        QStringLiteral("strSUB    = ") + q(c.strCartsubtotalcaption) + QStringLiteral(";"),
        QStringLiteral("strSHIP   = ") + q(c.strShippingsubtotalcaption) + QStringLiteral(";"),
        QStringLiteral("strTAX    = ") + q(c.strCarttaxcaption) + QStringLiteral(";"),
        QStringLiteral("strTOT    = ") + q(c.strCarttotalcaption) + QStringLiteral(";"),
        QStringLiteral("strErrQty = ") + q(c.strInvalidquantitymessagecaption) + QStringLiteral(";"),
        QStringLiteral("strNewQty = ") + q(c.strNewquantitycaption) + QStringLiteral(";"),
        QStringLiteral("Language = ") + q(st.CartLanguageCode) + QStringLiteral(";"),
        QStringLiteral("bLanguageDefined = true;"),
    };
    const QString dir = QDir(run.productPagePath()).filePath(PubNames::ShoppingCart);
    // The file name comes from the same function the pages use, so the link and the file agree
    // even when the code is not fit for a name. The Language variable inside the script still
    // carries the code as it was set.
    WritePublishedFile(lines.join(QStringLiteral("\r\n")), QDir(dir).filePath(CartLanguageScriptName(st.CartLanguageCode)));
}

// For example, the code en gives language-en.js, while "en us" holds a blank, fails the test and
// gives language-.js. Codes that fail therefore share one file name.
QString CartLanguageScriptName(const QString& code)
{
    // The code becomes part of a file name: a code that is not a plain name
    // part gives the name of the empty code, which pages then load alike.
    const bool plain = IsPlainFileName(QStringLiteral("language-") + code + QStringLiteral(".js")) &&
                       !code.contains(QLatin1Char(' ')) && !code.contains(QLatin1Char('\''));
    return QStringLiteral("language-") + (plain ? code : QString()) + QStringLiteral(".js");
}

}  // namespace zk::publishing
