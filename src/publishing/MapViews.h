#pragma once
// The magnifying view of a product's map picture (data folder/MappingImgs):
// the page temppreview.htm in the work folder (for the magnifier script
// utilmapzoomer.js) and the native magnifier window that shows the picture
// reduced with a drag box and the box's part enlarged in a 400 x 300 clip.
#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;

#include "publishing/DetailPages.h"

namespace zk::publishing {

// The reduction of the map view is MagnifierShrinkFactor (publishing/DetailPages.h),
// shared with the detail pages' magnifier.

// Writes WorkFolderPath/temppreview.htm for the map picture at `mapPicture`.
void WriteMagnifierPage(const QString& mapPicture);

// Writes the page and its files for the product and shows the magnifier
// modally; nothing when the product has no map picture on disk.
void ShowMagnifyingMapView(const QString& productId);

// How the magnifier is shown (caption, picture path, shrink factor). The
// program shows MagnifierWindow; tests replace it.
std::function<void(const QString&, const QString&, int)>& MagnifierPresenter();

// The native magnifier: the reduced picture with a 400/shrink x 300/shrink
// box that follows the pointer while dragged (or jumps to a click), and the
// part of the picture under the box at full size.
class MagnifierWindow : public QDialog {
    Q_OBJECT
public:
    MagnifierWindow(const QString& caption, const QString& picturePath, int shrinkFactor, QWidget* parent = nullptr);

    // Moves the box so its top-left corner lies at `reduced` (reduced-view
    // pixels), kept inside the picture; the clip follows.
    void moveBoxTo(const QPointF& reduced);
    // The part of the full picture the clip shows.
    QRectF clipRect() const;
    bool isLoaded() const { return !m_picture.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QImage m_picture;
    int m_shrink = 5;
    QGraphicsScene* m_reducedScene = nullptr;
    QGraphicsView* m_reducedView = nullptr;
    QGraphicsRectItem* m_box = nullptr;
    QGraphicsScene* m_clipScene = nullptr;
    QGraphicsView* m_clipView = nullptr;
    QGraphicsPixmapItem* m_clipItem = nullptr;
    QPointF m_grab;
    bool m_dragging = false;
};

}  // namespace zk::publishing
