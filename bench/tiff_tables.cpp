// A crafted TIFF whose JPEG tables tag holds 300 MB: what the program's
// first look at a new picture costs (its checks, its header, its thumbnail),
// read or refused by a confined worker, side by side with one read of the
// whole file.
//
// Headline: the ratio look / one read (medians of interleaved pairs).
#include "Pairs.h"

#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureWorkers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>

namespace {

constexpr quint32 kTablesBytes = 300u << 20;

void put16(QByteArray& b, quint16 v)
{
    const quint16 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 2);
}

void put32(QByteArray& b, quint32 v)
{
    const quint32 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&le), 4);
}

// A 16 x 16 grey TIFF of one JPEG strip, its JPEG tables tag 300 MB long
// (a start-of-image marker, then zeros) after the strip.
bool writeTiff(const QString& path)
{
    struct Entry {
        quint16 tag, type;
        quint32 count, value;
    };
    const int entries = 11;
    const quint32 stripAt = 8 + 2 + entries * 12 + 4;
    const QByteArray strip("\xFF\xD8\xFF\xD9", 4);
    const quint32 tablesAt = stripAt + quint32(strip.size());
    const Entry ifd[entries] = {{256, 3, 1, 16},       {257, 3, 1, 16},       {258, 3, 1, 8},
                                {259, 3, 1, 7},        {262, 3, 1, 1},        {273, 4, 1, stripAt},
                                {277, 3, 1, 1},        {278, 3, 1, 16},       {279, 4, 1, quint32(strip.size())},
                                {284, 3, 1, 1},        {347, 7, kTablesBytes, tablesAt}};
    QByteArray head("II*\0", 4);
    put32(head, 8);
    put16(head, entries);
    for (const Entry& e : ifd) {
        put16(head, e.tag);
        put16(head, e.type);
        put32(head, e.count);
        if (e.type == 3) {
            put16(head, quint16(e.value));
            put16(head, 0);
        } else {
            put32(head, e.value);
        }
    }
    put32(head, 0);
    head += strip;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(head) != head.size())
        return false;
    QByteArray tables(1 << 20, '\0');
    tables[0] = '\xFF';
    tables[1] = '\xD8';
    for (quint32 written = 0; written < kTablesBytes; written += quint32(tables.size())) {
        if (f.write(tables) != tables.size())
            return false;
        tables[0] = tables[1] = '\0';
    }
    return true;
}

// The program's first look at a new picture: its checks, its header, its
// thumbnail; the seconds each took added to `parts`.
double look(const QString& path, double parts[3])
{
    QElapsedTimer t;
    t.start();
    (void)PictureClient::PassesPreChecks(path);
    const double checks = t.nsecsElapsed() / 1e9;
    QSize size;
    (void)PictureClient::ReadHeader(path, size);
    const double header = t.nsecsElapsed() / 1e9 - checks;
    (void)PictureClient::Decode(path, QSize(105, 105));
    const double all = t.nsecsElapsed() / 1e9;
    parts[0] += checks;
    parts[1] += header;
    parts[2] += all - checks - header;
    return all;
}

// One read of the whole file, the baseline: a look at the picture need not
// cost more than the file's bytes read once.
double readOnce(const QString& path)
{
    QElapsedTimer t;
    t.start();
    QFile f(path);
    qint64 total = 0;
    if (f.open(QIODevice::ReadOnly)) {
        QByteArray all(qsizetype(f.size()), Qt::Uninitialized);
        total = f.read(all.data(), all.size());
    }
    return total > 0 ? t.nsecsElapsed() / 1e9 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.tif"));
    if (!dir.isValid() || !writeTiff(path)) {
        std::fprintf(stderr, "cannot write the crafted TIFF\n");
        return 1;
    }
    if (PictureWorkers::ProgramPath().isEmpty()) {
        std::fprintf(stderr, "no picture worker beside the benchmark\n");
        return 1;
    }
    double parts[3] = {};
    const bench::PairFigures f = bench::RunPairs(
        [&] {
            PictureAnswers::Clear();   // asked of a worker, not answered from what was kept
            return look(path, parts);
        },
        [&] { return readOnce(path); });
    std::printf("per look through a worker: checks %.3f s, header %.3f s, thumbnail %.3f s\n", parts[0] / f.pairs,
                parts[1] / f.pairs, parts[2] / f.pairs);
    std::printf("%.2f ratio look/one read of the file (look %.4f s, one read %.3f s; target <= 1.0)\n", f.ratio, f.ours,
                f.baseline);
    return 0;
}
