/*
 * Computes what the "Special Preview" panel shows and paints it. The four points placed on the
 * live image become pixels of the recorded region, and those pixels select the waves that the
 * drawing routine computes and paints under the image and the analog trace. The display block is
 * built apart from the measurement's own block, so preview gains can change without touching the
 * measurement. Only the drawing has a side effect on the data: it switches the zoom for a moment
 * and sets it back. Everything else depends on its arguments alone.
 */
#include "acquisition/AcqSpecialPreview.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <memory>

const std::array<Preview2Color, 4> PREVIEW2_COLORS = {
    Preview2Color{0, 128, 0}, Preview2Color{255, 128, 0}, Preview2Color{128, 128, 128},
    Preview2Color{128, 60, 60}};

// The order runs down the left column and then down the right one, and the index of a point also
// selects its colour. A 384 x 256 picture at (0, 0) gives (128, 85), (128, 170), (256, 85) and
// (256, 170).
Preview2Points PlacePreview2Points(const AcqImageGeometry& g)
{
    const int w = g.DisplayedW(), h = g.DisplayedH();
    return {QPoint(g.x0 + w / 3, g.y0 + h / 3), QPoint(g.x0 + w / 3, g.y0 + 2 * h / 3),
            QPoint(g.x0 + 2 * w / 3, g.y0 + h / 3), QPoint(g.x0 + 2 * w / 3, g.y0 + 2 * h / 3)};
}

int PickPreview2Point(const Preview2Points& points, int mx, int my)
{
    for (int i = 0; i < 4; ++i) {
        const QPoint& p = points[std::size_t(i)];
        if (mx >= p.x() - 4 && mx <= p.x() + 4 && my >= p.y() - 4 && my <= p.y() + 4)
            return i;
    }
    return -1;
}

// The upper limit is applied before the lower one, so a region narrower than 2 pixels still yields
// 0 and not a negative index. With a region 96 wide and roiX 0, x ends at 94 at most.
QPoint Preview2PointPixel(QPoint point, const AcqImageGeometry& g, const RmGeometry& data)
{
    int x = 0, y = 0;
    g.ClientToPixel(point.x(), point.y(), x, y);
    x = std::max(std::min(x - data.roiX, data.roiWidth - 2), 0);
    y = std::max(std::min(y - data.roiY, data.roiHeight - 2), 0);
    return QPoint(x, y);
}

// 512 frames give a step of 10, hence frames 0, 10, .. 500 when a page has 512. Below 51 frames
// the step is 0, and then only the size limit ends the loop.
std::vector<int> SpecialPreviewPlayFrames(int frameCount, int framesPerPage)
{
    std::vector<int> frames;
    const int step = std::max(frameCount, 0) / 51;
    for (int f = 0; f < framesPerPage - 1 && frames.size() < 51; f += step) frames.push_back(f);
    return frames;
}

RmInfoBlock SpecialPreviewDisplayBlock(const RmInfoBlock& measurement, std::int32_t imageGain,
                                       std::int32_t waveGain, std::int16_t analogGain)
{
    RmInfoBlock b = measurement;
    b.imageGain = imageGain;
    b.waveGain = waveGain;
    b.analogGain = analogGain;
    b.threshold = 0;
    b.divFlags = 0;
    b.frameLine = 0;
    b.yScale = 0;
    b.pointerLine = 0;
    b.xScale = 0;
    b.xScaleLower = 0;
    // The merge link goes as well, so the preview's copy holds no pointer to another measurement's
    // data.
    b.mergeOn = 0;
    b.mergePartner = nullptr;
    return b;
}

// With max 55 a page down from 45 reaches 55, while from 46 it stays. max must not be negative,
// since the thumb is clamped to 0 .. max.
int MovePreviewBar(int pos, int max, PreviewBarMove move, int thumb)
{
    switch (move) {
    case PreviewBarMove::LineUp: return pos > 0 ? pos - 1 : pos;
    case PreviewBarMove::LineDown: return pos < max ? pos + 1 : pos;
    case PreviewBarMove::PageUp: return pos >= 10 ? pos - 10 : pos;
    case PreviewBarMove::PageDown: return pos <= max - 10 ? pos + 10 : pos;
    case PreviewBarMove::Thumb: return std::clamp(thumb, 0, max);
    case PreviewBarMove::Other: return pos;
    }
    return pos;
}

std::string SpecialPreviewTitle(int pageMode, int pageSlot, int averageIndex)
{
    if (pageMode == 3)
        return text::FormatC("Special Preview:Randam order Page %3d Average %3d ", pageSlot,
                             averageIndex + 1);
    return text::FormatC("Special Preview:Acquire Page %3d Average %3d", pageSlot, averageIndex + 1);
}

std::vector<QPoint> SpecialPreviewAnalogTrace(const CRmData& data, const RmInfoBlock& block)
{
    std::vector<QPoint> points{QPoint(20, 400)};
    const RmGeometry& g = data.m_geometry;
    const int W = g.width, H = g.height;
    const int n = std::min<int>(block.endFrame, g.frameCount);
    const int S = data.m_analogLayout.samplesPerFrame;
    const int b = block.waveSize;
    if (!data.m_frames || n <= 0 || S <= 0 || W <= 0 || H <= 0)
        return points;
    // The number of samples taken per frame depends on the image height, and never exceeds S. Once
    // there are at least as many frames as wave box pixels, one sample per frame is enough.
    const int rows = H == 32 ? 15 : H >= 40 ? S : H / 2;
    const int s = n < b ? std::min(rows, S) : 1;
    // The averaging of the page shown (at least 1) scales the raw sums down.
    const std::int64_t avg = std::max<std::int64_t>(std::int64_t(g.averaging), 1);
    const std::size_t frameSize = std::size_t(W) * std::size_t(H);
    for (int k = 0; k < n; ++k) {
        const std::int16_t* f = data.m_frames + std::size_t(k) * frameSize;
        // Samples lie in every second row, so the test on 2 * i keeps the read inside the frame
        // when S is larger than half the height.
        for (int i = 0; i < s && 2 * i < H; ++i) {
            const std::int64_t v = f[std::size_t(2 * i) * std::size_t(W)];
            // Computed in 64 bits because the product of box width, frames and samples can outgrow
            // an int. With b = 200, n = 100 and S = 4, sample 2 of frame 50 lands at 20 + 200 *
            // 202 / 400 = 121.
            const int x = 20 + int(std::int64_t(b) * (i + std::int64_t(k) * S) / (std::int64_t(n) * S));
            // Raw 160 with gain 5 and averaging 1 gives 350 + 25 = 375, below the zero line at
            // 350.
            const int y = 350 - int(v * -std::int64_t(block.analogGain) / (avg * 32));
            points.emplace_back(x, y);
        }
    }
    return points;
}

void DrawSpecialPreviewPanel(QImage& panel, CRmData& data, const RmInfoBlock& block,
                             const std::array<QPoint, 4>& pixels)
{
    panel.fill(Qt::white);
    QPainter p(&panel);
    // The image at zoom 1; the measurement's zoom comes back afterwards.
    const std::int32_t zoom = data.m_info.zoom;
    if (zoom != 1) {
        data.m_info.zoom = 1;
        data.UpdateImages();
    }
    data.DrawImageAt(p, QPoint(10, 10), 0);
    // The images are rebuilt a second time so that they match the restored zoom again; any early
    // return added between the two switches would leave the data at zoom 1.
    if (zoom != 1) {
        data.m_info.zoom = zoom;
        data.UpdateImages();
    }

    // Analog channel 1.
    const int b = block.waveSize;
    p.setPen(Qt::black);
    p.drawLine(20, 300, 20, 400);
    for (int y = 300; y <= 400; y += 25) p.drawLine(15, y, 25, y);
    p.drawText(QRect(20, 280, 200, 20), Qt::AlignLeft | Qt::AlignBottom, "Analog Ch1");
    p.drawLine(20, 350, 20 + b, 350);
    for (int t = 0; t <= 10; ++t) {
        const int x = 20 + b * t / 10;
        p.drawLine(x, 345, x, 355);
    }
    const std::vector<QPoint> trace = SpecialPreviewAnalogTrace(data, block);
    p.drawPolyline(trace.data(), int(trace.size()));

    // The four point waves.
    if (!data.m_frames)
        return;
    // The waves mark their pixels on the image drawn at zoom 1.
    RmInfoBlock shown = block;
    shown.zoom = 1;
    for (int i = 0; i < 4; ++i) {
        const Preview2Color c = PREVIEW2_COLORS[std::size_t(i)];
        auto wave = std::make_unique<CRmWave>(data.m_frames, data.m_background, pixels[std::size_t(i)],
                                              data.GetFrameCount(), c.Bgr(), false, data.m_geometry);
        wave->BindInfo(shown);
        // Each wave owns a band of 120 pixels, starting at 420, 540, 660 and 780, with an axis of
        // 100.
        const int y0 = 420 + 120 * i;
        wave->SetPosition(QPoint(20, y0), false);
        wave->Compute(shown);
        wave->Draw(p, 10, 10, shown, true, false, WAVE_DRAW_NORMAL);
        p.setPen(Qt::black);
        p.drawLine(20, y0, 20, y0 + 100);
        for (int y = y0; y <= y0 + 100; y += 25) p.drawLine(15, y, 25, y);
    }
}
