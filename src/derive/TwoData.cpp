#include "derive/TwoData.h"

#include "data/CRmData.h"
#include "data/CheckedStore.h"
#include "derive/CreatorSupport.h"
#include "kernels/CpuFeatures.h"
#include "kernels/SampleBilinearRotated.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"

#include <QPoint>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace derive {

bool TwoDataAlignment::IsIdentity() const
{
    return shiftX == 0 && shiftY == 0 && rotation == 0 && zoomX == 1 && zoomY == 1;
}

TwoDataAlignment TwoDataAlignment::FromMerge(const RmMergeParams& p)
{
    return TwoDataAlignment{-p.xShift, p.yShift, -p.rotation, p.zoomX, p.zoomY};
}

// The per-row arithmetic of the creators. QV_ROW_KERNEL(Name, Params, Args,
// body) compiles the loop three times: for AVX-512 with 64-byte vectors
// (Name##Wide; GCC keeps to 32 bytes in x86-64-v4 clones, and a loop inlined
// from another function keeps that function's width, so the body is written
// in place), and for AVX2 and the baseline processor as clones
// (Name##Narrow). Name picks the form for the processor. No form fuses a
// multiply with an add (the library is compiled with -ffp-contract=off), so
// all give the same values.
#define QV_ROW_KERNEL(Name, Params, Args, ...)                                                \
    __attribute__((target("arch=x86-64-v4,prefer-vector-width=512"))) void Name##Wide Params \
    {                                                                                         \
        __VA_ARGS__                                                                           \
    }                                                                                         \
    void Name##Narrow Params;                                                                 \
    __attribute__((target_clones("avx2", "default"))) void Name##Narrow Params                \
    {                                                                                         \
        __VA_ARGS__                                                                           \
    }                                                                                         \
    void Name Params;                                                                         \
    void Name Params                                                                          \
    {                                                                                         \
        if (kernels::HasAvx512())                                                             \
            Name##Wide Args;                                                                  \
        else                                                                                  \
            Name##Narrow Args;                                                                \
    }

// Data 1 + gain x data 2 x K, by the checked store.
inline std::int16_t AddSubValue(std::int32_t a, std::int32_t b, float gain, float K)
{
    return rm::StoreInt16(float(a) + gain * float(b) * K);
}

// o[c] = AddSubValue of the two rows.
QV_ROW_KERNEL(AddSubRow,
              (const std::int16_t* a, const std::int16_t* b, std::int32_t n, float gain, float K,
               std::int16_t* o),
              (a, b, n, gain, K, o),
              _Pragma("omp simd") for (std::int32_t c = 0; c < n; ++c) o[c] =
                  AddSubValue(a[c], b[c], gain, K);)

// The same with data 2's aligned samples s; 0 where `valid` is 0 (no sample).
QV_ROW_KERNEL(AddSubSampledRow,
              (const std::int16_t* a, const std::int32_t* s, const std::uint8_t* valid,
               std::int32_t n, float gain, float K, std::int16_t* o),
              (a, s, valid, n, gain, K, o),
              _Pragma("omp simd") for (std::int32_t c = 0; c < n; ++c) {
                  const std::int16_t v = AddSubValue(a[c], s[c], gain, K);
                  o[c] = valid[c] ? v : std::int16_t(0);
              })

// Per mille intensity ratio i1 / den against the reference ref, as stored
// (NaN: no partner, a zero denominator: both store 0).
inline std::int16_t PerMille(std::int16_t a, std::int16_t back1, double den, double ref)
{
    const double i1 = double(std::max<std::int32_t>(std::int32_t(back1) + a, 100));
    return rm::StoreInt16(1000.0 * i1 / den - ref + 0.5);
}

// o[c] = per mille intensity ratio of frame value a over data 2's f against
// the reference: back1 and back2 the two backgrounds, ref the reference ratio.
QV_ROW_KERNEL(DivisionRow,
              (const std::int16_t* a, const std::int16_t* back1, const std::int16_t* f,
               const std::int32_t* back2, const double* ref, std::int32_t n, double G, float K,
               std::int16_t* o),
              (a, back1, f, back2, ref, n, G, K, o),
              _Pragma("omp simd") for (std::int32_t c = 0; c < n; ++c) o[c] =
                  PerMille(a[c], back1[c], G * (double(float(f[c]) * K) + double(back2[c])),
                           ref[c]);)

// o[c] = per mille intensity ratio of frame value a over data 2's aligned
// sample s against the reference ref: 0 where ref is NaN (no partner) or the
// denominator is 0 (its infinite quotient is not stored, the store's rule).
QV_ROW_KERNEL(DivisionSampledRow,
              (const std::int16_t* a, const std::int16_t* back1, const std::int32_t* s,
               const std::int32_t* back2, const double* ref, std::int32_t n, double G,
               std::int16_t* o),
              (a, back1, s, back2, ref, n, G, o),
              _Pragma("omp simd") for (std::int32_t c = 0; c < n; ++c) o[c] =
                  PerMille(a[c], back1[c], double(back2[c]) + G * double(s[c]), ref[c]);)

// The terms of one measurement in the percentage division: a sample f
// becomes f / averaging / scale. Where both are powers of two (1 among them)
// each quotient equals the product with the exact inverse, bit for bit (the
// same real value, rounded once), and the products are used: divisions are
// the slowest part of the row.
struct PercentTerms {
    float averaging, scale;
    float inverseAveraging = 0, inverseScale = 0;
    bool byInverse = false;

    PercentTerms(float a, float s) : averaging(a), scale(s)
    {
        // A power of two whose inverse is a normal number.
        auto power = [](float v) {
            int e = 0;
            return std::isfinite(v) && v > 0.0f && std::frexp(v, &e) == 0.5f && e >= -124 &&
                   e <= 127;
        };
        if (power(a) && power(s)) {
            byInverse = true;
            inverseAveraging = 1.0f / a;
            inverseScale = 1.0f / s;
        }
    }
};

// 100 x ratio of the two percentage changes + 0.5, held within -32000 ..
// 32000 and truncated; 0 where a reference, a change or the denominator is
// 0, or the ratio is not a number. kByInverse: both terms are used by their
// inverses.
template <bool kByInverse>
inline std::int16_t PercentRatio(std::int16_t a, std::int16_t b, float ref1, float ref2,
                                 const PercentTerms& t1, const PercentTerms& t2, float gain)
{
    // Percentage change of a sample against its reference (0 without one).
    auto percent = [](float f, const PercentTerms& t, float ref) {
        const float scaled =
            kByInverse ? f * t.inverseAveraging * t.inverseScale : f / t.averaging / t.scale;
        const float v = scaled * 100.0f / ref;
        return ref == 0.0f ? 0.0f : v;
    };
    const float p1 = percent(float(a), t1, ref1);
    const float p2 = percent(float(b), t2, ref2);
    const float den = gain * p2;
    const float ratio = p1 / den;
    const float q = ref2 != 0.0f && p2 != 0.0f && den != 0.0f ? ratio : 0.0f;
    float v = 100.0f * q + 0.5f;
    v = v != v ? 0.0f : v;
    v = v < -32000.0f ? -32000.0f : (32000.0f < v ? 32000.0f : v);
    return std::int16_t(std::int32_t(v));  // |v| <= 32000: truncates
}

// o[c] = PercentRatio of the two rows.
QV_ROW_KERNEL(DivisionPercentRow,
              (const std::int16_t* a, const std::int16_t* b, const float* ref1, const float* ref2,
               std::int32_t n, PercentTerms t1, PercentTerms t2, float gain, std::int16_t* o),
              (a, b, ref1, ref2, n, t1, t2, gain, o),
              if (t1.byInverse && t2.byInverse) {
                  _Pragma("omp simd") for (std::int32_t c = 0; c < n; ++c) o[c] =
                      PercentRatio<true>(a[c], b[c], ref1[c], ref2[c], t1, t2, gain);
              } else {
                  _Pragma("omp simd") for (std::int32_t c = 0; c < n; ++c) o[c] =
                      PercentRatio<false>(a[c], b[c], ref1[c], ref2[c], t1, t2, gain);
              })

#undef QV_ROW_KERNEL

namespace {

using namespace detail;

constexpr MemoryTexts kAddTexts{"Error[RM 0262]: Create AddSub Memory Error!",
                                "Error[RM 0263]: Create AddSub Memory Error for Aux-Data"};
constexpr MemoryTexts kDivisionTexts{"Error[RM 0260]: Create Division Memory Error!",
                                     "Error[RM 0261]: Create Division Memory Error for Aux-Data"};
constexpr MemoryTexts kFittingTexts{"Error[RM 0262]: Create Fitting Memory Error!",
                                    "Error[RM 0263]: Create AddSub Memory Error for Aux-Data"};

// Frames of one piece of work: enough that a row's places, made once for all
// frames, stay in the cache while the piece's frames use them, and that the
// fractions of the sampler's window of 16 places, made ready once, serve
// many frames (16 frames measured faster than 8); 128 pieces of a
// 2048-frame measurement still keep 8 threads evenly busy, and 16 frames of
// 256 x 256 are one huge page of the new store.
constexpr std::int32_t kFramesPerPiece = 16;

// Where ROI pixel (c, r) of one measurement reads a plane of another.
class Plane {
public:
    Plane(const CRmData& d, std::int32_t frame)
    {
        const RmGeometry& g = d.m_geometry;
        m_box = RoiOf(g);
        m_width = g.width;
        m_base = frame < 0 ? d.m_background : d.m_frames + std::size_t(frame) * ImageSize(g);
    }
    std::int16_t& At(std::int32_t c, std::int32_t r) const
    {
        return m_base[std::size_t(m_box.y0 + r) * std::size_t(m_width) + std::size_t(m_box.x0 + c)];
    }
    // The full plane (what the sampler reads).
    const std::int16_t* Base() const { return m_base; }
    std::int32_t W() const { return m_box.x1 - m_box.x0; }
    std::int32_t H() const { return m_box.y1 - m_box.y0; }

private:
    RoiBox m_box{};
    std::int32_t m_width = 0;
    std::int16_t* m_base = nullptr;
};

// Data 2's value for ROI pixel (c, r) of data 1: its own ROI pixel at the
// identity, else the aligned bilinear sample (the in-place steps read data 2
// through the same AlignedSampler).
class Partner {
public:
    Partner(const CRmData& d2, const TwoDataAlignment& a, bool identity) : m_identity(identity)
    {
        const RoiBox b = RoiOf(d2.m_geometry);
        m_w = b.x1 - b.x0;
        m_h = b.y1 - b.y0;
        if (identity)
            return;
        m_aligned.emplace(a.shiftX, a.shiftY, a.rotation, a.zoomX, a.zoomY, d2.m_geometry);
    }

    std::int32_t Value(const Plane& plane, std::int32_t c, std::int32_t r, bool& inside) const
    {
        if (m_identity) {
            inside = c < m_w && r < m_h;
            return inside ? plane.At(c, r) : 0;
        }
        return m_aligned->Sample(plane.Base(), c, r, inside);
    }

    // The place of ROI pixel (c, r) away from the identity, the same in every
    // frame; Value(plane, c, r) is ValueAt(plane, tap) where the tap is valid.
    BilinearRotatedSampler::Tap Prepare(std::int32_t c, std::int32_t r) const
    {
        if (m_identity)
            return {};
        return m_aligned->Prepare(c, r);
    }
    std::int32_t ValueAt(const Plane& plane, const BilinearRotatedSampler::Tap& tap) const
    {
        return Cells()->Apply(plane.Base(), tap);
    }
    // ValueAt of taps [at, at + n) in frames k0 .. k1 - 1 (at most
    // kFramesPerPiece; -1 the background) of data 2: frame k's into
    // rows[k - k0] (0 for an invalid tap).
    void ValuesAt(const CRmData& data2, std::int32_t k0, std::int32_t k1,
                  const BilinearRotatedSampler::Taps& taps, std::size_t at, std::int32_t n,
                  std::int32_t* const* rows) const
    {
        if (!Cells()) {  // no place has a sample
            for (std::int32_t k = k0; k < k1; ++k) std::fill_n(rows[k - k0], n, 0);
            return;
        }
        const std::int16_t* planes[kFramesPerPiece];
        for (std::int32_t k = k0; k < k1; ++k) planes[k - k0] = Plane(data2, k).Base();
        Cells()->ApplyRows(planes, k1 - k0, taps, at, n, rows);
    }
    // Room for the sampler's windows of `rows` rows of n places, and those
    // of rows first .. end - 1 found once their taps are set.
    void SizeWindows(std::size_t rows, std::int32_t n,
                     BilinearRotatedSampler::RowWindows& windows) const
    {
        windows.rowLength = 0;
        if (Cells())
            Cells()->SizeWindows(rows, n, windows);
    }
    void PrepareWindows(const BilinearRotatedSampler::Taps& taps,
                        BilinearRotatedSampler::RowWindows& windows, std::size_t first,
                        std::size_t end) const
    {
        if (Cells())
            Cells()->PrepareWindows(taps, windows, first, end);
    }
    // ValuesAt of whole row `row` of n places, with the windows prepared for
    // the taps (where there are any).
    void RowValuesAt(const CRmData& data2, std::int32_t k0, std::int32_t k1,
                     const BilinearRotatedSampler::Taps& taps,
                     const BilinearRotatedSampler::RowWindows& windows, std::size_t row,
                     std::int32_t n, std::int32_t* const* rows) const
    {
        if (!Cells() || windows.rowLength != n) {
            ValuesAt(data2, k0, k1, taps, row * std::size_t(n), n, rows);
            return;
        }
        const std::int16_t* planes[kFramesPerPiece];
        for (std::int32_t k = k0; k < k1; ++k) planes[k - k0] = Plane(data2, k).Base();
        Cells()->ApplyRows(planes, k1 - k0, taps, windows, row, rows);
    }

    // Data 2's ROI size.
    std::int32_t Width() const { return m_w; }
    std::int32_t Height() const { return m_h; }

    // The whole-pixel point lies inside data 2's ROI less a 1-pixel border.
    bool InsideBorder(std::int32_t c, std::int32_t r) const
    {
        return !m_identity && m_aligned->InsideBorder(c, r);
    }

private:
    bool m_identity;
    std::int32_t m_w = 0, m_h = 0;
    std::optional<AlignedSampler> m_aligned;

    // The sampler of the prepared cells; null at the identity or when no
    // place has a sample.
    const BilinearRotatedSampler* Cells() const
    {
        return m_aligned ? m_aligned->Cells() : nullptr;
    }
};

// K = (S1 A1) / (S2 A2) in single precision; 0 when S2 A2 is 0.
float ScaleFactor(const RmGeometry& g1, const RmGeometry& g2)
{
    const float den = float(g2.valueScale) * g2.averaging;
    if (den == 0.0f || !std::isfinite(den))
        return 0.0f;
    return (float(g1.valueScale) * g1.averaging) / den;
}

void WriteDual(CRmData& made, std::int16_t mode, const TwoDataAlignment& a, float gain, bool zooms)
{
    made.m_dualMode = mode;
    made.m_dualAdjX = a.shiftX;
    made.m_dualAdjY = a.shiftY;
    made.m_dualRotation = a.rotation;
    made.m_dualGain = double(gain);
    if (zooms) {
        made.m_dualDistortion = a.zoomX;
        made.m_dualNonlin = a.zoomY;
    }
}

// Common steps: the store and analog buffer, the place on the canvas.
bool Begin(CRmData& made, const CRmData& data1, const CRmData& data2, const MemoryTexts& texts)
{
    if (!HasStore(data1) || !HasStore(data2) ||
        !Allocate(made, made.m_geometry.frameCount, made.m_analogLayout.frameCount, texts))
        return false;
    made.SetPosition(QPoint(10, 20), false);
    return true;
}

void Finish(CRmData& made, const CRmData& analogSource)
{
    CopyAllAnalog(made, analogSource);
    made.SetSource(analogSource);
}

// Row r (below `end`, w values) of a frame of data 1 and of the new store
// fetched into the cache ahead of its use: the rows of a piece's frames are
// too many streams for the processor's own prefetching.
inline void FetchRowAhead(const Plane& in, const Plane& out, std::int32_t r, std::int32_t end,
                          std::int32_t w)
{
    if (r >= end)
        return;
    const char* a = reinterpret_cast<const char*>(&in.At(0, r));
    const char* b = reinterpret_cast<const char*>(&out.At(0, r));
    for (std::int32_t at = 0; at < 2 * w; at += 64) {
        __builtin_prefetch(a + at, 0, 3);
        __builtin_prefetch(b + at, 1, 3);
    }
}

// One row of data 2's samples for each frame of a piece (per thread).
struct PieceSamples {
    explicit PieceSamples(std::int32_t w)
    {
        thread_local std::vector<std::int32_t> buffer;
        buffer.resize(std::size_t(kFramesPerPiece) * std::size_t(std::max(0, w)));
        for (std::int32_t k = 0; k < kFramesPerPiece; ++k)
            rows[k] = buffer.data() + std::size_t(k) * std::size_t(std::max(0, w));
    }
    std::int32_t* rows[kFramesPerPiece];
};

// The per-pixel tables of the turned creators, kept per thread from one
// call to the next (as the sample rows above): made anew, their fresh pages
// were faulted in one by one by the calling thread, which took longer than
// making the places. Every entry is written by each call.
struct PixelTables {
    BilinearRotatedSampler::Taps taps;
    BilinearRotatedSampler::RowWindows windows;
    std::vector<double> ref;
    std::vector<std::int32_t> back2;
};

// The tables with `places` taps and `pixels` references and backgrounds.
PixelTables& ReusedTables(std::size_t places, std::size_t pixels)
{
    thread_local PixelTables t;
    t.taps.offset.resize(places);
    t.taps.fx.resize(places);
    t.taps.fy.resize(places);
    t.taps.valid.resize(places);
    t.ref.resize(pixels);
    t.back2.resize(pixels);
    return t;
}

// The ROI size that the new store and data 1 share.
struct Extent {
    std::int32_t w, h;
};

// Bands of rows of the turned creators' pieces: about 64 rows each, at most
// 4 (the fractions of a window of 16 places are made ready once per piece).
std::int32_t TurnedBands(Extent e)
{
    return std::clamp(e.h / 64, 1, 4);
}

// A pause in a wait for the other threads: the processor's own at first,
// then the core given up to them (a thread it waits for may be waiting for
// a core).
inline void WaitBriefly(std::int32_t& spins)
{
#if defined(__x86_64__)
    if (++spins < 4096) {
        _mm_pause();
        return;
    }
#endif
    std::this_thread::yield();
}

// No per-row tables before the pieces.
struct NoTables {
    void operator()(std::int32_t) const {}
};

// Frames and background of data 1 copied into the new store; first
// tableRow(r) runs for each row r below tableRows, rows side by side in the
// same team (the tables the pieces read: one team started once, the rows
// shared among its threads), then fn(k0, k1, r0, r1) runs for the frames k0
// <= k < k1 and the rows r0 <= r < r1 of the
// `covered` rectangle at the new store's ROI origin (pieces of the frames
// below n, each cut into `bands` bands of rows, in parallel) and writes those
// rows whole, so only the rest of those frames is copied: each frame is
// written to memory once. All pieces of the first band come first: each
// fresh page of the store is first touched by one thread, and the team's
// last pieces are small, so that no thread waits long for the others.
template <class Fn, class TableRow = NoTables>
void CopyFramesThen(CRmData& made, const CRmData& data1, std::int32_t n, Extent covered,
                    std::int32_t bands, Fn fn, std::int32_t tableRows = 0, TableRow tableRow = {})
{
    const std::size_t back = std::min(ImageSize(made.m_geometry), ImageSize(data1.m_geometry));
    std::copy_n(data1.m_background, back, made.m_background);
    const std::size_t bytes = std::min(made.m_frameBytes, data1.m_frameBytes);
    const std::size_t pixels = ImageSize(made.m_geometry), image = pixels * 2;
    if (image == 0) {
        for (std::int32_t r = 0; r < tableRows; ++r) tableRow(r);
        return;
    }
    const RoiBox box = RoiOf(made.m_geometry);
    const std::size_t W = std::size_t(made.m_geometry.width);
    const std::size_t x0 = std::size_t(box.x0), y0 = std::size_t(box.y0);
    const std::size_t cw = std::size_t(std::clamp(covered.w, 0, box.x1 - box.x0));
    const std::size_t ch = std::size_t(std::clamp(covered.h, 0, box.y1 - box.y0));
    const std::int64_t copied = std::int64_t(bytes / image);
    const std::int64_t frames = std::max<std::int64_t>(copied, n);
    const std::int64_t blocks = (frames + kFramesPerPiece - 1) / kFramesPerPiece;
    const std::int64_t rows = std::int64_t(ch);
    bands = std::int32_t(std::clamp<std::int64_t>(bands, 1, std::max<std::int64_t>(rows, 1)));
    std::atomic<std::int32_t> tabled{0};
    platform::RegionGuard guard;
#pragma omp parallel if (platform::ParallelPays(frames, double(pixels) * platform::kNsPerSampleFiltered))
    {
        // A thread that the system starts late finds the rows taken and no one
        // waits for it (as a barrier would). A row that failed counts as
        // taken too: the others wait for the count, not for the row.
#pragma omp for schedule(dynamic, 4) nowait
        for (std::int32_t r = 0; r < tableRows; ++r) {
            guard.Run([&] { tableRow(r); });
            tabled.fetch_add(1, std::memory_order_release);
        }
        for (std::int32_t spins = 0; tabled.load(std::memory_order_acquire) < tableRows;)
            WaitBriefly(spins);
#pragma omp for schedule(dynamic)
        for (std::int64_t p = 0; p < blocks * bands; ++p) guard.Run([&] {
            const std::int64_t band = p / blocks;
            const std::int64_t k0 = (p % blocks) * kFramesPerPiece;
            const std::int64_t k1 = std::min(frames, k0 + kFramesPerPiece);
            if (k0 < n)
                fn(std::int32_t(k0), std::int32_t(std::min<std::int64_t>(k1, n)),
                   std::int32_t(rows * band / bands), std::int32_t(rows * (band + 1) / bands));
            if (band != 0)
                return;
            for (std::int64_t k = k0; k < k1; ++k) {
                std::int16_t* out = made.m_frames + std::size_t(k) * pixels;
                const std::int16_t* in = data1.m_frames + std::size_t(k) * pixels;
                if (k < copied && k < n) {
                    std::memcpy(out, in, y0 * W * 2);
                    for (std::size_t y = y0; y < y0 + ch; ++y) {
                        std::memcpy(out + y * W, in + y * W, x0 * 2);
                        std::memcpy(out + y * W + x0 + cw, in + y * W + x0 + cw, (W - x0 - cw) * 2);
                    }
                    std::memcpy(out + (y0 + ch) * W, in + (y0 + ch) * W,
                                (pixels - (y0 + ch) * W) * 2);
                } else if (k < copied) {
                    std::memcpy(out, in, image);
                }
            }
        });
    }
    guard.Rethrow();
    if (const std::size_t rest = bytes - std::size_t(copied) * image)
        std::memcpy(reinterpret_cast<char*>(made.m_frames) + std::size_t(copied) * image,
                    reinterpret_cast<const char*>(data1.m_frames) + std::size_t(copied) * image,
                    rest);
}

Extent CommonRoi(const CRmData& made, const CRmData& data1)
{
    const RoiBox a = RoiOf(made.m_geometry), b = RoiOf(data1.m_geometry);
    return {std::min(a.x1 - a.x0, b.x1 - b.x0), std::min(a.y1 - a.y0, b.y1 - b.y0)};
}

std::int32_t FramesOf(const CRmData& d)
{
    const std::size_t image = ImageSize(d.m_geometry);
    if (image == 0)
        return 0;
    return std::int32_t(std::min<std::size_t>(d.m_geometry.frameCount, d.m_frameBytes / 2 / image));
}

// A ratio as stored: trunc(value + 0.5) by the checked store (0 when the
// denominator was 0).
std::int16_t Ratio(double num, double den, double minus)
{
    if (den == 0.0)
        return 0;
    return rm::StoreInt16(num / den - minus + 0.5);
}

// Moves data 2 into the new store: every ROI pixel of the background and of
// frames 0 .. frames - 1 (fresh store: the rest stays 0).
void FitInto(CRmData& made, const CRmData& data2, const Partner& partner, std::int32_t frames)
{
    const RoiBox box = RoiOf(made.m_geometry);
    const std::int32_t w = box.x1 - box.x0, h = box.y1 - box.y0;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(frames + 1, double(w) * h * platform::kNsPerSampleFiltered))
    for (std::int32_t k = -1; k < frames; ++k) {
        const Plane in(data2, k), out(made, k);
        for (std::int32_t r = 0; r < h; ++r)
            for (std::int32_t c = 0; c < w; ++c) {
                bool inside = false;
                const std::int32_t v = partner.Value(in, c, r, inside);
                out.At(c, r) = inside ? rm::Wrap16(v) : std::int16_t(0);
            }
    }
}

}  // namespace

std::int32_t CreateAddSubData(CRmData& made, float gain, const CRmData& data1, const CRmData& data2,
                              const TwoDataAlignment& align)
{
    if (!Begin(made, data1, data2, kAddTexts))
        return 0;
    WriteDual(made, DUAL_MODE_ADD, align, gain, true);
    const float K = ScaleFactor(data1.m_geometry, data2.m_geometry);
    const bool identity = align.IsIdentity();
    const Partner partner(data2, align, identity);
    const Extent e = CommonRoi(made, data1);
    const std::int32_t n = std::min(FramesOf(made), FramesOf(data2));
    // At the identity the ROI rows of both data are read straight; the part
    // of data 1's ROI beyond data 2's has no partner (0).
    const std::int32_t w2 = identity ? std::min(e.w, partner.Width()) : 0;
    const std::int32_t h2 = identity ? std::min(e.h, partner.Height()) : 0;
    // Away from the identity every pixel's place is made once for all frames,
    // by rows in the team that then makes the pieces (a team of its own
    // cost more to wake and wait for than making the places, 6 to 17 ms
    // against 0.9 ms for 256 x 256 on a loaded machine).
    PixelTables& tables = ReusedTables(identity ? 0 : std::size_t(e.w) * std::size_t(e.h), 0);
    BilinearRotatedSampler::Taps& taps = tables.taps;
    if (!identity)
        partner.SizeWindows(std::size_t(e.h), e.w, tables.windows);
    const auto tableRow = [&](std::int32_t r) {
        for (std::int32_t c = 0; c < e.w; ++c) {
            const std::size_t i = std::size_t(r) * std::size_t(e.w) + std::size_t(c);
            taps.Set(i, partner.Prepare(c, r));
        }
        partner.PrepareWindows(taps, tables.windows, std::size_t(r), std::size_t(r) + 1);
    };
    const auto rowsOf = [&](std::int32_t k0, std::int32_t k1, std::int32_t r0, std::int32_t r1) {
        if (identity) {
            for (std::int32_t k = k0; k < k1; ++k) {
                const Plane f1(data1, k), f2(data2, k), out(made, k);
                for (std::int32_t r = r0; r < r1; ++r) {
                    std::int16_t* o = &out.At(0, r);
                    const std::int32_t w = r < h2 ? w2 : 0;
                    if (w > 0)
                        AddSubRow(&f1.At(0, r), &f2.At(0, r), w, gain, K, o);
                    std::fill(o + w, o + e.w, std::int16_t(0));
                }
            }
            return;
        }
        // Row by row, the row's samples of all the piece's frames at once,
        // so that its places are made ready once.
        PieceSamples samples(e.w);
        for (std::int32_t r = r0; r < r1; ++r) {
            const std::size_t row = std::size_t(r) * std::size_t(e.w);
            partner.RowValuesAt(data2, k0, k1, taps, tables.windows, std::size_t(r), e.w,
                                samples.rows);
            for (std::int32_t k = k0; k < k1; ++k) {
                const Plane f1(data1, k), out(made, k);
                FetchRowAhead(f1, out, r + 2, r1, e.w);
                AddSubSampledRow(&f1.At(0, r), samples.rows[k - k0], taps.valid.data() + row, e.w,
                                 gain, K, &out.At(0, r));
            }
        }
    };
    CopyFramesThen(made, data1, n, e, identity ? 1 : TurnedBands(e), rowsOf, identity ? 0 : e.h,
                   tableRow);
    Finish(made, data1);
    return 1;
}

std::int32_t CreateDivisionData(CRmData& made, float gain, const CRmData& data1,
                                const CRmData& data2, const TwoDataAlignment& align)
{
    if (!Begin(made, data1, data2, kDivisionTexts))
        return 0;
    WriteDual(made, DUAL_MODE_DIVISION, align, gain, true);
    const bool identity = align.IsIdentity();
    const float K = ScaleFactor(data1.m_geometry, data2.m_geometry);
    const Partner partner(data2, align, identity);
    const Extent e = CommonRoi(made, data1);
    const double G = double(gain);
    const Plane b1(data1, -1), b2(data2, -1);

    // Reference ratio per ROI pixel (NaN marks a pixel without a partner),
    // data 2's background there, and away from the identity each pixel's
    // place, the same in every frame (made by rows in the team that then
    // makes the pieces, as for add/sub).
    const std::size_t pixels = std::size_t(e.w) * std::size_t(e.h);
    PixelTables& tables = ReusedTables(identity ? 0 : pixels, pixels);
    std::vector<double>& ref = tables.ref;
    std::vector<std::int32_t>& back2 = tables.back2;
    BilinearRotatedSampler::Taps& taps = tables.taps;
    if (!identity)
        partner.SizeWindows(std::size_t(e.h), e.w, tables.windows);
    const auto tableRow = [&](std::int32_t r) {
        const std::size_t row = std::size_t(r) * std::size_t(e.w);
        if (!identity) {
            // The row's places (a pixel whose whole-pixel point lies on data
            // 2's border has none) and data 2's background at them.
            for (std::int32_t c = 0; c < e.w; ++c)
                taps.Set(row + std::size_t(c), partner.InsideBorder(c, r)
                                                   ? partner.Prepare(c, r)
                                                   : BilinearRotatedSampler::Tap{});
            partner.PrepareWindows(taps, tables.windows, std::size_t(r), std::size_t(r) + 1);
            std::int32_t* backRow[] = {back2.data() + row};
            partner.RowValuesAt(data2, -1, 0, taps, tables.windows, std::size_t(r), e.w, backRow);
        }
        for (std::int32_t c = 0; c < e.w; ++c) {
            const std::size_t i = row + std::size_t(c);
            bool inside = false;
            std::int32_t b = 0;
            if (identity) {
                b = partner.Value(b2, c, r, inside);
            } else {
                inside = taps.valid[i] != 0;
                b = back2[i];
            }
            back2[i] = b;
            if (!inside) {
                ref[i] = std::nan("");
                continue;
            }
            const double den = G * double(b);
            ref[i] =
                den == 0.0
                    ? 0.0
                    : std::trunc(1000.0 * double(std::max<std::int32_t>(b1.At(c, r), 100)) / den +
                                 0.5);
        }
    };

    const std::int32_t n = std::min(FramesOf(made), FramesOf(data2));
    // Frame 0's ROI becomes 0 (after the pass).
    const auto rowsOf = [&](std::int32_t k0, std::int32_t k1, std::int32_t r0, std::int32_t r1) {
        k0 = std::max(k0, 1);
        if (identity) {
            // A pixel without a partner has a NaN reference and stores 0, as
            // a zero denominator does (the store's rule).
            const std::int32_t w = std::min(e.w, partner.Width());
            for (std::int32_t k = k0; k < k1; ++k) {
                const Plane f1(data1, k), f2(data2, k), out(made, k);
                for (std::int32_t r = r0; r < r1; ++r) {
                    const std::size_t row = std::size_t(r) * std::size_t(e.w);
                    std::int16_t* o = &out.At(0, r);
                    const std::int32_t wf = r < partner.Height() ? w : 0;
                    if (wf > 0)
                        DivisionRow(&f1.At(0, r), &b1.At(0, r), &f2.At(0, r), back2.data() + row,
                                    ref.data() + row, wf, G, K, o);
                    std::fill(o + wf, o + e.w, std::int16_t(0));
                }
            }
            return;
        }
        // Row by row, the row's samples of all the piece's frames at once,
        // so that its places and references are read from the cache. A
        // reference that is a number has a valid place; the others store 0.
        PieceSamples samples(e.w);
        for (std::int32_t r = r0; r < r1; ++r) {
            const std::size_t row = std::size_t(r) * std::size_t(e.w);
            partner.RowValuesAt(data2, k0, k1, taps, tables.windows, std::size_t(r), e.w,
                                samples.rows);
            for (std::int32_t k = k0; k < k1; ++k) {
                const Plane f1(data1, k), out(made, k);
                FetchRowAhead(f1, out, r + 2, r1, e.w);
                DivisionSampledRow(&f1.At(0, r), &b1.At(0, r), samples.rows[k - k0],
                                   back2.data() + row, ref.data() + row, e.w, G, &out.At(0, r));
            }
        }
    };
    CopyFramesThen(made, data1, n, e, identity ? 1 : TurnedBands(e), rowsOf, e.h, tableRow);
    if (n > 0 || FramesOf(made) > 0) {
        const Plane f0(made, 0);
        for (std::int32_t r = 0; r < e.h; ++r)
            for (std::int32_t c = 0; c < e.w; ++c) f0.At(c, r) = 0;
    }
    Finish(made, data1);
    return 1;
}

std::int32_t CreateDivision2Data(CRmData& made, float gain, const CRmData& data1,
                                 const CRmData& data2)
{
    if (!Begin(made, data1, data2, kDivisionTexts))
        return 0;
    WriteDual(made, DUAL_MODE_DIVISION, TwoDataAlignment{}, gain, false);
    CopyFramesThen(made, data1, 0, Extent{0, 0}, 1,
                   [](std::int32_t, std::int32_t, std::int32_t, std::int32_t) {});
    const float K = ScaleFactor(data1.m_geometry, data2.m_geometry);
    const Partner partner(data2, TwoDataAlignment{}, true);
    const Extent e = CommonRoi(made, data1);
    const double G = double(gain);
    const Plane b1(data1, -1), b2(data2, -1);
    const std::int32_t n = std::min(FramesOf(made), FramesOf(data2));
    if (n <= 0) {
        Finish(made, data1);
        return 1;
    }
    std::vector<double> r0(std::size_t(e.w) * std::size_t(e.h));
    std::vector<std::uint8_t> has(r0.size());
    {
        const Plane f1(data1, 0), f2(data2, 0);
        for (std::int32_t r = 0; r < e.h; ++r)
            for (std::int32_t c = 0; c < e.w; ++c) {
                const std::size_t i = std::size_t(r) * std::size_t(e.w) + std::size_t(c);
                bool inside = false;
                const std::int32_t f = partner.Value(f2, c, r, inside);
                has[i] = inside;
                if (!inside)
                    continue;
                const double num = 1000.0 * double(std::max<std::int32_t>(
                                                std::int32_t(b1.At(c, r)) + f1.At(c, r), 100));
                const double den = G * (double(f) + double(b2.At(c, r)));
                r0[i] = den == 0.0 ? 0.0 : std::trunc(num / den + 0.5);
            }
    }
#pragma omp parallel for schedule(static) if (platform::ParallelPays(n, double(e.w) * e.h * platform::kNsPerSampleFiltered))
    for (std::int32_t k = 1; k < n; ++k) {
        const Plane f1(data1, k), f2(data2, k), out(made, k);
        for (std::int32_t r = 0; r < e.h; ++r)
            for (std::int32_t c = 0; c < e.w; ++c) {
                const std::size_t i = std::size_t(r) * std::size_t(e.w) + std::size_t(c);
                bool inside = false;
                const std::int32_t f = partner.Value(f2, c, r, inside);
                if (!has[i] || !inside) {
                    out.At(c, r) = 0;
                    continue;
                }
                const double num = 1000.0 * double(std::max<std::int32_t>(
                                                std::int32_t(b1.At(c, r)) + f1.At(c, r), 100));
                const double den = G * (double(float(f) * K) + double(b2.At(c, r)));
                out.At(c, r) = Ratio(num, den, r0[i]);
            }
    }
    const Plane back(made, -1), f0(made, 0);
    for (std::int32_t r = 0; r < e.h; ++r)
        for (std::int32_t c = 0; c < e.w; ++c) {
            const std::size_t i = std::size_t(r) * std::size_t(e.w) + std::size_t(c);
            back.At(c, r) = has[i] ? rm::StoreInt16(r0[i]) : std::int16_t(0);
            f0.At(c, r) = 0;
        }
    Finish(made, data1);
    return 1;
}

std::int32_t CreateDivisionPercentData(CRmData& made, float gain, const CRmData& data1,
                                       const CRmData& data2)
{
    if (!Begin(made, data1, data2, kDivisionTexts))
        return 0;
    WriteDual(made, DUAL_MODE_DIVISION_PERCENT, TwoDataAlignment{}, gain, false);
    const RmGeometry &g1 = data1.m_geometry, &g2 = data2.m_geometry;
    const Partner partner(data2, TwoDataAlignment{}, true);
    const Extent e = CommonRoi(made, data1);
    const Plane b1(data1, -1), b2(data2, -1);
    const float fmax1 = float(data1.m_info.fmax), fmax2 = float(data2.m_info.fmax);
    const PercentTerms t1{g1.averaging, float(g1.valueScale)};
    const PercentTerms t2{g2.averaging, float(g2.valueScale)};
    const std::int32_t n = std::min(FramesOf(made), FramesOf(data2));
    // Data 2's ROI part that has a partner for data 1's ROI rows; a pixel
    // without one has p2 = 0 and stores trunc(0.5) = 0.
    const std::int32_t w2 = std::min(e.w, partner.Width()), h2 = std::min(e.h, partner.Height());
    // Each pixel's two references, made once for all frames.
    std::vector<float> refs1(std::size_t(std::max(0, w2)) * std::size_t(std::max(0, h2)));
    std::vector<float> refs2(refs1.size());
    for (std::int32_t r = 0; r < h2; ++r)
        for (std::int32_t c = 0; c < w2; ++c) {
            const std::size_t i = std::size_t(r) * std::size_t(w2) + std::size_t(c);
            refs1[i] = fmax1 != 0.0f ? fmax1 : float(b1.At(c, r));
            refs2[i] = fmax2 != 0.0f ? fmax2 : float(b2.At(c, r));
        }
    // Frames in runs that fill whole huge pages of the new store: each fresh
    // page is first touched by one thread (threads touching a fresh huge page
    // at once each clear one, and all but one are thrown away).
    const std::int64_t run = FramesPerHugePage(ImageSize(made.m_geometry));
#pragma omp parallel for schedule(dynamic, run) if (platform::ParallelPays(n, double(e.w) * e.h * platform::kNsPerSampleMoved))
    for (std::int32_t k = 0; k < n; ++k) {
        const Plane f1(data1, k), f2(data2, k), out(made, k);
        for (std::int32_t r = 0; r < e.h; ++r) {
            const std::int32_t w = r < h2 ? w2 : 0;
            std::int16_t* o = &out.At(0, r);
            if (w > 0) {
                const std::size_t row = std::size_t(r) * std::size_t(w2);
                DivisionPercentRow(&f1.At(0, r), &f2.At(0, r), refs1.data() + row,
                                   refs2.data() + row, w, t1, t2, gain, o);
            }
            std::fill(o + w, o + e.w, std::int16_t(0));
        }
    }
    const Plane back(made, -1);
    for (std::int32_t r = 0; r < e.h; ++r)
        for (std::int32_t c = 0; c < e.w; ++c) back.At(c, r) = 100;
    made.m_geometry.averaging = 1.0f;
    made.m_geometry.valueScale = 1;
    made.m_info.fmax = 0;
    Finish(made, data1);
    return 1;
}

std::int32_t CreateMergeFittedData(CRmData& made, float gain, const CRmData& data2,
                                   const TwoDataAlignment& align)
{
    if (!Begin(made, data2, data2, kDivisionTexts))
        return 0;
    WriteDual(made, DUAL_MODE_NONE, align, gain, false);
    const Partner partner(data2, align, false);
    FitInto(made, data2, partner, std::min(FramesOf(made), FramesOf(data2)));
    Finish(made, data2);
    return 1;
}

std::int32_t CreateFittedData(CRmData& made, const CRmData& data2, const RmMergeParams& record)
{
    if (!Begin(made, data2, data2, kFittingTexts))
        return 0;
    const TwoDataAlignment align{-record.xShift, record.yShift, -record.rotation, record.zoomX,
                                 record.zoomY};
    const Partner partner(data2, align, align.IsIdentity());
    FitInto(made, data2, partner, std::min(FramesOf(made), FramesOf(data2)));
    Finish(made, data2);
    return 1;
}

}  // namespace derive
