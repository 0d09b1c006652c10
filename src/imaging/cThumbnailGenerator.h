#pragma once
// The thumbnail of one file as the desktop shows it: pictures by a scaled
// decode, other files by the desktop's icon for their type (on the window
// thread; none elsewhere). A file whose header reads as a picture but whose
// picture cannot be decoded has no thumbnail. The result comes
// in a pcMemDC, an in-memory picture surface that hands out copies of its area.
#include <QImage>
#include <QString>

#include <memory>

class QPaintDevice;

class pcMemDC {
public:
    pcMemDC() = default;

    void CreateFromPicture(const QImage& sPic) { CreateFromHBitmap(sPic); }
    // Grows the surface to the bitmap's size when needed and copies it to (0, 0).
    void CreateFromHBitmap(const QImage& hBmp);
    // Copies (lSrcLeft, lSrcTop, lWidth x lHeight) to `hDCTo` at (lLeft, lTop);
    // a negative size stands for Width/Height.
    void PaintPicture(QPaintDevice* hDCTo, int lLeft = 0, int lTop = 0, int lWidth = -1, int lHeight = -1,
                      int lSrcLeft = 0, int lSrcTop = 0);
    // A copy of an area (negative sizes: the whole width/height). An empty
    // surface gives a 0 x 0 picture.
    QImage Picture(int lLeft = 0, int lTop = 0, int lWidth = -1, int lHeight = -1) const;
    QImage* hdc() { return m_surface.isNull() ? nullptr : &m_surface; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Only a larger value rebuilds the surface (size only grows).
    void setWidth(int lW);
    void setHeight(int lH);

private:
    void rebuild(int w, int h);
    QImage m_surface;
    int m_width = 0;
    int m_height = 0;
};

class cThumbnailGenerator {
public:
    static constexpr int IEIFLAG_OFFLINE = 0x8;
    static constexpr int IEIFLAG_ASPECT = 0x4;
    static constexpr int IEIFLAG_SCREEN = 0x20;
    static constexpr int IEIFLAG_NOBORDER = 0x100;

    int Options() const { return m_options; }
    void setOptions(int eOptions) { m_options = eOptions; }
    int DesiredWidth() const { return m_width; }
    void setDesiredWidth(int lWidth) { m_width = lWidth; }
    int DesiredHeight() const { return m_height; }
    void setDesiredHeight(int lHeight) { m_height = lHeight; }
    QString filename() const { return m_fileName; }
    void setFilename(const QString& sFileName) { m_fileName = sFileName; }

    // The thumbnail, or null when none can be made (no folder part, a file not
    // in its folder under exactly that name, a picture that cannot be
    // decoded, a file with no picture or icon). Any thread may ask.
    std::unique_ptr<pcMemDC> GetThumbnail();

private:
    int m_options = 296;
    int m_width = 41;
    int m_height = 41;
    QString m_fileName;
};
