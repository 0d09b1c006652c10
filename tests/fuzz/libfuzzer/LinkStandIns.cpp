// Stand-ins for the few routines of other files that the picture sources
// reference but the fuzz entry never reaches in a way that matters: the
// error reporter (a window and a message box in the program; here a handled
// error is a normal outcome of a broken picture). FitInsideBox is only referenced by PictureIO::FittedSize, which the
// entry does not call: reaching it means the entry grew, so it stops the run.
#include "platform/ErrModule.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/PicturePipeline.h"
#include "imaging/PictureWorkPool.h"

#include <cstdio>
#include <cstdlib>

void ReportError(const QString& label, bool silent)
{
    Q_UNUSED(label);
    Q_UNUSED(silent);
}

bool FitInsideBox(int&, int&, int, int)
{
    std::fputs("fuzz_pictures: FitInsideBox reached; build the fuzz target with the pipeline source\n", stderr);
    std::abort();
}

// The workers' estimate request; the fuzz entry decodes in its own process.
qint64 PictureWorkPool::EstimateDecodeBytes(const QString&)
{
    std::fputs("fuzz_pictures: the work pool's estimate reached\n", stderr);
    std::abort();
}
