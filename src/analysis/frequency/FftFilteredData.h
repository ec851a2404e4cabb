// Band-filtered copies of a whole measurement: the FFT window's filtered data
// and the pulse-noise removal's low-passed data share the per-pixel loop and
// the making of the new measurement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CRmData;
struct RmGeometry;

// A rectangle of full-frame pixels.
struct FftPixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// For every pixel of rect (frames of width x height pixels, pixel (x, y) of
// frame k at (k x height + y) x width + x): input[j] = src frame j x
// window[j] (window null: 1) for j < inputLength, 0 for inputLength <= j < n;
// y = real(IFFT(mask x FFT(input))) with FftRadix2's scaling; dst frame j =
// y[j] truncated toward zero and held within int16, for j < outputLength.
// The mask must be symmetric. Runs in parallel over the pixels (threads 0:
// OpenMP's default) with the same result as a serial run; other pixels of dst
// are left as they are.
void FilterPixelsByMask(const std::int16_t* src, std::int16_t* dst, int width, int height,
                        const FftPixelRect& rect, int n, int inputLength, int outputLength,
                        const double* window, const std::int16_t* mask, int threads = 0);

// y truncated toward zero, then held within -32768 .. 32767.
std::int16_t TruncToInt16Saturated(double y);

// "%s_FFT_Filter" of the display name, with "(%d)" of count appended when count > 0.
std::string FftFilterDataName(const std::string& displayName, int count);

// The new measurement of a filtered copy: path = name without the "(%d)" part
// plus the source's file extension; copies of the source's geometry, display
// block and analog layout; state derived, dual-camera mode 0; title and
// display name the full name; mapping name `mappingName` (the full name when
// empty); frame store of the source's size with the background and the
// analog samples copied, and every frame when `copyFrames` (else the frames
// stay 0 until the filter writes the region of interest: the FFT window
// copies them only when its transform is shorter than the recording, the
// pulse-noise window never); source path = the source's path. Null after
// "Error[DLG(FFT) 0711]..." or "Error[DLG(FFT) 0712]..." (nothing is kept).
std::unique_ptr<CRmData> CreateFftFilterData(const CRmData& source, int titleCount,
                                             const std::string& mappingName, bool copyFrames = true);
// The same with the full name given (as the derived-name rule of the canvas
// makes it: "%s_FFT_Filter" with a "(n)" not shown by another measurement).
std::unique_ptr<CRmData> CreateFftFilterData(const CRmData& source, const std::string& name,
                                             const std::string& mappingName, bool copyFrames = true);
