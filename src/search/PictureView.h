#pragma once
// PictureView: one picture, never decoded larger than the screen needs.
//  - Fit: decoded straight at the size that fits the view (a scaled JPEG
//    decode), never enlarged beyond the picture's own size;
//  - Actual size: 1:1, panned by the scroll bars or by dragging; only the
//    visible region is decoded (a clip-rect decode where the reader offers it).
#include <QAbstractScrollArea>
#include <QImage>
#include <QString>

class PictureView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    // Shows the picture of `path`; false (the view keeps what it showed) when it cannot be read.
    bool SetPicture(const QString& path);
    void Clear();
    void SetFit(bool fit);
    bool Fit() const { return m_fit; }
    QString Path() const { return m_path; }
    QSize PictureSize() const { return m_size; }
    // The size of the pixels decoded for the current view (for the tests).
    QSize DecodedSize() const { return m_decoded.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Layout();
    void Decode();

    QString m_path;
    QSize m_size;
    bool m_fit = false;
    QImage m_decoded;
    QRect m_decodedRect;       // actual size: the picture region m_decoded holds
    QPoint m_dragFrom;
    bool m_dragging = false;
};
