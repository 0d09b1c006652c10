// Entry point of the main program.
#include <QApplication>

#include "app/ZomeleKalto/MainModule.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZomeleKalto"));
    return RunMainProgram(app);
}
