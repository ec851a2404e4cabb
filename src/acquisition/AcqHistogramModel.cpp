/*
 * Keeps the two markers, the grey ramp and the display offset and gain in step. Values flow both
 * ways: SetValues stores typed numbers and lets Redraw place the markers, while a drag runs Press,
 * Move and Release, which turns marker positions back into values before Redraw. During a drag
 * only the markers move; the offset and gain follow at Release.
 */
#include "acquisition/AcqHistogramModel.h"

#include "platform/TextFile.h"

#include <algorithm>
#include <optional>
#include <cerrno>
#include <cstdlib>

AcqHistogramModel::Ramp AcqHistogramModel::Redraw()
{
    const int g = std::max(gain, 1);
    ramp.x0 = displayOffset / 64;
    // Whole-number steps make the width a multiple of 4: offset 0 and gain 20 give 163200 / 20 /
    // 64 = 127, q = 128 / 4 = 32, so width and gain marker are 128.
    const int q = (ramp.x0 + (163200 / g - displayOffset) / 64 + 1) / 4;
    ramp.width = q < 64 ? std::max(4 * q, 0) : 256;
    offsetMarker = displayOffset / 64 > 0 ? 0 : -displayOffset / 64;
    gainMarker = std::min(offsetMarker + ramp.width, 255);
    return ramp;
}

void AcqHistogramModel::ValuesFromMarkers()
{
    displayOffset = -offsetMarker * 64;
    const double span = 256.0 / double(gainMarker - offsetMarker + 1);
    gain = int(10.0 * std::max(span, 1.0));
}

bool AcqHistogramModel::InPlot(int x, int y)
{
    return x >= 0 && x < 400 && y >= 50 && y < kPlotBottom;
}

void AcqHistogramModel::MoveOffsetMarker(int a)
{
    offsetMarker = std::clamp(a, 0, 250);
    // A marker moved onto the other pushes it 5 bins on, so the gain marker stays above the offset
    // marker.
    if (gainMarker <= offsetMarker)
        gainMarker = std::min(offsetMarker + 5, 255);
}

void AcqHistogramModel::MoveGainMarker(int a)
{
    gainMarker = std::clamp(a, 5, 255);
    if (offsetMarker >= gainMarker)
        offsetMarker = std::max(gainMarker - 5, 0);
}

bool AcqHistogramModel::Press(int x, int y)
{
    if (!InPlot(x, y))
        return false;
    // Tested first, so the offset marker is taken where the two grab ranges overlap.
    if (x >= offsetMarker + 45 && x <= offsetMarker + 57)
        draggingOffset = true;
    else if (x >= gainMarker + 43 && x <= gainMarker + 55)
        draggingGain = true;
    return false;
}

bool AcqHistogramModel::Move(int x, int y)
{
    if (!InPlot(x, y) || (!draggingOffset && !draggingGain))
        return false;
    if (draggingOffset)
        MoveOffsetMarker(x - kPlotLeft);
    else
        MoveGainMarker(x - kPlotLeft);
    return true;
}

bool AcqHistogramModel::Release(int x, int y)
{
    const bool dragged = draggingOffset || draggingGain;
    // Cleared before the plot test, so a release outside also ends the drag, with offset and gain
    // unchanged.
    draggingOffset = draggingGain = false;
    if (!dragged || !InPlot(x, y))
        return false;
    ValuesFromMarkers();
    Redraw();
    return true;
}

void AcqHistogramModel::MoveByKey(Key key)
{
    switch (key) {
    case Key::Up: selectedBar = 1; break;
    case Key::Down: selectedBar = 0; break;
    case Key::Left:
    case Key::Right: {
        const int step = key == Key::Left ? -1 : 1;
        if (selectedBar == 1)
            MoveGainMarker(gainMarker + step);
        else
            MoveOffsetMarker(offsetMarker + step);
        break;
    }
    }
}

bool AcqHistogramModel::SetValues(const std::string& gainText, const std::string& offsetText)
{
    const std::optional<double> g = text::ParseDoubleC(gainText);
    if (!g)
        return false;
    // Stored before the offset text is read, so a bad offset returns false with the new gain kept
    // and no Redraw.
    gain = int(std::clamp(*g, 1.0, 100000.0) * 10.0);
    const std::optional<long> o = text::ParseLongC(offsetText);
    if (!o)
        return false;
    displayOffset = int(std::clamp<long>(*o, -1000000, 1000000));
    Redraw();
    return true;
}

std::string AcqHistogramModel::GainText() const
{
    return text::FormatC("%.1f", gain / 10.0);
}
