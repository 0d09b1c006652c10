// The picture worker: measures, checks and decodes the pictures the main
// programs hand it, one at a time, within the memory and CPU-time limits it
// is started with (see imaging/PictureWorkers.h), confined before it looks at
// the first (see imaging/WorkerSandbox.h). Started by the programs themselves,
// never by hand.
#include "WorkerMain.h"

int main(int argc, char** argv)
{
    return RunPictureWorker(argc, argv);
}
