// Entry point of the spreadsheet program: the export dialog, once.
#include <QApplication>

#include <clocale>

#include "platform/TabKeys.h"

#ifdef ZK_HAVE_SPREADSHEET
#include "spreadsheet/FrmDCatlog.h"
#endif

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The application object gives the C library the desktop's locale; numbers
    // that libraries print or read for files, SQL and other programs keep the
    // point form. What people see and type goes through the program's own
    // number rules, which follow the desktop.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Tabulex"));
    zk::InstallTabKeys();
#ifdef ZK_HAVE_SPREADSHEET
    FrmDCatlog dialog;
    dialog.exec();
#endif
    return 0;
}
