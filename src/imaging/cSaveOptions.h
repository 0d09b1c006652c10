#pragma once
// Four settings for saving pictures as JPEG or TIFF; values are stored as given.
class cSaveOptions {
public:
    int JpgQuality() const { return m_jpgQuality; }
    void setJpgQuality(int v) { m_jpgQuality = v; }
    int JpgTransformation() const { return m_jpgTransformation; }
    void setJpgTransformation(int v) { m_jpgTransformation = v; }
    int TiffCompression() const { return m_tiffCompression; }
    void setTiffCompression(int v) { m_tiffCompression = v; }
    int TiffBitDepth() const { return m_tiffBitDepth; }
    void setTiffBitDepth(int v) { m_tiffBitDepth = v; }

private:
    int m_jpgQuality = 100;        // 0 to 100
    int m_jpgTransformation = 0;   // lossless transformation, 0 for none
    int m_tiffCompression = 6;     // encoder value; 6 is no compression
    int m_tiffBitDepth = 24;
};
