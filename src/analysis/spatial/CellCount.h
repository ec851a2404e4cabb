// Cell counting on a w x h picture of three bytes per pixel (rows without
// padding; the first byte of a pixel is the one tested): intensity
// histogram, binarising at a threshold, labelling of 8-connected dark
// regions, the region size histogram with its range, and painting the
// regions in a size range. Widget-free.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CRmData;

struct CellRegion {
    std::int32_t seedX = 0, seedY = 0;
    std::int32_t size = 0;  // pixels added to the seed: a region of N pixels has size N - 1
    std::int32_t label = 0;
};

class CellCounter {
public:
    // Takes the picture as read (the source picture); the working picture is a copy.
    // Builds the intensity histogram of the first bytes, leaving out a
    // 5-pixel border. Clears the labelling.
    void SetPicture(std::vector<std::uint8_t> rgb, int w, int h);

    int Width() const { return m_w; }
    int Height() const { return m_h; }
    const std::array<std::int32_t, 256>& IntensityHistogram() const { return m_intensity; }
    std::int32_t IntensityMax() const { return m_intensityMax; }

    // The working picture from the source picture: first byte > threshold becomes
    // white, every other pixel black.
    void Binarize(int threshold);
    // Labels the working picture's dark pixels; regions below size 2 are
    // dropped. Paints the regions (255, 0, 0), keeps that as the labelled
    // copy, builds the size histogram; returns the region count.
    int Label();
    bool Labelled() const { return m_labelled; }

    const std::vector<CellRegion>& Regions() const { return m_regions; }
    std::int32_t LargestSize() const { return m_largest; }
    // Label per pixel, row-major: 0 background, 1 unlabelled object pixel,
    // 5 and above region labels.
    const std::vector<std::int32_t>& LabelMap() const { return m_labels; }

    // Lower 0, upper = largest size, then the histogram of that range.
    void BuildSizeHistogram();
    // The histogram of the current range (bins (size - lo) * 255 / (hi - lo)).
    void BuildSizeHistogramOfRange();
    // Range drag over the histogram whose left edge is `left`: right to left
    // resets the range, else narrows it.
    void NarrowSizeRange(int startX, int currentX, int left);
    std::int32_t Lower() const { return m_lower; }
    std::int32_t Upper() const { return m_upper; }
    void SetLimits(std::int32_t lower, std::int32_t upper) { m_lower = lower; m_upper = upper; }
    const std::array<std::int32_t, 256>& SizeHistogram() const { return m_sizeHist; }
    std::int32_t SizeMax() const { return m_sizeMax; }

    // "Set": the working picture from the source picture (overwriteOriginal) or the
    // labelled copy, the regions with lower <= size <= upper painted
    // (0, 0, 255); returns their count. Before any labelling: nothing
    // painted, 0.
    int PaintRange(std::uint32_t lower, std::uint32_t upper, bool overwriteOriginal);

    const std::vector<std::uint8_t>& Working() const { return m_work; }
    const std::vector<std::uint8_t>& Original() const { return m_original; }

private:
    int GrowRegion(int x0, int y0, std::int32_t label);

    int m_w = 0, m_h = 0;
    std::vector<std::uint8_t> m_original, m_work, m_labelledCopy;
    std::array<std::int32_t, 256> m_intensity{};
    std::int32_t m_intensityMax = 0;
    std::vector<std::int32_t> m_labels;
    std::vector<CellRegion> m_regions;
    std::int32_t m_largest = 0;
    std::array<std::int32_t, 256> m_sizeHist{};
    std::int32_t m_sizeMax = 1;
    std::int32_t m_lower = 0, m_upper = 0;
    bool m_labelled = false;
    std::vector<std::int32_t> m_queue;
};

// The picture the counting reads: the measurement's main image as rendered
// for the canvas (smoothly zoomed with smooth zoom on and a zoom above 0,
// else at ROI size), rows as stored in the 24-bit bitmap (bottom row first),
// without padding. False when the measurement has no image.
bool ReadCellCountPicture(CRmData& data, std::vector<std::uint8_t>& rgb, int& w, int& h);
