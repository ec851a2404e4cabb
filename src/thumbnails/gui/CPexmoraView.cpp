#include "thumbnails/gui/CPexmoraView.h"

#include "platform/LocalRequest.h"
#include "platform/MessageReport.h"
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
    const QPoint origin((index % m_grid.columns) * thumbs::kTile - horizontalScrollBar()->value(),
                        (index / m_grid.columns) * thumbs::kTile - verticalScrollBar()->value());
    viewport()->update(QRect(origin, QSize(thumbs::kTile, thumbs::kTile)));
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

void CPexmoraView::UpdateScrollBars()
{
    const int w = m_grid.columns * thumbs::kTile, h = m_grid.rows * thumbs::kTile;
    const QSize v = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, w + 1 - v.width()));
    verticalScrollBar()->setRange(0, std::max(0, h + 1 - v.height()));
    horizontalScrollBar()->setPageStep(v.width());
    verticalScrollBar()->setPageStep(v.height());
    horizontalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setSingleStep(16);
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
    p.translate(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const int w = m_grid.columns * thumbs::kTile, h = m_grid.rows * thumbs::kTile;
    p.setPen(QPen(kGridColor, 1));
    for (int k = 0; k <= m_grid.rows; ++k)
        p.drawLine(0, k * thumbs::kTile, w, k * thumbs::kTile);
    for (int k = 0; k <= m_grid.columns; ++k)
        p.drawLine(k * thumbs::kTile, 0, k * thumbs::kTile, h);

    const QRect visible = e->rect().translated(horizontalScrollBar()->value(),
                                               verticalScrollBar()->value());
    QFont caption = font();
    caption.setPixelSize(16);
    for (int i = 0; i < int(m_tiles.size()); ++i) {
        const Tile& t = m_tiles[std::size_t(i)];
        const int x = (i % m_grid.columns) * thumbs::kTile, y = (i / m_grid.columns) * thumbs::kTile;
        if (!visible.intersects(QRect(x, y, thumbs::kTile, thumbs::kTile)))
            continue;
        if (t.ready) {
            if (t.ok && !t.picture.image.isNull()) {
                const QRect r(x + t.picture.left, y + t.picture.top, t.picture.image.width(),
                              t.picture.image.height());
                p.drawImage(r.topLeft(), t.picture.image);
                p.setPen(QPen(kGridColor, 1));
                p.drawRect(r.adjusted(0, 0, 0, 0));
            } else {
                p.setPen(QColor(255, 0, 0));
                const QString text = "File Read Error!";
                p.drawText(x + thumbs::kTile / 2 - p.fontMetrics().horizontalAdvance(text) / 2,
                           y + thumbs::kTile / 2, text);
            }
        }
        p.save();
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
        p.restore();
    }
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
