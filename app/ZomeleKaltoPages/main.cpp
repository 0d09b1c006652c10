// The page worker: lays out offscreen the pages from outside that the main
// programs hand it, one at a time, within the memory and CPU-time limits it
// is started with (see imaging/PageLayout.h), and answers for each that it
// fits, or nothing. Started by the programs themselves, never by hand.
#include "imaging/PageLayout.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--serve") != 0) {
        std::fprintf(stderr, "%s is started by ZomeleKalto to lay out pages.\n", PageLayout::kProgramName);
        return 2;
    }
    return PageLayout::Serve(argc, argv);
}
