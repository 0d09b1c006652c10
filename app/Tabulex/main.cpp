// Entry point of the spreadsheet program: the export dialog, once.
#include <QApplication>

#ifdef ZK_HAVE_SPREADSHEET
#include "spreadsheet/FrmDCatlog.h"
#endif

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tabulex"));
#ifdef ZK_HAVE_SPREADSHEET
    FrmDCatlog dialog;
    dialog.exec();
#endif
    return 0;
}
