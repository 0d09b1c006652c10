// Runs the fuzz entry over the seed corpus and a fixed set of mutations of
// it, for builds without libFuzzer: a bounded, repeatable regression run.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder> [mutations per file]\n", argv[0]);
        return 2;
    }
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
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(seed.constData()), size_t(seed.size()));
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
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++runs;
        }
    }
    std::printf("%d inputs ran\n", runs);
    return 0;
}
