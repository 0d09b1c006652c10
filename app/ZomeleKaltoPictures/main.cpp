// The picture worker: measures, checks and decodes the pictures the main
// programs hand it, one at a time, within the memory and CPU-time limits it
// is started with (see imaging/PictureWorkers.h), confined before it looks at
// the first (see imaging/WorkerSandbox.h). Started by the programs themselves,
// never by hand.
#include "Confinement.h"
#include "imaging/PictureWorkers.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--starter") == 0) {
        InstallConfinement(false);
        return PictureWorkers::ServeStarter(argc, argv);
    }
    if (argc < 2 || std::strcmp(argv[1], "--serve") != 0) {
        std::fprintf(stderr, "%s is started by ZomeleKalto and Tabulex to read pictures.\n",
                     PictureWorkers::kProgramName);
        return 2;
    }
    InstallConfinement();
    return PictureWorkers::Serve(argc, argv);
}
