#include "imaging/AnswerPixels.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace AnswerPixels {

namespace {

// A small picture takes a block of this size (a thumbnail fitted into
// 112 x 112 at 32 bits a pixel fits); a larger one memory of its own.
constexpr qint64 kBlockBytes = 64 * 1024;
constexpr size_t kMostKept = size_t(kKeptBytes / kBlockBytes);

// The blocks of small pictures let go, kept for the next ones (up to
// kMostKept; past that a block goes back to the allocator). Never
// destroyed: a picture may be let go while the program ends.
class Blocks {
public:
    static Blocks& instance()
    {
        static Blocks* blocks = new Blocks;
        return *blocks;
    }
    uchar* take()
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_kept.empty()) {
                uchar* block = m_kept.back();
                m_kept.pop_back();
                return block;
            }
        }
        return static_cast<uchar*>(std::malloc(size_t(kBlockBytes)));
    }
    void giveBack(uchar* block)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_kept.size() < kMostKept) {
                try {
                    m_kept.push_back(block);
                    return;
                } catch (...) {
                    // (no room to keep it: it goes)
                }
            }
        }
        std::free(block);
    }
    qint64 keptBytes()
    {
        std::lock_guard lock(m_mutex);
        return qint64(m_kept.size()) * kBlockBytes;
    }

private:
    Blocks() { m_kept.reserve(kMostKept); }
    std::mutex m_mutex;
    std::vector<uchar*> m_kept;
};

void giveBackBlock(void* block)
{
    Blocks::instance().giveBack(static_cast<uchar*>(block));
}

// Reads `n` bytes at `at` of `fd` into `to`; false when they are not all there.
bool readAt(int fd, uchar* to, qint64 n, qint64 at)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, to, size_t(n), off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        n -= got;
        at += got;
    }
    return true;
}

}  // namespace

QImage Read(int fd, qint64 offset, int width, int height, qint64 bytesPerLine, QImage::Format format)
{
    if (width <= 0 || height <= 0 || bytesPerLine <= 0 || offset < 0)
        return QImage();
    qint64 bytes = 0;
    if (__builtin_mul_overflow(bytesPerLine, qint64(height), &bytes))
        return QImage();
    if (bytes <= kBlockBytes) {
        Blocks& blocks = Blocks::instance();
        uchar* block = blocks.take();
        if (!block)
            return QImage();
        if (!readAt(fd, block, bytes, offset)) {
            blocks.giveBack(block);
            return QImage();
        }
        QImage image(block, width, height, qsizetype(bytesPerLine), format, giveBackBlock, block);
        if (image.isNull())
            blocks.giveBack(block);
        return image;
    }
    QImage image(width, height, format);
    if (image.isNull())
        return QImage();
    if (image.bytesPerLine() == bytesPerLine)
        return readAt(fd, image.bits(), bytes, offset) ? image : QImage();
    const qint64 row = qMin<qint64>(image.bytesPerLine(), bytesPerLine);
    for (int y = 0; y < height; ++y)
        if (!readAt(fd, image.scanLine(y), row, offset + qint64(y) * bytesPerLine))
            return QImage();
    return image;
}

qint64 KeptBytes()
{
    return Blocks::instance().keptBytes();
}

}  // namespace AnswerPixels
