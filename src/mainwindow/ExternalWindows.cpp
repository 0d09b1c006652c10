/*
 * Fills the table through which the main window opens the windows and routines of the other areas,
 * and hands the search windows the services they call back into. External() builds the table at
 * its first call and returns that same table afterwards. While it is built, WireSearchServices
 * runs first, then the entries are assigned, most of them as short functions that open a modal
 * window, make a child window or pass a call on. An entry that nothing assigns stays empty, so
 * callers test it before calling; UnwiredExternalEntries names those that are still empty.
 */
#include "mainwindow/ExternalWindows.h"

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
#include "mainwindow/Basket.h"
#include "mainwindow/DetailPage.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/MenuProfiles.h"
#include "core/SharedState.h"
#include "publishing/FrmProgress.h"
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
    // MainForm() creates the frame when there is none, so the test comes first: asking for an
    // owner must not bring the main window into being. The answer is worked out at each call, so a
    // window opened before the frame exists simply has no parent.
    return MainFormLoaded() ? &MainForm() : nullptr;
}

// Shows a window of another area modally; `setup` sets its public fields first.
template <class Dialog>
void ShowModal(const std::function<void(Dialog&)>& setup = {})
{
    // The dialog lives on the stack: it is made anew for each call and destroyed when exec()
    // returns, so nothing may keep a pointer to it.
    Dialog dialog(Owner());
    if (setup)
        setup(dialog);
    // By now `setup` has run; fields set after this point would come too late, because exec()
    // returns only when the window is closed.
    dialog.exec();
}

// What the search and viewer windows use of the main window and its neighbours.
void WireSearchServices()
{
    SearchHooks& h = SearchServices();
    h.MainWindow = [] { return Owner(); };
    h.SetMenuProfile = [](const QString& name) { SetMenuProfile(name); };
    h.SetBackEnabled = [](bool on) {
        if (MainFormLoaded())
            if (QToolButton* back = MainForm().ToolButton(QStringLiteral("cmdBack")))
                back->setEnabled(on);
    };
    h.SetTopMenusEnabled = [](bool on) {
        if (MainFormLoaded())
            MainForm().SetTopMenusEnabled(on);
    };
    h.PopupMenu = [] {
        if (MainFormLoaded())
            MainForm().MnuPop()->popup(QCursor::pos());
    };
    h.ShowChild = [](QWidget* child) { AddMdiChild(child, true); };
    h.ActiveChildName = [] { return ActiveChildName(); };
    // CallMember does nothing for a null window or one without a RefreshList() slot, so no test of
    // the window's kind is needed.
    h.RefreshActiveBasket = [] { CallMember(ActiveChildWindow(), "RefreshList"); };
    h.AddToBasket = [](const QString& id) { AddToBasket(id); };
    // The item id 0 is accepted here because "tblPictures" takes the product branch, which reads
    // by `id`; the album item branch throws on 0.
    h.WriteProductDetailPage = [](const QString& id) { WriteProductDetailPage(id, 0, QStringLiteral("tblPictures")); };
    h.ProductDetailPagePath = [] { return ProductDetailPagePath(); };
    h.ShowPrintedCatalog = [] { ShowPrintedCatalog(); };
    h.NewAlbumFromBasket = [] { NewAlbumFromBasket(); };
    h.NewOfferFromBasket = [] { NewOfferFromBasket(); };
    // External() is looked up when the hook is called, not now: this function runs while
    // External()'s static table is still being built, and entering External() again at that moment
    // would re-enter the initialisation of the static.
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
    frmAddtoDB::SetPictureViewer([](const QString& picture, const QString& caption) { ShowPictureFile(picture, caption); });
}

ExternalWindows MakeTable()
{
    WireSearchServices();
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
    // Capturing `id` by reference is enough, since ShowModal runs the setup before it returns. A
    // setup kept for later would need a copy.
    t.FrmBSD = [](const QString& id) { ShowModal<FrmBSD>([&id](FrmBSD& w) { w.Productid = id; }); };
    t.frmNewItem_Edit = [] { ShowModal<frmNewItem>([](frmNewItem& w) { w.EdRs = true; }); };
    t.FrmPersonInfo = [] { ShowModal<FrmPersonInfo>(); };
    t.FrmMaster = [] { ShowModal<FrmMaster>(); };
    t.frmCaptions = [] { ShowCaptionEditor(Owner()); };
    t.FrmChangePass = [] { ShowModal<FrmChangePass>(); };
    t.frmAbout = [] { ShowModal<frmAbout>(); };
    t.frmTip = [] { ShowModal<frmTip>(); };
    t.frmStart = [] { ShowProjectDialog(); };
    t.FrmTemplate = [] { ShowModal<FrmTemplate>(); };
    t.frmGatewaypage = [] { ShowModal<frmGatewaypage>(); };
    // This entry and the other factories returning QWidget* only make the window, without a
    // parent. The caller puts it into the frame, where AddChild hands it to a sub-window that
    // deletes it on closing.
    t.FrmProjActions = []() -> QWidget* { return new FrmProjActions; };
    FrmProjActions::ShowPicture = [](const QString& picture, const QString& caption) { ShowPictureFile(picture, caption); };
    t.frmAddtoDB = []() -> QWidget* { return new frmAddtoDB; };
    t.frmMainSearch = []() -> QWidget* { return MakeSearchWindow(); };
    t.FrmFullScale = []() -> QWidget* { return MakeFullScaleWindow(); };
    // The category gets the prefix "CT": category 12 is passed on as "CT12".
    t.FrmFullSizedView_Open = [](const QString& category, const QString& id) {
        OpenFullSizedView(FullSizeSource::Criterion, QStringLiteral("CTN"), QStringLiteral("CT") + category, id);
    };
    t.FrmItemDetail = [](const QString& id) { ShowItemDetail(id, Owner()); };
    t.frmImage = [](const QString& id) { ShowPicturePopUp(id, Owner()); };
    t.ShowProductPicture = [] { ShowProductPicture(); };
    t.FrmProgress_Publish = [] { ShowModal<zk::publishing::FrmProgress>(); };
    t.DeleteProducts = [](const QString& id) { return DeleteProducts(id); };
    t.PurgeEmptyDocuments = [] { PurgeEmptyDocuments(); };
    t.ExportCurrencyLog = [] { ExportCurrencyLog(); };
    return t;
}

}  // namespace

ExternalWindows& External()
{
    // A function-local static is built once, at the first call. The reference returned is to the
    // table itself, so an entry assigned through it is seen by every later caller.
    static ExternalWindows table = MakeTable();
    return table;
}

QStringList UnwiredExternalEntries()
{
    const ExternalWindows& t = External();
    QStringList names;
    auto check = [&names](bool wired, const char* name) {
        if (!wired)
            names << QString::fromLatin1(name);
    };
// The macro spells each member once and uses it twice: ZK_CHECK(FrmUnit) tests t.FrmUnit and
// reports it as "FrmUnit". A member added to the table needs its own line below, or its absence
// goes unreported.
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
    return names;
}
