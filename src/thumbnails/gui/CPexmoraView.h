// Pexmora's grid of thumbnails: one 160-pixel tile per listed file. A scan
// lists the names, sizes the grid and makes its off-screen bitmap at once;
// each tile's reader and grey picture run on a thread pool and the tile is
// drawn into the bitmap when it is ready (a new scan cancels the old one).
// Painting copies the visible part of the bitmap. Hovering shows "name: info" in the status
// bar and the comment as tooltip; a double-click asks Falvora to open the
// file; a drag carries the file's url.
#pragma once

#include "thumbnails/ThumbnailReaders.h"
#include "thumbnails/ThumbnailScan.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QThreadPool;

// Sends Falvora an "open" request for the path (the request's payload holds
// at most 4095 bytes and a terminating zero): "The file name is too long."
// for a longer path. true when a running Falvora took the request.
bool SendOpenToFalvora(const std::string& path);

class CPexmoraView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CPexmoraView(QWidget* parent = nullptr);
    ~CPexmoraView() override;

    void SetFolder(const std::string& folder) { m_folder = folder; }
    const std::string& Folder() const { return m_folder; }
    int Filter() const { return m_filter; }
    void SetFilter(int filter) { m_filter = filter; }

    // Lists the folder, sizes the grid and starts the tiles.
    void ScanFolder();
    int FileCount() const { return int(m_tiles.size()); }
    thumbs::GridSize Grid() const { return m_grid; }
    // The off-screen bitmap of the grid (its size is the scroll size).
    const QImage& Bitmap() const { return m_bitmap; }
    const std::string& FileName(int i) const { return m_tiles[std::size_t(i)].name; }
    bool TileReady(int i) const { return m_tiles[std::size_t(i)].ready; }
    int TilesReady() const { return m_ready; }
    // The path of a tile: the folder, "/" and its name.
    std::string TilePath(int i) const;

    // The tile under a point of the viewport (scrolled), or -1.
    int TileAt(QPoint viewportPoint) const;
    // Status text and tooltip of a viewport point, as the mouse shows them.
    QString StatusTextAt(QPoint viewportPoint) const;
    QString ToolTipAt(QPoint viewportPoint) const;
    // The drag data of a tile: exactly its file's url.
    class QMimeData* BuildDragData(int tile) const;

    // Where the status text goes (the frame's status bar).
    std::function<void(const QString&)> statusText;
    // Called when every tile of the scan is ready.
    std::function<void()> scanFinished;

    // Tests: while held, readers wait before reading.
    static void HoldReadersForTesting(bool hold);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Tile {
        std::string name;
        bool ready = false;
        bool ok = false;
        thumbs::GrayPicture picture;
        QString caption;
        QString info;
        QString comment;
    };
    void MakeBitmap();
    // Draws tile i into the bitmap (its name until it is ready).
    void DrawTile(int i);
    void UpdateScrollBars();
    void TileDone(int generation, int index, thumbs::Thumbnail t, thumbs::GrayPicture p);
    QPoint GridPoint(QPoint viewportPoint) const;

    std::string m_folder;
    int m_filter = 0;
    std::vector<Tile> m_tiles;
    thumbs::GridSize m_grid{1, 0};
    QImage m_bitmap;
    int m_generation = 0;
    int m_ready = 0;
    std::vector<std::string> m_messages;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::unique_ptr<QThreadPool> m_pool;
    QPoint m_pressPos;
    int m_pressTile = -1;
};
