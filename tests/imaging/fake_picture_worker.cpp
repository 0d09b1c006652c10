// A picture worker that lies: it speaks the workers' frames as the real one
// does, but answers every request with what the file it is handed names
// ("fake:<answer>"), crafted to test that the program refuses what it cannot
// trust and stays alive. Started by the workers' test through
// ZOMELEKALTO_PICTURE_WORKER, as the program starts the real worker.
//
//   sound      two 4 x 3 pictures filled with one colour, as the real worker
//              sends them (the control: the crafting itself is right)
//   colors     a colour table of 2^31 entries (of which none follow)
//   delays     2^30 frame delays (of which none follow)
//   overflow   rows of 2^62 bytes: their length times the height overflows
//   offset     a place in the memory file so far that place plus length
//              overflows
//   unsealed   sound pictures in a memory file that is not sealed
//   shrunk     the same, shrunk to nothing by the worker once it is sent
//   few        one picture where two were asked for
//   palette    an 8-bit paletted picture with two colours (its pixels' values
//              past them)
//   indexed    an 8-bit paletted picture with no colour table
//   mono       a 1-bit picture with no colour table
//   grey       an 8-bit grey picture (a format the program takes no more)
//
// A batch is answered the same way, file by file, each file's answer in a
// frame of its own as a single request's.
//
// With FAKE_PICTURE_WORKER_SAYS=damaged in its environment it answers every
// request, whatever the file, that the picture is damaged: a worker whose
// every verdict is wrong. Like the real worker it says it is ready first.
#include "imaging/PictureIO.h"
#include "imaging/PictureWorkers.h"
#include "imaging/WorkerProcess.h"

#include <QByteArray>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QImage>
#include <QList>
#include <QSize>

#include <cstdlib>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Head {
    qint32 width = 4, height = 3, format = int(QImage::Format_RGB32);
    qint64 bytesPerLine = 16, offset = 0, bytes = 48;
    quint32 colorCount = 0;   // written as a list's count, with no entries when it is a lie
    QList<QRgb> colors;       // written whole when there are any
};

// One memory file holding `pictures` pictures of 4 x 3 at page offsets;
// sealed as the real worker seals it unless `sealed` is false.
int pixelsFile(int pictures, bool sealed, qint64 page)
{
    const int fd = ::memfd_create("fake-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0 || ::ftruncate(fd, off_t(page * pictures)) != 0)
        std::exit(10);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    for (int i = 0; i < pictures; ++i)
        if (::pwrite(fd, image.constBits(), size_t(image.sizeInBytes()), off_t(i * page)) != image.sizeInBytes())
            std::exit(11);
    if (sealed && ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        std::exit(12);
    return fd;
}

void writeHeads(QDataStream& s, const QList<Head>& heads)
{
    for (const Head& h : heads) {
        s << h.width << h.height << h.format << h.bytesPerLine << h.offset << h.bytes << qint32(0) << qint32(0);
        if (h.colors.isEmpty())
            s << h.colorCount;
        else
            s << h.colors;
        s << QByteArray();   // no colour profile
    }
}

QByteArray answer(const QList<Head>& heads, quint32 delayCount)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << true << qint32(0) << quint32(0) << QSize(4, 3) << QByteArray("png") << QSize(4, 3) << qint32(0) << qint64(0)
      << qint64(0) << qint64(0) << qint64(0) << qint32(0);
    s << delayCount;   // the delays' count, with no entries: a lie or none
    s << qint32(heads.size());
    writeHeads(s, heads);
    return out;
}

// The file of a request is damaged.
QByteArray damaged()
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    const quint32 failure = quint32(PictureIO::Failure::Damaged);
    s << false << qint32(2) << failure << QSize() << QByteArray() << QSize() << qint32(0) << qint64(0) << qint64(0)
      << qint64(0) << qint64(0);
    s << qint32(0) << quint32(0) << qint32(0);
    return out;
}

// The pictures a file "fake:<what>" names, the first at `base` of the
// memory file; `sealed` and `shrunk` cleared where it asks for that.
QList<Head> headsFor(const QByteArray& what, qsizetype sizes, qint64 base, qint64 page, quint32& delays,
                     bool& sealed, bool& shrunk)
{
    QList<Head> heads(qMax<qsizetype>(1, qMin<qsizetype>(sizes, 2)));
    heads[0].offset = base;
    if (heads.size() > 1)
        heads[1].offset = base + page;
    if (what == "colors") {
        heads[0].colorCount = 1u << 31;
    } else if (what == "delays") {
        delays = 1u << 30;
    } else if (what == "overflow") {
        heads[0].bytesPerLine = qint64(1) << 62;
        heads[0].bytes = 0;
    } else if (what == "offset") {
        heads[1].offset = std::numeric_limits<qint64>::max() / page * page;
    } else if (what == "unsealed" || what == "shrunk") {
        sealed = false;
        shrunk = shrunk || what == "shrunk";
    } else if (what == "few") {
        heads.removeLast();
    } else if (what == "palette" || what == "indexed" || what == "mono" || what == "grey") {
        if (what == "palette")
            heads[0].colors = {qRgb(250, 0, 0), qRgb(0, 0, 250)};
        heads[0].format = int(what == "indexed" || what == "palette" ? QImage::Format_Indexed8
                              : what == "mono"                      ? QImage::Format_Mono
                                                                    : QImage::Format_Grayscale8);
        heads[0].bytesPerLine = 4;
        heads[0].bytes = 12;
    }
    return heads;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "--serve") != 0)
        return 2;
    const int sock = std::atoi(argv[2]);
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const bool allDamaged = qgetenv("FAKE_PICTURE_WORKER_SAYS") == "damaged";
    if (!WorkerProcess::SendFrame(sock, QByteArray(PictureWorkers::kReadyWord)))
        return 0;
    for (;;) {
        QByteArray request;
        QList<int> fds;
        if (!WorkerProcess::RecvFrame(sock, request, &fds, QDeadlineTimer(QDeadlineTimer::Forever)))
            return 0;
        if (fds.isEmpty() && request == "ZomeleKaltoPictures stop")
            continue;   // (its batch was answered before it came)
        if (fds.isEmpty())
            return 3;
        // As many pictures as the request asks sizes for (at least one).
        QDataStream asked(request);
        quint32 op = 0;
        QList<QSize> targets;
        asked >> op;
        const bool batch = op == 16;   // (a batch: its question inside)
        if (batch) {
            qint32 count = 0;
            QByteArray inner;
            asked >> count >> inner;
            QDataStream question(inner);
            question >> op >> targets;
        } else {
            asked >> targets;
        }
        // Each file its answer, in a frame of its own (a batch's in turn).
        for (int fd : fds) {
            if (allDamaged) {
                ::close(fd);
                if (!WorkerProcess::SendFrame(sock, damaged()))
                    return 4;
                continue;
            }
            char name[64] = {};
            const ssize_t got = ::pread(fd, name, sizeof name - 1, 0);
            ::close(fd);
            const QByteArray what = got > 5 ? QByteArray(name + 5, int(got - 5)).trimmed() : QByteArray();
            quint32 delays = 0;
            bool sealed = true, shrunk = false;
            const QList<Head> heads = headsFor(what, targets.size(), 0, page, delays, sealed, shrunk);
            const int pixels = pixelsFile(2, sealed, page);
            const bool sent = WorkerProcess::SendFrame(sock, answer(heads, delays), {pixels});
            if (shrunk)
                (void)::ftruncate(pixels, 0);
            ::close(pixels);
            if (!sent)
                return 4;
        }
    }
}
