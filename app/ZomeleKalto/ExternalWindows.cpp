/*
 * Ties the program's areas together by callbacks: it fills the service structures the areas read
 * and builds the table of windows and routines that External() hands out. MakeTable does both,
 * services first, because the album services copy entries the search services must already hold.
 * The callbacks look up the main window, the active child or the basket when they run, not when
 * they are made, so the wiring can be installed before a main window exists. Table entries either
 * show a dialog modally, hand the caller a new window, or pass their arguments on to a routine.
 * UnwiredExternalEntries reads the installed table back and names what is empty.
 */
#include "app/ZomeleKalto/ExternalWiring.h"

#include "captions/CaptionHooks.h"

#include "captions/FrmCaptions.h"
#include "catalogue/FrmBSD.h"
#include "catalogue/FrmCategory.h"
#include "catalogue/FrmKeyWordMaster.h"
#include "catalogue/FrmMoveCategory.h"
#include "catalogue/FrmSecquence.h"
#include "catalogue/FrmUnit.h"
#include "catalogue/FrmUpdatePrice.h"
#include "catalogue/ProductUpkeep.h"
#include "catalogue/frmAddtoDB.h"
#include "catalogue/frmMoreImgs.h"
#include "catalogue/frmNewItem.h"
#include "core/FrmChangePass.h"
#include "core/frmAbout.h"
#include "core/frmTip.h"
#include "documents/AlbumHooks.h"
#include "documents/FrmAlbum.h"
#include "documents/FrmAlbumAll.h"
#include "documents/FrmAlbumPrice.h"
#include "documents/FrmCustOffer.h"
#include "documents/FrmOfferSheet.h"
#include "imaging/PictureDocument.h"
#include "mainwindow/Basket.h"
#include "catalogue/CategoryTree.h"
#include "mainwindow/DetailPage.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/MailBasket.h"
#include "mail/MailClient.h"
#include "mail/MailProducts.h"
#include "mail/frmAddress.h"
#include "mail/frmSalesCampaign.h"
#include "mainwindow/MenuProfiles.h"
#include "mainwindow/frmMain.h"
#include "platform/FormBuilder.h"
#include "core/SharedState.h"
#include "publishing/FrmMapEditor.h"
#include "printing/FrmPrintSelection.h"
#include "printing/FrmReport.h"
#include "printing/PrintingHooks.h"
#include "publishing/FrmProgress.h"
#include "publishing/MapViews.h"
#include "publishing/SlideShowFolders.h"
#include "presentations/FrmWizard.h"
#include "presentations/FrmProjActions.h"
#include "presentations/FrmTemplate.h"
#include "presentations/frmGatewaypage.h"
#include "presentations/frmStart.h"
#include "search/FrmFullScale.h"
#include "search/FrmFullSizedView.h"
#include "search/FrmItemDetail.h"
#include "search/FrmMainSearch.h"
#include "search/PictureWindows.h"
#include "search/SearchHooks.h"
#include "settings/FrmMaster.h"
#include "settings/FrmPersonInfo.h"
#include "settings/frmCustomersMaster.h"

#include <QCursor>
#include <QDialog>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

namespace {

// The owner of the modal windows: the main window once it is there.
QWidget* Owner()
{
    // MainForm() is asked for only after MainFormLoaded() says yes. Before that the result is
    // null, and a dialog made with it is a top-level window without a parent.
    return MainFormLoaded() ? &MainForm() : nullptr;
}

// Shows a window of another area modally; `setup` sets its public fields first.
template <class Dialog>
void ShowModal(const std::function<void(Dialog&)>& setup = {})
{
    // The dialog lives on the stack: it is destroyed when this function returns, so nothing may
    // keep a pointer to it after the window closes.
    Dialog dialog(Owner());
    if (setup)
        setup(dialog);
    // The fields are set before exec(), so they are in place by the time the window is shown.
    // exec() returns only when the dialog closes, and its result is dropped: a caller cannot tell
    // OK from Cancel through these entries.
    dialog.exec();
}

// What the search and viewer windows use of the main window and its neighbours.
void WireSearchServices()
{
    // A reference to the shared hooks, not a copy: the assignments below change what every later
    // caller of SearchServices() gets.
    SearchHooks& h = SearchServices();
    // Wrapped in a lambda so that Owner() is asked at each call. Storing its result here would
    // freeze a null if the main window is not there yet.
    h.MainWindow = [] { return Owner(); };
    h.SetMenuProfile = [](const QString& name) { SetMenuProfile(name); };
    // Does nothing when the main window is not loaded or has no button of that name, so a window
    // may call it during start-up or shutdown of the main window.
    h.SetBackEnabled = [](bool on) {
        if (MainFormLoaded())
            if (QToolButton* back = MainForm().ToolButton(QStringLiteral("cmdBack")))
                back->setEnabled(on);
    };
    h.SetTopMenusEnabled = [](bool on) {
        if (MainFormLoaded())
            MainForm().SetTopMenusEnabled(on);
    };
    // popup() opens the menu at the mouse pointer and returns at once, without waiting for a
    // choice.
    h.PopupMenu = [] {
        if (MainFormLoaded())
            MainForm().MnuPop()->popup(QCursor::pos());
    };
    h.ShowChild = [](QWidget* child) { AddMdiChild(child, true); };
    h.ActiveChildName = [] { return ActiveChildName(); };
    // The member is given by name as text, so the compiler does not notice if RefreshList is
    // renamed in a basket window; this string has to follow by hand.
    h.RefreshActiveBasket = [] { CallMember(ActiveChildWindow(), "RefreshList"); };
    h.AddToBasket = [](const QString& id) { AddToBasket(id); };
    // The search windows give only the product id; the item number 0 and the table tblPictures are
    // fixed here. The album hook of the same name takes both from its caller.
    h.WriteProductDetailPage = [](const QString& id) { WriteProductDetailPage(id, 0, QStringLiteral("tblPictures")); };
    h.ProductDetailPagePath = [] { return ProductDetailPagePath(); };
    h.ShowPrintedCatalog = [] { ShowPrintedCatalog(); };
    h.NewAlbumFromBasket = [] { NewAlbumFromBasket(); };
    h.NewOfferFromBasket = [] { NewOfferFromBasket(); };
    // Goes through the table at the time of the call, since this hook is made before MakeTable has
    // filled the table. An empty entry makes the call do nothing.
    h.frmStart = [] {
        if (External().frmStart)
            External().frmStart();
    };
    h.frmNewItem_Edit = [] {
        if (External().frmNewItem_Edit)
            External().frmNewItem_Edit();
    };
    h.DeleteProducts = [](const QString& id) { return DeleteProducts(id); };
    h.PurgeEmptyDocuments = [] { PurgeEmptyDocuments(); };
    // Not part of the search hooks: frmAddtoDB keeps its viewer in a static setter, so one call
    // here serves the class and not a single window.
    frmAddtoDB::SetPictureViewer([](const QString& picture, const QString& caption) { ShowPictureFile(picture, caption); });
}

// What the slide show windows and the virtual viewer use of the main window.
void WireSlideShowServices()
{
    zk::publishing::SlideShowServices& s = zk::publishing::SlideServices();
    s.MainWindow = [] { return Owner(); };
    s.ActiveChildName = [] { return ActiveChildName(); };
    s.CatalogueBrowserOpen = [] { return CatalogueBrowser() != nullptr; };
    // An empty string stands for no selection: no catalogue browser open, no tree in it, or no
    // current node. The tests run in that order because each one needs the pointer before it.
    s.SelectedCategoryTag = []() -> QString {
        frmMain* browser = CatalogueBrowser();
        if (!browser || !browser->CatTree || !browser->CatTree->currentItem())
            return QString();
        return CategoryNodeTag(browser->CatTree->currentItem());
    };
    // qobject_cast gives null both for no active child and for a child of another class, and both
    // yield an invalid QVariant. An album window yields a valid one whatever its AlbumId is, so
    // callers should test isValid() rather than compare with 0.
    s.SelectedAlbumId = []() -> QVariant {
        const auto* albums = qobject_cast<FrmAlbumAll*>(ActiveChildWindow());
        return albums ? QVariant(albums->AlbumId) : QVariant();
    };
    s.SetMenuProfile = [](const QString& name) { SetMenuProfile(name); };
    s.SetBackEnabled = [](bool on) {
        if (MainFormLoaded())
            if (QToolButton* back = MainForm().ToolButton(QStringLiteral("cmdBack")))
                back->setEnabled(on);
    };
    s.PopupThumbMenu = [] {
        if (MainFormLoaded())
            if (QMenu* menu = MainForm().ThumbMenu())
                menu->popup(QCursor::pos());
    };
    s.ShowProductPicture = [] { ShowProductPicture(); };
}

// What the album windows use of the main window and of the search area.
void WireAlbumServices()
{
    // Needs WireSearchServices to have run: the entries taken from the search hooks below are
    // copied as they stand now. Run the other way round on a first start, they would be copied
    // before being set, and a later change to a search hook does not reach the albums until this
    // runs again.
    AlbumHooks& h = AlbumServices();
    const SearchHooks& s = SearchServices();
    h.MainWindow = s.MainWindow;
    h.SetMenuProfile = s.SetMenuProfile;
    h.SetBackEnabled = s.SetBackEnabled;
    h.SetTopMenusEnabled = s.SetTopMenusEnabled;
    h.PopupMenu = s.PopupMenu;
    h.AddToBasket = [](const QString& id) { AddToBasket(id); };
    h.ClearSelectionBasket = [] { ClearSelectionBasket(); };
    // Writes the page first and then returns its path, in one call; the search hooks offer these
    // as two separate steps.
    h.WriteProductDetailPage = [](const QString& id, int itemId, const QString& table) {
        WriteProductDetailPage(id, itemId, table);
        return ProductDetailPagePath();
    };
    h.FrmItemDetail = [](const QString& id) { ShowItemDetail(id, Owner()); };
    h.frmImage = [](const QString& id) { ShowPicturePopUp(id, Owner()); };
    h.ShowProductPicture = [] { ShowProductPicture(); };
    // Tag, key and id go through unchanged; the album window itself chooses the criterion.
    h.FullSizedView = [](const QString& tag, const QString& key, const QString& id) {
        OpenFullSizedView(FullSizeSource::Criterion, tag, key, id);
    };
}

// What the printing windows use of the main window.
void WirePrintingServices()
{
    PrintingHooks& h = PrintingServices();
    h.SetMenuProfile = [](const QString& name) { SetMenuProfile(name); };
    h.SetBackEnabled = [](bool on) {
        if (MainFormLoaded())
            if (QToolButton* back = MainForm().ToolButton(QStringLiteral("cmdBack")))
                back->setEnabled(on);
    };
}

// Has side effects beyond the table it returns: each call sets the service hooks again and
// replaces whatever was put there in between.
ExternalWindows MakeTable()
{
    WireSearchServices();
    WireSlideShowServices();
    WireAlbumServices();
    WirePrintingServices();
    InstallProductRefresh([] { UpdateAllContents(); });
    // The message goes on by reference, so what ComposeAndSendMessage changes in it is seen by the
    // caller. The session is found from the window at each send.
    zk::mail::MailClient().ComposeAndSend = [](QObject* window, zk::MailMessage& message) {
        return ComposeAndSendMessage(MailSessionOf(window), message);
    };
    ExternalWindows t;
    // One line per window or routine of another area, as each area lands.
    t.FrmCategory = [] { ShowModal<FrmCategory>(); };
    t.FrmMoveCategory = [] { ShowModal<FrmMoveCategory>(); };
    t.frmCustomersMaster = [] { ShowModal<frmCustomersMaster>(); };
    t.FrmKeyWordMaster = [] { ShowModal<FrmKeyWordMaster>(); };
    t.FrmUnit = [] { ShowModal<FrmUnit>(); };
    t.FrmSecquence = [] { ShowModal<FrmSecquence>(); };
    t.FrmUpdatePrice = [] { ShowModal<FrmUpdatePrice>(); };
    t.frmMoreImgs = [] { ShowModal<frmMoreImgs>(); };
    // Capturing the id by reference is enough, because ShowModal runs the setup before it returns
    // and does not keep it.
    t.FrmBSD = [](const QString& id) { ShowModal<FrmBSD>([&id](FrmBSD& w) { w.Productid = id; }); };
    t.frmNewItem_Edit = [] { ShowModal<frmNewItem>([](frmNewItem& w) { w.EdRs = true; }); };
    t.FrmPersonInfo = [] { ShowModal<FrmPersonInfo>(); };
    t.FrmMaster = [] { ShowModal<FrmMaster>(); };
    t.frmCaptions = [] { ShowCaptionEditor(Owner()); };
    t.FrmChangePass = [] { ShowModal<FrmChangePass>(); };
    t.frmAbout = [] { ShowModal<frmAbout>(); };
    t.frmTip = [] { ShowModal<frmTip>(); };
    t.frmStart = [] { ShowProjectDialog(); };
    t.FrmAlbum_New = [] { ShowAlbumDialog(0, Owner()); };
    t.FrmAlbumPrice = [] { ShowModal<FrmAlbumPrice>(); };
    // Entries that return QWidget* do not show the window modally here; showing it is left to the
    // caller.
    t.FrmAlbumAll = []() -> QWidget* { return MakeAlbumWindow(); };
    t.FrmWizard = [] { ShowDesignWizard(Owner()); };
    t.FrmTemplate = [] { ShowModal<FrmTemplate>(); };
    t.frmGatewaypage = [] { ShowModal<frmGatewaypage>(); };
    // Made without a parent, so no other object deletes it: the caller takes the window over and
    // must give it a parent or delete it.
    t.FrmProjActions = []() -> QWidget* { return new FrmProjActions; };
    // A static member of the class, not a table entry: it is set once per wiring and shared by the
    // windows the entry above makes.
    FrmProjActions::ShowPicture = [](const QString& picture, const QString& caption) { ShowFullViewPicture(picture, caption); };
    t.frmAddtoDB = []() -> QWidget* { return new frmAddtoDB; };
    t.frmMainSearch = []() -> QWidget* { return MakeSearchWindow(); };
    t.FrmFullScale = []() -> QWidget* { return MakeFullScaleWindow(); };
    // Builds the criterion from the bare category number or name: for category "12" the tag is
    // "CTN" and the key "CT12". Callers must not add the "CT" themselves.
    t.FrmFullSizedView_Open = [](const QString& category, const QString& id) {
        OpenFullSizedView(FullSizeSource::Criterion, QStringLiteral("CTN"), QStringLiteral("CT") + category, id);
    };
    t.FrmItemDetail = [](const QString& id) { ShowItemDetail(id, Owner()); };
    t.frmImage = [](const QString& id) { ShowPicturePopUp(id, Owner()); };
    t.ShowProductPicture = [] { ShowProductPicture(); };
    t.FrmProgress_Publish = [] { ShowModal<zk::publishing::FrmProgress>(); };
    t.frmSalesCampaign = [] { ShowModal<frmSalesCampaign>(); };
    t.frmAddress = [] { ShowModal<frmAddress>(); };
    t.MailProducts = [](const QString& table, const QString& recipient, const QString& subject) {
        // Works on a copy because the parameter is const; if MailProducts changes the recipient,
        // the change ends here and the caller does not learn of it.
        QString to = recipient;
        MailProducts(table, to, subject);
    };
    t.ShrinkJpegForMail = [](const QString& picture) { return ShrinkJpegForMail(picture); };
    t.DeleteProducts = [](const QString& id) { return DeleteProducts(id); };
    t.PurgeEmptyDocuments = [] { PurgeEmptyDocuments(); };
    t.ExportCurrencyLog = [] { ExportCurrencyLog(); };
    t.FrmMapEditor = []() -> QWidget* { return new zk::publishing::FrmMapEditor; };
    t.ShowMagnifyingMapView = [](const QString& id) { zk::publishing::ShowMagnifyingMapView(id); };
    t.MakeSlideShow = [](const QString& kind) { zk::publishing::MakeSlideShow(kind); };
    t.FrmSshowGenerator = [](const QString& tag) { zk::publishing::ShowSlideShowGenerator(tag); };
    t.FrmPrintSelection = [] { ShowModal<printing::FrmPrintSelection>(); };
    t.FrmReport = []() -> QWidget* { return printing::MakeReportWindow(); };
    t.FrmCustOffer = []() -> QWidget* { return MakeCustOfferWindow(); };
    t.FrmOfferSheet_New = [] { ShowOfferSheetNew(Owner()); };
    return t;
}

}  // namespace

// Installed while the program's static objects are made, before main() and
// before any window asks for the table (the start sequence installs it again).
[[maybe_unused]] const bool g_wiringInstalled = (InstallExternalWindowsWiring(&MakeTable), true);

// The form builder's rich-text boxes read the pictures of what is pasted into
// them through the picture checks.
[[maybe_unused]] const bool g_richTextBoxesGuarded = (zk::SetRichTextBoxSetup(&UseGuardedPictures), true);

// Gives code outside this unit a name for MakeTable, which is local to it. It builds a new table
// at every call and wires the services again, so it is no cheap getter; to read the table in use,
// call External().
ExternalWindows WiredExternalWindows()
{
    return MakeTable();
}

QStringList UnwiredExternalEntries()
{
    // Looks at the installed table, not at a fresh one from MakeTable, so an entry emptied or
    // replaced after the wiring shows as it is now.
    const ExternalWindows& t = External();
    QStringList names;
    auto check = [&names](bool wired, const char* name) {
        if (!wired)
            names << QString::fromLatin1(name);
    };
// Makes the test and the reported name from the same word, so they cannot differ:
// ZK_CHECK(FrmUnit) becomes check(bool(t.FrmUnit), "FrmUnit"). The list is kept by hand: a new
// table entry needs a line here too, or its being empty goes unreported.
#define ZK_CHECK(member) check(bool(t.member), #member)
    ZK_CHECK(FrmCategory);
    ZK_CHECK(FrmMoveCategory);
    ZK_CHECK(frmCustomersMaster);
    ZK_CHECK(FrmKeyWordMaster);
    ZK_CHECK(FrmUnit);
    ZK_CHECK(FrmSecquence);
    ZK_CHECK(FrmUpdatePrice);
    ZK_CHECK(frmMoreImgs);
    ZK_CHECK(FrmBSD);
    ZK_CHECK(frmNewItem_Edit);
    ZK_CHECK(FrmItemDetail);
    ZK_CHECK(frmImage);
    ZK_CHECK(FrmPersonInfo);
    ZK_CHECK(FrmMaster);
    ZK_CHECK(frmCaptions);
    ZK_CHECK(FrmChangePass);
    ZK_CHECK(frmAbout);
    ZK_CHECK(frmTip);
    ZK_CHECK(frmStart);
    ZK_CHECK(FrmTemplate);
    ZK_CHECK(frmGatewaypage);
    ZK_CHECK(FrmAlbum_New);
    ZK_CHECK(FrmAlbumPrice);
    ZK_CHECK(FrmOfferSheet_New);
    ZK_CHECK(FrmPrintSelection);
    ZK_CHECK(frmAddress);
    ZK_CHECK(FrmWizard);
    ZK_CHECK(FrmProgress_Publish);
    ZK_CHECK(frmSalesCampaign);
    ZK_CHECK(FrmSshowGenerator);
    ZK_CHECK(frmAddtoDB);
    ZK_CHECK(FrmProjActions);
    ZK_CHECK(frmMainSearch);
    ZK_CHECK(FrmAlbumAll);
    ZK_CHECK(FrmCustOffer);
    ZK_CHECK(FrmMapEditor);
    ZK_CHECK(FrmFullScale);
    ZK_CHECK(FrmReport);
    ZK_CHECK(FrmFullSizedView_Open);
    ZK_CHECK(DeleteProducts);
    ZK_CHECK(PurgeEmptyDocuments);
    ZK_CHECK(ExportCurrencyLog);
    ZK_CHECK(ShowProductPicture);
    ZK_CHECK(ShowMagnifyingMapView);
    ZK_CHECK(MakeSlideShow);
    ZK_CHECK(MailProducts);
    ZK_CHECK(ShrinkJpegForMail);
#undef ZK_CHECK
    // In the order of the checks above; an empty list means that each entry checked is set, not
    // that its window works.
    return names;
}
