#pragma once
// What the album windows need of the main window and of the search area's
// viewers. The main window fills this table when it wires the album windows
// (ExternalWindows.cpp); an empty entry does nothing, so the windows also run
// on their own (tests set the entries they look at).
#include <QString>

#include <functional>

class QWidget;

struct AlbumHooks {
    // The main window's frame
    std::function<QWidget*()> MainWindow;                   // owner of the modal windows
    std::function<void(const QString& windowName)> SetMenuProfile;
    std::function<void(bool enabled)> SetBackEnabled;       // the Back tool button
    std::function<void(bool enabled)> SetTopMenusEnabled;   // the eight top menus (during a page fill)
    std::function<void()> PopupMenu;                        // the frame's thumbnail pop-up menu at the pointer
    // The basket and the detail page
    std::function<void(const QString& productId)> AddToBasket;
    std::function<void()> ClearSelectionBasket;
    // Writes the detail page of a product (table "tblPictures") or of an album
    // item (table "AlbumItem", by item id) and returns the page file's path.
    std::function<QString(const QString& productId, int itemId, const QString& table)> WriteProductDetailPage;
    // Windows of the search area
    std::function<void(const QString& productId)> FrmItemDetail;       // information sheet, modal
    std::function<void(const QString& productId)> frmImage;            // picture pop-up of a basket row
    std::function<void()> ShowProductPicture;                          // picture of CurrentProductId
    // Full-size viewer on the source tree node (tag, key), showing the product.
    std::function<void(const QString& nodeTag, const QString& nodeKey, const QString& productId)> FullSizedView;
};

AlbumHooks& AlbumServices();
