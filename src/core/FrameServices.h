#pragma once
// What windows below the main window ask of the frame: its child windows, its
// menu items and tool buttons, the menu profile of a window, and the refresh
// of the catalogue browser. The main window implements the interface and
// installs it when it is made (at start-up); windows of the lower areas reach
// the frame only through it and never include a main-window header.
//
// While no frame is loaded (none installed, or the frame is gone) Frame() is
// null and the free functions below answer null, "" or false.
#include <QString>

class QAction;
class QToolButton;
class QWidget;

class FrameServices {
public:
    virtual ~FrameServices() = default;

    // The frame window itself; null once it is gone.
    virtual QWidget* Window() const = 0;
    // Its MDI children.
    virtual QWidget* ActiveChild() const = 0;                     // widget of the active child window or nullptr
    virtual QString ActiveChildName() const = 0;                  // its objectName, "" when none
    virtual QWidget* FindChild(const QString& name) const = 0;    // a loaded child window by name
    // Its controls by their names.
    virtual QAction* MenuItem(const QString& name) const = 0;     // e.g. "MnuGatewayPage"; nullptr when unknown
    virtual QToolButton* ToolButton(const QString& name) const = 0;   // "cmdBack", ...
    // The top menus' enabled state (used while a window fills).
    virtual void SetTopMenusEnabled(bool enabled) = 0;
    // Applies the menu and tool-button profile of a window (by its name).
    virtual void SetMenuProfile(const QString& windowName) = 0;
    // The catalogue browser `browser` (a child window named "frmMain"; other
    // widgets are left alone): refills its category tree, or its thumbnails of
    // a category (an empty tag as the browser's own Fill_Thumbs takes it).
    virtual void RefreshCategoryTree(QWidget* browser) = 0;
    virtual void RefreshBrowser(QWidget* browser, const QString& categoryTag) = 0;
    // After a command that changed the data of many products at once (the
    // bulk price update, the currency change): each open browsing window
    // shows the stored page of the product on show in its information pane
    // again, so the pane shows the new prices.
    virtual void RefreshInfoPanes() = 0;
};

// Installs the frame's services (nullptr removes them).
void InstallFrameServices(FrameServices* services);
// The frame's services while the frame is loaded, else nullptr.
FrameServices* Frame();

// Shorthands of the calls the windows make most.
bool MainFormLoaded();
QWidget* ActiveChildWindow();
QString ActiveChildName();
QWidget* FindChildWindow(const QString& name);
