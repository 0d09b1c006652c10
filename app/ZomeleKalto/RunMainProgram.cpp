#include "app/ZomeleKalto/MainModule.h"
#include "app/ZomeleKalto/ExternalWiring.h"
#include "catalogue/frmSplash.h"

#include <QApplication>

#if __has_include("mainwindow/frmMain.h")
#include "mainwindow/frmMain.h"
#define ZK_HAVE_BROWSER 1
#endif

int RunMainProgram(QApplication& app)
{
    // The wiring of the areas' windows and services, then the main window's
    // part of the hand-over.
    InstallExternalWindowsWiring(&WiredExternalWindows);
#ifdef ZK_HAVE_BROWSER
    InstallMainWindowHandOver();
#endif
    if (Main() != StartOutcome::ShowSplash)
        return 0;
    // The start-up window runs the second half of the start from its timer and
    // hands over to the main window.
    auto* splash = new frmSplash;
    splash->show();
    return app.exec();
}
