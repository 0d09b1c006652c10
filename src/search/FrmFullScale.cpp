/*
 * Shows the products of the current category as thumbnails filling a whole window and passes the
 * chosen one on to the detail and full-size windows. Activation starts a fill: the query is built
 * for the classified or the ordinary mode and given to the pane, which calls back here to lock the
 * window and clear the choice. The choice itself lives in the shared CurrentProductId, which
 * clicks set and the buttons read. Errors are caught in the event handlers and reported there.
 */
#include "search/FrmFullScale.h"

#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "imaging/cGDIP.h"
#include "search/FrmFullSizedView.h"
#include "search/FrmItemDetail.h"
#include "search/PictureWindows.h"
#include "search/SearchHooks.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

// The window has no parent here and deletes itself on closing, so a caller must not keep the plain
// pointer after that.
QWidget* MakeFullScaleWindow()
{
    return new FrmFullScale;
}

FrmFullScale::FrmFullScale(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmFullScale"));
    setWindowTitle(QStringLiteral("Expanded Thumbnail Pane View"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Pane = new ThumbPane(this);
    Pane->setObjectName(QStringLiteral("SSPanel2"));
    layout->addWidget(Pane);
    LstView = Pane->LstView;
    // Builds a tool button, files it under its index and places it in the pane; the click handler
    // captures that index, so one method serves the buttons.
    auto add = [this](int index, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, Pane);
        b->setObjectName(QStringLiteral("SSCmdToolB(%1)").arg(index));
        b->setToolTip(tip);
        m_toolB[index] = b;
        Pane->AddButton(b);
        connect(b, &QPushButton::clicked, this, [this, index] { SSCmdToolB_Click(index); });
    };
    add(0, QStringLiteral("View Detail"), QStringLiteral("View Detail"));
    add(1, QStringLiteral("Full Size"), QStringLiteral("click to view product in full size"));
    // The pane's page buttons are this window's buttons 4 and 5.
    Pane->cmdNavigation(0)->setObjectName(QStringLiteral("SSCmdToolB(4)"));
    Pane->cmdNavigation(1)->setObjectName(QStringLiteral("SSCmdToolB(5)"));
    // The pane reports through these callbacks: it asks for locking around a fill, says when its
    // content is cleared, and hands over an item. They use this window, which owns the pane.
    Pane->EnableWindow = [this](bool on) { Enable_Diable(on); };
    Pane->Cleared = [] { CurrentProductId.clear(); };
    Pane->ItemClick = [this](QListWidgetItem* item) { LstView_ItemClick(item); };
    // This window's fill has no Esc stop.
    Pane->EscapeStops = false;
    connect(LstView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { LstView_ItemClick(item); });
    connect(LstView, &QListWidget::itemDoubleClicked, this, [this] { LstView_DblClick(); });
    connect(Pane->sldNavigate, &QSlider::valueChanged, this, [this] { UpdatePageButtons(); });
    try {
        ApplyFormStyle(this);
        if (SearchServices().SetBackEnabled)
            SearchServices().SetBackEnabled(true);
        delete Xgdip;
        Xgdip = new cGDIP;
        connect(Xgdip, &cGDIP::ErrorEvent, this, &FrmFullScale::Xgdip_Error);
        Pane->Gdip = Xgdip;
    } catch (...) {
        ReportError(QStringLiteral("FrmFullScale"), false);
    }
}

FrmFullScale::~FrmFullScale()
{
    // The pane is a child and outlives this body, since QWidget deletes children later. Its
    // pointer is therefore emptied before the object goes.
    Pane->Gdip = nullptr;
    delete Xgdip;
}

QPushButton* FrmFullScale::SSCmdToolB(int index) const
{
    return index >= 0 && index < 6 ? m_toolB[index] : nullptr;
}

void FrmFullScale::Form_Activate()
{
    try {
        SetModeCaption(QStringLiteral("Full Scale View"));
        if (SearchServices().SetMenuProfile)
            SearchServices().SetMenuProfile(objectName());
        // Back closes this window; the browser turns it off when it is active.
        if (SearchServices().SetBackEnabled)
            SearchServices().SetBackEnabled(true);
        // Override cursors are stacked, so they are taken off one by one until none is left.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        Fill_Thumbs(CurrentCategoryTag);
        // Called here as well as from the slider, because valueChanged is not sent when a fill
        // leaves the slider at the same value.
        UpdatePageButtons();
    } catch (...) {
        ReportError(QStringLiteral("Form_Activate"), false);
    }
}

void FrmFullScale::UpdatePageButtons()
{
    // An empty pane keeps both page buttons usable (they do nothing then).
    if (Pane->Pages.PageCount() == 0) {
        Pane->cmdNavigation(0)->setEnabled(true);
        Pane->cmdNavigation(1)->setEnabled(true);
        return;
    }
    // Pages count from 1; a single page leaves the slider at 0 to 1, so its
    // minimum does not mark the first page.
    Pane->cmdNavigation(0)->setEnabled(Pane->Pages.CurrentPage > 1);
    // With three pages, page 1 allows forward only, page 2 both ways and page 3 back only.
    Pane->cmdNavigation(1)->setEnabled(Pane->Pages.CurrentPage < Pane->Pages.PageCount());
}

void FrmFullScale::Fill_Thumbs(const QString& categoryId)
{
    try {
        const QString id = categoryId.isEmpty() ? QStringLiteral("NA") : categoryId;
        QString sql;
        // The category is the first parameter and the customer, if there is one, the second; the
        // order must follow the question marks in the statement.
        zk::Params params{id};
        if (ClassifiedMode) {
            // Each product once, however many Classified rows it has: all of
            // the category, or those assigned to the chosen customer.
            sql = QStringLiteral("select IDPict, PictFileName, ItemCode, OFileName from tblPictures where CatId = ?");
            if (CustId != 0) {
                sql += QStringLiteral(" and exists (select 1 from Classified where Classified.PictId = tblPictures.IDPict "
                                      "and Classified.CustomerId = ?)");
                params << CustId;
            }
            sql += QStringLiteral(" order by SequenceI");
        } else {
            // Outside the classified mode only products with Flag 0 are listed.
            sql = QStringLiteral("select IDPict, PictFileName, ItemCode, OFileName from tblPictures "
                                 "where CatId = ? and Flag = 0 order by SequenceI");
        }
        Pane->FillFromQuery(sql, params);
    } catch (...) {
        ReportError(QStringLiteral("Fill_Thumbs"), false);
    }
}

void FrmFullScale::LstView_ItemClick(QListWidgetItem* item)
{
    // Cleared first, so clicking a thumbnail whose product no longer exists leaves nothing chosen
    // instead of the earlier product.
    CurrentProductId.clear();
    if (item && ProductExists(item->data(ThumbPane::TagRole).toString()))
        CurrentProductId = item->data(ThumbPane::TagRole).toString();
}

void FrmFullScale::LstView_DblClick()
{
    try {
        ShowProductPicture();
    } catch (...) {
        ReportError(QStringLiteral("LstView_DblClick"), false);
    }
}

void FrmFullScale::Enable_Diable(bool blnEnabled)
{
    if (SearchServices().SetTopMenusEnabled)
        SearchServices().SetTopMenusEnabled(blnEnabled);
    // The whole pane is locked during a fill; Esc cannot stop it here.
    Pane->setEnabled(blnEnabled);
}

// Errors signalled by the object are deliberately without effect here; the slot gives the signal a
// receiver.
void FrmFullScale::Xgdip_Error(int, const QString&, const QString&)
{
}

void FrmFullScale::SSCmdToolB_Click(int index)
{
    try {
        switch (index) {
        case 0:
            // Detail needs exactly one selected thumbnail and a product known to exist; with
            // several selected, the click does nothing.
            if (Pane->ReturnSelCount() == 1 && !CurrentProductId.isEmpty())
                ShowItemDetail(CurrentProductId, this);
            break;
        case 1: FunFullSizeView(); break;
        case 4: Pane->cmdNavigation_Click(0); break;
        case 5: Pane->cmdNavigation_Click(1); break;
        default: break;
        }
    } catch (...) {
        ReportError(QStringLiteral("SSCmdToolB_Click"), false);
    }
}

void FrmFullScale::FunFullSizeView()
{
    if (LstView->count() == 0 || CurrentProductId.isEmpty())
        return;
    // The key is "CT" followed by the category, so category 12 asks for "CT12", the form the
    // viewer gives its tree nodes. Passing the product as well makes the viewer open on it.
    OpenFullSizedView(FullSizeSource::Criterion, QStringLiteral("CTN"), QStringLiteral("CT") + CurrentCategoryTag,
                      CurrentProductId);
}
