#pragma once
// The feature and navigation options of the project dialog as plain data:
// every control's value and enabled state, the rules that tie the controls
// together, the defaults of each kind, the restrictions of each kind, and the
// load from and save to the design settings record. The dialog shows this
// struct; it never keeps a second copy in its widgets.
#include <QSet>
#include <QString>
#include <QStringList>

struct PresentationOptions {
    // Options page.
    bool slideShow = false;          // ChkSlide
    int slidePattern = -1;           // CmbSlide position 0..6, -1 none
    bool music = false;              // ChkMusic
    QString musicPath;               // TxtMusic
    bool search = false;             // ChkSearch
    bool fullScreen = false;         // ChkFull
    bool ordering = false;           // chkShoppingby
    int orderingType = -1;           // optShoppingtype: 0 selection basket, 1 link to web page, -1 none
    int languageRow = -1;            // tdbcShoppinglanguage row (0-based), -1 none
    bool detailPage = false;         // chkProductfullpg
    int detailSource = -1;           // optProductfullpg: 0 build in catalog, 1 link to web, -1 none
    bool rightClick = false;         // ChkRightClick
    bool responseSheet = false;      // chkResponsesheet
    bool additionalForms = false;    // chkAdditionalforms (not shown)
    bool visitTracking = false;      // chkVisittrackingservice (not shown)
    bool translation = false;        // chkLanguagetranslationservice (not shown)
    // Navigation page.
    int navigationType = -1;         // optViewnavigationtype: 0 by category, 1 all together, -1 none
    bool navBox[3] = {false, false, false};       // chkViewNavigation(0..2)
    bool specialLinks[4] = {false, false, false, false};  // chkNewitem, chkHotitems, chkSpecialty, chkOffer
    // Products page.
    bool miniCatalog = false;        // OptAllUsrDf(1) chosen (else "Entire Catalog Collection")
    int criterion = -1;              // optAvailableopts index 0..8, -1 none

    // Controls that are disabled, by their names ("ChkSlide", "CmbSlide",
    // "optShoppingtype(0)", "chkViewNavigation(1)", "optAvailableopts(3)",
    // "SSFrame5", "Frame2", "Calendar1", ...).
    QSet<QString> disabled;
    bool isEnabled(const QString& control) const { return !disabled.contains(control); }
    void setEnabled(const QString& control, bool on);

    // The language codes of the language list, in its row order.
    QStringList languageCodes;
    QString languageCode() const;    // code of the selected row, "" when none

    // The state of a freshly opened dialog.
    static PresentationOptions initial(const QStringList& languageCodes);

    // Control changes, each followed by the rules its handler applies (a
    // handler runs only when the value really changes). `kind` is the
    // dialog's kind.
    void setSlideShow(bool on);
    void setMusic(bool on);
    void setOrdering(bool on, int kind);
    void selectOrderingType(int index);
    void setDetailPage(bool on, int kind);
    void selectNavigationType(int index);
    void setNavBox(int index, bool on);
    void selectScope(bool mini, int kind);
    void selectCriterion(int index);
    // Selects the first language row whose code is `code` (case ignored);
    // the first row when none matches.
    void selectLanguage(const QString& code);
};

namespace ProjectOptions {

// Fills the options of a new presentation with the kind's defaults.
void Defaults(PresentationOptions& o, int kind);
// Fills the options from the presentation's design record (or the defaults
// when it has none, or when `newProject`). Null values never fail.
void Load(PresentationOptions& o, int kind, bool newProject, const QString& projectId);
// Clears, disables and forces what the kind cannot use, fixes the single
// criterion of kinds 5 and 6, and switches the tracking box off when the
// configuration holds no tracking script (read from [Default]).
void Restrict(PresentationOptions& o, int kind);
void Restrict(PresentationOptions& o, int kind, bool hasTrackingScript);
// Writes the options into the presentation's design record with one update.
// Returns false (writing nothing) when the record is missing.
bool Save(const PresentationOptions& o, const QString& projectId);

// The slide-show patterns in list order.
QStringList SlidePatterns();

}  // namespace ProjectOptions
