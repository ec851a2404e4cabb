// Every data file the readers take: the camera formats, .gsd with its .gsh,
// TIFF stacks and AVI files. An input that begins with a registered extension
// and a line end (".gsd\n") is a file of that extension; any other input
// takes the extension its first byte selects from the readers' table. For .gsd
// the rest is split into the .gsd and its .gsh at a point set by the next two
// bytes. Each file is loaded, its header text read and the pixels of its
// first frame counted beyond the display threshold (the display level of
// every pixel, as the pixel-count wave and the DF map's mask take it, under
// the file's own display block and geometry), and the time window of its
// wave boxes taken as drawing takes it (the block's end frame rewritten by a
// fixed time span). A file (the .gsh among them) of gigabytes is made as
// FuzzSupport.h describes.
#include "FuzzSupport.h"

#include "canvas/WaveTimeWindow.h"
#include "data/CRmData.h"
#include "data/ReaderRegistry.h"
#include "kernels/WaveFilters.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<std::string>& Extensions()
{
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (const DataReader& r : DataReaders().Readers())
            for (const std::string& e : r.extensions) v.push_back(e);
        return v;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Scratch();
    const fuzz::Selected in = fuzz::Select(data, size, unsigned(Extensions().size()));
    std::string ext = Extensions()[in.which];
    std::span<const std::uint8_t> bytes = in.rest;
    const std::string_view head(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 8));
    if (const auto nl = head.find('\n'); nl != std::string_view::npos) {
        const std::string named(head.substr(0, nl));
        if (std::find(Extensions().begin(), Extensions().end(), named) != Extensions().end()) {
            ext = named;
            bytes = std::span<const std::uint8_t>(data + nl + 1, size - nl - 1);
        }
    }
    if (ext == ".gsd" && bytes.size() >= 2) {
        const std::size_t cut = std::min<std::size_t>(bytes.size() - 2, bytes[0] | bytes[1] << 8);
        fuzz::WriteInput("input.gsh", bytes.subspan(2 + cut));
        bytes = bytes.subspan(2, cut);
    }
    const std::string path = fuzz::WriteInput("input" + ext, bytes);
    for (const std::int32_t camera : {0, 1}) {
        CRmData d(path);
        static int n = 0;
        d.m_info.mappingName = "rec" + std::to_string(n++);
        d.Load(camera);
        std::vector<std::string> lines;
        d.GetHeaderText(lines);
        if (d.m_frames && d.m_geometry.frameCount > 0) {
            wavefilters::CountOverThreshold(wavefilters::FrameSource::FromGeometry(d.m_frames, d.m_geometry), 0,
                                            wavefilters::LevelTerms::Make(d.m_info, d.m_geometry));
            RmInfoBlock block = d.m_info;
            WidenEmptyFrameRange(block, d.m_geometry.frameCount);
            const WaveTimeWindow window = WaveTimeWindow::Make(block, d.m_geometry, &block);
            (void)window.X(window.end, 0, 400);
        }
    }
    return 0;
}
