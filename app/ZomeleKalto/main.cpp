// Entry point of the main program.
#include <QApplication>

#if __has_include("app/ZomeleKalto/MainModule.h")
#include "app/ZomeleKalto/MainModule.h"
#define ZK_HAVE_MAIN_MODULE 1
#endif

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZomeleKalto"));
#ifdef ZK_HAVE_MAIN_MODULE
    return RunMainProgram(app);
#else
    return 0;
#endif
}
