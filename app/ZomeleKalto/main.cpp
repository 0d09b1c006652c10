// Entry point of the main program.
#include <QApplication>

#include <clocale>

#include "app/ZomeleKalto/MainModule.h"
#include "outsidepage/OutsidePage.h"
#include "platform/TabKeys.h"

int main(int argc, char* argv[])
{
    // The web engine that shows pages from outside is set up before the
    // application object.
    OutsidePage::PrepareEngine();
    QApplication app(argc, argv);
    // The application object gives the C library the desktop's locale; numbers
    // that libraries print or read for files, SQL and other programs keep the
    // point form. What people see and type goes through the program's own
    // number rules, which follow the desktop.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("ZomeleKalto"));
    zk::InstallTabKeys();
    return RunMainProgram(app);
}
