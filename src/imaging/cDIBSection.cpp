/*
 * Keeps a 24-bit picture in a QImage whose rows are stored bottom-up, and moves pixels between it
 * and ordinary upright images. Pictures enter through LoadPictureBlt and leave through ToImage,
 * which both flip vertically, while RandomiseBits and Resample work on the raw rows and need no
 * flip. The buffer and the two size fields are set and cleared together, so a null buffer means
 * "no picture" throughout.
 */
#include "imaging/cDIBSection.h"

#include "platform/Error.h"
#include "platform/Prompt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTime>

#include <cmath>

namespace {
// Ties go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }
}

// Width 5 needs 15 bytes and gives (15 + 3) / 4 * 4 = 16.
int cDIBSection::BytesPerScanLine() const
{
    return int(((qint64(m_width) * 3 + 3) / 4) * 4);
}

bool cDIBSection::CreateDIB(int width, int height)
{
    if ((qint64(width) * 3 + 3) > INT32_MAX)
        throw zk::AppError(zk::RuntimeError::Overflow, zk::kRuntimeSource, QStringLiteral("Overflow"));
    // Computed in 64 bits so the limit test itself cannot wrap: 30000 x 30000 gives 90000 * 30000
    // = 2,700,000,000, above INT32_MAX, and throws.
    const qint64 stride = ((qint64(width) * 3 + 3) / 4) * 4;
    if (stride * height > INT32_MAX)
        throw zk::AppError(zk::RuntimeError::Overflow, zk::kRuntimeSource, QStringLiteral("Overflow"));
    if (width <= 0 || height <= 0)
        return false;
    // Built aside and moved in only on success, so a failure here leaves the members as they were.
    auto bits = std::make_unique<Bits>();
    bits->image = QImage(width, height, QImage::Format_BGR888);
    // Raw row arithmetic elsewhere uses BytesPerScanLine, so an image with any other row length is
    // refused.
    if (bits->image.isNull() || bits->image.bytesPerLine() != stride)
        return false;
    bits->image.fill(0);
    m_bits = std::move(bits);
    m_width = width;
    m_height = height;
    return true;
}

bool cDIBSection::Create(int width, int height)
{
    // The old picture goes first, so a failed Create leaves the object empty.
    ClearUp();
    return CreateDIB(width, height);
}

void cDIBSection::ClearUp()
{
    m_bits.reset();
    m_width = 0;
    m_height = 0;
}

QImage cDIBSection::ToImage() const
{
    if (!m_bits)
        return QImage();
    return m_bits->image.mirrored(false, true).convertToFormat(QImage::Format_RGB888);
}

bool cDIBSection::FromImage(const QImage& image)
{
    if (image.isNull() || !Create(image.width(), image.height()))
        return false;
    LoadPictureBlt(image);
    return true;
}

void cDIBSection::CreateFromPicture(const QImage& picture)
{
    // A null picture is rejected before Create runs and keeps the current contents.
    if (picture.isNull() || !Create(picture.width(), picture.height()))
        return;
    LoadPictureBlt(picture);
}

void cDIBSection::LoadPictureBlt(const QImage& source, int left, int top, int width, int height)
{
    if (!m_bits || source.isNull())
        return;
    if (width < 0)
        width = m_width;
    if (height < 0)
        height = m_height;
    // Draw upright, then store bottom row first.
    QImage upright = m_bits->image.mirrored(false, true);
    {
        // The inner scope ends the painter before the image is read again. Source mode replaces
        // pixels instead of blending them with the old ones.
        QPainter p(&upright);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), source, QRect(left, top, width, height));
    }
    // This swaps in a new pixel buffer, so pointers taken earlier from DIBSectionBitsPtr are no
    // longer valid.
    m_bits->image = upright.mirrored(false, true);
}

void cDIBSection::PaintPicture(QPaintDevice* target, int left, int top, int width, int height, int srcLeft,
                               int srcTop) const
{
    if (!m_bits || !target)
        return;
    if (width < 0)
        width = m_width;
    if (height < 0)
        height = m_height;
    QPainter p(target);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(left, top), ToImage(), QRect(srcLeft, srcTop, width, height));
}

bool cDIBSection::CopyToClipboard(bool asDib)
{
    // The message box and clipboard both need a GUI application; without one the answer is false.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    if (asDib) {
        zk::MsgBox(QStringLiteral("Use Copy / Paste function instead!!!"), zk::MsgButtons::OK, zk::MsgIcon::None);
        return false;
    }
    if (!m_bits)
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setImage(ToImage());
    return true;
}

void cDIBSection::RandomiseBits(bool gray)
{
    if (!m_bits)
        return;
    // Seeded with whole seconds since midnight, so calls within the same second repeat the same
    // pattern.
    QRandomGenerator random(quint32(QTime::currentTime().msecsSinceStartOfDay() / 1000));
    const int stride = BytesPerScanLine();
    uchar* bits = DIBSectionBitsPtr();
    for (int y = 0; y < m_height; ++y) {
        uchar* row = bits + qint64(y) * stride;
        for (int x = 0; x < m_width; ++x) {
            uchar* px = row + x * 3;
            if (gray) {
                const uchar v = uchar(roundHalfEven(random.generateDouble() * 255));
                px[0] = px[1] = px[2] = v;
            } else {
                // Blue stays 0; the noise is in green and red only.
                px[0] = 0;
                px[1] = uchar(roundHalfEven(random.generateDouble() * 255));
                px[2] = uchar(roundHalfEven(random.generateDouble() * 255));
            }
        }
    }
}

std::unique_ptr<cDIBSection> cDIBSection::Resample(int newHeight, int newWidth) const
{
    auto target = std::make_unique<cDIBSection>();
    if (!target->Create(newWidth, newHeight))
        return nullptr;
    // Without a source picture the result is a zeroed one of the requested size.
    if (!m_bits)
        return target;
    // Tested before the minimum size below, so a picture 1 pixel wide or high can still be copied
    // at its own size.
    if (newWidth == m_width && newHeight == m_height) {
        target->m_bits->image = m_bits->image.copy();
        return target;
    }
    const int sw = m_width, sh = m_height, tw = newWidth, th = newHeight;
    if (sw < 2 || sh < 2)
        throw zk::AppError(zk::RuntimeError::SubscriptOutOfRange, zk::kRuntimeSource, QStringLiteral("Subscript out of range"));
    // Dividing by the target size keeps positions short of the last source column: 5 columns to 8
    // give a step of 0.5, and x = 7 lands on 3.5, halfway between columns 3 and 4.
    const float xScale = float(sw - 1) / float(tw);
    const float yScale = float(sh - 1) / float(th);
    const int sStride = BytesPerScanLine(), tStride = target->BytesPerScanLine();
    const uchar* src = m_bits->image.constBits();
    uchar* dst = target->m_bits->image.bits();
    for (int y = 0; y < th; ++y) {
        const float sy = yScale * float(y);
        const int iy = int(std::floor(sy));
        const float fy = sy - float(iy);
        const uchar* upper = src + qint64(iy) * sStride;
        const uchar* lower = src + qint64(qMin(iy + 1, sh - 1)) * sStride;
        uchar* out = dst + qint64(y) * tStride;
        for (int x = 0; x < tw; ++x) {
            const float sx = xScale * float(x);
            const int ix = int(std::floor(sx));
            const float fx = sx - float(ix);
            const int ix2 = qMin(ix + 1, sw - 1);
            for (int c = 0; c < 3; ++c) {
                // Blends vertically, then horizontally, rounding each time. With both fractions
                // 0.5, 10 and 13 give 12, 20 and 21 give 20, and the result is 16.
                const int left = roundHalfEven((1 - fy) * upper[ix * 3 + c] + fy * lower[ix * 3 + c]);
                const int right = roundHalfEven((1 - fy) * upper[ix2 * 3 + c] + fy * lower[ix2 * 3 + c]);
                out[x * 3 + c] = uchar(qBound(0, roundHalfEven((1 - fx) * left + fx * right), 255));
            }
        }
    }
    return target;
}
