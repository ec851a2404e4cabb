#include "view/CanvasLayout.h"

#include "data/ImageZoom.h"
#include "app/CanvasSizes.h"

#include <algorithm>
#include <cstdlib>

namespace view {
namespace {

int FloorToGrid(int v)
{
    int q = v / kGridStep;
    if (v % kGridStep != 0 && v < 0)
        --q;
    return q * kGridStep;
}

std::vector<int> GridLines(int from, int to)
{
    std::vector<int> out;
    for (int v = FloorToGrid(from); v < to; v += kGridStep) out.push_back(v);
    return out;
}

// The greatest right edge of the parts of the images inside the band, with the
// index of its image; -1 when no image lies in the band.
int RightMostInBand(const std::vector<QRect>& images, const QRect& band, int* right)
{
    int best = -1;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const QRect part = images[i].intersected(band);
        if (part.isEmpty())
            continue;
        if (best < 0 || RightEdge(part) > *right) {
            *right = RightEdge(part);
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace

std::vector<int> GridLinesX(const QRect& r)
{
    return GridLines(r.x(), RightEdge(r));
}

std::vector<int> GridLinesY(const QRect& r)
{
    return GridLines(r.y(), BottomEdge(r));
}

std::vector<int> PageLineYs(int canvasHeight, int canvasPages)
{
    std::vector<int> out;
    if (canvasHeight <= 800 || canvasPages < 2)
        return out;
    const int pageHeight = canvasHeight / canvasPages;
    for (int i = 1; i < canvasPages; ++i) out.push_back(i * pageHeight);
    return out;
}

QSize ZoomedImageSize(int roiWidth, int roiHeight, int zoom)
{
    return {imagezoom::ToScreen(roiWidth, zoom), imagezoom::ToScreen(roiHeight, zoom)};
}

QPoint FindPlaceForData(const std::vector<QRect>& others, QSize newImage, int canvasWidth,
                        int canvasHeight)
{
    const QPoint fallback(20, 50);
    if (others.empty())
        return fallback;
    const int w = newImage.width();
    const int h = newImage.height();

    // Below everything when it fits.
    int b = 0;
    int bottom = BottomEdge(others[0]);
    for (std::size_t i = 1; i < others.size(); ++i) {
        if (BottomEdge(others[i]) > bottom) {
            bottom = BottomEdge(others[i]);
            b = static_cast<int>(i);
        }
    }
    if (bottom + 40 + h <= canvasHeight)
        return {20, bottom + 40};

    // Right of the right-most image in the band at the bottom of the canvas.
    int top = canvasHeight - h - 40;
    int right = 0;
    int inBand = RightMostInBand(others, QRect(0, top, canvasWidth, h), &right);
    if (inBand >= 0)
        b = inBand;
    else
        right = 0;
    if (right + 100 + w <= canvasWidth)
        return {right + 100, top};

    // Then bands further up, each ending above the top of the image that
    // blocked the band below. The blocking image always lies in the band it
    // blocks, so every new band starts more than 40 px above the last and
    // never contains an image that blocked before: the loop ends.
    top = others[static_cast<std::size_t>(b)].y() - h - 40;
    while (top >= 50) {
        right = 0;
        inBand = RightMostInBand(others, QRect(0, top, canvasWidth, h), &right);
        if (inBand < 0) {
            // Nothing in the band: the image is too wide for the canvas.
            if (100 + w <= canvasWidth)
                return {100, top};
            break;
        }
        b = inBand;
        if (right + 100 + w <= canvasWidth)
            return {right + 100, top};
        top = others[static_cast<std::size_t>(b)].y() - h - 40;
    }
    return fallback;
}

int AlignPageRow(int canvasHeight, int canvasPages)
{
    const int pages = std::max(canvasPages, 1);
    int best = 0;
    long long bestDistance = -1;
    for (int k = 0; k < static_cast<int>(PAGE_HEIGHTS.size()); ++k) {
        const long long d = std::llabs(static_cast<long long>(canvasHeight) -
                                       static_cast<long long>(pages) * PAGE_HEIGHTS[k]);
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

QPoint GetAlignPosition(int n, int canvasHeight, int canvasPages)
{
    const int pages = std::max(canvasPages, 1);
    const int k = AlignPageRow(canvasHeight, pages);
    const int perPage = k + 3;
    const int perColumn = pages * perPage;
    const int index = std::max(n, 0);
    const int column = index / perColumn;
    const int m = index % perColumn;
    return {column * 500 + 20,
            (m / perPage) * PAGE_HEIGHTS[static_cast<std::size_t>(k)] + (m % perPage) * 250 + 50};
}

std::optional<QPoint> ScrollPositionToShow(const QRect& imageRect, QPoint scrollPos, QSize viewSize)
{
    const QRect visible(scrollPos, viewSize);
    if (imageRect.intersects(visible))
        return std::nullopt;
    const QPoint centre(imageRect.x() + imageRect.width() / 2,
                        imageRect.y() + imageRect.height() / 2);
    return QPoint(std::max(centre.x() - viewSize.width() / 2, 0),
                  std::max(centre.y() - viewSize.height() / 2, 0));
}

}  // namespace view
