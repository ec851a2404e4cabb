// One candidate of a press on the canvas: which object lies under the point,
// its hit rectangle and the measurement it belongs to (none for texts and
// lines). The press builds a list of them and chooses one
// (view/CanvasInteraction.h).
#pragma once

#include <QRect>

#include <cstdint>

class CRmColBar;
class CRmData;
class CRmImg;
class CRmLine;
class CRmText;
class CRmWave;

enum HitKind : std::int32_t {
    HIT_DATA_IMAGE = 0,  // the first image of a measurement
    HIT_SUB_IMAGE = 1,   // a further image
    HIT_WAVE = 2,        // a wave box
    HIT_TEXT = 3,
    HIT_LINE = 4,
    HIT_COLOR_BAR = 5,
    HIT_WAVE_POINT = 6,  // the point marker of an optical wave on its measurement's image
};

class CHitObject {
public:
    std::int32_t kind = HIT_DATA_IMAGE;
    // The object itself: exactly the member of its kind is set (the
    // measurement for HIT_DATA_IMAGE).
    CRmData* data = nullptr;
    CRmImg* image = nullptr;
    CRmWave* wave = nullptr;
    CRmText* text = nullptr;
    CRmLine* line = nullptr;
    CRmColBar* colorBar = nullptr;
    QRect rect;
    CRmData* owner = nullptr;

    // Width times height of the hit rectangle.
    std::int64_t Area() const { return std::int64_t(rect.width()) * rect.height(); }
};
