#pragma once
// What the search and viewer windows need of the main window and its
// neighbours. The main window fills this table when it wires these windows
// (ExternalWindows.cpp); an empty entry does nothing, so the windows also run
// on their own (tests set the entries they look at).
#include <QString>

#include <functional>

class QWidget;

struct SearchHooks {
    // The main window's frame
    std::function<QWidget*()> MainWindow;                   // owner of the modal windows
    std::function<void(const QString& windowName)> SetMenuProfile;
    std::function<void(bool enabled)> SetBackEnabled;       // the Back tool button
    std::function<void(bool enabled)> SetTopMenusEnabled;   // the eight top menus (during a page fill)
    std::function<void()> PopupMenu;                        // the frame's pop-up menu at the pointer
    std::function<void(QWidget* child)> ShowChild;          // adds an MDI child (once), shows it in front
    std::function<QString()> ActiveChildName;
    std::function<void()> RefreshActiveBasket;              // RefreshList of the active child
    // The basket and the detail page
    std::function<void(const QString& productId)> AddToBasket;
    std::function<void(const QString& productId)> WriteProductDetailPage;   // the id, 0, "tblPictures"
    std::function<QString()> ProductDetailPagePath;
    // Commands of other areas
    std::function<void()> ShowPrintedCatalog;
    std::function<void()> NewAlbumFromBasket;
    std::function<void()> NewOfferFromBasket;
    std::function<void()> frmStart;                         // presentation dialog (reads CurrentProjectType, NewProject*)
    std::function<void()> frmNewItem_Edit;                  // product editor on DialogProductId
    std::function<bool(const QString& productId)> DeleteProducts;
    std::function<void()> PurgeEmptyDocuments;
};

SearchHooks& SearchServices();
// The main window when it is there (the owner of modal windows), else nullptr.
QWidget* MainWindowOrNull();
