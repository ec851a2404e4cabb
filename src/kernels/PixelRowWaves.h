// Every ROI pixel's point wave (the values pixelwave::ComputeAllPixels
// gives), handed out one pixel row at a time, for analysis loops that use
// each wave once: with square averaging (or none) a row's waves are computed
// when the row is asked for, so the waves of the whole measurement are never
// held; other settings compute every wave once into the caller's store.
#pragma once

#include "kernels/PixelWave.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct RmGeometry;
struct RmInfoBlock;
namespace wavefilters {
class SquareAverageRows;
}

class PixelRowWaves {
public:
    // Made outside the parallel region; `store` holds the waves when they
    // cannot be made row by row (it is left alone otherwise).
    PixelRowWaves(const std::int16_t* frames, const std::int16_t* background,
                  const RmGeometry& geometry, const pixelwave::PixelWaveSettings& settings,
                  std::vector<double>& store);
    // The settings of a display block.
    PixelRowWaves(const std::int16_t* frames, const std::int16_t* background,
                  const RmGeometry& geometry, const RmInfoBlock& block,
                  std::vector<double>& store);
    ~PixelRowWaves();

    // Whether the waves are made a row at a time (pixelwave::RowWise), and
    // the averaging radius they use.
    bool RowWise() const { return m_rowWise; }
    int Radius() const { return m_radius; }

    // One reader per thread. Row(y) returns ROI row y's waves, pixel-major
    // (pixel x at x frameCount), valid until the reader's next Row call.
    // Rows asked for in order (y, y + 1, ...) are the cheapest.
    class Reader {
    public:
        explicit Reader(const PixelRowWaves& rows);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        const double* Row(int y);
        // Pixels x0 .. x1 - 1 of ROI row y only, pixel-major (pixel x at
        // (x - x0) x frameCount), valid until the reader's next call: a few
        // pixels at a time, the waves stay in the cache while they are used.
        // A row's parts asked for one after another cost about what the row
        // costs.
        const double* Pixels(int y, int x0, int x1);
        // Row y's waves frame-major, a block of frames at a time (see
        // wavefilters::SquareAverageRows::RowBlocks); only where RowWise().
        void Blocks(int y, const std::function<void(int k0, int k1, const double* vals)>& use);

    private:
        const PixelRowWaves& m_rows;
        std::unique_ptr<wavefilters::SquareAverageRows> m_kernel;
        std::vector<double> m_out;  // what Row or Pixels last returned
    };

private:
    friend class Reader;
    wavefilters::FrameSource m_src;
    const std::int16_t* m_background;
    pixelwave::PixelWaveSettings m_settings;
    const std::vector<double>& m_store;
    int m_width = 0, m_frameCount = 0, m_radius = 0;
    bool m_rowWise = false;
};
