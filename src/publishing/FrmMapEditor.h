#pragma once
// The virtual viewer: a strip of the basket's products at the top and a
// 1000 x 1000 canvas below it, onto which the selected product's picture is
// stamped with the left mouse button. Every press after the first stamp
// writes an undo snapshot (TempFolderPath/MapEdit/map<N>.bmp); the toolbar
// runs New, Load, Save, the BMP/JPG/GIF exports, Undo, Redo and the
// background colour and picture.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>

class QAction;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QScrollBar;
class QToolBar;

namespace zk::publishing {

// The canvas: back colour, picture (drawn at the top-left corner) and the
// stamps drawn since the picture was last set.
class MapCanvas {
public:
    static constexpr int kSide = 1000;
    MapCanvas();
    const QImage& image() const { return m_image; }
    QColor backColor() const { return m_back; }
    bool hasPicture() const { return !m_picture.isNull(); }
    // Back colour and picture only (every stamp erased).
    void setPicture(const QImage& picture);
    void clearPicture() { setPicture(QImage()); }
    void setBackColor(const QColor& color);
    // The picture copied opaquely with its top-left corner at (x, y), cut at the edges.
    void stamp(const QImage& picture, int x, int y);

private:
    void redraw();
    QColor m_back = Qt::white;
    QImage m_picture;
    QImage m_image;
};

// Strip geometry for a strip `width` pixels wide and a base cell of `base`.
struct StripGeometry {
    int columns = 0;
    int cellSize = 0;
};
StripGeometry StripLayout(int width, int base = 61);

// The destination of an export: the chosen name with the text after the last
// "." of its file name replaced by `extension`; a name without one gets it added.
QString ExportFileName(const QString& chosen, const QString& extension);

class FrmMapEditor : public QWidget {
    Q_OBJECT
public:
    explicit FrmMapEditor(QWidget* parent = nullptr);
    ~FrmMapEditor() override;

    // ---- Public members ---------------------------------------------------------
    int ThumbIndex = 1;
    Q_INVOKABLE void Select_Thumb(int step);
    Q_INVOKABLE void Refresh_Thumbs();
    Q_INVOKABLE void ShowMemoFields(int CurrentIndex, const QString& Caption);
    Q_INVOKABLE void Form_Activate();

    // ---- Commands (toolbar keys) -------------------------------------------------
    void Command(const QString& key);            // New, Load, Save, Undo, Redo, Color, Image
    void ExportCommand(const QString& key);      // JPG, GIF, BMP
    bool Save();
    // The closing question; false when the user chose Cancel (the window stays).
    Q_INVOKABLE bool QueryUnload();

    // ---- Canvas presses (canvas pixels) --------------------------------------------
    void CanvasPress(Qt::MouseButton button, int x, int y);
    void CanvasMove(int x, int y);
    // A press in the strip (strip pixels).
    void StripPress(Qt::MouseButton button, int x, int y);

    // ---- State (read by tests) -------------------------------------------------------
    const MapCanvas& canvas() const { return m_canvas; }
    int SnapshotCount = 0;
    int CanvasChanged = -1;                      // -1 empty (just opened), 0, 1
    int StripColumns = 0;
    int StripCellSize = 0;
    int StripProductCount = 0;
    int HighlightedIndex = -1;
    int MapEditorVisibleThumbs = 0;
    QStringList MapEditorThumbIds;               // index 0 = cell 1
    QString snapshotFolder() const;
    QString snapshotFile(int n) const;
    bool undoEnabled() const;
    bool redoEnabled() const;
    bool outlineVisible() const;
    QString positionText() const;
    const QImage& stripImage() const { return m_strip; }
    const QImage& stampPicture() const { return m_stamp; }
    int stripHeight() const { return m_strip.height(); }
    int stripScrollMaximum() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A change of screen size (both sides) lays the strip out again.
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutStrip(int base);
    void fillStrip();
    void drawCellFrame(int index, const QColor& color);
    void writeSnapshot();
    void clearSnapshots();
    bool askSave();   // false on Cancel
    bool loadPictureFile(const QString& path, QImage& into);
    void showCanvas();
    int snapshotFileCount() const;
    QImage preview(const QString& path);

    MapCanvas m_canvas;
    QImage m_stamp;                 // Picture_Loaded
    QImage m_beforeFirst;           // the canvas before the first snapshot of a series
    QImage m_strip;                 // picSlice
    QHash<QString, QImage> m_previews;   // strip previews by path and time
    QToolBar* m_commands = nullptr;
    QHash<QString, QAction*> m_actions;
    QLabel* m_label = nullptr;      // Label1
    QWidget* m_stripFrame = nullptr;     // picFrame
    QLabel* m_stripView = nullptr;  // picSlice
    QScrollBar* m_stripBar = nullptr;    // vsbSlice
    QGraphicsScene* m_scene = nullptr;
    QGraphicsView* m_view = nullptr;     // PicX with HS1/VS1
    QGraphicsPixmapItem* m_canvasItem = nullptr;
    QGraphicsRectItem* m_outline = nullptr;  // shpSet
    QString m_lastDialogName;
    QWidget* m_notes[4] = {};
    int m_shownNote = 0;
    int m_fileCount = 0;            // files of the snapshot folder at the last refresh (File1)
};

}  // namespace zk::publishing
