/*
 * Picks the role from argv[1] and confines the process before handing over to the matching loop,
 * whose result is returned.
 */
#include "WorkerMain.h"

#include "Confinement.h"
#include "Serving.h"
#include "imaging/PictureWorkers.h"

#include <cstdio>
#include <cstring>

int RunPictureWorker(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--starter") == 0) {
        InstallConfinement(false);
        return PictureWorkers::ServeStarter(argc, argv);
    }
    // The argc test comes first because argv[1] is null without arguments; any other word, such as
    // "--help", ends with 2, unconfined.
    if (argc < 2 || std::strcmp(argv[1], "--serve") != 0) {
        std::fprintf(stderr, "%s is started by ZomeleKalto and Tabulex to read pictures.\n",
                     PictureWorkers::kProgramName);
        return 2;
    }
    InstallConfinement();
    return PictureWorkers::Serve(argc, argv);
}
