/*
 * Holds the arithmetic behind the acquisition window: scroll bar positions, automatic gain, region
 * statistics, picture geometry and command values. The functions keep no state of their own; they
 * work on their arguments and on one constant gain table. The geometry is the shared base, as the
 * displayed size feeds both pixel mappings and the hit test, so a change there moves all three
 * together.
 */
#include "acquisition/AcqWindowModel.h"

#include "platform/TextFile.h"

#include <algorithm>

// Entries from index 10 on follow 50 + (i - 10) * 10, so index 55 is 500. The table must stay in
// rising order, because GetPosForGain searches it by neighbouring pairs.
const std::array<int, 56> CAMERA_GAIN_STEPS = [] {
    std::array<int, 56> s{10, 12, 14, 16, 18, 20, 25, 30, 35, 40};
    for (int i = 10; i < 56; ++i) s[std::size_t(i)] = 50 + (i - 10) * 10;
    return s;
}();

int GetGainForPos(int pos) { return CAMERA_GAIN_STEPS[std::size_t(55 - std::clamp(pos, 0, 55))]; }

// A gain between two steps gets the position of the upper one: 45 lies between 40 and 50 and gives
// position 45, which reads back as 50. Gains outside the table give 0.
int GetPosForGain(int gain)
{
    for (int i = 1; i <= 55; ++i)
        if (CAMERA_GAIN_STEPS[std::size_t(i - 1)] <= gain && gain <= CAMERA_GAIN_STEPS[std::size_t(i)])
            return 55 - i;
    return 0;
}

int ScrollOffsetBar(int pos, view::control::ScrollCode code, int thumb)
{
    using view::control::ScrollCode;
    switch (code) {
    case ScrollCode::LineUp: return pos > 0 ? pos - 1 : pos;
    case ScrollCode::LineDown: return pos < 100 ? pos + 1 : pos;
    case ScrollCode::PageUp:
    case ScrollCode::PageDown: return 50;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: return std::clamp(thumb, 0, 100);
    case ScrollCode::Other: return pos;
    }
    return pos;
}

int ScrollDualShiftBar(int pos, view::control::ScrollCode code, int thumb, int half)
{
    // The last two numbers are the page limits, 10 inside each end. The clamp below also pulls in
    // a position that was already out of range, and needs half to be 0 or more.
    const int p = view::control::ScrollWithin({-half, half, 10 - half, half - 10}, pos, code, thumb);
    return std::clamp(p, -half, half);
}

AutoGainResult ComputeAutoGain(const std::int32_t* hist)
{
    int first = -1, last = -1;
    for (int i = 0; i < 256; ++i)
        if (hist[i] != 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    // The range starts one bin before the first filled one. Bins 50 to 112 give a = 49 and b =
    // 112, so 64 bins, factor 4, gain 40 and offset -3136. An empty histogram keeps the full
    // range, with gain 10 and offset 0.
    const int a = first < 0 ? 0 : first - 1;
    const int b = last < 0 ? 255 : last;
    float g = 256.0f / float(b - a + 1);
    // Data filling bins 0 to 255 spans 257 bins because a becomes -1; the factor is then held at
    // 1.
    if (g < 1)
        g = 1;
    return {-a * 64, int(g * 10)};
}

void AcqRoi::Centre(int w, int h)
{
    kind = 1;
    radius = std::min(h / 4, 25);
    cx = w / 2;
    cy = h / 2;
    x1 = cx - radius;
    y1 = cy - radius;
    x2 = cx + radius;
    y2 = cy + radius;
    width = w;
    height = h;
}

std::string FormatRoiStatistics(const std::int32_t* d, int w, int h, const AcqRoi& roi)
{
    // These start values survive when no pixel is taken, and the text then shows min 100.0%, max
    // 0.0% and a total of 0. The scale has 16384 as 100%.
    int mn = 16384, mx = 0;
    long long sum = 0;
    long count = 0;
    auto take = [&](int x, int y) {
        if (x < 0 || x >= w || y < 0 || y >= h)
            return;
        const int v = d[std::size_t(h - 1 - y) * std::size_t(w) + std::size_t(x)];
        mn = std::min(mn, v);
        mx = std::max(mx, v);
        sum += v;
        ++count;
    };
    if (roi.kind == 0) {
        for (int y = roi.y1; y < roi.y2; ++y)
            for (int x = roi.x1; x < roi.x2; ++x) take(x, y);
    } else {
        // Offsets stop at r - 1, so the circle excludes its right and bottom extreme, as the
        // rectangle excludes x2 and y2.
        const int r = roi.radius;
        for (int dy = -r; dy < r; ++dy)
            for (int dx = -r; dx < r; ++dx)
                if (dx * dx + dy * dy <= r * r)
                    take(roi.cx + dx, roi.cy + dy);
    }
    const long long ave = count > 0 ? sum / count : 0;
    return text::FormatC(" min = %.1f%%\n max = %.1f%%\n ave = %.1f%%\n pix total = %d", mn / 163.84,
                         mx / 163.84, double(ave) / 163.84, int(count));
}

// Only images 96 wide and under 80 high are narrowed in the box: 96 x 64 upright in a box 384 high
// is shown 256 wide.
int AcqImageGeometry::DisplayedW() const
{
    if (vertical && imageW == 96 && imageH < 80)
        return h * imageH / 96;
    return w;
}

int AcqImageGeometry::DisplayedH() const
{
    if (!vertical && imageW == 96 && imageH < 80)
        return w * imageH / 96;
    return h;
}

void AcqImageGeometry::PixelToClient(int x, int y, int& cx, int& cy) const
{
    const int dw = DisplayedW(), dh = DisplayedH();
    if (!vertical) {
        cx = x0 + x * dw / imageW;
        cy = y0 + y * dh / imageH;
    } else {
        // Upright pictures are turned a quarter to the left: image rows run along client x, and
        // the last image column is at the top.
        cx = x0 + y * dw / imageH;
        cy = y0 + (imageW - 1 - x) * dh / imageW;
    }
}

// The result is not limited to the image. A press on the right edge, which Inside accepts, gives x
// = imageW, so a caller that indexes with it must clamp first, as Preview2PointPixel does.
void AcqImageGeometry::ClientToPixel(int mx, int my, int& x, int& y) const
{
    const int dw = std::max(DisplayedW(), 1), dh = std::max(DisplayedH(), 1);
    if (!vertical) {
        x = (mx - x0) * imageW / dw;
        y = (my - y0) * imageH / dh;
    } else {
        x = imageW - 1 - (my - y0) * imageW / dh;
        y = (mx - x0) * imageH / dw;
    }
}

bool AcqImageGeometry::Inside(int mx, int my) const
{
    return mx >= x0 && mx <= x0 + DisplayedW() && my >= y0 && my <= y0 + DisplayedH();
}

void ImageBoxSize(bool small, int cameraType, bool vertical, int& w, int& h)
{
    w = small ? 384 : 768;
    h = cameraType == 2 ? (small ? 320 : 640) : (small ? 256 : 512);
    if (vertical)
        std::swap(w, h);
}

int MonitorSpeedPeriodMs(int index) { return index == 1 ? 100 : index == 2 ? 50 : 150; }

std::string ParseCommandValue(const std::string& t)
{
    const auto eq = t.find('=');
    if (eq == std::string::npos)
        return {};
    const auto semi = t.find(';');
    if (semi != std::string::npos && semi < eq)
        return {};
    // "Wait = 300 ; note" gives "300"; the blanks around the value are cut afterwards.
    std::string v = t.substr(eq + 1, semi == std::string::npos ? std::string::npos : semi - eq - 1);
    const auto b = v.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = v.find_last_not_of(" \t\r\n");
    return v.substr(b, e - b + 1);
}
