// A recorded frame put in its place in one pass equals the steps it replaces:
// a copy mirrored by MirrorFrame16, then stored, added or subtracted with or
// without the background taken off, values wrapping in 16 bits.
#include "acquisition/AcqFrames.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<std::int16_t> BySteps(const std::vector<std::int16_t>& raw, int w, int h, int type, int mirror,
                                  const std::int16_t* bg, int mode, std::vector<std::int16_t> out)
{
    std::vector<std::int16_t> img = raw;
    MirrorFrame16(img.data(), w, h, type, mirror);
    for (std::size_t p = 0; p < img.size(); ++p) {
        const int v = bg ? img[p] - bg[p] : img[p];
        out[p] = std::int16_t(mode == 0 ? v : mode == 1 ? out[p] + v : out[p] - v);
    }
    return out;
}

}  // namespace

TEST(RecordedFramePlace, EqualsMirrorThenPixelRule)
{
    struct Size {
        int w, h, type;
    };
    // Both kept-column counts, odd and even heights, one row, widths at and
    // below the kept columns (nothing mirrored), a mirror value out of range.
    const Size sizes[] = {{384, 256, 0}, {96, 24, 2}, {13, 7, 1}, {9, 1, 0}, {5, 4, 0}, {4, 3, 2}, {3, 5, 0}};
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> value(-32768, 32767);
    for (const Size& s : sizes)
        for (int mirror : {0, 1, 2, 3, 7})
            for (int mode : {0, 1, 2})
                for (bool less : {false, true}) {
                    const std::size_t n = std::size_t(s.w) * std::size_t(s.h);
                    std::vector<std::int16_t> raw(n), bg(n), out(n);
                    for (auto* v : {&raw, &bg, &out})
                        for (auto& x : *v) x = std::int16_t(value(rng));
                    const auto expected = BySteps(raw, s.w, s.h, s.type, mirror, less ? bg.data() : nullptr, mode, out);
                    PlaceRecordedFrame(raw.data(), s.w, s.h, s.type, mirror, less ? bg.data() : nullptr, mode, out.data());
                    EXPECT_EQ(out, expected) << s.w << " x " << s.h << " type " << s.type << " mirror " << mirror
                                             << " mode " << mode << " background " << less;
                }
}
