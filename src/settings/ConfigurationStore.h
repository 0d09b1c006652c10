#pragma once
// What the configuration editor stores, without its window: the options record
// [Default], the titles of the five custom product fields, the shopping-cart
// row and the payment settings, and the bulk changes the editor starts.
//
// Every value reaches SQL as a bound parameter; a save is one transaction.
#include <QString>

#include <array>

namespace ConfigStore {

inline constexpr int kTitleCount = 5;

// The cart row of tblShoppingcart as the "Shopping cart" tab edits it.
struct CartSettings {
    bool displayNotice = false;       // Displaynotice
    bool shippingColumn = false;      // DisplayShippingcol
    bool shippingRow = false;         // DisplayShippingrow
    bool displayTaxRow = false;       // Displaytaxrow
    double taxRate = 0;               // Taxrate (percent)
    bool taxByRegion = false;         // Taxbyregion
    QString taxablePrompt;            // TaxablePrompt ("" when blank)
    QString nonTaxablePrompt;         // NonTaxablePrompt ("" when blank)
    double minimumOrder = 0;          // MinimumOrder
};

// Payment kinds of [Default].Paymentprocesstype.
enum PaymentKind { EmailOrder = 0, SecureServer = 1, PaymentProcessor = 2 };

// Everything one save of the configuration editor writes.
struct ConfigurationValues {
    // [Default]
    bool codeCategoryDriven = true;   // code: "categorydriven", else "filename"
    bool nameCategoryDriven = true;   // name: the same
    bool editCode = false;
    bool editName = false;
    bool allowDuplicate = false;
    bool keepJpgOriginal = true;
    bool resizeJpg = true;
    bool keepGifOriginal = true;
    bool resizeGif = true;
    int thumbsPerPage = 0;            // not above 0: no entry chosen, the stored value stays
    QString currencySymbol;           // "" stores "US$"
    int fullPageLink = -1;            // 0, 1 or 2; anything else: the stored rule stays
    int defaultUnitId = 0;            // not above 0: no unit chosen, the stored unit stays
    QString visitTrackingScript;
    QString translationScript;        // stored only when not blank
    bool mailByOutlook = false;       // emailsendby: false for the mail program, true for platform mail
    double optimisedSize = 0;         // OptSize; not above 0 stores 0
    bool optimiseMailedPictures = false;   // AskOpt
    int compression = 50;             // CompSize
    int dimension = 0;                // 0 centimetres, 1 inches
    int volume = 0;                   // 0 CBM, 1 CBF

    // Custom field titles: the boxes' texts and the titles read at the last
    // activation (a title is written only when its text differs from that).
    std::array<QString, kTitleCount> titles;
    std::array<QString, kTitleCount> loadedTitles;

    // Cart and payment.
    CartSettings cart;
    int paymentKind = EmailOrder;
    QString paymentCode;              // code of the processor list's current row ("" when none)
    QString secureUrl;                // stored for SecureServer only
    QString accountId;                // written to the chosen processor for PaymentProcessor only
};

// Reads a number typed where a number is expected: blanks around it are
// allowed, the decimal separator is ".", nothing else may follow. An empty
// text is 0. False for anything else (a comma, a quote, a second value ...).
bool ParseNumber(const QString& text, double* value);

// The title stored for custom field `index` (0..4) when its box holds `text`
// and the title loaded last was `loaded`: an empty box gives "Custom Field N",
// a box of blanks only "Custom Info1" for the first field and the loaded title
// for the others.
QString TitleToStore(int index, const QString& text, const QString& loaded);

// True when any title box differs from the title loaded last (after the
// defaults of TitleToStore).
bool TitlesChanged(const ConfigurationValues& values);

// Writes the whole save in one transaction: the mail and picture options,
// the dimension and volume units (with the volume unit of every offer and
// order and the recomputed volume of their items), the changed custom field
// titles (tblCaption and the English caption text), the options record, the
// cart row (inserted when missing, else every row updated), the chosen
// processor's account and the payment columns (Languagecode "en").
// Either every statement is stored or none; errors reach the caller.
void SaveConfiguration(const ConfigurationValues& values);

// --- Bulk changes -----------------------------------------------------------

// The tables and columns whose letter case the editor changes.
enum class CaseTarget { CategoryName, ProductCode, ProductName };
// StrConv codes: 1 upper, 2 lower, 3 proper case.
enum CaseCode { UpperCase = 1, LowerCase = 2, ProperCase = 3 };

// Converts the letter case of one column in every row of its table. False
// (and nothing changed) when the table has no row. A category change sets
// CategoriesChanged. Errors reach the caller.
bool ChangeColumnCase(CaseTarget target, int caseCode);

// Stores the dimension unit (0 centimetres, 1 inches) in [Default] and
// DimensionUnit; when it differs from `originalUnit`, converts every product's
// dimensions and volumes (RecomputeAllVolumes) and sets `originalUnit`.
// The database errors of the first step reach the caller.
void ApplyDimensionUnit(int unit, int& originalUnit);

}  // namespace ConfigStore
