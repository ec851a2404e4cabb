// Bilinear sampling of an int16 frame (full frame size, as in the frame
// store) at the place that ROI pixel (x, y) of an output maps to: the source
// shifted by (dx, dy), rotated by `angle` degrees about the ROI centre and
// (second form) scaled, as seen from the output pixel.
//
// Both return the sample and set `valid` to true, or return 0 and set
// `valid` to false when the place and its right and lower neighbours do not
// all lie inside the ROI. Used by the two-measurement overlay, the merged
// waves, the two-measurement calculations and the derived-data operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct RmGeometry;

int SampleBilinearRotated(const std::int16_t* frame, double dx, double dy, double angle, int x,
                          int y, const RmGeometry& geometry, bool& valid);

int SampleBilinearRotatedScaled(const std::int16_t* frame, double dx, double dy, double angle,
                                double scaleX, double scaleY, int x, int y,
                                const RmGeometry& geometry, bool& valid);

// The same transform prepared once for many samples (the cosine, sine and
// ROI values computed up front); Sample gives exactly the results of the two
// functions above.
class BilinearRotatedSampler {
public:
    // Where the cell of a place starts. BelowNonPositive: a place of 0 or
    // less goes one below its integer part (the overlay and the merged
    // waves). Floor: the largest integer not above it (the two-measurement
    // operations, through AlignedSampler), so a place on a whole pixel of
    // the ROI's first row or column is still inside.
    enum class Cell { BelowNonPositive, Floor };

    // Without scale (SampleBilinearRotated).
    BilinearRotatedSampler(double dx, double dy, double angle, const RmGeometry& geometry);
    // With scale (SampleBilinearRotatedScaled).
    BilinearRotatedSampler(double dx, double dy, double angle, double scaleX, double scaleY,
                           const RmGeometry& geometry, Cell cell = Cell::BelowNonPositive);

    int Sample(const std::int16_t* frame, int x, int y, bool& valid) const;

    // The place of output pixel (x, y) prepared once for every frame: where
    // its 2 x 2 cell starts in a frame and its fractions. Apply(frame, tap)
    // of a valid tap is exactly Sample's result for that frame.
    struct Tap {
        std::ptrdiff_t offset = 0;
        float fx = 0, fy = 0;
        bool valid = false;
    };
    Tap Prepare(int x, int y) const;
    int Apply(const std::int16_t* frame, const Tap& tap) const
    {
        const std::int16_t* row0 = frame + tap.offset;
        const std::int16_t* row1 = row0 + m_width;
        return Blend(row0[0], row0[1], row1[0], row1[1], tap.fx, tap.fy);
    }
    // Many places as separate arrays, the form ApplyRow reads: per place the
    // cell's start in a frame (0 for an invalid tap), its fractions and
    // whether it has a sample (1) or not (0).
    struct Taps {
        std::vector<std::int32_t> offset;
        std::vector<float> fx, fy;
        std::vector<std::uint8_t> valid;
        explicit Taps(std::size_t n = 0) : offset(n), fx(n), fy(n), valid(n) {}
        std::size_t Size() const { return offset.size(); }
        // Place i becomes `tap` (a frame start is below 2^31 values, the
        // frame size being two 16-bit sides).
        void Set(std::size_t i, const Tap& tap)
        {
            offset[i] = std::int32_t(tap.offset);
            fx[i] = tap.fx;
            fy[i] = tap.fy;
            valid[i] = tap.valid ? 1 : 0;
        }
    };
    // Apply of the n places from taps[at] on into out[0 .. n), 0 for an
    // invalid tap: the values are Apply's. `frame` is a whole frame.
    void ApplyRow(const std::int16_t* frame, const Taps& taps, std::size_t at, int n,
                  std::int32_t* out) const;
    // The same for `count` frames at once: out[f][0 .. n) from frames[f].
    // With AVX-512, 16 places at a time: their fractions are made ready once
    // for all the frames, and where their cells lie within 5 rows and 32
    // columns those are read whole and the cells picked out of them;
    // otherwise the cells are gathered (only those of valid taps). With
    // AVX2, 8 places at a time, their fractions likewise made once and the
    // cells gathered. The baseline form reads the cells one by one and runs
    // the arithmetic over them as vectors. The form is the active processor
    // level's (kernels/CpuFeatures.h); each gives Apply's values.
    void ApplyRows(const std::int16_t* const* frames, int count, const Taps& taps, std::size_t at,
                   int n, std::int32_t* const* out) const;

    // Where ApplyRows reads 16 neighbouring places of a row in each frame,
    // found once for whole rows of a table of places (PrepareWindows) rather
    // than at every call: the finding is a long chain of dependent steps
    // that the processor cannot overlap with the reads of the frames.
    struct Window {
        std::int32_t start = 0;        // the window's first value in a frame
        std::uint16_t cells = 0;       // the places with a cell (bit i: place i)
        std::uint16_t second = 0;      // the cells that start on the window's row 2 or 3
        std::uint8_t read = 0;         // how the cells are read
        std::uint8_t column[16] = {};  // each cell's left value in its pair of window rows
    };
    struct RowWindows {
        int rowLength = 0;  // 0: none found (the active level is not AVX-512)
        std::vector<Window> windows;
    };
    // Room for the windows of `rows` whole rows of `rowLength` places (none
    // where the active processor level is not AVX-512: rowLength stays 0).
    void SizeWindows(std::size_t rows, int rowLength, RowWindows& windows) const;
    // The windows of rows first .. end - 1 of `taps` for this sampler's
    // frames, once those rows' places are set (rows apart may be prepared
    // by threads side by side).
    void PrepareWindows(const Taps& taps, RowWindows& windows, std::size_t first,
                        std::size_t end) const;
    // ApplyRows of whole row `row` of the taps the windows were prepared
    // for (places row x rowLength on): the same values.
    void ApplyRows(const std::int16_t* const* frames, int count, const Taps& taps,
                   const RowWindows& windows, std::size_t row, std::int32_t* const* out) const;

    // The bilinear value of a cell (v00 v01 over v10 v11) at fractions
    // (fx, fy), truncated toward zero.
    static int Blend(int v00, int v01, int v10, int v11, float fx, float fy)
    {
        const double top = double(float(v01) * fx) + double(v00) * (1.0 - double(fx));
        const double bottom = double(float(v11) * fx) + double(v10) * (1.0 - double(fx));
        return int(top * (1.0 - double(fy)) + bottom * double(fy));
    }

private:
    // How far ahead of a window ApplyRows fetches the frames' rows.
    std::ptrdiff_t Ahead() const;

    double m_dx, m_dy;
    float m_cos, m_sin;
    bool m_scaled;
    Cell m_cell = Cell::BelowNonPositive;
    double m_scaleX = 1.0, m_scaleY = 1.0;
    int m_hw, m_hh, m_roiW, m_roiH, m_roiX, m_roiY, m_width;
    std::ptrdiff_t m_frameSize;  // values in a whole frame
};

// The second measurement of a two-measurement operation (the new-measurement
// creators and the in-place steps alike) read for ROI pixel (c, r) of the
// first: the place (c + shiftX, r + shiftY) of its ROI, turned by `rotation`
// degrees and divided by the zooms about its ROI centre, sampled from the
// cell whose corner is the largest whole place not above it (Cell::Floor).
// The shift enters whole: its floor as the whole-pixel point (c + floor
// shiftX, r + floor shiftY), its fraction in [0, 1) inside the sampler. A
// shift that is not a usable number, a zoom of 0 or a ROI that does not lie
// inside the frame leaves every place without a sample.
class AlignedSampler {
public:
    AlignedSampler(double shiftX, double shiftY, double rotation, double zoomX, double zoomY,
                   const RmGeometry& second);

    // The whole-pixel point of (c, r) lies inside the second ROI less its
    // 1-pixel border.
    bool InsideBorder(int c, int r) const;
    // The cell of (c, r), the same in every frame of the second measurement.
    BilinearRotatedSampler::Tap Prepare(int c, int r) const;
    // The sample of (c, r) in a whole frame (or background) of the second
    // measurement; valid false and 0 where the place has none.
    int Sample(const std::int16_t* frame, int c, int r, bool& valid) const;
    // The sampler of the prepared cells (Apply, ApplyRow(s), the windows);
    // null when no place has a sample.
    const BilinearRotatedSampler* Cells() const { return m_cells ? &*m_cells : nullptr; }

private:
    int m_ix = 0, m_iy = 0;
    int m_roiW = 0, m_roiH = 0;
    std::optional<BilinearRotatedSampler> m_cells;
};
