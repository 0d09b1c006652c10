// Another program that has opened the catalogue but not read from it yet (it
// holds no lock): opens it, says "ready", and once a line arrives on its input
// adds one product and says "written".
//
//     catalogue_late_writer_helper <database> <product id>
#include "platform/Database.h"

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: catalogue_late_writer_helper <database> <product id>\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_busy_timeout(db, 10000);
    zk::RegisterJetFunctions(db);   // the catalogue's triggers call them; nothing is read
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "insert into tblPictures (IDPict) values (?)", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, argv[2], -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    sqlite3_close(db);
    std::printf("written\n");
    std::fflush(stdout);
    return 0;
}
