// Helpers of the wave and colour-bar drawing tests: a white RGB32 surface to
// probe pixels on, and a paint device that records the texts drawn.
#pragma once

#include "data/RmRecords.h"

#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <string>
#include <vector>

namespace wavetest {

// The fill is needed because a new QImage starts with undefined pixels. Probes must stay within x
// 0 to 899 and y 0 to 799.
struct Surface {
    QImage image{900, 800, QImage::Format_RGB32};
    Surface() { image.fill(Qt::white); }
    QColor At(int x, int y) const { return image.pixelColor(x, y); }
    // The match is exact, so a pixel blended by antialiasing equals neither the pen colour nor
    // white. QColor also compares the colour model, so c has to be an RGB colour.
    bool Is(int x, int y, QColor c) const { return At(x, y) == c; }
    bool White(int x, int y) const { return Is(x, y, Qt::white); }
};

struct DrawnText {
    std::string text;
    QPointF baseline;  // left end of the baseline
};

// Claiming all features keeps QPainter from emulating any, and state changes are ignored, so
// positions are recorded in the painter's logical coordinates, without its transform.
class RecordingEngine : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // Returning false here would make QPainter::begin fail. The texts are not cleared, so several
    // painters on one device add to the same list.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
    }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawEllipse(const QRectF&) override {}
    // Called once per text item: a string that mixes scripts or directions can arrive as several
    // entries.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        texts.push_back({item.text().toStdString(), p});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<DrawnText> texts;
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<DrawnText>& Texts() const { return m_engine.texts; }
    // Returns the first exact match in drawing order, or null. The pointer goes stale when more
    // text is drawn, since the vector may reallocate.
    const DrawnText* Find(const std::string& text) const
    {
        for (const DrawnText& t : m_engine.texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return 2000;
        case PdmHeight:
            return 2000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 500;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        // A fixed resolution keeps point-sized fonts independent of the screen: 12 pt gives 12 *
        // 96 / 72 = 16 pixels.
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        // Qt divides this value by the same scale, which gives a ratio of 1.0.
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    // Mutable because paintEngine() is const yet hands out a non-const pointer.
    mutable RecordingEngine m_engine;
};

}  // namespace wavetest
