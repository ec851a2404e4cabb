/*
 * Builds a small measurement in memory and turns it into the bytes of a .gsd file. MakeContent
 * fills the records and the three value arrays, GsdBytes puts them behind one another in file
 * order, and WriteGsd stores the result. A test may edit the content in between; the arrays are
 * written at whatever length they have, so changed dimensions need resized arrays to match.
 */
#include "GsdFixture.h"

#include "platform/ByteRecord.h"
#include "support/TestEnv.h"


namespace gsdfixture {

GsdContent MakeContent(int width, int height, int frames, int channels, int samples,
                       float samplingTime)
{
    GsdContent c;
    RmGeometry& g = c.geometry;
    g.width = g.roiWidth = g.origRoiWidth = std::int16_t(width);
    g.height = g.roiHeight = g.origRoiHeight = std::int16_t(height);
    g.frameCount = g.origFrameCount = std::uint16_t(frames);
    g.valueScale = 1;
    g.averaging = 1;
    g.samplingTime = g.origSamplingTime = samplingTime;
    g.seTotal = 1;
    c.analog.channelCount = std::int16_t(channels);
    c.analog.samplesPerFrame = std::int16_t(samples);
    c.analog.frameCount = std::uint16_t(frames);
    c.analog.scaleDivisor = 1;
    RmInfoBlock& b = c.info;
    b.title = b.displayName = "fixture";
    b.frameCursors = {1, -1, -1, -1, -1, -1, -1, -1};
    b.cursorCount = 1;
    // The last frame's index, not a count: 4 frames give 3. At least one frame is needed, as 0
    // would wrap to 65535.
    b.endFrame = std::uint16_t(frames - 1);
    b.imageGain = b.waveGain = 50;
    b.monitorGain = 50;
    b.zoom = 2;
    b.waveSize = 400;
    b.comment = " ";
    c.background.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            c.background[std::size_t(y) * width + x] = std::int16_t(1000 + 10 * y + x);
    c.frames.resize(std::size_t(width) * height * frames);
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                c.frames[(std::size_t(k) * height + y) * width + x] = FrameValue(k, x, y);
    // Grouped by channel, then frame. With 3 frames of 4 samples, channel 1, frame 2, sample 3
    // sits at (1 * 3 + 2) * 4 + 3 = 23 and holds 10023.
    c.samples.resize(std::size_t(channels) * frames * samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int f = 0; f < frames; ++f)
            for (int s = 0; s < samples; ++s)
                c.samples[(std::size_t(ch) * frames + f) * samples + s] =
                    std::int16_t(ch * 10000 + 10 * f + s);
    return c;
}

std::vector<std::uint8_t> GsdBytes(const GsdContent& c)
{
    // The fixed part: 256 + 72 + 20 + 624 = 972 bytes, so the records start at 256, 328 and 348.
    std::vector<std::uint8_t> out(972, 0);
    rec::PutChars(out, 0, 256, "c:\\old\\place\\fixture.gsh");
    c.geometry.Pack(std::span(out).subspan(256, 72));
    c.analog.Pack(std::span(out).subspan(328, 20));
    std::vector<std::uint8_t> info(624);
    c.info.Pack(info);
    // Runs on the packed bytes, so it can set raw values the record's fields do not offer. It must
    // keep the length at 624.
    if (c.patchInfo)
        c.patchInfo(info);
    std::copy(info.begin(), info.end(), out.begin() + 348);
    auto put = [&](const std::vector<std::int16_t>& v) {
        for (std::int16_t x : v) {
            out.push_back(std::uint8_t(std::uint16_t(x) & 0xff));
            out.push_back(std::uint8_t(std::uint16_t(x) >> 8));
        }
    };
    put(c.background);
    put(c.frames);
    put(c.samples);
    return out;
}

void WriteGsd(const std::filesystem::path& path, const GsdContent& c)
{
    testenv::WriteFile(path, GsdBytes(c));
}

}  // namespace gsdfixture
