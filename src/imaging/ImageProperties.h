#pragma once
// One picture file and what can be asked of it: width and height in pixels,
// pixel format, resolution and its embedded property items (EXIF tags).
// Opening reads the picture's header only; the getters raise
// zk::AppError -2147221504 when no picture is open.
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class ImageProperties {
public:
    static constexpr int kErrorNumber = -2147221504;

    ImageProperties();
    ~ImageProperties();
    ImageProperties(const ImageProperties&) = delete;
    ImageProperties& operator=(const ImageProperties&) = delete;

    // True when the file opens as a picture; false (nothing raised) for a
    // missing, unreadable or oversized picture.
    bool OpenImage(const QString& fileName);
    int XXPixelFormat() const { return PixelFormat(); }
    // Forgets the open picture; does nothing when none is open.
    void CloseImage();
    int Width() const;
    int Height() const;
    int PixelFormat() const;                // GDI+ pixel format value
    float HorizontalResolution() const;     // dots per inch
    float VerticalResolution() const;
    // Value of property item `id`: byte array (type 1), text (2), list of
    // 16-bit integers (3), list of 32-bit integers (4, 9; fractions 5 and 10
    // give numerator, denominator pairs), or an empty variant.
    QVariant Item(int id) const;
    // Number of property ids; run-time error 91 before any successful OpenImage.
    int Count() const;
    // The property ids, in file order (for range-for loops).
    QList<int> NewEnum() const;

    bool isOpen() const { return m_open; }

private:
    struct PropertyItem {
        int id = 0;
        int type = 0;
        QByteArray value;
    };
    void ensureDecodedInfo() const;

    bool m_open = false;
    QString m_path;
    int m_width = 0;
    int m_height = 0;
    int m_pixelFormat = 0;
    mutable bool m_resolutionRead = false;
    mutable float m_dpiX = 96.0f;
    mutable float m_dpiY = 96.0f;
    std::optional<QList<PropertyItem>> m_properties;
};
