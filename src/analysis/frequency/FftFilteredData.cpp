/*
 * Filters each pixel's wave through a frequency mask and builds the measurement that holds such a
 * filtered copy. FilterPixelsByMask gathers a short run of neighbouring pixels over time, filters
 * them one by one and writes them back frame by frame, with the runs spread over threads.
 * CreateFftFilterData copies the source's description, allocates the store, then fills in
 * background, frames and analog samples; a failed allocation reports a message and returns null.
 * The two parts meet only in the caller, which passes the new frames as the filter's destination.
 */
#include "analysis/frequency/FftFilteredData.h"

#include "analysis/frequency/FftRadix2.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"
#include "platform/RegionGuard.h"
#include "platform/TextFile.h"

#include <omp.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// Turns -3.7 into -3 and 40000.2 into 32767. The limits are tested before the cast because
// converting an out-of-range double to int16 is undefined.
std::int16_t TruncToInt16Saturated(double y)
{
    const double t = std::trunc(y);
    if (!(t >= -32768.0))  // also NaN, which a finite input never gives
        return -32768;
    if (t > 32767.0)
        return 32767;
    return std::int16_t(t);
}

void FilterPixelsByMask(const std::int16_t* src, std::int16_t* dst, int width, int height,
                        const FftPixelRect& rect, int n, int inputLength, int outputLength,
                        const double* window, const std::int16_t* mask, int threads)
{
    if (rect.width <= 0 || rect.height <= 0 || n < 2)
        return;
    // The transform buffer holds n samples, so longer lengths would read or write past it.
    inputLength = std::clamp(inputLength, 0, n);
    outputLength = std::clamp(outputLength, 0, n);
    // Pixels are taken in runs along a row, so that reading one frame of a run
    // touches consecutive words.
    constexpr int kRun = 16;
    // Rounded up: a width of 100 makes 7 runs, the last with 4 pixels.
    const int runsPerRow = (rect.width + kRun - 1) / kRun;
    const std::int64_t runs = std::int64_t(runsPerRow) * rect.height;
    const std::size_t plane = std::size_t(width) * std::size_t(height);
    const int useThreads = threads > 0 ? threads : omp_get_max_threads();
    // Made here, before the threads: planning inside the region would race
    // the threads' buffers for the memory it was made sure of.
    FftPrepareRealPlans(n);

    platform::RegionGuard guard;
#pragma omp parallel num_threads(useThreads) if (threads > 0 || platform::ParallelPays(runs * kRun, double(n) * platform::kNsPerSampleTransformed))
    {
        // Input and result share one buffer inside the filter, so each thread needs its own, along
        // with its own gather and scatter buffers.
        std::unique_ptr<FftRealMaskFilter> filter;
        std::vector<std::int16_t> in, out;
        guard.Run([&] {
            filter = std::make_unique<FftRealMaskFilter>(n, mask);
            in.resize(std::size_t(kRun) * std::size_t(std::max(inputLength, 1)));
            out.resize(std::size_t(kRun) * std::size_t(std::max(outputLength, 1)));
        });
#pragma omp for schedule(dynamic, 4)
        for (std::int64_t r = 0; r < runs; ++r) guard.Run([&] {
            // With 7 runs per row, r = 9 is run 2 of the second row and starts 32 pixels right of
            // rect.x.
            const int y = rect.y + int(r / runsPerRow);
            const int x0 = rect.x + int(r % runsPerRow) * kRun;
            const int count = std::min(kRun, rect.x + rect.width - x0);
            const std::size_t rowBase = std::size_t(y) * std::size_t(width) + std::size_t(x0);
            // Turns frame order into pixel order: afterwards each pixel's samples lie together,
            // inputLength apart from the next pixel's.
            for (int j = 0; j < inputLength; ++j) {
                const std::int16_t* p = src + std::size_t(j) * plane + rowBase;
                for (int c = 0; c < count; ++c)
                    in[std::size_t(c) * std::size_t(inputLength) + std::size_t(j)] = p[c];
            }
            for (int c = 0; c < count; ++c) {
                double* x = filter->Input();
                const std::int16_t* v = in.data() + std::size_t(c) * std::size_t(inputLength);
                if (window)
                    for (int j = 0; j < inputLength; ++j)
                        x[j] = v[j] * window[j];
                else
                    for (int j = 0; j < inputLength; ++j)
                        x[j] = v[j];
                // The previous pixel's result is still in this buffer, so the tail must be cleared
                // for every pixel, not once.
                for (int j = inputLength; j < n; ++j)
                    x[j] = 0;
                const double* yv = filter->Run();
                std::int16_t* o = out.data() + std::size_t(c) * std::size_t(outputLength);
                for (int j = 0; j < outputLength; ++j)
                    o[j] = TruncToInt16Saturated(yv[j]);
            }
            // A run has read all its samples by now, and no other run touches its pixels, so
            // threads never write the same element.
            for (int j = 0; j < outputLength; ++j) {
                std::int16_t* p = dst + std::size_t(j) * plane + rowBase;
                for (int c = 0; c < count; ++c)
                    p[c] = out[std::size_t(c) * std::size_t(outputLength) + std::size_t(j)];
            }
        });
    }
    guard.Rethrow();
}

std::string FftFilterDataName(const std::string& displayName, int count)
{
    std::string name = displayName + "_FFT_Filter";
    if (count > 0)
        name += text::FormatC("(%d)", count);
    return name;
}

namespace {

// Keeps 79 bytes, which with a terminating zero make 80.
std::string Cut80(const std::string& s)
{
    return s.size() > 79 ? s.substr(0, 79) : s;
}

std::string ExtensionOf(const CRmData& source)
{
    if (!source.m_extension.empty())
        return source.m_extension;
    const std::string& path = source.GetPath();
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "/data.v1/rec" has no extension, while
    // "/data/rec.x" gives ".x" with its dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

}  // namespace

std::unique_ptr<CRmData> CreateFftFilterData(const CRmData& source, int titleCount,
                                             const std::string& mappingName, bool copyFrames)
{
    return CreateFftFilterData(source, FftFilterDataName(source.GetName(), titleCount),
                               mappingName, copyFrames);
}

std::unique_ptr<CRmData> CreateFftFilterData(const CRmData& source, const std::string& name,
                                             const std::string& mappingName, bool copyFrames)
{
    // Count 0 leaves the number off, so the path stays the same whatever number the title carries.
    const std::string base = FftFilterDataName(source.GetName(), 0);
    const std::string ext = ExtensionOf(source);
    auto data = std::make_unique<CRmData>(base + ext);
    data->m_extension = ext;
    data->m_geometry = source.m_geometry;
    data->m_info = source.m_info;
    // The block was copied whole, so this pointer would otherwise still lead to the source's
    // partner.
    data->m_info.mergePartner = nullptr;
    data->m_analogLayout = source.m_analogLayout;
    data->m_state = DATA_STATE_DERIVED;
    data->m_dualMode = 0;
    data->m_info.title = Cut80(name);
    data->m_info.displayName = Cut80(name);
    data->m_info.mappingName = Cut80(mappingName.empty() ? name : mappingName);

    const RmGeometry& g = source.m_geometry;
    const std::int32_t frames = source.GetFrameCount();
    // Must succeed before the copies below, which write into the store it makes; on failure the
    // half-built measurement is freed on return.
    if (!data->AllocateFrames(g.width, g.height, frames)) {
        msg::Report("Error[DLG(FFT) 0711]: Create FFT-Filter Data Memory Error!");
        return nullptr;
    }
    const std::size_t plane = std::size_t(g.width) * std::size_t(g.height);
    // Two bytes per pixel, as the values are int16.
    if (source.m_background)
        std::memcpy(data->m_background, source.m_background, plane * 2);
    // The frames the filter does not write keep the source's values only
    // where they are copied; the new store is otherwise 0.
    if (copyFrames && source.m_frames)
        std::memcpy(data->m_frames, source.m_frames, plane * std::size_t(frames) * 2);
    try {
        // Negative layout numbers count as 0. With 4 samples per frame, 1000 frames and 2 channels
        // the store holds 8000 values.
        const std::size_t analog = std::size_t(std::max<int>(0, source.m_analogLayout.samplesPerFrame)) *
                                   std::size_t(frames) *
                                   std::size_t(std::max<int>(0, source.m_analogLayout.channelCount));
        data->m_analogData.assign(analog, 0);
        // A shorter source leaves zeros at the end, and a longer one is cut to the layout's size.
        std::copy_n(source.m_analogData.begin(), std::min(analog, source.m_analogData.size()),
                    data->m_analogData.begin());
    } catch (const std::bad_alloc&) {
        msg::Report("Error[DLG(FFT) 0712]: Create FFT-Filter Data Memory Error for Aux-Data");
        return nullptr;
    }
    data->SetSource(source);
    return data;
}
