#pragma once
// The captions of a published presentation: every label a visitor reads, in
// the presentation's language, and the cart's own labels in the cart's
// language. Loaded once at the start of a run (setCaptionValue) and read by
// every page builder afterwards; never read from the database again.
#include <QString>

namespace zk::publishing {

class PublishRun;

struct PageCaptions {
    // Presentation language (codes in brackets).
    QString strItemcodecaption;            // itmcd
    QString strItemnamecaption;            // itmnm
    QString strPricecaption;               // pr
    QString strDimensioncaption;           // dm
    QString strCustomfield1caption;        // addinfo1
    QString strCustomfield2caption;        // addinfo2
    QString strCustomfield3caption;        // addinfo3
    QString strCustomfield4caption;        // addinfo4
    QString strCustomfield5caption;        // addinfo5
    QString strLargeviewcaption;           // lv
    QString strZoomviewcaption;            // zv
    QString strMapviewcaption;             // mv
    QString strCloseoutscaption;           // addimg
    QString strSeealsocaption;             // sa
    QString strNewitemscaption;            // ni
    QString strHotitemscaption;            // hi
    QString strSpecialofferscaption;       // so
    QString strSpecialitycaption;          // sp
    QString strQuantitycaption;            // qu
    QString strCommentscaption;            // cmts
    QString strAmountcaption;              // amt
    QString strMinorderquantitycaption;    // mo
    QString strVolumecaption;              // vo
    QString strCbmcaption;                 // cbm
    QString strCbfcaption;                 // cbf
    QString strAnnexurescaption;           // anxs
    QString strExternalfilescaption;       // ef
    QString strNextcaption;                // nxt
    QString strBackcaption;                // prev
    QString strRatecaption;                // rt
    QString strCustomercaption;            // cust (offer) / vdr (order)
    QString strFinaldestinationcaption;    // crdt
    QString strCurrencycaption;            // cur
    QString strPortofloadingcaption;       // pld
    QString strPortofdischargecaption;     // pdischg
    QString strDeliverytermscaption;       // dlypay
    QString strPlaceofdeliverycaption;     // pldy
    QString strEstimateddeliverycaption;   // estdy
    QString strCustomernamecaption;        // custnm
    QString strAddresscaption;             // addr
    QString strEmailcaption;               // emaddr
    QString strContactpersoncaption;       // conper
    QString strSerialnocaption;            // sno
    QString strGraphicscaption;            // img
    QString strNamecaption;                // nm
    QString strCitycaption;                // ct
    QString strStatecaption;               // st
    QString strZipcaption;                 // zp
    QString strPhonecaption;               // ph
    QString strFaxcaption;                 // fx
    QString strCategorycaption;            // coll
    QString strSpecialcollectioncaption;   // spcoll
    QString strEntirecatalogcaption;       // ecoll
    QString strWeightcaption;              // wt
    QString strSlideshowcaption;           // sldshow
    QString strSearchcaption;              // srch
    QString strReviewcartcaption;          // revcrt
    QString strAllimagescaption;           // allimgs
    QString strOrdercaption;               // offr (offer) / odr (order)
    QString strEnquiryformcaption;         // enqs
    QString strIcatalogcaption;            // icat
    QString strFeedbackcaption;            // yfb
    QString strOrderconfirmationcaption;   // oc
    QString strRemarkscaption;             // rmks
    QString strCompanyfaqcaption;          // cfaq
    QString strTermsandconditionscaption;  // ctac
    QString strDatecaption;                // date
    QString strAlbumcaption;               // album
    QString strDscaption;                  // ds
    QString strBuynowcaption;              // buynow
    QString StrPacking;                    // pk
    QString strMaterial;                   // mt
    QString strMinorderpromptcaption;      // moqp
    QString strTaxpromptcaption;           // taxp

    // Cart language.
    QString strCartitemcodecaption;              // itmcd
    QString strCartitemnamecaption;              // itmnm
    QString strCartpricecaption;                 // pr
    QString strCartquantitycaption;              // qu
    QString strCartfullmessagecaption;           // cfmsg
    QString strAddedtocartmessagecaption;        // addtocartmsg
    QString strCartshippingcaption;              // sh
    QString strShippingsubtotalcaption;          // shsutotal
    QString strRemovefromcartmessagecaption;     // rmcartmsg
    QString strRemovefromcartcaption;            // rmcart
    QString strRemovelinkcaption;                // rmbutton
    QString strCartsubtotalcaption;              // sbcart
    QString strCarttaxcaption;                   // tx
    QString strCarttotalcaption;                 // tlcart
    QString strInvalidquantitymessagecaption;    // invalidqumsg
    QString strNewquantitycaption;               // newqu
};

// Payment settings of the run (LoadPaymentProcessor).
struct PaymentSettings {
    QString strPaymentprocesscode;   // "mailto", "CGI", or a gateway code as stored
    QString strPaymenturl;           // script or gateway form address
    QString strPaymentaccountid;     // gateway account
};

// Loads the presentation-language captions (and, with the cart on, the cart
// language and its captions) into the run. The settings row must be loaded.
void setCaptionValue(PublishRun& run);
// Loads the sixteen cart captions of `code` (fallbacks: the program's captions).
void setCartcaptionvalue(PublishRun& run, const QString& code);
// Writes product_page/shoppingcart/language-<code>.js.
void shoppingcartLanguage(PublishRun& run);
// "language-<code>.js"; a code that is not a plain file-name part (a folder
// separator, a quote, a blank) counts as the empty code. Every page that loads
// the cart's language script names it through this.
QString CartLanguageScriptName(const QString& code);

}  // namespace zk::publishing
