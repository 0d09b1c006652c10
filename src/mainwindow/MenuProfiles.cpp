/*
 * Holds the enabled state of tool buttons and menu items for each profiled child window and
 * applies one window's set to the main form. The window list and the two row tables share one
 * layout: a window's position in the list is the index of its digit in each row. MenuProfileValues
 * turns a window name into that column and collects the values, buttons first. SetMenuProfile
 * applies them and then runs the guest gate, which has to come last.
 */
#include "mainwindow/MenuProfiles.h"

#include "core/SharedState.h"
#include "mainwindow/MDIFormCat.h"

#include <QAction>
#include <QToolButton>

namespace {

// The eight profiled windows, in the order of the value columns below.
const QStringList& Windows()
{
    // Moving or inserting a name here shifts the columns, so the digit strings of both tables must
    // change in the same way.
    static const QStringList w = {
        QStringLiteral("frmMain"),       QStringLiteral("FrmAlbumAll"), QStringLiteral("FrmFullScale"),
        QStringLiteral("frmMainSearch"), QStringLiteral("FrmReport"),   QStringLiteral("FrmCustOffer"),
        QStringLiteral("FrmMapEditor"),  QStringLiteral("FrmProjActions"),
    };
    return w;
}

// The digits are indexed without a length check, so each string needs one per window. For example,
// CmdOffer has 11111011 and FrmCustOffer is column 5, counted from 0; the digit there is 0, so
// that window disables the button.
struct Row {
    const char* name;
    const char* values;   // one '1' (enabled) or '0' per window, in Windows() order
};

// Tool buttons, in the order the profiles set them.
const Row kButtons[] = {
    {"cmdCategoryItems", "01111111"},
    {"CmdAddtoDb", "11111111"},
    {"CmdNewCatalog", "11111110"},
    {"CmdSearch", "11101111"},
    {"CmdAlbum", "10111101"},
    {"CmdOffer", "11111011"},
};

// The 61 menu items, in the order of the menu bar.
const Row kItems[] = {
    // &File
    {"MnuAddCat", "11111111"},
    {"MnuAddCust", "11111111"},
    {"MnuPrintCat", "11111111"},
    {"MnuPrint", "11111111"},
    {"Mnuemail", "11111111"},
    {"MnuBackup", "11111111"},
    {"MnuRestore", "11111111"},
    {"MnuExit", "11111111"},
    // &Catalog Product
    {"MnuAddImg", "10010011"},
    {"MnuEditDetail", "10000000"},
    {"MnuContentViewer", "11111111"},
    {"MnuDeleteCatalogItem", "10001000"},
    {"MnuSearch", "11101101"},
    {"MnuCloseouts", "11010101"},
    {"MnuMapView", "11110101"},
    {"Mnu_Multimedia", "11010101"},
    {"MnuReviewNotes", "11010101"},
    {"MnuRemember", "11010101"},
    {"MnuMemo", "11010101"},
    {"MnuChecklist", "11010101"},
    {"MnuMail1", "11111110"},
    {"Mnu_SelBasket_Current", "11111110"},
    {"Mnu_SelBasket_All", "11111110"},
    {"MnuMail2", "11111110"},
    {"MnuMail3", "11111110"},
    // &Viewer
    {"MnuFView", "11111111"},
    {"MnuFSV", "11111111"},
    {"Mnu_CollectionView", "01111111"},
    {"MnuCatSearch", "11101111"},
    {"MnuAlbumManager", "10111111"},
    {"MnuCustomerOfferManager", "11100001"},
    {"MnuVView", "11111101"},
    {"MnuFSView", "10101111"},
    {"MnuClass", "11101111"},
    // eKalto &Presentation
    {"MnuiCatalog", "11111111"},
    {"MnueAlbum", "01000000"},
    {"MnuSalesCampaign", "11111111"},
    {"MnuCreateEOffer", "00000100"},
    {"Mnu_PrintedCatalog", "11111111"},
    {"mnuCatalogsupplement", "11111111"},
    {"MnuSlideshow", "11111111"},
    {"MnuProjManagement", "11111111"},
    {"MnuPrjAction", "11111110"},
    {"MnuTheme", "00000001"},
    {"MnuGatewayPage", "00000001"},
    {"MnuDesignSetting", "00000001"},
    // e&Business
    {"MnuCust", "11111111"},
    {"MnuNewAlbum", "11010000"},
    {"MnuNewOffer", "10010100"},
    {"MnueOffer", "01101110"},
    {"MnuOfferReg", "11111111"},
    {"MnuAlbumKit", "10111011"},
    {"MnuNewsLetter", "11111110"},
    // &References
    {"mnuLanguage", "11111111"},
    {"Mnukeywords", "11111111"},
    {"Mnu_UM", "11111111"},
    // &Utility
    {"mnucoInfo", "11111111"},
    {"MnuInfo", "11111111"},
    {"mnuLanguageSetting", "11111111"},
    {"MnuCPass", "11111111"},
    {"MnuUpdatePrice", "11111111"},
};

// Stops the build when a row is added or dropped without updating the count. It does not check the
// length of the digit strings.
static_assert(sizeof(kItems) / sizeof(kItems[0]) == 61, "61 menu items");

}  // namespace

QStringList ProfiledWindows()
{
    return Windows();
}

QList<QPair<QString, bool>> MenuProfileValues(const QString& windowName)
{
    QList<QPair<QString, bool>> values;
    const int column = int(Windows().indexOf(windowName));
    // The name is matched case-sensitively. An unknown one gives -1 and so an empty list, which
    // SetMenuProfile takes to mean no profile.
    if (column < 0)
        return values;
    for (const Row& r : kButtons)
        values.append({QString::fromLatin1(r.name), r.values[column] == '1'});
    for (const Row& r : kItems)
        values.append({QString::fromLatin1(r.name), r.values[column] == '1'});
    return values;
}

// Each name here also has a row in kItems, and none is a tool button. The list is static, so the
// returned reference stays valid.
const QStringList& GuestGateItems()
{
    static const QStringList items = {
        QStringLiteral("MnuAddCat"),        QStringLiteral("MnuAddCust"),     QStringLiteral("Mnuemail"),
        QStringLiteral("MnuBackup"),        QStringLiteral("MnuRestore"),     QStringLiteral("MnuAddImg"),
        QStringLiteral("MnuEditDetail"),    QStringLiteral("MnuDeleteCatalogItem"), QStringLiteral("MnuCloseouts"),
        QStringLiteral("MnuMapView"),       QStringLiteral("Mnu_Multimedia"), QStringLiteral("MnuReviewNotes"),
        QStringLiteral("MnuRemember"),      QStringLiteral("MnuMemo"),        QStringLiteral("MnuChecklist"),
        QStringLiteral("MnuClass"),         QStringLiteral("MnuCust"),        QStringLiteral("MnuNewAlbum"),
        QStringLiteral("MnuNewOffer"),      QStringLiteral("MnueOffer"),      QStringLiteral("MnuNewsLetter"),
        QStringLiteral("mnuLanguage"),      QStringLiteral("Mnukeywords"),    QStringLiteral("Mnu_UM"),
        QStringLiteral("mnucoInfo"),        QStringLiteral("MnuInfo"),        QStringLiteral("mnuLanguageSetting"),
        QStringLiteral("MnuCPass"),         QStringLiteral("MnuUpdatePrice"),
    };
    return items;
}

void SetMenuProfile(const QString& windowName)
{
    MDIFormCat& frame = MainForm();
    const auto values = MenuProfileValues(windowName);
    // Leaves before the gate as well, so an unknown name does not run it again.
    if (values.isEmpty())
        return;
    for (const auto& [name, enabled] : values) {
        if (QToolButton* b = frame.ToolButton(name))
            b->setEnabled(enabled);
        else if (QAction* a = frame.MenuItem(name))
            a->setEnabled(enabled);
    }
    // Must follow the loop: every profile enables MnuAddCat, for instance, so a gate applied
    // earlier would be undone.
    frame.mnuongest();
}
