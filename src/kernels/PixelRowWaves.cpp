/*
 * Serves pixel waves from one of two sources chosen in the constructor: a kernel that computes
 * rows on request, or a store filled beforehand with all waves. Each Reader owns its kernel and
 * output buffer, while the settings and the store are shared and only read. The PixelRowWaves
 * object and the caller's store must outlive the readers.
 */
#include "kernels/PixelRowWaves.h"

#include "data/RmRecords.h"

#include <algorithm>

PixelRowWaves::PixelRowWaves(const std::int16_t* frames, const std::int16_t* background,
                             const RmGeometry& geometry,
                             const pixelwave::PixelWaveSettings& settings,
                             std::vector<double>& store)
    : m_src(wavefilters::FrameSource::FromGeometry(frames, geometry)), m_background(background),
      m_settings(settings), m_store(store)
{
    const int w = std::max<int>(0, geometry.roiWidth), h = std::max<int>(0, geometry.roiHeight);
    m_width = w;
    m_frameCount = std::max<int>(0, geometry.frameCount);
    // The same limit ComputeAllPixels applies, so both sources average over the same window.
    m_radius = pixelwave::EffectiveRadius(settings.spatialRadius, w, h);
    // The settings whose waves ComputeAllPixels makes row by row.
    m_rowWise = frames && w > 0 && h > 0 && m_frameCount > 0 && pixelwave::RowWise(settings, w, h);
    // Also taken for missing frames, where the store is filled with zeros. It is complete before a
    // Reader can be made.
    if (!m_rowWise)
        pixelwave::ComputeAllPixels(frames, background, geometry, settings, store);
}

PixelRowWaves::PixelRowWaves(const std::int16_t* frames, const std::int16_t* background,
                             const RmGeometry& geometry, const RmInfoBlock& block,
                             std::vector<double>& store)
    : PixelRowWaves(frames, background, geometry,
                    pixelwave::PixelWaveSettings::From(block, geometry), store)
{
}

PixelRowWaves::~PixelRowWaves() = default;

PixelRowWaves::Reader::Reader(const PixelRowWaves& rows) : m_rows(rows)
{
    // Without a kernel, m_kernel stays null, and that is how the methods below know to read the
    // store.
    if (!rows.m_rowWise)
        return;
    m_kernel = std::make_unique<wavefilters::SquareAverageRows>(
        rows.m_src, rows.m_background, rows.m_radius, rows.m_settings.terms,
        rows.m_settings.real);
}

// Defined here because the header only declares SquareAverageRows, and unique_ptr needs the
// complete type to delete it.
PixelRowWaves::Reader::~Reader() = default;

const double* PixelRowWaves::Reader::Row(int y)
{
    const std::size_t rowSize = std::size_t(m_rows.m_width) * std::size_t(m_rows.m_frameCount);
    // With width 100 and 50 frames, row 2 starts at value 2 * 100 * 50 = 10000.
    if (!m_kernel)
        return m_rows.m_store.data() + std::size_t(y) * rowSize;
    if (m_out.size() < rowSize)
        m_out.resize(rowSize);  // on the first call: readers of parts never hold a whole row
    m_kernel->Row(y, m_out.data());
    return m_out.data();
}

const double* PixelRowWaves::Reader::Pixels(int y, int x0, int x1)
{
    const std::size_t n = std::size_t(m_rows.m_frameCount);
    if (!m_kernel)
        return m_rows.m_store.data() +
               (std::size_t(y) * std::size_t(m_rows.m_width) + std::size_t(x0)) * n;
    const std::size_t size = std::size_t(std::max(0, x1 - x0)) * n;
    // The buffer only grows, so repeated calls of one size allocate once; a growth moves it and
    // ends earlier pointers.
    if (m_out.size() < size)
        m_out.resize(size);
    m_kernel->Pixels(y, x0, x1, m_out.data());
    return m_out.data();
}

void PixelRowWaves::Reader::Blocks(int y,
                                   const std::function<void(int, int, const double*)>& use)
{
    // With stored waves `use` is never called, so callers must check RowWise() first.
    if (m_kernel)
        m_kernel->RowBlocks(y, use);
}
