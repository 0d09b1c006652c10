#pragma once
// An in-memory picture of 24 bits a pixel with directly addressable pixel
// memory: Height rows of BytesPerScanLine bytes (Width x 3 rounded up to a
// multiple of 4), each pixel blue, green, red, the first row in memory being
// the bottom row of the picture. The JPEG codec reads into and writes from
// DIBSectionBitsPtr.
#include <QImage>

#include <memory>

class QPaintDevice;

class cDIBSection {
public:
    cDIBSection() = default;
    ~cDIBSection() { ClearUp(); }
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    // Puts a copy of the picture on the clipboard. With asDib true it shows
    // "Use Copy / Paste function instead!!!" and answers false.
    bool CopyToClipboard(bool asDib = false);
    // Fills the header for width x height and allocates the pixel memory.
    bool CreateDIB(int width, int height);
    void CreateFromPicture(const QImage& picture);
    // Frees any current picture and makes a new one (pixels zeroed). Throws
    // run-time error 6 (overflow) when the sizes do not fit 32 bits.
    bool Create(int width, int height);
    int BytesPerScanLine() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Copies from an upright picture at (left, top) into this one at (0, 0);
    // negative sizes stand for Width/Height.
    void LoadPictureBlt(const QImage& source, int left = 0, int top = 0, int width = -1, int height = -1);
    // Draws (srcLeft, srcTop, width x height) of this picture at (left, top) of `target`.
    void PaintPicture(QPaintDevice* target, int left = 0, int top = 0, int width = -1, int height = -1,
                      int srcLeft = 0, int srcTop = 0) const;
    // The pixel memory, bottom row first (null without a picture).
    QImage* hdc() { return m_bits ? &m_bits->image : nullptr; }
    const void* hDIB() const { return m_bits ? m_bits.get() : nullptr; }
    uchar* DIBSectionBitsPtr() { return m_bits ? m_bits->image.bits() : nullptr; }
    void RandomiseBits(bool gray = false);
    void ClearUp();
    // A resized copy (height first); null when it cannot be made. A source of
    // width or height 1 resized to another size throws run-time error 9.
    std::unique_ptr<cDIBSection> Resample(int newHeight, int newWidth) const;

    // The picture upright, as a QImage (24-bit RGB); null without a picture.
    QImage ToImage() const;
    // Makes the picture from an upright image.
    bool FromImage(const QImage& image);

private:
    struct Bits {
        QImage image;   // Format_BGR888, rows bottom-up
    };
    std::unique_ptr<Bits> m_bits;
    int m_width = 0;
    int m_height = 0;
};
