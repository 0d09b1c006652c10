#include "core/MainModule.h"
#include "core/frmSplash.h"

#include <QApplication>

#if __has_include("mainwindow/frmMain.h")
#include "mainwindow/frmMain.h"
#define ZK_HAVE_BROWSER 1
#endif

int RunMainProgram(QApplication& app)
{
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
