#include "thumbnails/gui/CPexmoraView.h"

#include "platform/LocalRequest.h"
#include "platform/MessageReport.h"
#include "platform/WorkerThreads.h"
#include "platform/gui/WaitCursor.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>
#include <QToolTip>
#include <QUrl>

#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace {

std::mutex g_holdMutex;
std::condition_variable g_holdChanged;
bool g_hold = false;

void WaitWhileHeld()
{
    std::unique_lock lock(g_holdMutex);
    g_holdChanged.wait(lock, [] { return !g_hold; });
}

const QColor kGridColor(140, 140, 140);

// A comment worth a tooltip: some character other than CR, LF and blank.
bool Shown(const QString& comment)
{
    for (QChar c : comment)
        if (c != '\r' && c != '\n' && c != ' ')
            return true;
    return false;
}

}  // namespace

bool SendOpenToFalvora(const std::string& path)
{
    if (path.size() + 1 > localreq::kMaxPayload) {
        msg::Report("The file name is too long.");
        return false;
    }
    return localreq::Post("Falvora", localreq::kOpen, path);
}

void CPexmoraView::HoldReadersForTesting(bool hold)
{
    {
        std::lock_guard lock(g_holdMutex);
        g_hold = hold;
    }
    g_holdChanged.notify_all();
}

CPexmoraView::CPexmoraView(QWidget* parent)
    : QAbstractScrollArea(parent), m_pool(std::make_unique<QThreadPool>())
{
    // The readers' threads are made now: a tile handed to a thread that
    // cannot be made later (memory short) would never be read, and the scan
    // and the closing of the view would wait for it.
    platform::StartPoolThreads(*m_pool);
    setObjectName("thumbnailGrid");
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    setMouseTracking(true);
}

CPexmoraView::~CPexmoraView()
{
    if (m_cancel)
        *m_cancel = true;
    HoldReadersForTesting(false);
    m_pool->waitForDone();
}

std::string CPexmoraView::TilePath(int i) const
{
    return (std::filesystem::path(m_folder) / m_tiles[std::size_t(i)].name).string();
}

void CPexmoraView::ScanFolder()
{
    dialogs::WaitCursor wait;
    if (m_cancel)
        *m_cancel = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    ++m_generation;
    m_ready = 0;
    m_messages.clear();
    m_tiles.clear();
    for (const std::string& name : thumbs::ScanFolder(m_folder, m_filter)) {
        Tile t;
        t.name = name;
        m_tiles.push_back(std::move(t));
    }
    m_grid = thumbs::GridFor(int(m_tiles.size()));
    MakeBitmap();
    UpdateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();

    const int generation = m_generation;
    const auto cancel = m_cancel;
    QPointer<CPexmoraView> self(this);
    for (int i = 0; i < int(m_tiles.size()); ++i) {
        const std::string path = TilePath(i);
        m_pool->start([self, cancel, generation, i, path] {
            WaitWhileHeld();
            if (*cancel)
                return;
            thumbs::Thumbnail t;
            thumbs::GrayPicture p;
            // Nothing a reader throws leaves the worker: a tile that cannot
            // be made (memory, above all) is a failed read.
            try {
                t = thumbs::ReadThumbnail(path);
                p = thumbs::RenderGrayImage(t);
            } catch (...) {
                t = thumbs::Thumbnail{};
                p = thumbs::GrayPicture{};
            }
            t.image.clear();
            if (*cancel || !self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, i, t = std::move(t), p = std::move(p)]() mutable {
                    if (self)
                        self->TileDone(generation, i, std::move(t), std::move(p));
                },
                Qt::QueuedConnection);
        });
    }
    if (m_tiles.empty() && scanFinished)
        scanFinished();
}

void CPexmoraView::TileDone(int generation, int index, thumbs::Thumbnail t, thumbs::GrayPicture p)
{
    if (generation != m_generation || index >= int(m_tiles.size()))
        return;
    Tile& tile = m_tiles[std::size_t(index)];
    tile.ready = true;
    tile.ok = t.ok;
    tile.picture = std::move(p);
    tile.caption = QString::fromStdString(thumbs::TileCaption(tile.name, t));
    tile.info = QString::fromStdString(thumbs::TileInfo(t));
    tile.comment = QString::fromStdString(t.comment);
    m_messages.insert(m_messages.end(), t.messages.begin(), t.messages.end());
    ++m_ready;
    DrawTile(index);
    tile.picture = {};  // it lives on in the bitmap
    const QPoint origin((index % m_grid.columns) * thumbs::kTile - horizontalScrollBar()->value(),
                        (index / m_grid.columns) * thumbs::kTile - verticalScrollBar()->value());
    viewport()->update(QRect(origin, QSize(thumbs::kTile + 1, thumbs::kTile + 1)));
    if (m_ready == int(m_tiles.size())) {
        // Messages of the readers, shown once the scan is complete.
        const auto messages = std::move(m_messages);
        m_messages.clear();
        for (const std::string& m : messages)
            msg::Report(m);
        if (scanFinished)
            scanFinished();
    }
}

void CPexmoraView::MakeBitmap()
{
    // The bitmap holds every tile and the grid's closing lines. One that
    // cannot be made (beyond the bound, or no memory for it) gives way to a
    // 10 x 10 grid, whose bitmap always can.
    const auto gridImage = [this] {
        return QImage(m_grid.columns * thumbs::kTile + 1, m_grid.rows * thumbs::kTile + 1, QImage::Format_RGB32);
    };
    m_bitmap = thumbs::GridBitmapBytes(m_grid) <= thumbs::kMaxGridBitmapBytes ? gridImage() : QImage();
    if (m_bitmap.isNull()) {
        msg::Report("Warning: data too many! ( max = 100 data)");
        m_grid = thumbs::kFallbackGrid;
        m_bitmap = gridImage();
    }
    if (m_bitmap.isNull())
        return;
    // Texts in the bitmap take the sizes they take on the screen.
    m_bitmap.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    m_bitmap.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    m_bitmap.fill(Qt::white);
    QPainter p(&m_bitmap);
    const int w = m_grid.columns * thumbs::kTile, h = m_grid.rows * thumbs::kTile;
    p.setPen(QPen(kGridColor, 1));
    for (int k = 0; k <= m_grid.rows; ++k)
        p.drawLine(0, k * thumbs::kTile, w, k * thumbs::kTile);
    for (int k = 0; k <= m_grid.columns; ++k)
        p.drawLine(k * thumbs::kTile, 0, k * thumbs::kTile, h);
    p.end();
    for (int i = 0; i < int(m_tiles.size()); ++i)
        DrawTile(i);
}

void CPexmoraView::DrawTile(int i)
{
    // Tiles beyond the grid (after the 10 x 10 fallback) lie outside the bitmap.
    if (i >= m_grid.columns * m_grid.rows || m_bitmap.isNull())
        return;
    const Tile& t = m_tiles[std::size_t(i)];
    const int x = (i % m_grid.columns) * thumbs::kTile, y = (i / m_grid.columns) * thumbs::kTile;
    QPainter p(&m_bitmap);
    p.setFont(font());
    // Inside the tile's grid lines.
    p.fillRect(QRect(x + 1, y + 1, thumbs::kTile - 1, thumbs::kTile - 1), Qt::white);
    if (t.ready) {
        if (t.ok && !t.picture.image.isNull()) {
            const QRect r(x + t.picture.left, y + t.picture.top, t.picture.image.width(),
                          t.picture.image.height());
            p.drawImage(r.topLeft(), t.picture.image);
            p.setPen(QPen(kGridColor, 1));
            p.drawRect(r);
        } else {
            p.setPen(QColor(255, 0, 0));
            const QString text = "File Read Error!";
            p.drawText(x + thumbs::kTile / 2 - p.fontMetrics().horizontalAdvance(text) / 2,
                       y + thumbs::kTile / 2, text);
        }
    }
    QFont caption = font();
    caption.setPixelSize(16);
    p.setFont(caption);
    p.setPen(QColor(0, 0, 255));
    const QString text = t.ready ? t.caption : QString::fromStdString(t.name);
    const QFontMetrics fm(caption);
    // Each line takes the font's full height (descenders and underscores
    // included); the tile clips what is wider than it.
    const int line = fm.height();
    p.setClipRect(QRect(x, y, thumbs::kTile, thumbs::kTile));
    // A name wider than its line keeps its start and its extension: the
    // middle gives way to an ellipsis instead of the end being cut at the
    // tile's edge.
    const int room = thumbs::kTile - 5;
    if (fm.horizontalAdvance(text) < room || !t.ready) {
        p.drawText(QRect(x + 5, y + 5, room, line), Qt::AlignLeft | Qt::AlignTop,
                   fm.elidedText(text, Qt::ElideMiddle, room));
    } else {
        const int open = t.caption.lastIndexOf(" (");
        p.drawText(QRect(x + 5, y + 5, room, line), Qt::AlignLeft | Qt::AlignTop,
                   fm.elidedText(QString::fromStdString(t.name), Qt::ElideMiddle, room));
        p.drawText(QRect(x + 5, y + 5 + line, room, line), Qt::AlignLeft | Qt::AlignTop,
                   t.caption.mid(open + 1));
    }
}

void CPexmoraView::UpdateScrollBars()
{
    // The scroll size is the bitmap's. Showing or hiding one scroll bar
    // resizes the viewport (and comes back here): each range is taken from
    // the viewport's size as it stands when it is set, never from a size
    // read before.
    const QSize size = m_bitmap.size();
    QScrollBar* hs = horizontalScrollBar();
    QScrollBar* vs = verticalScrollBar();
    hs->setRange(0, std::max(0, size.width() - viewport()->width()));
    vs->setRange(0, std::max(0, size.height() - viewport()->height()));
    hs->setRange(0, std::max(0, size.width() - viewport()->width()));
    hs->setPageStep(viewport()->width());
    vs->setPageStep(viewport()->height());
    hs->setSingleStep(16);
    vs->setSingleStep(16);
}

void CPexmoraView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // The grid keeps its columns; a narrower window scrolls.
    UpdateScrollBars();
}

void CPexmoraView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void CPexmoraView::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    p.fillRect(e->rect(), Qt::white);
    // The visible part of the bitmap, at the scroll position.
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (!m_bitmap.isNull())
        p.drawImage(e->rect().topLeft(), m_bitmap, e->rect().translated(scroll));
}

QPoint CPexmoraView::GridPoint(QPoint vp) const
{
    return vp + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

int CPexmoraView::TileAt(QPoint vp) const
{
    const QPoint g = GridPoint(vp);
    return thumbs::HitTest(g.x(), g.y(), m_grid, int(m_tiles.size()));
}

QString CPexmoraView::StatusTextAt(QPoint vp) const
{
    const int i = TileAt(vp);
    if (i < 0)
        return "   ";
    const Tile& t = m_tiles[std::size_t(i)];
    return t.ready ? QString::fromStdString(t.name) + ": " + t.info : QString::fromStdString(t.name);
}

QString CPexmoraView::ToolTipAt(QPoint vp) const
{
    const int i = TileAt(vp);
    if (i < 0 || !Shown(m_tiles[std::size_t(i)].comment))
        return QString();
    return m_tiles[std::size_t(i)].comment;
}

QMimeData* CPexmoraView::BuildDragData(int tile) const
{
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(TilePath(tile)))});
    return mime;
}

void CPexmoraView::mouseMoveEvent(QMouseEvent* e)
{
    if (m_pressTile >= 0 && (e->buttons() & Qt::LeftButton) &&
        (std::abs(e->pos().x() - m_pressPos.x()) > 5 ||
         std::abs(e->pos().y() - m_pressPos.y()) > 5)) {
        const int tile = m_pressTile;
        m_pressTile = -1;
        auto* drag = new QDrag(this);
        drag->setMimeData(BuildDragData(tile));
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        return;
    }
    if (statusText)
        statusText(StatusTextAt(e->pos()));
    const QString tip = ToolTipAt(e->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(e->globalPosition().toPoint(), tip, viewport());
}

void CPexmoraView::leaveEvent(QEvent* e)
{
    QAbstractScrollArea::leaveEvent(e);
}

void CPexmoraView::mousePressEvent(QMouseEvent* e)
{
    m_pressTile = e->button() == Qt::LeftButton ? TileAt(e->pos()) : -1;
    m_pressPos = e->pos();
    QAbstractScrollArea::mousePressEvent(e);
}

void CPexmoraView::mouseReleaseEvent(QMouseEvent* e)
{
    m_pressTile = -1;
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void CPexmoraView::mouseDoubleClickEvent(QMouseEvent* e)
{
    const int i = TileAt(e->pos());
    if (i >= 0)
        SendOpenToFalvora(TilePath(i));
    QAbstractScrollArea::mouseDoubleClickEvent(e);
}
