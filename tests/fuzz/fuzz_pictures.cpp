// Fuzz entry for picture type detection and loading: the bytes become a file
// (its extension chosen by the first byte, so that lying extensions are met),
// which goes through the checks before any decoder (on its bytes), the type
// query, the measuring, the decoders (full and reduced size), the property
// reader and FreeImage.
//
// The libFuzzer build compiles this file with the few picture sources it
// reaches (see libfuzzer/CMakeLists.txt). The regression build links the whole
// imaging area and defines ZK_FUZZ_WITH_PIPELINE, which adds the pipeline's
// measuring on top.
#include "imaging/FreeImageBinding.h"
#include "imaging/ImageProperties.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureWorkers.h"

#ifdef ZK_FUZZ_WITH_PIPELINE
#include "core/SharedState.h"
#include "imaging/PicturePipeline.h"
#include "platform/Prompt.h"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
struct World {
    std::unique_ptr<QTemporaryDir> dir;
#ifdef ZK_FUZZ_WITH_PIPELINE
    std::unique_ptr<zk::ScriptedPrompts> prompts;
#endif
};
World& world()
{
    static World w;
    return w;
}

// Broken pictures make the decoders warn on every input; the run reports
// crashes, not warnings.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
}  // namespace

// As in a picture worker, whose memory limit makes an allocation past it
// fail: one past the workers' limit returns null (the decoder must cope with
// that) instead of being taken as the fuzzer's out-of-memory.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=1536:allocator_may_return_null=1";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static int count = 1;
    static char name[] = "fuzz_pictures";
    static char* args[] = {name, nullptr};
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    World& w = world();
    // The decoders themselves are fuzzed, in this process: a worker would
    // only turn their crashes into refusals.
    PictureWorkers::RunInProcess();
    // Within the fuzzer's own memory limit (and its sanitizers' overhead):
    // the decoders are held to the smallest budget, as a worker with the
    // least memory would hold them.
    PictureWorkers::Limits limits = PictureWorkers::CurrentLimits();
    limits.memoryBytes = PictureIO::kDecodeBudgetBytes + PictureIO::kWorkerReserveBytes;
    PictureWorkers::SetLimits(limits);
    qInstallMessageHandler(dropMessage);
    if (!QCoreApplication::instance())
        new QCoreApplication(count, args);   // lives to the end of the process
    w.dir = std::make_unique<QTemporaryDir>();
#ifdef ZK_FUZZ_WITH_PIPELINE
    w.prompts = std::make_unique<zk::ScriptedPrompts>();
    WorkFolderPath = w.dir->filePath(QStringLiteral("thimg"));
    QDir().mkpath(WorkFolderPath);
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const extensions[] = {"jpg", "png", "gif", "bmp", "tif", "psd", "dib", "rle"};
    World& w = world();
    if (!w.dir)
        LLVMFuzzerInitialize(nullptr, nullptr);
    const QString ext = QString::fromLatin1(extensions[size ? data[0] % 8 : 0]);
    const QString path = w.dir->filePath(QStringLiteral("input.") + ext);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    GetPictureType(path);
    // The checks on bytes held in memory (the import's gate reads them so).
    PictureIO::PassesPreChecks(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    QSize header;
    QByteArray format;
    PictureIO::ReadHeader(path, header, &format);
    PictureIO::IsComplete(path, format);
    ImageProperties properties;
    if (properties.OpenImage(path)) {
        properties.Width();
        properties.Height();
        properties.PixelFormat();
        properties.HorizontalResolution();
        properties.Count();
        for (int id : properties.NewEnum())
            properties.Item(id);
    }
    PictureIO::Decode(path, QSize(40, 30));
    PictureIO::Decode(path);
    LoadWithFreeImage(path);
    QSize psd;
    ReadPsdHeader(path, psd);
#ifdef ZK_FUZZ_WITH_PIPELINE
    MeasurePicture(path, nullptr, nullptr);
    w.prompts->clear();
#endif
    return 0;
}
