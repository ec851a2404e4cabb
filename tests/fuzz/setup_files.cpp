// The settings files a user may load. Selector: 0 stripe setup, 1 frame list
// "-Tile.csv", 2 sequence ".sqn", 3 cardiac ".cad", 4 acquisition ".set",
// 5 dual adjustment, 6 activation map ".set2", 7 "gainInf.txt" of a drop,
// 8 region outline "-ROI_pt.csv". Each file is read as its window reads it
// and what it sets is used as its window uses it.
#include "FuzzSupport.h"

#include "acquisition/AcqEngine.h"
#include "acquisition/AcqPageModel.h"
#include "acquisition/AcqRecords.h"
#include "acquisition/AcqSequence.h"
#include "acquisition/AcqSettingsFiles.h"
#include "analysis/activation/ActivationFiles.h"
#include "analysis/spatial/RoiWaves.h"
#include "analysis/spatial/StripeMap.h"
#include "analysis/spatial/StripeSetup.h"
#include "data/CRmData.h"
#include "data/GainInfo.h"
#include "platform/TextFile.h"
#include "tilepanel/TileFrameSetup.h"

#include <string>
#include <vector>

namespace {

void Stripes(std::span<const std::uint8_t> bytes)
{
    const auto setup = StripeMapSetup::Unpack(bytes);
    if (!setup)
        return;
    static int n = 0;
    CRmData d("stripes.gsd");
    d.m_info.mappingName = "stripe" + std::to_string(n++);
    if (!d.AllocateFrames(16, 12, 4))
        return;
    d.AddImage();
    ApplyStripeSetup(d, *setup);
    for (int s = 0; s < kStripeCount; ++s) {
        const StripePath path = StripePathOf(d, s);
        StripeMapSamples samples;
        SampleStripeMap(d.m_frames, d.m_background, d.m_geometry, d.m_info, path, 0, 4, samples, false);
        StripeListPoints(path);
        StripeMarkerPoint(path, path.length / 2);
    }
}

void Sequence(const std::string& path)
{
    std::string text;
    if (!ReadSequenceFile(path, text))
        return;
    const std::vector<std::string> lines = SequenceLines(text);
    ExpandSequence(lines);
    AcqPageModel page;
    page.InitFromMasters("ZQ");
    SequenceTest t;
    TestSequence(lines, page, true, "20261215", t);
}

// The outline file as the Wave of ROI window loads it, each region read
// turned into its pixel set.
void Outline(const std::string& path)
{
    const auto lines = text::ReadHeaderLines(path);
    if (!lines)
        return;
    std::array<RoiOutline, kRoiCount> rois;
    for (const int r : ReadRoiOutline(*lines, 16, 12, rois))
        RoiPixelSet(rois[std::size_t(r)], 16, 12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Scratch();
    const fuzz::Selected in = fuzz::Select(data, size, 9);
    switch (in.which) {
    case 0: Stripes(in.rest); break;
    case 1: {
        TileFrameSetups setups;
        TileFrameListFile::Read(fuzz::WriteInput("input-Tile.csv", in.rest), setups);
        break;
    }
    case 2: Sequence(fuzz::WriteInput("input.sqn", in.rest)); break;
    case 3: {
        CardiacSetup c;
        ReadCardiacFile(fuzz::WriteInput("input.cad", in.rest), c);
        break;
    }
    case 4: {
        AcqPageModel page;
        page.InitFromMasters("ZQ");
        ReadSetupFile(page, fuzz::WriteInput("input.set", in.rest), "20261215");
        AqsSetup s;
        page.GetAqsSetup(s);
        break;
    }
    case 5: {
        DualParams p;
        LoadDualAdjustFile(fuzz::WriteInput("adjust.set", in.rest), p);
        break;
    }
    case 6: {
        ActivationSetup a;
        DecodeActivationSetup(std::vector<std::uint8_t>(in.rest.begin(), in.rest.end()), a);
        break;
    }
    case 7: {
        GainInfo g;
        if (gaininfo::ReadFile(fuzz::WriteInput(GainInfoFile, in.rest), g))
            gaininfo::Bounded(g);
        break;
    }
    case 8: Outline(fuzz::WriteInput("input-ROI_pt.csv", in.rest)); break;
    }
    return 0;
}
