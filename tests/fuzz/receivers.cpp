// The three receivers' streams as they reach the readers: a Sarnex recording
// (info block, then its blocks, single or dual camera) and the data bodies of
// HX02 and HX05. Selector: 0 Sarnex, 1 HX02 body, 2 HX05 body. Of each
// measurement taken, the wave at the centre of its region is computed (over
// a 5 x 5 square), as the canvas shows it with averaging on, and the display
// levels that the maps take from its display block (the 3D surface's of the
// first frame, the conduction velocity's activation frames).
#include "FuzzSupport.h"

#include "acquisition/PipeRecordings.h"
#include "analysis/propagation/ConductionVelocity.h"
#include "analysis/spatial/Surface3D.h"
#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "kernels/PixelWave.h"

#include <array>
#include <cstring>
#include <string>

namespace {

struct Source : acq::ByteSource {
    std::span<const std::uint8_t> bytes;
    bool Read(void* out, std::size_t n) override
    {
        if (bytes.size() < n)
            return false;
        std::memcpy(out, bytes.data(), n);
        bytes = bytes.subspan(n);
        return true;
    }
};

void ShowWave(const CRmData& d)
{
    const RmGeometry& g = d.m_geometry;
    if (!d.m_frames || g.frameCount == 0)
        return;
    RmInfoBlock block = d.m_info;
    block.spatialRadius = 2;
    const QPoint centre(g.roiWidth / 2, g.roiHeight / 2);
    (void)pixelwave::PointWave(d.m_frames, d.m_background, g,
                               pixelwave::PixelWaveSettings::From(block, g), centre);
    std::vector<std::int16_t> levels;
    ComputeSurfaceLevels(d.m_frames, g, d.m_info, 0, levels);
    CvTables tables;
    tables.Allocate(g.roiWidth, g.roiHeight);
    FindActivationFrames(d.m_frames, g, d.m_info, tables);
    ComputeVectors(d.m_frames, g, d.m_info, CvParams{}, tables);
}

std::string Name(const char* what)
{
    static int n = 0;
    return std::string(what) + std::to_string(n++);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Scratch();
    const fuzz::Selected in = fuzz::Select(data, size, 3);
    Source source;
    source.bytes = in.rest;
    const acq::Reporter report = [](const std::string&) {};
    if (in.which == 0) {
        std::array<std::uint8_t, SarnexAcqInfo::kSize> raw{};
        if (!source.Read(raw.data(), raw.size()))
            return 0;
        SarnexAcqInfo info;
        info.UnpackFrom(raw);
        // The receiver refuses frame counts a 16-bit count cannot hold.
        if (info.pageFrames() < 0 || info.pageFrames() > acq::kMaxSarnexPageFrames)
            return 0;
        CRmData a(info.name() + "A.rsh"), b(info.name() + "B.rsh");
        a.m_info.mappingName = Name("sa");
        b.m_info.mappingName = Name("sb");
        const std::int32_t taken = info.dualCamera() < 3 ? acq::ReadSarnexRecording(source, a, info, report)
                                                         : acq::ReadSarnexDualRecording(source, a, b, info, report);
        if (taken == 1) {
            ShowWave(a);
            ShowWave(b);
        }
        return 0;
    }
    const bool hx05 = in.which == 2;
    CRmData d("body");
    const acq::MappingNameFn name = [](const std::string&) { return Name("hx"); };
    if ((hx05 ? acq::ReadDataBodyHx05(source, d, name, report)
              : acq::ReadDataBody(source, d, name, report, false)) == 1)
        ShowWave(d);
    return 0;
}
