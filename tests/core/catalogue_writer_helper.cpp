// Another program writing to the catalogue: opens it with the program's own
// connection, begins a transaction and adds a product, says "ready", and
// commits once a line arrives on its input (then says "committed").
//
//     catalogue_writer_helper <database> <product id>
#include "platform/Database.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: catalogue_writer_helper <database> <product id>\n");
        return 2;
    }
    try {
        zk::Connection db;
        db.open(args.at(1));
        db.beginTransaction();
        db.execute(QStringLiteral("insert into tblPictures (IDPict) values (?)"), {args.at(2)});
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
        db.commitTransaction();
        std::printf("committed\n");
        std::fflush(stdout);
    } catch (const zk::AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}
