#include "kernels/SampleBilinearRotated.h"

#include "data/RmRecords.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

BilinearRotatedSampler::BilinearRotatedSampler(double dx, double dy, double angle,
                                               const RmGeometry& g)
    : BilinearRotatedSampler(dx, dy, angle, 1.0, 1.0, g)
{
    m_scaled = false;
}

BilinearRotatedSampler::BilinearRotatedSampler(double dx, double dy, double angle, double scaleX,
                                               double scaleY, const RmGeometry& g, Cell cell)
    : m_dx(dx), m_dy(dy), m_scaled(true), m_cell(cell), m_scaleX(scaleX), m_scaleY(scaleY)
{
    // This value of pi, as the samplers have always used it.
    const double rad = angle * 3.141592 / 180.0;
    m_cos = float(std::cos(rad));
    m_sin = float(std::sin(rad));
    m_roiW = g.roiWidth;
    m_roiH = g.roiHeight;
    m_roiX = g.roiX;
    m_roiY = g.roiY;
    m_width = g.width;
    m_hw = m_roiW / 2;
    m_hh = m_roiH / 2;
}

BilinearRotatedSampler::Tap BilinearRotatedSampler::Prepare(int x, int y) const
{
    Tap tap;
    const float X = float(double(x - m_hw) - m_dx);
    const float Y = float(double(y - m_hh) - m_dy);
    float u = X * m_cos - Y * m_sin;
    float v = X * m_sin + Y * m_cos;
    if (m_scaled) {
        u = float(double(u) / m_scaleX);
        v = float(double(v) / m_scaleY);
    }
    // Integer parts: 0 and negative values go one below, or the floor.
    const bool floorCell = m_cell == Cell::Floor;
    const float uf = floorCell ? std::floor(u) : u > 0 ? u : u - 1.0f;
    const float vf = floorCell ? std::floor(v) : v > 0 ? v : v - 1.0f;
    // Far outside the ROI (or not a number): no sample.
    if (!(std::fabs(uf) < 1.0e9f) || !(std::fabs(vf) < 1.0e9f))
        return tap;
    const int ix = int(uf);
    const int iy = int(vf);
    if (m_hw + ix < 0 || m_hw + ix + 1 >= m_roiW || m_hh + iy < 0 || m_hh + iy + 1 >= m_roiH)
        return tap;
    tap.fx = u - float(ix);
    tap.fy = v - float(iy);
    tap.offset = std::ptrdiff_t(m_roiY + m_hh + iy) * m_width + (m_roiX + m_hw + ix);
    tap.valid = true;
    return tap;
}

// The arithmetic of ApplyRow on gathered cells, compiled for the baseline
// processor and for AVX2, the processor choosing when the program loads
// (neither form fuses a multiply with an add: both give Blend's values).
// top[i] and bottom[i] hold a cell row's two 16-bit values as they lie in
// memory (little endian: the left one in the low half).
void BlendCells(const std::uint32_t* top, const std::uint32_t* bottom, const float* fx,
                const float* fy, int n, std::int32_t* out);
__attribute__((target_clones("avx2", "default"))) void BlendCells(const std::uint32_t* top,
                                                                  const std::uint32_t* bottom,
                                                                  const float* fx,
                                                                  const float* fy, int n,
                                                                  std::int32_t* out)
{
#pragma omp simd
    for (int i = 0; i < n; ++i)
        out[i] = BilinearRotatedSampler::Blend(
            std::int16_t(top[i] & 0xFFFFu), std::int16_t(top[i] >> 16),
            std::int16_t(bottom[i] & 0xFFFFu), std::int16_t(bottom[i] >> 16), fx[i], fy[i]);
}

void BilinearRotatedSampler::ApplyRow(const std::int16_t* frame, const Tap* taps, int n,
                                      std::int32_t* out) const
{
    static_assert(std::endian::native == std::endian::little, "cells are read as 32-bit pairs");
    constexpr int kPiece = 64;  // gathered cells kept in the first-level cache
    std::uint32_t top[kPiece], bottom[kPiece];
    float fx[kPiece], fy[kPiece];
    for (int at = 0; at < n; at += kPiece) {
        const int m = std::min(kPiece, n - at);
        for (int i = 0; i < m; ++i) {
            const Tap& t = taps[at + i];
            if (!t.valid) {  // a cell of zeros gives 0
                top[i] = bottom[i] = 0;
                fx[i] = fy[i] = 0.0f;
                continue;
            }
            // The two values of each cell row in one read.
            std::memcpy(&top[i], frame + t.offset, 4);
            std::memcpy(&bottom[i], frame + t.offset + m_width, 4);
            fx[i] = t.fx;
            fy[i] = t.fy;
        }
        BlendCells(top, bottom, fx, fy, m, out + at);
    }
}

int BilinearRotatedSampler::Sample(const std::int16_t* frame, int x, int y, bool& valid) const
{
    const Tap tap = Prepare(x, y);
    valid = tap.valid;
    return tap.valid ? Apply(frame, tap) : 0;
}

int SampleBilinearRotated(const std::int16_t* frame, double dx, double dy, double angle, int x,
                          int y, const RmGeometry& geometry, bool& valid)
{
    return BilinearRotatedSampler(dx, dy, angle, geometry).Sample(frame, x, y, valid);
}

int SampleBilinearRotatedScaled(const std::int16_t* frame, double dx, double dy, double angle,
                                double scaleX, double scaleY, int x, int y,
                                const RmGeometry& geometry, bool& valid)
{
    return BilinearRotatedSampler(dx, dy, angle, scaleX, scaleY, geometry)
        .Sample(frame, x, y, valid);
}
