// Runs the fuzz entry over the seed corpus and a fixed set of mutations of
// it, for builds without libFuzzer: a bounded, repeatable regression run.
//
// The run holds itself to what a picture worker with the least memory is
// held to: its memory limit (RLIMIT_DATA, the decode budget plus the worker's
// reserve, so that an allocation past it fails as it would in a worker
// instead of taking the machine's memory) and a worker's CPU limit for each
// input. An allocation that fails with std::bad_alloc is a refusal, as in a
// worker; an input that passes the CPU limit ends the run, named.
#include "imaging/PictureIO.h"
#include "imaging/PictureWorkers.h"
#include "imaging/WorkerProcess.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/resource.h>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// What the CPU-limit handler prints: the input being run.
char g_current[512] = "";

void cpuLimitPassed(int)
{
    static const char head[] = "an input passed a picture worker's CPU limit: ";
    (void)!::write(STDERR_FILENO, head, sizeof head - 1);
    (void)!::write(STDERR_FILENO, g_current, std::strlen(g_current));
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(3);
}

int g_refused = 0;

void runOne(const QString& name, int mutation, const QByteArray& bytes, int cpuSeconds)
{
    std::snprintf(g_current, sizeof g_current, "%s, %s %d", qPrintable(name),
                  mutation < 0 ? "the seed itself" : "mutation", mutation);
    WorkerProcess::LimitCpuFromNow(cpuSeconds);
    try {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    } catch (const std::bad_alloc&) {
        ++g_refused;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [mutations per file]\n", argv[0]);
        return 2;
    }
    rlimit data{};
    ::getrlimit(RLIMIT_DATA, &data);
    const rlim_t memory = rlim_t(PictureIO::kDecodeBudgetBytes + PictureIO::kWorkerReserveBytes);
    data.rlim_cur = data.rlim_max == RLIM_INFINITY ? memory : qMin(memory, data.rlim_max);
    if (::setrlimit(RLIMIT_DATA, &data) != 0) {
        std::perror("setrlimit(RLIMIT_DATA)");
        return 2;
    }
    const int cpuSeconds = PictureWorkers::DefaultLimits().cpuSeconds;
    std::signal(SIGXCPU, cpuLimitPassed);
    LLVMFuzzerInitialize(&argc, &argv);
    const int mutations = argc > 2 ? QByteArray(argv[2]).toInt() : 300;
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    QRandomGenerator random(20240601);
    int runs = 0;
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        QFile f(corpus.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray seed = f.readAll();
        runOne(name, -1, seed, cpuSeconds);
        ++runs;
        for (int m = 0; m < mutations && !seed.isEmpty(); ++m) {
            QByteArray bytes = seed;
            const int kind = random.bounded(4);
            const int flips = 1 + random.bounded(16);
            for (int k = 0; k < flips; ++k)
                bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
            if (kind == 1)
                bytes.truncate(random.bounded(int(bytes.size())));
            if (kind == 2) {   // a size field made huge
                const int at = random.bounded(qMax(1, int(bytes.size()) - 4));
                for (int k = 0; k < 4 && at + k < bytes.size(); ++k)
                    bytes[at + k] = char(0x7F);
            }
            runOne(name, m, bytes, cpuSeconds);
            ++runs;
        }
    }
    std::printf("%d inputs ran (%d refused for want of memory)\n", runs, g_refused);
    return 0;
}
