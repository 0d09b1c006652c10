/*
 * Holds the rules that keep the dialog's values and its disabled controls in step, and carries
 * them to and from one CustomCD row. The setters apply a change together with its consequences,
 * and Defaults, Load and Restrict are built on them, with direct field writes where a setter would
 * choose something else. Load switches features on but does not clear the ones a record leaves
 * off, so it expects a struct fresh from initial(). Restrict belongs after Load or Defaults,
 * because it takes back values they may have set. Save only reads the struct and updates an
 * existing row.
 */
#include "presentations/ProjectOptions.h"

#include "core/SharedState.h"
#include "platform/Database.h"
#include "presentations/Projects.h"

namespace {

// Most yes/no columns are written as -1 and 0. SlideShow and fullScreen are written as 1 and 0,
// which isTrue reads equally well.
constexpr int kYes = -1;
constexpr int kNo = 0;

// Gives the key of one element of a control array as the disabled set spells it:
// "optAvailableopts" with 1 becomes "optAvailableopts(1)".
QString indexed(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Null counts as false and any non-zero number as true, so -1 and 1 both read as yes. Text that is
// no number converts to 0 and reads as false.
bool isTrue(const zk::Recordset& rs, const char* column)
{
    const QVariant v = rs.value(QString::fromLatin1(column));
    return !v.isNull() && v.toDouble() != 0;
}

}  // namespace

void PresentationOptions::setEnabled(const QString& control, bool on)
{
    if (on)
        disabled.remove(control);
    else
        disabled.insert(control);
}

QString PresentationOptions::languageCode() const
{
    // The bounds test covers both the -1 of "no row" and an empty code list.
    return languageRow >= 0 && languageRow < languageCodes.size() ? languageCodes.at(languageRow) : QString();
}

PresentationOptions PresentationOptions::initial(const QStringList& codes)
{
    PresentationOptions o;
    o.languageCodes = codes;
    // Row 0 is preselected only when there is a row to select; -1 keeps languageCode() at "".
    o.languageRow = codes.isEmpty() ? -1 : 0;
    // Controls that stand for an unchecked box or an unchosen option start
    // disabled, as their handlers would leave them.
    for (const char* name : {"CmbSlide", "CmdMusic", "SSFrame5", "optProductfullpg(0)", "optProductfullpg(1)",
                             "FraNavigationLinks", "Frame2", "Calendar1"})
        o.disabled.insert(QString::fromLatin1(name));
    return o;
}

void PresentationOptions::setSlideShow(bool on)
{
    // The early return stands for a change event that never fires: setting the same value again
    // must not choose a pattern or touch the combo box.
    if (slideShow == on)
        return;
    slideShow = on;
    setEnabled(QStringLiteral("CmbSlide"), on);
    if (on) {
        // A pattern set beforehand survives, which is why Load assigns slidePattern before it
        // calls this. Switching off forgets the pattern, so the next switch-on starts at 3 again.
        if (slidePattern < 0)
            slidePattern = 3;   // "Feature packed customizable (All in one)"
    } else {
        slidePattern = -1;
    }
}

void PresentationOptions::setMusic(bool on)
{
    if (music == on)
        return;
    music = on;
    setEnabled(QStringLiteral("CmdMusic"), on);
}

void PresentationOptions::setOrdering(bool on, int kind)
{
    if (ordering == on)
        return;
    ordering = on;
    // A type chosen earlier is kept when ordering goes off and on again. Without one, eCampaign
    // gets the web link (1) and the other kinds the basket (0).
    if (on && orderingType < 0)
        selectOrderingType(kind == ProjectKind::ECampaign ? 1 : 0);
    setEnabled(QStringLiteral("SSFrame5"), on);
}

void PresentationOptions::selectOrderingType(int index)
{
    if (orderingType == index)
        return;
    orderingType = index;
    if (index == 0) {
        setEnabled(QStringLiteral("tdbcShoppinglanguage"), true);
        // Choosing the basket puts the language back to the first row, so a caller that wants a
        // certain language must select it after this call. Type 1 only disables the list and
        // leaves the row as it is.
        languageRow = languageCodes.isEmpty() ? -1 : 0;
    } else if (index == 1) {
        setEnabled(QStringLiteral("tdbcShoppinglanguage"), false);
    }
}

void PresentationOptions::setDetailPage(bool on, int kind)
{
    if (detailPage == on)
        return;
    detailPage = on;
    // Both source options follow the box first, and the kind tests below then disable the one the
    // kind cannot use. In the reverse order these two lines would enable it again.
    setEnabled(QStringLiteral("optProductfullpg(0)"), on);
    setEnabled(QStringLiteral("optProductfullpg(1)"), on);
    if (on && detailSource < 0)
        detailSource = 0;
    if (kind == ProjectKind::EAlbum || kind == ProjectKind::DiscountStore || kind == ProjectKind::Supplement)
        setEnabled(QStringLiteral("optProductfullpg(1)"), false);
    if (kind == ProjectKind::ECampaign)
        setEnabled(QStringLiteral("optProductfullpg(0)"), false);
}

void PresentationOptions::selectNavigationType(int index)
{
    if (navigationType == index)
        return;
    navigationType = index;
    if (index == 0) {
        setEnabled(QStringLiteral("FraNavigationLinks"), true);
        // Navigation by category needs a menu, so box 0 is checked when neither menu box is. Box 2
        // does not count as a menu here.
        if (!navBox[0] && !navBox[1])
            setNavBox(0, true);
    } else if (index == 1) {
        setEnabled(QStringLiteral("FraNavigationLinks"), false);
    }
}

void PresentationOptions::setNavBox(int index, bool on)
{
    if (index < 0 || index > 2 || navBox[index] == on)
        return;
    navBox[index] = on;
    // One of the two menu boxes must stay checked: the only checked one
    // cannot be unchecked.
    if (navBox[0] != navBox[1]) {
        // With box 1 alone checked, only is 1: chkViewNavigation(1) is disabled and
        // chkViewNavigation(0) enabled. The rule lives in the enabled state; this method itself
        // does not refuse to clear the last box, and Load relies on that when it passes through a
        // state with both boxes clear.
        const int only = navBox[0] ? 0 : 1;
        setEnabled(indexed("chkViewNavigation", only), false);
        setEnabled(indexed("chkViewNavigation", 1 - only), true);
    } else if (navBox[0] && navBox[1]) {
        setEnabled(indexed("chkViewNavigation", 0), true);
        setEnabled(indexed("chkViewNavigation", 1), true);
    }
}

void PresentationOptions::selectScope(bool mini, int kind)
{
    miniCatalog = mini;
    if (!mini) {
        // The entire catalog has no criterion, so the choice is dropped and the calendar and
        // criteria frames are closed.
        criterion = -1;
        setEnabled(QStringLiteral("Calendar1"), false);
        setEnabled(QStringLiteral("Frame2"), false);
        return;
    }
    setEnabled(QStringLiteral("Frame2"), true);
    // These kinds keep the single criterion that Restrict has already fixed.
    if (kind == ProjectKind::DiscountStore || kind == ProjectKind::Supplement)
        return;
    // The selection basket (1) is preferred; category wise (2) takes its place when the basket
    // option is disabled.
    selectCriterion(isEnabled(indexed("optAvailableopts", 1)) ? 1 : 2);
}

void PresentationOptions::selectCriterion(int index)
{
    criterion = index;
    // Only criterion 0 works with a date, so the calendar is open for that one alone.
    setEnabled(QStringLiteral("Calendar1"), index == 0);
}

void PresentationOptions::selectLanguage(const QString& code)
{
    for (int i = 0; i < languageCodes.size(); ++i) {
        if (languageCodes.at(i).compare(code, Qt::CaseInsensitive) == 0) {
            languageRow = i;
            return;
        }
    }
    // Reached when no code matches. An empty list gives -1, never a row that does not exist.
    languageRow = languageCodes.isEmpty() ? -1 : 0;
}

namespace ProjectOptions {

QStringList SlidePatterns()
{
    // The position in this list is the number kept in slidePattern and stored in SlideOpt, so
    // reordering the entries would change the meaning of saved records.
    return {QStringLiteral("Automatic"), QStringLiteral("Convayer Belt"), QStringLiteral("Manual"),
            QStringLiteral("Feature packed customizable (All in one)"), QStringLiteral("Flex"), QStringLiteral("Flip"),
            QStringLiteral("Carousel")};
}

void Defaults(PresentationOptions& o, int kind)
{
    auto slideAndSearch = [&o] {
        o.setSlideShow(true);
        o.slidePattern = 0;   // "Automatic" replaces the pattern the box chose
        o.search = true;
    };
    // Selecting type 0 already checks box 0 when no menu box is set. Checking both boxes leaves
    // both enabled, since either one may then be cleared.
    auto segregated = [&o] {
        o.selectNavigationType(0);
        o.setNavBox(0, true);
        o.setNavBox(1, true);
    };
    // The order matters: setOrdering may pick a type by itself, selectOrderingType(0) settles on
    // the basket and resets the language row, and only then does the choice of "en" last.
    auto basket = [&o, kind] {
        o.setOrdering(true, kind);
        o.selectOrderingType(0);
        o.selectLanguage(QStringLiteral("en"));
    };
    switch (kind) {
    case ProjectKind::EKalto:
        o.selectNavigationType(1);
        basket();
        o.responseSheet = true;
        std::fill(std::begin(o.specialLinks), std::end(o.specialLinks), true);
        break;
    case ProjectKind::EOffer:
        o.selectNavigationType(1);
        // The type and language are prepared while ordering itself stays off, so Save writes both
        // ShopCart and Buynow as no until the box is checked.
        o.selectOrderingType(0);
        o.selectLanguage(QStringLiteral("en"));
        o.responseSheet = true;
        break;
    case ProjectKind::EOrder:
        o.selectNavigationType(1);
        o.responseSheet = true;
        break;
    case ProjectKind::EAlbum:
    case ProjectKind::DiscountStore:
    case ProjectKind::Supplement:
        slideAndSearch();
        segregated();
        break;
    case ProjectKind::ECampaign:
        o.selectNavigationType(1);
        break;
    // Every kind not named above gets the widest set of features.
    default:
        slideAndSearch();
        segregated();
        basket();
        o.responseSheet = true;
        o.additionalForms = true;
        std::fill(std::begin(o.specialLinks), std::end(o.specialLinks), true);
        break;
    }
}

void Load(PresentationOptions& o, int kind, bool newProject, const QString& projectId)
{
    if (newProject) {
        // A new presentation builds its product detail pages in the catalog.
        o.setDetailPage(true, kind);
        o.detailSource = 0;
        Defaults(o, kind);
        return;
    }
    const zk::Recordset rs = DbConnection.query(QStringLiteral("select * from CustomCD where ProjectId = ?"), {projectId});
    if (rs.isEmpty()) {
        Defaults(o, kind);
        return;
    }
    if (isTrue(rs, "SlideShow")) {
        bool ok = false;
        const int pattern = rs.text(QStringLiteral("SlideOpt")).trimmed().toInt(&ok);
        // A stored "5" is kept, while "9" or "abc" becomes -1, and setSlideShow(true) then
        // replaces -1 with 3.
        o.slidePattern = ok && pattern >= 0 && pattern <= 6 ? pattern : -1;
        o.setSlideShow(true);
    }
    if (isTrue(rs, "Music")) {
        o.setMusic(true);
        o.musicPath = rs.text(QStringLiteral("MusicOpt"));
    }
    o.search = isTrue(rs, "SearchPage");
    o.languageRow = o.languageCodes.isEmpty() ? -1 : 0;
    const bool cart = isTrue(rs, "ShopCart");
    // Either flag switches ordering on. When both are set the basket wins, because cart is tested
    // first below.
    if (cart || isTrue(rs, "Buynow"))
        o.setOrdering(true, kind);
    if (cart) {
        o.selectOrderingType(0);
        // The code is looked up after selectOrderingType, which may reset the row. If no code
        // matches exactly, the row stays where it was.
        const QString code = rs.text(QStringLiteral("Shopcartlanguagecode"));
        for (int i = 0; i < o.languageCodes.size(); ++i) {
            if (o.languageCodes.at(i) == code) {
                o.languageRow = i;
                break;
            }
        }
    } else if (isTrue(rs, "Buynow")) {
        o.selectOrderingType(1);
    }
    const QVariant pstyle = rs.value(QStringLiteral("PStyle"));
    // Only a stored 0 means navigation by category; null and every other number give type 1.
    if (!pstyle.isNull() && pstyle.toDouble() == 0) {
        o.selectNavigationType(0);
        // Type 0 has just checked box 0 on a fresh struct, so the stored values must follow. With
        // Categorywise no and Collectionwise yes, box 0 is cleared, box 1 checked, and box 1 ends
        // up as the locked one.
        o.setNavBox(0, isTrue(rs, "Categorywise"));
        o.setNavBox(1, isTrue(rs, "Collectionwise"));
        if (isTrue(rs, "Allimages"))
            o.setNavBox(2, true);
    } else {
        o.selectNavigationType(1);
    }
    o.translation = isTrue(rs, "Languagetranslationservice");
    o.fullScreen = isTrue(rs, "fullScreen");
    o.rightClick = isTrue(rs, "RightClick");
    o.additionalForms = isTrue(rs, "Additionalforms");
    o.responseSheet = isTrue(rs, "responseSheet");
    o.visitTracking = isTrue(rs, "visittrackingservice");
    if (isTrue(rs, "CreateFullPage")) {
        o.setDetailPage(true, kind);
        const QVariant source = rs.value(QStringLiteral("Fullpgpickfrom"));
        // Null counts as 1 here, the link to the web.
        o.detailSource = !source.isNull() && source.toDouble() == 0 ? 0 : 1;
    } else {
        o.setDetailPage(false, kind);
    }
    const char* links[] = {"Newitem", "Hotitem", "Specialty", "Specialoffer"};
    for (int i = 0; i < 4; ++i)
        o.specialLinks[i] = isTrue(rs, links[i]);
    const QVariant lang = rs.value(QStringLiteral("Cataloglangcode"));
    // A catalog language other than "en" switches off the translation read above and locks its
    // box. A null language changes nothing.
    if (!lang.isNull() && lang.toString() != QLatin1String("en")) {
        o.translation = false;
        o.setEnabled(QStringLiteral("chkLanguagetranslationservice"), false);
    }
}

void Restrict(PresentationOptions& o, int kind)
{
    const QString script =
        DbConnection.scalar(QStringLiteral("select visittrackingscript from [Default] limit 1")).toString();
    // A null or blank script counts as no script.
    Restrict(o, kind, !script.trimmed().isEmpty());
}

void Restrict(PresentationOptions& o, int kind, bool hasTrackingScript)
{
    // Clears the value as well as disabling the control, so that Save does not write a yes the
    // user can no longer change.
    auto off = [&o](const QString& control, bool& value) {
        value = false;
        o.setEnabled(control, false);
    };
    if (!hasTrackingScript)
        off(QStringLiteral("chkVisittrackingservice"), o.visitTracking);
    const bool lean = kind == ProjectKind::EKalto || kind == ProjectKind::EOffer || kind == ProjectKind::EOrder ||
                      kind == ProjectKind::ECampaign;
    if (lean) {
        // setSlideShow returns early when the show is already off, so CmbSlide is disabled
        // explicitly below. The music value is left alone; with the slide show off, Save does not
        // touch the music columns.
        o.setSlideShow(false);
        o.setEnabled(QStringLiteral("ChkSlide"), false);
        o.setEnabled(QStringLiteral("CmbSlide"), false);
        o.setEnabled(QStringLiteral("ChkMusic"), false);
        o.setEnabled(QStringLiteral("CmdMusic"), false);
        off(QStringLiteral("ChkSearch"), o.search);
    }
    if (kind == ProjectKind::ECampaign)
        off(QStringLiteral("ChkFull"), o.fullScreen);
    // The range test relies on the numeric order of the kinds, so a new kind numbered between
    // these two would be restricted as well.
    if (kind >= ProjectKind::EOrder && kind <= ProjectKind::Supplement) {
        o.setOrdering(false, kind);
        o.setEnabled(QStringLiteral("chkShoppingby"), false);
    }
    if (kind == ProjectKind::ECampaign) {
        o.setEnabled(QStringLiteral("optShoppingtype(0)"), false);
        // The basket option has just been disabled, so it must not remain the chosen type.
        if (o.orderingType == 0)
            o.orderingType = -1;
        o.setEnabled(QStringLiteral("tdbcShoppinglanguage"), false);
        o.rightClick = true;
        o.setEnabled(QStringLiteral("ChkRightClick"), true);
        off(QStringLiteral("chkResponsesheet"), o.responseSheet);
    }
    if (kind == ProjectKind::EKalto || kind == ProjectKind::ECampaign)
        off(QStringLiteral("chkAdditionalforms"), o.additionalForms);
    if (kind >= ProjectKind::EOffer && kind <= ProjectKind::Supplement) {
        const char* names[] = {"chkNewitem", "chkHotitems", "chkSpecialty", "chkOffer"};
        for (int i = 0; i < 4; ++i)
            off(QString::fromLatin1(names[i]), o.specialLinks[i]);
    }
    if (lean)
        o.setEnabled(QStringLiteral("optViewnavigationtype(0)"), false);
    if (kind == ProjectKind::EAlbum || kind == ProjectKind::DiscountStore || kind == ProjectKind::Supplement)
        o.setEnabled(QStringLiteral("optProductfullpg(1)"), false);
    if (kind == ProjectKind::ECampaign) {
        o.setEnabled(QStringLiteral("optProductfullpg(0)"), false);
        // Source 0 is disabled for this kind, which leaves the web link as the only choice.
        o.detailSource = 1;
    }
    if (kind == ProjectKind::DiscountStore || kind == ProjectKind::Supplement) {
        // DiscountStore is tied to criterion 8, "Discount items", and Supplement to 0, the date
        // criterion, for which selectCriterion also opens the calendar.
        const int only = kind == ProjectKind::DiscountStore ? 8 : 0;
        for (int i = 0; i <= 8; ++i) {
            o.setEnabled(indexed("optAvailableopts", i), i == only);
            if (i == only)
                o.selectCriterion(i);
        }
        o.setEnabled(QStringLiteral("OptAllUsrDf(0)"), false);
        // Comes after the criterion is fixed: for these two kinds selectScope opens the frame and
        // returns without choosing another one.
        o.selectScope(true, kind);
    }
}

bool Save(const PresentationOptions& o, const QString& projectId)
{
    // An update without a matching row would change nothing and say nothing, so the row is looked
    // for first and its absence reported as false.
    if (DbConnection.query(QStringLiteral("select 1 from CustomCD where ProjectId = ? limit 1"), {projectId}).isEmpty())
        return false;
    QStringList sets;
    zk::Params values;
    // Adds the column and its value together, so the placeholders and the bound values stay in the
    // same order.
    auto set = [&](const char* column, const QVariant& value) {
        sets << QStringLiteral("[%1] = ?").arg(QLatin1String(column));
        values << value;
    };
    auto yes = [](bool b) { return b ? kYes : kNo; };
    set("SlideShow", o.slideShow ? 1 : 0);
    // With the slide show off, SlideOpt, Music and MusicOpt keep what the record already holds.
    // Music without a path is saved as no music.
    if (o.slideShow) {
        set("SlideOpt", o.slidePattern >= 0 ? QString::number(o.slidePattern) : QString());
        const QString music = o.musicPath.trimmed();
        if (o.music && !music.isEmpty()) {
            set("Music", kYes);
            set("MusicOpt", music);
        } else {
            set("Music", kNo);
        }
    }
    set("SearchPage", yes(o.search));
    if (o.ordering && o.orderingType == 0) {
        set("ShopCart", kYes);
        set("Shopcartlanguagecode", o.languageCode());
        set("Buynow", kNo);
    } else if (o.ordering && o.orderingType == 1) {
        set("Buynow", kYes);
        set("ShopCart", kNo);
    } else if (!o.ordering) {
        set("ShopCart", kNo);
        set("Buynow", kNo);
    }
    set("fullScreen", o.fullScreen ? 1 : 0);
    set("RightClick", yes(o.rightClick));
    set("Additionalforms", yes(o.additionalForms));
    set("responseSheet", yes(o.responseSheet));
    set("Newitem", yes(o.specialLinks[0]));
    set("Hotitem", yes(o.specialLinks[1]));
    set("Specialty", yes(o.specialLinks[2]));
    set("Specialoffer", yes(o.specialLinks[3]));
    set("visittrackingservice", yes(o.visitTracking));
    set("Languagetranslationservice", yes(o.translation));
    // For the other navigation types only PStyle is written; the three box columns keep their
    // stored values.
    if (o.navigationType == 0) {
        set("PStyle", 0);
        set("Categorywise", yes(o.navBox[0]));
        set("Collectionwise", yes(o.navBox[1]));
        set("Allimages", yes(o.navBox[2]));
    } else {
        set("PStyle", 1);
    }
    if (o.detailPage) {
        set("CreateFullPage", kYes);
        set("Fullpgpickfrom", o.detailSource == 0 ? 0 : 1);
    } else {
        set("CreateFullPage", kNo);
        set("Fullpgpickfrom", 0);
    }
    // The id is bound last because the placeholder of the where clause follows all those of the
    // set list.
    values << projectId;
    DbConnection.execute(QStringLiteral("update CustomCD set %1 where ProjectId = ?").arg(sets.join(QStringLiteral(", "))),
                         values);
    return true;
}

}  // namespace ProjectOptions
