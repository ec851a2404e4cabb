// The spatial filter of a measurement's frames.
#include "kernels/SpatialBoxMean.h"
#include "data/CRmData.h"
#include "platform/NumericCast.h"
#include "platform/ParallelWork.h"

#include <new>

void CRmData::SpatialFilter(float kernelSize)
{
    const int r = SpatialFilterHalfWidth(TruncF(kernelSize));
    const RmGeometry& g = m_geometry;
    if (!m_frames || r == 0 || g.roiWidth <= 0 || g.roiHeight <= 0)
        return;
    SaveUndoCopy();
    const int frames = g.frameCount;
#pragma omp parallel for schedule(static) if (platform::ParallelPays(frames, double(g.roiWidth) * g.roiHeight * platform::kNsPerSampleFiltered))
    for (int k = 0; k < frames; ++k) {
        std::int16_t* roi = m_frames + (std::ptrdiff_t(k) * g.height + g.roiY) * g.width + g.roiX;
        try {
            // The work rows are taken before the frame changes: a frame whose
            // rows cannot be had keeps its values.
            SpatialBoxMean(roi, g.width, g.roiWidth, g.roiHeight, r, roi, g.width);
        } catch (const std::bad_alloc&) {
        }
    }
}
