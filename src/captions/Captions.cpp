// The caption catalogue, the caption tables' seeding, the caption loader and
// the output-language settings.
#include "captions/Captions.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/Error.h"
#include "platform/FormBuilder.h"
#include "platform/XArray.h"

#include <QHash>
#include <QSet>

#include <optional>

namespace {

// Unique-key refusal of the database layer: the harmless duplicate of a row
// that is already there.
constexpr int kDuplicateKey = 3022;

// A literal row of the catalogue below. The index is the slot the row takes in both CaptionCatalog
// and DefaultCaptionTexts, so it must be unique and within 0..99. CaptionBindings refers to the
// same numbers in defaultIndex: renumbering a row here but not there would give a caption the
// wrong default.
struct CatalogRow {
    // The numbering has gaps (15 to 17, 27, 29, 66, 71, 72, 83, 93 and 97). Codes that carry their
    // own default in CaptionBindings are not in this table.
    int index;
    const char* code;
    const char* description;
    // Becomes decimal text in the catalogue and in tblCaption.Captionlength; the caption editor
    // parses it back to limit what may be typed.
    int maxLength;
    // Seeds the "en" text and may differ from the description: index 92 is described as "Album",
    // but its English text is "eAlbum".
    const char* englishText;
};

// The fixed catalogue: index, code, description, maximum length, English default.
const CatalogRow kCatalogRows[] = {
    {0, "itmcd", "Code", 10, "Code"},
    {1, "itmnm", "Name", 50, "Name"},
    {2, "pr", "Price", 50, "Price"},
    {3, "dm", "Dimension", 60, "Dimension"},
    {4, "addinfo1", "Custom Field 1", 100, "Custom Field 1"},
    {5, "addinfo2", "Custom Field 2", 100, "Custom Field 2"},
    {6, "addinfo3", "Custom Field 3", 100, "Custom Field 3"},
    {7, "addinfo4", "Custom Field 4", 100, "Custom Field 4"},
    {8, "addinfo5", "Custom Field 5", 100, "Custom Field 5"},
    {9, "lv", "Large / Full View", 100, "Large View"},
    {10, "zv", "Zoom View", 100, "Zoom View"},
    {11, "mv", "Magnifying Mapping View", 100, "Magnifying Map View"},
    {12, "addimg", "Additional Graphics / Closeouts", 100, "Closeouts"},
    {13, "moqp", "Minimum Order Prompt", 150, "Your order is below our minimum order, please order more before checking out."},
    {14, "taxp", "Tax Prompt", 150, "For tax purposes, please select if you are an tax resident before continuing"},
    {18, "qu", "Quantity", 50, "Quantity"},
    {19, "cmts", "Comments", 150, "Comments"},
    {20, "amt", "Amount", 50, "Amount"},
    {21, "ldt", "Lead Time", 100, "Lead Time"},
    {22, "mo", "Minimum Order Quantity", 100, "M.O.Q"},
    {23, "vo", "Volume", 50, "Volume"},
    {24, "cbm", "CBM", 50, "CBM"},
    {25, "cbf", "CBF", 50, "CBF"},
    {26, "anxs", "Annexures", 100, "Multimedia Display"},
    {28, "rt", "Rate", 50, "Rate"},
    {30, "cust", "Customer", 100, "Customer"},
    {31, "crdt", "Country of Final Destination", 100, "Country of Final Destination"},
    {32, "cur", "Currency", 100, "Currency"},
    {33, "pld", "Port of Loading", 100, "Port of Loading"},
    {34, "dlypay", "Terms of Delivery & Payment", 100, "Terms of Delivery & Payment"},
    {35, "pldy", "Place of Delivery", 100, "Place of Delivery"},
    {36, "estdy", "Estimated Delivery", 100, "Estimated Delivery Schedule"},
    {37, "custnm", "Customer Name", 100, "Customer Name"},
    {38, "addr", "Address", 150, "Address"},
    {39, "ct", "City", 100, "City"},
    {40, "zp", "Zip", 50, "Zip"},
    {41, "st", "State", 100, "State"},
    {42, "ph", "Phone", 50, "Phone"},
    {43, "fx", "Fax", 20, "Fax"},
    {44, "emaddr", "Email", 50, "Email"},
    {45, "conper", "Contact Person", 100, "Contact Person"},
    {46, "sno", "S.No", 50, "S. No"},
    {47, "cfmsg", "Shopping Cart Full Message", 150, "I'm Sorry, your cart is full, please proceed to checkout."},
    {48, "addtocartmsg", "Message before Adding to Cart", 150, "Added to your shopping cart."},
    {49, "rmcartmsg", "Remove from Shopping Cart - Message", 100, "Click 'Ok' to remove this product from your shopping cart."},
    {50, "rmcart", "Remove from Cart", 100, "Remove From Cart"},
    {51, "sh", "Shipping", 50, "Shipping"},
    {52, "shsutotal", "Shipping Subtotal", 50, "Shipping Subtotal"},
    {53, "rmbutton", "Remove Link Text", 50, "Remove"},
    {54, "sbcart", "Cart Subtotal", 50, "Subtotal"},
    {55, "tx", "Tax", 50, "Tax"},
    {56, "tlcart", "Total of Cart", 50, "Total"},
    {57, "invalidqumsg", "Invalid Quantity - Message", 50, "Invalid Quantity."},
    {58, "newqu", "New Quantity", 50, "Please enter new quantity:"},
    {59, "img", "Graphics", 50, "Graphics"},
    {60, "nm", "Name", 100, "Name"},
    {61, "pdischg", "Port of Discharge", 100, "Port of Discharge"},
    {62, "nxt", "Next", 25, "Next"},
    {63, "prev", "Back", 25, "Back"},
    {64, "nts", "Notes", 50, "Notes"},
    {65, "coll", "Category", 50, "Catalog"},
    {67, "bnts", "Brief Notes", 50, "Brief Notes"},
    {68, "ecoll", "Entire Catalog", 50, "Products"},
    {69, "wt", "Measurement", 50, "Weight"},
    {70, "shrt", "Shipping Rate", 50, "Shipping Rate"},
    {73, "len", "Length", 50, "Length"},
    {74, "ht", "Height", 50, "Height"},
    {75, "wi", "Width", 50, "Width"},
    {76, "utnm", "Unit Name", 75, "UOM"},
    {77, "sldshow", "Slide Show", 50, "Slide Show"},
    {78, "srch", "Search", 50, "Search"},
    {79, "revcrt", "Review Cart", 50, "Review Cart"},
    {80, "chkout", "Check Out", 50, "Check Out"},
    {81, "allimgs", "Entire Catalog", 50, "Entire Catalog"},
    {82, "offr", "Offer", 50, "Offer"},
    {84, "enqs", "Enquiry Form", 50, "Enquiry Sheet"},
    {85, "icat", "iCatalog", 50, "iCatalog"},
    {86, "yfb", "Feed Back", 50, "Your Feed Back"},
    {87, "oc", "Order Confirmation", 50, "Order Confirmation"},
    {88, "rmks", "Remarks", 50, "Remarks"},
    {89, "cfaq", "Company FAQ", 50, "Company FAQ"},
    {90, "ctac", "Company Terms And Conditions", 50, "Company Terms And Conditions"},
    {91, "date", "Date", 50, "Date"},
    {92, "album", "Album", 50, "eAlbum"},
    {94, "buynow", "Buy Now", 50, "Buy Now"},
    {95, "rscn", "Response sheet - Customer Name", 50, "Name"},
    {96, "rs", "Response Sheet", 50, "Response Sheet"},
    {98, "mt", "Customer Response Field -1", 50, "Material"},
    {99, "pk", "Customer Response Field -1", 50, "Packing"},
};

const QString kEnglish = QStringLiteral("en");

// White space alone counts as blank. The loader relies on this: a stored " " passes its first
// isEmpty test and is assigned, yet the English pass can still replace it.
bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// The code -> position lookup of the loader (exact, case-sensitive).
const QHash<QString, int>& BindingIndex()
{
    // Built on the first call and kept. It stores positions in the binding table; they stay valid
    // because that table is constant and is also built once.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto& b = CaptionBindings();
        // A code listed twice would keep the later position here, and the earlier binding would
        // get no text from the database, so codes must be unique.
        for (int i = 0; i < b.size(); ++i)
            h.insert(QString::fromLatin1(b[i].code), i);
        return h;
    }();
    return index;
}

// The built-in fallback of one binding.
QString BuiltInDefault(const CaptionBinding& b)
{
    // Must come first: a binding with its own default has defaultIndex -1 and nothing to look up
    // in the list.
    if (b.ownDefault)
        return QString::fromUtf8(b.ownDefault);
    // LoadCaptions can run before InitCaptionCatalog has filled the list. The size is then 0
    // instead of 100, and the list is filled here on demand.
    if (DefaultCaptionTexts.size() != kCaptionCatalogSize)
        SetDefaultCaptionTexts();
    if (b.defaultIndex >= 0 && b.defaultIndex < DefaultCaptionTexts.size())
        return DefaultCaptionTexts.at(b.defaultIndex);
    return QString();
}

// Runs one insert of the seeding. A duplicate is skipped silently; any other
// failure skips the row as well and is kept (the first one) to be reported once
// the seeding has done what it can.
void OfferRow(const QString& sql, const zk::Params& params, std::optional<zk::AppError>& firstFailure)
{
    // The try block encloses a single insert, so a refused row ends this call and the caller's
    // loop goes on with the next row.
    try {
        DbConnection.execute(sql, params);
    } catch (const zk::AppError& e) {
        if (e.number() != kDuplicateKey && !firstFailure)
            firstFailure = e;
    }
}

// The codes that already have a row, read in one query (so that a full
// database is not offered every row again). Codes are compared as stored: the
// database's unique keys remain the judge of what is a duplicate.
QSet<QString> ExistingCodes(const QString& sql, const zk::Params& params,
                            std::optional<zk::AppError>& firstFailure)
{
    // Stays empty when the query fails. The caller then offers every row, and those the unique
    // keys refuse are skipped by OfferRow as duplicates, so the seeding does not depend on this
    // shortcut.
    QSet<QString> codes;
    try {
        const zk::Recordset rs = DbConnection.query(sql, params);
        for (const QVariantList& row : rs.rows())
            if (!row.isEmpty() && !row.first().isNull())
                codes.insert(row.first().toString());
    } catch (const zk::AppError& e) {
        if (!firstFailure)
            firstFailure = e;
    }
    return codes;
}

}  // namespace

// Ties each code to the shared variable it fills and to the source of its default. The loader,
// ClearCaptions and the code index all run over this table, so a new caption needs a variable in
// the header and a row here; one with a catalogue default needs a row in kCatalogRows too.
const QVector<CaptionBinding>& CaptionBindings()
{
    // Each row has one default source: "nts" with 64 takes slot 64, "Notes", while "vdr" with -1
    // carries "Vendor" itself. The pointers lead to inline variables of the header, which exist
    // once in the program.
    static const QVector<CaptionBinding> bindings = {
        {"itmcd", &CaptionItemCode, 0, nullptr},
        {"itmnm", &CaptionItemName, 1, nullptr},
        {"pr", &CaptionPrice, 2, nullptr},
        {"dm", &CaptionDimension, 3, nullptr},
        {"nts", &CaptionNotes, 64, nullptr},
        {"addinfo1", &CaptionCustomField1, 4, nullptr},
        {"addinfo2", &CaptionCustomField2, 5, nullptr},
        {"addinfo3", &CaptionCustomField3, 6, nullptr},
        {"addinfo4", &CaptionCustomField4, 7, nullptr},
        {"addinfo5", &CaptionCustomField5, 8, nullptr},
        {"lv", &CaptionLargeView, 9, nullptr},
        {"zv", &CaptionZoomView, 10, nullptr},
        {"mv", &CaptionMapView, 11, nullptr},
        {"addimg", &CaptionCloseouts, 12, nullptr},
        {"sa", &CaptionSeeAlso, -1, "See Also"},
        {"ni", &CaptionNewItems, -1, "New Items"},
        {"hi", &CaptionHotItems, -1, "Hot Items"},
        {"so", &CaptionSpecialOffers, -1, "Special Offers"},
        {"sp", &CaptionSpeciality, -1, "Speciality"},
        {"qu", &CaptionQuantity, 18, nullptr},
        {"cmts", &CaptionComments, 19, nullptr},
        {"amt", &CaptionAmount, 20, nullptr},
        {"ldt", &CaptionLeadTime, 21, nullptr},
        {"mo", &CaptionMinOrderQuantity, 22, nullptr},
        {"vo", &CaptionVolume, 23, nullptr},
        {"cbm", &CaptionCbm, 24, nullptr},
        {"cbf", &CaptionCbf, 25, nullptr},
        {"anxs", &CaptionAnnexures, 26, nullptr},
        {"ef", &CaptionExternalFiles, -1, "External Files"},
        {"nxt", &CaptionNext, 62, nullptr},
        {"prev", &CaptionBack, 63, nullptr},
        {"rt", &CaptionRate, 28, nullptr},
        {"vdr", &CaptionVendor, -1, "Vendor"},
        {"cust", &CaptionCustomer, 30, nullptr},
        {"crdt", &CaptionFinalDestination, 31, nullptr},
        {"cur", &CaptionCurrency, 32, nullptr},
        {"pld", &CaptionPortOfLoading, 33, nullptr},
        {"pdischg", &CaptionPortOfDischarge, 61, nullptr},
        {"dlypay", &CaptionDeliveryTerms, 34, nullptr},
        {"pldy", &CaptionPlaceOfDelivery, 35, nullptr},
        {"estdy", &CaptionEstimatedDelivery, 36, nullptr},
        {"custnm", &CaptionCustomerName, 37, nullptr},
        {"addr", &CaptionAddress, 38, nullptr},
        {"emaddr", &CaptionEmail, 44, nullptr},
        {"conper", &CaptionContactPerson, 45, nullptr},
        {"sno", &CaptionSerialNo, 46, nullptr},
        {"img", &CaptionGraphics, 59, nullptr},
        {"cfmsg", &CaptionCartFullMessage, 47, nullptr},
        {"addtocartmsg", &CaptionAddedToCartMessage, 48, nullptr},
        {"sh", &CaptionShipping, 51, nullptr},
        {"shsutotal", &CaptionShippingSubtotal, 52, nullptr},
        {"rmcartmsg", &CaptionRemoveFromCartMessage, 49, nullptr},
        {"rmcart", &CaptionRemoveFromCart, 50, nullptr},
        {"rmbutton", &CaptionRemoveLink, 53, nullptr},
        {"sbcart", &CaptionCartSubtotal, 54, nullptr},
        {"tx", &CaptionTax, 55, nullptr},
        {"tlcart", &CaptionCartTotal, 56, nullptr},
        {"invalidqumsg", &CaptionInvalidQuantityMessage, 57, nullptr},
        {"newqu", &CaptionNewQuantity, 58, nullptr},
        {"nm", &CaptionName, 60, nullptr},
        {"ct", &CaptionCity, 39, nullptr},
        {"st", &CaptionState, 41, nullptr},
        {"zp", &CaptionZip, 40, nullptr},
        {"ph", &CaptionPhone, 42, nullptr},
        {"fx", &CaptionFax, 43, nullptr},
        {"coll", &CaptionCategory, 65, nullptr},
        {"spcoll", &CaptionSpecialCollection, -1, "Special Collection"},
        {"bnts", &CaptionBriefNotes, 67, nullptr},
        {"ecoll", &CaptionEntireCatalog, 68, nullptr},
        {"wt", &CaptionWeight, 69, nullptr},
        {"shrt", &CaptionShippingRate, 70, nullptr},
        {"opr", &CaptionOpr, -1, "Original Price"},
        {"dpr", &CaptionDpr, -1, "Discount Price"},
        {"len", &CaptionLength, 73, nullptr},
        {"ht", &CaptionHeight, 74, nullptr},
        {"wi", &CaptionWidth, 75, nullptr},
        {"utnm", &CaptionUnitName, 76, nullptr},
        {"sldshow", &CaptionSlideShow, 77, nullptr},
        {"srch", &CaptionSearch, 78, nullptr},
        {"revcrt", &CaptionReviewCart, 79, nullptr},
        {"chkout", &CaptionCheckOut, 80, nullptr},
        {"allimgs", &CaptionAllImages, 81, nullptr},
        {"offr", &CaptionOffer, 82, nullptr},
        {"odr", &CaptionOrder, -1, "Order"},
        {"enqs", &CaptionEnquiryForm, 84, nullptr},
        {"icat", &CaptionICatalog, 85, nullptr},
        {"yfb", &CaptionFeedBack, 86, nullptr},
        {"oc", &CaptionOrderConfirmation, 87, nullptr},
        {"rmks", &CaptionRemarks, 88, nullptr},
        {"cfaq", &CaptionCompanyFaq, 89, nullptr},
        {"ctac", &CaptionTermsAndConditions, 90, nullptr},
        {"date", &CaptionDate, 91, nullptr},
        {"album", &CaptionAlbum, 92, nullptr},
        {"ds", &CaptionDs, -1, "Discount Store"},
        {"buynow", &CaptionBuyNow, 94, nullptr},
        {"rscn", &CaptionResponseCustomerName, 95, nullptr},
        {"rs", &CaptionResponseSheet, 96, nullptr},
        {"ci", &CaptionCatalogIndex, -1, "Catalog Index"},
        {"mt", &CaptionMaterial, 98, nullptr},
        {"pk", &CaptionPacking, 99, nullptr},
        {"moqp", &CaptionMinOrderPrompt, 13, nullptr},
        {"taxp", &CaptionTaxPrompt, 14, nullptr},
    };
    return bindings;
}

QString OwnCaptionDefault(const QString& code)
{
    const auto it = BindingIndex().constFind(code);
    if (it == BindingIndex().constEnd())
        return QString();
    const CaptionBinding& b = CaptionBindings().at(*it);
    return b.ownDefault ? QString::fromUtf8(b.ownDefault) : QString();
}

void SetDefaultCaptionTexts()
{
    QStringList texts;
    // The list must have all its slots before the next loop writes by index, because operator[]
    // does not grow it. Slots without a catalogue row, such as 15, keep the empty text, which the
    // seeding takes as nothing to insert.
    for (int i = 0; i < kCaptionCatalogSize; ++i)
        texts.append(QString());
    for (const CatalogRow& row : kCatalogRows)
        texts[row.index] = QString::fromUtf8(row.englishText);
    DefaultCaptionTexts = texts;
}

// The steps build on each other: tblCaption gets its codes, tblLanguage its "en" row,
// tblLanguageCaption its English texts, and the closing EnsureLanguageSettings checks the options
// against tblLanguage and loads captions from those texts. Failures of single rows are gathered on
// the way; whatever path is taken, at most one error is reported.
void InitCaptionCatalog()
{
    std::optional<zk::AppError> firstFailure;
    try {
        // The catalogue, rebuilt from scratch.
        CaptionCatalog = {};
        // Slots without a row keep the empty entry from the reset above, and their empty code
        // marks them as unused for the loops below.
        for (const CatalogRow& row : kCatalogRows)
            CaptionCatalog[row.index] = {QString::fromUtf8(row.description), QString::fromLatin1(row.code),
                                         QString::number(row.maxLength)};

        // Every code the table lacks is offered; rows that exist are never changed.
        const QSet<QString> knownCodes =
            ExistingCodes(QStringLiteral("select Captioncode from tblCaption"), {}, firstFailure);
        for (int i = 0; i < kCaptionCatalogSize; ++i) {
            const CaptionCatalogEntry& entry = CaptionCatalog[i];
            if (entry.code.isEmpty() || knownCodes.contains(entry.code))
                continue;
            // Captiontext in this table is the description, not the English caption; that one goes
            // to tblLanguageCaption further down.
            OfferRow(QStringLiteral("insert into tblCaption(Captiontext,Captioncode,Captionlength) values(?,?,?)"),
                     {entry.description, entry.code, entry.maxLength}, firstFailure);
        }

        // The language "en".
        try {
            // Has its own handler so that a failed look-up still lets the English texts be seeded.
            const zk::Recordset rs =
                DbConnection.query(QStringLiteral("select langid from tblLanguage where langcode=?"), {kEnglish});
            if (rs.isEmpty())
                OfferRow(QStringLiteral("insert into tblLanguage(Langname,Langcode) values (?,?)"),
                         {QStringLiteral("english"), kEnglish}, firstFailure);
        } catch (const zk::AppError& e) {
            if (!firstFailure)
                firstFailure = e;
        }

        SetDefaultCaptionTexts();

        // The English text of every code that has none yet; texts the user
        // changed stay as they are.
        const QSet<QString> englishCodes = ExistingCodes(
            QStringLiteral("select Captioncode from tblLanguageCaption where Langcode=?"), {kEnglish}, firstFailure);
        for (int i = 0; i < kCaptionCatalogSize; ++i) {
            const QString& text = DefaultCaptionTexts.at(i);
            const QString& code = CaptionCatalog[i].code;
            if (text.isEmpty() || code.isEmpty() || englishCodes.contains(code))
                continue;
            OfferRow(QStringLiteral("insert into tblLanguagecaption(Captiontext,Langcode,Captioncode) values(?,?,?)"),
                     {text, kEnglish, code}, firstFailure);
        }

        // Runs last and without a handler of its own: a database error in it ends up in the
        // handlers below.
        EnsureLanguageSettings();
    } catch (const zk::AppError& e) {
        if (e.number() != kDuplicateKey)
            ReportError(QString(), false);
        return;
    } catch (...) {
        ReportError(QString(), false);
        return;
    }
    // A row that could not be written was skipped above; say so once.
    if (firstFailure)
        ReportError(*firstFailure, QString(), false);
}

void ClearCaptions()
{
    // The variables are reached through the bindings, so one without a row in CaptionBindings
    // would keep its text.
    for (const CaptionBinding& b : CaptionBindings())
        b.value->clear();
}

// Fills the variables in three passes of falling priority: the requested language, English, own
// defaults. The later passes touch only values that are still blank, so the order of the passes is
// the order of preference. For example, when "de" has no text for "pr", the English pass supplies
// the seeded "Price".
void LoadCaptions(const QString& languageCode)
{
    const auto& bindings = CaptionBindings();
    const auto& index = BindingIndex();
    // One statement serves both passes; just the bound language differs. For "en" itself the
    // second pass reads the same rows again and fills in defaults for the empty ones.
    const QString sql =
        QStringLiteral("select Captioncode,Captiontext from tblLanguageCaption where Langcode=? order by Captioncode");

    // Read before the clearing: if this query throws, the captions loaded earlier remain. The
    // English query comes after the clearing, so a failure there leaves just the texts of the
    // first pass.
    const zk::Recordset language = DbConnection.query(sql, {languageCode});
    // Without this, a caption the new language lacks would keep the text of the previous language
    // and look filled to the English pass.
    ClearCaptions();

    // Language pass: every usable text of the requested language.
    for (const QVariantList& row : language.rows()) {
        if (row.size() < 2 || row.at(0).isNull())
            continue;
        const auto it = index.constFind(row.at(0).toString());
        if (it == index.constEnd())
            continue;
        const CaptionBinding& b = bindings.at(*it);
        const QString text = row.at(1).isNull() ? QString() : row.at(1).toString();
        // An empty text leaves the value blank for the English pass. The code "addimg" is the
        // exception: its empty text becomes the built-in "Closeouts" at once, so a different
        // stored English text is not used for it.
        if (!text.isEmpty())
            *b.value = text;
        else if (qstrcmp(b.code, "addimg") == 0)
            *b.value = BuiltInDefault(b);
    }

    // English pass: a value still blank takes the English text, else the
    // code's built-in default.
    const zk::Recordset english = DbConnection.query(sql, {kEnglish});
    // Visits the codes that have an "en" row; a catalogue code without one gets no built-in
    // default here. This is why InitCaptionCatalog seeds the English rows before it lets the
    // captions be loaded.
    for (const QVariantList& row : english.rows()) {
        if (row.size() < 2 || row.at(0).isNull())
            continue;
        const auto it = index.constFind(row.at(0).toString());
        if (it == index.constEnd())
            continue;
        const CaptionBinding& b = bindings.at(*it);
        if (!IsBlank(*b.value))
            continue;
        // An "en" row whose text is null or empty still leads to the built-in default: an emptied
        // "itmcd" row gives "Code".
        const QString text = row.at(1).isNull() ? QString() : row.at(1).toString();
        *b.value = !text.isEmpty() ? text : BuiltInDefault(b);
    }

    // The codes outside the catalogue have no seeded rows: their own English
    // default stands in when neither language gave them a text.
    for (const CaptionBinding& b : bindings)
        if (b.ownDefault && IsBlank(*b.value))
            *b.value = QString::fromUtf8(b.ownDefault);
}

// Repairs the options record field by field: a missing record is created whole, otherwise just the
// unusable fields are replaced. Captions are loaded on every path that returns normally.
void EnsureLanguageSettings()
{
    // The brackets are needed because DEFAULT is a reserved word in SQL.
    const zk::Recordset options = DbConnection.query(
        QStringLiteral("select Languagecode,Paymentprocesscode,Languagetranslationscript from [Default]"));
    if (options.isEmpty()) {
        DbConnection.execute(
            QStringLiteral("insert into [Default](Languagecode,Paymentprocesscode,Languagetranslationscript) "
                           "values(?,?,?)"),
            {kEnglish, QStringLiteral("mailto"), DefaultTranslationScript()});
        LoadCaptions(kEnglish);
        return;
    }

    const QVariant code = options.value(QStringLiteral("Languagecode"));
    const QVariant payment = options.value(QStringLiteral("Paymentprocesscode"));
    const QVariant script = options.value(QStringLiteral("Languagetranslationscript"));

    // A null or empty code counts as unknown without a query. A code that is set must have a row
    // in tblLanguage: if the stored language is no longer listed there, the output falls back to
    // "en".
    bool known = false;
    if (!code.isNull() && !code.toString().isEmpty())
        known = !DbConnection.query(QStringLiteral("select langcode from tblLanguage where langcode=?"),
                                    {code.toString()}).isEmpty();
    if (!known) {
        // The updates in this method have no WHERE clause and apply to the whole table, which the
        // code treats as a single options record.
        DbConnection.execute(QStringLiteral("update [default] set Languagecode=?"), {kEnglish});
        LoadCaptions(kEnglish);
    } else {
        LoadCaptions(code.toString());
    }

    if (payment.isNull() || payment.toString().isEmpty())
        DbConnection.execute(QStringLiteral("update [default] set Paymentprocesscode=?"), {QStringLiteral("mailto")});

    // Stricter than the payment test: a script of nothing but spaces or line breaks is replaced
    // too.
    if (script.isNull() || IsBlank(script.toString()))
        DbConnection.execute(QStringLiteral("update [default] set Languagetranslationscript=?"),
                             {DefaultTranslationScript()});
}

// Puts the script together line by line. The generated statements have no semicolons, so the line
// breaks between them are part of the syntax: joined on one line they would not parse.
QString DefaultTranslationScript()
{
    // The page-translation form of published pages: a GET form to a public
    // web-page translation service.
    static const QString service = QStringLiteral("http://translate.google.com/translate");
    static const QString serviceName = QStringLiteral("Google Translate");
    const QString dq = QStringLiteral("\"");
    // The HTML comment marks keep browsers without script support from showing the statements as
    // text; the closing mark sits behind // so that JavaScript skips it. The page address is not
    // fixed here: location.href is evaluated in the visitor's browser and written into the hidden
    // field u.
    const QStringList lines = {
        QStringLiteral("<script language='JavaScript' type='text/javascript'>"),
        QStringLiteral("<!--"),
        QStringLiteral("document.write ('<FORM action=") + service + QStringLiteral(">') "),
        QStringLiteral("document.write ('<font face=verdana size=2>Translate via ") + serviceName +
            QStringLiteral("</font><br>') "),
        QStringLiteral("document.write (") + dq + QStringLiteral("<INPUT type=hidden size=55 value='") + dq +
            QStringLiteral("+ location.href + ") + dq + QStringLiteral("' name=u>") + dq + QStringLiteral(") "),
        QStringLiteral("document.write ('<SELECT name=langpair>') "),
        QStringLiteral("document.write ('<OPTION value=en|de>English to German</OPTION>') "),
        QStringLiteral("document.write ('<OPTION value=en|es>English to Spanish</OPTION>') "),
        QStringLiteral("document.write ('<OPTION value=en|fr>English to French</OPTION>') "),
        QStringLiteral("document.write ('<OPTION value=en|it>English to Italian</OPTION>') "),
        QStringLiteral("document.write ('<OPTION value=en|pt>English to Portuguese</OPTION>') "),
        QStringLiteral("document.write ('</SELECT>&nbsp;') "),
        QStringLiteral("document.write ('<INPUT type=hidden value=en name=hl><INPUT type=hidden value=UTF-8 name=ie>"
                       "<INPUT type=hidden value=UTF-8 name=oe>') "),
        QStringLiteral("document.write ('<INPUT type=hidden value=/language_tools name=prev>"
                       "<INPUT type=submit value=Go></FORM>')"),
        QStringLiteral("// -->"),
        QStringLiteral("</script>"),
    };
    // Each line gets a CRLF, the last one included, so whatever follows the script starts on a new
    // line.
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void FillLanguageList(QWidget* list, zk::XArray& data)
{
    // Read first, so that a failing query leaves the old contents of data in place.
    const zk::Recordset rs = DbConnection.query(QStringLiteral("select Langname,Langcode from tblLanguage"));
    // An upper row bound below the lower one means no rows: rows 1 to 0, columns 0 to 1. The first
    // appended row then becomes row 1.
    data.ReDim(1, 0, 0, 1);
    for (const QVariantList& row : rs.rows())
        data.AppendRow({row.value(0).toString().trimmed(), row.value(1).toString().trimmed()});
    if (list)
        zk::BindXArray(list, &data);
    data.ReBind();
}
