#include "app/ZomeleKalto/MainModule.h"
#include "app/ZomeleKalto/ExternalWiring.h"
#include "catalogue/frmSplash.h"

#include <QApplication>

#include "mainwindow/frmMain.h"

int RunMainProgram(QApplication& app)
{
    // The wiring of the areas' windows and services, then the main window's
    // part of the hand-over.
    InstallExternalWindowsWiring(&WiredExternalWindows);
    InstallMainWindowHandOver();
    if (Main() != StartOutcome::ShowSplash)
        return 0;
    // The start-up window runs the second half of the start from its timer and
    // hands over to the main window.
    auto* splash = new frmSplash;
    splash->show();
    return app.exec();
}
